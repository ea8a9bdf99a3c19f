#include "platform/win32/inherited_state.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {
namespace {

// Threads the viewer may start besides llvmpipe's: the compiler process and its job thread,
// SDL's and Mesa's own, and a margin.
constexpr long kOtherThreads = 6;

// The threads of processes whose real user is `uid`, as RLIMIT_NPROC counts them.
long threadsOfUser(uid_t uid) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return -1;
    long threads = 0;
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/status";
        FILE* status = std::fopen(path.c_str(), "r");
        if (!status) continue;  // ended meanwhile
        char line[256];
        long realUid = -1;
        long count = 0;
        while (std::fgets(line, sizeof line, status)) {
            std::sscanf(line, "Uid: %ld", &realUid);
            std::sscanf(line, "Threads: %ld", &count);
        }
        std::fclose(status);
        if (realUid == static_cast<long>(uid)) threads += count;
    }
    ::closedir(proc);
    return threads;
}

// Every thread of the system, of any user (the scheduling entities of /proc/loadavg): a bound
// on a user's threads that costs one small read; -1 when it cannot be read.
long threadsOfSystem() {
    FILE* loadavg = std::fopen("/proc/loadavg", "r");
    if (!loadavg) return -1;
    double load[3];
    long running = 0;
    long total = -1;
    if (std::fscanf(loadavg, "%lf %lf %lf %ld/%ld", &load[0], &load[1], &load[2], &running, &total) != 5)
        total = -1;
    std::fclose(loadavg);
    return total;
}

// Xlib's handler types, without Xlib's headers: the display and the event are only passed on.
using ErrorHandler = int (*)(void* display, void* event);
using IoErrorHandler = int (*)(void* display);

[[noreturn]] void endForLostDisplay(const char* what) {
    // write(2): no stdio lock that the interrupted code may hold, no exit handlers that would
    // talk to the X server again.
    const std::string line = std::string("mrtviewer: ") + what + "; the window is gone\n";
    ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    (void)written;
    _exit(0);
}

int onXError(void*, void*) { endForLostDisplay("the X server reported an error on the viewer's request"); }

int onXIoError(void*) { endForLostDisplay("the connection to the X server is lost"); }

void* loadedX11() { return ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD); }

}  // namespace

void keepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one, since the ones below it are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

void fitDrawingThreadsToProcessLimit() {
    if (std::getenv("LP_NUM_THREADS")) return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    // The kernel does not hold root to the limit.
    const uid_t uid = ::getuid();
    if (uid == 0) return;
    const long cores = static_cast<long>(std::thread::hardware_concurrency());
    const auto roomForAll = [&](long used) {
        return cores > 0 && static_cast<long>(limit.rlim_cur) - used - kOtherThreads >= cores;
    };
    // Room even if every thread of the system were the user's (the usual case): no need to
    // read the status of every process.
    const long system = threadsOfSystem();
    if (system >= 0 && roomForAll(system)) return;
    const long used = threadsOfUser(uid);
    if (used < 0 || roomForAll(used)) return;
    long threads = static_cast<long>(limit.rlim_cur) - used - kOtherThreads;
    if (threads < 0) threads = 0;
    ::setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
}

void endOnXErrors() {
    void* x11 = loadedX11();
    if (!x11) return;  // not on X11
    auto setError = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(::dlsym(x11, "XSetErrorHandler"));
    auto setIoError =
        reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(::dlsym(x11, "XSetIOErrorHandler"));
    if (setError) setError(onXError);
    if (setIoError) setIoError(onXIoError);
    ::dlclose(x11);  // the reference RTLD_NOLOAD took; the library stays loaded
}

bool displayReachable() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && wayland[0] != '\0') return true;
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] == '\0') return false;
    // A display that is named may be gone: connect once, as SDL's X11 box itself would.
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11) return false;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XCloseDisplay"));
    bool reachable = false;
    if (open && close) {
        if (void* connection = open(nullptr)) {
            close(connection);
            reachable = true;
        }
    }
    // libX11 stays loaded: SDL and Mesa load it again in any case.
    return reachable;
}

}  // namespace platform
