/*
 * Holds the state of a table and computes its column widths, row ranges, hit tests and, in
 * component mode, its row widgets. A table is in component mode as soon as one column has a cell
 * builder; otherwise build_children() returns nothing. The constructor and update() copy the
 * widget's settings in, layout() sets the bounds, and widths and row ranges follow from these and
 * scroll_y. In component mode rebuild_pending asks for new rows, build_children() makes them for
 * component_row_range(), and clear_rebuild() records that range in built_range for later
 * comparison.
 */
#include "lumbra2/widgets/data/table_view/element.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/row.hpp"

namespace lumbra2::widgets::data::table_view {
namespace {

// An absent extent takes all that is available, which may be infinite. A given one is capped
// there, so 150 percent of 400 is 400, and a percent of an infinite space is 0.
float resolve_extent(const std::optional<zss::Dimension>& dim, float available) {
  if (!dim) return available;
  if (dim->unit == zss::Dimension::Unit::Px) return std::isnan(dim->value) ? available : std::min(available, dim->value);
  return std::isfinite(available) ? std::min(available, dim->value * available / 100) : 0;
}

// A percent of A counts 0 when A is not finite.
float spec_px(const zss::Dimension& spec, float available) {
  if (spec.unit == zss::Dimension::Unit::Px) return spec.value;
  return std::isfinite(available) ? spec.value * available / 100 : 0;
}

// An 8-bit sRGB style colour from a linear one.
zss::StyleValue srgb_style(const core::Color& c) {
  const auto encode = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // The sRGB transfer curve, with its straight part near black: linear 0.5 becomes about 0.735,
    // stored as 188. Clamping first keeps the cast within 0 to 255. Alpha is not gamma encoded, so
    // below it is only scaled.
    const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(s * 255));
  };
  const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
  return {zss::Color{encode(c.r), encode(c.g), encode(c.b), alpha}};
}

// Cell content sits in a vertical Column, whose cross axis is the horizontal one.
layout::CrossAxisAlignment cross_of(CellAlign align) {
  switch (align) {
    case CellAlign::Center: return layout::CrossAxisAlignment::Center;
    case CellAlign::Right: return layout::CrossAxisAlignment::End;
    case CellAlign::Left: break;
  }
  return layout::CrossAxisAlignment::Start;
}

bool same_static_rows(const std::vector<CellTexts>& a, const std::vector<CellTexts>& b) { return a == b; }

// Takes up the height of rows that are not built, so the built ones keep roughly their place in
// the scrolled content.
std::unique_ptr<Widget> spacer(float height) {
  return std::make_unique<widget::StyledWidget<containers::DecoratedBox>>(
      widget::styled(containers::DecoratedBox()).style("height", height));
}

}  // namespace

TableViewElement::TableViewElement(const TableView& view) {
  const TableView::Props& p = view.props;
  rows = p.rows;
  columns = p.columns;
  selected_rows = p.selected_rows;
  on_sort = p.on_sort;
  on_row_click = p.on_row_click;
  on_column_resize = p.on_column_resize;
  on_cell_select = p.on_cell_select;
  on_cell_edit = p.on_cell_edit;
  scroll_state = p.scroll_state;
  shared_width_overrides = p.width_overrides;
  sortable = p.sortable;
  striped = p.striped;
  keyboard_navigation = p.keyboard_navigation;
  editable = p.editable;
  row_height = p.row_height;
  header_height = p.header_height;
  overscan = p.overscan;
  width = p.width;
  height = p.height;

  // The shared position is copied under its lock, and a poisoned one is ignored. The two locks
  // here are taken one after the other, never together.
  if (scroll_state) {
    std::lock_guard lock(scroll_state->mutex);
    if (!scroll_state->poisoned) scroll_y = scroll_state->value;
  }
  width_overrides.assign(columns.size(), std::nullopt);
  if (shared_width_overrides) {
    std::lock_guard lock(shared_width_overrides->mutex);
    // This list may differ in length from columns; compute_column_widths() resizes it before use.
    if (!shared_width_overrides->poisoned) width_overrides = shared_width_overrides->value;
  }
  take_style_options(p);
  component_mode = std::ranges::any_of(columns, [](const TableColumn& c) { return c.props.cell_builder != nullptr; });
  rebuild_pending = component_mode;
}

