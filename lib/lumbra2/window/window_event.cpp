/*
 * Builds the one-line diagnostic text of a window event. to_string visits the variant and overload
 * resolution picks the matching text function, so a new alternative needs its own overload before
 * this compiles. Strings that come from outside, such as typed text and paths, go through
 * debug_quote, while numbers and flags are formatted directly.
 */
#include "lumbra2/window/window_event.hpp"

#include <fmt/format.h>

#include "lumbra2/window/window.hpp"
#include "support/debug_text.hpp"

namespace lumbra2::window {

namespace {

std::string_view state_text(ElementState s) { return s == ElementState::Pressed ? "Pressed" : "Released"; }

std::string text(const Resized& e) { return fmt::format("Resized({}, {})", e.width, e.height); }
std::string text(const Moved& e) { return fmt::format("Moved({}, {})", e.x, e.y); }
std::string text(const CloseRequested&) { return "CloseRequested"; }
std::string text(const Destroyed&) { return "Destroyed"; }
std::string text(const Focused& e) { return fmt::format("Focused({})", e.focused); }
std::string text(const ScaleFactorChanged& e) { return fmt::format("ScaleFactorChanged({})", e.scale_factor); }
std::string text(const ModifiersChanged& e) {
  // Doubled braces are fmt's escape for a literal brace; the single pairs take the values.
  return fmt::format("ModifiersChanged {{ shift: {}, ctrl: {}, alt: {}, super: {} }}", e.state.shift, e.state.ctrl,
                     e.state.alt, e.state.super_key);
}
std::string text(const CursorMoved& e) { return fmt::format("CursorMoved({}, {})", e.x, e.y); }
std::string text(const CursorEntered&) { return "CursorEntered"; }
std::string text(const CursorLeft&) { return "CursorLeft"; }
std::string text(const MouseInput& e) {
  return fmt::format("MouseInput {{ state: {}, button: {} }}", state_text(e.state), input::to_string(e.button));
}
std::string text(const MouseWheel& e) {
  return fmt::format("MouseWheel {{ {}: ({}, {}) }}", e.unit == MouseWheel::Unit::Lines ? "lines" : "pixels", e.x,
                     e.y);
}
std::string text(const Touch& e) {
  // Indexed by the enumerator's value, so the order must follow Touch::Phase: Ended is 2 and gives
  // the third name. A new phase needs an entry here, or the index runs past the end.
  static constexpr std::array<std::string_view, 4> kPhases = {"Started", "Moved", "Ended", "Cancelled"};
  return fmt::format("Touch {{ phase: {}, id: {}, position: ({}, {}) }}", kPhases[static_cast<std::size_t>(e.phase)],
                     e.id, e.x, e.y);
}
std::string text(const KeyboardInput& e) {
  // Absent text prints as a bare None, whereas a typed "None" appears in quotes, so the two stay
  // distinct.
  return fmt::format("KeyboardInput {{ scancode: {}, keycode: {}, named: {}, text: {}, state: {}, repeat: {} }}",
                     e.scancode, e.keycode, e.named == NamedKey::BrowserBack ? "BrowserBack" : "None",
                     e.text ? support::debug_quote(*e.text) : std::string("None"), state_text(e.state), e.repeat);
}
std::string text(const ImePreedit& e) {
  // The cursor is a pair, printed as (first, second), or None when the composition carries no
  // cursor.
  return fmt::format("ImePreedit {{ text: {}, cursor: {} }}", support::debug_quote(e.text),
                     e.cursor ? fmt::format("({}, {})", e.cursor->first, e.cursor->second) : std::string("None"));
}
std::string text(const ImeCommit& e) { return "ImeCommit(" + support::debug_quote(e.text) + ")"; }
std::string text(const ImeEnabled&) { return "ImeEnabled"; }
std::string text(const ImeDisabled&) { return "ImeDisabled"; }
std::string text(const DroppedFile& e) { return "DroppedFile(" + support::debug_quote(e.path.native()) + ")"; }
std::string text(const HoveredFile& e) { return "HoveredFile(" + support::debug_quote(e.path.native()) + ")"; }
std::string text(const HoveredFileCancelled&) { return "HoveredFileCancelled"; }
// The exposed flag is not printed, so two redraws that compare unequal can have the same text.
std::string text(const RedrawRequested&) { return "RedrawRequested"; }

}  // namespace

std::string to_string(const WindowEvent& event) {
  // variant() passes the std::variant base, so the lambda receives the plain event struct.
  return std::visit([](const auto& e) { return text(e); }, event.variant());
}

}  // namespace lumbra2::window
