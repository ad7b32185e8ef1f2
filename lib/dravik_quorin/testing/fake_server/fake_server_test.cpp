/*
 * Runs the fake server in the test process and talks to it over loopback sockets, checking
 * statuses, exact bodies, faults, logs and seed files. The fixture starts a server with default
 * options before each test; its helpers open a new connection per call, send one request and hand
 * back the parsed answer. Controls go through the same path without a token, or straight to
 * methods of the server object. Tests that need other options call start() again, which replaces
 * the server and moves the port that the helpers use. WebSocket tests read with blocking calls,
 * except where silence is possible and a time bound is needed.
 */
#include "dravik_quorin/testing/fake_server/fake_server.hpp"

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dravik_quorin/testing/fake_server/seed.hpp"
#include "dravik_quorin/testing/fake_server/store.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using dravik_quorin::testing::fake_server::FakeServer;
using dravik_quorin::testing::fake_server::FakeServerOptions;
using ::testing::HasSubstr;

// The whole body of a token refusal, compared byte for byte, so a change of wording or key order
// in the server shows up here.
constexpr std::string_view kInvalidToken = R"({"error":"Токен недействителен","code":"invalid_token"})";
// The demo device that the tests poll, read and delete archives of; its readings are counted
// exactly, so those counts depend on the demo data.
constexpr std::string_view kDevice1 = "de000000-0000-4000-8000-000000000001";

using Ws = websocket::stream<tcp::socket>;

// One message read within `bound`: its error (none for a message), or
// asio::error::timed_out when nothing came, so that a test waiting for
// something that must not come ends.
beast::error_code read_within(asio::io_context& io, Ws& ws, beast::flat_buffer& buffer,
                              std::chrono::milliseconds bound) {
  // Empty means the read has not finished. The error code alone could not say that, because a
  // default one already means success.
  std::optional<beast::error_code> result;
  ws.async_read(buffer, [&](beast::error_code ec, std::size_t) { result = ec; });
  // An io_context that ran out of work stays stopped, and run_for() would then return at once
  // without waiting. restart() clears that state.
  io.restart();
  io.run_for(bound);
  if (result) return *result;
  // The pending handler refers to `result` and `buffer`, so it must finish before this function
  // returns. Cancelling completes the read with an error, and the second run() delivers that
  // completion while both still exist.
  ws.next_layer().cancel();
  io.restart();
  io.run();
  return asio::error::timed_out;
}

// What the tests look at in an answer. A default one has status 0, which no HTTP answer carries,
// so a status check on a failed request fails as well.
struct Answer {
  unsigned status = 0;
  std::string body;
  std::string content_type;
  std::string content_encoding;
};

// Owns the server under test and the client side of each connection. Tests share nothing through
// it, since every test gets a new fixture and so a server with unchanged demo data.
class FakeServerTest : public ::testing::Test {
 protected:
  // The defaults mean a free port, the token "test-token" and the twelve demo devices. Tests that
  // seed a server still get this one first, and some compare against its answers.
  void SetUp() override { start({}); }

  // Assigning to server_ destroys the previous server, which stops it; a test that needs both must
  // move the old one out first. The ASSERT leaves only this method, so after a failed start port_
  // keeps its old value and the test body goes on.
  void start(FakeServerOptions options) {
    server_ = std::make_unique<FakeServer>();
    auto port = server_->start(std::move(options));
    ASSERT_TRUE(port.has_value()) << port.error();
    port_ = *port;
  }

