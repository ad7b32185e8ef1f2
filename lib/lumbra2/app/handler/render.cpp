// The main window's frame and the work before the loop sleeps.
#include "lumbra2/app/handler/render.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/app/luminance.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/perf/perf.hpp"
#include "lumbra2/signal/effect.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/zss/parser.hpp"
#include "support/log.hpp"

namespace lumbra2::app::handler {

namespace {

constexpr std::string_view kTarget = "lumbra2::app::handler::render";

std::uint64_t micros(Clock::duration d) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

// Overlay layers are kept apart from the main command list, so both are added up: 200 commands and
// two layers of 10 and 5 give 215.
std::size_t command_count(const render::DisplayList& list) {
  std::size_t n = list.commands().size();
  for (const auto& layer : list.overlays()) n += layer.size();
  return n;
}

}  // namespace

// The engine is touched only after the parse result is checked. The sheet is added to what is
// already loaded, so the caller loads the main and extra sheets first.
bool merge_theme_sheet(zss::StyleEngine& engine, std::expected<zss::StyleSheet, zss::ParseError> parsed) {
  if (!parsed) {
    support::log::warn(kTarget, "Failed to parse dynamic theme: {}", parsed.error().to_string());
    return false;
  }
  engine.load_additional_stylesheet(std::move(*parsed));
  return true;
}

std::uint32_t at_least_one(std::uint32_t v) { return std::max<std::uint32_t>(v, 1); }

// The negated comparison sends NaN (0 divided by a scale of 0) to 1 together with everything below
// 1, and the cap keeps an infinite quotient from an undefined cast. 1080 at scale 1.5 gives 720,
// 101 at scale 2 gives 50, and 1 at scale 2 gives 1.
std::uint32_t logical_extent(std::uint32_t physical, double scale) {
  const double v = static_cast<double>(physical) / scale;
  if (!(v >= 1.0)) return 1;
  return static_cast<std::uint32_t>(std::min<double>(v, std::numeric_limits<std::uint32_t>::max()));
}

// The loop counts the call made before it as the first. If each call rebuilds, the eighth restyle
// ends the loop, so eight rebuilds are matched by eight restyles and no rebuilt element is left
// unstyled. A tree with nothing to do costs one call and no restyle. Later calls happen only when
// the first one rebuilt, so `first` answers for them all.
bool AppHandler::rebuild_and_restyle(widget::ElementTree& tree, core::ElementId root,
                                     support::FunctionRef<void()> restyle) {
  const bool first = tree.rebuild_if_needed(root);
  bool rebuilt = first;
  for (int calls = 1; rebuilt; ++calls) {
    restyle();
    if (calls == kMaxFrameRebuilds) break;
    rebuilt = tree.rebuild_if_needed(root);
  }
  return first;
}

void AppHandler::restyle() { apply_styles(tree, style_engine, clear_color); }

// The ids are copied before the marking starts, so marking never runs while the storage's keys are
// being walked.
void AppHandler::restyle_all() {
  std::vector<core::ElementId> live;
  live.reserve(tree.storage.size());
  for (core::ElementId id : tree.storage.keys()) live.push_back(id);
  for (core::ElementId id : live) tree.mark_needs_style(id);
  if (root) restyle();
}

void AppHandler::request_main_redraw() const {
  if (main_window) main_window->request_redraw();
}

// The signal runtime's list covers the elements of all windows, so an id counts only when this
// tree's storage knows it.
bool AppHandler::holds_dirty_element(const widget::ElementTree& tree) {
  if (!tree.rebuild_pending.empty()) return true;
  const std::vector<core::ElementId> dirty = signal::dirty_element_ids();
  return std::any_of(dirty.begin(), dirty.end(), [&](core::ElementId id) { return tree.storage.get(id); });
}

void AppHandler::render_main_frame() {
  // A minimised window reports its last size; it draws nothing either way.
  if (!gpu_ready || size.width == 0 || size.height == 0) return;
  if (main_window && main_window->is_minimized()) return;

  FrameTimes times;
  auto started_at = Clock::now();
  if (root && rebuild_and_restyle(tree, *root, [&] { restyle(); })) {
    // This flag stays up through the effects and the layout and is lowered right after them, while
    // needs_a11y_sync lasts until the sync below has run.
    tree.rebuilt_this_frame = true;
    needs_a11y_sync = true;
  }
  times.rebuild = Clock::now() - started_at;

  // Effects run before the layout so that elements they dirty are caught by the second rebuild
  // check in this same frame.
  signal::drain_and_run_effects();

  started_at = Clock::now();
  if (root) {
    layout_root();
    // Effects or the layout itself may have dirtied elements.
    if (tree.rebuild_if_needed(*root)) {
      // This pass is made once and does not loop. What it leaves dirty is found by
      // holds_dirty_element in before_wait, which asks for another frame.
      restyle();
      tree.rebuilt_this_frame = true;
      layout_root();
      needs_a11y_sync = true;
    }
  }
  tree.rebuilt_this_frame = false;
  times.layout = Clock::now() - started_at;
  // The sync waits for the final layout, and it comes before the renderer check, so it also
  // happens when nothing can be drawn.
  if (needs_a11y_sync) sync_accessibility();

  if (!gpu || !renderer || !root) return;

  const widget::Size logical = logical_viewport();
  started_at = Clock::now();
  display_list.clear();
  display_list.set_viewport_size(logical.width, logical.height);
  tree.build_display_list(*root, display_list, core::Rect{0, 0, logical.width, logical.height});
  tree.build_drag_overlay(display_list);
  times.display_list = Clock::now() - started_at;

  // The debug overlay and the panel are built after the display-list time is taken. Their commands
  // still count in the total below.
  if (debug_overlay) debug_overlay->build_display_list(display_list);
  if (devtools.visible) {
    if (devtools.expanded.empty()) devtools.auto_expand(tree, 4);
    devtools.build_display_list(display_list, tree, style_engine);
  }

  started_at = Clock::now();
  const gpu::FrameCounts counts = renderer->render(*gpu, *gpu->surface, display_list, clear_color);
  times.render = Clock::now() - started_at;
  const gpu::FontAtlasStats atlas = renderer->font_atlas_stats();

  const std::uint64_t commands = command_count(display_list);
  const std::uint64_t atlas_kb = atlas.total_bytes / 1024;
  // The overlay's own commands are already drawn by now, so these figures appear in the next
  // frame.
  if (debug_overlay) {
    debug_overlay->draw_calls = counts.draws;
    debug_overlay->vertices = counts.indices;
    debug_overlay->elements = tree.storage.size();
    debug_overlay->glyphs = atlas.glyph_count;
    debug_overlay->atlas_kb = atlas_kb;
    debug_overlay->dl_commands = commands;
  }
  perf::record_frame({times.rebuild, times.layout, times.display_list, times.render, counts.draws, counts.indices,
                      commands});
  if (devtools.is_open()) {
    const std::uint64_t layout_us = micros(times.layout);
    const std::uint64_t dl_us = micros(times.display_list);
    const std::uint64_t render_us = micros(times.render);
    // The total is the sum of the three phases shown: 300, 200 and 500 microseconds give 1000. The
    // rebuild time goes to perf and last_frame_times only.
    devtools.record_frame_timing({layout_us, dl_us, render_us, layout_us + dl_us + render_us, tree.storage.size(),
                                  counts.draws, counts.indices, atlas.glyph_count, atlas_kb, commands});
  }
  last_frame_times = times;
}

// Callbacks run before the theme, animation and dirty checks, so what they change is seen in this
// same pass and the loop does not go to sleep on it.
void AppHandler::before_wait(window::ActiveEventLoop& loop) {
  // The request is cleared before init runs, so it is served once. init has to leave a main window
  // behind, as it is used right after.
  if (show_pending && !main_window) {
    show_pending = false;
    init(loop);
    visible = true;
    main_window->focus();
    main_window->request_redraw();
  }

  async_runtime::poll_main_thread_callbacks();

  const Clock::time_point now = loop.now();
  // A clock reading earlier than the last tick counts as no time passed, so the step is never
  // negative.
  const Clock::duration dt = std::max(now - last_tick, Clock::duration::zero());
  last_tick = now;
  if (debug_overlay) debug_overlay->record_frame(std::chrono::duration<float>(dt).count());

  if (config.dark_mode) {
    const bool wanted = config.dark_mode->get_untracked();
    if (wanted != dark) {
      dark = wanted;
      const std::optional<zss::StyleSheet>& sheet = dark ? config.dark_stylesheet : config.light_stylesheet;
      style_engine.load_stylesheet(sheet ? *sheet : zss::StyleSheet{});
      for (const zss::StyleSheet& extra : config.extra_stylesheets) style_engine.load_additional_stylesheet(extra);
      signal::mark_all_reactive_dirty();
      restyle_all();
      request_main_redraw();
    }
  }

  if (config.theme_styles) {
    std::string text = config.theme_styles->get_untracked();
    if (text != theme_text) apply_theme(std::move(text));
  }

  // Frames keep polling while an image decodes in the background.
  if (tree.image_store) {
    std::lock_guard lock(tree.image_store->mutex);
    if (tree.image_store->store.has_loading()) request_main_redraw();
  }

  // After a pass with nothing animating the loop slept; the wait is no
  // frame time, or the first pass after it would jump (a held button would
  // repeat at once, a hover delay end early).
  const Clock::duration step = animating ? dt : Clock::duration::zero();
  // After a sleep of 3 s this pass gets a step of 0. If it reports an animation, a pass 16 ms
  // later gets 16 ms. Without a root, `animating` becomes false.
  animating = root && tree.animate(std::chrono::duration_cast<widget::TickDuration>(step));
  if (animating) request_main_redraw();
  // Only ids this tree holds: another window's dirty elements are drawn by
  // that window's frame.
  if (holds_dirty_element(tree)) request_main_redraw();
  request_dirty_secondary_redraws();
  if (debug_overlay || devtools.is_open()) request_main_redraw();
}

void AppHandler::apply_theme(std::string text) {
  // The text is remembered even when it does not parse, so before_wait finds it unchanged next
  // time and the same error is not logged on every pass.
  theme_text = std::move(text);
  // Start again from the main sheet in force, so the previous theme's rules
  // are gone even without a base sheet.
  if (config.base_stylesheet) {
    style_engine.load_stylesheet(*config.base_stylesheet);
  } else if (config.dark_mode) {
    const std::optional<zss::StyleSheet>& sheet =
        config.dark_mode->get_untracked() ? config.dark_stylesheet : config.light_stylesheet;
    style_engine.load_stylesheet(sheet ? *sheet : zss::StyleSheet{});
  } else {
    style_engine.load_stylesheet(zss::StyleSheet{});
  }
  for (const zss::StyleSheet& extra : config.extra_stylesheets) style_engine.load_additional_stylesheet(extra);
  // The theme goes in last, on top of the main and extra sheets. Empty text skips the parser and
  // leaves just those sheets.
  if (!theme_text.empty()) (void)merge_theme_sheet(style_engine, zss::parse_stylesheet_str(theme_text));
  dark = theme_background_is_dark(theme_text);
  restyle_all();
  request_main_redraw();
}

}  // namespace lumbra2::app::handler
