/* Windows of the user interface. The layer has no display: the only windows are the test
   windows of control.h. */
#ifndef W32LAYER_WINDOW_H
#define W32LAYER_WINDOW_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* TRUE for the handle of a live test window, FALSE for anything else (null too). Traced
   as IsWindow(0x10010); an injected fault makes it answer FALSE. It sets no last error. */
BOOL WINAPI IsWindow(HWND window);

#ifdef __cplusplus
}
#endif

#endif