  // Blocks until connected and throws on failure. The caller owns the socket, and closing it ends
  // the connection.
  tcp::socket connect() {
    tcp::socket s(io_);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), port_});
    return s;
  }

  // None when the connection ends before a whole answer.
  std::optional<Answer> request(http::verb method, std::string target, std::string body = "",
                                std::optional<std::string> token = "test-token",
                                std::optional<std::string> accept_encoding = std::nullopt) {
    tcp::socket s = connect();
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    // No token means no Authorization header at all, which is a different case from a wrong token.
    if (token) req.set(http::field::authorization, "Bearer " + *token);
    if (accept_encoding) req.set(http::field::accept_encoding, *accept_encoding);
    if (!body.empty()) req.set(http::field::content_type, "application/json");
    req.body() = std::move(body);
    // Sets Content-Length from the body, so it has to come after the body is in place; without it
    // the server could not tell where the body ends.
    req.prepare_payload();
    http::write(s, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    beast::error_code ec;
    // The overload with an error code turns a connection cut in the head or in the body into an
    // empty result. Failures to connect or to write still throw.
    http::read(s, buffer, res, ec);
    if (ec) return std::nullopt;
    return Answer{res.result_int(), res.body(), std::string(res[http::field::content_type]),
                  std::string(res[http::field::content_encoding])};
  }

  // For requests that must be answered: a missing answer is recorded as a failure and an empty
  // Answer returned, so the caller can go on without checking.
  Answer get(std::string target, std::optional<std::string> token = "test-token") {
    auto a = request(http::verb::get, std::move(target), "", std::move(token));
    EXPECT_TRUE(a.has_value());
    return a.value_or(Answer{});
  }

  // Sends no token, so each use also shows that the /_fake/ controls work without one.
  Answer control(http::verb method, std::string target, std::string body = "") {
    auto a = request(method, std::move(target), std::move(body), std::nullopt);
    EXPECT_TRUE(a.has_value());
    return a.value_or(Answer{});
  }

  // Splits a log at its newlines and counts on every line, the last one too, ending with one:
  // "a\nb\n" gives "a" and "b", and an empty body gives no lines.
  std::vector<std::string> lines(std::string target) {
    std::vector<std::string> out;
    const std::string body = control(http::verb::get, std::move(target)).body;
    for (std::size_t at = 0; at < body.size();) {
      const std::size_t nl = body.find('\n', at);
      out.push_back(body.substr(at, nl - at));
      at = nl + 1;
    }
    return out;
  }

  // The token travels in the query and not in a header. A refused upgrade makes handshake() throw,
  // which ends the test.
  std::unique_ptr<Ws> open_ws(std::string token = "test-token") {
    auto ws = std::make_unique<Ws>(connect());
    ws->handshake("127.0.0.1", "/ws?token=" + token);
    return ws;
  }

  // A file holding `text`, removed with the test's temporary folder. The
  // process id keeps cases run side by side in their own processes apart.
  static std::string seed_file(std::string_view text) {
    // Numbers the files within one process, because a test may write several and a rerun case must
    // not pick up an earlier file.
    static int n = 0;
    const std::string path =
        ::testing::TempDir() + "seed-" + std::to_string(::getpid()) + "-" + std::to_string(++n) + ".json";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path reaches a server.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The server from SetUp() is gone afterwards, so demo answers needed for a comparison must be
  // fetched before this call.
  void start_seeded(std::string_view seed) {
    FakeServerOptions options;
    options.seed_file = seed_file(seed);
    start(std::move(options));
  }

  // Declared first so that it is destroyed last. No thread runs it: blocking calls need none, and
  // the timed reads run it themselves for as long as they wait.
  asio::io_context io_;
  std::unique_ptr<FakeServer> server_;
  std::uint16_t port_ = 0;
};

TEST_F(FakeServerTest, TokenIsCheckedOnApiAndWsButLoginRegisterAndStatus) {
  struct Case {
    http::verb method;
    std::string target;
    std::string body;
    std::optional<std::string> token;
    unsigned status;
  };
  // The unknown path gives 401 without a token and 404 with one, so the token is checked before
  // the route. On /ws the token in the query decides: a good one in the header does not make up
  // for a wrong one there.
  const std::vector<Case> cases = {
      {http::verb::get, "/api/devices", "", std::nullopt, 401},
      {http::verb::get, "/api/devices", "", "wrong", 401},
      {http::verb::get, "/api/devices", "", "test-token", 200},
      {http::verb::get, "/api/no-such", "", std::nullopt, 401},
      {http::verb::get, "/api/no-such", "", "test-token", 404},
      {http::verb::get, "/ws?token=wrong", "", "test-token", 401},
      {http::verb::get, "/api/status", "", std::nullopt, 200},
      {http::verb::post, "/api/auth/login", R"({"username":"admin","password":"admin123"})", std::nullopt, 200},
      {http::verb::post, "/api/auth/login", R"({"username":"admin","password":"nope"})", std::nullopt, 401},
      {http::verb::post, "/api/auth/register", R"({"username":"new","password":"pw123456","display_name":null})",
       std::nullopt, 201},
      {http::verb::post, "/api/auth/register", R"({"username":"operator","password":"x","display_name":null})",
       std::nullopt, 409},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.body);
    auto a = request(c.method, c.target, c.body, c.token);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->status, c.status);
    // A login refused for its password is also a 401 but not a token refusal, so its body is not
    // compared.
    if (c.status == 401 && c.target != "/api/auth/login") {
      EXPECT_EQ(a->body, kInvalidToken);
    }
  }
  // A token handed out by a login is the user's.
  auto login = request(http::verb::post, "/api/auth/login", R"({"username":"operator","password":"operator123"})",
                       std::nullopt);
  ASSERT_TRUE(login.has_value());
  // 9 is the length of `"token":"`, so `at` is the first character of the value, which runs up to
  // the next quote.
  const std::size_t at = login->body.find(R"("token":")") + 9;
  const std::string token = login->body.substr(at, login->body.find('"', at) - at);
  EXPECT_THAT(get("/api/auth/me", token).body, HasSubstr(R"("username":"operator")"));
}

