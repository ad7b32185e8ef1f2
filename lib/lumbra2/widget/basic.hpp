#pragma once
// The framework's plain text and its simplest container. `Text` measures,
// wraps, clamps with an ellipsis, draws and, when selectable, lets the user
// select and copy; every text option but colour and weight comes from the
// style. `Center` holds one child that the layout pass centres.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/render/display_list/text_style.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/widget/selection.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/core/text_shadow.hpp"

namespace lumbra2::widget {

// An on/off value shared between a widget's creator and its element.
class SharedSwitch {
 public:
  explicit SharedSwitch(bool on = false) : on_(on) {}
  [[nodiscard]] bool get() const {
    std::lock_guard lock(mutex_);
    return on_;
  }
  void set(bool on) {
    std::lock_guard lock(mutex_);
    on_ = on;
  }

 private:
  mutable std::mutex mutex_;
  bool on_;
};

enum class TextTransform : std::uint8_t { None, Uppercase, Lowercase, Capitalize };

// Height of one line.
struct LineHeight {
  enum class Kind : std::uint8_t { Normal, Multiplier, Px };
  Kind kind = Kind::Normal;
  float value = 0;

  static constexpr LineHeight normal() { return {}; }
  static constexpr LineHeight multiplier(float v) { return {Kind::Multiplier, v}; }
  static constexpr LineHeight px(float v) { return {Kind::Px, v}; }
  // Normal is 1.3 × the font size.
  [[nodiscard]] float resolve(float font_size) const;
  friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

// The text as drawn: full Unicode case mappings; Capitalize upper-cases the
// first alphabetic character of each white-space separated run.
[[nodiscard]] std::string transform_text(std::string_view text, std::optional<TextTransform> transform);
// The text before its `n`-th line break (n >= 1); the whole text when it has
// fewer.
[[nodiscard]] std::string truncate_by_logical_lines(std::string_view text, std::size_t n);

// Font settings of a run measured through a TextMeasure.
struct TextFont {
  float size = 16;
  bool bold = false;
  std::optional<std::string_view> family;
};
// At most `n` lines of `text` (not empty, n >= 1) wrapped at `width`
// (positive, finite); when it does not fit, the last line keeps what fits
// beside a trailing "…".
[[nodiscard]] std::string ellipsize(TextMeasure& measure, const TextFont& font, std::string_view text,
                                    std::size_t n, float width);

class TextElement;

class Text final : public Widget {
 public:
  struct Props {
    std::optional<std::size_t> max_lines;
    std::string text;
    std::shared_ptr<SharedSwitch> alt_switch;  // while on, alt_color is drawn
    std::optional<core::Color> color;
    std::optional<core::Color> alt_color;
    std::optional<std::uint16_t> weight;
    bool selectable = false;
  };

  explicit Text(std::string text) { props.text = std::move(text); }

  Text max_lines(std::size_t n) &&;
  Text color(const core::Color& color) &&;
  Text alt_color(std::shared_ptr<SharedSwitch> on, const core::Color& color) &&;
  Text weight(std::uint16_t weight) &&;
  Text selectable(bool flag) &&;

  std::unique_ptr<Element> create_element() const override;
  bool can_update(const Element& element) const override;
  // A leaf: reconciliation asks every text of a page for its children.
  void append_child_widgets(std::vector<const Widget*>& /*out*/) const override {}
  OwnedChildren owned_children() const override { return {{}, true}; }

