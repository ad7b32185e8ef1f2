#pragma once
// What the grid layout hands the grid container's element after placing it,
// for its hit testing and its choice of visible children.
#include <cstdint>
#include <optional>
#include <vector>

namespace lumbra2::layout {

// One child in a masonry column; tops and bottoms relative to the grid's top.
struct MasonryCell {
  std::uint64_t child_index = 0;
  float top_y = 0;
  float bottom_y = 0;
  friend bool operator==(const MasonryCell&, const MasonryCell&) = default;
};

struct GridLayoutCache {
  // Standard mode: each row's top relative to the grid's top, plus one final
  // entry (entry r + 1 = entry r + row height + row_gap). Empty in masonry.
  std::vector<float> row_tops;
  // Masonry mode: each column's cells, top to bottom. Empty in standard.
  std::vector<std::vector<MasonryCell>> column_cells;
  std::uint64_t columns = 1;
  float col_width = 0;
  float col_gap = 0;
  float row_gap = 0;
  bool masonry = false;
  friend bool operator==(const GridLayoutCache&, const GridLayoutCache&) = default;
};

// Implemented by the grid container's element; the layout finds it through
// Element::as_any_mut. The cache is cleared when the grid is measured and
// replaced once it is placed, so it always describes the last full layout.
class GridLayoutHolder {
 public:
  virtual void clear_grid_cache() = 0;
  virtual void set_grid_cache(GridLayoutCache cache) = 0;

 protected:
  ~GridLayoutHolder() = default;
};

}  // namespace lumbra2::layout
