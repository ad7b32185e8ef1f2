#pragma once
// The device list as a table whose rows are fetched as they scroll into view.
#include <string>
#include <string_view>

#include "dravik_quorin/i18n/translations.hpp"
#include "dravik_quorin/pages/devices/view_inputs.hpp"
#include "lumbra2/widgets/data/table_view.hpp"

namespace dravik_quorin::pages::devices {

inline constexpr std::size_t kTableOverscan = 10;

// Row r shows the device at position (*positions)[r]; a click on it opens
// that device.
[[nodiscard]] lumbra2::widgets::data::TableView build_table_view(DeviceList devices, VisiblePositions positions,
                                                                 i18n::Lang lang, OpenAction open);

// The last-disconnection cell: at most the first 19 bytes (an RFC 3339
// time to the second), cut back to a character boundary, each "T" a space.
[[nodiscard]] std::string last_disconnection_text(std::string_view value);

}  // namespace dravik_quorin::pages::devices
