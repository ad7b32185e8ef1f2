/*
 * Gives a user event its diagnostic text: std::visit picks the overload for the alternative held,
 * so an alternative without one does not compile.
 */
#include "lumbra2/window/user_event.hpp"

#include "support/debug_text.hpp"

namespace lumbra2::window {

namespace {

std::string event_text(const ShowEvent&) { return "Show"; }
std::string event_text(const HideEvent&) { return "Hide"; }
std::string event_text(const ToggleVisibilityEvent&) { return "ToggleVisibility"; }
std::string event_text(const ExitEvent&) { return "Exit"; }
// Quoting keeps the id apart from the surrounding text: m gives MenuItem("m").
std::string event_text(const MenuItemEvent& e) { return "MenuItem(" + support::debug_quote(e.id) + ")"; }
std::string event_text(const ActivateEvent&) { return "Activate"; }

}  // namespace

std::string to_string(const LumbraUserEvent& event) {
  return std::visit([](const auto& e) { return event_text(e); }, event.variant());
}

}  // namespace lumbra2::window