  Props props;
};

// What both elements here keep alike: bounds, dirty mask, id and classes.
// Classes changing only needs a redraw.
class BasicElement : public Element {
 public:
  BasicElement() { keep_bounds_in_base(); }
  Rect bounds() const final { return bounds_; }
  void set_position(float x, float y) override {
    bounds_.x = x;
    bounds_.y = y;
  }
  void mark_dirty(DirtyFlags flags) override { dirty_ |= flags; note_dirty(flags, true); }
  void clear_dirty(DirtyFlags flags) override { dirty_ &= ~flags; note_dirty(flags, false); }
  // Nothing here moves by itself.
  bool reports_animation() const override { return true; }
  bool is_dirty(DirtyFlags flags) const override { return (dirty_ & flags) == flags; }
  ElementId id() const override { return id_; }
  void set_id(ElementId id) override { id_ = id; }
  bool hit_test(float x, float y) const override { return bounds_.contains(x, y); }
  bool hit_test_within_bounds() const override { return true; }
  void set_classes(std::vector<std::string> classes) override {
    classes_ = std::move(classes);
    mark_dirty(kDirtyRender);
  }
  std::vector<std::string> get_classes() const override { return classes_; }

  [[nodiscard]] DirtyFlags dirty_word() const { return dirty_; }

 protected:
  // No class was given: a plain widget's update would keep it so.
  [[nodiscard]] bool classless() const { return classes_.empty(); }

 private:
  std::vector<std::string> classes_;
  ElementId id_ = 0;  // the tree numbers its elements
  DirtyFlags dirty_ = kDirtyAll;
};

class TextElement final : public BasicElement {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit TextElement(const Text& widget);

