#pragma once
// Geometry in logical pixels shared by layout, input and drawing.
namespace lumbra2::core {

struct Point {
  float x = 0;
  float y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

// Origin at the top-left corner.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  // Half-open: the right and bottom edges are outside.
  constexpr bool contains(float px, float py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// 2D affine map: x' = m11·x + m21·y + m31, y' = m12·x + m22·y + m32.
struct Transform {
  float m11 = 1;
  float m12 = 0;
  float m21 = 0;
  float m22 = 1;
  float m31 = 0;
  float m32 = 0;

  static constexpr Transform identity() { return {}; }
  static constexpr Transform translate(float dx, float dy) { return {1, 0, 0, 1, dx, dy}; }
  static constexpr Transform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Transform rotate_degrees(float degrees);

  // Exact comparison; a NaN anywhere makes it not the identity.
  constexpr bool is_identity() const {
    return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && m31 == 0 && m32 == 0;
  }
  constexpr Point apply(Point p) const {
    return {m11 * p.x + m21 * p.y + m31, m12 * p.x + m22 * p.y + m32};
  }
  // Maps a point unless the transform is the identity, so the identity
  // keeps even NaN and infinite coordinates bit for bit.
  constexpr Point map(Point p) const { return is_identity() ? p : apply(p); }

  // The smallest axis-aligned box holding the four mapped corners; the
  // rectangle itself under the identity.
  Rect map_rect(const Rect& r) const;

  // A point mapped by `local` first, then by `outer`.
  static Transform then(const Transform& local, const Transform& outer);

  friend constexpr bool operator==(const Transform&, const Transform&) = default;
};

}  // namespace lumbra2::core
