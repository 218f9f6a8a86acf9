// Serialises an in-memory key tree into a registry hive file image.
#pragma once

#include <w32layer/types.h>

#include <string>
#include <vector>

namespace w32layer::regf {

// One value of a key; an empty name is the key's default value.
struct Value {
  std::u16string name;
  DWORD type;
  std::vector<BYTE> data;
};

// One key with its values and sub-keys. The root's name becomes the name of
// the hive's root key. A tree of any depth is taken apart without recursion.
struct Key {
  std::u16string name;
  std::vector<Value> values;
  std::vector<Key> subkeys;

  Key() = default;
  Key(std::u16string key_name, std::vector<Value> key_values, std::vector<Key> key_subkeys)
      : name(std::move(key_name)), values(std::move(key_values)), subkeys(std::move(key_subkeys)) {}
  Key(const Key&) = default;
  Key(Key&&) noexcept = default;
  Key& operator=(const Key&) = default;
  Key& operator=(Key&&) noexcept = default;
  ~Key();
};

// Returns the complete hive file (base block followed by hive bins), stamped with the
// current time. Sub-keys are stored sorted as the system looks them up; values keep
// their order. Throws std::invalid_argument for a tree no hive can hold (an empty
// sub-key name or one with a backslash, a key name over 255 or a value name over
// 16383 units, two sub-keys or two values of one key whose names differ only in
// case), std::length_error when the tree exceeds the format's sizes, and
// std::bad_alloc; nothing is written then.
std::vector<BYTE> WriteHive(const Key& root);

}  // namespace w32layer::regf
