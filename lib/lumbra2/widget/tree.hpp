#pragma once
// The retained tree of one window: owns every live element in slot storage,
// knows the root, hands out element ids and keeps the interaction state that
// routing, overlays, drag and drop and the window need between events.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lumbra2/input/events.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/core/element_id.hpp"
#include "lumbra2/widget/tree/storage.hpp"
#include "lumbra2/zss/match_context.hpp"

namespace lumbra2::gpu {
struct SharedImageStore;  // gpu/image_store.hpp
struct SharedTileAtlas;   // gpu/tile_atlas.hpp
}

namespace lumbra2::widget {

using tree::ElementNode;
using tree::ElementStorage;

// One open overlay; `position` and `size` form the rectangle routing tests.
struct OverlayEntry {
  Point position;
  Size size;
  ElementId element = 0;
  bool modal = false;
  bool requested = false;  // mirrors the element's overlay_request
  friend bool operator==(const OverlayEntry&, const OverlayEntry&) = default;
};

// The drag in progress.
struct DragState {
  input::DragData data;
  Point current;
  Point grab_offset;  // pointer minus the source's top-left at the start
  Rect source_bounds;
};

// The cached measure result of one storage slot.
struct LayoutCache {
  static constexpr std::uint64_t kEmptyKey = ~std::uint64_t{0};
  Size size;
  std::uint64_t constraints_key = kEmptyKey;
  bool valid = false;  // measured for a visible element

  [[nodiscard]] bool empty() const { return constraints_key == kEmptyKey; }
  friend bool operator==(const LayoutCache&, const LayoutCache&) = default;
};

// Where a slot's element was last placed and whether it was measured since.
// A placement that would only repeat the last one (same position, nothing
// below measured, same window) is skipped with its subtree, so a relayout
// costs what changed.
struct LayoutPlacement {
  Point at;
  bool measured = true;
  std::uint32_t pass = 0;  // the last pass that placed the slot's element
};

// The layout's state of each storage slot: the cache entry and the
// placement in one record, so the pass reads and writes one place per
// element where two tables cost it two lines. Indexing answers the entry.
class LayoutSlots {
 public:
  struct Record {
    LayoutCache cache;
    LayoutPlacement placed;
  };

  [[nodiscard]] std::size_t size() const { return records_.size(); }
  void resize(std::size_t n) { records_.resize(n); }
  [[nodiscard]] LayoutCache& operator[](std::size_t slot) { return records_[slot].cache; }
  [[nodiscard]] const LayoutCache& operator[](std::size_t slot) const { return records_[slot].cache; }
  [[nodiscard]] LayoutPlacement& placed(std::size_t slot) { return records_[slot].placed; }
  [[nodiscard]] const LayoutPlacement& placed(std::size_t slot) const { return records_[slot].placed; }
  [[nodiscard]] Record* begin() { return records_.data(); }
  [[nodiscard]] Record* end() { return records_.data() + records_.size(); }
  // Starts fetching the slot's record; nothing beyond the table.
  void prefetch(std::size_t slot) const {
    if (slot < records_.size()) __builtin_prefetch(&records_[slot]);
  }

 private:
  tree::BigPageVector<Record> records_;
};

struct ScrollCullContext {
  float viewport_height = 0;
  float scroll_y = 0;
};

class ElementTree : public zss::SelectorMatchContext {
 public:
  ElementTree();
  ElementTree(const ElementTree&) = delete;
  ElementTree& operator=(const ElementTree&) = delete;
  ElementTree(ElementTree&&) = default;
  // The elements held before are released like a destroyed tree's.
  ElementTree& operator=(ElementTree&& other) noexcept;
  // Releases every element's id from the signal runtime.
  ~ElementTree();

  // Inserts an element: takes a fresh id, calls set_id and then mount on the
  // element, reads needs_rebuild, manages_own_children and layout_hint, stores
  // the node and links it under `parent` (or makes it the root).
  ElementId insert_with_type_id_and_inline(std::unique_ptr<Element> element,
                                           std::optional<ElementId> parent, std::type_index type_id,
                                           InlineStyles inline_styles);
  ElementId insert_with_type_id(std::unique_ptr<Element> element, std::optional<ElementId> parent,
                                std::type_index type_id);

