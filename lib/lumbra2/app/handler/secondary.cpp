/*
 * Opens, feeds, draws and closes the windows besides the main one. Each has its own element tree,
 * surface, renderer, display list and copy of the style engine, while the GPU device, the
 * clipboard and the modifier flags are shared through the handler. Opening needs the main GPU
 * context and enters a window in `secondary` only once its tree is built, styled and laid out.
 * From then on events find it by id, become input events for its tree and mostly end in a redraw
 * request, which later comes back as the event that draws the frame. Window moves are passed on
 * with the positions of the open windows for snapping.
 */
#include "lumbra2/app/handler/secondary.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/app/handler/event_rules.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/handler/render.hpp"
#include "lumbra2/app/handler/sticky.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/signal/effect.hpp"
#include "lumbra2/signal/redraw.hpp"
#include "lumbra2/text/font_atlas.hpp"
#include "support/fatal.hpp"
#include "support/utf8.hpp"

namespace lumbra2::app::handler {

namespace {

// The sum is taken in 64 bits and clamped, as signed 32-bit overflow is undefined: 2147483600 plus
// 100 gives 2147483647.
std::int32_t offset_by(std::int32_t v, std::int32_t by) {
  const std::int64_t sum = std::int64_t{v} + by;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Covers the control codes below the space, then DEL and the range up to 0x9F. The carriage return
// 0x0D, for example, is not sent as a character; a key that carries it can still arrive as
// KeyDown.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The minimum sides are 0, so the root may be smaller than the window. A resize does not lay out
// by itself; the next frame does it here with the new size.
void lay_out(SecondaryWindow& w) {
  if (!w.root) return;
  const widget::Size logical = w.logical_size();
  w.tree.layout(*w.root, layout::Constraints{logical.width, logical.height, 0, logical.width, 0, logical.height});
}

}  // namespace

// The first press has nothing to compare with and is never a double click. The gap is cut to whole
// milliseconds, so 250.9 ms compares as 250, and the time limit itself still counts. The distance
// is tested per axis and must stay below its limit, which makes the allowed area a square.
bool is_secondary_double_click(std::optional<window::Clock::time_point> last_time,
                               std::optional<input::Point> last_position, window::Clock::time_point now,
                               input::Point position) {
  if (!last_time || !last_position) return false;
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - *last_time);
  return since <= kSecondaryDoubleClickMaxInterval &&
         std::abs(position.x - last_position->x) < kSecondaryDoubleClickAxis &&
         std::abs(position.y - last_position->y) < kSecondaryDoubleClickAxis;
}

SecondaryWindow::SecondaryWindow() = default;
SecondaryWindow::~SecondaryWindow() = default;

// 1200 physical pixels at scale 1.5 are 800 logical ones. A scale of 0 would give infinity or NaN,
// and both become 0 so that the layout gets finite sides.
widget::Size SecondaryWindow::logical_size() const {
  const auto side = [&](std::uint32_t physical) {
    const double v = static_cast<double>(physical) / scale_factor;
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
  };
  return {side(size.width), side(size.height)};
}

// The list is emptied before the first window opens, so a second call does not open the same
// windows again.
void AppHandler::open_pending_windows(window::ActiveEventLoop& loop) {
  std::vector<std::pair<WindowConfig, WidgetFactory>> pending = std::exchange(pending_windows, {});
  for (auto& [config_of_window, factory] : pending) open_secondary_window(loop, std::move(config_of_window), std::move(factory));
}

void AppHandler::open_secondary_window(window::ActiveEventLoop& loop, WindowConfig window_config,
                                       WidgetFactory factory) {
  window::WindowBuilder builder;
  builder.title = window_config.effective_title();
  builder.width = window_config.width;
  builder.height = window_config.height;
  builder.min_width = window_config.min_width;
  builder.min_height = window_config.min_height;
  builder.resizable = true;
  builder.maximized = false;
  builder.decorations = window_config.decorations;
  builder.transparent = false;
  builder.fullscreen = false;
  std::shared_ptr<window::Window> made = window::Window::new_(loop, builder);

  // An explicit position wins over the offset from the main window. With the main window at (100,
  // 80) and an offset of (20, 30) the window goes to (120, 110). If the main window is absent or
  // reports no position, none is set.
  if (window_config.position) {
    made->set_outer_position({window_config.position->first, window_config.position->second});
  } else if (window_config.relative_to_main && main_window) {
    if (std::optional<window::PhysicalPosition> at = main_window->outer_position()) {
      made->set_outer_position(
          {offset_by(at->x, window_config.offset.first), offset_by(at->y, window_config.offset.second)});
    }
  }

  // Pairs with remove_notifier in close_secondary_window.
  signal::add_notifier(made);

  auto w = std::make_unique<SecondaryWindow>();
  w->window = made;
  w->scale_factor = made->scale_factor();
  const window::PhysicalSize physical = made->size();
  w->size = {at_least_one(physical.width), at_least_one(physical.height)};
  const window::WindowHandle handle = made->window_handle();
  // The surface is made on the main window's device, so the main GPU context has to exist before
  // any window opens here.
  if (!gpu) support::fatal("Failed to create surface for secondary window");
  auto surface = gpu::create_window_surface(*gpu, handle.headless ? nullptr : handle.sdl_window, w->size.width,
                                            w->size.height, {config.vsync, false});
  if (!surface) support::fatal("Failed to create surface for secondary window");
  w->surface = std::move(*surface);

  gpu::GlyphAtlasConfig atlas_config;
  atlas_config.family = config.font_family;
  // The surface comes first because the renderer is built for the format the surface was
  // configured with.
  w->renderer = std::make_unique<gpu::Renderer>(*gpu, w->surface.config.format, w->size.width, w->size.height,
                                                logical_extent(w->size.width, w->scale_factor),
                                                logical_extent(w->size.height, w->scale_factor),
                                                std::move(atlas_config));
  {
    // The scale and the icon font are set under the atlas lock and before the tree gets its text
    // measure, so the first layout already measures with them. A scale of 10 is held to 8.
    std::lock_guard lock(w->renderer->glyph_atlas()->mutex);
    w->renderer->glyph_atlas()->atlas->set_scale_factor(static_cast<float>(std::clamp(w->scale_factor, 0.1, 8.0)));
    if (config.icon_font) {
      w->renderer->glyph_atlas()->atlas->set_icon_font_data({config.icon_font->begin(), config.icon_font->end()});
    }
  }
  w->tree.text_measure = std::make_shared<text::FontTextMeasure>(w->renderer->glyph_atlas());
  w->tree.clipboard = clipboard;
  w->tree.image_store = w->renderer->image_store();
  w->renderer->ensure_tile_atlas(*gpu);
  w->tree.tile_atlas = w->renderer->tile_atlas();

  {
    widget::BuildContext build;
    std::unique_ptr<widget::Widget> widget = factory(build);
    const core::ElementId id = w->tree.insert_with_type_id_and_inline(
        widget->create_element(), std::nullopt, widget->type_id(), widget->widget_inline_styles());
    // The classes are set before the first styling below, so that its selectors can match them.
    if (std::vector<std::string> classes = widget->widget_classes(); !classes.empty()) {
      w->tree.get(id)->set_classes(std::move(classes));
    }
    widget->mount(w->tree, id);
    w->root = id;
  }

  // This is a copy of the engine as it stands now; sheets loaded into the main one later do not
  // reach it.
  w->style_engine = style_engine;
  SecondaryWindow& opened = *w;
  settle_first_build([&] { (void)apply_styles_to_tree(opened.tree, opened.style_engine); },
                     [&] { return opened.tree.rebuild_if_needed(*opened.root); });
  lay_out(opened);

  // Entered last: until here an event for this id finds no window and is ignored.
  secondary[made->id()] = std::move(w);
}

void AppHandler::close_secondary_window(WindowId id) {
  auto it = secondary.find(id);
  if (it == secondary.end()) return;
  // The notifier list would keep the window alive and asked for frames.
  signal::remove_notifier(it->second->window.get());
  secondary.erase(it);
}

void AppHandler::on_secondary_window_event(window::ActiveEventLoop& loop, WindowId id,
                                           const window::WindowEvent& event) {
  // Ids not in the map are dropped here, so the branches below can rely on a live window.
  auto it = secondary.find(id);
  if (it == secondary.end()) return;
  SecondaryWindow& w = *it->second;
  const auto send = [&](const input::Event& e) {
    if (w.root) (void)w.tree.handle_event(*w.root, e);
  };

  if (const auto* resized = std::get_if<window::Resized>(&event.variant())) {
    // A zero side leaves the size and the surface as they were, so the surface is never configured
    // with an empty extent.
    if (resized->width == 0 || resized->height == 0 || !gpu) return;
    w.size = {resized->width, resized->height};
    w.surface.resize(*gpu->device, w.size.width, w.size.height);
    w.renderer->resize(*gpu->device, w.size.width, w.size.height, logical_extent(w.size.width, w.scale_factor),
                       logical_extent(w.size.height, w.scale_factor));
  } else if (std::holds_alternative<window::CloseRequested>(event.variant())) {
    // This may destroy the object `w` refers to, so nothing after it may use `w`.
    close_secondary_window(id);
  } else if (const auto* mods = std::get_if<window::ModifiersChanged>(&event.variant())) {
    shift = mods->state.shift;
    ctrl = mods->state.ctrl;
    alt = mods->state.alt;
    super_key = mods->state.super_key;
    // A key held in one window is still held when the next one gets the keyboard, so the other
    // secondary trees are told as well.
    for (auto& [_, other] : secondary) other->tree.modifiers = mods->state;
  } else if (const auto* moved = std::get_if<window::CursorMoved>(&event.variant())) {
    // Kept in logical pixels, 300 at scale 1.5 as 200, because the wheel and button branches take
    // their position from here.
    w.pointer = {static_cast<float>(moved->x / w.scale_factor), static_cast<float>(moved->y / w.scale_factor)};
    if (w.root) {
      send(input::MouseMove{w.pointer});
      // Read after the move was sent, since handling it can change the shape the tree asks for.
      // The window is told only when the shape differs.
      const window::CursorIcon icon = w.tree.cursor.value_or(window::CursorIcon::Default);
      if (icon != w.cursor_icon) {
        w.cursor_icon = icon;
        w.window->set_cursor_icon(icon);
      }
    }
    w.window->request_redraw();
  } else if (const auto* wheel = std::get_if<window::MouseWheel>(&event.variant())) {
    // Three lines become 120, while a pixel delta of 12 stays 12. The vertical amount goes first.
    const double per = wheel->unit == window::MouseWheel::Unit::Lines ? 40.0 : 1.0;
    send(input::MouseWheel{static_cast<float>(wheel->y * per), static_cast<float>(wheel->x * per), w.pointer});
    w.window->request_redraw();
  } else if (const auto* button = std::get_if<window::MouseInput>(&event.variant())) {
    // Side buttons stay Back/Forward, as in the main window, so they click nothing.
    const input::MouseButton mapped = button->button;
    if (button->state == window::ElementState::Released) {
      send(input::MouseUp{mapped, w.pointer});
    } else {
      const window::Clock::time_point now = loop.now();
      // Compared before the stored press is overwritten. A double click replaces the MouseDown of
      // the second press, but its release still sends MouseUp.
      const bool twice = is_secondary_double_click(w.last_click_time, w.last_click_position, now, w.pointer);
      w.last_click_time = now;
      w.last_click_position = w.pointer;
      if (twice) {
        send(input::DoubleClick{mapped, w.pointer});
      } else {
        send(input::MouseDown{mapped, w.pointer});
      }
    }
    w.window->request_redraw();
  } else if (const auto* key = std::get_if<window::KeyboardInput>(&event.variant())) {
    // No built-in keys here: Tab, F11, F12 and the rest reach the tree.
    const bool pressed = key->state == window::ElementState::Pressed;
    // Text is taken on the press only, so a release types nothing. The characters reach the tree
    // before the KeyDown of the same key.
    if (pressed && key->text) {
      const std::string_view text = *key->text;
      for (std::size_t i = 0; i < text.size();) {
        // A byte that does not decode is skipped alone, so the text after it still arrives. A
        // valid character advances by its own length, two bytes for "é".
        const std::optional<support::utf8::Decoded> c = support::utf8::decode(text, i);
        if (!c) {
          ++i;
          continue;
        }
        if (!is_control(c->code_point)) send(input::CharInput{c->code_point});
        i += c->length;
      }
      w.window->request_redraw();
    }
    if (key->has_key()) {
      const input::Key mapped = key_of(*key);
      if (pressed) {
        send(input::KeyDown{mapped});
      } else {
        send(input::KeyUp{mapped});
      }
      w.window->request_redraw();
    }
  } else if (const auto* redraw = std::get_if<window::RedrawRequested>(&event.variant())) {
    if (redraw->exposed && w.renderer) w.renderer->forget_presented();
    render_secondary_frame(w);
  }
}

// There is one layout and no second rebuild here. Elements dirtied by the effects or the layout
// wait for request_dirty_secondary_redraws, which asks for another frame before the loop sleeps.
void AppHandler::render_secondary_frame(SecondaryWindow& w) {
  if (!gpu) return;
  if (w.root) {
    (void)rebuild_and_restyle(w.tree, *w.root, [&] { (void)apply_styles_to_tree(w.tree, w.style_engine); });
  }
  signal::drain_and_run_effects();
  if (!w.root) return;
  lay_out(w);
  const widget::Size logical = w.logical_size();
  w.display_list.clear();
  w.tree.build_display_list(*w.root, w.display_list, core::Rect{0, 0, logical.width, logical.height});
  // The clear colour is the configured background, not the handler's clear_color, which follows
  // the main window's root.
  const core::Color& bg = config.background;
  (void)w.renderer->render(*gpu, *w.surface.surface, w.display_list, {bg.r, bg.g, bg.b, bg.a});
}

void AppHandler::request_dirty_secondary_redraws() const {
  for (const auto& [_, w] : secondary)
    if (holds_dirty_element(w->tree)) w->window->request_redraw();
}

// An empty main_window_id equals no id. While the main window is gone its id falls through to the
// map, which does not hold it, and the call does nothing.
void AppHandler::set_window_position(WindowId id, std::int32_t x, std::int32_t y) {
  if (main_window_id == id && main_window) {
    main_window->set_outer_position({x, y});
    return;
  }
  if (auto it = secondary.find(id); it != secondary.end()) it->second->window->set_outer_position({x, y});
}

// The qualified name is needed: inside the class the plain name finds this one-argument member and
// hides the free function.
void AppHandler::remove_from_sticky_group(WindowId id) { handler::remove_from_sticky_group(sticky_groups, id); }

// Windows that report no outer position are left out of the list. The callback goes through
// set_window_position, so it can move the main window as well as secondary ones.
void AppHandler::handle_window_moved(WindowId id, window::PhysicalPosition position) {
  if (!snap_distance) return;
  std::vector<ListedWindow> listed;
  listed.reserve(secondary.size() + 1);
  if (main_window && main_window_id) {
    if (auto at = main_window->outer_position()) listed.push_back({*main_window_id, *at, size});
  }
  for (const auto& [wid, w] : secondary) {
    if (auto at = w->window->outer_position()) listed.push_back({wid, *at, w->size});
  }
  handle_window_move({sticky_groups, last_positions}, id, position, *snap_distance, listed,
                     [&](WindowId w, window::PhysicalPosition p) { set_window_position(w, p.x, p.y); });
}

}  // namespace lumbra2::app::handler
