/*
 * Builds the application's state in two stages and provides the layout and accessibility steps
 * that event handling reuses. The constructor only stores configuration; the first resume runs
 * init, which makes the window, then the graphics context, then the renderer, and only then the
 * element tree, since the tree measures text with the renderer's glyph atlas. init can run again
 * after the window was destroyed, and then keeps an existing root. Sizes are stored in physical
 * pixels and divided by the scale factor where logical ones are needed.
 */
#include "lumbra2/app/handler/handler.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lumbra2/app/handler/render.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/app/window_size.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/gpu/api/gl/gl.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/signal/redraw.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/text/font_atlas.hpp"
#include "lumbra2/window/sdl_platform.hpp"
#include "support/fatal.hpp"

namespace lumbra2::app::handler {

namespace {

std::array<float, 4> to_array(const core::Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

std::unique_ptr<AppHandler> AppHandler::new_(AppBuilder config, RootFactory root_factory,
                                             zss::StyleEngine style_engine, bool dark, Clock::time_point now) {
  return std::make_unique<AppHandler>(std::move(config), std::move(root_factory), std::move(style_engine), dark, now);
}

// The parameters are moved from, so the initialisers read the stored config; it has to be declared
// ahead of the members built from it. The size is the configured one until init replaces it with
// the window's physical size.
AppHandler::AppHandler(AppBuilder config_in, RootFactory root_factory_in, zss::StyleEngine style_engine_in,
                       bool dark_in, Clock::time_point now)
    : config(std::move(config_in)),
      size{config.width, config.height},
      root_factory(std::move(root_factory_in)),
      devtools(lumbra2::devtools::DevTools::new_()),
      style_engine(std::move(style_engine_in)),
      pending_windows(std::move(config.secondary_windows)),
      snap_distance(config.snap_distance),
      last_tick(now),
      started(now),
      clipboard(std::make_shared<widget::SharedClipboard>(std::make_unique<window::SdlClipboard>())),
      dark(dark_in),
      clear_color(to_array(config.background)) {
  // The list was moved into pending_windows; clearing it leaves a definite empty state instead of
  // a moved-from one.
  config.secondary_windows.clear();
  devtools.visible = config.devtools_open;
  if (config.debug_overlay) debug_overlay = debug::DebugOverlay::new_();
}

AppHandler::~AppHandler() = default;

void AppHandler::on_resume(window::ActiveEventLoop& loop) {
  // With a window already there, a resume only asks for a redraw.
  if (!main_window) init(loop);
  if (main_window) main_window->request_redraw();
}

void AppHandler::init(window::ActiveEventLoop& loop) {
  // The window, at the configured or monitor-relative size.
  const LogicalSize logical = main_window_size(config, loop.primary_monitor());
  std::shared_ptr<window::Window> window = window::Window::new_(loop, main_window_builder(config, logical));
  // Read from the real window before any logical extent is computed, because the monitor's scale
  // is known only now.
  scale_factor = window->scale_factor();
  main_window_id = window->id();
  main_window = window;
  visible = true;

  if (config.window_icon_png) {
    if (auto set = window->set_window_icon_from_png(*config.window_icon_png); !set) {
      // A bad icon is reported and start-up goes on, unlike a graphics failure, which is fatal.
      std::fprintf(stderr, "[lumbra2] failed to set window icon: %s\n", set.error().to_string().c_str());
    }
  }

  gpu::GpuContext context = create_gpu_async(*window);
  const window::PhysicalSize physical = window->size();
  // Raised to at least one per side, so neither the surface nor the renderer starts out empty.
  size = {at_least_one(physical.width), at_least_one(physical.height)};
  context.resize(size.width, size.height);

  gpu::GlyphAtlasConfig atlas_config;
  atlas_config.family = config.font_family;
  auto made = std::make_unique<gpu::Renderer>(context, context.config.format, size.width, size.height,
                                              logical_extent(size.width, scale_factor),
                                              logical_extent(size.height, scale_factor), std::move(atlas_config));
  made->set_staging_belt(config.staging_belt, *context.device);

  // The renderer's atlas measures the tree's text.
  {
    // The braces end the lock before the atlas is handed on to the text measuring.
    std::lock_guard lock(made->glyph_atlas()->mutex);
    made->glyph_atlas()->atlas->set_scale_factor(static_cast<float>(std::clamp(scale_factor, 0.1, 8.0)));
    if (config.icon_font) {
      made->glyph_atlas()->atlas->set_icon_font_data({config.icon_font->begin(), config.icon_font->end()});
    }
  }
  // Set before the root is built, so that text is measured with the same atlas that draws it.
  tree.text_measure = std::make_shared<text::FontTextMeasure>(made->glyph_atlas());
  tree.clipboard = clipboard;
  tree.image_store = made->image_store();
  made->ensure_tile_atlas(context);
  tree.tile_atlas = made->tile_atlas();

  // The local context and renderer are empty after these moves; anything needing them must come
  // earlier or use the members.
  gpu = std::move(context);
  renderer = std::move(made);
  gpu_ready = true;

  // Registered before the root factory runs, so that signals and async work started while building
  // already have their window.
  signal::init_main_thread();
  signal::set_window(window);
  async_runtime::set_async_window(window);
  // A second init (after a destroying hide) keeps the tray it has.
  tray::start_tray(tray_manager, config.tray, proxy);
  add_secondary_notifiers();

  // A root kept through a destroying hide comes back as it was.
  if (!root) {
    widget::BuildContext build;
    std::unique_ptr<widget::Widget> widget = (*root_factory)(build);
    const core::ElementId id = tree.insert_with_type_id_and_inline(widget->create_element(), std::nullopt,
                                                                     widget->type_id(), widget->widget_inline_styles());
    if (std::vector<std::string> classes = widget->widget_classes(); !classes.empty()) {
      tree.get(id)->set_classes(std::move(classes));
    }
    widget->mount(tree, id);
    // Stored only after mounting, so until then the functions that check root treat the tree as
    // absent.
    root = id;

    // A restyle can dirty elements and a rebuild can ask for styles: both
    // run until neither has more to do, within a bound.
    settle_first_build([&] { restyle(); }, [&] { return tree.rebuild_if_needed(id); });
    // Layout comes before the accessibility sync, which also builds the first tab order.
    layout_root();
    sync_accessibility();
  }
  sync_window_flags();
  open_pending_windows(loop);
}

// Returns only with a usable context: every failure on the way is fatal, so init has nothing to
// check.
gpu::GpuContext AppHandler::create_gpu_async(const window::Window& window) const {
  const window::WindowHandle handle = window.window_handle();
  const window::PhysicalSize physical = window.size();
  const std::uint32_t w = at_least_one(physical.width);
  const std::uint32_t h = at_least_one(physical.height);
  // Only the OpenGL backend exists here: the other sets find no adapter.
  if (config.gpu_backend != GpuBackend::Auto && config.gpu_backend != GpuBackend::Gl) {
    support::fatal("Failed to find suitable adapter");
  }
  // Starts out as an error and is replaced in whichever branch runs.
  std::expected<gpu::GpuContext, gpu::ContextError> made = std::unexpected(gpu::ContextError{});
  // A headless window uses a shared instance and has no use for the vsync and transparency
  // settings, which only an on-screen surface takes.
  if (handle.headless) {
    auto instance = gpu::api::gl::shared_headless_instance();
    if (!instance) support::fatal("Failed to find suitable adapter");
    made = gpu::create_headless(*instance, w, h);
  } else {
    made = gpu::create_for_window(gpu::api::gl::create_window_instance(), handle.sdl_window, w, h,
                                  {config.vsync, config.transparent});
  }
  if (!made) support::fatal(made.error().to_string());
  return std::move(*made);
}

widget::Size AppHandler::logical_viewport() const {
  const auto side = [&](std::uint32_t physical) {
    const double v = static_cast<double>(physical) / scale_factor;
    // 1500 physical pixels at scale 1.5 give 1000; a scale of zero makes the quotient infinite or
    // not a number, and the side becomes 0.
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
  };
  return {side(size.width), side(size.height)};
}

void AppHandler::layout_root() {
  if (!root) return;
  const widget::Size viewport = logical_viewport();
  // The root may take from nothing up to the whole viewport on each axis.
  tree.layout(*root, layout::Constraints{viewport.width, viewport.height, 0, viewport.width, 0, viewport.height});
}

void AppHandler::sync_accessibility() {
  if (root) {
    a11y.sync(tree, *root);
    // Rebuilt along with the accessibility data, so Tab follows the same tree that is reported.
    focus.rebuild_tab_order(tree, *root);
  }
  // Cleared even without a root, as there is then nothing to bring up to date.
  needs_a11y_sync = false;
}

}  // namespace lumbra2::app::handler
