/*
 * Turns SDL events into the loop's platform events, with positions and sizes in physical pixels.
 * SDL reports a key press and the text it types as separate events, so a press is held in
 * pending_key_ until text for the same window joins it or something else arrives. Any non-text
 * event, text for another window, or a call to flush() releases it, which keeps the output in
 * input order. The translator also remembers the last modifiers, and for each window the last
 * reported scale and whether an input method is composing. Window id 0 means no window, and input
 * carrying it is dropped.
 */
#include "lumbra2/window/sdl_events.hpp"

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/utf8.hpp"

namespace lumbra2::window {

namespace {

// Each KMOD mask covers the left and right key, so either one sets the flag. Lock keys such as
// Caps Lock are left out.
input::Modifiers modifiers_of(std::uint16_t mod) {
  input::Modifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  m.super_key = (mod & KMOD_GUI) != 0;
  return m;
}

input::MouseButton button_of(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return input::MouseButton::Left;
    case SDL_BUTTON_MIDDLE:
      return input::MouseButton::Middle;
    case SDL_BUTTON_RIGHT:
      return input::MouseButton::Right;
    case SDL_BUTTON_X1:
      return input::MouseButton::Back;
    case SDL_BUTTON_X2:
      return input::MouseButton::Forward;
    default:
      return input::MouseButton::other(button);
  }
}

// Byte offset of the character at index `chars` (the end when beyond it).
std::size_t byte_offset(std::string_view text, std::size_t chars) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < chars && pos < text.size(); ++i) pos = support::utf8::next_boundary(text, pos);
  return pos;
}

// The field is a fixed array, so the length is bounded by its capacity in case no terminator is
// found.
std::string fixed_text(const char* text, std::size_t capacity) {
  return std::string(text, strnlen(text, capacity));
}

}  // namespace

void SdlEventTranslator::flush(std::vector<PlatformEvent>& out) {
  if (pending_key_) {
    out.emplace_back(std::move(*pending_key_));
    // Moving the value out leaves the optional engaged, so without the reset the press would be
    // sent again.
    pending_key_.reset();
  }
}

