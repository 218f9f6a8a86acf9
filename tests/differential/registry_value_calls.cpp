// The registry value exports as the driver calls them, with every out-parameter printed:
// places are preset, so that a write on failure shows.
#include <KPRegistry64.h>

#include <cstdlib>
#include <vector>

#include "arguments.h"
#include "session.h"

namespace {

constexpr DWORD kPreset = 0xC0FFEE;

// Key, sub-key and value name, the first three arguments of every value export.
template <class Ch>
struct Target {
  Target(const Call& call, const Session& session)
      : key(session.Key(call.args[0])), subkey(session.Text(call.args[1])), value(session.Text(call.args[2])) {}
  // The export called on this target with the arguments that follow the value name.
  template <class Result, class... Rest, class... Given>
  Result Pass(Result (*export_)(HKEY, const Ch*, const Ch*, Rest...), Given... given) const {
    return export_(key, subkey.get(), value.get(), given...);
  }
  HKEY key;
  TextArgument<Ch> subkey, value;
};

std::vector<BYTE> Bytes(const std::string& arg) {
  std::vector<BYTE> bytes;
  for (std::size_t i = 4; i + 1 < arg.size(); i += 2)
    bytes.push_back(static_cast<BYTE>(std::strtoul(arg.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

template <class Ch>
void ShowBlock(Report& report, const Ch* block, DWORD units) {
  if constexpr (sizeof(Ch) == 1)
    report.Field("block", ShowNarrow(block, units));
  else
    report.Field("block", ShowWide(block, units));
}

template <class Ch>
void LoadBinary(const Call& call, Session& session, Report& report,
                unsigned char (*export_)(HKEY, const Ch*, const Ch*, BYTE*, DWORD)) {
  Target<Ch> target(call, session);
  const DWORD capacity = static_cast<DWORD>(std::stoul(call.args[3]));
  std::vector<BYTE> buffer(capacity + 1, 0xCC);
  Observe(report, [&] { return target.Pass(export_, buffer.data(), capacity); });
  report.Field("buffer", ShowBytes(buffer.data(), buffer.size()));
}

template <class Ch>
void LoadNewBinary(const Call& call, Session& session, Report& report,
                   unsigned char (*export_)(HKEY, const Ch*, const Ch*, BYTE**, DWORD*)) {
  Target<Ch> target(call, session);
  BYTE* data = nullptr;
  DWORD size = kPreset;
  Observe(report, [&] { return target.Pass(export_, &data, &size); });
  report.Field("size", size);
  if (data) {
    report.Field("data", ShowBytes(data, size));
    HeapFree(GetProcessHeap(), 0, data);
  }
}

template <class Ch>
void LoadNewString(const Call& call, Session& session, Report& report,
                   unsigned char (*export_)(HKEY, const Ch*, const Ch*, Ch**, DWORD*)) {
  Target<Ch> target(call, session);
  Ch* text = nullptr;
  DWORD length = kPreset;
  const bool with_length = call.args[3] != "(null)";
  Observe(report, [&] {
    return target.Pass(export_, &text, with_length ? &length : nullptr);
  });
  if (with_length) report.Field("length", length);
  if (!text) return;
  // The wide block: the stored data (length in bytes) and two zeros; the narrow one a text.
  if constexpr (sizeof(Ch) == 1) {
    ShowBlock(report, text, static_cast<DWORD>(std::char_traits<char>::length(text)));
  } else if (with_length) {
    ShowBlock(report, text, length / 2 + 2);
  } else {
    report.Field("text", ShowWide(text));
  }
  HeapFree(GetProcessHeap(), 0, text);
}

template <class Ch>
void LoadNumber(const Call& call, Session& session, Report& report,
                unsigned char (*export_)(HKEY, const Ch*, const Ch*, DWORD*)) {
  Target<Ch> target(call, session);
  DWORD number = kPreset;
  Observe(report, [&] { return target.Pass(export_, &number); });
  report.Field("number", number);
}

template <class Ch>
void LoadString(const Call& call, Session& session, Report& report,
                unsigned char (*export_)(HKEY, const Ch*, const Ch*, Ch*, DWORD)) {
  Target<Ch> target(call, session);
  const DWORD capacity = static_cast<DWORD>(std::stoul(call.args[3]));
  std::vector<Ch> buffer(capacity + 1, static_cast<Ch>('*'));
  Observe(report, [&] { return target.Pass(export_, buffer.data(), capacity); });
  ShowBlock(report, buffer.data(), capacity + 1);
}

template <class Ch>
void SaveBinary(const Call& call, Session& session, Report& report,
                unsigned char (*export_)(HKEY, const Ch*, const Ch*, const BYTE*, DWORD)) {
  Target<Ch> target(call, session);
  const std::vector<BYTE> bytes = Bytes(call.args[3]);
  const BYTE* data = call.args[3] == "(null)" ? nullptr : bytes.data();
  Observe(report, [&] {
    return target.Pass(export_, data, static_cast<DWORD>(bytes.size()));
  });
}

template <class Ch>
void SaveText(const Call& call, Session& session, Report& report,
              unsigned char (*export_)(HKEY, const Ch*, const Ch*, const Ch*)) {
  Target<Ch> target(call, session);
  TextArgument<Ch> text(session.Text(call.args[3]));
  Observe(report, [&] { return target.Pass(export_, text.get()); });
}

// "a|b|": the texts, each closed by its zero, and the empty text that ends the list.
void SaveList(const Call& call, Session& session, Report& report) {
  Target<WCHAR> target(call, session);
  TextArgument<WCHAR> list(call.args[3]);
  WideText units = list.text();
  for (WCHAR& unit : units)
    if (unit == '|') unit = 0;
  units.push_back(0);
  const WCHAR* data = list.get() ? units.c_str() : nullptr;
  Observe(report, [&] { return target.Pass(KPREG_SaveMultiStringW, data); });
}

template <class Ch>
void SaveNumber(const Call& call, Session& session, Report& report,
                unsigned char (*export_)(HKEY, const Ch*, const Ch*, DWORD)) {
  Target<Ch> target(call, session);
  const DWORD number = static_cast<DWORD>(std::stoul(call.args[3]));
  Observe(report, [&] { return target.Pass(export_, number); });
}

}  // namespace

std::vector<Export> RegistryValueExports() {
  return {
      KP_RUN_BOTH(KPREG_LoadBinary, LoadBinary),
      KP_RUN_BOTH(KPREG_LoadNewBinary, LoadNewBinary),
      KP_RUN_BOTH(KPREG_LoadNewString, LoadNewString),
      KP_RUN_BOTH(KPREG_LoadNumber, LoadNumber),
      KP_RUN_BOTH(KPREG_LoadString, LoadString),
      KP_RUN_BOTH(KPREG_SaveBinary, SaveBinary),
      KP_RUN_BOTH(KPREG_SaveExpandedString, SaveText),
      KP_RUN(KPREG_SaveMultiStringA, SaveText<char>),
      {"KPREG_SaveMultiStringW", SaveList},
      KP_RUN_BOTH(KPREG_SaveNumber, SaveNumber),
      KP_RUN_BOTH(KPREG_SaveString, SaveText),
  };
}
