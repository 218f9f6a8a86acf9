// Creating a 10-level path, the emptiness test on directories from 10 to 100,000 entries, and the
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

// A directory of `files` files written through the build's own means: on the layer
// beside it, since creating each one by name through the layer would look for a name
// that differs only in case among all the files already there.
void Populate(const Scratch& scratch, const WideString& directory, int files) {
  MakeDirectory(directory);
  for (int i = 0; i < files; ++i) scratch.WriteFile(directory + Widen("\\file" + std::to_string(i) + ".dat"), 512);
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

void AddEmptiness(Cases& cases, const Context& context) {
  // On the layer, the emptiness of a large directory has a goal of its own: the search
  // reads the names once and examines only what it hands out.
#ifdef _WIN32
  const std::vector<int> sizes = context.options.smoke ? std::vector<int>{10, 100} : std::vector<int>{10, 1000, 10000};
  const auto most_ns = [](int) { return 0.0; };
#else
  const std::vector<int> sizes =
      context.options.smoke ? std::vector<int>{10, 100} : std::vector<int>{10, 1000, 10000, 100000};
  const auto most_ns = [](int entries) { return entries >= 10000 ? entries * 500.0 : 0.0; };  // 5 ms a 10,000
#endif
  const auto library = [](const WideString& dir) {
    return [dir] { Check(KP_IsDirEmptyW(dir.c_str()) == 0, "KP_IsDirEmptyW"); };
  };
  std::vector<WideString> dirs;
  for (int entries : sizes) {
    const WideString dir = context.scratch.Path("entries-" + std::to_string(entries));
    Populate(context.scratch, dir, entries);
    dirs.push_back(dir);
    const WideString pattern = LongForm(dir) + Widen("\\*");
    Comparison c;
    c.family = "directories";
    c.name = "KP_IsDirEmptyW, " + std::to_string(entries) + " entries vs FindFirstFileW/NextFileW/Close";
    c.series = "KP_IsDirEmptyW vs FindFirstFileW/NextFileW/Close";
    c.size = entries;
    c.library.run = library(dir);
    c.bare.run = [pattern] { Check(!BareIsEmpty(pattern), "the listing"); };
    c.goal = 1.10;
    c.most_ns = most_ns(entries);
    cases.push_back(c);
  }
  Comparison flat;
  flat.family = "directories";
  flat.name = "KP_IsDirEmptyW, " + std::to_string(sizes.back()) + " entries vs 10 entries (flat in the size)";
  flat.library.run = library(dirs.back());
  flat.bare.run = library(dirs.front());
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
  // The safe walk opens each entry relative to its directory, asks its name and removes
  // through the handle: one open and one question more than the bare walk's deletion by
  // path, which weighs more where each call is a server request (Wine).
#ifdef _WIN32
  c.goal = 1.7;
#else
  c.goal = 1.2;
#endif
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
  AddEmptiness(cases, context);
  AddDeletion(cases, context, seed, context.Size(10, 2), context.Size(100, 5));
  for (int files : {1000, 10000}) AddDeletion(cases, context, seed, 0, context.Size(files, 5));
  return cases;
}

}  // namespace bench
