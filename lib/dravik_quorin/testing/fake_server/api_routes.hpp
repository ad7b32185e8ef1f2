#pragma once
// The answers of the fake server's /api/ endpoints, computed from and
// changing its store. No networking here: the server hands each request in
// and writes the reply out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dravik_quorin/testing/fake_server/store.hpp"

namespace dravik_quorin::testing::fake_server {

struct ApiRequest {
  std::string_view method;
  std::string_view path;  // without the query
  // Decoded query pairs in their order.
  std::vector<std::pair<std::string, std::string>> query;
  std::string_view body;
  std::string_view content_type;
  std::optional<std::string_view> authorization;
  // For the status endpoint.
  std::uint64_t uptime_secs = 0;
  std::uint64_t open_sockets = 0;
};

struct Reply {
  unsigned status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// Whether `path` fits `pattern` segment by segment, a segment in braces
// standing for any one non-empty segment (collected into `params`).
bool match_path(std::string_view pattern, std::string_view path, std::vector<std::string_view>* params);

// The refusal of a missing or unknown token, on /api/ and on /ws.
Reply invalid_token_reply();
// The user a bearer header names, or none.
const User* authorized_user(const Store& store, std::optional<std::string_view> authorization);

Reply handle_api(Store& store, const ApiRequest& request);

}  // namespace dravik_quorin::testing::fake_server
