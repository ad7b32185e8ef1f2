// The main window's platform events turned into the tree's input events:
// sizes and scale, pointer, wheel, buttons with the double click, touch,
// keys with the built-in ones, IME, dropped files; focus by click and the
// pointer shape.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <variant>

#include "lumbra2/app/handler/event_rules.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/handler/render.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/input/key_mapping.hpp"
#include "lumbra2/perf/perf.hpp"

namespace lumbra2::app::handler {

namespace {

using input::Event;
using input::Point;
using window::ActiveEventLoop;

// Counts on the function keys' scancodes running on without a gap: ten past F1 is F11.
constexpr std::uint32_t kScancodeF11 = input::scancode::kF1 + 10;
// Counts on the letters' scancodes being in alphabetical order, so two past A is C; being a
// scancode, it names a position on the keyboard and not the letter a layout types there.
constexpr std::uint32_t kScancodeC = input::scancode::kA + 2;

// One main-window event; true when the tree was given an event, so that the
// requests its elements made are carried out.
struct MainEvents {
  // Both references are borrowed for one event: on_window_event builds the visitor as a temporary,
  // so whatever must last until the next event belongs in the handler.
  AppHandler& h;
  ActiveEventLoop& loop;

  // The result tells whether a root exists, not whether an element used the event; that goes out
  // through handled, which is false without a root. Callers return the first to have requests
  // processed and use the second to decide on a redraw.
  bool send(const Event& event, bool* handled = nullptr) {
    const bool was = h.root && h.tree.handle_event(*h.root, event);
    if (handled) *handled = was;
    return h.root.has_value();
  }
  float panel_edge() const { return devtools_panel_edge(h.logical_viewport().width, h.devtools.panel_width); }
  // Passes the physical size together with the logical extents derived from it, so h.size and
  // h.scale_factor must be up to date before the call. Does nothing until init has stored both the
  // context and the renderer.
  void resize_renderer() {
    if (!h.renderer || !h.gpu) return;
    h.renderer->resize(*h.gpu->device, h.size.width, h.size.height, logical_extent(h.size.width, h.scale_factor),
                       logical_extent(h.size.height, h.scale_factor));
  }

  bool operator()(const window::Resized& e) {
    // A zero side is ignored and the last real size kept, so neither the surface nor the layout is
    // ever given an empty area from here.
    if (e.width == 0 || e.height == 0) return false;
    h.sync_window_flags();
    // Stored before the surface, the renderer and the layout, since the last two read it back:
    // 1600x1200 at scale 2 lays the root out in 800x600.
    h.size = {e.width, e.height};
    if (h.gpu) h.gpu->resize(h.size.width, h.size.height);
    resize_renderer();
    if (h.root) {
      h.layout_root();
      h.needs_a11y_sync = true;
    }
    h.request_main_redraw();
    return false;
  }

  bool operator()(const window::ScaleFactorChanged& e) {
    // Stored first because resize_renderer divides by it: the physical size stays, and only the
    // logical extents change.
    h.scale_factor = e.scale_factor;
    if (h.renderer) {
      resize_renderer();
      if (const std::shared_ptr<text::SharedFontAtlas>& atlas = h.renderer->glyph_atlas()) {
        // The atlas is shared with the tree's text measuring, hence the lock. The clamp is the one
        // init applies and concerns glyphs alone: a scale of 10 rasterises at 8 while
        // h.scale_factor stays 10.
        std::lock_guard lock(atlas->mutex);
        if (atlas->atlas) atlas->atlas->set_scale_factor(static_cast<float>(std::clamp(e.scale_factor, 0.1, 8.0)));
      }
    }
    // Marks the layout as outdated instead of running it at once, as a resize does.
    h.tree.mark_all_dirty(widget::kDirtyLayout);
    h.request_main_redraw();
    return false;
  }

  bool operator()(const window::CloseRequested&) {
    h.close_main_window(loop);
    return false;
  }

  bool operator()(const window::Focused&) {
    h.sync_window_flags();
    return false;
  }

