/*
 * Keeps one WebSocket link to the server, over plain TCP or TLS: it builds and splits the address,
 * connects, upgrades, then sends texts and hands out decoded messages. WsClient is a thin handle
 * on a shared Impl, which a detached keep-alive task also holds. There is no lock: the state
 * belongs to the strand of the connecting task, and send, next_message and close check that they
 * run on it. A read may wait while a write runs, but texts, pings and the close frame take turns
 * through one flag. Ending the link goes through shut, which closes the transport and wakes
 * whoever waits.
 */
#include "dravik_quorin/api/ws_client.hpp"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <typeinfo>
#include <utility>

#include "lumbra2/async_runtime/runtime.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/fatal.hpp"
#include "support/log.hpp"
#include "support/utf8.hpp"

namespace dravik_quorin::api {

// The roots wss trusts: the ca-certificates bundle of the build machine.
extern const std::string_view kRootCertificatePieces[];
// The array is declared without a bound, so its length comes separately. The pieces are joined in
// order before parsing, so one need not end where a certificate does.
extern const std::size_t kRootCertificatePiecesCount;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using beast::error_code;
using quorin_common::protocol::ws::WsServerMessage;

using Executor = asio::strand<asio::io_context::executor_type>;
using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Put before every error that connect returns, whether the address, TCP, TLS or the upgrade
// failed.
constexpr std::string_view kConnectFailure = "WS ошибка подключения: ";
// A limit in bytes, not characters: Cyrillic takes two bytes a letter in UTF-8, so about 100
// letters fit.
constexpr std::size_t kExcerptBytes = 200;

ssl::context& tls_context() {
  // Built once and shared: a context is safe to use from many connections.
  static ssl::context* const context = [] {
    // Never deleted, so the context outlives static destructors and any connection still using it
    // then.
    auto* c = new ssl::context(ssl::context::tls_client);
    c->set_verify_mode(ssl::verify_peer);
    std::string bundle;
    for (std::size_t i = 0; i < kRootCertificatePiecesCount; ++i) bundle += kRootCertificatePieces[i];
    error_code ec;
    c->add_certificate_authority(asio::buffer(bundle), ec);
    // A failed load is only logged. Peer verification stays on, so a wss handshake whose root is
    // not in the store fails instead of going through unchecked.
    if (ec) support::log::error(kWsClientTarget, "WS корневые сертификаты не загружены: {}", ec.message());
    return c;
  }();
  return *context;
}

struct Target {
  bool tls = false;
  std::string host;         // without IPv6 brackets
  std::string port;         // always set
  std::string host_header;  // as written, with the port when one is given
  std::string path;         // path and query
};

std::expected<Target, std::string> parse_target(std::string_view address) {
  const std::size_t sep = address.find("://");
  if (sep == std::string_view::npos) return std::unexpected("relative URL without a base");
  std::string scheme(address.substr(0, sep));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Target t;
  if (scheme == "wss") t.tls = true;
  else if (scheme != "ws") return std::unexpected("URL scheme not supported: " + scheme);
  std::string_view rest = address.substr(sep + 3);
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  tail = tail.substr(0, tail.find('#'));
  // The last `@` counts, so one inside the user part does not end up in the host.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // Brackets are handled first, because the colons of an IPv6 address would otherwise be taken for
  // the port separator.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected("invalid IPv6 address");
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected("invalid port");
      port = after.substr(1);
    }
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::unexpected("URL has no host");
  // An empty port, as in `host:`, counts as none and gets the scheme's default.
  if (!port.empty()) {
    unsigned value = 0;
    auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so the end pointer must be compared as well: `80x`
    // parses as 80 but is refused here. The accepted range is 1 to 65535.
    if (ec != std::errc() || p != port.data() + port.size() || value == 0 || value > 65535) {
      return std::unexpected("invalid port number");
    }
    // Written anew from the number, so `0080` becomes `80`.
    t.port = std::to_string(value);
  } else {
    t.port = t.tls ? "443" : "80";
  }
  t.host = std::string(host);
  t.host_header = std::string(authority.substr(0, authority.size() - (port.empty() ? 0 : port.size() + 1)));
  if (!port.empty()) t.host_header += ":" + t.port;
  // A request target must start with a slash: an empty tail becomes `/`, and `?x=1` becomes
  // `/?x=1`.
  t.path = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
  return t;
}

