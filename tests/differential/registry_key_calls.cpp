// The registry key exports as the driver calls them. Handles that open and create return
// are kept for "$N"; those of a connect are closed at once (they are roots).
#include <KPRegistry64.h>

#include <cstdlib>

#include "arguments.h"
#include "session.h"

namespace {

template <class Ch>
TextArgument<Ch> Text(const Session& session, const std::string& arg) {
  return TextArgument<Ch>(session.Text(arg));
}

REGSAM Access(const std::string& arg) { return static_cast<REGSAM>(std::strtoul(arg.c_str(), nullptr, 10)); }

template <class Ch>
void Close(const Call& call, Session& session, Report& report, void (*export_)(HKEY)) {
  const HKEY key = session.Key(call.args[0]);
  SetLastError(kUntouchedError);
  export_(key);
  report.Field("error", GetLastError());
  session.Forget(call.args[0]);
}

template <class Ch>
void Connect(const Call& call, Session& session, Report& report, HKEY (*export_)(HKEY, const Ch*)) {
  auto machine = Text<Ch>(session, call.args[1]);
  const HKEY handle = Observe(report, [&] { return export_(session.Key(call.args[0]), machine.get()); });
  if (handle) RegCloseKey(handle);
}

template <class Ch>
void Open(const Call& call, Session& session, Report& report, HKEY (*export_)(HKEY, const Ch*, REGSAM)) {
  auto subkey = Text<Ch>(session, call.args[1]);
  const REGSAM access = Access(call.args[2]);
  session.Keep(Observe(report, [&] { return export_(session.Key(call.args[0]), subkey.get(), access); }), access);
}

template <class Ch>
void DeleteSubKeys(const Call& call, Session& session, Report& report, unsigned char (*export_)(HKEY)) {
  Observe(report, [&] { return export_(session.Key(call.args[0])); });
}

template <class Ch>
void Delete(const Call& call, Session& session, Report& report, unsigned char (*export_)(HKEY, const Ch*, const Ch*)) {
  auto subkey = Text<Ch>(session, call.args[1]), value = Text<Ch>(session, call.args[2]);
  Observe(report, [&] { return export_(session.Key(call.args[0]), subkey.get(), value.get()); });
}

template <class Ch>
void ExportKey(const Call& call, Session& session, Report& report,
            LONG (*export_)(HKEY, const Ch*, LPSECURITY_ATTRIBUTES)) {
  auto file = Text<Ch>(session, call.args[1]);
  Observe(report, [&] { return export_(session.Key(call.args[0]), file.get(), nullptr); });
}

}  // namespace

std::vector<Export> RegistryKeyExports() {
  return {
      KP_RUN_BOTH(KPREG_Close, Close),
      KP_RUN_BOTH(KPREG_Connect, Connect),
      KP_RUN_BOTH(KPREG_Create, Open),
      KP_RUN_BOTH(KPREG_DeleteSubKeys, DeleteSubKeys),
      KP_RUN_BOTH(KPREG_DeletelKey, Delete),
      KP_RUN_BOTH(KPREG_ExportKey, ExportKey),
      KP_RUN_BOTH(KPREG_Open, Open),
  };
}
