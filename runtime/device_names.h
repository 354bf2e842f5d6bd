// Names that Windows takes for devices, whatever folder they stand in.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

// True for a path segment that Windows opens as a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9 and
// COM or LPT followed by a superscript 1, 2 or 3, with any extension, in any case): writing or
// reading there would reach the device, not a file. Works on narrow and wide strings alike. GBK
// has no superscript digits; a narrow byte B9, B2 or B3 is refused all the same, as a Latin-1
// ANSI code page would read it as one (there, it is no GBK character).
template <typename Char>
bool IsWindowsDeviceName(const Char* begin, const Char* end) {
  std::u32string base;
  for (const Char* p = begin; p != end && *p != '.' && *p != ' '; ++p) {
    const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(*p));
    base += static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (base.size() > 4) return false;  // no device name is longer
  }
  if (base == U"CON" || base == U"PRN" || base == U"AUX" || base == U"NUL") return true;
  if (base.size() != 4 || (base.compare(0, 3, U"COM") != 0 && base.compare(0, 3, U"LPT") != 0)) {
    return false;
  }
  const char32_t digit = base[3];
  return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}
