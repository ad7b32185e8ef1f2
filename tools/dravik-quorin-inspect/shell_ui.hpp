#pragma once
// The shell's laid-out tree as `shell run`'s `dump` prints it, and the
// elements its pointer steps aim at.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/app/handler/handler.hpp"

namespace dravik_quorin_inspect {

// `.c` (a class) or `T` (a type), either with `[TEXT]`: only the elements
// whose own text or label, as the dump's `text=` or `label=` shows it, is
// TEXT.
struct Selector {
  std::string name;  // the class without its dot, or the type
  bool by_class = false;
  std::optional<std::string> text;
};
[[nodiscard]] std::optional<Selector> parse_selector(std::string_view word);

// `window WxH fullscreen=B`, then one line per element, two spaces a level:
// `TYPE CLASSES[ X,Y,W,H] WORDS`, WORDS the state words `widget replay
// --dump` prints for the widget, then its content (`text=`, `label=`,
// `items=` …); a table's visible rows and a list's visible items follow
// their element one level deeper. A closed overlay's content is left out.
[[nodiscard]] std::vector<std::string> dump_lines(const lumbra2::app::handler::AppHandler& handler, bool rects);
// The element at depth 0 and its subtree, the same way.
[[nodiscard]] std::vector<std::string> dump_lines(const lumbra2::app::handler::AppHandler& handler,
                                                  lumbra2::core::ElementId element, bool rects);

// The `n`-th element in dump order that the selector matches: from 1, or
// from the last for a negative `n`.
[[nodiscard]] std::optional<lumbra2::core::ElementId> find_element(const lumbra2::app::handler::AppHandler& handler,
                                                                   const Selector& selector, long n);
// The first element of the subtree, `element` itself first, of that type.
[[nodiscard]] std::optional<lumbra2::core::ElementId> find_of_type(const lumbra2::widget::ElementTree& tree,
                                                                   lumbra2::core::ElementId element,
                                                                   std::string_view type);

}  // namespace dravik_quorin_inspect
