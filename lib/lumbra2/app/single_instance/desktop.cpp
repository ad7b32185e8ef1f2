/*
 * Keeps one instance per id with an flock on "<id>.lock" and lets later starts reach it through a
 * socket at "<id>.sock". guard_run calls try_acquire, which takes the lock, clears a leftover
 * socket, binds, listens and starts run_listener on its own thread; that thread passes connections
 * to serve, which posts Activate to the event loop. When the lock is taken, guard_run sends the
 * request through notify_running_instance instead. The lock alone decides who owns the id, and the
 * socket file is created and removed only while it is held. The lock object and its thread share
 * just the stop flag.
 */
#include "lumbra2/app/single_instance/desktop.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "support/debug_text.hpp"
#include "support/log.hpp"

namespace lumbra2::app::single_instance {

namespace {

constexpr std::string_view kTarget = "lumbra2::app::single_instance::desktop";
// serve compares only these eight bytes, so the newline that kRequest adds is not needed for a
// match.
constexpr std::string_view kActivate = "activate";
constexpr std::string_view kRequest = "activate\n";
constexpr std::size_t kReadLimit = 32;
// The kernel keeps 15 bytes of a thread's name.
constexpr char kThreadName[] = "lumbra2-single-instance";

std::string errno_text(int err) { return std::system_category().message(err); }

SingleInstanceError system_error(std::string context, int err) {
  return {SingleInstanceError::Kind::System, std::move(context) + errno_text(err)};
}

SingleInstanceError invalid_input(std::string message) {
  return {SingleInstanceError::Kind::InvalidInput, std::move(message)};
}

// The id names two files of the runtime directory.
std::expected<void, SingleInstanceError> check_id(std::string_view id) {
  // An empty id would give the bare names ".lock" and ".sock", a slash would lead into another
  // directory, and a NUL would cut the path short.
  if (id.empty() || id.find('/') != std::string_view::npos || id.find('\0') != std::string_view::npos) {
    return std::unexpected(invalid_input("invalid single-instance id " + support::debug_quote(id)));
  }
  return {};
}

std::expected<sockaddr_un, SingleInstanceError> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equal is too long as well, because the terminating NUL needs a byte: with Linux's 108-byte
  // sun_path the longest path has 107.
  if (path.size() >= sizeof(address.sun_path)) {
    return std::unexpected(invalid_input("socket path too long: " + path));
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor to the caller and leaves -1, so the destructor no longer closes it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Reads one request from a connected client of this user and posts
// Activate for it.
void serve(int connection, uid_t user, const window::EventLoopProxy& proxy) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  // The kernel supplies the peer's user id, so it does not depend on anything the client sends.
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != user) return;
  const auto timeout_us = std::chrono::duration_cast<std::chrono::microseconds>(kClientReadTimeout).count();
  // timeval wants whole seconds and a rest below one million: 1000 ms become 1 s and 0 us.
  timeval timeout{static_cast<time_t>(timeout_us / 1'000'000), static_cast<suseconds_t>(timeout_us % 1'000'000)};
  // Without a bound, a client that sends nothing would block this thread, and with it the join in
  // release().
  if (::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) return;
  char buffer[kReadLimit];
  ssize_t got;
  do {
    // Reading ends after one result other than EINTR: a timeout gives -1 and an early close 0, and
    // both fail the length test below.
    got = ::recv(connection, buffer, sizeof(buffer), 0);
  } while (got < 0 && errno == EINTR);
  // The length is tested first because the buffer is not initialised beyond what was received.
  // "activate and more" matches, "activ" does not.
  if (got >= static_cast<ssize_t>(kActivate.size()) && std::string_view(buffer, kActivate.size()) == kActivate) {
    (void)proxy.send_event(window::LumbraUserEvent::activate());
  }
}

}  // namespace

