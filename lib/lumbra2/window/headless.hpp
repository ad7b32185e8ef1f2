#pragma once
// A platform without a display, behind the same interfaces as SDL: windows
// are records of their state with a call log, the primary monitor is what
// the test sets, and the loop plays scripted window and user events on a
// fake clock that moves only when the loop would sleep.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/window/event_loop.hpp"

namespace lumbra2::window {

struct HeadlessShared;

class HeadlessWindow final : public Window {
 public:
  struct State {
    WindowBuilder builder;  // as created
    std::string title;
    PhysicalSize size;
    PhysicalSize min_size;
    double scale_factor = 1.0;
    bool visible = true;
    bool can_hide = true;  // false plays a platform without hiding
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool focused = false;
    CursorIcon cursor = CursorIcon::Default;
    std::optional<RgbaImage> icon;
    std::optional<PhysicalPosition> position;
  };

  HeadlessWindow(WindowId id, State state, std::shared_ptr<HeadlessShared> shared);

  const State& state() const { return state_; }
  State& state() { return state_; }
  // Every operation called on the window, in order: "set_visible(false)",
  // "focus()", "set_cursor_icon(Text)", "set_window_icon(16x16)",
  // "set_ime_allowed(true)", …
  const std::vector<std::string>& calls() const { return calls_; }
  // What the platform did with a played event (size, focus, scale, moves).
  void apply(const WindowEvent& event);

  void set_visible(bool visible) override;
  bool is_visible() const override { return state_.visible; }
  bool can_hide() const override { return state_.can_hide; }
  double scale_factor() const override { return state_.scale_factor; }
  PhysicalSize size() const override { return state_.size; }
  void set_cursor_icon(CursorIcon icon) override;
  void focus() override;
  bool has_focus() const override { return state_.focused; }
  WindowHandle window_handle() const override { return {nullptr, true}; }
  std::optional<PhysicalPosition> outer_position() const override { return state_.position; }
  void set_outer_position(PhysicalPosition position) override;
  bool is_maximized() const override { return state_.maximized; }
  void set_maximized(bool maximized) override;
  bool is_minimized() const override { return state_.minimized; }
  void set_minimized(bool minimized) override;
  bool is_fullscreen() const override { return state_.fullscreen; }
  void set_fullscreen(bool on) override;
  void drag_window() override;

 protected:
  void post_redraw() override;
  std::expected<void, IconError> set_icon(const RgbaImage& image) override;
  void apply_ime_allowed(bool allowed) override;

 private:
  State state_;
  std::vector<std::string> calls_;
  std::shared_ptr<HeadlessShared> shared_;
};

class HeadlessPlatform final : public Platform {
 public:
  // A blocking wait that finds nothing: `until` is when the fake clock woke
  // it, absent when nothing was left to wake it (the loop then ends).
  struct Sleep {
    Clock::duration from{};
    std::optional<Clock::duration> until;
  };

  HeadlessPlatform();
  ~HeadlessPlatform() override;

  void set_primary_monitor(std::optional<Monitor> monitor) { monitor_ = monitor; }
  // Window creation fails (the failure path of the callers).
  void refuse_windows(bool refuse) { refuse_windows_ = refuse; }
  // Plays the event once the fake clock reaches `at` (after the start);
  // events at the same instant keep their order.
  void play(Clock::duration at, WindowId window, WindowEvent event);
  void play(Clock::duration at, LumbraUserEvent event);
  // With nothing scripted, a blocking wait waits this long of real time
  // for a user event posted from another thread, instead of ending.
  void wait_for_posts(std::chrono::milliseconds bound) { post_bound_ = bound; }
  // The next blocking wait fails with this error.
  void fail_next_wait(std::string message) { wait_error_ = std::move(message); }

  Clock::duration elapsed() const { return elapsed_; }
  const std::vector<Sleep>& sleeps() const { return sleeps_; }
  // Ids are 1, 2, … in creation order, so a script can name windows that
  // the handler creates later.
  std::shared_ptr<HeadlessWindow> window(WindowId id) const;
  std::size_t windows_created() const { return windows_.size(); }

  std::shared_ptr<Window> create_window(const WindowBuilder& builder) override;
  std::optional<Monitor> primary_monitor() const override { return monitor_; }
  Clock::time_point now() const override;
  [[nodiscard]] std::expected<void, EventLoopError> wait(bool block, std::vector<PlatformEvent>& out) override;
  void discard_redraw_wakes() override;

 private:
  struct Scripted {
    Clock::duration at{};
    PlatformEvent event;
  };
  void collect(std::vector<PlatformEvent>& out);

  std::shared_ptr<HeadlessShared> shared_;
  std::optional<Monitor> monitor_;
  bool refuse_windows_ = false;
  std::vector<Scripted> script_;
  std::optional<std::chrono::milliseconds> post_bound_;
  std::optional<std::string> wait_error_;
  Clock::duration elapsed_{};
  std::vector<Sleep> sleeps_;
  std::vector<std::weak_ptr<HeadlessWindow>> windows_;
};

}  // namespace lumbra2::window
