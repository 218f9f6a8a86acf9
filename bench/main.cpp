// kpbench: every family's entry points beside the bare system calls, one table per run.
//   kpbench [--smoke] [--repetitions N] [--family TEXT] [--filter TEXT] [--root DIRECTORY]
// --smoke runs each case once with small fixtures, to show that none has rotted.
// --family builds and runs only the families whose name holds the text; --filter runs
// only the cases whose name holds it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cases.h"

using namespace bench;

namespace {

struct Arguments {
  Options options;
  std::string family;
  std::string root;
};

Arguments Parse(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&] {
      if (i + 1 >= argc) Fail("a value is missing after " + arg);
      return std::string(argv[++i]);
    };
    if (arg == "--smoke")
      a.options.smoke = true;
    else if (arg == "--repetitions")
      a.options.repetitions = std::max(1, std::atoi(value().c_str()));
    else if (arg == "--filter")
      a.options.filter = value();
    else if (arg == "--family")
      a.family = value();
    else if (arg == "--root")
      a.root = value();
    else
      Fail("unknown argument " + arg +
           " (kpbench [--smoke] [--repetitions N] [--family TEXT] [--filter TEXT] [--root DIR])");
  }
  return a;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using Family = Cases (*)(const Context&);
struct NamedFamily {
  const char* name;
  Family cases;
};
const NamedFamily kFamilies[] = {
    {"path names", PathNameCases},           {"files", FileCases},
    {"directories", DirectoryCases},         {"registry values", RegistryValueCases},
    {"registry trees", RegistryTreeCases},   {"registry calls", RegistryCallCases},
    {"registry export", RegistryExportCases},
    {"known folders", KnownFolderCases},
};

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = Parse(argc, argv);
#ifdef _WIN32
  const std::string build = "Windows DLLs";
#else
  const std::string build = "Linux .so on the layer";
#endif
  std::vector<Result> results;
  {
    Scratch scratch(arguments.root);
    const Context context{scratch, arguments.options};
    // Each family's fixtures are made only when the family runs.
    std::vector<Cases> all;
    for (const NamedFamily& family : kFamilies)
      if (Holds(family.name, arguments.family)) all.push_back(family.cases(context));
    for (const Cases& cases : all)
      for (const Comparison& c : cases)
        if (Holds(c.name, arguments.options.filter)) results.push_back(Measure(c, arguments.options));
    PrintTable(results, build + (arguments.options.smoke ? " (smoke run: one call each, small sizes)" : ""));
  }
  return 0;
}
