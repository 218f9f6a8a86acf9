// The state every sequence starts from, the same on both builds: a small tree on drive X:
// and the test key below HKEY_CURRENT_USER with a few values and sub-keys.
#pragma once

#include <string>

// Empties X:\ and makes the tree again.
void ResetDrive();
// Empties X:\.
void ClearDrive();
// Deletes the key (a path below HKCU) with its tree and makes it again with its values.
void ResetKey(const std::string& key_path);
void RemoveKey(const std::string& key_path);
