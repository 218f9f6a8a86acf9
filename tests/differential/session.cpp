#include "session.h"

#include "text.h"

#include <map>
#include <stdexcept>

Session::~Session() {
  for (const Kept& kept : handles_)
    if (kept.handle) RegCloseKey(kept.handle);
  if (test_key_) RegCloseKey(test_key_);
}

HKEY Session::Key(const std::string& arg) const {
  if (arg == "(null)") return nullptr;
  if (arg == "K") return test_key_;
  if (arg == "HKCU") return HKEY_CURRENT_USER;
  if (arg == "HKLM") return HKEY_LOCAL_MACHINE;
  if (arg == "HKU") return HKEY_USERS;
  if (arg == "HKCR") return HKEY_CLASSES_ROOT;
  if (arg.size() > 1 && arg[0] == '$') {
    const std::size_t index = std::stoul(arg.substr(1)) - 1;
    if (index < handles_.size()) return handles_[index].handle;
  }
  throw std::invalid_argument("not a key argument: " + arg);
}

void Session::Forget(const std::string& arg) {
  if (arg == "K") test_key_ = nullptr;
  if (arg.size() > 1 && arg[0] == '$') handles_.at(std::stoul(arg.substr(1)) - 1).handle = nullptr;
}

std::string Session::Shown(const std::string& arg) const {
  if (arg.size() < 2 || arg[0] != '$') return arg;
  const std::size_t index = std::stoul(arg.substr(1)) - 1;
  return index < handles_.size() ? std::string(arg).append(":").append(std::to_string(handles_[index].access)) : arg;
}

std::string Session::Text(const std::string& arg) const {
  std::string text = arg;
  for (std::size_t at; (at = text.find("<key>")) != std::string::npos;) text.replace(at, 5, key_path_);
  return text;
}

void RunCall(int index, const Call& call, Session& session, Report& report) {
  static const std::map<std::string, Runner> runners = [] {
    std::map<std::string, Runner> table;
    for (const auto& family : {FileExports(), RegistryKeyExports(), RegistryValueExports(), RegistryListingExports()})
      for (const Export& entry : family) table[entry.name] = entry.run;
    return table;
  }();
  // Arguments as the export gets them: a narrow form's texts in Latin-1, '?' for the rest.
  const bool narrow = call.name.back() == 'A';
  std::string line = std::string("#").append(std::to_string(index)).append(" ").append(call.name);
  for (const std::string& arg : call.args)
    line.append(" ").append(narrow ? ShowNarrow(ToNarrow(session.Shown(arg)).c_str()) : ShowUtf8(session.Shown(arg)));
  report.Line(line);
  const auto runner = runners.find(call.name);
  if (runner == runners.end()) throw std::invalid_argument("no runner for " + call.name);
  runner->second(call, session, report);
}
