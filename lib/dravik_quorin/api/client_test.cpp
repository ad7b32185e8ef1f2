/*
 * Checks ApiClient from its plain accessors up to whole operations over HTTP. Tests named ApiTest
 * get a FakeServer and a client for it from the fixture, inject an answer with `fault`, run one
 * client coroutine to its end with `run`, and compare the shown result or the server's request
 * log. Tests that count requests call `clear_requests` first, because the log grows until it is
 * cleared. The error, accessor and secrecy tests use no fixture, and LogCapture lets them read the
 * log lines written meanwhile.
 */
#include "dravik_quorin/api/client.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "dravik_quorin/testing/await_task.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "support/log.hpp"

namespace {

namespace asio = boost::asio;
namespace auth = quorin_common::protocol::auth;
using dravik_quorin::api::Accepted;
using dravik_quorin::api::ApiClient;
using dravik_quorin::api::ApiError;
using dravik_quorin::api::ApiResult;
using dravik_quorin::api::HttpOptions;
using dravik_quorin::testing::await_task;
using dravik_quorin::testing::fake_server::FakeServer;
using dravik_quorin::testing::fake_server::FakeServerOptions;
using quorin_common::wire::DateTime;
using quorin_common::wire::Uuid;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The id of the first device in the fake server's default data, as OperationsReadTheDemoData
// checks; the readings tests ask for this device.
constexpr std::string_view kDevice1 = "de000000-0000-4000-8000-000000000001";
// The body the fake server sends with a 401 for a token it does not know. It is compared byte for
// byte, since a Server error carries the body text undecoded.
constexpr std::string_view kInvalidToken = R"({"error":"Токен недействителен","code":"invalid_token"})";

// Blocks the test until the coroutine ends or `bound` has passed. Running out of time throws,
// which gtest reports as a failure of the current test, so callers need no check of their own. The
// result is moved out, so T need not be copyable.
template <class T>
T run(asio::awaitable<T> task, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  auto result = await_task(std::move(task), bound);
  if (!result) throw std::runtime_error("the task did not finish in time");
  return std::move(*result);
}

// The parse result is dereferenced unchecked, so pass literals that are known to parse.
DateTime time(std::string_view text) { return *DateTime::parse(text); }

// "ok" or the error's display text, for tables of outcomes.
template <class T>
std::string shown(const ApiResult<T>& r) {
  // Success hides the value: tests that care about the content must look at the result itself.
  return r ? std::string("ok") : r.error().to_string();
}

// Logs every line of every target at trace level into `lines` while it lives.
class LogCapture {
 public:
  // The current settings are saved in the initializer list, before `install` replaces them. The
  // logger then holds a pointer to `lines`, so the object must stay where it is while it lives.
  LogCapture() : previous_(support::log::installed()) {
    support::log::install(support::log::Filter(support::log::Level::Trace), false);
    support::log::set_capture(&lines);
  }
  // Detaches the capture before anything else, so that no line is written into `lines` once its
  // destruction begins; then the earlier filter and colour come back.
  ~LogCapture() {
    support::log::set_capture(nullptr);
    support::log::install(previous_.filter, previous_.colour);
  }
  std::vector<std::string> lines;

 private:
  // What was installed before the capture, put back by the destructor.
  support::log::Installed previous_;
};

// A fake server of its own per test, a client on it with the admin token,
// and the server's controls.
class ApiTest : public ::testing::Test {
 protected:
  // Gives each test a server with default options. A test that needs others calls `start` again,
  // which replaces both the server and the client.
  void SetUp() override { start({}); }

  // Replaces the server, then builds a new client on its address. The HTTP options go in when the
  // client is created, so a changed limit or timeout needs a new `start`. Copies of the earlier
  // client keep the old address.
  void start(FakeServerOptions options, HttpOptions http = {}) {
    server_ = std::make_unique<FakeServer>();
    // Copied before `options` is moved into the server on the next line. The first listed token
    // becomes the client's.
    const std::string token = options.tokens.empty() ? "" : options.tokens.front();
    auto port = server_->start(std::move(options));
    // A fatal assertion leaves only this function. From SetUp it also keeps the test body from
    // running; after a call inside a test, the test goes on.
    ASSERT_TRUE(port.has_value()) << port.error();
    base_ = server_->base_url();
    client_ = ApiClient::new_(base_, http);
    client_.set_token(token);
  }

  // Hands the server a JSON description of how to answer an endpoint: status, body, delay, or a
  // cut in the head or body. The tests set a fault again before each request it should affect, and
  // CutAnswersAreNetworkErrors expects normal answers afterwards.
  void fault(std::string_view json) {
    auto set = server_->fault(json);
    ASSERT_TRUE(set) << set.error();
  }
  std::vector<std::string> requests() { return server_->requests(); }
  void clear_requests() { server_->clear_requests(); }

