// kphost: the demo host of the libraries.
//   kphost tour                                  walks through what the libraries do
//   kphost call [--capacity N] NAME ARGS...      calls one entry point and prints the result
//   kphost help [NAME]                           every entry point's arguments, or one's
// Text arguments: "(null)" passes a null pointer, "#101" the string-resource number 101.
// Exit status: 0 after a call (whatever its result), 1 when kphost could not make it,
// 2 for a command line that does not fit.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "arguments.h"
#include "calls.h"
#include "host_setup.h"
#include "text.h"
#include "tour.h"

namespace {

constexpr char kArgumentForms[] =
    "Texts: (null) is a null pointer, #N the string-resource number N (below 65536), anything\n"
    "else the text. Numbers: decimal, or hex after 0x. ROOT: HKCR, HKCU, HKLM, HKU or HKCC; a\n"
    "key ROOT\\PATH is opened with KPREG_OpenW for the call and closed afterwards.\n"
    "--capacity N sets the buffer capacity of the loads and path-name calls.\n";

const CallEntry* FindCall(const std::string& name) {
  static const std::vector<CallEntry> all = AllCalls();
  for (const CallEntry& entry : all)
    if (name == entry.name) return &entry;
  return nullptr;
}

std::string Form(const CallEntry& entry) { return std::string("kphost call ") + entry.name + " " + entry.usage; }

int Usage(std::ostream& out, int status) {
  out << "usage: kphost tour\n       kphost call [--capacity N] NAME ARGS...\n       kphost help [NAME]\n"
      << kArgumentForms << "entry points:\n";
  for (const CallEntry& entry : AllCalls()) out << "  " << entry.name << " " << entry.usage << "\n";
  return status;
}

int Help(const std::vector<std::string>& args) {
  if (args.empty()) return Usage(std::cout, 0);
  const CallEntry* entry = args.size() == 1 ? FindCall(args[0]) : nullptr;
  if (!entry) {
    std::cerr << "kphost: unknown entry point " << (args.empty() ? "" : args[0]) << "; kphost help lists them\n";
    return 2;
  }
  std::cout << Form(*entry) << "\n(" << entry->library << ")\n" << kArgumentForms;
  return 0;
}

int Call(std::vector<std::string> args) {
  Invocation call{{}, std::nullopt, std::cout};
  std::string name;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (name.empty() && args[i] == "--capacity" && i + 1 < args.size()) {
      // kphost allocates the buffer it describes: keep it to a size it can have.
      call.capacity = NumberArgument(args[++i], uint64_t{1} << 24);
    } else if (name.empty()) {
      name = args[i];
    } else {
      call.args.push_back(args[i]);
    }
  }
  const CallEntry* entry = FindCall(name);
  if (!entry) {
    std::cerr << "kphost: unknown entry point " << name << "; kphost help lists them\n";
    return 2;
  }
  try {
    Library library(entry->library);
    return entry->run(library, call);
  } catch (const UsageError& e) {
    std::cerr << "kphost: " << e.what() << "\nusage: " << Form(*entry) << "\n";
    return 2;
  }
}

int Run(std::vector<std::string> args) {
  PrepareHost();
  if (args.size() == 1 && args[0] == "tour") return RunTour(std::cout);
  if (!args.empty() && args[0] == "help") return Help({args.begin() + 1, args.end()});
  if (args.size() >= 2 && args[0] == "call") return Call({args.begin() + 1, args.end()});
  return Usage(std::cerr, 2);
}

int Main(std::vector<std::string> args) {
  try {
    return Run(std::move(args));
  } catch (const UsageError& e) {
    std::cerr << "kphost: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "kphost: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(FromWide(argv[i]));
  return Main(std::move(args));
}
#else
int main(int argc, char** argv) { return Main({argv + 1, argv + argc}); }
#endif
