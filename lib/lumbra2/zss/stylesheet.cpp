#include "lumbra2/zss/stylesheet.hpp"

#include <algorithm>
#include <iterator>

namespace lumbra2::zss {

namespace {

constexpr std::string_view kCombinatorNames[] = {"Descendant", "Child", "Adjacent", "GeneralSibling"};
static_assert(std::size(kCombinatorNames) == kCombinatorCount);

}  // namespace

std::string_view to_string(Combinator c) { return kCombinatorNames[static_cast<std::size_t>(c)]; }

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
      return {id ? 1u : 0u, static_cast<std::uint32_t>(classes.size()), element_type ? 1u : 0u};
  }
  return {};
}

Specificity SelectorChain::specificity() const {
  Specificity s;
  for (const SelectorPart& part : parts) s += part.specificity();
  if (pseudo_class) s.classes += 1;
  return s;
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

std::string SelectorChain::to_string() const {
  std::string out;
  if (leading_combinator) {
    out += "^";
    out += zss::to_string(*leading_combinator);
    out += " ";
  }
  if (parts.empty()) out += "-";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      out += " ";
      out += i - 1 < combinators.size() ? zss::to_string(combinators[i - 1]) : "?";
      out += " ";
    }
    out += parts[i].to_string();
  }
  // Surplus combinators stay visible.
  for (std::size_t i = parts.empty() ? 0 : parts.size() - 1; i < combinators.size(); ++i) {
    out += " ";
    out += zss::to_string(combinators[i]);
  }
  if (pseudo_class) out += " :" + *pseudo_class;
  return out;
}

std::string Selector::to_string() const {
  switch (kind) {
    case Kind::Class:
      return "Class(" + name + ")";
    case Kind::ClassPseudo:
      return "ClassPseudo(" + name + ", " + pseudo + ")";
    case Kind::Type:
      return "Type(" + name + ")";
    case Kind::TypePseudo:
      return "TypePseudo(" + name + ", " + pseudo + ")";
    case Kind::Universal:
      return "Universal";
    case Kind::Id:
      return "Id(" + name + ")";
    case Kind::Complex:
    case Kind::List: {
      std::string out = kind == Kind::Complex ? "Complex(" : "List(";
      for (std::size_t i = 0; i < chains.size(); ++i) {
        if (i > 0) out += " | ";
        out += chains[i].to_string();
      }
      return out + ")";
    }
  }
  return {};
}

Selector Selector::complex(SelectorChain chain) {
  return Selector{Kind::Complex, {}, {}, SelectorChains(std::span<SelectorChain>(&chain, 1))};
}

Specificity Selector::specificity() const {
  switch (kind) {
    case Kind::Class:
      return {0, 1, 0};
    case Kind::ClassPseudo:
      return {0, 2, 0};
    case Kind::Type:
      return {0, 0, 1};
    case Kind::TypePseudo:
      return {0, 1, 1};
    case Kind::Universal:
      return {};
    case Kind::Id:
      return {1, 0, 0};
    case Kind::Complex:
    case Kind::List: {
      Specificity best;
      for (const SelectorChain& chain : chains) best = std::max(best, chain.specificity());
      return best;
    }
  }
  return {};
}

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
  std::string name = definition.name;
  keyframes.insert_or_assign(std::move(name), std::move(definition));
}

const KeyframesDefinition* StyleSheet::get_keyframes(std::string_view name) const {
  auto it = keyframes.find(name);
  return it == keyframes.end() ? nullptr : &it->second;
}

}  // namespace lumbra2::zss
