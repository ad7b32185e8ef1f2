#pragma once
// The state words an element's line shows after its rectangle in
// `widget replay --dump` ("hovered pressed", "value=2"), and the forms of
// values they share with the widget form's callback lines. A library of its
// own: dravik-quorin-inspect's `shell run` dump prints the same words.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lumbra2/core/types.hpp"
#include "support/debug_text.hpp"
#include "support/number_text.hpp"

namespace lumbra2::widget {
class Element;
}
namespace lumbra2::widgets::data {
struct PropertyValue;  // lumbra2/widgets/data/property_grid.hpp
}

namespace lumbra2_inspect {

// The words of the element's widget; empty when its type has none or none
// is set now.
[[nodiscard]] std::string state_words(const lumbra2::widget::Element& element);

// One entry of a table of words keyed by an element's own type (so the
// types must be final): F, a function of E's element.
using ElementWords = std::string (*)(const lumbra2::widget::Element&);
template <class E, auto F>
std::pair<const std::type_index, ElementWords> words_of_type() {
  return {typeid(E), [](const lumbra2::widget::Element& e) -> std::string { return F(static_cast<const E&>(e)); }};
}

// Text("…"), Number(N), Bool(B), Color(R,G,B,A), Choice(I,["a","b"]).
[[nodiscard]] std::string property_value_form(const lumbra2::widgets::data::PropertyValue& value);

// "N: method ARGS" argument forms: texts debug-quoted, numbers by
// format_f32 (whole numbers as they are), points X,Y, lists in brackets.
inline std::string arg_form(std::string_view text) { return support::debug_quote(text); }
inline std::string arg_form(const std::string& text) { return support::debug_quote(text); }
inline std::string arg_form(const char* text) { return support::debug_quote(text); }
inline std::string arg_form(bool b) { return b ? "true" : "false"; }
template <class T>
  requires std::is_arithmetic_v<T>
std::string arg_form(T v) {
  if constexpr (std::is_integral_v<T>) {
    return std::to_string(v);
  } else {
    return support::format_f32(static_cast<float>(v));
  }
}
inline std::string arg_form(const lumbra2::core::Point& p) {
  return support::format_f32(p.x) + "," + support::format_f32(p.y);
}
// A rectangle as the dump writes it: X,Y,W,H.
inline std::string arg_form(const lumbra2::core::Rect& r) {
  return arg_form(lumbra2::core::Point{r.x, r.y}) + "," + support::format_f32(r.width) + "," +
         support::format_f32(r.height);
}
template <class T>
std::string arg_form(const std::vector<T>& list) {
  std::string s = "[";
  for (std::size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + arg_form(list[i]);
  return s + "]";
}

}  // namespace lumbra2_inspect
