#pragma once
// Gradients as the renderer draws them: a kind with its geometry and an
// owned list of colour stops whose missing positions are filled in when
// the stops are resolved.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/core/color.hpp"

namespace lumbra2::core {

struct ColorStop {
  Color color;
  // Fraction of the gradient line; neither clamped nor required to grow.
  std::optional<float> position;
  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

// A gradient's own stops: a vector's reading (size, index, iteration,
// equality by element) in one pointer, so a gradient and the style value
// holding it stay small. The size sits in front of the stops in their one
// block; an empty list holds no block.
class StopList {
 public:
  using value_type = ColorStop;
  using size_type = std::size_t;
  using iterator = ColorStop*;
  using const_iterator = const ColorStop*;

  StopList() noexcept = default;
  StopList(std::initializer_list<ColorStop> stops)
      : StopList(std::span<const ColorStop>(stops.begin(), stops.size())) {}
  StopList(const std::vector<ColorStop>& stops) : StopList(std::span<const ColorStop>(stops)) {}
  explicit StopList(std::span<const ColorStop> stops);
  StopList(const StopList& other) : StopList(std::span<const ColorStop>(other.data(), other.size())) {}
  StopList(StopList&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  StopList& operator=(const StopList& other) {
    if (this != &other) *this = StopList(other);
    return *this;
  }
  StopList& operator=(StopList&& other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~StopList() { release(); }

  size_type size() const noexcept { return block_ ? block_->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  ColorStop* data() noexcept { return block_ ? block_->stops() : nullptr; }
  const ColorStop* data() const noexcept { return block_ ? block_->stops() : nullptr; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  ColorStop& operator[](size_type i) noexcept { return data()[i]; }
  const ColorStop& operator[](size_type i) const noexcept { return data()[i]; }
  ColorStop& front() noexcept { return data()[0]; }
  const ColorStop& front() const noexcept { return data()[0]; }
  ColorStop& back() noexcept { return data()[size() - 1]; }
  const ColorStop& back() const noexcept { return data()[size() - 1]; }

  void reserve(size_type n);
  void push_back(const ColorStop& stop) {
    if (!block_ || block_->size == block_->capacity) grow();
    block_->stops()[block_->size++] = stop;
  }
  friend bool operator==(const StopList& a, const StopList& b) noexcept;

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
    ColorStop* stops() noexcept { return reinterpret_cast<ColorStop*>(this + 1); }
    const ColorStop* stops() const noexcept { return reinterpret_cast<const ColorStop*>(this + 1); }
  };
  static_assert(alignof(ColorStop) <= alignof(Block));

  void grow();
  void release() noexcept;

  Block* block_ = nullptr;
};
static_assert(sizeof(StopList) == sizeof(void*));

enum class RadialShape : std::uint8_t { Circle = 0, Ellipse = 1 };

// Angles in degrees, clockwise from straight up; centres as fractions of
// the painted box.
struct LinearGradient {
  float angle = 180;
  StopList stops;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};
struct RadialGradient {
  std::uint8_t segments = 24;
  RadialShape shape = RadialShape::Circle;
  float center_x = 0.5f;
  float center_y = 0.5f;
  StopList stops;
  friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};
struct ConicGradient {
  std::uint8_t segments = 24;
  float from_angle = 0;
  float center_x = 0.5f;
  float center_y = 0.5f;
  StopList stops;
  friend bool operator==(const ConicGradient&, const ConicGradient&) = default;
};

// Kinds in the order of their number (0 linear, 1 radial, 2 conic).
using Gradient = std::variant<LinearGradient, RadialGradient, ConicGradient>;

struct ResolvedStop {
  Color color;
  float position = 0;
  friend bool operator==(const ResolvedStop&, const ResolvedStop&) = default;
};

const StopList& gradient_stops(const Gradient& gradient);

// Every stop with a position: a missing first one is 0, a missing last one
// 1, runs of missing ones spaced evenly between their known neighbours; a
// single stop sits at 0.
std::vector<ResolvedStop> resolve_stops(std::span<const ColorStop> stops);
std::vector<ResolvedStop> resolved_stops(const Gradient& gradient);

// The colour at t (clamped to 0..1) along resolved stops; transparent black
// without stops.
Color sample_resolved(std::span<const ResolvedStop> stops, float t);
Color sample(const Gradient& gradient, float t);

}  // namespace lumbra2::core