// Borrows the JSON writer for its escaping, so quotes and line breaks in a peer's close reason
// cannot split the log line.
std::string quoted(std::string_view text) { return quorin_common::wire::to_json(std::string(text)); }

// Anything but a ping is named Pong, so the caller must have dealt with close frames before.
std::string describe_control(websocket::frame_type kind, std::size_t bytes) {
  return fmt::format("{}({} bytes)", kind == websocket::frame_type::ping ? "Ping" : "Pong", bytes);
}

std::string describe_close(const websocket::close_reason& reason) {
  if (reason.code == websocket::close_code::none) return "None";
  return fmt::format("Some(CloseFrame {{ code: {}, reason: {} }})", reason.code,
                     quoted(std::string_view(reason.reason.data(), reason.reason.size())));
}

// The client's work runs on the strand of the task that connected it, so
// that Beast's timers never race its reads and writes.
// Asio 1.74's target() does not check the type itself.
const Executor* as_strand(const asio::any_io_executor& e) {
  // The pointer refers into `e`, so it is valid only as long as the caller's executor object
  // lives.
  return e.target_type() == typeid(Executor) ? e.target<Executor>() : nullptr;
}

// Returns a copy, which still stands for the same strand: work started through it is serialised
// with the calling task. Running outside a strand is a fatal error, not a returned one.
Executor strand_of(const asio::any_io_executor& here) {
  const Executor* strand = as_strand(here);
  QUORIN_CHECK(strand != nullptr, "WsClient: connect and use it from a task on a strand of the runtime");
  return *strand;
}

// Two strands of one io_context compare unequal, so a task on the same runtime but another strand
// is caught too.
asio::awaitable<void> check_on(const Executor& strand) {
  const asio::any_io_executor here = co_await asio::this_coro::executor;
  const Executor* current = as_strand(here);
  QUORIN_CHECK(current != nullptr && *current == strand, "WsClient: used from a task on another strand");
}

// What the control callback saw: every frame counts for the keep-alive
// watch; a close frame makes the read's end the peer's close.
struct Received {
  std::uint64_t frames = 0;
  bool close = false;
};

template <class Ws>
void configure(Ws& ws, const WsOptions& options, Received* received) {
  // The connect and TLS steps leave a deadline on the TCP layer. Without clearing it, the deadline
  // would later cut a healthy connection.
  beast::get_lowest_layer(ws).expires_never();
  // Beast's own idle timer re-arms on every frame, which costs more than
  // the frame; the client's watch below keeps the link alive instead.
  websocket::stream_base::timeout timeout;
  // With the idle timer off, this still bounds the WebSocket handshake.
  timeout.handshake_timeout = options.handshake_timeout;
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  ws.set_option(timeout);
  // Only the five handshake headers go out.
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.erase(boost::beast::http::field::user_agent); }));
  // Beast calls this from within a read, so control frames are counted only while one is pending.
  // The raw pointer leads into the Impl that owns the stream, which is why an Impl must stay at
  // one address.
  ws.control_callback([received](websocket::frame_type kind, beast::string_view payload) {
    ++received->frames;
    if (kind == websocket::frame_type::close) {
      received->close = true;
      return;
    }
    support::log::debug(kWsClientTarget, "WS другой тип сообщения: {}", describe_control(kind, payload.size()));
  });
}

}  // namespace

std::string ws_address(std::string_view base_url, std::string_view token) {
  auto replace_all = [](std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is not scanned again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  std::string address = replace_all(replace_all(std::string(base_url), "https://", "wss://"), "http://", "ws://");
  address += "/ws?token=";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : token) {
    // With a signed char, a byte from 0x80 up would be negative, and so would the table index
    // taken from it. The letter `é` is C3 A9 and becomes `%C3%A9`.
    const auto b = static_cast<unsigned char>(ch);
    const bool unreserved = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                            b == '.' || b == '_' || b == '~';
    if (unreserved) {
      address.push_back(ch);
    } else {
      address.push_back('%');
      address.push_back(kHex[b >> 4]);
      address.push_back(kHex[b & 0xF]);
    }
  }
  return address;
}