  [[nodiscard]] Element* get(ElementId id);
  [[nodiscard]] const Element* get(ElementId id) const;

  // A node's `children` and `child_slots` change only through these, so the
  // two lists always name the same children in the same order. Each does
  // nothing for a parent that is not live.
  // Takes the first occurrence of `child` out of the parent's lists.
  void detach_child(ElementId parent, ElementId child);
  // Replaces the parent's children with `children`, leaving out ids that are
  // not live (they have no slot to list).
  void set_children(ElementId parent, std::vector<ElementId> children);
  void clear_children(ElementId parent);

  // False (and nothing changes) when the value is the current one; otherwise
  // stores it and marks every node for restyle.
  bool set_window_flags(std::uint8_t flags);

  // Sets the node's needs-style mark and records the id for the next style
  // pass, which visits only recorded ids and their subtrees. Nothing for an
  // id that is not live.
  void mark_needs_style(ElementId id);

  void mark_all_dirty(DirtyFlags flags);

  // --- Rebuild and reconciliation (tree/rebuild.cpp) -------------------------
  // Rebuilds the children of every element that is pending here or dirty in
  // the signal runtime and live here, in at most 8 passes; true when one
  // rebuilt. Dirty ids live in no tree of this thread leave the runtime.
  bool rebuild_if_needed(ElementId root);
  // Brings a kept element up to date with a widget of its own type.
  void update_element(ElementId id, const Widget& widget);
  // Matches the parent's children against `widgets`, all or nothing.
  void reconcile_children_ref(ElementId parent, std::span<const Widget* const> widgets);
  // Removes an element and its descendants, with every reference the tree
  // keeps to them, and releases their ids from the signal runtime. The
  // parent's child lists are left to the caller.
  void remove_subtree(ElementId id);
  void remove_children(ElementId id);
  // Pending for rebuild exactly while live and needing one; called by the
  // next animation pass, as an update or a rebuild may start a motion.
  void sync_registries_for(ElementId id);
  // Replaces the node's inline styles; dropped for an id that is not live.
  void set_node_inline_styles(ElementId id, InlineStyles styles);

  // --- Input routing (tree/routing.cpp) ---------------------------------------
  // Routes one event; true when an element handled it.
  bool handle_event(ElementId root, const input::Event& event);
  // Appends the elements under (x, y), outermost first.
  void hit_test_path(ElementId id, float x, float y, std::vector<ElementId>& path) const;
  // Delivers inside a subtree, children (last first) before the element.
  bool dispatch_event(ElementId id, const input::Event& event);
  // Delivers to one element and applies what its handler asked for.
  bool dispatch_event_to(ElementId id, const input::Event& event);
  // Sum of the ancestors' scroll offsets; (0, 0) for the root or a dead id.
  [[nodiscard]] Point accumulated_scroll_offset(ElementId id) const;
  // Asks the nearest scroll container above the element to show it.
  void scroll_element_into_view(ElementId id);

  // --- Overlays and drop targets (tree/overlays.cpp) --------------------------
  // Takes the overlay, drag, cursor and window requests out of `ctx`.
  void process_overlay_commands(ElementId id, EventContext& ctx);
  // Mirrors every element's overlay_request into the stack.
  void sync_overlay_stack();
  void register_drop_target(ElementId id);
  // Delivers a drag event to every drop target; true when one handled it.
  bool dispatch_drag_event(const input::Event& event);

  // --- Drawing and the animation tick (tree/draw.cpp) -------------------------
  void build_display_list(ElementId root, render::DisplayList& list, const Rect& viewport);
  void build_display_list_recursive_by_idx(std::uint32_t slot, render::DisplayList& list,
                                           const Rect& clip, const Rect& cull);
  // The drag ghost, above everything, while a drag runs.
  void build_drag_overlay(render::DisplayList& list) const;
  // Advances the animations of the elements registered for it (the layout
  // bits' `animating`); true when a frame is needed. An idle element costs
  // the pass nothing.
  bool animate(TickDuration dt);

