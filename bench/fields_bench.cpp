// The typed style record: a full restyle of 1,000 buttons (cascade, apply,
// transitions, keyframe set-up) beside a general-purpose HTML/CSS engine
// restyling the same subtree, and the per-frame element transform beside a
// floor loop over plain structs.
#include <benchmark/benchmark.h>
#include <litehtml.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "litehtml_container.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/testing/styled_element.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/fields.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;

constexpr int kButtons = 1000;

// Fifteen declarations both languages read, and a hover rule.
constexpr const char* kButtonDeclarations =
    "background-color: #3b82f6; color: #ffffff; border-color: #2563eb; border-radius: 6px; "
    "padding: 4px 8px; font-size: 14px; font-weight: bold; font-family: Sans; "
    "box-shadow: 0 2px 8px rgba(0, 0, 0, 0.25); opacity: 0.95; cursor: pointer; "
    "transition: background-color 0.2s ease; width: 120px; height: 32px; text-align: center;";
constexpr const char* kHoverDeclarations = "background-color: #2563eb; color: #f8fafc;";

// A two-level tree, one Column root with kButtons Button children that match the sheet only
// through the btn class. The sheet is loaded before anything is styled.
struct Buttons {
  widget::ElementTree tree;
  zss::StyleEngine engine;
  core::ElementId root = 0;
  std::array<float, 4> clear{};

  Buttons() {
    auto sheet = zss::parse_stylesheet_str(std::string(".btn { ") + kButtonDeclarations + " }\n.btn:hover { " +
                                           kHoverDeclarations + " }");
    engine.load_stylesheet(std::move(*sheet));
    root = tree.insert_with_type_id(std::make_unique<testing::StyledElement>("Column"), std::nullopt,
                                    std::type_index(typeid(testing::StyledElement)));
    for (int i = 0; i < kButtons; ++i) {
      auto button = std::make_unique<testing::StyledElement>("Button");
      button->set_classes({"btn"});
      tree.insert_with_type_id(std::move(button), root, std::type_index(typeid(testing::StyledElement)));
    }
    (void)app::handler::apply_styles(tree, engine, clear);
  }
};

void BM_FieldsRestyle1000Buttons(benchmark::State& state) {
  Buttons b;
  for (auto _ : state) {
    // Marked again in every iteration, since the previous pass has dealt with the earlier mark.
    // Only the root is marked; the count below checks that the buttons follow.
    b.tree.mark_needs_style(b.root);
    auto stats = app::handler::apply_styles(b.tree, b.engine, b.clear);
    // The extra one is the root: 1,000 buttons and the Column make 1,001.
    if (stats.restyled != kButtons + 1) state.SkipWithError("not every button was restyled");
    benchmark::DoNotOptimize(stats);
  }
  state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_FieldsRestyle1000Buttons)->Unit(benchmark::kMicrosecond);

// The same subtree as HTML: the buttons' hover rule hangs on the subtree
// root, whose hover flag each iteration flips, so the engine's incremental
// restyle re-tests and re-applies every button.
void BM_PeerRestyle1000Buttons(benchmark::State& state) {
  bench_litehtml::NullContainer container;
  litehtml::context context;
  // A minimal master sheet keeps selector matching down to little more than the two button rules.
  context.load_master_stylesheet("html, body, div { display: block; }");
  std::string html = "<html><head><style>.btn { ";
  html += kButtonDeclarations;
  html += " }\n.root:hover .btn { ";
  html += kHoverDeclarations;
  html += " }</style></head><body><div class=\"root\">";
  for (int i = 0; i < kButtons; ++i) html += "<div class=\"btn\"></div>";
  html += "</div></body></html>";
  auto doc = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
  auto roots = doc->root()->select_all(".root");
  if (roots.size() != 1) {
    state.SkipWithError("no subtree root");
    return;
  }
  auto subtree = roots[0];
  bool on = false;
  for (auto _ : state) {
    // The flag has to change in each iteration: the first turns hover on and gives the buttons the
    // hover colours, the second restores the base ones.
    on = !on;
    subtree->set_pseudo_class("hover", on);
    // Selectors are matched against the new flag first, because parse_styles then reads its
    // properties from the declarations that matched.
    subtree->refresh_styles();
    subtree->parse_styles(true);
    benchmark::DoNotOptimize(subtree.get());
  }
  state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_PeerRestyle1000Buttons)->Unit(benchmark::kMicrosecond);

