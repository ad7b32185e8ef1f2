// The table's look: its style properties, the frame, header, rows, grid,
// cursor and edit boxes, cell texts, and the vertical scrollbar with its
// fade.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/fields.hpp"

namespace lumbra2::widgets::data::table_view {
namespace {

namespace dl = render::display_list;

// Accepts a bare number or a px length. Other units, percent included, give nullopt, so callers
// keep the value they had.
std::optional<float> size_of(const zss::StyleValue* v) {
  if (!v) return std::nullopt;
  if (const float* f = std::get_if<float>(&v->value)) return *f;
  if (const auto* l = std::get_if<zss::StyleValue::Length>(&v->value); l && l->unit == zss::LengthUnit::Px) {
    return l->value;
  }
  return std::nullopt;
}

std::optional<core::Color> colour_of(const zss::StyleValue* v) {
  if (!v) return std::nullopt;
  if (const auto* c = std::get_if<zss::Color>(&v->value)) return c->to_linear();
  return std::nullopt;
}

// Widens `size_of` by percent lengths, which stay percentages here because the width they refer to
// is not known at this point.
std::optional<zss::Dimension> spec_of(const zss::StyleValue* v) {
  if (const auto px = size_of(v)) return zss::Dimension::px(*px);
  if (!v) return std::nullopt;
  if (const auto* l = std::get_if<zss::StyleValue::Length>(&v->value); l && l->unit == zss::LengthUnit::Percent) {
    return zss::Dimension::percent(l->value);
  }
  return std::nullopt;
}

core::Color with_alpha(core::Color c, float a) {
  c.a = a;
  return c;
}
core::Color scaled(core::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Tests for exact zeros in all four channels, so a colour with zero alpha but some red, green or
// blue is still pushed.
bool invisible(const core::Color& c) { return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0; }

struct Palette {
  core::Color bg;
  core::Color border;
  core::Color text;
  core::Color accent;
  dl::Radii radii;
};

// Resolves the colours and corner radii shared by the drawing methods, with a default for each
// field the style leaves unset. It is worked out anew in each method, so no palette can go stale
// after a restyle.
Palette palette_of(const zss::ZssFields& f, const Rect& r) {
  Palette p;
  p.bg = f.background_color.value_or(core::Color{1, 1, 1, 1});
  p.border = f.border_color.value_or(core::Color::from_hex("#E2E8F0"));
  p.text = f.color.value_or(core::Color::from_hex("#334155"));
  p.accent = f.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  p.radii = {8, 8, 8, 8};
  if (f.border_radius) {
    const float side = std::min(r.width, r.height);
    for (std::size_t i = 0; i < 4; ++i) {
      const zss::Dimension& d = (*f.border_radius)[i];
      // A radius not in px counts as a percentage of the shorter side: 10 on a 400 by 200 table
      // gives 20. An unbounded side would make that infinite, so it gives 0 instead.
      p.radii[i] = d.unit == zss::Dimension::Unit::Px ? d.value : std::isfinite(side) ? d.value * side / 100 : 0;
    }
  }
  return p;
}

dl::TextAlign align_of(CellAlign a) {
  // The enum's number is passed straight on as the horizontal alignment, so the values 0, 1 and 2
  // of `CellAlign` must not be reordered.
  return dl::TextAlign::make(static_cast<std::uint8_t>(a), dl::TextAlign::kMiddle);
}

}  // namespace

// Lays a computed style over the element's present values. A size or colour the style lacks, or
// gives in an unusable type, keeps its earlier value, whereas the per-column width specs are
// rebuilt from nothing on each call.
void TableViewElement::apply_computed_style(const zss::ComputedStyle& style) {
  // Copied before `fields.apply` overwrites them, for the comparison at the end that decides on a
  // rebuild.
  const auto bg_before = fields.background_color;
  const auto color_before = fields.color;
  const auto border_before = fields.border_color;
  fields.apply(style);
  if (const auto w = style.width()) width = w;
  if (const auto h = style.height()) height = h;

  const auto colour = [&](std::string_view name, std::optional<core::Color>& out) {
    if (const auto c = colour_of(style.get(name))) out = c;
  };
  const auto size = [&](std::string_view name, float& out) {
    if (const auto v = size_of(style.get(name))) out = *v;
  };
  colour("header-bg", header_bg);
  colour("header-color", header_color);
  size("header-font-size", header_font_size);
  size("header-padding", header_padding);
  colour("row-hover-bg", row_hover_bg);
  colour("row-selected-bg", row_selected_bg);
  colour("row-striped-bg", row_striped_bg);
  // The shorthand must come before the four sides so that a side can override it: row-padding 8
  // with row-padding-left 12 ends as 12, 8, 8, 8 in left, top, right, bottom order.
  if (const auto all = size_of(style.get("row-padding"))) row_padding = {*all, *all, *all, *all};
  size("row-padding-left", row_padding[0]);
  size("row-padding-top", row_padding[1]);
  size("row-padding-right", row_padding[2]);
  size("row-padding-bottom", row_padding[3]);
  size("cell-font-size", cell_font_size);
  size("cell-padding", cell_padding);
  size("cell-min-width", cell_min_width);
  size("cell-max-width", cell_max_width);
  if (const auto a = size_of(style.get("grid-alpha"))) grid_alpha = std::clamp(*a, 0.0f, 1.0f);

  const std::size_t n = columns.size();
  // Clearing to the current column count drops specs from an earlier style and keeps the three
  // lists in step with `columns`.
  col_width_specs.assign(n, std::nullopt);
  col_min_specs.assign(n, std::nullopt);
  col_max_specs.assign(n, std::nullopt);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string prefix = "col-" + std::to_string(i);
    col_width_specs[i] = spec_of(style.get(prefix + "-width"));
    col_min_specs[i] = spec_of(style.get(prefix + "-min-width"));
    col_max_specs[i] = spec_of(style.get(prefix + "-max-width"));
    if (const zss::StyleValue* a = style.get(prefix + "-align")) {
      if (const auto* text = std::get_if<std::string>(&a->value)) {
        // The match is exact, and other text means Left. A missing or non-string value leaves the
        // column's alignment alone.
        columns[i].props.align = *text == "right"    ? CellAlign::Right
                                 : *text == "center" ? CellAlign::Center
                                                     : CellAlign::Left;
      }
    }
  }

