/*
 * Keeps shaped glyph runs in a table probed linearly, where a null glyph pointer marks a free
 * slot. Lookup, insertion and rebuilding all find their place through slot_of, which ends only
 * because the fill limit leaves free slots. Old runs are dropped by rebuilding the table, never by
 * erasing in place.
 */
#include "lumbra2/render/batcher/shaped_cache.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace lumbra2::render::batcher {

namespace {

// Must be a power of two, and growth only doubles it, because slot_of masks with size - 1.
constexpr std::size_t kMinCapacity = 64;

// The text hash is already uniform; fold the rest in.
std::uint64_t hash_of(const ShapedTextKey& key) {
  std::uint64_t h = key.text_hash ^ (key.family_hash * 0x9E3779B97F4A7C15ull);
  h ^= (std::uint64_t{key.size_px} << 1 | key.bold) * 0xC2B2AE3D27D4EB4Full;
  // Floats are hashed by their bits, matching the key's bitwise comparison; 0.0 and -0.0 are
  // different keys.
  h ^= (std::uint64_t{std::bit_cast<std::uint32_t>(key.max_width)} << 32 |
        std::bit_cast<std::uint32_t>(key.letter_spacing)) *
       0x165667B19E3779F9ull;
  return h ^ (h >> 29);
}

}  // namespace

std::size_t ShapedRunCache::slot_of(const ShapedTextKey& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_of(key) & mask;
  while (slots_[i].entry.glyphs && !(slots_[i].key == key)) i = (i + 1) & mask;
  return i;
}

ShapedRunCache::Entry* ShapedRunCache::find(const ShapedTextKey& key) {
  // A new or cleared table has no slots at all, so slot_of must not be called on it.
  if (size_ == 0) return nullptr;
  Slot& slot = slots_[slot_of(key)];
  return slot.entry.glyphs ? &slot.entry : nullptr;
}

const ShapedRunCache::Entry* ShapedRunCache::find(const ShapedTextKey& key) const {
  return const_cast<ShapedRunCache*>(this)->find(key);
}

void ShapedRunCache::insert_or_assign(const ShapedTextKey& key, GlyphRun glyphs, std::uint64_t frame) {
  // At most 70 % full, so probes stay short and a free slot always exists.
  if ((size_ + 1) * 10 > slots_.size() * 7) rebuild(std::max(kMinCapacity, slots_.size() * 2));
  Slot& slot = slots_[slot_of(key)];
  // Overwriting an existing key leaves the count alone.
  if (!slot.entry.glyphs) ++size_;
  slot.key = key;
  slot.entry = {std::move(glyphs), frame};
}

void ShapedRunCache::remove_older_than(std::uint64_t oldest) {
  std::size_t keep = 0;
  for (const Slot& slot : slots_) keep += slot.entry.glyphs && slot.entry.last_used >= oldest;
  if (keep == size_) return;
  // Removing from a linear-probing table would break later probe runs;
  // rebuilding with the survivors keeps every run intact.
  for (Slot& slot : slots_) {
    if (slot.entry.glyphs && slot.entry.last_used < oldest) slot.entry.glyphs.reset();
  }
  // The smallest capacity within the fill limit: 44 survivors fit in 64 slots, 45 need 128.
  std::size_t capacity = kMinCapacity;
  while (keep * 10 > capacity * 7) capacity *= 2;
  rebuild(capacity);
}

void ShapedRunCache::rebuild(std::size_t capacity) {
  // The new table must be in place first, since slot_of probes slots_.
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
  size_ = 0;
  for (Slot& slot : old) {
    if (!slot.entry.glyphs) continue;
    Slot& to = slots_[slot_of(slot.key)];
    to = std::move(slot);
    ++size_;
  }
}

void ShapedRunCache::clear() {
  slots_.clear();
  size_ = 0;
}

}  // namespace lumbra2::render::batcher
