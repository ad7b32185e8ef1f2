// The widget form's buttons: Button, SegmentedButton and ToolButton.
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/buttons/tool_button.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using namespace lumbra2::widgets::buttons;
using lumbra2::input::Point;

// Backs the setters that take a single boolean. The argument count is stated before index 0 is
// read, so a call with a wrong number of arguments is dealt with as such and not as a bad value.
bool flag_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}
// The text counterpart of flag_of. It serves the Button and ToolButton constructors as well as
// their text setters, so a change here reaches both.
std::string text_of(const Args& a) {
  a.count(1);
  return a.text(0);
}

// An item is a text or [label, icon].
std::vector<Segment> segments_of(const Args& a) {
  // One argument is expected, the whole list. Segments passed as separate arguments do not fit
  // this form.
  a.count(1);
  const json& items = a.at(0);
  if (!items.is_array()) a.fail("the segments must be a list");
  std::vector<Segment> segments;
  // Segments keep the order of the list, which is what selected_index and the index given to
  // on_change count along. An empty list passes and gives no segments.
  for (const json& item : items) {
    if (item.is_string()) {
      segments.emplace_back(item.get<std::string>());
    } else if (item.is_array() && item.size() == 2 && item[0].is_string() && item[1].is_string()) {
      // The size is tested before item[0] and item[1] are read, so a short array never gets
      // indexed past its end. ["Day", "sun"] becomes Segment("Day", "sun"), while ["Day"] falls
      // through to the failure below.
      segments.emplace_back(item[0].get<std::string>(), item[1].get<std::string>());
    } else {
      a.fail("a segment is a text or [label, icon]");
    }
  }
  return segments;
}

// Built during static initialization, as a constant at namespace scope. Each lambda takes the
// widget by value and moves it into an rvalue setter, so the widget is handed from one call to the
// next. The name "class" leads to class_ because class is a C++ keyword.
const Registration<Button> kButton =
    Registration<Button>("Button", [](const Args& a) { return Button(text_of(a)); })
        .method("class", [](Button w, const Args& a) { return std::move(w).class_(text_of(a)); })
        .method("icon", [](Button w, const Args& a) { return std::move(w).icon(text_of(a)); })
        .method("leading_icon", [](Button w, const Args& a) { return std::move(w).leading_icon(text_of(a)); })
        .method("icon_trailing", [](Button w, const Args& a) { return std::move(w).icon_trailing(flag_of(a)); })
        .method("disabled", [](Button w, const Args& a) { return std::move(w).disabled(flag_of(a)); })
        .method("selected_when",
                [](Button w, const Args& a) {
                  // One argument carries both the signal and the value to compare it with, hence a
                  // count of 1 although two things come out.
                  a.count(1);
                  const auto [signal, value] = a.signal_value(0);
                  return std::move(w).selected_when(signal, value);
                })
        .method("on_click", [](Button w, const Args& a) { return std::move(w).on_click(a.callback<>("on_click")); })
        .method("on_click_at", [](Button w, const Args& a) {
          return std::move(w).on_click_at(a.callback<Point>("on_click_at"));
        });

const Registration<SegmentedButton> kSegmented =
    Registration<SegmentedButton>("SegmentedButton", [](const Args& a) { return SegmentedButton(segments_of(a)); })
        .method("selected_index",
                [](SegmentedButton w, const Args& a) {
                  a.count(1);
                  const float index = a.number(0);
                  // The cast drops any fraction, and the comparison then shows whether there was
                  // one: 2 gives 2 and passes, 2.5 gives 2 and fails. The sign is tested first, so
                  // negative numbers fail before they reach the unsigned cast.
                  if (index < 0 || index != static_cast<float>(static_cast<std::size_t>(index))) {
                    a.fail("the index must be a whole number, not negative");
                  }
                  return std::move(w).selected_index(static_cast<std::size_t>(index));
                })
        .method("disabled", [](SegmentedButton w, const Args& a) { return std::move(w).disabled(flag_of(a)); })
        .method("on_change", [](SegmentedButton w, const Args& a) {
          return std::move(w).on_change(a.callback<std::size_t>("on_change"));
        });

// Follows the pattern of kButton, with the constructor text and the label as separate settings.
// The type arguments of callback must match what the widget's handler receives: none for on_click,
// a Point for on_click_at.
const Registration<ToolButton> kTool =
    Registration<ToolButton>("ToolButton", [](const Args& a) { return ToolButton(text_of(a)); })
        .method("label", [](ToolButton w, const Args& a) { return std::move(w).label(text_of(a)); })
        .method("accessible_label",
                [](ToolButton w, const Args& a) { return std::move(w).accessible_label(text_of(a)); })
        .method("size",
                [](ToolButton w, const Args& a) {
                  a.count(1);
                  return std::move(w).size(a.number(0));
                })
        .method("disabled", [](ToolButton w, const Args& a) { return std::move(w).disabled(flag_of(a)); })
        .method("active", [](ToolButton w, const Args& a) { return std::move(w).active(flag_of(a)); })
        .method("on_click",
                [](ToolButton w, const Args& a) { return std::move(w).on_click(a.callback<>("on_click")); })
        .method("on_click_at", [](ToolButton w, const Args& a) {
          return std::move(w).on_click_at(a.callback<Point>("on_click_at"));
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
