// Names that differ in case alone, side by side on the host: every look-up by path takes
// the entry of exactly the name asked for, and a case variant only where there is none.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <filesystem>
#include <functional>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "layer/handle_helpers.h"

namespace fs = std::filesystem;
using namespace handles;

namespace {

class FileSystemExactNameTest : public HostTreeTest {
 protected:
  // "F" and "f", "D" and "d", each holding a file of its own name, and "only" alone.
  void MakeTree() override {
    WriteHostFile(root / "F", "upper");
    WriteHostFile(root / "f", "lower");
    WriteHostFile(root / "D" / "in", "upper dir");
    WriteHostFile(root / "d" / "in", "lower dir");
    WriteHostFile(root / "only", "only");
    MakeHostFileReadOnly(root / "F");  // tells the two apart by their attributes too
  }
};

std::string Read(const fs::path& root, const std::string& relative) { return ReadHostFile(root / relative); }

std::string ReadThrough(const WideString& path) {
  Handle file = OpenPath(path, GENERIC_READ, 0);
  char buffer[32] = {};
  DWORD read = 0;
  if (!file || !ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr)) return "(failed)";
  return std::string(buffer, read);
}

std::string FoundName(const WideString& path) {
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return "(failed)";
  std::string names = Show(data.cFileName);
  while (FindNextFileW(search, &data)) names += "," + Show(data.cFileName);
  FindClose(search);
  return names;
}

}  // namespace

TEST_F(FileSystemExactNameTest, EveryCallTakesTheExactNameFirst) {
  struct Case {
    const char* call;
    std::function<bool()> act;
    std::function<bool(const fs::path&)> done;  // what must hold afterwards, on the host root
  };
  const Case cases[] = {
      {"DeleteFileW f", [] { return DeleteFileW(u"C:\\f"); },
       [](const fs::path& r) { return Read(r, "f") == "(missing)" && Read(r, "F") == "upper"; }},
      {"DeleteFileW F", [] { return !DeleteFileW(u"C:\\F") && GetLastError() == ERROR_ACCESS_DENIED; },
       [](const fs::path& r) { return Read(r, "f") == "lower"; }},  // F is read-only: f is not taken instead
      {"RemoveDirectoryW d", [] { return DeleteFileW(u"C:\\d\\in") && RemoveDirectoryW(u"C:\\d"); },
       [](const fs::path& r) { return !fs::exists(r / "d") && Read(r, "D/in") == "upper dir"; }},
      {"MoveFileExW f", [] { return MoveFileExW(u"C:\\f", u"C:\\g", 0); },
       [](const fs::path& r) { return Read(r, "g") == "lower" && Read(r, "F") == "upper"; }},
      {"CreateFileW", [] { return ReadThrough(u"C:\\f") == "lower" && ReadThrough(u"C:\\F") == "upper"; },
       [](const fs::path&) { return true; }},
      {"CreateFileW on the way", [] { return ReadThrough(u"C:\\d\\in") == "lower dir"; }, [](const fs::path&) { return true; }},
      {"GetFileAttributesW",
       [] {
         return GetFileAttributesW(u"C:\\f") == FILE_ATTRIBUTE_ARCHIVE &&
                GetFileAttributesW(u"C:\\F") == (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE) &&
                GetFileAttributesW(u"\\\\?\\C:\\f") == FILE_ATTRIBUTE_ARCHIVE;
       },
       [](const fs::path&) { return true; }},
      {"FindFirstFileW", [] { return FoundName(u"C:\\f") == "f" && FoundName(u"C:\\F") == "F"; },
       [](const fs::path&) { return true; }},
      {"SHFileOperationW f",
       [] {
         SHFILEOPSTRUCTW operation{};
         operation.wFunc = FO_DELETE;
         operation.pFrom = u"C:\\f\0";
         operation.fFlags = FOF_NO_UI;
         return SHFileOperationW(&operation) == 0;
       },
       [](const fs::path& r) { return Read(r, "f") == "(missing)" && Read(r, "F") == "upper"; }},
      // Without an exact entry, a case variant is found as before.
      {"variants", [] { return ReadThrough(u"C:\\ONLY") == "only" && FoundName(u"C:\\ONLY") == "only"; },
       [](const fs::path&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_TRUE(c.act());
    EXPECT_TRUE(c.done(root));
    Rebuild();
  }
}
