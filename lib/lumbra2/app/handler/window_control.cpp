// What other threads post (tray, single instance) and what elements ask of
// the window: showing, hiding, closing, minimising, maximising, full screen,
// the interactive move, and the window-state flags the style sheets match.
#include <cstdio>
#include <variant>

#include "lumbra2/app/handler/event_rules.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/handler/secondary.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/signal/redraw.hpp"
#include "support/log.hpp"

namespace lumbra2::app::handler {

namespace {

// Carries out requests to show, hide, close or change the main window. Events posted to the loop
// are dispatched by type, while elements leave flags in `tree.window_requests` that are drained
// later; both routes end in `show_main_window` and `hide_main_window`, which keep `visible` up to
// date. Hiding may destroy the window, so the code checks `main_window` before using it.
constexpr std::string_view kTarget = "lumbra2::app::event_handling";

}  // namespace

void AppHandler::on_user_event(window::ActiveEventLoop& loop, window::LumbraUserEvent event) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, window::ShowEvent> || std::is_same_v<E, window::ActivateEvent>) {
          show_main_window();
        } else if constexpr (std::is_same_v<E, window::HideEvent>) {
          hide_main_window();
        } else if constexpr (std::is_same_v<E, window::ToggleVisibilityEvent>) {
          visible ? hide_main_window() : show_main_window();
        } else if constexpr (std::is_same_v<E, window::ExitEvent>) {
          exit_application(loop);
        } else {
          // Every remaining event type lands here and must have an `id`; a new type without one
          // needs its own branch to compile.
          support::log::debug(kTarget, "[lumbra2] tray menu item: {}", e.id);
        }
      },
      event.variant());
}

void AppHandler::exit_application(window::ActiveEventLoop& loop) {
  tray_manager.reset();
  single_instance.reset();
  loop.exit();
}

void AppHandler::show_main_window() {
  if (!main_window) {
    // With no window yet the request is only remembered, and `visible` stays as it was.
    show_pending = true;
    return;
  }
  main_window->set_visible(true);
  main_window->focus();
  request_main_redraw();
  visible = true;
}

void AppHandler::hide_main_window() {
  if (!main_window) return;
  if (main_window->can_hide()) {
    main_window->set_visible(false);
    visible = false;
    return;
  }
  // Where a window cannot be hidden it is destroyed. The tree, its root and
  // the focus stay, so the next show brings back the same elements; only
  // what belongs to the window and its surface goes.
  gpu_ready = false;
  signal::clear_window();
  // Secondary windows stay open and still need redraw notices, so theirs are registered again
  // after the clear.
  add_secondary_notifiers();
  async_runtime::clear_async_window();
  // Dependents go first: the renderer, then the GPU state, then the window.
  renderer.reset();
  gpu.reset();
  main_window.reset();
  main_window_id.reset();
  a11y = a11y::A11yTree(a11y::installed_adapter());
  // The replacement accessibility tree starts without the elements, so it has to be filled again.
  needs_a11y_sync = true;
  visible = false;
}

void AppHandler::add_secondary_notifiers() {
  for (const auto& [id, open] : secondary) {
    if (open && open->window) signal::add_notifier(open->window);
  }
}

void AppHandler::close_main_window(window::ActiveEventLoop& loop) {
  // Closing only hides when a tray exists, is configured and has `exit_on_close` off; otherwise no
  // tray would be left to bring the window back, or exiting was asked for.
  const bool exits = !tray_manager || !config.tray || config.tray->exit_on_close;
  if (exits) {
    exit_application(loop);
  } else {
    hide_main_window();
  }
}

void AppHandler::sync_window_flags() {
  if (!main_window) return;
  const std::uint8_t bits =
      window_flags_bits(main_window->is_maximized(), main_window->is_fullscreen(), main_window->has_focus());
  // Unchanged flags end here, which spares a restyle and a redraw.
  if (!tree.set_window_flags(bits)) return;
  if (window_flags_log_requested()) std::fprintf(window_flags_log, "%s\n", window_flags_line(bits).c_str());
  if (root) restyle();
  request_main_redraw();
}

void AppHandler::process_window_control_requests() {
  widget::WindowRequests& r = tree.window_requests;
  // Each flag is taken and cleared before acting, so a request is served once. The three requests
  // inside the window check below stay pending while there is no window.
  const bool hide = std::exchange(r.request_hide, false);
  const bool show = std::exchange(r.request_show, false);
  const bool toggle = std::exchange(r.request_toggle_visibility, false);
  if (main_window) {
    if (std::exchange(r.request_minimize, false)) main_window->set_minimized(true);
    if (std::exchange(r.request_toggle_maximize, false)) main_window->set_maximized(!main_window->is_maximized());
    if (std::exchange(r.request_toggle_fullscreen, false)) main_window->set_fullscreen(!main_window->is_fullscreen());
  }
  // These run after the minimise and maximise requests because hiding may destroy the window. The
  // order decides mixed requests: hide with show ends in a show, and toggle acts on the resulting
  // `visible`, so hide plus toggle also ends in a show.
  if (hide) hide_main_window();
  if (show) show_main_window();
  if (toggle) visible ? hide_main_window() : show_main_window();
}

void AppHandler::process_window_drag_request() {
  // Cleared even without a window, so an old drag cannot start on a later one.
  if (!std::exchange(tree.window_requests.request_window_drag, false)) return;
  if (main_window) main_window->drag_window();
}

}  // namespace lumbra2::app::handler
