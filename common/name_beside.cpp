#include "name_beside.h"

#include <atomic>

namespace {

using Text = std::basic_string<WCHAR>;

Text FolderOf(const Text& file) {
  const bool verbatim = file.rfind(KPW("\\\\?\\"), 0) == 0;
  const std::size_t cut = file.find_last_of(verbatim ? KPW("\\") : KPW("\\/"));
  if (cut != Text::npos) return file.substr(0, cut + 1);
  if (file.size() >= 2 && file[1] == ':') return file.substr(0, 2);
  return {};
}

void Append(Text& text, unsigned long long number) {
  Text digits;
  do {
    digits.insert(digits.begin(), static_cast<WCHAR>('0' + number % 10));
    number /= 10;
  } while (number);
  text += digits;
}

}  // namespace

Text NameBeside(LPCWSTR path, LPCWSTR tag) {
  static std::atomic<unsigned long long> counter{0};
  Text name = FolderOf(path) + KPW("~") + tag + KPW("-");
  Append(name, GetCurrentProcessId());
  name += KPW('-');
  Append(name, GetCurrentThreadId());
  name += KPW('-');
  Append(name, counter++);
  return name += KPW(".tmp");
}