  // The state is kept twice: the handler's flags serve the built-in keys, such as shift for the
  // direction of Tab, and the tree's copy serves the elements.
  bool operator()(const window::ModifiersChanged& e) {
    h.shift = e.state.shift;
    h.ctrl = e.state.ctrl;
    h.alt = e.state.alt;
    h.super_key = e.state.super_key;
    h.tree.modifiers = e.state;
    return false;
  }

  bool operator()(const window::CursorMoved& e) {
    // Physical to logical pixels: x = 300 at scale 1.5 is stored as 200. Wheel, button and
    // dropped-file events take their position from here, so it is updated before any routing.
    h.pointer = {static_cast<float>(e.x / h.scale_factor), static_cast<float>(e.y / h.scale_factor)};
    // The panel is asked first, and a move it takes ends here. The result still reports the root,
    // because dropping the hover may have made elements ask for something.
    if (h.devtools.is_open() && route_move_to_panel()) return h.root.has_value();
    // Reset on a move that stays with the application, so that the next crossing into the panel
    // drops the hover again.
    h.pointer_over_panel = false;
    if (!h.root) return false;
    perf::incr(perf::PerfCounter::MouseMoveDispatches);
    // The clock is read only while measuring is on; the answer is kept so that both ends of the
    // measurement agree.
    const bool timed = perf::is_enabled();
    const perf::Clock::time_point start = timed ? perf::Clock::now() : perf::Clock::time_point{};
    const bool handled = h.tree.handle_event(*h.root, input::MouseMove{h.pointer});
    if (timed) perf::add_time(perf::PerfTimer::MouseMoveUs, perf::Clock::now() - start);
    if (handled) h.request_main_redraw();
    // Checked after the move was handled, since that may have started or ended a drag. The drag's
    // position is updated before DragMove goes out, so a receiver that looks at the tree sees the
    // same point as in the event.
    if (h.tree.drag) {
      h.tree.drag->current = h.pointer;
      (void)h.tree.dispatch_drag_event(input::DragMove{h.pointer, h.tree.drag->data});
      h.request_main_redraw();
    }
    h.update_cursor();
    return true;
  }

  // The application keeps the pointer while one of its buttons is down or
  // a drag runs, wherever the pointer goes.
  bool application_holds_pointer() const { return h.app_button_down || h.tree.drag.has_value(); }

  // True when the move went to the panel.
  bool route_move_to_panel() {
    // With a viewport 1200 wide and a panel of 400 the edge is at 796: smaller x belongs to the
    // application, 796 and beyond to the panel and its splitter.
    const float edge = panel_edge();
    // Updating the pick highlight does not consume the move: unless the splitter is being dragged,
    // the checks below still hand it to the application.
    if (h.devtools.picking && h.pointer.x < edge) {
      h.devtools.update_picking_hover(h.tree, h.pointer.x, h.pointer.y);
      h.request_main_redraw();
    }
    // A press or drag begun in the application keeps its moves even above the panel; only a
    // running splitter drag overrides that.
    if (application_holds_pointer() && !h.devtools.resizing) return false;
    // While the splitter is dragged the panel keeps the moves left of its edge too, or widening it
    // would stop at the first step.
    if (h.pointer.x < edge && !h.devtools.resizing) return false;
    // Leaving the application for the panel: what the pointer was over
    // drops its hover, as when it leaves the window.
    if (!h.pointer_over_panel && h.root) {
      // Sent once per crossing, guarded by pointer_over_panel. The cursor must be updated here
      // because the caller returns before reaching its own update_cursor.
      send(input::MouseMove{{-1, -1}});
      h.update_cursor();
    }
    h.pointer_over_panel = true;
    const widget::Size size = h.logical_viewport();
    (void)h.devtools.handle_mouse_event(input::MouseMove{h.pointer}, size.width, size.height, h.tree);
    h.request_main_redraw();
    return true;
  }

  bool operator()(const window::CursorLeft&) {
    if (!h.root) return false;
    // Moves the tree's pointer outside the window so that hover ends, while h.pointer keeps the
    // last real position.
    send(input::MouseMove{{-1, -1}});
    h.request_main_redraw();
    return true;
  }

