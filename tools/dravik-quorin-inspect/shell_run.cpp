// dravik-quorin-inspect shell run: the client started as the program does,
// headless, then driven by steps read from stdin: log-in, account and
// navigation operations, signal writes, waits on what the background tasks
// and the server do, and the state printed. Every step is a row of one
// table (name, arity, how its `@N` words read, what it does), so that new
// steps and options join without touching the others.
#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shell_run.hpp"

#include "client_loop.hpp"
#include "dravik_quorin/components/header.hpp"
#include "dravik_quorin/components/sidebar.hpp"
#include "dravik_quorin/components/stat_card.hpp"
#include "dravik_quorin/components/status_bar.hpp"
#include "dravik_quorin/pages/login/login_page.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "dravik_quorin/app/start.hpp"
#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/auth/session_ops.hpp"
#include "dravik_quorin/config/settings.hpp"
#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/pages/login/auth_flow.hpp"
#include "inspect.hpp"
#include "shell_ui.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/input/key_mapping.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/debug_text.hpp"
#include "support/log.hpp"
#include "support/utf8.hpp"
#include "text_measurer.hpp"

namespace dravik_quorin_inspect {

namespace {

namespace ctx = dravik_quorin::context;
namespace auth = dravik_quorin::auth;
namespace config = dravik_quorin::config;
namespace wire = quorin_common::wire;
using lumbra2::signal::RwSignal;
using std::chrono::milliseconds;

// The text after the first `n` words of `line`, leading blanks skipped.
std::string_view after_words(std::string_view line, std::size_t n) {
  // The blanks before a word are skipped first, then the word itself, n times over. With n = 1,
  // "set lang x" gives "lang x", and with n = 2 it gives "x". A line with fewer words ends at its
  // own length, which substr accepts, so the result is empty. Quotes mean nothing here: a quoted
  // text with a blank counts as two words. The result is a view into the line and must not outlive
  // it.
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  for (std::size_t w = 0; w < n; ++w) {
    blanks();
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  blanks();
  return line.substr(i);
}

// --- values as `show` prints them and `set` reads them ------------------------

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
// Inner names the type held behind the shared pointer, so that value_from_json can read the held
// value first and wrap it afterwards.
template <class T>
struct IsShared<lumbra2::signal::SharedValue<T>> : std::true_type {
  using Inner = T;
};
template <class T>
concept Sized = requires(const T& v) { v.size(); };
// True when a Serde for T can be called. For vectors and optionals this alone says too little,
// which is why WireTrait below unwraps them.
template <class T>
concept HasSerde = requires(wire::JsonReader& r, T& v) { wire::Serde<T>::read(r, v); };
// The generic list and optional readers exist for any element: look inside.
template <class T>
struct WireTrait : std::bool_constant<HasSerde<T>> {};
// Inherits the answer of the element, so nesting unwinds step by step: a vector of optionals of T
// is readable exactly when T itself has a Serde.
template <class T>
struct WireTrait<std::vector<T>> : WireTrait<T> {};
template <class T>
struct WireTrait<std::optional<T>> : WireTrait<T> {};
template <class T>
concept Wire = WireTrait<T>::value;

// Turns a signal's value into one line of text. The order of the branches matters: a string has a
// size and would otherwise print as its length, and bool is an integral type and would print as 1
// or 0. An optional recurses into its value, so an optional string comes out quoted while an
// absent one is a bare none.
template <class T>
std::string value_text(const T& v) {
  if constexpr (std::same_as<T, std::string>) {
    return support::debug_quote(v);
  } else if constexpr (std::same_as<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(v);
  } else if constexpr (std::same_as<T, wire::Uuid>) {
    return v.to_string();
  } else if constexpr (std::same_as<T, dravik_quorin::i18n::Lang>) {
    return std::string(dravik_quorin::i18n::debug_name(v));
  } else if constexpr (IsOptional<T>::value) {
    return v ? value_text(*v) : "none";
  } else if constexpr (IsShared<T>::value) {
    // Shared values print the size of what they hold, in the same way as plain lists, so the two
    // kinds look alike in the output.
    return std::to_string(v->size());
  } else if constexpr (!Sized<T>) {
    // What has no size and matched nothing above is treated as one record and written as JSON. A
    // new signal type without size() therefore needs a JSON writer, or this template fails to
    // compile.
    return wire::to_json(v);
  } else {
    // Lists and maps: their length.
    return std::to_string(v.size());
  }
}

// The reverse of value_text for the types that can be written. The error side holds text that the
// set step prints after the field's name. Its branches must agree with settable(), which decides
// whether a field offers writing in the first place.
template <class T>
std::expected<T, std::string> value_from_json(std::string_view json) {
  if constexpr (std::same_as<T, dravik_quorin::i18n::Lang>) {
    // A language arrives as a JSON string holding its code, so the JSON is decoded first and the
    // code is then parsed by the language module, whose error is passed on.
    auto code = wire::from_json<std::string>(json);
    if (!code) return std::unexpected(code.error().to_string());
    return dravik_quorin::i18n::parse_lang_code(*code);
  } else if constexpr (IsShared<T>::value) {
    // The plain inner value is parsed first and only then moved into a shared one, so bad JSON
    // returns before a shared value is made.
    auto list = value_from_json<typename IsShared<T>::Inner>(json);
    if (!list) return std::unexpected(list.error());
    return T(std::move(*list));
  } else if constexpr (Wire<T>) {
    auto v = wire::from_json<T>(json);
    if (!v) return std::unexpected(v.error().to_string());
    return std::move(*v);
  } else {
    // Reached for types without a reader. It keeps the template valid for each type a signal may
    // hold; signal_field does not install a writer for these.
    return std::unexpected(std::string("cannot be set"));
  }
}

// Decides at compile time whether signal_field gives a field a writer. For a shared value the held
// type must be readable from JSON, since value_from_json parses that one.
template <class T>
constexpr bool settable() {
  if constexpr (IsShared<T>::value) return Wire<typename IsShared<T>::Inner>;
  else return std::same_as<T, dravik_quorin::i18n::Lang> || Wire<T>;
}

// One name of `show`, and of `set` when it can be written.
struct Field {
  // A view, not a copy: the name must outlive the table, which string literals do.
  std::string_view name;
  std::function<void(const Run&)> show;
  // Left empty for a field that can only be shown; the set step tests for that before calling.
  // When present, it returns nothing on success and the error text on failure, and the signal
  // keeps its old value on failure.
  std::function<std::optional<std::string>(const Run&, std::string_view json)> set;
};

// Makes the table row for one signal of the application context. The lambdas keep the pointer to
// the member rather than a signal, so the one static table serves whichever Run is passed in.
// Reads are untracked because a step is not a reactive computation and must not subscribe to what
// it prints.
template <class T>
Field signal_field(std::string_view name, ctx::Signal<T> ctx::AppCtx::*member) {
  Field f{name, [name, member](const Run& run) {
            run.print(std::string(name) + " " + value_text((run.app.*member).get_untracked()));
          },
          {}};
  // Checked with if constexpr so that the writer is not even compiled for types that cannot be
  // read. Their set stays empty and the step answers "cannot be set".
  if constexpr (settable<T>()) {
    f.set = [member](const Run& run, std::string_view json) -> std::optional<std::string> {
      auto v = value_from_json<T>(json);
      if (!v) return v.error();
      (run.app.*member).set(std::move(*v));
      return std::nullopt;
    };
  }
  return f;
}

// A saved id as `@N` or `@N.M`; an id no saved one has, quoted.
template <class Member>
Field saved_id_field(std::string_view name, Member member) {
  // Works on signals that hold an optional id. Ids are printed as references into the saved
  // servers, so that scripts and expected output need not contain generated ids; saved_ref_name
  // turns an id into a reference and saved_ref turns it back.
  return Field{name,
               [name, member](const Run& run) {
                 const auto id = (run.app.*member).get_untracked();
                 std::string text = "none";
                 if (id) {
                   // The lock covers just the lookup and is released at the end of this block,
                   // before anything is printed.
                   auto guard = run.app.settings->lock();
                   text = saved_ref_name(*guard, *id).value_or(support::debug_quote(*id));
                 }
                 run.print(std::string(name) + " " + text);
               },
               // `@N`/`@N.M`, or the id as JSON (null for none).
               [member](const Run& run, std::string_view json) -> std::optional<std::string> {
                 std::optional<std::string> id;
                 // A word beginning with @ cannot be valid JSON, so the first character is enough
                 // to tell the two forms apart.
                 if (json.starts_with('@')) {
                   std::string error;
                   // The guard ends with this branch, before the signal is written below. Whatever
                   // reacts to that write can then take the settings lock itself without meeting
                   // one held here.
                   auto guard = run.app.settings->lock();
                   auto ref = saved_ref(*guard, json, error);
                   if (!ref) return error;
                   // With `@N.M` the account's id is taken, with a bare `@N` the server's.
                   id = ref->account ? ref->account->id : ref->server->id;
                 } else {
                   auto v = value_from_json<std::optional<std::string>>(json);
                   if (!v) return v.error();
                   id = std::move(*v);
                 }
                 (run.app.*member).set(std::move(id));
                 return std::nullopt;
               }};
}

// A text shown below its name, ending in a line feed.
void print_block(const Run& run, std::string_view name, std::string text) {
  run.print(std::string(name));
  // Removes a single line feed at most, so a text that ends in an empty line still shows it. The
  // empty check comes first because back() on an empty string is undefined.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  run.print(std::move(text));
}

// `PAGE "LABEL" U+XXXX I ENTITY|-`
std::string crumb_line(const ctx::BreadcrumbCrumb& c) {
  // Shared by the breadcrumbs field and the trail step, so a crumb reads the same in both outputs.
  // A crumb without an entity ends in "-", which keeps the number of columns constant.
  return c.page + " " + support::debug_quote(c.label) + " " + code_point(c.icon) + " " +
         std::to_string(c.sidebar_index) + " " + (c.entity ? c.entity->to_string() : "-");
}

const std::vector<Field>& fields() {
  using A = ctx::AppCtx;
  // Built on the first call and kept for the life of the process, so the pointers field_named
  // hands out stay valid. Signals with a plain value go through signal_field; rows written by hand
  // are for values that need a lock, a layout of their own or that must not be printed in full.
  static const std::vector<Field> table = {
      {"router",
       [](const Run& run) {
         // The router is shared and has its own mutex. The lock is held across both reads, so the
         // path and the history length belong to the same moment.
         std::lock_guard lock(run.app.router->mutex);
         const auto& r = run.app.router->router;
         run.print("router " + support::debug_quote(r.current_path()) + " " + std::to_string(r.history().size()));
       },
       {}},
      {"settings", [](const Run& run) { print_block(run, "settings", config::to_file_text(*run.app.settings->lock())); },
       {}},
      {"tile_cache",
       [](const Run& run) { run.print("tile_cache " + support::debug_quote(run.app.tile_cache->folder().string())); },
       {}},
      signal_field("sidebar_index", &A::sidebar_index),
      signal_field("current_page", &A::current_page),
      signal_field("selected_device", &A::selected_device),
      signal_field("selected_facility", &A::selected_facility),
      {"breadcrumbs",
       [](const Run& run) {
         // The list is copied out of the signal first, so the count in the heading matches the
         // lines that follow.
         const auto crumbs = run.app.breadcrumbs.get_untracked();
         run.print("breadcrumbs " + std::to_string(crumbs.size()));
         for (const auto& c : crumbs) run.print("  " + crumb_line(c));
       },
       {}},
      signal_field("devices", &A::devices),
      signal_field("recent_readings", &A::recent_readings),
      signal_field("schedules", &A::schedules),
      {"theme_css", [](const Run& run) { print_block(run, "theme_css", run.app.theme_css.get_untracked()); },
       [](const Run& run, std::string_view json) -> std::optional<std::string> {
         auto v = value_from_json<std::string>(json);
         if (!v) return v.error();
         run.app.theme_css.set(std::move(*v));
         return std::nullopt;
       }},
      signal_field("is_dark", &A::is_dark),
      signal_field("lang", &A::lang),
      signal_field("search_query", &A::search_query),
      signal_field("facilities", &A::facilities),
      signal_field("show_add_device", &A::show_add_device),
      signal_field("show_add_facility", &A::show_add_facility),
      {"scheduler_config",
       [](const Run& run) {
         // A configuration equal to the one the run keeps as first_config prints as "default"
         // instead of its id, which keeps the output the same from run to run when the id is
         // generated.
         const auto now = run.app.scheduler_config.get_untracked();
         run.print("scheduler_config " + (now == run.first_config ? std::string("default") : now.id.to_string()));
       },
       signal_field("scheduler_config", &A::scheduler_config).set},
      signal_field("server_online", &A::server_online),
      signal_field("custom_theme", &A::custom_theme),
      signal_field("zss_overrides", &A::zss_overrides),
      signal_field("saved_themes", &A::saved_themes),
      signal_field("active_theme_id", &A::active_theme_id),
      signal_field("device_filters", &A::device_filters),
      signal_field("devices_view_mode", &A::devices_view_mode),
      signal_field("facilities_view_mode", &A::facilities_view_mode),
      saved_id_field("active_server_id", &A::active_server_id),
      saved_id_field("active_account_id", &A::active_account_id),
      signal_field("scheduler_state", &A::scheduler_state),
      signal_field("scheduler_journal", &A::scheduler_journal),
      signal_field("traffic", &A::traffic),
      signal_field("scheduler_panel_open", &A::scheduler_panel_open),
      signal_field("reading_statuses", &A::reading_statuses),
      signal_field("logo_variant", &A::logo_variant),
      // The authentication context and the client.
      {"session",
       [](const Run& run) {
         const auto s = run.auth.session.get_untracked();
         // The name is quoted while the absent case is not, so a user who is called none can be
         // told from no session.
         run.print("session " + (s ? support::debug_quote(s->user.username) : std::string("none")));
       },
       {}},
      {"expires_at",
       [](const Run& run) {
         const auto s = run.auth.session.get_untracked();
         run.print("expires_at " + (s ? s->expires_at.to_rfc3339() : std::string("none")));
       },
       {}},
      {"error", [](const Run& run) { run.print("error " + value_text(run.auth.error.get_untracked())); }, {}},
      {"loading", [](const Run& run) { run.print("loading " + value_text(run.auth.loading.get_untracked())); }, {}},
      // Tokens are never shown, only whether one is held.
      {"token", [](const Run& run) { run.print(std::string("token ") + (run.auth.api.token() ? "set" : "none")); }, {}},
      {"saved_token",
       [](const Run& run) {
         // The guard must live until the line is printed: the active account is reached through a
         // pointer into the locked settings.
         auto guard = run.app.settings->lock();
         const auto active = guard->active_account();
         run.print(std::string("saved_token ") + (active && active->second->auth_token ? "set" : "none"));
       },
       {}},
      {"base_url", [](const Run& run) { run.print("base_url " + support::debug_quote(run.auth.api.base_url())); }, {}},
  };
  return table;
}

// A linear search by exact name, null when there is none. The pointer leads into the static table
// and needs no freeing.
const Field* field_named(std::string_view name) {
  for (const Field& f : fields())
    if (f.name == name) return &f;
  return nullptr;
}

// --- the steps ------------------------------------------------------------------

StepResult log_in(Run& run, const Step& s) {
  // Serves both login and register. The table fixes their argument counts at 3 and 4, so the count
  // alone tells them apart. The server is last in both forms and is read with back().
  const bool registration = s.args.size() == 4;
  run.username.set(s.args[0]);
  run.password.set(s.args[1]);
  // Cleared for a plain log-in, so that the display name of an earlier register step does not
  // linger in the entry.
  run.display_name.set(registration ? s.args[2] : std::string());
  run.server.set(s.args.back());
  dravik_quorin::pages::login::do_auth(run.auth, run.app.settings, run.username, run.password, run.display_name,
                                       run.server, registration);
  // The password lives in the page's entry only while it is submitted.
  run.password.set(std::string());
  return true;
}

StepResult log_out(Run& run, const Step&) {
  auth::log_out(run.app, run.auth);
  return true;
}

StepResult choose(Run& run, const Step& s) {
  auth::choose_account(run.app, run.auth, s.args[0]);
  return true;
}

// Puts a session in place without asking the server, for steps that need a signed-in user with
// chosen permissions. The permissions are all parsed before anything is changed, so an unknown one
// leaves the current session as it was.
StepResult session(Run& run, const Step& s) {
  quorin_common::protocol::auth::UserInfo user;
  user.username = s.args[0];
  for (std::size_t i = 1; i < s.args.size(); ++i) {
    auto code = quorin_common::models::parse_permission(s.args[i]);
    if (!code) return std::unexpected(code.error().to_string());
    user.permissions.push_back(*code);
  }
  // The generation is advanced before the new session is written, so the session belongs to the
  // new generation. The token the client already holds is kept in it, or an empty one when it
  // holds none.
  run.auth.advance_generation();
  run.auth.session.set(auth::revalidated_session(run.auth.api.token().value_or(""), std::move(user)));
  return true;
}

StepResult set(Run& run, const Step& s) {
  const Field* f = field_named(s.args[0]);
  if (!f) return std::unexpected("unknown field " + s.args[0]);
  if (!f->set) return std::unexpected(s.args[0] + " cannot be set");
  // The JSON is taken from the raw text of the line rather than from the split words, because
  // splitting would lose its quotes and blanks. For "set search_query "a b"" the tail starts at
  // search_query, and skipping one word leaves "a b" with its quotes.
  if (auto bad = f->set(run, after_words(s.tail, 1))) return std::unexpected(s.args[0] + ": " + *bad);
  return true;
}

StepResult nav(Run& run, const Step& s) {
  auto index = count_of(s.args[1]);
  if (!index) return std::unexpected(index.error());
  run.app.navigate_to_page(s.args[0], *index);
  return true;
}

StepResult side(Run& run, const Step& s) {
  auto index = count_of(s.args[1]);
  if (!index) return std::unexpected(index.error());
  run.app.navigate_with_sidebar(s.args[0], *index);
  return true;
}

StepResult crumb(Run& run, const Step& s) {
  auto n = count_of(s.args[0]);
  if (!n) return std::unexpected(n.error());
  const auto crumbs = run.app.breadcrumbs.get_untracked();
  // Entries are counted from 1, so with three crumbs the valid numbers are 1 to 3 and "crumb 1"
  // takes crumbs[0]. Zero is refused before the subtraction below, where the unsigned value would
  // wrap around.
  if (*n == 0 || *n > crumbs.size()) return std::unexpected("no history entry " + s.args[0]);
  // The crumb comes from the local copy, so the reference stays valid even when navigating changes
  // the history.
  run.app.navigate_crumb(crumbs[*n - 1]);
  return true;
}

StepResult readings(Run& run, const Step& s) {
  auto id = wire::Uuid::parse(s.args[0]);
  if (!id) return std::unexpected(id.error());
  run.app.navigate_to_readings_for_device(*id, s.args[1]);
  return true;
}

StepResult clear_history(Run& run, const Step&) {
  run.app.clear_history();
  return true;
}

// What `wait` can wait for; `log` takes the text first.
struct Condition {
  std::string_view name;
  // A plain function pointer, which keeps the table constexpr; these lambdas therefore cannot
  // capture and get the run as an argument.
  bool (*holds)(const Run&);
};

constexpr Condition kConditions[] = {
    {"session", [](const Run& r) { return r.auth.session.get_untracked().has_value(); }},
    {"no-session", [](const Run& r) { return !r.auth.session.get_untracked().has_value(); }},
    {"online", [](const Run& r) { return r.app.server_online.get_untracked() == true; }},
    {"offline", [](const Run& r) { return r.app.server_online.get_untracked() == false; }},
};

// Runs the loop until a condition holds or the bound passes. A timeout is no malformed step: it
// prints its own line and returns false, which run_steps turns into exit code 1 without a further
// message. Errors in the words themselves go back as text.
StepResult wait(Run& run, const Step& s) {
  std::function<bool()> holds;
  std::expected<milliseconds, std::string> bound;
  if (s.args[0] == "log") {
    // The table allows 1 to 3 words for all forms of wait, so the narrower count of each form is
    // checked here. The optional bound is the third word for log and the second for the others.
    if (s.args.size() < 2 || s.args.size() > 3) return std::unexpected("wait log TEXT [MS]");
    // The text is copied into the closure. RunLog::find moves its search position on a match, so
    // this condition must not be called again after it has held, or it would look for a further
    // line.
    holds = [&run, text = s.args[1]] { return run.log.find(text); };
    bound = bound_of(s.args, 2);
  } else {
    for (const Condition& c : kConditions) {
      // The condition is captured by copy, since the loop variable is gone by the time the loop
      // calls the closure.
      if (c.name == s.args[0]) holds = [&run, c] { return c.holds(run); };
    }
    if (!holds) return std::unexpected("unknown condition " + s.args[0]);
    if (s.args.size() > 2) return std::unexpected("wait " + s.args[0] + " [MS]");
    bound = bound_of(s.args, 1);
  }
  if (!bound) return std::unexpected(bound.error());
  if (run.loop.run_until(holds, *bound)) {
    run.print("ok");
    return true;
  }
  // The tail repeats the step's words as typed, so the output tells which wait ran out, for
  // example "timeout session 500".
  run.print("timeout " + std::string(s.tail));
  return false;
}

StepResult pause(Run& run, const Step& s) {
  auto n = count_of(s.args[0]);
  if (!n) return std::unexpected(n.error());
  run.loop.run_for(milliseconds(*n));
  return true;
}

StepResult perm(Run& run, const Step& s) {
  std::vector<quorin_common::models::Permission> codes;
  for (const std::string& word : s.args) {
    auto code = quorin_common::models::parse_permission(word);
    if (!code) return std::unexpected(code.error().to_string());
    codes.push_back(*code);
  }
  // A single code is asked through has_permission and other counts through has_any_permission, so
  // both calls of the context can be exercised. Several codes mean any of them, not all of them.
  const bool held = codes.size() == 1 ? run.auth.has_permission(codes[0]) : run.auth.has_any_permission(codes);
  run.print(held ? "true" : "false");
  return true;
}

// The colour the window shows at (X, Y), read back from the frame drawn
// now: `pixel X Y #RRGGBB`.
StepResult pixel(Run& run, const Step& s) {
  auto x = count_of(s.args[0]);
  if (!x) return std::unexpected(x.error());
  auto y = count_of(s.args[1]);
  if (!y) return std::unexpected(y.error());
  auto& handler = run.loop.handler();
  // A frame is drawn at this point so that the colour reflects the signals as they stand after the
  // previous steps, not an older picture.
  handler.render_main_frame();
  if (!handler.gpu || !handler.gpu->surface) return std::unexpected("no frame was drawn");
  auto frame = handler.gpu->surface->get_current_texture();
  if (!frame) return std::unexpected("no frame was drawn");
  const std::size_t w = handler.gpu->config.width;
  const std::size_t h = handler.gpu->config.height;
  // Checked against the configured surface size before the offset is computed, since the pointer
  // below is not checked again. Valid coordinates run from 0 to one less than the width or height.
  if (*x >= w || *y >= h) {
    return std::unexpected("pixel " + s.args[0] + "," + s.args[1] + " lies outside the window " + std::to_string(w) +
                           "x" + std::to_string(h));
  }
  const std::vector<std::uint8_t> rgba = handler.gpu->device->read_texture(*frame->texture);
  // Four bytes for a pixel and rows without padding: in a window 1280 wide, pixel (2, 1) starts at
  // byte (1 * 1280 + 2) * 4 = 5128. The fourth byte, alpha, is not printed.
  const std::uint8_t* p = rgba.data() + (*y * w + *x) * 4;
  // Exactly enough for "#", six hexadecimal digits and the closing zero.
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02X%02X%02X", p[0], p[1], p[2]);
  run.print("pixel " + s.args[0] + " " + s.args[1] + " " + colour);
  return true;
}

namespace win = lumbra2::window;

// Each character as the text a key typed.
StepResult type(Run& run, const Step& s) {
  const std::string& text = s.args[0];
  for (std::size_t i = 0; i < text.size();) {
    // Cuts at UTF-8 boundaries rather than bytes, so a character of several bytes arrives as one
    // input with its whole text. Only the text is filled in; a widget that looks at key codes
    // needs the key step instead.
    const std::size_t next = support::utf8::next_boundary(text, i);
    win::KeyboardInput k;
    k.text = text.substr(i, next - i);
    run.loop.send(k);
    i = next;
  }
  return true;
}

// `[MOD+]...NAME`: the modifiers (shift, ctrl, alt, super) are held around
// the key.
StepResult key(Run& run, const Step& s) {
  std::string_view name = s.args[0];
  lumbra2::input::Modifiers held;
  // Takes one modifier from the front for each "+" and leaves the key's own name at the end:
  // "ctrl+shift+X" sets ctrl, then shift, and keeps "X". An unknown modifier or key returns before
  // anything is sent, so no modifier is left held by a failed step.
  for (std::size_t plus; (plus = name.find('+')) != std::string_view::npos; name.remove_prefix(plus + 1)) {
    const std::string_view mod = name.substr(0, plus);
    if (mod == "shift") held.shift = true;
    else if (mod == "ctrl") held.ctrl = true;
    else if (mod == "alt") held.alt = true;
    else if (mod == "super") held.super_key = true;
    else return std::unexpected("unknown modifier " + std::string(mod));
  }
  const auto code = lumbra2::input::scancode_of_code(name);
  if (!code) return std::unexpected("unknown key " + std::string(name));
  const bool modified = held != lumbra2::input::Modifiers{};
  // The modifiers travel as events of their own around the press and the release. They are sent
  // only when there are some, and the empty set afterwards lets go of them so that the next step
  // starts with none held.
  if (modified) run.loop.send(win::ModifiersChanged{held});
  win::KeyboardInput k;
  k.scancode = *code;
  k.keycode = lumbra2::input::us_keycode(*code);
  k.state = win::ElementState::Pressed;
  run.loop.send(k);
  k.state = win::ElementState::Released;
  run.loop.send(k);
  if (modified) run.loop.send(win::ModifiersChanged{});
  return true;
}

StepResult tick(Run& run, const Step& s) {
  auto n = count_of(s.args[0]);
  if (!n) return std::unexpected(n.error());
  run.loop.advance(milliseconds(*n));
  return true;
}

// --- the header's menus and trail ---------------------------------------------

StepResult select(Run& run, const Step& s) {
  if (s.args[0] == "history") {
    dravik_quorin::components::select_history(run.app, s.args[1]);
  } else if (s.args[0] == "account") {
    dravik_quorin::components::select_account(run.app, run.auth, s.args[1]);
  } else {
    return std::unexpected("usage: select history|account ID");
  }
  return true;
}

StepResult trail(Run& run, const Step&) {
  // Builds the trail anew from the current contexts, while the breadcrumbs field prints the stored
  // history.
  for (const auto& c : dravik_quorin::components::build_trail(run.app, run.auth)) run.print(crumb_line(c));
  return true;
}

StepResult show(Run& run, const Step& s) {
  for (const std::string& name : s.args) {
    // All names are checked before the first is printed, so a misspelt one leaves no partial
    // output.
    if (!field_named(name)) return std::unexpected("unknown field " + name);
  }
  for (const std::string& name : s.args) field_named(name)->show(run);
  return true;
}

// The counts are the least and the most words after the step's name, and run_line checks them
// before the function runs, which is why the functions index their arguments without looking.
// Refs::MenuId asks resolve to rewrite `@N` words; set has Refs::None because its fields read such
// words themselves.
constexpr StepSpec kSteps[] = {
    {"login", 3, 3, Refs::None, "login USER PASS SERVER", log_in},
    {"register", 4, 4, Refs::None, "register USER PASS DISPLAY SERVER", log_in},
    {"logout", 0, 0, Refs::None, "logout", log_out},
    {"choose", 1, 1, Refs::MenuId, "choose ITEM", choose},
    {"session", 1, kAny, Refs::None, "session USER [PERMISSION...]", session},
    {"set", 2, kAny, Refs::None, "set FIELD JSON", set},
    {"nav", 2, 2, Refs::None, "nav PAGE I", nav},
    {"side", 2, 2, Refs::None, "side PAGE I", side},
    {"crumb", 1, 1, Refs::None, "crumb N", crumb},
    {"readings", 2, 2, Refs::None, "readings UUID NAME", readings},
    {"clear-history", 0, 0, Refs::None, "clear-history", clear_history},
    {"wait", 1, 3, Refs::None, "wait session|no-session|online|offline [MS] | wait log TEXT [MS]", wait},
    {"pause", 1, 1, Refs::None, "pause MS", pause},
    {"perm", 0, kAny, Refs::None, "perm CODE...", perm},
    {"show", 1, kAny, Refs::None, "show NAME...", show},
    {"pixel", 2, 2, Refs::None, "pixel X Y", pixel},
    {"type", 1, 1, Refs::None, "type TEXT", type},
    {"key", 1, 1, Refs::None, "key [MOD+]...NAME", key},
    {"tick", 1, 1, Refs::None, "tick MS", tick},
    {"select", 2, 2, Refs::MenuId, "select history|account ID", select},
    {"trail", 0, 0, Refs::None, "trail", trail},
};

// Rewrites `@` words in place into the ids the menus use: `@2` becomes the second form of a server
// id alone, and `@2.1` becomes server id, colon, account id. Other words are left untouched. The
// settings lock is released on return, before the step runs and may need it.
std::optional<std::string> resolve(const Run& run, Refs refs, std::vector<std::string>& args) {
  if (refs == Refs::None) return std::nullopt;
  auto guard = run.app.settings->lock();
  for (std::string& w : args) {
    if (!w.starts_with('@')) continue;
    std::string error;
    auto ref = saved_ref(*guard, w, error);
    if (!ref) return error;
    w = ref->account ? ref->server->id + ":" + ref->account->id : ref->server->id;
  }
  return std::nullopt;
}

// The step of one line; an error for a malformed one.
StepResult run_line(Run& run, std::string_view line) {
  std::string error;
  auto words = split_step(line, error);
  if (!words) return std::unexpected(error);
  // Empty lines and lines whose first word begins with # count as done, so scripts can be spaced
  // and annotated.
  if (words->empty() || (*words)[0].starts_with('#')) return true;
  const StepSpec* spec = nullptr;
  for (const StepSpec& s : kSteps) {
    if (s.name == (*words)[0]) spec = &s;
  }
  // Searched after the general table, and the last match wins, so a page step takes precedence
  // over a general one of the same name.
  for (const StepSpec& s : page_steps()) {
    if (s.name == (*words)[0]) spec = &s;
  }
  if (!spec) return std::unexpected("unknown step " + (*words)[0]);
  // The tail is a view into the line, which the caller keeps alive for the whole step.
  Step step{std::vector<std::string>(words->begin() + 1, words->end()), after_words(line, 1)};
  if (step.args.size() < spec->min_args || step.args.size() > spec->max_args) {
    return std::unexpected("usage: " + std::string(spec->usage));
  }
  // Follows the count check, so a wrongly formed step reports its usage before any reference is
  // looked up.
  if (auto bad = resolve(run, spec->refs, step.args)) return std::unexpected(*bad);
  return spec->run(run, step);
}

// --- the window's options ----------------------------------------------------

struct WindowOptions {
  std::uint32_t width = 1280;
  std::uint32_t height = 800;
  // Builds the part shown alone; none for the whole shell.
  std::function<lumbra2::widgets::containers::BoxedWidget()> only;
  std::shared_ptr<lumbra2::text::TextMeasure> measure;
};

std::optional<std::pair<std::uint32_t, std::uint32_t>> size_of(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = number_of(text.substr(0, x));
  const auto h = number_of(text.substr(x + 1));
  // Both sides must lie between 1 and 16384, which also makes the casts below lossless. "1280x800"
  // gives the pair 1280 and 800; "0x800" is refused.
  if (!w || !h || *w == 0 || *h == 0 || *w > 16384 || *h > 16384) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(*w), static_cast<std::uint32_t>(*h)};
}

// "U+XXXX" as the glyph's text.
std::optional<std::string> glyph_of(std::string_view text) {
  // Six to eight characters in total means four to six digits, so the number cannot overflow 32
  // bits.
  if (!text.starts_with("U+") || text.size() < 6 || text.size() > 8) return std::nullopt;
  std::uint32_t cp = 0;
  for (char c : text.substr(2)) {
    // Only digits and upper-case letters count. "U+0041" is built up as 0, 0, 4 and then 4 * 16 +
    // 1 = 65.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    cp = cp * 16 + static_cast<std::uint32_t>(digit);
  }
  // Surrogates and values past the last code point have no UTF-8 form, so they are refused before
  // encoding.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  std::string out;
  support::utf8::append(out, static_cast<char32_t>(cp));
  return out;
}

template <class W>
lumbra2::widgets::containers::BoxedWidget boxed(W&& widget) {
  return lumbra2::widget::into_widget(std::forward<W>(widget));
}

// The part `--only` names, or the reason it names none.
std::expected<std::function<lumbra2::widgets::containers::BoxedWidget()>, std::string> part_of(std::string_view text) {
  namespace c = dravik_quorin::components;
  // Each name yields a builder, not a widget: the pages look up contexts that exist only after the
  // program's root has run. The text is checked here, though, so a bad name is a usage error
  // before the client starts.
  if (text == "login") return [] { return dravik_quorin::pages::login::build_login_page(); };
  if (text == "header") return [] { return boxed(c::build_header()); };
  if (text == "sidebar") return [] { return boxed(c::build_sidebar()); };
  if (text == "status-bar") return [] { return boxed(c::build_status_bar()); };
  if (text.starts_with("stat-card=")) {
    std::vector<std::string> fields;
    // Skips the ten characters of "stat-card=". The rest is split at each comma and the last field
    // is added after the loop. Commas cannot be escaped, so one inside a label gives five fields
    // and is refused.
    std::string_view rest = text.substr(10);
    for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest = rest.substr(comma + 1)) {
      fields.emplace_back(rest.substr(0, comma));
    }
    fields.emplace_back(rest);
    if (fields.size() != 4) return std::unexpected("stat-card takes LABEL,VALUE,U+XXXX,CLASS");
    auto glyph = glyph_of(fields[2]);
    if (!glyph) return std::unexpected("not a glyph: " + fields[2]);
    return [label = fields[0], value = fields[1], icon = *glyph, cls = fields[3]] {
      return boxed(c::build_stat_card(label, value, icon, cls));
    };
  }
  return std::unexpected("unknown part " + std::string(text));
}

// The builder at the chosen size; with a part, the root's content is that
// part alone, in a "grow" box rebuilt on every change of the session. The
// program's root still runs first: it provides the contexts and starts the
// background tasks.
dravik_quorin::app::PreparedApp with_options(dravik_quorin::app::PreparedApp prepared, const WindowOptions& options) {
  auto& b = prepared.builder;
  b.width = options.width;
  b.height = options.height;
  // The minimum is lowered when the chosen window is smaller, so that it does not force the window
  // above the asked size.
  b.min_width = std::min(b.min_width, options.width);
  b.min_height = std::min(b.min_height, options.height);
  b.maximized = false;
  if (!options.only) return prepared;
  prepared.root = std::make_shared<const lumbra2::app::WidgetFactory>(
      [whole = prepared.root, only = options.only](lumbra2::widget::BuildContext& ctx) {
        (void)(*whole)(ctx);
        auto auth = lumbra2::context_provider::use_context<auth::AuthCtx>();
        return boxed(lumbra2::widget::styled(lumbra2::widgets::containers::DecoratedBox().child([auth, only] {
                                               (void)auth.session.get();
                                               return only();
                                             }))
                         .class_("grow"));
      });
  return prepared;
}

int run_steps(const std::shared_ptr<config::TokenStore>& store, std::FILE* log_file, bool trace,
              const WindowOptions& options) {
  // Declared first and so destroyed last: the loop and the contexts are gone before the destructor
  // collects the remaining lines and closes the file.
  RunLog log(log_file);
  begin_page_steps(log);
  auto prepared =
      with_options(dravik_quorin::app::prepare_app([store] { return config::Settings::load(store); }), options);
  // Everything, whatever the environment asks for.
  if (trace) support::log::install(support::log::Filter(support::log::Level::Trace), false);
  ClientLoop loop(std::move(prepared), lumbra2::window::Monitor{{options.width, options.height}, 1.0}, options.measure);
  // The contexts are provided while the root is built, so the loop has to start before Run looks
  // them up.
  loop.start();
  Run run{loop, log, lumbra2::context_provider::use_context<ctx::AppCtx>(),
          lumbra2::context_provider::use_context<auth::AuthCtx>()};
  // A condition that never holds with a bound of zero handles what is already waiting and returns,
  // so the first step meets a settled client.
  loop.run_until([] { return false; }, milliseconds(0));
  int code = 0;
  // The code is tested before the next line is read, so the first failed step ends the run and
  // leaves the rest of the input unread.
  for (std::string line; code == 0 && std::getline(std::cin, line);) {
    auto done = run_line(run, line);
    // The loop runs between steps: what they posted is applied.
    loop.run_until([] { return false; }, milliseconds(0));
    // Collected before the result is judged, so the log file also holds what a failing step wrote.
    log.pull();
    if (!done) code = fail(done.error() + " in step: " + line);
    else if (!*done) code = 1;
  }
  // The listener is stopped while the loop and the log still exist; both are destroyed when this
  // function returns.
  dravik_quorin::stop_ws_listener();
  end_page_steps();
  return code;
}

}  // namespace

