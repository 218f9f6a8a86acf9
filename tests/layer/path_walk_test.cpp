// The layer's own walk of host paths, used where the kernel has no openat2: on links and
// ".." it gives what openat2 gives, and nothing leads out of the drive.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace fs = std::filesystem;

namespace {

// What one call answered: its value and, when it failed, the last error.
struct Outcome {
  std::string call;
  DWORD value;
  DWORD error;
  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.call << " -> 0x" << std::hex << o.value << std::dec << " error " << o.error;
}

// Links that stay inside the drive, and links and ".." that would leave it.
constexpr const char* kInside[] = {
    "C:\\inner\\in.txt",    "C:\\chain\\in.txt", "C:\\inner-file",        "C:\\sub-up\\in.txt",
    "C:\\dot\\dir\\in.txt", "C:\\dir\\sub\\back", "C:\\dir\\sub\\..\\in.txt", "C:\\inner\\sub",
};
constexpr const char* kOutside[] = {
    "C:\\absolute\\secret.txt", "C:\\up\\secret.txt", "C:\\deep",      "C:\\deep\\x",
    "C:\\file-up",              "C:\\dir\\sub\\escape\\secret.txt",   "C:\\dangling",
    "C:\\loop-a",               "C:\\loop-a\\x",     "C:\\inner\\sub\\escape\\secret.txt",
};

class PathWalkTest : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};
  const fs::path root{drive.HostRoot()};
  const fs::path outside{root.parent_path() / (root.filename().string() + "-outside")};

  void SetUp() override {
    LayerTest::SetUp();
    fs::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret";
    fs::create_directories(root / "dir" / "sub");
    std::ofstream(root / "dir" / "in.txt") << "in";
    const std::string beside = "../" + outside.filename().string();
    const std::pair<const char*, std::string> links[] = {
        {"absolute", outside.string()},   {"up", beside},
        {"deep", "dir/sub/../../.."},     {"inner", "dir"},
        {"chain", "inner"},               {"inner-file", "dir/in.txt"},
        {"file-up", beside + "/secret.txt"}, {"dangling", "missing"},
        {"loop-a", "loop-b"},             {"loop-b", "loop-a"},
        {"sub-up", "dir/sub/.."},         {"dot", "."},
        {"dir/sub/back", "../in.txt"},    {"dir/sub/escape", "../../" + beside},
    };
    for (const auto& [name, target] : links) fs::create_symlink(target, root / name);
  }
  void TearDown() override {
    fs::remove_all(outside);
    LayerTest::TearDown();
  }

  // Every call of the table, in order, on a fresh copy of the layout's writable part.
  // `reached` is what the call must do: get through to the host entry or not.
  struct Call {
    std::string text;
    bool reach;
    Outcome outcome;
  };
  std::vector<Call> Run() {
    fs::remove_all(root / "dir" / "made");
    fs::remove(root / "dir" / "copy.txt");
    std::vector<Call> calls;
    const auto add = [&](std::string text, bool reach, DWORD value, bool failed) {
      calls.push_back({text, reach, {text, value, failed ? GetLastError() : 0}});
    };
    for (const auto& [paths, reach] : {std::pair{std::vector<std::string>(std::begin(kInside), std::end(kInside)), true},
                                       std::pair{std::vector<std::string>(std::begin(kOutside), std::end(kOutside)), false}})
      for (const std::string& path : paths) {
        // An open follows a link in the last name too (GetFileAttributesW reports the link).
        HANDLE opened = CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        add("CreateFileW " + path, reach, opened != INVALID_HANDLE_VALUE, opened == INVALID_HANDLE_VALUE);
        if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
        if (reach) continue;  // a search below a path inside may fail for other reasons
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(Widen(path + "\\*").c_str(), &found);
        add("FindFirstFileW " + path, false, search != INVALID_HANDLE_VALUE, search == INVALID_HANDLE_VALUE);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
      }
    const std::pair<const char*, bool> creations[] = {
        {"C:\\inner\\made", true},     {"C:\\up\\made", false},
        {"C:\\deep\\made", false},     {"C:\\absolute\\made", false},
        {"C:\\dir\\sub\\escape\\made", false},
    };
    for (const auto& [path, reach] : creations) {
      const BOOL made = CreateDirectoryW(Widen(path).c_str(), nullptr);
      add(std::string("CreateDirectoryW ") + path, reach, made, !made);
    }
    const std::pair<const char*, bool> copies[] = {
        {"C:\\chain\\copy.txt", true}, {"C:\\up\\planted.txt", false},
        {"C:\\file-up", false},          {"C:\\dangling", false},
    };
    for (const auto& [target, reach] : copies) {
      const BOOL copied = CopyFileW(u"C:\\dir\\in.txt", Widen(target).c_str(), FALSE);
      add(std::string("CopyFileW to ") + target, reach, copied, !copied);
    }
    return calls;
  }

  static std::vector<Outcome> OutcomesOf(const std::vector<Call>& calls) {
    std::vector<Outcome> out;
    for (const Call& c : calls) out.push_back(c.outcome);
    return out;
  }

  void ExpectOutsideUntouched() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outside)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"secret.txt"});
    std::ifstream in(outside / "secret.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret");
  }
};

