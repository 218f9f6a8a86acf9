// Sequences of calls over all exports, from a seed: the same calls on both builds.
#include <functional>

#include "inputs.h"
#include "sequence.h"

namespace {

using Arguments = std::vector<std::string>;
struct Generated {
  const char* name;
  std::function<Arguments(Random&, int handles)> arguments;
};

// A key argument: mostly the test key or a handle the sequence opened; a root only with a
// path that leads into the test key, or where the library must refuse it.
std::string KeyArgument(Random& random, int handles) {
  const unsigned roll = static_cast<unsigned>(random.Below(100));
  if (roll < 3) return "(null)";
  if (roll < 20 && handles > 0) return std::string("$").append(std::to_string(1 + random.Below(static_cast<std::size_t>(handles))));
  return "K";
}

// A sub-key for a key argument; below a root it names the test key first.
std::string SubkeyFor(Random& random, const std::string& key) {
  std::string subkey = SubkeyArgument(random);
  if (key != "HKCU") return subkey;
  if (subkey == "(null)" || subkey.empty()) return "<key>";
  return "<key>\\" + subkey;
}

Arguments KeyAndSubkey(Random& random, int handles) {
  std::string key = random.Chance(12) ? "HKCU" : KeyArgument(random, handles);
  return {key, SubkeyFor(random, key)};
}

Arguments ValueArguments(Random& random, int handles) {
  Arguments args = KeyAndSubkey(random, handles);
  args.push_back(ValueNameArgument(random));
  return args;
}

template <class... Extra>
auto Value(Extra... extra) {
  return [=](Random& random, int handles) {
    Arguments args = ValueArguments(random, handles);
    (args.push_back(extra(random)), ...);
    return args;
  };
}

Arguments OnePath(Random& random, PathUse use) { return {PathArgument(random, use)}; }

Arguments Copy(Random& random, int) {
  return {PathArgument(random, PathUse::CopySource), PathArgument(random, PathUse::CopyTarget),
          random.Pick({"0", "1", "2"})};
}

Arguments DeleteDirectory(Random& random, bool wide) {
  // Never an owner window: the shell's dialogs cannot be answered here.
  return {PathArgument(random, wide ? PathUse::DeleteTreeWide : PathUse::Delete), random.Pick({"0", "1", "1", "-1"}),
          random.Pick({"(null)", "(null)", "Title", ""})};
}

Arguments PathName(Random& random, bool buffer) {
  Arguments args{PathNameArgument(random)};
  args.push_back(buffer ? CapacityArgument(random) : "(null)");
  return args;
}

Arguments Delete(Random& random, int handles) {
  const unsigned roll = static_cast<unsigned>(random.Below(100));
  if (roll < 4) return {random.Pick({"HKCU", "HKLM"}), "(null)", "(null)"};  // roots: refused
  Arguments args = KeyAndSubkey(random, handles);
  args.push_back(random.Chance(40) ? ValueNameArgument(random) : "(null)");
  return args;
}

// Key, sub-key, an index around the few entries a key holds, and a capacity or a size query.
Arguments Listing(Random& random, int handles) {
  Arguments args = KeyAndSubkey(random, handles);
  args.push_back(random.Pick({"0", "0", "1", "2", "5", "4294967295"}));
  args.push_back(random.Chance(20) ? "(null)" : CapacityArgument(random));
  return args;
}

Arguments Open(Random& random, int handles) {
  Arguments args = KeyAndSubkey(random, handles);
  args.push_back(AccessArgument(random));
  return args;
}

#define KP_BOTH(name, ...) {#name "A", __VA_ARGS__}, {#name "W", __VA_ARGS__}

const Generated kExports[] = {
    KP_BOTH(KP_CopyFile, Copy),
    KP_BOTH(KP_CreateDirectory, [](Random& r, int) { return OnePath(r, PathUse::Create); }),
    {"KP_DeleteDirectoryA", [](Random& r, int) { return DeleteDirectory(r, false); }},
    {"KP_DeleteDirectoryW", [](Random& r, int) { return DeleteDirectory(r, true); }},
    KP_BOTH(KP_DeleteFile, [](Random& r, int) { return OnePath(r, PathUse::Delete); }),
    KP_BOTH(KP_DirExist, [](Random& r, int) { return OnePath(r, PathUse::Query); }),
    {"KP_EnumerateKnownFoldersW", [](Random& r, int) { return Arguments{r.Chance(10) ? "(null)" : "callback"}; }},
    KP_BOTH(KP_FileExist, [](Random& r, int) { return OnePath(r, PathUse::Query); }),
    KP_BOTH(KP_GetFileExt, [](Random& r, int) { return PathName(r, r.Chance(60)); }),
    KP_BOTH(KP_GetFileName, [](Random& r, int) { return PathName(r, r.Chance(60)); }),
    KP_BOTH(KP_IsDirEmpty, [](Random& r, int) { return OnePath(r, PathUse::Query); }),
    KP_BOTH(KP_RemoveExt, [](Random& r, int) { return PathName(r, true); }),
    KP_BOTH(KP_RemoveFileName, [](Random& r, int) { return PathName(r, true); }),
    KP_BOTH(KPREG_Close, [](Random& r, int handles) { return Arguments{KeyArgument(r, handles)}; }),
    KP_BOTH(KPREG_Connect, [](Random& r, int) {
      return Arguments{r.Pick({"HKLM", "HKU", "HKCU", "HKCR", "(null)"}), r.Pick({"(null)", "(null)", ""})};
    }),
    KP_BOTH(KPREG_Create, Open),
    KP_BOTH(KPREG_DeleteSubKeys, [](Random& r, int handles) { return Arguments{KeyArgument(r, handles)}; }),
    KP_BOTH(KPREG_DeletelKey, Delete),
    KP_BOTH(KPREG_DeleteKeyIfEmpty, KeyAndSubkey),
    KP_BOTH(KPREG_EnumSubKey, Listing),
    KP_BOTH(KPREG_EnumValue, Listing),
    KP_BOTH(KPREG_ExportKey, [](Random& r, int handles) {
      return Arguments{KeyArgument(r, handles), PathArgument(r, PathUse::Export)};
    }),
    KP_BOTH(KPREG_LoadBinary, Value(CapacityArgument)),
    KP_BOTH(KPREG_LoadNewBinary, Value([](Random&) { return std::string("size"); })),
    KP_BOTH(KPREG_LoadNewString, Value([](Random& r) { return std::string(r.Chance(30) ? "(null)" : "length"); })),
    KP_BOTH(KPREG_LoadNumber, Value([](Random&) { return std::string("number"); })),
    KP_BOTH(KPREG_LoadQword, Value([](Random&) { return std::string("number"); })),
    KP_BOTH(KPREG_LoadString, Value(CapacityArgument)),
    KP_BOTH(KPREG_Open, Open),
    KP_BOTH(KPREG_QueryValue, ValueArguments),
    KP_BOTH(KPREG_SaveBinary, Value(BinaryArgument)),
    KP_BOTH(KPREG_SaveExpandedString, Value(TextDataArgument)),
    {"KPREG_SaveMultiStringA", Value(TextDataArgument)},
    {"KPREG_SaveMultiStringW", Value(MultiStringArgument)},
    KP_BOTH(KPREG_SaveNumber, Value(NumberDataArgument)),
    KP_BOTH(KPREG_SaveQword, Value([](Random& r) { return std::string(r.Pick({"0", "1", "4294967296", "18446744073709551615"})); })),
    KP_BOTH(KPREG_SaveString, Value(TextDataArgument)),
};

constexpr std::size_t kCallsPerSequence = 24;

}  // namespace

std::vector<Call> GenerateSequence(uint64_t seed, uint64_t number) {
  Random random(seed, number);
  std::vector<Call> calls;
  int handles = 0;
  for (std::size_t i = 0; i < kCallsPerSequence; ++i) {
    const Generated* generated = &random.Pick(kExports);
    // The known folders cost Wine a COM apartment each time: fewer of them.
    while (std::string_view(generated->name) == "KP_EnumerateKnownFoldersW" && random.Chance(75))
      generated = &random.Pick(kExports);
    Call call{generated->name, generated->arguments(random, handles)};
    const std::string_view name = call.name;
    if (name.starts_with("KPREG_Open") || name.starts_with("KPREG_Create")) ++handles;
    calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<std::string> GeneratedExports() {
  std::vector<std::string> names;
  for (const Generated& generated : kExports) names.emplace_back(generated.name);
  return names;
}
