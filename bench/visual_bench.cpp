// The visual widgets at work. One frame of a 1280 x 800 page of 500 chips,
// 500 icons, 500 progress bars, 300 dividers and 200 cards: our
// display-list walk and batching beside an immediate-mode draw list built
// with the same rounded rectangles and glyph texts (it has no blurred
// shadow; ours still draws the cards'). And rebuilding a page of 200 chips
// that also shows a 1024 x 1024 logo from shared RGBA pixels, beside the
// same page without it: the pixels are never copied on the way.
// CPU side only: neither side's frame is rendered.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/text/font_atlas.hpp"
#include "lumbra2/text/font_discovery.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/flex.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/visual/card.hpp"
#include "lumbra2/widgets/visual/chip.hpp"
#include "lumbra2/widgets/visual/divider.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "lumbra2/widgets/visual/image.hpp"
#include "lumbra2/widgets/visual/progress_bar.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
using namespace lumbra2::widgets::containers;
using namespace lumbra2::widgets::visual;
using widget::ElementId;
using widget::ElementTree;

constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr int kChips = 500;
constexpr int kIcons = 500;
constexpr int kBars = 500;
constexpr int kDividers = 300;
constexpr int kCards = 200;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Small sizes, so that the whole page fits the window and nothing is culled.
constexpr const char* kSheet =
    "Chip { height: 20px; font-size: 10px; padding-left: 4px; background-color: #F3F4F6; border-width: 1px; "
    "border-color: #D1D5DB } "
    "Icon { icon-size: 16px } ProgressBar { width: 40px; height: 6px } "
    "Card { padding-left: 4px; padding-top: 4px; padding-right: 4px; padding-bottom: 4px } "
    "Image { width: 48px; height: 36px } Flex { gap: 2px }";
// At four bytes a pixel the logo is 1024 * 1024 * 4 = 4,194,304 bytes, so a copy of it in each
// rebuild would stand out against a page of 200 chips.
constexpr std::uint32_t kLogoSide = 1024;

// Holds one tree with the engine and display list used on it. After construction `root` is valid
// but nothing is laid out: call `frame` before `draw`, since the display list is built from the
// bounds that layout sets. If `kSheet` fails to parse, `engine` stays the default one.
struct Window {
  explicit Window(const widget::Widget& root_widget, std::shared_ptr<gpu::SharedImageStore> images = nullptr) {
    auto sheet = zss::parse_stylesheet_str(kSheet);
    if (sheet) engine = zss::StyleEngine(std::move(*sheet));
    tree.window_size = {kWidth, kHeight};
    tree.image_store = std::move(images);
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
    root_widget.mount(tree, root);
  }
  // The order matters: a rebuild may bring in new elements, these need their styles before layout,
  // and layout depends on styled sizes such as the chips' 20px height.
  void frame() {
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
  }
  // Clearing first makes each call replace the previous list; otherwise the commands of successive
  // iterations would pile up and the batcher would get more to do on each pass.
  void draw() {
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
  }
  ElementTree tree;
  zss::StyleEngine engine;
  render::DisplayList list;
  ElementId root = 0;
};

std::string chip_label(int i) { return "R" + std::to_string(i % 100); }

BoxedWidget page() {
  std::vector<BoxedWidget> items;
  items.reserve(kChips + kIcons + kBars + kDividers + kCards);
  // Multiples of 7 are selected, 0 to 497, which makes 72 of the 500 chips and mixes both looks in
  // one run.
  for (int i = 0; i < kChips; ++i) items.push_back(into_widget(Chip(chip_label(i)).selected(i % 7 == 0)));
  for (int i = 0; i < kIcons; ++i) items.push_back(into_widget(Icon("\ue8b6")));
  for (int i = 0; i < kBars; ++i) items.push_back(into_widget(ProgressBar::with_value(float(i % 100) / 100)));
  for (int i = 0; i < kDividers; ++i) items.push_back(into_widget(Divider().length(40)));
  for (int i = 0; i < kCards; ++i) {
    // The `Card` rule in `kSheet` sets padding but no width; the Column around it holds the card
    // to 40 px.
    items.push_back(into_widget(Column().width(zss::Dimension::px(40)).child(Card())));
  }
  return into_widget(Flex().wrap(true).children(std::move(items)));
}

const text::FontData& font_file() {
  static const text::FontData data = *text::load_font_file(kFont);
  return data;
}

void BM_OursVisualPage(benchmark::State& state) {
  const BoxedWidget root = page();
  Window window{*root};
  // Rebuild, styles and layout happen once, before timing. The loop then measures just the walk
  // over a settled tree and the batching.
  window.frame();
  text::FontAtlas atlas(font_file(), text::FontData{}, text::FontData{});
  render::batcher::Batcher batcher;
  window.draw();
  (void)batcher.process(window.list, atlas);  // the glyphs rasterised once
  std::size_t ops = 0;
  for (auto _ : state) {
    window.draw();
    const auto made = batcher.process(window.list, atlas);
    ops = made.size();
    benchmark::DoNotOptimize(made.data());
  }
  const widget::Rect page_bounds = window.tree.get(window.root)->bounds();
  // A page taller than 800 would have rows outside the window, and culling them would make the
  // walk look faster than it is, so the run is marked as failed.
  if (page_bounds.height > kHeight) state.SkipWithError("the page does not fit the window");
  state.counters["commands"] = static_cast<double>(window.list.commands().size());
  state.counters["ops"] = static_cast<double>(ops);
}
BENCHMARK(BM_OursVisualPage);

