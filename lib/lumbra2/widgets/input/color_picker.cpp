/*
 * Converts colours between bytes, hexadecimal text and HSV, and runs the picker element built on
 * them. The element holds one colour in three forms, color_, hsv_ and hex_text_; whichever form an
 * input changes, the other two are derived from it before the callback runs. A left press opens or
 * closes the panel, starts a drag or sets a slider, and later moves feed the drag until the button
 * is released. Hit testing and drawing share panel_rect but repeat the offsets inside it, so a
 * control moved in one has to be moved in the other.
 */
#include "lumbra2/widgets/input/color_picker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/input/picker_common.hpp"

namespace lumbra2::widgets::input {

namespace {

namespace dl = render::display_list;

// Channel differences below this count as equal; one byte step is about 0.0039, so distinct bytes
// are never merged.
constexpr float kEpsilon = 0.000001f;
constexpr float kAutomaticWidth = 260;
constexpr float kGap = 4;
constexpr float kSquare = 200;
constexpr float kTrackStart = 20;
// Has to equal the track that draw_panel computes as the row width less 56, or clicks and knobs
// drift apart.
constexpr float kTrackLength = 172;
constexpr float kRowWidth = 228;
constexpr float kRowHeight = 20;
// Tops of the red, green and blue rows, measured from the panel's content corner.
constexpr float kRowTop[3] = {206, 232, 258};

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// Two digits, or "+" and one digit. A byte of a multi-byte character is no
// digit, so a pair that splits one reads as nothing.
std::optional<std::uint8_t> hex_pair(char first, char second) {
  const std::optional<std::uint8_t> low = hex_digit(second);
  if (!low) return std::nullopt;
  if (first == '+') return low;
  const std::optional<std::uint8_t> high = hex_digit(first);
  if (!high) return std::nullopt;
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

// The clamp comes before the cast because converting a float outside the byte's range is
// undefined. 0.5 gives 127.5, which rounds to 128.
std::uint8_t channel_byte(float unit) {
  return static_cast<std::uint8_t>(std::clamp(std::round(unit * 255), 0.0f, 255.0f));
}

// Channel bytes as colour components: divided by 255, no sRGB decoding.
core::Color components(const ColorValue& c) {
  return {static_cast<float>(c.r) / 255, static_cast<float>(c.g) / 255, static_cast<float>(c.b) / 255,
          static_cast<float>(c.a) / 255};
}

float unit_clamp(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Lets through ASCII only, which is what makes the narrowing to char in type() lossless.
bool is_hex_char(char32_t c) {
  return c == U'#' || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}

}  // namespace

std::optional<ColorValue> ColorValue::from_hex(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Counts bytes, not characters, so a multi-byte character can pass here and is then refused by
  // hex_pair.
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Six digits fill three channels and leave the alpha at 255.
  std::uint8_t channels[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < text.size() / 2; ++i) {
    const std::optional<std::uint8_t> v = hex_pair(text[2 * i], text[2 * i + 1]);
    if (!v) return std::nullopt;
    channels[i] = *v;
  }
  return ColorValue{channels[0], channels[1], channels[2], channels[3]};
}

std::string ColorValue::to_hex() const { return fmt::format("#{:02X}{:02X}{:02X}", r, g, b); }

// The hue comes from the largest channel, red winning a tie: yellow (255, 255, 0) takes the first
// branch and gives 60 * 1 = 60. Alpha has no place in the result.
Hsv ColorValue::to_hsv() const {
  const float rf = static_cast<float>(r) / 255;
  const float gf = static_cast<float>(g) / 255;
  const float bf = static_cast<float>(b) / 255;
  const float max = std::max({rf, gf, bf});
  const float min = std::min({rf, gf, bf});
  const float d = max - min;
  float hue = 0;
  // A grey has no spread to divide by and keeps hue 0.
  if (d >= kEpsilon) {
    if (std::abs(max - rf) < kEpsilon) {
      hue = 60 * std::fmod((gf - bf) / d, 6.0f);  // keeps the sign of g - b
    } else if (std::abs(max - gf) < kEpsilon) {
      hue = 60 * ((bf - rf) / d + 2);
    } else {
      hue = 60 * ((rf - gf) / d + 4);
    }
  }
  // For (255, 0, 128) the red branch gives about -30.12, which becomes 329.88 here.
  if (hue < 0) hue += 360;
  // Black would divide by zero, so its saturation is set to 0.
  return {hue, max < kEpsilon ? 0 : d / max, max};
}

// c is the spread between the largest and smallest channel, x the middle channel above the
// smallest, and m the smallest, added to all three. For hue 330 at full saturation and value, x =
// 1 - |1.5 - 1| = 0.5 and the last branch gives (255, 0, 128). Hue 360 also lands there with x =
// 0, so both ends of the hue bar are red.
ColorValue ColorValue::from_hsv(const Hsv& hsv) {
  const float c = hsv.saturation * hsv.value;
  const float x = c * (1 - std::abs(std::fmod(hsv.hue / 60, 2.0f) - 1));
  const float m = hsv.value - c;
  float rgb[3];
  if (hsv.hue < 60) {
    rgb[0] = c, rgb[1] = x, rgb[2] = 0;
  } else if (hsv.hue < 120) {
    rgb[0] = x, rgb[1] = c, rgb[2] = 0;
  } else if (hsv.hue < 180) {
    rgb[0] = 0, rgb[1] = c, rgb[2] = x;
  } else if (hsv.hue < 240) {
    rgb[0] = 0, rgb[1] = x, rgb[2] = c;
  } else if (hsv.hue < 300) {
    rgb[0] = x, rgb[1] = 0, rgb[2] = c;
  } else {
    rgb[0] = c, rgb[1] = 0, rgb[2] = x;
  }
  return {channel_byte(rgb[0] + m), channel_byte(rgb[1] + m), channel_byte(rgb[2] + m), 255};
}

ColorPicker ColorPicker::width(std::optional<zss::Dimension> width) && {
  props.width = width;
  return std::move(*this);
}

std::unique_ptr<widget::Element> ColorPicker::create_element() const {
  return std::make_unique<ColorPickerElement>(*this);
}

bool ColorPicker::can_update(const widget::Element& element) const {
  return dynamic_cast<const ColorPickerElement*>(&element) != nullptr;
}

void ColorPicker::mount(widget::ElementTree& tree, ElementId id) const {
  if (trigger) containers::mount_child(tree, id, *trigger);
}

// The pointer is borrowed: the trigger stays owned by this widget.
std::vector<const Widget*> ColorPicker::child_widgets() const {
  if (!trigger) return {};
  return {trigger.get()};
}

ColorPickerElement::ColorPickerElement(const ColorPicker& p)
    : width_(p.props.width), on_change_(p.props.on_change), has_child_(p.trigger != nullptr) {
  take_color(p.props.color);
}

// Calls no callback, so a colour set by the owner is not reported back to it.
void ColorPickerElement::take_color(const ColorValue& color) {
  color_ = color;
  hsv_ = color.to_hsv();
  hex_text_ = color.to_hex();
}

// hsv_ is not recomputed from the rounded bytes. At value 0 the colour is black, and converting it
// back would lose the hue and saturation the user had chosen.
void ColorPickerElement::follow_hsv() {
  color_ = ColorValue::from_hsv(hsv_);
  hex_text_ = color_.to_hex();
}

// Hands over color_ as it stands, so callers update the state first.
void ColorPickerElement::fire_change() { call_if_set(on_change_, color_); }

// open_ and drag_ are left alone, so an update that arrives during a drag neither closes the panel
// nor ends the drag. Text half typed in the box is replaced by the new colour's code.
void ColorPickerElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const ColorPicker* p = widget::downcast_widget<ColorPicker>(widget);
  if (!p) return;
  on_change_ = p->props.on_change;
  width_ = p->props.width;
  has_child_ = p->trigger != nullptr;
  take_color(p->props.color);
  mark_dirty(widget::kDirtyLayout | widget::kDirtyRender);
}

Size ColorPickerElement::layout(const layout::Constraints& c) {
  if (has_child_) {
    // With a trigger the picker fills the space offered; an unbounded side becomes 0, as an
    // infinite size could not be placed.
    return store_size({std::isfinite(c.max_width) ? c.max_width : 0, std::isfinite(c.max_height) ? c.max_height : 0});
  }
  // The style's width stands over the builder's, also after an update.
  return store_size({picker::field_width(fields.width ? fields.width : width_, c.max_width, kAutomaticWidth), 40});
}

widget::LayoutHint ColorPickerElement::layout_hint() const {
  if (has_child_) return widget::LayoutHint::Padding{};
  return widget::LayoutHint::Center{};
}

// With the field at y 500 and opening upward, the panel's top is 500 - 386 - 4 = 110.
Rect ColorPickerElement::panel_rect() const {
  const float y = open_upward_ ? bounds_.y - kPanelHeight - kGap : bounds_.y + bounds_.height + kGap;
  return {bounds_.x, y, kPanelWidth, kPanelHeight};
}

// The point may lie outside the control; clamping pins it to the nearest edge. Any drag_ other
// than Hue is handled as the square, so callers make sure a drag is running.
void ColorPickerElement::drag_to(ev::Point p) {
  const Rect panel = panel_rect();
  const float cx = panel.x + 16;
  const float cy = panel.y + 16;
  if (drag_ == Drag::Hue) {
    hsv_.hue = unit_clamp((p.y - cy) / kSquare) * 360;
  } else {
    hsv_.saturation = unit_clamp((p.x - cx) / kSquare);
    // The top edge is value 1 and y grows downward, hence the reversal.
    hsv_.value = 1 - unit_clamp((p.y - cy) / kSquare);
  }
  follow_hsv();
  fire_change();
}

// The order of the tests matters: the field first, so it toggles in both states, then the
// controls, then the rest of the panel, and last the outside, which closes.
EventResult ColorPickerElement::press(ev::Point p, EventContext& ctx) {
  const auto repaint = [&ctx] { ctx.dirty |= widget::kDirtyRender; };
  if (hit_test(p.x, p.y)) {
    open_ = !open_;
    if (open_) {
      const Rect& b = bounds_;
      // Upward needs both room above and too little below. At y 500 in a window 800 high the panel
      // would end at 930, and 500 >= 390, so it opens upward; with room on neither side it opens
      // below.
      open_upward_ = b.y >= kPanelHeight + kGap && ctx.viewport.height < b.y + b.height + kGap + kPanelHeight;
      // The requested area spans field, gap and panel, 40 + 4 + 386 = 430 high for the built-in
      // field, and starts at the panel's top when that lies above.
      picker::request_overlay(ctx, {b.x, open_upward_ ? b.y - kPanelHeight - kGap : b.y, kPanelWidth,
                                    b.height + kPanelHeight + kGap});
    } else {
      ctx.close_overlay = true;
    }
    repaint();
    return EventResult::Handled;
  }
  if (!open_) return EventResult::Ignored;
  const Rect panel = panel_rect();
  const float cx = panel.x + 16;
  const float cy = panel.y + 16;
  if (Rect{cx, cy, kSquare, kSquare}.contains(p.x, p.y) || Rect{cx + 212, cy, 20, kSquare}.contains(p.x, p.y)) {
    // Must be set before drag_to, which reads it to choose the control. The 12 wide strip between
    // square and bar matched neither rectangle, so the square's right edge is enough to tell them
    // apart.
    drag_ = p.x < cx + kSquare ? Drag::Square : Drag::Hue;
    drag_to(p);
    repaint();
    return EventResult::Handled;
  }
  // The whole row is clickable, label and number included; the clamp below turns those ends into 0
  // and 255.
  if (p.x >= cx && p.x < cx + kRowWidth) {
    for (int row = 0; row < 3; ++row) {
      if (p.y < cy + kRowTop[row] || p.y >= cy + kRowTop[row] + kRowHeight) continue;
      // A click 106 from the row's left gives (106 - 20) / 172 = 0.5, so 128.
      const std::uint8_t v = channel_byte(unit_clamp((p.x - (cx + kTrackStart)) / kTrackLength));
      (row == 0 ? color_.r : row == 1 ? color_.g : color_.b) = v;
      // Here the bytes are the source and the triple follows, the reverse of a drag. Only one
      // channel was written, so the alpha survives.
      hsv_ = color_.to_hsv();
      hex_text_ = color_.to_hex();
      fire_change();
      repaint();
      return EventResult::Handled;
    }
  }
  // Swallows presses on gaps and labels, which would otherwise fall through and close the panel.
  if (panel.contains(p.x, p.y)) return EventResult::Handled;
  open_ = false;
  ctx.close_overlay = true;
  repaint();
  return EventResult::Handled;
}

// While the code is incomplete, color_ and hsv_ keep the last readable colour. The text is not
// rewritten, so typed digits keep their case.
EventResult ColorPickerElement::edited(EventContext& ctx) {
  if (const std::optional<ColorValue> c = ColorValue::from_hex(hex_text_)) {
    color_ = *c;
    hsv_ = c->to_hsv();
    fire_change();
  }
  ctx.dirty |= widget::kDirtyRender;
  return EventResult::Handled;
}

EventResult ColorPickerElement::type(char32_t c, EventContext& ctx) {
  // Seven characters, the "#" and six digits, fill the box; an eight-digit code with alpha cannot
  // be typed.
  if (!is_hex_char(c) || hex_text_.size() > 6) return EventResult::Ignored;
  hex_text_.push_back(static_cast<char>(c));
  return edited(ctx);
}

EventResult ColorPickerElement::erase(EventContext& ctx) {
  // The leading "#" stays.
  if (hex_text_.size() < 2) return EventResult::Ignored;
  hex_text_.pop_back();
  return edited(ctx);
}

EventResult ColorPickerElement::handle(const ev::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const ev::Point p = move->position;
    // Tested before the field and the panel so that a drag keeps following the pointer wherever it
    // goes.
    if (drag_ != Drag::None && open_) {
      drag_to(p);
      ctx.dirty |= widget::kDirtyRender;
      return EventResult::Handled;
    }
    if (hit_test(p.x, p.y)) {
      ctx.cursor = widget::CursorKind::Pointer;
      return EventResult::Handled;
    }
    if (open_ && panel_rect().contains(p.x, p.y)) {
      ctx.cursor = widget::CursorKind::Crosshair;
      return EventResult::Handled;
    }
    return EventResult::Ignored;
  }
  if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    if (down->button != ev::MouseButton::Left) return EventResult::Ignored;
    return press(down->position, ctx);
  }
  // The second press of a quick pair arrives as this instead of a press.
  if (const auto* dbl = std::get_if<ev::DoubleClick>(&event)) {
    if (dbl->button != ev::MouseButton::Left) return EventResult::Ignored;
    return press(dbl->position, ctx);
  }
  if (const auto* up = std::get_if<ev::MouseUp>(&event)) {
    // The release counts anywhere, since the pointer may have left the panel; without a drag it is
    // left to others.
    if (up->button != ev::MouseButton::Left || drag_ == Drag::None) return EventResult::Ignored;
    drag_ = Drag::None;
    return EventResult::Handled;
  }
  // Everything below is typing, which applies only while the panel is open.
  if (!open_) return EventResult::Ignored;
  if (const auto* ch = std::get_if<ev::CharInput>(&event)) {
    return ch->ch == U'\b' ? erase(ctx) : type(ch->ch, ctx);
  }
  // The window layer makes no character of Backspace: the key deletes.
  if (const auto* key = std::get_if<ev::KeyDown>(&event); key && key->key == ev::Key::Backspace) return erase(ctx);
  return EventResult::Ignored;
}

void ColorPickerElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (!has_child_) {
    const Rect& b = bounds_;
    const core::Color background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
    const core::Color text = fields.color.value_or(core::Color::from_hex("#1F2937"));
    const core::Color border = fields.border_color.value_or(core::Color::from_hex("#D1D5DB"));
    const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
    list.push_rect_bordered(b, background, {8, 8, 8, 8}, open_ ? dl::Border{accent, 2} : dl::Border{border, 1});
    list.push_rect({b.x + 8, b.y + 8, 24, 24}, components(color_), {4, 4, 4, 4});
    // Shows the colour's own code, not hex_text_, so a half-typed code appears only in the panel's
    // box.
    list.push_text(color_.to_hex(), {b.x + 40, b.y + 13, b.width - 52, 16}, text, 14);
  }
  if (open_) draw_panel(list);
}

void ColorPickerElement::draw_panel(render::DisplayList& list) {
  const core::Color background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  const core::Color text = fields.color.value_or(core::Color::from_hex("#1F2937"));
  const core::Color border = fields.border_color.value_or(core::Color::from_hex("#D1D5DB"));
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  core::Color line = core::Color::from_hex("#E5E7EB");
  if (fields.border_color) {
    const core::Color c = *fields.border_color;
    // Moves the given border a fifth of the way to white: a channel of 0.5 becomes 0.6. The alpha
    // is kept.
    line = {c.r + (1 - c.r) * 0.2f, c.g + (1 - c.g) * 0.2f, c.b + (1 - c.b) * 0.2f, c.a};
  }
  const core::Color none{0, 0, 0, 0};
  const core::Color white{1, 1, 1, 1};
  const core::Color muted = picker::with_alpha(text, 0.6f);

  const Rect panel = panel_rect();
  const float cx = panel.x + 16;
  const float cy = panel.y + 16;
  // Commands from here to end_overlay are collected apart from the field's own.
  list.begin_overlay();
  picker::draw_popup_frame(list, panel, background, line);

  list.push_rect_bordered({cx, cy, kSquare, kSquare}, none, {4, 4, 4, 4}, {line, 1});
  // The empty optional differs from any hue, so the first draw fills the cells.
  if (cells_hue_ != hsv_.hue) {
    for (int i = 0; i < 16; ++i) {
      for (int j = 0; j < 16; ++j) {
        // Each cell takes the colour at its centre: the top left one has saturation 0.03125 and
        // value 0.96875.
        const Hsv cell{hsv_.hue, (static_cast<float>(j) + 0.5f) / 16, 1 - (static_cast<float>(i) + 0.5f) / 16};
        cells_[static_cast<std::size_t>(i * 16 + j)] = components(ColorValue::from_hsv(cell));
      }
    }
    cells_hue_ = hsv_.hue;
  }
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      // The pitch is 200 / 16 = 12.5 and the cells are 13 wide, so neighbours overlap by half a
      // unit and leave no seam.
      list.push_rect({cx + 12.5f * static_cast<float>(j), cy + 12.5f * static_cast<float>(i), 13, 13},
                     cells_[static_cast<std::size_t>(i * 16 + j)], {0, 0, 0, 0});
    }
  }
  // Centred on the chosen point by subtracting half its size.
  const Rect ring{cx + hsv_.saturation * kSquare - 6, cy + (1 - hsv_.value) * kSquare - 6, 12, 12};
  list.push_rect_bordered(ring, none, {6, 6, 6, 6}, {white, 2});
  list.push_rect_bordered(ring, none, {6, 6, 6, 6}, {core::Color{0, 0, 0, 0.3f}, 1});

  list.push_rect_bordered({cx + 212, cy, 20, kSquare}, none, {4, 4, 4, 4}, {line, 1});
  // Twelve fully saturated hues, 30 degrees apart; they depend on no state, so they are made once
  // for all pickers.
  static const std::array<core::Color, 12> kBands = [] {
    std::array<core::Color, 12> bands;
    for (std::size_t k = 0; k < bands.size(); ++k) {
      bands[k] = components(ColorValue::from_hsv({30.0f * static_cast<float>(k), 1, 1}));
    }
    return bands;
  }();
  for (std::size_t k = 0; k < kBands.size(); ++k) {
    // The pitch is 200 / 12, and each band again reaches half a unit into the next.
    list.push_rect({cx + 212, cy + 16.666666f * static_cast<float>(k), 20, 17.166666f}, kBands[k], {0, 0, 0, 0});
  }
  list.push_rect_bordered({cx + 210, cy + hsv_.hue / 360 * kSquare - 3, 24, 6}, none, {3, 3, 3, 3}, {white, 2});

  const struct {
    const char* label;
    std::uint8_t value;
    core::Color fill;
  } sliders[3] = {{"R", color_.r, core::Color::from_hex("#EF4444")},
                  {"G", color_.g, core::Color::from_hex("#22C55E")},
                  {"B", color_.b, accent}};
  for (int row = 0; row < 3; ++row) {
    const float x = cx;
    const float y = cy + kRowTop[row];
    const float w = kRowWidth;
    const float h = kRowHeight;
    const float track = w - 56;
    // For 128 the filled part is 128 / 255 * 172, about 86.3, and the knob is centred on its end.
    const float filled = static_cast<float>(sliders[row].value) / 255 * track;
    list.push_text(sliders[row].label, {x, y, 20, h}, muted, 11);
    list.push_rect({x + 20, y + (h - 8) / 2, track, 8}, line, {4, 4, 4, 4});
    list.push_rect({x + 20, y + (h - 8) / 2, filled, 8}, sliders[row].fill, {4, 4, 4, 4});
    list.push_rect_bordered({x + 20 + filled - 5, y + (h - 14) / 2, 10, 14}, white, {5, 5, 5, 5},
                            {sliders[row].fill, 2});
    list.push_text(std::to_string(sliders[row].value), {x + w - 36, y, 36, h}, text, 11);
  }

  list.push_text("HEX", {cx, cy + 284, 36, 32}, muted, 11);
  const Rect box{cx + 36, cy + 286, 192, 28};
  const core::Color box_fill =
      fields.background_color ? picker::scale_rgb(*fields.background_color, 0.97f) : core::Color::from_hex("#F9FAFB");
  list.push_rect_bordered(box, box_fill, {4, 4, 4, 4}, {border, 1});
  // The text being edited, which may be shorter than a full code.
  list.push_text(hex_text_, {box.x + 8, box.y + 8, 176, 14}, text, 12);

  // The left half shows the colour with its alpha, the right half the triple made opaque; they
  // differ when the alpha is below 255.
  list.push_rect({cx, cy + 322, 114, 32}, components(color_), {4, 0, 0, 4});
  list.push_rect({cx + 114, cy + 322, 114, 32}, components(ColorValue::from_hsv(hsv_)), {0, 4, 4, 0});
  list.end_overlay();
}

}  // namespace lumbra2::widgets::input
