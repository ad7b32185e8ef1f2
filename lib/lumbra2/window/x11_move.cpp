// Kept in its own file: the X11 headers' macros (None, Bool, Status, …)
// must not meet the framework's names.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace lumbra2::window::detail {

// Hands the window to the window manager's interactive move
// (_NET_WM_MOVERESIZE); nothing on other platforms.
void start_x11_window_move(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  ::Window root = 0;
  ::Window child = 0;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, xwindow, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask)) return;
  // The press that started the move holds an implicit grab; the window
  // manager cannot take the pointer while it does.
  XUngrabPointer(display, CurrentTime);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = root_x;
  event.xclient.data.l[1] = root_y;
  event.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
  event.xclient.data.l[3] = Button1;
  event.xclient.data.l[4] = 1;  // a normal application asks
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
#else
  (void)window;
#endif
}

}  // namespace lumbra2::window::detail
