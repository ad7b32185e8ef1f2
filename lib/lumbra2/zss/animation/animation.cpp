/*
 * Advances and samples one animated float, kept in a variant as a spring, tween, sequence or fixed
 * value. Ticking, sampling and the completion test each visit that variant; ticking moves the
 * state on, and the other two read what it left. A sequence holds whole animations and forwards to
 * the child at its index, so visits can nest.
 */
#include "lumbra2/zss/animation/animation.hpp"

#include <cmath>
#include <limits>

namespace lumbra2::zss::animation {

namespace {

using std::chrono::nanoseconds;

constexpr float kRest = 0.001f;

// Tests against the limit before adding, because signed overflow is undefined: with a at the
// maximum and b = 1, a > max - 1 holds and the maximum is returned.
nanoseconds saturating_add(nanoseconds a, nanoseconds b) {
  using Rep = nanoseconds::rep;
  constexpr Rep hi = std::numeric_limits<Rep>::max();
  constexpr Rep lo = std::numeric_limits<Rep>::min();
  Rep x = a.count();
  Rep y = b.count();
  if (y > 0 && x > hi - y) return nanoseconds(hi);
  if (y < 0 && x < lo - y) return nanoseconds(lo);
  return nanoseconds(x + y);
}

float seconds(nanoseconds d) { return std::chrono::duration<float>(d).count(); }

// Both tests are needed: a spring crossing its target is close but fast, and one at a turning
// point is slow but far away.
bool spring_at_rest(const Animation::Spring& s) {
  return std::fabs(s.position - s.target) < kRest && std::fabs(s.velocity) < kRest;
}

nanoseconds tween_end(const Animation::Tween& t) { return saturating_add(t.delay, t.duration); }

}  // namespace

Animation Animation::spring(float stiffness, float damping, float mass, float from, float target) {
  return Animation(Spring{stiffness, damping, mass, target, from, 0});
}

Animation Animation::tween(float from, float to, nanoseconds duration, Easing easing, nanoseconds delay) {
  return Animation(Tween{from, to, easing, duration, nanoseconds{0}, delay});
}

bool Animation::tick(nanoseconds dt) {
  struct Visitor {
    nanoseconds dt;
    bool operator()(Spring& s) const {
      float step = seconds(dt);
      // Velocity changes first and the position then uses the new one. With stiffness 170, mass 1,
      // a distance of 100 and 16 ms, velocity becomes 272 and position moves by 4.352. The mass is
      // a divisor and must not be zero.
      s.velocity += ((-s.damping * s.velocity - s.stiffness * (s.position - s.target)) / s.mass) * step;
      s.position += s.velocity * step;
      return !spring_at_rest(s);
    }
    bool operator()(Tween& t) const {
      t.elapsed = saturating_add(t.elapsed, dt);
      return t.elapsed < tween_end(t);
    }
    bool operator()(Sequence& q) const {
      if (q.index >= q.children.size()) return false;
      if (q.children[q.index].tick(dt)) return true;
      // The next child starts with the next tick; time left over from this one is not passed on.
      ++q.index;
      return q.index < q.children.size();
    }
    bool operator()(Static&) const { return false; }
  };
  return std::visit(Visitor{dt}, kind_);
}

float Animation::current_value() const {
  struct Visitor {
    float operator()(const Spring& s) const { return s.position; }
    float operator()(const Tween& t) const {
      // A finished tween shows its end value, also one of zero duration
      // whose last tick landed exactly on the delay.
      if (t.elapsed >= tween_end(t)) return t.to;
      if (t.elapsed <= t.delay) return t.from;
      // Here elapsed lies strictly between the delay and the end, so the duration is above zero
      // and can divide.
      float p = seconds(t.elapsed - t.delay) / seconds(t.duration);
      return t.from + (t.to - t.from) * t.easing.apply(p);
    }
    float operator()(const Sequence& q) const {
      // A finished or empty sequence reads 0, not its last child's value.
      if (q.index >= q.children.size()) return 0.0f;
      return q.children[q.index].current_value();
    }
    float operator()(const Static& s) const { return s.value; }
  };
  return std::visit(Visitor{}, kind_);
}

bool Animation::is_complete() const {
  struct Visitor {
    bool operator()(const Spring& s) const { return spring_at_rest(s); }
    bool operator()(const Tween& t) const { return t.elapsed >= tween_end(t); }
    // Looks at the index alone: a child that is complete from the start still needs a tick to be
    // passed.
    bool operator()(const Sequence& q) const { return q.index >= q.children.size(); }
    bool operator()(const Static&) const { return true; }
  };
  return std::visit(Visitor{}, kind_);
}

}  // namespace lumbra2::zss::animation
