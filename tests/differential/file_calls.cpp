// The file, directory, path-name and known-folder exports as the driver calls them.
#include <KPFileop64.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "arguments.h"
#include "session.h"

namespace {

// A buffer larger than any capacity given, filled so that what a call wrote shows.
template <class Ch>
struct FilledBuffer {
  static constexpr Ch kFill = static_cast<Ch>('*');
  explicit FilledBuffer(std::size_t capacity) : units(std::max<std::size_t>(capacity, 600) + 1, kFill) {}
  // The first `capacity` units, with a run of untouched fill at the end shown as a count.
  std::string Show(std::size_t capacity) const {
    std::size_t end = std::min(capacity, units.size());
    std::size_t written = end;
    while (written > 0 && units[written - 1] == kFill) --written;
    std::string text = sizeof(Ch) == 1 ? ShowNarrow(reinterpret_cast<const char*>(units.data()), written)
                                       : ShowWide(reinterpret_cast<const WCHAR*>(units.data()), written);
    return text + " +" + std::to_string(end - written) + " untouched";
  }
  std::vector<Ch> units;
};

template <class Ch>
TextArgument<Ch> Path(const Session& session, const std::string& arg) {
  return TextArgument<Ch>(session.Text(arg));
}

template <class Ch>
void OnePath(const Call& call, Session& session, Report& report, int (*export_)(const Ch*)) {
  auto path = Path<Ch>(session, call.args[0]);
  Observe(report, [&] { return export_(path.get()); });
}

// KP_GetFileExt / KP_GetFileName: a size query, or a buffer of the given capacity.
template <class Ch>
void GetPart(const Call& call, Session& session, Report& report, int (*export_)(const Ch*, Ch*, UINT64*)) {
  auto path = Path<Ch>(session, call.args[0]);
  if (call.args[1] == "(null)") {
    UINT64 size = 0xA5A5;
    Observe(report, [&] { return export_(path.get(), nullptr, &size); });
    report.Field("size", size);
    return;
  }
  UINT64 capacity = std::stoull(call.args[1]);
  FilledBuffer<Ch> buffer(capacity);
  Observe(report, [&] { return export_(path.get(), buffer.units.data(), &capacity); });
  report.Field("size", capacity);
  report.Field("text", buffer.Show(capacity));
}

// KP_RemoveExt / KP_RemoveFileName: the path cut in its own buffer of that capacity.
template <class Ch>
void CutPath(const Call& call, Session& session, Report& report, int (*export_)(Ch*, UINT64)) {
  auto path = Path<Ch>(session, call.args[0]);
  const UINT64 capacity = std::stoull(call.args[1]);
  FilledBuffer<Ch> buffer(capacity + path.text().size());
  Ch* place = path.get() && path.IsText() ? buffer.units.data() : path.mutable_get();
  if (path.IsText()) std::copy(path.text().c_str(), path.text().c_str() + path.text().size() + 1, place);
  Observe(report, [&] { return export_(place, capacity); });
  if (path.IsText()) report.Field("text", buffer.Show(path.text().size() + 1));
}

template <class Ch>
void Copy(const Call& call, Session& session, Report& report, int (*export_)(const Ch*, const Ch*, int)) {
  auto from = Path<Ch>(session, call.args[0]), to = Path<Ch>(session, call.args[1]);
  Observe(report, [&] { return export_(from.get(), to.get(), std::atoi(call.args[2].c_str())); });
}

template <class Ch>
void CreateDirectory(const Call& call, Session& session, Report& report,
                     int (*export_)(const Ch*, LPSECURITY_ATTRIBUTES)) {
  auto path = Path<Ch>(session, call.args[0]);
  Observe(report, [&] { return export_(path.get(), nullptr); });
}

// Never with an owner window: no dialog can be answered here.
template <class Ch>
void DeleteDirectory(const Call& call, Session& session, Report& report,
                     int (*export_)(const Ch*, int, HWND, const Ch*)) {
  auto path = Path<Ch>(session, call.args[0]), title = Path<Ch>(session, call.args[2]);
  Observe(report, [&] { return export_(path.get(), std::atoi(call.args[1].c_str()), nullptr, title.get()); });
}

void PrintFolder(LPVOID user, const KP_KnownFolderW* folder) {
  static_cast<Report*>(user)->Field("folder", ShowWide(folder->name) + " " + ShowWide(folder->path));
}

void EnumerateKnownFolders(const Call& call, Session&, Report& report) {
  const KP_KnownFolderCallbackW callback = call.args[0] == "(null)" ? nullptr : PrintFolder;
  Report folders;
  Observe(report, [&] { return KP_EnumerateKnownFoldersW(callback, &folders); });
  report.Append(folders);
}

}  // namespace

std::vector<Export> FileExports() {
  return {
      KP_RUN(KP_CopyFileA, Copy<char>),
      KP_RUN(KP_CopyFileW, Copy<WCHAR>),
      KP_RUN(KP_CreateDirectoryA, CreateDirectory<char>),
      KP_RUN(KP_CreateDirectoryW, CreateDirectory<WCHAR>),
      KP_RUN(KP_DeleteDirectoryA, DeleteDirectory<char>),
      KP_RUN(KP_DeleteDirectoryW, DeleteDirectory<WCHAR>),
      KP_RUN(KP_DeleteFileA, OnePath<char>),
      KP_RUN(KP_DeleteFileW, OnePath<WCHAR>),
      KP_RUN(KP_DirExistA, OnePath<char>),
      KP_RUN(KP_DirExistW, OnePath<WCHAR>),
      {"KP_EnumerateKnownFoldersW", EnumerateKnownFolders},
      KP_RUN(KP_FileExistA, OnePath<char>),
      KP_RUN(KP_FileExistW, OnePath<WCHAR>),
      KP_RUN(KP_GetFileExtA, GetPart<char>),
      KP_RUN(KP_GetFileExtW, GetPart<WCHAR>),
      KP_RUN(KP_GetFileNameA, GetPart<char>),
      KP_RUN(KP_GetFileNameW, GetPart<WCHAR>),
      KP_RUN(KP_IsDirEmptyA, OnePath<char>),
      KP_RUN(KP_IsDirEmptyW, OnePath<WCHAR>),
      KP_RUN(KP_RemoveExtA, CutPath<char>),
      KP_RUN(KP_RemoveExtW, CutPath<WCHAR>),
      KP_RUN(KP_RemoveFileNameA, CutPath<char>),
      KP_RUN(KP_RemoveFileNameW, CutPath<WCHAR>),
  };
}
