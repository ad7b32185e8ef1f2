/*
 * Records drawing and state commands into a main list or, while an overlay is open, into the list
 * for the current overlay depth. Drawing pushes keep the caller's coordinates and copy the top of
 * the clip stack into the command, while clip and effect bounds first go through the composed
 * transform. Opening an overlay sets the whole clip stack aside and closing it brings that stack
 * back. Pushes and pops must pair in last-in, first-out order, with those made inside an overlay
 * closed before it ends. clear() resets all of this between frames, but keeps the viewport size
 * and the room already allocated.
 */
#include "lumbra2/render/display_list/display_list.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <utility>

namespace lumbra2::render::display_list {

namespace {
constexpr std::size_t kInitialCommands = 1024;
}  // namespace

// The clip stack holds at least one entry from here on, because current_clip() reads its back
// without a check. The unbounded entry at the bottom means no clip is open.
DisplayList::DisplayList() : clip_stack_{ClipRect::unbounded()} { commands_.reserve(kInitialCommands); }

void DisplayList::clear() {
  commands_.clear();
  // Each list is emptied before it joins the spares, so add_overlay_list() can hand it out without
  // clearing it again.
  for (Commands& list : overlays_) {
    list.clear();
    spare_overlays_.push_back(std::move(list));
  }
  overlays_.clear();
  overlay_depth_ = 0;
  // Reset to one entry rather than to none, which keeps current_clip() valid straight after a
  // clear.
  clip_stack_.assign(1, ClipRect::unbounded());
  saved_clip_stacks_.clear();
  transform_stack_.clear();
  overlay_transforms_.clear();
  absolute_saved_transforms_.clear();
  transform_ = core::Transform{};
}

DisplayList::Stats DisplayList::stats() const {
  Stats s{commands_.size(), 0, commands_.capacity()};
  for (const Commands& list : overlays_) s.overlay_commands += list.size();
  return s;
}

void DisplayList::push_rect_bordered(core::Rect rect, core::Color color, Radii corner_radii, Border border) {
  // The empty optional fills the per-side border slot, which push_rect_per_side_border() sets
  // instead.
  target().emplace_back(std::in_place_type<RoundedRect>, border, std::nullopt, current_clip(), rect, color,
                        clamp_radii(rect, corner_radii));
}

void DisplayList::push_rect_per_side_border(const core::Rect& rect, const core::Color& color,
                                            const Radii& corner_radii, std::optional<Border> border,
                                            const SideBorders& sides) {
  push_drawing(RoundedRect{border, sides, current_clip(), rect, color, clamp_radii(rect, corner_radii)});
}

void DisplayList::push_gradient_rect(const core::Rect& rect, core::Gradient gradient, const Radii& corner_radii) {
  push_drawing(GradientRect{std::move(gradient), rect, clamp_radii(rect, corner_radii), current_clip()});
}

void DisplayList::push_shadow(const core::Rect& rect, const core::Color& color, float blur, float offset_x,
                              float offset_y, const Radii& corner_radii) {
  // The last value tells the two box shadows apart: false here, true in push_inner_shadow(). Radii
  // are limited by the rect itself, before blur and offset play any part.
  push_drawing(
      BoxShadow{rect, color, clamp_radii(rect, corner_radii), offset_x, offset_y, blur, current_clip(), false});
}

void DisplayList::push_inner_shadow(const core::Rect& rect, const core::Color& color, float blur, float offset_x,
                                    float offset_y, const Radii& corner_radii) {
  push_drawing(
      BoxShadow{rect, color, clamp_radii(rect, corner_radii), offset_x, offset_y, blur, current_clip(), true});
}

void DisplayList::push_glow_shadow(const core::Rect& rect, const core::Color& color, float blur, float offset_x,
                                   float offset_y, const Radii& corner_radii) {
  push_drawing(GlowShadow{rect, color, clamp_radii(rect, corner_radii), offset_x, offset_y, blur, current_clip()});
}

void DisplayList::push_outline(const core::Rect& rect, const core::Color& color, float width, float offset,
                               const Radii& corner_radii) {
  // The stored rect is the outer edge of the ring, so it grows by the gap and the line width on
  // each side. With offset 3 and width 2 it grows by 5: {10, 10, 100, 50} becomes {5, 5, 110, 60}.
  const float grow = offset + width;
  const core::Rect outer{rect.x - grow, rect.y - grow, rect.width + 2 * grow, rect.height + 2 * grow};
  push_drawing(Outline{outer, color, corner_radii, width, current_clip()});
}

void DisplayList::push_image(const core::Rect& rect, std::uint32_t texture_id, const core::Rect& uv_rect,
                             const core::Color& tint) {
  push_drawing(Image{rect, uv_rect, tint, texture_id, current_clip()});
}

void DisplayList::push_text(std::string_view text, const core::Rect& bounds, const core::Color& color,
                            float font_size) {
  push_unstyled_text(text, bounds, color, font_size, TextAlign{4}, TextDecoration::None, 400);
}

void DisplayList::push_text_centered(std::string_view text, const core::Rect& bounds, const core::Color& color,
                                     float font_size) {
  push_unstyled_text(text, bounds, color, font_size, TextAlign{5}, TextDecoration::None, 400);
}

void DisplayList::push_text_aligned(std::string_view text, const core::Rect& bounds, const core::Color& color,
                                    float font_size, TextAlign align, TextDecoration decoration,
                                    std::uint16_t font_weight) {
  push_unstyled_text(text, bounds, color, font_size, align, decoration, font_weight);
}

// The text is copied into a string the command owns, so the caller's view need only live until the
// call returns.
void DisplayList::push_unstyled_text(std::string_view text, const core::Rect& bounds, const core::Color& color,
                                     float font_size, TextAlign align, TextDecoration decoration,
                                     std::uint16_t font_weight) {
  // No family, shadow or spacing to hand along: the command is built here.
  target().emplace_back(std::in_place_type<Text>, std::nullopt, std::string(text), std::nullopt, bounds, color,
                        current_clip(), font_size, 0.0f, font_weight, decoration, align);
}

void DisplayList::push_text_styled(std::string_view text, const core::Rect& bounds, const core::Color& color,
                                   float font_size, TextAlign align, TextDecoration decoration,
                                   std::uint16_t font_weight, std::optional<std::string> font_family) {
  push_text_full(text, bounds, color, font_size, align, decoration, font_weight, std::move(font_family), 0,
                 std::nullopt);
}

void DisplayList::push_text_full(std::string_view text, const core::Rect& bounds, const core::Color& color,
                                 float font_size, TextAlign align, TextDecoration decoration,
                                 std::uint16_t font_weight, std::optional<std::string> font_family,
                                 float letter_spacing, std::optional<core::TextShadow> shadow) {
  // Built in place: a text command is the largest kind.
  target().emplace_back(std::in_place_type<Text>, shadow, std::string(text), std::move(font_family), bounds, color,
                        current_clip(), font_size, letter_spacing, font_weight, decoration, align);
}

void DisplayList::push_text_cursor_styled(std::string_view text, std::size_t cursor, float x, float y,
                                          float height, float font_size, std::uint16_t font_weight,
                                          const core::Color& color, std::optional<std::string> font_family) {
  // Text, index and font values are stored as given; no cursor position is measured from them
  // here.
  push_drawing(TextCursor{color, cursor, std::move(font_family), std::string(text), x, y, height, font_size,
                          current_clip(), font_weight});
}

void DisplayList::push_text_selection(std::string_view text, std::size_t start, std::size_t end, float x, float y,
                                      float height, float font_size, const core::Color& color) {
  // The styled form also does the range check for this one.
  push_text_selection_styled(text, start, end, x, y, height, font_size, color, std::nullopt);
}

void DisplayList::push_text_selection_styled(std::string_view text, std::size_t start, std::size_t end, float x,
                                             float y, float height, float font_size, const core::Color& color,
                                             std::optional<std::string> font_family) {
  // An empty or reversed range, such as 5 to 5, leaves before the text is copied.
  if (start >= end) return;
  push_drawing(TextSelection{color, start, end, std::move(font_family), std::string(text), x, y, height, font_size,
                             current_clip()});
}

void DisplayList::push_canvas(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices) {
  // Only the vertices decide: indices without vertices are dropped, while vertices without indices
  // are still recorded.
  if (vertices.empty()) return;
  push_drawing(Canvas{std::move(vertices), std::move(indices), current_clip()});
}

void DisplayList::push_line_strip(std::vector<core::Point> points, const core::Color& color, float width) {
  if (points.size() < 2) return;
  push_drawing(LineStrip{std::move(points), color, current_clip(), width});
}

void DisplayList::push_clip(const core::Rect& rect) {
  // Mapped before it is intersected, since the entries on the clip stack are in window space and
  // were pushed under other transforms.
  const core::Rect box = transform_.map_rect(rect);
  // Each entry is already the intersection with those below it, so a pop only has to drop the top
  // one.
  clip_stack_.push_back(ClipRect::intersect(current_clip(), box));
  target().push_back(PushClip{box});
}

void DisplayList::push_clip_rounded(const core::Rect& rect, const Radii& corner_radii) {
  const core::Rect box = transform_.map_rect(rect);
  clip_stack_.push_back(ClipRect::intersect_rounded(current_clip(), box, corner_radii));
  // The command is built from the box alone. The radii live in the clip entry, which later drawing
  // commands copy.
  target().push_back(PushClip{box});
}

void DisplayList::pop_clip() {
  // The bottom entry is never popped. The command below is recorded even then, so the list shows
  // each pop that was asked for.
  if (clip_stack_.size() > 1) clip_stack_.pop_back();
  target().push_back(PopClip{});
}

void DisplayList::push_transform(const core::Transform& transform) {
  transform_stack_.push_back(transform_);
  // The new transform applies first and the enclosing one second. Under translate(10, 0), scale(2,
  // 2) takes x = 1 to 2 and then to 12; the other order would give 22.
  transform_ = core::Transform::then(transform, transform_);
  // The command holds the local transform, so whoever reads the list has to compose the nested
  // ones itself.
  target().push_back(PushTransform{transform});
}

void DisplayList::pop_transform() {
  // The saved composition is put back rather than undone by an inverse, so no rounding creeps in.
  // An unmatched pop leaves the transform alone.
  if (!transform_stack_.empty()) {
    transform_ = transform_stack_.back();
    transform_stack_.pop_back();
  }
  target().push_back(PopTransform{});
}

// Opacity has no stack in this class: pushes and pops are only recorded, and nothing here checks
// that they pair.
void DisplayList::push_opacity(float opacity) { target().push_back(PushOpacity{opacity}); }
void DisplayList::pop_opacity() { target().push_back(PopOpacity{}); }

void DisplayList::push_effect_layer(Effect effect, const core::Rect& bounds) {
  target().push_back(PushEffectLayer{std::move(effect), transform_.map_rect(bounds)});
}
void DisplayList::pop_effect_layer() { target().push_back(PopEffectLayer{}); }

void DisplayList::push_z_barrier() { target().push_back(ZBarrier{}); }

void DisplayList::add_overlay_list() {
  if (spare_overlays_.empty()) {
    overlays_.emplace_back();
  } else {
    // Spares are taken from the back, so after clear() the first overlay gets the list that served
    // the deepest level before.
    overlays_.push_back(std::move(spare_overlays_.back()));
    spare_overlays_.pop_back();
  }
}

void DisplayList::begin_overlay() {
  // The depth goes up before the list is made and before anything is recorded, because target()
  // picks the list from the depth. A later overlay at the same depth appends to the list already
  // there.
  ++overlay_depth_;
  while (overlays_.size() < overlay_depth_) add_overlay_list();
  // The whole stack is set aside, not just its top, so a stray pop inside the overlay cannot
  // remove a clip of its opener.
  saved_clip_stacks_.push_back(std::exchange(clip_stack_, {ClipRect::unbounded()}));
  if (!transform_.is_identity()) target().push_back(PushTransform{transform_});
  // end_overlay() decides by this saved value whether a PopTransform is due, so the pair matches
  // even if the current transform has changed since.
  overlay_transforms_.push_back({transform_, false});
}

void DisplayList::begin_overlay_absolute() {
  ++overlay_depth_;
  while (overlays_.size() < overlay_depth_) add_overlay_list();
  saved_clip_stacks_.push_back(std::exchange(clip_stack_, {ClipRect::unbounded()}));
  // Saved apart from transform_stack_, which stays as it is; pops inside the overlay must
  // therefore match pushes made inside it.
  absolute_saved_transforms_.push_back(transform_);
  transform_ = core::Transform{};
  // The transform was just reset to identity, so end_overlay() writes no PopTransform for this
  // overlay.
  overlay_transforms_.push_back({transform_, true});
}

void DisplayList::end_overlay() {
  // Only the overlay that set a transform aside restores it; an ordinary
  // overlay closed later must not bring back a stale one.
  bool absolute = false;
  // Both begin functions add a record and raise the depth together. An end without a begin finds
  // neither and changes nothing.
  if (!overlay_transforms_.empty()) {
    const OpenOverlay closing = overlay_transforms_.back();
    overlay_transforms_.pop_back();
    absolute = closing.absolute;
    if (overlay_depth_ > 0) {
      // Recorded before the depth goes down, so that it lands in the overlay's own list and not in
      // its opener's.
      if (!closing.began_with.is_identity()) target().push_back(PopTransform{});
      --overlay_depth_;
    }
  } else if (overlay_depth_ > 0) {
    --overlay_depth_;
  }
  if (!saved_clip_stacks_.empty()) {
    // Clips left open inside the overlay vanish with its stack. An ordinary overlay gets no such
    // help with transforms: those it pushed must be popped before it ends.
    clip_stack_ = std::move(saved_clip_stacks_.back());
    saved_clip_stacks_.pop_back();
  }
  if (absolute && !absolute_saved_transforms_.empty()) {
    transform_ = absolute_saved_transforms_.back();
    absolute_saved_transforms_.pop_back();
  }
}

}  // namespace lumbra2::render::display_list