// The same shapes at the same places: each drawn rectangle and text of our
// frame, pushed through the draw list's rounded rectangles and texts.
void BM_ImGuiVisualPage(benchmark::State& state) {
  const BoxedWidget root = page();
  Window window{*root};
  window.frame();
  window.draw();
  // Plain data taken from our display list before timing, so that the loop holds nothing but the
  // peer's own work. `text` tells the two kinds apart: it is empty for a rectangle, and for a text
  // `max` stays zero because the start point is enough.
  struct Shape {
    ImVec2 min, max;
    ImU32 colour;
    float rounding;
    std::string text;
  };
  std::vector<Shape> shapes;
  for (const auto& command : window.list.commands()) {
    if (const auto* r = std::get_if<render::display_list::RoundedRect>(&command)) {
      // Colours are packed here, outside the timed loop. The draw list takes one rounding for the
      // whole rectangle, so the first corner radius stands for all four.
      const ImVec4 c(r->color.r, r->color.g, r->color.b, r->color.a);
      shapes.push_back({ImVec2(r->rect.x, r->rect.y), ImVec2(r->rect.x + r->rect.width, r->rect.y + r->rect.height),
                        ImGui::ColorConvertFloat4ToU32(c), r->corner_radii[0], {}});
    } else if (const auto* t = std::get_if<render::display_list::Text>(&command)) {
      shapes.push_back({ImVec2(t->bounds.x, t->bounds.y), {}, 0xFF202020u, 0, t->text});
    }
  }
  const imgui_peer::Context context(ImVec2(kWidth, kHeight));
  for (auto _ : state) {
    // Each pass is a complete frame: position and size must be set before `Begin`, which takes
    // them up, and `End` must close the window before `Render` produces the draw data.
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const Shape& s : shapes) {
      if (s.text.empty()) {
        draw->AddRectFilled(s.min, s.max, s.colour, s.rounding);
      } else {
        draw->AddText(s.min, s.colour, s.text.c_str());
      }
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  state.counters["shapes"] = static_cast<double>(shapes.size());
}
BENCHMARK(BM_ImGuiVisualPage);

// Each call hands out another owner of one buffer filled on the first call, so making the logo
// widget in a rebuild costs a reference count and not a 4 MB fill.
std::shared_ptr<const std::vector<std::uint8_t>> logo_pixels() {
  static const auto pixels =
      std::make_shared<const std::vector<std::uint8_t>>(std::size_t{kLogoSide} * kLogoSide * 4, std::uint8_t{200});
  return pixels;
}

// One signal change a frame; the Reactive's closure builds the page of 200
// chips again, with the logo or without it.
void rebuild_page(benchmark::State& state, bool with_logo) {
  const auto changed = signal::use_signal<std::size_t>(0);
  const auto images = std::make_shared<gpu::SharedImageStore>();
  int runs = 0;
  // The closure captures the locals by reference, so they are declared before `window` and outlive
  // the tree that holds it.
  Window window{Reactive([&] {
                  ++runs;
                  const std::size_t n = changed.get();
                  std::vector<BoxedWidget> items;
                  items.reserve(201);
                  if (with_logo) items.push_back(into_widget(Image::from_rgba("logo", kLogoSide, kLogoSide, logo_pixels())));
                  // Odd and even values of `n` shift the labels by one: the first chip reads "R0",
                  // then "R1", then "R0" again. Successive pages therefore differ and cannot pass
                  // for unchanged.
                  for (int i = 0; i < 200; ++i) items.push_back(into_widget(Chip(chip_label(i + int(n % 2)))));
                  return Flex().wrap(true).children(std::move(items));
                }),
                images};
  window.frame();
  std::size_t n = 0;
  for (auto _ : state) {
    changed.set(++n);
    window.frame();
    window.draw();
    benchmark::DoNotOptimize(window.list.commands().data());
  }
  // One run comes before the loop and one from each iteration: 1000 iterations must give 1001
  // runs. Fewer would mean that frames were timed without a rebuild.
  if (runs != static_cast<int>(n) + 1) state.SkipWithError("the closure did not run once per frame");
}

void BM_RebuildPageWithLogo(benchmark::State& state) { rebuild_page(state, true); }
BENCHMARK(BM_RebuildPageWithLogo);
void BM_RebuildPageWithoutLogo(benchmark::State& state) { rebuild_page(state, false); }
BENCHMARK(BM_RebuildPageWithoutLogo);

}  // namespace

// The names in the rows must match the registered benchmarks, so renaming a benchmark means
// changing its row too. The first of each pair is divided by the second.
int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal (time, first / second)",
                          {{"visual page walk + batch, ours / immediate-mode", "BM_OursVisualPage",
                            "BM_ImGuiVisualPage", "<= 1.5x", true},
                           {"page rebuild, with logo / without", "BM_RebuildPageWithLogo",
                            "BM_RebuildPageWithoutLogo", "<= 1.1x", true}});
}
