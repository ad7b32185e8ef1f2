// Decoding WebSocket server messages: 100,000 texts of the kinds the client
// acts on, half of them with "data" before "type" (held as buffered content
// first). Reports messages per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "quorin_common/protocol/ws.hpp"
#include "quorin_common/wire/decode.hpp"
#include "ws_messages.hpp"

namespace {

namespace w = quorin_common::wire;
using quorin_common::protocol::ws::WsServerMessage;

constexpr std::size_t kMessages = 100'000;

void BM_DecodeWsServerMessages(benchmark::State& state) {
  const auto messages = ws_messages::make_messages(kMessages);
  for (auto _ : state) {
    std::size_t ok = 0;
    for (const auto& text : messages) {
      auto m = w::from_ws_text<WsServerMessage>(text);
      ok += m.has_value();
      benchmark::DoNotOptimize(m);
    }
    if (ok != messages.size()) {
      state.SkipWithError("a message failed to decode");
      return;
    }
  }
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(kMessages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeWsServerMessages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
