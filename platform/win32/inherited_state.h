// Start-up that is safe whatever the viewer inherits: closed standard streams, a limit on the
// user's processes, an X server that goes away, no display at all.
#pragma once

namespace platform {

// Reopens each of fds 0, 1 and 2 that is closed on /dev/null, so that no socket, display
// connection or file the viewer opens later lands on them (an error line would then go into
// it). Call first thing in main.
void keepStandardStreamsOpen();

// Where the user's process limit (RLIMIT_NPROC) binds and LP_NUM_THREADS is unset, sets it to
// the drawing threads llvmpipe can still start: llvmpipe starts one per core and waits for ever
// for one that could not be made. Zero draws on the calling thread. Call before the GL context
// exists.
void fitDrawingThreadsToProcessLimit();

// After SDL's X11 video has started: an X error or a lost connection to the X server (killed,
// gone) ends the viewer with one line on stderr and exit code 0, as a closed window does,
// instead of Xlib's default handlers' exit code 1.
void endOnXErrors();

// Whether a message box can be shown: a display SDL can reach. Without one, SDL would try each
// of its message boxes in turn, the last of them a "zenity" found through PATH.
bool displayReachable();

}  // namespace platform
