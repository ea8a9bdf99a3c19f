// Time from process start to the first frame a program shows, seen from outside through the X
// server, the same way for any program:
//
//   startup_probe SECONDS program [arguments...]
//
// Starts the program, finds its window (the largest viewable top-level window whose
// _NET_WM_PID is the child's), and samples nine rows across the window (at 10 %, 20 % ... 90 %
// of its height) every millisecond or so for SECONDS, then ends the program. Whichever way a
// program frames its model, some of those rows cross it; the program's settled picture is the
// last sample. The first frame shown is the
// first sample from which on every sample matches the settled one (within one level on
// average), so a blank or half-drawn window before it does not count.
// Prints "window <ms> first-frame <ms>" (both from just before the program was started), or
// "no-frame" when no sample ever showed the settled picture.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 9;

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

long windowPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1 && format == 32) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return pid;
}

// The largest viewable top-level window of the process, or 0.
Window findWindow(Display* display, pid_t pid, Atom pidAtom) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    Window best = 0;
    long bestArea = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (windowPid(display, children[i], pidAtom) != pid) continue;
        const long area = static_cast<long>(attributes.width) * attributes.height;
        if (area > bestArea) {
            best = children[i];
            bestArea = area;
        }
    }
    if (children) XFree(children);
    return best;
}

struct Sample {
    double ms;
    std::vector<uint8_t> rgb;  // the nine rows, RGB, empty when the window could not be read
};

bool samePicture(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.empty() || a.size() != b.size()) return false;
    long sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum <= static_cast<long>(a.size());  // one level on average
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SECONDS program [arguments...]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_probe: no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("startup_probe: exec");
        _exit(127);
    }
    auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    Window window = 0;
    double windowMs = -1;
    std::vector<Sample> samples;
    while (since() < seconds * 1000.0) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startup_probe: %s ended early (status %d)\n", argv[2], status);
            return 1;
        }
        if (!window) {
            window = findWindow(display, child, pidAtom);
            if (window) windowMs = since();
        }
        if (window) {
            XWindowAttributes attributes;
            Sample sample{since(), {}};
            if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 &&
                attributes.height >= 10) {
                sample.rgb.reserve(static_cast<size_t>(attributes.width) * kRows * 3);
                for (int row = 1; row <= kRows; ++row) {
                    XImage* image = XGetImage(display, window, 0, attributes.height * row / 10,
                                              static_cast<unsigned>(attributes.width), 1, AllPlanes, ZPixmap);
                    if (!image) {
                        sample.rgb.clear();
                        break;
                    }
                    for (int x = 0; x < attributes.width; ++x) {
                        const unsigned long p = XGetPixel(image, x, 0);
                        sample.rgb.insert(sample.rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
                    }
                    XDestroyImage(image);
                }
            }
            samples.push_back(std::move(sample));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
    }
    kill(child, SIGTERM);
    for (int i = 0; i < 200 && waitpid(child, nullptr, WNOHANG) != child; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);

    if (samples.empty() || samples.back().rgb.empty()) {
        std::printf("no-frame\n");
        return 1;
    }
    const std::vector<uint8_t>& settled = samples.back().rgb;
    size_t first = samples.size();
    while (first > 0 && samePicture(samples[first - 1].rgb, settled)) --first;
    // The settled picture must have held for a while, or the run was too short to tell.
    if (samples.back().ms - samples[first].ms < 500.0) {
        std::printf("no-frame\n");
        return 1;
    }
    std::printf("window %.1f first-frame %.1f\n", windowMs, samples[first].ms);
    return 0;
}
