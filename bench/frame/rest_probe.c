/* A window at rest, and the first input after rest, seen from outside through the X server.
 *
 *   rest_probe WINDOW settle QUIET MAX
 *       Waits until the window's picture has not changed for QUIET seconds, at most MAX seconds.
 *       The picture is read (XGetImage of the whole window) at start and after each DAMAGE, so a
 *       program that stops drawing and one that draws the same frame again and again both come
 *       to rest. Prints "settled after S s, last damage D s ago" (or "no damage") and exits 0,
 *       or prints "not settled within MAX s" and exits 1.
 *
 *   rest_probe WINDOW count SECONDS
 *       Counts the DAMAGE events of the window over SECONDS and prints "damage N in S s". The
 *       report the server makes of the whole window when the damage object is created is not
 *       counted (a drawing at that very moment merges into it and is not counted either).
 *
 *   rest_probe WINDOW key|drag COUNT QUIET MAX
 *       COUNT times: waits for rest as above (at most MAX seconds), keeps the picture at rest,
 *       waits a random 0 to 50 ms more, sends one input through XTest and times from the input
 *       sent (after XSync) to the first DAMAGE after which the window's picture differs from
 *       the one at rest; a DAMAGE whose picture is still the rest picture (a program that draws
 *       every frame) does not count. The rest ends QUIET seconds after the last change, which
 *       came with a frame: without the random wait (three 60 Hz periods) every input would come
 *       at the same point of the frame period, and the figures would show that point only.
 *       key: a press and release of 'w', of 's' every other time so that the specular power
 *       moves to and fro. drag: the left button pressed at the window's centre and the pointer
 *       moved 20 pixels (to the right, to the left every other time), both sent at once; the
 *       button is released once the picture has changed and the pointer put back.
 *       One line per input: "key 1 latency-ms 41.3 settle-s 2.0 damages 2" (damages: how many
 *       DAMAGE events came after the input up to and including the changed one), or
 *       "key 1 latency-ms none ..." when the picture did not change within MAX seconds, "key 1
 *       latency-ms unsettled ..." when it did not come to rest and no input was sent.
 *       Exits 0 when every input changed the picture, 1 otherwise.
 *
 * The time of a change is when its DAMAGE event was read, before the picture is fetched; the
 * probe waits in poll() meanwhile, so it reads the event well within a frame. Exit status 2: a
 * bad call or a missing extension; 3: the window went away. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int windowGone = 0;

static int onError(Display* display, XErrorEvent* error) {
    (void)display;
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)
        windowGone = 1;
    return 0;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

typedef struct {
    Display* display;
    Window window;
    Damage damage;
    int damageEvent;
} Probe;

/* The whole window's picture, or NULL when it cannot be read (window gone, off screen). */
static XImage* grab(Probe* p) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(p->display, p->window, &attributes) || windowGone) return NULL;
    XImage* image = XGetImage(p->display, p->window, 0, 0, (unsigned)attributes.width,
                              (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (!image) windowGone = 1;
    return image;
}

/* Equal colours everywhere; the padding byte of a 32-bit pixel of a depth-24 window is not colour. */
static int samePicture(const XImage* a, const XImage* b) {
    if (!a || !b || a->width != b->width || a->height != b->height ||
        a->bits_per_pixel != b->bits_per_pixel || a->bytes_per_line != b->bytes_per_line)
        return 0;
    if (a->bits_per_pixel == 32) {
        const uint32_t mask = (uint32_t)(a->red_mask | a->green_mask | a->blue_mask);
        for (int y = 0; y < a->height; ++y) {
            const uint32_t* ra = (const uint32_t*)(a->data + (size_t)y * (size_t)a->bytes_per_line);
            const uint32_t* rb = (const uint32_t*)(b->data + (size_t)y * (size_t)b->bytes_per_line);
            for (int x = 0; x < a->width; ++x)
                if ((ra[x] ^ rb[x]) & mask) return 0;
        }
        return 1;
    }
    const size_t row = ((size_t)a->width * (size_t)a->bits_per_pixel + 7) / 8;
    for (int y = 0; y < a->height; ++y)
        if (memcmp(a->data + (size_t)y * (size_t)a->bytes_per_line,
                   b->data + (size_t)y * (size_t)b->bytes_per_line, row) != 0)
            return 0;
    return 1;
}

static void dropImage(XImage** image) {
    if (*image) XDestroyImage(*image);
    *image = NULL;
}

/* Waits for events until `until` (monotonic seconds); returns how many DAMAGE events came, each
 * cleared so that the next drawing reports again. */
static int waitDamage(Probe* p, double until) {
    int damages = 0;
    for (;;) {
        while (XPending(p->display) > 0) {
            XEvent event;
            XNextEvent(p->display, &event);
            if (event.type == p->damageEvent + XDamageNotify) {
                XDamageSubtract(p->display, p->damage, None, None);
                ++damages;
            } else if (event.type == DestroyNotify) {
                windowGone = 1;
            }
        }
        if (damages > 0 || windowGone) return damages;
        double left = until - now();
        if (left <= 0) return 0;
        struct pollfd fd = {ConnectionNumber(p->display), POLLIN, 0};
        poll(&fd, 1, (int)(left * 1000) + 1);
    }
}

/* Waits until the picture has not changed for `quiet` seconds, at most `max`. Returns 1 when at
 * rest, with the picture in *rest and the seconds taken in *taken; 0 otherwise. */
static int settle(Probe* p, double quiet, double max, XImage** rest, double* taken, double* lastDamage) {
    dropImage(rest);
    const double start = now();
    *rest = grab(p);
    double lastChange = start;
    *lastDamage = -1;
    for (;;) {
        if (windowGone) return 0;
        double t = now();
        if (t - lastChange >= quiet && *rest) {
            *taken = t - start;
            return 1;
        }
        if (t - start >= max) return 0;
        double until = lastChange + quiet < start + max ? lastChange + quiet : start + max;
        if (waitDamage(p, until) > 0) {
            double at = now();
            *lastDamage = at;
            XImage* picture = grab(p);
            if (!samePicture(picture, *rest)) {
                dropImage(rest);
                *rest = picture;
                lastChange = at;
            } else {
                dropImage(&picture);
            }
        }
    }
}

/* The window's centre in root coordinates. */
static void centre(Probe* p, int* x, int* y) {
    XWindowAttributes attributes;
    XGetWindowAttributes(p->display, p->window, &attributes);
    Window child;
    XTranslateCoordinates(p->display, p->window, DefaultRootWindow(p->display), attributes.width / 2,
                          attributes.height / 2, x, y, &child);
}

int main(int argc, char** argv) {
    const char* usage =
        "usage: rest_probe WINDOW settle QUIET MAX | rest_probe WINDOW count SECONDS |\n"
        "       rest_probe WINDOW key|drag COUNT QUIET MAX\n";
    if (argc < 3) {
        fputs(usage, stderr);
        return 2;
    }
    const char* mode = argv[2];
    const int settleOnly = strcmp(mode, "settle") == 0;
    const int key = strcmp(mode, "key") == 0;
    const int drag = strcmp(mode, "drag") == 0;
    const int countOnly = strcmp(mode, "count") == 0;
    if (!(settleOnly && argc == 5) && !(countOnly && argc == 4) && !((key || drag) && argc == 6)) {
        fputs(usage, stderr);
        return 2;
    }
    const int count = (key || drag) ? atoi(argv[3]) : 1;
    const double quiet = countOnly ? 1 : atof(argv[settleOnly ? 3 : 4]);
    const double max = atof(argv[countOnly ? 3 : settleOnly ? 4 : 5]);
    if (count < 1 || quiet <= 0 || max <= 0) {
        fputs(usage, stderr);
        return 2;
    }

    Probe p;
    p.window = (Window)strtoul(argv[1], NULL, 0);
    p.display = XOpenDisplay(NULL);
    if (!p.display) {
        fputs("rest_probe: cannot open the display\n", stderr);
        return 2;
    }
    int damageError = 0, xtestEvent, xtestError, major, minor;
    if (!XDamageQueryExtension(p.display, &p.damageEvent, &damageError)) {
        fputs("rest_probe: the X server has no DAMAGE extension\n", stderr);
        return 2;
    }
    if (!settleOnly && !XTestQueryExtension(p.display, &xtestEvent, &xtestError, &major, &minor)) {
        fputs("rest_probe: the X server has no XTEST extension\n", stderr);
        return 2;
    }
    XSetErrorHandler(onError);
    XSelectInput(p.display, p.window, StructureNotifyMask);
    p.damage = XDamageCreate(p.display, p.window, XDamageReportNonEmpty);
    XSync(p.display, False);
    if (windowGone) {
        fprintf(stderr, "rest_probe: no window %s\n", argv[1]);
        return 3;
    }

    if (countOnly) {
        /* The creation's report of the whole window is in the queue after the XSync above. */
        waitDamage(&p, 0);
        const double start = now();
        const double end = start + max;
        long damages = 0;
        while (!windowGone && now() < end) damages += waitDamage(&p, end);
        if (windowGone) {
            fputs("rest_probe: the window went away\n", stderr);
            return 3;
        }
        printf("damage %ld in %.3f s\n", damages, now() - start);
        return 0;
    }

    XImage* rest = NULL;
    double taken = 0, lastDamage = 0;
    if (settleOnly) {
        if (!settle(&p, quiet, max, &rest, &taken, &lastDamage)) {
            if (windowGone) {
                fputs("rest_probe: the window went away\n", stderr);
                return 3;
            }
            printf("not settled within %s s\n", argv[4]);
            return 1;
        }
        if (lastDamage < 0) printf("settled after %.2f s, no damage\n", taken);
        else printf("settled after %.2f s, last damage %.2f s ago\n", taken, now() - lastDamage);
        return 0;
    }

    srand48((long)getpid() ^ (long)(now() * 1e6));
    int cx, cy;
    centre(&p, &cx, &cy);
    /* The pointer over the window: key events go where the pointer is when no window manager
     * sets the focus, and the drags start there. */
    XTestFakeMotionEvent(p.display, -1, cx, cy, CurrentTime);
    XSync(p.display, False);
    const KeyCode keys[2] = {XKeysymToKeycode(p.display, XK_w), XKeysymToKeycode(p.display, XK_s)};
    int allChanged = 1;
    for (int i = 0; i < count; ++i) {
        const int settled = settle(&p, quiet, max, &rest, &taken, &lastDamage);
        if (windowGone) break;
        if (!settled) {
            printf("%s %d latency-ms unsettled settle-s >%s damages 0\n", mode, i + 1, argv[5]);
            allChanged = 0;
            continue;
        }
        const double pause = now() + 0.05 * drand48();
        while (now() < pause && !windowGone) waitDamage(&p, pause);
        /* Damage already queued belongs to the rest picture. */
        XSync(p.display, False);
        waitDamage(&p, 0);
        if (key) {
            XTestFakeKeyEvent(p.display, keys[i % 2], True, CurrentTime);
            XTestFakeKeyEvent(p.display, keys[i % 2], False, CurrentTime);
        } else {
            XTestFakeButtonEvent(p.display, 1, True, CurrentTime);
            XTestFakeMotionEvent(p.display, -1, cx + (i % 2 ? -20 : 20), cy, CurrentTime);
        }
        XSync(p.display, False);
        const double sent = now();
        double latency = -1;
        int damages = 0;
        while (latency < 0 && !windowGone) {
            int got = waitDamage(&p, sent + max);
            if (got == 0) break;
            const double at = now();
            damages += got;
            XImage* picture = grab(&p);
            if (picture && !samePicture(picture, rest)) latency = at - sent;
            dropImage(&picture);
        }
        if (drag) {
            XTestFakeButtonEvent(p.display, 1, False, CurrentTime);
            XTestFakeMotionEvent(p.display, -1, cx, cy, CurrentTime);
            XSync(p.display, False);
        }
        if (latency < 0) {
            printf("%s %d latency-ms none settle-s %.2f damages %d\n", mode, i + 1, taken, damages);
            allChanged = 0;
        } else {
            printf("%s %d latency-ms %.1f settle-s %.2f damages %d\n", mode, i + 1, latency * 1000, taken,
                   damages);
        }
        fflush(stdout);
    }
    dropImage(&rest);
    if (windowGone) {
        fputs("rest_probe: the window went away\n", stderr);
        return 3;
    }
    XDamageDestroy(p.display, p.damage);
    XCloseDisplay(p.display);
    return allChanged ? 0 : 1;
}
