// dravik-quorin-inspect ws session: one WebSocket client driven by a script
// of steps on standard input, its log lines printed as they occur.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <iostream>
#include <sstream>
#include <utility>

#include "dravik_quorin/api/ws_client.hpp"
#include "inspect.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin_inspect {

namespace {

namespace ws = quorin_common::protocol::ws;
using dravik_quorin::api::WsClient;
using dravik_quorin::api::Strand;

// Every task of the client runs on its one strand.
template <class T>
T run_on(const Strand& strand, boost::asio::awaitable<T> task) {
  // Blocks the calling thread until the task is done, and rethrows what it threw. It must not be
  // called from a thread the strand needs, or the wait would never end. Since the script loop
  // waits here, one step is finished before the next is read.
  return boost::asio::co_spawn(strand, std::move(task), boost::asio::use_future).get();
}

// The client is taken by value, so the coroutine's frame owns it until the close has finished.
boost::asio::awaitable<bool> close_client(WsClient client) {
  co_await std::move(client).close();
  co_return true;
}

// The kinds and arguments of `quorin-wire encode-client`.
std::optional<ws::WsClientMessage> client_message(std::string_view kind,
                                                  const std::vector<quorin_common::wire::Uuid>& ids) {
  using M = ws::WsClientMessage;
  // The two subscription kinds take any number of ids, none included; the `_now` kinds take
  // exactly one.
  const std::size_t n = ids.size();
  if (kind == "subscribe") return M{M::Subscribe{ids}};
  if (kind == "unsubscribe") return M{M::Unsubscribe{ids}};
  if (kind == "poll_now" && n == 1) return M{M::PollNow{ids[0]}};
  if (kind == "run_rule_now" && n == 1) return M{M::RunRuleNow{ids[0]}};
  // The kinds below take no ids. A `poll_now` with two ids also ends here, and one without any
  // finds no match further down.
  if (n != 0) return std::nullopt;
  if (kind == "start_scheduler") return M{M::StartScheduler{}};
  if (kind == "stop_scheduler") return M{M::StopScheduler{}};
  if (kind == "pause_scheduler") return M{M::PauseScheduler{}};
  if (kind == "get_scheduler_status") return M{M::GetSchedulerStatus{}};
  return std::nullopt;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Splits at white space with no quoting. Moving from w is fine, as `>>` clears it before reading
  // the next word.
  for (std::string w; in >> w;) words.push_back(std::move(w));
  return words;
}

}  // namespace

int ws_group(Args args) {
  if (args.empty() || args[0] != "session") return usage_error("ws");
  std::string error;
  auto split = split_args(args.subspan(1), {"--token", "--idle-ms"}, {"--debug"}, error);
  if (!split) return usage_error("ws", error);
  if (split->positional.size() != 1) return usage_error("ws", "session takes one BASE");
  dravik_quorin::api::WsOptions options;
  if (auto idle = split->value("--idle-ms")) {
    auto ms = support::parse_u64(*idle);
    // Zero is refused along with text that isn't a number; without the option the default in
    // WsOptions stays.
    if (!ms || *ms == 0) return usage_error("ws", "--idle-ms takes a positive number");
    options.idle_timeout = std::chrono::milliseconds(*ms);
  }
  const std::string base(split->positional[0]);
  // A missing --token is passed on as an empty string.
  const std::string token(split->value("--token").value_or(""));

  // Set up before connecting, so that the connection's own log lines are caught too.
  LogTap log(split->has("--debug") ? support::log::Level::Debug : support::log::Level::Info);
  const Strand strand = dravik_quorin::api::ws_strand();
  auto connected = run_on(strand, WsClient::connect(base, token, options));
  // Flushed before the result is looked at, so the lines logged while connecting come out ahead of
  // the error. The steps below keep the same order.
  log.flush();
  if (!connected) {
    log.line(connected.error());
    return 1;
  }
  WsClient client = std::move(*connected);
  // Returns false when no message came, after printing `nothing`; read-all stops on that.
  auto read_one = [&] {
    auto message = run_on(strand, client.next_message());
    log.flush();
    log.line(message ? "message " + quorin_common::wire::to_json(*message) : "nothing");
    return message.has_value();
  };
  // A failed send sets this to 1 and the script goes on. A malformed step instead ends the run at
  // once through fail.
  int code = 0;
  // Steps are read as they come, so that a script can wait for the
  // connection before it acts on the server.
  for (std::string line; std::getline(std::cin, line);) {
    const auto words = words_of(line);
    if (words.empty()) continue;
    const std::string& step = words[0];
    if (step == "send" && words.size() >= 2) {
      std::vector<quorin_common::wire::Uuid> ids;
      // The words after the kind are ids. One that doesn't parse ends the run before anything of
      // this step is sent.
      for (std::size_t i = 2; i < words.size(); ++i) {
        auto id = quorin_common::wire::Uuid::parse(words[i]);
        if (!id) return fail("invalid id " + words[i] + ": " + id.error());
        ids.push_back(*id);
      }
      auto message = client_message(words[1], ids);
      if (!message) return fail("no client message " + line.substr(line.find(words[1])));
      auto sent = run_on(strand, client.send(std::move(*message)));
      log.flush();
      log.line(sent ? "sent" : sent.error());
      if (!sent) code = 1;
    } else if (step == "read" && words.size() == 1) {
      read_one();
    } else if (step == "read-all" && words.size() == 1) {
      // The read that ends the loop prints its `nothing` line as well.
      while (read_one()) {
      }
    } else if (step == "close" && words.size() == 1) {
      (void)run_on(strand, close_client(std::move(client)));
      log.flush();
      log.line("closed");
    } else {
      return fail("unknown step: " + line);
    }
  }
  return code;
}

}  // namespace dravik_quorin_inspect
