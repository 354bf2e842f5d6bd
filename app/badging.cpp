#include "app/badging.h"

#include <string>

#include "runtime/device_names.h"
#include "runtime/gbk.h"

const char kDefaultIconEntry[] = "res/drawable-hdpi/icon.png";

namespace {

constexpr char kApplicationKey[] = "application: label='";
constexpr char kIconSeparator[] = "' icon='";
constexpr char kBannerSeparator[] = "' banner='";

// The rest of aapt's "application:" line after its label key, without the line end; false when
// no line begins with the key. Only a line's beginning counts: the "application-label:" lines
// before it hold the label too, and a label may hold the key.
bool ApplicationLineRest(const std::string& output, std::string* rest) {
  const std::string key = kApplicationKey;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    if (output.compare(at, key.size(), key) == 0) {
      *rest = output.substr(at + key.size(), end - at - key.size());
      if (!rest->empty() && rest->back() == '\r') rest->pop_back();
      return true;
    }
    at = end + 1;
  }
  return false;
}

// Splits "<label>' icon='<icon>'[ banner='<banner>']". aapt does not escape the apostrophe, so
// the label ends at the last icon separator: whatever a label holds, aapt's own icon value comes
// after it.
void SplitApplicationLine(const std::string& rest, std::string* label, std::string* icon) {
  const size_t iconAt = rest.rfind(kIconSeparator);
  if (iconAt == std::string::npos) {
    const size_t close = rest.rfind('\'');
    *label = close == std::string::npos ? std::string() : rest.substr(0, close);
    icon->clear();
    return;
  }
  *label = rest.substr(0, iconAt);
  std::string tail = rest.substr(iconAt + sizeof kIconSeparator - 1);
  const size_t close = tail.rfind('\'');
  *icon = close == std::string::npos ? std::string() : tail.substr(0, close);
  const size_t banner = icon->find(kBannerSeparator);
  if (banner != std::string::npos) icon->resize(banner);
}

}  // namespace

BadgingValues ParseBadging(const Bytes& aaptOutput) {
  std::string utf8(aaptOutput.begin(), aaptOutput.end());
  size_t zero = utf8.find('\0');
  if (zero != std::string::npos) utf8.resize(zero);
  std::string rest, label, icon;
  if (ApplicationLineRest(utf8, &rest)) SplitApplicationLine(rest, &label, &icon);
  BadgingValues values;
  if (!Utf8ToGbkReplacing(label, &values.Label)) values.Label.clear();
  if (icon.empty()) icon = kDefaultIconEntry;
  values.IconEntryUtf8 = icon;
  return values;
}

bool IsSafeEntryName(const Text& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  // Walk GBK characters: a second byte 0x5C is part of a character, not a separator.
  size_t segmentStart = 0;
  size_t i = 0;
  auto segmentGoesUp = [&name](size_t begin, size_t end) {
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
      if (segmentGoesUp(segmentStart, i) ||
          IsWindowsDeviceName(name.data() + segmentStart, name.data() + i)) {
        return false;
      }
      segmentStart = i + 1;
      ++i;
      continue;
    }
    // A colon is a drive ("C:x") or a stream ("icon.png:x"); neither is a file in the folder.
    if (name[i] == ':') return false;
    i += (IsGbkLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) ? 2 : 1;
  }
  return true;
}
