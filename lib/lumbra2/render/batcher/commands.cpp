/*
 * Turns one display list command at a time into batcher work. Drawing commands go to their draw
 * method, clip changes, barriers and effect layers flush the buckets, and transform and opacity
 * commands change the state that later draws read. Saved states sit on two separate stacks, so
 * commands must arrive in paint order.
 */
#include <type_traits>
#include <variant>

#include "lumbra2/render/batcher/batcher.hpp"

namespace lumbra2::render::batcher {

namespace dl = display_list;

void Batcher::process_command(const dl::DrawCommand& command, text::GlyphShaper& atlas) {
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, dl::RoundedRect>) {
          draw_rounded_rect(c);
        } else if constexpr (std::is_same_v<T, dl::Text>) {
          draw_text(c, atlas);
        } else if constexpr (std::is_same_v<T, dl::Image>) {
          draw_image(c);
        } else if constexpr (std::is_same_v<T, dl::PushClip> || std::is_same_v<T, dl::PopClip> ||
                             std::is_same_v<T, dl::ZBarrier>) {
          // No clip is stored here, since the draw commands carry their own.
          flush_all_buckets();
        } else if constexpr (std::is_same_v<T, dl::BoxShadow>) {
          draw_box_shadow(c);
        } else if constexpr (std::is_same_v<T, dl::GlowShadow>) {
          draw_glow_shadow(c);
        } else if constexpr (std::is_same_v<T, dl::Outline>) {
          draw_outline(c);
        } else if constexpr (std::is_same_v<T, dl::PushEffectLayer>) {
          // Flushing first keeps earlier draws out of the effect; the pop flushes too, so the
          // layer's own draws come before EndEffect.
          flush_all_buckets();
          ops_.emplace_back(BeginEffect{c.effect, c.bounds});
        } else if constexpr (std::is_same_v<T, dl::PopEffectLayer>) {
          flush_all_buckets();
          ops_.emplace_back(EndEffect{});
        } else if constexpr (std::is_same_v<T, dl::PushTransform>) {
          transform_stack_.push_back(transform_);
          set_transform(core::Transform::then(c.transform, transform_));
        } else if constexpr (std::is_same_v<T, dl::PopTransform>) {
          // A pop without a matching push leaves the transform as it is.
          if (!transform_stack_.empty()) {
            set_transform(transform_stack_.back());
            transform_stack_.pop_back();
          }
        } else if constexpr (std::is_same_v<T, dl::PushOpacity>) {
          // Nested opacities multiply, so 0.5 inside 0.5 gives 0.25. The saved value lets the pop
          // restore exactly, even after an opacity of 0.
          opacity_stack_.push_back(opacity_);
          opacity_ *= c.opacity;
        } else if constexpr (std::is_same_v<T, dl::PopOpacity>) {
          if (!opacity_stack_.empty()) {
            opacity_ = opacity_stack_.back();
            opacity_stack_.pop_back();
          }
        } else if constexpr (std::is_same_v<T, dl::TextCursor>) {
          draw_text_cursor(c, atlas);
        } else if constexpr (std::is_same_v<T, dl::TextSelection>) {
          draw_text_selection(c, atlas);
        } else if constexpr (std::is_same_v<T, dl::GradientRect>) {
          draw_gradient_rect(c);
        } else if constexpr (std::is_same_v<T, dl::Canvas>) {
          draw_canvas(c);
        } else if constexpr (std::is_same_v<T, dl::LineStrip>) {
          draw_line_strip(c);
        } else {
          // A new command type without a branch fails to compile here; the two reserved ones do
          // nothing.
          static_assert(std::is_same_v<T, dl::Reserved3> || std::is_same_v<T, dl::Reserved6>);
        }
      },
      command);
}

}  // namespace lumbra2::render::batcher