  // Only component mode needs this: the first styling, or a change in one of the three colours,
  // asks for a rebuild, while a restyle that leaves them equal does not.
  if (component_mode && (!styled_once || bg_before != fields.background_color || color_before != fields.color ||
                         border_before != fields.border_color)) {
    rebuild_pending = true;
  }
  styled_once = true;
  mark_dirty(widget::kDirtyAll);
}

// Draws the frame and header for both modes. The clip to the table bounds is left pushed on
// return, and `build_display_list` or `post_build_display_list` must pop it.
void TableViewElement::draw_common(render::DisplayList& list) const {
  const Rect& r = bounds_;
  const Palette p = palette_of(fields, r);
  list.push_rect_bordered(r, p.bg, p.radii, dl::Border{p.border, 1});
  list.push_clip(r);
  // An explicit header colour wins; otherwise a styled background is darkened slightly, and with
  // neither a fixed light grey is used.
  const core::Color head_bg = header_bg ? *header_bg
                              : fields.background_color ? scaled(p.bg, 0.96f)
                                                        : core::Color{0.96f, 0.96f, 0.96f, 1};
  list.push_rect({r.x, r.y, r.width, header_height}, head_bg, {8, 8, 0, 0});
  list.push_rect({r.x, r.y + header_height - 1, r.width, 1}, p.border, {0, 0, 0, 0});

  const core::Color head_text = header_color.value_or(p.text);
  // The sorted column's title takes the first colour set in this order, ending at the plain header
  // text colour. Icon opacity then multiplies its alpha rather than replacing it.
  core::Color sorted = fields.icon_color_selected ? *fields.icon_color_selected
                       : fields.accent_color      ? *fields.accent_color
                       : fields.icon_color        ? *fields.icon_color
                       : fields.color             ? *fields.color
                                                  : head_text;
  if (fields.icon_opacity) sorted.a *= std::clamp(*fields.icon_opacity, 0.0f, 1.0f);
  float x = r.x;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Widths may be fewer than the columns, so a title without one gets 100 px instead of reading
    // past the end.
    const float w = i < column_widths.size() ? column_widths[i] : 100;
    std::string title = columns[i].props.title;
    core::Color colour = head_text;
    // A sort column whose direction is None still gets the highlight colour, but no arrow.
    if (sort_column == i) {
      if (sort_direction == SortDirection::Ascending) title += " \u25B2";
      if (sort_direction == SortDirection::Descending) title += " \u25BC";
      colour = sorted;
    }
    list.push_text_aligned(title,
                           {x + header_padding, r.y + (header_height - header_font_size) / 2, w - 2 * header_padding,
                            header_font_size + 2},
                           colour, header_font_size, align_of(columns[i].props.align), dl::TextDecoration::None, 600);
    x += w;
    if (i + 1 < columns.size()) {
      list.push_rect({x - 0.5f, r.y + 6, 1, header_height - 12}, with_alpha(p.border, 0.5f), {0, 0, 0, 0});
    }
  }
}

