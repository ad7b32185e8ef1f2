/*
 * Drives the client's coroutines from blocking test code and compares three things: what they
 * return, what they log and what the server at the other end records. Each task is spawned on the
 * running test's strand and waited for through a future with a bound, so a hang becomes a test
 * failure. The fixture starts a server for each test, and control requests to its base URL queue
 * frames, push a close, drop the link or silence it. A small hand-written server covers a close
 * frame followed at once by a shut socket. Log captures are made after connecting where the
 * connect lines do not matter.
 */
#include "dravik_quorin/api/ws_client.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/testing/fake_ws.hpp"
#include "dravik_quorin/testing/log_capture.hpp"
#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin::api {
namespace {

// A client's tasks run on its strand: one per test.
const auto& test_strand() {
  // A change of the running TestInfo pointer marks a new test and replaces the strand. Within one
  // test the same strand comes back from each call, which the client needs: the task that connects
  // and the later ones that read or send must share its executor.
  static auto strand = ws_strand();
  static const ::testing::TestInfo* owner = nullptr;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info(); info != owner) {
    owner = info;
    strand = ws_strand();
  }
  return strand;
}

// Two layers come back: the outer optional is empty when the bound passed, and the value inside is
// the task's own result, itself often an expected or an optional. A timed-out task is not
// cancelled; it goes on running on the strand after the failure is recorded.
template <class T>
std::optional<T> await_task(boost::asio::awaitable<T> task, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  // With use_future an exception that leaves the coroutine is kept in the future and thrown again
  // by get() below, in the test's thread.
  std::future<T> done = boost::asio::co_spawn(test_strand(), std::move(task), boost::asio::use_future);
  if (done.wait_for(bound) != std::future_status::ready) {
    ADD_FAILURE() << "task still running after " << bound.count() << " ms";
    return std::nullopt;
  }
  return done.get();
}
using dravik_quorin::testing::LogCapture;
using ::testing::EndsWith;
using dravik_quorin::testing::ws_control;
using dravik_quorin::testing::ws_push;
using dravik_quorin::testing::ws_queue;
using dravik_quorin::testing::fake_server::FakeServer;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using std::chrono::milliseconds;

// Spelled out instead of taken from kWsClientTarget, so that a change of that constant fails the
// log comparisons.
constexpr std::string_view kTarget = "dravik_quorin::api::ws_client::imp_native";
const std::string kOddToken = "a b&c#d+\xC3\xA9";  // "a b&c#d+é"
// Space, "&", "#" and "+" become %20, %26, %23 and %2B, and the two UTF-8 bytes of "é" are encoded
// one by one as %C3%A9.
const std::string kOddTokenEncoded = "a%20b%26c%23d%2B%C3%A9";

// A captured log line as level, space, target, colon and text: line("info", "x") gives "info
// dravik_quorin::api::ws_client::imp_native: x".
std::string line(std::string_view level, std::string_view text) {
  return std::string(level) + " " + std::string(kTarget) + ": " + std::string(text);
}

TEST(WsAddress, SchemesPathAndToken) {
  struct Case {
    std::string base, token, address, logged;
  };
  const std::vector<Case> cases = {
      {"https://h:8443", "t", "wss://h:8443/ws?token=t", "wss://h:8443/ws"},
      {"http://h", "t", "ws://h/ws?token=t", "ws://h/ws"},
      {"http://h", "", "ws://h/ws?token=", "ws://h/ws"},
      // "https://" goes first, so it never becomes "ws" + "s://".
      {"https://a/http://b", "t", "wss://a/ws://b/ws?token=t", "wss://a/ws://b/ws"},
      {"http://h/", "t", "ws://h//ws?token=t", "ws://h//ws"},
      {"HTTP://h", "t", "HTTP://h/ws?token=t", "HTTP://h/ws"},
      {"ftp://h", "t", "ftp://h/ws?token=t", "ftp://h/ws"},
      {"http://h", "Az09-._~", "ws://h/ws?token=Az09-._~", "ws://h/ws"},
      {"http://h", kOddToken, "ws://h/ws?token=" + kOddTokenEncoded, "ws://h/ws"},
      {"http://h", "x\r\nHost: evil", "ws://h/ws?token=x%0D%0AHost%3A%20evil", "ws://h/ws"},
  };
  for (const Case& c : cases) {
    const std::string address = ws_address(c.base, c.token);
    EXPECT_EQ(address, c.address) << c.base;
    EXPECT_EQ(ws_loggable_address(address), c.logged) << c.base;
  }
}

