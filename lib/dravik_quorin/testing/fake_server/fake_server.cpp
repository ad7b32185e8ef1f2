#include "dravik_quorin/testing/fake_server/fake_server.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

#include "dravik_quorin/testing/fake_server/api_routes.hpp"
#include "dravik_quorin/testing/fake_server/gzip.hpp"
#include "dravik_quorin/testing/fake_server/seed.hpp"
#include "dravik_quorin/testing/fake_server/store.hpp"
#include "dravik_quorin/testing/fake_server/tile_png.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin::testing::fake_server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using boost::system::error_code;
using Request = http::request<http::string_body>;

// 64 << 20 is 67,108,864 bytes. Beast's own limit for a request body is 1 MiB, so larger uploads
// need this. A body over the limit fails the read, and serve() then ends the connection without a
// reply.
constexpr std::size_t kMaxRequestBody = 64u << 20;

std::string_view sv(beast::string_view s) { return {s.data(), s.size()}; }

// Gives -1 for a character that is no hex digit; form_decode tests for that before it uses the
// value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" a byte; a broken escape stays as it is.
std::string form_decode(std::string_view s) {
  // "a%20b+c%4" becomes "a b c%4": the last escape has one digit only, so the length test fails
  // and the "%" is copied like any other character.
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits before decoding, so an encoded "&" or "=" stays part of its key or value. Only the first
// "=" of a pair separates: "a=1&&b&c=x=y" gives (a, "1"), (b, "") and (c, "x=y").
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view q) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!q.empty()) {
    // find() gives npos for the last pair; capping it at the size makes the pair the whole rest,
    // and the capped remove_prefix then empties `q` and ends the loop.
    const std::size_t amp = std::min(q.find('&'), q.size());
    std::string_view pair = q.substr(0, amp);
    q.remove_prefix(std::min(amp + 1, q.size()));
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      out.emplace_back(form_decode(pair), "");
    } else {
      out.emplace_back(form_decode(pair.substr(0, eq)), form_decode(pair.substr(eq + 1)));
    }
  }
  return out;
}

// The first of several equal keys wins. The result points into `query`, which must outlive it; a
// key without a value gives an empty text, not none.
std::optional<std::string_view> find_query(const std::vector<std::pair<std::string, std::string>>& query,
                                           std::string_view key) {
  for (const auto& [k, v] : query) {
    if (k == key) return std::string_view(v);
  }
  return std::nullopt;
}

// Tells an absent header (none) from an empty one. The view points into `req` and is valid only as
// long as that request.
std::optional<std::string_view> header(const Request& req, http::field f) {
  auto it = req.find(f);
  if (it == req.end()) return std::nullopt;
  return sv(it->value());
}

void write_optional(wire::JsonWriter& w, std::string_view key, std::optional<std::string_view> v) {
  w.key(key);
  if (v) w.string(*v);
  else w.null();
}

// The type is guessed from the first character alone, so a fault body that starts with a blank
// goes out as plain text even if JSON follows.
Reply text_reply(unsigned status, std::string body) {
  const bool json = !body.empty() && (body.front() == '{' || body.front() == '[');
  return {status, std::move(body), json ? "application/json" : "text/plain; charset=utf-8"};
}

Reply control_error(std::string_view text) {
  wire::JsonWriter w;
  w.begin_object();
  w.key("error");
  w.string(text);
  w.end_object();
  return {400, w.take(), "application/json"};
}

// The empty content type makes write_reply leave that header out.
Reply no_content() { return {204, "", ""}; }

// Where a reply breaks off: Head closes the connection before a byte is sent, Body after the head
// and half the body.
enum class Drop { None, Head, Body };

// A planned disturbance of requests whose method equals `method` and whose path fits `pattern`.
// take_fault counts `remaining` down and removes the fault at zero, so a stored count is at least
// 1.
struct Fault {
  std::string method;
  std::string pattern;
  std::optional<unsigned> status;  // none: the real answer, after the delay
  std::string body;
  std::chrono::milliseconds delay{0};
  Drop drop = Drop::None;
  std::optional<std::uint64_t> remaining;  // none: until cleared
};

