#pragma once
// A rule's selector: one simple kind, a chain or a list of chains.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/zss/selector_chain.hpp"
#include "lumbra2/zss/specificity.hpp"

namespace lumbra2::zss {

struct Selector {
  enum class Kind : std::uint8_t { Class, ClassPseudo, Type, TypePseudo, Universal, Id, Complex, List };
  Kind kind = Kind::Universal;
  std::string name;    // Class, ClassPseudo, Type, TypePseudo, Id
  std::string pseudo;  // ClassPseudo, TypePseudo
  // Complex: exactly one chain; List: the chains in written order.
  SelectorChains chains;

  static Selector class_(std::string name) { return {Kind::Class, std::move(name), {}, {}}; }
  static Selector class_pseudo(std::string name, std::string pseudo) {
    return {Kind::ClassPseudo, std::move(name), std::move(pseudo), {}};
  }
  static Selector type(std::string name) { return {Kind::Type, std::move(name), {}, {}}; }
  static Selector type_pseudo(std::string name, std::string pseudo) {
    return {Kind::TypePseudo, std::move(name), std::move(pseudo), {}};
  }
  static Selector universal() { return {}; }
  static Selector id_(std::string name) { return {Kind::Id, std::move(name), {}, {}}; }
  static Selector complex(SelectorChain chain);
  static Selector list(std::vector<SelectorChain> chains) {
    return {Kind::List, {}, {}, SelectorChains(std::span<SelectorChain>(chains))};
  }

  Specificity specificity() const;
  // "Class(a)", "TypePseudo(Button, hover)", "Complex(chain)",
  // "List(chain | chain)".
  std::string to_string() const;
  friend bool operator==(const Selector&, const Selector&) = default;
};

}  // namespace lumbra2::zss
