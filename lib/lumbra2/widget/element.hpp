#pragma once
// The retained runtime half of a component: measured, placed, given input and
// drawn by its tree. Only used on the UI thread.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/input/events.hpp"
#include "lumbra2/widget/element_id.hpp"
#include "lumbra2/widget/interface_types.hpp"

namespace lumbra2::widget {

class ElementTree;
class Widget;
class EventContext;
struct UpdateContext;

using input::Point;

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  bool contains(float px, float py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Four lengths in the order left, top, right, bottom.
struct Edges {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  friend bool operator==(const Edges&, const Edges&) = default;
};

// Dirty flag bits of an element: what must be redone for it.
using DirtyFlags = std::uint32_t;
inline constexpr DirtyFlags kDirtyLayout = 1;  // measure again
inline constexpr DirtyFlags kDirtyPaint = 2;   // appearance changed, size did not
inline constexpr DirtyFlags kDirtyAll = kDirtyLayout | kDirtyPaint;

// One inline style property: name and value, in the order the widget set them.
using InlineStyle = std::pair<std::string, zss::StyleValue>;
using InlineStyles = std::vector<InlineStyle>;

// How the tree measures and places an element's children. The variant index
// is the kind's tag.
struct LayoutHint {
  struct Center {
    friend bool operator==(const Center&, const Center&) = default;
  };
  struct Column {
    float gap = 0;
    layout::CrossAxisAlignment cross_align = layout::CrossAxisAlignment::Start;
    layout::MainAxisAlignment main_align = layout::MainAxisAlignment::Start;
    float padding_left = 0;
    float padding_top = 0;
    float padding_right = 0;
    float padding_bottom = 0;
    bool expand = false;
    friend bool operator==(const Column&, const Column&) = default;
  };
  struct Row {
    float gap = 0;
    float offset_x = 0;
    layout::CrossAxisAlignment cross_align = layout::CrossAxisAlignment::Start;
    layout::MainAxisAlignment main_align = layout::MainAxisAlignment::Start;
    float padding_left = 0;
    float padding_top = 0;
    float padding_right = 0;
    float padding_bottom = 0;
    friend bool operator==(const Row&, const Row&) = default;
  };
  struct Stack {
    friend bool operator==(const Stack&, const Stack&) = default;
  };
  struct Padding {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend bool operator==(const Padding&, const Padding&) = default;
  };
  struct Grid {
    std::uint64_t columns = 1;
    float row_gap = 0;
    float col_gap = 0;
    bool masonry = false;
    friend bool operator==(const Grid&, const Grid&) = default;
  };
  struct Scroll {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool unbounded_width = false;
    bool unbounded_height = false;
    friend bool operator==(const Scroll&, const Scroll&) = default;
  };
  struct HorizontalPages {
    friend bool operator==(const HorizontalPages&, const HorizontalPages&) = default;
  };
  struct Split {
    bool horizontal = false;
    float ratio = 0.5f;
    float divider = 0;
    friend bool operator==(const Split&, const Split&) = default;
  };
  struct AnimatedSize {
    friend bool operator==(const AnimatedSize&, const AnimatedSize&) = default;
  };
  struct Container {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend bool operator==(const Container&, const Container&) = default;
  };
  struct Loose {
    friend bool operator==(const Loose&, const Loose&) = default;
  };
  // anchor: 0 centred, 1 bottom-right, 2 top-right, 3 bottom-left.
  struct Portal {
    std::uint8_t anchor = 0;
    float margin_a = 0;
    float margin_b = 0;
    friend bool operator==(const Portal&, const Portal&) = default;
  };
  struct FloatingWindow {
    float x = 0;
    float y = 0;
    friend bool operator==(const FloatingWindow&, const FloatingWindow&) = default;
  };
  struct Flex {
    float col_gap = 0;
    float row_gap = 0;
    layout::MainAxisAlignment justify = layout::MainAxisAlignment::Start;
    layout::CrossAxisAlignment align_items = layout::CrossAxisAlignment::Start;
    friend bool operator==(const Flex&, const Flex&) = default;
  };
  // position: 0 below, 1 above, 2 left, 3 right of the target.
  struct Tooltip {
    std::uint8_t position = 0;
    float gap = 0;
    float padding_l = 0;
    float padding_t = 0;
    float padding_r = 0;
    float padding_b = 0;
    friend bool operator==(const Tooltip&, const Tooltip&) = default;
  };
  struct TabBar {
    bool equal_width = false;
    float gap = 0;
    friend bool operator==(const TabBar&, const TabBar&) = default;
  };

  using Kind =
      std::variant<Center, Column, Row, Stack, Padding, Grid, Scroll, HorizontalPages, Split,
                   AnimatedSize, Container, Loose, Portal, FloatingWindow, Flex, Tooltip, TabBar>;

  Kind kind;

  LayoutHint() = default;
  template <class K>
  requires std::is_constructible_v<Kind, K&&> &&
      (!std::is_same_v<std::remove_cvref_t<K>, LayoutHint>)LayoutHint(K&& k)
      : kind(std::forward<K>(k)) {}  // NOLINT: implicit on purpose

  std::uint8_t tag() const { return static_cast<std::uint8_t>(kind.index()); }
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }

  friend bool operator==(const LayoutHint&, const LayoutHint&) = default;
};

// What an element asks while it wants to be in the overlay stack.
struct OverlayRequest {
  Point position;
  Size size;
  bool modal = false;  // takes every event, also outside its rectangle
  friend bool operator==(const OverlayRequest&, const OverlayRequest&) = default;
};

// An element's own answer to hit testing of its children.
struct ChildHit {
  enum Kind : std::uint8_t {
    Scan,     // no answer: the tree tests the children itself
    NoChild,  // no child lies at the point
    Child,    // the child at `index` of the element's child list
  };
  Kind kind = Scan;
  std::size_t index = 0;

