/*
 * Pins down what elements, widgets and contexts do when nothing optional is supplied, and how
 * requests and clipboard text travel through an event context. Small fakes replace the text
 * measurer and the clipboard, so results can be worked out by hand. A test plugs a fake into an
 * EventContext, calls the context, then checks the answer or looks into the fake.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/testing/test_elements.hpp"

namespace {

using namespace lumbra2::widget;
using lumbra2::input::DragData;
using lumbra2::testing::PlainElement;

TEST(Element, DefaultsOfAnElementThatSuppliesNothingOptional) {
  PlainElement e;
  EXPECT_TRUE(e.is_visible());
  // kAllChildren is a marker and not a count: this element has no children, as checked below, and
  // still reports it.
  EXPECT_EQ(e.active_child_count(), kAllChildren);
  EXPECT_EQ(e.margin(), Edges{});
  EXPECT_FALSE(e.clip_content());
  EXPECT_EQ(e.clip_corner_radius(), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(e.scroll_offset(), (Point{0, 0}));
  EXPECT_TRUE(e.layout_hint().is<LayoutHint::Center>());

  EventContext ctx;
  EXPECT_FALSE(e.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::A}, ctx));
  EXPECT_FALSE(e.animate(TickDuration{16'000'000}));
  EXPECT_FALSE(e.needs_repaint());
  EXPECT_TRUE(e.children().empty());
  EXPECT_FALSE(e.consumes_tab_key());
  EXPECT_FALSE(e.passthrough_hit_test());
  EXPECT_FALSE(e.overlay_request().has_value());
  EXPECT_FALSE(e.take_focus_request());
  EXPECT_EQ(e.explicit_dimensions(100, 100), ExplicitDimensions{});
  EXPECT_EQ(e.min_max_dimensions(100, 100), MinMaxDimensions{});
  EXPECT_TRUE(e.get_inline_styles().empty());
  e.set_inline_styles({{"color", {lumbra2::zss::StyleValue::Empty{}}}});
  EXPECT_TRUE(e.get_inline_styles().empty());  // the default ignores the list
  EXPECT_EQ(e.zss(), nullptr);
  EXPECT_FALSE(e.intercepts_child_events());
  EXPECT_FALSE(e.is_scroll_container());
  EXPECT_FALSE(e.ensure_visible(Rect{0, 0, 10, 10}));
  EXPECT_FALSE(e.manages_own_children());
  EXPECT_FALSE(e.needs_rebuild());
  EXPECT_TRUE(e.build_children().empty());
  EXPECT_FALSE(e.is_relayout_boundary());
  // Starts with an entry so that the check can tell a list left alone from one that was cleared;
  // after a false return the 7 must still be there.
  std::vector<std::size_t> indices{7};
  EXPECT_FALSE(e.visible_child_indices(Rect{}, indices));
  EXPECT_EQ(indices, std::vector<std::size_t>{7});
  EXPECT_EQ(e.child_at_position(1, 1), ChildHit::scan());
  EXPECT_EQ(e.as_any_mut(), nullptr);
  EXPECT_FALSE(e.wants_animate_tick());
}

// Layout gives 1 and paint gives 2, so both give 3. The table covers all four combinations, and
// swapped weights would fail the middle two.
TEST(UpdateContext, DirtyValueIsLayoutPlusTwicePaint) {
  struct Case {
    bool layout, paint;
    DirtyFlags expected;
  };
  for (Case c :
       {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
    UpdateContext ctx{7, c.layout, c.paint};
    EXPECT_EQ(ctx.dirty_flags(), c.expected);
  }
}

// The two sides set different fields, so the result shows a union: minimize comes from the tree
// side, close and toggle from the handler.
TEST(WindowRequests, MergeAddsRequestsAndKeepsThoseAlreadySet) {
  WindowRequests tree_side;
  EXPECT_FALSE(tree_side.any());
  tree_side.request_minimize = true;

  EventContext ctx;
  ctx.window_requests.request_close = true;
  ctx.window_requests.request_toggle_visibility = true;
  tree_side.merge(ctx.window_requests);
  tree_side.merge(WindowRequests{});  // a handler that asked nothing clears nothing

  WindowRequests expected;
  expected.request_minimize = true;
  expected.request_close = true;
  expected.request_toggle_visibility = true;
  EXPECT_EQ(tree_side, expected);
  EXPECT_TRUE(tree_side.any());
}

class FixedMeasure : public TextMeasure {
 public:
  float measure_text_width(std::string_view text, float, std::size_t) override {
    return static_cast<float>(text.size());
  }
  float measure_text_width_styled(std::string_view text, float, std::size_t, bool,
                                  std::optional<std::string_view>) override {
    return static_cast<float>(text.size());
  }
  // One character per 10 pixels.
  std::size_t hit_test_char(std::string_view text, float, float x) override {
    // Adding a half before the cast rounds to the nearest gap between characters: x = 24 gives 2.9
    // and so 2, x = 26 gives 3.1 and so 3. The minimum keeps a point beyond the text at its end.
    return std::min(text.size(), static_cast<std::size_t>(x / 10 + 0.5f));
  }
  std::size_t hit_test_char_styled(std::string_view text, float size, float x,
                                   std::optional<std::string_view>) override {
    return hit_test_char(text, size, x);
  }
};

class MemoryClipboard : public Clipboard {
 public:
  bool set_text(std::string_view text) override {
    // Throws before text_ is touched, so a failed copy leaves the earlier text in place.
    if (fail_next) throw std::runtime_error("clipboard went away");
    text_ = std::string(text);
    return true;
  }
  std::optional<std::string> get_text() override {
    if (fail_next) throw std::runtime_error("clipboard went away");
    return text_;
  }
  // Stays on until a test clears it: while it is true, both calls throw, not just the next one.
  bool fail_next = false;
  // No value means nothing was ever stored, which differs from a stored empty string.
  std::optional<std::string> text_;
};

TEST(EventContext, HitTestCharNeedsAMeasurer) {
  EventContext ctx;
  EXPECT_FALSE(ctx.hit_test_char("hello", 14, 25).has_value());
  ctx.set_text_measure(std::make_shared<FixedMeasure>());
  EXPECT_EQ(ctx.hit_test_char("hello", 14, 26), 3u);
  EXPECT_EQ(ctx.hit_test_char("hello", 14, 900), 5u);
}

TEST(EventContext, StartDragTwiceKeepsTheSecondPayload) {
  EventContext ctx;
  EXPECT_FALSE(ctx.drag_request.has_value());
  ctx.start_drag(DragData{"row", "1", 5, std::nullopt});
  ctx.start_drag(DragData{"row", "2", 5, std::string("Row 2")});
  ASSERT_TRUE(ctx.drag_request.has_value());
  EXPECT_EQ(ctx.drag_request->payload, "2");
  EXPECT_EQ(ctx.drag_request->label, "Row 2");
}

TEST(EventContext, ClipboardCopiesAndPastes) {
  EventContext without;
  without.copy_to_clipboard("lost");  // no clipboard: nothing happens
  EXPECT_FALSE(without.paste_from_clipboard().has_value());

  auto backend = std::make_unique<MemoryClipboard>();
  // Taken before the move, because backend is null afterwards; the object itself stays where it
  // is, kept alive through ctx.clipboard.
  MemoryClipboard* mem = backend.get();
  EventContext ctx;
  ctx.clipboard = std::make_shared<SharedClipboard>(std::move(backend));
  EXPECT_FALSE(ctx.paste_from_clipboard().has_value());  // empty clipboard
  // A stored empty string is reported like an empty clipboard, so the caller gets no text to
  // paste.
  mem->text_ = "";
  EXPECT_FALSE(ctx.paste_from_clipboard().has_value());
  ctx.copy_to_clipboard("Счётчик 42");
  EXPECT_EQ(mem->text_, "Счётчик 42");
  EXPECT_EQ(ctx.paste_from_clipboard(), "Счётчик 42");
}

TEST(EventContext, ClipboardLeftBrokenByAFailureIsNotUsedAgain) {
  auto backend = std::make_unique<MemoryClipboard>();
  MemoryClipboard* mem = backend.get();
  EventContext ctx;
  ctx.clipboard = std::make_shared<SharedClipboard>(std::move(backend));
  ctx.copy_to_clipboard("first");
  mem->fail_next = true;
  ctx.copy_to_clipboard("second");  // fails inside: swallowed
  EXPECT_TRUE(ctx.clipboard->broken);
  // The backend works again from here on, so the missing "third" and the empty paste can only come
  // from the context remembering the failure.
  mem->fail_next = false;
  ctx.copy_to_clipboard("third");
  EXPECT_EQ(mem->text_, "first");
  EXPECT_FALSE(ctx.paste_from_clipboard().has_value());
}

// A leaf widget and its element, to check the widget defaults and downcasting.
class LeafElement : public PlainElement {};
class LeafWidget : public Widget {
 public:
  std::unique_ptr<Element> create_element() const override {
    return std::make_unique<LeafElement>();
  }
  // The cast gives null for an element of another type, which converts to false. PlainElement is
  // the base of LeafElement, so a plain one is refused too.
  bool can_update(const Element& e) const override { return dynamic_cast<const LeafElement*>(&e); }
  int value = 3;
};

TEST(Widget, DefaultsAndTypeIdentity) {
  LeafWidget w;
  EXPECT_EQ(w.type_id(), std::type_index(typeid(LeafWidget)));
  EXPECT_TRUE(w.child_widgets().empty());
  EXPECT_TRUE(w.widget_classes().empty());
  EXPECT_TRUE(w.widget_inline_styles().empty());
  const Widget& base = w;
  ASSERT_NE(downcast_widget<LeafWidget>(base), nullptr);
  EXPECT_EQ(downcast_widget<LeafWidget>(base)->value, 3);
  auto element = w.create_element();
  EXPECT_TRUE(w.can_update(*element));
  EXPECT_FALSE(w.can_update(PlainElement{}));
}

}  // namespace
