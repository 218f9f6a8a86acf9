// Trees deeper than the descriptors a process may hold: the layer's walks keep none per
// level, with openat2 and with its own walk of host paths; the library's deletion, which
// opens each entry relative to its directory's handle, holds one handle per level (two
// descriptors here: a layer handle keeps its entry and the root it is confined to).
#include <KPFileop64.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <w32layer/control.h>
#include <w32layer/win32.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/layer_fixture.h"

namespace fs = std::filesystem;

namespace {

// Deeper than twice the descriptors the child may still open (the walks reopen a tree's
// levels from its top, so each step costs its depth: a deeper tree only makes it slower).
constexpr int kLevels = 50;
constexpr int kSpareDescriptors = 12;
static_assert(kLevels > 2 * kSpareDescriptors);

// The open descriptors numbered below `limit` (valgrind's own lie far above).
int OpenDescriptorsBelow(int limit) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) count += std::stoi(entry.path().filename().string()) < limit;
  return count;
}

// A soft limit that leaves exactly `free` numbers free below it.
rlim_t LimitWithFree(int free) {
  int limit = free;
  while (limit < free + OpenDescriptorsBelow(limit)) limit = free + OpenDescriptorsBelow(limit);
  return static_cast<rlim_t>(limit);
}

class FileSystemDeepTree : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};

  // "C:\d\d...\d" with a file at every level; the deepest directory's Win32 path.
  std::u16string MakeTree() const {
    fs::path host = drive.HostRoot();
    std::u16string path = u"C:";
    for (int level = 0; level < kLevels; ++level) {
      host /= "d";
      path += u"\\d";
      fs::create_directory(host);
      std::ofstream(host / "f.txt") << "f";
    }
    return path;
  }

  // Runs `step` in a child process whose descriptor limit is far below the depth; the
  // child's exit status: 0 when it succeeded.
  static int InChildWithFewDescriptors(const std::function<bool()>& step, int free = kSpareDescriptors) {
    const rlim_t limit = LimitWithFree(free);
    const pid_t child = fork();
    if (child == 0) {
      // The soft limit is what opens meet; the hard one stays (valgrind keeps it).
      rlimit lowered{};
      if (getrlimit(RLIMIT_NOFILE, &lowered) != 0) _exit(2);
      lowered.rlim_cur = limit;
      if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) _exit(2);
      _exit(step() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(FileSystemDeepTree, NeedsNoDescriptorPerLevel) {
  const std::u16string deepest = MakeTree();
  SHFILEOPSTRUCTW shell{};
  shell.wFunc = FO_DELETE;
  const std::u16string list = std::u16string(u"C:\\d") + u'\0';
  shell.pFrom = list.c_str();
  shell.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  struct Step {
    const char* name;
    std::function<bool()> run;
  };
  const std::vector<Step> steps = {
      {"attributes of the deepest file",
       [&] { return GetFileAttributesW((deepest + u"\\f.txt").c_str()) == FILE_ATTRIBUTE_ARCHIVE; }},
      {"search of the deepest directory",
       [&] {
         WIN32_FIND_DATAW found;
         HANDLE search = FindFirstFileW((deepest + u"\\*").c_str(), &found);
         return search != INVALID_HANDLE_VALUE && FindClose(search);
       }},
      {"the shell's deletion", [&] { return SHFileOperationW(&shell) == 0 && !fs::exists(drive.HostRoot() + "/d"); }},
  };
  for (bool own_walk : {false, true}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + (own_walk ? ", the layer's own walk" : ""));
      if (!fs::exists(drive.HostRoot() + "/d")) MakeTree();
      EXPECT_EQ(InChildWithFewDescriptors([&] {
                  std::optional<w32layer::ScopedPathWalk> walk;
                  if (own_walk) walk.emplace();
                  return step.run();
                }),
                0);
    }
  }
}

}  // namespace

TEST_F(FileSystemDeepTree, TheLibrarysDeletionHoldsOneHandlePerLevel) {
  const auto deletes = [] {
    return KP_DeleteDirectoryW(u"C:\\d", 1, nullptr, nullptr) == 1;
  };
  for (bool own_walk : {false, true}) {
    SCOPED_TRACE(own_walk ? "the layer's own walk" : "openat2");
    const auto run = [&] {
      std::optional<w32layer::ScopedPathWalk> walk;
      if (own_walk) walk.emplace();
      return deletes();
    };
    // Two per level and a few for the step at hand; a quarter of that is not enough.
    MakeTree();
    EXPECT_EQ(InChildWithFewDescriptors(run, kLevels / 2), 1);
    EXPECT_TRUE(fs::exists(drive.HostRoot() + "/d"));
    EXPECT_EQ(InChildWithFewDescriptors(run, 2 * kLevels + kSpareDescriptors), 0);
    EXPECT_FALSE(fs::exists(drive.HostRoot() + "/d"));
  }
}