  bool operator()(const window::MouseWheel& e) {
    const WheelPixels px = wheel_pixels(e);
    // Goes by position alone, without regard to held buttons. The panel gets no horizontal part,
    // and the tree is not involved, hence false.
    if (h.devtools.is_open() && h.pointer.x >= panel_edge()) {
      const widget::Size size = h.logical_viewport();
      (void)h.devtools.handle_mouse_event(input::MouseWheel{px.delta, 0, h.pointer}, size.width, size.height, h.tree);
      h.request_main_redraw();
      return false;
    }
    bool handled = false;
    const bool sent = send(input::MouseWheel{px.delta, px.delta_x, h.pointer}, &handled);
    if (handled) h.request_main_redraw();
    return sent;
  }

  bool operator()(const window::MouseInput& e) {
    const bool press = e.state == window::ElementState::Pressed;
    // Side buttons keep their kind: they must not click what is under the
    // pointer as a left button would.
    const input::MouseButton button = e.button;
    if (h.devtools.is_open()) {
      const float edge = panel_edge();
      // A picking press selects the element under the pointer and is used up: the element itself
      // gets no MouseDown, and neither focus nor the click memory changes.
      if (press && h.devtools.picking && h.pointer.x < edge) {
        h.devtools.complete_pick(h.tree, h.pointer.x, h.pointer.y);
        h.request_main_redraw();
        return false;
      }
      // The release of a press that began in the application is the
      // application's.
      const bool application_release = !press && application_holds_pointer();
      // With the edge at 796, a press at 500 released at 900 still reaches the application, so the
      // pressed element gets its MouseUp. A splitter drag works the other way round: its release
      // goes to the panel even left of the edge.
      if (!application_release && (h.pointer.x >= edge || h.devtools.resizing)) {
        const input::MouseButton panel_button =
            button == input::MouseButton::Right || button == input::MouseButton::Middle ? button
                                                                                        : input::MouseButton::Left;
        const widget::Size size = h.logical_viewport();
        const input::Event routed = press ? input::Event(input::MouseDown{panel_button, h.pointer})
                                          : input::Event(input::MouseUp{panel_button, h.pointer});
        (void)h.devtools.handle_mouse_event(routed, size.width, size.height, h.tree);
        h.request_main_redraw();
        return false;
      }
    }
    // Set only after the panel had its chance, so a press inside the panel never counts as one the
    // application holds.
    h.app_button_down = press;
    const Clock::time_point now = loop.now();
    if (!press) {
      // A release that ends a drag becomes Drop and then DragEnd, with no MouseUp. The drag is
      // reset last because Drop takes its data from it.
      if (h.tree.drag && h.root) {
        (void)h.tree.dispatch_drag_event(input::Drop{h.pointer, h.tree.drag->data});
        send(input::DragEnd{false});
        h.tree.drag.reset();
        h.request_main_redraw();
        return true;
      }
      bool handled = false;
      send(input::MouseUp{button, h.pointer}, &handled);
      h.devtools_log_event("MouseUp(" + input::to_string(button) + ")", handled, now);
      if (handled) h.request_main_redraw();
      return true;
    }
    // Focus moves before the press is sent, so a text input that is clicked already has focus when
    // it handles MouseDown.
    h.update_focus_from_click(h.pointer);
    if (is_double_click(h.last_click_time, h.last_click_position, now, h.pointer)) {
      // Forgetting the first click makes a third quick press start a new pair instead of counting
      // as another double click. The second press arrives as DoubleClick in place of MouseDown.
      h.last_click_time.reset();
      h.last_click_position.reset();
      send(input::DoubleClick{button, h.pointer});
      h.request_main_redraw();
      return true;
    }
    h.last_click_time = now;
    h.last_click_position = h.pointer;
    bool handled = false;
    send(input::MouseDown{button, h.pointer}, &handled);
    h.devtools_log_event("MouseDown(" + input::to_string(button) + ")", handled, now);
    h.request_main_redraw();
    return true;
  }

