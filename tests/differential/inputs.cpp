#include "inputs.h"

#include <string_view>
#include <vector>

namespace {

// The initial tree (see scratch_state.cpp) and names a sequence may make.
const char* const kExisting[] = {
    "dir", "dir\\inner.txt", "dir\\sub", "dir\\sub\\deep.txt", "empty", "file.txt", ".hidden",
    "readonly.txt", "dotdir", "dotdir\\.keep", "\xC3\x9Cn\xC3\xAF", "\xC3\x9Cn\xC3\xAF\\\xC3\xA4.txt",
};
const char* const kNew[] = {
    "new", "new.txt", "new\\deeper", "copy.txt", "dir\\copy.txt", "empty\\made", "out.hiv", "dir\\out.hiv",
    "\xC3\xB1.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xC4\xB1", "\xC5\xBF.txt", "dotdir\\.new",
};
// Names Windows reads otherwise.
const char* const kTrailing[] = {".", " ", ". ", "..."};
const char* const kHarmlessDevices[] = {"nul", "NUL.txt", "Nul"};
const char* const kOtherDevices[] = {"con", "aux", "prn.txt", "com1", "LPT1.log", "conin$"};
const char* const kPatterns[] = {"*", "*.txt", "?ile.txt", "d*", "*.", "dir\\*", "dir\\s?b"};
const char* const kPrefixes[] = {
    "X:\\", "X:\\", "X:\\", "X:\\", "X:\\", "x:\\", "X:/", "\\\\?\\X:\\", "\\\\?\\X:\\", "X:", "\\\\.\\X:\\",
    "\\\\?\\x:\\",
};

bool IsLongForm(std::string_view prefix) { return prefix.starts_with("\\\\?\\"); }

std::string ChangeCase(Random& random, std::string name) {
  const bool upper = random.Chance(50);
  for (char& c : name)
    if (c >= 'a' && c <= 'z' && upper) c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z' && !upper) c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// 3 components of 100 characters: beyond MAX_PATH, within the long form's limits.
std::string LongPath(Random& random) {
  std::string path = "dir";
  const int parts = 1 + static_cast<int>(random.Below(3));
  for (int i = 0; i < parts; ++i) path += "\\" + std::string(100, static_cast<char>('a' + i));
  return path;
}

std::string Relative(Random& random, PathUse use) {
  const unsigned roll = static_cast<unsigned>(random.Below(100));
  std::string name;
  if (roll < 40) name = random.Pick(kExisting);
  else if (roll < 70) name = random.Pick(kNew);
  else if (roll < 80) name = LongPath(random);
  else if (roll < 83) name = random.Pick(kHarmlessDevices);
  else if (roll < 86) name = use == PathUse::CopySource || use == PathUse::CopyTarget || use == PathUse::Export
                                 ? std::string(random.Pick(kHarmlessDevices))
                                 : std::string(random.Pick(kOtherDevices));
  else name = random.Pick(kPatterns);
  if (random.Chance(20)) name = ChangeCase(random, name);
  if (random.Chance(3)) name = std::string(random.Pick(kExisting)) + "\\" + random.Pick(kHarmlessDevices);
  return name;
}

// Separators, dot parts and trailing characters put into a relative path.
std::string Decorate(Random& random, std::string name, bool long_form) {
  if (random.Chance(10)) name += random.Pick(kTrailing);
  if (random.Chance(8)) name += "\\";
  if (random.Chance(6)) {
    // A "." or ".." part that stays inside the drive however the system reads it.
    const std::size_t cut = name.find('\\');
    if (cut != std::string::npos) name.insert(cut, random.Chance(50) ? "\\." : "\\sub\\..");
    else if (!long_form) name.insert(0, random.Chance(50) ? ".\\" : "..\\");
  }
  if (random.Chance(6)) {
    for (char& c : name)
      if (c == '\\') c = '/';
  }
  if (random.Chance(4)) {
    const std::size_t cut = name.find('\\');
    if (cut != std::string::npos) name.insert(cut, 1, '\\');
  }
  return name;
}

}  // namespace

std::string PathArgument(Random& random, PathUse use) {
  const unsigned roll = static_cast<unsigned>(random.Below(100));
  if (roll < 2) return "(null)";
  if (roll < 4) return "";
  if (roll < 7 && use == PathUse::DeleteTreeWide) return random.Pick({"#201", "#202", "#203", "#999"});
  if (roll < 10) {  // the drive itself, in its forms
    if (use == PathUse::CopySource || use == PathUse::CopyTarget || use == PathUse::Export) return "X:\\";
    return random.Pick({"X:\\", "X:", "\\\\?\\X:\\", "\\\\?\\X:", "X:\\.", "X:\\..", "X:\\dir\\..", "x:/"});
  }
  // Plain paths to what is there or may be made, so that calls also succeed and change
  // the state; the rest with the odd forms.
  if (roll < 45) {
    const std::string prefix = random.Pick({"X:\\", "\\\\?\\X:\\"});
    return prefix + (random.Chance(60) ? random.Pick(kExisting) : random.Pick(kNew));
  }
  const std::string prefix = random.Pick(kPrefixes);
  return prefix + Decorate(random, Relative(random, use), IsLongForm(prefix));
}

std::string PathNameArgument(Random& random) {
  const unsigned roll = static_cast<unsigned>(random.Below(100));
  if (roll < 5) return random.Pick({"#201", "#202", "#999"});
  if (roll < 50) return PathArgument(random, PathUse::Query);
  const char* const kNames[] = {
      "file.txt", "archive.tar.gz", ".hidden", "dir.d\\file", "dir\\", "\\", "a.", ".", "..", "C:", "C:\\",
      "\\\\server\\share\\x.y", "no_dot", "\xC3\xBC.\xC3\xA4", "\xE6\x97\xA5.\xE6\x9C\xAC", "a/b.c", "a.b\\c.d\\e",
      "\\\\?\\C:\\a.b", "trailing. ", "x.y.", "dir\\.ext",
  };
  return random.Pick(kNames);
}

std::string SubkeyArgument(Random& random) {
  const char* const kCommon[] = {
      "(null)", "(null)", "", "sub", "SUB", "sub\\deeper", "Empty", "new", "new\\a\\b", "none\\below",
      "\xC3\x9C" "ber", "a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r\\s\\t\\u\\v\\w\\x\\y\\z",
  };
  // Rarer: names that some systems read otherwise, at the length limit and beyond it.
  const char* const kOdd[] = {"sub\\\\x", "sub\\", "\\sub", "\xC5\xBFub", "\xC3\xBC" "BER"};
  const unsigned roll = static_cast<unsigned>(random.Below(100));
  if (roll < 2) return std::string(256 - roll, 'k');
  if (roll < 14) return random.Pick(kOdd);
  return random.Pick(kCommon);
}

const std::vector<std::string>& ValueNames() {
  static const std::vector<std::string> names{
      "", "str", "STR", "num", "bin", "multi", "exp", "raw", "short", "new", "a\\b",
      "\xC3\xB1" "ame", "\xC3\x91" "AME", "\xC4\xB1", "I", "\xE6\x97\xA5", std::string(300, 'v'),
  };
  return names;
}

std::string ValueNameArgument(Random& random) {
  if (random.Chance(6)) return "(null)";
  return random.Pick(std::span<const std::string>(ValueNames()));
}

std::string TextDataArgument(Random& random) {
  const char* const kTexts[] = {
      "text", "", "(null)", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "de", "\xE6\x97\xA5\xE6\x9C\xAC", "%TEMP%\\x",
      "a\\b", "line\nbreak", "X:\\dir\\file.txt", "\xC3\xBF",
  };
  if (random.Chance(4)) return std::string(300, 't');
  return random.Pick(kTexts);
}

std::string MultiStringArgument(Random& random) {
  return random.Pick({"a|b|", "|", "one|", "a||b|", "\xC3\xA4|\xE6\x97\xA5|", "(null)", "x|y|z|"});
}

std::string BinaryArgument(Random& random) {
  return random.Pick({"(null)", "hex:", "hex:00", "hex:010203", "hex:ffffffff", "hex:0001020304050607080910111213141516"});
}

std::string NumberDataArgument(Random& random) {
  return random.Pick({"0", "1", "7", "4294967295", "2147483648", "65536"});
}

std::string CapacityArgument(Random& random) {
  return random.Pick({"0", "1", "2", "3", "4", "5", "6", "8", "9", "10", "11", "16", "17", "64", "1000"});
}

std::string AccessArgument(Random& random) {
  // KEY_READ, KEY_WRITE, KEY_ALL_ACCESS, KEY_QUERY_VALUE, with KEY_WOW64_64KEY, 0.
  return random.Pick({"131097", "131078", "983103", "1", "131353", "0"});
}
