/*
 * Chooses how a property name is stored: text of up to 15 bytes goes into the object itself, a
 * longer name found in a fixed table becomes a pointer to the table's text, and any other is
 * copied to the heap. The table is searched through a hash index built at compile time. The tag
 * byte tells the header's accessors, comparison and destructor which form they hold. assign frees
 * nothing it overwrites, so the object must not own a heap copy when it is called.
 */
#include "lumbra2/zss/property_name.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace lumbra2::zss {

namespace {

// The longer property names the style system reads, and the longhands
// shorthands expand into.
constexpr std::string_view kLongNames[] = {
    "animation-direction",
    "animation-duration",
    "animation-fill-mode",
    "animation-iteration-count",
    "animation-play-state",
    "animation-timing-function",
    "background-color",
    "background-gradient",
    "border-bottom-color",
    "border-bottom-left-radius",
    "border-bottom-right-radius",
    "border-bottom-width",
    "border-left-color",
    "border-left-width",
    "border-right-color",
    "border-right-width",
    "border-top-color",
    "border-top-left-radius",
    "border-top-right-radius",
    "border-top-width",
    "children-display",
    "chromatic-aberration",
    "directional-blur",
    "divider-thickness",
    "editor-bracket-match",
    "editor-current-line",
    "editor-find-current",
    "editor-find-match",
    "editor-gutter-bg",
    "editor-gutter-fg",
    "editor-selection",
    "editor-whitespace",
    "header-font-size",
    "icon-color-disabled",
    "icon-color-hover",
    "icon-color-selected",
    "legend-font-size",
    "row-padding-bottom",
    "row-padding-left",
    "row-padding-right",
    "scrollbar-fade-delay",
    "scrollbar-policy",
    "scrollbar-radius",
    "scrollbar-thumb-color",
    "scrollbar-thumb-hover-color",
    "scrollbar-track-color",
    "text-vertical-align",
    "token-constant-builtin",
    "token-function-macro",
    "token-keyword-control",
    "token-punctuation",
    "token-string-special",
    "token-type-builtin",
    "tooltip-background",
    "tooltip-border-color",
    "transform-origin",
    "transition-duration",
    "transition-property",
    "transition-timing-function",
};

// A cheap hash of a long name: its length and three of its bytes.
constexpr std::size_t long_name_slot(std::string_view name, std::size_t mask) {
  // The name needs at least three bytes; assign looks up only names longer than 15. The unsigned
  // cast keeps bytes above 127 from becoming huge values.
  const auto at = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(name[i])); };
  // For "transform-origin" the sum is 16*131 + 116*7 + 109*31 + 103*17 = 8038, and 8038 & 255 is
  // slot 102.
  return (name.size() * 131 + at(0) * 7 + at(name.size() / 2) * 31 + at(name.size() - 3) * 17) & mask;
}

// Open addressing over kLongNames, each slot a name's position plus one.
constexpr std::size_t kLongNameSlots = 256;
// Keeps the index under half full, so a probe for an absent name always reaches an empty slot, and
// position plus one fits a byte.
static_assert(std::size(kLongNames) * 2 < kLongNameSlots);
constexpr auto kLongNameTable = [] {
  std::array<std::uint8_t, kLongNameSlots> table{};
  for (std::size_t i = 0; i < std::size(kLongNames); ++i) {
    std::size_t slot = long_name_slot(kLongNames[i], kLongNameSlots - 1);
    while (table[slot] != 0) slot = (slot + 1) & (kLongNameSlots - 1);
    table[slot] = static_cast<std::uint8_t>(i + 1);
  }
  return table;
}();

const std::string_view* find_long_name(std::string_view name) {
  for (std::size_t slot = long_name_slot(name, kLongNameSlots - 1);; slot = (slot + 1) & (kLongNameSlots - 1)) {
    const std::uint8_t at = kLongNameTable[slot];
    // Nothing is ever removed from the index, so an empty slot proves the name absent.
    if (at == 0) return nullptr;
    if (kLongNames[at - 1] == name) return &kLongNames[at - 1];
  }
}

}  // namespace

void PropertyName::assign(std::string_view text) {
  if (text.size() <= kInline) {
    // Clearing first gives equal short names equal bytes, which operator== compares with memcmp.
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, text.data(), text.size());
    bytes_[kInline] = static_cast<char>(text.size());
    return;
  }
  if (const std::string_view* known = find_long_name(text)) {
    // The table's pointer, not the caller's: it outlives the text passed in and is the same for
    // each equal name.
    set_external(known->data(), text.size(), kStatic);
    return;
  }
  // Holds no terminating zero; release() deletes it when the tag is kHeap.
  char* owned = new char[text.size()];
  std::memcpy(owned, text.data(), text.size());
  set_external(owned, text.size(), kHeap);
}

}  // namespace lumbra2::zss
