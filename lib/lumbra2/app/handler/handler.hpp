#pragma once
// The object the event loop drives: it owns the main window, its GPU
// context and renderer, the main element tree, the style engine, the
// display list, the tray icon, the single-instance lock and the secondary
// windows, and runs start-up, the frames and the work before each wait.
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/a11y/dump.hpp"
#include "lumbra2/a11y/focus.hpp"
#include "lumbra2/a11y/tree.hpp"
#include "lumbra2/app/builder.hpp"
#include "lumbra2/app/single_instance/desktop.hpp"
#include "lumbra2/app/tray/platform.hpp"
#include "lumbra2/debug/overlay.hpp"
#include "lumbra2/devtools/dev_tools.hpp"
#include "lumbra2/gpu/context.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/window/event_loop.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/function_ref.hpp"

namespace lumbra2::gpu {
class Renderer;
}  // namespace lumbra2::gpu

namespace lumbra2::app::handler {

class SecondaryWindow;  // secondary.hpp

using window::Clock;
using window::WindowId;

// Rebuild calls a frame makes at most; what is still dirty waits.
inline constexpr int kMaxFrameRebuilds = 8;
// Commands the display list has room for from the start.
inline constexpr std::size_t kDisplayListRoom = 1024;

// Phase times of one main-window frame.
struct FrameTimes {
  Clock::duration rebuild{};
  Clock::duration layout{};
  Clock::duration display_list{};
  Clock::duration render{};
};

class AppHandler : public window::ApplicationHandler {
 public:
  // Nothing is created on the platform yet. `now` is the loop's clock at
  // creation (the zero of the event log and the first loop interval).
  static std::unique_ptr<AppHandler> new_(AppBuilder config, RootFactory root_factory, zss::StyleEngine style_engine,
                                          bool dark, Clock::time_point now);

  AppHandler(AppBuilder config, RootFactory root_factory, zss::StyleEngine style_engine, bool dark,
             Clock::time_point now);
  ~AppHandler() override;
  AppHandler(const AppHandler&) = delete;
  AppHandler& operator=(const AppHandler&) = delete;

  // window::ApplicationHandler
  void on_resume(window::ActiveEventLoop& loop) override;
  void on_window_event(window::ActiveEventLoop& loop, WindowId window, const window::WindowEvent& event) override;
  void on_user_event(window::ActiveEventLoop& loop, window::LumbraUserEvent event) override;
  void before_wait(window::ActiveEventLoop& loop) override;

  // --- Start-up (handler.cpp) ------------------------------------------------
  // Creates the main window and everything that depends on it, then builds,
  // styles and lays out the root.
  void init(window::ActiveEventLoop& loop);
  // Instance, surface, adapter, device and the configured surface for the
  // main window; stops the program with the failing step's text.
  [[nodiscard]] gpu::GpuContext create_gpu_async(const window::Window& window) const;
  // The logical viewport: size / scale_factor, a non-finite side as 0.
  [[nodiscard]] widget::Size logical_viewport() const;
  // Lays the tree out in loose constraints up to the logical viewport.
  void layout_root();
  // The accessibility mirror and the Tab order from the root, and
  // needs_a11y_sync cleared.
  void sync_accessibility();

  // --- Frames (render.cpp) ---------------------------------------------------
  // The main window's frame, run for its redraw event.
  void render_main_frame();
  // Up to kMaxFrameRebuilds rebuilds of `tree`, each that rebuilt followed
  // by `restyle`; true when the first one rebuilt.
  static bool rebuild_and_restyle(widget::ElementTree& tree, core::ElementId root,
                                  support::FunctionRef<void()> restyle);
  // The cascade over the main tree; the root's background may replace the
  // clear colour.
  void restyle();
  // Marks every live node of the main tree for restyle and, with a root,
  // restyles.
  void restyle_all();
  // Asks the main window for a frame; nothing without one.
  void request_main_redraw() const;
  // Makes `text` the dynamic theme over the main and extra sheets; its
  // "--bg:" decides `dark`. Text that does not parse is logged and leaves
  // the sheets without a theme.
  void apply_theme(std::string text);
  // Whether `tree` holds an element waiting for a rebuild: pending, or
  // dirty in the signal runtime.
  [[nodiscard]] static bool holds_dirty_element(const widget::ElementTree& tree);

  // --- Window events (event_handling.cpp) ------------------------------------
  // The topmost enabled text input under the point (logical pixels) in the
  // element's subtree.
  [[nodiscard]] std::optional<core::ElementId> find_text_input_at(core::ElementId id, input::Point point) const;
  // A press at the point: a text input under it takes the keyboard focus,
  // anything else takes the focus away.
  void update_focus_from_click(input::Point point);
  // Tab or Shift+Tab: true when the key is spent (focus moved, or the order
  // is empty); false when the focused element takes Tab as a key.
  bool tab_moves_focus();
  // Appends to the developer panel's event log while it is open and not
  // paused and the tree has a root; `now` is the loop's clock (a time
  // before the handler's creation counts as 0).
  void devtools_log_event(std::string_view text, bool handled, Clock::time_point now);
  // Gives the main window the pointer shape the tree asks for.
  void update_cursor();
  // After an event given to the tree: the window-control requests, text
  // input on or off, and request_close; after a press also the window drag.
  void process_tree_requests(window::ActiveEventLoop& loop, bool press);

