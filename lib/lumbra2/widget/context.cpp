/*
 * Forwards a handler's text hit tests and clipboard calls to the services its event context
 * carries, each of which may be missing; the clipboard calls run under the shared lock.
 */
#include "lumbra2/widget/context.hpp"

namespace lumbra2::widget {

std::optional<std::size_t> EventContext::hit_test_char(std::string_view text, float font_size,
                                                       float x) const {
  if (!text_measure) return std::nullopt;
  return text_measure->hit_test_char(text, font_size, x);
}

void EventContext::copy_to_clipboard(std::string_view text) const {
  if (!clipboard) return;
  std::lock_guard lock(clipboard->mutex);
  if (clipboard->broken || !clipboard->clipboard) return;
  // A false result from set_text leaves the clipboard usable, so a later copy tries again; an
  // exception does not.
  try {
    (void)clipboard->clipboard->set_text(text);
  } catch (...) {
    // The platform side failed mid-call; its state is unknown from here on.
    clipboard->broken = true;
  }
}

std::optional<std::string> EventContext::paste_from_clipboard() const {
  if (!clipboard) return std::nullopt;
  std::lock_guard lock(clipboard->mutex);
  if (clipboard->broken || !clipboard->clipboard) return std::nullopt;
  try {
    std::optional<std::string> text = clipboard->clipboard->get_text();
    // Empty text counts as no text, so a caller that gets a value has something to insert.
    if (text && text->empty()) return std::nullopt;
    return text;
  } catch (...) {
    clipboard->broken = true;
    return std::nullopt;
  }
}

}  // namespace lumbra2::widget
