#pragma once
// Page: the scroll container of the client's long pages. Kinetic wheel and
// touch scrolling, an elastic overshoot that springs back, keys that glide
// to their target, padding from the style, fading bars, and a scroll
// request applied whenever a rebuilt parent updates it.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/zss/scrollbar.hpp"

namespace lumbra2::widgets::containers {

// What an update does to the vertical offset.
struct ScrollTarget {
  enum class Kind : std::uint32_t { Top, Bottom, Offset, Keep };
  Kind kind = Kind::Keep;
  float offset = 0;  // for Offset

  static constexpr ScrollTarget top() { return {Kind::Top, 0}; }
  static constexpr ScrollTarget bottom() { return {Kind::Bottom, 0}; }
  static constexpr ScrollTarget at(float offset) { return {Kind::Offset, offset}; }
  static constexpr ScrollTarget keep() { return {Kind::Keep, 0}; }
  friend bool operator==(const ScrollTarget&, const ScrollTarget&) = default;
};

// Everything of a page but its child.
struct PageSettings {
  ScrollTarget scroll_target;
  float scrollbar_width = 8;
  float friction = 0.98f;      // momentum kept per 1/60 s
  float stop_velocity = 0.5f;  // momentum ends below this on both axes
  float max_overscroll = 100;  // a fling's reach beyond either end
  float spring_stiffness = 300;
  float spring_damping = 25;
  zss::ScrollDirection direction = zss::ScrollDirection::Vertical;
  zss::ScrollbarPolicy policy = zss::ScrollbarPolicy::Auto;
};

class Page final : public Widget {
 public:
  Page() = default;

  // Replaces an earlier child.
  template <IntoWidget T>
  Page child(T&& child) && {
    child_ = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }
  Page scroll_target(ScrollTarget target) && { return set(&PageSettings::scroll_target, target); }
  Page scrollbar_width(float width) && { return set(&PageSettings::scrollbar_width, width); }
  Page friction(float friction) && { return set(&PageSettings::friction, friction); }
  Page stop_velocity(float velocity) && { return set(&PageSettings::stop_velocity, velocity); }
  // Never below 0.
  Page max_overscroll(float distance) && { return set(&PageSettings::max_overscroll, distance < 0 ? 0 : distance); }
  Page spring_stiffness(float stiffness) && { return set(&PageSettings::spring_stiffness, stiffness); }
  Page spring_damping(float damping) && { return set(&PageSettings::spring_damping, damping); }
  Page direction(zss::ScrollDirection direction) && { return set(&PageSettings::direction, direction); }
  Page policy(zss::ScrollbarPolicy policy) && { return set(&PageSettings::policy, policy); }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  PageSettings settings;

 private:
  template <class T>
  Page set(T PageSettings::*field, T value) {
    settings.*field = std::move(value);
    return std::move(*this);
  }

  BoxedWidget child_;
};

}  // namespace lumbra2::widgets::containers
