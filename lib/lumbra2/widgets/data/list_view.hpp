#pragma once
// ListView: a vertical list of equal-height rows with hover, click
// selection, striping and separators; rows are built in (icon, title,
// secondary line, trailing text) or made by the caller, items are held or
// fetched on demand around the visible rows, and a callback fires when the
// user scrolls to the top. Mouse and wheel only: the list takes no keys.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"
#include "lumbra2/zss/scrollbar.hpp"

namespace lumbra2::widgets::data {

struct ListItem {
  // Only the title; enabled.
  explicit ListItem(std::string title) : title(std::move(title)) {}

  ListItem with_secondary(std::string text) && {
    secondary = std::move(text);
    return std::move(*this);
  }
  ListItem with_icon(std::string glyph) && {
    icon = std::move(glyph);
    return std::move(*this);
  }

  std::string title;
  std::optional<std::string> secondary;
  std::optional<std::string> icon;  // a glyph text of the icon font
  std::optional<std::string> trailing;
  bool disabled = false;
};

using ListItemProvider = std::function<ListItem(std::size_t)>;

struct ListItemSource {
  struct Static {
    std::vector<ListItem> items;
  };
  // Entries are fetched on demand; the provider is shared, never changed.
  struct Virtual {
    std::size_t count = 0;
    std::shared_ptr<const ListItemProvider> provider;
  };
  std::variant<Static, Virtual> source;

  [[nodiscard]] std::size_t count() const;
  [[nodiscard]] const Virtual* virtual_source() const { return std::get_if<Virtual>(&source); }
};

enum class ListSelectionMode : std::uint8_t { None, Single, Multiple };

// (index, entry, selected, hovered) -> the row's widget.
using ListItemWidget = std::function<std::unique_ptr<Widget>(std::size_t, const ListItem&, bool, bool)>;

class ListView final : public Widget {
 public:
  struct Props {
    ListItemSource items;
    std::optional<signal::RwSignal<std::size_t>> selected_signal;
    std::vector<std::size_t> selected;
    std::vector<std::string> classes;
    std::optional<zss::Dimension> width;  // absent: automatic
    std::optional<zss::Dimension> height;
    std::size_t overscan = 5;
    std::optional<SharedCallback<std::size_t>> on_select;
    std::shared_ptr<const ListItemWidget> item_widget;
    std::size_t index_offset = 0;
    std::optional<SharedCallback<>> on_reach_top;
    float item_height = 40;
    float reach_top_threshold = 0;
    ListSelectionMode selection_mode = ListSelectionMode::Single;
  };

  // A held list: no signal, nothing selected, automatic size, overscan 5,
  // single selection, rows 40 px high.
  explicit ListView(std::vector<ListItem> items) { props.items.source = ListItemSource::Static{std::move(items)}; }
  [[nodiscard]] static ListView virtual_new(std::size_t count, std::shared_ptr<const ListItemProvider> provider);
  [[nodiscard]] static ListView virtual_new(std::size_t count, ListItemProvider provider);

