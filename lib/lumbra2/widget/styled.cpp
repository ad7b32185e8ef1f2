/*
 * Turns what a caller writes for classes and inline styles into the values the widget layer
 * stores.
 */
#include "lumbra2/widget/styled.hpp"

#include <algorithm>

#include "lumbra2/widget/tree.hpp"
#include "support/number_text.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widget {

void append_classes(std::vector<std::string>& classes, std::string_view names) {
  std::size_t start = 0;
  // An empty stretch, as between two spaces or at either end, adds no name.
  const auto take = [&](std::size_t end) {
    if (end > start) {
      const std::string_view name = names.substr(start, end - start);
      if (std::find(classes.begin(), classes.end(), name) == classes.end()) classes.emplace_back(name);
    }
  };
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t next = support::utf8::next_boundary(names, at);
    const auto d = support::utf8::decode(names, at);
    if (d && support::unicode::is_whitespace(d->code_point)) {
      // The next name starts after the separator's last byte, so a multi-byte space leaves nothing
      // behind.
      take(at);
      start = next;
    }
    at = next;
  }
  take(names.size());
}

zss::StyleValue style_value(float pixels) { return {zss::StyleValue::Length{pixels, zss::LengthUnit::Px}}; }

zss::StyleValue style_value(const core::Color& color) {
  // 0.5 × 255 = 127.5 gives 127; saturating holds 2.0 at 255 and -1 at 0.
  const auto byte = [](float c) { return support::saturating_cast<std::uint8_t>(c * 255.0f); };
  return {zss::Color{byte(color.r), byte(color.g), byte(color.b), byte(color.a)}};
}

namespace styled_detail {
// Lets the header's template reach the tree without including tree.hpp itself.
void set_node_inline_styles(ElementTree& tree, ElementId id, const InlineStyles& styles) {
  tree.set_node_inline_styles(id, styles);
}
}  // namespace styled_detail

}  // namespace lumbra2::widget
