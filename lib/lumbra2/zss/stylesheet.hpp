#pragma once
// A parsed style sheet: rules, custom properties and @keyframes.
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/zss/keyframes.hpp"
#include "lumbra2/zss/style_rule.hpp"
#include "lumbra2/zss/style_value.hpp"
#include "lumbra2/zss/text_map.hpp"

namespace lumbra2::zss {

// Copies are deep and share nothing.
struct StyleSheet {
  std::vector<StyleRule> rules;     // source order
  TextMap<StyleValue> variables;    // "--name" -> unresolved value
  TextMap<KeyframesDefinition> keyframes;

  void add_rule(StyleRule rule) { rules.push_back(std::move(rule)); }
  // Other's variables and keyframes replace ours of the same name; its
  // rules come after ours.
  void merge(const StyleSheet& other);
  [[nodiscard]] const StyleValue* get_variable(std::string_view name) const;
  void set_variable(std::string name, StyleValue value);
  void add_keyframes(KeyframesDefinition definition);
  [[nodiscard]] const KeyframesDefinition* get_keyframes(std::string_view name) const;
};

}  // namespace lumbra2::zss
