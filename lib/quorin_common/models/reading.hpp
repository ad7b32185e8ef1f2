#pragma once
// One result of polling one device for one kind of data: the values read and
// the outcome of the poll. The client only reads these.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

using protocol::api::PollDataType;

struct RegisterValue {
  std::string name;
  double value = 0;
  std::string unit;
  std::optional<std::uint32_t> raw_value;
  // An empty text is a present value.
  std::optional<std::string> text_value;

  friend bool operator==(const RegisterValue&, const RegisterValue&) = default;
};

// The outcome of a poll; only a device error carries a text.
class ReadingStatus {
 public:
  enum class Kind : std::uint8_t { Ok, Timeout, CrcError, ConnectionError, DeviceError };

  ReadingStatus() = default;
  static ReadingStatus ok() { return ReadingStatus(Kind::Ok); }
  static ReadingStatus timeout() { return ReadingStatus(Kind::Timeout); }
  static ReadingStatus crc_error() { return ReadingStatus(Kind::CrcError); }
  static ReadingStatus connection_error() { return ReadingStatus(Kind::ConnectionError); }
  static ReadingStatus device_error(std::string text) { return ReadingStatus(Kind::DeviceError, std::move(text)); }
  // A value without content; DeviceError gets the empty text.
  static ReadingStatus of(Kind kind) { return ReadingStatus(kind); }

  Kind kind() const { return kind_; }
  bool is_ok() const { return kind_ == Kind::Ok; }
  // The device's error text; empty for the other kinds.
  const std::string& text() const { return text_; }

  friend bool operator==(const ReadingStatus&, const ReadingStatus&) = default;

 private:
  explicit ReadingStatus(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}
  Kind kind_ = Kind::Ok;
  std::string text_;
};

// "Ok", "Timeout", "CrcError", "ConnectionError", or "DeviceError(\"text\")".
std::string debug_string(const ReadingStatus& status);
// The wire name: "ok", "timeout", "crc_error", "connection_error", "device_error".
std::string_view to_string(ReadingStatus::Kind kind);

struct Reading {
  wire::Uuid device_id;
  wire::DateTime timestamp;
  PollDataType data_type = PollDataType::Current;
  std::vector<RegisterValue> values;
  ReadingStatus status;

  friend bool operator==(const Reading&, const Reading&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::ReadingStatus);
QUORIN_DECLARE_SERDE(quorin_common::models::RegisterValue);
QUORIN_DECLARE_SERDE(quorin_common::models::Reading);
