#pragma once
// The active sheet of one window and the resolution of var() references
// against its custom properties.
#include <cstddef>
#include <cstdint>

#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/stylesheet.hpp"

namespace lumbra2::zss {

// Guards of one resolve_value call: a name already being resolved, a
// reference past kMaxVarReferences, or a substitution that would make a
// text longer than kMaxVarText bytes counts as a missing property.
inline constexpr std::size_t kMaxVarReferences = 256;
inline constexpr std::size_t kMaxVarText = 64 * 1024;

class StyleEngine {
 public:
  StyleEngine() = default;
  explicit StyleEngine(StyleSheet sheet) : stylesheet(std::move(sheet)) {}
  static StyleEngine empty() { return StyleEngine(); }

  // Replaces the active sheet.
  void load_stylesheet(StyleSheet sheet) {
    stylesheet = std::move(sheet);
    generation_ = next_generation();
  }
  void load_additional_stylesheet(StyleSheet sheet) {
    stylesheet.merge(sheet);
    generation_ = next_generation();
  }

  // Differs after every load, and between engines: what the cascade derives
  // from the rules is kept until it changes. Change rules through the loads.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

  // A whole-value var(--x) becomes the property's resolved value (Empty
  // when missing); a text holding "var(--" gets each reference written in
  // as text and is read again as a gradient or colour when it is one. Other
  // values come back unchanged.
  [[nodiscard]] StyleValue resolve_value(const StyleValue& value) const;
  [[nodiscard]] StyleValue resolve_variable(const StyleValue& value) const { return resolve_value(value); }

  StyleSheet stylesheet;

 private:
  static std::uint64_t next_generation();
  std::uint64_t generation_ = next_generation();
};

}  // namespace lumbra2::zss
