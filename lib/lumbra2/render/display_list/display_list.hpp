#pragma once
// The drawing commands of one frame. Elements append commands here and never
// touch the GPU; the batcher turns the list into draws. Only clips and
// effect bounds are mapped to window space here, because they are compared
// across transforms; everything else keeps the element's coordinates.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/command_list.hpp"
#include "lumbra2/render/display_list/commands.hpp"

namespace lumbra2::render::display_list {

class DisplayList {
 public:
  using Commands = CommandList;

  DisplayList();

  // Ready for the next frame; the main list keeps its capacity.
  void clear();

  struct Stats {
    std::size_t main_commands = 0;
    std::size_t overlay_commands = 0;
    std::size_t main_capacity = 0;
    friend bool operator==(const Stats&, const Stats&) = default;
  };
  Stats stats() const;

  // Drawing commands; each takes the current clip. The rectangles' values
  // come in registers: callers build them in place, and reading such a
  // fresh temporary back whole from memory stalls on every push.
  // Inline: the most common command, pushed by the hundred in a frame.
  void push_rect(core::Rect rect, core::Color color, Radii corner_radii);
  void push_rect_bordered(core::Rect rect, core::Color color, Radii corner_radii, Border border);
  void push_rect_per_side_border(const core::Rect& rect, const core::Color& color, const Radii& corner_radii,
                                 std::optional<Border> border, const SideBorders& sides);
  void push_gradient_rect(const core::Rect& rect, core::Gradient gradient, const Radii& corner_radii);
  void push_shadow(const core::Rect& rect, const core::Color& color, float blur, float offset_x, float offset_y,
                   const Radii& corner_radii);
  void push_inner_shadow(const core::Rect& rect, const core::Color& color, float blur, float offset_x,
                         float offset_y, const Radii& corner_radii);
  void push_glow_shadow(const core::Rect& rect, const core::Color& color, float blur, float offset_x,
                        float offset_y, const Radii& corner_radii);
  // The ring lies outside `rect`, `offset` away; radii are kept as given.
  void push_outline(const core::Rect& rect, const core::Color& color, float width, float offset,
                    const Radii& corner_radii);
  void push_image(const core::Rect& rect, std::uint32_t texture_id, const core::Rect& uv_rect,
                  const core::Color& tint);

  // Left and vertically centred, weight 400, no family, no decoration.
  void push_text(std::string_view text, const core::Rect& bounds, const core::Color& color, float font_size);
  void push_text_centered(std::string_view text, const core::Rect& bounds, const core::Color& color,
                          float font_size);
  void push_text_aligned(std::string_view text, const core::Rect& bounds, const core::Color& color,
                         float font_size, TextAlign align, TextDecoration decoration, std::uint16_t font_weight);
  void push_text_styled(std::string_view text, const core::Rect& bounds, const core::Color& color,
                        float font_size, TextAlign align, TextDecoration decoration, std::uint16_t font_weight,
                        std::optional<std::string> font_family);
  void push_text_full(std::string_view text, const core::Rect& bounds, const core::Color& color, float font_size,
                      TextAlign align, TextDecoration decoration, std::uint16_t font_weight,
                      std::optional<std::string> font_family, float letter_spacing,
                      std::optional<core::TextShadow> shadow);
  void push_text_cursor_styled(std::string_view text, std::size_t cursor, float x, float y, float height,
                               float font_size, std::uint16_t font_weight, const core::Color& color,
                               std::optional<std::string> font_family);
  // Nothing is appended when start >= end.
  void push_text_selection(std::string_view text, std::size_t start, std::size_t end, float x, float y,
                           float height, float font_size, const core::Color& color);
  void push_text_selection_styled(std::string_view text, std::size_t start, std::size_t end, float x, float y,
                                  float height, float font_size, const core::Color& color,
                                  std::optional<std::string> font_family);
  // Nothing is appended without vertices.
  void push_canvas(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);
  // Nothing is appended below two points.
  void push_line_strip(std::vector<core::Point> points, const core::Color& color, float width);

