#pragma once
// One tile's blocking download: a GET on a fresh libcurl handle, http and
// https only, certificates checked, at most 10 redirects, never verbose.
// A status of 400 or more fails with libcurl's text; the body is cut at
// 10 MiB.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace lumbra2::widgets::visual::map_view {

inline constexpr std::size_t kMaxTileBody = 10485760;

// How tiles are downloaded and kept; the process-wide defaults unless a
// loader is given its own (tests lower the times).
struct TileFetchOptions {
  // The public tile servers ask for an identifying agent; no other header
  // of ours is sent.
  std::string user_agent = default_user_agent();
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds transfer_timeout{60000};
  // Below 1 byte a second for this long fails (libcurl counts seconds).
  std::chrono::seconds stall_timeout{15};
  // A failed tile is fetched again when asked after this, doubling per
  // failure up to `max_backoff`.
  std::chrono::milliseconds first_backoff{2000};
  std::chrono::milliseconds max_backoff{300000};
  // Ready tiles a loader keeps in memory; the least recently answered go.
  std::size_t ready_budget = 128;
  // The loader's clock for the back-off; steady_clock::now when empty.
  std::function<std::chrono::steady_clock::time_point()> clock;

  [[nodiscard]] static std::string default_user_agent();
};

struct FetchError {
  enum class Kind : std::uint8_t { Http, Read };
  Kind kind = Kind::Http;
  std::string text;
  // "HTTP error: TEXT" or "Read error: TEXT".
  [[nodiscard]] std::string to_string() const;
};

[[nodiscard]] std::expected<std::vector<std::uint8_t>, FetchError> fetch_tile(const std::string& url,
                                                                              const TileFetchOptions& options);

}  // namespace lumbra2::widgets::visual::map_view