  // The method and target of each request the server got.
  std::vector<std::string> targets() {
    // Parses each log line as a JSON object and joins its two fields, as in "GET /api/devices", in
    // the order of the log.
    std::vector<std::string> out;
    for (const std::string& line : requests()) {
      auto doc = quorin_common::wire::from_json<quorin_common::wire::Value>(line);
      const auto* o = doc ? doc->as_object() : nullptr;
      // Each lookup yields null when the step before it failed, so one condition below covers a
      // line that is no JSON, no object, or lacks a field.
      const auto* method = o ? o->find("method") : nullptr;
      const auto* target = o ? o->find("target") : nullptr;
      if (!method || !target || !method->as_string() || !target->as_string()) {
        // ASSERT macros need a function returning void, so this records the failure and goes on.
        // The odd line is left out, and the result is then shorter than the log.
        ADD_FAILURE() << "odd log line " << line;
        continue;
      }
      out.push_back(std::string(*method->as_string()) + " " + std::string(*target->as_string()));
    }
    return out;
  }

  std::unique_ptr<FakeServer> server_;
  std::string base_;
  // Only holds the place until `start` assigns the client for the running server.
  ApiClient client_ = ApiClient::new_("");
};

// ---- errors and the client's cells --------------------------------------------

TEST(ApiErrorText, DisplayAndDebugForms) {
  // The two forms differ in quoting. The display form passes the message through raw, with real
  // quotes and a real newline; the debug form wraps it in quotes and escapes both, so `a "b"` plus
  // a newline ends in the two characters `\n`.
  struct Case {
    ApiError error;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {ApiError::server(503, "down"), "Server 503: down", R"(Server(503, "down"))"},
      {ApiError::server(503, ""), "Server 503: ", R"(Server(503, ""))"},
      {ApiError::server(404, "not found"), "Server 404: not found", R"(Server(404, "not found"))"},
      {ApiError::network("a \"b\"\n"), "Network: a \"b\"\n", R"(Network("a \"b\"\n"))"},
      {ApiError::no_token(), "Auth: Нет токена",
       R"(Auth(AuthError { error: "Нет токена", code: InvalidToken, missing_permission: None }))"},
      {ApiError::Auth{auth::AuthError{"Нет прав", auth::AuthErrorCode::Forbidden, std::nullopt}}, "Auth: Нет прав",
       R"(Auth(AuthError { error: "Нет прав", code: Forbidden, missing_permission: None }))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.display);
    EXPECT_EQ(c.error.debug_string(), c.debug);
  }
}

// Joining is plain concatenation. A base ending in a slash gives a double slash, and a space or a
// lone `%` in the path stays unescaped, so callers must pass paths in their final form.
TEST(ApiClientCells, UrlJoinsWithoutChangingAnything) {
  struct Case {
    const char* base;
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"http://h:1", "/api/devices", "http://h:1/api/devices"},
      {"http://h:1/", "/api/devices", "http://h:1//api/devices"},
      {"http://h:1", "/api/x?a=b c&d=%", "http://h:1/api/x?a=b c&d=%"},
      {"", "/api/devices", "/api/devices"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApiClient::new_(c.base).url(c.path), c.url);
}

// A missing token and an empty one are different states: the first is an Auth error that `auth()`
// exposes, the second still builds a header. The client is const throughout, since the setters
// change state behind it and not the object.
TEST(ApiClientCells, TokenAndHeader) {
  const ApiClient client = ApiClient::new_("http://h:1");
  auto header = client.auth_header();
  ASSERT_FALSE(header);
  EXPECT_EQ(header.error().to_string(), "Auth: Нет токена");
  ASSERT_NE(header.error().auth(), nullptr);
  EXPECT_EQ(header.error().auth()->error.code, auth::AuthErrorCode::InvalidToken);
  EXPECT_EQ(client.token(), std::nullopt);

  client.set_token("");
  EXPECT_EQ(client.auth_header(), "Bearer ");
  client.set_token("abc def");
  EXPECT_EQ(client.auth_header(), "Bearer abc def");
}

// A copy is a second handle on the same state: a token set through `a` is read through `b`, and a
// switch made through `b` moves `a` as well. Code that needs an independent client must create one
// with `new_`.
TEST(ApiClientCells, CopiesShareTokenAndBaseUrl) {
  const ApiClient a = ApiClient::new_("http://one");
  const ApiClient b = a;
  a.set_token("t1");
  EXPECT_EQ(b.auth_header(), "Bearer t1");
  // The absent token clears the stored one, so switching servers does not carry the old token
  // along.
  b.switch_to("http://two", std::nullopt);
  EXPECT_EQ(a.base_url(), "http://two");
  EXPECT_EQ(a.token(), std::nullopt);
  EXPECT_EQ(a.url("/x"), "http://two/x");
}

TEST(ApiClientCells, SettersLogWithoutTheToken) {
  // Must come before the first setter, or its line would be missing from the exact list below.
  LogCapture log;
  const ApiClient client = ApiClient::new_("http://one");
  client.set_token("tok-SECRET-7");
  client.set_token(std::nullopt);
  client.set_base_url("http://two");
  // One call gives two lines, the address first and then the token's state, and the matcher checks
  // that order too.
  client.switch_to("http://three", "tok-SECRET-7");
  EXPECT_THAT(log.lines, ::testing::ElementsAre("info dravik_quorin::api::client: API токен установлен",
                                                "info dravik_quorin::api::client: API токен очищен",
                                                "info dravik_quorin::api::client: API base URL: http://two",
                                                "info dravik_quorin::api::client: API base URL: http://three",
                                                "info dravik_quorin::api::client: API токен установлен"));
}

// ---- the request pattern --------------------------------------------------------

TEST_F(ApiTest, NoTokenSendsNothing) {
  // Covers a list call, the session check and a call without result: each must fail while building
  // its header, before anything reaches the network. The empty request log is the proof, not the
  // error text alone.
  client_.set_token(std::nullopt);
  clear_requests();
  EXPECT_EQ(shown(run(client_.list_devices())), "Auth: Нет токена");
  EXPECT_EQ(shown(run(client_.me())), "Auth: Нет токена");
  EXPECT_EQ(shown(run(client_.scheduler_control("start"))), "Auth: Нет токена");
  EXPECT_THAT(requests(), ::testing::IsEmpty());
}

// Bad addresses and bad header values both end as Network errors before a connection is made. The
// error text must not quote the token, even when the token is what made the request unacceptable.
TEST_F(ApiTest, RequestsThatCannotBeBuiltSendNothing) {
  clear_requests();
  struct Case {
    std::string base;
    std::optional<std::string> token;
  };
  const Case cases[] = {
      {"", "test-token"},
      {"not a url", "test-token"},
      {"ftp" + base_.substr(4), "test-token"},
      {base_, "test-token\r\nX-Injected: 1"},
      {base_, "test-token\n"},
  };
  for (const auto& c : cases) {
    const ApiClient client = ApiClient::new_(c.base);
    client.set_token(c.token);
    auto r = run(client.list_devices());
    ASSERT_FALSE(r) << c.base;
    EXPECT_NE(r.error().network(), nullptr) << r.error().debug_string();
    EXPECT_THAT(r.error().to_string(), Not(HasSubstr("test-token")));
  }
  EXPECT_THAT(requests(), ::testing::IsEmpty());
}

// A status outside what the operation accepts gives a Server error with the status and the raw
// body, even for a body in the auth error format. Only the session check turns refusals into Auth
// errors.
TEST_F(ApiTest, RefusedStatusesAreServerErrors) {
  client_.set_token("wrong-token");
  EXPECT_EQ(run(client_.list_devices()), std::unexpected(ApiError::server(401, std::string(kInvalidToken))));
  client_.set_token("test-token");

  // The same 201 is refused by `list_devices` and accepted by `list_roles`: which statuses count
  // as success is settled per operation.
  fault(R"({"endpoint":"GET /api/devices","status":201,"body":"[]"})");
  EXPECT_EQ(shown(run(client_.list_devices())), "Server 201: []");
  fault(R"({"endpoint":"GET /api/roles","status":201,"body":"[]"})");
  auto roles = run(client_.list_roles());
  ASSERT_TRUE(roles) << roles.error().debug_string();
  EXPECT_THAT(*roles, ::testing::IsEmpty());

  fault(R"({"endpoint":"GET /api/devices","status":403,"body":"{\"error\":\"Нет прав\",\"code\":\"forbidden\"}"})");
  EXPECT_EQ(shown(run(client_.list_devices())), R"(Server 403: {"error":"Нет прав","code":"forbidden"})");
  fault(R"({"endpoint":"GET /api/devices","status":503,"body":"down"})");
  EXPECT_EQ(shown(run(client_.list_devices())), "Server 503: down");
  // A refusal's body that is cut short reads as empty.
  fault(R"({"endpoint":"GET /api/devices","status":503,"body":"down for a while","drop":"body"})");
  EXPECT_EQ(shown(run(client_.list_devices())), "Server 503: ");
}

// An accepted status with a body of the wrong shape counts as a Network error, and its text
// includes the decoder's message and position.
TEST_F(ApiTest, AcceptedBodiesThatDoNotDecodeAreNetworkErrors) {
  struct Case {
    const char* fault;
    const char* shown;
  };
  // Columns count characters from the start of the body. In `[{"id":1}]` the `1` is the eighth
  // character, hence column 8.
  const Case cases[] = {
      {R"({"endpoint":"GET /api/devices","status":200,"body":"{}"})",
       "Network: error decoding response body: invalid type: map, expected a sequence at line 1 column 0"},
      {R"({"endpoint":"GET /api/devices","status":200,"body":"[{\"id\":1}]"})",
       "Network: error decoding response body: invalid type: integer `1`, expected a formatted UUID string at line 1 column 8"},
      {R"({"endpoint":"GET /api/devices","status":200,"body":""})",
       "Network: error decoding response body: EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    fault(c.fault);
    EXPECT_EQ(shown(run(client_.list_devices())), c.shown) << c.fault;
  }
}

// `drop` set to `body` cuts the connection after the head, and `head` cuts it before one arrives.
// Either way an answer that would have been accepted must not turn into a partial list.
TEST_F(ApiTest, CutAnswersAreNetworkErrors) {
  fault(R"({"endpoint":"GET /api/devices","drop":"body"})");
  auto cut = run(client_.list_devices());
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().network(), nullptr) << cut.error().debug_string();
  fault(R"({"endpoint":"GET /api/devices","drop":"head"})");
  auto headless = run(client_.list_devices());
  ASSERT_FALSE(headless);
  EXPECT_NE(headless.error().network(), nullptr) << headless.error().debug_string();
  // The next request on the same client is answered again.
  EXPECT_TRUE(run(client_.list_devices()));
}

TEST_F(ApiTest, BodiesPastTheLimitEndAsNetworkErrors) {
  HttpOptions small;
  small.max_body_bytes = 1024;
  // A second start, because the limit has to reach the client when it is created.
  start({}, small);
  // Gzipped on the wire, it is the decoded bytes that count.
  const std::string big(2048, 'x');
  fault(R"({"endpoint":"GET /api/devices","status":200,"body":")" + big + R"("})");
  EXPECT_EQ(shown(run(client_.list_devices())), "Network: response body too large");
  // With a refused status the failure to read the body is dropped: the status still reaches the
  // caller, with empty text.
  fault(R"({"endpoint":"GET /api/devices","status":500,"body":")" + big + R"("})");
  EXPECT_EQ(shown(run(client_.list_devices())), "Server 500: ");
  // Exactly at the limit is whole.
  fault(R"({"endpoint":"GET /api/devices","status":500,"body":")" + std::string(1024, 'y') + R"("})");
  EXPECT_EQ(shown(run(client_.list_devices())), "Server 500: " + std::string(1024, 'y'));
}

// The three times must stay in this order: the stall limit at 1 s, the bound of `run` at 2 s, the
// server's answer at 3 s. Only then does the error come from the stall limit, and neither from a
// late answer nor from `run` throwing.
TEST_F(ApiTest, SilentServerEndsAfterTheStallLimit) {
  HttpOptions impatient;
  impatient.stall_timeout = std::chrono::seconds(1);
  start({}, impatient);
  fault(R"({"endpoint":"GET /api/devices","delay_ms":3000})");
  auto r = run(client_.list_devices(), std::chrono::seconds(2));
  ASSERT_FALSE(r);
  ASSERT_NE(r.error().network(), nullptr) << r.error().debug_string();
  // Only the start is compared, because libcurl's own detail, which can hold elapsed times and
  // byte counts, may follow the fixed text.
  EXPECT_THAT(r.error().to_string(), StartsWith("Network: Timeout was reached"));
}

// A call without result ignores the body once the status is accepted, whether it is not JSON or
// cut short. A refused status still has its body read for the error, and a 204 is refused here
// because this operation does not accept it.
TEST_F(ApiTest, NoResultCallsReadNoAcceptedBody) {
  clear_requests();
  fault(R"({"endpoint":"POST /api/scheduler/control","status":200,"body":"not json"})");
  EXPECT_EQ(shown(run(client_.scheduler_control("start"))), "ok");
  fault(R"({"endpoint":"POST /api/scheduler/control","status":200,"body":"0123456789","drop":"body"})");
  EXPECT_EQ(shown(run(client_.scheduler_control("pause"))), "ok");
  fault(R"({"endpoint":"POST /api/scheduler/control","status":503,"body":"down"})");
  EXPECT_EQ(shown(run(client_.scheduler_control("stop"))), "Server 503: down");
  fault(R"({"endpoint":"POST /api/scheduler/control","status":204})");
  EXPECT_EQ(shown(run(client_.scheduler_control("stop"))), "Server 204: ");
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 4u);
  // Compares the whole log line, so an added header field or a changed body shows up here. The
  // `accept_encoding` list names the encodings the linked libcurl was built to decode, so a build
  // with other codecs changes it.
  EXPECT_EQ(sent[0],
            R"({"method":"POST","target":"/api/scheduler/control","authorization":"Bearer test-token","content_type":"application/json","user_agent":null,"accept_encoding":"deflate, gzip, br, zstd","body":"{\"action\":\"start\"}"})");
}

