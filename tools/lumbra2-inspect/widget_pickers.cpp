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
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::input::ColorPicker;
using lumbra2::widgets::input::ColorValue;
using lumbra2::widgets::input::Date;
using lumbra2::widgets::input::DatePicker;
using lumbra2::widgets::input::Time;
using lumbra2::widgets::input::TimePicker;

// A callback argument printed as it is, unquoted ("2026-04-17", "none").
struct Word {
  // Holds text that is already formatted. The date, time and colour callbacks below convert their
  // argument to a Word first, so the printed form is decided here in this file.
  std::string text;
};
// Declaring this overload hides the arg_form of the enclosing lumbra2_inspect namespace from
// unqualified lookup here. The using-declaration after it makes that one visible again beside it.
std::string arg_form(const Word& w) { return w.text; }
using lumbra2_inspect::arg_form;

// Unsigned decimal numbers separated by `sep`, all of `text`.
template <std::size_t N>
std::optional<std::array<unsigned, N>> numbers(std::string_view text, char sep) {
  // Parsing needs exactly N numbers with one separator between neighbours. With N = 2 and ':',
  // "12:30" reads 12, stops at the colon, steps over it and reads 30.
  std::array<unsigned, N> out{};
  const char* p = text.data();
  const char* end = p + text.size();
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) {
      // The end test comes first, so that a text that stops early, such as "12" with N = 2, is
      // refused without reading past its end.
      if (p == end || *p != sep) return std::nullopt;
      ++p;
    }
    // For an unsigned target, from_chars takes no sign and skips no blanks, so "-5" and " 5" are
    // errors. Leading zeros are plain decimal: "04" gives 4.
    const auto [next, error] = std::from_chars(p, end, out[i]);
    // An empty number and one too large for unsigned both report an error here, so neither leaves
    // a partial result for the caller.
    if (error != std::errc() || next == p) return std::nullopt;
    p = next;
  }
  // Refuses anything after the last number, such as the ":00" of "12:30:00" when N is 2.
  if (p != end) return std::nullopt;
  return out;
}

// An empty result means the argument was null. Malformed text goes to a.fail instead, so a typing
// error is not taken for a cleared date.
std::optional<Date> date_of(const Args& a) {
  a.count(1);
  if (a.at(0).is_null()) return std::nullopt;
  const auto n = numbers<3>(a.text(0), '-');
  // The test of n guards the dereference after it. The cap on the year also keeps the conversion
  // to a signed 32-bit integer below lossless.
  if (!n || (*n)[0] > 99999) a.fail("a date is YYYY-MM-DD or null");
  // "2026-04-17" arrives as 2026, 4 and 17. Month and day are handed on as parsed.
  return Date{static_cast<std::int32_t>((*n)[0]), (*n)[1], (*n)[2]};
}

// Follows the same rule as date_of: null gives an empty time, and text of the wrong shape fails.
std::optional<Time> time_of(const Args& a) {
  a.count(1);
  if (a.at(0).is_null()) return std::nullopt;
  const auto n = numbers<2>(a.text(0), ':');
  if (!n) a.fail("a time is HH:MM or null");
  // The shape check does not fix the number of digits, so "9:5" passes 9 and 5 to Time::new_.
  return Time::new_((*n)[0], (*n)[1]);
}

ColorValue color_of(const Args& a) {
  a.count(1);
  // from_hex reports unreadable text as an empty optional, which is turned into a failure before
  // the value is dereferenced. Unlike the date and time readers, this one has no null case.
  const std::optional<ColorValue> c = ColorValue::from_hex(a.text(0));
  if (!c) a.fail("a colour is \"#RRGGBB\" or \"#RRGGBBAA\"");
  return *c;
}

// Shared by DatePicker and TimePicker, whose width calls are alike. ColorPicker has its own
// version because it also accepts "auto".
template <class W>
W with_width(W w, const Args& a) {
  a.count(1);
  // The builder is taken by value, moved through the call and returned, as in the other method
  // handlers; the result replaces the builder that was passed in.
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
          // The callback is made while the method line is read and captured by value, so the
          // lambda does not refer to the Args object when it runs later.
          return std::move(w).on_change([say = a.callback<Word>("on_change")](std::optional<Date> d) {
            // An empty optional is printed as none, so clearing the date still yields a line.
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
                  // Tested before a.dimension is asked, so that "auto" becomes an empty width
                  // instead of being read as a dimension.
                  if (a.at(0) == "auto") return std::move(w).width(std::nullopt);
                  return std::move(w).width(a.dimension(0));
                })
        .method("child",
                [](ColorPicker w, const Args& a) {
                  a.count(1);
                  // Leads to the same builder call as the child hook at the end of this
                  // registration, so a child can be given either as a method argument or as a
                  // node's child.
                  return std::move(w).child(a.widget(0));
                })
        .method("on_change",
                [](ColorPicker w, const Args& a) {
                  return std::move(w).on_change([say = a.callback<Word>("on_change")](ColorValue c) {
                    // The four channels are joined by commas without blanks, which makes the
                    // colour a single word in the output.
                    say(Word{fmt::format("{},{},{},{}", c.r, c.g, c.b, c.a)});
                  });
                })
        .child([](ColorPicker w, NodeWidget child) { return std::move(w).child(std::move(child)); });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
