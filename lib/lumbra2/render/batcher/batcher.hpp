#pragma once
// Turns a frame's display list into sorted draws. Commands between two flush
// points gather into buckets keyed by pipeline, texture and clip; each bucket
// becomes one draw, and a group's buckets are drawn by clip, pipeline
// priority and texture. Vertices are made once, in their final layout, with
// the current transform and opacity already applied.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumbra2/render/batch.hpp"
#include "lumbra2/render/batcher/shaped_cache.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/text/atlas_interface.hpp"

namespace lumbra2::render::batcher {

using display_list::Radii;

struct BatchKey {
  TextureId texture;
  ClipRect clip;
  PipelineKind pipeline = PipelineKind::Rect;
};
// Radii compare by their bits, so a NaN radius still finds its bucket.
bool operator==(const BatchKey& a, const BatchKey& b);

struct BatchState {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // from the bucket's first vertex
  std::vector<LineInstance> lines;     // a Line bucket's segments
};


// The most vertices one draw may hold.
inline constexpr std::size_t kMaxDrawVertices = 65536;

// r·65,536 + g·256 + b of the channels clamped to 0..1 and rounded to bytes.
float pack_color(const core::Color& color);
// Colour parameter t of a linear gradient's corner at (u, v).
float linear_gradient_corner_t(float angle_degrees, float u, float v);

class Batcher {
 public:
  Batcher();

  // Device pixels per logical pixel; the renderer sets it before `process`.
  float scale_factor = 1.0f;

  // The frame's operations: the main list, then each overlay depth, each
  // flushed at its end.
  std::vector<RenderOp> process(const display_list::DisplayList& list, text::GlyphShaper& atlas);
  void process_command(const display_list::DrawCommand& command, text::GlyphShaper& atlas);

  // Makes the bucket of the key current, creating it when it is new.
  void ensure_batch(PipelineKind pipeline, TextureId texture, const ClipRect& clip);
  // Ends the group: every bucket becomes draws, in the draw order.
  void flush_all_buckets();

  GlyphRun shape_text_cached_spacing(text::GlyphShaper& atlas, std::string_view text, std::uint16_t size_px,
                                     float max_width, bool bold, std::optional<std::string_view> family,
                                     float letter_spacing);

  // Quad builders; each appends to the current bucket.
  void add_rect_with_border(const core::Rect& rect, const core::Color& fill, const Radii& radii, float border_width,
                            const core::Color& border_color);
  void add_gradient_strip_quad(const core::Rect& band, const core::Color& first, const core::Color& second,
                               const Radii& radii, core::Point uv0, core::Point uv1, bool horizontal,
                               float whole_width, float whole_height);
  void add_shadow(const core::Rect& rect, const core::Color& color, float blur, float offset_x, float offset_y,
                  const Radii& radii);

  // The operations made so far by commands handled one at a time.
  std::vector<RenderOp> take_ops() { return std::exchange(ops_, {}); }

  std::uint64_t frame() const { return frame_; }
  std::size_t cached_runs() const { return shaped_cache_.size(); }
  bool is_cached(const ShapedTextKey& key) const { return shaped_cache_.find(key) != nullptr; }
  float opacity() const { return opacity_; }
  const core::Transform& transform() const { return transform_; }

 private:
  struct KeyHash {
    std::size_t operator()(const BatchKey& key) const;
  };
  struct Bucket {
    BatchKey key;
    BatchState state;
    // Chunks already at the vertex limit, drawn before `state` in order.
    std::vector<BatchState> full;
    std::size_t ordinal = 0;  // creation order in the frame
  };