TEST_F(ApiTest, CallTakesThePagesOwnRequests) {
  quorin_common::models::Facility facility;
  // Given in upper case; the comparison with the returned facility further down shows that the id
  // survives the trip through JSON.
  facility.id = *Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
  facility.name = "Новая";
  clear_requests();
  // A creation accepted as exactly 201 and a deletion as exactly 204.
  dravik_quorin::api::CallOptions options;
  // Each pair tests one rule of the form encoding: the space becomes `+`, the `&` inside a value
  // becomes `%26` so that it does not start a new pair, and the Cyrillic letter becomes its two
  // UTF-8 bytes, `%D0%B6`.
  options.query = {{"a b", "1&2"}, {"c", "ж"}};
  auto created = run(client_.call<quorin_common::models::Facility>(
      "POST", "/api/facilities", dravik_quorin::api::json_body(facility), Accepted::exactly(201), options));
  ASSERT_TRUE(created) << created.error().debug_string();
  EXPECT_EQ(*created, facility);
  const std::string schedule = "/api/schedules/de000000-0000-4000-8000-000000000001";
  auto schedules = run(client_.list_schedules());
  // The emptiness check also guards the `front()` that follows.
  ASSERT_TRUE(schedules && !schedules->empty());
  const std::string path = "/api/schedules/" + schedules->front().id.to_string();
  // The same deletion runs twice: the first removes the schedule, so the second must meet a 404
  // whose body comes back as the server wrote it.
  EXPECT_EQ(shown(run(client_.call_no_result("DELETE", path, std::nullopt, Accepted::exactly(204)))), "ok");
  EXPECT_EQ(shown(run(client_.call_no_result("DELETE", path, std::nullopt, Accepted::exactly(204)))),
            R"(Server 404: {"error":"Не найдено"})");
  auto sent = targets();
  // The creation, the list call and the two deletions, which puts the first deletion at index 2.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], "POST /api/facilities?a+b=1%262&c=%D0%B6");
  EXPECT_EQ(sent[2], "DELETE " + path);
}

