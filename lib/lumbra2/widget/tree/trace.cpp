/*
 * Turns layout hints and floats into the texts of the layout trace. describe_hint visits the
 * variant in hint.kind, and overload resolution picks the describe function for the alternative it
 * holds. Kinds with fields to show run through the Fields builder, which formats each value with
 * the field_value overload of its type. kind_name takes a shorter path: it indexes a name table
 * with the variant's index, so table and variant must keep the same order.
 */
#include "lumbra2/widget/tree/trace.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lumbra2/layout/flex.hpp"
#include "support/number_text.hpp"

namespace lumbra2::widget::tree {
namespace {

using layout::CrossAxisAlignment;
using layout::MainAxisAlignment;

using widget::LayoutHint;

// NaN and the infinities are answered first, because the last step would add ".0" to any text
// without a point. A whole number that comes back as "10" leaves as "10.0", so a float never reads
// like an integer field.
std::string field_value(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string s = support::format_f32(v);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}
std::string field_value(bool v) { return v ? "true" : "false"; }
std::string field_value(std::uint64_t v) { return std::to_string(v); }
std::string field_value(MainAxisAlignment v) { return std::string(to_string(v)); }
std::string field_value(CrossAxisAlignment v) { return std::string(to_string(v)); }
// Printed as the enumerator's number, unlike the alignments above, which print by name.
std::string field_value(widget::PortalAnchor v) { return std::to_string(std::to_underlying(v)); }
std::string field_value(widget::TooltipPosition v) { return std::to_string(std::to_underlying(v)); }

// Builds "Name { a: 1.0, b: true }" field by field.
class Fields {
 public:
  explicit Fields(std::string_view name) : text_(name) {}
  // The value's type must match a field_value overload exactly: an int, for example, converts
  // equally well to float, bool and uint64, and the call would not compile.
  template <class T>
  Fields& add(std::string_view name, T value) {
    // The first field opens the brace and later ones add a comma: x = 1 then y = 2 on "P" gives "P
    // { x: 1.0, y: 2.0", which done closes.
    text_ += first_ ? " { " : ", ";
    first_ = false;
    text_ += name;
    text_ += ": ";
    text_ += field_value(value);
    return *this;
  }
  // Moves the text out, so the builder is spent afterwards. With no field added, the bare name
  // comes back without braces.
  std::string done() { return first_ ? std::move(text_) : std::move(text_) + " }"; }

 private:
  std::string text_;
  bool first_ = true;
};

std::string describe(const LayoutHint::Center&) { return "Center"; }
// fill appears only when true; otherwise the text is plain "Stack".
std::string describe(const LayoutHint::Stack& h) { return h.fill ? Fields("Stack").add("fill", h.fill).done() : "Stack"; }
std::string describe(const LayoutHint::HorizontalPages&) { return "HorizontalPages"; }
std::string describe(const LayoutHint::AnimatedSize&) { return "AnimatedSize"; }
std::string describe(const LayoutHint::Loose&) { return "Loose"; }
std::string describe(const LayoutHint::Column& h) {
  return Fields("Column")
      .add("gap", h.gap)
      .add("cross_align", h.cross_align)
      .add("main_align", h.main_align)
      .add("padding_left", h.padding_left)
      .add("padding_top", h.padding_top)
      .add("padding_right", h.padding_right)
      .add("padding_bottom", h.padding_bottom)
      .add("expand", h.expand)
      .done();
}
std::string describe(const LayoutHint::Row& h) {
  return Fields("Row")
      .add("gap", h.gap)
      .add("offset_x", h.offset_x)
      .add("cross_align", h.cross_align)
      .add("main_align", h.main_align)
      .add("padding_left", h.padding_left)
      .add("padding_top", h.padding_top)
      .add("padding_right", h.padding_right)
      .add("padding_bottom", h.padding_bottom)
      .done();
}
// Returns the open builder rather than a string, so that Scroll can append its own two fields
// before calling done.
Fields insets(std::string_view name, const LayoutHint::Insets& h) {
  return Fields(name).add("left", h.left).add("top", h.top).add("right", h.right).add("bottom", h.bottom);
}
std::string describe(const LayoutHint::Padding& h) { return insets("Padding", h).done(); }
std::string describe(const LayoutHint::Container& h) { return insets("Container", h).done(); }
std::string describe(const LayoutHint::Grid& h) {
  return Fields("Grid")
      .add("columns", h.columns)
      .add("row_gap", h.row_gap)
      .add("col_gap", h.col_gap)
      .add("masonry", h.masonry)
      .done();
}
std::string describe(const LayoutHint::Scroll& h) {
  return insets("Scroll", h)
      .add("unbounded_width", h.unbounded_width)
      .add("unbounded_height", h.unbounded_height)
      .done();
}
std::string describe(const LayoutHint::Split& h) {
  return Fields("Split")
      .add("horizontal", h.horizontal)
      .add("ratio", h.ratio)
      .add("divider", h.divider)
      .done();
}
std::string describe(const LayoutHint::Portal& h) {
  return Fields("Portal")
      .add("anchor", h.anchor)
      .add("margin_a", h.margin_a)
      .add("margin_b", h.margin_b)
      .done();
}
std::string describe(const LayoutHint::FloatingWindow& h) {
  return Fields("FloatingWindow").add("x", h.x).add("y", h.y).done();
}
std::string describe(const LayoutHint::Flex& h) {
  return Fields("Flex")
      .add("col_gap", h.col_gap)
      .add("row_gap", h.row_gap)
      .add("justify", h.justify)
      .add("align_items", h.align_items)
      .done();
}
std::string describe(const LayoutHint::Tooltip& h) {
  return Fields("Tooltip")
      .add("position", h.position)
      .add("gap", h.gap)
      .add("padding_l", h.padding_l)
      .add("padding_t", h.padding_t)
      .add("padding_r", h.padding_r)
      .add("padding_b", h.padding_b)
      .done();
}
std::string describe(const LayoutHint::TabBar& h) {
  return Fields("TabBar").add("equal_width", h.equal_width).add("gap", h.gap).done();
}

// Position is meaning here: entry i must name alternative i of LayoutHint::Kind.
constexpr std::array<std::string_view, 17> kKindNames{
    "Center",       "Column",    "Row",    "Stack",     "Padding", "Grid",
    "Scroll",       "HorizontalPages", "Split", "AnimatedSize", "Container", "Loose",
    "Portal",       "FloatingWindow",  "Flex",  "Tooltip",      "TabBar"};
// Compares only the number of entries, so a kind added without a name stops the build; the order
// has to be kept by hand.
static_assert(kKindNames.size() == std::variant_size_v<LayoutHint::Kind>);

}  // namespace

// The view points at a string literal and outlives the hint.
std::string_view kind_name(const LayoutHint& hint) { return kKindNames[hint.kind.index()]; }

std::string describe_hint(const LayoutHint& hint) {
  // The lambda is instantiated for every alternative, so a new kind needs a matching describe
  // before this compiles.
  return std::visit([](const auto& kind) { return describe(kind); }, hint.kind);
}

std::string one_decimal(float value) {
  if (std::isnan(value)) return "NaN";
  return fmt::format("{:.1f}", value);
}

}  // namespace lumbra2::widget::tree
