// The widget form's rich text: RichText, its runs styled by an object
// {"color": "#RRGGBB", "bold": B, "size": PX, "underline": B}.
// GCC 12 at -O2 warns that the form's optional builder "may be used
// uninitialized" when it is moved between calls; it never is.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <string>
#include <utility>

#include "lumbra2/widgets/visual/rich_text.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::visual::RichText;
using lumbra2::widgets::visual::TextSpan;

// Builds a complete span from a text and a style object. An empty object is allowed and leaves the
// span with its default style, since the loop then has nothing to do.
TextSpan styled_span(const Args& a) {
  a.count(2);
  TextSpan span(a.text(0));
  const json& style = a.at(1);
  if (!style.is_object()) a.fail("the style must be an object, got " + style.dump());
  for (const auto& [key, v] : style.items()) {
    if (key == "color") {
      // The result is tested before it is dereferenced, so a value that is not a readable colour
      // fails with the offending JSON in the message.
      const auto colour = hex_colour(v);
      if (!colour) a.fail("color: expected #RRGGBB, got " + v.dump());
      // The builder call consumes the span, so its result has to be assigned back for the next
      // field to continue from it.
      span = std::move(span).color(*colour);
    } else if (key == "size") {
      if (!v.is_number()) a.fail("size: expected a number, got " + v.dump());
      span = std::move(span).size(v.get<float>());
    } else if (key == "bold" || key == "underline") {
      // The two boolean fields share one check, and the message takes its field name from the key.
      if (!v.is_boolean()) a.fail(key + ": expected a boolean, got " + v.dump());
      span = key == "bold" ? std::move(span).bold(v.get<bool>()) : std::move(span).underline(v.get<bool>());
    } else {
      // An unknown field fails instead of being skipped, so a misspelt style name does not pass
      // unnoticed.
      a.fail("unknown style field " + key);
    }
  }
  return span;
}

const Registration<RichText> kRichText =
    Registration<RichText>("RichText",
                           [](const Args& a) {
                             // Starts empty; content is added by the text and span methods.
                             a.count(0);
                             return RichText();
                           })
        .method("text",
                [](RichText w, const Args& a) {
                  a.count(1);
                  return std::move(w).text(a.text(0));
                })
        .method("span",
                [](RichText w, const Args& a) {
                  // The span is finished before w is moved, so a style error comes up while the
                  // builder is still untouched.
                  TextSpan span = styled_span(a);
                  // A copy, because the span itself is moved away inside the lambda below while
                  // its text is also a separate argument.
                  std::string text = span.props.text;
                  // The lambda ignores the span it is handed and returns the finished one. It
                  // captures by reference and moves from the local, so this relies on the function
                  // being called during this call, and only once.
                  return std::move(w).span(std::move(text), [&](TextSpan) { return std::move(span); });
                })
        .method("color",
                [](RichText w, const Args& a) {
                  a.count(1);
                  // Sets the colour of the whole text through a.color, while the color field of a
                  // single span is read by hex_colour.
                  return std::move(w).color(a.color(0));
                })
        .method("font_size",
                [](RichText w, const Args& a) {
                  a.count(1);
                  return std::move(w).font_size(a.number(0));
                })
        .method("line_height",
                [](RichText w, const Args& a) {
                  a.count(1);
                  return std::move(w).line_height(a.number(0));
                })
        .method("wrap",
                [](RichText w, const Args& a) {
                  a.count(1);
                  return std::move(w).wrap(a.boolean(0));
                })
        .method("width", [](RichText w, const Args& a) {
          a.count(1);
          return std::move(w).width(a.dimension(0));
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