// Reads a fault from a JSON object in which only "endpoint" is required. The first wrong field
// ends the parse with a message that names it, and nothing is registered then.
std::expected<Fault, std::string> parse_fault(std::string_view text) {
  auto doc = wire::from_json<wire::Value>(text);
  if (!doc) return std::unexpected("invalid JSON: " + doc.error().to_string());
  const wire::Object* o = doc->as_object();
  if (o == nullptr) return std::unexpected("expected an object");
  Fault f;
  const wire::Value* endpoint = o->find("endpoint");
  const std::string_view* ep = endpoint != nullptr ? endpoint->as_string() : nullptr;
  // A missing endpoint, one that is not a text and one without a blank all end as npos and share
  // one error. "GET /api/x" splits at the first blank into method "GET" and pattern "/api/x".
  const std::size_t space = ep != nullptr ? ep->find(' ') : std::string_view::npos;
  if (space == std::string_view::npos) return std::unexpected("endpoint: expected \"METHOD /path\"");
  f.method = std::string(ep->substr(0, space));
  f.pattern = std::string(ep->substr(space + 1));
  // An absent key and an explicit null both mean "not given", which is a success holding none; a
  // value of another type or above `max` is the error. Hence the two checks at each call: first
  // for the error, then for the value.
  auto number = [&](std::string_view key, std::uint64_t max) -> std::expected<std::optional<std::uint64_t>, std::string> {
    const wire::Value* v = o->find(key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (v->as_u64() == nullptr || *v->as_u64() > max) return std::unexpected(fmt::format("{}: expected a number up to {}", key, max));
    return *v->as_u64();
  };
  auto status = number("status", 599);
  if (!status) return std::unexpected(status.error());
  if (*status) {
    // number() only bounds from above, so the lower end is checked here: 99 is refused, 100 and
    // 599 pass.
    if (**status < 100) return std::unexpected("status: expected 100 to 599");
    f.status = static_cast<unsigned>(**status);
  }
  if (const wire::Value* body = o->find("body"); body != nullptr && !body->is_null()) {
    if (body->as_string() == nullptr) return std::unexpected("body: expected a text");
    f.body = std::string(*body->as_string());
  }
  // At most 3,600,000 ms, which is one hour.
  auto delay = number("delay_ms", 3'600'000);
  if (!delay) return std::unexpected(delay.error());
  f.delay = std::chrono::milliseconds(delay->value_or(0));
  if (const wire::Value* drop = o->find("drop"); drop != nullptr && !drop->is_null()) {
    const std::string_view* d = drop->as_string();
    if (d != nullptr && *d == "none") f.drop = Drop::None;
    else if (d != nullptr && *d == "head") f.drop = Drop::Head;
    else if (d != nullptr && *d == "body") f.drop = Drop::Body;
    else return std::unexpected("drop: expected none, head or body");
  }
  auto times = number("times", UINT64_MAX);
  if (!times) return std::unexpected(times.error());
  // Without "times" the fault strikes once. An explicit 0 leaves `remaining` empty, so the fault
  // stays until the faults are cleared.
  const std::uint64_t n = times->value_or(1);
  if (n != 0) f.remaining = n;
  return f;
}

// A message for the sockets, as given through the push and queue controls. `code` matters for a
// close only.
struct Frame {
  enum class Kind { Text, Binary, Ping, Close } kind = Kind::Text;
  std::string payload;  // the reason of a close
  std::uint16_t code = 1000;
};

// Builds a frame from the control's query and body. A close takes its code and reason from the
// query and ignores the body; the other kinds take the body as payload and ignore those two keys.
std::expected<Frame, std::string> parse_frame(const std::vector<std::pair<std::string, std::string>>& query,
                                              std::string body) {
  Frame f;
  const auto kind = find_query(query, "kind").value_or("text");
  if (kind == "text") f.kind = Frame::Kind::Text;
  else if (kind == "binary") f.kind = Frame::Kind::Binary;
  else if (kind == "ping") f.kind = Frame::Kind::Ping;
  else if (kind == "close") f.kind = Frame::Kind::Close;
  else return std::unexpected("kind: expected text, binary, ping or close");
  if (f.kind == Frame::Kind::Close) {
    if (auto code = find_query(query, "code")) {
      unsigned v = 0;
      auto [end, ec] = std::from_chars(code->data(), code->data() + code->size(), v);
      // Requiring the parse to end at the last character refuses "1001x", and an empty code fails
      // as well. The upper bound also keeps the value within the 16 bits it is narrowed to.
      if (ec != std::errc() || end != code->data() + code->size() || v > 4999) return std::unexpected("code: expected a close code");
      f.code = static_cast<std::uint16_t>(v);
    }
    f.payload = std::string(find_query(query, "reason").value_or(""));
  } else {
    f.payload = std::move(body);
  }
  return f;
}

// One accepted socket, shared by its read coroutine, the map of open sockets and a running writer,
// so that it outlives whichever ends first. `writing` means a writer coroutine exists, `silent`
// that nothing more is read or sent, `closed` that the closing has been logged.
struct WsConn {
  WsConn(std::uint64_t id, beast::tcp_stream stream) : id(id), ws(std::move(stream)) {}
  std::uint64_t id;
  websocket::stream<beast::tcp_stream> ws;
  std::deque<Frame> out;
  bool writing = false;
  bool silent = false;
  bool closed = false;
};

}  // namespace

