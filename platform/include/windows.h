// The Win32 declarations the program uses: base types, COM's IUnknown, and the user
// interface (window class, window, message queue, message box, debug output).
#pragma once

#include "win32/base.h"
#include "win32/user.h"
