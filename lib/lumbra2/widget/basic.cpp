/*
 * Measures, wraps, clamps, draws and selects text, and mounts a single child in a container that
 * takes all the space offered. A Text makes or updates a TextElement, and a style may then
 * overwrite its fields; changes to these fields re-derive the cached plain_ flag and, for padding,
 * the cached drawing box. Layout records the width limit and bounds, and wrapping for the ellipsis
 * and the drawing box both read them later, so it has to run before drawing. Selection is an
 * anchor and a cursor, both byte offsets into the untransformed text, which presses, drags and
 * keys move.
 */
#include "lumbra2/widget/basic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeindex>
#include <typeinfo>
#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/text_shadow.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widget {

namespace {

namespace utf8 = support::utf8;
namespace dl = render::display_list;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
// Stands in for the measurer in layout: 10 characters at size 16 count as 104 px.
constexpr float kEstimateAdvance = 0.65f;                // of the font size, for sizes
constexpr float kEstimateHitAdvance = 0.55f;             // of the font size, for hit testing
constexpr long long kMultiPressMs = 300;

// One character of a text: its bytes, and the code point when they decode.
struct Char {
  std::string_view bytes;
  std::optional<char32_t> code_point;
};

// The bytes given to f are a view into `text`, so f must not keep them beyond its life. Bytes that
// do not decode are still passed on, without a code point, so a caller can copy them unchanged.
template <class F>
void for_each_char(std::string_view text, F&& f) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = utf8::next_boundary(text, at);
    const auto d = utf8::decode(text, at);
    f(at, Char{text.substr(at, next - at), d ? std::optional<char32_t>(d->code_point) : std::nullopt});
    at = next;
  }
}

// A number, or a length in pixels.
std::optional<float> as_number(const zss::StyleValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* f = std::get_if<float>(&value->value)) return *f;
  if (const auto* l = std::get_if<zss::StyleValue::Length>(&value->value); l && l->unit == zss::LengthUnit::Px) {
    return l->value;
  }
  // Other units and types give no value, and apply_style then leaves its field as it was.
  return std::nullopt;
}

const std::string* as_text(const zss::StyleValue* value) {
  return value ? std::get_if<std::string>(&value->value) : nullptr;
}

// An unknown word gives an absent value, not None. Both leave the text unchanged, but only the
// absent one lets refresh_plain count the text as plain.
std::optional<TextTransform> parse_transform(std::string_view text) {
  if (text == "none") return TextTransform::None;
  if (text == "uppercase") return TextTransform::Uppercase;
  if (text == "lowercase") return TextTransform::Lowercase;
  if (text == "capitalize") return TextTransform::Capitalize;
  return std::nullopt;
}

