// Copy plus delete, and the existence tests, against the system calls on the same paths.
#include <KPFileop64.h>

#include "cases.h"

namespace bench {

Cases FileCases(const Context& context) {
  const Scratch& s = context.scratch;
  const WideString source = s.Path("source.bin"), target = s.Path("target.bin");
  const WideString directory = s.Path("present");
  s.WriteFile(source, 4096);
  Check(CreateDirectoryW(LongForm(directory).c_str(), nullptr) != 0, "directory");
  const WideString long_source = LongForm(source), long_target = LongForm(target);
  const WideString long_directory = LongForm(directory);

  Cases cases;
  Comparison copy;
  copy.family = "files";
  copy.name = "KP_CopyFileW + KP_DeleteFileW, 4 KB vs CopyFileW + DeleteFileW";
  copy.library.run = [=] {
    Check(KP_CopyFileW(source.c_str(), target.c_str(), 1) != 0, "KP_CopyFileW");
    Check(KP_DeleteFileW(target.c_str()) != 0, "KP_DeleteFileW");
  };
  copy.bare.run = [=] {
    Check(CopyFileW(long_source.c_str(), long_target.c_str(), TRUE) != 0, "CopyFileW");
    Check(DeleteFileW(long_target.c_str()) != 0, "DeleteFileW");
  };
  copy.goal = 1.10;
  cases.push_back(copy);

  // The deletion alone: a safe one opens the file relative to its parent, asks the
  // handle's name and removes through the handle, where the bare call goes by path.
  Comparison deletion;
  deletion.family = "files";
  deletion.name = "KP_DeleteFileW vs DeleteFileW";
  deletion.repeatable = false;
  deletion.library.setup = deletion.bare.setup = [&s, target] { s.WriteFile(target, 16); };
  deletion.library.run = [=] { Check(KP_DeleteFileW(target.c_str()) != 0, "KP_DeleteFileW"); };
  deletion.bare.run = [=] { Check(DeleteFileW(long_target.c_str()) != 0, "DeleteFileW"); };
  deletion.goal = 2.0;
  cases.push_back(deletion);

  // The system's attribute query against the host's own look at the same file.
  Comparison attributes;
  attributes.family = "files";
  attributes.name = "GetFileAttributesW, two levels vs a host stat of the same file";
  const std::string host_source = s.HostName(source);
  attributes.library.run = [=] {
    Check(GetFileAttributesW(source.c_str()) != INVALID_FILE_ATTRIBUTES, "GetFileAttributesW");
  };
  attributes.bare.run = [=] { Check(Scratch::HostStat(host_source), "stat"); };
#ifndef _WIN32
  attributes.goal = 3.0;  // on the layer; under Wine both are the system's
#endif
  cases.push_back(attributes);

  Comparison file_exists;
  file_exists.family = "files";
  file_exists.name = "KP_FileExistW vs GetFileAttributesW";
  file_exists.library.run = [=] { Check(KP_FileExistW(source.c_str()) == 1, "KP_FileExistW"); };
  file_exists.bare.run = [=] {
    Check(GetFileAttributesW(source.c_str()) != INVALID_FILE_ATTRIBUTES, "GetFileAttributesW");
  };
  file_exists.goal = 1.10;
  cases.push_back(file_exists);

  // The plain attribute test, and the calls the existence test is made of: the search
  // decides, so that a pattern asks about its first match.
  Comparison dir_attributes;
  dir_attributes.family = "files";
  dir_attributes.name = "KP_DirExistW vs GetFileAttributesW";
  dir_attributes.library.run = [=] { Check(KP_DirExistW(directory.c_str()) == 1, "KP_DirExistW"); };
  dir_attributes.bare.run = [=] {
    Check(GetFileAttributesW(long_directory.c_str()) & FILE_ATTRIBUTE_DIRECTORY, "GetFileAttributesW");
  };
  cases.push_back(dir_attributes);

  Comparison dir_search;
  dir_search.family = "files";
  dir_search.name = "KP_DirExistW vs FindFirstFileW + FindClose";
  dir_search.library.run = dir_attributes.library.run;
  dir_search.bare.run = [=] {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(long_directory.c_str(), &found);
    Check(search != INVALID_HANDLE_VALUE && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY), "FindFirstFileW");
    FindClose(search);
  };
  dir_search.goal = 1.10;
  cases.push_back(dir_search);
  return cases;
}

}  // namespace bench