RunLog::~RunLog() {
  // Picks up lines logged since the last pull before the file, which this object owns, is closed.
  pull();
  if (file_) std::fclose(file_);
}

void RunLog::pull() {
  for (const std::string& raw : tap_.take()) {
    // "level target: text"
    const std::size_t space = raw.find(' ');
    // Searched from the first blank on, so a colon in the level does not count. It needs a blank
    // after it, so a target with "::" in it stays whole. "info net: up" has its blank at 4 and its
    // colon at 8, and becomes "info net up".
    const std::size_t colon = raw.find(": ", space);
    std::string line = raw.substr(0, space) + " " + raw.substr(space + 1, colon - space - 1) + " " +
                       raw.substr(colon + 2);
    if (file_) {
      std::fwrite(line.data(), 1, line.size(), file_);
      std::fputc('\n', file_);
      // Flushed line by line, so the file is complete up to the last pull even when the process
      // ends abruptly.
      std::fflush(file_);
    }
    lines_.push_back(std::move(line));
  }
}

// Looks for the text in the messages alone, not in level or target. It is called again and again
// while a wait runs, so each call first pulls what has arrived.
bool RunLog::find(std::string_view text) {
  // The text after "LEVEL TARGET ".
  const auto message = [](std::string_view line) {
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    return second == std::string_view::npos ? std::string_view() : line.substr(second + 1);
  };
  pull();
  for (std::size_t i = searched_; i < lines_.size(); ++i) {
    if (message(lines_[i]).find(text) == std::string_view::npos) continue;
    // The next search starts after the matching line. Two equal waits in a row therefore need two
    // such lines, and lines passed over on the way to a match are not looked at again. Without a
    // match the position stays, so a later wait for another text can still find them.
    searched_ = i + 1;
    return true;
  }
  return false;
}

