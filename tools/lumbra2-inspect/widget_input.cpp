// The widget form's input widgets: SpinBox, Checkbox and Toggle.
// GCC 12 at -O2 warns that the form's optional builder "may be used
// uninitialized" when it is moved between calls; it never is.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <string>
#include <utility>

#include "lumbra2/widgets/input/checkbox.hpp"
#include "lumbra2/widgets/input/spin_box.hpp"
#include "lumbra2/widgets/input/toggle.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::input::Checkbox;
using lumbra2::widgets::input::SpinBox;
using lumbra2::widgets::input::Toggle;

// A number as JSON holds it, not rounded to f32 first.
double exact(const Args& a) {
  a.count(1);
  // number() is reached only for a value that is no number, and then it throws the usual message.
  // Going through float would turn 0.1 into about 0.100000001.
  return a.at(0).is_number() ? a.at(0).get<double>() : a.number(0);
}
bool flag(const Args& a) {
  a.count(1);
  return a.boolean(0);
}
// Reads `new` for the two-state widgets. It is required: without it the argument list is empty and
// the node fails with "takes 1 argument, got 0".
bool checked_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}

// Constructing this object is what registers the type. With no child function set, a node with
// children fails with "takes no children". For on_change, {"signal": S} stores the number as a
// whole one, so 2.7 becomes 2.
const Registration<SpinBox> kSpinBox =
    Registration<SpinBox>("SpinBox",
                          [](const Args& a) {
                            a.count(0);
                            return SpinBox();
                          })
        .method("value", [](SpinBox w, const Args& a) { return std::move(w).value(exact(a)); })
        .method("min", [](SpinBox w, const Args& a) { return std::move(w).min(exact(a)); })
        .method("max", [](SpinBox w, const Args& a) { return std::move(w).max(exact(a)); })
        .method("step", [](SpinBox w, const Args& a) { return std::move(w).step(exact(a)); })
        .method("decimals",
                [](SpinBox w, const Args& a) {
                  a.count(1);
                  // The cast drops any fraction, so 2 and 2.9 both give 2.
                  return std::move(w).decimals(static_cast<std::uint8_t>(a.number(0)));
                })
        .method("disabled", [](SpinBox w, const Args& a) { return std::move(w).disabled(flag(a)); })
        .method("width",
                [](SpinBox w, const Args& a) {
                  a.count(1);
                  // Pixels or a percentage only; a text such as "auto" is refused.
                  return std::move(w).width(a.dimension(0));
                })
        .method("on_change", [](SpinBox w, const Args& a) { return std::move(w).on_change(a.callback<double>("on_change")); });

// A boolean counts as one number for callback(), so {"signal": S} on on_change stores 1 for true
// and 0 for false.
const Registration<Checkbox> kCheckbox =
    Registration<Checkbox>("Checkbox", [](const Args& a) { return Checkbox(checked_of(a)); })
        .method("label",
                [](Checkbox w, const Args& a) {
                  a.count(1);
                  return std::move(w).label(a.text(0));
                })
        .method("disabled", [](Checkbox w, const Args& a) { return std::move(w).disabled(flag(a)); })
        .method("on_change", [](Checkbox w, const Args& a) { return std::move(w).on_change(a.callback<bool>("on_change")); });

// Has no label method, so a "label" call fails as an unknown method.
const Registration<Toggle> kToggle =
    Registration<Toggle>("Toggle", [](const Args& a) { return Toggle(checked_of(a)); })
        .method("disabled", [](Toggle w, const Args& a) { return std::move(w).disabled(flag(a)); })
        .method("on_change", [](Toggle w, const Args& a) { return std::move(w).on_change(a.callback<bool>("on_change")); });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
