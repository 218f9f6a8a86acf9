// What a sequence left: the tree of drive X: and the test key, in a form both builds print
// alike (sorted; attributes the two systems set alike only).
#pragma once

#include <string>

#include "report.h"

void DumpTree(Report& report);
void DumpKey(const std::string& key_path, Report& report);
