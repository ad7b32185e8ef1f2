// The widget form's text inputs: TextField, MultilineTextEdit and the Icon
// a field places before its text.
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/widgets/input/multiline_edit.hpp"
#include "lumbra2/widgets/input/text_field.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::input::MultilineTextEdit;
using lumbra2::widgets::input::TextField;
using lumbra2::widgets::visual::Icon;

// Shared by the on/off methods of both text inputs, so each of them requires an explicit boolean
// and none can be switched on by an empty argument list.
bool flag_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}
// Also reads the constructor argument of TextField and Icon, which makes that text mandatory for
// both. An empty text still counts as an argument.
std::string text_of(const Args& a) {
  a.count(1);
  return a.text(0);
}
// Used for min_rows and max_rows. Each is checked alone; the two are not compared with each other
// here.
std::uint64_t count_of(const Args& a) {
  a.count(1);
  const float n = a.number(0);
  // The sign is tested first, because converting a negative float such as -3 to an unsigned
  // integer is undefined. The round trip then finds fractions: 2.5 becomes 2, which differs from
  // 2.5 and fails, while 3 comes back as 3.
  if (n < 0 || n != static_cast<float>(static_cast<std::uint64_t>(n))) a.fail("needs a whole number from 0");
  return static_cast<std::uint64_t>(n);
}

// The initial text is a required argument, in contrast to MultilineTextEdit below, where it may be
// left out. The other settings are method calls that each take the builder and return it.
const Registration<TextField> kTextField =
    Registration<TextField>("TextField", [](const Args& a) { return TextField::with_text(text_of(a)); })
        .method("placeholder", [](TextField w, const Args& a) { return std::move(w).placeholder(text_of(a)); })
        .method("password", [](TextField w, const Args& a) { return std::move(w).password(flag_of(a)); })
        .method("read_only", [](TextField w, const Args& a) { return std::move(w).read_only(flag_of(a)); })
        .method("submit_on_focus_loss",
                [](TextField w, const Args& a) { return std::move(w).submit_on_focus_loss(flag_of(a)); })
        .method("disabled", [](TextField w, const Args& a) { return std::move(w).disabled(flag_of(a)); })
        .method("width",
                [](TextField w, const Args& a) {
                  // The count is checked here because a.dimension is called directly, without a
                  // helper such as flag_of that checks it.
                  a.count(1);
                  return std::move(w).width(a.dimension(0));
                })
        .method("prefix_icon", [](TextField w, const Args& a) { return std::move(w).prefix_icon(text_of(a)); })
        .method("suffix",
                [](TextField w, const Args& a) {
                  a.count(1);
                  // The suffix is a whole widget given as an argument, while the prefix icon is
                  // given as a text.
                  return std::move(w).suffix(a.widget(0));
                })
        .method("on_change",
                [](TextField w, const Args& a) {
                  // Change and submit use the same callback type and differ in the name passed to
                  // a.callback, which should match the registered method name so that the two can
                  // be told apart.
                  return std::move(w).on_change(a.callback<std::string_view>("on_change"));
                })
        .method("on_submit", [](TextField w, const Args& a) {
          return std::move(w).on_submit(a.callback<std::string_view>("on_submit"));
        });

const Registration<MultilineTextEdit> kMultilineTextEdit =
    Registration<MultilineTextEdit>("MultilineTextEdit",
                                    [](const Args& a) {
                                      // The range admits zero or one argument, so the size test
                                      // below has just two cases to separate.
                                      a.count(0, 1);
                                      // `new` [] is the empty editor.
                                      return MultilineTextEdit::with_text(a.size() == 1 ? a.text(0) : std::string());
                                    })
        .method("placeholder",
                [](MultilineTextEdit w, const Args& a) { return std::move(w).placeholder(text_of(a)); })
        .method("min_rows", [](MultilineTextEdit w, const Args& a) { return std::move(w).min_rows(count_of(a)); })
        .method("max_rows", [](MultilineTextEdit w, const Args& a) { return std::move(w).max_rows(count_of(a)); })
        .method("read_only", [](MultilineTextEdit w, const Args& a) { return std::move(w).read_only(flag_of(a)); })
        .method("line_numbers",
                [](MultilineTextEdit w, const Args& a) { return std::move(w).line_numbers(flag_of(a)); })
        .method("word_wrap", [](MultilineTextEdit w, const Args& a) { return std::move(w).word_wrap(flag_of(a)); })
        .method("auto_height",
                [](MultilineTextEdit w, const Args& a) { return std::move(w).auto_height(flag_of(a)); })
        .method("submit_on_enter",
                [](MultilineTextEdit w, const Args& a) { return std::move(w).submit_on_enter(flag_of(a)); })
        .method("on_change",
                [](MultilineTextEdit w, const Args& a) {
                  // Passed on without an adapter, as in TextField, because the callback takes the
                  // string_view directly.
                  return std::move(w).on_change(a.callback<std::string_view>("on_change"));
                })
        .method("on_submit", [](MultilineTextEdit w, const Args& a) {
          // Registered separately from on_change, so a node can ask for either callback or both.
          return std::move(w).on_submit(a.callback<std::string_view>("on_submit"));
        });

// Consists of its constructor alone: no methods are registered, so the text is the one thing the
// form can set on an Icon.
const Registration<Icon> kIcon = Registration<Icon>("Icon", [](const Args& a) { return Icon(text_of(a)); });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