// The first text has "é" in bytes 199 and 200, so a cut at 200 would split it and falls back to
// 199. The second has a four-byte character in bytes 197 to 200, which sends the cut back to 197.
// The third ends its "é" exactly at 200 bytes and stays whole.
TEST(WsLogExcerpt, CutsAt200BytesOnACharacterBoundary) {
  const std::string two_byte = std::string(199, 'a') + "\xC3\xA9" + std::string(49, 'b');         // é over byte 200
  const std::string four_byte = std::string(197, 'a') + "\xF0\x9F\x98\x80" + std::string(49, 'b');  // 😀 at 197
  const std::string exact = std::string(198, 'a') + "\xC3\xA9";
  EXPECT_EQ(two_byte.size(), 250u);
  EXPECT_EQ(ws_log_excerpt(two_byte), std::string(199, 'a'));
  EXPECT_EQ(ws_log_excerpt(four_byte), std::string(197, 'a'));
  EXPECT_EQ(ws_log_excerpt(exact), exact);
  EXPECT_EQ(ws_log_excerpt("short"), "short");
}

// A floor and not an exact count, so the set of roots may change without failing the test.
TEST(WsTls, TheBuiltInRootsAreLoaded) { EXPECT_GT(detail::builtin_root_count(), 50u); }

class WsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose a free port, which is why the base URL is read after the
    // start. The second token holds characters that must be encoded, so a handshake with it
    // succeeds only if the server decodes it to the same bytes.
    ASSERT_TRUE(server_.start({.port = 0, .tokens = {"test-token", kOddToken}, .devices = std::nullopt, .seed_file = std::nullopt}));
    base_ = server_.base_url();
  }

  // Folds both ways to fail, a timeout and a connect error, into an empty optional. Either has
  // recorded a test failure by then, so callers need only stop on the empty result.
  std::optional<WsClient> connect(std::string token = "test-token", WsOptions options = {}) {
    auto client = await_task(WsClient::connect(base_, std::move(token), options));
    if (!client) return std::nullopt;
    if (!*client) {
      ADD_FAILURE() << client->error();
      return std::nullopt;
    }
    return std::move(**client);
  }
  // The end of the stream and a timeout both give nothing, but the timeout also records a failure
  // in await_task. EXPECT_FALSE(next(...)) therefore can't pass on a read that hangs.
  std::optional<WsClient::ServerMessage> next(WsClient& client, milliseconds bound = std::chrono::seconds(5)) {
    auto m = await_task(client.next_message(), bound);
    return m ? std::move(*m) : std::nullopt;
  }
  // The server writes its log on its own side of the connection, so an entry may come after the
  // client's call has returned; tests wait here before they index the log.
  bool wait_log(std::size_t lines) {
    return server_.wait_ws_log([&](const auto& log) { return log.size() >= lines; }, std::chrono::seconds(5));
  }

  FakeServer server_;
  std::string base_;
};

// Both the log lines and the header list are compared whole: one more line, or a header such as
// User-Agent, fails the test.
TEST_F(WsClientTest, ConnectSendsOnlyTheHandshakeHeadersAndLogsTheAddressWithoutToken) {
  LogCapture logs;
  auto client = connect();
  ASSERT_TRUE(client);
  const std::string host = base_.substr(std::string_view("http://").size());
  EXPECT_THAT(logs.lines(), ElementsAre(line("info", "WS подключение к ws://" + host + "/ws"), line("info", "WS подключено")));
  ASSERT_TRUE(wait_log(1));
  EXPECT_EQ(server_.ws_log()[0], R"({"conn":1,"open":"/ws?token=test-token","headers":["Host","Upgrade","Connection",)"
                                 R"("Sec-WebSocket-Key","Sec-WebSocket-Version"]})");
}