TEST_F(ApiTest, CallSendsMultipartParts) {
  clear_requests();
  dravik_quorin::api::CallOptions options;
  // The data has three lines, and the last is not a device, which is why the answer names row 3.
  // The non-ASCII text also has to arrive unchanged.
  options.parts = {{"file", "Новый прибор\nТВ7 №1\n<x>\n", "devices.xls", "application/vnd.ms-excel"}};
  auto imported = run(client_.call<dravik_quorin::api::XlsImportResponse>(
      "POST", "/api/devices/import-xls", std::nullopt, Accepted::exactly(200), options));
  ASSERT_TRUE(imported) << imported.error().debug_string();
  EXPECT_EQ(*imported, (dravik_quorin::api::XlsImportResponse{1, 1, {"Строка 3: не прибор"}}));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  // The boundary is made up anew for each request, so the match stops right before it.
  EXPECT_THAT(sent[0], HasSubstr(R"("content_type":"multipart/form-data; boundary=)"));
  EXPECT_THAT(sent[0], HasSubstr(R"(filename=\"devices.xls\")"));
}

// ---- the operations --------------------------------------------------------------

TEST_F(ApiTest, OperationsSendTheirRequests) {
  // Runs the operations one after another and compares the complete list of targets at the end, so
  // an extra, missing or reordered request fails as well as a misspelt one.
  clear_requests();
  const Uuid device = *Uuid::parse(kDevice1);
  // The fraction shows two time formats. The journal keeps it and escapes the offset, giving
  // `10%3A00%3A00.750%2B00%3A00`; the readings queries cut to whole seconds and write `10:00:00Z`
  // unescaped.
  const DateTime from = time("2025-02-28T10:00:00.750Z");
  const DateTime to = time("2025-03-01T00:00:00Z");
  struct Case {
    // Yields text in place of the operation's own result, so that operations with different result
    // types fit into one table.
    std::function<asio::awaitable<std::string>()> op;
    std::string sent;
  };
  // Wraps an operation so that awaiting it gives `ok` or the error text. The inner lambda is a
  // coroutine that reads `task` from its closure, so the `std::function` must outlive the run;
  // `cases` holds it until the test ends.
  auto outcome = [](auto task) -> std::function<asio::awaitable<std::string>()> {
    return [task]() -> asio::awaitable<std::string> {
      auto r = co_await task();
      co_return shown(r);
    };
  };
  // A local copy, because `[=]` would capture the member through `this`. It shares the token and
  // address with `client_`.
  const ApiClient c = client_;
  const Case cases[] = {
      {outcome([c] { return c.list_devices(); }), "GET /api/devices"},
      {outcome([c] { return c.list_facilities(); }), "GET /api/facilities"},
      {outcome([c] { return c.list_schedules(); }), "GET /api/schedules"},
      {outcome([c] { return c.get_scheduler_config(); }), "GET /api/scheduler/config"},
      {outcome([c] { return c.scheduler_control("start"); }), "POST /api/scheduler/control"},
      {outcome([c] { return c.get_scheduler_journal(50, std::nullopt); }), "GET /api/scheduler/journal?limit=50"},
      {outcome([c, to] { return c.get_scheduler_journal(5, to); }),
       "GET /api/scheduler/journal?limit=5&before=2025-03-01T00%3A00%3A00%2B00%3A00"},
      {outcome([c, from] { return c.get_scheduler_journal(5, from); }),
       "GET /api/scheduler/journal?limit=5&before=2025-02-28T10%3A00%3A00.750%2B00%3A00"},
      {outcome([c] { return c.get_recent_readings(20); }), "GET /api/readings/recent?limit=20"},
      {outcome([=] { return c.query_readings(device, from, to, std::nullopt); }),
       "GET /api/readings?device_id=de000000-0000-4000-8000-000000000001&from=2025-02-28T10:00:00Z&to=2025-03-01T00:00:00Z"},
      {outcome([=] { return c.query_readings(device, from, to, quorin_common::protocol::api::PollDataType::EmergencyDaily); }),
       "GET /api/readings?device_id=de000000-0000-4000-8000-000000000001&from=2025-02-28T10:00:00Z&to=2025-03-01T00:00:00Z"
       "&data_type=emergency_daily"},
      {outcome([=] { return c.list_reading_overrides(device, from, to); }),
       "GET /api/readings/overrides?device_id=de000000-0000-4000-8000-000000000001&from=2025-02-28T10:00:00Z"
       "&to=2025-03-01T00:00:00Z"},
      {outcome([c] { return c.get_poll_config(); }), "GET /api/server/config"},
      {outcome([c] { return c.list_roles(); }), "GET /api/roles"},
      {outcome([c] { return c.list_users(); }), "GET /api/users"},
      {outcome([c] { return c.me(); }), "GET /api/auth/me"},
  };
  std::vector<std::string> expected;
  for (const auto& k : cases) {
    EXPECT_EQ(run(k.op()), "ok") << k.sent;
    expected.push_back(k.sent);
  }
  EXPECT_EQ(targets(), expected);
  // Looks at the full log lines, since `targets` leaves out the headers.
  for (const std::string& line : requests()) EXPECT_THAT(line, HasSubstr(R"("authorization":"Bearer test-token")"));
}

TEST_F(ApiTest, OperationsReadTheDemoData) {
  auto devices = run(client_.list_devices());
  ASSERT_TRUE(devices) << devices.error().debug_string();
  EXPECT_EQ(devices->size(), 12u);
  EXPECT_EQ(devices->front().id.to_string(), kDevice1);
  auto users = run(client_.list_users());
  ASSERT_TRUE(users);
  EXPECT_EQ(users->total, 2u);
  auto journal = run(client_.get_scheduler_journal(7, std::nullopt));
  ASSERT_TRUE(journal) << journal.error().debug_string();
  // Seven entries for a limit of seven: the default journal holds at least that many, and the
  // limit is honoured.
  EXPECT_EQ(journal->size(), 7u);
  auto me = run(client_.me());
  ASSERT_TRUE(me) << me.error().debug_string();
  EXPECT_EQ(me->username, "admin");
}

TEST_F(ApiTest, TenThousandDevicesTravelGzippedAndDecodeToTheSameList) {
  // Replaces the small default server, so `base_` and `client_` below refer to the new one.
  start({.devices = 10'000});
  // The reference: the same list asked for uncompressed.
  dravik_quorin::api::HttpRequest plain;
  plain.url = base_ + "/api/devices";
  plain.headers = {{"Authorization", "Bearer test-token"}, {"Accept-Encoding", "identity"}};
  // Goes through the HTTP layer directly, since `list_devices` offers no way to choose the
  // encoding. The explicit Accept-Encoding header takes the place of the one libcurl would send.
  auto answer = run(client_.http().send(std::move(plain)));
  // Two separate failures are checked: no answer at all, and an answer whose body could not be
  // read.
  ASSERT_TRUE(answer && answer->body) << "no plain answer";
  auto expected = dravik_quorin::api::decode_body<ApiClient::Devices>(*answer->body);
  ASSERT_TRUE(expected) << expected.error().to_string();
  // Forgets the reference request, so that the count of one below belongs to `list_devices`.
  clear_requests();

  auto devices = run(client_.list_devices());
  ASSERT_TRUE(devices) << devices.error().to_string();
  EXPECT_EQ(devices->size(), 10'000u);
  // A plain boolean check keeps a failure from printing two lists of ten thousand devices.
  EXPECT_TRUE(*devices == *expected);
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], HasSubstr(R"("target":"/api/devices",)"));
  EXPECT_THAT(sent[0], HasSubstr(R"("accept_encoding":"deflate, gzip, br, zstd",)"));
}

TEST_F(ApiTest, UpdateScheduleSendsTheRecordAndReturnsTheStoredOne) {
  auto schedules = run(client_.list_schedules());
  ASSERT_TRUE(schedules && !schedules->empty());
  quorin_common::models::PollSchedule changed = schedules->front();
  changed.name = "Ночной опрос";
  // Flipped and not set to a fixed value, so the record differs from the stored one whichever
  // state it had.
  changed.enabled = !changed.enabled;
  clear_requests();
  auto stored = run(client_.update_schedule(changed));
  ASSERT_TRUE(stored) << stored.error().debug_string();
  EXPECT_EQ(stored->name, "Ночной опрос");
  EXPECT_EQ(stored->enabled, changed.enabled);
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  // The closing quote makes the target end right after the id.
  EXPECT_THAT(sent[0], HasSubstr(R"("target":"/api/schedules/)" + changed.id.to_string() + "\""));
  EXPECT_THAT(sent[0], HasSubstr(R"("content_type":"application/json")"));
  // Asks again, because the answer to the update alone would not show that the server kept the
  // change.
  auto again = run(client_.list_schedules());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->front().name, "Ночной опрос");
}

