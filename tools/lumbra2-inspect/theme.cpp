// theme: what the application reads from a theme's text.
#include "inspect.hpp"
#include "lumbra2/app/luminance.hpp"

namespace lumbra2_inspect {
namespace {

int theme_main(std::span<const std::string_view> args) {
  if (args.size() != 1 || args[0] != "luminance") return usage_error("theme");
  out(lumbra2::app::theme_background_is_dark(read_stdin()) ? "dark" : "light");
  return 0;
}

const GroupRegistration kTheme("theme", "theme luminance < THEME_TEXT", theme_main);

}  // namespace
}  // namespace lumbra2_inspect
