// The widget form's pickers: DatePicker, TimePicker and ColorPicker.
// GCC 12 at -O2 warns that the form's optional builder "may be used
// uninitialized" when it is moved between calls; it never is.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/widgets/input/color_picker.hpp"
#include "lumbra2/widgets/input/date_picker.hpp"
#include "lumbra2/widgets/input/time_picker.hpp"
#include "support/debug_text.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::input::ColorPicker;
using lumbra2::widgets::input::ColorPickerElement;
using lumbra2::widgets::input::ColorValue;
using lumbra2::widgets::input::Date;
using lumbra2::widgets::input::DatePicker;
using lumbra2::widgets::input::DatePickerElement;
using lumbra2::widgets::input::Time;
using lumbra2::widgets::input::TimeBox;
using lumbra2::widgets::input::TimePicker;
using lumbra2::widgets::input::TimePickerElement;

// A callback argument printed as it is, unquoted ("2026-04-17", "none").
struct Word {
  std::string text;
};
std::string arg_form(const Word& w) { return w.text; }
using widget_form::arg_form;

// Unsigned decimal numbers separated by `sep`, all of `text`.
template <std::size_t N>
std::optional<std::array<unsigned, N>> numbers(std::string_view text, char sep) {
  std::array<unsigned, N> out{};
  const char* p = text.data();
  const char* end = p + text.size();
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) {
      if (p == end || *p != sep) return std::nullopt;
      ++p;
    }
    const auto [next, error] = std::from_chars(p, end, out[i]);
    if (error != std::errc() || next == p) return std::nullopt;
    p = next;
  }
  if (p != end) return std::nullopt;
  return out;
}

std::optional<Date> date_of(const Args& a) {
  a.count(1);
  if (a.at(0).is_null()) return std::nullopt;
  const auto n = numbers<3>(a.text(0), '-');
  if (!n || (*n)[0] > 99999) a.fail("a date is YYYY-MM-DD or null");
  return Date{static_cast<std::int32_t>((*n)[0]), (*n)[1], (*n)[2]};
}

std::optional<Time> time_of(const Args& a) {
  a.count(1);
  if (a.at(0).is_null()) return std::nullopt;
  const auto n = numbers<2>(a.text(0), ':');
  if (!n) a.fail("a time is HH:MM or null");
  return Time::new_((*n)[0], (*n)[1]);
}

ColorValue color_of(const Args& a) {
  a.count(1);
  const std::optional<ColorValue> c = ColorValue::from_hex(a.text(0));
  if (!c) a.fail("a colour is \"#RRGGBB\" or \"#RRGGBBAA\"");
  return *c;
}

template <class W>
W with_width(W w, const Args& a) {
  a.count(1);
  return std::move(w).width(a.dimension(0));
}

std::string text_of(const Args& a) {
  a.count(1);
  return a.text(0);
}

const Registration<DatePicker> kDatePicker =
    Registration<DatePicker>("DatePicker",
                             [](const Args& a) {
                               a.count(0);
                               return DatePicker();
                             })
        .method("value", [](DatePicker w, const Args& a) { return std::move(w).value(date_of(a)); })
        .method("placeholder", [](DatePicker w, const Args& a) { return std::move(w).placeholder(text_of(a)); })
        .method("width", with_width<DatePicker>)
        .method("on_change", [](DatePicker w, const Args& a) {
          return std::move(w).on_change([say = a.callback<Word>("on_change")](std::optional<Date> d) {
            say(Word{d ? d->to_string() : "none"});
          });
        });

const Registration<TimePicker> kTimePicker =
    Registration<TimePicker>("TimePicker",
                             [](const Args& a) {
                               a.count(0);
                               return TimePicker();
                             })
        .method("value", [](TimePicker w, const Args& a) { return std::move(w).value(time_of(a)); })
        .method("placeholder", [](TimePicker w, const Args& a) { return std::move(w).placeholder(text_of(a)); })
        .method("width", with_width<TimePicker>)
        .method("twenty_four_hour",
                [](TimePicker w, const Args& a) {
                  a.count(1);
                  return std::move(w).twenty_four_hour(a.boolean(0));
                })
        .method("on_change", [](TimePicker w, const Args& a) {
          return std::move(w).on_change([say = a.callback<Word>("on_change")](std::optional<Time> t) {
            say(Word{t ? t->format() : "none"});
          });
        });

const Registration<ColorPicker> kColorPicker =
    Registration<ColorPicker>("ColorPicker", [](const Args& a) { return ColorPicker(color_of(a)); })
        .method("width",
                [](ColorPicker w, const Args& a) {
                  a.count(1);
                  if (a.at(0) == "auto") return std::move(w).width(std::nullopt);
                  return std::move(w).width(a.dimension(0));
                })
        .method("child",
                [](ColorPicker w, const Args& a) {
                  a.count(1);
                  return std::move(w).child(a.widget(0));
                })
        .method("on_change",
                [](ColorPicker w, const Args& a) {
                  return std::move(w).on_change([say = a.callback<Word>("on_change")](ColorValue c) {
                    say(Word{fmt::format("{},{},{},{}", c.r, c.g, c.b, c.a)});
                  });
                })
        .child([](ColorPicker w, NodeWidget child) { return std::move(w).child(std::move(child)); });

std::string flags(bool open, bool upward) { return (open ? " open" : "") + std::string(upward ? " upward" : ""); }

std::string date_words(const DatePickerElement& e) {
  std::string s = flags(e.open(), e.open_upward());
  if (e.value()) s += " value=" + e.value()->to_string();
  s += fmt::format(" view={:04}-{:02}", e.view_year(), e.view_month());
  if (e.open()) s += " calendar=" + arg_form(e.calendar_rect());
  return s;
}

std::string time_words(const TimePickerElement& e) {
  std::string s = flags(e.open(), e.open_upward());
  if (e.value()) s += " value=" + e.value()->format();
  s += " spin=" + Time{e.spin_hour(), e.spin_minute()}.format();
  if (e.edit_target()) {
    s += std::string(" edit=") + (*e.edit_target() == TimeBox::Hour ? "hour" : "minute") +
         " edit_text=" + support::debug_quote(e.edit_text());
  }
  if (e.open()) s += " popup=" + arg_form(e.popup_rect());
  return s;
}

std::string color_words(const ColorPickerElement& e) {
  const ColorValue& c = e.color();
  std::string s = flags(e.open(), e.open_upward());
  s += fmt::format(" color={},{},{},{}", c.r, c.g, c.b, c.a);
  s += " hsv=" + arg_form(e.hsv().hue) + "," + arg_form(e.hsv().saturation) + "," + arg_form(e.hsv().value);
  s += " hex=" + support::debug_quote(e.hex_text());
  if (e.drag() != ColorPickerElement::Drag::None) {
    s += e.drag() == ColorPickerElement::Drag::Square ? " drag=square" : " drag=hue";
  }
  if (e.open()) s += " panel=" + arg_form(e.panel_rect());
  return s;
}

std::string picker_words(const lumbra2::widget::Element& element) {
  if (const auto* d = dynamic_cast<const DatePickerElement*>(&element)) return date_words(*d);
  if (const auto* t = dynamic_cast<const TimePickerElement*>(&element)) return time_words(*t);
  if (const auto* c = dynamic_cast<const ColorPickerElement*>(&element)) return color_words(*c);
  return {};
}
const bool kPickerWords = (add_state_words(blank_led(picker_words)), true);

}  // namespace
}  // namespace lumbra2_inspect::widget_form