void SdlEventTranslator::translate(const SDL_Event& event, std::vector<PlatformEvent>& out) {
  const std::uint32_t type = event.type;
  // Text must be handled before the flush below, or the press it belongs to would already be gone.
  if (type == SDL_TEXTINPUT) return text_input(event.text, out);
  // Anything but text ends the wait of a key press for its text.
  flush(out);
  // Carries nothing to deliver, though it has released a held press above. These custom types are
  // run-time values, so they are compared here and cannot be labels of the switch.
  if (type == types_.wake) return;
  if (type == types_.redraw) {
    out.emplace_back(RedrawFor{event.user.windowID});
    return;
  }
  if (type == types_.ime) {
    const WindowEvent e = event.user.code != 0 ? WindowEvent(ImeEnabled{}) : WindowEvent(ImeDisabled{});
    if (event.user.windowID != 0) out.emplace_back(EventFor{event.user.windowID, e});
    return;
  }
  auto emit = [&out](WindowId id, WindowEvent e) {
    if (id != 0) out.emplace_back(EventFor{id, std::move(e)});
  };
  switch (type) {
    case SDL_WINDOWEVENT:
      return window_event(event.window, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return key_event(event.key, out);
    case SDL_TEXTEDITING:
      return text_editing(event.edit, out);
    case SDL_MOUSEMOTION: {
      // SDL also makes mouse events out of touches. They are skipped here and below because the
      // finger events already report the touch, which would otherwise arrive twice.
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      // SDL gives the position in window units: x = 100 at a pixel ratio of 2 becomes 200.
      const double r = metrics_.pixel_ratio(event.motion.windowID);
      return emit(event.motion.windowID, CursorMoved{event.motion.x * r, event.motion.y * r});
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return;
      const auto state = type == SDL_MOUSEBUTTONDOWN ? ElementState::Pressed : ElementState::Released;
      return emit(event.button.windowID, MouseInput{state, button_of(event.button.button)});
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
      const bool flipped = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
      // A flipped wheel reports opposite signs, so they are turned back. Zero is left alone to
      // avoid producing -0.0.
      auto unflip = [flipped](float v) { return flipped && v != 0 ? -double(v) : double(v); };
      return emit(event.wheel.windowID,
                  MouseWheel{MouseWheel::Unit::Lines, unflip(event.wheel.preciseX), unflip(event.wheel.preciseY)});
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const auto& f = event.tfinger;
      // Finger positions are fractions of the window, so x = 0.5 in a window 1920 pixels wide
      // gives 960. Without a known size there is no position to report and the touch is dropped.
      const auto size = metrics_.pixel_size(f.windowID);
      if (!size) return;
      const auto phase = type == SDL_FINGERDOWN   ? Touch::Phase::Started
                         : type == SDL_FINGERMOTION ? Touch::Phase::Moved
                                                    : Touch::Phase::Ended;
      return emit(f.windowID, Touch{phase, static_cast<std::uint64_t>(f.fingerId), f.x * size->width,
                                    f.y * size->height});
    }
    case SDL_DROPFILE:
      if (event.drop.file == nullptr) return;
      return emit(event.drop.windowID, DroppedFile{std::filesystem::path(event.drop.file)});
    default:
      // SDL_QUIT among them: closing goes through each window's close request.
      return;
  }
}

void SdlEventTranslator::window_event(const SDL_WindowEvent& e, std::vector<PlatformEvent>& out) {
  const WindowId id = e.windowID;
  if (id == 0) return;
  auto emit = [&](WindowEvent ev) { out.emplace_back(EventFor{id, std::move(ev)}); };
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      // The flag tells the loop that the window lost its picture, unlike a redraw the program
      // asked for.
      return emit(RedrawRequested{true});
    case SDL_WINDOWEVENT_MOVED:
      // SDL reports where the client area went; the framework follows frames.
      if (auto p = metrics_.outer_position(id)) return emit(Moved{p->x, p->y});
      return emit(Moved{e.data1, e.data2});
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const double r = metrics_.pixel_ratio(id);
      if (auto size = metrics_.pixel_size(id)) return emit(Resized{size->width, size->height});
      // Used when the pixel size is unknown: the event's own size is scaled, so 640 at ratio 1.5
      // gives 960. Negative values count as 0, since the result is unsigned.
      return emit(Resized{static_cast<std::uint32_t>(std::lround(std::max(0, e.data1) * r)),
                          static_cast<std::uint32_t>(std::lround(std::max(0, e.data2) * r))});
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      // SDL keeps the size of a minimised window; the framework sees none.
      return emit(Resized{0, 0});
    case SDL_WINDOWEVENT_RESTORED:
      // Undoes the 0 × 0 sent on minimising, as the framework would otherwise keep seeing an empty
      // window.
      if (auto size = metrics_.pixel_size(id)) emit(Resized{size->width, size->height});
      return;
    case SDL_WINDOWEVENT_ENTER:
      return emit(CursorEntered{});
    case SDL_WINDOWEVENT_LEAVE:
      return emit(CursorLeft{});
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return emit(Focused{true});
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return emit(Focused{false});
    case SDL_WINDOWEVENT_CLOSE:
      return emit(CloseRequested{});
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
      const auto scale = metrics_.scale_factor(id);
      if (!scale) return;
      // try_emplace leaves an existing entry untouched, so the old scale can still be compared.
      // The first display change of a window is reported whatever its scale; later ones only if
      // the scale differs, so moving between two displays of equal scale stays silent.
      auto [it, inserted] = scales_.try_emplace(id, *scale);
      if (!inserted && it->second == *scale) return;
      it->second = *scale;
      return emit(ScaleFactorChanged{*scale});
    }
    default:
      return;
  }
}

