/*
 * Input events are built, shifted and turned into diagnostic text here. Each variant has its own
 * event_text overload, and to_string(Event) picks the one for the active alternative through
 * std::visit; the overloads share small helpers for floats, optionals, touches and drags. Typed
 * text and dropped files enter as raw bytes and are made valid UTF-8 on the way to CharInput
 * events and DragData.
 */
#include "lumbra2/input/events.hpp"

#include <fmt/format.h>

#include <cmath>
#include <type_traits>

#include "support/debug_text.hpp"
#include "support/utf8.hpp"

namespace lumbra2::input {

using support::debug_char;
using support::debug_quote;

namespace {

// The member has to be a mutable Point, so a const event type does not match; with_offset
// therefore tests the type of its own copy.
template <class T>
concept HasPosition = requires(T t) {
  { t.position } -> std::same_as<Point&>;
};

// Keeps a float recognisable as one: 1 prints as "1.0", while 0.5 and exponent forms stay as fmt
// gives them. NaN and infinities return first, or they would gain a ".0" too.
std::string float_text(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string s = fmt::format("{}", v);
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// render must return a string and is called only when a value is present.
template <class T>
std::string optional_text(const std::optional<T>& value, auto&& render) {
  return value ? "Some(" + render(*value) + ")" : std::string("None");
}

// Doubled braces are fmt's escape for a literal brace.
std::string event_text(const Resized& e) {
  return fmt::format("Resized {{ width: {}, height: {} }}", e.width, e.height);
}
std::string event_text(const CloseRequested&) { return "CloseRequested"; }
std::string event_text(const MouseMove& e) { return "MouseMove(" + to_string(e.position) + ")"; }
std::string event_text(const MouseDown& e) {
  return "MouseDown { button: " + to_string(e.button) + ", position: " + to_string(e.position) +
         " }";
}
std::string event_text(const MouseUp& e) {
  return "MouseUp { button: " + to_string(e.button) + ", position: " + to_string(e.position) + " }";
}
std::string event_text(const MouseWheel& e) {
  return "MouseWheel { delta: " + float_text(e.delta) + ", delta_x: " + float_text(e.delta_x) +
         ", position: " + to_string(e.position) + " }";
}
std::string event_text(const KeyDown& e) { return "KeyDown(" + to_string(e.key) + ")"; }
std::string event_text(const KeyUp& e) { return "KeyUp(" + to_string(e.key) + ")"; }
std::string event_text(const CharInput& e) { return "CharInput(" + debug_char(e.ch) + ")"; }
std::string touch_text(std::string_view name, std::uint64_t id, const Point& p) {
  return fmt::format("{} {{ id: {}, position: {} }}", name, id, to_string(p));
}
std::string event_text(const TouchStart& e) { return touch_text("TouchStart", e.id, e.position); }
std::string event_text(const TouchMove& e) { return touch_text("TouchMove", e.id, e.position); }
std::string event_text(const TouchEnd& e) { return touch_text("TouchEnd", e.id, e.position); }
std::string event_text(const DoubleClick& e) {
  return "DoubleClick { button: " + to_string(e.button) + ", position: " + to_string(e.position) +
         " }";
}
std::string event_text(const FocusGained&) { return "FocusGained"; }
std::string event_text(const FocusLost&) { return "FocusLost"; }
std::string event_text(const BackPressed&) { return "BackPressed"; }
std::string event_text(const Custom& e) { return "Custom(" + debug_quote(e.text) + ")"; }
std::string drag_text(std::string_view name, const Point& p, const DragData& d) {
  return std::string(name) + " { position: " + to_string(p) + ", data: " + to_string(d) + " }";
}
std::string event_text(const DragStart& e) { return drag_text("DragStart", e.position, e.data); }
std::string event_text(const DragMove& e) { return drag_text("DragMove", e.position, e.data); }
std::string event_text(const DragEnter& e) { return drag_text("DragEnter", e.position, e.data); }
std::string event_text(const DragLeave&) { return "DragLeave"; }
std::string event_text(const Drop& e) { return drag_text("Drop", e.position, e.data); }
std::string event_text(const DragEnd& e) {
  return fmt::format("DragEnd {{ cancelled: {} }}", e.cancelled);
}
// The cursor pair brings its own parentheses, so a range from 0 to 2 reads "cursor: Some((0, 2))".
std::string event_text(const ImePreedit& e) {
  return "ImePreedit { text: " + debug_quote(e.text) + ", cursor: " +
         optional_text(e.cursor,
                       [](const auto& c) { return fmt::format("({}, {})", c.first, c.second); }) +
         " }";
}
std::string event_text(const ImeCommit& e) { return "ImeCommit(" + debug_quote(e.text) + ")"; }
std::string event_text(const ImeEnabled&) { return "ImeEnabled"; }
std::string event_text(const ImeDisabled&) { return "ImeDisabled"; }
std::string event_text(const ImeReplace& e) { return "ImeReplace(" + debug_quote(e.text) + ")"; }

// The last named component of a path, as a path's file name: absent for a
// root, for "." alone and for a path that ends in "..".
std::optional<std::string_view> last_component(std::string_view path) {
  std::optional<std::string_view> last;
  std::size_t pos = 0;
  // The bound includes size() so that an empty rest, as after a trailing slash, is still a valid
  // substr; pos then becomes size() + 1 and the loop ends.
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    // Empty and "." parts leave the earlier name standing: "/tmp/a.txt/" and "/tmp/a.txt/." both
    // give "a.txt". A ".." does replace it, which the check after the loop turns into no name.
    if (!part.empty() && part != ".") last = part;
    pos = end + 1;
  }
  if (last && *last == "..") return std::nullopt;
  return last;
}

}  // namespace

// The path is split on its raw bytes, and payload and label are converted separately afterwards.
// "/tmp/a.txt" becomes the payload "/tmp/a.txt" with the label "a.txt". last_component returns a
// view into the path's own string, which outlives its use here.
DragData DragData::external_file(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  DragData data;
  data.drag_type = "file";
  data.payload = support::utf8::to_valid_lossy(bytes);
  if (auto name = last_component(bytes)) data.label = support::utf8::to_valid_lossy(*name);
  data.source_id = 0;
  return data;
}

Event Event::with_offset(float dx, float dy) const {
  return std::visit(
      [&](const auto& e) -> Event {
        auto moved = e;
        // The test has to be made at compile time, because variants such as KeyDown have no
        // position member to name. A Drop at (10, 20) moved by (-4, 5) lands at (6, 25) with its
        // data unchanged.
        if constexpr (HasPosition<decltype(moved)>) {
          moved.position.x += dx;
          moved.position.y += dy;
        }
        return Event(std::move(moved));
      },
      variant());
}

// Both control ranges are cut at their exact ends: 0x1F is refused and 0x20 passes, 0x9F is
// refused and 0xA0 passes. Tab and newline are therefore dropped from typed text.
bool is_char_input(char32_t c) { return !(c < 0x20u || (c >= 0x7Fu && c <= 0x9Fu)); }

// Decodes one step at a time and advances by the bytes that step consumed, whether or not an event
// came of it. "a", newline, "b" yields two events.
std::vector<Event> char_inputs_from_text(std::string_view text) {
  std::vector<Event> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const support::utf8::LossyStep step = support::utf8::decode_lossy(text, pos);
    // A step without a code point stands for invalid bytes. The replacement character is no
    // control character, so it passes the filter and the bad input stays visible.
    const char32_t c = step.code_point.value_or(U'\uFFFD');
    if (is_char_input(c)) out.emplace_back(CharInput{c});
    pos += step.length;
  }
  return out;
}

std::string to_string(const Point& point) {
  return "(" + float_text(point.x) + ", " + float_text(point.y) + ")";
}

std::string to_string(const DragData& data) {
  return "DragData { drag_type: " + debug_quote(data.drag_type) +
         ", payload: " + debug_quote(data.payload) +
         ", source_id: " + std::to_string(data.source_id) +
         ", label: " + optional_text(data.label, [](const auto& l) { return debug_quote(l); }) +
         " }";
}

// The overload is chosen at compile time for every alternative, so a variant added to EventVariant
// needs an event_text of its own before this builds.
std::string to_string(const Event& event) {
  return std::visit([](const auto& e) { return event_text(e); }, event.variant());
}

}  // namespace lumbra2::input