  bool operator()(const window::Touch& e) {
    // A touch is sent under its own id and also as a left button press and release, so elements
    // that know only the mouse respond to a tap. Moves go out as TouchMove alone.
    const Point at{static_cast<float>(e.x / h.scale_factor), static_cast<float>(e.y / h.scale_factor)};
    using Phase = window::Touch::Phase;
    switch (e.phase) {
      case Phase::Started:
        h.pointer = at;
        h.update_focus_from_click(at);
        send(input::TouchStart{e.id, at});
        send(input::MouseDown{input::MouseButton::Left, at});
        break;
      case Phase::Moved:
        h.pointer = at;
        send(input::TouchMove{e.id, at});
        break;
      case Phase::Ended:
      // A cancelled touch ends like a lifted one, so that no element is left pressed.
      case Phase::Cancelled:
        send(input::TouchEnd{e.id, at});
        send(input::MouseUp{input::MouseButton::Left, at});
        break;
    }
    h.request_main_redraw();
    return h.root.has_value();
  }

  bool operator()(const window::KeyboardInput& k) {
    const Clock::time_point now = loop.now();
    // Releases are dealt with first, so the built-in keys below act on the press only.
    if (k.state == window::ElementState::Released) {
      if (!k.has_key()) return false;
      const Event up = input::KeyUp{key_of(k)};
      bool handled = false;
      const bool sent = send(up, &handled);
      h.devtools_log_event(input::to_string(up), handled, now);
      if (handled) h.request_main_redraw();
      return sent;
    }
    if (k.named == window::NamedKey::BrowserBack) {
      // Unhandled it does nothing: a desktop application does not end on a
      // navigation key.
      bool handled = false;
      const bool sent = send(input::BackPressed{}, &handled);
      if (handled) h.request_main_redraw();
      return sent;
    }
    // The built-in keys return before the tree is given the press, so an element cannot react to
    // them as a KeyDown.
    if (k.scancode == kScancodeF11) {
      if (h.main_window) h.main_window->set_fullscreen(!h.main_window->is_fullscreen());
      h.request_main_redraw();
      return false;
    }
    if (k.scancode == input::scancode::kF12) {
      lumbra2::devtools::DevTools& d = h.devtools;
      d.visible = !d.visible;
      // Hiding the panel also ends picking and a splitter drag; otherwise they would still be set
      // when it is shown again.
      if (!d.visible) {
        d.picking = false;
        d.picking_hovered.reset();
        d.resizing = false;
      } else if (d.expanded.empty() && h.root) {
        // Fills the element view only when nothing is expanded, so what the user opened survives
        // hiding and showing.
        d.expand_recursive(h.tree, *h.root, 0, 4);
      }
      h.request_main_redraw();
      return false;
    }
    // Needs the panel open; with it closed the combination goes on to the tree like any other key.
    if (k.scancode == kScancodeC && h.ctrl && h.alt && h.devtools.is_open()) {
      h.devtools.picking = !h.devtools.picking;
      if (!h.devtools.picking) h.devtools.picking_hovered.reset();
      h.request_main_redraw();
      return false;
    }
    // False from tab_moves_focus means the focused element wants Tab itself, and the key carries
    // on below as ordinary input.
    if (k.scancode == input::scancode::kTab && h.tab_moves_focus()) return h.root.has_value();

    bool sent = false;
    if (k.text && !k.text->empty()) {
      // Characters go out before the KeyDown of the same press. Overwriting sent loses nothing
      // that matters, since it only says whether there is a root.
      for (const Event& ch : input::char_inputs_from_text(*k.text)) sent = send(ch);
      h.request_main_redraw();
    }
    if (k.has_key()) {
      const Event down = input::KeyDown{key_of(k)};
      bool handled = false;
      sent = send(down, &handled);
      h.devtools_log_event(input::to_string(down), handled, now);
      if (handled) h.request_main_redraw();
    }
    return sent;
  }

  bool operator()(const window::ImePreedit& e) { return ime(e); }
  bool operator()(const window::ImeCommit& e) { return ime(e); }
  bool operator()(const window::ImeEnabled& e) { return ime(e); }
  bool operator()(const window::ImeDisabled& e) { return ime(e); }
  // Redraws whether or not an element used the event, unlike most key input.
  bool ime(const Event& e) {
    const bool sent = send(e);
    h.request_main_redraw();
    return sent;
  }

