// The live channel's two hot paths, each beside its floor.
// Reading: 100,000 server messages of the listener's four kinds (made as
// ws_bench makes them, reading statuses in place of poll progress) pushed over loopback by an in-process Beast server,
// read through WsClient::next_message beside a bare Beast read loop that
// decodes each with from_ws_text; both loops run as tasks on a strand of the
// runtime. Applying: 10,000 new readings and 10,000 scheduler_log entries
// (journal full at 500, progress ids mixed) posted to the main-thread queue
// and drained on a headless UI thread, beside a plain loop that copies each
// list, makes the same change and assigns it back, without signals.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dravik_quorin/api/ws_client.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/log.hpp"
#include "ws_messages.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace w = quorin_common::wire;
using tcp = asio::ip::tcp;
using quorin_common::protocol::ws::WsServerMessage;
using dravik_quorin::context::SchedulerJournalEntry;

// Both the size of the server's set and the count at which a reader stops. One request yields one
// set, so a full read leaves nothing on the connection for the next iteration to trip over.
constexpr std::size_t kMessages = 100'000;

// Accepts WebSocket connections on loopback; each text frame from a client
// asks for the whole set of messages.
class PushServer {
 public:
  // Port 0 lets the system pick a free port, which base_url() and port() read back. The acceptor
  // already listens when the constructor returns, so a client may connect before the thread
  // reaches accept. io_ must stay declared before acceptor_, which is built on it.
  PushServer()
      : messages_(ws_messages::make_messages(kMessages, ws_messages::Fourth::ReadingStatus)),
        acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] {
      for (;;) {
        tcp::socket socket(io_);
        beast::error_code ec;
        acceptor_.accept(socket, ec);
        if (ec) return;
        // A thread for each connection lets the two benchmarks hold theirs open side by side. The
        // threads are detached and use messages_ through `this`, so the server has to outlive
        // them; server() sees to that by never deleting it.
        std::thread([this, s = std::move(socket)]() mutable { serve(std::move(s)); }).detach();
      }
    });
  }
  ~PushServer() {
    beast::error_code ec;
    acceptor_.close(ec);
    thread_.join();
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  // Uses blocking calls throughout, so io_ is never run. One error code carries through the
  // handshake, reads and writes: the first failure ends both loops, and returning closes the
  // stream.
  void serve(tcp::socket socket) {
    websocket::stream<tcp::socket> ws(std::move(socket));
    beast::error_code ec;
    ws.accept(ec);
    ws.text(true);
    beast::flat_buffer buffer;
    while (!ec) {
      ws.read(buffer, ec);
      // The request's content is not looked at. Clearing keeps later requests from piling up
      // behind it, as read appends to the buffer.
      buffer.clear();
      for (std::size_t i = 0; !ec && i < messages_.size(); ++i) ws.write(asio::buffer(messages_[i]), ec);
    }
  }

  std::vector<std::string> messages_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

// Made on first use, which is the connection step ahead of the timed loops, so building the
// messages is not measured.
PushServer& server() {
  static PushServer* s = new PushServer;
  return *s;
}

// Runs a task on the strand and blocks the caller until it ends, passing on its result or
// exception. Because it waits, tasks may take references to the caller's locals. Calling it from
// the strand itself would deadlock, as the task could never start.
template <class T>
T on(const dravik_quorin::api::Strand& strand, asio::awaitable<T> task) {
  return asio::co_spawn(strand, std::move(task), asio::use_future).get();
}

// One request, then a full set of messages. A failed send gives 0 and a lost connection gives the
// count so far, so the caller detects either by comparing with kMessages.
asio::awaitable<std::size_t> read_through_client(dravik_quorin::api::WsClient& client) {
  using M = dravik_quorin::api::WsClient::ClientMessage;
  M go{M::GetSchedulerStatus{}};
  if (!co_await client.send(std::move(go))) co_return 0;
  std::size_t got = 0;
  while (got < kMessages) {
    auto m = co_await client.next_message();
    if (!m) break;
    ++got;
    benchmark::DoNotOptimize(m);
  }
  co_return got;
}

void BM_ReadWsClient(benchmark::State& state) {
  const auto strand = dravik_quorin::api::ws_strand();
  // One connection serves all iterations, and the connect and handshake stay outside the timing.
  auto connected = on(strand, dravik_quorin::api::WsClient::connect(server().base_url(), "t"));
  if (!connected) {
    state.SkipWithError(connected.error().c_str());
    return;
  }
  for (auto _ : state) {
    if (on(strand, read_through_client(*connected)) != kMessages) {
      state.SkipWithError("the connection ended early");
      return;
    }
  }
  // The library multiplies this by the iterations and divides by the time: 100,000 messages in a
  // 50 ms iteration show as 2,000,000 a second.
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(kMessages), benchmark::Counter::kIsIterationInvariantRate);
}

