/*
 * Pins down how a stepper picks its variant from its classes, spaces its columns, derives step
 * states, draws and reacts to the pointer. The layout tests build a StepperElement directly and
 * hand it constraints. The drawing and input tests put the widget in a WidgetRig, run a frame so
 * that step_rects has positions, then look at the commands from draw or at what press and move
 * return.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/navigation/stepper.hpp"

namespace lumbra2::widgets::navigation {
namespace {

namespace dl = render::display_list;
using testing::WidgetRig;
constexpr float kInf = std::numeric_limits<float>::infinity();
// Both minimums are 0, so a layout under these reports the stepper's own size instead of a
// stretched one.
const layout::Constraints kLoose{800, 600, 0, 800, 0, 600};

Stepper three_steps() { return Stepper().step("Scan").step("Read").step("Save"); }

StepperElement with_classes(const Stepper& stepper, std::vector<std::string> classes) {
  StepperElement element(stepper);
  element.set_classes(std::move(classes));
  return element;
}

// Picks one kind of command out of the list and keeps the draw order, which the connector and
// caption checks rely on. The commands are copied, so the result outlives a temporary list.
template <class T>
std::vector<T> commands_of(const render::DisplayList& list) {
  std::vector<T> out;
  for (const dl::DrawCommand& c : list.commands()) {
    if (const auto* t = std::get_if<T>(&c)) out.push_back(*t);
  }
  return out;
}

// The two rows with status and pill swapped show that list order decides. A class that names no
// variant, such as poll-steps, leaves the default, Numbered, just as an empty list does.
TEST(Stepper, TheFirstVariantClassInListOrderWins) {
  const struct {
    std::vector<std::string> classes;
    StepperVariant variant;
  } cases[] = {
      {{"poll-steps", "numbered"}, StepperVariant::Numbered},
      {{"status", "pill"}, StepperVariant::Status},
      {{"pill", "status"}, StepperVariant::Pill},
      {{"radio"}, StepperVariant::Radio},
      {{"icon"}, StepperVariant::Icon},
      {{"poll-steps"}, StepperVariant::Numbered},
      {{}, StepperVariant::Numbered},
  };
  for (const auto& c : cases) EXPECT_EQ(with_classes(three_steps(), c.classes).detected_variant(), c.variant);
}

// Three numbered columns of 32 with gaps of 16 take 3 × 32 + 2 × 16 = 128. A forced width of 300
// spreads them to 100 each with no gap left, while radio columns keep 71.2 and start 71.2 + 16 =
// 87.2 apart although the element itself fills 500.
TEST(Stepper, ColumnsAndTheirSpreading) {
  const struct {
    std::vector<std::string> classes;
    layout::Constraints offered;
    widget::Size size;
    std::vector<float> xs;
    float column;
  } cases[] = {
      {{"numbered"}, kLoose, {128, 51}, {0, 48, 96}, 32},
      {{"numbered"}, {300, 600, 300, 300, 0, 600}, {300, 51}, {0, 100, 200}, 100},
      // 8 + 32 + 4 × 13 × 0.6 per column; never spread.
      {{"radio"}, {500, 600, 500, 500, 0, 600}, {500, 32}, {0, 87.2f, 174.4f}, 71.2f},
  };
  for (const auto& c : cases) {
    StepperElement element = with_classes(three_steps(), c.classes);
    const widget::Size size = element.layout(c.offered);
    EXPECT_FLOAT_EQ(size.width, c.size.width) << c.classes[0];
    EXPECT_FLOAT_EQ(size.height, c.size.height) << c.classes[0];
    ASSERT_EQ(element.step_rects().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(element.step_rects()[i].x, c.xs[i], 1e-4) << c.classes[0] << " " << i;
      EXPECT_NEAR(element.step_rects()[i].width, c.column, 1e-4) << c.classes[0] << " " << i;
    }
  }
  // Descriptions and status texts add their lines.
  StepperElement described(Stepper().step("Scan", "port").step_info({"Read", std::nullopt, std::nullopt, "ok"}));
  // One step has the description and the other the status text, yet the height grows by both
  // lines, 2 × 13.05, to 77.1.
  EXPECT_FLOAT_EQ(described.layout(kLoose).height, 51 + 2 * (2 + 0.85f * 13));
  EXPECT_EQ(StepperElement(Stepper()).layout({800, 600, 20, 800, 10, 600}), (widget::Size{20, 10}));
}

TEST(Stepper, PillsTakeTheirLabelsInBold) {
  // "Start" is 5 × 13 × 0.6 = 39 wide, plus 32 makes 71. In the second pill the description, 7
  // characters at 0.85 of the size, is wider than "Ready" and sets the width: 46.41 + 32 = 78.41.
  StepperElement element = with_classes(Stepper().step("Start").step("Ready", "all set"), {"pill"});
  (void)element.layout(kLoose);
  EXPECT_EQ(element.step_rects()[0], (widget::Rect{0, 0, 71, 29}));
  EXPECT_FLOAT_EQ(element.step_rects()[1].x, 71 + 28);
  EXPECT_FLOAT_EQ(element.step_rects()[1].width, 7 * 0.85f * 13 * 0.6f + 32);
  EXPECT_FLOAT_EQ(element.step_rects()[1].height, 13 + 0.85f * 13 + 16 + 4);
}

TEST(Stepper, DisabledWinsOverEveryOtherState) {
  auto clicks = std::make_shared<std::vector<std::size_t>>();
  const Stepper stepper = Stepper()
                              .step("A")
                              .step("B")
                              .step("C")
                              .step("D")
                              .current(3)
                              .disabled_steps({2})
                              .on_step_click([clicks](std::size_t i) { clicks->push_back(i); });
  WidgetRig rig(stepper);
  rig.frame();
  auto& element = rig.element<StepperElement>(rig.root);
  // Step 2 lies before the current step 3 and would be Done if it were not disabled.
  const std::vector<StepState> states{StepState::Done, StepState::Done, StepState::Disabled, StepState::Active};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(element.state_of(i), states[i]) << i;

  // Connectors come first: 0-1, 1-2, 2-3.
  const std::vector<dl::RoundedRect> rects = commands_of<dl::RoundedRect>(rig.draw());
  ASSERT_GE(rects.size(), 3u);
  const core::Color a = core::Color::from_hex("#6366F1");
  const core::Color g = core::Color::from_hex("#D1D5DB");
  EXPECT_EQ(rects[0].color, a);
  EXPECT_EQ(rects[1].color, g) << "into the disabled step";
  EXPECT_EQ(rects[2].color, a) << "out of the disabled step";

  const auto centre = [&](std::size_t i) { return element.step_rects()[i].x + 10; };
  EXPECT_FALSE(rig.press(centre(2), 10));
  EXPECT_TRUE(rig.press(centre(1), 10));
  EXPECT_EQ(*clicks, std::vector<std::size_t>{1});

  widget::UpdateContext ctx;
  element.update(Stepper().step("A").current(7), ctx);
  EXPECT_EQ(element.state_of(0), StepState::Done) << "past the end every step is done";
}

TEST(Stepper, StatusCaptionsAndNumbers) {
  WidgetRig status(three_steps().current(1), ".status { }");
  status.tree.get(status.root)->set_classes({"status", "pill"});
  status.frame();
  std::vector<std::string> texts;
  for (const dl::Text& t : commands_of<dl::Text>(status.draw())) texts.push_back(t.text);
  // The done step puts its glyph before its caption; the others have neither glyph nor number.
  EXPECT_EQ(texts, (std::vector<std::string>{"\xee\x97\x8a", "Step 1", "Scan", "Step 2", "Read", "Step 3", "Save"}));

  WidgetRig numbered(three_steps().current(1));
  numbered.frame();
  texts.clear();
  for (const dl::Text& t : commands_of<dl::Text>(numbered.draw())) texts.push_back(t.text);
  // Here the glyph stands in for 01, and the steps not yet done show two-digit numbers.
  EXPECT_EQ(texts, (std::vector<std::string>{"\xee\x97\x8a", "Scan", "02", "Read", "03", "Save"}));
}

TEST(Stepper, OnlyPillsShowTheHover) {
  for (const std::string variant : {"pill", "numbered"}) {
    WidgetRig rig(three_steps());
    rig.tree.get(rig.root)->set_classes({variant});
    rig.frame();
    auto& element = rig.element<StepperElement>(rig.root);
    const std::size_t plain = commands_of<dl::RoundedRect>(rig.draw()).size();
    const float x = element.step_rects()[2].x + 5;
    EXPECT_TRUE(rig.move(x, 10));
    EXPECT_FALSE(rig.move(x + 1, 10)) << "the same step";
    EXPECT_EQ(element.hovered_step(), 2u);
    const std::size_t lit = commands_of<dl::RoundedRect>(rig.draw()).size();
    // Both variants track the hovered step, but of the two the pill alone adds a rectangle for it.
    EXPECT_EQ(lit, plain + (variant == "pill" ? 1 : 0)) << variant;
    // Infinity lies to the right of any step, so the pointer leaves the stepper.
    EXPECT_TRUE(rig.move(kInf, 10)) << "outside: cleared";
    EXPECT_FALSE(element.hovered_step());
  }
}

}  // namespace
}  // namespace lumbra2::widgets::navigation
