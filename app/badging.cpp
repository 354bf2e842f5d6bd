#include "app/badging.h"

#include <string>

#include "runtime/device_names.h"
#include "runtime/gbk.h"

const char kDefaultIconEntry[] = "res/drawable-hdpi/icon.png";

namespace {

constexpr char kLabelKey[] = "application: label='";
constexpr char kIconKey[] = "icon='";

// The same cut as ValueAfterKey, over UTF-8 bytes. A plain byte search is exact there (no byte
// of a multi-byte UTF-8 character is ASCII), whereas stepping by GBK characters would pair the
// last byte of a Chinese character with the closing apostrophe and miss it.
std::string Utf8ValueAfterKey(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  if (at == std::string::npos) return std::string();
  size_t start = at + key.size();
  size_t end = text.find('\'', start);
  if (end == std::string::npos) return std::string();
  return text.substr(start, end - start);
}

Text GbkOrEmpty(const std::string& utf8) {
  Text gbk;
  if (!Utf8ToGbk(utf8, &gbk)) return Text();
  return gbk;
}

}  // namespace

Text ValueAfterKey(const Text& text, const Text& key) {
  int at = TextFind(text, key, 1);
  if (at < 0) return Text();
  int start = at + static_cast<int>(key.size());
  int end = TextFind(text, "'", start);
  if (end < 0) return Text();
  return TextPiece(text, start, end - start);
}

BadgingValues ParseBadging(const Bytes& aaptOutput) {
  std::string utf8(aaptOutput.begin(), aaptOutput.end());
  size_t zero = utf8.find('\0');
  if (zero != std::string::npos) utf8.resize(zero);
  BadgingValues values;
  values.Label = GbkOrEmpty(Utf8ValueAfterKey(utf8, kLabelKey));
  values.IconEntryUtf8 = Utf8ValueAfterKey(utf8, kIconKey);
  values.IconEntry = GbkOrEmpty(values.IconEntryUtf8);
  if (values.IconEntry.empty()) values.IconEntry = kDefaultIconEntry;
  return values;
}

bool IsSafeEntryName(const Text& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  // Walk GBK characters: a second byte 0x5C is part of a character, not a separator.
  size_t segment_start = 0;
  size_t i = 0;
  auto segment_goes_up = [&name](size_t begin, size_t end) {
    // Windows drops trailing dots and blanks of a path segment, so "..." and ".. " lead
    // upwards as well as "..".
    int dots = 0;
    for (size_t k = begin; k < end; ++k) {
      if (name[k] == '.') {
        ++dots;
      } else if (name[k] != ' ') {
        return false;
      }
    }
    return dots >= 2;
  };
  while (i <= name.size()) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      // A device name would open the device, not a file in the folder.
      if (segment_goes_up(segment_start, i) ||
          IsWindowsDeviceName(name.data() + segment_start, name.data() + i)) {
        return false;
      }
      segment_start = i + 1;
      ++i;
      continue;
    }
    // A colon is a drive ("C:x") or a stream ("icon.png:x"); neither is a file in the folder.
    if (name[i] == ':') return false;
    i += (IsGbkLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) ? 2 : 1;
  }
  return true;
}
