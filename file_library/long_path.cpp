#include "long_path.h"

#include "text_argument.h"

int ToLongPath(LPCWSTR path, CTextW& out) {
  out.Assign(nullptr);
  if (!path || IsNumberArgument(path)) return 0;
  // Prefixing a second time would make every call on an already long path fail.
  if (IsLongForm(path)) {
    out.Assign(path);
    return 1;
  }
  out.append(kLongFormPrefix);
  if (path[0] == KPW('\\')) {
    out.append(kNetworkInLongForm);
    ++path;  // "\\server\share" becomes "\\?\UNC\server\share"
  }
  out.Append(path);
  return 1;
}