// Holds the server's state and its coroutines. A set `io_` means "opened", and a joinable
// `thread_` means the io_context runs on a thread of its own; stop() and on_server() go by these
// two.
class FakeServer::Impl {
 public:
  ~Impl() { stop(); }

  // Makes the store and a listening socket and queues the accept loop, which first runs when the
  // caller runs the io_context. The store and start time are new on each successful open, while
  // faults, logs, queued frames and the connection counter carry over from an earlier run.
  std::expected<std::uint16_t, std::string> open(const FakeServerOptions& options) {
    if (io_) return std::unexpected("already started");
    // The store comes before `io_`, so a failure here leaves the server unopened and open() may be
    // tried again.
    auto store = make_store(options);
    if (!store) return std::unexpected(store.error());
    store_ = std::move(*store);
    started_ = std::chrono::steady_clock::now();
    io_.emplace(1);
    acceptor_.emplace(*io_);
    error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), options.port);
    // Each step runs only if the one before left `ec` clear, so the message below tells the first
    // failure. The address option must be set before bind to have an effect on it.
    if (acceptor_->open(endpoint.protocol(), ec); !ec) acceptor_->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_->bind(endpoint, ec);
    if (!ec) acceptor_->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      const std::string why = fmt::format("cannot listen on 127.0.0.1:{}: {}", options.port, ec.message());
      // Back to the unopened state, the acceptor first because it belongs to the io_context.
      acceptor_.reset();
      io_.reset();
      return std::unexpected(why);
    }
    // Asked from the socket because with port 0 in the options the system picks the port.
    port_ = acceptor_->local_endpoint().port();
    asio::co_spawn(*io_, accept_loop(), asio::detached);
    return port_;
  }

  // The accept loop is already queued when the thread starts, so run() has work and does not
  // return at once. The socket listens by then too: a client may connect as soon as this returns.
  std::expected<std::uint16_t, std::string> start(const FakeServerOptions& options) {
    auto port = open(options);
    if (!port) return port;
    thread_ = std::thread([this] { io_->run(); });
    return port;
  }

  // Serves on the calling thread until SIGINT or SIGTERM arrives. `on_listening` is called before
  // serving begins, so a request made from inside it would wait for an answer that cannot come
  // yet.
  std::expected<void, std::string> run(const FakeServerOptions& options,
                                       const std::function<void(std::uint16_t)>& on_listening) {
    auto port = open(options);
    if (!port) return std::unexpected(port.error());
    {
      // The inner block ends the signal set before close_all() destroys the io_context it is bound
      // to. Its destructor cancels the wait, which is what the test of `ec` in the handler is for.
      asio::signal_set signals(*io_, SIGINT, SIGTERM);
      signals.async_wait([this](const error_code& ec, int) {
        if (!ec) io_->stop();
      });
      on_listening(*port);
      io_->run();
    }
    close_all();
    return {};
  }

  // May be called again or without a start: an empty `io_` makes it do nothing. The join must come
  // before close_all(), since a running coroutine could still use the sockets and the acceptor.
  void stop() {
    if (!io_) return;
    io_->stop();
    if (thread_.joinable()) thread_.join();
    close_all();
  }

  std::uint16_t port() const { return port_; }

  // Runs `f` where the server's state lives: on its thread while that runs.
  template <class F>
  auto on_server(F f) -> decltype(f()) {
    // Without a thread of its own the call runs directly, so faults can be set before start() and
    // requests read after stop().
    if (!thread_.joinable()) return f();
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto done = task.get_future();
    // The task is captured by reference, which works because this function waits for its result
    // before leaving. For the same reason it must not be called on the server's thread, which
    // would wait for itself; control() therefore calls add_fault() and the like directly. An
    // exception from `f` reaches the caller through the future.
    asio::post(*io_, [&task] { task(); });
    return done.get();
  }

  std::expected<void, std::string> add_fault(std::string_view json) {
    auto fault = parse_fault(json);
    if (!fault) return std::unexpected(fault.error());
    // Appended at the end, and take_fault searches from the front, so of two faults for one
    // endpoint the older is used up first.
    faults_.push_back(std::move(*fault));
    return {};
  }
  void clear_faults() { faults_.clear(); }
  std::vector<std::string> requests() const { return requests_; }
  void clear_requests() { requests_.clear(); }

  // The WebSocket log is also read by tests waiting on another thread.
  std::vector<std::string> ws_log() const {
    std::lock_guard lock(ws_log_mutex_);
    return ws_log_;
  }
  // Returns what `done` says at the end: true as soon as it holds, also when it does so already on
  // entry, or false if it still fails after `bound`. It is called with the log's mutex held, so it
  // must not call ws_log().
  bool wait_ws_log(const std::function<bool(const std::vector<std::string>&)>& done,
                   std::chrono::milliseconds bound) const {
    std::unique_lock lock(ws_log_mutex_);
    return ws_log_grew_.wait_for(lock, bound, [&] { return done(ws_log_); });
  }

 private:
  // Pending coroutines go with the io_context; the sockets only they hold
  // go with them, the registered ones first.
  void close_all() {
    ws_open_.clear();
    acceptor_.reset();
    io_.reset();
  }

  // An aborted accept or a closed acceptor ends the loop; after another error, such as a client
  // that gave up early, it goes on accepting.
  awaitable<void> accept_loop() {
    for (;;) {
      error_code ec;
      tcp::socket socket = co_await acceptor_->async_accept(asio::redirect_error(use_awaitable, ec));
      if (ec) {
        if (!acceptor_->is_open() || ec == asio::error::operation_aborted) co_return;
        continue;
      }
      asio::co_spawn(acceptor_->get_executor(), serve(std::move(socket)), asio::detached);
    }
  }

  // Serves one connection, request after request, until a read or write fails, a reply ends it, a
  // fault drops it or it becomes a WebSocket. Controls are handled before the log and the faults,
  // so they neither show up in requests() nor use up a fault.
  awaitable<void> serve(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // Lives outside the loop because a read may already take in bytes of the next request; a new
    // buffer per request would lose them. The parser is the opposite: it serves for one message
    // only.
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(kMaxRequestBody);
      error_code ec;
      // The head is read apart from the body so that the "100-continue" below can go out before
      // the client sends the body.
      co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      // libcurl holds a larger body back for a second unless told to go on.
      if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
        http::response<http::empty_body> go_on{http::status::continue_, parser.get().version()};
        co_await http::async_write(stream, go_on, asio::redirect_error(use_awaitable, ec));
        if (ec) co_return;
      }
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      Request req = parser.release();
      const std::string_view target = sv(req.target());
      // Without a "?" find() gives npos and the path is the whole target. Both views point into
      // `req`, which must stay in place while they are used.
      const std::string_view path = target.substr(0, target.find('?'));
      const auto query = parse_query(target.size() > path.size() ? target.substr(path.size() + 1) : "");
      if (path.starts_with("/_fake/")) {
        Reply reply = control(req, path, query);
        if (!co_await write_reply(stream, req, reply, Drop::None)) co_return;
        continue;
      }
      log_request(req);
      // Handled before take_fault, so faults do not touch this endpoint. The token comes from the
      // query here, not from a header, and is judged first: a bad token gets the token refusal
      // even without an upgrade.
      if (path == "/ws") {
        const auto token = find_query(query, "token");
        const User* user = token ? store_.user_of_token(*token) : nullptr;
        if (user != nullptr && websocket::is_upgrade(req)) {
          // The stream is moved away, so this coroutine must end after the WebSocket does.
          co_await serve_ws(std::move(stream), std::move(req));
          co_return;
        }
        Reply refusal = user == nullptr ? invalid_token_reply() : control_error("expected a WebSocket upgrade");
        if (!co_await write_reply(stream, req, refusal, Drop::None)) co_return;
        continue;
      }
      // Used up when the request arrives, not when it is answered. It is a copy, so clearing the
      // faults during the delay does not change this request.
      std::optional<Fault> fault = take_fault(sv(req.method_string()), path);
      if (fault && fault->delay.count() > 0) {
        // Waits without blocking the thread, so other connections are served in the meantime.
        asio::steady_timer timer(stream.get_executor(), fault->delay);
        co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
      }
      // The request is never answered, so the store stays unchanged, as with a fault that sets a
      // status. With Drop::Body and no status, answer() does run and its change stays although the
      // client gets a broken reply.
      if (fault && fault->drop == Drop::Head) {
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        co_return;
      }
      Reply reply = fault && fault->status ? text_reply(*fault->status, fault->body) : answer(req, path, query);
      if (!co_await write_reply(stream, req, reply, fault ? fault->drop : Drop::None)) co_return;
    }
  }

  // Writes the reply; false when the connection is over.
  awaitable<bool> write_reply(beast::tcp_stream& stream, const Request& req, const Reply& reply, Drop drop) {
    http::response<http::string_body> res{static_cast<http::status>(reply.status), req.version()};
    if (!reply.content_type.empty()) res.set(http::field::content_type, reply.content_type);
    res.keep_alive(req.keep_alive());
    // A body of exactly kGzipAbove bytes still goes out plain. Vary is set for every larger one,
    // compressed or not, because the form depends on the request's Accept-Encoding.
    const bool compressible = reply.body.size() > kGzipAbove;
    const bool gzipped = compressible && accepts_gzip(header(req, http::field::accept_encoding).value_or(""));
    if (compressible) res.set(http::field::vary, "Accept-Encoding");
    if (gzipped) res.set(http::field::content_encoding, "gzip");
    res.body() = gzipped ? gzip(reply.body) : reply.body;
    res.prepare_payload();
    const std::string& sent = res.body();
    error_code ec;
    // For 101 bytes the head says 101 and 50 follow. For an empty body it says 1 and none follows,
    // so the client sees a cut there too. The sizes are those after compression.
    if (drop == Drop::Body) {
      // The head promises the whole body, but only its first half comes.
      res.content_length(std::max<std::size_t>(sent.size(), 1));
      http::response_serializer<http::string_body> sr(res);
      co_await http::async_write_header(stream, sr, asio::redirect_error(use_awaitable, ec));
      if (!ec) {
        co_await asio::async_write(stream, asio::buffer(sent.data(), sent.size() / 2),
                                   asio::redirect_error(use_awaitable, ec));
      }
      stream.socket().shutdown(tcp::socket::shutdown_both, ec);
      co_return false;
    }
    co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
    if (ec) co_return false;
    // Closing only the sending side tells the client that the reply is complete while still
    // letting it be read.
    if (!res.keep_alive()) {
      stream.socket().shutdown(tcp::socket::shutdown_send, ec);
      co_return false;
    }
    co_return true;
  }

  // Finds the oldest fault that fits and counts it down. With "times" 2 the first request leaves
  // 1, the second reaches 0 and removes it.
  std::optional<Fault> take_fault(std::string_view method, std::string_view path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (it->method != method || !match_path(it->pattern, path, nullptr)) continue;
      // Copied before the erase, which would leave `it` invalid.
      Fault f = *it;
      if (it->remaining && --*it->remaining == 0) faults_.erase(it);
      return f;
    }
    return std::nullopt;
  }

  // Adds one JSON object per request. Absent headers are written as null and so is an empty body;
  // the target stays as sent, with its query undecoded.
  void log_request(const Request& req) {
    wire::JsonWriter w;
    w.begin_object();
    w.key("method");
    w.string(sv(req.method_string()));
    w.key("target");
    w.string(sv(req.target()));
    write_optional(w, "authorization", header(req, http::field::authorization));
    write_optional(w, "content_type", header(req, http::field::content_type));
    write_optional(w, "user_agent", header(req, http::field::user_agent));
    write_optional(w, "accept_encoding", header(req, http::field::accept_encoding));
    write_optional(w, "body", req.body().empty() ? std::nullopt : std::optional<std::string_view>(req.body()));
    w.end_object();
    requests_.push_back(w.take());
  }

  Reply answer(const Request& req, std::string_view path,
               const std::vector<std::pair<std::string, std::string>>& query) {
    if (path.starts_with("/api/")) {
      // Most fields are views into `req`, which is enough because handle_api answers before this
      // function returns.
      ApiRequest api;
      api.method = sv(req.method_string());
      api.path = path;
      api.query = query;
      api.body = req.body();
      api.content_type = header(req, http::field::content_type).value_or("");
      api.authorization = header(req, http::field::authorization);
      api.uptime_secs = static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count());
      // Silent sockets count too, since they stay in the map until dropped.
      api.open_sockets = ws_open_.size();
      return handle_api(store_, api);
    }
    if (req.method() == http::verb::get && path == "/search") return search(find_query(query, "q").value_or(""));
    if (req.method() == http::verb::get && path.starts_with("/tiles/")) return tile(path);
    // A known path with another method, such as POST /search, ends here as well.
    return text_reply(404, R"({"error":"Не найдено"})");
  }

  // The facilities' addresses are the known ones, alone or after the city.
  Reply search(std::string_view q) {
    while (!q.empty() && q.front() == ' ') q.remove_prefix(1);
    while (!q.empty() && q.back() == ' ') q.remove_suffix(1);
    // The answer is an array with at most one entry, and an empty one with status 200 when nothing
    // fits. The comparison is exact, including case, and coordinates are written as texts rather
    // than numbers.
    wire::JsonWriter w;
    w.begin_array();
    for (const models::Facility& f : store_.facilities) {
      if (!f.lat || !f.lng) continue;
      const std::string full = f.city + ", " + f.address;
      if (q != f.address && q != full) continue;
      w.begin_object();
      w.key("lat");
      w.string(support::format_f64(*f.lat));
      w.key("lon");
      w.string(support::format_f64(*f.lng));
      w.key("display_name");
      w.string(full);
      w.end_object();
      break;
    }
    w.end_array();
    return {200, w.take(), "application/json"};
  }

  // Takes /tiles/z/x/y.png apart. "/tiles/3/4/2.png" leaves "3/4/2" and gives z = 3, x = 4, y = 2,
  // which is valid because x and y must be below 1 << 3 = 8.
  static Reply tile(std::string_view path) {
    std::array<std::uint32_t, 3> zxy{};
    std::string_view rest = path.substr(std::string_view("/tiles/").size());
    if (!rest.ends_with(".png")) return text_reply(404, "no such tile");
    rest.remove_suffix(4);
    for (std::size_t i = 0; i < 3; ++i) {
      // The third number must fill the whole rest, so a fourth segment as in "3/4/2/1" fails where
      // from_chars stops at the slash.
      const std::size_t end = i < 2 ? rest.find('/') : rest.size();
      if (end == std::string_view::npos || end == 0) return text_reply(404, "no such tile");
      auto [p, ec] = std::from_chars(rest.data(), rest.data() + end, zxy[i]);
      if (ec != std::errc() || p != rest.data() + end) return text_reply(404, "no such tile");
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const auto [z, x, y] = zxy;
    // The zoom is checked first, so the shifts are not evaluated for a zoom above kMaxZoom.
    if (z > kMaxZoom || x >= (1u << z) || y >= (1u << z)) return text_reply(404, "no such tile");
    return {200, tile_png(z, x, y), "image/png"};
  }

  // ---- controls --------------------------------------------------------------

  Reply control(const Request& req, std::string_view path,
                const std::vector<std::pair<std::string, std::string>>& query) {
    const http::verb m = req.method();
    if (path == "/_fake/fault" && m == http::verb::post) {
      auto added = add_fault(req.body());
      return added ? no_content() : control_error(added.error());
    }
    if (path == "/_fake/fault" && m == http::verb::delete_) {
      clear_faults();
      return no_content();
    }
    if (path == "/_fake/requests" && m == http::verb::get) return lines_reply(requests_);
    if (path == "/_fake/requests" && m == http::verb::delete_) {
      clear_requests();
      return no_content();
    }
    if (path == "/_fake/ws/log" && m == http::verb::get) return lines_reply(ws_log());
    // A push reaches the sockets open now and is then forgotten; a queued frame is kept and sent
    // to each socket opened later, but not to those already open.
    if ((path == "/_fake/ws/push" || path == "/_fake/ws/queue") && m == http::verb::post) {
      auto frame = parse_frame(query, req.body());
      if (!frame) return control_error(frame.error());
      if (path == "/_fake/ws/queue") {
        ws_queue_.push_back(std::move(*frame));
      } else {
        for (auto& [id, conn] : ws_open_) enqueue(conn, *frame);
      }
      return no_content();
    }
    if (path == "/_fake/ws/silent" && m == http::verb::post) {
      for (auto& [id, conn] : ws_open_) {
        // Cancelling wakes the pending read with an error, and serve_ws then looks at this flag to
        // leave the socket registered and open. Sockets opened afterwards are not silent.
        conn->silent = true;
        conn->out.clear();
        beast::get_lowest_layer(conn->ws).cancel();
      }
      return no_content();
    }
    if (path == "/_fake/ws/drop" && m == http::verb::post) {
      // Cuts the connections without a closing handshake. Each closing is logged here because a
      // silent socket has no read coroutine left to do it; for the others the coroutine wakes
      // later, finds its id gone and `closed` set, and adds no second line.
      auto open = std::move(ws_open_);
      ws_open_.clear();
      for (auto& [id, conn] : open) {
        error_code ec;
        beast::get_lowest_layer(conn->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(conn->ws).socket().close(ec);
        mark_closed(*conn);
      }
      return no_content();
    }
    return text_reply(404, R"({"error":"no such control"})");
  }

  static Reply lines_reply(const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& line : lines) {
      body += line;
      body += '\n';
    }
    return {200, std::move(body), "application/x-ndjson"};
  }

  // ---- WebSocket -------------------------------------------------------------

  awaitable<void> serve_ws(beast::tcp_stream stream, Request req) {
    auto conn = std::make_shared<WsConn>(next_conn_++, std::move(stream));
    error_code ec;
    co_await conn->ws.async_accept(req, asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
    {
      wire::JsonWriter w;
      w.begin_object();
      w.key("conn");
      w.u64(conn->id);
      w.key("open");
      w.string(sv(req.target()));
      w.key("headers");
      w.begin_array();
      // The header names are logged without their values.
      for (const auto& field : req) w.string(sv(field.name_string()));
      w.end_array();
      w.end_object();
      log_ws(w.take());
    }
    // There is no suspension between logging the opening and this line, so a test that sees the
    // log entry and then posts a push reaches this socket. Queued frames go in before any pushed
    // one.
    ws_open_[conn->id] = conn;
    for (const Frame& f : ws_queue_) enqueue(conn, f);
    for (;;) {
      beast::flat_buffer buffer;
      // Beast answers pings and the closing handshake inside this read, so a close by the client
      // arrives here as an error. Binary messages are read but not logged.
      co_await conn->ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      if (conn->ws.got_text()) {
        wire::JsonWriter w;
        w.begin_object();
        w.key("conn");
        w.u64(conn->id);
        w.key("text");
        w.string(beast::buffers_to_string(buffer.data()));
        w.end_object();
        log_ws(w.take());
      }
    }
    // A silent socket stays open, unread, until it is dropped.
    if (!conn->silent) {
      ws_open_.erase(conn->id);
      mark_closed(*conn);
    }
  }

  void log_ws(std::string line) {
    {
      std::lock_guard lock(ws_log_mutex_);
      ws_log_.push_back(std::move(line));
    }
    // Notified after the lock is released, so a woken waiter need not block on the mutex again.
    ws_log_grew_.notify_all();
  }

  // Both the read coroutine and the drop control may get here; the flag keeps it to one line per
  // socket, for id 3 {"conn":3,"closed":true}.
  void mark_closed(WsConn& conn) {
    if (conn.closed) return;
    conn.closed = true;
    log_ws(fmt::format(R"({{"conn":{},"closed":true}})", conn.id));
  }

  // Copies the frame, since a push hands the same one to several sockets.
  void enqueue(const std::shared_ptr<WsConn>& conn, const Frame& frame) {
    if (conn->silent || conn->closed) return;
    conn->out.push_back(frame);
    if (conn->writing) return;
    // Set before the coroutine is spawned, so a second frame queued before it starts does not
    // spawn another. Beast allows only one write at a time on a stream.
    conn->writing = true;
    asio::co_spawn(*io_, write_frames(conn), asio::detached);
  }

  // The one writer of a socket: frames go out in order, one at a time.
  static awaitable<void> write_frames(std::shared_ptr<WsConn> conn) {
    while (!conn->out.empty() && !conn->silent && !conn->closed) {
      // Moved into the coroutine, because the payload must stay alive during the write while the
      // silent control may clear the queue.
      Frame f = std::move(conn->out.front());
      conn->out.pop_front();
      error_code ec;
      switch (f.kind) {
        case Frame::Kind::Text:
        case Frame::Kind::Binary:
          // The message type is a setting of the stream, so it is set anew before each write.
          conn->ws.text(f.kind == Frame::Kind::Text);
          co_await conn->ws.async_write(asio::buffer(f.payload), asio::redirect_error(use_awaitable, ec));
          break;
        case Frame::Kind::Ping: {
          websocket::ping_data data;
          // Control frames carry at most 125 bytes; a longer payload is cut rather than refused. A
          // close reason has two bytes less, which the code takes.
          data.assign(f.payload.substr(0, data.max_size()));
          co_await conn->ws.async_ping(data, asio::redirect_error(use_awaitable, ec));
          break;
        }
        case Frame::Kind::Close: {
          websocket::close_reason reason(f.code);
          reason.reason = websocket::reason_string(f.payload.substr(0, reason.reason.max_size()));
          co_await conn->ws.async_close(reason, asio::redirect_error(use_awaitable, ec));
          break;
        }
      }
      if (ec) break;
    }
    // Nothing suspends between the last test of the queue and this line, so no frame can be added
    // in between and left without a writer.
    conn->writing = false;
  }

  Store store_;
  std::chrono::steady_clock::time_point started_;
  std::vector<Fault> faults_;
  std::vector<std::string> requests_;
  mutable std::mutex ws_log_mutex_;
  mutable std::condition_variable ws_log_grew_;
  std::vector<std::string> ws_log_;  // guarded by ws_log_mutex_
  std::vector<Frame> ws_queue_;
  // Sockets that are open, silent ones included, by connection id. Ids are not reused, so a late
  // erase by an ended coroutine cannot hit a newer socket.
  std::map<std::uint64_t, std::shared_ptr<WsConn>> ws_open_;
  std::uint64_t next_conn_ = 1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  // After the members above, so that it goes before them: the coroutines it
  // holds use them.
  std::optional<asio::io_context> io_;
  // Declared after `io_` so that it is destroyed first.
  std::optional<tcp::acceptor> acceptor_;
};

FakeServer::FakeServer() : impl_(std::make_unique<Impl>()) {}
FakeServer::~FakeServer() = default;

std::expected<std::uint16_t, std::string> FakeServer::start(FakeServerOptions options) { return impl_->start(options); }

std::expected<void, std::string> FakeServer::run(FakeServerOptions options,
                                                 const std::function<void(std::uint16_t)>& on_listening) {
  return impl_->run(options, on_listening);
}

void FakeServer::stop() { impl_->stop(); }

// Goes through on_server, so when this returns the fault holds for the requests handled from then
// on.
std::expected<void, std::string> FakeServer::fault(std::string_view json) {
  return impl_->on_server([&] { return impl_->add_fault(json); });
}
void FakeServer::clear_faults() {
  impl_->on_server([&] { impl_->clear_faults(); });
}
std::vector<std::string> FakeServer::requests() const {
  return impl_->on_server([&] { return impl_->requests(); });
}
void FakeServer::clear_requests() {
  impl_->on_server([&] { impl_->clear_requests(); });
}
// The two log calls skip on_server because the log has its own lock; waiting there would keep the
// server from writing the very lines awaited.
std::vector<std::string> FakeServer::ws_log() const { return impl_->ws_log(); }
bool FakeServer::wait_ws_log(const std::function<bool(const std::vector<std::string>&)>& done,
                             std::chrono::milliseconds bound) const {
  return impl_->wait_ws_log(done, bound);
}
// 0 until the first successful start or run; after a stop it still tells the last port, and
// base_url() follows it.
std::uint16_t FakeServer::port() const { return impl_->port(); }
std::string FakeServer::base_url() const { return fmt::format("http://127.0.0.1:{}", impl_->port()); }

}  // namespace dravik_quorin::testing::fake_server
