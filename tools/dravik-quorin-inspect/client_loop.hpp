#pragma once
// The client as the program starts it, on the headless platform: the
// builder and root of prepare_app drive an application handler whose loop
// runs only when asked, for a bound of real time or until a condition
// holds. The loop's clock follows the real one, so animations end. The
// clipboard is one in memory.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "dravik_quorin/app/start.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/window/headless.hpp"

namespace dravik_quorin_inspect {

class ClientLoop {
 public:
  // The tray and the single-instance lock belong to a desktop session: the
  // headless client has neither.
  // `measure` measures the texts of the tree (none: their estimates).
  ClientLoop(dravik_quorin::app::PreparedApp prepared, lumbra2::window::Monitor monitor,
             std::shared_ptr<lumbra2::text::TextMeasure> measure);
  ClientLoop(const ClientLoop&) = delete;
  ClientLoop& operator=(const ClientLoop&) = delete;
  ~ClientLoop();

  // Opens the window and builds the first frame (the root builder runs and
  // starts the background tasks); nothing they post is applied yet.
  void start();
  // Turns of the loop until `done` holds (checked before each) or `bound`
  // has passed; whether it holds. A bound of zero is one turn that waits for
  // nothing.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds bound);
  void run_for(std::chrono::milliseconds span) { (void)run_until([] { return false; }, span); }
  // The event to the main window now, then one turn that waits for nothing.
  void send(lumbra2::window::WindowEvent event);
  // Moves the loop's clock `span` ahead of the real one, a turn every 16 ms
  // of it (the frames of an animation), without waiting.
  void advance(std::chrono::milliseconds span);
  // Turns until nothing of the program is busy (lumbra2/async_runtime/
  // activity.hpp, counted from before the start) and a frame was drawn
  // after the last work ended, with nothing left to rebuild; whether that
  // came within `bound`.
  [[nodiscard]] bool settle(std::chrono::milliseconds bound);

  lumbra2::app::handler::AppHandler& handler() { return *handler_; }
  lumbra2::window::HeadlessPlatform& platform() { return *platform_; }
  [[nodiscard]] bool ended() { return loop_.active().exiting(); }

 private:
  void turn(std::chrono::milliseconds wait);
  void deliver(std::vector<lumbra2::window::PlatformEvent>& events);

  std::shared_ptr<lumbra2::window::HeadlessPlatform> platform_;
  lumbra2::window::EventLoop loop_;
  std::unique_ptr<lumbra2::app::handler::AppHandler> handler_;
  std::chrono::steady_clock::time_point started_;
  // How far `advance` has put the loop's clock ahead of the real one.
  std::chrono::milliseconds ahead_{0};
  // The frames drawn so far, and how much work had ended when the last one
  // was drawn.
  std::uint64_t frames_ = 0;
  std::uint64_t ended_at_frame_ = 0;
};

}  // namespace dravik_quorin_inspect
