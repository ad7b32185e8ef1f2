#pragma once
// One widget as the root of a headless window's tree: restyled, laid out
// and drawn into a display list by `frame`, with events sent straight to the
// tree. Neither the GPU nor the event loop takes part.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <optional>

#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace bench_window {

struct WidgetWindow {
  explicit WidgetWindow(const lumbra2::widget::Widget& root_widget, float width = 1280, float height = 800,
                        std::shared_ptr<lumbra2::widget::TextMeasure> measure = nullptr)
      : width(width), height(height) {
    tree.window_size = {width, height};
    if (measure) tree.text_measure = std::move(measure);
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
    root_widget.mount(tree, root);
    frame();
  }
  // Rebuild, restyle, layout and the display list, as a frame does.
  void frame() {
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)lumbra2::app::handler::apply_styles(tree, engine, clear);
    (void)tree.layout(root, {width, height, 0, width, 0, height});
    list.clear();
    tree.build_display_list(root, list, {0, 0, width, height});
    benchmark::DoNotOptimize(list.commands().data());
  }
  void send(const lumbra2::input::Event& event) { (void)tree.handle_event(root, event); }
  void press(float x, float y) { send(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {x, y}}); }
  void release(float x, float y) { send(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {x, y}}); }

  float width;
  float height;
  lumbra2::widget::ElementTree tree;
  lumbra2::zss::StyleEngine engine;
  lumbra2::render::DisplayList list;
  lumbra2::widget::ElementId root = 0;
};

}  // namespace bench_window
