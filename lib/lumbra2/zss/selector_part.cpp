/*
 * Gives the specificity of one selector part and its text in selector notation, with braces around
 * a compound to set it apart from the simple kinds.
 */
#include "lumbra2/zss/selector_part.hpp"

#include <cstdint>
#include <string>

namespace lumbra2::zss {

Specificity SelectorPart::specificity() const {
  switch (kind) {
    case Kind::Class:
      return {0, 1, 0};
    case Kind::Type:
      return {0, 0, 1};
    case Kind::Universal:
      return {};
    case Kind::Id:
      return {1, 0, 0};
    case Kind::Compound:
      // Button.primary has one class and one type, so 0,1,1. Only the presence of the type and id
      // is tested, not their text.
      return {id ? 1u : 0u, static_cast<std::uint32_t>(classes.size()), element_type ? 1u : 0u};
  }
  return {};
}

std::string SelectorPart::to_string() const {
  switch (kind) {
    case Kind::Class:
      return "." + name;
    case Kind::Type:
      return name;
    case Kind::Universal:
      return "*";
    case Kind::Id:
      return "#" + name;
    case Kind::Compound: {
      std::string out = "{";
      out += element_type.value_or("");
      if (id) out += "#" + *id;
      for (const std::string& c : classes) out += "." + c;
      return out + "}";
    }
  }
  return {};
}

}  // namespace lumbra2::zss