// An option that was not given leaves the current value alone, be it a default or one set by a
// style. A given one wins again on each update().
void TableViewElement::take_style_options(const TableView::Props& p) {
  if (p.header_font_size) header_font_size = *p.header_font_size;
  if (p.cell_font_size) cell_font_size = *p.cell_font_size;
  if (p.cell_padding) cell_padding = *p.cell_padding;
  if (p.cell_min_width) cell_min_width = *p.cell_min_width;
  if (p.cell_max_width) cell_max_width = *p.cell_max_width;
  if (p.header_bg) header_bg = p.header_bg;
  if (p.header_color) header_color = p.header_color;
  if (p.row_hover_bg) row_hover_bg = p.row_hover_bg;
  if (p.row_selected_bg) row_selected_bg = p.row_selected_bg;
  if (p.row_padding) row_padding = *p.row_padding;
}

float TableViewElement::body_height() const { return std::max(bounds_.height - header_height, 0.0f); }

// Component rows can differ in height, so their measured total is used once there is one.
// Otherwise the total is computed: 100 rows of 40 give 4000.
float TableViewElement::content_height_for_scroll() const {
  if (component_mode && content_height > 0) return content_height;
  if (!rows_usable()) return 0;
  return static_cast<float>(row_count()) * row_height;
}

float TableViewElement::max_scroll() const {
  return std::max(content_height_for_scroll() - (bounds_.height - header_height), 0.0f);
}

// Points into the static rows or the row cache, so use the result before either changes. Null
// means out of range or, for virtual rows, not in the cache; nothing is fetched here.
const CellTexts* TableViewElement::row_texts(std::size_t row) const {
  if (const auto* s = std::get_if<TableRows::Static>(&rows.value)) {
    return row < s->rows.size() ? &s->rows[row] : nullptr;
  }
  const auto it = row_cache.find(row);
  return it == row_cache.end() ? nullptr : &it->second;
}

std::string TableViewElement::cell_text(std::size_t row, std::size_t column) const {
  const CellTexts* texts = row_texts(row);
  return texts && column < texts->size() ? (*texts)[column] : std::string();
}

void TableViewElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const TableView* view = widget::downcast_widget<TableView>(widget);
  if (!view) return;
  const TableView::Props& p = view->props;
  columns = p.columns;

  bool rows_changed = false;
  // The band must be reset with the rows: an old one could make ensure_cached_for_viewport()
  // return early on an empty cache.
  const auto clear_cache = [&] {
    row_cache.clear();
    cached_band = {};
    rows_changed = true;
  };
  if (const auto* fresh = std::get_if<TableRows::Virtual>(&p.rows.value)) {
    const auto* old = std::get_if<TableRows::Virtual>(&rows.value);
    // Another source of the same length has other rows behind the same
    // indices: what was fetched from the old one must not show.
    if (fresh->row_count != row_count() || !old || old->row_source != fresh->row_source) clear_cache();
    rows = p.rows;
  } else {
    const auto& fresh_rows = std::get<TableRows::Static>(p.rows.value).rows;
    const auto* old = std::get_if<TableRows::Static>(&rows.value);
    if (!old || !same_static_rows(old->rows, fresh_rows)) {
      rows = p.rows;
      clear_cache();
    }
  }

  sortable = p.sortable;
  row_height = p.row_height;
  header_height = p.header_height;
  striped = p.striped;
  overscan = p.overscan;
  on_sort = p.on_sort;
  on_row_click = p.on_row_click;
  // The rebuilt page's closures hold its current state; the old ones would
  // act on stale data.
  on_column_resize = p.on_column_resize;
  on_cell_select = p.on_cell_select;
  on_cell_edit = p.on_cell_edit;
  selected_rows = p.selected_rows;
  width = p.width;
  height = p.height;

  const bool was_component = component_mode;
  component_mode = std::ranges::any_of(columns, [](const TableColumn& c) { return c.props.cell_builder != nullptr; });
  // A table that has just switched to component mode has no row widgets yet, so it needs a build
  // even when its rows are the same.
  if (component_mode && (rows_changed || !was_component)) rebuild_pending = true;
  take_style_options(p);

  compute_column_widths(bounds_.width);
  // The call stands first because text tables need its fetching too; with the operands swapped it
  // would be skipped for them.
  if (ensure_cached_for_viewport() && component_mode) rebuild_pending = true;
  mark_dirty(widget::kDirtyAll);
}

