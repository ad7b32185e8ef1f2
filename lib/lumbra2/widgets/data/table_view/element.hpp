#pragma once
// The table's retained element: its copy of the builder's data, the column
// widths, the virtual rows' cache, the cell widgets of component mode, the
// interaction state (interaction.cpp) and the drawing (drawing.cpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumbra2/widgets/data/table_view.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/scrollbar.hpp"

namespace lumbra2::widgets::data::table_view {

using widget::Point;

// Row arithmetic that saturates at 0 and at the largest index.
[[nodiscard]] inline std::size_t to_row(double value) {
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(value);
}
[[nodiscard]] inline std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}
[[nodiscard]] inline std::size_t saturating_sub(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

// Rows [start, end).
struct RowRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

struct ResizeDrag {
  std::size_t column = 0;
  float start_x = 0;
  float start_width = 0;
};

struct CellPos {
  std::size_t row = 0;
  std::size_t column = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

struct Edit {
  std::string old_text;
  std::string buffer;
  std::size_t row = 0;
  std::size_t column = 0;
};

struct ScrollbarFade {
  float opacity = 0;
  float idle_time = 0;
  bool hovered = false;
  bool dragging = false;
};

struct ScrollbarRects {
  Rect track;
  Rect thumb;
};

class TableViewElement final : public WidgetElement {
 public:
  explicit TableViewElement(const TableView& view);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  // Only while an edit is open, so that Tab reaches the edit instead of
  // moving the window's focus.
  bool consumes_tab_key() const override { return edit.has_value(); }
  widget::LayoutHint layout_hint() const override;
  void apply_computed_style(const zss::ComputedStyle& style) override;
  std::string_view element_type_name() const override { return "TableView"; }
  void set_content_size(float width, float height) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  widget::Point scroll_offset() const override;
  bool manages_own_children() const override { return component_mode; }
  bool needs_rebuild() const override { return component_mode && rebuild_pending; }
  std::vector<std::unique_ptr<Widget>> build_children() override;
  void clear_rebuild() override;
  void set_row_bounds(std::vector<std::pair<float, float>> rows) override { row_bounds = std::move(rows); }
  Element* as_any_mut() override { return this; }

  // --- Model, columns and row cache --------------------------------------------
  [[nodiscard]] std::size_t row_count() const { return rows.count(); }
  // Height minus header, not below 0.
  [[nodiscard]] float body_height() const;
  // The child rows' measured height in component mode, else rows × row height.
  [[nodiscard]] float content_height_for_scroll() const;
  [[nodiscard]] float max_scroll() const;
  // Rows are fetched, drawn and hit only with a positive row height.
  [[nodiscard]] bool rows_usable() const { return row_height > 0; }
  // The cell texts of a listed or cached row; null for any other.
  [[nodiscard]] const CellTexts* row_texts(std::size_t row) const;
  // The text of one cell, empty when missing.
  [[nodiscard]] std::string cell_text(std::size_t row, std::size_t column) const;

  void compute_column_widths(float available);
  // True when the source was called.
  bool ensure_cached_for_viewport();
  [[nodiscard]] std::optional<std::size_t> row_at_y(float y) const;
  [[nodiscard]] RowRange component_row_range() const;
  void check_comp_rebuild();
  // The column whose [left, right) border pair holds x.
  [[nodiscard]] std::optional<std::size_t> column_at_x(float x) const;

  // --- Interaction and editing (interaction.cpp) -------------------------------
  void set_scroll_offset(float offset);
  void move_cursor(std::size_t row, std::size_t column);
  void begin_edit(std::size_t row, std::size_t column);
  void commit_edit();

  // --- Drawing (drawing.cpp) ---------------------------------------------------
  [[nodiscard]] std::optional<ScrollbarRects> scrollbar_rects() const;
  void draw_scrollbar(render::DisplayList& list) const;
  [[nodiscard]] zss::ScrollbarPolicy scrollbar_policy() const;

  // The builder's data.
  TableRows rows;
  std::vector<TableColumn> columns;
  std::vector<std::size_t> selected_rows;
  std::optional<SharedCallback<std::size_t, SortDirection>> on_sort;
  std::optional<SharedCallback<std::size_t>> on_row_click;
  std::optional<SharedCallback<std::size_t, float>> on_column_resize;
  std::optional<SharedCallback<std::size_t, std::size_t>> on_cell_select;
  std::optional<SharedCallback<std::size_t, std::size_t, std::string, std::string>> on_cell_edit;
  SharedCellPtr<float> scroll_state;
  SharedCellPtr<std::vector<std::optional<float>>> shared_width_overrides;
  float row_height = 40;
  float header_height = 44;
  std::size_t overscan = 5;
  std::optional<zss::Dimension> width;
  std::optional<zss::Dimension> height;
  bool sortable = false;
  bool striped = true;
  bool keyboard_navigation = false;
  bool editable = false;

  // Geometry.
  std::vector<float> column_widths;
  std::vector<std::optional<float>> width_overrides;
  std::vector<std::optional<zss::Dimension>> col_width_specs;
  std::vector<std::optional<zss::Dimension>> col_min_specs;
  std::vector<std::optional<zss::Dimension>> col_max_specs;

  // Scrolling.
  float scroll_y = 0;
  float content_height = 0;

  // Virtual rows.
  std::unordered_map<std::size_t, CellTexts> row_cache;
  RowRange cached_band;

  // Component mode.
  bool component_mode = false;
  bool rebuild_pending = false;
  RowRange built_range;
  std::vector<std::pair<float, float>> row_bounds;
  bool styled_once = false;

  // Interaction (`focused` is the element's own flag).
  std::optional<std::size_t> sort_column;
  SortDirection sort_direction = SortDirection::None;
  std::optional<std::size_t> hover_row;
  std::optional<ResizeDrag> resize_drag;
  std::optional<CellPos> cursor;
  std::optional<Edit> edit;
  bool scrollbar_dragging = false;
  bool scrollbar_hovered = false;
  float drag_grab_offset = 0;
  ScrollbarFade scrollbar_fade;

  // Style values.
  float header_font_size = 12;
  float header_padding = 12;
  float cell_font_size = 13;
  float cell_padding = 12;
  float cell_min_width = 50;
  float cell_max_width = std::numeric_limits<float>::infinity();
  float grid_alpha = 0.4f;
  std::optional<core::Color> header_bg;
  std::optional<core::Color> header_color;
  std::optional<core::Color> row_hover_bg;
  std::optional<core::Color> row_selected_bg;
  std::optional<core::Color> row_striped_bg;
  std::array<float, 4> row_padding{0, 0, 0, 0};  // left, top, right, bottom

 private:
  // After every change of scroll_y: the range check or the row fetch.
  void scrolled();
  void take_style_options(const TableView::Props& props);
  void draw_common(render::DisplayList& list) const;
  void draw_text_rows(render::DisplayList& list) const;
  void draw_row_decor(render::DisplayList& list, std::size_t row, float top, float height) const;
  void finish_drawing(render::DisplayList& list) const;

  EventResult mouse_move(Point p, EventContext& ctx);
  EventResult mouse_down(Point p, EventContext& ctx);
  EventResult mouse_up(EventContext& ctx);
  EventResult wheel(float delta, Point p, EventContext& ctx);
  EventResult key_down(::lumbra2::input::Key key, EventContext& ctx);
  EventResult char_input(char32_t ch, EventContext& ctx);
  EventResult double_click(Point p, EventContext& ctx);
  // The first resizable border within 4 px of x, header band only.
  [[nodiscard]] std::optional<std::size_t> border_near(float x) const;
  void write_shared_overrides();
  // Leaves no row and not the scrollbar hovered, repainting when either was.
  void clear_hover(EventContext& ctx);
};

}  // namespace lumbra2::widgets::data::table_view
