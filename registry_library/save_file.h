// The file an export saves into before the file gets the caller's name: a name of its
// own in the same folder, in the long form, removed again unless the file was moved to
// the caller's name.
#pragma once

#include <win32.h>

#include <optional>
#include <string>

namespace KPWinRegistry {

class SaveFile {
 public:
  // A name beside `file` that nothing holds yet, after stale temporaries of ours in that
  // folder were removed (stale_temporaries.h): 0, or the error that tells why none was
  // found (the folder is missing, ERROR_ALREADY_EXISTS when every name tried is taken).
  static LONG Beside(LPCWSTR file, std::optional<SaveFile>& found);
  SaveFile(SaveFile&& other) noexcept : name_(std::move(other.name_)), owned_(other.owned_) { other.owned_ = false; }
  SaveFile& operator=(SaveFile&&) = delete;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  // Deletes the file under the name, if it is still ours.
  ~SaveFile();

  LPCWSTR Name() const { return name_.c_str(); }
  // Gives the file the caller's name, never replacing a file there: 0, or the error
  // (ERROR_ALREADY_EXISTS when the name is taken).
  LONG MoveTo(LPCWSTR file);

 private:
  explicit SaveFile(std::basic_string<WCHAR> name) : name_(std::move(name)) {}
  std::basic_string<WCHAR> name_;
  bool owned_ = true;
};

}  // namespace KPWinRegistry
