/*
 * Runs HTTP requests on libcurl's multi interface with an Asio io_context as its event loop.
 * `send` has `prepare` check the request and build a Transfer, which Multi adds to the multi
 * handle on its strand. libcurl then names the sockets and the timeout it wants watched, and each
 * event goes back in through `curl_multi_socket_action`. After each such call `finish_done`
 * collects the ended transfers, turns them into results and posts those to the waiting coroutine's
 * executor. The multi handle, the socket map and the transfer map are used on the strand without a
 * lock.
 */
#include "dravik_quorin/api/http.hpp"

#include <curl/curl.h>
#include <poll.h>

#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "lumbra2/async_runtime/runtime.hpp"
#include "support/fatal.hpp"

namespace dravik_quorin::api {

namespace asio = boost::asio;
using Result = std::expected<HttpResponse, HttpError>;

// Works byte by byte, so a UTF-8 character gives one escape per byte: `ж` becomes `%D0%B6`.
void append_form_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and index outside `kHex`.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      // High half first: `&` is 0x26, so this gives `2` and then `6`.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
}

namespace {

// Must have run before other libcurl calls. Multi's constructor calls it, and `prepare` needs a
// Multi's options, so no request is built earlier. `call_once` covers clients created on several
// threads at once.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) support::fatal("curl_global_init failed");
  });
}

// The characters HTTP allows in a token. Colon, space, control characters and bytes from 0x80 up
// are refused.
bool is_header_name_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Field values may hold the tab but no other control character: libcurl
// would send a CR or LF as it is, splitting the header.
bool is_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7F;
  });
}

// `detail` is the transfer's error buffer, which stays empty when libcurl has nothing to add to
// the general text. It must not be null.
std::string curl_text(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail[0] != '\0') {
    text += ": ";
    text += detail;
  }
  return text;
}

// The request's URL with its query pairs appended, form-encoded in order
// (libcurl's own appending would lower-case the escapes).
std::string url_with_query(const HttpRequest& request) {
  std::string url = request.url;
  if (request.query.empty()) return url;
  // The fragment goes first: pairs appended behind a `#` would belong to it and not be sent.
  if (const auto hash = url.find('#'); hash != std::string::npos) url.resize(hash);
  const auto mark = url.find('?');
  // With the pair a=1, `/x` becomes `/x?a=1`, `/x?b=2` becomes `/x?b=2&a=1`, and `/x?` gets no
  // second separator.
  if (mark == std::string::npos) url.push_back('?');
  else if (url.back() != '?' && url.back() != '&') url.push_back('&');
  bool first = true;
  for (const auto& [key, value] : request.query) {
    if (!first) url.push_back('&');
    first = false;
    append_form_encoded(url, key);
    url.push_back('=');
    append_form_encoded(url, value);
  }
  return url;
}

std::expected<void, HttpError> parse_url(CURLU* url, const HttpRequest& request) {
  auto refuse = [](CURLUcode code) {
    return std::unexpected(HttpError{fmt::format("invalid URL: {}", curl_url_strerror(code))});
  };
  // The caller passes the result of `curl_url()` unchecked; a failed allocation is reported here.
  if (!url) return std::unexpected(HttpError{"out of memory"});
  const std::string text = url_with_query(request);
  // No flag lets libcurl guess a scheme, so `/api/devices` alone is refused. Dot segments in the
  // path stay as given.
  if (auto rc = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_PATH_AS_IS); rc != CURLUE_OK) return refuse(rc);
  char* scheme = nullptr;
  if (auto rc = curl_url_get(url, CURLUPART_SCHEME, &scheme, 0); rc != CURLUE_OK) return refuse(rc);
  // Copied so that libcurl's string can be freed before the returns below.
  const std::string scheme_text = scheme;
  curl_free(scheme);
  if (scheme_text != "http" && scheme_text != "https") {
    return std::unexpected(HttpError{fmt::format("invalid URL: scheme `{}` is not http or https", scheme_text)});
  }
  return {};
}

}  // namespace

