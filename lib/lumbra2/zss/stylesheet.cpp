/*
 * Keeps a sheet's rules in a list and its variables and keyframes in maps keyed by name. Setting a
 * name again replaces the earlier entry, while a merge appends rules, so merging the same sheet
 * twice repeats them. Lookups return a pointer to the stored entry, or nullptr for an unknown
 * name.
 */
#include "lumbra2/zss/stylesheet.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace lumbra2::zss {

void StyleSheet::merge(const StyleSheet& other) {
  for (const auto& [name, value] : other.variables) variables.insert_or_assign(name, value);
  rules.insert(rules.end(), other.rules.begin(), other.rules.end());
  for (const auto& [name, definition] : other.keyframes) keyframes.insert_or_assign(name, definition);
}

const StyleValue* StyleSheet::get_variable(std::string_view name) const {
  auto it = variables.find(name);
  return it == variables.end() ? nullptr : &it->second;
}

void StyleSheet::set_variable(std::string name, StyleValue value) {
  variables.insert_or_assign(std::move(name), std::move(value));
}

void StyleSheet::add_keyframes(KeyframesDefinition definition) {
  // Copied first, since the definition that holds the name is itself moved into the map.
  std::string name = definition.name;
  keyframes.insert_or_assign(std::move(name), std::move(definition));
}

const KeyframesDefinition* StyleSheet::get_keyframes(std::string_view name) const {
  auto it = keyframes.find(name);
  return it == keyframes.end() ? nullptr : &it->second;
}

}  // namespace lumbra2::zss
