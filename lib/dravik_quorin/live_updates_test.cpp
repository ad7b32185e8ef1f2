/*
 * Checks how live server events become changes to the reading, journal, device and status signals,
 * first on the plain list helpers and then over a socket to a fake server. A listener test queues
 * or pushes JSON frames, starts a listener and runs the UI loop until a counter fed by the
 * after_change hook reaches the expected number. The server's socket log covers the other
 * direction: opens, the subscription text and closes. Where nothing should happen, the test runs
 * the loop for a few waits first, so that an absence means something.
 */
#include "dravik_quorin/live_updates.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/testing/fake_ws.hpp"
#include "dravik_quorin/testing/log_capture.hpp"
#include "dravik_quorin/testing/ui_loop.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin {
namespace {

using context::JournalLevel;
using context::SchedulerJournalEntry;
using dravik_quorin::testing::fake_server::FakeServer;
using lumbra2::signal::SharedValue;
using lumbra2::signal::use_signal;
using quorin_common::models::Reading;
using quorin_common::wire::DateTime;
using quorin_common::wire::Uuid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using std::chrono::milliseconds;

constexpr std::string_view kDev1 = "de000000-0000-4000-8000-000000000001";
constexpr std::string_view kDev2 = "de000000-0000-4000-8000-000000000002";

// Seconds count from one fixed base, so a larger argument is a later time, and at(3) and at(3, 1)
// differ by a single nanosecond.
DateTime at(int second, std::uint32_t nanos = 0) { return DateTime::from_unix(1'700'000'000 + second, nanos); }

Reading reading(int second) {
  Reading r;
  r.device_id = *Uuid::parse(kDev1);
  r.timestamp = at(second);
  return r;
}

// Fields not set here keep their defaults, so two entries built from the same arguments compare
// equal; the whole-entry check further down relies on that.
SchedulerJournalEntry entry(std::string message, DateTime timestamp, std::optional<std::string> progress_id = {}) {
  SchedulerJournalEntry e;
  e.timestamp = timestamp;
  e.message = std::move(message);
  e.progress_id = std::move(progress_id);
  return e;
}

std::vector<std::string> messages(const std::vector<SchedulerJournalEntry>& journal) {
  std::vector<std::string> out;
  for (const auto& e : journal) out.push_back(e.message);
  return out;
}

TEST(RecentReadings, NewestFirstAndAtMostTwenty) {
  std::vector<Reading> list;
  for (int i = 0; i < 21; ++i) add_recent_reading(list, reading(i));
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front().timestamp, at(20));
  EXPECT_EQ(list.back().timestamp, at(1));  // the oldest, at(0), went
}

TEST(Journal, ProgressIdsReplaceInPlaceAndRepeatsOfTheNewestAreDiscarded) {
  // Newest first, with "p1" on the last entry: a replacement there cannot be mistaken for an
  // insertion at the front.
  const std::vector<SchedulerJournalEntry> start = {entry("c", at(3), "p3"), entry("b", at(2)), entry("a", at(1), "p1")};
  struct Case {
    const char* what;
    SchedulerJournalEntry added;
    bool kept;
    std::vector<std::string> after;
  };
  // The cases near at(3) change one part of the newest entry at a time: time and text must both
  // match for a repeat, and an unknown progress id does not save it. The last case equals the
  // second entry in time and text and is still added, so the comparison stops at the newest.
  const std::vector<Case> cases = {
      {"same progress id further down: replaced in place", entry("a2", at(9), "p1"), true, {"c", "b", "a2"}},
      {"no progress id, newest's time and text: discarded", entry("c", at(3)), false, {"c", "b", "a"}},
      {"unknown progress id, newest's time and text: discarded", entry("c", at(3), "p9"), false, {"c", "b", "a"}},
      {"same text, other time: added", entry("c", at(4)), true, {"c", "c", "b", "a"}},
      {"same text, one nanosecond later: added", entry("c", at(3, 1)), true, {"c", "c", "b", "a"}},
      {"newest's time, other text: added", entry("d", at(3)), true, {"d", "c", "b", "a"}},
      {"text of an older one: added", entry("b", at(2)), true, {"b", "c", "b", "a"}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so no case sees what an earlier one added.
    auto journal = start;
    EXPECT_EQ(add_journal_entry(journal, c.added), c.kept) << c.what;
    EXPECT_EQ(messages(journal), c.after) << c.what;
  }
  auto replaced = start;
  ASSERT_TRUE(add_journal_entry(replaced, entry("a2", at(9), "p1")));
  EXPECT_EQ(replaced[2], entry("a2", at(9), "p1"));  // every field, not just the text
}

TEST(Journal, The501stEntryPushesTheLastOut) {
  std::vector<SchedulerJournalEntry> journal;
  // Every text and time is different, so the repeat rule discards nothing and the cap alone
  // decides the size: numbers 0 to 500 go in, 500 to 1 remain.
  for (int i = 0; i < 501; ++i) ASSERT_TRUE(add_journal_entry(journal, entry(std::to_string(i), at(i))));
  ASSERT_EQ(journal.size(), 500u);
  EXPECT_EQ(journal.front().message, "500");
  EXPECT_EQ(journal.back().message, "1");
}

// ---- the listener against the fake server ------------------------------------

std::string reading_message(std::string_view device, std::string_view time) {
  // The arguments are spliced into the JSON unescaped, here and in the builders below, so they
  // must hold no quotes or backslashes.
  return R"({"type":"new_reading","data":{"device_id":")" + std::string(device) + R"(","timestamp":")" +
         std::string(time) + R"(","data_type":"hourly","values":[],"status":"ok"}})";
}
std::string notification(std::string_view text) {
  return R"({"type":"notification","data":{"level":"info","message":")" + std::string(text) + R"("}})";
}
// The timestamp is fixed, so two of these in a row with the same text would be a repeat and the
// journal would keep one; vary the text when two entries are needed.
std::string scheduler_log(std::string_view text) {
  return R"({"type":"scheduler_log","data":{"timestamp":"2025-03-01T10:00:00Z","rule_id":"5c000000-0000-4000-8000-000000000001",)"
         R"("message":")" + std::string(text) + R"(","level":"error"}})";
}
std::string status_message(std::string_view device, int hourly) {
  return R"({"type":"reading_status_updated","data":{"device_id":")" + std::string(device) +
         R"(","status":{"device_id":")" + std::string(device) + R"(","hourly_count":)" + std::to_string(hourly) +
         R"(,"hourly_expected":24,"daily_count":0,"daily_expected":0,"monthly_count":0,"error_count":0}}})";
}
// A well-formed frame of a kind that changes none of the four signals. It shows that such a frame
// is neither counted as a change nor logged as a parse error.
const std::string kPollProgress =
    std::string(R"({"type":"poll_progress","data":{"device_id":")") + std::string(kDev1) +
    R"(","session_id":"0f8fad5b-d9cb-469f-a165-70867728950e","event":{"kind":"log_line","payload":"x"}}})";

