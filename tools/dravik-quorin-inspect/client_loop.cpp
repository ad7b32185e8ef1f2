#include "client_loop.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/async_runtime/activity.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/signal/redraw.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/testing/text_input.hpp"

namespace dravik_quorin_inspect {

namespace {

namespace win = lumbra2::window;
using std::chrono::milliseconds;

// The headless clock moves only to a scripted event, so the real time is
// scripted as an event for no window, dropped when it comes.
constexpr win::WindowId kNoWindow = 999;
// The longest a turn sleeps before it looks at the condition again, for
// conditions nothing wakes the loop for (a log line from a task).
constexpr milliseconds kSlice{20};

lumbra2::app::AppBuilder headless(lumbra2::app::AppBuilder builder) {
  builder.tray.reset();
  builder.single_instance_id.reset();
  return builder;
}

}  // namespace

ClientLoop::ClientLoop(dravik_quorin::app::PreparedApp prepared, win::Monitor monitor,
                       std::shared_ptr<lumbra2::text::TextMeasure> measure)
    : platform_(std::make_shared<win::HeadlessPlatform>()),
      loop_(win::EventLoop::with_platform(platform_)),
      started_(std::chrono::steady_clock::now()) {
  lumbra2::signal::claim_main_thread();
  platform_->set_primary_monitor(monitor);
  auto builder = headless(std::move(prepared.builder));
  auto style = lumbra2::app::initial_style(builder);
  // Start-up hands the tree the renderer's measurer just before it builds
  // the root: the chosen one takes its place there.
  auto root = std::make_shared<const lumbra2::app::WidgetFactory>(
      [this, made = std::move(prepared.root), measure = std::move(measure)](lumbra2::widget::BuildContext& b) {
        handler_->tree.text_measure = measure;
        return (*made)(b);
      });
  handler_ = lumbra2::app::handler::AppHandler::new_(std::move(builder), std::move(root),
                                                    std::move(style.engine), style.dark, loop_.active().now());
  handler_->clipboard->clipboard = std::make_unique<lumbra2::testing::MemoryClipboard>();
}

ClientLoop::~ClientLoop() {
  // Tasks still running post into a queue nobody drains.
  lumbra2::async_runtime::clear_async_window();
  lumbra2::signal::clear_window();
  handler_.reset();
}

void ClientLoop::start() {
  handler_->on_resume(loop_.active());
}

bool ClientLoop::run_until(const std::function<bool()>& done, milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (done()) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= milliseconds(0) || ended()) break;
    turn(std::min(left, kSlice));
  }
  if (bound == milliseconds(0)) turn(bound);
  return done();
}

bool ClientLoop::settle(milliseconds bound) {
  namespace ar = lumbra2::async_runtime;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // At least one frame of this settle, after whatever the steps before did.
  const std::uint64_t first = frames_ + 1;
  if (handler_->main_window) handler_->main_window->request_redraw();
  const auto settled = [&] {
    // Busy first: work that ends adds to `ended` before it leaves `busy`.
    const ar::Activity now = ar::activity();
    return now.busy == 0 && frames_ >= first && ended_at_frame_ == now.ended &&
           !lumbra2::app::handler::AppHandler::holds_dirty_element(handler_->tree);
  };
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= milliseconds(0) || ended()) return settled();
    turn(std::min(left, kSlice));
    if (settled()) return true;
    // Work that ended without asking for a frame gets one all the same.
    if (ar::activity().busy == 0 && handler_->main_window) handler_->main_window->request_redraw();
  }
}

void ClientLoop::send(win::WindowEvent event) {
  if (!handler_->main_window) return;
  platform_->play(platform_->elapsed(), handler_->main_window->id(), std::move(event));
  turn(milliseconds(0));
}

void ClientLoop::advance(milliseconds span) {
  constexpr milliseconds kFrame{16};
  for (milliseconds left = span; left > milliseconds(0);) {
    const milliseconds step = std::min(left, kFrame);
    ahead_ += step;
    left -= step;
    turn(milliseconds(0));
  }
}

void ClientLoop::deliver(std::vector<win::PlatformEvent>& events) {
  win::ActiveEventLoop& active = loop_.active();
  for (win::PlatformEvent& item : events) {
    if (auto* e = std::get_if<win::EventFor>(&item)) {
      if (e->window == kNoWindow) continue;
      if (std::holds_alternative<win::RedrawRequested>(e->event)) {
        if (handler_->main_window && e->window == handler_->main_window->id()) handler_->main_window->request_redraw();
        continue;
      }
      handler_->on_window_event(active, e->window, e->event);
    } else if (auto* user = std::get_if<win::LumbraUserEvent>(&item)) {
      handler_->on_user_event(active, std::move(*user));
    }
  }
  events.clear();
}

void ClientLoop::turn(milliseconds wait) {
  win::ActiveEventLoop& active = loop_.active();
  std::vector<win::PlatformEvent> events;
  const bool redraw = handler_->main_window && handler_->main_window->redraw_pending();
  platform_->wait_for_posts(wait);
  if (!platform_->wait(!redraw && wait > milliseconds(0), events)) return;
  deliver(events);

  const auto real = std::chrono::steady_clock::now() - started_ + ahead_;
  if (real > platform_->elapsed()) {
    platform_->discard_redraw_wakes();
    platform_->play(real, kNoWindow, win::CursorEntered{});
    platform_->wait_for_posts(milliseconds(0));
    if (!platform_->wait(true, events)) return;
    deliver(events);
  }

  platform_->discard_redraw_wakes();
  if (handler_->main_window && handler_->main_window->take_redraw_request()) {
    ended_at_frame_ = lumbra2::async_runtime::activity().ended;
    handler_->on_window_event(active, handler_->main_window->id(), win::RedrawRequested{false});
    ++frames_;
  }
  handler_->before_wait(active);
}

}  // namespace dravik_quorin_inspect