  // State commands.
  void push_clip(const core::Rect& rect);
  void push_clip_rounded(const core::Rect& rect, const Radii& corner_radii);
  void pop_clip();
  void push_transform(const core::Transform& transform);
  void pop_transform();
  void push_opacity(float opacity);
  void pop_opacity();
  void push_effect_layer(Effect effect, const core::Rect& bounds);
  void pop_effect_layer();
  void push_z_barrier();

  // Overlays draw after the main list, unclipped by the clips open when
  // they begin; an ordinary overlay keeps the current transform, an
  // absolute one draws in window coordinates.
  void begin_overlay();
  void begin_overlay_absolute();
  void end_overlay();

  // The size of the window being drawn, set by the tree's drawing walk;
  // overlays read it each frame. 0 x 0 until set.
  void set_viewport_size(float width, float height) {
    viewport_width_ = width;
    viewport_height_ = height;
  }
  float viewport_width() const { return viewport_width_; }
  float viewport_height() const { return viewport_height_; }

  const Commands& commands() const { return commands_; }
  const std::vector<Commands>& overlays() const { return overlays_; }
  const ClipRect& current_clip() const { return clip_stack_.back(); }
  std::size_t clip_depth() const { return clip_stack_.size(); }
  const core::Transform& transform() const { return transform_; }
  std::size_t overlay_depth() const { return overlay_depth_; }

 private:
  // A text command without family, shadow or letter spacing.
  void push_unstyled_text(std::string_view text, const core::Rect& bounds, const core::Color& color,
                          float font_size, TextAlign align, TextDecoration decoration, std::uint16_t font_weight);
  // A new overlay list, reusing a spare one.
  void add_overlay_list();
  struct OpenOverlay {
    core::Transform began_with;
    bool absolute = false;
  };

  Commands& target() { return overlay_depth_ > 0 ? overlays_[overlay_depth_ - 1] : commands_; }
  template <class T>
  void push_drawing(T&& command) {
    target().emplace_back(std::in_place_type<std::decay_t<T>>, std::forward<T>(command));
  }

  Commands commands_;
  std::vector<Commands> overlays_;
  // Emptied overlay lists kept with their capacity for the next frame.
  std::vector<Commands> spare_overlays_;
  std::vector<ClipRect> clip_stack_;
  std::vector<std::vector<ClipRect>> saved_clip_stacks_;
  std::vector<core::Transform> transform_stack_;
  std::vector<OpenOverlay> overlay_transforms_;
  std::vector<core::Transform> absolute_saved_transforms_;
  std::size_t overlay_depth_ = 0;
  core::Transform transform_;
  float viewport_width_ = 0;
  float viewport_height_ = 0;
};

// The path for rounded corners and empty rectangles. Written out corner by
// corner and inline, so the radii stay in registers: storing them singly
// and reading them back in pairs stalls.
inline Radii clamp_radii_general(core::Rect rect, Radii corner_radii) {
  // As fmax(0, 0.5 * fmin(width, height)), which take the other operand
  // when one is NaN, without the library calls.
  const float w = rect.width, h = rect.height;
  const float half = 0.5f * (std::isnan(w) ? h : std::isnan(h) ? w : std::min(w, h));
  const float limit = half > 0 ? half : 0.0f;
  const auto one = [limit](float r) { return std::isnan(r) ? r : std::min(limit, std::max(0.0f, r)); };
  return {one(corner_radii[0]), one(corner_radii[1]), one(corner_radii[2]), one(corner_radii[3])};
}
// Radii limited to half the smaller side (never below 0; NaN stays NaN).
inline Radii clamp_radii(core::Rect rect, Radii corner_radii) {
  // Most rects have square corners; over a rect with area every bound
  // yields +0 for them, which the general path would compute at length.
  if (rect.width > 0 && rect.height > 0 &&
      std::bit_cast<std::array<std::uint32_t, 4>>(corner_radii) == std::array<std::uint32_t, 4>{}) [[likely]] {
    return {};
  }
  return clamp_radii_general(rect, corner_radii);
}

inline void DisplayList::push_rect(core::Rect rect, core::Color color, Radii corner_radii) {
  target().emplace_back(std::in_place_type<RoundedRect>, std::nullopt, std::nullopt, current_clip(), rect, color,
                        clamp_radii(rect, corner_radii));
}

}  // namespace lumbra2::render::display_list