  void update(const Widget& widget, UpdateContext& ctx) override;
  bool unchanged_by(const Widget& widget) const override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  bool handle_event(const input::Event& event, EventContext& ctx) override;
  void mount(ElementTree& tree) override;
  void set_inline_styles(InlineStyles /*styles*/) override {}
  void apply_computed_style(const zss::ComputedStyle& style) override { apply_style(style); }
  std::string_view element_type_name() const override { return "Text"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  bool reports_layout_bit() const override { return true; }

  // Takes the text properties of a computed style; a property that is
  // missing leaves its field as it was.
  void apply_style(const zss::ComputedStyle& style);
  // The byte offset of the character boundary nearest to x, the text taken
  // as one line.
  [[nodiscard]] std::size_t hit_test_byte(float x) const;
  [[nodiscard]] core::Color effective_color() const;
  // What build_display_list draws: transformed, then clamped.
  [[nodiscard]] std::string display_text() const;

  // The text measure, normally the tree's (set at mount).
  void set_text_measure(std::shared_ptr<TextMeasure> measure) { text_measure = std::move(measure); }
  // Time source for counting presses; steady_clock by default.
  void set_clock(Clock clock) { clock_ = std::move(clock); }

  // What takes a text off its short drawing path (a plain run in one
  // colour, unselected and unstyled), each read here and set through its
  // setter, which keeps plain() with it.
  [[nodiscard]] const std::optional<std::size_t>& max_lines() const { return max_lines_; }
  [[nodiscard]] const std::optional<core::Color>& alt_color() const { return alt_color_; }
  [[nodiscard]] std::uint16_t font_weight() const { return font_weight_; }
  [[nodiscard]] bool selectable() const { return selectable_; }
  [[nodiscard]] const std::optional<std::string>& font_family() const { return font_family_; }
  [[nodiscard]] float letter_spacing() const { return letter_spacing_; }
  [[nodiscard]] const std::optional<render::display_list::TextAlign>& text_align() const { return text_align_; }
  [[nodiscard]] render::display_list::TextDecoration text_decoration() const { return text_decoration_; }
  [[nodiscard]] const std::optional<TextTransform>& text_transform() const { return text_transform_; }
  [[nodiscard]] const std::optional<core::TextShadow>& text_shadow() const { return text_shadow_; }
  void set_max_lines(std::optional<std::size_t> n);
  void set_alt_color(std::optional<core::Color> c);
  void set_font_weight(std::uint16_t w);
  void set_selectable(bool flag);
  void set_font_family(std::optional<std::string> family);
  void set_letter_spacing(float spacing);
  void set_text_align(std::optional<render::display_list::TextAlign> align);
  void set_text_decoration(render::display_list::TextDecoration decoration);
  void set_text_transform(std::optional<TextTransform> transform);
  void set_text_shadow(std::optional<core::TextShadow> shadow);
  // None of the above takes the text off its short path.
  [[nodiscard]] bool plain() const { return plain_; }

  // The room kept inside the bounds; the size of the box the text is drawn
  // in goes with it and with each layout.
  [[nodiscard]] const Edges& padding() const { return padding_; }
  void set_padding(const Edges& padding);
  // The width the last layout offered (infinite before the first).
  [[nodiscard]] float last_max_width() const { return last_max_width_; }

  // State read by tests and tools; the operations keep it consistent.
  // What an update compares comes first, beside the base's dirty word, so
  // a rebuild that repeats a text reads the element's first two lines.
  std::string text;
 private:
  std::optional<std::size_t> max_lines_;
 public:
  core::Color color{0, 0, 0, 1};
  std::shared_ptr<SharedSwitch> alt_switch;
 private:
  std::optional<core::Color> alt_color_;
  std::uint16_t font_weight_ = 400;  // 700 and above is bold
  bool selectable_ = false;
  bool plain_ = true;

 public:
  TextSelectionState selection;
  std::size_t cursor = 0;
  bool dragging = false;
  std::optional<std::chrono::steady_clock::time_point> last_click;
  std::uint8_t click_count = 0;
  core::Color selection_color{0.231f, 0.51f, 0.965f, 0.3f};
  float font_size = 16;

 private:
  // Next to the font size, which a plain text's drawing also reads: the
  // padding and the drawn box's size, worked out when the padding or the
  // layout changes rather than for every text drawn.
  Edges padding_;
  Size box_size_;
  float last_max_width_ = std::numeric_limits<float>::infinity();
  std::optional<std::string> font_family_;
  float letter_spacing_ = 0;

 public:
  LineHeight line_height;

 private:
  std::optional<render::display_list::TextAlign> text_align_;
  render::display_list::TextDecoration text_decoration_ = render::display_list::TextDecoration::None;
  std::optional<TextTransform> text_transform_;
  std::optional<core::TextShadow> text_shadow_;

 public:
  std::size_t last_line_count = 0;  // lines the last layout made room for
  std::shared_ptr<TextMeasure> text_measure;

 private:
  [[nodiscard]] TextFont font() const;
  [[nodiscard]] float measure(std::string_view run, std::size_t max_chars) const;
  [[nodiscard]] std::size_t wrapped_lines(std::string_view piece, float width) const;
  // Works plain() out again from what decides it.
  void refresh_plain();
  // Works the drawn box's size out again from what decides it.
  void refresh_box();
  // The width the text wraps at when drawn: what the last layout offered,
  // or a wide line when it offered no limit.
  [[nodiscard]] float wrap_width() const;
  // A left press (or a quick second one sent as DoubleClick) at x.
  void press(float x, bool double_click);

  Clock clock_;
};

class Center final : public Widget {
 public:
  Center() = default;

  // Replaces any earlier child.
  template <class W>
  requires std::derived_from<std::remove_cvref_t<W>, Widget>
  Center child(W&& widget) && {
    child_widget = std::make_unique<std::remove_cvref_t<W>>(std::forward<W>(widget));
    return std::move(*this);
  }

  std::unique_ptr<Element> create_element() const override;
  bool can_update(const Element& element) const override;
  void mount(ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  std::unique_ptr<Widget> child_widget;
};

// Takes the whole space offered and draws nothing; only its child is hit.
class CenterElement final : public BasicElement {
 public:
  void update(const Widget& widget, UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  bool passthrough_hit_test() const override { return true; }
  void apply_computed_style(const zss::ComputedStyle& /*style*/) override {}
  std::string_view element_type_name() const override { return "Center"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override { return std::nullopt; }
  bool reports_layout_bit() const override { return true; }
};

}  // namespace lumbra2::widget