std::expected<std::string, SingleInstanceError> runtime_dir(const std::optional<std::string>& dir) {
  std::string path;
  if (dir) {
    path = *dir;
  } else {
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    if (env == nullptr || *env == '\0') {
      return std::unexpected(SingleInstanceError{SingleInstanceError::Kind::System, "XDG_RUNTIME_DIR is not set"});
    }
    path = env;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(system_error("runtime directory " + path + ": ", errno));
  auto refuse = [&](std::string why) {
    return std::unexpected(SingleInstanceError{SingleInstanceError::Kind::System, "runtime directory " + path + why});
  };
  if (!S_ISDIR(info.st_mode)) return refuse(" is not a directory");
  if (info.st_uid != ::geteuid()) return refuse(" is not owned by this user");
  // The mask keeps the setuid, setgid and sticky bits, so a directory with mode 1700 is refused
  // too.
  const unsigned mode = info.st_mode & 07777;
  if (mode != 0700) return refuse(fmt::format(" has mode {:04o}, not 0700", mode));
  return path;
}

SingleInstanceOutcome SingleInstanceLock::try_acquire(std::string_view id, window::EventLoopProxy proxy,
                                                      const std::optional<std::string>& dir) {
  auto lock_failed = [](SingleInstanceError error) {
    error.message = "single-instance lock failed: " + error.message;
    return Error{std::move(error)};
  };
  auto place = runtime_dir(dir);
  if (!place) return lock_failed(std::move(place.error()));
  if (auto valid = check_id(id); !valid) return lock_failed(std::move(valid.error()));

  const std::string base = *place + "/" + std::string(id);
  // O_CLOEXEC keeps programs started later from inheriting the descriptor and holding the lock on;
  // O_NOFOLLOW refuses a symbolic link in the file's place.
  Fd lock(::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return lock_failed(system_error("", errno));
  // The mode given to open counts only for a new file and is cut by the umask, so it is set again
  // for one that was already there.
  if (::fchmod(lock.get(), 0600) != 0) return lock_failed(system_error("", errno));
  // The kernel drops an flock when its last descriptor closes, so a killed holder leaves the file
  // behind but not the lock.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) return AlreadyRunning{};
    return lock_failed(system_error("", err));
  }

  const std::string socket_path = base + ".sock";
  const std::string bind_context = "listener bind (" + socket_path + "): ";
  auto address = socket_address(socket_path);
  if (!address) {
    address.error().message = bind_context + address.error().message;
    return Error{std::move(address.error())};
  }
  // The lock is ours, so a socket file left here belongs to a dead holder.
  struct stat info {};
  // bind fails on a path that exists, so the leftover has to go first. Anything other than a
  // socket stays, and bind then reports the error.
  if (::lstat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(socket_path.c_str());

  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return Error{system_error(bind_context, errno)};
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return Error{system_error(bind_context, errno)};
  }
  // From here on the socket file exists, so each later failure has to remove it; the Fd objects
  // close the listener and the lock.
  auto fail_bound = [&](SingleInstanceError error) {
    ::unlink(socket_path.c_str());
    return Error{std::move(error)};
  };
  if (::listen(listener.get(), SOMAXCONN) != 0) return fail_bound(system_error(bind_context, errno));
  // A client can vanish between poll and accept. A blocking accept would then hang and the stop
  // flag would go unseen.
  const int flags = ::fcntl(listener.get(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail_bound(system_error("", errno));
  }

  SingleInstanceLock held;
  held.stop_ = std::make_shared<std::atomic<bool>>(false);
  try {
    // The descriptor is passed but still owned by the Fd, so it gets closed if the thread cannot
    // be started.
    held.listener_ = std::thread(run_listener, listener.get(), std::move(proxy), held.stop_);
  } catch (const std::system_error& e) {
    return fail_bound(SingleInstanceError{SingleInstanceError::Kind::System, e.code().message()});
  }
  listener.release();  // the thread closes it
  // Cut to "lumbra2-single-", since pthread_setname_np rejects a longer name instead of shortening
  // it.
  const std::string name(kThreadName, 15);
  (void)::pthread_setname_np(held.listener_.native_handle(), name.c_str());
  held.lock_fd_ = lock.release();
  held.socket_path_ = socket_path;
  return Acquired{std::move(held)};
}

// The source ends up with -1, an empty path, no flag and no thread, so its own release() does
// nothing.
SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)),
      socket_path_(std::exchange(other.socket_path_, {})),
      stop_(std::move(other.stop_)),
      listener_(std::move(other.listener_)) {}

