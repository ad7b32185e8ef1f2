/*
 * Walks the frame's operations once and flattens nested effect layers into a list of passes. Draws
 * extend a pending batch range, which is written out when the target changes. Opening a layer
 * pushes it and sends draws to a pool texture; closing it appends its effect passes and a
 * composite into the parent, where drawing resumes. A draw, a blur layer holding one draw, and its
 * end give batches 0..1 to the scene, 1..2 to the layer, two blurs and a composite.
 */
#include "lumbra2/gpu/effect_plan.hpp"

#include <cmath>
#include <optional>

#include "support/number_text.hpp"

namespace lumbra2::gpu {

namespace {

namespace dl = render::display_list;
using K = dl::EffectKind;

// An open layer: parent is both the target its result is composited into and the one restored
// afterwards. cleared turns true at the layer's first flush.
struct Layer {
  EffectTarget parent;
  dl::Effect effect;
  PoolHandle texture;
  core::Rect bounds;
  bool cleared = false;
};

// Used for a single frame. target_ is the scene exactly when layers_ is empty, and otherwise the
// texture of the last layer.
class Planner {
 public:
  Planner(std::size_t op_count, const std::array<float, 4>& clear, float time, TexturePool& pool,
          api::Device& device)
      : clear_{clear[0], clear[1], clear[2], clear[3]}, time_(time), pool_(pool), device_(device) {
    plan_.steps.reserve(op_count + 8);
  }

  EffectPlan run(std::span<const render::RenderOp> ops) {
    for (const auto& op : ops) {
      if (const auto* d = std::get_if<render::Draw>(&op)) {
        // Empty draws get no index, so the numbers match a batch list that leaves them out too.
        if (!d->empty()) ++end_;
      } else if (const auto* b = std::get_if<render::BeginEffect>(&op)) {
        begin(*b);
      } else {
        end_layer();
      }
    }
    flush();
    if (!scene_cleared_) plan_.steps.emplace_back(DrawRange{true, end_, end_, clear_, EffectTarget::scene()});
    // Layers still open were drawn into but are never composited.
    return std::move(plan_);
  }

 private:
  PoolHandle acquire() {
    const PoolHandle h = pool_.acquire(device_);
    plan_.handles.push_back(h);
    return h;
  }
  // No later step reads the texture: a later acquire may hand it out again.
  void release(PoolHandle h) { pool_.release(h); }

  // Writes the pending range [first_, end_) to the current target. A target's first flush is
  // written even when the range is empty, because its clear must come before anything is
  // composited into it.
  void flush() {
    bool clear = false;
    std::array<double, 4> color{0, 0, 0, 0};
    if (target_.kind == EffectTarget::Kind::Scene) {
      clear = !scene_cleared_;
      color = clear_;
      scene_cleared_ = true;
    } else {
      // A reused pool texture may hold old pixels, so a layer starts from transparent black,
      // whatever the frame's clear colour is.
      Layer& layer = layers_.back();
      clear = !layer.cleared;
      layer.cleared = true;
    }
    if (first_ == end_ && !clear) return;
    // A loading range carries zeros as its colour, so steps compare equal independently of the
    // frame's clear colour.
    plan_.steps.emplace_back(DrawRange{clear, first_, end_, clear ? color : std::array<double, 4>{0, 0, 0, 0},
                                       target_});
    first_ = end_;
  }

  void begin(const render::BeginEffect& b) {
    // Earlier draws belong to the old target and must be recorded, with its clear, before the
    // target changes.
    flush();
    const PoolHandle l = acquire();
    layers_.push_back(Layer{target_, b.effect, l, b.bounds, false});
    target_ = EffectTarget::pool_entry(l);
  }

  void end_layer() {
    // Must run before the pop, since flush reads the layer from the back of the stack. An end
    // without an open layer just splits the pending range.
    flush();
    if (layers_.empty()) return;
    Layer layer = std::move(layers_.back());
    layers_.pop_back();
    append_effect(layer);
    target_ = layer.parent;
  }

  // Blurs c into t and back, so the result ends in c and t can be released afterwards.
  void blur_pair(float radius, PoolHandle c, PoolHandle t, std::array<float, 2> first, std::array<float, 2> second) {
    plan_.steps.emplace_back(Blur{radius, c, t, first});
    plan_.steps.emplace_back(Blur{radius, t, c, second});
  }
  static std::array<float, 2> along(float angle) { return {std::cos(angle), std::sin(angle)}; }
  // Perpendicular to along(): angle 0 gives the horizontal and then the vertical direction.
  static std::array<float, 2> across(float angle) { return {-std::sin(angle), std::cos(angle)}; }

  PostProcess post_step(const dl::PostProcessParams& p, PoolHandle src, PoolHandle dst, const core::Rect& bounds) {
    return PostProcess{p.effect_type, p.intensity, time_, src, dst, p.params, p.params2, bounds};
  }