// Keeps the token out of the log. An address without the marker is returned whole, as find then
// gives npos.
std::string_view ws_loggable_address(std::string_view address) { return address.substr(0, address.find("?token=")); }

// The result is a view into `text`, valid only as long as that text.
std::string_view ws_log_excerpt(std::string_view text) {
  if (text.size() <= kExcerptBytes) return text;
  return text.substr(0, support::utf8::floor_boundary(text, kExcerptBytes));
}

// Everything below runs on `executor`.
struct WsClient::Impl {
  // Both timers are bound to the strand, so coroutines that wait on them resume there.
  explicit Impl(Executor ex) : executor(ex), watch_timer(ex), write_gate(ex) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Once open has chosen the transport, exactly one of the two pointers is set. `f` is compiled
  // for both stream types and must return the same type for each.
  template <class F>
  decltype(auto) visit(F&& f) {
    if (plain) return f(*plain);
    return f(*tls);
  }
  // Closes the transport and ends the watch; a pending read ends.
  void shut() {
    // Waiters test this flag when the cancelled timers wake them, so it is set first. The function
    // may run twice, for instance in abort and again from the destructor.
    ended = true;
    watch_timer.cancel();
    write_gate.cancel();
    if (plain) beast::get_lowest_layer(*plain).close();
    if (tls) beast::get_lowest_layer(*tls).close();
  }

  Executor executor;
  WsOptions options;
  std::unique_ptr<PlainWs> plain;
  std::unique_ptr<TlsWs> tls;
  beast::flat_buffer buffer;
  // The keep-alive watch: frames received, whether a read waits for one,
  // and the ticks it has waited in silence.
  asio::steady_timer watch_timer;
  Received received;
  // The frame count at the watch's last reset; a difference means the peer has been heard since.
  std::uint64_t frames_seen = 0;
  bool reading = false;
  int silent_ticks = 0;
  // Limits each stretch of silence to a single ping.
  bool pinged = false;
  // One write at a time: a send waits for the watch's ping.
  bool writing = false;
  // Used as a signal, not a clock: it is set to the end of time, and cancelling it wakes the
  // waiting writer.
  asio::steady_timer write_gate;
  bool ended = false;
  // Shut on purpose: the read's end is no news.
  bool aborted = false;
  // Set by the watch before it shuts the link, so that the failing read is reported as a timeout.
  bool timed_out = false;
  // A read has told the connection's end; later reads give none quietly.
  bool over = false;
};

