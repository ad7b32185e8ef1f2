/*
 * Stores entries in insertion order in one vector and finds them by linear scan, or through a
 * table of positions once the map is large enough. Writers look the name up first and append only
 * when it is missing, which keeps names unique. Appending and erasing also bring the table up to
 * date, since lookups trust it whenever it is not empty.
 */
#include "lumbra2/zss/declarations.hpp"

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace lumbra2::zss {

namespace {

// Both key types are hashed as text, so a PropertyName and a string_view with the same characters
// start probing at the same slot.
std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

template <typename Key>
Declarations::size_type Declarations::indexed_position(const Key& name) const {
  // The slot count is a power of two, so the mask replaces a modulo: with 64 slots it is 63, and
  // probing past slot 63 wraps to 0.
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = name_hash(name) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t at = index_[slot];
    // A free slot ends the probe chain, so the name is absent. At least half the slots are free,
    // which guarantees that the loop ends.
    if (at == 0) return size();
    if (entries_[at - 1].first == name) return at - 1;
  }
}

Declarations::size_type Declarations::position(std::string_view name) const {
  if (!index_.empty()) return indexed_position(name);
  for (size_type i = 0; i < size(); ++i)
    if (entries_[i].first == name) return i;
  return size();
}

Declarations::size_type Declarations::position(const PropertyName& name) const {
  if (!index_.empty()) return indexed_position(name);
  for (size_type i = 0; i < size(); ++i)
    if (entries_[i].first == name) return i;
  return size();
}

// Needs a built index with a free slot and a name not indexed yet, because it takes the first free
// slot without comparing names.
void Declarations::index_entry(size_type i) {
  const std::size_t mask = index_.size() - 1;
  std::size_t slot = name_hash(entries_[i].first) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = static_cast<std::uint32_t>(i + 1);
}

void Declarations::rebuild_index() {
  index_.clear();
  if (size() < kIndexedFrom) return;
  std::size_t slots = 64;
  while (slots < size() * 2) slots *= 2;
  index_.assign(slots, 0);
  for (size_type i = 0; i < size(); ++i) index_entry(i);
}

void Declarations::index_last() {
  // The new entry is already counted in size(). The 24th finds no index and the 33rd overfills 64
  // slots, so both rebuild.
  if (!index_.empty() && size() * 2 <= index_.size()) {
    index_entry(size() - 1);
  } else {
    rebuild_index();
  }
}

template <typename Name, typename Value>
std::pair<Declarations::iterator, bool> Declarations::put(Name&& name, Value&& value) {
  size_type i;
  if constexpr (std::is_same_v<std::remove_cvref_t<Name>, PropertyName>) {
    i = position(name);
  } else {
    i = position(std::string_view(name));
  }
  if (i != size()) {
    entries_[i].second = std::forward<Value>(value);
    return {begin() + static_cast<std::ptrdiff_t>(i), false};
  }
  return {append(std::forward<Name>(name), std::forward<Value>(value)), true};
}

Declarations Declarations::take() {
  Declarations out;
  out.entries_.assign(std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()));
  // Positions do not change in the move, so the index stays valid for the new map.
  out.index_ = std::move(index_);
  // The moved-from entries still count towards size() until they are cleared.
  clear();
  return out;
}

StyleValue& Declarations::at(std::string_view name) {
  const size_type i = position(name);
  if (i == size()) throw std::out_of_range("Declarations::at");
  return entries_[i].second;
}

const StyleValue& Declarations::at(std::string_view name) const {
  const size_type i = position(name);
  if (i == size()) throw std::out_of_range("Declarations::at");
  return entries_[i].second;
}

StyleValue& Declarations::operator[](std::string_view name) {
  const size_type i = position(name);
  if (i != size()) return entries_[i].second;
  return append(PropertyName(name), StyleValue{})->second;
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(std::string name, StyleValue value) {
  return put(std::move(name), std::move(value));
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(std::string_view name, const StyleValue& value) {
  return put(name, value);
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(PropertyName name, StyleValue value) {
  return put(std::move(name), std::move(value));
}

void Declarations::set(const PropertyName& name, const StyleValue& value) { (void)put(name, value); }
void Declarations::set(const PropertyName& name, StyleValue&& value) { (void)put(name, std::move(value)); }
void Declarations::set(PropertyName&& name, StyleValue&& value) { (void)put(std::move(name), std::move(value)); }

std::pair<Declarations::iterator, bool> Declarations::insert(value_type entry) {
  const size_type i = position(entry.first);
  if (i != size()) return {begin() + static_cast<std::ptrdiff_t>(i), false};
  return {append(std::move(entry)), true};
}

Declarations::size_type Declarations::erase(std::string_view name) {
  const size_type i = position(name);
  if (i == size()) return 0;
  erase(begin() + static_cast<std::ptrdiff_t>(i));
  return 1;
}

Declarations::iterator Declarations::erase(const_iterator where) {
  // Taken before the vector's erase, which invalidates the iterator.
  const auto at = where - cbegin();
  entries_.erase(where);
  // Later entries have shifted down by one, so their stored positions are stale. Dropping from 24
  // to 23 entries leaves the index empty and lookups scan again.
  if (!index_.empty()) rebuild_index();
  return begin() + at;
}

bool operator==(const Declarations& a, const Declarations& b) {
  // With equal sizes and unique names, finding each entry of a in b is enough; b cannot hold an
  // extra name.
  if (a.size() != b.size()) return false;
  for (const auto& [name, value] : a) {
    auto other = b.find(name);
    if (other == b.end() || !(other->second == value)) return false;
  }
  return true;
}

}  // namespace lumbra2::zss