SingleInstanceLock& SingleInstanceLock::operator=(SingleInstanceLock&& other) noexcept {
  if (this != &other) {
    // The old lock is given up first; assigning over a thread that is still joinable would end the
    // program.
    release();
    lock_fd_ = std::exchange(other.lock_fd_, -1);
    socket_path_ = std::exchange(other.socket_path_, {});
    stop_ = std::move(other.stop_);
    listener_ = std::move(other.listener_);
  }
  return *this;
}

SingleInstanceLock::~SingleInstanceLock() { release(); }

void SingleInstanceLock::release() {
  if (stop_) stop_->store(true);
  // Usually waits for at most one poll of 150 ms, but a silent client can add its read timeout and
  // an accept error its pause.
  if (listener_.joinable()) listener_.join();
  // Removed while the lock is still ours: a newer holder's socket is never
  // touched.
  if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
  socket_path_.clear();
  // Closing frees the lock. The lock file itself stays on disk for the next start.
  if (lock_fd_ >= 0) ::close(std::exchange(lock_fd_, -1));
  stop_.reset();
}

void run_listener(int listener, window::EventLoopProxy proxy, std::shared_ptr<std::atomic<bool>> stop) {
  const uid_t user = ::geteuid();
  for (;;) {
    pollfd waiting{listener, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(kListenerPoll.count()));
    if (stop->load()) break;
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    const int connection = ready < 0 ? -1 : ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // Saved before other calls can change errno. After a failed poll, accept is skipped and this
    // is poll's error.
    const int err = errno;
    if (stop->load()) {
      if (connection >= 0) ::close(connection);
      break;
    }
    if (connection < 0) {
      // Passing conditions, such as a client that has already gone, are not worth a warning.
      if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED) continue;
      support::log::warn(kTarget, "single-instance listener error: {}", errno_text(err));
      // With a lasting error poll may return at once, and without the pause the loop would spin
      // and flood the log.
      std::this_thread::sleep_for(kListenerErrorPause);
      continue;
    }
    // Connections are served one at a time; later clients wait in the listen queue meanwhile.
    serve(connection, user, proxy);
    ::close(connection);
  }
  ::close(listener);
}

std::expected<void, SingleInstanceError> notify_running_instance(std::string_view id,
                                                                 const std::optional<std::string>& dir) {
  auto place = runtime_dir(dir);
  if (!place) return std::unexpected(std::move(place.error()));
  if (auto valid = check_id(id); !valid) return valid;
  auto address = socket_address(*place + "/" + std::string(id) + ".sock");
  if (!address) return std::unexpected(std::move(address.error()));
  Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (client.get() < 0) return std::unexpected(system_error("", errno));
  if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return std::unexpected(system_error("", errno));
  }
  std::string_view rest = kRequest;
  while (!rest.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end the
    // process.
    const ssize_t sent = ::send(client.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error("", errno));
    }
    // send may take only part of the bytes, so the loop goes on with the rest.
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

RunGuard guard_run(std::string_view id, const window::EventLoopProxy& proxy, std::FILE* diagnostics,
                   const std::optional<std::string>& dir) {
  auto report = [&](std::string_view prefix, const SingleInstanceError& error) {
    const std::string line = "[lumbra2] " + std::string(prefix) + error.to_string() + "\n";
    std::fwrite(line.data(), 1, line.size(), diagnostics);
    std::fflush(diagnostics);
  };
  SingleInstanceOutcome outcome = SingleInstanceLock::try_acquire(id, proxy, dir);
  if (auto* acquired = std::get_if<Acquired>(&outcome)) return RunGuard{false, std::move(acquired->lock)};
  if (std::holds_alternative<AlreadyRunning>(outcome)) {
    // A failed notification is only reported. The run still ends, because the lock shows that
    // another instance lives.
    if (auto sent = notify_running_instance(id, dir); !sent) {
      report("failed to notify running instance: ", sent.error());
    }
    return RunGuard{true, std::nullopt};
  }
  // A broken setup must not keep the application from starting: the default RunGuard lets the run
  // go on, without a lock.
  report("single-instance setup failed, continuing without lock: ", std::get<Error>(outcome).error);
  return RunGuard{};
}

}  // namespace lumbra2::app::single_instance