namespace {

using ImplPtr = std::shared_ptr<WsClient::Impl>;

// Resolves and connects the TCP layer of `ws`; the failure's cause.
template <class Ws>
asio::awaitable<std::expected<void, std::string>> open_tcp(Ws& ws, const Target& t, const WsOptions& options) {
  error_code ec;
  tcp::resolver resolver(ws.get_executor());
  const auto results = co_await resolver.async_resolve(t.host, t.port, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ec.message());
  if (results.empty()) co_return std::unexpected("no address for the host");
  auto& stream = beast::get_lowest_layer(ws);
  // The limit starts after name resolution and covers the connection attempts only.
  stream.expires_after(options.connect_timeout);
  // Every address in turn; the last attempt's failure is reported.
  co_await stream.async_connect(results, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ec.message());
  co_return std::expected<void, std::string>();
}

template <class Ws>
asio::awaitable<std::expected<void, std::string>> upgrade(Ws& ws, const Target& t, const WsOptions& options,
                                                          Received* received) {
  // Has to come before the handshake, which already uses the timeout and the header decorator set
  // there.
  configure(ws, options, received);
  error_code ec;
  co_await ws.async_handshake(t.host_header, t.path, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ec.message());
  ws.text(true);
  co_return std::expected<void, std::string>();
}

// Builds the layers from the bottom up: TCP, then TLS if asked for, then the WebSocket upgrade. A
// failed step skips the later ones, and the half-built Impl goes away with its socket. The
// arguments are taken by value because they must live across the suspensions.
asio::awaitable<std::expected<ImplPtr, std::string>> open(Executor ex, Target t, WsOptions options) {
  auto impl = std::make_shared<WsClient::Impl>(ex);
  impl->options = options;
  std::expected<void, std::string> step;
  if (!t.tls) {
    impl->plain = std::make_unique<PlainWs>(beast::tcp_stream(ex));
    step = co_await open_tcp(*impl->plain, t, options);
    if (step) step = co_await upgrade(*impl->plain, t, options, &impl->received);
  } else {
    impl->tls = std::make_unique<TlsWs>(beast::tcp_stream(ex), tls_context());
    auto& tls_layer = impl->tls->next_layer();
    error_code ec;
    // Parsing is used as a test: an error means the host is a name and not an address literal.
    if (asio::ip::make_address(t.host, ec); ec) {
      // Server name indication is for names, never for address literals.
      if (SSL_set_tlsext_host_name(tls_layer.native_handle(), t.host.c_str()) != 1) {
        co_return std::unexpected(std::string(kConnectFailure) + "cannot set the TLS server name");
      }
    }
    tls_layer.set_verify_mode(ssl::verify_peer);
    // verify_peer checks only the certificate chain; this also ties the certificate to the host
    // asked for. It must be set before the handshake.
    tls_layer.set_verify_callback(ssl::host_name_verification(t.host));
    step = co_await open_tcp(*impl->tls, t, options);
    if (step) {
      // Replaces what is left of the connect limit, so the TLS handshake gets a full time
      // allowance of its own.
      beast::get_lowest_layer(*impl->tls).expires_after(options.handshake_timeout);
      co_await tls_layer.async_handshake(ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) step = std::unexpected(ec.message());
    }
    if (step) step = co_await upgrade(*impl->tls, t, options, &impl->received);
  }
  if (!step) co_return std::unexpected(std::string(kConnectFailure) + step.error());
  co_return std::move(impl);
}

// The warning for a read that ended the connection, if it is news.
template <class Ws>
void log_end(Ws& ws, const WsClient::Impl& impl, error_code ec) {
  // The order of the tests decides the message: a deliberate abort is silent, a received close
  // frame outranks any transport error, and a timeout must be recognised before cancelled reads
  // are dropped.
  if (impl.aborted) return;
  // The peer's close frame, even when the transport failed after it (a
  // server that shuts the socket without waiting for the answer).
  if (impl.received.close || ec == websocket::error::closed) {
    support::log::warn(kWsClientTarget, "WS Close: {}", describe_close(ws.reason()));
    return;
  }
  // The watch ends the read by closing the socket, which looks like the client's own shut. Without
  // this swap the timeout would vanish at the operation_aborted test below.
  if (impl.timed_out) ec = beast::error::timeout;
  if (ec == asio::error::eof) {
    support::log::warn(kWsClientTarget, "WS поток завершился (stream ended)");
    return;
  }
  // The client's own shut cancelled the read: no failure of the link.
  if (ec == asio::error::operation_aborted) return;
  support::log::warn(kWsClientTarget, "WS ошибка чтения: {}", ec.message());
}

template <class Ws>
asio::awaitable<std::optional<WsServerMessage>> read_message(Ws& ws, WsClient::Impl& impl) {
  for (;;) {
    // Once a read has failed, later calls return at once without touching the stream or logging
    // the end again.
    if (impl.over) co_return std::nullopt;
    // async_read appends to the buffer, so the previous message must go first.
    impl.buffer.clear();
    error_code ec;
    // Lets the watch count silence: while no read is pending, incoming frames go unnoticed and
    // quiet proves nothing.
    impl.reading = true;
    co_await ws.async_read(impl.buffer, asio::redirect_error(asio::use_awaitable, ec));
    impl.reading = false;
    // The control callback does not see data messages, so they are counted here.
    if (!ec) ++impl.received.frames;
    if (ec) {
      impl.over = true;
      log_end(ws, impl, ec);
      co_return std::nullopt;
    }
    const auto data = impl.buffer.cdata();
    // The flat buffer is one contiguous block, so a view covers the whole message. It is valid
    // only until the next clear.
    const std::string_view text(static_cast<const char*>(data.data()), data.size());
    if (!ws.got_text()) {
      support::log::debug(kWsClientTarget, "WS другой тип сообщения: Binary({} bytes)", text.size());
      continue;
    }
    auto message = quorin_common::wire::from_ws_text<WsServerMessage>(text);
    // A message that cannot be decoded is logged and skipped; it neither ends the connection nor
    // reaches the caller.
    if (!message) {
      support::log::warn(kWsClientTarget, "WS ошибка парсинга: {}, текст: {}", message.error().to_string(),
                         ws_log_excerpt(text));
      continue;
    }
    co_return std::move(*message);
  }
}

// Waits until no other write (the watch's ping) is under way, then takes
// the turn; false once the connection is shut.
asio::awaitable<bool> take_write_turn(WsClient::Impl& impl) {
  // The flag is tested again after each wake-up, since a cancelled wait may mean a finished write
  // or a shut connection.
  while (impl.writing && !impl.ended) {
    impl.write_gate.expires_at(asio::steady_timer::time_point::max());
    error_code ec;
    co_await impl.write_gate.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  // There is no suspension between the loop's last test and this line, so no other task on the
  // strand can take the turn in between.
  impl.writing = !impl.ended;
  co_return impl.writing;
}

void end_write_turn(WsClient::Impl& impl) {
  impl.writing = false;
  impl.write_gate.cancel();
}

// A ping after `idle_timeout` of silence while a read waits, and the
// transport shut after as long again: a link that died without a FIN ends
// the read. Ticks of an eighth keep the limits within an eighth.
asio::awaitable<void> keep_alive(ImplPtr impl) {
  // With an idle_timeout of 40 s a tick is 5 s: the ping goes out after 8 silent ticks, 40 s, and
  // the link is shut after 16, 80 s. The floor of 1 ms keeps a very small timeout from giving a
  // zero tick and a busy loop.
  const auto tick = std::max(impl->options.idle_timeout / 8, std::chrono::milliseconds(1));
  while (!impl->ended) {
    impl->watch_timer.expires_after(tick);
    error_code ec;
    co_await impl->watch_timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    // The connection may have been shut during the wait; nothing may touch the stream then.
    if (impl->ended) break;
    // Any frame starts the count afresh, including the pong that answers the ping.
    if (!impl->reading || impl->received.frames != impl->frames_seen) {
      impl->frames_seen = impl->received.frames;
      impl->silent_ticks = 0;
      impl->pinged = false;
      continue;
    }
    ++impl->silent_ticks;
    if (impl->silent_ticks >= 16) {
      impl->timed_out = true;
      impl->shut();
      break;
    }
    // If a text is being written at this moment, `pinged` stays false and the next tick tries
    // again.
    if (impl->silent_ticks >= 8 && !impl->pinged && !impl->writing) {
      impl->pinged = true;
      impl->writing = true;
      impl->visit([&](auto& ws) {
        // Not awaited, so the ticks go on even if the ping cannot be written. The handler holds
        // its own reference, which keeps the Impl alive until it has run, and then gives the write
        // turn back.
        ws.async_ping(websocket::ping_data(), [impl](const error_code&) { end_write_turn(*impl); });
      });
    }
  }
}

// `text` is a by-value parameter, so it lives in the coroutine frame while the write reads from
// it. The Impl comes as a bare pointer: the client must outlive the call.
asio::awaitable<std::expected<void, std::string>> write_text(WsClient::Impl* impl, std::string text) {
  if (!co_await take_write_turn(*impl)) co_return std::unexpected("WS ошибка отправки: the connection is shut");
  error_code ec;
  co_await impl->visit([&](auto& ws) { return ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec)); });
  // The turn is given back before the error is looked at, or a failed write would block later
  // ones.
  end_write_turn(*impl);
  if (ec) co_return std::unexpected("WS ошибка отправки: " + ec.message());
  co_return std::expected<void, std::string>();
}

