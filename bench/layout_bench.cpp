// Layout pass: full layouts of 10k and 100k elements (a column of rows of
// padded leaves, and the same leaves in a grid), relayouts after one dirty
// leaf and with nothing dirty, scroll culling, beside a general HTML engine's
// block layout of the equivalent document and a hand-written placement loop
// (the floor any layout must pay).
#include <benchmark/benchmark.h>
#include <litehtml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace {

using lumbra2::layout::Constraints;
using lumbra2::widget::ElementId;
using lumbra2::widget::ElementTree;
using lumbra2::widget::LayoutHint;
using lumbra2::widget::Size;

constexpr float kLeafW = 20;
constexpr float kLeafH = 10;
constexpr float kPad = 4;
constexpr int kPerRow = 10;

class BenchElement final : public lumbra2::testing::PlainElement {
 public:
  BenchElement(LayoutHint hint, Size own) : hint_(hint), own_(own) {}
  Size layout(const Constraints&) override { return own_; }
  LayoutHint layout_hint() const override { return hint_; }
  lumbra2::widget::Point scroll_offset() const override { return scroll; }
  lumbra2::widget::Point scroll{0, 0};

 private:
  LayoutHint hint_;
  Size own_;
};

ElementId add(ElementTree& tree, std::optional<ElementId> parent, LayoutHint hint, Size own = {}) {
  return tree.insert_with_type_id(std::make_unique<BenchElement>(hint, own), parent,
                                  std::type_index(typeid(BenchElement)));
}

ElementId add_padded_leaf(ElementTree& tree, ElementId parent) {
  const ElementId pad = add(tree, parent, LayoutHint::Padding{kPad, kPad, kPad, kPad});
  return add(tree, pad, LayoutHint::Center{}, {kLeafW, kLeafH});
}

LayoutHint::Row row_hint() {
  LayoutHint::Row row;
  row.gap = 2;
  return row;
}

// A column of rows of kPerRow padded leaves; about `elements` elements.
struct ColumnTree {
  explicit ColumnTree(std::int64_t elements) {
    LayoutHint::Column column;
    column.gap = 2;
    root = add(tree, std::nullopt, column);
    const std::int64_t rows = elements / (1 + 2 * kPerRow);
    for (std::int64_t r = 0; r < rows; ++r) {
      const ElementId row = add(tree, root, row_hint());
      for (int i = 0; i < kPerRow; ++i) last_leaf = add_padded_leaf(tree, row);
    }
  }
  ElementTree tree;
  ElementId root = 0;
  ElementId last_leaf = 0;
};

// The same padded leaves in a 10-column grid.
struct GridTree {
  explicit GridTree(std::int64_t elements) {
    root = add(tree, std::nullopt, LayoutHint::Grid{kPerRow, 2, 2, false});
    for (std::int64_t i = 0; i < elements / 2; ++i) (void)add_padded_leaf(tree, root);
  }
  ElementTree tree;
  ElementId root = 0;
};

Constraints window(float w, float h) { return {w, h, 0, w, 0, h}; }

void count_elements(benchmark::State& state, const ElementTree& tree) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tree.storage.size()));
  state.counters["elements"] = static_cast<double>(tree.storage.size());
}

// A changed root width empties every cache entry: a full pass each time.
template <class Tree>
void full_layout(benchmark::State& state) {
  Tree t(state.range(0));
  float width = 1280;
  for (auto _ : state) {
    width = width == 1280 ? 1281 : 1280;
    benchmark::DoNotOptimize(t.tree.layout(t.root, window(width, 720)));
  }
  count_elements(state, t.tree);
}
void BM_FullLayoutColumn(benchmark::State& state) { full_layout<ColumnTree>(state); }
void BM_FullLayoutGrid(benchmark::State& state) { full_layout<GridTree>(state); }
BENCHMARK(BM_FullLayoutColumn)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLayoutGrid)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_RelayoutOneDirtyLeaf(benchmark::State& state) {
  ColumnTree t(100'000);
  (void)t.tree.layout(t.root, window(1280, 720));
  for (auto _ : state) {
    t.tree.get(t.last_leaf)->mark_dirty(lumbra2::widget::kDirtyLayout);
    benchmark::DoNotOptimize(t.tree.layout(t.root, window(1280, 720)));
  }
  count_elements(state, t.tree);
}
BENCHMARK(BM_RelayoutOneDirtyLeaf)->Unit(benchmark::kMillisecond);

void BM_RelayoutNothingDirty(benchmark::State& state) {
  ColumnTree t(100'000);
  (void)t.tree.layout(t.root, window(1280, 720));
  for (auto _ : state) benchmark::DoNotOptimize(t.tree.layout(t.root, window(1280, 720)));
  count_elements(state, t.tree);
}
BENCHMARK(BM_RelayoutNothingDirty)->Unit(benchmark::kMillisecond);

// --- The peer: block layout of the equivalent document ----------------------

class MinimalContainer final : public litehtml::document_container {
 public:
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->ascent = size;
      fm->descent = size / 4;
      fm->height = size + size / 4;
      fm->x_height = size / 2;
      fm->draw_spaces = false;
    }
    return 1;
  }
  void delete_font(litehtml::uint_ptr) override {}
  // A fixed width per character; the document holds no text anyway.
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr) override {
    return 8 * static_cast<int>(std::char_traits<char>::length(text));
  }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  int pt_to_px(int pt) const override { return pt; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = 0;
    sz.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override {
    client.x = 0;
    client.y = 0;
    client.width = 1280;
    client.height = 720;
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = 1280;
    media.height = media.device_height = 720;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }
};

