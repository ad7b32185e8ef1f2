#pragma once
// The device list as a grid of cards, built only for the rows near the view.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "dravik_quorin/i18n/translations.hpp"
#include "dravik_quorin/pages/devices/view_inputs.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"

namespace dravik_quorin::pages::devices {

// How a card and the resource chips show one resource type.
struct ResourceLook {
  quorin_common::models::ResourceType value;
  std::string_view label_key;
  std::string_view glyph;
  std::string_view colour_class;
};
inline constexpr std::array<ResourceLook, 5> kResourceLooks = {{
    {quorin_common::models::ResourceType::ColdWater, "resource.cold_water", "\ue798", "t-res-cold-water"},
    {quorin_common::models::ResourceType::HotWater, "resource.hot_water", "\ueb46", "t-res-hot-water"},
    {quorin_common::models::ResourceType::Heating, "resource.heating", "\uef55", "t-res-heating"},
    {quorin_common::models::ResourceType::Electricity, "resource.electricity", "\uea0b", "t-res-electricity"},
    {quorin_common::models::ResourceType::Automation, "resource.automation", "\ue064", "t-res-automation"},
}};
static_assert([] {
  for (std::size_t i = 0; i < kResourceLooks.size(); ++i)
    if (static_cast<std::size_t>(kResourceLooks[i].value) != i) return false;
  return true;
}());
[[nodiscard]] constexpr const ResourceLook& resource_look(quorin_common::models::ResourceType type) {
  return kResourceLooks[static_cast<std::size_t>(type)];
}

inline constexpr float kCardMinWidth = 300;
inline constexpr float kCardGap = 16;
inline constexpr float kCardRowHeight = 230;

// Columns of at least 300 px, 16 px apart, rows 230 px high; item i is the
// card of the device at position (*positions)[i].
[[nodiscard]] lumbra2::widgets::containers::VirtualFlex build_card_view(DeviceList devices, VisiblePositions positions,
                                                                        i18n::Lang lang,
                                                                        SharedReadingStatuses statuses,
                                                                        OpenAction open);

// A click anywhere on it opens the device.
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> build_card(
    const quorin_common::models::Device& device, const quorin_common::models::DeviceReadingStatus* status,
    i18n::Lang lang, const OpenAction& open);

// "count/expected"; classed by how far the count reached the expected one.
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> build_reading_badge(std::uint32_t count,
                                                                          std::uint32_t expected,
                                                                          std::string_view glyph);
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> build_error_badge(std::uint32_t errors);

}  // namespace dravik_quorin::pages::devices
