#pragma once
// The batcher's cache of shaped text runs: an open-addressing table, so a
// hit touches one slot however many runs are cached (a node-based map
// walks into cold nodes once it outgrows the caches).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "lumbra2/text/atlas_interface.hpp"

namespace lumbra2::render::batcher {

// Key of a shaped run: hashes of the texts, never the texts themselves.
struct ShapedTextKey {
  std::uint64_t text_hash = 0;
  std::uint64_t family_hash = 0;
  std::uint16_t size_px = 0;
  float max_width = 0;  // compared by bits
  bool bold = false;
  float letter_spacing = 0;  // compared by bits

  // SipHash-1-3 with zero keys of the text and its terminator; of the
  // family's presence, then its name and terminator.
  static std::uint64_t hash_text(std::string_view text);
  static std::uint64_t hash_family(std::optional<std::string_view> family);
  static ShapedTextKey make(std::string_view text, std::optional<std::string_view> family, std::uint16_t size_px,
                            float max_width, bool bold, float letter_spacing);
};
bool operator==(const ShapedTextKey& a, const ShapedTextKey& b);

using GlyphRun = std::shared_ptr<const std::vector<text::ShapedGlyph>>;

class ShapedRunCache {
 public:
  struct Entry {
    GlyphRun glyphs;  // null marks a free slot
    std::uint64_t last_used = 0;
  };

  // The entry of `key`, or null.
  Entry* find(const ShapedTextKey& key);
  const Entry* find(const ShapedTextKey& key) const;
  void insert_or_assign(const ShapedTextKey& key, GlyphRun glyphs, std::uint64_t frame);
  // Drops every entry last used before `oldest`.
  void remove_older_than(std::uint64_t oldest);
  void clear();
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    ShapedTextKey key;
    Entry entry;
  };
  std::size_t slot_of(const ShapedTextKey& key) const;
  void rebuild(std::size_t capacity);

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace lumbra2::render::batcher
