#pragma once
// Compressed answers of the fake server: a body of more than 1 KB goes out
// gzipped to a request whose Accept-Encoding takes gzip.
#include <cstddef>
#include <string>
#include <string_view>

namespace dravik_quorin::testing::fake_server {

inline constexpr std::size_t kGzipAbove = 1024;

// Whether an Accept-Encoding value takes gzip: it names gzip (any case)
// without a zero weight.
[[nodiscard]] bool accepts_gzip(std::string_view accept_encoding);

// `data` as one gzip member, at zlib's fastest level.
[[nodiscard]] std::string gzip(std::string_view data);

}  // namespace dravik_quorin::testing::fake_server
