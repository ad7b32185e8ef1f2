#pragma once
// Shared by the style group's files (style.cpp, style_animation.cpp,
// style_fields.cpp): the PATH reader, declarations read from an argument,
// and the driver that reads a sheet from stdin and runs the cascade over a
// path of elements.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/testing/style_recorder.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace lumbra2_inspect {

// One element of a PATH: `[Type][.class]…[{declarations}]`; the
// declarations become its inline styles (shorthands expanded, by name).
struct PathElement {
  std::string type;
  std::vector<std::string> classes;
  lumbra2::widget::InlineStyles inline_styles;
};

// One PATH argument: the earlier siblings (`,` outside braces separates
// them), then the element on the path.
struct PathLevel {
  std::vector<PathElement> before;
  PathElement element;
};

[[nodiscard]] std::optional<PathElement> read_path_element(std::string_view text, std::string* error);
// One argument per level, root first; the root has no siblings.
[[nodiscard]] std::optional<std::vector<PathLevel>> read_path(std::span<const std::string_view> args,
                                                              std::string* error);
// "color: red; transition: all 0.2s": what a rule with these declarations
// holds (shorthands expanded); a text the parser warns about is an error.
[[nodiscard]] std::optional<lumbra2::zss::ComputedStyle> read_declarations(std::string_view text,
                                                                           std::string* error);

// `--window maximized,fullscreen,focused`, `--secondary`,
// `--change LEVEL=ELEMENT` (LEVEL counts path arguments from 1, the root).
inline constexpr OptionSpec kCascadeOptions[] = {{"--window", true}, {"--secondary", false}, {"--change", true}};
struct CascadeOptions {
  std::uint8_t window_flags = 0;
  bool secondary = false;
  std::optional<std::pair<std::size_t, PathElement>> change;
};
[[nodiscard]] std::optional<CascadeOptions> read_cascade_options(const ParsedArgs& args, std::string* error);

// The outcome of the passes over a path's tree.
struct CascadeRun {
  std::unique_ptr<lumbra2::widget::ElementTree> tree;
  lumbra2::zss::StyleEngine engine;
  std::vector<lumbra2::core::ElementId> path;  // root first
  lumbra2::app::handler::StylePassStats stats;   // of the last pass
  std::optional<std::array<float, 4>> clear;     // when a pass set it
  bool warnings = false;                         // the sheet had some (printed)

  // The last element on the path, with the styles it was handed last.
  [[nodiscard]] const lumbra2::testing::StyleRecorder& target() const;
};

// Reads the sheet on stdin, printing its warnings first as
// `warning <line> <message>` lines; builds the path's tree and runs one pass
// (main or secondary window), then a second one after a --change.
[[nodiscard]] std::optional<CascadeRun> run_cascade(std::span<const std::string_view> path_args,
                                                    const CascadeOptions& options, std::string* error);

// The subcommands of style_animation.cpp and style_fields.cpp; nullopt for
// a subcommand they do not have.
std::optional<int> style_animation_main(std::string_view sub, std::span<const std::string_view> args);
std::optional<int> style_fields_main(std::string_view sub, std::span<const std::string_view> args);

}  // namespace lumbra2_inspect
