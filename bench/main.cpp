// kpbench: every family's entry points beside the bare system calls, one table per run.
//   kpbench [--smoke] [--repetitions N] [--filter TEXT] [--root DIRECTORY]
// --smoke runs each case once with small fixtures, to show that none has rotted.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cases.h"

using namespace bench;

namespace {

struct Arguments {
  Options options;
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
    else if (arg == "--root")
      a.root = value();
    else
      Fail("unknown argument " + arg + " (kpbench [--smoke] [--repetitions N] [--filter TEXT] [--root DIR])");
  }
  return a;
}

bool Selected(const Comparison& c, const std::string& filter) {
  return filter.empty() || c.family.find(filter) != std::string::npos || c.name.find(filter) != std::string::npos;
}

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
    using Family = Cases (*)(const Context&);
    const Family families[] = {PathNameCases,      FileCases,           DirectoryCases,   RegistryValueCases,
                               RegistryTreeCases,  RegistryExportCases, KnownFolderCases};
    std::vector<Cases> all;
    for (Family family : families) all.push_back(family(context));
    for (const Cases& cases : all)
      for (const Comparison& c : cases) {
        if (!Selected(c, arguments.options.filter)) continue;
        std::fprintf(stderr, "%s: %s\n", c.family.c_str(), c.name.c_str());
        results.push_back(Measure(c, arguments.options));
      }
    PrintTable(results, build + (arguments.options.smoke ? " (smoke run: one call each, small sizes)" : ""));
  }
  return 0;
}
