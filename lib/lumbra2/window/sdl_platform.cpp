/*
 * Runs the event loop, its windows and the clipboard on SDL2. EventLoop::create starts SDL,
 * registers three user event types and hands an SdlPlatform to the loop; its wait() passes SDL
 * events through the translator and puts the queued user events where a wake event stood. Windows,
 * platform and the queue's wake function share one SdlShared, whose `alive` flag, read under its
 * mutex, turns late posts into nothing. Windows may outlive the platform: its destructor detaches
 * them before it shuts SDL down.
 */
#include "lumbra2/window/sdl_platform.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <vector>

#include "lumbra2/window/event_loop.hpp"
#include "lumbra2/window/sdl_events.hpp"
#include "support/fatal.hpp"

namespace lumbra2::window {

namespace detail {
void start_x11_window_move(SDL_Window* window);
}  // namespace detail

namespace {

// True from the start of EventLoop::create until the platform's destructor ends or create fails.
// The exchange in create lets one of two competing callers through.
std::atomic<bool> g_sdl_loop_alive{false};

// The GPU layer draws with OpenGL 3.3 core; its attributes must be set
// before the window exists.
void request_gl_attributes(bool transparent, bool srgb) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // GL attributes belong to SDL and not to one window, so both cases write a value; otherwise the
  // setting of an earlier window or attempt would carry over.
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, srgb ? 1 : 0);
  // SDL2 has no transparent-window flag; an alpha visual is the way there.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, transparent ? 8 : 0);
  SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, transparent ? "1" : "0");
}

// A negative index, which SDL returns when it can't tell the display, and a failed query both
// leave the choice of scale to scale_from_dpi without a value.
double display_scale(int display) {
  float hdpi = 0;
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &hdpi, nullptr) != 0) return scale_from_dpi(std::nullopt);
  return scale_from_dpi(hdpi);
}

bool video_driver_is_one_of(std::initializer_list<std::string_view> names) {
  const char* driver = SDL_GetCurrentVideoDriver();
  // There is no current driver while video is not initialized; the answer is then false for every
  // name.
  if (driver == nullptr) return false;
  return std::find(names.begin(), names.end(), std::string_view(driver)) != names.end();
}

// Where SDL counts window coordinates in pixels (X11 among them), logical
// sizes must be scaled by hand.
bool sdl_scales_windows() { return video_driver_is_one_of({"wayland", "cocoa", "uikit"}); }

// The drivers whose hidden windows come back as they were.
bool sdl_hides_windows() { return video_driver_is_one_of({"x11", "wayland"}); }

PhysicalSize pixel_size_of(SDL_Window* w) {
  int pw = 0, ph = 0;
  SDL_GetWindowSizeInPixels(w, &pw, &ph);
  // Clamping comes before the cast, since a negative size would turn into a huge unsigned one.
  return {static_cast<std::uint32_t>(std::max(0, pw)), static_cast<std::uint32_t>(std::max(0, ph))};
}

// A window 800 wide in SDL coordinates with 1600 pixels gives 2.0. An empty window gives 1.0, so
// the result is never zero and set_outer_position may divide by it.
double pixel_ratio_of(SDL_Window* w) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  const PhysicalSize px = pixel_size_of(w);
  if (ww <= 0 || px.width == 0) return 1.0;
  return static_cast<double>(px.width) / ww;
}

// SDL reports where the content starts, so the frame is taken off first and the result scaled
// after, as borders are in window coordinates too. Content at 100, 100 with a left border of 5, a
// top border of 30 and ratio 1 gives 95, 70. Unknown borders count as zero.
PhysicalPosition outer_position_of(SDL_Window* w) {
  int x = 0, y = 0, top = 0, left = 0;
  SDL_GetWindowPosition(w, &x, &y);
  if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  const double r = pixel_ratio_of(w);
  return {static_cast<std::int32_t>(std::lround((x - left) * r)), static_cast<std::int32_t>(std::lround((y - top) * r))};
}

// A ratio above 1 means SDL already separates coordinates from pixels, and that ratio is the
// scale. Otherwise the DPI of the window's display decides.
double scale_factor_of(SDL_Window* w) {
  const double ratio = pixel_ratio_of(w);
  if (ratio > 1.0) return ratio;
  return display_scale(SDL_GetWindowDisplayIndex(w));
}