// `me` reads refusals in its own way: whatever the refused status, even a 500, the result is an
// Auth error. A body that decodes supplies its code and missing permission; one that does not
// decode, or is cut short, becomes TokenExpired with a fixed text. An accepted status with a bad
// body stays a Network error.
TEST_F(ApiTest, SessionCheckRefusalsAreAuthErrors) {
  struct Case {
    std::string fault;
    std::string debug;
  };
  const Case cases[] = {
      {R"({"endpoint":"GET /api/auth/me","status":401,"body":"{\"error\":\"Нет прав\",\"code\":\"forbidden\",\"missing_permission\":\"users:read\"}"})",
       R"(Auth(AuthError { error: "Нет прав", code: Forbidden, missing_permission: Some(UsersRead) }))"},
      {R"({"endpoint":"GET /api/auth/me","status":500,"body":"<html><body>Internal</body></html>"})",
       R"(Auth(AuthError { error: "Токен недействителен", code: TokenExpired, missing_permission: None }))"},
      {R"({"endpoint":"GET /api/auth/me","status":401,"body":"{\"error\":\"x\"}","drop":"body"})",
       R"(Auth(AuthError { error: "Токен недействителен", code: TokenExpired, missing_permission: None }))"},
      {R"({"endpoint":"GET /api/auth/me","status":200,"body":"{}"})",
       R"(Network("error decoding response body: missing field `id` at line 1 column 2"))"},
  };
  for (const auto& c : cases) {
    fault(c.fault);
    auto r = run(client_.me());
    ASSERT_FALSE(r) << c.fault;
    EXPECT_EQ(r.error().debug_string(), c.debug);
  }
  // The text matches the fallback's, but the code is InvalidToken and not TokenExpired, which
  // shows that the server's own body was decoded.
  client_.set_token("unknown");
  auto r = run(client_.me());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().debug_string(),
            R"(Auth(AuthError { error: "Токен недействителен", code: InvalidToken, missing_permission: None }))");
}