void SdlEventTranslator::key_event(const SDL_KeyboardEvent& e, std::vector<PlatformEvent>& out) {
  const WindowId id = e.windowID;
  if (id == 0) return;
  // The track of the modifiers starts at the first key event seen.
  if (const input::Modifiers mods = modifiers_of(e.keysym.mod); !modifiers_ || *modifiers_ != mods) {
    // Read before the assignment below fills modifiers_. If the first key event has no modifier
    // held, nothing is sent; if Shift is already down, the change is reported. It goes out ahead
    // of the key, so the handler knows the modifiers when the key arrives.
    const bool first = !modifiers_;
    modifiers_ = mods;
    if (!first || mods != input::Modifiers{}) out.emplace_back(EventFor{id, ModifiersChanged{mods}});
  }
  KeyboardInput key;
  key.scancode = static_cast<std::uint32_t>(e.keysym.scancode);
  key.keycode = static_cast<std::uint32_t>(e.keysym.sym);
  key.named = e.keysym.sym == SDLK_AC_BACK ? NamedKey::BrowserBack : NamedKey::None;
  key.state = e.state == SDL_PRESSED ? ElementState::Pressed : ElementState::Released;
  key.repeat = e.repeat != 0;
  if (key.state == ElementState::Pressed) {
    // Overwrites no earlier press, because translate() flushed before coming here. Releases carry
    // no text and go out at once.
    pending_key_ = EventFor{id, std::move(key)};
  } else {
    out.emplace_back(EventFor{id, std::move(key)});
  }
}

void SdlEventTranslator::text_input(const SDL_TextInputEvent& e, std::vector<PlatformEvent>& out) {
  const WindowId id = e.windowID;
  std::string text = fixed_text(e.text, sizeof(e.text));
  if (pending_key_ && pending_key_->window == id) {
    auto& key = std::get<KeyboardInput>(pending_key_->event);
    // Appends, since one press may yield several text events: "a" and then "b" give the key the
    // text "ab".
    key.text = key.text.value_or("") + text;
    return;
  }
  // Any press still held here belongs to another window and happened earlier, so it goes out
  // first.
  flush(out);
  if (id == 0 || text.empty()) return;
  if (auto it = composing_.find(id); it != composing_.end() && it->second) {
    // Text that arrives during composition is its result. Clearing the flag means that an empty
    // editing event after the commit sends no extra preedit.
    it->second = false;
    out.emplace_back(EventFor{id, ImeCommit{std::move(text)}});
    return;
  }
  // Text with neither a held press nor a composition becomes a key input that has only its text
  // set.
  KeyboardInput keyless;
  keyless.text = std::move(text);
  out.emplace_back(EventFor{id, std::move(keyless)});
}

void SdlEventTranslator::text_editing(const SDL_TextEditingEvent& e, std::vector<PlatformEvent>& out) {
  const WindowId id = e.windowID;
  if (id == 0) return;
  std::string text = fixed_text(e.text, sizeof(e.text));
  // Read before the next line overwrites it; a window seen for the first time starts as not
  // composing.
  const bool was_composing = composing_[id];
  composing_[id] = !text.empty();
  if (text.empty()) {
    // Empty text ends the composition. One empty preedit tells the handler to clear its display,
    // and repeated empty events send nothing.
    if (was_composing) out.emplace_back(EventFor{id, ImePreedit{}});
    return;
  }
  ImePreedit preedit;
  if (e.start >= 0) {
    // SDL counts characters while the cursor range is in bytes. In "aéb", start 1 and length 1
    // give bytes 1 to 3, because é takes two. A negative start leaves the cursor unset, and a
    // negative length counts as 0.
    const std::size_t begin = byte_offset(text, static_cast<std::size_t>(e.start));
    const std::size_t end =
        byte_offset(text, static_cast<std::size_t>(e.start) + static_cast<std::size_t>(std::max(0, e.length)));
    preedit.cursor = std::pair{begin, end};
  }
  // Moved only now, as the offsets above are computed from the text.
  preedit.text = std::move(text);
  out.emplace_back(EventFor{id, std::move(preedit)});
}

}  // namespace lumbra2::window
