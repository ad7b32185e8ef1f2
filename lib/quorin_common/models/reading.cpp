#include "quorin_common/models/reading.hpp"

#include <array>

#include "quorin_common/wire/error.hpp"
#include "support/debug_text.hpp"

namespace quorin_common::models {

namespace {

constexpr std::array<std::string_view, 5> kStatusNames = {"ok", "timeout", "crc_error", "connection_error",
                                                          "device_error"};

class StatusVisitor final : public wire::Visitor {
 public:
  explicit StatusVisitor(ReadingStatus& out) : out_(out) {}
  std::string expecting() const override { return "enum ReadingStatus"; }
  wire::Status visit_enum(wire::EnumAccess& data) override {
    int id = 0;
    auto variant = data.variant([&](wire::Deserializer& d) {
      wire::VariantIdVisitor v(kStatusNames, id);
      return d.deserialize_identifier(v);
    });
    if (!variant) return std::unexpected(std::move(variant.error()));
    auto kind = static_cast<ReadingStatus::Kind>(id);
    if (kind != ReadingStatus::Kind::DeviceError) {
      WIRE_TRY((*variant)->unit_variant());
      out_ = ReadingStatus::of(kind);
      return {};
    }
    std::string text;
    WIRE_TRY((*variant)->newtype_variant([&](wire::Deserializer& d) { return wire::read(d, text); }));
    out_ = ReadingStatus::device_error(std::move(text));
    return {};
  }

 private:
  ReadingStatus& out_;
};

}  // namespace

std::string_view to_string(ReadingStatus::Kind kind) { return kStatusNames[static_cast<std::size_t>(kind)]; }

std::string debug_string(const ReadingStatus& status) {
  switch (status.kind()) {
    case ReadingStatus::Kind::Ok: return "Ok";
    case ReadingStatus::Kind::Timeout: return "Timeout";
    case ReadingStatus::Kind::CrcError: return "CrcError";
    case ReadingStatus::Kind::ConnectionError: return "ConnectionError";
    case ReadingStatus::Kind::DeviceError: return "DeviceError(" + support::debug_quote(status.text()) + ")";
  }
  return {};
}

}  // namespace quorin_common::models

namespace quorin_common::wire {

Status Serde<models::ReadingStatus>::read(Deserializer& d, models::ReadingStatus& out) {
  models::StatusVisitor v(out);
  return d.deserialize_enum(v);
}

void Serde<models::ReadingStatus>::write(JsonWriter& w, const models::ReadingStatus& v) {
  if (v.kind() != models::ReadingStatus::Kind::DeviceError) {
    w.string(models::to_string(v.kind()));
    return;
  }
  w.begin_object();
  w.key("device_error");
  w.string(v.text());
  w.end_object();
}

}  // namespace quorin_common::wire
