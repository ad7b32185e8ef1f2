// The cascade: a class change on one subtree root, a pass with nothing
// marked, and a restyle of everything, beside a general HTML/CSS engine's
// incremental restyle of the equivalent document.
#include <benchmark/benchmark.h>
#include <litehtml.h>

#include <array>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "litehtml_container.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
using core::ElementId;
using widget::ElementTree;

// Reads six getters, as a styled widget's record would.
class BenchElement final : public testing::PlainElement {
 public:
  // The type name is kept as a view, not copied, so the caller's text must outlive the element;
  // the names passed in this benchmark are string literals, which do.
  BenchElement(std::string_view type, std::vector<std::string> classes) : type_(type) {
    set_classes(std::move(classes));
  }
  std::string_view element_type_name() const override { return type_; }
  // Copies each value into a member so that reading the style costs real stores; handing `this` to
  // DoNotOptimize keeps the compiler from dropping them.
  void apply_computed_style(const zss::ComputedStyle& style) override {
    color = style.color();
    background = style.background_color();
    font_size = style.font_size();
    opacity = style.opacity();
    margin = style.margin();
    width = style.width();
    benchmark::DoNotOptimize(this);
  }

  std::optional<zss::Color> color;
  std::optional<zss::Color> background;
  float font_size = 0;
  std::optional<float> opacity;
  std::array<float, 4> margin{};
  std::optional<zss::Dimension> width;

 private:
  std::string_view type_;
};

// Label classes, the `.k` rules and the `.x` rules all wrap on this number, so each label's k
// class has a matching rule.
constexpr int kKinds = 10;  // labels carry one of k0..k9

// Ten declarations; `vars` writes colours through custom properties.
std::string declarations(int n, bool vars) {
  // Without variables a colour is one hex digit repeated six times: 18 gives 18 % 16 = 2, so
  // #222222. With them, 18 gives var(--c2).
  auto colour = [&](int i) {
    return vars ? "var(--c" + std::to_string(i % 8) + ")" : "#" + std::string(6, "0123456789abcdef"[i % 16]);
  };
  // The remainders keep values in range while neighbouring rules differ. For n = 12: font-size
  // 13px, padding-top 5px, margin-left 2px, opacity 0.4, width 32px, font-weight 400. The opacity
  // digit runs from 1 to 9, so it stays a single decimal.
  return "{ color: " + colour(n) + "; background-color: " + colour(n + 3) + "; font-size: " + std::to_string(10 + n % 9) +
         "px; padding-top: " + std::to_string(n % 7) + "px; margin-left: " + std::to_string(n % 5) +
         "px; opacity: 0." + std::to_string(1 + n % 9) + "; width: " + std::to_string(20 + n % 50) +
         "px; border-color: " + colour(n + 5) + "; font-weight: " + std::to_string(100 * (1 + n % 9)) +
         "; cursor: pointer }\n";
}

// 200 rules; about four match each label (five on a hot card). `peer`
// writes the same sheet for the HTML engine: elements are divs, no custom
// properties, the hot card is the hovered one.
std::string sheet(bool peer) {
  std::string s;
  if (!peer) {
    s += ":root {";
    // Defines --c0 to --c7, the full range that i % 8 in declarations() can name; --c2 becomes
    // #555555.
    for (int i = 0; i < 8; ++i) s += " --c" + std::to_string(i) + ": #" + std::string(6, "13579bdf"[i]) + ";";
    s += " }\n";
  }
  int n = 0;
  // n is both the rule count and the seed for the values, so the order of the calls below decides
  // what each rule declares. The peer's sheet gets plain colours even where vars is true.
  auto rule = [&](const std::string& selector, bool vars) { s += selector + " " + declarations(n++, vars && !peer); };
  rule(peer ? "div.label" : "Label", true);
  rule(".label", false);
  rule(".card", false);
  for (int k = 0; k < kKinds; ++k) rule(".k" + std::to_string(k), k % 2 == 0);
  rule(".card .label", true);
  // This is rule 14 and the one above is rule 13, so turning a card hot offers its labels
  // different values, such as font-size 15px against 14px.
  rule(peer ? ".card:hover .label" : ".hot .label", false);
  // No element carries an x class, so none of these apply, yet their last part names a class that
  // labels do have: a k3 label is named by seven of them, .x3 to .x63.
  for (int i = 0; i < 68; ++i) rule(".x" + std::to_string(i) + " .k" + std::to_string(i % kKinds), false);
  // These bring the count from 83 to 113, and the loop below fills in .u113 to .u199. No element
  // has a v or u class.
  for (int i = 0; i < 30; ++i) rule(".v" + std::to_string(i), true);
  while (n < 200) rule(".u" + std::to_string(n), false);
  return s;
}

std::vector<std::string> label_classes(int i) { return {"label", "k" + std::to_string(i % kKinds)}; }

// A root over cards of labels: `cards` cards, each of `per_card` elements
// (the card and its labels).
struct OurTree {
  ElementTree tree;
  zss::StyleEngine engine;
  std::vector<ElementId> cards;
  std::array<float, 4> clear{};

