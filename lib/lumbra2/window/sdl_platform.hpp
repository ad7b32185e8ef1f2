#pragma once
// The SDL platform: the real event loop, windows and clipboard.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumbra2/widget/context.hpp"

namespace lumbra2::window {

// The plain-text clipboard of the SDL video subsystem (needs a live event
// loop).
class SdlClipboard : public widget::Clipboard {
 public:
  bool set_text(std::string_view text) override;
  std::optional<std::string> get_text() override;
};

}  // namespace lumbra2::window