Size TableViewElement::layout(const layout::Constraints& constraints) {
  const float w = resolve_extent(width, constraints.max_width);
  float h = resolve_extent(height, constraints.max_height);
  // Reached when neither the widget nor the parent limits the height; the row ranges need a finite
  // body.
  if (std::isinf(h)) h = 300;
  bounds_.x = 0;
  bounds_.y = 0;
  bounds_.width = w;
  bounds_.height = h;

  // Kept to detect a change: the row widgets carry their column widths as styles, so new widths
  // need new widgets.
  const std::vector<float> before = column_widths;
  compute_column_widths(w);
  if (!component_mode) {
    (void)ensure_cached_for_viewport();
  } else {
    bool changed = before.size() != column_widths.size();
    for (std::size_t i = 0; !changed && i < before.size(); ++i) {
      changed = !(before[i] == column_widths[i]);
    }
    if (changed) rebuild_pending = true;
    if (ensure_cached_for_viewport()) rebuild_pending = true;
    // The first build guessed the rows before the body was measured.
    check_comp_rebuild();
  }
  return {w, h};
}

// A column's width comes from its override, else its style spec, else the builder's fixed or flex
// width. The first pass sums the fixed parts and the flex weights, the second shares out the rest:
// in 300, beside a fixed 100, flex columns of 1 and 3 get 50 and 150 of the remaining 200. Limits
// apply after the split and the difference is not shared out again, so the sum can differ from the
// available width.
void TableViewElement::compute_column_widths(float available) {
  const std::size_t n = columns.size();
  width_overrides.resize(n);
  const auto spec_at = [](const std::vector<std::optional<zss::Dimension>>& specs,
                          std::size_t i) -> std::optional<zss::Dimension> {
    return i < specs.size() ? specs[i] : std::nullopt;
  };

  float fixed = 0;
  float flex = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnWidth& cw = columns[i].props.width;
    if (width_overrides[i]) {
      fixed += *width_overrides[i];
    } else if (const auto spec = spec_at(col_width_specs, i)) {
      fixed += spec_px(*spec, available);
    } else if (cw.kind == ColumnWidth::Kind::Fixed) {
      fixed += cw.value;
    } else {
      flex += cw.value;
    }
  }
  const float remaining = std::max(available - fixed, 0.0f);

  std::vector<float> widths(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TableColumn::Props& c = columns[i].props;
    float base;
    if (width_overrides[i]) {
      base = *width_overrides[i];
    } else if (const auto spec = spec_at(col_width_specs, i)) {
      base = spec_px(*spec, available);
    } else if (c.width.kind == ColumnWidth::Kind::Fixed) {
      base = std::max(c.width.value, c.min_width);
    } else {
      // When the flex weights sum to 0 the division is avoided and the column gets the whole
      // remainder.
      base = std::max(flex > 0 ? c.width.value * remaining / flex : remaining, c.min_width);
    }
    const auto min_spec = spec_at(col_min_specs, i);
    const auto max_spec = spec_at(col_max_specs, i);
    // A style limit replaces the table-wide cell limit; the column's own limit still applies.
    const float lo = std::max(c.min_width, min_spec ? spec_px(*min_spec, available) : cell_min_width);
    float hi = std::min(c.max_width, max_spec ? spec_px(*max_spec, available) : cell_max_width);
    // If the limits conflict the maximum wins: a minimum of 120 and a maximum of 80 give 80.
    const float floor = lo > hi ? hi : lo;
    widths[i] = std::min(std::max(base, floor), hi);
  }
  column_widths = std::move(widths);
}

