#pragma once
// The events other threads post into the event loop (tray callbacks, the
// single-instance listener).
#include <string>
#include <variant>

namespace lumbra2::window {

struct ShowEvent {
  friend bool operator==(const ShowEvent&, const ShowEvent&) = default;
};
struct HideEvent {
  friend bool operator==(const HideEvent&, const HideEvent&) = default;
};
struct ToggleVisibilityEvent {
  friend bool operator==(const ToggleVisibilityEvent&, const ToggleVisibilityEvent&) = default;
};
struct ExitEvent {
  friend bool operator==(const ExitEvent&, const ExitEvent&) = default;
};
// A custom tray menu entry, by its id.
struct MenuItemEvent {
  std::string id;
  friend bool operator==(const MenuItemEvent&, const MenuItemEvent&) = default;
};
// A second instance asked this one to come forward.
struct ActivateEvent {
  friend bool operator==(const ActivateEvent&, const ActivateEvent&) = default;
};

using LumbraUserEventVariant =
    std::variant<ShowEvent, HideEvent, ToggleVisibilityEvent, ExitEvent, MenuItemEvent, ActivateEvent>;

// `index()` is the variant number: Show 0, Hide 1, ToggleVisibility 2,
// Exit 3, MenuItem 4, Activate 5.
class LumbraUserEvent : public LumbraUserEventVariant {
 public:
  using LumbraUserEventVariant::LumbraUserEventVariant;
  using LumbraUserEventVariant::operator=;

  static LumbraUserEvent show() { return ShowEvent{}; }
  static LumbraUserEvent hide() { return HideEvent{}; }
  static LumbraUserEvent toggle_visibility() { return ToggleVisibilityEvent{}; }
  static LumbraUserEvent exit() { return ExitEvent{}; }
  static LumbraUserEvent menu_item(std::string id) { return MenuItemEvent{std::move(id)}; }
  static LumbraUserEvent activate() { return ActivateEvent{}; }

  const LumbraUserEventVariant& variant() const { return *this; }

  friend bool operator==(const LumbraUserEvent& a, const LumbraUserEvent& b) {
    return a.variant() == b.variant();
  }
};

// "Show", "Hide", "ToggleVisibility", "Exit", "MenuItem(\"id\")", "Activate".
std::string to_string(const LumbraUserEvent& event);

}  // namespace lumbra2::window
