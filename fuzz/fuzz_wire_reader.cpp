// Feeds arbitrary bytes to the JSON readers. Whatever reads must write back
// to text that reads to the same value; the buffered reader must agree with
// the direct one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/decode.hpp"
#include "quorin_common/wire/value.hpp"

namespace wire = quorin_common::wire;
using quorin_common::protocol::api::PollDataType;

namespace {

[[noreturn]] void mismatch(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "%s\n  first:  %s\n  second: %s\n", what, first.c_str(), second.c_str());
  std::abort();
}

std::string describe(const wire::Result<wire::Value>& r) {
  return r ? wire::to_json(*r) : "error: " + r.error().to_string();
}

template <class T>
void check_round_trip(const T& value) {
  std::string text = wire::to_json(value);
  auto again = wire::from_body<T>(text);
  if (!again) mismatch("written text does not read back", text, again.error().to_string());
  if (!(*again == value)) mismatch("round trip changed the value", text, wire::to_json(*again));
  if (wire::to_json(*again) != text) mismatch("second write differs", text, wire::to_json(*again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto direct = wire::from_body<wire::Value>(text);
  auto buffered = wire::from_buffered<wire::Value>(text);
  if (direct.has_value() != buffered.has_value() || (direct && !(*direct == *buffered))) {
    mismatch("direct and buffered readers disagree", describe(direct), describe(buffered));
  }
  if (direct) check_round_trip(*direct);

  auto kind = wire::from_body<PollDataType>(text);
  if (kind) check_round_trip(*kind);
  return 0;
}
