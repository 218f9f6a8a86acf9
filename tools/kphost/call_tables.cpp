#include "calls.h"

std::vector<CallEntry> AllCalls() {
  std::vector<CallEntry> all;
  for (auto family : {PathNameCalls(), FileCalls(), RegistryCalls(), RegistryListingCalls()}) all.insert(all.end(), family.begin(), family.end());
  return all;
}