namespace detail {

// One request on its way: the easy handle and everything it points at.
struct Transfer {
  CURL* easy = nullptr;
  CURLU* url = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  // libcurl keeps only a pointer to these bytes, so they have to live as long as the easy handle.
  std::string request_body;
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
  std::uint16_t status = 0;
  // Set at the blank line that ends the final head; without it `outcome` reports an error and no
  // response.
  bool head_done = false;
  // The caller wanted no body. `on_body` then breaks off the transfer, and `outcome` treats that
  // as success.
  bool skip_body = false;
  bool too_large = false;
  std::size_t max_body = 0;
  std::function<bool(std::uint16_t)> wants_body;
  // Called once with the result. It owns the coroutine's handler, which can be moved but not
  // copied.
  std::move_only_function<void(Result)> complete;

  Transfer() = default;
  // libcurl holds pointers to this object and its buffers, so it must not be copied or moved.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // The easy handle goes first, because it still points at the other three. The free functions
  // accept null, so a half-built transfer can be destroyed too.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_url_cleanup(url);
  }

  // libcurl passes one whole header line per call, without a terminating null.
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      // A new head (after a 1xx one): "HTTP/1.1 200 OK".
      t.head_done = false;
      t.status = 0;
      const auto space = line.find(' ');
      // Needs three characters after the space. In `HTTP/1.1 200 OK` the space is at 8, and
      // positions 9 to 11 give 200.
      if (space != std::string_view::npos && line.size() >= space + 4) {
        unsigned value = 0;
        for (std::size_t i = space + 1; i < space + 4; ++i) {
          const char c = line[i];
          if (c < '0' || c > '9') return length;
          value = value * 10 + static_cast<unsigned>(c - '0');
        }
        t.status = static_cast<std::uint16_t>(value);
      }
    } else if ((line == "\r\n" || line == "\n") && (t.status < 100 || t.status >= 200)) {
      // Interim heads from 100 to 199 do not get here. A status that could not be read is 0 and
      // counts as final.
      t.head_done = true;
      if (t.wants_body && !t.wants_body(t.status)) {
        t.skip_body = true;
      } else {
        curl_off_t declared = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK && declared > 0) {
          // This is the length on the wire, perhaps compressed, so it only allows an early
          // refusal; `on_body` checks the decoded size. Reserving after the check keeps a declared
          // length from asking for more than `max_body`.
          if (static_cast<std::uint64_t>(declared) > t.max_body) t.too_large = true;
          else t.body.reserve(static_cast<std::size_t>(declared));
        }
      }
    }
    return length;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Returning less than `length` ends the transfer.
    if (t.skip_body || t.too_large) return 0;
    // The body never exceeds `max_body`, so the subtraction cannot wrap as a sum might. With a
    // limit of 1024 and 1000 bytes held, 24 more fit and 25 do not.
    if (length > t.max_body - t.body.size()) {
      t.too_large = true;
      return 0;
    }
    t.body.append(data, length);
    return length;
  }

  // Call once, after the transfer has ended, as it moves the body out. Once a head has arrived the
  // result is a response, and a broken body is an error inside it, so the caller still learns the
  // status.
  Result outcome(CURLcode code) {
    if (!head_done) {
      if (code == CURLE_OK) return std::unexpected(HttpError{"the answer ended before its head"});
      return std::unexpected(HttpError{curl_text(code, error)});
    }
    HttpResponse response;
    response.status = status;
    // A skipped body ends with a write error, since `on_body` returned 0; that is the intended
    // end.
    if (code == CURLE_OK || skip_body) {
      response.body = skip_body ? std::string() : std::move(body);
    } else if (too_large) {
      // Tested before the general case, whose text would only report libcurl's write error.
      response.body = std::unexpected(HttpError{"response body too large"});
    } else {
      response.body = std::unexpected(HttpError{curl_text(code, error)});
    }
    return response;
  }
};

