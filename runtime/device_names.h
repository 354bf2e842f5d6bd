// Names that Windows takes for devices, whatever folder they stand in.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

// True for a path segment that Windows opens as a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// with any extension, in any case): writing or reading there would reach the device, not a file.
// Works on narrow and wide strings alike.
template <typename Char>
bool IsWindowsDeviceName(const Char* begin, const Char* end) {
  std::string base;
  for (const Char* p = begin; p != end && *p != '.' && *p != ' '; ++p) {
    const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(*p));
    if (c > 127) return false;  // no device name has such letters
    base += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}
