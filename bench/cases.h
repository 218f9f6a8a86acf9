// The benchmark cases of each family, each beside its baseline of bare system calls (or,
// for the path names, a bare scan and copy).
#pragma once

#include <vector>

#include "harness.h"
#include "scratch.h"

namespace bench {

struct Context {
  const Scratch& scratch;
  const Options& options;
  // The full size of a fixture, or its small size in a smoke run.
  int Size(int full, int smoke) const { return options.smoke ? smoke : full; }
};

using Cases = std::vector<Comparison>;

Cases PathNameCases(const Context& context);
Cases FileCases(const Context& context);
Cases DirectoryCases(const Context& context);
Cases RegistryValueCases(const Context& context);
Cases RegistryTreeCases(const Context& context);
Cases RegistryCallCases(const Context& context);
Cases RegistryExportCases(const Context& context);
Cases KnownFolderCases(const Context& context);

}  // namespace bench
