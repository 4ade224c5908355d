// The host pointer through Xlib. DOSBox (SDL 1.2) owns its window's button
// events (only one client may select them), so the pointer is asked for with
// XQueryPointer at the report rate instead.
#include "emu/pointer_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>

namespace emu {

namespace {

// The window may close between two requests: an X error then means "not
// there", not the end of touchemu.
bool xErrorSeen = false;

int noteXError(Display*, XErrorEvent*)
{
    xErrorSeen = true;
    return 0;
}

constexpr const char* TITLE_PREFIX = "DOSBox";
constexpr auto SEARCH_EVERY = std::chrono::milliseconds(500);

class X11Pointer : public PointerSource {
public:
    X11Pointer(Display* display, Window window) : display_(display), fixed_(window), window_(window) {}
    ~X11Pointer() override { XCloseDisplay(display_); }

    PointerSample look() override
    {
        PointerSample s;
        if (!window_ && !search())
            return s;
        xErrorSeen = false;
        XWindowAttributes attributes{};
        Window root, child;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        const bool onScreen =
            XGetWindowAttributes(display_, window_, &attributes) &&
            XQueryPointer(display_, window_, &root, &child, &rootX, &rootY, &x, &y, &mask);
        if (xErrorSeen || attributes.map_state != IsViewable) {
            if (xErrorSeen && !fixed_)
                window_ = 0; // gone: look for it again
            return s;
        }
        s.window = true;
        s.width = attributes.width;
        s.height = attributes.height;
        s.x = x;
        s.y = y;
        s.left = onScreen && (mask & Button1Mask);
        return s;
    }

private:
    bool search()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < nextSearch_)
            return false;
        nextSearch_ = now + SEARCH_EVERY;
        xErrorSeen = false;
        window_ = find(DefaultRootWindow(display_));
        return window_ != 0;
    }

    Window find(Window w)
    {
        if (titled(w))
            return w;
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i)
            found = find(children[i]);
        if (children)
            XFree(children);
        return found;
    }

    bool titled(Window w)
    {
        char* name = nullptr;
        if (!XFetchName(display_, w, &name) || !name)
            return false;
        const bool match = std::strncmp(name, TITLE_PREFIX, std::strlen(TITLE_PREFIX)) == 0;
        XFree(name);
        if (!match)
            return false;
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
    }

    Display* display_;
    const Window fixed_;
    Window window_;
    std::chrono::steady_clock::time_point nextSearch_{};
};

} // namespace

std::unique_ptr<PointerSource> openX11Pointer(unsigned long window, std::string& error)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = XDisplayName(nullptr);
        error = name && *name ? std::string("cannot open display ") + name : "no display ($DISPLAY is not set)";
        return nullptr;
    }
    XSetErrorHandler(noteXError);
    return std::make_unique<X11Pointer>(display, window);
}

} // namespace emu
