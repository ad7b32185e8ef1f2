#pragma once
// A site at which devices are installed.
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/wire/record.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

struct Facility {
  wire::Uuid id;
  std::string name;
  std::string city;
  std::string address;
  std::optional<double> lat;
  std::optional<double> lng;
  std::vector<wire::Uuid> linked_device_ids;
  bool enabled = false;
  wire::DateTime created_at;
  wire::DateTime updated_at;

  friend bool operator==(const Facility&, const Facility&) = default;
};

}  // namespace quorin_common::models

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::Facility> {
  using T = quorin_common::models::Facility;
  static constexpr std::string_view name = "Facility";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("name", &T::name), required("city", &T::city),
      required("address", &T::address), optional("lat", &T::lat), optional("lng", &T::lng),
      required("linked_device_ids", &T::linked_device_ids), required("enabled", &T::enabled),
      required("created_at", &T::created_at), required("updated_at", &T::updated_at));
};
