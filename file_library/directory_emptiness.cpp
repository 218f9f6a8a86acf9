// Does a directory hold entries? Names that begin with a full stop do not count.
#include "directory_emptiness.h"

#include <KPFileop64.h>

#include "entry_guard.h"
#include "find_search.h"
#include "long_path.h"
#include "text_argument.h"

namespace {
bool Counts(const WIN32_FIND_DATAW& entry) { return entry.cFileName[0] != KPW('.'); }
}  // namespace

Listing ListDirectory(LPCWSTR path, DWORD& error) {
  CTextW pattern;
  ToLongPath(path, pattern);
  if (pattern.At(pattern.Length() - 1) == KPW('\\'))
    pattern.AppendChar(KPW('*'));
  else
    pattern.Append(KPW("\\*"));

  WIN32_FIND_DATAW entry;
  FindSearch search(FindFirstFileW(pattern.Text(), &entry));
  if (!search) {
    error = FailureError();
    return Listing::CannotBegin;
  }
  // The first entry is read too: a drive root has no "." entry to pass over.
  if (Counts(entry)) return Listing::NotEmpty;
  for (;;) {
    if (!FindNextFileW(search.get(), &entry)) {
      error = GetLastError();
      if (error == ERROR_NO_MORE_FILES) return Listing::Empty;
      error = AsFailure(error);
      return Listing::BrokeOff;
    }
    if (Counts(entry)) return Listing::NotEmpty;
  }
}

extern "C" int KP_IsDirEmptyW(LPCWSTR path) {
  return GuardedEntry([&] {
    if (!path || IsNumberArgument(path)) return Failed(kRefusedArgument);
    DWORD error = ERROR_SUCCESS;
    switch (ListDirectory(path, error)) {
      case Listing::Empty:
      case Listing::CannotBegin:  // what cannot be listed counts as empty
        return Done(1);
      case Listing::NotEmpty:
        return Failed(ERROR_DIR_NOT_EMPTY);
      case Listing::BrokeOff:
        return Failed(error);
    }
    return Failed(error);
  });
}