  void append_effect(const Layer& layer) {
    const dl::Effect& e = layer.effect;
    const PoolHandle l = layer.texture;
    const EffectTarget p = layer.parent;
    switch (e.kind) {
      case K::None:
        break;
      case K::Blur: {
        const PoolHandle t = acquire();
        blur_pair(e.p[0], l, t, {1, 0}, {0, 1});
        release(t);
        break;
      }
      case K::BackdropBlur: {
        const PoolHandle t = acquire();
        const PoolHandle t2 = acquire();
        // The blurred copy of the scene is composited within the bounds first; the layer itself
        // follows through the shared composite below and so lands on top.
        plan_.steps.emplace_back(CopyScene{t});
        plan_.steps.emplace_back(Blur{e.p[0], t, t2, {1, 0}});
        plan_.steps.emplace_back(Blur{e.p[0], t2, t, {0, 1}});
        release(t2);
        plan_.steps.emplace_back(CompositeBounded{t, layer.bounds, p});
        release(t);
        break;
      }
      case K::DirectionalBlur: {
        const PoolHandle t = acquire();
        // Here p[0] is the angle and p[1] the radius, unlike the other blurs, which keep their
        // radius in p[0].
        blur_pair(e.p[1], l, t, along(e.p[0]), across(e.p[0]));
        release(t);
        break;
      }
      case K::Chain:
        append_chain(layer);
        return;
      default:
        if (auto pp = e.postprocess_type()) {
          const PoolHandle t = acquire();
          plan_.steps.emplace_back(post_step(*pp, l, t, layer.bounds));
          // The result now lives in t, so this path composites t itself and returns before the
          // shared tail, which would composite and release l.
          release(l);
          plan_.steps.emplace_back(Composite{t, p});
          release(t);
          return;
        }
        break;
    }
    plan_.steps.emplace_back(Composite{l, p});
    release(l);
  }

  // Applies the members in order, with c naming the texture that holds the result so far. Blur
  // then a filter: the blur returns to c, the filter writes a new texture that becomes c, and one
  // composite ends the chain.
  void append_chain(const Layer& layer) {
    PoolHandle c = layer.texture;
    for (const dl::Effect& m : layer.effect.chain) {
      if (m.is_identity()) continue;
      switch (m.kind) {
        case K::Blur:
        // Inside a chain a backdrop blur acts on the layer's own pixels; no scene copy is made.
        case K::BackdropBlur: {
          const PoolHandle t = acquire();
          blur_pair(m.p[0], c, t, {1, 0}, {0, 1});
          release(t);
          break;
        }
        case K::DirectionalBlur: {
          const PoolHandle t = acquire();
          blur_pair(m.p[1], c, t, along(m.p[0]), across(m.p[0]));
          release(t);
          break;
        }
        default:
          if (auto pp = m.postprocess_type()) {
            // Acquired while c is still held, so the filter does not read and write one texture.
            const PoolHandle t = acquire();
            plan_.steps.emplace_back(post_step(*pp, c, t, layer.bounds));
            release(c);
            c = t;
          }
          break;
      }
    }
    plan_.steps.emplace_back(Composite{c, layer.parent});
    release(c);
  }

  EffectPlan plan_;
  std::vector<Layer> layers_;
  std::size_t first_ = 0;
  std::size_t end_ = 0;
  EffectTarget target_;
  bool scene_cleared_ = false;
  std::array<double, 4> clear_;
  float time_;
  TexturePool& pool_;
  api::Device& device_;
};

std::string target_text(const EffectTarget& t) {
  return t.kind == EffectTarget::Kind::Scene ? std::string("scene") : "pool:" + std::to_string(t.pool.index);
}
std::string pool_text(PoolHandle h) { return "pool:" + std::to_string(h.index); }

template <class Seq>
std::string joined(const Seq& values) {
  std::string out;
  for (const auto v : values) {
    if (!out.empty()) out += ',';
    // Clear colours were widened from float, so narrowing them back loses nothing.
    support::append_f32(out, static_cast<float>(v));
  }
  return out;
}
std::string rect_text(const core::Rect& r) { return joined(std::array<float, 4>{r.x, r.y, r.width, r.height}); }

}  // namespace

EffectPlan plan_effects(std::span<const render::RenderOp> ops, const std::array<float, 4>& clear_color, float time,
                        TexturePool& pool, api::Device& device) {
  return Planner(ops.size(), clear_color, time, pool, device).run(ops);
}

std::string to_string(const EffectRenderStep& step) {
  struct Printer {
    std::string operator()(const DrawRange& s) const {
      return "DrawRange " + (s.clear ? "clear=" + joined(s.clear_color) : std::string("load")) +
             " batches=" + std::to_string(s.first) + ".." + std::to_string(s.end) + " target=" + target_text(s.target);
    }
    std::string operator()(const Blur& s) const {
      return "Blur radius=" + support::format_f32(s.radius) + " src=" + pool_text(s.source) +
             " dst=" + pool_text(s.destination) + " dir=" + joined(s.direction);
    }
    std::string operator()(const PostProcess& s) const {
      return "PostProcess effect=" + support::format_f32(s.effect_type) +
             " intensity=" + support::format_f32(s.intensity) + " time=" + support::format_f32(s.time) +
             " src=" + pool_text(s.source) + " dst=" + pool_text(s.destination) + " params=" + joined(s.params) +
             " params2=" + joined(s.params2) + " bounds=" + rect_text(s.bounds);
    }
    std::string operator()(const Composite& s) const {
      return "Composite src=" + pool_text(s.source) + " target=" + target_text(s.target);
    }
    std::string operator()(const CompositeBounded& s) const {
      return "CompositeBounded src=" + pool_text(s.source) + " bounds=" + rect_text(s.bounds) +
             " target=" + target_text(s.target);
    }
    std::string operator()(const CopyScene& s) const { return "CopyScene dst=" + pool_text(s.destination); }
  };
  // The visitor needs an overload for each step type; a new alternative without one does not
  // compile.
  return std::visit(Printer{}, step);
}

}  // namespace lumbra2::gpu
