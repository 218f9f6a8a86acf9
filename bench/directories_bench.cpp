// Creating a 10-level path, the emptiness test on a small and a large directory, and the
// deletion of a 1,000-file tree and of flat folders of 1,000 and 10,000 files, against
// the system calls on the same paths.
#include <KPFileop64.h>

#include <string>
#include <vector>

#include "cases.h"

namespace bench {
namespace {

void MakeDirectory(const WideString& path) {
  Check(CreateDirectoryW(LongForm(path).c_str(), nullptr) != 0, "CreateDirectoryW " + Show(path));
}

// A directory of `files` copies of the seed file.
void Fill(const WideString& directory, const WideString& seed, int files) {
  MakeDirectory(directory);
  for (int i = 0; i < files; ++i) {
    const WideString file = directory + Widen("\\file" + std::to_string(i) + ".dat");
    Check(CopyFileW(LongForm(seed).c_str(), LongForm(file).c_str(), TRUE) != 0, "CopyFileW " + Show(file));
  }
}

bool Counts(const WIN32_FIND_DATAW& entry) { return entry.cFileName[0] != '.'; }

// The listing's calls as the emptiness test makes them: entries up to the first that counts.
bool BareIsEmpty(const WideString& pattern) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return true;
  bool empty = !Counts(entry);
  while (empty && FindNextFileW(search, &entry)) empty = !Counts(entry);
  FindClose(search);
  return empty;
}

bool IsDirectory(const WideString& path) {
  const DWORD a = GetFileAttributesW(LongForm(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void AddCreation(Cases& cases, const Context& context) {
  const WideString base = context.scratch.Path("create");
  MakeDirectory(base);
  // base\l0 ... base\l0\...\l9: the levels the creation makes, shallowest first.
  std::vector<WideString> levels;
  WideString path = base;
  for (int i = 0; i < 10; ++i) levels.push_back(path += Widen("\\l" + std::to_string(i)));
  // The levels above them, which exist: every prefix of the base behind "X:\".
  std::vector<WideString> above;
  for (std::size_t i = 3; i <= base.size(); ++i)
    if (i == base.size() || base[i] == '\\') above.push_back(base.substr(0, i));

  const auto remove_levels = [levels] {
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
      Check(RemoveDirectoryW(LongForm(*level).c_str()) != 0, "RemoveDirectoryW " + Show(*level));
  };
  Comparison c;
  c.family = "directories";
  c.name = "KP_CreateDirectoryW, 10 new levels vs CreateDirectoryW per level";
  c.repeatable = false;
  c.library.run = [path] { Check(KP_CreateDirectoryW(path.c_str(), nullptr) != 0, "KP_CreateDirectoryW"); };
  c.library.teardown = remove_levels;
  c.bare.run = [levels] {
    for (const WideString& level : levels)
      Check(CreateDirectoryW(LongForm(level).c_str(), nullptr) != 0, "CreateDirectoryW");
  };
  c.bare.teardown = remove_levels;
  cases.push_back(c);

  // The calls the creation is made of: each level is asked about first (a search, and the
  // attributes when the search finds nothing), and only a missing one is created.
  c.name = "KP_CreateDirectoryW, 10 new levels vs its own calls (existence tests + creations)";
  c.bare.run = [levels, above] {
    WIN32_FIND_DATAW found;
    for (const WideString& level : above) {
      HANDLE search = FindFirstFileW(LongForm(level).c_str(), &found);
      Check(search != INVALID_HANDLE_VALUE, "FindFirstFileW");
      FindClose(search);
    }
    for (const WideString& level : levels) {
      const WideString long_level = LongForm(level);
      Check(FindFirstFileW(long_level.c_str(), &found) == INVALID_HANDLE_VALUE, "FindFirstFileW");
      Check(GetFileAttributesW(long_level.c_str()) == INVALID_FILE_ATTRIBUTES, "GetFileAttributesW");
      Check(CreateDirectoryW(long_level.c_str(), nullptr) != 0, "CreateDirectoryW");
    }
  };
  c.goal = 1.10;
  cases.push_back(c);
}

void AddEmptiness(Cases& cases, const Context& context, const WideString& seed) {
  const int large = context.Size(10000, 100);
  const WideString small_dir = context.scratch.Path("entries-10");
  const WideString large_dir = context.scratch.Path("entries-" + std::to_string(large));
  Fill(small_dir, seed, 10);
  Fill(large_dir, seed, large);

  const auto library = [](const WideString& dir) {
    return [dir] { Check(KP_IsDirEmptyW(dir.c_str()) == 0, "KP_IsDirEmptyW"); };
  };
  for (const WideString& dir : {small_dir, large_dir}) {
    const WideString pattern = LongForm(dir) + Widen("\\*");
    Comparison c;
    c.family = "directories";
    c.name = "KP_IsDirEmptyW, " + Show(dir.substr(dir.rfind('-') + 1)) + " entries vs FindFirstFileW/NextFileW/Close";
    c.library.run = library(dir);
    c.bare.run = [pattern] { Check(!BareIsEmpty(pattern), "the listing"); };
    c.goal = 1.10;
    cases.push_back(c);
  }
  Comparison flat;
  flat.family = "directories";
  flat.name = "KP_IsDirEmptyW, " + std::to_string(large) + " entries vs 10 entries (flat in the size)";
  flat.library.run = library(large_dir);
  flat.bare.run = library(small_dir);
  flat.goal = 1.10;
  cases.push_back(flat);
}

// The least any deletion of a tree must do: list each directory, delete each file and
// remove each emptied directory, by the names the listings gave, on the long form.
void BareWalkDelete(const WideString& directory) {
  std::vector<WideString> directories;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW((directory + Widen("\\*")).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  Check(search != INVALID_HANDLE_VALUE, "FindFirstFileExW " + Show(directory));
  do {
    const WideString name = entry.cFileName;
    if (name == Widen(".") || name == Widen("..")) continue;
    const WideString path = directory + Widen("\\") + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      directories.push_back(path);
    else
      Check(DeleteFileW(path.c_str()) != 0, "DeleteFileW " + Show(path));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  for (const WideString& sub : directories) BareWalkDelete(sub);
  Check(RemoveDirectoryW(directory.c_str()) != 0, "RemoveDirectoryW " + Show(directory));
}

void AddDeletion(Cases& cases, const Context& context, const WideString& seed, int directories, int files) {
  const WideString tree = context.scratch.Path("tree");
  const auto build = [=] {
    MakeDirectory(tree);
    if (directories == 0) Fill(tree + Widen("\\flat"), seed, files);
    for (int d = 0; d < directories; ++d) Fill(tree + Widen("\\dir" + std::to_string(d)), seed, files);
  };
  const auto gone = [tree] { Check(!IsDirectory(tree), "the tree is still there"); };
  const int count = (directories == 0 ? 1 : directories) * files;
  const std::string shape = directories == 0 ? " in one folder" : " in " + std::to_string(directories) + " folders";

  Comparison c;
  c.family = "directories";
  c.name = "KP_DeleteDirectoryW, " + std::to_string(count) + " files" + shape + " vs a bare walk";
  c.repeatable = false;
  c.library.setup = build;
  c.library.run = [tree] { Check(KP_DeleteDirectoryW(tree.c_str(), 1, nullptr, nullptr) == 1, "KP_DeleteDirectoryW"); };
  c.library.teardown = gone;
  c.bare.setup = build;
  c.bare.run = [tree] { BareWalkDelete(LongForm(tree)); };
  c.bare.teardown = gone;
  c.goal = 1.10;
  cases.push_back(c);
  if (directories == 0) return;

  // For information: the shell's deletion, which the library no longer uses without a window.
  c.name = "KP_DeleteDirectoryW, " + std::to_string(count) + " files" + shape + " vs SHFileOperationW FO_DELETE";
  c.bare.run = [tree] {
    WideString from = tree;
    from.push_back(0);  // the list: the path, its terminator and one more zero
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    Check(SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted, "SHFileOperationW");
  };
  c.goal = 0;
  cases.push_back(c);
}

}  // namespace

Cases DirectoryCases(const Context& context) {
  const WideString seed = context.scratch.Path("seed.dat");
  context.scratch.WriteFile(seed, 512);
  Cases cases;
  AddCreation(cases, context);
  AddEmptiness(cases, context, seed);
  AddDeletion(cases, context, seed, context.Size(10, 2), context.Size(100, 5));
  for (int files : {1000, 10000}) AddDeletion(cases, context, seed, 0, context.Size(files, 5));
  return cases;
}

}  // namespace bench
