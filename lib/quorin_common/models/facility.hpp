/*
 * Declares the facility record and its JSON conversion.
 */
#pragma once
// A site at which devices are installed.
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

struct Facility {
  wire::Uuid id;
  std::string name;
  std::string city;
  std::string address;
  // An absent key and null both read as none, which is written back as null.
  std::optional<double> lat;
  std::optional<double> lng;
  std::vector<wire::Uuid> linked_device_ids;
  bool enabled = false;
  wire::DateTime created_at;
  wire::DateTime updated_at;

  // Compares memberwise, so a facility with a NaN coordinate does not equal itself.
  friend bool operator==(const Facility&, const Facility&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::Facility);