  ListView selected(std::vector<std::size_t> indices) && { return set(&Props::selected, std::move(indices)); }
  ListView item_widget(ListItemWidget f) && {
    return set(&Props::item_widget, std::make_shared<const ListItemWidget>(std::move(f)));
  }
  // A negative or NaN threshold is 0.
  template <class F>
  ListView on_reach_top(float threshold, F f) && {
    props.reach_top_threshold = threshold > 0 ? threshold : 0;
    props.on_reach_top.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  ListView on_select(F f) && {
    props.on_select.emplace(std::move(f));
    return std::move(*this);
  }
  ListView item_height(float height) && { return set(&Props::item_height, height); }
  ListView overscan(std::size_t rows) && { return set(&Props::overscan, rows); }
  ListView width(std::optional<zss::Dimension> width) && { return set(&Props::width, width); }
  ListView height(std::optional<zss::Dimension> height) && { return set(&Props::height, height); }
  ListView selected_signal(signal::RwSignal<std::size_t> signal) && {
    return set(&Props::selected_signal, std::optional(signal));
  }
  ListView index_offset(std::size_t offset) && { return set(&Props::index_offset, offset); }
  ListView selection_mode(ListSelectionMode mode) && { return set(&Props::selection_mode, mode); }
  ListView class_(std::string_view names) && {
    widget::append_classes(props.classes, names);
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  std::vector<std::string> widget_classes() const override { return props.classes; }

  Props props;

 private:
  ListView() = default;
  template <class T, class V>
  ListView set(T Props::*field, V value) {
    props.*field = std::move(value);
    return std::move(*this);
  }
};

// Start and one past the end of a run of indices.
struct IndexRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// The rows near the viewport: the visible ones [first, last) and, with
// the overscan, the band that is fetched and drawn.
struct RowBand {
  std::size_t first = 0;
  std::size_t last = 0;
  IndexRange band;
};

class ListViewElement final : public WidgetElement {
 public:
  explicit ListViewElement(const ListView& view);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  widget::LayoutHint layout_hint() const override;
  void apply_transition_styles(const zss::ComputedStyle& /*base*/, const zss::ComputedStyle* /*hover*/,
                               const zss::ComputedStyle* /*active*/, const zss::ComputedStyle* /*focus*/,
                               const zss::ComputedStyle* /*selected*/, const zss::ComputedStyle* /*checked*/) override {}
  void set_content_size(float width, float height) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  widget::Point scroll_offset() const override { return {0, has_item_widget ? scroll_y : 0}; }
  bool manages_own_children() const override { return has_item_widget; }
  bool needs_rebuild() const override { return rebuild_pending && has_item_widget; }
  void clear_rebuild() override { rebuild_pending = false; }
  std::vector<std::unique_ptr<Widget>> build_children() override;
  std::string_view element_type_name() const override { return "ListView"; }

  [[nodiscard]] std::size_t count() const { return items.count(); }
  [[nodiscard]] float total_height() const;
  [[nodiscard]] float max_scroll() const;
  [[nodiscard]] RowBand row_band() const;
  [[nodiscard]] std::vector<std::size_t> effective_selected() const;
  // The held entry, or the cached one of a virtual source.
  [[nodiscard]] const ListItem* lookup(std::size_t index) const;
  [[nodiscard]] bool is_item_disabled(std::size_t index) const;
  // Fetches the band's missing entries of a virtual source.
  void ensure_cached_for_viewport();
  struct ScrollbarRects {
    Rect track;
    Rect thumb;
  };
  [[nodiscard]] std::optional<ScrollbarRects> scrollbar_rects() const;
  void check_reach_top();
  void draw_scrollbar(render::DisplayList& list) const;

  ListItemSource items;
  std::optional<std::size_t> hovered;  // the row under the pointer
  std::optional<signal::RwSignal<std::size_t>> selected_signal;
  std::vector<std::size_t> selected;
  std::optional<zss::Dimension> width;
  std::optional<zss::Dimension> height;
  std::unordered_map<std::size_t, ListItem> item_cache;
  std::size_t overscan = 5;
  std::optional<SharedCallback<std::size_t>> on_select;
  std::shared_ptr<const ListItemWidget> item_widget;
  std::size_t index_offset = 0;
  std::optional<SharedCallback<>> on_reach_top;
  float item_height = 40;
  float reach_top_threshold = 0;
  ListSelectionMode selection_mode = ListSelectionMode::Single;
  IndexRange cached_range;
  zss::ScrollbarState scrollbar;
  float scroll_y = 0;
  float drag_grab_offset = 0;
  float content_height = 0;
  bool scrollbar_dragging = false;
  bool scrollbar_hovered = false;
  bool has_item_widget = false;
  bool rebuild_pending = false;
  bool reach_top_armed = true;

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] bool rows_valid() const { return item_height > 0; }
  [[nodiscard]] std::optional<std::size_t> row_at(float y) const;
  void draw_frame(render::DisplayList& list) const;
  void draw_border(render::DisplayList& list) const;
  void draw_rows(render::DisplayList& list) const;
  // The list's own scroll moved to `offset`: fetch, check the top.
  bool scroll_to(float offset);
};

}  // namespace lumbra2::widgets::data