  // --- Layout pass (tree/layout.cpp) ------------------------------------------
  // Measures and places the tree under the root constraints; the root's size.
  // Nothing is measured when no element is layout-dirty, no visibility
  // changed and the constraints are those of the last pass.
  Size layout(ElementId root, const layout::Constraints& constraints);
  // Measures the element in `slot` (and, through its kind, its subtree),
  // answering from the slot's cache entry when it fits.
  Size measure_recursive_by_idx(std::uint32_t slot, const layout::Constraints& constraints);
  // Places an element and its subtree at (x, y) from the cached sizes.
  void position_recursive(ElementId id, float x, float y);
  void position_recursive_by_idx(std::uint32_t slot, float x, float y);
  // The element's cache entry; none for a dead id or an empty entry.
  [[nodiscard]] std::optional<LayoutCache> cache_get(ElementId id) const;
  // One trace line on standard error, while LUMBRA_LAYOUT_LOG is set.
  void log(std::uint64_t depth, std::string_view message) const;
  // The cached size of an element that lies wholly outside the innermost
  // scroll container's culling band; `y` is its top within the asking
  // column or grid (tree/layout scroll rules, lumbra2/layout/scroll.cpp).
  [[nodiscard]] std::optional<Size> scroll_estimate(ElementId id, float y) const;

  // Answers of the selector matcher; ids that are not live answer like an
  // element without classes, type name, parent or siblings.
  [[nodiscard]] std::vector<std::string> element_classes(ElementId id) const override;
  [[nodiscard]] std::string_view element_type_name(ElementId id) const override;
  [[nodiscard]] std::optional<ElementId> parent_id(ElementId id) const override;
  [[nodiscard]] std::optional<ElementId> previous_sibling(ElementId id) const override;
  [[nodiscard]] std::vector<ElementId> previous_siblings(ElementId id) const override;

  ElementStorage storage;
  std::optional<ElementId> root;  // the element inserted without a parent most recently
  std::optional<ElementId> focused;
  // The text of the focused element, as it handed it on gaining focus.
  std::optional<std::string> focused_text;
  std::optional<ElementId> last_click;
  std::optional<ElementId> pressed;
  std::vector<ElementId> hover_path;  // outermost first
  std::optional<DragState> drag;
  std::vector<OverlayEntry> overlay_stack;  // bottom first
  std::vector<ElementId> drop_targets;      // registration order
  std::unordered_set<ElementId> rebuild_pending;
  // Ids marked for restyle since the last style pass; may repeat or name
  // elements removed since.
  std::vector<ElementId> style_pending;
  // What layout may read of each element's last applied style (its layout
  // part), by storage slot, with the id it was applied to: a restyle that
  // leaves it equal needs no new layout of that element. Kept by the style
  // pass; an entry for another id, or without a style, means unknown.
  struct StyleLayoutPart {
    ElementId id = 0;
    std::shared_ptr<const zss::ComputedStyle> part;
  };
  std::vector<StyleLayoutPart> style_layout_parts;
  std::unordered_set<ElementId> own_children;
  std::shared_ptr<TextMeasure> text_measure;
  std::shared_ptr<SharedClipboard> clipboard;
  std::shared_ptr<gpu::SharedImageStore> image_store;
  // The window's map tile atlas, from its renderer.
  std::shared_ptr<gpu::SharedTileAtlas> tile_atlas;
  input::Modifiers modifiers;
  std::uint8_t window_flags = 0;  // kWindowMaximized | kWindowFullscreen | kWindowFocused
  WindowRequests window_requests;
  // The last text-input request of a handler (on or off), until the window
  // takes it.
  std::optional<bool> ime_allowed;
  std::optional<CursorKind> cursor;