std::size_t saturating_size(float v) {
  // Raised to 1 first, so NaN and negatives give 1.
  const float raised = v >= 1 ? v : 1;
  // Casting a float beyond the range of size_t is undefined, so the limit is tested first. As a
  // float the limit rounds up to a power of two, hence >= and not >. Below it fractions are
  // dropped: 2.7 gives 2.
  if (raised >= static_cast<float>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(raised);
}

std::string_view trim_spaces_and_tabs(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// At font size 16 a multiplier of 1.5 gives 24 px and Normal gives 20.8 px; a Px value ignores the
// font size.
float LineHeight::resolve(float font_size) const {
  switch (kind) {
    case Kind::Px:
      return value;
    case Kind::Multiplier:
      return value * font_size;
    case Kind::Normal:
      break;
  }
  return 1.3f * font_size;
}

// Case mapping may change the byte length, so offsets into the result do not fit the source text.
std::string transform_text(std::string_view text, std::optional<TextTransform> transform) {
  if (!transform || *transform == TextTransform::None) return std::string(text);
  if (*transform == TextTransform::Uppercase) return support::unicode::to_upper(text);
  if (*transform == TextTransform::Lowercase) return support::unicode::to_lower(text);
  std::string out;
  out.reserve(text.size());
  // Waits for the first letter after white space; digits and punctuation
  // pass without ending the wait ("1st" gives "1St").
  bool waiting = true;
  for_each_char(text, [&](std::size_t, const Char& c) {
    if (c.code_point && support::unicode::is_whitespace(*c.code_point)) {
      waiting = true;
    } else if (waiting && c.code_point && support::unicode::is_alphabetic(*c.code_point)) {
      out += support::unicode::to_upper(c.bytes);
      waiting = false;
      // Skips the append below, which would add the letter a second time in its old case.
      return;
    }
    out += c.bytes;
  });
  return out;
}

// Cuts before the n-th line break and adds no mark: "a\nb\nc" with n = 2 gives "a\nb". With n = 0
// the loop never runs and the whole text comes back, so display_text passes at least 1.
std::string truncate_by_logical_lines(std::string_view text, std::size_t n) {
  std::size_t from = 0;
  for (std::size_t seen = 0; seen < n; ++seen) {
    const std::size_t at = text.find('\n', from);
    if (at == std::string_view::npos) return std::string(text);
    if (seen + 1 == n) return std::string(text.substr(0, at));
    from = at + 1;
  }
  return std::string(text);
}

// Walks the text once, wrapping as it goes. `line_w` is the width already settled on the current
// line, `word_w` the width of the word still being read, and `cut` the byte offset where the text
// would end if the mark had to follow now. The walk stops only on line n; if it reaches the end of
// the text instead, the text is returned unchanged.
std::string ellipsize(TextMeasure& measure, const TextFont& font, std::string_view text, std::size_t n,
                      float width) {
  const auto width_of = [&](std::string_view run) {
    // Measures one character at a time, so a line's width here is the sum of its single
    // characters.
    return measure.measure_text_width_styled(run, font.size, 1, font.bold, font.family);
  };
  const float e = width_of(kEllipsis);
  // No character would fit beside the mark, so the mark stands alone, whatever the text.
  if (e >= width) return std::string(kEllipsis);

  // Needs n of at least 1, since 0 would wrap around to the largest size.
  const std::size_t last = n - 1;
  std::size_t line = 0;
  float line_w = 0, word_w = 0;
  std::size_t word_len = 0;
  std::size_t cut = 0;
  // The last line keeps room for the mark from its start: with width 100 and a mark of 10, earlier
  // lines hold 100 and the last one 90.
  const auto allowed = [&] { return line == last ? width - e : width; };
  // (a) of the rules: the word read so far moves to the next line when it
  // does not fit beside the line; false when that would pass the last line.
  const auto wrap_word = [&] {
    // A word alone on its line is not moved, because a fresh line of the same width would not
    // help; the character break further down deals with it.
    if (line_w > 0 && line_w + word_w > allowed()) {
      if (line == last) return false;
      ++line;
      line_w = 0;
    }
    return true;
  };

  bool stopped = false;
  for (std::size_t at = 0; at < text.size() && !stopped;) {
    const std::size_t next = utf8::next_boundary(text, at);
    const std::string_view c = text.substr(at, next - at);
    if (c == "\n") {
      if (word_len > 0) {
        if (!wrap_word()) {
          stopped = true;
          break;
        }
        if (line == last) {
          if (line_w + word_w > allowed()) {
            stopped = true;
            break;
          }
          // The cut lies before the line break, so the mark stays on the last line.
          cut = at;
        }
        word_w = 0;
      }
      // A break on the last line means the text goes on past it, so it is cut even when the line
      // itself fits: "a\n" with n = 1 gives "a" and the mark.
      if (line == last) {
        stopped = true;
        break;
      }
      ++line;
      line_w = 0;
      word_len = 0;
    } else if (c == " ") {
      if (word_len > 0) {
        if (!wrap_word()) {
          stopped = true;
          break;
        }
        // The finished word is settled on the line before the space is added, so the next word is
        // tested against both.
        line_w += word_w;
        if (line == last) {
          if (line_w > allowed()) {
            stopped = true;
            break;
          }
          cut = at;
        }
        word_w = 0;
      }
      // On earlier lines a space may run past the width without wrapping; the next word then moves
      // down instead.
      line_w += width_of(c);
      if (line == last) {
        if (line_w > allowed()) {
          stopped = true;
          break;
        }
        // The cut may follow a space here; the trim at the end removes it before the mark is
        // added.
        cut = next;
      }
      word_len = 0;
    } else {
      const float w = width_of(c);
      word_w += w;
      if (!wrap_word()) {
        stopped = true;
        break;
      }
      ++word_len;
      // Breaks a word wider than the line before its latest character, which then starts the next
      // line. With width 50 and characters of 20, the third makes 60 and moves down alone. The
      // test for two characters keeps a single too-wide one in place, where moving it would only
      // leave an empty line.
      if (word_w > allowed() && word_len >= 2) {
        if (line == last) {
          stopped = true;
          break;
        }
        ++line;
        line_w = 0;
        word_len = 1;
        word_w = w;
      }
      // Advances with each accepted character, so the last line may end in the middle of a word.
      if (line == last) cut = next;
    }
    at = next;
  }
  if (!stopped) return std::string(text);
  // Stopped before any place to cut was found.
  if (cut == 0) return std::string(kEllipsis);
  // `cut` counts from the start of the text, so the earlier lines stay in front of the mark.
  std::string out(trim_spaces_and_tabs(text.substr(0, cut)));
  out += kEllipsis;
  return out;
}

// --- Text ----------------------------------------------------------------------

Text Text::max_lines(std::size_t n) && {
  // The builders work on a temporary and move it on, so calls chain without copying the
  // properties.
  props.max_lines = n;
  return std::move(*this);
}
Text Text::color(const core::Color& color) && {
  props.color = color;
  return std::move(*this);
}
Text Text::alt_color(std::shared_ptr<SharedSwitch> on, const core::Color& color) && {
  // Switch and colour are set together because effective_color needs both.
  props.alt_switch = std::move(on);
  props.alt_color = color;
  return std::move(*this);
}
Text Text::weight(std::uint16_t weight) && {
  props.weight = weight;
  return std::move(*this);
}
Text Text::selectable(bool flag) && {
  props.selectable = flag;
  return std::move(*this);
}

std::unique_ptr<Element> Text::create_element() const { return std::make_unique<TextElement>(*this); }

bool Text::can_update(const Element& element) const { return dynamic_cast<const TextElement*>(&element) != nullptr; }

// --- TextElement ---------------------------------------------------------------

TextElement::TextElement(const Text& widget)
    : text(widget.props.text),
      max_lines_(widget.props.max_lines),
      color(widget.props.color.value_or(core::Color{0, 0, 0, 1})),
      alt_switch(widget.props.alt_switch),
      alt_color_(widget.props.alt_color),
      font_weight_(widget.props.weight.value_or(400)),
      selectable_(widget.props.selectable) {
  set_draws_only_itself<TextElement>();
  // Both caches derive from the fields initialised above, so they are filled last.
  refresh_plain();
  refresh_box();
}

// Content width at which the text wraps: the larger of the last layout's limit and the element's
// own width, less padding. With a limit of 200, padding of 10 on each side and bounds 120 wide it
// is 180, so a text that hugs its content does not wrap at its own narrow bounds. Without a finite
// limit it is at least 10000.
float TextElement::wrap_width() const {
  const float pad_h = padding_.left + padding_.right;
  if (!std::isfinite(last_max_width_)) return std::max(bounds_.width - pad_h, 10000.0f);
  const float wrap = std::max(last_max_width_ - pad_h, bounds_.width - pad_h);
  return std::isnan(wrap) ? bounds_.width - pad_h : wrap;
}

// Caches only the size, so it must run again after a change of padding, bounds size or width
// limit. The position is read from the bounds while drawing and needs no refresh.
void TextElement::refresh_box() {
  box_size_ = {wrap_width(), std::max(bounds_.height - (padding_.top + padding_.bottom), 0.0f)};
}

void TextElement::set_padding(const Edges& padding) {
  padding_ = padding;
  refresh_box();
}

void TextElement::refresh_plain() {
  // True when text, one colour and font size are all that drawing needs. A new field that affects
  // drawing has to be tested here too, or the short path would ignore it. An alternative colour
  // counts even while its switch is off, because the switch is read only while drawing.
  plain_ = !selectable_ && !text_transform_ && !max_lines_ && !alt_color_ && !text_align_ && letter_spacing_ == 0 &&
           !text_shadow_ && !font_family_ && font_weight_ < 700 && text_decoration_ == dl::TextDecoration::None;
}

// This setter and the ones below re-derive plain_ but do not mark the element dirty; that is left
// to the caller.
void TextElement::set_max_lines(std::optional<std::size_t> n) {
  max_lines_ = n;
  refresh_plain();
}
void TextElement::set_alt_color(std::optional<core::Color> c) {
  alt_color_ = c;
  refresh_plain();
}
void TextElement::set_font_weight(std::uint16_t w) {
  font_weight_ = w;
  refresh_plain();
}
void TextElement::set_selectable(bool flag) {
  selectable_ = flag;
  refresh_plain();
}
void TextElement::set_font_family(std::optional<std::string> family) {
  font_family_ = std::move(family);
  refresh_plain();
}
void TextElement::set_letter_spacing(float spacing) {
  letter_spacing_ = spacing;
  refresh_plain();
}
void TextElement::set_text_align(std::optional<dl::TextAlign> align) {
  text_align_ = align;
  refresh_plain();
}
void TextElement::set_text_decoration(dl::TextDecoration decoration) {
  text_decoration_ = decoration;
  refresh_plain();
}
void TextElement::set_text_transform(std::optional<TextTransform> transform) {
  text_transform_ = transform;
  refresh_plain();
}
void TextElement::set_text_shadow(std::optional<core::TextShadow> shadow) {
  text_shadow_ = std::move(shadow);
  refresh_plain();
}

void TextElement::update(const Widget& widget, UpdateContext& /*ctx*/) {
  const Text* t = downcast_widget<Text>(widget);
  if (t == nullptr) return;
  // Compared before the assignment below replaces the old text.
  const bool text_changed = t->props.text != text;
  if (text_changed) {
    // The offsets refer to the old text and could lie past the end of the new one or inside one of
    // its characters.
    selection = {};
    cursor = 0;
    dragging = false;
  }
  selectable_ = t->props.selectable;
  text = t->props.text;
  if (t->props.color) color = *t->props.color;
  if (t->props.weight) font_weight_ = *t->props.weight;
  // Unlike colour and weight, these two are taken even when unset, so a widget without them clears
  // them.
  alt_color_ = t->props.alt_color;
  alt_switch = t->props.alt_switch;
  bool clamp_changed = false;
  if (t->props.max_lines) {
    clamp_changed = max_lines_ != t->props.max_lines;
    max_lines_ = t->props.max_lines;
  }
  refresh_plain();
  // A new text or clamp can change the number of lines, so it asks for layout as well.
  mark_dirty(text_changed || clamp_changed ? kDirtyAll : kDirtyRender);
}

// Tells whether update can be skipped. Update marks at least the render bit, so skipping loses
// nothing only if that bit is already set. The type must match exactly, which also makes the
// static_cast valid.
bool TextElement::unchanged_by(const Widget& widget) const {
  if (typeid(widget) != typeid(Text)) return false;
  const Text::Props& p = static_cast<const Text&>(widget).props;
  // Each test mirrors an assignment of update; an option the widget leaves
  // unset keeps the element's value there.
  return is_dirty(kDirtyRender) && classless() && p.text == text && p.selectable == selectable_ &&
         (!p.color || *p.color == color) && (!p.weight || *p.weight == font_weight_) && p.alt_color == alt_color_ &&
         p.alt_switch == alt_switch && (!p.max_lines || p.max_lines == max_lines_);
}

// Properties the style lacks leave their fields alone, except the font size, which is taken every
// time.
void TextElement::apply_style(const zss::ComputedStyle& style) {
  if (const auto c = style.color()) color = c->to_linear();
  font_size = style.font_size();
  if (const auto w = style.font_weight()) font_weight_ = *w;
  if (const auto a = style.text_align()) text_align_ = *a;
  if (const auto d = style.text_decoration()) text_decoration_ = *d;
  if (const auto f = style.font_family()) font_family_ = std::string(*f);
  if (!style.empty()) {
    if (const auto v = as_number(style.get("letter-spacing"))) letter_spacing_ = *v;
    if (const auto* t = as_text(style.get("text-transform"))) text_transform_ = parse_transform(*t);
    if (const auto* t = as_text(style.get("text-shadow"))) text_shadow_ = zss::parse_text_shadow(*t);
    if (const auto* lh = style.get("line-height")) {
      // A bare number scales with the font size, while a pixel length stays fixed.
      if (const auto* f = std::get_if<float>(&lh->value)) {
        line_height = LineHeight::multiplier(*f);
      } else if (const auto* l = std::get_if<zss::StyleValue::Length>(&lh->value);
                 l && l->unit == zss::LengthUnit::Px) {
        line_height = LineHeight::px(l->value);
      }
    }
    // The clamp becomes at least 1: 0, negatives and NaN all give one line.
    if (const auto v = as_number(style.get("line-clamp"))) max_lines_ = saturating_size(*v);
  }
  // Starts from the current padding; a positive shorthand replaces all four sides, then single
  // sides override it. Padding 8 with padding-left 20 gives 20 on the left and 8 elsewhere.
  Edges edges = padding_;
  if (const float p = style.padding(); p > 0) edges = {p, p, p, p};
  if (!style.empty()) {
    if (const auto v = as_number(style.get("padding-left"))) edges.left = *v;
    if (const auto v = as_number(style.get("padding-right"))) edges.right = *v;
    if (const auto v = as_number(style.get("padding-top"))) edges.top = *v;
    if (const auto v = as_number(style.get("padding-bottom"))) edges.bottom = *v;
    if (const auto* v = style.get("selection-color")) {
      if (const auto* c = std::get_if<zss::Color>(&v->value)) selection_color = c->to_linear();
    }
  }
  set_padding(edges);
  refresh_plain();
  mark_dirty(kDirtyAll);
}

TextFont TextElement::font() const {
  TextFont f;
  f.size = font_size;
  // The same threshold decides in refresh_plain and push_styled_text whether a text is plain, so
  // the three have to change together.
  f.bold = font_weight_ >= 700;
  if (font_family_) f.family = *font_family_;
  return f;
}

// Uses text_measure without a test, so callers check it first, as layout does before this and
// wrapped_lines.
float TextElement::measure(std::string_view run, std::size_t max_chars) const {
  const TextFont f = font();
  return text_measure->measure_text_width_styled(run, f.size, max_chars, f.bold, f.family);
}

// Lines of one '\n'-free piece wrapped at `width`: greedy at spaces, a word
// wider than the line broken between characters.
std::size_t TextElement::wrapped_lines(std::string_view piece, float width) const {
  // With width 50 and characters of 10, "abc defg" settles 40 for "abc "; "d" makes exactly 50 and
  // stays, "e" makes 60 and moves the word down, giving 2 lines.
  std::size_t lines = 1;
  float line_w = 0, word_w = 0;
  std::size_t word_len = 0;
  for_each_char(piece, [&](std::size_t, const Char& c) {
    const float w = measure(c.bytes, 1);
    if (c.bytes == " ") {
      // A space never opens a line itself, even past the width.
      line_w += word_w + w;
      word_w = 0;
      word_len = 0;
      return;
    }
    word_w += w;
    ++word_len;
    if (line_w > 0 && line_w + word_w > width) {
      ++lines;
      line_w = 0;
    }
    // A single character wider than the line stays where it is; from the second on, the latest one
    // starts a new line.
    if (word_w > width && word_len >= 2) {
      ++lines;
      line_w = 0;
      word_w = w;
      word_len = 1;
    }
  });
  return lines;
}

Size TextElement::layout(const layout::Constraints& constraints) {
  const float pad_h = padding_.left + padding_.right;
  const float pad_v = padding_.top + padding_.bottom;
  const std::size_t chars = utf8::char_count(text);
  const float natural = text_measure ? measure(text, chars) : static_cast<float>(chars) * font_size * kEstimateAdvance;
  const float line = line_height.resolve(font_size);

  const float max_w = constraints.max_width;
  // At least 1, so the division in the estimate below never meets zero or a negative width.
  const float avail = std::max(max_w - pad_h, 1.0f);
  std::size_t lines = 0;
  // With no width limit only line breaks make lines. One is added because the text after the last
  // break is a line too, even if empty, as in the loop below.
  if (!std::isfinite(max_w) || !std::isfinite(avail)) {
    lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  } else {
    const float estimate = std::max(kEstimateAdvance * font_size, 1.0f);
    for (std::size_t from = 0;;) {
      const std::size_t at = text.find('\n', from);
      const std::string_view piece =
          std::string_view(text).substr(from, at == std::string::npos ? std::string::npos : at - from);
      const std::size_t piece_chars = utf8::char_count(piece);
      if (piece.empty()) {
        lines += 1;
      } else if (text_measure) {
        // Measuring the whole piece first avoids the walk by character for pieces that fit.
        lines += measure(piece, piece_chars) <= avail ? 1 : wrapped_lines(piece, avail);
      } else {
        // 20 characters at size 16 come to 208 px, which makes 3 lines in a width of 100.
        const float m = static_cast<float>(piece_chars) * estimate;
        lines += m <= avail ? 1 : std::max<std::size_t>(static_cast<std::size_t>(std::ceil(m / avail)), 1);
      }
      if (at == std::string::npos) break;
      from = at + 1;
    }
    lines = std::max<std::size_t>(lines, 1);
  }
  const std::size_t shown = max_lines_ ? std::min(lines, *max_lines_) : lines;

  const float content_w = pad_h + natural;
  const float content_h = pad_v + line * static_cast<float>(shown);
  // Hugs the content up to the limit; a content size that is not a number takes the limit instead.
  const float hug_w = std::isnan(content_w) ? max_w : std::min(max_w, content_w);
  const float hug_h = std::isnan(content_h) ? constraints.max_height : std::min(constraints.max_height, content_h);
  Size size{hug_w, hug_h};
  if (text_align_) {
    // Aligned text fills the space it is offered.
    if (std::isfinite(max_w)) size.width = max_w;
    if (std::isfinite(constraints.max_height)) size.height = constraints.max_height;
  }
  // The width limit and bounds must be stored before refresh_box, which reads both.
  last_max_width_ = max_w;
  last_line_count = shown;
  bounds_.width = size.width;
  bounds_.height = size.height;
  refresh_box();
  return size;
}

std::string TextElement::display_text() const {
  // Transformed before clamping, because changed letters may have other widths and so wrap
  // elsewhere.
  std::string shown = transform_text(text, text_transform_);
  if (!max_lines_ || shown.empty()) return shown;
  // A clamp of 0 counts as 1 here, since ellipsize subtracts one from it.
  const std::size_t n = std::max<std::size_t>(*max_lines_, 1);
  const float wrap = wrap_width();
  if (text_measure && wrap > 0 && std::isfinite(wrap)) return ellipsize(*text_measure, font(), shown, n, wrap);
  // Without a measurer wrapping is unknown, so only line breaks count and no mark is added.
  return truncate_by_logical_lines(shown, n);
}

namespace {

// The drawing of a selected, transformed, clamped or styled text in `box`.
// Out of line: the plain text's path stays short, with no frame to set up.
[[gnu::noinline]] void push_styled_text(const TextElement& e, render::DisplayList& list, const Rect& box) {
  if (e.selectable() && e.selection.anchor && *e.selection.anchor != e.cursor) {
    // Dragging backwards leaves the cursor before the anchor, so the two are put in order first.
    const std::size_t start = std::min(*e.selection.anchor, e.cursor);
    const std::size_t end = std::min(std::max(*e.selection.anchor, e.cursor), e.text.size());
    if (start < end) {
      list.push_text_selection_styled(e.text, start, end, box.x, box.y, e.font_size + 2, e.font_size,
                                      e.selection_color, std::nullopt);
    }
  }

  // Leaves out selection, clamp and alternative colour, which plain_ also tests: the short call
  // can still draw those texts, given the right text and colour.
  const bool plain = !e.text_transform() && !e.text_align() && e.letter_spacing() == 0 && !e.text_shadow() &&
                     !e.font_family() && e.font_weight() < 700 && e.text_decoration() == dl::TextDecoration::None;
  // Without transform and clamp the element's own text goes as it is.
  const bool as_is = !e.text_transform() && !e.max_lines();
  // `run` may point into this string, so it has to live until the push calls below.
  const std::string shown = as_is ? std::string() : e.display_text();
  const std::string_view run = as_is ? std::string_view(e.text) : std::string_view(shown);
  if (plain) {
    list.push_text(run, box, e.effective_color(), e.font_size);
  } else {
    list.push_text_full(run, box, e.effective_color(), e.font_size, e.text_align().value_or(dl::TextAlign{4}),
                        e.text_decoration(), e.font_weight(), e.font_family(), e.letter_spacing(), e.text_shadow());
  }
}

}  // namespace

void TextElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const Rect box{bounds_.x + padding_.left, bounds_.y + padding_.top, box_size_.width, box_size_.height};
  // Most texts go as they are, in their one colour, unselected and unstyled.
  if (plain_) [[likely]] {
    list.push_text(text, box, color, font_size);
    return;
  }
  push_styled_text(*this, list, box);
}

// Returns a byte offset from 0 to the text's size. An x outside the content is clamped to its
// edges, so a drag may leave the element; NaN counts as the left edge. `room` is kept from going
// negative because clamp needs ordered limits.
std::size_t TextElement::hit_test_byte(float x) const {
  const float room = std::max(bounds_.width - padding_.left - padding_.right, 0.0f);
  float lx = x - bounds_.x - padding_.left;
  lx = std::isnan(lx) ? 0.0f : std::clamp(lx, 0.0f, room);
  std::size_t index = 0;
  if (text_measure) {
    const std::optional<std::string_view> family =
        font_family_ ? std::optional<std::string_view>(*font_family_) : std::nullopt;
    index = text_measure->hit_test_char_styled(text, font_size, lx, family);
  } else {
    // At size 20 a character counts as 11 px, so an offset of 25 gives index 2.
    index = static_cast<std::size_t>(std::floor(lx / std::max(kEstimateHitAdvance * font_size, 1.0f)));
  }
  std::size_t at = 0;
  // Turns the character index into bytes; an index past the end stops at the text's size.
  for (std::size_t i = 0; i < index && at < text.size(); ++i) at = utf8::next_boundary(text, at);
  return at;
}

// The switch is read on each call, so a flip shows at the next drawing without an update.
core::Color TextElement::effective_color() const {
  if (alt_color_ && alt_switch && alt_switch->get()) return *alt_color_;
  return color;
}

// One press sets the cursor and starts a drag, two select the word, three the whole text. The
// count stops at 3, so further quick presses keep everything selected.
void TextElement::press(float x, bool double_click) {
  const std::size_t byte = hit_test_byte(x);
  const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
  std::uint8_t count = 1;
  if (last_click) {
    // A clock that went backwards counts as no time at all.
    const auto elapsed = std::max(now - *last_click, std::chrono::steady_clock::duration::zero());
    // Whole milliseconds are compared: 299.9 still counts as quick, 300 starts again at one.
    if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() < kMultiPressMs) {
      count = static_cast<std::uint8_t>(std::min(click_count + 1, 3));
    }
  }
  // The window sends a quick second press as a double click: never a first.
  if (double_click) count = std::max<std::uint8_t>(count, 2);
  click_count = count;
  // Each press restarts the interval, so three presses 200 ms apart make a triple although they
  // span 400.
  last_click = now;
  if (count == 2) {
    const auto [start, end] = find_word_boundaries(text, byte);
    selection.anchor = start;
    cursor = end;
    // Ends the drag, or the next mouse move would pull the cursor away from the selected word.
    dragging = false;
  } else if (count == 3) {
    selection.anchor = 0;
    cursor = text.size();
    dragging = false;
  } else {
    // Anchor and cursor meet, so nothing is drawn as selected until a drag separates them.
    selection.anchor = byte;
    cursor = byte;
    dragging = true;
  }
  mark_dirty(kDirtyRender);
}

