#pragma once
// One simple selector of a chain.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/zss/specificity.hpp"

namespace lumbra2::zss {

// One simple selector, or several of one element (`Compound`).
struct SelectorPart {
  enum class Kind : std::uint8_t { Class, Type, Universal, Id, Compound };
  Kind kind = Kind::Universal;
  std::string name;  // Class, Type, Id
  // Compound only: classes in written order, optional type and id.
  std::vector<std::string> classes;
  std::optional<std::string> element_type;
  std::optional<std::string> id;

  static SelectorPart class_(std::string name) { return {Kind::Class, std::move(name), {}, {}, {}}; }
  static SelectorPart type(std::string name) { return {Kind::Type, std::move(name), {}, {}, {}}; }
  static SelectorPart universal() { return {}; }
  static SelectorPart id_(std::string name) { return {Kind::Id, std::move(name), {}, {}, {}}; }
  static SelectorPart compound(std::vector<std::string> classes, std::optional<std::string> element_type,
                               std::optional<std::string> id) {
    return {Kind::Compound, {}, std::move(classes), std::move(element_type), std::move(id)};
  }

  Specificity specificity() const;
  // ".a", "Button", "*", "#x", "{Button#x.a.b}".
  std::string to_string() const;
  friend bool operator==(const SelectorPart&, const SelectorPart&) = default;
};

}  // namespace lumbra2::zss
