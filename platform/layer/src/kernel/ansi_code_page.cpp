// The layer's ANSI code page: Windows-1252, the code page of a Western Windows. Bytes
// 0x80 to 0x9F carry the typographic characters; the five bytes that the code page leaves
// unassigned stand for the control units of equal value, as Windows maps them.
#include "internal.h"

namespace w32layer::detail {
namespace {

constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

char16_t AnsiToUnit(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

char AnsiFromUnit(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) return static_cast<char>(unit);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == unit) return static_cast<char>(0x80 + i);
  return '?';  // no byte for it: the code page's default character
}

std::u16string AnsiToUtf16(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out += AnsiToUnit(static_cast<unsigned char>(*p));
  return out;
}

}  // namespace w32layer::detail