TEST_F(WsClientTest, TheTokenTravelsPercentEncodedAndNeverReachesTheLogOrAFailure) {
  LogCapture logs;
  auto client = connect(kOddToken);
  ASSERT_TRUE(client);
  ASSERT_TRUE(wait_log(1));
  EXPECT_THAT(server_.ws_log()[0], HasSubstr(R"("open":"/ws?token=)" + kOddTokenEncoded + "\""));
  // A refused one: neither the failure nor the log may repeat it.
  auto refused = await_task(WsClient::connect(base_, kOddToken + "x"));
  ASSERT_TRUE(refused && !*refused);
  // The texts searched are the captured lines and the failure's own text. Three forms are looked
  // for: the raw token, its full encoding, and "%20b", a piece of the encoding that would give
  // away a shortened address too.
  for (const std::string& text : [&] {
         auto all = logs.lines();
         all.push_back(refused->error());
         return all;
       }()) {
    EXPECT_THAT(text, AllOf(Not(HasSubstr(kOddToken)), Not(HasSubstr(kOddTokenEncoded)), Not(HasSubstr("%20b"))));
  }
}

// Starting a second server and stopping it yields a port that was just free, so connecting there
// is refused and does not reach a listener.
TEST_F(WsClientTest, ConnectFailuresCarryThePrefixAndLogOnlyTheAttempt) {
  FakeServer gone;
  ASSERT_TRUE(gone.start());
  const std::string closed_port = gone.base_url();
  gone.stop();
  struct Case {
    std::string base, token, cause;
  };
  // Causes are compared as prefixes. The TLS case leaves its cause empty because the library's
  // text may vary; the size check in the loop still demands that some cause follows the prefix.
  const std::vector<Case> cases = {
      {"ftp://h", "t", "URL scheme not supported: ftp"},
      {"http://", "t", "URL has no host"},
      {"http://h:99999", "t", "invalid port number"},
      {closed_port, "test-token", "Connection refused"},
      {base_, "wrong", "The WebSocket handshake was declined by the remote peer"},
      // wss to a plain server: the TLS handshake fails.
      {"https://" + base_.substr(7), "test-token", ""},
  };
  for (const Case& c : cases) {
    LogCapture logs;
    auto result = await_task(WsClient::connect(c.base, c.token));
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result) << c.base;
    EXPECT_THAT(result->error(), StartsWith("WS ошибка подключения: " + c.cause)) << c.base;
    EXPECT_GT(result->error().size(), std::string("WS ошибка подключения: ").size()) << c.base;
    // One line even for addresses that can't be dialled: the attempt is logged before the URL is
    // judged, and the failure itself is left to the caller to report.
    ASSERT_EQ(logs.lines().size(), 1u) << c.base;
    EXPECT_THAT(logs.lines()[0], StartsWith(line("info", "WS подключение к "))) << c.base;
  }
}

TEST_F(WsClientTest, ReadingSkipsWhatIsNotAMessageAndEndsAtAClose) {
  const std::string first = R"({"type":"notification","data":{"level":"info","message":"one"}})";
  const std::string second = R"({"type":"notification","data":{"level":"error","message":"two"}})";
  const std::string long_frame = std::string(199, 'x') + "\xC3\xA9" + std::string(49, 'y');
  // Everything is queued before the client connects, so it meets the frames in this order: a
  // message, a binary frame, a ping, an unknown type, broken text, a message, a close, and a
  // message behind the close.
  ws_queue(base_, first);
  ws_control(base_, "queue?kind=binary", "bin");
  ws_control(base_, "queue?kind=ping", "ping");
  ws_queue(base_, R"({"type":"no_such_kind","data":{}})");
  ws_queue(base_, long_frame);
  ws_queue(base_, second);
  ws_control(base_, "queue?kind=close&code=4000&reason=bye");
  ws_queue(base_, first);

  LogCapture logs;
  // Binary and ping frames are reported at debug level, so the filter has to admit that level for
  // the first two lines expected below.
  support::log::install(support::log::Filter(support::log::Level::Debug), false);
  auto client = connect();
  ASSERT_TRUE(client);
  auto m1 = next(*client);
  ASSERT_TRUE(m1);
  EXPECT_EQ(quorin_common::wire::to_json(*m1), first);
  auto m2 = next(*client);
  ASSERT_TRUE(m2);
  EXPECT_EQ(quorin_common::wire::to_json(*m2), second);
  EXPECT_FALSE(next(*client));  // the close, though a frame would follow
  const std::vector<std::string> all_lines = logs.lines();
  // The first two lines are connect's own. The five that remain belong to the skipped frames and
  // the close; delivered messages log nothing.
  const std::vector<std::string> read_lines(all_lines.begin() + 2, all_lines.end());
  ASSERT_EQ(read_lines.size(), 5u);
  EXPECT_EQ(read_lines[0], line("debug", "WS другой тип сообщения: Binary(3 bytes)"));
  EXPECT_EQ(read_lines[1], line("debug", "WS другой тип сообщения: Ping(4 bytes)"));
  EXPECT_THAT(read_lines[2], AllOf(StartsWith(line("warn", "WS ошибка парсинга: unknown variant `no_such_kind`")),
                                   HasSubstr(R"(, текст: {"type":"no_such_kind","data":{}})")));
  // The frame is 250 bytes long with "é" across the 200-byte limit, so the quoted text ends after
  // 199 bytes.
  EXPECT_THAT(read_lines[3], AllOf(StartsWith(line("warn", "WS ошибка парсинга: ")),
                                   EndsWith(", текст: " + std::string(199, 'x'))));
  EXPECT_EQ(read_lines[4], line("warn", R"(WS Close: Some(CloseFrame { code: 4000, reason: "bye" }))"));
}

