// kphost call for the file, directory and known-folder entry points.
#include <KPFileop64.h>

#include "arguments.h"
#include "calls.h"

namespace {

void NeedArguments(const Invocation& call, std::size_t least, std::size_t most) {
  if (call.args.size() < least || call.args.size() > most)
    throw UsageError("wrong number of arguments");
}

void PrintResult(const Invocation& call, int result) { call.out << "result: " << result << "\n"; }

// An entry point of one path argument: KP_DeleteFile, KP_FileExist, KP_DirExist, ...
template <class Ch>
int RunOnePath(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 1, 1);
  TextArgument<Ch> path(call.args[0]);
  PrintResult(call, library.Get<int(const Ch*)>(name)(path.get()));
  return 0;
}

template <class Ch>
int RunCopy(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 2, 3);
  TextArgument<Ch> from(call.args[0]), to(call.args[1]);
  const int flag = call.args.size() > 2 ? static_cast<int>(NumberArgument(call.args[2], 0x7FFFFFFF)) : 0;
  PrintResult(call, library.Get<int(const Ch*, const Ch*, int)>(name)(from.get(), to.get(), flag));
  return 0;
}

template <class Ch>
int RunCreate(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 1, 1);
  TextArgument<Ch> path(call.args[0]);
  PrintResult(call, library.Get<int(const Ch*, LPSECURITY_ATTRIBUTES)>(name)(path.get(), nullptr));
  return 0;
}

// No owner window: the shell shows no dialog, and a title is ignored.
template <class Ch>
int RunDeleteDirectory(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 1, 3);
  TextArgument<Ch> path(call.args[0]);
  const int force = call.args.size() > 1 ? static_cast<int>(NumberArgument(call.args[1], 0x7FFFFFFF)) : 0;
  TextArgument<Ch> title(call.args.size() > 2 ? call.args[2] : "(null)");
  PrintResult(call, library.Get<int(const Ch*, int, HWND, const Ch*)>(name)(path.get(), force, nullptr,
                                                                           title.get()));
  return 0;
}

void PrintFolder(LPVOID user, const KP_KnownFolderW* folder) {
  auto& out = *static_cast<std::ostream*>(user);
  out << FromWide(folder->name) << "\t" << FromWide(folder->path) << "\n";
}

int RunKnownFolders(const Library& library, const Invocation& call) {
  NeedArguments(call, 0, 0);
  auto* enumerate = library.Get<decltype(KP_EnumerateKnownFoldersW)>("KP_EnumerateKnownFoldersW");
  PrintResult(call, enumerate(PrintFolder, &call.out));
  return 0;
}

#define KP_ENTRY(name, usage, runner, Ch) \
  {#name, "KPFileop64", usage, [](const Library& l, const Invocation& c) { return runner<Ch>(l, #name, c); }}

const CallEntry kCalls[] = {
    KP_ENTRY(KP_CopyFileA, "EXISTING NEW [FAIL_IF_EXISTS]", RunCopy, char),
    KP_ENTRY(KP_CopyFileW, "EXISTING NEW [FAIL_IF_EXISTS]", RunCopy, WCHAR),
    KP_ENTRY(KP_CreateDirectoryA, "PATH", RunCreate, char),
    KP_ENTRY(KP_CreateDirectoryW, "PATH", RunCreate, WCHAR),
    KP_ENTRY(KP_DeleteDirectoryA, "PATH [FORCE [TITLE]]", RunDeleteDirectory, char),
    KP_ENTRY(KP_DeleteDirectoryW, "PATH [FORCE [TITLE]]", RunDeleteDirectory, WCHAR),
    KP_ENTRY(KP_DeleteFileA, "PATH", RunOnePath, char),
    KP_ENTRY(KP_DeleteFileW, "PATH", RunOnePath, WCHAR),
    KP_ENTRY(KP_DirExistA, "PATH", RunOnePath, char),
    KP_ENTRY(KP_DirExistW, "PATH", RunOnePath, WCHAR),
    {"KP_EnumerateKnownFoldersW", "KPFileop64", "(prints name and path a line each)", RunKnownFolders},
    KP_ENTRY(KP_FileExistA, "PATH", RunOnePath, char),
    KP_ENTRY(KP_FileExistW, "PATH", RunOnePath, WCHAR),
    KP_ENTRY(KP_IsDirEmptyA, "PATH", RunOnePath, char),
    KP_ENTRY(KP_IsDirEmptyW, "PATH", RunOnePath, WCHAR),
};

}  // namespace

std::span<const CallEntry> FileCalls() { return kCalls; }
