// Layout pass: full layouts of 10k and 100k elements (a column of rows of
// padded leaves, and the same leaves in a grid), relayouts after one dirty
// leaf and with nothing dirty, scroll culling, beside a general HTML engine's
// block layout of the equivalent document and a hand-written placement loop
// (the floor any layout must pay).
#include <benchmark/benchmark.h>
#include <litehtml.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "litehtml_container.hpp"
#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace {

using lumbra2::layout::Constraints;
using lumbra2::core::ElementId;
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
  bool reports_layout_bit() const override { return true; }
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

// One tree of each shape and size per process, built on first use and laid
// out once. Google Benchmark calls a benchmark several times (to choose the
// iteration count, then once per repetition); a tree built for each call
// timed its first pass, which grows the side tables, and the relayout
// benchmarks each timed a copy of their own. Now every run of one size
// times the same tree.
template <class Tree>
Tree& shared_tree(std::int64_t elements) {
  static std::map<std::int64_t, std::unique_ptr<Tree>> trees;
  std::unique_ptr<Tree>& t = trees[elements];
  if (!t) {
    t = std::make_unique<Tree>(elements);
    (void)t->tree.layout(t->root, window(1280, 720));
  }
  return *t;
}

// A changed root width empties every cache entry: a full pass each time.
// The width alternates from the one the shared tree was last laid out at: a
// run that starts from a fixed width after a run with an odd number of
// iterations timed one pass that had nothing to do.
template <class Tree>
void full_layout(benchmark::State& state) {
  Tree& t = shared_tree<Tree>(state.range(0));
  for (auto _ : state) {
    const float width = t.tree.window_size.width == 1280 ? 1281 : 1280;
    benchmark::DoNotOptimize(t.tree.layout(t.root, window(width, 720)));
  }
  count_elements(state, t.tree);
}
void BM_FullLayoutColumn(benchmark::State& state) { full_layout<ColumnTree>(state); }
void BM_FullLayoutGrid(benchmark::State& state) { full_layout<GridTree>(state); }
BENCHMARK(BM_FullLayoutColumn)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLayoutGrid)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_RelayoutOneDirtyLeaf(benchmark::State& state) {
  ColumnTree& t = shared_tree<ColumnTree>(100'000);
  (void)t.tree.layout(t.root, window(1280, 720));
  for (auto _ : state) {
    t.tree.get(t.last_leaf)->mark_dirty(lumbra2::widget::kDirtyLayout);
    benchmark::DoNotOptimize(t.tree.layout(t.root, window(1280, 720)));
  }
  count_elements(state, t.tree);
}
BENCHMARK(BM_RelayoutOneDirtyLeaf)->Unit(benchmark::kMillisecond);

void BM_RelayoutNothingDirty(benchmark::State& state) {
  ColumnTree& t = shared_tree<ColumnTree>(100'000);
  (void)t.tree.layout(t.root, window(1280, 720));
  for (auto _ : state) benchmark::DoNotOptimize(t.tree.layout(t.root, window(1280, 720)));
  count_elements(state, t.tree);
}
BENCHMARK(BM_RelayoutNothingDirty)->Unit(benchmark::kMillisecond);

// --- The peer: block layout of the equivalent document ----------------------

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
  bench_litehtml::NullContainer container;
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
// column of 10k rows. Changing the root's right padding changes the scroll
// view's width and nothing else, so the column and its rows see new
// constraints in place. Table rows are rows of cells (four padded leaves);
// leaf rows are single leaves, where an estimate saves next to nothing over
// measuring, and the left padding changes, so every row also moves.
enum class Rows { Table, Leaves };

void scroll_relayout(benchmark::State& state, Rows rows, bool rebuilt) {
  ElementTree tree;
  const ElementId root = add(tree, std::nullopt, LayoutHint::Padding{});
  const ElementId scroll = add(tree, root, LayoutHint::Scroll{0, 0, 0, 0, false, true});
  const ElementId column = add(tree, scroll, LayoutHint::Column{});
  for (int i = 0; i < 10'000; ++i) {
    if (rows == Rows::Leaves) {
      (void)add(tree, column, LayoutHint::Center{}, {300, 20});
      continue;
    }
    const ElementId row = add(tree, column, row_hint());
    for (int cell = 0; cell < 4; ++cell) (void)add_padded_leaf(tree, row);
  }
  static_cast<BenchElement*>(tree.get(scroll))->scroll = {0, 100'000};
  (void)tree.layout(root, window(800, 600));
  float pad = 0;
  for (auto _ : state) {
    pad = pad == 0 ? 1 : 0;
    tree.storage.get(root)->hint =
        rows == Rows::Leaves ? LayoutHint::Padding{pad, 0, 0, 0} : LayoutHint::Padding{0, 0, pad, 0};
    tree.get(root)->mark_dirty(lumbra2::widget::kDirtyLayout);
    tree.rebuilt_this_frame = rebuilt;
    benchmark::DoNotOptimize(tree.layout(root, window(800, 600)));
  }
  tree.rebuilt_this_frame = false;
}
void BM_ScrollRelayoutCulled(benchmark::State& state) { scroll_relayout(state, Rows::Table, false); }
void BM_ScrollRelayoutRebuilt(benchmark::State& state) { scroll_relayout(state, Rows::Table, true); }
void BM_ScrollLeafRowsCulled(benchmark::State& state) { scroll_relayout(state, Rows::Leaves, false); }
void BM_ScrollLeafRowsRebuilt(benchmark::State& state) { scroll_relayout(state, Rows::Leaves, true); }
BENCHMARK(BM_ScrollRelayoutCulled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollRelayoutRebuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollLeafRowsCulled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollLeafRowsRebuilt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
