// dravik-quorin-inspect settings: a script of steps over the settings file,
// the saved servers and accounts, the token store and mutate_settings, in
// the $XDG_CONFIG_HOME of the caller.
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "dravik_quorin/config/changes.hpp"
#include "dravik_quorin/config/mutate.hpp"
#include "inspect.hpp"
#include "support/log.hpp"

namespace dravik_quorin_inspect {

namespace {

using namespace dravik_quorin::config;

// Interprets one step at a time against a single SharedSettings that lives as long as the script,
// so a step sees what earlier ones left behind. The direct steps run under one lock taken in run;
// seed-token, load and mutate are dispatched before it. Handlers report a malformed step through
// error_, and the lines they return are meant for printing when no error was set.
class Script {
 public:
  // A script begins with the defaults: nothing is read from the file until a load step, so a save
  // without one works on the defaults plus whatever earlier steps changed.
  Script(std::shared_ptr<TokenStore> store, std::shared_ptr<MemoryTokenStore> memory)
      : store_(std::move(store)), memory_(std::move(memory)), shared_(SharedSettings::make(Settings::default_())) {}

  // The step's output lines; an error text in `error` for a malformed step.
  std::vector<std::string> run(std::vector<std::string> words, std::string& error) {
    // Pointed at the caller's string before anything else, because arity, resolve and the handlers
    // write their messages through it.
    error_ = &error;
    if (words.empty()) return {};
    const std::string command = words[0];
    words.erase(words.begin());
    // Dispatched ahead of resolve, so a word starting with "@" reaches the store literally.
    if (command == "seed-token") return seed(words);
    // The right side of the assignment is evaluated first, so loading finishes before the lock is
    // taken; the lock then lasts for that one statement.
    if (command == "load") {
      *shared_->lock() = Settings::load(store_);
      return {"loaded"};
    }
    // mutate locks shared_ itself, so it has to be dispatched before the guard below is taken, or
    // this thread would lock twice.
    if (command == "mutate") return mutate(words);
    // Held until run returns, so the pointers into s used below stay good while their strings are
    // copied into the result.
    auto guard = shared_->lock();
    Settings& s = *guard;
    if (!resolve(s, words)) return {};
    if (command == "show") return {to_file_text(s)};
    if (command == "save") {
      auto saved = s.save();
      return {saved ? "saved" : "error " + saved.error().to_string()};
    }
    if (command == "store") return store_lines();
    // With a wrong word count arity sets the error and makes the condition false, and control
    // falls past the other comparisons to the end, which keeps that message. So "token a" ends as
    // "expected 2 arguments", not as an unknown step.
    if (command == "token" && arity(words, 2)) {
      for (const SavedServer& server : s.servers) {
        if (server.id != words[0]) continue;
        for (const SavedAccount& a : server.accounts) {
          if (a.id == words[1]) return {a.auth_token ? "set" : "none"};
        }
      }
      // An unknown server or account ends here too and reads the same as an account without a
      // token.
      return {"none"};
    }
    if (command == "active_server" && arity(words, 0)) {
      const SavedServer* server = s.active_server();
      return {server ? server->id : "none"};
    }
    if (command == "active_account" && arity(words, 0)) {
      auto active = s.active_account();
      return {active ? active->first->id + " " + active->second->id : "none"};
    }
    if (command == "active_connection" && arity(words, 0)) {
      auto [url, token] = s.active_connection();
      // Tells whether there is a token without printing it.
      return {url + (token ? " token" : " no-token")};
    }
    if (command == "add_server" && arity(words, 2)) return {s.add_server(words[0], words[1])};
    // One word is accepted before arity is asked, since arity would set the error; any other count
    // is measured against 2, the number its message then names.
    if (command == "find_or_create_server" && (words.size() == 1 || arity(words, 2))) {
      return {s.find_or_create_server(words[0], words.size() > 1 ? std::optional(words[1]) : std::nullopt)};
    }
    if (command == "add_account" && arity(words, 4)) {
      auto id = s.add_account(words[0], words[1], dash_none(words[2]), dash_none(words[3]));
      return {id.value_or("none")};
    }
    if (command == "remove_server" && arity(words, 1)) {
      s.remove_server(words[0]);
      // Says that the call returned, not that a server with this id existed.
      return {"ok"};
    }
    if (command == "remove_account" && arity(words, 2)) {
      s.remove_account(words[0], words[1]);
      return {"ok"};
    }
    if (command == "clear_account_token" && arity(words, 2)) {
      s.clear_account_token(words[0], words[1]);
      return {"ok"};
    }
    if (error.empty()) error = "unknown step " + command;
    return {};
  }

 private:
  bool arity(const std::vector<std::string>& words, std::size_t n) {
    if (words.size() == n) return true;
    *error_ = "expected " + std::to_string(n) + " arguments";
    return false;
  }
  static std::optional<std::string> dash_none(const std::string& word) {
    // A lone "-" marks an optional argument as absent, because arity still wants its place filled.
    if (word == "-") return std::nullopt;
    return word;
  }

  // "@N.M" in a pair of words names the server and the account.
  bool resolve(const Settings& s, std::vector<std::string>& words) {
    // Each word is looked at on its own, so "@1 @1.2" becomes a server's id followed by an
    // account's id.
    for (std::string& w : words) {
      if (!w.starts_with('@')) continue;
      auto ref = saved_ref(s, w, *error_);
      if (!ref) return false;
      w = ref->account ? ref->account->id : ref->server->id;
    }
    return true;
  }

