#include "quorin_common/wire/value.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quorin_common::wire {

Object Object::from_range(Member* first, Member* last) {
  const auto n = static_cast<std::size_t>(last - first);
  Object o;
  o.members_.reserve(n);
  auto by_key = [](const Member& a, const Member& b) { return a.first < b.first; };
  if (std::is_sorted(first, last, by_key) && std::adjacent_find(first, last, [](const Member& a, const Member& b) {
                                                return a.first == b.first;
                                              }) == last) {
    o.members_.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    return o;
  }
  // Sort positions, not the members themselves; equal keys keep document
  // order, so the last of a run is the one that wins.
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return first[a].first < first[b].first; });
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 < n && first[order[i + 1]].first == first[order[i]].first) continue;
    o.members_.push_back(std::move(first[order[i]]));
  }
  return o;
}

Object Object::from_members(std::vector<Member> members) {
  Object o;
  auto by_key = [](const Member& a, const Member& b) { return a.first < b.first; };
  if (!std::is_sorted(members.begin(), members.end(), by_key)) {
    std::stable_sort(members.begin(), members.end(), by_key);
  }
  // Keep the last of each run of equal keys.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.resize(out);
  o.members_ = std::move(members);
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