std::expected<std::size_t, std::string> count_of(std::string_view word) {
  if (auto n = number_of(word)) return *n;
  return std::unexpected("expected a number, got " + std::string(word));
}

std::expected<std::chrono::milliseconds, std::string> bound_of(const std::vector<std::string>& args, std::size_t at) {
  // A missing word means the default bound; the caller says at which position the bound would
  // stand.
  if (args.size() <= at) return kDefaultWait;
  auto n = count_of(args[at]);
  if (!n) return std::unexpected(n.error());
  return std::chrono::milliseconds(*n);
}


// Checks all options before anything is started, and passes the results to run_steps. Tokens are
// kept in memory in both store kinds; "unavailable" marks that store as unavailable, so the
// client's handling of this case can be driven.
int shell_run(Args args) {
  std::string error;
  auto split = split_args(args, {"--store", "--log", "--size", "--only", "--measurer"}, {"--trace"}, error);
  if (!split) return usage_error("shell", error);
  if (!split->positional.empty()) return usage_error("shell", "run takes its steps on stdin");
  const std::string_view kind = split->value("--store").value_or("memory");
  if (kind != "memory" && kind != "unavailable") return usage_error("shell", "unknown store " + std::string(kind));
  WindowOptions options;
  if (auto text = split->value("--size")) {
    auto size = size_of(*text);
    if (!size) return usage_error("shell", "--size takes WxH");
    std::tie(options.width, options.height) = *size;
  }
  if (auto text = split->value("--only")) {
    auto part = part_of(*text);
    if (!part) return usage_error("shell", part.error());
    options.only = std::move(*part);
  }
  options.measure = lumbra2_inspect::make_measure(split->value("--measurer").value_or("font"), error);
  // make_measure reports through the shared error text, which is still empty at this point when
  // the options were split without trouble.
  if (!error.empty()) return usage_error("shell", error);
  std::FILE* file = nullptr;
  if (auto path = split->value("--log")) {
    // Opened after the other options have been checked, because mode "w" empties an existing file
    // and a usage error should not cost an earlier log. From here RunLog takes the file over;
    // without --log it stays null and nothing is written.
    file = std::fopen(std::string(*path).c_str(), "w");
    if (!file) return fail("cannot write " + std::string(*path));
  }
  // Nothing is written once the run's own capture has gone (tasks still
  // running log while the process ends).
  support::log::install(support::log::Filter(support::log::Level::Off), false);
  auto memory = std::make_shared<config::MemoryTokenStore>();
  memory->set_unavailable(kind == "unavailable");
  return run_steps(memory, file, split->has("--trace"), options);
}

}  // namespace dravik_quorin_inspect