// Paints one row's background and grid lines. `top` is in whatever space the caller draws in:
// already scrolled for text rows, unscrolled under the translate in component mode.
void TableViewElement::draw_row_decor(render::DisplayList& list, std::size_t row, float top, float h) const {
  const Rect& r = bounds_;
  const Palette p = palette_of(fields, r);
  std::optional<core::Color> fill;
  // Only one fill applies: selection beats hover, and hover beats striping. Stripes fall on odd
  // indexes, so row 0 is plain.
  if (std::ranges::find(selected_rows, row) != selected_rows.end()) {
    fill = row_selected_bg.value_or(with_alpha(p.accent, 0.15f));
  } else if (hover_row == row) {
    fill = row_hover_bg.value_or(scaled(p.bg, 0.92f));
  } else if (striped && row % 2 == 1) {
    fill = row_striped_bg.value_or(scaled(p.bg, 0.985f));
  }
  if (fill && !invisible(*fill)) list.push_rect({r.x, top, r.width, h}, *fill, {0, 0, 0, 0});
  const core::Color grid = with_alpha(p.border, grid_alpha);
  list.push_rect({r.x, top + h - 1, r.width, 1}, grid, {0, 0, 0, 0});
  float x = r.x;
  // Stops before the last column, whose right edge is the table's own border.
  for (std::size_t i = 0; i + 1 < column_widths.size(); ++i) {
    x += column_widths[i];
    list.push_rect({x - 0.5f, top, 1, h}, grid, {0, 0, 0, 0});
  }
}

// Draws the visible text rows plus the overscan on either side. Its body clip stays pushed for the
// caller to pop.
void TableViewElement::draw_text_rows(render::DisplayList& list) const {
  const Rect& r = bounds_;
  const Palette p = palette_of(fields, r);
  const float b = r.height - header_height;
  // Must precede the early return below, since `build_display_list` pops this clip whether or not
  // rows were drawn.
  list.push_clip({r.x, r.y + header_height, r.width, b});
  const std::size_t n = row_count();
  if (!rows_usable() || n == 0) return;
  // With 40 px rows, a 200 px body, scroll 100 and overscan 5, `first` is 2, `last` is 8 and `end`
  // is 13. The start would be 2 minus 5, hence the saturating subtraction, so rows 0 to 12 are
  // drawn if that many exist.
  const std::size_t first = to_row(std::floor(scroll_y / row_height));
  const std::size_t last = std::min(n, saturating_add(to_row(std::floor((b + scroll_y) / row_height)), 1));
  const std::size_t end = std::min(n, saturating_add(last, overscan));
  for (std::size_t row = saturating_sub(first, overscan); row < end; ++row) {
    const float top = r.y + header_height + static_cast<float>(row) * row_height - scroll_y;
    draw_row_decor(list, row, top, row_height);
    const CellTexts* texts = row_texts(row);
    float x = r.x;
    for (std::size_t j = 0; j < columns.size(); ++j) {
      const float w = j < column_widths.size() ? column_widths[j] : 0;
      const Rect cell{x, top, w, row_height};
      // A row without texts, or with fewer texts than columns, shows empty cells.
      std::string text = texts && j < texts->size() ? (*texts)[j] : std::string();
      // Editing takes precedence over the cursor box on the same cell. The buffer replaces the
      // stored text on screen only, with a bar at its end as the caret.
      if (edit && edit->row == row && edit->column == j) {
        list.push_rect_bordered(cell, p.bg, {2, 2, 2, 2}, dl::Border{p.accent, 2});
        text = edit->buffer + "|";
      } else if (cursor && cursor->row == row && cursor->column == j) {
        list.push_rect_bordered(cell, with_alpha(p.accent, 0.1f), {2, 2, 2, 2}, dl::Border{p.accent, 2});
      }
      // Centres the text between the top and bottom row padding: a 40 px row with no padding and a
      // 14 px font starts the text 13 px below the row's top.
      const Rect text_rect{
          r.x + row_padding[0] + (x - r.x) + cell_padding,
          top + row_padding[1] + (row_height - row_padding[1] - row_padding[3] - cell_font_size) / 2,
          w - 2 * cell_padding, cell_font_size + 2};
      list.push_text_aligned(text, text_rect, p.text, cell_font_size, align_of(columns[j].props.align),
                             dl::TextDecoration::None, 400);
      x += w;
    }
  }
}

