/* Reports every top-level window that is shown on the X display, for windows that may live
 * only a moment (under Wine the viewer's start-up ends at the effect, right after its window
 * appears). Prints "ready" once it listens, then for each mapped child of the root window and
 * each later change of its size a line "ID WIDTHxHEIGHT NAME" (NAME: _NET_WM_NAME in UTF-8,
 * or WM_NAME). The server is grabbed while a window is read, so that it cannot go away
 * half-read. Runs until killed. Usage: watch_windows */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

static int ignoreErrors(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0; /* a window gone before it was read prints nothing */
}

static void report(Display* display, Window window) {
    XGrabServer(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* name = NULL;
        if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                               &remaining, &name) != Success ||
            type != utf8) {
            if (name) XFree(name);
            name = NULL;
            XTextProperty text;
            if (XGetWMName(display, window, &text) && text.value) name = text.value;
        }
        printf("0x%lx %dx%d %s\n", (unsigned long)window, attributes.width, attributes.height,
               name ? (const char*)name : "");
        fflush(stdout);
        if (name) XFree(name);
    }
    XUngrabServer(display);
    XSync(display, False);
}

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "watch_windows: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) report(display, event.xmap.window);
        else if (event.type == ConfigureNotify) report(display, event.xconfigure.window);
    }
}
