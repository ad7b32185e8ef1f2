/*
 * Listens on a loopback port chosen by the system and answers one request per connection. The
 * connection's thread reads the request head, then picks the reply and logs the request under the
 * shared mutex, and finally waits out any delay, stall or hold before it sends. One condition
 * variable serves those waits, the tests waiting for a number of requests, and shutdown. Stopping
 * wakes the waiting replies and joins the acceptor before the connection threads, so none can be
 * added meanwhile.
 */
#pragma once
// A loopback HTTP server for tile downloads in tests: serves a folder's
// files, or scripted replies per path (status, body, delay, a stall that
// holds the connection silent, a reply held until released, a close
// without reply), and logs every request with its headers. One thread per
// connection; nothing leaves 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace lumbra2_testing {

struct TileReply {
  // Not explicit, so a bare status such as 503 can stand for a reply in a script. There is no
  // parameter for hold; set it on the finished object.
  TileReply(int status = 200, std::vector<std::uint8_t> body = {}, std::chrono::milliseconds delay = {},
            bool stall = false, bool close = false)
      : status(status), body(std::move(body)), delay(delay), stall(stall), close(close) {}

  int status = 200;
  std::vector<std::uint8_t> body;
  std::chrono::milliseconds delay{0};
  bool stall = false;  // read the request, then say nothing until the server stops
  bool close = false;  // close the connection without a reply
  bool hold = false;   // reply only once `release` is called (or the server stops)
};

struct TileRequest {
  std::string method;
  std::string path;
  int status = 0;  // the status answered; 0 for a stall or a close
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order

  [[nodiscard]] std::optional<std::string> header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
      // The sizes are compared first because this form of std::equal reads as many characters from
      // name as n has. The casts are needed since tolower is undefined for negative char values.
      // The first matching header wins.
      if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        return v;
      }
    }
    return std::nullopt;
  }
};

