#include "app/device_list.h"

namespace {

constexpr char kHeader[] = "List of devices attached";

bool IsFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

TextList SplitFields(const Text& line) {
  TextList fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsFieldSeparator(line[i])) ++i;
    size_t begin = i;
    while (i < line.size() && !IsFieldSeparator(line[i])) ++i;
    if (i > begin) fields.push_back(line.substr(begin, i - begin));
  }
  return fields;
}

}  // namespace

TextList ParseDeviceList(const Text& listText) {
  Text text = listText.substr(0, listText.find('\0'));
  TextList serials;
  bool headerSeen = false;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == Text::npos) end = text.size();
    Text line = text.substr(begin, end - begin);
    begin = end + 1;
    if (!headerSeen) {
      headerSeen = TextTrim(line) == kHeader;
      continue;
    }
    // adb puts a tab between the serial and the state, and a serial may hold blanks (wireless
    // debugging names such as "adb-XXXX (2)._adb-tls-connect._tcp"). A line without a tab is
    // split at blanks.
    const size_t tab = line.rfind('\t');
    if (tab != Text::npos) {
      const Text serial = TextTrim(line.substr(0, tab));
      if (!serial.empty() && TextTrim(line.substr(tab + 1)) == "device") serials.push_back(serial);
      continue;
    }
    TextList fields = SplitFields(line);
    if (fields.size() >= 2 && fields[1] == "device") serials.push_back(fields[0]);
  }
  return serials;
}
