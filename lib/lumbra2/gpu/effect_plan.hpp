#pragma once
// A frame's render operations turned into a linear list of passes: every
// effect layer's draws go into a pool texture, followed by the passes that
// apply its effect and composite the result into the layer's parent.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/core/types.hpp"
#include "lumbra2/gpu/texture_pool.hpp"
#include "lumbra2/render/batch.hpp"

namespace lumbra2::gpu {

struct EffectTarget {
  enum class Kind : std::uint8_t { Scene, Pool };
  Kind kind = Kind::Scene;
  PoolHandle pool;
  static EffectTarget scene() { return {}; }
  static EffectTarget pool_entry(PoolHandle h) { return {Kind::Pool, h}; }
  friend bool operator==(const EffectTarget&, const EffectTarget&) = default;
};

// Batches [first, end) into the target; with `clear` and an empty range it
// only clears the target.
struct DrawRange {
  bool clear = false;
  std::size_t first = 0;
  std::size_t end = 0;
  std::array<double, 4> clear_color{0, 0, 0, 0};
  EffectTarget target;
  friend bool operator==(const DrawRange&, const DrawRange&) = default;
};
struct Blur {
  float radius = 0;
  PoolHandle source;
  PoolHandle destination;
  std::array<float, 2> direction{1, 0};
  friend bool operator==(const Blur&, const Blur&) = default;
};
struct PostProcess {
  float effect_type = 0;
  float intensity = 0;
  float time = 0;
  PoolHandle source;
  PoolHandle destination;
  std::array<float, 4> params{};
  std::array<float, 4> params2{};
  core::Rect bounds;  // logical pixels
  friend bool operator==(const PostProcess&, const PostProcess&) = default;
};
struct Composite {
  PoolHandle source;
  EffectTarget target;
  friend bool operator==(const Composite&, const Composite&) = default;
};
struct CompositeBounded {
  PoolHandle source;
  core::Rect bounds;  // logical pixels
  EffectTarget target;
  friend bool operator==(const CompositeBounded&, const CompositeBounded&) = default;
};
struct CopyScene {
  PoolHandle destination;
  friend bool operator==(const CopyScene&, const CopyScene&) = default;
};

using EffectRenderStep = std::variant<DrawRange, Blur, PostProcess, Composite, CompositeBounded, CopyScene>;

struct EffectPlan {
  std::vector<EffectRenderStep> steps;
  // Every handle acquired in the frame, in order (an entry may recur: it is
  // given back once no later step reads it, and acquired again). Released
  // together after recording.
  std::vector<PoolHandle> handles;
};

// Plans the frame. Batch indices count the `Draw` operations with at least
// one vertex. Pool textures go back to the pool as soon as the step that
// last reads them is planned: passes run in the recorded order, so a later
// layer may draw into the same texture.
[[nodiscard]] EffectPlan plan_effects(std::span<const render::RenderOp> ops, const std::array<float, 4>& clear_color,
                                      float time, TexturePool& pool, api::Device& device);

// One line per step: "DrawRange clear=0,0,0,1 batches=0..1 target=scene",
// "Blur radius=4 src=pool:0 dst=pool:1 dir=1,0", ...
[[nodiscard]] std::string to_string(const EffectRenderStep& step);

}  // namespace lumbra2::gpu