// Returns true when the event is used up.
bool TextElement::handle_event(const input::Event& event, EventContext& ctx) {
  if (!selectable_) return false;
  if (const auto* move = std::get_if<input::MouseMove>(&event)) {
    // A drag follows the mouse even outside the bounds. Without one a move only sets the pointer
    // shape and is reported as unused.
    if (dragging) {
      cursor = hit_test_byte(move->position.x);
      mark_dirty(kDirtyRender);
      ctx.cursor = CursorKind::Text;
      return true;
    }
    if (bounds_.contains(move->position.x, move->position.y)) ctx.cursor = CursorKind::Text;
    return false;
  }
  if (const auto* down = std::get_if<input::MouseDown>(&event)) {
    if (down->button != input::MouseButton::Left || !bounds_.contains(down->position.x, down->position.y)) {
      return false;
    }
    press(down->position.x, false);
    return true;
  }
  if (const auto* dbl = std::get_if<input::DoubleClick>(&event)) {
    if (dbl->button != input::MouseButton::Left || !bounds_.contains(dbl->position.x, dbl->position.y)) {
      return false;
    }
    press(dbl->position.x, true);
    return true;
  }
  if (const auto* up = std::get_if<input::MouseUp>(&event)) {
    // The position is not tested, so a release outside the element ends the drag too.
    if (up->button != input::MouseButton::Left || !dragging) return false;
    dragging = false;
    return true;
  }
  if (const auto* key = std::get_if<input::KeyDown>(&event)) {
    if (!ctx.modifiers.ctrl) return false;
    if (key->key == input::Key::A) {
      selection.anchor = 0;
      cursor = text.size();
      mark_dirty(kDirtyRender);
      return true;
    }
    if (key->key == input::Key::C) {
      // Copies from the source text, without transform or ellipsis. With nothing selected the key
      // is reported as unused.
      const auto selected = selection.selected_text(text, cursor);
      if (!selected) return false;
      ctx.copy_to_clipboard(*selected);
      return true;
    }
    return false;
  }
  if (std::holds_alternative<input::FocusLost>(event)) {
    // The selection stays, but the drag ends and the click history is cleared, so presses before
    // and after the loss do not add up.
    dragging = false;
    last_click.reset();
    click_count = 0;
  }
  return false;
}