asio::awaitable<std::optional<WsServerMessage>> read_next(WsClient::Impl* impl) {
  // The lambda only starts the coroutine, which refers to the stream and the Impl and not to the
  // lambda, so it may outlive the lambda.
  co_return co_await impl->visit([&](auto& ws) { return read_message(ws, *impl); });
}

// Bounds the wait for the peer's answer: Beast's close awaits it.
template <class Ws>
asio::awaitable<void> close_stream(Ws& ws, std::chrono::milliseconds bound) {
  websocket::stream_base::timeout timeout;
  // Beast applies the handshake limit to closing as well, so this is what bounds the wait.
  timeout.handshake_timeout = bound;
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  ws.set_option(timeout);
  error_code ec;
  co_await ws.async_close(websocket::close_reason(websocket::close_code::none),
                          asio::redirect_error(asio::use_awaitable, ec));
}

asio::awaitable<void> close_on(ImplPtr impl) {
  // A text or ping under way is finished first. If the connection is already shut, no close frame
  // is sent.
  if (co_await take_write_turn(*impl)) {
    co_await impl->visit([&](auto& ws) { return close_stream(ws, impl->options.close_timeout); });
    end_write_turn(*impl);
  }
  // Reached whether or not the close handshake succeeded, so the transport is closed in either
  // case.
  impl->shut();
}

}  // namespace

