#include "lumbra2/widget/element.hpp"

#include <array>
#include <atomic>
#include <mutex>

#include "lumbra2/widget/widget.hpp"

namespace lumbra2::widget {
namespace {

struct DirtyBitName {
  DirtyFlags bit;
  std::string_view name;
};
// In bit order, as the developer tools label them.
constexpr std::array<DirtyBitName, 6> kDirtyBitNames{{
    {kDirtyLayout, "LAYOUT"},
    {kDirtyRender, "RENDER"},
    {kDirtyPaint, "PAINT"},
    {kDirtyState, "STATE"},
    {kDirtyChildren, "CHILDREN"},
    {kDirtyAnimation, "ANIMATION"},
}};

// The live layout bits by number; entry 0 stays empty.
std::array<std::atomic<LayoutBits*>, LayoutBitLink::kMaxNumber + 1> registered_bits{};
std::mutex registry_mutex;

}  // namespace

std::string dirty_flags_to_string(DirtyFlags flags) {
  std::string out;
  for (const DirtyBitName& entry : kDirtyBitNames) {
    if ((flags & entry.bit) == 0) continue;
    if (!out.empty()) out += " | ";
    out += entry.name;
  }
  return out.empty() ? "clean" : out;
}

LayoutBits::LayoutBits() {
  const std::scoped_lock lock(registry_mutex);
  for (std::uint32_t n = 1; n <= LayoutBitLink::kMaxNumber; ++n) {
    if (registered_bits[n].load(std::memory_order_relaxed) == nullptr) {
      registered_bits[n].store(this, std::memory_order_release);
      number = n;
      return;
    }
  }
}

LayoutBits::~LayoutBits() {
  if (number == 0) return;
  const std::scoped_lock lock(registry_mutex);
  registered_bits[number].store(nullptr, std::memory_order_release);
}

void LayoutBitLink::put(bool on) const {
  LayoutBits* bits = registered_bits[value >> kSlotBits].load(std::memory_order_acquire);
  if (bits) LayoutBits::put(bits->dirty, value & kMaxSlot, on);
}

std::vector<std::unique_ptr<Widget>> Element::build_children() { return {}; }

}  // namespace lumbra2::widget
