#include "long_path.h"

#include "text_argument.h"

namespace {
const WCHAR kPrefix[] = KPW("\\\\?\\");
const WCHAR kNetwork[] = KPW("UNC");
}  // namespace

bool IsLongForm(LPCWSTR path) {
  return path[0] == KPW('\\') && path[1] == KPW('\\') && path[2] == KPW('?') && path[3] == KPW('\\');
}

int ToLongPath(LPCWSTR path, CTextW& out) {
  out.Assign(nullptr);
  if (!path || IsNumberArgument(path)) return 0;
  // Prefixing a second time would make every call on an already long path fail.
  if (IsLongForm(path)) {
    out.Assign(path);
    return 1;
  }
  out.Assign(kPrefix);
  if (path[0] == KPW('\\')) {
    out.Append(kNetwork);
    ++path;  // "\\server\share" becomes "\\?\UNC\server\share"
  }
  out.Append(path);
  return 1;
}
