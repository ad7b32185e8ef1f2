/*
 * Stores gradient stops in one heap block per list and turns them into colours. Sampling takes the
 * stops out of whichever kind the gradient holds, fills in their missing positions, then blends
 * the pair around t. Resolving builds a fresh vector and leaves the gradient's own stops
 * untouched.
 */
#include "lumbra2/core/gradient.hpp"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace lumbra2::core {

static_assert(std::is_trivially_copyable_v<ColorStop>, "stops are copied as bytes");

StopList::StopList(std::span<const ColorStop> stops) {
  if (stops.empty()) return;
  reserve(stops.size());
  std::memcpy(static_cast<void*>(block_->stops()), stops.data(), stops.size() * sizeof(ColorStop));
  block_->size = static_cast<std::uint32_t>(stops.size());
}

void StopList::reserve(size_type n) {
  if (n <= (block_ ? block_->capacity : 0)) return;
  auto* block = static_cast<Block*>(::operator new(sizeof(Block) + n * sizeof(ColorStop)));
  block->size = 0;
  block->capacity = static_cast<std::uint32_t>(n);
  if (block_) {
    std::memcpy(static_cast<void*>(block->stops()), block_->stops(), block_->size * sizeof(ColorStop));
    block->size = block_->size;
  }
  // Comes after the copy, which reads the old block; if the allocation throws, the list still
  // holds its stops.
  release();
  block_ = block;
}

// Capacities run 2, 4, 8 and so on, so repeated appends seldom copy.
void StopList::grow() { reserve(block_ && block_->capacity ? 2 * block_->capacity : 2); }

void StopList::release() noexcept {
  ::operator delete(block_);
  block_ = nullptr;
}

bool operator==(const StopList& a, const StopList& b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// The reference points into the gradient, so it dies with it or when another kind is assigned.
const StopList& gradient_stops(const Gradient& gradient) {
  return std::visit([](const auto& g) -> const StopList& { return g.stops; }, gradient);
}

std::vector<ResolvedStop> resolve_stops(std::span<const ColorStop> stops) {
  std::vector<ResolvedStop> out;
  if (stops.empty()) return out;
  out.reserve(stops.size());
  if (stops.size() == 1) {
    out.push_back({stops[0].color, 0.0f});
    return out;
  }
  std::vector<std::optional<float>> pos(stops.size());
  for (std::size_t i = 0; i < stops.size(); ++i) pos[i] = stops[i].position;
  // With both ends known, the scan for run_end must stop inside the list, and pos[i - 1] is known
  // at the start of each run.
  if (!pos.front()) pos.front() = 0.0f;
  if (!pos.back()) pos.back() = 1.0f;
  std::size_t i = 1;
  while (i < pos.size()) {
    if (pos[i]) {
      ++i;
      continue;
    }
    std::size_t run_end = i;
    while (!pos[run_end]) ++run_end;  // the last one is known
    float p = *pos[i - 1];
    float q = *pos[run_end];
    auto k = static_cast<float>(run_end - i);
    for (std::size_t j = i; j < run_end; ++j) {
      // With p = 0.5, q = 1 and two missing stops, k + 1 is 3, giving about 0.667 and 0.833.
      pos[j] = p + (q - p) * static_cast<float>(j - i + 1) / (k + 1.0f);
    }
    i = run_end + 1;
  }
  for (std::size_t j = 0; j < stops.size(); ++j) out.push_back({stops[j].color, *pos[j]});
  return out;
}

std::vector<ResolvedStop> resolved_stops(const Gradient& gradient) { return resolve_stops(gradient_stops(gradient)); }

Color sample_resolved(std::span<const ResolvedStop> stops, float t) {
  if (stops.empty()) return Color{0, 0, 0, 0};
  if (stops.size() == 1) return stops[0].color;
  // fmax returns its other operand for a NaN, so a NaN t samples at 0.
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  if (t <= stops.front().position) return stops.front().color;
  if (t >= stops.back().position) return stops.back().color;
  // Here t lies strictly between the first and last positions, so barring NaN positions some pair
  // rises through it even when the stops are unsorted. The first such pair wins, and falling pairs
  // never match.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    float a = stops[i].position;
    float b = stops[i + 1].position;
    if (a <= t && t <= b) {
      // Keeps the division below away from a zero or tiny width.
      if (std::fabs(b - a) < 1e-6f) return stops[i].color;
      return Color::lerp(stops[i].color, stops[i + 1].color, (t - a) / (b - a));
    }
  }
  return stops.back().color;
}

Color sample(const Gradient& gradient, float t) { return sample_resolved(resolved_stops(gradient), t); }

}  // namespace lumbra2::core