// Does nothing for static rows. The result is true only when at least one row was fetched.
bool TableViewElement::ensure_cached_for_viewport() {
  const auto* source = std::get_if<TableRows::Virtual>(&rows.value);
  if (!source || !rows_usable()) return false;
  const std::size_t n = source->row_count;
  const std::size_t v = overscan;
  const std::size_t v2 = saturating_add(v, v);
  const float b = body_height();
  // The range on screen is half-open, hence the 1 added to last. At scroll_y 400, with rows of 40,
  // a body of 400 and an overscan of 5, first is 10, last is 21 and fetch is [5, 26).
  const std::size_t first = to_row(std::floor(scroll_y / row_height));
  const std::size_t last = std::min(n, saturating_add(to_row(std::floor((b + scroll_y) / row_height)), 1));
  RowRange fetch{saturating_sub(first, v), std::min(n, saturating_add(last, v))};
  // A scroll position far past the last row would put the start beyond the end; this makes the
  // range empty instead.
  fetch.start = std::min(fetch.start, fetch.end);
  if (fetch.start >= cached_band.start && fetch.end <= cached_band.end) return false;

  RowRange band{saturating_sub(first, v2), std::min(n, saturating_add(last, v2))};
  band.start = std::min(band.start, band.end);
  std::erase_if(row_cache, [&](const auto& entry) { return entry.first < band.start || entry.first >= band.end; });
  bool fetched = false;
  for (std::size_t r = fetch.start; r < fetch.end; ++r) {
    if (row_cache.contains(r)) continue;
    row_cache.emplace(r, (*source->row_source)(r));
    fetched = true;
  }
  cached_band = band;
  return fetched;
}

std::optional<std::size_t> TableViewElement::row_at_y(float y) const {
  const float body_top = bounds_.y + header_height;
  // The negated test also refuses a NaN y.
  if (!(y >= body_top) || y > bounds_.y + bounds_.height) return std::nullopt;
  const float c = y - body_top + scroll_y;
  const std::size_t n = row_count();
  if (component_mode && !row_bounds.empty()) {
    // A leading spacer takes the first bounds entry, so the first built row is then at index 1.
    // Counting against built leaves out the trailing spacer as well.
    const std::size_t skip = built_range.start > 0 ? 1 : 0;
    const std::size_t built = built_range.end - std::min(built_range.start, built_range.end);
    for (std::size_t i = skip; i < row_bounds.size() && i - skip < built; ++i) {
      // Bounds are unscrolled and include the header, so this brings them into the same content
      // space as c.
      const float top = row_bounds[i].first - body_top;
      if (c >= top && c < top + row_bounds[i].second) {
        const std::size_t row = built_range.start + (i - skip);
        return row < n ? std::optional(row) : std::nullopt;
      }
    }
    return std::nullopt;
  }
  float h = row_height;
  // Without bounds an average height has to do: 1500 of content over 50 rows gives 30.
  if (component_mode && content_height > 0 && n > 0) h = content_height / static_cast<float>(n);
  if (!(h > 0)) return std::nullopt;
  const std::size_t row = to_row(std::floor(c / h));
  return row < n ? std::optional(row) : std::nullopt;
}

// An x on a shared edge belongs to the column on its right: with widths 100 and 200 from x 0, 100
// is in column 1 and 300 in none.
std::optional<std::size_t> TableViewElement::column_at_x(float x) const {
  float left = bounds_.x;
  for (std::size_t i = 0; i < column_widths.size(); ++i) {
    const float right = left + column_widths[i];
    if (x >= left && x < right) return i;
    left = right;
  }
  return std::nullopt;
}

RowRange TableViewElement::component_row_range() const {
  const std::size_t n = row_count();
  if (n == 0) return {};
  const std::size_t v = overscan;
  const float body = bounds_.height - header_height;
  if (!(body > 0)) {
    // Without a body height the first build guesses twice the overscan plus 10 rows. Later calls
    // keep the built range, cut to the current row count.
    if (built_range == RowRange{}) return {0, std::min(saturating_add(saturating_add(v, v), 10), n)};
    return {std::min(built_range.start, std::min(built_range.end, n)), std::min(built_range.end, n)};
  }
  const float r = content_height > 0 && !row_bounds.empty() ? content_height / static_cast<float>(n) : row_height;
  if (!(r > 0)) return {};
  const std::size_t first = to_row(std::floor(scroll_y / r));
  const std::size_t shown = to_row(std::floor(body / r));
  // The 2 allows for rows cut off at the top and bottom edges. With 50 rows of 40, scroll_y 400, a
  // body of 400 and an overscan of 5, the end is 10 + 10 + 2 + 5 = 27 and the range is [5, 27).
  const std::size_t end = std::min(n, saturating_add(std::min(n, saturating_add(saturating_add(first, shown), 2)), v));
  return {std::min(saturating_sub(first, v), end), end};
}

void TableViewElement::check_comp_rebuild() {
  if (component_row_range() != built_range) rebuild_pending = true;
}

