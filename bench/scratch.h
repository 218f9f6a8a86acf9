// Where the benchmarks may write and delete: a directory and a registry key that this run
// made itself and checked to be new, both removed at the end with all they hold.
#pragma once

#include <memory>
#include <string>

#include <win32.h>

#include "fixtures/wide.h"

namespace bench {

class Scratch {
 public:
  // `root`: the directory to make the run's own directory in (Windows; a scratch drive
  // under Wine). The layer always uses a temporary drive of its own.
  explicit Scratch(const std::string& root);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The run's directory, absolute, without a trailing backslash; and a path below it.
  const WideString& Root() const { return root_; }
  WideString Path(const std::string& relative) const { return root_ + Widen("\\" + relative); }
  // The run's key, HKCU\Software\<its name>, open with every right.
  HKEY Key() const { return key_; }
  // A file of `bytes` bytes at the path, made through the build's own means (the layer
  // has no call that writes a file); more files are copies of it.
  void WriteFile(const WideString& path, std::size_t bytes) const;
  // The path's status through the C runtime's stat, below the system's own calls: on the
  // layer the host's stat of the file behind the drive, on Windows the runtime's.
  // The name of the file to give it is made once (HostName); true when it exists.
  std::string HostName(const WideString& path) const;
  static bool HostStat(const std::string& host_name);

 private:
  struct Host;
  std::unique_ptr<Host> host_;
  WideString root_;
  WideString key_name_;
  HKEY key_ = nullptr;
};

// "\\?\" in front.
inline WideString LongForm(const WideString& path) { return Widen("\\\\?\\") + path; }

}  // namespace bench
