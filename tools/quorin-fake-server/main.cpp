// quorin-fake-server: the fake server of the client's tests as a program,
// `dump-seed`, which prints its data in the form `--seed` reads, and `ctl`,
// which drives the controls of a running one. See README.md.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/testing/fake_server/seed.hpp"
#include "dravik_quorin/testing/fake_server/store.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = dravik_quorin::testing::fake_server;

// ctl() matches these control names one by one, so a control added there needs its word here too;
// usage() prints this text after each command-line error.
constexpr std::string_view kUsage =
    "usage: quorin-fake-server [--port N] [--token T]... [--devices N] [--seed FILE]\n"
    "       quorin-fake-server dump-seed [--devices N]\n"
    "       quorin-fake-server ctl URL NAME [ARG...]\n"
    "  NAME: fault JSON | clear-faults | requests | clear-requests |\n"
    "        push [--binary|--ping|--close CODE REASON] | queue [...] (payload on stdin) |\n"
    "        silent | drop | ws-log\n";

// Hands back exit code 2 so that a caller can write `return usage(...)`. Code 1 is used once the
// words are accepted and the work itself fails, as in serve() when the server does not run or in
// send() when the answer is not 2xx.
int usage(std::string_view why) {
  std::cerr << "error: " << why << "\n" << kUsage;
  return 2;
}

// Accepts the text only if all of it is a number that fits Int. from_chars skips no blanks and
// takes no "+"; it reports a value too large for Int as an error and stops quietly at the first
// odd character, hence the check on `end`. For std::uint16_t, "8080" gives 8080, while "80a",
// "65536" and "" give nullopt.
template <class Int>
std::optional<Int> parse_number(std::string_view text) {
  Int v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Keeps letters, digits and "-_.~" and turns each other byte into "%" and two hex digits, so the
// result can stand as one query value: "&" becomes "%26" and a space (0x20) "%20".
std::string percent_encode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: as a negative char, a byte from 0x80 up would shift to a negative
  // index into kHex. 0xC3 gives 12 and 3, so "%C3".
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Reads the words in pairs of option and value, as each option takes one. A repeated --token adds
// a token, while for the other options the last value wins.
int serve(const std::vector<std::string_view>& args) {
  fs::FakeServerOptions options;
  // Drops whatever tokens the options start with, so that the list holds just those of the command
  // line, or "test-token" when none was given.
  options.tokens.clear();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (i + 1 >= args.size()) return usage(std::string(a) + " needs a value");
    const std::string_view v = args[++i];
    if (a == "--port") {
      auto port = parse_number<std::uint16_t>(v);
      if (!port) return usage("--port: expected 0 to 65535");
      options.port = *port;
    } else if (a == "--token") {
      options.tokens.emplace_back(v);
    } else if (a == "--devices") {
      auto n = parse_number<std::size_t>(v);
      if (!n) return usage("--devices: expected a count");
      options.devices = *n;
    } else if (a == "--seed") {
      options.seed_file = std::string(v);
    } else {
      return usage("unknown option " + std::string(a));
    }
  }
  if (options.tokens.empty()) options.tokens.emplace_back("test-token");
  fs::FakeServer server;
  auto ran = server.run(options, [](std::uint16_t port) {
    std::printf("listening http://127.0.0.1:%u\n", static_cast<unsigned>(port));
    // Standard output to a pipe is buffered in blocks, so without the flush a program waiting for
    // this line to learn the port might not get it while the server runs.
    std::fflush(stdout);
  });
  if (!ran) {
    std::cerr << "error: " << ran.error() << "\n";
    return 1;
  }
  return 0;
}

int dump_seed(const std::vector<std::string_view>& args) {
  std::size_t devices = fs::kDemoDevices;
  if (!args.empty()) {
    if (args[0] != "--devices") return usage("unknown option " + std::string(args[0]));
    // Must come before args[1] is read: `--devices` alone has no second word.
    if (args.size() != 2) return usage("dump-seed takes --devices N only");
    auto n = parse_number<std::size_t>(args[1]);
    if (!n) return usage("--devices: expected a count");
    devices = *n;
  }
  std::cout << fs::dump_seed(fs::make_demo_store(devices, {})) << "\n";
  return 0;
}

