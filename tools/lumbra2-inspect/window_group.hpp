#pragma once
// The window group's subcommands live in several files (window_snap.cpp,
// input.cpp, …): each registers its subcommand here with a static
// WindowSubcommand, and window_snap.cpp registers the group that runs them.
#include <span>
#include <string_view>

#include "inspect.hpp"

namespace lumbra2_inspect {

struct WindowSubcommand {
  // `usage` is the subcommand's usage line(s) without the program name,
  // e.g. "window snap [--distance D]"; `fn` gets the words after `name`.
  WindowSubcommand(std::string_view name, std::string_view usage, GroupFn fn);
};

// The usage of every window subcommand on stderr, after an optional reason
// line; returns 2.
int window_usage_error(std::string_view reason = {});

}  // namespace lumbra2_inspect
