#include "quorin_common/models/capability.hpp"

#include <cstddef>

namespace quorin_common::models {

std::string_view label(DriverCapability c) {
  static constexpr std::array<std::string_view, 12> kLabels = {
      "Текущие", "Часовой",    "Суточный", "Помесячный", "Интегральный", "Аварийный",
      "События", "Защ. журнал", "Инфо",     "Время",      "Батарея",      "Ошибки",
  };
  return kLabels[static_cast<std::size_t>(c)];
}

}  // namespace quorin_common::models
