// The full name the system gives the key a handle refers to ("\REGISTRY\MACHINE\SOFTWARE"),
// and which of those names belong to keys that no deletion may remove.
#pragma once

#include <win32.h>

#include <optional>
#include <string>
#include <string_view>

namespace KPWinRegistry {

using KeyName = std::basic_string<WCHAR>;

// The key's full name as ntdll's NtQueryKey reports it (KeyNameInformation): the key it
// really is, however it was reached, so a link gives the name of the key it leads to.
// Nothing when it cannot be told: NtQueryKey cannot be found in ntdll, the call fails,
// or the key is no key of this computer's kernel (a predefined key's value, a handle to a
// key of another computer). For a handle opened with REG_OPTION_OPEN_LINK, the link's own
// name.
std::optional<KeyName> FullKeyName(HKEY key);

// True for the name of a key that no deletion may empty: a hive root or anything above
// one (a name of at most three components, such as \REGISTRY, \REGISTRY\MACHINE,
// \REGISTRY\USER, \REGISTRY\MACHINE\SOFTWARE or \REGISTRY\USER\S-1-5-21-..._Classes); a
// key that a predefined key stands for (\REGISTRY\MACHINE\SOFTWARE\Classes, a user's
// Software\Classes, the current hardware profile), the 32-bit view of the machine's
// classes (SOFTWARE\Classes\Wow6432Node and SOFTWARE\Wow6432Node\Classes), or any key
// above one of these; and, in doubt, any name that does not have the form
// \REGISTRY\<name>\<name>\... . Case is ignored, by the ordinal rule of key names.
bool IsNeverEmptied(std::basic_string_view<WCHAR> name);

}  // namespace KPWinRegistry
