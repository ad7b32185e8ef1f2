#include "lumbra2/core/gradient.hpp"

#include <cmath>

namespace lumbra2::core {

const std::vector<ColorStop>& gradient_stops(const Gradient& gradient) {
  return std::visit([](const auto& g) -> const std::vector<ColorStop>& { return g.stops; }, gradient);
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
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  if (t <= stops.front().position) return stops.front().color;
  if (t >= stops.back().position) return stops.back().color;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    float a = stops[i].position;
    float b = stops[i + 1].position;
    if (a <= t && t <= b) {
      if (std::fabs(b - a) < 1e-6f) return stops[i].color;
      return Color::lerp(stops[i].color, stops[i + 1].color, (t - a) / (b - a));
    }
  }
  return stops.back().color;
}

Color sample(const Gradient& gradient, float t) { return sample_resolved(resolved_stops(gradient), t); }

}  // namespace lumbra2::core
