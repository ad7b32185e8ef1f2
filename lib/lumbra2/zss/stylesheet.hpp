#pragma once
// Parsed style sheets: selectors, rules, custom properties and @keyframes,
// and the element queries the selector matcher asks of a tree.
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumbra2/widget/element_id.hpp"
#include "lumbra2/zss/value.hpp"
#include "support/fatal.hpp"
#include "support/inline_text.hpp"
#include "support/inline_vector.hpp"

namespace lumbra2::zss {

using widget::ElementId;

// (ids, classes and pseudo-classes, types), compared in that order.
struct Specificity {
  std::uint32_t ids = 0;
  std::uint32_t classes = 0;
  std::uint32_t types = 0;

  Specificity& operator+=(const Specificity& o) {
    ids += o.ids;
    classes += o.classes;
    types += o.types;
    return *this;
  }
  friend auto operator<=>(const Specificity&, const Specificity&) = default;
};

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

enum class Combinator : std::uint8_t { Descendant, Child, Adjacent, GeneralSibling };
inline constexpr std::size_t kCombinatorCount = 4;
// "Descendant", "Child", "Adjacent", "GeneralSibling".
std::string_view to_string(Combinator c);

struct SelectorChain {
  using Parts = std::vector<SelectorPart>;
  using Combinators = support::InlineVector<Combinator, 16>;
  Parts parts;  // left to right; the last is the subject
  // Entry k joins part k and part k + 1.
  Combinators combinators;
  std::optional<std::string> pseudo_class;  // of the subject
  // Written before the first part; only joining a nested rule reads it.
  std::optional<Combinator> leading_combinator;

  // User-provided so that a value-initialised chain is not zeroed first:
  // the room for combinators is written only as they are added.
  SelectorChain() noexcept {}

  Specificity specificity() const;
  // ".a Child {Button.b} :hover", "^Child .a", "-" without parts.
  std::string to_string() const;
  friend bool operator==(const SelectorChain&, const SelectorChain&) = default;
};

// The chains of a selector, read like a vector of chains.
class SelectorChains {
 public:
  using value_type = SelectorChain;
  using size_type = std::size_t;
  using iterator = std::vector<SelectorChain>::iterator;
  using const_iterator = std::vector<SelectorChain>::const_iterator;

  SelectorChains() noexcept = default;
  explicit SelectorChains(std::span<const SelectorChain> chains) : chains_(chains.begin(), chains.end()) {}
  // The chains moved in.
  explicit SelectorChains(std::span<SelectorChain> chains)
      : chains_(std::make_move_iterator(chains.begin()), std::make_move_iterator(chains.end())) {}

  size_type size() const noexcept { return chains_.size(); }
  bool empty() const noexcept { return chains_.empty(); }
  iterator begin() noexcept { return chains_.begin(); }
  iterator end() noexcept { return chains_.end(); }
  const_iterator begin() const noexcept { return chains_.begin(); }
  const_iterator end() const noexcept { return chains_.end(); }
  SelectorChain& operator[](size_type i) noexcept { return chains_[i]; }
  const SelectorChain& operator[](size_type i) const noexcept { return chains_[i]; }
  SelectorChain& front() noexcept { return chains_.front(); }
  const SelectorChain& front() const noexcept { return chains_.front(); }
  SelectorChain& back() noexcept { return chains_.back(); }
  const SelectorChain& back() const noexcept { return chains_.back(); }

  void clear() noexcept { chains_.clear(); }
  void reserve(size_type chains) { chains_.reserve(chains); }
  SelectorChain& emplace_back() { return chains_.emplace_back(); }
  // A part at the end of the last chain.
  template <typename... Args>
  SelectorPart& emplace_part(Args&&... args) {
    QUORIN_CHECK(!chains_.empty(), "a selector part has a chain to join");
    return chains_.back().parts.emplace_back(std::forward<Args>(args)...);
  }

  friend bool operator==(const SelectorChains&, const SelectorChains&) = default;

 private:
  std::vector<SelectorChain> chains_;
};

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

// What the matcher asks of an element tree. Ids the tree does not hold
// answer like an element without classes, type name, parent or siblings.
class SelectorMatchContext {
 public:
  virtual ~SelectorMatchContext() = default;
  [[nodiscard]] virtual std::vector<std::string> element_classes(ElementId id) const = 0;
  [[nodiscard]] virtual std::string_view element_type_name(ElementId id) const = 0;
  [[nodiscard]] virtual std::optional<ElementId> parent_id(ElementId id) const = 0;
  [[nodiscard]] virtual std::optional<ElementId> previous_sibling(ElementId id) const = 0;
  // Earlier siblings, the first child first.
  [[nodiscard]] virtual std::vector<ElementId> previous_siblings(ElementId id) const = 0;

 protected:
  SelectorMatchContext() = default;
  SelectorMatchContext(const SelectorMatchContext&) = default;
  SelectorMatchContext(SelectorMatchContext&&) = default;
  SelectorMatchContext& operator=(const SelectorMatchContext&) = default;
  SelectorMatchContext& operator=(SelectorMatchContext&&) = default;
};

struct StyleRule {
  support::InlineText selector_text;  // for display; a nested rule's context written out in front
  Selector selector;
  Declarations declarations;  // shorthands expanded
  friend bool operator==(const StyleRule&, const StyleRule&) = default;
};

struct KeyframeStep {
  float offset = 0;  // 0 from, 1 to; not clamped
  Declarations properties;
  friend bool operator==(const KeyframeStep&, const KeyframeStep&) = default;
};

struct KeyframesDefinition {
  std::string name;
  std::vector<KeyframeStep> steps;  // by offset, equal offsets in written order
  friend bool operator==(const KeyframesDefinition&, const KeyframesDefinition&) = default;
};

// Looked up by string_view without building a string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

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
