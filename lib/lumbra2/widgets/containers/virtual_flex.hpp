#pragma once
// VirtualFlex: a long list or grid of items that builds widgets only for
// the rows near the visible window; two spacers stand for the rest. Row
// heights are learned from what was measured. VirtualSpacer is the empty
// fixed-height stand-in.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/scrollbar.hpp"

namespace lumbra2::widgets::containers {

// Makes the widget of one item.
using ItemBuilder = std::function<std::unique_ptr<Widget>(std::size_t)>;

// The column rule: a fixed count, or as many of at least `min_item_width`
// as fit.
struct VirtualMode {
  enum class Kind : std::uint32_t { Fixed, Fit };
  Kind kind = Kind::Fixed;
  float min_item_width = 0;
  friend bool operator==(const VirtualMode&, const VirtualMode&) = default;
};

class VirtualFlex final : public Widget {
 public:
  struct Props {
    VirtualMode mode;
    std::shared_ptr<const ItemBuilder> builder;
    std::uint64_t columns = 1;
    std::uint64_t item_count = 0;
    float gap = 0;           // between rows and between columns
    float row_height = 200;  // first estimate, without the gap
    zss::ScrollbarPolicy policy = zss::ScrollbarPolicy::Auto;
  };

  // As many columns as fit, each at least max(50, min_item_width) wide.
  [[nodiscard]] static VirtualFlex flex(float min_item_width, std::uint64_t item_count, ItemBuilder builder);
  // A fixed column count, at least 1.
  [[nodiscard]] static VirtualFlex grid_with_builder_arc(std::uint64_t columns, std::uint64_t item_count,
                                                         std::shared_ptr<const ItemBuilder> builder);

  VirtualFlex gap(float gap) &&;
  VirtualFlex row_height(float height) &&;
  VirtualFlex policy(zss::ScrollbarPolicy policy) &&;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class VirtualFlexElement final : public WidgetElement {
 public:
  explicit VirtualFlexElement(const VirtualFlex& flex);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override;
  void set_viewport_size(float width, float height) override;
  // Learns the row height from the built rows.
  void set_content_size(float width, float height) override;
  widget::Point scroll_offset() const override { return {0, offset}; }
  bool is_scroll_container() const override { return true; }
  bool manages_own_children() const override { return true; }
  bool needs_rebuild() const override;
  std::vector<std::unique_ptr<Widget>> build_children() override;
  void clear_rebuild() override;
  bool intercepts_child_events() const override { return dragging || hover_thumb; }
  bool needs_repaint() const override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  bool ensure_visible(const Rect& area) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  void apply_transition_styles(const zss::ComputedStyle& /*base*/, const zss::ComputedStyle* /*hover*/,
                               const zss::ComputedStyle* /*active*/, const zss::ComputedStyle* /*focus*/,
                               const zss::ComputedStyle* /*selected*/, const zss::ComputedStyle* /*checked*/) override {}
  std::string_view element_type_name() const override { return "VirtualFlex"; }

  // Rows to build: first and one past the last.
  struct RowSpan {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
  };
  [[nodiscard]] float visible_height() const;
  [[nodiscard]] bool bar_takes_room() const;
  [[nodiscard]] std::uint64_t effective_columns() const;
  [[nodiscard]] std::uint64_t rows() const;
  [[nodiscard]] float total_height() const;
  [[nodiscard]] float max_offset() const;
  [[nodiscard]] RowSpan rows_to_build() const;
  // The thumb that reacts to the pointer and is drawn.
  [[nodiscard]] Rect thumb() const;

  std::optional<std::uint64_t> active_touch;
  VirtualFlex::Props props;
  std::uint64_t first_row = 0;
  std::uint64_t end_row = 0;
  std::uint64_t built_columns = 0;
  widget::LayoutHint::Insets padding;
  std::optional<core::Color> background;
  std::optional<widget::Point> last_touch;
  float row_height = 200;  // learned
  float offset = 0;
  float velocity = 0;
  zss::BarFade fade;
  float scrollbar_width = 8;
  float top_spacer = 0;
  float bottom_spacer = 0;
  float viewport_height = 0;  // 0: not reported
  bool momentum = false;
  bool dragging = false;
  bool hover_thumb = false;
  bool hover_scrollbar = false;
  bool rebuild = true;

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] std::uint64_t columns_for(float room) const;
  [[nodiscard]] float total_for(std::uint64_t columns) const;
  EventResult key(::lumbra2::input::Key key, EventContext& ctx);
  void moved(EventContext& ctx);
};

class VirtualSpacer final : public Widget {
 public:
  explicit VirtualSpacer(float height) : height(height) {}

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  float height;
};

class VirtualSpacerElement final : public ElementCore {
 public:
  explicit VirtualSpacerElement(float height) : height(height) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The maximum width when finite, else 0; its own height.
  Size layout(const layout::Constraints& constraints) override;
  void set_classes(std::vector<std::string> /*classes*/) override {}
  std::vector<std::string> get_classes() const override { return {}; }
  void apply_computed_style(const zss::ComputedStyle& /*style*/) override {}
  std::string_view element_type_name() const override { return "VirtualSpacer"; }

  float height;
};

}  // namespace lumbra2::widgets::containers