  std::vector<std::string> seed(const std::vector<std::string>& words) {
    if (!arity(words, 3)) return {};
    if (!memory_) {
      *error_ = "seed-token needs the memory store";
      return {};
    }
    // "seeded" is still returned after this error, but run_steps drops the output of a step that
    // set one.
    if (!memory_->set(words[0], words[1], words[2])) *error_ = "the store is unavailable";
    return {"seeded"};
  }

  std::vector<std::string> store_lines() {
    if (!memory_) {
      *error_ = "store needs the memory store";
      return {};
    }
    std::vector<std::string> lines = {"entries " + std::to_string(memory_->entries().size())};
    // The key pair is listed and the token left out.
    for (const auto& [key, token] : memory_->entries()) lines.push_back("entry " + key.first + " " + key.second);
    return lines;
  }

  std::vector<std::string> mutate(std::vector<std::string> words) {
    if (words.empty()) {
      *error_ = "mutate needs a change";
      return {};
    }
    const std::string change = words[0];
    words.erase(words.begin());
    {
      // The guard ends with this block, so the lock is free again when mutate_settings gets
      // shared_.
      auto guard = shared_->lock();
      if (!resolve(*guard, words)) return {};
    }
    auto flag = [&](const std::string& w) -> std::optional<bool> {
      if (w == "true") return true;
      if (w == "false") return false;
      *error_ = "expected true or false";
      return std::nullopt;
    };
    // The branches capture their words by value, so the change owns them and does not depend on
    // this call's locals.
    SettingsChange apply;
    if (change == "language" && arity(words, 1)) {
      apply = [code = words[0]](Settings& s) { set_language(s, code); };
    } else if ((change == "fullscreen" || change == "tray") && arity(words, 1)) {
      auto on = flag(words[0]);
      // flag has already set the message.
      if (!on) return {};
      if (change == "fullscreen") apply = [on](Settings& s) { set_fullscreen(s, *on); };
      else apply = [on](Settings& s) { set_minimize_to_tray(s, *on); };
    } else if (change == "search" && arity(words, 1)) {
      apply = [text = words[0]](Settings& s) { set_search_query(s, text); };
    } else if (change == "log_out" && arity(words, 0)) {
      apply = [](Settings& s) { log_out(s); };
    } else if (change == "switch" && arity(words, 2)) {
      apply = [w = words](Settings& s) { switch_account(s, w[0], w[1]); };
    } else if (change == "login" && (words.size() == 3 || arity(words, 4))) {
      apply = [w = words](Settings& s) {
        (void)record_login(s, w[0], w[1], w[2], w.size() > 3 ? std::optional(w[3]) : std::nullopt);
      };
    } else if (change == "add_server" && arity(words, 2)) {
      apply = [w = words](Settings& s) { (void)add_named_server(s, w[0], w[1]); };
    } else if (change == "logo" && arity(words, 1)) {
      apply = [v = words[0]](Settings& s) { set_logo_variant(s, v); };
    } else if (change == "refresh" && arity(words, 1)) {
      auto n = number_of(words[0]);
      if (!n) {
        *error_ = "expected a number of seconds";
        return {};
      }
      apply = [n](Settings& s) { set_refresh_interval(s, *n); };
    } else if (change == "throw" && arity(words, 0)) {
      apply = [](Settings& s) {
        // Assigned before the throw, so that a later show tells whether the half-made change was
        // kept.
        s.language = "xx";
        throw std::runtime_error("проба сбоя");
      };
    } else {
      // A known change with a wrong word count lands here as well, and arity's message wins.
      if (error_->empty()) *error_ = "unknown change " + change;
      return {};
    }
    // Nothing is caught here: "mutated" is returned when mutate_settings itself returns normally.
    mutate_settings(shared_, std::move(apply));
    return {"mutated"};
  }

  std::shared_ptr<TokenStore> store_;
  // Null with the secret store, which is why seed-token and store check it; otherwise the same
  // object as store_.
  std::shared_ptr<MemoryTokenStore> memory_;
  std::shared_ptr<SharedSettings> shared_;
  std::string* error_ = nullptr;
};

int run_steps(std::shared_ptr<TokenStore> store, std::shared_ptr<MemoryTokenStore> memory) {
  LogTap log;
  Script script(std::move(store), std::move(memory));
  std::istringstream input(read_stdin());
  int code = 0;
  for (std::string line; std::getline(input, line);) {
    std::string error;
    auto words = split_step(line, error);
    std::vector<std::string> output;
    if (words) output = script.run(std::move(*words), error);
    // Comes before the error check, so a failing step has the tap flushed too.
    log.flush();
    if (!error.empty()) {
      code = fail(error + " in step: " + line);
      // The first failing step ends the script; what earlier steps saved stays.
      break;
    }
    for (const std::string& o : output) log.line(o);
  }
  return code;
}

}  // namespace

int settings_group(Args args) {
  if (args.empty() || args[0] != "run") return usage_error("settings");
  std::string error;
  auto split = split_args(args.subspan(1), {"--store"}, {}, error);
  if (!split) return usage_error("settings", error);
  if (!split->positional.empty()) return usage_error("settings", "run takes no arguments");
  const std::string_view kind = split->value("--store").value_or("memory");
  if (kind == "secret") return run_steps(default_token_store(), nullptr);
  if (kind != "memory" && kind != "unavailable") return usage_error("settings", "unknown store " + std::string(kind));
  auto memory = std::make_shared<MemoryTokenStore>();
  memory->set_unavailable(kind == "unavailable");
  // Both arguments are one object, so the entries that seed-token writes are in the store that
  // load is given.
  return run_steps(memory, memory);
}

}  // namespace dravik_quorin_inspect
