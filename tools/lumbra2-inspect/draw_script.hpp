#pragma once
// The draw script: a line-based way to fill a display list from a shell, one
// command a line ("rect 10 10 50 20 #ff0000 radii 4 4 4 4"). Used by the
// subcommands that draw (displaylist, render, effects).
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/core/color.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/gpu/tile_atlas.hpp"
#include "lumbra2/render/clip.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2_inspect {

// Where `image-file` and `tile` put their images: the renderer's store and
// tile atlas, so the handles and slots drawn are the renderer's.
struct ScriptImages {
  std::shared_ptr<lumbra2::gpu::SharedImageStore> store;
  std::shared_ptr<lumbra2::gpu::SharedTileAtlas> tiles;
};

struct DrawScript {
  float width = 800;
  float height = 600;
  float scale = 1;
  std::optional<lumbra2::core::Color> clear;
  lumbra2::render::display_list::DisplayList list;
  // The clip each PushClip left current, by (list, command index); list 0
  // is the main list, k + 1 overlay list k.
  std::map<std::pair<std::size_t, std::size_t>, lumbra2::render::ClipRect> pushed_clips;
  // Set by `image-file` and `tile`; without ScriptImages given they go to a
  // store and a tile atlas (on the trace backend) of the script's own.
  bool uses_images = false;
  ScriptImages own_images;
};

struct ScriptError {
  std::size_t line = 0;
  std::string message;
  // "script:3: unknown command \"rct\""
  std::string to_string() const;
};

[[nodiscard]] std::expected<DrawScript, ScriptError> read_draw_script(std::string_view text,
                                                                    const ScriptImages* images = nullptr);

// The script in the file the one positional argument names, or on stdin when
// there is none or it is "-". On failure the reason is on stderr (a script
// error, or "error: cannot read PATH") and the result is empty: exit 1.
[[nodiscard]] std::optional<DrawScript> load_draw_script(std::span<const std::string_view> positional);
// The same text unread: for a caller that reads it again with its images.
[[nodiscard]] std::optional<std::string> load_draw_script_text(std::span<const std::string_view> positional);
// Reads the text, the reason on stderr on failure.
[[nodiscard]] std::optional<DrawScript> read_draw_script_or_report(std::string_view text,
                                                                   const ScriptImages* images = nullptr);

// "Blur(4)", "Crt(2,0.7)", "Chain(Blur(4),Sepia(1))" (or "Chain[...]"),
// "None"; spaces are ignored.
[[nodiscard]] std::optional<lumbra2::render::display_list::Effect> parse_effect_form(std::string_view text);

}  // namespace lumbra2_inspect
