#pragma once
// Parsed style sheets: selectors, rules, custom properties and @keyframes,
// and the element queries the selector matcher asks of a tree.
#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "lumbra2/widget/element_id.hpp"
#include "lumbra2/zss/value.hpp"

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

// A vector whose first N elements live inside it. A selector's lists are
// short, and an allocation for each costs more than reading them does.
// Moving one moves its elements unless they are on the heap.
template <typename T, std::size_t N>
class InlineVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() noexcept {}
  InlineVector(std::initializer_list<T> list) { append(list.begin(), list.end()); }
  InlineVector(const InlineVector& other) { append(other.begin(), other.end()); }
  InlineVector(InlineVector&& other) noexcept { take(other); }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) {
      clear();
      append(other.begin(), other.end());
    }
    return *this;
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  InlineVector& operator=(std::initializer_list<T> list) {
    clear();
    append(list.begin(), list.end());
    return *this;
  }
  ~InlineVector() { release(); }

  size_type size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  size_type capacity() const noexcept { return capacity_; }
  T* data() noexcept { return on_heap() ? heap_ : local(); }
  const T* data() const noexcept { return on_heap() ? heap_ : local(); }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size_; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  T& operator[](size_type i) noexcept { return data()[i]; }
  const T& operator[](size_type i) const noexcept { return data()[i]; }
  T& front() noexcept { return data()[0]; }
  const T& front() const noexcept { return data()[0]; }
  T& back() noexcept { return data()[size_ - 1]; }
  const T& back() const noexcept { return data()[size_ - 1]; }

  void clear() noexcept {
    std::destroy(begin(), end());
    size_ = 0;
  }
  void reserve(size_type n) {
    if (n > capacity_) grow_to(n);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) {
      // Built first: the arguments may name an element that growing moves.
      T value(std::forward<Args>(args)...);
      grow_to(2 * capacity_);
      return *std::construct_at(data() + size_++, std::move(value));
    }
    return *std::construct_at(data() + size_++, std::forward<Args>(args)...);
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  iterator insert(const_iterator where, T value) {
    const auto at = static_cast<size_type>(where - begin());
    emplace_back(std::move(value));
    std::rotate(begin() + at, end() - 1, end());
    return begin() + at;
  }
  // [first, last) must not lie in this vector.
  template <typename It>
  iterator insert(const_iterator where, It first, It last) {
    const auto at = static_cast<size_type>(where - begin());
    const auto n = static_cast<size_type>(std::distance(first, last));
    if (size_ + n > capacity_) grow_to(std::max<size_type>(size_ + n, 2 * capacity_));
    append(first, last);
    std::rotate(begin() + at, end() - n, end());
    return begin() + at;
  }

  friend bool operator==(const InlineVector& a, const InlineVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool on_heap() const noexcept { return capacity_ > N; }
  T* local() noexcept { return std::launder(reinterpret_cast<T*>(local_)); }
  const T* local() const noexcept { return std::launder(reinterpret_cast<const T*>(local_)); }

  template <typename It>
  void append(It first, It last) {
    reserve(size_ + static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first) std::construct_at(data() + size_++, *first);
  }
  void grow_to(size_type n) {
    T* fresh = std::allocator<T>{}.allocate(n);
    std::uninitialized_move(begin(), end(), fresh);
    std::destroy(begin(), end());
    if (on_heap()) std::allocator<T>{}.deallocate(heap_, capacity_);
    heap_ = fresh;
    capacity_ = static_cast<std::uint32_t>(n);
  }
  void release() noexcept {
    clear();
    if (on_heap()) std::allocator<T>{}.deallocate(heap_, capacity_);
    capacity_ = N;
  }
  void take(InlineVector& other) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>);
    if (other.on_heap()) {
      heap_ = other.heap_;
      capacity_ = other.capacity_;
      size_ = other.size_;
      other.capacity_ = N;
      other.size_ = 0;
      return;
    }
    std::uninitialized_move(other.begin(), other.end(), local());
    size_ = other.size_;
    other.clear();
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = N;
  union {
    alignas(T) unsigned char local_[N * sizeof(T)];
    T* heap_;
  };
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
  // Three elements and sixteen combinators are kept in place.
  using Parts = InlineVector<SelectorPart, 3>;
  using Combinators = InlineVector<Combinator, 16>;
  Parts parts;  // left to right; the last is the subject
  // Entry k joins part k and part k + 1.
  Combinators combinators;
  std::optional<std::string> pseudo_class;  // of the subject
  // Written before the first part; only joining a nested rule reads it.
  std::optional<Combinator> leading_combinator;

  Specificity specificity() const;
  // ".a Child {Button.b} :hover", "^Child .a", "-" without parts.
  std::string to_string() const;
  friend bool operator==(const SelectorChain&, const SelectorChain&) = default;
};

struct Selector {
  enum class Kind : std::uint8_t { Class, ClassPseudo, Type, TypePseudo, Universal, Id, Complex, List };
  Kind kind = Kind::Universal;
  std::string name;    // Class, ClassPseudo, Type, TypePseudo, Id
  std::string pseudo;  // ClassPseudo, TypePseudo
  // Complex: exactly one chain; List: the chains in written order.
  std::vector<SelectorChain> chains;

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
  static Selector list(std::vector<SelectorChain> chains) { return {Kind::List, {}, {}, std::move(chains)}; }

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
  std::string selector_text;  // for display; a nested rule's context written out in front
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
