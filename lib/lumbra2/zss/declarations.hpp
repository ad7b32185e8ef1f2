#pragma once
// A map of property names to style values.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/zss/property_name.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::zss {

// Property name to value: a rule's declarations, an inline style, a
// keyframe step. A vector of entries with unique names: a rule holds a
// handful, so a search beats hashing; from kIndexedFrom names on a hash
// index of positions keeps lookups constant. Iteration order is not part
// of the contract (today: first insertion); equality ignores it.
class Declarations {
 public:
  using key_type = PropertyName;
  using mapped_type = StyleValue;
  using value_type = std::pair<PropertyName, StyleValue>;
  using size_type = std::size_t;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  // Measured: at 16 names the index gains nothing, from 24 on it is up to
  // twice as fast to fill and search.
  static constexpr size_type kIndexedFrom = 24;

  Declarations() noexcept = default;
  Declarations(std::initializer_list<value_type> entries) {
    for (const auto& e : entries) insert(e);
  }
  template <typename It>
  Declarations(It first, It last) {
    for (; first != last; ++first) insert(value_type(*first));
  }

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  const_iterator cbegin() const noexcept { return entries_.cbegin(); }
  const_iterator cend() const noexcept { return entries_.cend(); }

  bool empty() const noexcept { return entries_.empty(); }
  size_type size() const noexcept { return entries_.size(); }
  void reserve(size_type n) { entries_.reserve(n); }
  void clear() noexcept {
    entries_.clear();
    index_.clear();
  }
  // The entries moved into a map of exactly their size; this one is left
  // empty with its storage kept for reuse.
  Declarations take();

  iterator find(std::string_view name) { return begin() + static_cast<std::ptrdiff_t>(position(name)); }
  const_iterator find(std::string_view name) const { return begin() + static_cast<std::ptrdiff_t>(position(name)); }
  bool contains(std::string_view name) const { return position(name) != size(); }
  size_type count(std::string_view name) const { return contains(name) ? 1 : 0; }
  StyleValue& at(std::string_view name);
  const StyleValue& at(std::string_view name) const;
  // A missing name is added with a default StyleValue.
  StyleValue& operator[](std::string_view name);

  // Replaces the value of a name already there, keeping its place.
  std::pair<iterator, bool> insert_or_assign(std::string name, StyleValue value);
  // Builds the name only when it is new.
  std::pair<iterator, bool> insert_or_assign(std::string_view name, const StyleValue& value);
  std::pair<iterator, bool> insert_or_assign(const char* name, StyleValue value) {
    return insert_or_assign(PropertyName(name), std::move(value));
  }
  std::pair<iterator, bool> insert_or_assign(PropertyName name, StyleValue value);
  // insert_or_assign without its answer.
  void set(const PropertyName& name, const StyleValue& value);
  void set(const PropertyName& name, StyleValue&& value);
  void set(PropertyName&& name, StyleValue&& value);
  // set(name, make()). `make` must not touch this map.
  template <typename Make>
  void set_made(std::string_view name, Make&& make) {
    const size_type i = position(name);
    if (i != size()) {
      entries_[i].second = std::forward<Make>(make)();
    } else {
      append(PropertyName(name), std::forward<Make>(make)());
    }
  }
  // Leaves a name already there alone.
  std::pair<iterator, bool> insert(value_type entry);
  template <typename... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    return insert(value_type(std::forward<Args>(args)...));
  }
  size_type erase(std::string_view name);
  iterator erase(const_iterator where);

  friend bool operator==(const Declarations& a, const Declarations& b);

 private:
  // The entry's position, or size() when the name is not here; a name
  // that is a PropertyName already compares by its sixteen bytes.
  size_type position(std::string_view name) const;
  size_type position(const PropertyName& name) const;
  template <typename Key>
  size_type indexed_position(const Key& name) const;
  // Replaces the value of a name already there or adds the entry.
  template <typename Name, typename Value>
  std::pair<iterator, bool> put(Name&& name, Value&& value);
  // Adds an entry, built in place, whose name is not here yet. The
  // arguments may be read from an entry: the vector builds the new one
  // before it moves the others.
  template <typename... Args>
  iterator append(Args&&... args) {
    entries_.emplace_back(std::forward<Args>(args)...);
    if (size() >= kIndexedFrom) index_last();
    return end() - 1;
  }
  void index_last();
  void index_entry(size_type i);
  void rebuild_index();

  std::vector<value_type> entries_;
  // Empty below kIndexedFrom entries, always built from there on: open
  // addressing over the
  // entries, each slot an entry's position plus one (0 is free), at most
  // half of them used.
  std::vector<std::uint32_t> index_;
};

}  // namespace lumbra2::zss
