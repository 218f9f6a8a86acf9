// The windows the layer knows, for the calls of other families that take an owner window.
#pragma once

#include "internal.h"

namespace w32layer::detail {

// IsWindow's answer, neither traced nor open to faults.
bool IsLiveWindow(HWND window);

}  // namespace w32layer::detail
