// Diagnostics of the platform layer for the project's tests: not part of the Win32 or
// Direct3D API.
#pragma once

// Number of COM objects made by the layer that have not been destroyed yet.
long PlatformLiveObjectCount();
