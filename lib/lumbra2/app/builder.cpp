/*
 * Fills in the application's configuration through chained calls, each setting one field and
 * handing the builder on by move. Most setters go through replace; those that take style sheets as
 * text parse them first, and a failure is logged without stopping the chain. Setters that write
 * the same field override each other, so the last call wins. Nothing is opened or started here.
 */
#include "lumbra2/app/builder.hpp"

#include <array>

#include "lumbra2/zss/parser.hpp"
#include "support/log.hpp"

namespace lumbra2::app {

namespace {

constexpr std::string_view kTarget = "lumbra2::app::builder";

// Indexed by enum value, so the names follow the enumerators' order. The assertion ties the length
// to Metal as the last backend; one added behind it must be named there instead.
constexpr std::array<std::string_view, 5> kGpuBackendNames = {"Auto", "Vulkan", "Gl", "Dx12", "Metal"};
static_assert(static_cast<std::size_t>(GpuBackend::Metal) + 1 == kGpuBackendNames.size());

// Sets the field in the caller's object, then moves the whole object into the result. The caller's
// object is left moved-from, so a chain must go on with what is returned, as in builder =
// std::move(builder).with_width(800). Assigning a plain value to an optional field makes it
// present.
template <class Field, class Value>
AppBuilder replace(AppBuilder&& builder, Field AppBuilder::*field, Value&& value) {
  builder.*field = std::forward<Value>(value);
  return std::move(builder);
}

}  // namespace

std::string_view to_string(GpuBackend backend) { return kGpuBackendNames[static_cast<std::size_t>(backend)]; }

std::optional<zss::StyleSheet> parse_stylesheet_or_warn(std::string_view text) {
  auto sheet = zss::parse_stylesheet_str(text);
  // The error is wrapped again so that both functions share one place for the warning.
  if (!sheet) return take_stylesheet_or_warn(std::unexpected(std::move(sheet.error())));
  return std::move(*sheet);
}

// For callers that already hold a parse result; a sheet is moved out without being parsed again.
std::optional<zss::StyleSheet> take_stylesheet_or_warn(std::expected<zss::StyleSheet, zss::ParseError> parsed) {
  if (parsed) return std::move(*parsed);
  support::log::warn(kTarget, "Failed to parse stylesheet: {}", parsed.error().to_string());
  return std::nullopt;
}

AppBuilder AppBuilder::with_styles_str(std::string_view text) && {
  // Assigned only on success, so a sheet set earlier survives text that does not parse.
  if (auto sheet = parse_stylesheet_or_warn(text)) base_stylesheet = std::move(*sheet);
  return std::move(*this);
}

AppBuilder AppBuilder::with_window_icon_png(std::span<const std::uint8_t> bytes) && {
  // The field owns its bytes, so the caller's buffer may go once this returns.
  return replace(std::move(*this), &AppBuilder::window_icon_png, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

AppBuilder AppBuilder::with_tray(TrayConfig config) && {
  return replace(std::move(*this), &AppBuilder::tray, std::move(config));
}

AppBuilder AppBuilder::with_title(std::string value) && {
  return replace(std::move(*this), &AppBuilder::title, std::move(value));
}
AppBuilder AppBuilder::with_background(core::Color value) && {
  return replace(std::move(*this), &AppBuilder::background, value);
}
AppBuilder AppBuilder::with_width(std::uint32_t value) && { return replace(std::move(*this), &AppBuilder::width, value); }
AppBuilder AppBuilder::with_height(std::uint32_t value) && {
  return replace(std::move(*this), &AppBuilder::height, value);
}
AppBuilder AppBuilder::with_min_width(std::uint32_t value) && {
  return replace(std::move(*this), &AppBuilder::min_width, value);
}
AppBuilder AppBuilder::with_min_height(std::uint32_t value) && {
  return replace(std::move(*this), &AppBuilder::min_height, value);
}
// Sets only the fraction; the width in pixels keeps its value beside it.
AppBuilder AppBuilder::with_width_fraction(float value) && {
  return replace(std::move(*this), &AppBuilder::width_fraction, value);
}
AppBuilder AppBuilder::with_height_fraction(float value) && {
  return replace(std::move(*this), &AppBuilder::height_fraction, value);
}
AppBuilder AppBuilder::with_maximized(bool value) && {
  return replace(std::move(*this), &AppBuilder::maximized, value);
}
AppBuilder AppBuilder::with_fullscreen(bool value) && {
  return replace(std::move(*this), &AppBuilder::fullscreen, value);
}
AppBuilder AppBuilder::with_decorations(bool value) && {
  return replace(std::move(*this), &AppBuilder::decorations, value);
}
AppBuilder AppBuilder::with_transparent(bool value) && {
  return replace(std::move(*this), &AppBuilder::transparent, value);
}
AppBuilder AppBuilder::with_vsync(bool value) && { return replace(std::move(*this), &AppBuilder::vsync, value); }
AppBuilder AppBuilder::with_low_power_gpu(bool value) && {
  return replace(std::move(*this), &AppBuilder::low_power_gpu, value);
}
AppBuilder AppBuilder::with_gpu_backend(GpuBackend value) && {
  return replace(std::move(*this), &AppBuilder::gpu_backend, value);
}
AppBuilder AppBuilder::with_debug_overlay(bool value) && {
  return replace(std::move(*this), &AppBuilder::debug_overlay, value);
}
AppBuilder AppBuilder::with_staging_belt(bool value) && {
  return replace(std::move(*this), &AppBuilder::staging_belt, value);
}
AppBuilder AppBuilder::with_devtools_open(bool value) && {
  return replace(std::move(*this), &AppBuilder::devtools_open, value);
}
// Writes the same field as with_styles_str, so whichever is called later decides the base sheet.
AppBuilder AppBuilder::with_base_stylesheet(zss::StyleSheet sheet) && {
  return replace(std::move(*this), &AppBuilder::base_stylesheet, std::move(sheet));
}
// Like the dark sheet, this stays absent when its only text fails to parse, and an earlier one is
// kept.
AppBuilder AppBuilder::with_light_stylesheet(std::string_view text) && {
  if (auto sheet = parse_stylesheet_or_warn(text)) light_stylesheet = std::move(*sheet);
  return std::move(*this);
}
AppBuilder AppBuilder::with_dark_stylesheet(std::string_view text) && {
  if (auto sheet = parse_stylesheet_or_warn(text)) dark_stylesheet = std::move(*sheet);
  return std::move(*this);
}
// The sheets that parse keep the order of their texts: if the second of three fails, the first and
// third remain in that order. The list replaces an earlier one even when it ends up empty, unlike
// the single-sheet setters, which then change nothing.
AppBuilder AppBuilder::with_extra_stylesheets(const std::vector<std::string>& texts) && {
  std::vector<zss::StyleSheet> sheets;
  for (const std::string& text : texts) {
    if (auto sheet = parse_stylesheet_or_warn(text)) sheets.push_back(std::move(*sheet));
  }
  return replace(std::move(*this), &AppBuilder::extra_stylesheets, std::move(sheets));
}
AppBuilder AppBuilder::with_dark_mode(signal::RwSignal<bool> value) && {
  return replace(std::move(*this), &AppBuilder::dark_mode, value);
}
AppBuilder AppBuilder::with_theme_styles(signal::RwSignal<std::string> value) && {
  return replace(std::move(*this), &AppBuilder::theme_styles, value);
}
// Stores the view itself, unlike the window icon, so the font's bytes remain the caller's to keep
// alive.
AppBuilder AppBuilder::with_icon_font(std::span<const std::uint8_t> bytes) && {
  return replace(std::move(*this), &AppBuilder::icon_font, bytes);
}
AppBuilder AppBuilder::with_font_family(std::string value) && {
  return replace(std::move(*this), &AppBuilder::font_family, std::move(value));
}
AppBuilder AppBuilder::with_single_instance_id(std::string value) && {
  return replace(std::move(*this), &AppBuilder::single_instance_id, std::move(value));
}
AppBuilder AppBuilder::with_snap_distance(float value) && {
  return replace(std::move(*this), &AppBuilder::snap_distance, value);
}
// Replaces the whole list, so all secondary windows must be given in one call.
AppBuilder AppBuilder::with_secondary_windows(std::vector<std::pair<WindowConfig, WidgetFactory>> value) && {
  return replace(std::move(*this), &AppBuilder::secondary_windows, std::move(value));
}

}  // namespace lumbra2::app
