/*
 * Tests the form encoding directly and the address lookup against a local fake server. The fixture
 * points the process-wide service address at that server and puts the old one back afterwards, so
 * tests that need the fake service must use it. A test either lets the server answer by itself or
 * sets a prepared answer just before the lookup that is to receive it.
 */
#include "dravik_quorin/geo/geocode.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "dravik_quorin/testing/await_task.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"

namespace {

using dravik_quorin::geo::geocode;
using dravik_quorin::geo::LatLon;
using dravik_quorin::geo::urlencoded;
using dravik_quorin::testing::await_task;
using dravik_quorin::testing::fake_server::FakeServer;

TEST(Urlencoded, EncodesEachByte) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  // Cyrillic letters take two bytes in UTF-8 and so give two groups: "у" is D1 83 and becomes
  // "%D1%83". The third row holds the four marks and the ends of the letter and digit ranges that
  // stay as they are.
  const Case cases[] = {
      {"a b&c=d", "a+b%26c%3Dd"},
      {"ул. Абая 10/2", "%D1%83%D0%BB.+%D0%90%D0%B1%D0%B0%D1%8F+10%2F2"},
      {"~_-.AZaz09", "~_-.AZaz09"},
      {"+%?#", "%2B%25%3F%23"},
      {"\n\t\x7f", "%0A%09%7F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlencoded(c.text), c.encoded) << c.text;
}

// The fake server plays the address-search service.
class GeocodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    // Saved before the address is replaced, because the setting outlives this test.
    previous_ = dravik_quorin::geo::geocoder_url();
    dravik_quorin::geo::set_geocoder_url(server_.base_url());
  }
  void TearDown() override { dravik_quorin::geo::set_geocoder_url(previous_); }

  std::optional<LatLon> lookup(std::string address) {
    // An empty outer result, with no value from the task, is folded into nullopt, so callers
    // cannot tell it from a lookup that found nothing.
    auto r = await_task(geocode(std::move(address)));
    return r ? *r : std::nullopt;
  }

  // The search answers `status` with `body` the next time.
  void answer(int status, const std::string& body, const char* drop = "none") {
    // The body travels inside a JSON string, so quotes and backslashes are escaped here. Other
    // characters pass unchanged; a body with a raw line break would make the command invalid JSON.
    std::string json;
    for (const char c : body) {
      if (c == '"' || c == '\\') json.push_back('\\');
      json.push_back(c);
    }
    auto set = server_.fault("{\"endpoint\":\"GET /search\",\"status\":" + std::to_string(status) + ",\"body\":\"" +
                             json + "\",\"drop\":\"" + drop + "\"}");
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(set) << set.error();
  }

  std::string requests() {
    std::string out;
    for (const std::string& line : server_.requests()) out += line + "\n";
    return out;
  }

  FakeServer server_;
  std::string previous_;
};

TEST_F(GeocodeTest, FindsAKnownAddress) {
  EXPECT_EQ(lookup("ул. Абая 10/2"), (LatLon{43.238, 76.9286}));
  EXPECT_EQ(lookup("Нигде 1"), std::nullopt);
  // An empty address is not cut short: it still sends a request, seen below as "q=".
  EXPECT_EQ(lookup(""), std::nullopt);
  // Compares the full log, so the order and number of requests, the encoded query and the
  // User-Agent are all fixed by this text.
  EXPECT_EQ(requests(),
            R"({"method":"GET","target":"/search?q=%D1%83%D0%BB.+%D0%90%D0%B1%D0%B0%D1%8F+10%2F2&format=json&limit=1","authorization":null,"content_type":null,"user_agent":"DravikQuorin/0.1","accept_encoding":"deflate, gzip, br, zstd","body":null})"
            "\n"
            R"({"method":"GET","target":"/search?q=%D0%9D%D0%B8%D0%B3%D0%B4%D0%B5+1&format=json&limit=1","authorization":null,"content_type":null,"user_agent":"DravikQuorin/0.1","accept_encoding":"deflate, gzip, br, zstd","body":null})"
            "\n"
            R"({"method":"GET","target":"/search?q=&format=json&limit=1","authorization":null,"content_type":null,"user_agent":"DravikQuorin/0.1","accept_encoding":"deflate, gzip, br, zstd","body":null})"
            "\n");
}

TEST_F(GeocodeTest, ReadsOnlyTheFirstPlaceWhateverTheStatus) {
  struct Case {
    int status;
    std::string body;
    std::optional<LatLon> found;
  };
  // The third row shows that key order and extra fields do not matter, that "-12e1" reads as -120
  // and that a bad second element is ignored. The refused rows cover a latitude that is a JSON
  // number, a missing longitude, a decimal comma, a leading blank, a first element that is no
  // object, an object in place of the array and text after the array.
  const Case cases[] = {
      {200, R"([{"lat":"43.25","lon":"76.95"},{"lat":"1","lon":"2"}])", LatLon{43.25, 76.95}},
      {500, R"([{"lat":"43.25","lon":"76.95"}])", LatLon{43.25, 76.95}},
      {200, R"([{"lon":"-0.5","place_id":7,"lat":"-12e1"},"x"])", LatLon{-120, -0.5}},
      {500, "<html><body>Internal error</body></html>", std::nullopt},
      {200, "[]", std::nullopt},
      {200, R"([{"lat":43.25,"lon":"76.95"}])", std::nullopt},
      {200, R"([{"lat":"43.25"}])", std::nullopt},
      {200, R"([{"lat":"43,25","lon":"76.95"}])", std::nullopt},
      {200, R"([{"lat":" 43.25","lon":"76.95"}])", std::nullopt},
      {200, R"(["x",{"lat":"43.25","lon":"76.95"}])", std::nullopt},
      {200, R"({"lat":"43.25","lon":"76.95"})", std::nullopt},
      {200, R"([{"lat":"43.25","lon":"76.95"}] [])", std::nullopt},
  };
  for (const auto& c : cases) {
    // Set anew for each case, since a prepared answer serves one request.
    answer(c.status, c.body);
    EXPECT_EQ(lookup("ул. Абая 10/2"), c.found) << c.status << " " << c.body;
  }
}

TEST_F(GeocodeTest, FailedTransfersGiveNone) {
  // The body would parse with status 200, so nullopt here can only come from the broken transfer.
  answer(200, R"([{"lat":"43.25","lon":"76.95"}])", "body");
  EXPECT_EQ(lookup("ул. Абая 10/2"), std::nullopt);
  answer(200, R"([{"lat":"43.25","lon":"76.95"}])", "head");
  EXPECT_EQ(lookup("ул. Абая 10/2"), std::nullopt);
  // A reply past 1 MiB is not read.
  answer(200, R"([{"lat":"43.25","lon":"76.95","pad":")" + std::string(std::size_t{1} << 20, 'x') + "\"}]");
  // The padding alone is 1,048,576 bytes, so the whole body exceeds the limit although its JSON is
  // well formed.
  EXPECT_EQ(lookup("ул. Абая 10/2"), std::nullopt);

  dravik_quorin::geo::set_geocoder_url("");
  EXPECT_EQ(lookup("ул. Абая 10/2"), std::nullopt);
  // With the server stopped the request itself fails, which must also end in nullopt and not in an
  // exception.
  server_.stop();
  dravik_quorin::geo::set_geocoder_url(server_.base_url());
  EXPECT_EQ(lookup("ул. Абая 10/2"), std::nullopt);
}

}  // namespace