using BareWs = websocket::stream<beast::tcp_stream>;

// The caller owns the buffer, so its memory is reused from one iteration to the next and the floor
// does not pay for growing it again.
asio::awaitable<std::size_t> read_bare(BareWs& ws, beast::flat_buffer& buffer) {
  beast::error_code ec;
  const std::string go = R"({"type":"get_scheduler_status"})";
  // redirect_error puts a failure in ec instead of throwing, so the loop below is skipped and the
  // short count reports it. `go` lives in the coroutine frame and so lasts until the write
  // completes.
  co_await ws.async_write(asio::buffer(go), asio::redirect_error(asio::use_awaitable, ec));
  std::size_t got = 0;
  while (!ec && got < kMessages) {
    // async_read appends, so without this each decode would see the earlier messages too.
    buffer.clear();
    co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    const auto data = buffer.cdata();
    // A flat_buffer keeps its bytes in one contiguous piece, which is what lets a single view
    // cover the message. The view holds only until the next clear.
    auto m = w::from_ws_text<WsServerMessage>(std::string_view(static_cast<const char*>(data.data()), data.size()));
    if (m) ++got;
    benchmark::DoNotOptimize(m);
  }
  co_return got;
}

// Connects the TCP layer first and attempts the WebSocket handshake only if that worked; false
// means either step failed.
asio::awaitable<bool> open_bare(BareWs& ws, std::uint16_t port) {
  beast::error_code ec;
  co_await beast::get_lowest_layer(ws).async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                                      asio::redirect_error(asio::use_awaitable, ec));
  if (!ec) co_await ws.async_handshake("127.0.0.1", "/ws", asio::redirect_error(asio::use_awaitable, ec));
  ws.text(true);
  co_return !ec;
}

void BM_ReadBareBeastFloor(benchmark::State& state) {
  const auto strand = dravik_quorin::api::ws_strand();
  // The stream is bound to the strand its tasks run on, the same kind the client benchmark uses,
  // so both loops are scheduled alike.
  BareWs ws{beast::tcp_stream(strand)};
  beast::flat_buffer buffer;
  if (!on(strand, open_bare(ws, server().port()))) {
    state.SkipWithError("cannot connect");
    return;
  }
  for (auto _ : state) {
    if (on(strand, read_bare(ws, buffer)) != kMessages) {
      state.SkipWithError("the connection ended early");
      return;
    }
  }
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(kMessages), benchmark::Counter::kIsIterationInvariantRate);
}

