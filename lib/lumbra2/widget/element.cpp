#include "lumbra2/widget/element.hpp"

#include <array>
#include <atomic>
#include <mutex>

#include "lumbra2/widget/widget.hpp"

namespace lumbra2::widget {
namespace {

// The live layout bits by number; entry 0 stays empty.
std::array<std::atomic<LayoutBits*>, LayoutBitLink::kMaxNumber + 1> registered_bits{};
std::mutex registry_mutex;

}  // namespace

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