TEST_F(PathWalkTest, StaysBelowTheDriveAndAgreesWithOpenat2) {
  std::vector<Call> walked;
  {
    w32layer::ScopedPathWalk walk;
    EXPECT_EQ(w32layer::CurrentPathResolution(), w32layer::PathResolution::Walk);
    walked = Run();
  }
  ExpectOutsideUntouched();
  // What stays inside is reached; nothing outside is, whatever the call.
  for (const Call& c : walked) {
    const bool reached = c.outcome.value != 0;
    EXPECT_EQ(reached, c.reach) << c.outcome;
  }
  EXPECT_TRUE(fs::is_directory(root / "dir" / "made"));
  EXPECT_EQ(fs::file_size(root / "dir" / "copy.txt"), 2u);
  // The kernel's own resolution, where there is one, answers every call alike.
  if (w32layer::CurrentPathResolution() == w32layer::PathResolution::Openat2) {
    EXPECT_EQ(OutcomesOf(Run()), OutcomesOf(walked));
    ExpectOutsideUntouched();
  }
}

}  // namespace

// The walk on its own, on host paths of several components, against the kernel's openat2
// with RESOLVE_BENEATH: the same entry or the same error for every path and flag.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../../platform/layer/src/files/file_system.h"

namespace {

// What an open gave: the entry's identity, or the error.
struct Opened {
  dev_t device = 0;
  ino_t inode = 0;
  int error = 0;
  bool operator==(const Opened&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Opened& o) {
  return o.error ? out << "errno " << o.error : out << "inode " << o.inode;
}

Opened OpenedBy(int fd) {
  if (fd < 0) return {0, 0, -fd};
  struct stat info;
  fstat(fd, &info);
  close(fd);
  return {info.st_dev, info.st_ino, 0};
}

TEST_F(PathWalkTest, WalkGivesWhatOpenat2Gives) {
  const w32layer::files::Fd host_root(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(host_root);
  struct stat beside;
  ASSERT_EQ(stat(outside.c_str(), &beside), 0);
  struct stat secret;
  ASSERT_EQ(stat((outside / "secret.txt").c_str(), &secret), 0);

  const char* const paths[] = {
      "",           "dir/in.txt",      "inner/in.txt",  "chain/sub",         "inner/sub/back",
      "sub-up/in.txt", "dot/dot/dir/",  "dir/./sub/",    "chain/../inner/in.txt", "dir/sub/../in.txt",
      "inner/sub/escape/secret.txt", "absolute/secret.txt", "up/secret.txt", "deep", "deep/x",
      "file-up",    "dangling",        "loop-a",        "loop-a/x",          "..",
      "../x",       "dir/../..",       "/etc",          "inner-file/x",      "dir/in.txt/",
      "absolute",   "up",              "dir/sub/escape", "inner/sub/escape/",
  };
  const int flag_sets[] = {O_PATH, O_RDONLY, O_RDONLY | O_DIRECTORY, O_PATH | O_NOFOLLOW};
  const bool kernel = w32layer::CurrentPathResolution() == w32layer::PathResolution::Openat2;
  for (const char* path : paths)
    for (int flags : flag_sets) {
      SCOPED_TRACE(std::string("\"") + path + "\" flags 0" + std::to_string(flags));
      const Opened walked = OpenedBy(w32layer::files::WalkBelow(host_root.Get(), path, flags, 0));
      // Never the directory beside the drive, nor anything in it.
      EXPECT_FALSE(walked.error == 0 && walked.inode == beside.st_ino && walked.device == beside.st_dev);
      EXPECT_FALSE(walked.error == 0 && walked.inode == secret.st_ino && walked.device == secret.st_dev);
      if (kernel) {
        EXPECT_EQ(walked, OpenedBy(w32layer::files::OpenBelow(host_root.Get(), path, flags)));
      }
    }

  // Creation: through a link inside, a dangling link, and links that leave.
  const std::pair<const char*, int> creations[] = {
      {"inner/new.txt", O_WRONLY | O_CREAT | O_EXCL}, {"dangling", O_WRONLY | O_CREAT | O_EXCL},
      {"dangling", O_WRONLY | O_CREAT},               {"up/new.txt", O_WRONLY | O_CREAT},
      {"file-up", O_WRONLY | O_CREAT},                {"dir/sub/escape/new.txt", O_WRONLY | O_CREAT},
  };
  for (const auto& [path, flags] : creations) {
    SCOPED_TRACE(path);
    const Opened walked = OpenedBy(w32layer::files::WalkBelow(host_root.Get(), path, flags, 0644));
    const bool made_missing = fs::exists(root / "missing");
    fs::remove(root / "dir" / "new.txt");
    fs::remove(root / "missing");
    if (!kernel) continue;
    const Opened by_kernel = OpenedBy(w32layer::files::OpenBelow(host_root.Get(), path, flags, 0644));
    EXPECT_EQ(walked.error, by_kernel.error);
    EXPECT_EQ(made_missing, fs::exists(root / "missing"));
    fs::remove(root / "dir" / "new.txt");
    fs::remove(root / "missing");
  }
  ExpectOutsideUntouched();
}

}  // namespace