// Redraws only the border, over a transparent fill, because header and row fills have covered the
// first one. It belongs after the clips are popped.
void TableViewElement::finish_drawing(render::DisplayList& list) const {
  const Palette p = palette_of(fields, bounds_);
  list.push_rect_bordered(bounds_, core::Color{0, 0, 0, 0}, p.radii, dl::Border{p.border, 1});
}

// Text mode is drawn completely here, and its two pops match the body clip and then the table
// clip. Component mode leaves three pushes open, table clip, body clip and transform, so that what
// is drawn before `post_build_display_list` is clipped and scrolled too. `component_mode` must
// therefore not change between the two calls.
void TableViewElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  draw_common(list);
  if (!component_mode) {
    draw_text_rows(list);
    draw_scrollbar(list);
    list.pop_clip();
    list.pop_clip();
    finish_drawing(list);
    return;
  }
  const Rect& r = bounds_;
  const Palette p = palette_of(fields, r);
  list.push_clip({r.x, r.y + header_height, r.width, r.height - header_height});
  // Scrolling is done by this translate, so the tops in `row_bounds` are used without subtracting
  // `scroll_y`.
  list.push_transform(core::Transform::translate(0, -scroll_y));
  // When the built range starts after row 0, the first entry of `row_bounds` is not a row. For the
  // range 10 to 15, `skip` is 1 and `built` is 5, so entries 1 to 5 are rows 10 to 14.
  const std::size_t skip = built_range.start > 0 ? 1 : 0;
  // Taking the smaller bound makes an inverted range count as 0 rows instead of wrapping round to
  // a huge unsigned number.
  const std::size_t built = built_range.end - std::min(built_range.start, built_range.end);
  for (std::size_t i = skip; i < row_bounds.size() && i - skip < built; ++i) {
    const std::size_t row = built_range.start + (i - skip);
    const auto [top, h] = row_bounds[i];
    draw_row_decor(list, row, top, h);
    if (cursor && cursor->row == row && cursor->column < column_widths.size()) {
      float x = r.x;
      for (std::size_t j = 0; j < cursor->column; ++j) x += column_widths[j];
      list.push_rect_bordered({x, top, column_widths[cursor->column], h}, with_alpha(p.accent, 0.1f), {2, 2, 2, 2},
                              dl::Border{p.accent, 2});
    }
  }
}

// Closes what component mode left open, in reverse order: the transform, then the body clip. The
// scrollbar comes after them so that it does not scroll with the rows and lies over them. The last
// pop ends the clip from `draw_common`.
void TableViewElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (!component_mode) return;
  list.pop_transform();
  list.pop_clip();
  list.push_clip(bounds_);
  draw_scrollbar(list);
  list.pop_clip();
  list.pop_clip();
  finish_drawing(list);
}

// Works out the track and thumb, or nullopt when the content fits the body. The default width of 8
// and the minimum thumb length of 30 also stand in `draw_scrollbar`, so change them together.
std::optional<ScrollbarRects> TableViewElement::scrollbar_rects() const {
  const float content = content_height_for_scroll();
  const float b = bounds_.height - header_height;
  if (!(b < content)) return std::nullopt;
  const float w = fields.scrollbar_width ? std::max(*fields.scrollbar_width, 0.0f) : 8;
  const Rect track{bounds_.x + bounds_.width - w, bounds_.y + header_height, w, b};
  const float body = std::max(b, 0.0f);
  const float b1 = std::max(b, 1.0f);
  // The thumb's share of the track is the visible share of the content, at least 30 px but no
  // longer than the track. A 400 px body with 2000 px of content gives 80; with 20000 the computed
  // 8 becomes 30.
  const float thumb = std::min(std::max(body * std::min(b1 / std::max(b1, content), 1.0f), 30.0f), body);
  const float span = content - b1;
  // Scroll 800 of a 1600 px span gives 0.5, which puts that 80 px thumb 160 px down its 320 px of
  // free track.
  const float fraction = span > 0 ? std::clamp(scroll_y / span, 0.0f, 1.0f) : 0;
  return ScrollbarRects{track, {track.x, track.y + (body - thumb) * fraction, w, thumb}};
}

zss::ScrollbarPolicy TableViewElement::scrollbar_policy() const {
  return fields.scrollbar_policy.value_or(zss::ScrollbarPolicy::Auto);
}