  // Builds the tree and ends with one styling pass, so the first full styling falls outside the
  // timed loops. The engine must be set before that pass.
  OurTree(std::int64_t cards_count, std::int64_t per_card) {
    auto parsed = zss::parse_stylesheet_str(sheet(false));
    engine = zss::StyleEngine(std::move(*parsed));
    auto add = [&](std::optional<ElementId> parent, std::string_view type, std::vector<std::string> classes) {
      return tree.insert_with_type_id(std::make_unique<BenchElement>(type, std::move(classes)), parent,
                                      std::type_index(typeid(BenchElement)));
    };
    const ElementId root = add(std::nullopt, "Root", {});
    for (std::int64_t c = 0; c < cards_count; ++c) {
      cards.push_back(add(root, "Card", {"card"}));
      // Starts at 1 because the card itself counts towards per_card: 1,000 means one card and 999
      // labels. The root comes on top of the requested total.
      for (std::int64_t l = 1; l < per_card; ++l) add(cards.back(), "Label", label_classes(static_cast<int>(l)));
    }
    (void)app::handler::apply_styles(tree, engine, clear);
  }
};

// Mirrors OurTree: the same cards, label counts and k classes, with no whitespace between tags, so
// that body's children are just the cards.
std::string peer_document(std::int64_t cards_count, std::int64_t per_card) {
  std::string html = "<html><head><style>" + sheet(true) + "</style></head><body>";
  for (std::int64_t c = 0; c < cards_count; ++c) {
    html += "<div class=\"card\">";
    for (std::int64_t l = 1; l < per_card; ++l) html += "<div class=\"label k" + std::to_string(l % kKinds) + "\"></div>";
    html += "</div>";
  }
  return html + "</body></html>";
}

// range(0): elements in the changed subtree; range(1): elements in the tree.
void BM_ClassChangeOnSubtree(benchmark::State& state) {
  const std::int64_t subtree = state.range(0);
  OurTree t(state.range(1) / subtree, subtree);
  // With 100 cards this picks index 50; with a single card, index 0.
  const ElementId card = t.cards[t.cards.size() / 2];
  bool hot = false;
  for (auto _ : state) {
    hot = !hot;
    // set_classes takes the full list, so "card" is repeated to keep the `.card` rules matching.
    // Flipping "hot" each time makes every pass handle a real change.
    t.tree.get(card)->set_classes(hot ? std::vector<std::string>{"card", "hot"} : std::vector<std::string>{"card"});
    t.tree.mark_needs_style(card);
    benchmark::DoNotOptimize(app::handler::apply_styles(t.tree, t.engine, t.clear));
  }
  // Counts the changed subtree, not the whole tree, so rates for the same subtree in trees of
  // different sizes compare directly.
  state.SetItemsProcessed(state.iterations() * subtree);
}
BENCHMARK(BM_ClassChangeOnSubtree)
    ->Args({1'000, 10'000})
    ->Args({1'000, 100'000})
    ->Args({10'000, 10'000})
    ->Args({10'000, 100'000})
    ->Unit(benchmark::kMicrosecond);

void BM_PeerHoverOnSubtree(benchmark::State& state) {
  const std::int64_t subtree = state.range(0);
  // The container and context are declared before the document, so they are destroyed after it.
  bench_litehtml::NullContainer container;
  litehtml::context context;
  context.load_master_stylesheet("html,body,div{display:block}");
  const std::string html = peer_document(state.range(1) / subtree, subtree);
  litehtml::document::ptr doc = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
  // Body is the last child of the root element, after head.
  litehtml::element::ptr body = doc->root()->get_child(static_cast<int>(doc->root()->get_children_count()) - 1);
  litehtml::element::ptr card = body->get_child(static_cast<int>(body->get_children_count() / 2));
  bool hot = false;
  for (auto _ : state) {
    hot = !hot;
    // The order matters: the hover state is set first, refresh_styles then matches selectors
    // against it, and parse_styles recomputes the properties from the matches.
    card->set_pseudo_class("hover", hot);
    card->refresh_styles();
    card->parse_styles(true);
  }
  state.SetItemsProcessed(state.iterations() * subtree);
}
BENCHMARK(BM_PeerHoverOnSubtree)->Args({1'000, 10'000})->Args({10'000, 10'000})->Unit(benchmark::kMicrosecond);

// range(0): elements in the tree; nothing is marked.
void BM_PassWithNothingMarked(benchmark::State& state) {
  OurTree t(state.range(0) / 1'000, 1'000);
  // Nothing is marked between iterations, so this times what a pass costs when there is no work,
  // on 1 card and on 100.
  for (auto _ : state) benchmark::DoNotOptimize(app::handler::apply_styles(t.tree, t.engine, t.clear));
}
BENCHMARK(BM_PassWithNothingMarked)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kNanosecond);

void BM_RestyleEverything(benchmark::State& state) {
  OurTree t(state.range(0) / 1'000, 1'000);
  const ElementId root = *t.tree.root;
  for (auto _ : state) {
    // Marked again in each iteration, since the pass before it has already dealt with the earlier
    // mark.
    t.tree.mark_needs_style(root);
    benchmark::DoNotOptimize(app::handler::apply_styles(t.tree, t.engine, t.clear));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RestyleEverything)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_PeerRestyleEverything(benchmark::State& state) {
  bench_litehtml::NullContainer container;
  litehtml::context context;
  context.load_master_stylesheet("html,body,div{display:block}");
  const std::string html = peer_document(state.range(0) / 1'000, 1'000);
  litehtml::document::ptr doc = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
  for (auto _ : state) {
    // Starts at the root to cover the whole document, with no state changed in between.
    doc->root()->refresh_styles();
    doc->root()->parse_styles(true);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeerRestyleEverything)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
