// Single-instance activation: a second start's notification until the
// running instance's loop has its Activate, against a bare AF_UNIX
// connect, write, accept and read in the same process.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "lumbra2/app/single_instance/desktop.hpp"
#include "lumbra2/testing/user_event_inbox.hpp"

namespace {

namespace si = lumbra2::app::single_instance;

// mkdtemp fills in the six X's in place, so the name must be a writable array; the result is
// copied into the string before that array goes.
std::string fresh_dir() {
  char name[] = "/tmp/lumbra2-bench-XXXXXX";
  return ::mkdtemp(name);
}

void BM_NotifyToActivate(benchmark::State& state) {
  const std::string dir = fresh_dir();
  {
    // The inner block ends the outcome first, then the inbox its proxy came from, both before the
    // directory is removed.
    lumbra2_testing::UserEventInbox inbox;
    si::SingleInstanceOutcome outcome = si::SingleInstanceLock::try_acquire("bench", inbox.proxy(), dir);
    if (!std::holds_alternative<si::Acquired>(outcome)) {
      state.SkipWithError("lock not acquired");
      return;
    }
    for (auto _ : state) {
      if (!si::notify_running_instance("bench", dir)) state.SkipWithError("notify failed");
      if (!inbox.wait_for(1, std::chrono::seconds(5))) state.SkipWithError("no Activate");
      benchmark::DoNotOptimize(inbox.take());
    }
  }
  std::filesystem::remove_all(dir);
}
// Wall time counts the wait for the Activate, which this thread's CPU time would leave out while
// it is blocked.
BENCHMARK(BM_NotifyToActivate)->UseRealTime();

void BM_RawUnixRoundTrip(benchmark::State& state) {
  const std::string dir = fresh_dir();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path is 25 + 9 = 34 characters plus the terminator, well within sun_path (108 bytes on
  // Linux).
  std::strcpy(address.sun_path, (dir + "/raw.sock").c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, 16) != 0) {
    state.SkipWithError("bind failed");
  }
  char buffer[32];
  for (auto _ : state) {
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Connect completes once the connection is queued in the listener's backlog, so one thread can
    // play both ends without deadlock.
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      state.SkipWithError("connect failed");
    }
    benchmark::DoNotOptimize(::send(client, "activate\n", 9, MSG_NOSIGNAL));
    ::close(client);
    const int served = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // The 9 bytes stay readable although the client has already closed, and fit the 32-byte
    // buffer.
    benchmark::DoNotOptimize(::recv(served, buffer, sizeof(buffer), 0));
    ::close(served);
  }
  ::close(listener);
  // Closing the listener leaves its socket file behind; this deletes it with the directory.
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RawUnixRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
