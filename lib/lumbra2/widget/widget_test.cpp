#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/widget.hpp"

namespace {

using lumbra2::widget::Widget;

// A widget whose size is `Bytes` and which counts its destructions.
template <std::size_t Bytes>
struct Sized final : lumbra2::testing::TestWidget<Sized<Bytes>> {
  explicit Sized(int* dropped, std::uint8_t fill) : dropped(dropped) { payload.fill(fill); }
  ~Sized() override { ++*dropped; }
  int* dropped;
  std::array<std::uint8_t, Bytes> payload{};
};

// Widgets of several sizes, made and dropped in waves as rebuilds do: each
// keeps its own bytes while others of its size come and go, every one is
// destroyed once, and a widget too large for a size class still works.
TEST(WidgetBlocks, WidgetsOfEverySizeKeepTheirBytesAcrossWavesOfRebuilds) {
  int dropped = 0;
  int made = 0;
  const auto payload_is = [](const Widget& w, std::uint8_t fill) {
    const auto all = [fill](const auto& bytes) {
      for (std::uint8_t b : bytes) {
        if (b != fill) return false;
      }
      return true;
    };
    if (const auto* a = dynamic_cast<const Sized<8>*>(&w)) return all(a->payload);
    if (const auto* b = dynamic_cast<const Sized<100>*>(&w)) return all(b->payload);
    if (const auto* c = dynamic_cast<const Sized<1000>*>(&w)) return all(c->payload);
    return false;
  };
  for (int wave = 0; wave < 3; ++wave) {
    std::vector<std::pair<std::unique_ptr<Widget>, std::uint8_t>> live;
    for (int i = 0; i < 200; ++i) {
      const auto fill = static_cast<std::uint8_t>(i + wave);
      live.emplace_back(std::make_unique<Sized<8>>(&dropped, fill), fill);
      live.emplace_back(std::make_unique<Sized<100>>(&dropped, fill), fill);
      live.emplace_back(std::make_unique<Sized<1000>>(&dropped, fill), fill);
      made += 3;
      // Some go at once, so blocks are reused within the wave.
      if (i % 2 == 1) live.erase(live.end() - 2);
    }
    for (const auto& [w, fill] : live) {
      EXPECT_TRUE(payload_is(*w, fill));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.get()) % alignof(std::max_align_t), 0u);
    }
  }
  EXPECT_EQ(dropped, made);
}

}  // namespace