  // Layout state.
  LayoutSlots layout_cache;  // by storage slot
  std::uint64_t last_root_key = 0;
  Size window_size{1280, 720};
  bool layout_log = false;
  std::uint64_t log_depth = 0;
  bool rebuilt_this_frame = false;
  std::vector<ScrollCullContext> scroll_cull_stack;
  bool nan_max_warned = false;  // one warning per pass
  // Set by a scroll container while it places a column child: the column
  // appends its rows' (y, height) as it places them, sparing the container
  // a second walk over the rows.
  std::vector<std::pair<float, float>>* row_bounds_sink = nullptr;
  // Counts the passes that measure. Placing an element also clears its
  // layout bit and reads its overlay request, kept here by slot; the end of
  // the pass visits only the elements it measured without placing them and
  // the dirty ones it did not reach.
  std::uint32_t layout_pass = 0;
  std::vector<std::pair<std::uint32_t, OverlayRequest>> placed_overlays;
  std::vector<std::uint32_t> measured_in_pass;  // slots, in measure order
  // Every slot whose entry the measure driver made invalid (a hidden element
  // measured); each pass's opening scan keeps those still invalid.
  std::vector<std::uint32_t> hidden_entries;
  // The slots the walk from the changed elements up to the root has
  // reached in this pass, and the list of them that clears the marks
  // afterwards: a pass costs the chains it walks, not the tree's size.
  std::vector<bool> chain_seen;
  std::vector<std::uint32_t> chain_reached;
  Size placed_window;                          // window_size at the last placement
  // The last constraints of each overlay that lays out its own children in
  // window coordinates (Portal and FloatingWindow kinds, relayout
  // boundaries): a layout change inside one re-measures it alone with these
  // and places it where it was, leaving its ancestors' entries valid.
  std::unordered_map<std::uint32_t, layout::Constraints> boundary_constraints;
  // The animation pass's slots and ids, kept for its storage.
  std::vector<std::pair<std::uint32_t, ElementId>> animate_batch;
  // Where the draw walk last found the first visible child of a few ordered
  // rows and columns, by element id: its next search starts there. Only a
  // starting point, checked by the search, so a stale one costs a few steps.
  std::array<std::pair<ElementId, std::uint32_t>, 8> first_visible_guesses{};

 private:
  void rebuild_element(ElementId id);
  // update_element for the live node in `slot`; true when it is still
  // there and awaits no rebuild of its own.
  bool update_at(std::uint32_t slot, const Widget& widget);
  // update_at for an element the widget changes; out of line, so that the
  // kept element's check stays at its caller.
  bool update_changed_at(std::uint32_t slot, const Widget& widget);
  // The rebuild set after an update of the live element `id`; true when
  // it awaits no rebuild.
  bool keep_registered(ElementId id, const Element& element);
  // The element in `slot` and then its children, from `widget`.
  void update_subtree_at(std::uint32_t slot, const Widget& widget);
  // What child_scratch_ holds from one level's start (rebuild.cpp).
  struct ScratchChildren;
  // reconcile_children_ref for the live node in `slot`, with `widgets`
  // (size() and at(i), rebuild.cpp).
  template <class Children>
  void reconcile_at(std::uint32_t slot, const Children& widgets);
  // The child widgets of the levels reconciliation is in, innermost last.
  std::vector<const Widget*> child_scratch_;
  // The runtime's dirty elements, copied at the start of a rebuild pass.
  std::vector<ElementId> dirty_scratch_;
  // Creates, inserts and mounts the element of `widget` under `parent`.
  ElementId create_child(ElementId parent, const Widget& widget);
  bool route_positional(ElementId root, const input::Event& event, Point position);
  bool route_unpositioned(ElementId root, const input::Event& event, std::optional<ElementId> seen);
  bool track_hover(ElementId root, Point position);
  // The event moved into the element's content space (its ancestors'
  // scroll offsets added).
  [[nodiscard]] input::Event in_content_space(ElementId id, const input::Event& event) const;
  // A context for one handler call of `id`: the tree's shared values, no requests.
  [[nodiscard]] EventContext event_context_for(ElementId id) const;
  void release_elements();

  // The parent's child list, when `id` is live, has a live parent and that
  // parent lists it; with the position of `id` in it.
  std::optional<std::pair<const tree::ChildIds*, std::size_t>> sibling_position(
      ElementId id) const;
};

// True when the layout trace variable holds valid UTF-8 text (also empty).
[[nodiscard]] bool layout_log_requested();

}  // namespace lumbra2::widget
