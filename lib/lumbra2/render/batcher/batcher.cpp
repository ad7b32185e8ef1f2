/*
 * Gathers a frame's commands into buckets and turns them into an ordered list of operations.
 * `process` resets the per-frame state and feeds the main list and then the overlays through
 * `process_command`. A command picks its bucket with `ensure_batch` and writes into the chunk the
 * bucket has open. `flush_all_buckets` sorts the group, emits its draws and leaves no current
 * bucket, so `ensure_batch` has to run again before more drawing. Bucket sizes and shaped text
 * outlive the frame: the sizes guide the next frame's reservations, and the text stays until it
 * ages out or the atlas generation changes.
 */
#include "lumbra2/render/batcher/batcher.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <tuple>
#include <utility>

#include "support/fatal.hpp"
#include "support/siphash.hpp"

namespace lumbra2::render::batcher {

namespace {

// Room for 64 quads, at 4 vertices and 6 indices each, for a bucket with no matching size from the
// last frame.
constexpr std::size_t kBucketVertices = 256;
constexpr std::size_t kBucketIndices = 384;
// Up to this many buckets are searched one by one; `bucket_index_` is filled when the ninth is
// created.
constexpr std::size_t kScannedBuckets = 8;

// Drawn once per process and then constant, as the map needs stable hashes while it holds keys.
// Hash values differ between runs, so no draw order may depend on them.
std::uint64_t process_seed() {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  return seed;
}

// Folds `v` into the running hash. The result depends on the order of the calls, so swapping two
// fields gives another hash.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// Unlike `==` on floats, this finds a NaN equal to the same NaN and keeps 0.0 apart from -0.0,
// which matches hashing by bits.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Order of a group's draws; radii take no part, ties keep creation order.
bool draws_before(const BatchKey& a, const BatchKey& b) {
  // `bounded` leads, and false sorts before true, so unbounded clips are drawn before bounded
  // ones. Two keys that differ only in radii are equivalent here although `operator==` tells them
  // apart.
  const auto clip_a = std::tie(a.clip.bounded, a.clip.x, a.clip.y, a.clip.width, a.clip.height);
  const auto clip_b = std::tie(b.clip.bounded, b.clip.x, b.clip.y, b.clip.width, b.clip.height);
  if (clip_a != clip_b) return clip_a < clip_b;
  const auto pa = pipeline_priority(a.pipeline), pb = pipeline_priority(b.pipeline);
  if (pa != pb) return pa < pb;
  return a.texture < b.texture;
}

}  // namespace

namespace {

// The key's fields compared in place: building a key to compare copies the
// clip through the stack on every command.
bool has_key(const BatchKey& a, PipelineKind pipeline, const TextureId& texture, const ClipRect& y) {
  if (a.pipeline != pipeline || a.texture != texture) return false;
  const ClipRect& x = a.clip;
  return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height && x.bounded == y.bounded &&
         same_bits(x.corner_radii[0], y.corner_radii[0]) && same_bits(x.corner_radii[1], y.corner_radii[1]) &&
         same_bits(x.corner_radii[2], y.corner_radii[2]) && same_bits(x.corner_radii[3], y.corner_radii[3]);
}

}  // namespace

bool operator==(const BatchKey& a, const BatchKey& b) { return has_key(a, b.pipeline, b.texture, b.clip); }

bool operator==(const ShapedTextKey& a, const ShapedTextKey& b) {
  return a.text_hash == b.text_hash && a.family_hash == b.family_hash && a.size_px == b.size_px &&
         same_bits(a.max_width, b.max_width) && a.bold == b.bold && same_bits(a.letter_spacing, b.letter_spacing);
}

// Must cover no more than `operator==` compares: radii go in by their bits, as `same_bits` reads
// them, or equal keys could land in different places.
std::size_t Batcher::KeyHash::operator()(const BatchKey& key) const {
  std::uint64_t h = process_seed();
  // No texture hashes as 0 and image 0 as 1. The sum is made in 64 bits, so the largest id does
  // not wrap round to 0.
  h = mix(h, key.texture.image ? std::uint64_t{*key.texture.image} + 1 : 0);
  h = mix(h, (std::uint64_t{key.clip.x} << 32) | key.clip.y);
  h = mix(h, (std::uint64_t{key.clip.width} << 32) | key.clip.height);
  for (float r : key.clip.corner_radii) h = mix(h, std::bit_cast<std::uint32_t>(r));
  // The flag sits at bit 8, clear of the pipeline's byte.
  h = mix(h, (std::uint64_t{key.clip.bounded} << 8) | static_cast<std::uint8_t>(key.pipeline));
  return static_cast<std::size_t>(h);
}

std::uint64_t ShapedTextKey::hash_text(std::string_view text) {
  support::SipHasher13 hasher;
  hasher.write(text);
  hasher.write_u8(0xFF);
  return hasher.finish();
}

// The leading 0 or 1 keeps an absent family apart from one that is present but empty.
std::uint64_t ShapedTextKey::hash_family(std::optional<std::string_view> family) {
  support::SipHasher13 hasher;
  hasher.write_u64(family ? 1 : 0);
  if (family) {
    hasher.write(*family);
    hasher.write_u8(0xFF);
  }
  return hasher.finish();
}

ShapedTextKey ShapedTextKey::make(std::string_view text, std::optional<std::string_view> family,
                                  std::uint16_t size_px, float max_width, bool bold, float letter_spacing) {
  return {hash_text(text), hash_family(family), size_px, max_width, bold, letter_spacing};
}

float pack_color(const core::Color& color) {
  const auto byte = [](float channel) {
    // Clamped first: a channel above 1 would spill into its neighbour.
    return static_cast<std::uint32_t>(std::round(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
  };
  // Half-red orange (1, 0.5, 0) gives bytes 255, 128, 0 and so 16,744,448. The largest result,
  // 16,777,215, is below 2^24, so a float holds each value exactly. Alpha is not packed.
  return static_cast<float>(byte(color.r) * 65536u + byte(color.g) * 256u + byte(color.b));
}

Batcher::Batcher() = default;

void Batcher::set_transform(const core::Transform& t) {
  transform_ = t;
  // Remembered so that `map` can return points untouched without multiplying.
  identity_ = t.is_identity();
}

// Empties the run cache when the atlas generation has moved on. The stored generation starts
// unset, so the first call takes this path too, with nothing yet to lose.
void Batcher::check_generation(const text::GlyphShaper& atlas) {
  const std::uint64_t generation = atlas.generation();
  if (atlas_generation_ != generation) {
    shaped_cache_.clear();
    atlas_generation_ = generation;
  }
}

std::vector<RenderOp> Batcher::process(const display_list::DisplayList& list, text::GlyphShaper& atlas) {
  ops_.clear();
  buckets_.clear();
  bucket_index_.clear();
  has_current_ = false;
  transform_stack_.clear();
  opacity_stack_.clear();
  opacity_ = 1.0f;
  set_transform({});
  check_generation(atlas);
  // Must come before the first bucket is made: this frame's n-th bucket looks up the n-th entry of
  // `last_sizes_`. Swapping and clearing reuses both vectors' storage.
  std::swap(sizes_, last_sizes_);
  sizes_.clear();
  ops_.reserve(last_op_count_);

  ++frame_;
  // Sweeps on every fourth frame, dropping runs last used more than two frames ago. At frame 8 a
  // run used in frame 6 stays and one used in frame 5 goes.
  if (frame_ % 4 == 0) {
    shaped_cache_.remove_older_than(frame_ - 2);
  }

  for (const auto& command : list.commands()) process_command(command, atlas);
  flush_all_buckets();
  for (const auto& layer : list.overlays()) {
    for (const auto& command : layer) process_command(command, atlas);
    // Flushing after each layer keeps pipeline priority from pulling a later layer's draws beneath
    // an earlier one's.
    flush_all_buckets();
  }
  last_op_count_ = ops_.size();
  return std::exchange(ops_, {});
}

void Batcher::ensure_batch(PipelineKind pipeline, TextureId texture, const ClipRect& clip) {
  // Neighbouring commands often share a key, and then no search is needed.
  if (has_current_ && has_key(buckets_[current_].key, pipeline, texture, clip)) return;
  // A group has a handful of buckets: comparing keys costs less than
  // hashing one. The map only serves groups with many (image textures).
  std::size_t index = buckets_.size();
  if (buckets_.size() <= kScannedBuckets) {
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
      if (has_key(buckets_[i].key, pipeline, texture, clip)) {
        index = i;
        break;
      }
    }
  } else if (auto it = bucket_index_.find(BatchKey{texture, clip, pipeline}); it != bucket_index_.end()) {
    index = it->second;
  }
  // Still equal to the bucket count means nothing was found. The new bucket may move the others in
  // memory, so `current_` is an index, and a `BatchState` reference taken earlier must not be used
  // after this.
  if (index == buckets_.size()) {
    const BatchKey key{texture, clip, pipeline};
    // Creating the ninth bucket enters the first eight in the map; from then on each new one adds
    // itself.
    if (buckets_.size() == kScannedBuckets) {
      for (std::size_t i = 0; i < buckets_.size(); ++i) bucket_index_.emplace(buckets_[i].key, i);
    }
    if (buckets_.size() >= kScannedBuckets) bucket_index_.emplace(key, index);
    // The ordinal is read before `sizes_` grows. It counts through the whole frame, while
    // `buckets_` starts again at each flush.
    Bucket& bucket = buckets_.emplace_back(Bucket{key, {}, {}, sizes_.size()});
    BucketSize& size = sizes_.emplace_back(BucketSize{key});
    size.vertices = kBucketVertices;
    size.indices = kBucketIndices;
    if (bucket.ordinal < last_sizes_.size() && last_sizes_[bucket.ordinal].key == key) {
      size.vertices = last_sizes_[bucket.ordinal].vertices;
      size.indices = last_sizes_[bucket.ordinal].indices;
    }
    bucket.state.vertices.reserve(size.vertices);
    bucket.state.indices.reserve(size.indices);
  }
  has_current_ = true;
  current_ = index;
}

BatchState& Batcher::current_batch() {
  QUORIN_CHECK(has_current_, "batcher: drawing without a current bucket");
  return buckets_[current_].state;
}

BatchState& Batcher::room_for(std::size_t vertices) {
  BatchState& state = current_batch();
  // An empty chunk is handed out even for a request above the limit; `emit_draws` then splits it.
  // Otherwise a chunk of 65,536 vertices asked for 4 more is set aside in `full` and a new one
  // begins.
  if (state.vertices.empty() || state.vertices.size() + vertices <= kMaxDrawVertices) return state;
  Bucket& bucket = buckets_[current_];
  bucket.full.push_back(std::move(bucket.state));
  bucket.state = {};
  return bucket.state;
}

void Batcher::map_corners(float x0, float y0, float x1, float y1, core::Point (&out)[4]) const {
  // The order `push_quad` expects, whose triangles are 0-1-2 and 0-2-3.
  out[0] = map({x0, y0});
  out[1] = map({x1, y0});
  out[2] = map({x1, y1});
  out[3] = map({x0, y1});
}

void Batcher::flush_all_buckets() {
  // Sorted by position in creation order, so equal keys keep that order
  // whatever the map's hashing did.
  order_.resize(buckets_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return draws_before(buckets_[a].key, buckets_[b].key); });
  for (std::size_t i : order_) {
    Bucket& bucket = buckets_[i];
    // What the bucket's first chunk held is what it reserves next frame.
    const BatchState& first = bucket.full.empty() ? bucket.state : bucket.full.front();
    // Read before `emit_draws`, which moves the vectors away.
    sizes_[bucket.ordinal].vertices = first.vertices.size();
    sizes_[bucket.ordinal].indices = first.indices.size();
    for (BatchState& chunk : bucket.full) emit_draws(bucket.key, chunk);
    emit_draws(bucket.key, bucket.state);
  }
  buckets_.clear();
  if (!bucket_index_.empty()) bucket_index_.clear();
  has_current_ = false;
}

void Batcher::emit_draws(const BatchKey& key, BatchState& state) {
  // Line segments are instances without vertices, so the vertex limit does not apply and they are
  // never split.
  if (!state.lines.empty()) {
    ops_.emplace_back(Draw{{}, {}, key.texture, key.clip, key.pipeline, std::move(state.lines)});
    return;
  }
  if (state.vertices.empty()) return;
  if (state.vertices.size() <= kMaxDrawVertices) {
    ops_.emplace_back(
        Draw{std::move(state.vertices), std::move(state.indices), key.texture, key.clip, key.pipeline, {}});
  } else {
    split_into_draws(key, state);
  }
}

// Whole triangles only, in their order: a chunk ends before the triangle
// that would take it past the limit, and a triangle that refers back to an
// earlier vertex (a fan's centre) gets a copy of it in its chunk.
void Batcher::split_into_draws(const BatchKey& key, BatchState& state) {
  const auto& vertices = state.vertices;
  const auto& indices = state.indices;
  constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
  // `local` maps a bucket vertex to its place in the open chunk. `touched` lists the entries set,
  // so closing a chunk resets those alone instead of the whole table.
  std::vector<std::uint32_t> local(vertices.size(), kUnset);
  std::vector<std::uint32_t> touched;
  Draw chunk{{}, {}, key.texture, key.clip, key.pipeline, {}};
  const auto close_chunk = [&] {
    for (std::uint32_t v : touched) local[v] = kUnset;
    touched.clear();
    ops_.emplace_back(std::exchange(chunk, Draw{{}, {}, key.texture, key.clip, key.pipeline, {}}));
  };
  for (std::size_t t = 0; t + 3 <= indices.size(); t += 3) {
    const std::uint32_t tri[3] = {indices[t], indices[t + 1], indices[t + 2]};
    // A triangle naming a vertex the bucket does not hold is not drawable.
    if (tri[0] >= vertices.size() || tri[1] >= vertices.size() || tri[2] >= vertices.size()) continue;
    std::size_t fresh = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      // Counts the distinct corners the chunk lacks. A triangle 5, 5, 9 with neither vertex
      // present needs 2, not 3.
      if (local[tri[c]] == kUnset && (c == 0 || tri[c] != tri[0]) && (c < 2 || tri[2] != tri[1])) ++fresh;
    }
    // In a fan of 70,000 points the first chunk fills with points 0 to 65,535. Triangle 0, 65535,
    // 65536 needs one more, so it opens the next chunk, which copies points 0 and 65,535 again.
    if (chunk.vertices.size() + fresh > kMaxDrawVertices) close_chunk();
    for (std::uint32_t v : tri) {
      if (local[v] == kUnset) {
        local[v] = static_cast<std::uint32_t>(chunk.vertices.size());
        chunk.vertices.push_back(vertices[v]);
        touched.push_back(v);
      }
      chunk.indices.push_back(local[v]);
    }
  }
  if (!chunk.vertices.empty()) close_chunk();
  state = {};
}

