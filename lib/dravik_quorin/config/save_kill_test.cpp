// Saves killed at random moments never cost the settings: a fresh load
// always finds one whole record.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "dravik_quorin/config/settings.hpp"
#include "dravik_quorin/testing/config_home.hpp"

namespace dravik_quorin::config {
namespace {

Settings record(std::string_view name) {
  Settings s;
  for (int i = 0; i < 20; ++i) s.add_server(std::string(name) + std::to_string(i), "http://" + std::string(name));
  s.language = std::string(name);
  return s;
}

TEST(SaveKill, AKilledSaveLeavesTheOldOrTheNewRecord) {
  testing::ConfigHome home;
  const Settings initial = record("init"), a = record("a"), b = record("b");
  ASSERT_TRUE(initial.save());
  const std::string texts[] = {to_file_text(initial), to_file_text(a), to_file_text(b)};

  constexpr int kTrials = 1000;
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  int lost = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      (void)::write(ready[1], "r", 1);
      for (int i = 0;; ++i) (void)(i % 2 ? b : a).save();
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Not a wait for work: the kill lands at a random point of the child's saves.
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto text = home.read();
    const bool whole = text && (*text == texts[0] || *text == texts[1] || *text == texts[2]);
    if (!whole) ++lost;
  }
  std::printf("%d trials, %d lost\n", kTrials, lost);
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace dravik_quorin::config