// Each test gets its own server, loop and signals. The listeners write to the signals and bump
// changes_ through the hook, so tests wait for a count of changes instead of sleeping.
class ListenerTest : public lumbra2::testing::ReactiveTest {
 protected:
  // The wait option given to every listener. It is short so that reconnecting is quick, and the
  // quiet windows below are multiples of it.
  static constexpr milliseconds kWait{100};
  // Upper limit of a wait. A wait ends as soon as its condition holds, so only a failing test
  // spends the full five seconds.
  static constexpr milliseconds kBound{5000};

  void SetUp() override {
    ReactiveTest::SetUp();  // clears the registered window: the loop comes after it
    loop_.emplace();
    // Port 0 lets the system pick a free port, so the base URL can be read only after the start.
    ASSERT_TRUE(server_.start({.port = 0, .tokens = {"test-token", kOddToken}, .devices = std::nullopt, .seed_file = std::nullopt}));
    base_ = server_.base_url();
  }
  void TearDown() override {
    // The listener goes first, while the loop and the signals it empties on stopping still exist;
    // the base class comes last, the reverse of SetUp.
    stop_ws_listener();
    loop_.reset();
    ReactiveTest::TearDown();
  }

  // The hook captures this fixture, so the listener must not outlive it; TearDown sees to that.
  // The ids are dereferenced without a check and have to be valid UUIDs.
  void start(std::vector<std::string_view> ids, std::optional<std::string> token = "test-token",
             api::WsOptions ws = {}) {
    auto api = api::ApiClient::new_(base_);
    api.set_token(std::move(token));
    std::vector<Uuid> uuids;
    for (auto id : ids) uuids.push_back(*Uuid::parse(id));
    start_ws_listener(api, std::move(uuids), readings_, devices_, journal_, statuses_,
                      ListenerOptions{.wait = kWait, .ws = ws, .after_change = [this] { ++changes_; }});
  }
  // Shares the signals and the counter with start(), so a prepared listener that acted too early
  // would show up in changes_.
  PreparedListener prepare(std::vector<std::string_view> ids) {
    auto api = api::ApiClient::new_(base_);
    api.set_token("test-token");
    std::vector<Uuid> uuids;
    for (auto id : ids) uuids.push_back(*Uuid::parse(id));
    return prepare_ws_listener(api, std::move(uuids), readings_, devices_, journal_, statuses_,
                               ListenerOptions{.wait = kWait, .ws = {}, .after_change = [this] { ++changes_; }});
  }
  // Stops at n or more, so it cannot show that no further change follows; tests that care check
  // the exact state afterwards.
  bool changes(int n) { return loop_->run_until([&] { return changes_ >= n; }, kBound); }
  std::size_t count_log(std::string_view part) {
    const auto log = server_.ws_log();
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  // Counts over the whole log since the server started, not from this call: waiting for two opens
  // means two in total, and entries already there count.
  bool wait_log(std::string_view part, std::size_t n) {
    return server_.wait_ws_log(
        [&](const auto& log) {
          return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
                   return l.find(part) != std::string::npos;
                 })) >= n;
        },
        kBound);
  }

  // Space, ampersand, hash and plus, then one letter of two UTF-8 bytes: characters that would be
  // misread in a query string if sent as they are.
  const std::string kOddToken = "a b&c#d+\xC3\xA9";
  FakeServer server_;
  std::string base_;
  std::optional<testing::UiLoop> loop_;
  // Counts the hook calls of every listener in the test, a replaced or merely prepared one
  // included.
  int changes_ = 0;
  RecentReadingsSignal readings_ = use_signal(std::vector<Reading>{});
  DevicesSignal devices_ = use_signal(SharedValue<std::vector<quorin_common::models::Device>>());
  JournalSignal journal_ = use_signal(std::vector<SchedulerJournalEntry>{});
  ReadingStatusesSignal statuses_ =
      use_signal(std::unordered_map<Uuid, quorin_common::models::DeviceReadingStatus>{});
};

