// Deletions of a key's sub-keys and of a key's tree while another thread changes the same
// key: one adds sub-keys that sort before every original (some with long names, below the
// originals too), another deletes some of the originals itself. The call answers 1, and
// then no original is left, nor any key that was added while an original still stood.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "behaviour/last_error_result.h"
#include "behaviour/registry_test_key.h"

namespace {

// Modest, also for valgrind: the old walk lost nearly every round on both builds.
constexpr int kRounds = 4;
constexpr int kOriginals = 60;
constexpr int kAdded = 40;

std::string Original(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "m%03d", i);
  return name;
}

// Sorts before every original; a long one is longer than any name the key had.
std::string Early(int i, bool long_name) {
  std::string name(1, 'a');
  name += std::to_string(i);
  if (long_name) name += std::string(200, 'x');
  return name;
}

bool Opens(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, Widen(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool Create(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(parent, Widen(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::vector<std::string> SubKeyNames(HKEY key) {
  std::vector<std::string> names;
  WCHAR name[256];
  for (DWORD i = 0; RegEnumKeyW(key, i, name, 256) == ERROR_SUCCESS && i < 10000; ++i) {
    std::string narrow;
    for (const WCHAR* c = name; *c; ++c) narrow += static_cast<char>(*c);
    names.push_back(narrow);
  }
  return names;
}

struct Party {
  const char* what;
  bool adds;       // else it deletes originals
  bool long_names;  // of what it adds
};

const Party kParties[] = {
    {"while keys that sort first are added", true, false},
    {"while longer names are added", true, true},
    {"while originals are deleted", false, false},
};

struct Entry {
  const char* name;
  bool tree;  // deletes the key itself with its tree; else its sub-keys, keeping it
  unsigned char (*call)(HKEY test_key, const char* victim);
};

const Entry kEntries[] = {
    {"KPREG_DeleteSubKeysW", false,
     [](HKEY key, const char* victim) {
       const HKEY opened = KPREG_OpenA(key, victim, KEY_READ | KEY_WRITE);
       const unsigned char result = KPREG_DeleteSubKeysW(opened);
       KPREG_CloseW(opened);
       return result;
     }},
    {"KPREG_DeleteSubKeysA", false,
     [](HKEY key, const char* victim) {
       const HKEY opened = KPREG_OpenA(key, victim, KEY_READ | KEY_WRITE);
       const unsigned char result = KPREG_DeleteSubKeysA(opened);
       KPREG_CloseA(opened);
       return result;
     }},
    {"KPREG_DeletelKeyW", true,
     [](HKEY key, const char* victim) { return KPREG_DeletelKeyW(key, Widen(victim).c_str(), nullptr); }},
    {"KPREG_DeletelKeyA", true, [](HKEY key, const char* victim) { return KPREG_DeletelKeyA(key, victim, nullptr); }},
};

// What the other thread did, through its own handle to the victim.
struct Other {
  std::vector<std::string> added_before_end;  // added while an original still stood
  int added = 0;
  int deleted = 0;
};

// Adds keys that sort first, and a sub-key below some originals; each time it looks
// whether an original still stands. Stops when the victim is gone. `started` is set after
// the first step, so that the call starts while this one runs.
void Add(HKEY victim, bool long_names, Other& other, std::atomic<bool>& started) {
  for (int i = 0; i < kAdded; ++i, started = true) {
    if (i % 3 == 2) {
      HKEY original = nullptr;
      if (RegOpenKeyExW(victim, Widen(Original(i * 7 % kOriginals)).c_str(), 0, KEY_ALL_ACCESS, &original) == 0) {
        if (Create(original, "b")) ++other.added;
        RegCloseKey(original);
      }
    } else {
      if (!Create(victim, Early(i, long_names))) break;
      ++other.added;
      if (Opens(victim, Original(0)) || Opens(victim, Original(kOriginals - 1)))
        other.added_before_end.push_back(Early(i, long_names));
    }
  }
  started = true;
}

// Deletes originals from the first upward, where the walk meets them too.
void Delete(HKEY victim, Other& other, std::atomic<bool>& started) {
  for (int i = 0; i < kOriginals; ++i, started = true) {
    RegDeleteKeyW(victim, Widen(Original(i) + "\\c").c_str());
    if (RegDeleteKeyW(victim, Widen(Original(i)).c_str()) == ERROR_SUCCESS) ++other.deleted;
  }
}

TEST(RegistryDeletionRace, WhatStoodBeforeTheCallIsGoneWhenItAnswersOne) {
  for (const Party& party : kParties) {
    for (const Entry& entry : kEntries) {
      int failed = 0, left = 0, added = 0, added_before_end = 0, deleted = 0;
      std::string errors;
      for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(std::string(entry.name) + " " + party.what + ", round " + std::to_string(round));
        RegistryTestKey key;
        for (int i = 0; i < kOriginals; ++i) key.Make("victim\\" + Original(i) + "\\c");
        HKEY victim = nullptr;
        ASSERT_EQ(RegOpenKeyExW(key.Key(), Widen("victim").c_str(), 0, KEY_ALL_ACCESS, &victim), ERROR_SUCCESS);
        Other other;
        std::atomic<bool> started{false}, go{false};
        FlagAndError result{};
        {
          struct Joined {
            std::thread thread;
            std::atomic<bool>& go;
            ~Joined() {
              go = true;
              thread.join();
            }
          } joined{std::thread([&] {
                     while (!go) std::this_thread::yield();
                     if (party.adds) {
                       Add(victim, party.long_names, other, started);
                     } else {
                       Delete(victim, other, started);
                     }
                   }),
                   go};
          go = true;
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!started && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
          result = WithLastError([&] { return entry.call(key.Key(), "victim"); });
        }
        added += other.added;
        added_before_end += static_cast<int>(other.added_before_end.size());
        deleted += other.deleted;
        EXPECT_EQ(result.flag, 1u) << "last error " << result.error;
        if (result.flag != 1) {
          ++failed;
          errors += ' ';
          errors += std::to_string(result.error);
        }
        if (entry.tree) {
          EXPECT_EQ(result.flag == 1, !registry_links::ExistsAsItself(key.Key(), Widen("victim")));
        } else if (result.flag == 1) {
          const std::vector<std::string> names = SubKeyNames(victim);
          for (const std::string& name : names) {
            EXPECT_NE(name[0], 'm') << name << " stood before the call";
            if (name[0] == 'm') ++left;
          }
          for (const std::string& name : other.added_before_end) EXPECT_FALSE(Opens(victim, name)) << name;
          if (!party.adds) {
            EXPECT_TRUE(names.empty());
          }
        }
        RegCloseKey(victim);
      }
      std::printf("%s %s: %d of %d failed (last errors:%s), %d originals left after a 1; meanwhile %d added (%d "
                  "while an original stood), %d deleted\n",
                  entry.name, party.what, failed, kRounds, errors.c_str(), left, added, added_before_end, deleted);
    }
  }
}

}  // namespace