// Returns a single Column holding a spacer for the rows above, the built rows and a spacer for the
// rows below. row_at_y() relies on that order.
std::vector<std::unique_ptr<Widget>> TableViewElement::build_children() {
  std::vector<std::unique_ptr<Widget>> out;
  if (!component_mode) return out;
  const RowRange range = component_row_range();
  const std::size_t n = row_count();
  const core::Color text_color = fields.color.value_or(core::Color::from_hex("#334155"));
  const zss::StyleValue border = srgb_style(fields.border_color.value_or(core::Color::from_hex("#333333")));
  // Before the first layout there are no computed widths, so cells use flex-grow or their fixed
  // width. layout() then sees the widths change and asks for another build.
  const bool widths_known = column_widths.size() == columns.size();
  const bool padded = std::ranges::any_of(row_padding, [](float v) { return v > 0; });

  containers::Column list;
  if (range.start > 0) list = std::move(list).child(spacer(row_height * static_cast<float>(range.start)));
  for (std::size_t r = range.start; r < range.end; ++r) {
    containers::Row cells;
    for (std::size_t j = 0; j < columns.size(); ++j) {
      const TableColumn::Props& col = columns[j].props;
      std::string text = cell_text(r, j);
      std::unique_ptr<Widget> content;
      if (col.cell_builder) {
        content = (*col.cell_builder)(r, text);
      } else {
        content = std::make_unique<widget::StyledWidget<widget::Text>>(
            widget::styled(widget::Text(std::move(text)).color(text_color)).style("font-size", cell_font_size));
      }
      auto aligned = containers::Column().cross_align(cross_of(col.align)).child(std::move(content));
      auto inset = containers::Padding()
                       .left(cell_padding)
                       .right(cell_padding)
                       .top(4)
                       .bottom(4)
                       .child(std::move(aligned));
      auto cell = widget::styled(containers::DecoratedBox().child(std::move(inset)));
      if (widths_known) {
        cell = std::move(cell).style("width", column_widths[j]);
      } else if (col.width.kind == ColumnWidth::Kind::Flex) {
        cell = std::move(cell).style("flex-grow", zss::StyleValue{col.width.value});
      } else {
        cell = std::move(cell).style("width", std::max(col.width.value, col.min_width));
      }
      cells = std::move(cells).child(std::move(cell));
    }
    std::unique_ptr<Widget> row;
    if (padded) {
      row = std::make_unique<containers::Padding>(containers::Padding()
                                                      .left(row_padding[0])
                                                      .top(row_padding[1])
                                                      .right(row_padding[2])
                                                      .bottom(row_padding[3])
                                                      .child(std::move(cells)));
    } else {
      row = std::make_unique<containers::Row>(std::move(cells));
    }
    list = std::move(list).child(widget::styled(containers::DecoratedBox().child(std::move(row)))
                                     .style("border-bottom-width", 1.0f)
                                     .style("border-bottom-color", border));
  }
  if (range.end < n) list = std::move(list).child(spacer(row_height * static_cast<float>(n - range.end)));
  out.push_back(std::make_unique<containers::Column>(std::move(list)));
  return out;
}

// The range is computed again, not handed over by build_children(), so scroll_y, the bounds, the
// row count and the measured heights must not change between the two calls. Otherwise row_at_y()
// would map bounds to the wrong rows.
void TableViewElement::clear_rebuild() {
  WidgetElement::clear_rebuild();
  rebuild_pending = false;
  built_range = component_row_range();
}

// Text tables have no children to place. Component rows go below the header without a height
// limit, so their column can take its full height.
widget::LayoutHint TableViewElement::layout_hint() const {
  if (!component_mode) return widget::LayoutHint::Center{};
  widget::LayoutHint::Scroll hint;
  hint.top = header_height;
  hint.unbounded_height = true;
  return hint;
}

void TableViewElement::set_content_size(float /*width*/, float content) {
  // The measured height feeds the scroll limit and the average row height.
  if (component_mode) content_height = content;
}

widget::Point TableViewElement::scroll_offset() const {
  return component_mode ? widget::Point{0, scroll_y} : widget::Point{0, 0};
}

std::optional<widget::AccessibilityInfo> TableViewElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = "Table with " + std::to_string(row_count()) + " rows";
  info.role = widget::A11yRole::List;
  return info;
}

}  // namespace lumbra2::widgets::data::table_view
