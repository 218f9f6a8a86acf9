// Control of the layer's file system for tests and the demo host: drives, network shares,
// the current directory, and the answer to the shell's confirmation.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace w32layer {

// Drive letters name host directories. Without a mapping, the environment variable
// W32LAYER_DRIVE_<letter> (e.g. W32LAYER_DRIVE_D=/srv/d) gives the directory; drive C
// without either is a sandbox, $TMPDIR/w32layer-<uid>/C, made on first use. Any other
// drive without a directory does not exist (ERROR_PATH_NOT_FOUND).
//
// A mapping holds for the scope of the object and then gives way to the one it replaced.
// Scopes must nest.
class DriveMapping {
 public:
  DriveMapping(char letter, std::string host_directory);
  ~DriveMapping();
  DriveMapping(const DriveMapping&) = delete;
  DriveMapping& operator=(const DriveMapping&) = delete;

 private:
  char letter_;
  std::optional<std::string> previous_;
};

// A new, empty host directory mapped as a drive for the scope, and removed with all its
// contents at the end. Give each test case its own.
class TemporaryDrive {
 public:
  explicit TemporaryDrive(char letter = 'C');
  ~TemporaryDrive();
  TemporaryDrive(const TemporaryDrive&) = delete;
  TemporaryDrive& operator=(const TemporaryDrive&) = delete;

  // The host directory of the drive root, without a trailing slash.
  const std::string& HostRoot() const { return root_; }
  // A host path below the root; `relative` uses '/' and the host's spelling of names.
  std::string HostPath(std::string_view relative) const;

 private:
  std::string root_;
  std::unique_ptr<DriveMapping> mapping_;
};

// While it lives, the existing host directory and everything below it are another volume,
// as a volume mounted there would be: FileIdInfo and GetFileInformationByHandle report
// another serial for what lies there. Nothing else changes. Throws std::runtime_error
// when the directory does not exist. Several may live at once; the innermost that holds
// an object gives its serial.
class SecondVolume {
 public:
  explicit SecondVolume(std::string host_directory);
  ~SecondVolume();
  SecondVolume(const SecondVolume&) = delete;
  SecondVolume& operator=(const SecondVolume&) = delete;

 private:
  int id_;
};

// \\server\share served from a host directory for the scope. Server and share names are
// compared without case. A path on a server that has no share here fails with
// ERROR_BAD_NETPATH (53); an unknown share of a known server with ERROR_BAD_NET_NAME (67).
class NetworkShare {
 public:
  NetworkShare(std::u16string server, std::u16string share, std::string host_directory);
  ~NetworkShare();
  NetworkShare(const NetworkShare&) = delete;
  NetworkShare& operator=(const NetworkShare&) = delete;

 private:
  std::u16string server_, share_;
  std::optional<std::string> previous_;
};

// How the layer opens host paths below a drive's or share's directory: with the kernel's
// openat2 (RESOLVE_BENEATH), or with a walk of its own, one component at a time with
// O_NOFOLLOW, following each link itself. Both refuse any ".." or link that would leave
// the directory. The walk is used where openat2 is missing (kernels before 5.6, valgrind),
// when the environment variable W32LAYER_PATH_WALK is set (not "0"), and while a
// ScopedPathWalk lives.
enum class PathResolution { Openat2, Walk };
PathResolution CurrentPathResolution();
class ScopedPathWalk {
 public:
  ScopedPathWalk();
  ~ScopedPathWalk();
  ScopedPathWalk(const ScopedPathWalk&) = delete;
  ScopedPathWalk& operator=(const ScopedPathWalk&) = delete;
};

// Sets the process's current directory as SetCurrentDirectoryW does, for the scope, and
// restores the one before. Throws std::runtime_error when the directory cannot be set.
// The current directory starts as C:\.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::u16string& path);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::u16string previous_;
};

// Copies fail part-way as on a full disk with FaultInjection("CopyFileW.write", n, 112):
// CopyFileW copies in chunks of 64 KiB, and the nth chunk fails before it is written. An
// existing target has then been cut short already and keeps the chunks before (its old
// data is gone, as on Windows); a new target is removed. The point is no call of its own:
// it is not traced and kAnyCall does not count it. WriteFile takes faults by its name.
//
// An error injected into SHFileOperationW is its result (0 becomes ERROR_INVALID_FUNCTION,
// so that the call still fails). The trace line of SHFileOperationW shows hwnd, wFunc,
// pFrom, fFlags in hex and lpszProgressTitle. pFrom is written as a C literal of every
// unit up to and including the zero that ends the list: zeros as \0, backslashes and
// quotes escaped, so that
// {C:\dir, 0, 0} reads "C:\\dir\0\0" and the terminators can be counted.
//
// SHFileOperationW asks one confirmation per call unless FOF_NOCONFIRMATION is given (with
// or without an owner window, as Windows does). While an object lives, its answer is
// given; without one the answer is yes. A cancel deletes nothing, sets
// fAnyOperationsAborted and returns 0x75.
enum class Confirmation { Yes, Cancel };
class ConfirmationAnswer {
 public:
  explicit ConfirmationAnswer(Confirmation answer);
  ~ConfirmationAnswer();
  ConfirmationAnswer(const ConfirmationAnswer&) = delete;
  ConfirmationAnswer& operator=(const ConfirmationAnswer&) = delete;

  // Confirmations asked since this object was made.
  unsigned long Asked() const;

 private:
  Confirmation previous_;
  unsigned long start_;
};
// Confirmations asked since the process started.
unsigned long ConfirmationsAsked();

}  // namespace w32layer