  // --- User events and window control (window_control.cpp) -------------------
  // Shows and raises the main window, or remembers the show for before_wait
  // while there is none.
  void show_main_window();
  // Hides the main window; where the platform cannot hide one, destroys it
  // but keeps the tree, its root and the focus for the next show.
  void hide_main_window();
  // The close button and request_close: ends the application unless a tray
  // icon keeps it (then only hides).
  void close_main_window(window::ActiveEventLoop& loop);
  // Drops the tray icon and the single-instance lock and ends the loop.
  void exit_application(window::ActiveEventLoop& loop);
  // The window-state flags from the main window into the tree; on a change
  // the flags line (when asked for), a restyle and a redraw.
  void sync_window_flags();
  void process_window_control_requests();
  void process_window_drag_request();
  // The open secondary windows as notifiers again, after the main window's
  // registration replaced every notifier.
  void add_secondary_notifiers();

  // --- Secondary windows (secondary.cpp) -------------------------------------
  // Start-up's last step: opens the pending windows in order.
  void open_pending_windows(window::ActiveEventLoop& loop);
  // A window of its own tree, renderer and surface on the main GPU device,
  // styled by a copy of the style engine; stops the program with "Failed to
  // create surface for secondary window" when its surface cannot be made.
  void open_secondary_window(window::ActiveEventLoop& loop, WindowConfig window_config, WidgetFactory factory);
  // An event of a window that is not the main one; unknown ids are ignored.
  void on_secondary_window_event(window::ActiveEventLoop& loop, WindowId id, const window::WindowEvent& event);
  void render_secondary_frame(SecondaryWindow& window);
  // Drops the window and its redraw notifier; its id stays in the groups.
  void close_secondary_window(WindowId id);
  // Asks each secondary window whose tree holds a dirty element for a frame.
  void request_dirty_secondary_redraws() const;
  // Any window's move, before anything else handles it: snapping and sticky
  // groups, when snap_distance is set.
  void handle_window_moved(WindowId id, window::PhysicalPosition position);
  // The outer position of the main or a secondary window; other ids are
  // ignored.
  void set_window_position(WindowId id, std::int32_t x, std::int32_t y);
  void remove_from_sticky_group(WindowId id);

  // --- State -----------------------------------------------------------------
  AppBuilder config;  // its secondary_windows moved to pending_windows
  window::PhysicalSize size;  // the main window's client size, physical pixels
  RootFactory root_factory;
  widget::ElementTree tree;
  std::optional<core::ElementId> root;
  a11y::FocusManager focus;  // the main window's Tab order
  a11y::A11yTree a11y{a11y::installed_adapter()};
  std::optional<WindowId> main_window_id;
  std::shared_ptr<window::Window> main_window;
  double scale_factor = 1.0;
  lumbra2::devtools::DevTools devtools;
  std::optional<single_instance::SingleInstanceLock> single_instance;
  std::optional<window::EventLoopProxy> proxy;
  std::optional<gpu::GpuContext> gpu;
  std::unique_ptr<gpu::Renderer> renderer;
  bool gpu_ready = false;
  zss::StyleEngine style_engine;
  std::string theme_text;  // the dynamic theme last applied
  render::DisplayList display_list;
  std::vector<std::pair<WindowConfig, WidgetFactory>> pending_windows;
  // Shared so that this header needs no complete SecondaryWindow.
  std::map<WindowId, std::shared_ptr<SecondaryWindow>> secondary;
  std::vector<std::set<WindowId>> sticky_groups;
  std::map<WindowId, window::PhysicalPosition> last_positions;
  std::optional<float> snap_distance;
  // Only with the builder's option.
  std::optional<debug::DebugOverlay> debug_overlay;
  std::optional<tray::TrayManager> tray_manager;
  Clock::time_point last_tick;
  // The last animation pass asked for another frame.
  bool animating = false;
  Clock::time_point started;
  input::Point pointer;  // logical pixels
  // A button pressed in the application is down: its moves and release go
  // to the application, over the developer panel too.
  bool app_button_down = false;
  // The last move went to the developer panel, not to the application.
  bool pointer_over_panel = false;
  std::optional<Clock::time_point> last_click_time;
  std::optional<input::Point> last_click_position;
  std::shared_ptr<widget::SharedClipboard> clipboard;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super_key = false;
  bool needs_a11y_sync = true;
  bool dark = false;
  bool visible = true;
  bool show_pending = false;
  window::CursorIcon cursor_icon = window::CursorIcon::Default;
  // Where the window-state flags line goes (standard error in a real run).
  std::FILE* window_flags_log = stderr;

  // The colour frames are cleared to: the configuration's background until
  // the root's style gives one.
  std::array<float, 4> clear_color{};
  // The last frame's phase times.
  FrameTimes last_frame_times;
};

}  // namespace lumbra2::app::handler
