// dravik-quorin-inspect api: a fresh client on a server runs one operation;
// also the URL join and the Authorization header.
#include <functional>
#include <limits>

#include "dravik_quorin/api/client.hpp"
#include "inspect.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin_inspect {

namespace {

using dravik_quorin::api::ApiClient;
using dravik_quorin::api::ApiResult;
using quorin_common::wire::DateTime;
using quorin_common::wire::Uuid;
namespace papi = quorin_common::protocol::api;

// The lines an operation prints and whether it failed.
struct Printed {
  std::vector<std::string> lines;
  // Makes print return exit status 1; the lines are printed either way.
  bool failed = false;
};

// The result as one line of compact JSON ("ok" without one), or the error's
// display and debug lines.
template <class T>
Printed printed(const ApiResult<T>& r) {
  if (!r) return {{r.error().to_string(), r.error().debug_string()}, true};
  // A void result has no value to dereference, so that branch must be chosen at compile time.
  if constexpr (std::is_void_v<T>) {
    return {{"ok"}};
  } else {
    return {{quorin_common::wire::to_json(*r)}};
  }
}

// The arguments after BASE, read into values; a malformed one is a reason.
class Values {
 public:
  // Keeps a view, not a copy: the arguments must outlive this object. Index 0 is the first
  // argument after BASE.
  explicit Values(std::span<const std::string_view> args) : args_(args) {}

  // Like time and count, this reads args_[i] without a bounds check and relies on api_group having
  // checked the number of arguments against the operation's min_args. On a malformed argument it
  // returns nothing and leaves the reason in error().
  std::optional<Uuid> id(std::size_t i) {
    auto id = Uuid::parse(args_[i]);
    if (!id) return bad(i, "a UUID", id.error());
    return *id;
  }
  std::optional<DateTime> time(std::size_t i) {
    auto t = DateTime::parse(args_[i]);
    if (!t) return bad(i, "an RFC 3339 time", t.error());
    return *t;
  }
  std::optional<std::uint64_t> count(std::size_t i, std::uint64_t max) {
    auto n = support::parse_u64(args_[i]);
    if (!n || *n > max) return bad(i, "a count up to " + std::to_string(max), "");
    return *n;
  }
  // The two optionals mean different things: an empty outer one is a malformed argument, an empty
  // inner one is an argument that was left out, which is allowed.
  std::optional<std::optional<papi::PollDataType>> type(std::size_t i) {
    if (i >= args_.size()) return std::optional<papi::PollDataType>();
    auto t = papi::parse_poll_data_type(args_[i]);
    if (!t) return bad(i, "a data type", "");
    return t;
  }
  bool has(std::size_t i) const { return i < args_.size(); }
  std::string text(std::size_t i) const { return std::string(args_[i]); }
  const std::string& error() const { return error_; }

 private:
  std::nullopt_t bad(std::size_t i, const std::string& what, const std::string& why) {
    // Only the first reason is kept. Operations read several arguments before testing them, so the
    // earliest malformed one is reported. The position counts from 1 after BASE: index 0 is
    // "argument 1".
    if (error_.empty()) {
      error_ = "argument " + std::to_string(i + 1) + " \"" + std::string(args_[i]) + "\" is not " + what;
      if (!why.empty()) error_ += ": " + why;
    }
    return std::nullopt;
  }

