#pragma once
// Event scripts of `input replay` and `widget replay`: one timed event a line
// (`MS KIND ARGS`), played into an application handler on the headless
// platform's fake clock. Time moves only between steps: events at their
// milliseconds, and while something asks for frames, a frame every 16 ms
// up to 10 s after the last event (or until an `end` line).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/window/headless.hpp"

namespace lumbra2_inspect::script {

// `MS signal S V`: the named signal set to V, a JSON value without blanks
// (`5`, `true`, `[-30,40]`).
struct SignalSet {
  std::string name;
  std::string value;
};
// `MS navigate R "PATH"`: the named router navigated to PATH.
struct RouterNavigate {
  std::string router;
  std::string path;
};
// `MS end`: nothing is played or drawn after it.
struct End {};

using Played =
    std::variant<lumbra2::window::WindowEvent, lumbra2::window::LumbraUserEvent, SignalSet, RouterNavigate, End>;

struct Step {
  std::int64_t ms = 0;
  Played event;
};

// The lines of `text` (blank lines and lines starting with # skipped);
// `signal` and `navigate` lines only with `signals`. Nullopt with the reason in `error`.
std::optional<std::vector<Step>> parse_steps(std::string_view text, bool signals, std::string* error);

// Splits a line into words; a word in double quotes may hold blanks and the
// escapes \" \\ \n \t \r and \uXXXX. `quoted[i]` tells which were quoted.
struct Words {
  std::vector<std::string> words;
  std::vector<bool> quoted;
};
std::optional<Words> split_words(std::string_view line, std::string* error);

struct PlayHooks {
  // After every call into the handler (to print what the windows were asked).
  std::function<void()> after_call;
  // A `signal` step.
  std::function<void(const SignalSet&)> signal;
  // Before the windows draw the frames asked for.
  std::function<void()> before_frame;
  // A `navigate` step.
  std::function<void(const RouterNavigate&)> navigate;
};

// Frames while an element asks for them come this often, until this long
// after the last step.
inline constexpr std::int64_t kFrameMs = 16;
inline constexpr std::int64_t kFramesAfterMs = 10'000;

// Resumes the handler, then plays the steps in time order (equal times keep
// their order); window events go to `target`. Ends when the loop exits,
// after an `end` step, or when nothing more is due; false with the reason
// when the platform fails.
bool play(lumbra2::app::handler::AppHandler& handler, lumbra2::window::EventLoop& loop,
          lumbra2::window::HeadlessPlatform& platform, std::vector<Step> steps, lumbra2::window::WindowId target,
          const PlayHooks& hooks, std::string* error);

}  // namespace lumbra2_inspect::script