  bool operator()(const window::DroppedFile& e) {
    return drag(input::Drop{h.pointer, input::DragData::external_file(e.path)});
  }
  bool operator()(const window::HoveredFile& e) {
    return drag(input::DragEnter{h.pointer, input::DragData::external_file(e.path)});
  }
  bool operator()(const window::HoveredFileCancelled&) { return drag(input::DragLeave{}); }
  // Serves files dragged in from outside and leaves tree.drag alone, which holds the application's
  // own drag.
  bool drag(const Event& e) {
    if (!h.root) return false;
    (void)h.tree.dispatch_drag_event(e);
    h.request_main_redraw();
    return true;
  }

  bool operator()(const window::RedrawRequested& e) {
    // Has to come before the frame is rendered, so that an exposed window is not drawn on the
    // strength of what was presented earlier.
    if (e.exposed && h.renderer) h.renderer->forget_presented();
    h.render_main_frame();
    return false;
  }

  // Moves (offered to the snapping before), entering, destruction: nothing.
  bool operator()(const window::Moved&) { return false; }
  bool operator()(const window::CursorEntered&) { return false; }
  bool operator()(const window::Destroyed&) { return false; }
};

}  // namespace

void AppHandler::on_window_event(ActiveEventLoop& loop, WindowId window, const window::WindowEvent& event) {
  // Runs ahead of the split between main and secondary windows, so moves of either kind reach the
  // snapping; the event then takes its normal way.
  if (const auto* moved = std::get_if<window::Moved>(&event); moved && snap_distance) {
    handle_window_moved(window, {moved->x, moved->y});
  }
  // Until init has stored an id, every event is treated as the main window's.
  if (main_window_id && *main_window_id != window) {
    on_secondary_window_event(loop, window, event);
    return;
  }
  // False means the tree was given nothing to act on, so its pending requests stay where they are.
  if (!std::visit(MainEvents{*this, loop}, event.variant())) return;
  const auto* button = std::get_if<window::MouseInput>(&event);
  process_tree_requests(loop, button != nullptr && button->state == window::ElementState::Pressed);
}

void AppHandler::process_tree_requests(ActiveEventLoop& loop, bool press) {
  // A window move needs a held button; asked for on anything else it is
  // dropped rather than left for some later press.
  if (press) {
    process_window_drag_request();
  } else {
    tree.window_requests.request_window_drag = false;
  }
  process_window_control_requests();
  // Taking the value and clearing it in one step applies each request once; an empty one leaves
  // the window's IME state as it is.
  if (const std::optional<bool> ime = std::exchange(tree.ime_allowed, std::nullopt); ime && main_window) {
    main_window->set_ime_allowed(*ime);
  }
  // Handled last, after the requests that still need the window, and cleared before the call so
  // that it is not carried out a second time.
  if (tree.window_requests.request_close) {
    tree.window_requests.request_close = false;
    close_main_window(loop);
  }
}

// Searches depth first and returns the innermost enabled text input under the point. The point is
// passed by value, so each level shifts its own copy.
std::optional<core::ElementId> AppHandler::find_text_input_at(core::ElementId id, input::Point point) const {
  const widget::ElementNode* node = tree.storage.get(id);
  if (!node) return std::nullopt;
  const widget::Element& element = *node->element;
  // A portal is neither hit-tested nor scrolled: its children are tried with the unchanged point
  // even where the portal itself is not hit.
  if (!element.layout_hint().is<widget::LayoutHint::Portal>()) {
    if (!element.is_visible() || !element.hit_test(point.x, point.y)) return std::nullopt;
    // The element is tested with the unscrolled point, its children with the scrolled one: a press
    // at y = 50 in a container scrolled by 200 looks for children at y = 250.
    const Point s = element.scroll_offset();
    point.x += s.x;
    point.y += s.y;
  }
  const widget::tree::ChildIds& children = node->children();
  // Last child first, as later children lie on top; the loop form also copes with an empty list,
  // the index being unsigned.
  for (std::size_t i = children.size(); i-- > 0;) {
    if (auto found = find_text_input_at(children[i], point)) return found;
  }
  const std::optional<widget::AccessibilityInfo> info = element.accessibility_info();
  // A disabled input is not found, so a press on it counts as a press beside any input.
  if (info && widget::is_text_input_role(info->role) && !info->disabled) return id;
  return std::nullopt;
}

// True means the key is used up, whether or not focus moved.
bool AppHandler::tab_moves_focus() {
  if (tree.focused) {
    if (const widget::Element* e = tree.get(*tree.focused); e && e->consumes_tab_key()) return false;
  }
  const std::optional<core::ElementId> target = shift ? focus.previous_focus() : focus.next_focus();
  if (!target) return true;  // an empty order: the key does nothing at all
  const std::optional<core::ElementId> previous = tree.focused;
  // When the order leads back to the element that already has focus, FocusLost is skipped.
  // tree.focused changes only after both events were dispatched.
  if (previous && *previous != *target) (void)tree.dispatch_event_to(*previous, input::FocusLost{});
  (void)tree.dispatch_event_to(*target, input::FocusGained{});
  tree.focused = target;
  a11y.update_focus(*target);
  needs_a11y_sync = true;
  request_main_redraw();
  return true;
}

// Pressing a text input focuses it; pressing anything else outside the overlays clears focus.
void AppHandler::update_focus_from_click(input::Point point) {
  const std::optional<core::ElementId> previous = focus.current_focus();
  if (!root) return;
  const auto focus_on = [&](core::ElementId found) {
    // A press inside the input that already has focus sends no focus events.
    if (previous == found) return;
    if (previous) (void)tree.dispatch_event_to(*previous, input::FocusLost{});
    // Rebuilt first, so that set_focus works with the order of the tree as it now stands.
    focus.rebuild_tab_order(tree, *root);
    (void)focus.set_focus(found);
    tree.focused = found;
    (void)tree.dispatch_event_to(found, input::FocusGained{});
    a11y.update_focus(found);
    needs_a11y_sync = true;
  };
  // Overlays first, topmost first; a press inside one leaves focus alone
  // unless it lands on a text input of a modal one.
  for (std::size_t i = tree.overlay_stack.size(); i-- > 0;) {
    const widget::OverlayEntry entry = tree.overlay_stack[i];
    if (entry.modal) {
      // Searched before the rectangle test below, which ends the whole search for any overlay that
      // contains the point.
      if (const std::optional<core::ElementId> found = find_text_input_at(entry.element, point)) {
        focus_on(*found);
        return;
      }
    }
    const core::Rect rect{entry.position.x, entry.position.y, entry.size.width, entry.size.height};
    if (rect.contains(point.x, point.y)) return;
  }
  if (const std::optional<core::ElementId> found = find_text_input_at(*root, point)) {
    focus_on(*found);
    return;
  }
  if (previous) (void)tree.dispatch_event_to(*previous, input::FocusLost{});
  // Focus is recorded in the focus manager and in the tree; both are cleared, or Tab and key
  // dispatch would disagree.
  focus.current.reset();
  tree.focused.reset();
  needs_a11y_sync = true;
}

void AppHandler::devtools_log_event(std::string_view text, bool handled, Clock::time_point now) {
  // Only what the tree was given: nothing reaches a tree without a root.
  if (!root || !devtools.is_open() || devtools.events_paused) return;
  // Milliseconds since the handler was made, 1500 for an event 1.5 s in; a clock that went
  // backwards gives 0 rather than a negative time.
  const double ms = std::max(std::chrono::duration<double, std::milli>(now - started).count(), 0.0);
  devtools.log_event({std::string(text), handled ? "Handled" : "Ignored", ms});
}

void AppHandler::update_cursor() {
  const window::CursorIcon wanted = map_cursor_icon(tree.cursor);
  // The window is called only when the shape changes, which matters as this runs on pointer moves.
  if (wanted == cursor_icon) return;
  cursor_icon = wanted;
  if (main_window) main_window->set_cursor_icon(wanted);
}

}  // namespace lumbra2::app::handler