// Grab and grabbing hands: 'X' outline, '.' fill, ' ' clear.
constexpr int kHandSide = 16;
// Each row must be 16 characters wide. image_cursor checks this when the cursor is first made, and
// a row left out would be an empty view that fails there.
constexpr std::array<std::string_view, kHandSide> kGrabImage = {
    "      XX        ", "   XX X..XXX    ", "  X..XX..X..X   ", "  X..XX..X..X X ",
    "   X..X..X..XX.X", "   X..X..X..X..X", " XX X.......X..X", "X..XX..........X",
    "X...X.........X ", " X............X ", "  X...........X ", "  X..........X  ",
    "   X.........X  ", "    X.......X   ", "     X......X   ", "     X......X   ",
};
constexpr std::array<std::string_view, kHandSide> kGrabbingImage = {
    "                ", "                ", "                ", "    XX XX XX    ",
    "   X..X..X..XX  ", "   X........X.X ", "    X.........X ", "   XX.........X ",
    "  X...........X ", "  X...........X ", "  X..........X  ", "   X.........X  ",
    "    X.......X   ", "     X......X   ", "     X......X   ", "                ",
};

SDL_Cursor* image_cursor(const std::array<std::string_view, kHandSide>& rows) {
  // Zeroed pixels are fully transparent, so the loop can skip blanks.
  std::vector<std::uint8_t> pixels(kHandSide * kHandSide * 4, 0);
  for (int y = 0; y < kHandSide; ++y) {
    QUORIN_CHECK(rows[y].size() == kHandSide, "cursor rows are 16 wide");
    for (int x = 0; x < kHandSide; ++x) {
      const char c = rows[y][x];
      if (c == ' ') continue;
      const std::uint8_t v = c == 'X' ? 0 : 255;
      // Four bytes per pixel, row by row: the X at column 3 of row 1 lands at (1 * 16 + 3) * 4 =
      // 76 and becomes 0, 0, 0, 255.
      std::uint8_t* p = &pixels[(y * kHandSide + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  // The surface borrows the vector's memory instead of copying it, so `pixels` has to live until
  // the surface is freed.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kHandSide, kHandSide, 32,
                                                            kHandSide * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return nullptr;
  // The hot spot is the middle of the image, 8, 8. The cursor doesn't need the surface afterwards,
  // so it is freed whether or not this succeeded.
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, kHandSide / 2, kHandSide / 2);
  SDL_FreeSurface(surface);
  return cursor;
}

// Makes a new cursor on each call and may return null; SdlShared::cursor keeps the result and the
// platform's destructor frees it.
SDL_Cursor* make_cursor(CursorIcon icon) {
  auto system = [](SDL_SystemCursor id) { return SDL_CreateSystemCursor(id); };
  switch (icon) {
    case CursorIcon::Default:
      return system(SDL_SYSTEM_CURSOR_ARROW);
    case CursorIcon::Pointer:
      return system(SDL_SYSTEM_CURSOR_HAND);
    case CursorIcon::Text:
      return system(SDL_SYSTEM_CURSOR_IBEAM);
    case CursorIcon::Grab:
      // SDL2 has no system cursors for an open or closed hand, so these two are drawn from the
      // tables above.
      return image_cursor(kGrabImage);
    case CursorIcon::Grabbing:
      return image_cursor(kGrabbingImage);
    case CursorIcon::Move:
      return system(SDL_SYSTEM_CURSOR_SIZEALL);
    case CursorIcon::NotAllowed:
      return system(SDL_SYSTEM_CURSOR_NO);
    case CursorIcon::Crosshair:
      return system(SDL_SYSTEM_CURSOR_CROSSHAIR);
    case CursorIcon::ColResize:
    case CursorIcon::EResize:
    case CursorIcon::WResize:
      return system(SDL_SYSTEM_CURSOR_SIZEWE);
    case CursorIcon::RowResize:
    case CursorIcon::NResize:
    case CursorIcon::SResize:
      return system(SDL_SYSTEM_CURSOR_SIZENS);
    case CursorIcon::NwResize:
    case CursorIcon::SeResize:
      return system(SDL_SYSTEM_CURSOR_SIZENWSE);
    case CursorIcon::NeResize:
    case CursorIcon::SwResize:
      return system(SDL_SYSTEM_CURSOR_SIZENESW);
  }
  // Reached by a value without a case; a null cursor makes set_cursor_icon keep the current one.
  return nullptr;
}

class SdlWindow;

// What the platform shares with its windows and the user queue: the event
// poster (any thread) and the cursors (UI thread). Dead once the platform
// has shut SDL down.
struct SdlShared {
  // Guards `alive` together with the push that depends on it. The cursors and the window list are
  // used without it and so belong to the UI thread.
  std::mutex mutex;
  bool alive = true;
  SdlUserEventTypes types;
  std::array<SDL_Cursor*, kCursorIconCount> cursors{};
  // Weak, because callers own the windows; the platform only needs to find those still around when
  // it shuts down.
  std::vector<std::weak_ptr<SdlWindow>> windows;

  void push(std::uint32_t type, WindowId window, std::int32_t code = 0) {
    // Held across SDL_PushEvent, so the platform's destructor can't go on to shut SDL down in the
    // middle of a post.
    std::lock_guard lock(mutex);
    if (!alive) return;
    SDL_Event event{};
    event.type = type;
    event.user.windowID = window;
    event.user.code = code;
    SDL_PushEvent(&event);
  }

  SDL_Cursor* cursor(CursorIcon icon) {
    auto& slot = cursors[static_cast<std::size_t>(icon)];
    // A cursor is made on first use and kept. A failed attempt leaves the slot null and is
    // repeated at the next request.
    if (slot == nullptr) slot = make_cursor(icon);
    return slot;
  }
};

class SdlWindow final : public Window {
 public:
  // Takes ownership of `native`, which detach() destroys.
  SdlWindow(SDL_Window* native, std::shared_ptr<SdlShared> shared)
      : Window(SDL_GetWindowID(native)), native_(native), shared_(std::move(shared)) {}
  ~SdlWindow() override { detach(); }

  // The native window goes with SDL; later calls do nothing.
  void detach() {
    if (native_ != nullptr) SDL_DestroyWindow(native_);
    // Both the platform's destructor and the window's own come through here; without the null, a
    // window that outlives the platform would be destroyed twice.
    native_ = nullptr;
  }

  void set_visible(bool visible) override {
    if (!native_) return;
    visible ? SDL_ShowWindow(native_) : SDL_HideWindow(native_);
  }
  // The null test is needed here: flags() is 0 for a detached window, which would read as not
  // hidden.
  bool is_visible() const override { return native_ && (flags() & SDL_WINDOW_HIDDEN) == 0; }
  bool can_hide() const override { return native_ && sdl_hides_windows(); }
  double scale_factor() const override { return native_ ? scale_factor_of(native_) : 1.0; }
  PhysicalSize size() const override { return native_ ? pixel_size_of(native_) : PhysicalSize{}; }
  void set_cursor_icon(CursorIcon icon) override {
    if (!native_) return;
    if (SDL_Cursor* c = shared_->cursor(icon)) SDL_SetCursor(c);
  }
  void focus() override {
    if (!native_) return;
    const std::uint32_t f = flags();
    // A minimized or hidden window is left as it is, and one that has the focus is not raised
    // again.
    if ((f & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN | SDL_WINDOW_INPUT_FOCUS)) != 0) return;
    SDL_RaiseWindow(native_);
  }
  bool has_focus() const override { return (flags() & SDL_WINDOW_INPUT_FOCUS) != 0; }
  WindowHandle window_handle() const override { return {native_, false}; }
  std::optional<PhysicalPosition> outer_position() const override {
    if (!native_) return std::nullopt;
    return outer_position_of(native_);
  }
  // The inverse of outer_position_of: divide by the ratio first, then add the border. With ratio 2
  // and a left border of 5, x = 190 becomes 95 + 5 = 100.
  void set_outer_position(PhysicalPosition p) override {
    if (!native_) return;
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(native_, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    const double r = pixel_ratio_of(native_);
    SDL_SetWindowPosition(native_, static_cast<int>(std::lround(p.x / r)) + left,
                          static_cast<int>(std::lround(p.y / r)) + top);
  }
  bool is_maximized() const override { return (flags() & SDL_WINDOW_MAXIMIZED) != 0; }
  void set_maximized(bool maximized) override {
    if (!native_) return;
    // SDL has one restore for both states, so passing false also brings back a minimized window.
    maximized ? SDL_MaximizeWindow(native_) : SDL_RestoreWindow(native_);
  }
  bool is_minimized() const override { return (flags() & SDL_WINDOW_MINIMIZED) != 0; }
  void set_minimized(bool minimized) override {
    if (!native_) return;
    minimized ? SDL_MinimizeWindow(native_) : SDL_RestoreWindow(native_);
  }
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test also covers the mode
  // set_fullscreen asks for.
  bool is_fullscreen() const override { return (flags() & SDL_WINDOW_FULLSCREEN) != 0; }
  void set_fullscreen(bool on) override {
    if (native_) SDL_SetWindowFullscreen(native_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  void drag_window() override {
    if (native_) detail::start_x11_window_move(native_);
  }

 protected:
  // Only queues an event; the redraw itself is reported when wait() translates it.
  void post_redraw() override { shared_->push(shared_->types.redraw, id()); }

  // SDL delivers typed text only while its text input runs, and every key
  // press must still type when no text input is focused: text input stays
  // on once started, and only the events say whether an element wants the
  // input method.
  void apply_ime_allowed(bool allowed) override {
    if (!native_) return;
    if (allowed) SDL_StartTextInput();
    // The change goes through the queue, so it reaches the application in order with the input
    // around it.
    shared_->push(shared_->types.ime, id(), allowed ? 1 : 0);
  }

  std::expected<void, IconError> set_icon(const RgbaImage& image) override {
    if (!native_) return std::unexpected(IconError{IconError::Kind::BadIcon, "the window is gone"});
    // The surface borrows the image's pixels, which must be packed RGBA with rows of width * 4
    // bytes. The const_cast is there because SDL takes a non-const pointer.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.pixels.data()), static_cast<int>(image.width),
        static_cast<int>(image.height), 32, static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return std::unexpected(IconError{IconError::Kind::BadIcon, SDL_GetError()});
    // SDL keeps its own copy of the icon, so neither the surface nor the image has to outlive this
    // call.
    SDL_SetWindowIcon(native_, surface);
    SDL_FreeSurface(surface);
    return {};
  }

 private:
  // Zero once detached, which makes the focus, maximized, minimized and fullscreen queries answer
  // false.
  std::uint32_t flags() const { return native_ ? SDL_GetWindowFlags(native_) : 0; }

  SDL_Window* native_;
  std::shared_ptr<SdlShared> shared_;
};

class SdlPlatform final : public Platform, private SdlWindowMetrics {
 public:
  // The translator gets a reference to a platform still under construction, which works because
  // its constructor only stores it. `shared_` must be declared before `translator_`, whose
  // initializer reads the types from it.
  SdlPlatform(std::shared_ptr<SdlShared> shared)
      : shared_(std::move(shared)), translator_(*this, shared_->types) {
    // Captures the shared state and not `this`: a wake that comes after the platform is gone finds
    // `alive` false and does nothing.
    user_queue()->wake = [shared = shared_] { shared->push(shared->types.wake, 0); };
  }

  ~SdlPlatform() override {
    // The order counts: close the queue, stop posts, then destroy windows and cursors while SDL
    // still runs. The loop flag is cleared last, so that a new loop can't start SDL before this
    // one has shut it down.
    user_queue()->close();
    {
      std::lock_guard lock(shared_->mutex);
      shared_->alive = false;
    }
    for (auto& weak : shared_->windows) {
      if (auto w = weak.lock()) w->detach();
    }
    for (SDL_Cursor*& c : shared_->cursors) {
      if (c != nullptr) SDL_FreeCursor(c);
      c = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_sdl_loop_alive = false;
  }

  std::shared_ptr<Window> create_window(const WindowBuilder& b) override {
    // The window doesn't exist yet, so the scale of display 0 stands for it. At scale 1.5 a
    // logical width of 800 asks for 1200; where SDL scales by itself, 800 is passed on unchanged.
    const double scale = sdl_scales_windows() ? 1.0 : display_scale(0);
    auto px = [scale](std::uint32_t logical) {
      // The lower bound turns a size of 0 into 1, as SDL wants positive sizes, and the upper one
      // keeps the cast to int in range.
      return static_cast<int>(std::clamp<double>(std::round(logical * scale), 1.0, INT_MAX / 2));
    };
    std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    if (b.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (b.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    if (!b.decorations) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* native = nullptr;
    // A display without sRGB-capable visuals still gets a window; the GPU
    // layer reads back which one it got.
    for (const bool srgb : {true, false}) {
      request_gl_attributes(b.transparent, srgb);
      native = SDL_CreateWindow(b.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, px(b.width),
                                px(b.height), flags);
      if (native != nullptr) break;
    }
    if (native == nullptr) return nullptr;
    SDL_SetWindowMinimumSize(native, px(b.min_width), px(b.min_height));
    if (b.fullscreen) SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN_DESKTOP);
    auto window = std::make_shared<SdlWindow>(native, shared_);
    // Recorded now that the window is on a display, so that a later display change has something
    // to compare with.
    translator_.remember_scale(window->id(), window->scale_factor());
    std::erase_if(shared_->windows, [](const auto& w) { return w.expired(); });
    shared_->windows.push_back(window);
    return window;
  }

  std::optional<Monitor> primary_monitor() const override {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return std::nullopt;
    return Monitor{{static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h)}, display_scale(0)};
  }

  Clock::time_point now() const override { return Clock::now(); }

  std::expected<void, EventLoopError> wait(bool block, std::vector<PlatformEvent>& out) override {
    SDL_Event event;
    // `out` may already hold events from the caller, so progress is measured against its size on
    // entry and not against empty.
    const std::size_t before = out.size();
    // SDL wakes for events the framework does not use (a window manager's
    // take-focus, a keymap change); a blocking wait that gave nothing would
    // end the loop, so it sleeps again until something arrives.
    do {
      if (block) {
        if (SDL_WaitEvent(&event) == 0) return std::unexpected(EventLoopError{SDL_GetError()});
        handle(event, out);
      }
      while (SDL_PollEvent(&event) != 0) handle(event, out);
      // Flushing before the loop test matters: a lone key press held for its text then counts as
      // output, instead of waiting through another sleep.
      translator_.flush(out);
    } while (block && out.size() == before);
    return {};
  }

  // Drops the redraw events queued for all windows, as SDL filters by type alone.
  void discard_redraw_wakes() override { SDL_FlushEvent(shared_->types.redraw); }

 private:
  void handle(SDL_Event& event, std::vector<PlatformEvent>& out) {
    translator_.translate(event, out);
    if (event.type == shared_->types.wake) {
      // One wake takes the whole queue, so a later wake may find it empty and add nothing.
      for (auto& e : user_queue()->take_all()) out.emplace_back(std::move(e));
    } else if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) {
      // SDL hands the dropped string over to the receiver. It is freed after translate() so that
      // the translator can still read the event.
      SDL_free(event.drop.file);
    }
  }

  double pixel_ratio(WindowId id) const override {
    // An event can name a window that has since been destroyed; the lookup then gives null, and
    // this query falls back to 1.0 while the others return nothing.
    SDL_Window* w = SDL_GetWindowFromID(id);
    return w ? pixel_ratio_of(w) : 1.0;
  }
  std::optional<PhysicalSize> pixel_size(WindowId id) const override {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (!w) return std::nullopt;
    return pixel_size_of(w);
  }
  std::optional<double> scale_factor(WindowId id) const override {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (!w) return std::nullopt;
    return scale_factor_of(w);
  }
  std::optional<PhysicalPosition> outer_position(WindowId id) const override {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (!w) return std::nullopt;
    return outer_position_of(w);
  }

  std::shared_ptr<SdlShared> shared_;
  SdlEventTranslator translator_;
};

}  // namespace

std::expected<EventLoop, EventLoopError> EventLoop::create() {
  if (g_sdl_loop_alive.exchange(true)) return std::unexpected(EventLoopError{"an event loop already exists"});
  // The hints are set before SDL starts, as this one is read during initialization. It leaves
  // signals such as SIGINT to the program, and the next two stop SDL from making mouse events out
  // of touches and the reverse.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    g_sdl_loop_alive = false;
    return std::unexpected(EventLoopError{SDL_GetError()});
  }
  // Reserves three consecutive numbers, or returns -1 as unsigned when too few are left. They
  // become wake, redraw and ime in the order of SdlUserEventTypes.
  const std::uint32_t first = SDL_RegisterEvents(3);
  if (first == static_cast<std::uint32_t>(-1)) {
    // Undoes the initialization and releases the flag, so that create() can be tried again.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_sdl_loop_alive = false;
    return std::unexpected(EventLoopError{"no room for user events"});
  }
  auto shared = std::make_shared<SdlShared>();
  shared->types = {first, first + 1, first + 2};
  return EventLoop::with_platform(std::make_shared<SdlPlatform>(std::move(shared)));
}

bool SdlClipboard::set_text(std::string_view text) {
  // A string_view need not end in a zero byte, which SDL's C interface relies on.
  const std::string copy(text);
  return SDL_SetClipboardText(copy.c_str()) == 0;
}

std::optional<std::string> SdlClipboard::get_text() {
  if (SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  std::string out(text);
  SDL_free(text);
  // SDL also returns an empty string when reading fails, so empty text and failure both come back
  // as no value.
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace lumbra2::window
