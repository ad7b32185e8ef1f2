#pragma once
// What the platform reports for one window, before the framework turns it
// into input events. Positions and sizes are physical pixels.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "lumbra2/input/events.hpp"

namespace lumbra2::window {

using WindowId = std::uint32_t;

enum class ElementState : std::uint8_t { Pressed, Released };

// The logical keys the framework acts on beyond what `keycode` names.
enum class NamedKey : std::uint8_t { None, BrowserBack };

// The client size in physical pixels; the composition (an empty text ends
// it) and its commit; the input method turned on and off for the window;
// the same records the elements get.
using input::CloseRequested;
using input::ImeCommit;
using input::ImeDisabled;
using input::ImeEnabled;
using input::ImePreedit;
using input::Resized;

// The outer position of the window.
struct Moved {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Moved&, const Moved&) = default;
};
struct Destroyed {
  friend bool operator==(const Destroyed&, const Destroyed&) = default;
};
struct Focused {
  bool focused = false;
  friend bool operator==(const Focused&, const Focused&) = default;
};
struct ScaleFactorChanged {
  double scale_factor = 1.0;
  friend bool operator==(const ScaleFactorChanged&, const ScaleFactorChanged&) = default;
};
// Sent before the key event that changed them.
struct ModifiersChanged {
  input::Modifiers state;
  friend bool operator==(const ModifiersChanged&, const ModifiersChanged&) = default;
};
struct CursorMoved {
  double x = 0;
  double y = 0;
  friend bool operator==(const CursorMoved&, const CursorMoved&) = default;
};
struct CursorEntered {
  friend bool operator==(const CursorEntered&, const CursorEntered&) = default;
};
struct CursorLeft {
  friend bool operator==(const CursorLeft&, const CursorLeft&) = default;
};
struct MouseInput {
  ElementState state = ElementState::Pressed;
  input::MouseButton button;
  friend bool operator==(const MouseInput&, const MouseInput&) = default;
};
// Positive y when the wheel turns away from the user, positive x to the right.
struct MouseWheel {
  enum class Unit : std::uint8_t { Lines, Pixels };
  Unit unit = Unit::Lines;
  double x = 0;
  double y = 0;
  friend bool operator==(const MouseWheel&, const MouseWheel&) = default;
};
struct Touch {
  enum class Phase : std::uint8_t { Started, Moved, Ended, Cancelled };
  Phase phase = Phase::Started;
  std::uint64_t id = 0;
  double x = 0;
  double y = 0;
  friend bool operator==(const Touch&, const Touch&) = default;
};
// One key press or release. `scancode` is the physical position (USB HID
// usage), `keycode` the key of the active layout (see input/key_mapping);
// both are 0 for text that came without a key. `text` is what the press typed.
struct KeyboardInput {
  std::uint32_t scancode = 0;
  std::uint32_t keycode = 0;
  NamedKey named = NamedKey::None;
  std::optional<std::string> text;
  ElementState state = ElementState::Pressed;
  bool repeat = false;

  bool has_key() const { return scancode != 0 || keycode != 0; }
  friend bool operator==(const KeyboardInput&, const KeyboardInput&) = default;
};
struct DroppedFile {
  std::filesystem::path path;
  friend bool operator==(const DroppedFile&, const DroppedFile&) = default;
};
struct HoveredFile {
  std::filesystem::path path;
  friend bool operator==(const HoveredFile&, const HoveredFile&) = default;
};
struct HoveredFileCancelled {
  friend bool operator==(const HoveredFileCancelled&, const HoveredFileCancelled&) = default;
};
struct RedrawRequested {
  // The window system lost what the window showed: present again even when
  // nothing changed.
  bool exposed = false;
  friend bool operator==(const RedrawRequested&, const RedrawRequested&) = default;
};

using WindowEventVariant =
    std::variant<Resized, Moved, CloseRequested, Destroyed, Focused, ScaleFactorChanged,
                 ModifiersChanged, CursorMoved, CursorEntered, CursorLeft, MouseInput, MouseWheel,
                 Touch, KeyboardInput, ImePreedit, ImeCommit, ImeEnabled, ImeDisabled, DroppedFile, HoveredFile,
                 HoveredFileCancelled, RedrawRequested>;

class WindowEvent : public WindowEventVariant {
 public:
  using WindowEventVariant::WindowEventVariant;
  using WindowEventVariant::operator=;

  const WindowEventVariant& variant() const { return *this; }
  WindowEventVariant& variant() { return *this; }

  friend bool operator==(const WindowEvent& a, const WindowEvent& b) {
    return a.variant() == b.variant();
  }
};

// A one-line diagnostic form: "Resized(1280, 720)", "KeyboardInput { … }".
std::string to_string(const WindowEvent& event);

}  // namespace lumbra2::window