void TableViewElement::draw_scrollbar(render::DisplayList& list) const {
  const float content = content_height_for_scroll();
  const float b = bounds_.height - header_height;
  if (!(content > b)) return;
  const core::Color base = fields.color          ? *fields.color
                           : fields.border_color ? *fields.border_color
                                                 : core::Color::from_hex("#9CA3AF");
  // Defaults go in first and styled fields override them, so the order of the blocks below
  // matters.
  zss::ScrollbarStyle s;
  s.width = 8;
  s.thumb_color = with_alpha(base, 0.4f);
  s.thumb_hover_color = with_alpha(base, 0.7f);
  s.track_color = with_alpha(base, 0);
  s.radius = 4;
  s.fade_delay = 1.5f;
  s.min_thumb_length = 30;
  if (fields.scrollbar_width) {
    s.width = *fields.scrollbar_width;
    // A styled width also rounds the ends fully; an explicit radius, applied further down, still
    // wins.
    s.radius = s.width / 2;
  }
  if (fields.scrollbar_color) {
    s.thumb_color = *fields.scrollbar_color;
    if (!fields.scrollbar_thumb_hover_color) {
      // Without a hover colour of its own, a styled thumb gets a more opaque version of itself:
      // alpha 0.4 becomes 0.68, and the cap keeps 0.6 from passing 1.
      s.thumb_hover_color = with_alpha(s.thumb_color, std::min(s.thumb_color.a * 1.7f, 1.0f));
    }
  }
  if (fields.scrollbar_thumb_hover_color) s.thumb_hover_color = *fields.scrollbar_thumb_hover_color;
  if (fields.scrollbar_track_color) s.track_color = *fields.scrollbar_track_color;
  if (fields.scrollbar_radius) s.radius = *fields.scrollbar_radius;
  if (fields.scrollbar_fade_delay) s.fade_delay = *fields.scrollbar_fade_delay;
  s.policy = scrollbar_policy();
  float opacity = 0;
  switch (s.policy) {
    // Only Auto follows the opacity that `animate` fades; Always draws at full strength even
    // before the first tick.
    case zss::ScrollbarPolicy::Auto: opacity = scrollbar_fade.opacity; break;
    case zss::ScrollbarPolicy::Always: opacity = 1; break;
    case zss::ScrollbarPolicy::Never: return;
  }
  if (!(opacity > 0)) return;
  zss::ScrollbarState state;
  state.hovered = scrollbar_hovered;
  state.dragging = scrollbar_dragging;
  zss::render_vertical(list, {bounds_.x, bounds_.y + header_height, bounds_.width, b}, content, scroll_y, s, state,
                       opacity);
}

// Advances the scrollbar's fade by one tick and returns true while it wants more frames. Under
// Auto it only lowers the opacity, so showing the bar again is up to whatever sets
// `scrollbar_fade`.
bool TableViewElement::animate(widget::TickDuration dt) {
  const float seconds = std::chrono::duration<float>(dt).count();
  const zss::ScrollbarPolicy policy = scrollbar_policy();
  const float delay = fields.scrollbar_fade_delay.value_or(1.5f);
  ScrollbarFade& f = scrollbar_fade;
  f.dragging = scrollbar_dragging;
  f.hovered = scrollbar_hovered;
  switch (policy) {
    case zss::ScrollbarPolicy::Always:
      // Reports a change once, then settles, so a permanent bar does not keep the loop running.
      if (std::abs(f.opacity - 1) > 0.001f) {
        f.opacity = 1;
        return true;
      }
      return false;
    case zss::ScrollbarPolicy::Never:
      if (f.opacity > 0.001f) {
        f.opacity = 0;
        return true;
      }
      return false;
    case zss::ScrollbarPolicy::Auto: break;
  }
  if (!(f.opacity > 0)) return false;
  if (f.hovered || f.dragging) {
    // Hovering or dragging holds the opacity and restarts the wait, so the full delay runs again
    // afterwards.
    f.idle_time = 0;
    return false;
  }
  f.idle_time += seconds;
  // The wait asks for frames too: the loop advances time only while some
  // element does, so a bar left waiting would never fade.
  if (f.idle_time <= delay) return true;
  // Loses 3 per second, so a fully opaque bar is gone in about a third of a second. Stopping at
  // exactly 0 lets the check above end the animation on the next tick.
  f.opacity = std::max(f.opacity - 3 * seconds, 0.0f);
  return true;
}

}  // namespace lumbra2::widgets::data::table_view