  static constexpr ChildHit scan() { return {}; }
  static constexpr ChildHit none() { return {NoChild, 0}; }
  static constexpr ChildHit child(std::size_t i) { return {Child, i}; }
  friend bool operator==(const ChildHit&, const ChildHit&) = default;
};

struct ExplicitDimensions {
  std::optional<float> width;
  std::optional<float> height;
  friend bool operator==(const ExplicitDimensions&, const ExplicitDimensions&) = default;
};

struct MinMaxDimensions {
  std::optional<float> min_width;
  std::optional<float> max_width;
  std::optional<float> min_height;
  std::optional<float> max_height;
  friend bool operator==(const MinMaxDimensions&, const MinMaxDimensions&) = default;
};

// "All children": the answer of active_child_count by default.
inline constexpr std::size_t kAllChildren = std::numeric_limits<std::size_t>::max();

// Time since the previous animation tick.
using TickDuration = std::chrono::nanoseconds;

// The runtime interface, operations in their fixed order. Operations with a
// body are the defaults an element gets when it does not supply its own.
class Element {
 public:
  virtual ~Element() = default;

  // 0: take over a new description of the element's own widget type.
  virtual void update(const Widget& widget, UpdateContext& ctx) = 0;
  // 1: measure; containers also record their final size here.
  virtual Size layout(const layout::Constraints& constraints) = 0;
  // 2, 3: drawing commands before and after the children.
  virtual void build_display_list(render::DisplayList& /*list*/, const Rect& /*clip*/) {}
  virtual void post_build_display_list(render::DisplayList& /*list*/, const Rect& /*clip*/) {}
  // 4: true when handled; stops the routing.
  virtual bool handle_event(const input::Event& /*event*/, EventContext& /*ctx*/) { return false; }
  // 5: advance own animations; true when it changed and needs a frame.
  virtual bool animate(TickDuration /*dt*/) { return false; }
  // 6: an animation is running.
  virtual bool needs_repaint() const { return false; }
  // 7: child ids the element keeps itself.
  virtual std::vector<ElementId> children() const { return {}; }
  // 8, 9: the rectangle given by the position pass.
  virtual Rect bounds() const = 0;
  virtual void set_position(float x, float y) = 0;
  // 10-12: dirty bits; is_dirty is true when every bit of `flags` is set.
  virtual void mark_dirty(DirtyFlags flags) = 0;
  virtual void clear_dirty(DirtyFlags flags) = 0;
  virtual bool is_dirty(DirtyFlags flags) const = 0;
  // 13, 14: identity, set once at insertion.
  virtual ElementId id() const = 0;
  virtual void set_id(ElementId id) = 0;
  // 15: whether the point lies on the element.
  virtual bool hit_test(float x, float y) const = 0;
  // 16: true keeps Tab as an ordinary key for the focused element.
  virtual bool consumes_tab_key() const { return false; }
  // 17: stays on a hit path only when one of its children is hit.
  virtual bool passthrough_hit_test() const { return false; }
  // 18: present while the element wants to be in the overlay stack.
  virtual std::optional<OverlayRequest> overlay_request() const { return std::nullopt; }
  // 19: called once at insertion, after set_id.
  virtual void mount(ElementTree& /*tree*/) {}
  // 20: returns and clears a pending wish for keyboard focus.
  virtual bool take_focus_request() { return false; }
  // 21
  virtual LayoutHint layout_hint() const { return LayoutHint::Center{}; }
  // 22, 23: sizes fixed by style; percentages resolve against the parent size.
  virtual ExplicitDimensions explicit_dimensions(float /*parent_width*/,
                                                 float /*parent_height*/) const {
    return {};
  }
  virtual MinMaxDimensions min_max_dimensions(float /*parent_width*/,
                                              float /*parent_height*/) const {
    return {};
  }
  // 24
  virtual Edges margin() const { return {}; }
  // 25, 26
  virtual void set_classes(std::vector<std::string> classes) = 0;
  virtual std::vector<std::string> get_classes() const = 0;
  // 27, 28: the element's own copy of its inline styles.
  virtual void set_inline_styles(InlineStyles /*styles*/) {}
  virtual InlineStyles get_inline_styles() const { return {}; }
  // 29: the cascade's result.
  virtual void apply_computed_style(const zss::ComputedStyle& style) = 0;
  // 30: the typed style record, when the element has one.
  virtual zss::ZssFields* zss() { return nullptr; }
  // 31
  virtual void reset_zss_styles() {}
  // 32: the name selectors match ("Button", "TextField").
  virtual std::string_view element_type_name() const = 0;
  // 33: the base style and the state styles hover, active, focus, selected,
  // checked (null when absent).
  virtual void apply_transition_styles(const zss::ComputedStyle& /*base*/,
                                       const zss::ComputedStyle* /*hover*/,
                                       const zss::ComputedStyle* /*active*/,
                                       const zss::ComputedStyle* /*focus*/,
                                       const zss::ComputedStyle* /*selected*/,
                                       const zss::ComputedStyle* /*checked*/) {}
  // 34
  virtual void setup_keyframe_animation(const zss::ComputedStyle& /*base*/,
                                        const zss::StyleEngine& /*engine*/) {}
  // 35: false takes the subtree out of hit testing, routing, drawing and
  // animation, and measures it as 0 x 0.
  virtual bool is_visible() const { return true; }
  // 36: how many children, from the first, take part; kAllChildren for all.
  virtual std::size_t active_child_count() const { return kAllChildren; }
  // 37: receives events before (instead of) its descendants.
  virtual bool intercepts_child_events() const { return false; }
  // 38, 39
  virtual void set_content_size(float /*width*/, float /*height*/) {}
  virtual void set_viewport_size(float /*width*/, float /*height*/) {}
  // 40
  virtual std::optional<a11y::AccessibilityInfo> accessibility_info() const = 0;
  // 41, 42: clip children to the bounds, with these corner radii.
  virtual bool clip_content() const { return false; }
  virtual std::array<float, 4> clip_corner_radius() const { return {0, 0, 0, 0}; }
  // 43: offset by which the element scrolls its children.
  virtual Point scroll_offset() const { return {0, 0}; }
  // 44, 45
  virtual bool is_scroll_container() const { return false; }
  virtual bool ensure_visible(const Rect& /*rect*/) { return false; }
  // 46: the tree does not reconcile the children from the widget.
  virtual bool manages_own_children() const { return false; }
  // 47-49: children built again from the element's own builder.
  virtual bool needs_rebuild() const { return false; }
  virtual std::vector<std::unique_ptr<Widget>> build_children();
  virtual void clear_rebuild() {}
  // 50: rows (y, height) of a scroll container's content.
  virtual void set_row_bounds(std::vector<std::pair<float, float>> /*rows*/) {}
  // 51: a layout change inside stays inside.
  virtual bool is_relayout_boundary() const { return false; }
  // 52: fills the children to draw and answers true; false = the tree culls.
  virtual bool visible_child_indices(const Rect& /*cull*/, std::vector<std::size_t>& /*out*/) {
    return false;
  }
  // 53
  virtual ChildHit child_at_position(float /*x*/, float /*y*/) const { return ChildHit::scan(); }
  // 54: for downcasting to the concrete type; null when not offered.
  virtual Element* as_any_mut() { return nullptr; }
  // 55: wants animate calls every frame.
  virtual bool wants_animate_tick() const { return false; }
};

}  // namespace lumbra2::widget
