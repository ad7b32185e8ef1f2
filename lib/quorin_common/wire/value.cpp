#include "quorin_common/wire/value.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quorin_common::wire {

namespace {

bool key_less(const Object::Member& a, const Object::Member& b) { return a.first < b.first; }

// The positions of [first, first + n) whose members make the object, in key
// order: the last of equal keys wins. Equal keys stay in document order
// (insertion sort for the small objects that are the rule, no allocation).
void pick_members(const Object::Member* first, std::size_t n, std::vector<std::uint32_t>& picks) {
  picks.resize(n);
  std::uint32_t* order = picks.data();
  constexpr std::size_t kInsertionSortMax = 32;
  if (n <= kInsertionSortMax) {
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t j = i;
      while (j > 0 && key_less(first[i], first[order[j - 1]])) {
        order[j] = order[j - 1];
        --j;
      }
      order[j] = i;
    }
  } else {
    for (std::uint32_t k = 0; k < n; ++k) order[k] = k;
    std::stable_sort(picks.begin(), picks.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return key_less(first[a], first[b]); });
  }
  std::size_t out = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 1 < n && first[order[k + 1]].first == first[order[k]].first) continue;
    order[out++] = order[k];
  }
  picks.resize(out);
}

// Keys already strictly ascending (sorted, none repeated).
bool strictly_ascending(const Object::Member* first, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i) {
    if (!key_less(first[i - 1], first[i])) return false;
  }
  return true;
}

}  // namespace

Object Object::from_range(Member* first, Member* last) {
  const auto n = static_cast<std::size_t>(last - first);
  Object o;
  if (strictly_ascending(first, n)) {
    o.members_.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    return o;
  }
  // Sort positions, not the members themselves.
  std::vector<std::uint32_t> picks;
  pick_members(first, n, picks);
  o.members_.reserve(picks.size());
  for (std::uint32_t p : picks) o.members_.push_back(std::move(first[p]));
  return o;
}

Object Object::from_members(std::vector<Member> members) {
  return from_range(members.data(), members.data() + members.size());
}

Object ObjectBuilder::build(Object::Member* first, Object::Member* last) {
  const auto n = static_cast<std::size_t>(last - first);
  constexpr std::size_t kShapesMax = 32;
  if (n < 2 || n > kShapesMax) return Object::from_range(first, last);
  if (shapes_.size() <= n) shapes_.resize(n + 1);
  Shape& shape = shapes_[n];
  bool same = shape.keys.size() == n;
  for (std::size_t i = 0; same && i < n; ++i) same = first[i].first == shape.keys[i];
  if (!same) {
    if (strictly_ascending(first, n)) {
      shape.picks.resize(n);
      for (std::uint32_t i = 0; i < n; ++i) shape.picks[i] = i;
    } else {
      pick_members(first, n, shape.picks);
    }
    shape.keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) shape.keys[i] = first[i].first;
  }
  Object o;
  o.members_.reserve(shape.picks.size());
  for (std::uint32_t p : shape.picks) o.members_.push_back(std::move(first[p]));
  return o;
}

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

Value* Object::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

void Object::set(std::string key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, const std::string& k) { return m.first < k; });
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    members_.insert(it, Member{std::move(key), std::move(value)});
  }
}

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

}  // namespace quorin_common::wire
