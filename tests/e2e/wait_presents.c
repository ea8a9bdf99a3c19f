/* Waits until a window has been drawn to a number of times: each frame the viewer presents
 * reaches the window as damage, so this counts frames where the screenshots count seconds.
 * Frames that come faster than they are counted merge into one, so it may wait longer than
 * asked, never shorter.
 * Usage: wait_presents WINDOW-ID COUNT SECONDS (window id decimal or 0x hex). Exits 0 once
 * COUNT frames have been drawn, 1 when SECONDS pass first (saying how many came), 2 on a bad
 * call, 3 when the window goes away. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int windowGone = 0;

static int onError(Display* display, XErrorEvent* error) {
    (void)display;
    if (error->error_code == BadWindow || error->error_code == BadDrawable) windowGone = 1;
    return 0;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s WINDOW-ID COUNT SECONDS\n", argv[0]);
        return 2;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);
    int wanted = atoi(argv[2]);
    double seconds = atof(argv[3]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wait_presents: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "wait_presents: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(onError);
    XSelectInput(display, window, StructureNotifyMask);
    Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    if (windowGone) {
        fprintf(stderr, "wait_presents: no window %s\n", argv[1]);
        return 3;
    }
    int seen = 0;
    double end = now() + seconds;
    while (seen < wanted) {
        while (XPending(display) > 0 && seen < wanted) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                /* Clear what was reported, so that the next drawing reports again. */
                XDamageSubtract(display, damage, None, None);
                ++seen;
            } else if (event.type == DestroyNotify) {
                windowGone = 1;
            }
        }
        if (windowGone) {
            fprintf(stderr, "wait_presents: the window went away after %d of %d frames\n", seen, wanted);
            return 3;
        }
        if (seen >= wanted) break;
        double left = end - now();
        if (left <= 0) {
            fprintf(stderr, "wait_presents: %d of %d frames within %s s\n", seen, wanted, argv[3]);
            return 1;
        }
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, (int)(left * 1000) + 1);
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return 0;
}
