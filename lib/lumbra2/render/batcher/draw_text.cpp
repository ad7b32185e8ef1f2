#include "lumbra2/render/batcher/mod.hpp"

// Text runs, carets and selections are emitted with the glyph atlas; until
// those emitters exist the three commands draw nothing.
namespace lumbra2::render::batcher {

void Batcher::draw_text(const display_list::Text&, text::GlyphShaper&) {}
void Batcher::draw_text_cursor(const display_list::TextCursor&, text::GlyphShaper&) {}
void Batcher::draw_text_selection(const display_list::TextSelection&, text::GlyphShaper&) {}

}  // namespace lumbra2::render::batcher