TEST_F(FakeServerTest, WritesAnswerWithTheirStatusesAndChangeTheStore) {
  const std::string device = R"({"id":"0e000000-0000-4000-8000-000000000001","name":"Новый","device_type":"tv7",)"
                             R"("resource_type":"heating","connection":{"client":{"host":"h","port":1}},)"
                             R"("modbus_address":1,"serial_number":null,"location":null,"enabled":true,)"
                             R"("created_at":"2025-01-01T00:00:00Z","updated_at":"2025-01-01T00:00:00Z","metadata":{}})";
  struct Case {
    http::verb method;
    std::string target;
    std::string body;
    unsigned status;
  };
  // The order matters, since all cases change one server. The device is created (201), refused as
  // a duplicate (409), updated, deleted (204) and then no longer found (404); the poll has to be
  // started before it can be stopped.
  const std::vector<Case> cases = {
      {http::verb::post, "/api/devices", device, 201},
      {http::verb::post, "/api/devices", device, 409},
      {http::verb::put, "/api/devices/0e000000-0000-4000-8000-000000000001", device, 200},
      {http::verb::post, "/api/devices/" + std::string(kDevice1) + "/poll",
       R"({"data_types":["hourly"],"hex_data":false,"from":null,"to":null,"from_index":null,"max_records":null})", 201},
      {http::verb::delete_, "/api/devices/" + std::string(kDevice1) + "/poll", "", 200},
      {http::verb::delete_, "/api/devices/0e000000-0000-4000-8000-000000000001", "", 204},
      {http::verb::delete_, "/api/devices/0e000000-0000-4000-8000-000000000001", "", 404},
      {http::verb::delete_, "/api/schedules/5c000000-0000-4000-8000-000000000003", "", 204},
      {http::verb::post, "/api/scheduler/control", R"({"action":"start"})", 200},
      {http::verb::post, "/api/scheduler/control", R"({"action":"fly"})", 400},
      {http::verb::post, "/api/roles", R"({"name":"Гость","description":null,"permissions":[]})", 201},
      {http::verb::put, "/api/devices/" + std::string(kDevice1), "{}", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(http::to_string(c.method)) + " " + c.target);
    auto a = request(c.method, c.target, c.body);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->status, c.status) << a->body;
  }
  // The statuses alone would not show that anything was stored, so the lists are read back: what
  // was deleted is gone and what was added is there.
  EXPECT_THAT(get("/api/devices").body, ::testing::Not(HasSubstr("Новый")));
  EXPECT_THAT(get("/api/schedules").body, ::testing::Not(HasSubstr("5c000000-0000-4000-8000-000000000003")));
  EXPECT_THAT(get("/api/scheduler/status").body, HasSubstr(R"("state":"running")"));
  EXPECT_THAT(get("/api/roles").body, HasSubstr("Гость"));
}

