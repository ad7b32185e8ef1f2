/*
 * Checks the class and inline style wrapper from both sides: what its builder calls collect, and
 * what the element and the tree node then receive. A probe widget writes the hand-overs into a log
 * owned by the test, which shows whether a list was passed on and in what order relative to the
 * inner widget's mount. Real text and centre widgets then show that type identity, updates and
 * children come from the widget inside.
 */
#include "lumbra2/widget/styled.hpp"

#include <gtest/gtest.h>

#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::widget {
namespace {

using zss::StyleValue;

// Takes `start` by value, so a test can preload names and check that they keep their place and
// block duplicates.
std::vector<std::string> classes_of(std::string_view names, std::vector<std::string> start = {}) {
  append_classes(start, names);
  return start;
}

TEST(StyledWidget, ClassesSplitAtWhiteSpaceAndAppearOnce) {
  using V = std::vector<std::string>;
  EXPECT_EQ(classes_of("btn  btn\tprimary"), (V{"btn", "primary"}));
  EXPECT_EQ(classes_of("  a \n b  "), (V{"a", "b"}));
  // These separators are two or three bytes long, so the split has to go by whole characters.
  EXPECT_EQ(classes_of("a\u00A0b\u3000c\u2028d"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(classes_of(""), V{});
  EXPECT_EQ(classes_of(" \t\r\n"), V{});
  EXPECT_EQ(classes_of("b a", {"a"}), (V{"a", "b"}));
  // Only White_Space separates: a zero-width space is part of a name.
  EXPECT_EQ(classes_of("a\u200Bb"), (V{"a\u200Bb"}));

  // The builder calls work only on a temporary, so the chain moves the widget along. The second
  // "card" is already held and is skipped.
  const auto w = styled(Text("x")).class_("card").class_(std::string("card active"));
  EXPECT_EQ(w.classes, (V{"card", "active"}));
}

TEST(StyledWidget, StyleAppendsConvertedValues) {
  const auto w = styled(Text("x"))
                     .style("width", 12.5f)
                     .style("color", core::Color{1, 0.5f, 0, 1})
                     .style("width", StyleValue{std::string("auto")})
                     .style("background", core::Color{2, -1, std::nanf(""), 0.999f});
  ASSERT_EQ(w.inline_styles.size(), 4u);
  EXPECT_EQ(w.inline_styles[0], (InlineStyle{"width", StyleValue{StyleValue::Length{12.5f, zss::LengthUnit::Px}}}));
  EXPECT_EQ(w.inline_styles[1], (InlineStyle{"color", StyleValue{zss::Color{255, 127, 0, 255}}}));
  EXPECT_EQ(w.inline_styles[2].first, "width");  // both kept, in order
  // 2 is cut to 255, -1 and NaN become 0, and 0.999 × 255 = 254.7 is truncated to 254.
  EXPECT_EQ(w.inline_styles[3].second, (StyleValue{zss::Color{255, 0, 0, 254}}));
}

// Records what the wrapper hands its element.
struct ProbeWidget final : Widget {
  std::unique_ptr<Element> create_element() const override {
    struct Recording : testing::PlainElement {
      explicit Recording(std::vector<std::string>* log) : log(log) {}
      void set_classes(std::vector<std::string> c) override {
        log->push_back("set_classes");
        // Still passed on, so that the classes can be read back from the element in the tree.
        PlainElement::set_classes(std::move(c));
      }
      void set_inline_styles(InlineStyles) override { log->push_back("set_inline_styles"); }
      std::vector<std::string>* log;
    };
    return std::make_unique<Recording>(log);
  }
  bool can_update(const Element&) const override { return true; }
  void mount(ElementTree&, ElementId) const override { log->push_back("inner mount"); }
  // Not owned. The pointer is copied with the probe, so the copy inside the wrapper writes to the
  // same list; it has to be set before the probe is wrapped.
  std::vector<std::string>* log = nullptr;
};

TEST(StyledWidget, EmptyListsTouchNeitherElementNorNode) {
  std::vector<std::string> log;
  ProbeWidget probe;
  probe.log = &log;
  ElementTree tree;
  const auto w = styled(probe);
  auto element = w.create_element();
  // The node starts with one property of its own, so a mount that wrote the wrapper's empty list
  // over it would be noticed below.
  const ElementId id = tree.insert_with_type_id_and_inline(std::move(element), std::nullopt, w.type_id(),
                                                           {{"opacity", StyleValue{0.5f}}});
  w.mount(tree, id);
  EXPECT_EQ(log, (std::vector<std::string>{"inner mount"}));
  EXPECT_EQ(tree.storage.get(id)->inline_styles.size(), 1u);

  log.clear();
  const auto full = styled(probe).class_("a").style("opacity", 1.0f);
  const ElementId other = tree.insert_with_type_id(full.create_element(), std::nullopt, full.type_id());
  full.mount(tree, other);
  // The element gets both lists when it is created, before it enters the tree. Mounting gives the
  // node its own copy of the styles, which the log does not show.
  EXPECT_EQ(log, (std::vector<std::string>{"set_classes", "set_inline_styles", "inner mount"}));
  EXPECT_EQ(tree.storage.get(other)->inline_styles, full.inline_styles);
  EXPECT_EQ(tree.get(other)->get_classes(), (std::vector<std::string>{"a"}));
}

TEST(StyledWidget, TheTreeSeesTheWrappedWidget) {
  const auto w = styled(Text("wrapped")).class_("title");
  EXPECT_EQ(w.type_id(), std::type_index(typeid(Text)));
  // `typeid` on a polymorphic reference gives the dynamic type, so this tells the inner Text from
  // the wrapper.
  const Widget& concrete = w.as_any();
  EXPECT_EQ(std::type_index(typeid(concrete)), std::type_index(typeid(Text)));
  ASSERT_NE(downcast_widget<Text>(w), nullptr);

  // Plain and wrapped texts update each other's elements.
  UpdateContext ctx;
  auto from_plain = Text("a").create_element();
  EXPECT_TRUE(w.can_update(*from_plain));
  // The element is handed the wrapper, not a Text, and still has to find the new text in it.
  from_plain->update(w, ctx);
  EXPECT_EQ(static_cast<TextElement&>(*from_plain).text, "wrapped");
  auto from_styled = w.create_element();
  EXPECT_EQ(from_styled->get_classes(), (std::vector<std::string>{"title"}));
  EXPECT_TRUE(Text("b").can_update(*from_styled));
  from_styled->update(Text("plain"), ctx);
  EXPECT_EQ(static_cast<TextElement&>(*from_styled).text, "plain");
  EXPECT_FALSE(w.can_update(CenterElement()));

  EXPECT_EQ(styled(Center().child(Text("c"))).child_widgets().size(), 1u);
  const std::unique_ptr<Widget> boxed = into_widget(styled(Text("boxed")).class_("x"));
  EXPECT_EQ(boxed->widget_classes(), (std::vector<std::string>{"x"}));
  // The box is a temporary that dies with this statement, so the pointer into it must not be kept.
  EXPECT_EQ(downcast_widget<Text>(*into_widget(Text("t")))->props.text, "t");
}

}  // namespace
}  // namespace lumbra2::widget
