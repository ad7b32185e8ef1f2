#pragma once
// A real HTTP and WebSocket server on 127.0.0.1 with the demo data, for the
// client's tests and for quorin-fake-server. One thread serves one port:
// the /api/ endpoints, /ws, /search, /tiles and, without a token, the
// /_fake/ controls (faults, the requests log, WebSocket pushes). Several can
// run in one process.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravik_quorin::testing::fake_server {

// The optionals are initialised explicitly so that designated initializers
// may leave them out without a missing-initializer warning.
struct FakeServerOptions {
  std::uint16_t port = 0;  // 0: a free port
  // The bearer tokens of the user admin.
  std::vector<std::string> tokens = {"test-token"};
  // That many generated devices instead of the demo twelve.
  std::optional<std::size_t> devices = std::nullopt;
  // A JSON document in the form of `quorin-fake-server dump-seed`: each part
  // it has replaces that part of the demo data.
  std::optional<std::string> seed_file = std::nullopt;
};

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();  // stops
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // Listens and serves on a thread of its own; the port it listens on.
  [[nodiscard]] std::expected<std::uint16_t, std::string> start(FakeServerOptions options = {});
  // Listens and serves on the calling thread until SIGTERM or SIGINT;
  // `on_listening` gets the port once connections are accepted.
  [[nodiscard]] std::expected<void, std::string> run(FakeServerOptions options,
                                                     const std::function<void(std::uint16_t)>& on_listening);
  // Closes every connection and the port; nothing once stopped.
  void stop();

  // The controls of /_fake/fault and /_fake/requests without a request, for
  // a server that start() runs. A fault is the JSON of POST /_fake/fault;
  // the error says what is wrong with it.
  [[nodiscard]] std::expected<void, std::string> fault(std::string_view json);
  void clear_faults();
  // The lines of GET /_fake/requests.
  [[nodiscard]] std::vector<std::string> requests() const;
  void clear_requests();
  // The lines of GET /_fake/ws/log, from any thread; and a wait of at most
  // `bound` until `done` holds for them (false: it still does not).
  [[nodiscard]] std::vector<std::string> ws_log() const;
  [[nodiscard]] bool wait_ws_log(const std::function<bool(const std::vector<std::string>&)>& done,
                                 std::chrono::milliseconds bound) const;

  std::uint16_t port() const;
  // "http://127.0.0.1:PORT".
  std::string base_url() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dravik_quorin::testing::fake_server
