// The odd inputs the generator draws from: paths on the scratch drive, key and value
// names below the test key, texts, data and capacities.
#pragma once

#include <string>
#include <vector>

#include "random.h"

// What a path is for: some device names must not reach a copy or an export (reading
// CON waits for input; COM1 and LPT1 are the host's ports under Wine); only the wide tree
// deletion takes a string-resource number.
enum class PathUse { Query, Create, Delete, DeleteTreeWide, CopySource, CopyTarget, Export };

// A path on drive X: (or a string-resource number, an empty text, a null pointer).
std::string PathArgument(Random& random, PathUse use);
// A path for the text-only path-name functions: also relative names and other drives.
std::string PathNameArgument(Random& random);

std::string SubkeyArgument(Random& random);     // below the key argument, or null
std::string ValueNameArgument(Random& random);  // also null (the unnamed value) and empty
// Every value name a sequence may use (the empty one is the unnamed value), for the dump.
const std::vector<std::string>& ValueNames();
std::string TextDataArgument(Random& random);       // data of a string save
std::string MultiStringArgument(Random& random);
std::string BinaryArgument(Random& random);     // "hex:..."
std::string NumberDataArgument(Random& random);
std::string CapacityArgument(Random& random);   // at and around the edges
std::string AccessArgument(Random& random);