// Sends one request to the server at `url` (http://HOST:PORT); prints the
// answer's body. Exit 0 on a 2xx answer.
int send(std::string_view url, http::verb method, const std::string& target, std::string body) {
  constexpr std::string_view kScheme = "http://";
  if (!url.starts_with(kScheme)) {
    std::cerr << "error: URL must begin with http://\n";
    return 1;
  }
  std::string_view authority = url.substr(kScheme.size());
  authority = authority.substr(0, authority.find('/'));
  const std::size_t colon = authority.rfind(':');
  const std::string host(authority.substr(0, colon));
  const std::string port(colon == std::string_view::npos ? "80" : authority.substr(colon + 1));
  try {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    // Resolving, connecting, writing and reading throw on failure; the catch below turns that into
    // a message and exit code 1.
    stream.connect(resolver.resolve(host, port));
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, std::string(authority));
    if (!body.empty()) req.set(http::field::content_type, "application/json");
    req.body() = std::move(body);
    // Derives Content-Length from the body, so it has to follow the assignment of the body and
    // precede the write.
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    std::cout << res.body();
    beast::error_code ec;
    // The answer is already printed, so an error here, such as a peer that has closed first, goes
    // into `ec` and is ignored instead of throwing and changing the exit code.
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    // Integer division leaves the class of the status: 204 / 100 is 2 and exits with 0, 404 / 100
    // is 4 and exits with 1.
    return res.result_int() / 100 == 2 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}

// istreambuf_iterator takes the raw characters, so blanks and the final line break stay in the
// payload.
std::string read_stdin() { return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()}; }

// Turns a control name into a method and a path under /_fake/ and leaves the exchange to send().
// Wrong words are refused before a connection is opened.
int ctl(const std::vector<std::string_view>& args) {
  if (args.size() < 2) return usage("ctl needs URL and NAME");
  const std::string_view url = args[0];
  const std::string_view name = args[1];
  const std::vector<std::string_view> rest(args.begin() + 2, args.end());
  auto no_args = [&](http::verb m, const char* target) {
    if (!rest.empty()) return usage(std::string(name) + " takes no argument");
    return send(url, m, target, "");
  };
  if (name == "fault") {
    if (rest.size() != 1) return usage("fault needs one JSON argument");
    return send(url, http::verb::post, "/_fake/fault", std::string(rest[0]));
  }
  if (name == "clear-faults") return no_args(http::verb::delete_, "/_fake/fault");
  if (name == "requests") return no_args(http::verb::get, "/_fake/requests");
  if (name == "clear-requests") return no_args(http::verb::delete_, "/_fake/requests");
  if (name == "silent") return no_args(http::verb::post, "/_fake/ws/silent");
  if (name == "drop") return no_args(http::verb::post, "/_fake/ws/drop");
  if (name == "ws-log") return no_args(http::verb::get, "/_fake/ws/log");
  // The two controls differ only in the path segment, which is the name itself; the kind of frame
  // goes into the query.
  if (name == "push" || name == "queue") {
    std::string target = std::string("/_fake/ws/") + std::string(name) + "?kind=";
    if (rest.empty()) {
      target += "text";
    } else if (rest.size() == 1 && rest[0] == "--binary") {
      target += "binary";
    } else if (rest.size() == 1 && rest[0] == "--ping") {
      target += "ping";
    } else if (rest.size() == 3 && rest[0] == "--close") {
      // Only checks the code; the text as typed goes into the query. It needs no percent-encoding
      // because a text that passes holds digits alone, unlike the reason, which is free text.
      if (!parse_number<std::uint16_t>(rest[1])) return usage("--close: expected a close code");
      target += "close&code=" + std::string(rest[1]) + "&reason=" + percent_encode(rest[2]);
      // A close frame has its code and reason in the query, so this returns before standard input
      // is read and does not wait for it.
      return send(url, http::verb::post, target, "");
    } else {
      return usage(std::string(name) + ": expected --binary, --ping or --close CODE REASON");
    }
    return send(url, http::verb::post, target, read_stdin());
  }
  return usage("unknown control " + std::string(name));
}

}  // namespace

int main(int argc, char** argv) {
  // The views point into argv, which lasts as long as main does, so the subcommands may keep and
  // slice them freely.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "ctl") return ctl({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "dump-seed") return dump_seed({args.begin() + 1, args.end()});
  return serve(args);
}
