/*
 * Lays a trail of items out in one row, paints it and answers hover and clicks. layout stores one
 * rectangle per item, measured from the element's own origin, and handle tests the pointer against
 * those together with bounds_. Painting does not read them but walks the items again with the same
 * widths, so both walks must advance alike or clicks would miss what is drawn. The last item
 * stands for the current place: it is never highlighted and reports no click.
 */
#include "lumbra2/widgets/navigation/breadcrumb.hpp"

#include <algorithm>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/navigation/metrics.hpp"

namespace lumbra2::widgets::navigation {
namespace {

using render::display_list::TextAlign;
using render::display_list::TextDecoration;

}  // namespace

std::unique_ptr<widget::Element> Breadcrumb::create_element() const {
  return std::make_unique<BreadcrumbElement>(*this);
}

bool Breadcrumb::can_update(const widget::Element& element) const {
  return dynamic_cast<const BreadcrumbElement*>(&element) != nullptr;
}

void BreadcrumbElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Breadcrumb* crumb = widget::downcast_widget<Breadcrumb>(widget);
  if (!crumb) return;
  props_ = crumb->props;
  // The rectangles still describe the old items until the next layout, so a new layout is needed
  // and not just a repaint.
  mark_dirty(widget::kDirtyAll);
}

// A set icon size wins; otherwise it is 1.15 times the font size. The fixed 16.1 is that ratio at
// size 14.
float BreadcrumbElement::icon_size() const {
  if (fields.icon_size) return *fields.icon_size;
  return fields.font_size ? 1.15f * *fields.font_size : 16.1f;
}

// The taller of icon and text plus 8: at font size 14 with no icon size set, 16.1 + 8 = 24.1.
// Items without icons get the same height, which keeps the row even.
float BreadcrumbElement::row_height() const {
  return std::max(fields.icon_size.value_or(1.15f * font_size()), font_size()) + 8;
}

float BreadcrumbElement::text_width(std::string_view text, bool bold_text) const {
  const float s = font_size();
  // The qualifier is needed, because the plain name would find this member instead of the shared
  // function. The last argument scales with the font and is 9.5 at size 14.
  return navigation::text_width(text_measure.get(), text, s, bold_text, fields.font_family, s * 9.5f / 14);
}

float BreadcrumbElement::separator_width() const {
  return props_.separator_icon ? icon_size() : text_width(props_.separator, false);
}

// The 12 is 6 of padding on each side, which painting applies again. A 50-wide label with a 16
// icon and a gap of 4 comes to 82.
float BreadcrumbElement::item_width(const BreadcrumbItem& item) const {
  return text_width(item.label, bold()) + (item.icon ? icon_size() + gap() : 0) + 12;
}

Size BreadcrumbElement::layout(const layout::Constraints& c) {
  rects_.clear();
  const float h = row_height();
  const float sep = separator_width();
  float x = 0;
  for (std::size_t i = 0; i < props_.items.size(); ++i) {
    const float w = item_width(props_.items[i]);
    rects_.push_back({x, 0, w, h});
    x += w;
    // Separators stand only between items, with 6 free on each side. Widths 50 and 60 with a
    // separator of 5 put the second item at 67 and the end at 127.
    if (i + 1 < props_.items.size()) x += sep + 12;
  }
  // The minimum is applied last and wins over a smaller maximum. Only the reported size is
  // limited; the stored rectangles keep their full widths.
  return store_size({std::max(std::min(x, c.max_width), c.min_width), std::min(h, c.max_height)});
}

void BreadcrumbElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const std::size_t n = props_.items.size();
  if (n == 0) return;
  const core::Color normal = fields.color ? with_alpha(*fields.color, 0.6f) : core::Color::from_hex("#6B7280");
  const core::Color last = fields.color.value_or(core::Color::from_hex("#111827"));
  const core::Color hover = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  const core::Color hover_bg = fields.background_color.value_or(core::Color::from_hex("#F3F4F6"));
  const core::Color sep_color =
      fields.border_color ? with_alpha(*fields.border_color, 0.7f) : core::Color::from_hex("#9CA3AF");
  const float s = font_size();
  const float i_size = icon_size();
  const float h = row_height();
  const float g = gap();
  const float sep = separator_width();
  const std::uint16_t weight = fields.font_weight.value_or(400);
  const TextAlign left = TextAlign::make(TextAlign::kLeft, TextAlign::kMiddle);
  const TextAlign centred = TextAlign::make(TextAlign::kCenter, TextAlign::kMiddle);

  float x = bounds_.x;
  const float y = bounds_.y;
  for (std::size_t k = 0; k < n; ++k) {
    const BreadcrumbItem& item = props_.items[k];
    const bool is_last = k + 1 == n;
    const float w = item_width(item);
    core::Color ink = is_last ? last : normal;
    // An empty hovered_ equals no index, so nothing is lit while the pointer is elsewhere.
    const bool lit = hovered_ == k && !is_last;
    if (lit) {
      list.push_rect({x, y, w, h}, hover_bg, {4, 4, 4, 4});
      ink = hover;
    }
    float content = x + 6;
    if (item.icon) {
      // The accent serves only an item that is neither hovered nor last. The other two states put
      // their own colour in its place even when that is unset, and the choice then falls to
      // icon_color, color and finally the label's ink.
      std::optional<core::Color> own = fields.accent_color;
      if (hovered_ == k) {
        own = fields.icon_color_hover;
      } else if (is_last) {
        own = fields.icon_color_selected;
      }
      core::Color icon = own.value_or(fields.icon_color.value_or(fields.color.value_or(ink)));
      if (fields.icon_opacity) icon.a *= std::clamp(*fields.icon_opacity, 0.0f, 1.0f);
      list.push_text_styled(*item.icon, {content, y, i_size, h}, icon, i_size, centred, TextDecoration::None, weight,
                            fields.font_family);
      content += g + i_size;
    }
    // The last label is at least 600 heavy, while a heavier style such as 700 is kept.
    const std::uint16_t label_weight = is_last ? std::max<std::uint16_t>(weight, 600) : weight;
    // The label gets what remains up to the right padding. Without an icon that is w - 12, with
    // one also less the icon and gap.
    list.push_text_styled(item.label, {content, y, x + w - 6 - content, h}, ink, s, left, TextDecoration::None,
                          label_weight, fields.font_family);
    x += w;
    if (!is_last) {
      if (props_.separator_icon) {
        list.push_text_styled(*props_.separator_icon, {x + 6, y, sep, h}, sep_color, i_size, centred,
                              TextDecoration::None, weight, fields.font_family);
      } else {
        list.push_text_styled(props_.separator, {x + 6, y, sep, h}, sep_color, s, left, TextDecoration::None, weight,
                              fields.font_family);
      }
      // Must match the step in layout, or the drawn items drift from their clickable rectangles.
      x += sep + 12;
    }
  }
}

EventResult BreadcrumbElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const std::optional<std::size_t> at = index_at(rects_, bounds_, move->position.x, move->position.y);
    // Moves within the same item change nothing and trigger no repaint. The last item's index is
    // stored too, as its icon colour depends on it.
    if (at == hovered_) return EventResult::Ignored;
    hovered_ = at;
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
    const std::optional<std::size_t> at = index_at(rects_, bounds_, down->position.x, down->position.y);
    if (!at) return EventResult::Ignored;
    // Acts on the press, not the release. Of three items, 0 and 1 call back, while 2 is taken
    // silently. Adding 1 on the left avoids subtracting from an unsigned size that may be 0.
    if (*at + 1 < props_.items.size()) call_if_set(props_.on_click, *at);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

}  // namespace lumbra2::widgets::navigation