TEST_F(ListenerTest, SubscribesAndAppliesEachKindOfEvent) {
  testing::LogCapture logs;
  // Eight frames, of which poll_progress and the lower-case notification add no change, leaving
  // the six awaited below. Both status frames name the same device, so the second has an entry to
  // replace.
  for (const std::string& m : {reading_message(kDev1, "2025-03-01T10:00:00Z"), scheduler_log("Опрос"),
                               status_message(kDev2, 3), kPollProgress, notification("новое устройство"),
                               status_message(kDev2, 5), notification("Новое устройство: ТВ7"),
                               reading_message(kDev2, "2025-03-01T11:00:00Z")}) {
    testing::ws_queue(base_, m);
  }
  start({kDev1, kDev2});
  // Two readings, one journal entry, two statuses, one device reload.
  ASSERT_TRUE(changes(6));
  ASSERT_EQ(readings_.get_untracked().size(), 2u);
  // The kDev2 reading was queued last, so it stands in front.
  EXPECT_EQ(readings_.get_untracked()[0].device_id.to_string(), kDev2);
  ASSERT_EQ(journal_.get_untracked().size(), 1u);
  EXPECT_EQ(journal_.get_untracked()[0].message, "Опрос");
  EXPECT_EQ(journal_.get_untracked()[0].level, JournalLevel::Error);
  const auto statuses = statuses_.get_untracked();
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses.at(*Uuid::parse(kDev2)).hourly_count, 5u);  // added, then replaced
  // No frame carries devices: the list comes from the reload that the capitalised notification
  // sets off.
  EXPECT_EQ(devices_.get_untracked()->size(), 12u);
  const auto requests = server_.requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) { return r.find(R"("target":"/api/devices")") != std::string::npos; }),
            1);  // the lower-case notification reloads nothing
  // Six applied changes say nothing about what the server has read, so the subscription is awaited
  // on its own before the log is examined.
  ASSERT_TRUE(wait_log(R"("text")", 1));
  const auto log = server_.ws_log();
  // Entry 0 is the open, so the subscription must be the first thing sent. The frame is JSON
  // inside a JSON log line, hence the escaped quotes, and the ids keep the order given to start().
  EXPECT_EQ(log[1], R"({"conn":1,"text":"{\"type\":\"subscribe\",\"data\":{\"device_ids\":[\")" + std::string(kDev1) +
                        R"(\",\")" + std::string(kDev2) + R"(\"]}}"})");
  EXPECT_THAT(logs.lines(), ::testing::Contains("info dravik_quorin: WS live listener подключён"));
  EXPECT_THAT(logs.lines(), ::testing::Contains("info dravik_quorin: Уведомление от сервера: новое устройство"));
  // Every frame read as a message: poll_progress too was dropped, not refused.
  EXPECT_THAT(logs.lines(), ::testing::Not(::testing::Contains(HasSubstr("ошибка парсинга"))));
}