  // Command kinds, by emitter file.
  void draw_rounded_rect(const display_list::RoundedRect& command);
  void draw_side_borders(const display_list::RoundedRect& command);
  void draw_outline(const display_list::Outline& command);
  void draw_image(const display_list::Image& command);
  void draw_canvas(const display_list::Canvas& command);
  void draw_line_strip(const display_list::LineStrip& command);
  void draw_gradient_rect(const display_list::GradientRect& command);
  void draw_gradient_mesh(const display_list::GradientRect& command, const std::vector<core::ResolvedStop>& stops);
  void draw_box_shadow(const display_list::BoxShadow& command);
  void draw_glow_shadow(const display_list::GlowShadow& command);
  void draw_text(const display_list::Text& command, text::GlyphShaper& atlas);
  void draw_text_cursor(const display_list::TextCursor& command, text::GlyphShaper& atlas);
  void draw_text_selection(const display_list::TextSelection& command, text::GlyphShaper& atlas);

  BatchState& current_batch();
  // The current bucket's chunk with room for `vertices` more; a chunk that
  // has not is closed first (unless empty), so no chunk passes the limit.
  BatchState& room_for(std::size_t vertices);
  core::Point map(core::Point p) const { return identity_ ? p : transform_.apply(p); }
  core::Color faded(const core::Color& c) const { return {c.r, c.g, c.b, c.a * opacity_}; }
  // Four corners top-left, top-right, bottom-right, bottom-left (already
  // mapped) and the quad's six indices; inline and element by element, a
  // quad being too small for a copy call.
  static void push_quad(BatchState& batch, const std::array<Vertex, 4>& corners) {
    auto& vertices = batch.vertices;
    auto& indices = batch.indices;
    if (vertices.size() + 4 > vertices.capacity()) vertices.reserve(std::max<std::size_t>(8, 2 * vertices.capacity()));
    if (indices.size() + 6 > indices.capacity()) indices.reserve(std::max<std::size_t>(12, 2 * indices.capacity()));
    const auto k = static_cast<std::uint32_t>(vertices.size());
    for (const Vertex& v : corners) vertices.push_back(v);
    // One at a time: copying the six from a small array on the stack read
    // them back before their stores had landed, a stall on every quad.
    indices.push_back(k);
    indices.push_back(k + 1);
    indices.push_back(k + 2);
    indices.push_back(k);
    indices.push_back(k + 2);
    indices.push_back(k + 3);
  }
  // The box's corners through the current transform.
  void map_corners(float x0, float y0, float x1, float y1, core::Point (&out)[4]) const;
  void map_corners(const core::Rect& r, core::Point (&out)[4]) const {
    map_corners(r.x, r.y, r.x + r.width, r.y + r.height, out);
  }
  void set_transform(const core::Transform& t);
  void check_generation(const text::GlyphShaper& atlas);
  // One chunk's draws: itself when within the vertex limit, else split.
  void emit_draws(const BatchKey& key, BatchState& state);
  void split_into_draws(const BatchKey& key, BatchState& state);

  std::vector<RenderOp> ops_;
  std::vector<Bucket> buckets_;  // in creation order
  std::unordered_map<BatchKey, std::size_t, KeyHash> bucket_index_;
  std::vector<std::size_t> order_;  // the flush's sort, kept for its capacity
  // The sizes of this frame's buckets and the last frame's, by creation
  // order: the n-th bucket, when it has the key the n-th had last frame,
  // reserves what that one needed, neither growing again nor taking the
  // room of a larger bucket of the same key (a shadow's group holds a
  // quad or two, the page's main group thousands).
  struct BucketSize {
    BatchKey key;
    std::size_t vertices = 0;
    std::size_t indices = 0;
  };
  std::vector<BucketSize> sizes_;
  std::vector<BucketSize> last_sizes_;
  std::size_t last_op_count_ = 0;
  bool has_current_ = false;
  std::size_t current_ = 0;  // the current bucket, when there is one
  core::Transform transform_;
  bool identity_ = true;
  std::vector<core::Transform> transform_stack_;
  float opacity_ = 1.0f;
  std::vector<float> opacity_stack_;
  ShapedRunCache shaped_cache_;
  struct FamilyHash {
    bool known = false;
    bool present = false;
    std::string name;
    std::uint64_t hash = 0;
  };
  FamilyHash last_family_;  // the family of the last shaped run
  std::optional<std::uint64_t> atlas_generation_;
  std::uint64_t frame_ = 0;
};

}  // namespace lumbra2::render::batcher