class TileServer {
 public:
  // Serves FOLDER/PATH; 404 for anything else. Empty: scripted only.
  explicit TileServer(std::filesystem::path root = {}) : root_(std::move(root)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 64) != 0) {
      ::close(listen_);
      // After a failed bind or listen no thread is started and port() stays 0; stop() then skips
      // the socket.
      listen_ = -1;
      return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, since the loop uses the listening socket and members that must already be
    // constructed.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  TileServer(const TileServer&) = delete;
  TileServer& operator=(const TileServer&) = delete;
  ~TileServer() { stop(); }

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" + path.
  [[nodiscard]] std::string url(std::string_view path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  // The replies for PATH, one per request; the last one repeats.
  void script(std::string path, std::vector<TileReply> replies) {
    std::lock_guard lock(mutex_);
    // Scripting a path again replaces its replies and starts over at the first one.
    scripts_[std::move(path)] = {std::move(replies), 0};
  }
  // Called on the connection's thread with each request once it is
  // answered; set before the first request.
  void on_answered(std::function<void(const TileRequest&)> f) {
    std::lock_guard lock(mutex_);
    answered_ = std::move(f);
  }
  // The reply for paths neither scripted nor in the folder (404 by default).
  void otherwise(TileReply reply) {
    std::lock_guard lock(mutex_);
    otherwise_ = std::move(reply);
  }

  [[nodiscard]] std::vector<TileRequest> requests() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  [[nodiscard]] std::size_t count(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // Compares the whole request target, so a query string counts as part of the path. Stalled,
    // held and closed requests are counted too.
    for (const TileRequest& r : log_) n += r.path == path ? 1 : 0;
    return n;
  }
  // Waits until at least n requests arrived; false when `timeout` passed.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    // Requests are logged before their delay or hold, so true means they arrived, not that they
    // were answered.
    return changed_.wait_for(lock, timeout, [&] { return log_.size() >= n; });
  }

  // Lets every held reply, waiting or still to come, go out; or only
  // PATH's.
  void release() {
    {
      std::lock_guard lock(mutex_);
      // The flag is never cleared, so later held replies go out without waiting. It is set under
      // the mutex so that a thread about to sleep cannot miss the change.
      released_ = true;
    }
    changed_.notify_all();
  }
  void release(std::string path) {
    {
      std::lock_guard lock(mutex_);
      released_paths_.insert(std::move(path));
    }
    changed_.notify_all();
  }

  // Must not be called from an on_answered callback, which runs on one of the threads joined here.
  // A repeated call returns at once.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    changed_.notify_all();
    // Shutting the socket down wakes the blocked accept. Closing waits until the threads are
    // joined, so the descriptor number cannot be reused while the loop still holds it.
    if (listen_ >= 0) ::shutdown(listen_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      // The threads are taken out under the lock but joined without it, because they need the
      // mutex to finish.
      threads = std::move(connections_);
    }
    for (std::thread& t : threads) t.join();
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
  }

 private:
  void accept_loop() {
    for (;;) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard lock(mutex_);
      // Any accept error ends the loop for good. A connection that comes in once stopping has
      // begun is closed unanswered.
      if (fd < 0 || stopping_) {
        if (fd >= 0) ::close(fd);
        return;
      }
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  static bool send_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
      // hung up into an error return instead of a SIGPIPE that would end the test process.
      const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  static std::string reason(int status) {
    switch (status) {
      case 200: return "OK";
      case 404: return "Not Found";
      case 500: return "Internal Server Error";
      case 503: return "Service Unavailable";
      default: return "Status";
    }
  }

  // The caller must hold mutex_, as this reads the scripts and advances their position. A script
  // takes precedence over the folder, and the folder over the fallback.
  TileReply reply_for(const std::string& path) {
    if (auto it = scripts_.find(path); it != scripts_.end()) {
      auto& [replies, next] = it->second;
      if (replies.empty()) return otherwise_;
      // With two replies, requests one, two and three get index 0, 1 and 1. The empty case is
      // handled above because size() - 1 would wrap around.
      TileReply r = replies[std::min(next, replies.size() - 1)];
      ++next;
      return r;
    }
    if (!root_.empty() && path.find("..") == std::string::npos && path.size() > 1) {
      std::ifstream in(root_ / path.substr(1), std::ios::binary);
      if (in) {
        TileReply r;
        r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
      }
    }
    return otherwise_;
  }

  void serve(int fd) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, static_cast<std::size_t>(n));
    }
    // A head that never completes is dropped without being logged.
    if (head.find("\r\n\r\n") == std::string::npos) {
      ::close(fd);
      return;
    }
    TileRequest request;
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    const std::size_t sp1 = first.find(' ');
    const std::size_t sp2 = first.find(' ', sp1 + 1);
    request.method = first.substr(0, sp1);
    // For "GET /a.png HTTP/1.1" the spaces are at 3 and 10, so 6 characters are taken from
    // position 4.
    request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    for (std::size_t at = line_end + 2; at < head.size();) {
      const std::size_t end = head.find("\r\n", at);
      // An empty line, where end equals at, marks the end of the headers.
      if (end == std::string::npos || end == at) break;
      const std::string line = head.substr(at, end - at);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        request.headers.emplace_back(line.substr(0, colon), line.substr(v));
      }
      at = end + 2;
    }
    TileReply reply;
    std::function<void(const TileRequest&)> answered;
    {
      // Choosing and logging share one lock, so concurrent requests appear in the log in the order
      // they used up a script. The callback is copied to be called later without the lock, which
      // lets it use requests() or count().
      std::lock_guard lock(mutex_);
      reply = reply_for(request.path);
      request.status = reply.stall || reply.close ? 0 : reply.status;
      log_.push_back(request);
      answered = answered_;
    }
    changed_.notify_all();
    {
      std::unique_lock lock(mutex_);
      // Only stopping cuts the delay short; other notifications just recheck the condition. Delay
      // and hold add up: a reply released early still waits out its delay. When the server stops,
      // delayed and held replies are still sent, a stalled one is not.
      if (reply.delay.count() > 0) changed_.wait_for(lock, reply.delay, [&] { return stopping_; });
      if (reply.stall) changed_.wait(lock, [&] { return stopping_; });
      if (reply.hold) {
        changed_.wait(lock, [&] { return stopping_ || released_ || released_paths_.contains(request.path); });
      }
    }
    if (!reply.close && !reply.stall) {
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                        "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                        "\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n";
      out.append(reply.body.begin(), reply.body.end());
      (void)send_all(fd, out);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    // Runs after the connection is closed, so the client may have the reply before the callback is
    // called. Stalls and closes are reported too, with status 0.
    if (answered) answered(request);
  }

  std::filesystem::path root_;
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  // Guards the members below it. Those above are set before the acceptor starts, and listen_
  // changes again only after the joins.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  bool released_ = false;
  std::set<std::string, std::less<>> released_paths_;
  std::vector<std::thread> connections_;
  // The number beside each list counts the requests served from it and keeps growing past the
  // list's end.
  std::map<std::string, std::pair<std::vector<TileReply>, std::size_t>, std::less<>> scripts_;
  TileReply otherwise_{404};
  std::function<void(const TileRequest&)> answered_;
  std::vector<TileRequest> log_;
};

}  // namespace lumbra2_testing
