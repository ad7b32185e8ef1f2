#include "quorin_common/models/reading.hpp"

#include <array>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "quorin_common/wire/error.hpp"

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

bool needs_escape(UChar32 c) {
  if (c == ' ') return false;
  if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return true;
    default: return false;
  }
}

// The text between double quotes, with the quote, the backslash, tab, CR,
// LF and NUL escaped, and any other non-printable or combining character as
// \u{hex}.
std::string debug_text(std::string_view text) {
  std::string out = "\"";
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (c < 0) {
      // Not UTF-8: keep the bytes as they are.
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else if (needs_escape(c)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string_view to_string(ReadingStatus::Kind kind) { return kStatusNames[static_cast<std::size_t>(kind)]; }

std::string debug_string(const ReadingStatus& status) {
  switch (status.kind()) {
    case ReadingStatus::Kind::Ok: return "Ok";
    case ReadingStatus::Kind::Timeout: return "Timeout";
    case ReadingStatus::Kind::CrcError: return "CrcError";
    case ReadingStatus::Kind::ConnectionError: return "ConnectionError";
    case ReadingStatus::Kind::DeviceError: return "DeviceError(" + debug_text(status.text()) + ")";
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
