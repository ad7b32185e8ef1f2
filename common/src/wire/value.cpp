/*
 * Keeps an object's members in one vector sorted by key without duplicates. Bulk construction
 * establishes that order, lookups binary-search it, and insertion preserves it.
 */
#include "quorin_common/wire/value.hpp"

#include <algorithm>

namespace quorin_common::wire {

Object Object::from_members(std::vector<Member> members) {
  Object o;
  auto by_key = [](const Member& a, const Member& b) { return a.first < b.first; };
  if (!std::is_sorted(members.begin(), members.end(), by_key)) {
    // Stability keeps equal keys in input order, so the last one given wins: a:1, b:2, a:3 sorts
    // to a:1, a:3, b:2 and ends as a:3, b:2.
    std::stable_sort(members.begin(), members.end(), by_key);
  }
  // Keep the last of each run of equal keys.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    // Skipped while nothing has been dropped, which avoids moving a member onto itself.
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
  // The lower bound may be the next larger key, so equality is still tested.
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

// Insertion order cannot matter here, because both vectors are sorted by key.
bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

}  // namespace quorin_common::wire