GlyphRun Batcher::shape_text_cached_spacing(text::GlyphShaper& atlas, std::string_view text, std::uint16_t size_px,
                                            float max_width, bool bold, std::optional<std::string_view> family,
                                            float letter_spacing) {
  // Most runs name no family or the one the last run named: its hash is
  // kept instead of computed again for every run.
  const bool same_family = last_family_.known && last_family_.present == family.has_value() &&
                           (!family || last_family_.name == *family);
  if (!same_family) {
    last_family_.known = true;
    last_family_.present = family.has_value();
    // Copied, because the view may not outlive the call. An absent family is stored as an empty
    // name, and `present` tells the two apart.
    last_family_.name.assign(family.value_or(std::string_view{}));
    last_family_.hash = ShapedTextKey::hash_family(family);
  }
  const ShapedTextKey key{ShapedTextKey::hash_text(text), last_family_.hash, size_px, max_width, bold, letter_spacing};
  if (auto* entry = shaped_cache_.find(key)) {
    // A hit renews the run's age, which is what saves it from the sweep in `process`.
    entry->last_used = frame_;
    return entry->glyphs;
  }
  auto glyphs = std::make_shared<const std::vector<text::ShapedGlyph>>(
      atlas.shape_text_spaced(text, size_px, max_width, bold, family, letter_spacing));
  // A reset while shaping invalidates every earlier run, not this one.
  check_generation(atlas);
  shaped_cache_.insert_or_assign(key, glyphs, frame_);
  return glyphs;
}

}  // namespace lumbra2::render::batcher