WsClient::WsClient(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
WsClient::WsClient() noexcept = default;
WsClient::WsClient(WsClient&&) noexcept = default;
WsClient& WsClient::operator=(WsClient&& other) noexcept {
  if (this != &other) {
    // Takes over the old connection, and its destructor shuts that down at the end of this block.
    WsClient dropped(std::move(*this));
    impl_ = std::move(other.impl_);
  }
  return *this;
}
WsClient::~WsClient() {
  // The transport goes on the client's strand, where the watch runs.
  if (!impl_) return;
  // Copied first, because the capture below empties `impl_`.
  const Executor ex = impl_->executor;
  // The destructor may run on another thread, so the shut is posted to the strand. It cannot be
  // left out: the watch holds a reference of its own and would keep the link open until `ended` is
  // set.
  asio::post(ex, [impl = std::move(impl_)] { impl->shut(); });
}

asio::awaitable<std::expected<WsClient, std::string>> WsClient::connect(std::string base_url, std::string token,
                                                                       WsOptions options) {
  const std::string address = ws_address(base_url, token);
  support::log::info(kWsClientTarget, "WS подключение к {}", ws_loggable_address(address));
  auto target = parse_target(address);
  if (!target) co_return std::unexpected(std::string(kConnectFailure) + target.error());
  // Ties the client to the caller's strand for good; later calls must come from a task on the same
  // one.
  const Executor ex = strand_of(co_await asio::this_coro::executor);
  auto impl = co_await open(ex, std::move(*target), options);
  if (!impl) co_return std::unexpected(std::move(impl.error()));
  support::log::info(kWsClientTarget, "WS подключено");
  // Started only once the link is up. The task gets its own reference, taken before the next line
  // moves the pointer out.
  asio::co_spawn(ex, keep_alive(*impl), asio::detached);
  co_return WsClient(std::move(*impl));
}

// A moved-from or closed client returns an error here, while a call from another strand is fatal.
asio::awaitable<std::expected<void, std::string>> WsClient::send(ClientMessage message) {
  if (!impl_) co_return std::unexpected("WS ошибка отправки: not connected");
  std::string text = quorin_common::protocol::ws::encode(message);
  co_await check_on(impl_->executor);
  co_return co_await write_text(impl_.get(), std::move(text));
}

// An empty result means that the connection is over, not that a message was unreadable: those are
// skipped inside.
asio::awaitable<std::optional<WsClient::ServerMessage>> WsClient::next_message() {
  if (!impl_) co_return std::nullopt;
  co_await check_on(impl_->executor);
  co_return co_await read_next(impl_.get());
}

asio::awaitable<void> WsClient::close() && {
  // Empties the handle at once, so its destructor has nothing left to shut and a second close
  // returns straight away.
  ImplPtr impl = std::move(impl_);
  if (!impl) co_return;
  co_await check_on(impl->executor);
  co_await close_on(std::move(impl));
}

// Must run on the client's strand, as it touches timers and socket directly. `aborted` is set
// before the shut so that the read it ends logs nothing. The handle keeps its Impl, so a later
// next_message gives none.
void WsClient::abort() {
  if (!impl_) return;
  impl_->aborted = true;
  impl_->shut();
}

// Each call makes a new strand, so tasks that share a client must be given one and the same
// result.
Executor ws_strand() { return asio::make_strand(lumbra2::async_runtime::runtime_handle().executor()); }

// Builds the TLS context if no connection has done so yet, then counts what its store holds. The
// object list is borrowed from the store and must not be freed.
std::size_t detail::builtin_root_count() {
  X509_STORE* store = SSL_CTX_get_cert_store(tls_context().native_handle());
  return static_cast<std::size_t>(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)));
}

}  // namespace dravik_quorin::api