// The joint call returns two separate results. Each half fails once while the other must still
// arrive, so a caller can show readings without overrides and the reverse.
TEST_F(ApiTest, JointReadingsLoadKeepsEachResult) {
  const Uuid device = *Uuid::parse(kDevice1);
  const DateTime from = time("2025-02-28T00:00:00Z");
  const DateTime to = time("2025-03-01T00:00:00Z");
  fault(R"({"endpoint":"GET /api/readings/overrides","status":500,"body":"boom"})");
  auto both = run(client_.readings_with_overrides(device, from, to, std::nullopt));
  ASSERT_TRUE(both.readings) << both.readings.error().debug_string();
  EXPECT_FALSE(both.readings->empty());
  EXPECT_EQ(shown(both.overrides), "Server 500: boom");

  // The overrides path begins with this one, and its success below shows that the fault does not
  // spill over onto it.
  fault(R"({"endpoint":"GET /api/readings","status":503,"body":"down"})");
  both = run(client_.readings_with_overrides(device, from, to, quorin_common::protocol::api::PollDataType::Hourly));
  EXPECT_EQ(shown(both.readings), "Server 503: down");
  EXPECT_TRUE(both.overrides) << both.overrides.error().debug_string();
}

TEST_F(ApiTest, JointReadingsLoadHasBothRequestsInFlight) {
  const Uuid device = *Uuid::parse(kDevice1);
  const DateTime from = time("2025-02-28T00:00:00Z");
  const DateTime to = time("2025-03-01T00:00:00Z");
  // Both answers are held back for 2.5 s, so a joint call that waited for the first before sending
  // the second could not end within 4.8 s.
  fault(R"({"endpoint":"GET /api/readings","delay_ms":2500})");
  fault(R"({"endpoint":"GET /api/readings/overrides","delay_ms":2500})");
  clear_requests();
  // One after the other would take 5 s; the rest of the bound is room for
  // a loaded machine.
  auto both = run(client_.readings_with_overrides(device, from, to, std::nullopt), std::chrono::milliseconds(4800));
  EXPECT_TRUE(both.readings);
  EXPECT_TRUE(both.overrides);
  const auto sent = targets();
  // The order is checked as well: although both are under way together, the readings request is
  // logged first.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_THAT(sent[0], StartsWith("GET /api/readings?device_id="));
  EXPECT_THAT(sent[1], StartsWith("GET /api/readings/overrides?device_id="));
}