TEST_F(FakeServerTest, ArchiveDeletionRemovesTheReadingsOfItsScope) {
  const std::string readings = "/api/readings?device_id=" + std::string(kDevice1) +
                               "&from=2025-02-28T00:00:00Z&to=2025-02-28T23:59:59Z";
  // Counts the readings of one day by the "device_id" key, which each reading holds once.
  auto count = [&] {
    const std::string body = get(readings).body;
    std::size_t n = 0;
    for (std::size_t at = body.find("\"device_id\""); at != std::string::npos; at = body.find("\"device_id\"", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(), 24u);
  auto a = request(http::verb::delete_, "/api/archive?device_id=" + std::string(kDevice1) +
                                            "&scope=hour&data_type=hourly&year=2025&month=2&day=28&hour=5");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->body, R"({"deleted_readings":1,"scope":"hour","entity_id":")" + std::string(kDevice1) + R"("})");
  EXPECT_EQ(count(), 23u);
  // The count covers the whole archive and not just the day asked for above: the device begins
  // with 72 readings, one went with hour 5, and 71 are left to delete.
  a = request(http::verb::delete_, "/api/archive?device_id=" + std::string(kDevice1) + "&scope=all");
  ASSERT_TRUE(a.has_value());
  EXPECT_THAT(a->body, HasSubstr(R"("deleted_readings":71)"));
  EXPECT_EQ(count(), 0u);
}

// Each fault is set through the control endpoint and then met by ordinary requests, whose results
// also show how long it stays in force.
TEST_F(FakeServerTest, FaultsReplaceDelayOrCutTheAnswersTheyMatch) {
  EXPECT_EQ(control(http::verb::post, "/_fake/fault",
                    R"({"endpoint":"GET /api/devices/{id}/protocol-logs","status":503,"body":"down"})")
                .status,
            204u);
  // The fault names the path with {id}, while the request has a real id and a query. It still
  // matches, so the pattern stands for any such device and the query plays no part.
  const std::string logs = "/api/devices/" + std::string(kDevice1) + "/protocol-logs?limit=1";
  Answer first = get(logs);
  EXPECT_EQ(first.status, 503u);
  EXPECT_EQ(first.body, "down");
  EXPECT_EQ(get(logs).status, 200u);  // times defaults to 1

  // With "times":0 the fault does not run out: it hits both requests below and ends only when the
  // faults are cleared.
  control(http::verb::post, "/_fake/fault", R"({"endpoint":"GET /api/facilities","status":500,"times":0})");
  EXPECT_EQ(get("/api/facilities").status, 500u);
  EXPECT_EQ(get("/api/facilities").status, 500u);
  control(http::verb::delete_, "/_fake/fault");
  EXPECT_EQ(get("/api/facilities").status, 200u);

  // Without a status the real answer comes, after the delay.
  control(http::verb::post, "/_fake/fault", R"({"endpoint":"GET /api/roles","delay_ms":300})");
  // Taken after the fault is set, so only the delayed request is measured. Only a lower bound is
  // checked, because a busy machine may take longer.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(get("/api/roles").status, 200u);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));

  // Both kinds of cut reach the client as an answer that never completes, so request() returns
  // none. Each fault is used up by one request, and the third request is answered normally.
  control(http::verb::post, "/_fake/fault", R"({"endpoint":"GET /api/devices","drop":"head"})");
  EXPECT_FALSE(request(http::verb::get, "/api/devices").has_value());
  control(http::verb::post, "/_fake/fault", R"({"endpoint":"GET /api/devices","drop":"body"})");
  EXPECT_FALSE(request(http::verb::get, "/api/devices").has_value());
  EXPECT_EQ(get("/api/devices").status, 200u);

  // A fault that cannot be understood is refused when it is set: here an endpoint without a method
  // and path, then an unknown kind of drop.
  EXPECT_EQ(control(http::verb::post, "/_fake/fault", R"({"endpoint":"nothing"})").status, 400u);
  EXPECT_EQ(control(http::verb::post, "/_fake/fault", R"({"endpoint":"GET /x","drop":"all"})").status, 400u);
}

TEST_F(FakeServerTest, ExpectContinueIsAnsweredBeforeTheBody) {
  const std::string body = R"({"username":"admin","password":"admin123"})";
  tcp::socket s = connect();
  asio::write(s, asio::buffer("POST /api/auth/login HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n"));
  // 25 is the exact length of the interim answer: 21 characters of status line and two line ends.
  // Reading no more than that leaves the final answer in the socket for http::read().
  std::string interim(25, '\0');
  std::optional<beast::error_code> read;
  // Read with a time bound because the body has not been sent yet. A server that waited for it
  // before answering would leave a blocking read stuck for good.
  asio::async_read(s, asio::buffer(interim), [&](beast::error_code ec, std::size_t) { read = ec; });
  io_.restart();
  io_.run_for(std::chrono::seconds(5));
  ASSERT_TRUE(read.has_value()) << "no interim answer";
  EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
  asio::write(s, asio::buffer(body));
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(s, buffer, res);
  EXPECT_EQ(res.result_int(), 200u);
}

TEST_F(FakeServerTest, RequestsLogHoldsEveryRequestButTheControls) {
  // The answer to this request does not matter. It is here for its query, its token and the quotes
  // in its body, which the log must escape.
  request(http::verb::put, "/api/scheduler/config?x=1", R"({"bad":1})");
  get("/api/status", std::nullopt);
  open_ws()->close(websocket::close_code::normal);
  const std::vector<std::string> expected = {
      R"({"method":"PUT","target":"/api/scheduler/config?x=1","authorization":"Bearer test-token",)"
      R"("content_type":"application/json","user_agent":null,"accept_encoding":null,"body":"{\"bad\":1}"})",
      R"({"method":"GET","target":"/api/status","authorization":null,"content_type":null,"user_agent":null,)"
      R"("accept_encoding":null,"body":null})",
  };
  // Reading the log is a control request and adds no line of its own, so there are three lines:
  // the PUT, the GET and the WebSocket handshake.
  std::vector<std::string> got = lines("/_fake/requests");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], expected[0]);
  EXPECT_EQ(got[1], expected[1]);
  EXPECT_THAT(got[2], HasSubstr(R"("target":"/ws?token=test-token")"));
  EXPECT_EQ(server_->requests(), got);
  control(http::verb::delete_, "/_fake/requests");
  EXPECT_TRUE(lines("/_fake/requests").empty());
  get("/api/status");
  EXPECT_EQ(server_->requests().size(), 1u);
  server_->clear_requests();
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(FakeServerTest, AnswersOverAKilobyteGoGzippedWhereTheRequestTakesGzip) {
  const Answer plain = get("/api/devices");
  // Guards the cases below: with a smaller body the expected compression would not apply, and they
  // would fail for the wrong reason.
  ASSERT_GT(plain.body.size(), 1024u);
  EXPECT_EQ(plain.content_encoding, "");
  struct Case {
    std::string target;
    std::string accept;
    bool gzipped;
  };
  // Names are matched without regard to case and as whole words, so "GZip;q=0.5" counts and
  // "x-gzipped" does not. A weight of zero, written "0" or "0.000", refuses gzip although the name
  // is there.
  const std::vector<Case> cases = {
      {"/api/devices", "gzip", true},
      {"/api/devices", "deflate, gzip, br, zstd", true},
      {"/api/devices", "br,GZip;q=0.5", true},
      {"/api/devices", "gzip;q=0", false},
      {"/api/devices", "br, gzip; q=0.000", false},
      {"/api/devices", "deflate, br, x-gzipped", false},
      {"/api/devices", "identity", false},
      {"/api/status", "gzip", false},  // a small body goes as it is
  };
  for (const Case& c : cases) {
    const auto a = request(http::verb::get, c.target, "", "test-token", c.accept);
    ASSERT_TRUE(a) << c.accept;
    EXPECT_EQ(a->status, 200u) << c.accept;
    EXPECT_EQ(a->content_encoding, c.gzipped ? "gzip" : "") << c.accept;
    if (c.gzipped) {
      EXPECT_TRUE(a->body.starts_with("\x1f\x8b")) << c.accept;  // a gzip member
      EXPECT_LT(a->body.size(), plain.body.size() / 4) << c.accept;
    } else if (c.target == "/api/devices") {
      // Uncompressed answers must equal the plain one exactly, so an Accept-Encoding header that
      // is not used changes nothing in the body.
      EXPECT_EQ(a->body, plain.body) << c.accept;
    }
  }
  // A cut answer is cut in its compressed form.
  control(http::verb::post, "/_fake/fault", R"({"endpoint":"GET /api/devices","drop":"body"})");
  EXPECT_FALSE(request(http::verb::get, "/api/devices", "", "test-token", "gzip").has_value());
}