// Layout and hit testing use the tree's measurer from here on, or estimate by font size if it has
// none.
void TextElement::mount(ElementTree& tree) { text_measure = tree.text_measure; }

std::optional<widget::AccessibilityInfo> TextElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  // The source text is reported, so a clamped text is still read in full.
  info.label = text;
  info.role = widget::A11yRole::Label;
  return info;
}

// --- Center --------------------------------------------------------------------

std::unique_ptr<Element> Center::create_element() const { return std::make_unique<CenterElement>(); }

bool Center::can_update(const Element& element) const {
  return dynamic_cast<const CenterElement*>(&element) != nullptr;
}

void Center::mount(ElementTree& tree, ElementId id) const {
  if (!child_widget) return;
  // typeid on this reference gives the child's concrete class, which is recorded along with its
  // element.
  const Widget& read = child_widget->as_any();
  const ElementId child =
      tree.insert_with_type_id_and_inline(child_widget->create_element(), id, std::type_index(typeid(read)), {});
  // Runs after the insertion because the child needs its own id as the parent of what it mounts.
  child_widget->mount(tree, child);
}

std::vector<const Widget*> Center::child_widgets() const {
  if (!child_widget) return {};
  // The pointer is borrowed and valid only while this widget holds its child.
  return {child_widget.get()};
}

// There are no properties to take over, so everything is simply marked for renewal.
void CenterElement::update(const Widget& /*widget*/, UpdateContext& /*ctx*/) { mark_dirty(kDirtyAll); }

Size CenterElement::layout(const layout::Constraints& constraints) {
  // Takes the full limits whatever the child's size; an unlimited constraint comes back as an
  // unlimited size.
  bounds_ = {0, 0, constraints.max_width, constraints.max_height};
  return {constraints.max_width, constraints.max_height};
}

}  // namespace lumbra2::widget