// --- the element transform -----------------------------------------------

constexpr int kRecords = 10000;

// Parses the declarations as a single rule, collects them in one computed style and applies that
// to kRecords separate records, so the loop walks real memory instead of reusing one object. It
// runs before timing starts.
std::vector<zss::ZssFields> records(const char* declarations) {
  auto sheet = zss::parse_stylesheet_str(std::string("X { ") + declarations + " }");
  zss::ComputedStyle style;
  for (const auto& [name, value] : sheet->rules[0].declarations) style.set(name, value);
  std::vector<zss::ZssFields> out(kRecords);
  for (auto& f : out) {
    f.apply(style);
    f.apply_transitions(style, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

// Lays the records on a grid 100 wide with a pitch of 10; the integer division picks the row. For
// i = 1234 the rectangle starts at x = 340, y = 120. Both loops use it, so its cost falls on both
// sides.
core::Rect rect_of(int i) { return {static_cast<float>(i % 100) * 10, static_cast<float>(i / 100) * 10, 40, 20}; }

void transform_loop(benchmark::State& state, const std::vector<zss::ZssFields>& fields) {
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) benchmark::DoNotOptimize(fields[i].compute_active_transform(rect_of(i)));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Neither declaration moves, rotates or scales, so this is the counterpart of the floor's early
// return.
void BM_TransformNone(benchmark::State& state) { transform_loop(state, records("color: red; opacity: 0.5")); }
BENCHMARK(BM_TransformNone);

void BM_TransformRotateScale(benchmark::State& state) { transform_loop(state, records("rotate: 15; scale: 1.5")); }
BENCHMARK(BM_TransformRotateScale);

// The floor: the six components in a plain struct, the same early return
// and the same matrix.
struct PlainTransform {
  // The defaults are the identity: offsets and rotation add nothing and the scale factors multiply
  // by one.
  float tx = 0, ty = 0, rotation = 0, scale = 1, scale_x = 1, scale_y = 1;
};

std::optional<core::Transform> plain_transform(const PlainTransform& p, const core::Rect& rect) {
  const float sx = p.scale * p.scale_x;
  const float sy = p.scale * p.scale_y;
  constexpr float kEpsilon = 1.1920929e-7f;
  // Offsets and rotation are compared exactly, but the scales are products that may round, so they
  // get a tolerance. A rotation of 360 does not return here and still builds a matrix.
  if (p.tx == 0 && p.ty == 0 && p.rotation == 0 && std::abs(sx - 1) <= kEpsilon && std::abs(sy - 1) <= kEpsilon)
    return std::nullopt;
  const float px = rect.x + rect.width * 0.5f;
  const float py = rect.y + rect.height * 0.5f;
  const float theta = p.rotation * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  // Rotation times scale, with the translation left at zero until the next two lines, which read
  // these four entries.
  core::Transform m{c * sx, s * sx, -s * sy, c * sy, 0, 0};
  // Picks the translation that sends the centre to itself plus the offset. With scale 2, no
  // rotation and a 40 x 20 rectangle at the origin, the centre is (20, 10), so m31 = 20 - 40 = -20
  // and m32 = 10 - 20 = -10; the left edge lands on -20 and the right on 60.
  m.m31 = px + p.tx - (m.m11 * px + m.m21 * py);
  m.m32 = py + p.ty - (m.m12 * px + m.m22 * py);
  return m;
}

void floor_loop(benchmark::State& state, PlainTransform value) {
  std::vector<PlainTransform> plain(kRecords, value);
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) benchmark::DoNotOptimize(plain_transform(plain[i], rect_of(i)));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FloorTransformNone(benchmark::State& state) { floor_loop(state, {}); }
BENCHMARK(BM_FloorTransformNone);

// In field order: no offset, 15 degrees, uniform scale 1.5 and axis scales of 1, matching the
// declarations in BM_TransformRotateScale.
void BM_FloorTransformRotateScale(benchmark::State& state) { floor_loop(state, {0, 0, 15, 1.5f, 1, 1}); }
BENCHMARK(BM_FloorTransformRotateScale);

}  // namespace

BENCHMARK_MAIN();