TEST_F(WsClientTest, ADroppedConnectionIsTheEndOfTheStream) {
  auto client = connect();
  ASSERT_TRUE(client);
  ASSERT_TRUE(wait_log(1));
  // Made after the connect, so that the list holds the read's lines alone.
  LogCapture logs;
  ws_control(base_, "drop");
  EXPECT_FALSE(next(*client));
  EXPECT_THAT(logs.lines(), ElementsAre(line("warn", "WS поток завершился (stream ended)")));
}

TEST_F(WsClientTest, TheEndIsToldOnceAndLaterReadsEndQuietly) {
  struct Case {
    std::string control, told;
  };
  const std::vector<Case> cases = {
      {"push?kind=close&code=4001&reason=going%20away",
       line("warn", R"(WS Close: Some(CloseFrame { code: 4001, reason: "going away" }))")},
      {"drop", line("warn", "WS поток завершился (stream ended)")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto client = connect();
    ASSERT_TRUE(client);
    // Both turns use one server and its log keeps the earlier connection's entries, so turn i
    // waits for more than i opens: one in turn 0, two in turn 1. The control would otherwise be
    // sent before the new connection is known to the server.
    ASSERT_TRUE(server_.wait_ws_log(
        [&](const auto& log) {
          return std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find(R"("open")") != l.npos; }) >
                 static_cast<std::ptrdiff_t>(i);
        },
        std::chrono::seconds(5)));
    LogCapture logs;
    ws_control(base_, cases[i].control);
    EXPECT_FALSE(next(*client)) << cases[i].control;
    // The stream is over: a read is no failure of the link.
    EXPECT_FALSE(next(*client)) << cases[i].control;
    EXPECT_THAT(logs.lines(), ElementsAre(cases[i].told)) << cases[i].control;
  }
}

// Answers the handshake, sends the close frame 4001 "going away" and shuts
// the socket at once, without waiting for the client's answer: the answer
// then meets a closed port.
class ClosesAndLeaves {
 public:
  // The acceptor is bound and listening before the thread starts, so base_url() is valid after
  // construction and an early client waits in the backlog. Calls report through error codes, since
  // an exception leaving the thread would end the program.
  ClosesAndLeaves() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] {
      boost::system::error_code ec;
      boost::asio::ip::tcp::socket socket(io_);
      acceptor_.accept(socket, ec);
      if (ec) return;
      // The WebSocket layer refers to the socket without owning it and does just the handshake.
      // The close frame is then written to the bare socket, because the layer's own close would
      // wait for the client's answer.
      boost::beast::websocket::stream<boost::asio::ip::tcp::socket&> ws(socket);
      ws.accept(ec);
      if (ec) return;
      // A close frame with 12 bytes of payload: two for the code, 0x0fa1 = 4001, and ten for
      // "going away".
      const std::string frame = std::string("\x88\x0c\x0f\xa1", 4) + "going away";  // unmasked, as a server's
      boost::asio::write(socket, boost::asio::buffer(frame), ec);
      socket.close(ec);
    });
  }
  // The thread holds this object's address, so a copy is ruled out.
  ClosesAndLeaves(const ClosesAndLeaves&) = delete;
  ClosesAndLeaves& operator=(const ClosesAndLeaves&) = delete;
  // A client must have connected.
  ~ClosesAndLeaves() { thread_.join(); }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

 private:
  // Never run: the calls made on it are all blocking ones.
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

