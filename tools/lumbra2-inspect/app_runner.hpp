#pragma once
// Runs an application for the subcommands that need one (app, theme,
// input): the run entry's steps with the handler kept in reach, so a
// subcommand can print when the window is up, see the user events and read
// the handler's state once the loop has ended.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "lumbra2/app/builder.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/window/event_loop.hpp"

namespace lumbra2_inspect {

struct AppRunHooks {
  // Once, right after start-up created the main window.
  std::function<void(lumbra2::app::handler::AppHandler&, lumbra2::window::ActiveEventLoop&)> ready;
  // Before the handler sees the event.
  std::function<void(const lumbra2::window::LumbraUserEvent&)> user_event;
  // After the loop ended, before the handler goes.
  std::function<void(lumbra2::app::handler::AppHandler&)> finished;
};

// Runs `config` with `root` on `platform`, or on SDL without one.
void run_app(lumbra2::app::AppBuilder config, lumbra2::app::RootFactory root,
             std::shared_ptr<lumbra2::window::Platform> platform, const AppRunHooks& hooks);

// "WxH", both whole numbers from 1.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_window_size(std::string_view text);

// A configuration for a tool window of that logical size: the size is also
// its minimum where that is below the usual one.
lumbra2::app::AppBuilder tool_config(std::uint32_t width, std::uint32_t height);

}  // namespace lumbra2_inspect
