/*
 * Reads an Accept-Encoding value to decide whether gzip is welcome, and compresses a body into
 * memory in one pass. The two public functions share no state, and neither looks at kGzipAbove:
 * the size threshold is left to the caller. A malformed header is no error, while a zlib failure
 * ends in support::fatal.
 */
#include "dravik_quorin/testing/fake_server/gzip.hpp"

#include <zlib.h>

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <limits>

#include "support/fatal.hpp"

namespace dravik_quorin::testing::fake_server {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "q=0", "q=0.", "q=0.000": the coding is refused.
bool zero_weight(std::string_view params) {
  while (!params.empty()) {
    const std::size_t semi = std::min(params.find(';'), params.size());
    const std::string_view param = trimmed(params.substr(0, semi));
    params.remove_prefix(std::min(semi + 1, params.size()));
    // Other parameters are passed over; the first q found decides. For "q=0.5" the search from
    // position 1 stops at the 5, so the coding is not refused; an empty value does not refuse it
    // either.
    if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') continue;
    const std::string_view value = param.substr(2);
    return !value.empty() && value[0] == '0' && value.find_first_not_of("0.", 1) == std::string_view::npos;
  }
  return false;
}

}  // namespace

bool accepts_gzip(std::string_view accept_encoding) {
  while (!accept_encoding.empty()) {
    const std::size_t comma = std::min(accept_encoding.find(','), accept_encoding.size());
    const std::string_view item = accept_encoding.substr(0, comma);
    // find gives npos on the last item, so both steps are clamped to the size: remove_prefix past
    // the end is undefined.
    accept_encoding.remove_prefix(std::min(comma + 1, accept_encoding.size()));
    const std::size_t semi = std::min(item.find(';'), item.size());
    const std::string_view coding = trimmed(item.substr(0, semi));
    if (boost::beast::iequals(boost::beast::string_view(coding.data(), coding.size()), "gzip")) {
      return semi == item.size() || !zero_weight(item.substr(semi + 1));
    }
  }
  return false;
}

std::string gzip(std::string_view data) {
  // avail_in is a uInt, which can be narrower than size_t; a longer body would be cut silently by
  // the cast below.
  QUORIN_CHECK(data.size() <= std::numeric_limits<uInt>::max(), "fake server: a body too large to gzip in one go");
  z_stream z{};
  // 15 window bits, plus 16: a gzip header and trailer instead of zlib's.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    support::fatal("fake server: deflateInit2 failed");
  }
  // deflateBound needs the initialised stream, and its bound lets a single deflate call with
  // Z_FINISH complete; there is no loop to supply more room.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) support::fatal("fake server: deflate did not finish");
  return out;
}

}  // namespace dravik_quorin::testing::fake_server
