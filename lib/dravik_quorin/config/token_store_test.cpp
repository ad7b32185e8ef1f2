/*
 * Checks the libsecret store against a real keyring daemon and the in-memory store's failure mode.
 * The suite setup points the environment at a temporary folder, starts a private bus, publishes
 * its address and only then starts the keyring, since the daemon finds the bus through that
 * variable. Where a step is not possible, ready_ stays false and the keyring tests are skipped.
 * The teardown stops the bus and puts the environment back.
 */
#include "dravik_quorin/config/token_store.hpp"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "dravik_quorin/platform/process.hpp"

namespace dravik_quorin::config {
namespace {

namespace fs = std::filesystem;

// The program name travels as the positional argument $1, after "sh" as $0, so the shell does not
// parse it as script text.
bool on_path(const std::string& program) {
  auto found = platform::run_process({"sh", "-c", "command -v \"$1\"", "sh", program});
  return found && found->exit_code == 0;
}

// The Secret Service of a keyring daemon on a private session bus, with its
// files in a temporary folder; the bus and with it the keyring go at the end.
class SecretServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Returning here leaves dir_, saved_ and bus_pid_ at their initial values, so the teardown has
    // nothing to undo.
    if (!on_path("dbus-daemon") || !on_path("gnome-keyring-daemon")) return;
    std::string pattern = (fs::temp_directory_path() / "quorin-keyring-XXXXXX").string();
    // mkdtemp writes the generated name over the X's in place, so it needs a mutable buffer.
    dir_ = ::mkdtemp(pattern.data());
    // Recorded before the first setenv; nullopt marks a variable that was not set and must be
    // unset again.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      else saved_.emplace_back(name, std::nullopt);
    }
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    auto bus = platform::run_process({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
    if (!bus || bus->exit_code != 0) return;
    // Address and process id both go to standard output, the address on the first line and the id
    // on the second.
    const std::size_t line = bus->out.find('\n');
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->out.substr(0, line).c_str(), 1);
    bus_pid_ = std::stoi(bus->out.substr(line + 1));
    // A password on standard input creates the login keyring, unlocked.
    auto keyring = platform::run_process(
        {"sh", "-c", "printf 'quorin' | gnome-keyring-daemon --unlock --components=secrets >/dev/null"});
    ready_ = keyring && keyring->exit_code == 0;
  }
  static void TearDownTestSuite() {
    // The guard matters: kill with -1, the initial value, would signal every process the user may
    // signal.
    if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    // With an error_code, a failed cleanup does not throw out of the teardown.
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "no dbus-daemon and gnome-keyring-daemon here";
  }

  static inline fs::path dir_;
  static inline pid_t bus_pid_ = -1;
  static inline bool ready_ = false;
  static inline std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SecretServiceTest, KeepsOneTokenPerServerAndAccount) {
  SecretTokenStore store;
  auto missing = store.get("s1", "a1");
  // Tells a failed lookup from an empty one before the result is dereferenced.
  ASSERT_TRUE(missing) << missing.error().to_string();
  EXPECT_EQ(*missing, std::nullopt);

  auto first = store.set("s1", "a1", "token-1");
  ASSERT_TRUE(first) << first.error().to_string();
  ASSERT_TRUE(store.set("s1", "a2", "token-2"));
  ASSERT_TRUE(store.set("s1", "a1", "token-1b")) << "a second set replaces";
  EXPECT_EQ(store.get("s1", "a1").value(), "token-1b");
  EXPECT_EQ(store.get("s1", "a2").value(), "token-2");
  EXPECT_EQ(store.get("s2", "a1").value(), std::nullopt) << "keyed by both ids";

  ASSERT_TRUE(store.remove("s1", "a1"));
  EXPECT_EQ(store.get("s1", "a1").value(), std::nullopt);
  EXPECT_TRUE(store.remove("s1", "a1")) << "removing nothing succeeds";
  EXPECT_EQ(store.get("s1", "a2").value(), "token-2");
}

TEST(MemoryTokenStoreTest, AnUnavailableStoreFailsEveryCall) {
  MemoryTokenStore store;
  ASSERT_TRUE(store.set("s", "a", "t"));
  store.set_unavailable(true);
  EXPECT_FALSE(store.get("s", "a"));
  EXPECT_FALSE(store.set("s", "a", "u"));
  EXPECT_FALSE(store.remove("s", "a"));
  // One successful set and three refused calls make four.
  EXPECT_EQ(store.calls(), 4u);
  // The refused set and remove left the first token in place.
  EXPECT_EQ(store.entries().at({"s", "a"}), "t");
}

}  // namespace
}  // namespace dravik_quorin::config
