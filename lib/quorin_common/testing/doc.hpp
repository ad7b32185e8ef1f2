#pragma once
// The one way tests build a document: a JSON object from its members, so a
// case can replace, drop or add one member of a valid document; and the ids
// and times the documents use.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace quorin_common::testing {

// A JSON object as a list of members (key, JSON text of the value), so a case
// can replace, drop or add one member of a valid document.
class Doc {
 public:
  Doc(std::initializer_list<std::pair<std::string, std::string>> members) : members_(members) {}

  Doc set(const std::string& key, std::string value) const {
    Doc d = *this;
    for (auto& m : d.members_) {
      if (m.first == key) {
        m.second = std::move(value);
        return d;
      }
    }
    d.members_.emplace_back(key, std::move(value));
    return d;
  }
  Doc without(const std::string& key) const {
    Doc d = *this;
    std::erase_if(d.members_, [&](const auto& m) { return m.first == key; });
    return d;
  }
  // Adds a member even when the key is there already.
  Doc add(const std::string& key, std::string value) const {
    Doc d = *this;
    d.members_.emplace_back(key, std::move(value));
    return d;
  }
  Doc prepend(const std::string& key, std::string value) const {
    Doc d = *this;
    d.members_.insert(d.members_.begin(), {key, std::move(value)});
    return d;
  }
  std::string text() const {
    std::string out = "{";
    for (const auto& [k, v] : members_) {
      if (out.size() > 1) out += ',';
      out += '"' + k + "\":" + v;
    }
    return out + "}";
  }
  // The values in order, as the positional form; the first `n` of them.
  std::string array(std::size_t n) const {
    std::string out = "[";
    for (std::size_t i = 0; i < n && i < members_.size(); ++i) {
      if (i) out += ',';
      out += members_[i].second;
    }
    return out + "]";
  }
  std::string array() const { return array(members_.size()); }

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

// The value a document reads as; a failure to read fails the test.
template <class T>
T read_ok(std::string_view doc) {
  auto r = wire::from_body<T>(doc);
  if (!r) {
    ADD_FAILURE() << doc << ": " << r.error().to_string();
    return T{};
  }
  return *r;
}

inline constexpr const char* kUuid = R"("6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b")";
inline constexpr const char* kUuid2 = R"("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d")";
inline constexpr const char* kTime = R"("2024-01-15T09:00:00Z")";
// Bare ids, for documents that build their own quoting.
inline constexpr std::string_view kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";
inline constexpr std::string_view kId2 = "0f8fad5b-d9cb-469f-a165-70867728950e";

}  // namespace quorin_common::testing