TEST_F(FakeServerTest, FaultsCanBeSetInProcess) {
  // The same JSON as for the control endpoint, with errors returned as text instead of a 400.
  ASSERT_TRUE(server_->fault(R"({"endpoint":"GET /api/users","status":418,"times":0})").has_value());
  EXPECT_EQ(get("/api/users").status, 418u);
  server_->clear_faults();
  EXPECT_EQ(get("/api/users").status, 200u);
  auto bad = server_->fault(R"({"endpoint":"GET /api/users","times":-1})");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "times: expected a number up to 18446744073709551615");
}

TEST_F(FakeServerTest, WebSocketPushQueueAndLog) {
  // Queued before any socket exists, the message waits and is delivered once one opens. A push,
  // used further down, goes to a socket that is already open.
  control(http::verb::post, "/_fake/ws/queue?kind=text", "first");
  auto ws = open_ws();
  beast::flat_buffer buffer;
  ws->read(buffer);
  EXPECT_EQ(beast::buffers_to_string(buffer.data()), "first");
  ws->write(asio::buffer(std::string(R"({"type":"subscribe"})")));

  // A WebSocket read appends to the buffer, so without clearing it the next comparison would see
  // "firstbin".
  buffer.clear();
  control(http::verb::post, "/_fake/ws/push?kind=binary", "bin");
  ws->read(buffer);
  EXPECT_TRUE(ws->got_binary());
  EXPECT_EQ(beast::buffers_to_string(buffer.data()), "bin");

  control(http::verb::post, "/_fake/ws/push?kind=close&code=4000&reason=bye");
  beast::error_code ec;
  buffer.clear();
  // A close frame ends the read with error::closed, and only then does reason() hold the code and
  // text the server sent.
  ws->read(buffer, ec);
  EXPECT_EQ(ec, websocket::error::closed);
  EXPECT_EQ(ws->reason().code, 4000);
  EXPECT_EQ(ws->reason().reason, "bye");

  // The log is written as the server goes; its last line comes when the
  // server has seen the close through.
  std::vector<std::string> log;
  // Polls because the closing handshake finishes on the server's thread after the client's read
  // has returned. The limit of 500 rounds keeps a missing line from hanging the test.
  for (int i = 0; i < 500 && (log.empty() || log.back() != R"({"conn":1,"closed":true})"); ++i) {
    log = lines("/_fake/ws/log");
  }
  // Opening, the client's text and closing make three lines. What the server itself sent, queued
  // or pushed, is not in the log.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], R"({"conn":1,"open":"/ws?token=test-token","headers":["Host","Upgrade","Connection",)"
                    R"("Sec-WebSocket-Key","Sec-WebSocket-Version"]})");
  EXPECT_EQ(log[1], R"({"conn":1,"text":"{\"type\":\"subscribe\"}"})");
  EXPECT_EQ(log[2], R"({"conn":1,"closed":true})");
}