// The multi handle and the sockets and timer it asks for. Every call into
// libcurl runs on the strand; handlers hold only a weak reference.
class Multi : public std::enable_shared_from_this<Multi> {
 public:
  // `timer_` is built on `strand_`, so the strand has to stay declared before it.
  Multi(asio::io_context::executor_type executor, HttpOptions options)
      : options_(options), strand_(executor), timer_(strand_) {
    global_init();
    multi_ = curl_multi_init();
    if (!multi_) support::fatal("curl_multi_init failed");
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Multi::on_socket);
    // A raw pointer is enough, because the destructor removes the callbacks before the object
    // goes.
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Multi::on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  }

  Multi(const Multi&) = delete;
  Multi& operator=(const Multi&) = delete;

  // Runs with no transfer left (each holds a reference until it ends).
  ~Multi() {
    // The callbacks go first, or the cleanup could call into a half-destroyed object. Releasing
    // the descriptors unclosed avoids closing a number twice, when it might already belong to
    // another socket.
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, nullptr);
    // The descriptors belong to libcurl, which closes them below.
    for (auto& [fd, watch] : sockets_) watch->descriptor.release();
    // Handlers of the cancelled waits may still run later; they find the weak reference expired
    // and do nothing.
    sockets_.clear();
    curl_multi_cleanup(multi_);
  }

  const HttpOptions& options() const { return options_; }

  // Starts the transfer on the strand; `t->complete` gets its outcome.
  void start(std::unique_ptr<Transfer> t) {
    // Posting lets any thread call `start`, and the shared pointer keeps this object alive until
    // the handler has run.
    asio::post(strand_, [self = shared_from_this(), t = std::move(t)]() mutable {
      Transfer* raw = t.get();
      // Adding makes libcurl ask for a timeout through `on_timer`; when that fires, the transfer
      // starts. It cannot finish before the map entry below exists, since both steps run in one
      // strand handler.
      const CURLMcode rc = curl_multi_add_handle(self->multi_, raw->easy);
      if (rc != CURLM_OK) {
        // A refused transfer never enters the map, so `finish_done` would not report it and the
        // coroutine would wait forever.
        auto complete = std::move(raw->complete);
        complete(std::unexpected(HttpError{curl_multi_strerror(rc)}));
        return;
      }
      self->transfers_.emplace(raw->easy, std::move(t));
    });
  }

 private:
  struct Watch {
    Watch(asio::strand<asio::io_context::executor_type>& strand, curl_socket_t fd, std::uint64_t id)
        : descriptor(strand, fd), id(id) {}
    asio::posix::stream_descriptor descriptor;
    // Tells this registration from a later one with the same descriptor number, which the system
    // reuses.
    std::uint64_t id;
    int what = 0;
    // True while a wait or a posted handler is outstanding, so that no direction is waited on
    // twice.
    bool reading = false;
    bool writing = false;
  };

  static int on_socket(CURL*, curl_socket_t fd, int what, void* user, void*) {
    static_cast<Multi*>(user)->update_socket(fd, what);
    return 0;
  }

  static int on_timer(CURLM*, long timeout_ms, void* user) {
    static_cast<Multi*>(user)->set_timer(timeout_ms);
    return 0;
  }

  // Runs inside a libcurl call, so nothing on this path may call `curl_multi_socket_action`
  // directly.
  void update_socket(curl_socket_t fd, int what) {
    auto it = sockets_.find(fd);
    if (what == CURL_POLL_REMOVE) {
      if (it != sockets_.end()) {
        it->second->descriptor.release();
        sockets_.erase(it);
      }
      return;
    }
    if (it == sockets_.end()) {
      it = sockets_.emplace(fd, std::make_unique<Watch>(strand_, fd, next_watch_id_++)).first;
    }
    // Stored even while a wait is pending; the next `arm` goes by the latest wish.
    it->second->what = what;
    arm(*it->second, fd);
  }

  // Waits for each direction libcurl wants and no wait covers yet. The
  // reactor reports edges only, so a socket that is ready already (libcurl
  // may leave bytes unread) is handed back at once instead of waited on.
  void arm(Watch& watch, curl_socket_t fd) {
    const bool want_read = (watch.what & CURL_POLL_IN) != 0 && !watch.reading;
    const bool want_write = (watch.what & CURL_POLL_OUT) != 0 && !watch.writing;
    if (!want_read && !want_write) return;
    pollfd probe{fd, static_cast<short>((want_read ? POLLIN : 0) | (want_write ? POLLOUT : 0)), 0};
    const bool probed = ::poll(&probe, 1, 0) > 0;
    // `pending` is used only during this call. The handler holds the descriptor number and id, and
    // looks the watch up anew.
    auto wait = [&](bool& pending, asio::posix::stream_descriptor::wait_type type, int select, short ready) {
      pending = true;
      auto handler = asio::bind_executor(
          strand_, [weak = weak_from_this(), fd, id = watch.id, select](const boost::system::error_code& ec) {
            if (auto self = weak.lock()) self->on_ready(fd, id, select, ec);
          });
      if (probed && (probe.revents & (ready | POLLERR | POLLHUP)) != 0) {
        // Posted and not called, since `arm` may be running inside libcurl's socket callback.
        asio::post(strand_, [handler = std::move(handler)]() mutable { handler(boost::system::error_code()); });
      } else {
        watch.descriptor.async_wait(type, std::move(handler));
      }
    };
    if (want_read) wait(watch.reading, asio::posix::stream_descriptor::wait_read, CURL_CSELECT_IN, POLLIN);
    if (want_write) wait(watch.writing, asio::posix::stream_descriptor::wait_write, CURL_CSELECT_OUT, POLLOUT);
  }

  void on_ready(curl_socket_t fd, std::uint64_t id, int select, const boost::system::error_code& ec) {
    auto it = sockets_.find(fd);
    if (it == sockets_.end() || it->second->id != id) return;  // a socket since removed
    (select == CURL_CSELECT_IN ? it->second->reading : it->second->writing) = false;
    if (ec == asio::error::operation_aborted) return;
    int running = 0;
    // A failed wait is handed on as a socket error, so that libcurl ends the transfer concerned.
    curl_multi_socket_action(multi_, fd, ec ? CURL_CSELECT_ERR : select, &running);
    finish_done();
    // Looked up again, because the calls above may have removed the socket or registered its
    // number anew.
    it = sockets_.find(fd);
    // A wait reports once, and libcurl calls `on_socket` only when its wishes change, so an
    // unchanged wish has to be armed again here.
    if (it != sockets_.end() && it->second->id == id) arm(*it->second, fd);
  }

  // A negative value means no timeout is wanted. Zero also goes through the timer, which keeps the
  // call out of libcurl's own callback. Setting a new expiry cancels the wait before it.
  void set_timer(long timeout_ms) {
    if (timeout_ms < 0) {
      timer_.cancel();
      return;
    }
    timer_.expires_after(std::chrono::milliseconds(timeout_ms));
    timer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
      if (ec) return;
      if (auto self = weak.lock()) {
        int running = 0;
        curl_multi_socket_action(self->multi_, CURL_SOCKET_TIMEOUT, 0, &running);
        self->finish_done();
      }
    });
  }

  void finish_done() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // Both values are copied first, as removing the handle makes `msg` invalid.
      CURL* easy = msg->easy_handle;
      const CURLcode code = msg->data.result;
      curl_multi_remove_handle(multi_, easy);
      auto node = transfers_.extract(easy);
      if (node.empty()) continue;
      std::unique_ptr<Transfer> t = std::move(node.mapped());
      Result result = t->outcome(code);
      // The transfer is out of the map and freed before the result is handed over, so `complete`
      // has to be moved out of it.
      auto complete = std::move(t->complete);
      t.reset();
      complete(std::move(result));
    }
  }

  HttpOptions options_;
  asio::strand<asio::io_context::executor_type> strand_;
  asio::steady_timer timer_;
  CURLM* multi_ = nullptr;
  std::unordered_map<curl_socket_t, std::unique_ptr<Watch>> sockets_;
  // Owns the running transfers; `finish_done` finds them by easy handle.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers_;
  std::uint64_t next_watch_id_ = 1;
};

}  // namespace detail

