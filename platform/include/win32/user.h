#pragma once
// Window class, window, messages, message box and debug output.