TEST_F(ListenerTest, WithoutDeviceIdsNothingIsSubscribedAndEventsStillApply) {
  testing::ws_queue(base_, scheduler_log("Без подписки"));
  testing::ws_queue(base_, status_message(kDev1, 1));
  start({});
  ASSERT_TRUE(changes(2));
  EXPECT_EQ(journal_.get_untracked().size(), 1u);
  EXPECT_EQ(statuses_.get_untracked().size(), 1u);
  // The server logs what it read before the socket's end.
  stop_ws_listener();
  // Once the close is logged no more text can follow on that socket, so the zero below is final
  // and not merely early.
  ASSERT_TRUE(wait_log(R"("closed":true)", 1));
  EXPECT_EQ(count_log(R"("text")"), 0u);
}

TEST_F(ListenerTest, AfterTheServerClosesItConnectsAgainWithTheSameTokenAndSubscription) {
  testing::LogCapture logs;
  start({kDev1}, kOddToken);
  // Closed only once the subscription is read: a close sent first makes
  // the server drop the frame that crosses it.
  ASSERT_TRUE(wait_log(R"("text")", 1));
  testing::ws_control(base_, "push?kind=close&code=1001&reason=restart");
  ASSERT_TRUE(wait_log(R"("text")", 2));
  const auto log = server_.ws_log();
  std::vector<std::string> opens, texts;
  for (const auto& l : log) {
    // A log line starts with its connection number, as in {"conn":1, so everything before the
    // first comma is cut off to make lines of two connections comparable.
    const auto colon = l.find(',');
    if (l.find(R"("open")") != std::string::npos) opens.push_back(l.substr(colon));
    if (l.find(R"("text")") != std::string::npos) texts.push_back(l.substr(colon));
  }
  ASSERT_GE(opens.size(), 2u);
  EXPECT_EQ(opens[0], opens[1]);
  // Space became %20, & %26, # %23, + %2B, and the two-byte letter %C3%A9.
  EXPECT_THAT(opens[0], HasSubstr("/ws?token=a%20b%26c%23d%2B%C3%A9"));
  EXPECT_EQ(texts[0], texts[1]);
  stop_ws_listener();
  EXPECT_THAT(logs.lines(),
              ::testing::Contains("warn dravik_quorin: WS live listener: соединение потеряно, переподключение..."));
  // The middle of the encoded token must not turn up in any captured line, those about
  // reconnecting included.
  for (const auto& l : logs.lines()) EXPECT_THAT(l, ::testing::Not(HasSubstr("%20b%26"))) << l;
}

TEST_F(ListenerTest, AConnectionFailureIsLoggedAndRetried) {
  testing::LogCapture logs;
  start({kDev1}, std::nullopt);  // "" is refused
  // Refusals leave no trace the test could wait on: a window of ten waits
  // holds at least two attempts.
  loop_->run_for(kWait * 10);
  stop_ws_listener();
  const std::string failure =
      "warn dravik_quorin: WS live listener: ошибка подключения: WS ошибка подключения: The WebSocket handshake was "
      "declined by the remote peer";
  const std::vector<std::string> lines = logs.lines();
  // Whole lines are compared, so level, target and text must all match; the second match is what
  // proves the retry.
  EXPECT_GE(std::count(lines.begin(), lines.end(), failure), 2);
}

TEST_F(ListenerTest, ASilentServerIsLeftAndConnectedAgain) {
  // An idle limit of 400 ms lies far below the 5000 ms bound, which leaves ample time for the
  // second open.
  start({}, "test-token", api::WsOptions{.idle_timeout = milliseconds(400)});
  ASSERT_TRUE(wait_log(R"("open")", 1));
  testing::ws_control(base_, "silent");
  ASSERT_TRUE(wait_log(R"("open")", 2));
}