// The failed answer to the close frame must not replace what was already read: the log has to name
// the server's code and reason, not a read error.
TEST(WsClientClose, AServerThatLeavesAfterItsCloseFrameStillClosed) {
  ClosesAndLeaves server;
  auto client = await_task(WsClient::connect(server.base_url(), "t"));
  ASSERT_TRUE(client);
  ASSERT_TRUE(*client) << (*client).error();
  LogCapture logs;
  auto read = await_task((*client)->next_message(), std::chrono::seconds(5));
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
  EXPECT_THAT(logs.lines(), ElementsAre(line("warn", R"(WS Close: Some(CloseFrame { code: 4001, reason: "going away" }))")));
}

TEST_F(WsClientTest, ASilentServerEndsTheReadAfterTheIdleLimit) {
  // The other limits keep their defaults; a short idle limit alone makes the test quick.
  auto client = connect("test-token", WsOptions{.idle_timeout = milliseconds(400)});
  ASSERT_TRUE(client);
  ASSERT_TRUE(wait_log(1));
  ws_control(base_, "silent");
  LogCapture logs;
  // Unanswered ping at 400 ms, given up at 800 ms; the bound leaves room
  // for a loaded machine, and still fails a read that never ends.
  auto read = await_task(client->next_message(), milliseconds(3000));
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
  EXPECT_THAT(logs.lines(), ElementsAre(StartsWith(line("warn", "WS ошибка чтения: "))));
}

TEST_F(WsClientTest, SendWritesOneTextFrameAndCloseSendsACloseFrame) {
  auto client = connect();
  ASSERT_TRUE(client);
  using Message = WsClient::ClientMessage;
  const auto id = *quorin_common::wire::Uuid::parse("DE000000-0000-4000-8000-000000000001");
  auto sent = await_task(client->send(Message{Message::Subscribe{{id}}}));
  ASSERT_TRUE(sent && *sent);
  // close() consumes its client, so the client is passed by value and lives in this coroutine's
  // frame until the close is done. The result true is there because await_task holds its result in
  // an optional, which can't hold void.
  auto closing = [](WsClient c) -> boost::asio::awaitable<bool> {
    co_await std::move(c).close();
    co_return true;
  };
  ASSERT_TRUE(await_task(closing(std::move(*client))));
  ASSERT_TRUE(wait_log(3));
  const auto log = server_.ws_log();
  // The id was parsed from upper-case digits and travels in lower case.
  EXPECT_EQ(log[1], R"({"conn":1,"text":"{\"type\":\"subscribe\",\"data\":{\"device_ids\":[\"de000000-0000-4000-8000-000000000001\"]}}"})");
  EXPECT_EQ(log[2], R"({"conn":1,"closed":true})");
}

TEST_F(WsClientTest, SendingOnALostConnectionFails) {
  auto client = connect();
  ASSERT_TRUE(client);
  ws_control(base_, "push?kind=close&code=1000&reason=");
  // Reading to the end first makes the client learn of the close, so the send meets a connection
  // known to be over and not one still shutting down.
  EXPECT_FALSE(next(*client));
  using Message = WsClient::ClientMessage;
  auto sent = await_task(client->send(Message{Message::StartScheduler{}}));
  ASSERT_TRUE(sent);
  ASSERT_FALSE(*sent);
  EXPECT_THAT(sent->error(), StartsWith("WS ошибка отправки: "));
}

TEST(WsClientDeathTest, ConnectingOffAStrandStops) {
  // The threadsafe style runs the death test in a freshly started process, since forking a process
  // that already has runtime threads is unreliable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The qualified name picks the testing helper, which does not put the task on a strand, over
  // this file's await_task, which does.
  EXPECT_DEATH((void)dravik_quorin::testing::await_task(WsClient::connect("http://127.0.0.1:1", "t")), "on a strand");
}

}  // namespace
}  // namespace dravik_quorin::api
