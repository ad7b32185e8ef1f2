#pragma once
// The framework's input events. Elements never see platform events: positions
// are logical pixels of the window's client area, keys are `Key`, and drag
// payloads are `DragData`.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/core/types.hpp"
#include "lumbra2/input/keyboard.hpp"
#include "lumbra2/input/mouse.hpp"

namespace lumbra2::input {

// A position in logical pixels.
using Point = core::Point;

// The payload of a drag.
struct DragData {
  std::string drag_type;  // drop targets compare it with the kinds they accept
  std::string payload;
  std::uint64_t source_id = 0;  // chosen by the source; 0 for outside files
  std::optional<std::string> label;

  // A file dropped onto the window from outside: kind "file", the whole path
  // as payload, the file name as label (absent when the path has none).
  // Bytes that are not UTF-8 become U+FFFD.
  [[nodiscard]] static DragData external_file(const std::filesystem::path& path);

  friend bool operator==(const DragData&, const DragData&) = default;
};

// The variants of `Event`, in the order of their index.
struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Resized&, const Resized&) = default;
};
struct CloseRequested {
  friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
};
// (-1, -1) when the pointer left the window.
struct MouseMove {
  Point position;
  friend bool operator==(const MouseMove&, const MouseMove&) = default;
};
struct MouseDown {
  MouseButton button;
  Point position;
  friend bool operator==(const MouseDown&, const MouseDown&) = default;
};
struct MouseUp {
  MouseButton button;
  Point position;
  friend bool operator==(const MouseUp&, const MouseUp&) = default;
};
// Pixels, positive when the wheel turns away from the user; 40 per line.
struct MouseWheel {
  float delta = 0;
  float delta_x = 0;
  Point position;
  friend bool operator==(const MouseWheel&, const MouseWheel&) = default;
};
struct KeyDown {
  Key key;
  friend bool operator==(const KeyDown&, const KeyDown&) = default;
};
struct KeyUp {
  Key key;
  friend bool operator==(const KeyUp&, const KeyUp&) = default;
};
// One scalar value of typed text; never a control character.
struct CharInput {
  char32_t ch = 0;
  friend bool operator==(const CharInput&, const CharInput&) = default;
};
struct TouchStart {
  std::uint64_t id = 0;
  Point position;
  friend bool operator==(const TouchStart&, const TouchStart&) = default;
};
struct TouchMove {
  std::uint64_t id = 0;
  Point position;
  friend bool operator==(const TouchMove&, const TouchMove&) = default;
};
struct TouchEnd {
  std::uint64_t id = 0;
  Point position;
  friend bool operator==(const TouchEnd&, const TouchEnd&) = default;
};
// Sent instead of the second press's MouseDown.
struct DoubleClick {
  MouseButton button;
  Point position;
  friend bool operator==(const DoubleClick&, const DoubleClick&) = default;
};
struct FocusGained {
  friend bool operator==(const FocusGained&, const FocusGained&) = default;
};
struct FocusLost {
  friend bool operator==(const FocusLost&, const FocusLost&) = default;
};
struct BackPressed {
  friend bool operator==(const BackPressed&, const BackPressed&) = default;
};
struct Custom {
  std::string text;
  friend bool operator==(const Custom&, const Custom&) = default;
};
struct DragStart {
  Point position;
  DragData data;
  friend bool operator==(const DragStart&, const DragStart&) = default;
};
struct DragMove {
  Point position;
  DragData data;
  friend bool operator==(const DragMove&, const DragMove&) = default;
};
struct DragEnter {
  Point position;
  DragData data;
  friend bool operator==(const DragEnter&, const DragEnter&) = default;
};
struct DragLeave {
  friend bool operator==(const DragLeave&, const DragLeave&) = default;
};
struct Drop {
  Point position;
  DragData data;
  friend bool operator==(const Drop&, const Drop&) = default;
};
struct DragEnd {
  bool cancelled = false;
  friend bool operator==(const DragEnd&, const DragEnd&) = default;
};
// `cursor`: byte range of the composition cursor within `text`.
struct ImePreedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;
  friend bool operator==(const ImePreedit&, const ImePreedit&) = default;
};
struct ImeCommit {
  std::string text;
  friend bool operator==(const ImeCommit&, const ImeCommit&) = default;
};
struct ImeEnabled {
  friend bool operator==(const ImeEnabled&, const ImeEnabled&) = default;
};
struct ImeDisabled {
  friend bool operator==(const ImeDisabled&, const ImeDisabled&) = default;
};
struct ImeReplace {
  std::string text;
  friend bool operator==(const ImeReplace&, const ImeReplace&) = default;
};

using EventVariant =
    std::variant<Resized, CloseRequested, MouseMove, MouseDown, MouseUp, MouseWheel, KeyDown, KeyUp,
                 CharInput, TouchStart, TouchMove, TouchEnd, DoubleClick, FocusGained, FocusLost,
                 BackPressed, Custom, DragStart, DragMove, DragEnter, DragLeave, Drop, DragEnd,
                 ImePreedit, ImeCommit, ImeEnabled, ImeDisabled, ImeReplace>;

// An input event; `index()` is the variant number.
class Event : public EventVariant {
 public:
  using EventVariant::EventVariant;
  using EventVariant::operator=;

  const EventVariant& variant() const { return *this; }
  EventVariant& variant() { return *this; }

  // A copy with every position moved by (dx, dy); variants without a
  // position come back unchanged.
  [[nodiscard]] Event with_offset(float dx, float dy) const;

  friend bool operator==(const Event& a, const Event& b) { return a.variant() == b.variant(); }
};

// Control characters (below U+0020 and U+007F..U+009F) are never CharInput.
[[nodiscard]] bool is_char_input(char32_t c);

// The CharInput events of a typed UTF-8 text: one per scalar value, control
// characters left out, invalid bytes as U+FFFD.
[[nodiscard]] std::vector<Event> char_inputs_from_text(std::string_view text);

// Diagnostic text forms, as the developer panel's event log shows them:
// "FocusGained", "KeyDown(Enter)", "MouseDown { button: Left, position: (1.0, 2.0) }".
[[nodiscard]] std::string to_string(const Point& point);
[[nodiscard]] std::string to_string(const DragData& data);
[[nodiscard]] std::string to_string(const Event& event);

}  // namespace lumbra2::input