TEST_F(ListenerTest, ASecondStartEndsTheFirst) {
  testing::ws_queue(base_, reading_message(kDev1, "2025-03-01T10:00:00Z"));
  start({kDev1});
  start({kDev1});
  ASSERT_TRUE(changes(1));
  // Two more waits leave room for a late second change, so the size is checked after things have
  // settled.
  loop_->run_for(kWait * 2);
  EXPECT_EQ(readings_.get_untracked().size(), 1u);
}

TEST_F(ListenerTest, APreparedListenerConnectsButDoesNothingUntilItBegins) {
  testing::LogCapture logs;
  testing::ws_queue(base_, reading_message(kDev1, "2025-03-01T10:00:00Z"));
  auto prepared = prepare({kDev1});
  ASSERT_TRUE(wait_log(R"("open")", 1));
  // The socket is already open, so these 300 ms give the queued reading every chance to be applied
  // too early.
  loop_->run_for(kWait * 3);
  EXPECT_EQ(changes_, 0);
  EXPECT_TRUE(readings_.get_untracked().empty());
  EXPECT_EQ(count_log(R"("text")"), 0u) << "subscribed before it began";
  EXPECT_THAT(logs.lines(), ::testing::Not(::testing::Contains(HasSubstr("WS live listener"))));
  // Held at its gate by now: beginning wakes it.
  std::move(prepared).begin();
  ASSERT_TRUE(changes(1));
  // The reading queued before the beginning was held back, not lost.
  EXPECT_EQ(readings_.get_untracked().size(), 1u);
  ASSERT_TRUE(wait_log(R"("text")", 1));
  EXPECT_THAT(logs.lines(), ::testing::Contains("info dravik_quorin: WS live listener подключён"));
}

TEST_F(ListenerTest, APreparedListenerDroppedUnbegunClosesItsSocketAndLeavesTheRunningOne) {
  start({kDev1});
  ASSERT_TRUE(wait_log(R"("text")", 1));
  {
    auto dropped = prepare({kDev2});
    // Waits for the second connection, so that leaving the scope drops a listener whose socket is
    // really open.
    ASSERT_TRUE(wait_log(R"("open")", 2));
  }
  ASSERT_TRUE(wait_log(R"("closed":true)", 1));
  // The number 2 shows that the closed socket belongs to the dropped listener and not to the
  // running one.
  EXPECT_THAT(server_.ws_log(), ::testing::Contains(R"({"conn":2,"closed":true})"));
  testing::ws_push(base_, reading_message(kDev1, "2025-03-01T10:00:00Z"));
  ASSERT_TRUE(changes(1));
  // The single subscription is the running listener's; the dropped one sent none.
  EXPECT_EQ(count_log(R"("text")"), 1u);
}

TEST_F(ListenerTest, StopEmptiesTheListsClosesTheSocketAndEndsTheListener) {
  start({kDev1});
  ASSERT_TRUE(wait_log(R"("text")", 1));
  testing::ws_push(base_, reading_message(kDev1, "2025-03-01T10:00:00Z"));
  testing::ws_push(base_, scheduler_log("x"));
  ASSERT_TRUE(changes(2));
  stop_ws_listener();
  // The loop does not run between the stop and these checks, so the lists have to be empty by the
  // time the call returns.
  EXPECT_TRUE(readings_.get_untracked().empty());
  EXPECT_TRUE(journal_.get_untracked().empty());
  EXPECT_TRUE(statuses_.get_untracked().empty());
  EXPECT_TRUE(devices_.get_untracked()->empty());
  ASSERT_TRUE(wait_log(R"("closed":true)", 1));
  testing::ws_push(base_, reading_message(kDev1, "2025-03-01T11:00:00Z"));
  loop_->run_for(kWait * 3);
  EXPECT_TRUE(readings_.get_untracked().empty());
  // Still 2: emptying the lists on stopping does not call the hook.
  EXPECT_EQ(changes_, 2);
  // Three waits would have been enough to reconnect, so one open means that the listener has
  // ended.
  EXPECT_EQ(count_log(R"("open")"), 1u);
}

}  // namespace
}  // namespace dravik_quorin
