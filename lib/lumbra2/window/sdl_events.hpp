#pragma once
// SDL events to window events. Kept apart from the SDL platform so that the
// pairing rules can be checked on hand-made SDL_Event values.
#include <SDL2/SDL_events.h>

#include <optional>
#include <unordered_map>
#include <vector>

#include "lumbra2/window/event_loop.hpp"

namespace lumbra2::window {

// What the translation needs to know of a window.
class SdlWindowMetrics {
 public:
  virtual ~SdlWindowMetrics() = default;
  // Physical pixels per SDL window coordinate (1 where SDL counts pixels).
  virtual double pixel_ratio(WindowId id) const = 0;
  virtual std::optional<PhysicalSize> pixel_size(WindowId id) const = 0;
  virtual std::optional<double> scale_factor(WindowId id) const = 0;
  // Outer position (frame included), physical pixels.
  virtual std::optional<PhysicalPosition> outer_position(WindowId id) const = 0;
};

struct SdlUserEventTypes {
  std::uint32_t wake = 0;    // posted user events are queued
  std::uint32_t redraw = 0;  // user.windowID asks for a redraw
  std::uint32_t ime = 0;     // user.windowID's text input went on (code 1) or off (0)
};

// Stateful: a key press waits for the text SDL sends right after it, and
// text during a composition is its commit.
class SdlEventTranslator {
 public:
  SdlEventTranslator(const SdlWindowMetrics& metrics, SdlUserEventTypes types)
      : metrics_(metrics), types_(types) {}

  // Appends what `event` means. A wake event appends nothing: the caller
  // drains the user queue.
  void translate(const SDL_Event& event, std::vector<PlatformEvent>& out);
  // End of a batch: a key press still waiting for text goes out.
  void flush(std::vector<PlatformEvent>& out);
  // The scale a window opened with; a display change to another scale is
  // reported as ScaleFactorChanged.
  void remember_scale(WindowId id, double scale) { scales_[id] = scale; }

 private:
  void window_event(const SDL_WindowEvent& e, std::vector<PlatformEvent>& out);
  void key_event(const SDL_KeyboardEvent& e, std::vector<PlatformEvent>& out);
  void text_input(const SDL_TextInputEvent& e, std::vector<PlatformEvent>& out);
  void text_editing(const SDL_TextEditingEvent& e, std::vector<PlatformEvent>& out);

  const SdlWindowMetrics& metrics_;
  SdlUserEventTypes types_;
  std::optional<EventFor> pending_key_;
  std::optional<input::Modifiers> modifiers_;
  std::unordered_map<WindowId, bool> composing_;
  std::unordered_map<WindowId, double> scales_;
};

}  // namespace lumbra2::window