TEST_F(FakeServerTest, SilentSocketsAnswerNothingAndDropShutsThem) {
  control(http::verb::post, "/_fake/ws/queue?kind=text", "hello");  // proves the socket was served first
  auto ws = open_ws();
  beast::flat_buffer buffer;
  ws->read(buffer);
  control(http::verb::post, "/_fake/ws/silent");
  control(http::verb::post, "/_fake/ws/push?kind=text", "lost");
  ws->write(asio::buffer(std::string("unread")));
  buffer.clear();
  // Silence can only be shown by waiting, so the full 300 ms pass whenever the test succeeds. The
  // stream is not read again after the cancelled read.
  EXPECT_EQ(read_within(io_, *ws, buffer, std::chrono::milliseconds(300)), asio::error::timed_out)
      << "read " << beast::buffers_to_string(buffer.data());
  EXPECT_EQ(lines("/_fake/ws/log").size(), 1u);  // the open line only: nothing read, not closed

  control(http::verb::post, "/_fake/ws/drop");
  EXPECT_EQ(lines("/_fake/ws/log").back(), R"({"conn":1,"closed":true})");
  auto second = open_ws();
  buffer.clear();
  // The second socket gets "hello" as well, so the queue is kept for each new connection and not
  // used up by the first. Reading it here leaves nothing but the drop for the read below.
  second->read(buffer);
  control(http::verb::post, "/_fake/ws/drop");
  buffer.clear();
  // A drop ends the TCP connection without a closing handshake. The read must therefore fail, but
  // neither by running out of time nor with error::closed, which would mean that a close frame had
  // arrived.
  const beast::error_code ec = read_within(io_, *second, buffer, std::chrono::seconds(10));
  EXPECT_TRUE(ec);
  EXPECT_NE(ec, asio::error::timed_out);
  EXPECT_NE(ec, websocket::error::closed);  // no close frame came
}

// Used with quoted JSON keys, to count records without parsing. The search moves on by one
// character, so overlapping matches count too: "aa" is found twice in "aaa".
std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(FakeServerTest, DemoDataIsComplete) {
  // Each key counted here and below is one that a record holds once, so its occurrences give the
  // number of records.
  EXPECT_EQ(occurrences(get("/api/devices").body, "\"modbus_address\""), 12u);
  EXPECT_EQ(occurrences(get("/api/facilities").body, "\"linked_device_ids\""), 3u);
  EXPECT_EQ(occurrences(get("/api/schedules").body, "\"poll_period\""), 3u);
  EXPECT_EQ(occurrences(get("/api/roles").body, "\"is_system\""), 2u);
  EXPECT_EQ(occurrences(get("/api/scheduler/journal?limit=100").body, "\"level\""), 30u);
  EXPECT_EQ(occurrences(get("/api/event-logs").body, "\"action\""), 30u);
  EXPECT_EQ(occurrences(get("/api/readings?device_id=de000000-0000-4000-8000-00000000000c"
                            "&from=2025-01-01T00:00:00Z&to=2025-03-01T00:00:00Z")
                            .body,
                        "\"data_type\""),
            72u);
  const std::string devices = get("/api/devices").body;
  for (std::string_view type : {"tv7", "karat307", "spt941", "vzlet_tsrv024", "km5"}) {
    EXPECT_GE(occurrences(devices, "\"device_type\":\"" + std::string(type) + "\""), 2u) << type;
  }
}

TEST_F(FakeServerTest, SeveralServersRunAtOnceWithTheirOwnData) {
  // Moved out so that start() does not destroy it. Both servers then run side by side, and the
  // helpers follow port_, which start() sets to the second.
  auto first = std::move(server_);
  const std::uint16_t first_port = port_;
  start({.port = 0, .tokens = {"t2", "t3"}, .devices = 10000, .seed_file = std::nullopt});
  EXPECT_NE(port_, first_port);
  EXPECT_EQ(server_->base_url(), "http://127.0.0.1:" + std::to_string(port_));
  // "t3" is the second token in the list, so every token given is accepted, not just the first.
  EXPECT_EQ(occurrences(get("/api/devices", "t3").body, "\"modbus_address\""), 10000u);
  EXPECT_EQ(get("/api/devices", "test-token").status, 401u);
  // Points the helpers back at the first server, which still accepts the token that the second has
  // just refused.
  port_ = first_port;
  EXPECT_EQ(get("/api/devices", "test-token").status, 200u);
  first->stop();
  // The second call checks that stopping a stopped server does nothing.
  first->stop();
}

