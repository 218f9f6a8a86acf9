#include "report.h"

#include <cstdio>
#include <type_traits>

#include "utf8.h"

namespace {

void Escape(std::string& out, uint32_t unit) {
  if (unit == '\\' || unit == '"') {
    out += '\\';
    out += static_cast<char>(unit);
  } else if (unit >= 0x20 && unit < 0x7F) {
    out += static_cast<char>(unit);
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(unit));
    out += code;
  }
}

template <class Unit>
std::string Show(const Unit* text, std::size_t length) {
  std::string out = "\"";
  for (std::size_t i = 0; i < length; ++i) Escape(out, static_cast<std::make_unsigned_t<Unit>>(text[i]));
  return out + "\"";
}

template <class Unit>
std::size_t Length(const Unit* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

std::string ShowWide(const WCHAR* text, std::size_t length) { return Show(text, length); }
std::string ShowWide(const WCHAR* text) { return text ? Show(text, Length(text)) : "(null)"; }
std::string ShowNarrow(const char* text, std::size_t length) { return Show(text, length); }
std::string ShowNarrow(const char* text) { return text ? Show(text, Length(text)) : "(null)"; }

std::string ShowUtf8(const std::string& text) {
  const auto wide = Utf8ToUtf16<WCHAR>(text);
  return Show(wide.data(), wide.size());
}

std::string ShowBytes(const void* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "hex:";
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string ShowHandle(const void* handle) {
  if (!handle) return "NULL";
  char text[32];
  std::snprintf(text, sizeof text, "handle:%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  return text;
}

void Report::Flush() {
  std::fwrite(out_.data(), 1, out_.size(), stdout);
  std::fflush(stdout);
  out_.clear();
}