// The benchmark's own thread only waits in on(), so its CPU time would say almost nothing about
// the reading. Wall time is what counts here.
BENCHMARK(BM_ReadWsClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBareBeastFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- applying -----------------------------------------------------------------

constexpr std::size_t kEach = 10'000;

// Input shared by both applying benchmarks. They take copies and leave it unchanged, so both sides
// and all iterations work on equal data.
struct Events {
  std::vector<quorin_common::models::Reading> readings;
  std::vector<SchedulerJournalEntry> entries;
  std::vector<SchedulerJournalEntry> full_journal;
};

const Events& events() {
  static const Events e = [] {
    Events out;
    const auto device = *w::Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
    for (std::size_t i = 0; i < kEach; ++i) {
      quorin_common::models::Reading r;
      r.device_id = device;
      // Readings come one second apart in rising order, all from one device.
      r.timestamp = w::DateTime::from_unix(1'700'000'000 + static_cast<std::int64_t>(i));
      r.values.resize(4);
      out.readings.push_back(std::move(r));
      SchedulerJournalEntry e;
      e.timestamp = w::DateTime::from_unix(1'700'000'000 + static_cast<std::int64_t>(i));
      e.message = "Опрос " + std::to_string(i);
      e.rule_name = "Ночной опрос";
      // Mixed: a third replace a running job's entry somewhere in the list.
      if (i % 3 == 0) e.progress_id = "job-" + std::to_string(i % 300);
      out.entries.push_back(std::move(e));
    }
    // The old entries lie well before the new ones in time. Even positions carry ids, so the
    // journal knows job-0, job-2 up to job-298, while new entries use multiples of 3. They meet at
    // multiples of 6: job-6 is present from the start, job-3 is not.
    for (std::size_t i = 0; i < dravik_quorin::kJournalLimit; ++i) {
      SchedulerJournalEntry e;
      e.timestamp = w::DateTime::from_unix(1'600'000'000 + static_cast<std::int64_t>(i));
      e.message = "Старое " + std::to_string(i);
      if (i % 2 == 0) e.progress_id = "job-" + std::to_string(i % 300);
      out.full_journal.push_back(std::move(e));
    }
    return out;
  }();
  return e;
}

void BM_ApplyThroughSignals(benchmark::State& state) {
  const Events& ev = events();
  auto readings = lumbra2::signal::use_signal(std::vector<quorin_common::models::Reading>{});
  auto journal = lumbra2::signal::use_signal(std::vector<SchedulerJournalEntry>{});
  for (auto _ : state) {
    // Each iteration starts from no readings and a full journal; copying that journal in is not
    // part of the measured work.
    state.PauseTiming();
    readings.set({});
    journal.set(ev.full_journal);
    state.ResumeTiming();
    // Copying each event into its callback and queueing it is timed along with applying it. The
    // lambdas are mutable so that the captured event can be moved out when it runs.
    for (std::size_t i = 0; i < kEach; ++i) {
      lumbra2::async_runtime::run_on_main_thread(
          [readings, r = ev.readings[i]]() mutable { dravik_quorin::apply_new_reading(readings, std::move(r)); });
      lumbra2::async_runtime::run_on_main_thread(
          [journal, e = ev.entries[i]]() mutable { dravik_quorin::apply_journal_entry(journal, std::move(e)); });
    }
    // Drains the queue on this thread, so all 20,000 changes are made before the iteration ends.
    lumbra2::async_runtime::poll_main_thread_callbacks();
    benchmark::DoNotOptimize(journal.get_untracked().size());
  }
  // A reading and a journal entry count as one message each, hence twice kEach.
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(2 * kEach), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ApplyPlainLoopFloor(benchmark::State& state) {
  const Events& ev = events();
  std::vector<quorin_common::models::Reading> readings;
  std::vector<SchedulerJournalEntry> journal;
  for (auto _ : state) {
    state.PauseTiming();
    readings.clear();
    journal = ev.full_journal;
    state.ResumeTiming();
    for (std::size_t i = 0; i < kEach; ++i) {
      // The whole list is copied for each event, so the cost grows with the list's length, not
      // just with the number of events.
      auto r = readings;
      dravik_quorin::add_recent_reading(r, ev.readings[i]);
      readings = std::move(r);
      auto j = journal;
      // The changed copy replaces the journal only when add_journal_entry returns true; otherwise
      // it is dropped.
      if (dravik_quorin::add_journal_entry(j, ev.entries[i])) journal = std::move(j);
    }
    benchmark::DoNotOptimize(journal.size());
  }
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(2 * kEach), benchmark::Counter::kIsIterationInvariantRate);
}

// The work runs on the benchmark's own thread, so the default CPU time fits and UseRealTime is not
// needed.
BENCHMARK(BM_ApplyThroughSignals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPlainLoopFloor)->Unit(benchmark::kMillisecond);

// After the table: ours beside its floor, as messages per second.
class Reporter : public benchmark::ConsoleReporter {
 public:
  // Prints the usual table through the base class, then keeps one rate per benchmark for Finalize.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      // Skips failed runs and the aggregates other than the mean, such as median and standard
      // deviation, whose values are not the rate wanted here.
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !mean)) continue;
      auto it = run.counters.find("messages/s");
      if (it == run.counters.end()) continue;
      // With repetitions the mean stands for the benchmark.
      const std::string& name = run.run_name.function_name;
      // With three repetitions the first fills the slot, the other two leave it alone and the mean
      // overwrites it. The function name has no suffix such as /real_time, so it matches the names
      // in Finalize.
      if (mean || !rates_.count(name)) rates_[name] = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::pair<const char*, const char*> pairs[] = {{"BM_ReadWsClient", "BM_ReadBareBeastFloor"},
                                                         {"BM_ApplyThroughSignals", "BM_ApplyPlainLoopFloor"}};
    std::printf("\n%-24s %-24s %12s %12s %7s\n", "ours", "floor", "ours msg/s", "floor msg/s", "ratio");
    for (const auto& [ours, floor] : pairs) {
      // A command-line filter may leave out either side. Checking first also matters because
      // operator[] would insert a rate of 0 and the ratio would divide by it.
      if (!rates_.count(ours) || !rates_.count(floor)) continue;
      // Ours over floor, so higher is better: 800,000 against 1,000,000 messages a second prints
      // 0.80x.
      std::printf("%-24s %-24s %12.0f %12.0f %6.2fx\n", ours, floor, rates_[ours], rates_[floor],
                  rates_[ours] / rates_[floor]);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // The benchmark measures the work, not the log.
  support::log::install(support::log::Filter(support::log::Level::Off), false);
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so anything left is a mistyped argument and ends
  // the program before a run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
