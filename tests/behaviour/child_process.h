// Runs probes that may end the process that makes them in a child process of their own.
// On Windows the child is this test program again, running one test of it, which sees
// KP_TEST_CHILD set (the test skips itself elsewhere); on the layer it is a fork that
// runs the probes itself. Its output goes where the parent's goes.
#pragma once

#include <gtest/gtest.h>

#include <win32.h>

#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

inline constexpr char kTestChildVariable[] = "KP_TEST_CHILD";

inline bool IsTestChild() { return std::getenv(kTestChildVariable) != nullptr; }

// The child's exit code (0 when `test`, or `probes` on the layer, had no failure); -1 when
// it could not be started or ended without one.
template <class Probes>
int RunInChild(const std::string& test, Probes&& probes) {
#ifdef _WIN32
  const std::string filter = "--gtest_filter=" + test;
  // By its file name alone, found in the program's own folder: under Wine the full name
  // may be one of the host's, which the test prefix maps to no drive.
  wchar_t path[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return -1;
  const std::wstring full(path);
  const std::wstring program = full.substr(full.find_last_of(L"\\/") + 1);
  std::wstring command = L"\"" + program + L"\" " + std::wstring(filter.begin(), filter.end());
  SetEnvironmentVariableA(kTestChildVariable, "1");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableA(kTestChildVariable, nullptr);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const BOOL got = GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return got ? static_cast<int>(code) : -1;
#else
  (void)test;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    probes();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
#endif
}
