// The widget form's Probe: the library's test leaf with two callbacks and a
// selection binding, so that callback lines and the signals they set can be
// played before the widget families that have callbacks are registered.
#include <utility>

#include "lumbra2/testing/widget_fixtures.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::testing::Probe;

const Registration<Probe> kProbe =
    Registration<Probe>("Probe",
                        [](const Args& a) {
                          a.count(0);
                          return Probe();
                        })
        .method("on_click", [](Probe w, const Args& a) { return std::move(w).on_click(a.callback<>("on_click")); })
        .method("on_press_at",
                [](Probe w, const Args& a) {
                  return std::move(w).on_press_at(a.callback<lumbra2::input::Point>("on_press_at"));
                })
        .method("bind",
                [](Probe w, const Args& a) {
                  a.count(1);
                  const auto [signal, value] = a.signal_value(0);
                  return std::move(w).bind(signal, value);
                })
        .method("size",
                [](Probe w, const Args& a) {
                  a.count(2);
                  return std::move(w).size(a.number(0), a.number(1));
                })
        .method("disabled", [](Probe w, const Args& a) {
          a.count(1);
          return std::move(w).disabled(a.boolean(0));
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
