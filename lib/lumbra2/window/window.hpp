#pragma once
// The framework's window: a thin wrapper of one native window, also the
// main window the reactive layer asks for frames.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "lumbra2/core/cursor_kind.hpp"
#include "lumbra2/signal/redraw.hpp"
#include "lumbra2/window/icon.hpp"
#include "lumbra2/window/window_event.hpp"

namespace lumbra2::window {

class ActiveEventLoop;

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

// A display: its size in physical pixels and its scale factor.
struct Monitor {
  PhysicalSize size;
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// A display's scale factor from its horizontal DPI: DPI / 96, at least 0.1;
// 1.0 when the DPI cannot be read (absent, zero, not finite).
double scale_from_dpi(std::optional<float> horizontal_dpi);

// The platform's standard pointer shapes are the ones elements ask for.
using CursorIcon = core::CursorKind;
inline constexpr std::size_t kCursorIconCount = core::kCursorKindCount;

// What a GPU surface is created on: the SDL window (an SDL_Window*), or
// nothing on the headless platform.
struct WindowHandle {
  void* sdl_window = nullptr;
  bool headless = false;
};

struct WindowBuilder {
  std::string title = "LUMBRA2";
  std::uint32_t width = 1280;   // logical pixels
  std::uint32_t height = 720;
  std::uint32_t min_width = 400;
  std::uint32_t min_height = 300;
  bool resizable = true;
  bool maximized = false;
  bool decorations = true;
  bool transparent = false;
  bool fullscreen = false;  // borderless, on the window's monitor

  static WindowBuilder new_() { return {}; }
  WindowBuilder with_title(std::string_view t) && {
    title = std::string(t);
    return std::move(*this);
  }

  friend bool operator==(const WindowBuilder&, const WindowBuilder&) = default;
};

class Window : public signal::MainWindow {
 public:
  ~Window() override = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the window on the loop's platform; stops the program with
  // "Failed to create window" when the platform refuses.
  static std::shared_ptr<Window> new_(ActiveEventLoop& loop, const WindowBuilder& builder);

  WindowId id() const { return id_; }

  virtual void set_visible(bool visible) = 0;
  virtual bool is_visible() const = 0;
  // Whether set_visible(false) really hides the window, so that it can be
  // shown again with its state; where it cannot, hiding means destroying.
  virtual bool can_hide() const = 0;
  // Physical pixels per logical pixel.
  virtual double scale_factor() const = 0;
  // The client area in physical pixels.
  virtual PhysicalSize size() const = 0;
  // Any thread. At most one request is pending per window; the loop
  // delivers it as one RedrawRequested.
  void request_redraw() final;
  virtual void set_cursor_icon(CursorIcon icon) = 0;
  // Decodes the image (PNG expected, any format the decoder knows) and sets
  // it as the icon; on an error the icon stays as it was.
  [[nodiscard]] std::expected<void, IconError> set_window_icon_from_png(std::span<const std::uint8_t> bytes);
  // Foreground with keyboard focus; nothing when minimised, hidden or
  // already focused.
  virtual void focus() = 0;
  virtual bool has_focus() const = 0;
  virtual WindowHandle window_handle() const = 0;

  // Outer position in physical screen pixels; absent when the platform does
  // not tell.
  virtual std::optional<PhysicalPosition> outer_position() const = 0;
  virtual void set_outer_position(PhysicalPosition position) = 0;
  virtual bool is_maximized() const = 0;
  virtual void set_maximized(bool maximized) = 0;
  virtual bool is_minimized() const = 0;
  virtual void set_minimized(bool minimized) = 0;
  // Starts the platform's interactive move; nothing where there is none.
  virtual void drag_window() = 0;
  // Text input through the input method, on or off as the focused element
  // asks; off until one asks. The platform reports no change of the input
  // method's state, so the window itself delivers ImeEnabled or ImeDisabled
  // as its next event when the state changes; asking for the state it is in
  // does nothing.
  void set_ime_allowed(bool allowed);
  bool ime_allowed() const { return ime_allowed_; }

  // The loop's side of request_redraw: true (and cleared) when a request
  // was pending.
  bool take_redraw_request() { return redraw_pending_.exchange(false); }
  bool redraw_pending() const { return redraw_pending_.load(); }

 protected:
  explicit Window(WindowId id) : id_(id) {}
  // Wakes the loop for this window's redraw; called once per pending request.
  virtual void post_redraw() = 0;
  virtual std::expected<void, IconError> set_icon(const RgbaImage& image) = 0;
  // Turns the platform's text input on or off and queues the window's
  // ImeEnabled or ImeDisabled.
  virtual void apply_ime_allowed(bool allowed) = 0;

 private:
  WindowId id_;
  bool ime_allowed_ = false;
  std::atomic<bool> redraw_pending_{false};
};

}  // namespace lumbra2::window