std::string block_document(std::int64_t elements) {
  std::string html =
      "<html><head><style>"
      "body{margin:0} .c{} .r{margin-bottom:2px} .p{padding:4px;margin-bottom:2px} .l{width:20px;height:10px}"
      "</style></head><body><div class=\"c\">";
  const std::int64_t rows = elements / (1 + 2 * kPerRow);
  for (std::int64_t r = 0; r < rows; ++r) {
    html += "<div class=\"r\">";
    for (int i = 0; i < kPerRow; ++i) html += "<div class=\"p\"><div class=\"l\"></div></div>";
    html += "</div>";
  }
  html += "</div></body></html>";
  return html;
}

void BM_PeerBlockLayout(benchmark::State& state) {
  MinimalContainer container;
  litehtml::context context;
  context.load_master_stylesheet("html, body, div { display: block; } head, style { display: none; }");
  const std::string html = block_document(state.range(0));
  litehtml::document::ptr doc = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
  int width = 1280;
  for (auto _ : state) {
    width = width == 1280 ? 1281 : 1280;
    benchmark::DoNotOptimize(doc->render(width));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeerBlockLayout)->Arg(10'000)->Unit(benchmark::kMillisecond);

// --- Row, Flex and Grid beside the floor --------------------------------------

constexpr std::int64_t kLeaves = 5'000;

template <class Make>
void kind_layout(benchmark::State& state, Make make) {
  ElementTree tree;
  const ElementId root = make(tree);
  for (std::int64_t i = 0; i < kLeaves; ++i) (void)add_padded_leaf(tree, root);
  float width = 1280;
  for (auto _ : state) {
    width = width == 1280 ? 1281 : 1280;
    benchmark::DoNotOptimize(tree.layout(root, window(width, 720)));
  }
  state.SetItemsProcessed(state.iterations() * kLeaves);
}
void BM_Row(benchmark::State& state) {
  kind_layout(state, [](ElementTree& t) { return add(t, std::nullopt, row_hint()); });
}
void BM_Flex(benchmark::State& state) {
  kind_layout(state, [](ElementTree& t) {
    return add(t, std::nullopt,
               LayoutHint::Flex{2, 2, lumbra2::layout::MainAxisAlignment::Start,
                                lumbra2::layout::CrossAxisAlignment::Start});
  });
}
void BM_Grid(benchmark::State& state) {
  kind_layout(state, [](ElementTree& t) { return add(t, std::nullopt, LayoutHint::Grid{kPerRow, 2, 2, false}); });
}
BENCHMARK(BM_Row)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grid)->Unit(benchmark::kMicrosecond);

struct Placed {
  float x, y;
};
// The same padded leaf sizes from a flat array.
std::vector<Size> leaf_sizes() { return std::vector<Size>(kLeaves, Size{kLeafW + 2 * kPad, kLeafH + 2 * kPad}); }

void BM_FloorRow(benchmark::State& state) {
  const std::vector<Size> sizes = leaf_sizes();
  std::vector<Placed> out(sizes.size());
  for (auto _ : state) {
    float x = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      out[i] = {x, 0};
      x += sizes[i].width + 2;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLeaves);
}
void BM_FloorFlex(benchmark::State& state) {
  const std::vector<Size> sizes = leaf_sizes();
  std::vector<Placed> out(sizes.size());
  for (auto _ : state) {
    float x = 0;
    float y = 0;
    float line = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (x > 0 && x + sizes[i].width > 1280) {
        x = 0;
        y += line + 2;
        line = 0;
      }
      out[i] = {x, y};
      x += sizes[i].width + 2;
      line = std::max(line, sizes[i].height);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLeaves);
}
void BM_FloorGrid(benchmark::State& state) {
  const std::vector<Size> sizes = leaf_sizes();
  std::vector<Placed> out(sizes.size());
  const float col = (1280.0f - 2 * (kPerRow - 1)) / kPerRow;
  for (auto _ : state) {
    float y = 0;
    float row = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (i % kPerRow == 0 && i > 0) {
        y += row + 2;
        row = 0;
      }
      out[i] = {static_cast<float>(i % kPerRow) * (col + 2), y};
      row = std::max(row, sizes[i].height);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLeaves);
}
BENCHMARK(BM_FloorRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorFlex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorGrid)->Unit(benchmark::kMicrosecond);

// --- Scroll culling -----------------------------------------------------------

// A padded root around a 600-high vertical scroll view, scrolled far down a
// column of 10k rows. Changing the root's padding changes the scroll view's
// width, so the column and its rows see new constraints.
void scroll_relayout(benchmark::State& state, bool rebuilt) {
  ElementTree tree;
  const ElementId root = add(tree, std::nullopt, LayoutHint::Padding{});
  const ElementId scroll = add(tree, root, LayoutHint::Scroll{0, 0, 0, 0, false, true});
  const ElementId column = add(tree, scroll, LayoutHint::Column{});
  for (int i = 0; i < 10'000; ++i) (void)add(tree, column, LayoutHint::Center{}, {300, 20});
  static_cast<BenchElement*>(tree.get(scroll))->scroll = {0, 100'000};
  (void)tree.layout(root, window(800, 600));
  float left = 0;
  for (auto _ : state) {
    left = left == 0 ? 1 : 0;
    tree.storage.get(root)->hint = LayoutHint::Padding{left, 0, 0, 0};
    tree.get(root)->mark_dirty(lumbra2::widget::kDirtyLayout);
    tree.rebuilt_this_frame = rebuilt;
    benchmark::DoNotOptimize(tree.layout(root, window(800, 600)));
  }
  tree.rebuilt_this_frame = false;
}
void BM_ScrollRelayoutCulled(benchmark::State& state) { scroll_relayout(state, false); }
void BM_ScrollRelayoutRebuilt(benchmark::State& state) { scroll_relayout(state, true); }
BENCHMARK(BM_ScrollRelayoutCulled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollRelayoutRebuilt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
