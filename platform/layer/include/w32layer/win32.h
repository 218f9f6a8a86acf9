/* Everything the layer declares for code written against the Win32 API. */
#ifndef W32LAYER_WIN32_H
#define W32LAYER_WIN32_H

#include "types.h"
#include "errors.h"
#include "kernel.h"
#include "file.h"
#include "shell.h"
#include "com.h"
#include "progress_dialog.h"
#include "window.h"
#include "registry.h"
#include "token.h"
#include "process.h"
#include "clock.h"
#include "random.h"
#include "security.h"

#endif
