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

#include "lumbra2/core/types.hpp"
#include "lumbra2/input/events.hpp"
#include "lumbra2/core/element_id.hpp"
#include "lumbra2/widget/element_types.hpp"

namespace lumbra2::widget {

using core::ElementId;
using core::next_element_id;

class ElementTree;
class Widget;
class EventContext;
struct UpdateContext;
namespace tree {
class ElementStorage;
}

using input::Point;

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

using Rect = core::Rect;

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
inline constexpr DirtyFlags kDirtyRender = 2;  // appearance changed, size did not
inline constexpr DirtyFlags kDirtyPaint = 4;
inline constexpr DirtyFlags kDirtyState = 8;
inline constexpr DirtyFlags kDirtyChildren = 16;
inline constexpr DirtyFlags kDirtyAnimation = 32;  // a scroll animation runs
inline constexpr DirtyFlags kDirtyAll = kDirtyLayout | kDirtyRender;

// The set bits by name in bit order, joined by " | " ("LAYOUT | RENDER");
// "clean" for none. Bits without a name are left out.
[[nodiscard]] std::string dirty_flags_to_string(DirtyFlags flags);

// One inline style property: name and value, in the order the widget set them.
using InlineStyle = std::pair<std::string, zss::StyleValue>;
using InlineStyles = std::vector<InlineStyle>;

// Where a portal places its content in the window. The layout places any
// other code like Center.
enum class PortalAnchor : std::uint8_t { Center, BottomRight, TopRight, BottomLeft };

// Where a tooltip places its content box, relative to the target. The layout
// places any other code like Below.
enum class TooltipPosition : std::uint8_t { Below, Above, Left, Right };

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
    // Takes the whole space offered in each bounded axis and lays its
    // children out under exactly that size (a router view's pages), rather
    // than the size of its largest child.
    bool fill = false;
    friend bool operator==(const Stack&, const Stack&) = default;
  };
  // The distances of the kinds that lay their children out inside their
  // edges.
  struct Insets {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
  };
  struct Padding : Insets {
    friend bool operator==(const Padding&, const Padding&) = default;
  };
  struct Grid {
    std::uint64_t columns = 1;
    float row_gap = 0;
    float col_gap = 0;
    bool masonry = false;
    friend bool operator==(const Grid&, const Grid&) = default;
  };
  struct Scroll : Insets {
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
  struct Container : Insets {
    friend bool operator==(const Container&, const Container&) = default;
  };
  struct Loose {
    friend bool operator==(const Loose&, const Loose&) = default;
  };
  struct Portal {
    PortalAnchor anchor = PortalAnchor::Center;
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
  struct Tooltip {
    TooltipPosition position = TooltipPosition::Below;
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

// The kind's name, and for kinds with fields `Name { field: value, … }`
// (floats in their shortest form): "Row { gap: 8, offset_x: 0, … }".
[[nodiscard]] std::string to_string(const LayoutHint& hint);

// What an element asks while it wants to be in the overlay stack.
struct OverlayRequest {
  Point position;
  Size size;
  bool modal = false;  // takes every event, also outside its rectangle
  friend bool operator==(const OverlayRequest&, const OverlayRequest&) = default;
};

// An element's own answer to hit testing of its children.
struct ChildHit {
  enum class Kind : std::uint8_t {
    Scan,     // no answer: the tree tests the children itself
    NoChild,  // no child lies at the point
    Child,    // the child at `index` of the element's child list
  };
  Kind kind = Kind::Scan;
  std::size_t index = 0;

  static constexpr ChildHit scan() { return {}; }
  static constexpr ChildHit none() { return {Kind::NoChild, 0}; }
  static constexpr ChildHit child(std::size_t i) { return {Kind::Child, i}; }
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

// A tree's layout bits by storage slot, 64 to a word, so a layout pass with
// nothing to do skips 64 clean elements at once. Elements in the tree keep
// `dirty` current from mark_dirty and clear_dirty; `unreported` marks the
// elements that do not (or whose visibility or overlay request may change),
// which every pass reads one by one. `words_in_use` holds a bit per word of
// the two, set whenever a bit of that word is set and cleared by the pass
// that finds the word empty, so a pass over a large clean tree reads one
// word per 4,096 slots. Each live set of bits holds one of a small number
// of process-wide numbers, by which its elements find it.
//
// The animation pass keeps its registry here too, since the elements reach
// it by the same link: `animating` marks the slots the next pass calls (set
// at insertion, by a change to the element and by the tree's calls that may
// start something time-driven; cleared by the pass once the element reports
// nothing under way), `animate_always` the elements called every pass, and
// `animating_in_use` a bit per word of `animating`, so an idle tree costs
// the pass one word per 4,096 slots.
struct LayoutBits {
  std::vector<std::uint64_t> dirty;
  std::vector<std::uint64_t> unreported;
  std::vector<std::uint64_t> words_in_use;
  std::vector<std::uint64_t> animating;
  std::vector<std::uint64_t> animate_always;
  std::vector<std::uint64_t> animating_in_use;
  // 0 when every number is taken: the elements then stay unlinked.
  std::uint32_t number = 0;

  LayoutBits();
  ~LayoutBits();
  LayoutBits(const LayoutBits&) = delete;
  LayoutBits& operator=(const LayoutBits&) = delete;

  // Room for `slots` slots in all three.
  void reserve_slots(std::size_t slots) {
    const std::size_t words = slots / 64 + 1;
    if (dirty.size() < words) {
      dirty.resize(words, 0);
      unreported.resize(words, 0);
      words_in_use.resize(words / 64 + 1, 0);
      animating.resize(words, 0);
      animate_always.resize(words, 0);
      animating_in_use.resize(words / 64 + 1, 0);
    }
  }
  void put_dirty(std::uint32_t slot, bool on) { put(dirty, words_in_use, slot, on); }
  void put_unreported(std::uint32_t slot, bool on) { put(unreported, words_in_use, slot, on); }
  void put_animating(std::uint32_t slot, bool on) { put(animating, animating_in_use, slot, on); }
  void put_animate_always(std::uint32_t slot, bool on) {
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    animate_always[slot / 64] = on ? animate_always[slot / 64] | bit : animate_always[slot / 64] & ~bit;
  }
  [[nodiscard]] bool is_animate_always(std::uint32_t slot) const {
    return (animate_always[slot / 64] >> (slot % 64)) & 1;
  }

 private:
  static void put(std::vector<std::uint64_t>& words, std::vector<std::uint64_t>& in_use, std::uint32_t slot,
                  bool on) {
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    if (on) {
      words[slot / 64] |= bit;
      in_use[slot / 4096] |= std::uint64_t{1} << (slot / 64 % 64);
    } else {
      words[slot / 64] &= ~bit;
    }
  }
};

// Where an element's layout bit lives while a tree holds it: the number of
// the tree's bits and the slot, in four bytes, so that an element's own
// first fields fill the rest of the line after the vtable pointer and the
// link costs most elements no space. A copy of the element is in no tree,
// so the link is never copied.
struct LayoutBitLink {
  static constexpr std::uint32_t kSlotBits = 24;
  static constexpr std::uint32_t kMaxSlot = (std::uint32_t{1} << kSlotBits) - 1;
  static constexpr std::uint32_t kMaxNumber = (std::uint32_t{1} << (32 - kSlotBits)) - 1;
  std::uint32_t value = 0;  // 0: in no tree

  LayoutBitLink() = default;
  LayoutBitLink(const LayoutBitLink& /*other*/) {}
  LayoutBitLink& operator=(const LayoutBitLink& /*other*/) { return *this; }

  // False when the slot or the bits' number does not fit.
  bool set(const LayoutBits& bits, std::uint32_t slot) {
    value = bits.number != 0 && slot <= kMaxSlot ? (bits.number << kSlotBits) | slot : 0;
    return value != 0;
  }
  // A change to the linked element: sets or clears its layout bit when
  // `layout`, and on a set also registers it for the next animation pass.
  void put(bool layout, bool on) const;
};

// The runtime interface. The operations keep their fixed order; those with a
// body are the defaults an element gets when it does not supply its own.
class Element {
 public:
  virtual ~Element() = default;

  // --- Update, measure and draw ----------------------------------------------
  // Takes over a new description of the element's own widget type.
  virtual void update(const Widget& widget, UpdateContext& ctx) = 0;
  // True only when `update` with this widget would change nothing: the
  // same options, callbacks and classes, no inline styles (so never for a
  // styled wrapper), and no change of layout hint, dirty bits or
  // time-driven state. Reconciliation then keeps the element as it is, so
  // a rebuild that repeats most of a page costs a comparison per unchanged
  // element. False always updates.
  virtual bool unchanged_by(const Widget& /*widget*/) const { return false; }
  // Measures; containers also record their final size here.
  virtual Size layout(const layout::Constraints& constraints) = 0;
  // Drawing commands before and after the children.
  virtual void build_display_list(render::DisplayList& /*list*/, const Rect& /*clip*/) {}
  virtual void post_build_display_list(render::DisplayList& /*list*/, const Rect& /*clip*/) {}

  // --- Events and own animations ---------------------------------------------
  // True when handled; stops the routing.
  virtual bool handle_event(const input::Event& /*event*/, EventContext& /*ctx*/) { return false; }
  // Advances own animations; true when something changed and needs a frame.
  virtual bool animate(TickDuration /*dt*/) { return false; }
  // An animation is running.
  virtual bool needs_repaint() const { return false; }

  // --- Children the element keeps itself -------------------------------------
  virtual std::vector<ElementId> children() const { return {}; }

  // --- Geometry and dirty bits -----------------------------------------------
  // The rectangle given by the position pass.
  virtual Rect bounds() const = 0;
  // The same without a virtual call where the class keeps it in the base
  // (see keep_bounds_in_base): the draw walk reads it for each child.
  [[nodiscard]] Rect placed_bounds() const { return bounds_in_base_ ? bounds_ : bounds(); }
  virtual void set_position(float x, float y) = 0;
  // is_dirty is true when every bit of `flags` is set.
  virtual void mark_dirty(DirtyFlags flags) = 0;
  virtual void clear_dirty(DirtyFlags flags) = 0;
  virtual bool is_dirty(DirtyFlags flags) const = 0;

  // --- Identity, set once at insertion ---------------------------------------
  virtual ElementId id() const = 0;
  virtual void set_id(ElementId id) = 0;

  // --- Hit testing, focus, overlays and mounting -----------------------------
  // Whether the point lies on the element.
  virtual bool hit_test(float x, float y) const = 0;
  // True when hit_test answers exactly whether the point lies in bounds(): a
  // row or column of such children lets hit testing find the one under the
  // point by binary search. An override of hit_test that answers otherwise
  // answers false here.
  virtual bool hit_test_within_bounds() const { return false; }
  // True keeps Tab as an ordinary key for the focused element.
  virtual bool consumes_tab_key() const { return false; }
  // Stays on a hit path only when one of its children is hit.
  virtual bool passthrough_hit_test() const { return false; }
  // Present while the element wants to be in the overlay stack.
  virtual std::optional<OverlayRequest> overlay_request() const { return std::nullopt; }
  // Called once at insertion, after set_id.
  virtual void mount(ElementTree& /*tree*/) {}
  // Returns and clears a pending wish for keyboard focus.
  [[nodiscard]] virtual bool take_focus_request() { return false; }

  // --- Layout inputs ---------------------------------------------------------
  virtual LayoutHint layout_hint() const { return LayoutHint::Center{}; }
  // Sizes fixed by style; percentages resolve against the parent size.
  virtual ExplicitDimensions explicit_dimensions(float /*parent_width*/,
                                                 float /*parent_height*/) const {
    return {};
  }
  virtual MinMaxDimensions min_max_dimensions(float /*parent_width*/,
                                              float /*parent_height*/) const {
    return {};
  }
  virtual Edges margin() const { return {}; }

  // --- Style -----------------------------------------------------------------
  virtual void set_classes(std::vector<std::string> classes) = 0;
  virtual std::vector<std::string> get_classes() const = 0;
  // The element's own copy of its inline styles.
  virtual void set_inline_styles(InlineStyles /*styles*/) {}
  virtual InlineStyles get_inline_styles() const { return {}; }
  // The cascade's result.
  virtual void apply_computed_style(const zss::ComputedStyle& style) = 0;
  // The typed style record, when the element has one.
  virtual zss::ZssFields* zss() { return nullptr; }
  virtual void reset_zss_styles() {}
  // The name selectors match ("Button", "TextField").
  virtual std::string_view element_type_name() const = 0;
  // The base style and the state styles hover, active, focus, selected,
  // checked (null when absent).
  virtual void apply_transition_styles(const zss::ComputedStyle& /*base*/,
                                       const zss::ComputedStyle* /*hover*/,
                                       const zss::ComputedStyle* /*active*/,
                                       const zss::ComputedStyle* /*focus*/,
                                       const zss::ComputedStyle* /*selected*/,
                                       const zss::ComputedStyle* /*checked*/) {}
  virtual void setup_keyframe_animation(const zss::ComputedStyle& /*base*/,
                                        const zss::StyleEngine& /*engine*/) {}

  // --- Which children take part ----------------------------------------------
  // False takes the subtree out of hit testing, routing, drawing and
  // animation, and measures it as 0 x 0.
  virtual bool is_visible() const { return true; }
  // How many children, from the first, take part; kAllChildren for all.
  virtual std::size_t active_child_count() const { return kAllChildren; }
  // Receives events before (instead of) its descendants.
  virtual bool intercepts_child_events() const { return false; }

  // --- Sizes handed over by the measure pass ---------------------------------
  virtual void set_content_size(float /*width*/, float /*height*/) {}
  virtual void set_viewport_size(float /*width*/, float /*height*/) {}

  // --- Accessibility ---------------------------------------------------------
  virtual std::optional<widget::AccessibilityInfo> accessibility_info() const = 0;

  // --- Clipping and scrolling ------------------------------------------------
  // Clip children to the bounds, with these corner radii.
  virtual bool clip_content() const { return false; }
  virtual std::array<float, 4> clip_corner_radius() const { return {0, 0, 0, 0}; }
  // Offset by which the element scrolls its children.
  virtual Point scroll_offset() const { return {0, 0}; }
  virtual bool is_scroll_container() const { return false; }
  // Scrolls so that the rectangle becomes visible; true when it scrolled.
  virtual bool ensure_visible(const Rect& /*rect*/) { return false; }

  // --- Children built by the element itself ----------------------------------
  // The tree does not reconcile the children from the widget.
  virtual bool manages_own_children() const { return false; }
  // Children are built again from the element's own builder.
  virtual bool needs_rebuild() const { return false; }
  virtual std::vector<std::unique_ptr<Widget>> build_children();
  virtual void clear_rebuild() {}

  // --- Layout, culling and hit testing of large contents ---------------------
  // Rows (y, height) of a scroll container's content.
  virtual void set_row_bounds(std::vector<std::pair<float, float>> /*rows*/) {}
  // A layout change inside stays inside.
  virtual bool is_relayout_boundary() const { return false; }
  // Fills the children to draw and answers true; false: the tree culls.
  virtual bool visible_child_indices(const Rect& /*cull*/, std::vector<std::size_t>& /*out*/) {
    return false;
  }
  virtual ChildHit child_at_position(float /*x*/, float /*y*/) const { return ChildHit::scan(); }

  // --- Downcasting and the animation tick ------------------------------------
  // The concrete element, for downcasting; null when not offered.
  virtual Element* as_any_mut() { return nullptr; }
  // Wants animate calls every frame, also while nothing runs (an element
  // that polls state no call of its tree brings, such as another thread's).
  virtual bool wants_animate_tick() const { return false; }
  // True when the element needs animate calls only after something changed
  // it: all it does over time starts in a call of its tree (insertion, an
  // event, an update, a rebuild, a style, a measure) or in a change that
  // marks it dirty (mark_dirty passing every set to note_dirty), and lasts
  // while animate answers true, needs_repaint holds or wants_animate_tick
  // does. The animation pass then calls it from such a change until it
  // reports nothing under way; any other element is called every pass.
  // Asked once, at insertion.
  virtual bool reports_animation() const { return false; }

  // --- Layout bits kept by the tree ------------------------------------------
  // True when is_visible and overlay_request keep the defaults above (always
  // visible, no overlay) and mark_dirty and clear_dirty pass every change to
  // note_dirty: the layout pass then reads the element only while its layout
  // bit is set. Asked once, at insertion.
  virtual bool reports_layout_bit() const { return false; }

  // --- Drawing ---------------------------------------------------------------
  // True when drawing the element is its build_display_list alone: it is
  // always visible and has no style transform, no clip and nothing drawn
  // after its children. The draw walk then makes that one call for it when
  // it has no children.
  [[nodiscard]] bool draws_only_itself() const { return draws_only_itself_; }

 protected:
  // Whether the final class `Self` keeps the defaults of is_visible, zss,
  // clip_content and post_build_display_list: each member pointer names the
  // class that declares the function, so an override anywhere changes it.
  template <class Self>
  static constexpr bool kKeepsDrawDefaults =
      std::is_final_v<Self> && std::is_same_v<decltype(&Self::is_visible), bool (Element::*)() const> &&
      std::is_same_v<decltype(&Self::zss), zss::ZssFields* (Element::*)()> &&
      std::is_same_v<decltype(&Self::clip_content), bool (Element::*)() const> &&
      std::is_same_v<decltype(&Self::post_build_display_list),
                     void (Element::*)(render::DisplayList&, const Rect&)>;
  // Called by the constructor of such a class; checked as it compiles.
  template <class Self>
  void set_draws_only_itself() {
    static_assert(kKeepsDrawDefaults<Self>, "draws_only_itself needs a final class keeping the draw defaults");
    draws_only_itself_ = true;
  }

  // For a class whose bounds() is final and returns bounds_.
  void keep_bounds_in_base() { bounds_in_base_ = true; }
  Rect bounds_;

  // The flags mark_dirty set (`set`) or clear_dirty cleared, for the tree
  // holding the element. A set also has the next animation pass call it.
  void note_dirty(DirtyFlags flags, bool set) {
    const bool layout = (flags & kDirtyLayout) != 0;
    if ((layout || set) && layout_link_.value != 0) layout_link_.put(layout, set);
  }

 private:
  friend class tree::ElementStorage;
  LayoutBitLink layout_link_;
  bool draws_only_itself_ = false;
  bool bounds_in_base_ = false;
};

}  // namespace lumbra2::widget