namespace fs = dravik_quorin::testing::fake_server;

// Written with the key order and spacing of the server's own answers, because tests compare the
// served list with this text byte for byte.
constexpr std::string_view kSeedDevice =
    R"({"id":"0e000000-0000-4000-8000-000000000001","name":"Узел 1","device_type":"tv7","resource_type":"heating",)"
    R"("connection":{"client":{"host":"10.1.1.1","port":4001}},"modbus_address":1,"serial_number":"12345",)"
    R"("location":null,"enabled":true,"created_at":"2025-01-01T00:00:00Z","updated_at":"2025-01-01T00:00:00Z"})";

TEST_F(FakeServerTest, DumpedSeedServesTheDemoAnswers) {
  const std::string dump = fs::dump_seed(fs::make_demo_store(fs::kDemoDevices, {}));
  std::vector<std::string> keys;
  // Finds the top-level keys by their indent of two spaces; deeper lines have another space where
  // the quote would be. The pattern is 4 characters long, so at + 4 is where the key's name
  // begins.
  for (std::size_t at = dump.find("\n  \""); at != std::string::npos; at = dump.find("\n  \"", at + 1)) {
    keys.push_back(dump.substr(at + 4, dump.find('"', at + 4) - at - 4));
  }
  EXPECT_THAT(keys, ::testing::ElementsAre("devices", "readings", "overrides", "facilities", "schedules",
                                           "scheduler_config", "scheduler_state", "scheduler_journal", "roles",
                                           "users", "event_logs", "poll_config", "drivers", "dravik_config"));
  EXPECT_THAT(dump, HasSubstr(R"(
    {
      "id": "a1000000-0000-4000-8000-000000000002",
      "username": "operator",
      "display_name": "Оператор смены",
      "password": "operator123",
      "role_id": "operator",
      "created_at": "2025-01-10T09:00:00Z",
      "updated_at": "2025-01-10T09:00:00Z"
    })"));

  const std::vector<std::string> targets = {
      "/api/devices",
      "/api/facilities",
      "/api/readings?device_id=de000000-0000-4000-8000-00000000000c&from=2025-01-01T00:00:00Z&to=2025-03-01T00:00:00Z",
      "/api/readings/recent?limit=30",
      "/api/devices/reading-status?year=2025&month=2",
      "/api/archive-status?device_id=" + std::string(kDevice1) + "&year=2025",
      "/api/schedules",
      "/api/scheduler/status",
      "/api/users",
      "/api/roles",
      "/api/event-logs",
      "/api/server/drivers",
  };
  std::vector<std::string> demo;
  // The demo answers have to be collected first, since start_seeded() replaces the server that
  // gives them. Equal bodies then show that the dump loses nothing these endpoints serve.
  for (const std::string& t : targets) demo.push_back(get(t).body);
  start_seeded(dump);
  for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(get(targets[i]).body, demo[i]) << targets[i];
}

TEST_F(FakeServerTest, PartialSeedReplacesOnlyTheGivenParts) {
  const std::string roles = get("/api/roles").body;
  // An empty list is a given part and empties the facilities, while the parts left out keep their
  // demo data, as the roles, the token's user and the login below show.
  start_seeded(R"({"devices":[)" + std::string(kSeedDevice) + R"(],"facilities":[]})");
  EXPECT_EQ(get("/api/devices").body, "[" + std::string(kSeedDevice) + "]");
  EXPECT_EQ(get("/api/facilities").body, "[]");
  EXPECT_EQ(get("/api/roles").body, roles);
  EXPECT_THAT(get("/api/auth/me").body, HasSubstr(R"("username":"admin")"));
  auto login = request(http::verb::post, "/api/auth/login", R"({"username":"operator","password":"operator123"})",
                       std::nullopt);
  ASSERT_TRUE(login.has_value());
  EXPECT_EQ(login->status, 200u);
}

TEST_F(FakeServerTest, SeededUsersLogInWithTheirPasswordsAndHoldTheTokens) {
  start_seeded(R"({"users":[{"id":"u-1","username":"ivan","display_name":null,"password":"pw-1",)"
               R"("role_id":"operator","created_at":"2025-01-01T00:00:00Z","updated_at":"2025-01-01T00:00:00Z"}]})");
  // With no admin among the seeded users the token belongs to the only user there is, so it does
  // not depend on the demo's user name.
  EXPECT_THAT(get("/api/auth/me").body, HasSubstr(R"("username":"ivan")"));
  struct Case {
    std::string body;
    unsigned status;
  };
  // The demo's admin is refused because a given users part replaces the whole list and is not
  // merged into it.
  const std::vector<Case> cases = {
      {R"({"username":"ivan","password":"pw-1"})", 200},
      {R"({"username":"ivan","password":"pw-2"})", 401},
      {R"({"username":"admin","password":"admin123"})", 401},
  };
  for (const Case& c : cases) {
    auto a = request(http::verb::post, "/api/auth/login", c.body, std::nullopt);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->status, c.status) << c.body;
  }
}

