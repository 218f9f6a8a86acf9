// The registry exports that list, query, keep 64-bit numbers and delete empty keys, as
// the driver calls them, with every out-parameter printed: places are preset, so that a
// write on failure shows.
#include <KPRegistry64.h>

#include <cstdlib>
#include <vector>

#include "arguments.h"
#include "session.h"

namespace {

constexpr DWORD kPreset = 0xC0FFEE;

template <class Ch>
TextArgument<Ch> Text(const Session& session, const std::string& arg) {
  return TextArgument<Ch>(session.Text(arg));
}

DWORD Number(const std::string& arg) { return static_cast<DWORD>(std::strtoul(arg.c_str(), nullptr, 10)); }

template <class Ch>
void ShowName(Report& report, const std::vector<Ch>& buffer) {
  if constexpr (sizeof(Ch) == 1)
    report.Field("name", ShowNarrow(buffer.data(), static_cast<DWORD>(buffer.size())));
  else
    report.Field("name", ShowWide(buffer.data(), static_cast<DWORD>(buffer.size())));
}

// Arguments: key, sub-key, index, capacity ("(null)": a size query).
template <class Ch>
void EnumSubKey(const Call& call, Session& session, Report& report,
                unsigned char (*export_)(HKEY, const Ch*, DWORD, Ch*, DWORD, DWORD*)) {
  auto subkey = Text<Ch>(session, call.args[1]);
  const bool query = call.args[3] == "(null)";
  const DWORD capacity = query ? 0 : Number(call.args[3]);
  std::vector<Ch> buffer(capacity + 1, static_cast<Ch>('*'));
  DWORD length = kPreset;
  Observe(report, [&] {
    return export_(session.Key(call.args[0]), subkey.get(), Number(call.args[2]), query ? nullptr : buffer.data(),
                   capacity, &length);
  });
  report.Field("length", length);
  if (!query) ShowName(report, buffer);
}

template <class Ch>
void EnumValue(const Call& call, Session& session, Report& report,
               unsigned char (*export_)(HKEY, const Ch*, DWORD, Ch*, DWORD, DWORD*, DWORD*)) {
  auto subkey = Text<Ch>(session, call.args[1]);
  const bool query = call.args[3] == "(null)";
  const DWORD capacity = query ? 0 : Number(call.args[3]);
  std::vector<Ch> buffer(capacity + 1, static_cast<Ch>('*'));
  DWORD length = kPreset, type = kPreset;
  Observe(report, [&] {
    return export_(session.Key(call.args[0]), subkey.get(), Number(call.args[2]), query ? nullptr : buffer.data(),
                   capacity, &length, &type);
  });
  report.Field("length", length);
  report.Field("type", type);
  if (!query) ShowName(report, buffer);
}

template <class Ch>
void QueryValue(const Call& call, Session& session, Report& report,
                unsigned char (*export_)(HKEY, const Ch*, const Ch*, DWORD*, DWORD*)) {
  auto subkey = Text<Ch>(session, call.args[1]), value = Text<Ch>(session, call.args[2]);
  DWORD type = kPreset, size = kPreset;
  Observe(report, [&] { return export_(session.Key(call.args[0]), subkey.get(), value.get(), &type, &size); });
  report.Field("type", type);
  report.Field("size", size);
}

template <class Ch>
void SaveQword(const Call& call, Session& session, Report& report,
               unsigned char (*export_)(HKEY, const Ch*, const Ch*, UINT64)) {
  auto subkey = Text<Ch>(session, call.args[1]), value = Text<Ch>(session, call.args[2]);
  const UINT64 number = std::strtoull(call.args[3].c_str(), nullptr, 10);
  Observe(report, [&] { return export_(session.Key(call.args[0]), subkey.get(), value.get(), number); });
}

template <class Ch>
void LoadQword(const Call& call, Session& session, Report& report,
               unsigned char (*export_)(HKEY, const Ch*, const Ch*, UINT64*)) {
  auto subkey = Text<Ch>(session, call.args[1]), value = Text<Ch>(session, call.args[2]);
  UINT64 number = kPreset;
  Observe(report, [&] { return export_(session.Key(call.args[0]), subkey.get(), value.get(), &number); });
  report.Field("number", std::to_string(number));
}

template <class Ch>
void DeleteKeyIfEmpty(const Call& call, Session& session, Report& report,
                      unsigned char (*export_)(HKEY, const Ch*)) {
  auto subkey = Text<Ch>(session, call.args[1]);
  Observe(report, [&] { return export_(session.Key(call.args[0]), subkey.get()); });
}

}  // namespace

std::vector<Export> RegistryListingExports() {
  return {
      KP_RUN_BOTH(KPREG_DeleteKeyIfEmpty, DeleteKeyIfEmpty),
      KP_RUN_BOTH(KPREG_EnumSubKey, EnumSubKey),
      KP_RUN_BOTH(KPREG_EnumValue, EnumValue),
      KP_RUN_BOTH(KPREG_LoadQword, LoadQword),
      KP_RUN_BOTH(KPREG_QueryValue, QueryValue),
      KP_RUN_BOTH(KPREG_SaveQword, SaveQword),
  };
}
