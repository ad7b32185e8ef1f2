/*
 * Runs the client against a fake server that is started for each test and checks what goes over
 * the wire. The fixture's send() turns the client's awaitable into a plain blocking call. The
 * tests then look at the returned status and body, or match substrings of the server's request
 * log, whose entries are JSON text. GoogleTest builds a new fixture for each test, so no log holds
 * requests of another test.
 */
#include "dravik_quorin/api/http.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dravik_quorin/testing/await_task.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"

namespace {

using dravik_quorin::api::HttpClient;
using dravik_quorin::api::HttpRequest;
using dravik_quorin::testing::await_task;
using dravik_quorin::testing::fake_server::FakeServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.start()); }

  // A wait that gives nothing is folded into an HttpError too, so a test that expects a certain
  // refusal has to compare the message.
  std::expected<dravik_quorin::api::HttpResponse, dravik_quorin::api::HttpError> send(HttpRequest r) {
    auto done = await_task(http_.send(std::move(r)));
    if (!done) return std::unexpected(dravik_quorin::api::HttpError{"no answer in time"});
    return std::move(*done);
  }

  FakeServer server_;
  HttpClient http_;
};

TEST_F(HttpTest, QueryPairsFollowThePathsOwnQuery) {
  HttpRequest r;
  r.url = server_.base_url() + "/search?q=x#top";
  // The blank becomes "+", "/" becomes "%2F", and "ж", two bytes in UTF-8, becomes "%D0%B6"; the
  // fragment "#top" is not sent.
  r.query = {{"format", "json"}, {"note", "a b/ж"}};
  ASSERT_TRUE(send(std::move(r)));
  r = HttpRequest();
  // The bare "?" already opens the query, so no "&" may precede the first pair; the empty value
  // still leaves "q=".
  r.url = server_.base_url() + "/search?";
  r.query = {{"q", ""}};
  ASSERT_TRUE(send(std::move(r)));
  EXPECT_THAT(server_.requests(),
              ElementsAre(HasSubstr(R"("target":"/search?q=x&format=json&note=a+b%2F%D0%B6")"),
                          HasSubstr(R"("target":"/search?q=")")));
}

// The expected encoding list needs a libcurl built with zlib, brotli and zstd; a build lacking one
// fails here.
TEST_F(HttpTest, SendsOnlyTheHeadersItIsGivenAndTheAcceptedEncodings) {
  HttpRequest r;
  r.method = "PUT";
  r.url = server_.base_url() + "/api/scheduler/config";
  r.body = std::string(2000, 'x');
  ASSERT_TRUE(send(std::move(r)));
  // No form type of libcurl's own, no user agent, and no Expect wait; the
  // encodings libcurl decodes.
  EXPECT_THAT(server_.requests(),
              ElementsAre(HasSubstr(R"({"method":"PUT","target":"/api/scheduler/config","authorization":null,)"
                                    R"("content_type":null,"user_agent":null,"accept_encoding":"deflate, gzip, br, zstd",)"
                                    R"("body":"xxx)")));
}

TEST_F(HttpTest, RefusedHeaderValuesSendNothing) {
  using namespace std::string_view_literals;
  // The sv literals carry their length, so "a\0b" stays three bytes; a plain C string would end at
  // the "a".
  for (const std::string_view value : {"a\r\nX-Injected: 1"sv, "a\nb"sv, "a\0b"sv, "\x7f"sv}) {
    HttpRequest r;
    r.url = server_.base_url() + "/api/devices";
    r.headers = {{"Authorization", std::string(value)}};
    auto answer = send(std::move(r));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "invalid HTTP header `Authorization`: the name or value holds a forbidden character");
  }
  HttpRequest tab;
  tab.url = server_.base_url() + "/api/devices";
  tab.headers = {{"X-Note", "a\tb"}, {"Bad Name", "v"}};
  EXPECT_FALSE(send(std::move(tab)));
  EXPECT_THAT(server_.requests(), ::testing::IsEmpty());
}

TEST_F(HttpTest, AnUnwantedBodyIsLeftUnread) {
  auto set = server_.fault(R"({"endpoint":"GET /api/status","status":200,"body":"some text","drop":"body"})");
  ASSERT_TRUE(set) << set.error();
  HttpRequest r;
  r.url = server_.base_url() + "/api/status";
  r.wants_body = [](std::uint16_t status) { return status != 200; };
  auto answer = send(std::move(r));
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, std::string());

  // The same cut answer, read, is a body error after a good head.
  ASSERT_TRUE(server_.fault(R"({"endpoint":"GET /api/status","status":200,"body":"some text","drop":"body"})"));
  // The new request has no wants_body, so this time the body is read.
  r = HttpRequest();
  r.url = server_.base_url() + "/api/status";
  answer = send(std::move(r));
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->status, 200);
  EXPECT_FALSE(answer->body);
}

}  // namespace
