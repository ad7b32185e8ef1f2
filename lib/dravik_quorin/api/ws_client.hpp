#pragma once
// The client's end of the server's live channel: one WebSocket connection to
// "/ws" with the session token in the query, carrying client messages out
// and server messages in, one text frame each. It keeps no session state and
// never reconnects; its users do that.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorin_common/protocol/ws.hpp"

namespace dravik_quorin::api {

inline constexpr std::string_view kWsClientTarget = "dravik_quorin::api::ws_client::imp_native";

// Limits that keep a dead link (no FIN, no RST) from holding a task for ever.
struct WsOptions {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  // The TLS and WebSocket handshakes, each.
  std::chrono::milliseconds handshake_timeout = std::chrono::seconds(30);
  // Silence after which a ping goes out; as long again without any frame
  // ends the read.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(30);
  // How long close() waits for the peer's answer to its close frame.
  std::chrono::milliseconds close_timeout = std::chrono::seconds(1);
};

// The base URL with "https://" made "wss://", then "http://" made "ws://"
// (every occurrence), followed by "/ws?token=" and the token as a query
// value: every byte but letters, digits and "-._~" as "%XX".
[[nodiscard]] std::string ws_address(std::string_view base_url, std::string_view token);
// The address cut before "?token=": what the log may show.
[[nodiscard]] std::string_view ws_loggable_address(std::string_view address);
// At most 200 bytes, cut on a character boundary.
[[nodiscard]] std::string_view ws_log_excerpt(std::string_view text);

class WsClient {
 public:
  using ServerMessage = quorin_common::protocol::ws::WsServerMessage;
  using ClientMessage = quorin_common::protocol::ws::WsClientMessage;

  // Failures are "WS ошибка подключения: " and the cause; only success is
  // logged. The client belongs to the calling task, which must run on a
  // strand of the runtime (ws_strand); using it from elsewhere stops
  // the program.
  [[nodiscard]] static boost::asio::awaitable<std::expected<WsClient, std::string>> connect(std::string base_url,
                                                                                           std::string token,
                                                                                           WsOptions options = {});

  // No connection, as after a move: its reads give none, its sends fail.
  // Only connect gives a usable client.
  WsClient() noexcept;
  WsClient(WsClient&&) noexcept;
  WsClient& operator=(WsClient&&) noexcept;
  // Shuts the transport without a closing handshake.
  ~WsClient();

  // One text frame, written and flushed; a failure is "WS ошибка отправки: "
  // and the cause.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, std::string>> send(ClientMessage message);
  // The next server message; none once the connection is over (closed,
  // broken, ended or timed out), with one warning for the end and none for
  // later reads or the client's own shut. Frames that are not messages are
  // logged and skipped.
  [[nodiscard]] boost::asio::awaitable<std::optional<ServerMessage>> next_message();
  // Sends a close frame without code or reason and releases the connection;
  // failures are ignored.
  boost::asio::awaitable<void> close() &&;

  // Shuts the transport at once, so that a pending next_message ends with
  // none, without a warning. Only on the client's executor (a task's stop).
  void abort();

  struct Impl;

 private:
  explicit WsClient(std::shared_ptr<Impl> impl);
  // Shared with the client's keep-alive watch while the connection is open.
  std::shared_ptr<Impl> impl_;
};

// A new strand of the runtime, for a task that owns a WsClient:
// co_spawn(ws_strand(), task, ...).
using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
[[nodiscard]] Strand ws_strand();

namespace detail {
// The number of root certificates wss connections trust.
[[nodiscard]] std::size_t builtin_root_count();
}  // namespace detail

}  // namespace dravik_quorin::api
