#pragma once
// The values the tree hands to elements: UpdateContext during an update,
// EventContext during event handling, BuildContext to a window's root builder,
// and the shared clipboard.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lumbra2/core/cursor_kind.hpp"
#include "lumbra2/input/events.hpp"
#include "lumbra2/text/text_measure.hpp"
#include "lumbra2/widget/element.hpp"

namespace lumbra2::widget {

using core::CursorKind;
using core::kCursorKindCount;
using text::TextMeasure;

// The platform's plain-text clipboard.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when the clipboard could not be opened or set.
  virtual bool set_text(std::string_view text) = 0;
  // Absent when there is no text or reading failed.
  virtual std::optional<std::string> get_text() = 0;
};

// A clipboard shared by the application and the trees, behind a lock. A
// holder that failed while holding it leaves it unusable (`broken`).
struct SharedClipboard {
  std::mutex mutex;
  std::unique_ptr<Clipboard> clipboard;
  bool broken = false;

  explicit SharedClipboard(std::unique_ptr<Clipboard> c) : clipboard(std::move(c)) {}
};

// Window state bits of `window_flags`.
inline constexpr std::uint8_t kWindowMaximized = 1;
inline constexpr std::uint8_t kWindowFullscreen = 2;
inline constexpr std::uint8_t kWindowFocused = 4;

// What handlers ask of their window. A handler sets them in its EventContext,
// the tree collects them, and the window handling reads and clears them.
struct WindowRequests {
  bool request_window_drag = false;  // start moving the window with the pointer
  bool request_close = false;
  bool request_minimize = false;
  bool request_toggle_maximize = false;
  bool request_toggle_fullscreen = false;
  bool request_hide = false;
  bool request_show = false;  // show and focus
  bool request_toggle_visibility = false;

  [[nodiscard]] bool any() const {
    return request_window_drag || request_close || request_minimize || request_toggle_maximize ||
           request_toggle_fullscreen || request_hide || request_show || request_toggle_visibility;
  }
  // Adds the requests of `other`; requests already set stay set.
  void merge(const WindowRequests& other) {
    request_window_drag |= other.request_window_drag;
    request_close |= other.request_close;
    request_minimize |= other.request_minimize;
    request_toggle_maximize |= other.request_toggle_maximize;
    request_toggle_fullscreen |= other.request_toggle_fullscreen;
    request_hide |= other.request_hide;
    request_show |= other.request_show;
    request_toggle_visibility |= other.request_toggle_visibility;
  }
  friend bool operator==(const WindowRequests&, const WindowRequests&) = default;
};

// Handed to Element::update. After the update the tree marks the element
// dirty with needs_layout + 2 * needs_paint when either is set.
struct UpdateContext {
  ElementId id = 0;
  bool needs_layout = false;
  bool needs_paint = false;

  [[nodiscard]] DirtyFlags dirty_flags() const {
    return (needs_layout ? kDirtyLayout : 0u) | (needs_paint ? kDirtyRender : 0u);
  }
};

// Handed to a window's root builder; the builders read nothing from it.
struct BuildContext {};

// Created by the tree for one handle_event call; the tree applies the
// requests left in it after the handler returns.
class EventContext {
 public:
  std::optional<input::DragData> drag_request;
  ElementId target = 0;
  Point pointer;  // where a requested drag starts
  std::shared_ptr<TextMeasure> text_measure;
  std::shared_ptr<SharedClipboard> clipboard;
  Size viewport;
  bool scroll_into_view = false;
  input::Modifiers modifiers;
  Point overlay_position;
  Size overlay_size;
  std::optional<bool> open_overlay;  // present: open as overlay; the value is `modal`
  DirtyFlags dirty = 0;
  bool close_overlay = false;
  WindowRequests window_requests;
  std::optional<bool> ime_allowed;
  // The text the tree keeps for the focused element; absent leaves it as it is.
  std::optional<std::string> focused_text;
  std::optional<CursorKind> cursor;
  std::uint8_t window_flags = 0;  // kWindowMaximized | kWindowFullscreen | kWindowFocused

  // The drag starts after the handler returns; a second call replaces the first.
  void start_drag(input::DragData data) { drag_request = std::move(data); }

  // Absent without a text measurer.
  [[nodiscard]] std::optional<std::size_t> hit_test_char(std::string_view text, float font_size, float x) const;

  void set_text_measure(std::shared_ptr<TextMeasure> measure) { text_measure = std::move(measure); }

  // Failures are swallowed: copying then does nothing.
  void copy_to_clipboard(std::string_view text) const;

  // Absent without a clipboard, with an unusable one, or without text on it.
  [[nodiscard]] std::optional<std::string> paste_from_clipboard() const;
};

}  // namespace lumbra2::widget