// The token reaches no log line and no error text, whatever happens.
TEST(ApiTokenSecrecy, NoLineAndNoErrorHoldsTheToken) {
  constexpr std::string_view kSecret = "tok-SECRET-7";
  FakeServer server;
  FakeServerOptions options;
  options.tokens = {std::string(kSecret)};
  ASSERT_TRUE(server.start(options));
  // Declared after the server and before the client: the token is set while lines are captured,
  // and the capture ends before the server is destroyed.
  LogCapture log;
  std::vector<std::string> texts;
  // Keeps both texts of a failure, since the debug form could show something the display form
  // leaves out. Successes add nothing.
  auto note = [&](const auto& r) {
    if (!r) {
      texts.push_back(r.error().to_string());
      texts.push_back(r.error().debug_string());
    }
  };
  const ApiClient client = ApiClient::new_(server.base_url());
  client.set_token(std::string(kSecret));
  auto fault = [&](std::string_view json) {
    auto set = server.fault(json);
    ASSERT_TRUE(set) << set.error();
  };
  const Uuid device = *Uuid::parse(kDevice1);
  const DateTime t = time("2025-03-01T00:00:00Z");
  // Gives 16 results a round: 14 single operations and the two halves of the joint one.
  auto every_operation = [&] {
    note(run(client.list_devices()));
    note(run(client.list_facilities()));
    note(run(client.list_schedules()));
    note(run(client.get_scheduler_config()));
    note(run(client.scheduler_control("start")));
    note(run(client.get_scheduler_journal(50, t)));
    note(run(client.get_recent_readings(20)));
    note(run(client.query_readings(device, t, t, std::nullopt)));
    note(run(client.list_reading_overrides(device, t, t)));
    note(run(client.get_poll_config()));
    note(run(client.list_roles()));
    note(run(client.list_users()));
    note(run(client.me()));
    note(run(client.update_schedule(quorin_common::models::PollSchedule{})));
    auto both = run(client.readings_with_overrides(device, t, t, std::nullopt));
    note(both.readings);
    note(both.overrides);
  };
  every_operation();  // success
  fault(R"({"endpoint":"GET /api/devices","status":500,"body":"x","times":0})");
  fault(R"({"endpoint":"GET /api/auth/me","status":401,"body":"x","times":0})");
  // Together with the fault on facilities, these make three kinds of Network error: a cut body, a
  // cut head and a body that does not decode.
  fault(R"({"endpoint":"GET /api/roles","drop":"body","times":0})");
  fault(R"({"endpoint":"GET /api/users","drop":"head","times":0})");
  fault(R"({"endpoint":"GET /api/facilities","status":200,"body":"{}","times":0})");
  every_operation();  // Server, Auth and Network
  client.set_token(std::string(kSecret) + "\r\n");
  every_operation();  // refused header
  client.set_base_url("");
  every_operation();  // unparsable URL
  client.set_token(std::nullopt);
  every_operation();  // no token
  // Makes the setters log an address and a token once more, so those lines are searched too.
  client.switch_to(server.base_url(), std::string(kSecret));

  // If the 16 results fail in each of the last three rounds, those alone give 16 * 2 * 3 = 96
  // texts. The bound catches rounds that went through when they should have failed.
  EXPECT_GT(texts.size(), 50u);
  // Without a captured line the loop below would pass without checking anything.
  EXPECT_FALSE(log.lines.empty());
  for (const std::string& line : log.lines) EXPECT_THAT(line, Not(HasSubstr(kSecret)));
  for (const std::string& text : texts) EXPECT_THAT(text, Not(HasSubstr(kSecret)));
}

}  // namespace