namespace {

// Runs in the caller's coroutine, off the strand, and touches only the new transfer's handles. On
// an error nothing is sent, and the unique pointer frees what was built.
std::expected<std::unique_ptr<detail::Transfer>, HttpError> prepare(HttpRequest&& request, const HttpOptions& options) {
  for (const auto& [name, value] : request.headers) {
    const bool name_ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return is_header_name_char(static_cast<unsigned char>(c));
    });
    // The value is never part of the text: it may be a token.
    if (!name_ok || !is_header_value(value)) {
      return std::unexpected(HttpError{fmt::format("invalid HTTP header `{}`: the name or value holds a forbidden character", name)});
    }
  }
  if (request.content_type && !is_header_value(*request.content_type)) {
    return std::unexpected(HttpError{"invalid HTTP header `Content-Type`: the value holds a forbidden character"});
  }

  auto t = std::make_unique<detail::Transfer>();
  t->url = curl_url();
  if (auto parsed = parse_url(t->url, request); !parsed) return std::unexpected(parsed.error());
  t->easy = curl_easy_init();
  if (!t->easy) return std::unexpected(HttpError{"out of memory"});
  t->max_body = options.max_body_bytes;
  t->wants_body = std::move(request.wants_body);

  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_CURLU, t->url);
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A redirect comes back as an ordinary response, so the request's headers are not sent on to
  // another address.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  // Ends a transfer that stays below one byte per second for the whole stall time, which libcurl
  // takes in seconds. There is no limit on the total time, so a slow download may go on while it
  // moves.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  // Asks for every encoding this libcurl decodes and hands on the decoded
  // body: a JSON list of thousands of devices shrinks about tenfold. The
  // body limit applies to the decoded bytes.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &detail::Transfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &detail::Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());

  // An empty string is still a body; only an absent one counts as none.
  const bool has_body = request.body.has_value() || !request.parts.empty();
  if (request.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method != "POST" || !has_body) {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (!request.parts.empty()) {
    t->mime = curl_mime_init(e);
    for (const MimePart& part : request.parts) {
      curl_mimepart* p = curl_mime_addpart(t->mime);
      curl_mime_name(p, part.name.c_str());
      curl_mime_data(p, part.data.data(), part.data.size());
      if (part.filename) curl_mime_filename(p, part.filename->c_str());
      if (part.content_type) curl_mime_type(p, part.content_type->c_str());
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
  } else if (request.body) {
    t->request_body = std::move(*request.body);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request_body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
  }

  auto add = [&](const std::string& line) {
    if (curl_slist* next = curl_slist_append(t->headers, line.c_str())) t->headers = next;
  };
  for (const auto& [name, value] : request.headers) add(value.empty() ? name + ";" : name + ": " + value);
  if (request.content_type) add("Content-Type: " + *request.content_type);
  else if (request.body) add("Content-Type:");  // not libcurl's form type
  if (has_body) add("Expect:");
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  return t;
}

asio::awaitable<Result> send_on(std::shared_ptr<detail::Multi> multi, HttpRequest request) {
  auto prepared = prepare(std::move(request), multi->options());
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  auto initiation = [multi, t = std::move(*prepared)](auto handler) mutable {
    auto resume_on = asio::get_associated_executor(handler);
    t->complete = [handler = std::move(handler), resume_on](Result result) mutable {
      asio::post(resume_on, [handler = std::move(handler), result = std::move(result)]() mutable {
        std::move(handler)(std::move(result));
      });
    };
    multi->start(std::move(t));
  };
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(Result)>(std::move(initiation),
                                                                                        asio::use_awaitable);
}

}  // namespace

HttpClient::HttpClient(HttpOptions options)
    : HttpClient(lumbra2::async_runtime::runtime_handle().executor(), options) {}

HttpClient::HttpClient(asio::io_context::executor_type executor, HttpOptions options)
    : multi_(std::make_shared<detail::Multi>(executor, options)) {}

asio::awaitable<Result> HttpClient::send(HttpRequest request) const { return send_on(multi_, std::move(request)); }

const HttpOptions& HttpClient::options() const { return multi_->options(); }

}  // namespace dravik_quorin::api