  std::span<const std::string_view> args_;
  std::string error_;
};

using Run = std::function<std::optional<Printed>(const ApiClient&, Values&)>;

// The argument limits leave BASE out. run returns nothing when it stopped before making a request,
// either with the reason in Values or after reporting it itself.
struct Op {
  std::string_view name;
  std::size_t min_args;
  std::size_t max_args;
  Run run;
};

// Runs the client's task and formats its outcome; being a template, it serves operations with
// different result types.
template <class Task>
Printed finish(Task task) {
  return printed(run_task(std::move(task)));
}

// Prints one labelled line for each of the two results, so a failure of one does not hide the
// other; either failure makes the whole operation fail.
std::optional<Printed> joint_load(const ApiClient& c, Values& v) {
  auto device = v.id(0);
  auto from = v.time(1);
  auto to = v.time(2);
  auto type = v.type(3);
  if (!device || !from || !to || !type) return std::nullopt;
  auto both = run_task(c.readings_with_overrides(*device, *from, *to, *type));
  Printed p;
  auto add = [&](std::string_view label, const auto& r) {
    p.lines.push_back(std::string(label) + (r ? quorin_common::wire::to_json(*r) : r.error().to_string()));
    p.failed = p.failed || !r;
  };
  add("readings ", both.readings);
  add("overrides ", both.overrides);
  return p;
}

// The table is built on the first call and reused. Each entry's argument limits must match the
// indices its function reads, because Values does not check them.
const std::vector<Op>& ops() {
  static const std::vector<Op> table = {
      {"list_devices", 0, 0, [](const ApiClient& c, Values&) { return finish(c.list_devices()); }},
      {"list_facilities", 0, 0, [](const ApiClient& c, Values&) { return finish(c.list_facilities()); }},
      {"list_schedules", 0, 0, [](const ApiClient& c, Values&) { return finish(c.list_schedules()); }},
      {"update_schedule", 0, 0,
       [](const ApiClient& c, Values&) -> std::optional<Printed> {
         auto schedule = quorin_common::wire::from_json<quorin_common::models::PollSchedule>(read_stdin());
         if (!schedule) {
           // Reported here because the input is not one of the arguments. The error in Values
           // stays empty, so api_group returns 1 without a second message.
           fail("the schedule on stdin: " + schedule.error().to_string());
           return std::nullopt;
         }
         return finish(c.update_schedule(*schedule));
       }},
      {"get_scheduler_config", 0, 0, [](const ApiClient& c, Values&) { return finish(c.get_scheduler_config()); }},
      {"scheduler_control", 1, 1, [](const ApiClient& c, Values& v) { return finish(c.scheduler_control(v.text(0))); }},
      {"get_scheduler_journal", 1, 2,
       [](const ApiClient& c, Values& v) -> std::optional<Printed> {
         // The upper limit makes the narrowing cast below lossless: 4294967295 is accepted,
         // 4294967296 is refused.
         auto limit = v.count(0, std::numeric_limits<std::uint32_t>::max());
         std::optional<DateTime> before;
         // Testing has(1) first keeps time from reading past the arguments and separates a missing
         // time, which is passed on as empty, from a malformed one, which stops the operation.
         if (v.has(1)) {
           before = v.time(1);
           if (!before) return std::nullopt;
         }
         if (!limit) return std::nullopt;
         return finish(c.get_scheduler_journal(static_cast<std::uint32_t>(*limit), before));
       }},
      {"get_recent_readings", 1, 1,
       [](const ApiClient& c, Values& v) -> std::optional<Printed> {
         auto limit = v.count(0, std::numeric_limits<std::uint64_t>::max());
         if (!limit) return std::nullopt;
         return finish(c.get_recent_readings(*limit));
       }},
      {"query_readings", 3, 4,
       [](const ApiClient& c, Values& v) -> std::optional<Printed> {
         auto device = v.id(0);
         auto from = v.time(1);
         auto to = v.time(2);
         auto type = v.type(3);
         // !type is true only for a malformed type; one left out passes and goes on as an empty
         // inner optional.
         if (!device || !from || !to || !type) return std::nullopt;
         return finish(c.query_readings(*device, *from, *to, *type));
       }},
      {"list_reading_overrides", 3, 3,
       [](const ApiClient& c, Values& v) -> std::optional<Printed> {
         auto device = v.id(0);
         auto from = v.time(1);
         auto to = v.time(2);
         if (!device || !from || !to) return std::nullopt;
         return finish(c.list_reading_overrides(*device, *from, *to));
       }},
      {"get_poll_config", 0, 0, [](const ApiClient& c, Values&) { return finish(c.get_poll_config()); }},
      {"list_roles", 0, 0, [](const ApiClient& c, Values&) { return finish(c.list_roles()); }},
      {"list_users", 0, 0, [](const ApiClient& c, Values&) { return finish(c.list_users()); }},
      {"me", 0, 0, [](const ApiClient& c, Values&) { return finish(c.me()); }},
      {"readings_with_overrides", 3, 4, joint_load},
  };
  return table;
}

int print(const Printed& p) {
  for (const std::string& line : p.lines) out(line);
  return p.failed ? 1 : 0;
}

}  // namespace

// Takes the subcommand from the first argument and splits the rest into positionals and the
// --token option. url and auth-header are handled directly; any other name is looked up in ops(),
// where the first positional is BASE.
int api_group(Args args) {
  if (args.empty()) return usage_error("api");
  const std::string_view sub = args[0];
  std::string error;
  auto split = split_args(args.subspan(1), {"--token"}, {}, error);
  if (!split) return usage_error("api", error);
  const auto& pos = split->positional;
  auto client_with_token = [&](std::string base) {
    ApiClient client = ApiClient::new_(std::move(base));
    if (auto token = split->value("--token")) client.set_token(std::string(*token));
    return client;
  };

  if (sub == "url") {
    // --token is refused here, since this subcommand builds its client without one.
    if (pos.size() != 2 || !split->options.empty()) return usage_error("api");
    out(ApiClient::new_(std::string(pos[0])).url(pos[1]));
    return 0;
  }
  if (sub == "auth-header") {
    if (!pos.empty()) return usage_error("api");
    auto header = client_with_token("").auth_header();
    // The error is wrapped in a result again so that printed formats it like any operation's error
    // and print returns 1.
    if (!header) return print(printed(ApiResult<std::string>(std::unexpected(header.error()))));
    out(*header);
    return 0;
  }
  for (const Op& op : ops()) {
    if (op.name != sub) continue;
    // The empty test must come first: size() is unsigned, so 0 - 1 would wrap to a huge count.
    // With limits 1 and 2, pos must hold two or three entries, BASE included.
    if (pos.empty() || pos.size() - 1 < op.min_args || pos.size() - 1 > op.max_args) return usage_error("api");
    const ApiClient client = client_with_token(std::string(pos[0]));
    // The span points into split's positionals, which live until this function returns.
    Values values(std::span<const std::string_view>(pos).subspan(1));
    auto result = op.run(client, values);
    // An empty error means the operation has already reported its failure, so only the status is
    // left to return.
    if (!result) return values.error().empty() ? 1 : fail(values.error());
    return print(*result);
  }
  return usage_error("api", "unknown operation " + std::string(sub));
}

}  // namespace dravik_quorin_inspect
