/*
 * Finds a program's top-level window on the X server by its _NET_WM_PID property, then focuses it,
 * sends it synthetic key events and reads its pixels back. Focus, Key and Grab do nothing until
 * FindWindowOf has stored a window in window_. The display opens in the constructor and closes in
 * the destructor. time_ grows across Key calls.
 */
#include "x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

CX11Client::CX11Client() { display_ = XOpenDisplay(nullptr); }

CX11Client::~CX11Client() {
  if (display_) XCloseDisplay(display_);
}

bool CX11Client::FindWindowOf(pid_t pid) {
  if (!display_) return false;
  // With only_if_exists True this returns None when no client has made the atom, so no window can
  // carry a pid yet.
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", True);
  if (pidAtom == None) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
    return false;
  // Cleared first, so a search that finds nothing leaves no window from an earlier call.
  window_ = 0;
  for (unsigned i = 0; i < count && !window_; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    // Asks for one 32-bit CARDINAL; Xlib hands format-32 data back as unsigned long, hence the
    // cast. Only a viewable match is kept.
    if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                           &format, &items, &after, &value) == Success &&
        value && items == 1 && format == 32 &&
        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        window_ = children[i];
    }
    if (value) XFree(value);
  }
  if (children) XFree(children);
  return window_ != 0;
}

void CX11Client::Focus() {
  if (!display_ || !window_) return;
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

void CX11Client::Key(const char* keysym, bool down, bool alt) {
  if (!display_ || !window_) return;
  XEvent e = {};
  XKeyEvent& key = e.xkey;
  key.type = down ? KeyPress : KeyRelease;
  key.display = display_;
  key.window = window_;
  key.root = DefaultRootWindow(display_);
  key.subwindow = None;
  // Times a few milliseconds apart: a release and a press at one time
  // would read as the keyboard's auto-repeat.
  time_ += 20;
  key.time = time_;
  key.same_screen = True;
  key.state = alt ? Mod1Mask : 0;
  key.keycode = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  XSendEvent(display_, window_, True, down ? KeyPressMask : KeyReleaseMask, &e);
  // Waits until the server has the event, so a following sleep or grab comes after it.
  XSync(display_, False);
}

bool CX11Client::Grab(std::vector<uint8_t>* rgb, int* width, int* height) {
  if (!display_ || !window_) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) return false;
  XImage* image = XGetImage(display_, window_, 0, 0, attributes.width, attributes.height,
                            AllPlanes, ZPixmap);
  if (!image) return false;
  *width = attributes.width;
  *height = attributes.height;
  // Three bytes a pixel, rows top to bottom, the layout LightPixels indexes.
  rgb->resize(static_cast<size_t>(*width) * *height * 3);
  uint8_t* out = rgb->data();
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      *out++ = static_cast<uint8_t>((p & image->red_mask) >> 16);
      *out++ = static_cast<uint8_t>((p & image->green_mask) >> 8);
      *out++ = static_cast<uint8_t>(p & image->blue_mask);
    }
  XDestroyImage(image);
  return true;
}