TEST_F(FakeServerTest, SeedThatDoesNotReadStopsTheStart) {
  const std::string missing = ::testing::TempDir() + "no-such-seed.json";
  struct Case {
    std::optional<std::string> text;  // none: no file
    std::string error;
  };
  // The positions in the messages count from 1: in the second case the `1` that should be a string
  // is the 19th character of the line.
  const std::vector<Case> cases = {
      {std::nullopt, "seed: cannot read " + missing + ": No such file or directory"},
      {R"({"devices":[{"id":1}]})",
       "seed: invalid type: integer `1`, expected a formatted UUID string at line 1 column 19"},
      {R"({"devices":[],"facilitys":[]})", R"(seed: unknown key "facilitys")"},
      {R"({"facilities":null})", R"(seed: "facilities" is null)"},
      {"[]", "seed: invalid length 0, expected struct Seed with 14 elements at line 1 column 2"},
  };
  for (const Case& c : cases) {
    FakeServerOptions options;
    options.seed_file = c.text ? seed_file(*c.text) : missing;
    // A server of its own, because the fixture's start() treats a failed start as a test failure.
    FakeServer server;
    auto port = server.start(options);
    ASSERT_FALSE(port.has_value()) << c.error;
    EXPECT_EQ(port.error(), c.error);
  }
}

TEST_F(FakeServerTest, SeededReadingsAreWhatTheStatusesCount) {
  const std::string id = "0e000000-0000-4000-8000-000000000001";
  const std::string head = R"({"device_id":")" + id + R"(","timestamp":")";
  const std::string ok = head + R"(2025-02-11T04:00:00Z","data_type":"hourly","values":[{"name":"T1","value":70.5,)"
                                R"("unit":"°C","raw_value":null,"text_value":null}],"status":"ok"})";
  const std::string timeout = head + R"(2025-02-10T03:00:00Z","data_type":"hourly","values":[],"status":"timeout"})";
  const std::string monthly = head + R"(2025-02-01T00:00:00Z","data_type":"monthly","values":[],"status":"ok"})";
  // Newest first on purpose: the server keeps each device's readings in time order.
  start_seeded(R"({"devices":[)" + std::string(kSeedDevice) + R"(],"readings":[)" + ok + "," + timeout + "," +
               monthly + "]}");
  // hourly_count takes in the reading that timed out, which is also the one error. 672 is 28 days
  // of 24 hours. No daily reading is seeded, so the daily count of 2 matches the two days with
  // hourly ones, the 10th and the 11th.
  EXPECT_EQ(get("/api/devices/reading-status?year=2025&month=2").body,
            R"({"statuses":[{"device_id":")" + id + R"(","hourly_count":2,"hourly_expected":672,"daily_count":2,)"
            R"("daily_expected":28,"monthly_count":1,"error_count":1,"last_reading_at":"2025-02-11T04:00:00Z"}]})");
  const std::string status = R"({"device_id":")" + id + R"(","year":2025,"month":2,"data_type":)";
  // The days map gives the hours that have a reading: hour 3 on the 10th and hour 4 on the 11th.
  // Hourly and monthly data have entries of their own.
  EXPECT_EQ(get("/api/archive-status?device_id=" + id + "&year=2025&month=2").body,
            R"({"statuses":[)" + status + R"("hourly","days":{"10":[3],"11":[4]},"updated_at":"2025-03-01T00:00:00Z"},)" +
                status + R"("monthly","days":{"1":[0]},"updated_at":"2025-03-01T00:00:00Z"}]})");
  const std::string month = "&from=2025-02-01T00:00:00Z&to=2025-02-28T00:00:00Z";
  // A query by period answers oldest first and the recent list newest first. With a limit of 2 the
  // recent list leaves out the monthly reading, the oldest of the three.
  EXPECT_EQ(get("/api/readings?device_id=" + id + month + "&data_type=hourly").body, "[" + timeout + "," + ok + "]");
  EXPECT_EQ(get("/api/readings/recent?limit=2").body, "[" + ok + "," + timeout + "]");
  // The demo devices' readings went with the demo's list.
  EXPECT_EQ(get("/api/readings?device_id=" + std::string(kDevice1) + month).body, "[]");
}

}  // namespace
