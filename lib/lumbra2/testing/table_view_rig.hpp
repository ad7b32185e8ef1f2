/*
 * Drives one table element directly, with no tree around it. Construction and every update lay the
 * element out again at the stored size with its corner at the origin, so the coordinates passed to
 * the mouse helpers count from that corner. Each event gets a fresh context, which is kept for the
 * test to inspect, and drawing builds a new display list from the element's current state.
 */
#pragma once
// A table element laid out by hand at a given size, as the tree would, fed
// events and drawn; with the row tables and recorders the table tests use.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widgets/data/table_view.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"

namespace lumbra2::testing {

// `n` rows of `columns` texts "rR:cC".
inline std::vector<widgets::data::CellTexts> numbered_rows(std::size_t n, std::size_t columns) {
  std::vector<widgets::data::CellTexts> rows(n);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < columns; ++c) rows[r].push_back("r" + std::to_string(r) + ":c" + std::to_string(c));
  }
  return rows;
}

// A virtual source "PREFIX R" that records each row it is asked for.
struct SourceLog {
  std::vector<std::size_t> calls;
  [[nodiscard]] widgets::data::RowSource source(std::string prefix, std::size_t columns = 1) {
    // The closure holds a pointer to this log, so the log must stay in place and outlive the
    // source. The number follows the prefix directly: "row" gives "row3" for row 3, in each
    // column.
    return [this, prefix = std::move(prefix), columns](std::size_t r) {
      calls.push_back(r);
      return widgets::data::CellTexts(columns, prefix + std::to_string(r));
    };
  }
};

struct TableRig {
  explicit TableRig(const widgets::data::TableView& view, float width = 300, float height = 444)
      : element(view), width(width), height(height) {
    relayout();
  }

  void relayout() {
    element.layout({width, height, 0, width, 0, height});
    element.set_position(0, 0);
  }
  void update(const widgets::data::TableView& view) {
    // The context is dropped after the update; layout runs again whatever the element asked for.
    widget::UpdateContext ctx;
    element.update(view, ctx);
    relayout();
  }
  bool send(const input::Event& event) {
    widget::EventContext ctx;
    const bool handled = element.handle_event(event, ctx);
    // Each event replaces the previous context, so after click() this holds the release's, while
    // click() returns the press's answer.
    last = std::move(ctx);
    return handled;
  }
  bool move(float x, float y) { return send(input::MouseMove{{x, y}}); }
  bool press(float x, float y) { return send(input::MouseDown{input::MouseButton::Left, {x, y}}); }
  bool release(float x, float y) { return send(input::MouseUp{input::MouseButton::Left, {x, y}}); }
  bool click(float x, float y) {
    const bool handled = press(x, y);
    (void)release(x, y);
    return handled;
  }
  bool key(input::Key k) { return send(input::KeyDown{k}); }
  bool type(std::u32string_view text) {
    bool handled = true;
    // Sending comes before the && so that a refused character does not keep the later ones from
    // being sent. Empty text counts as handled.
    for (char32_t ch : text) handled = send(input::CharInput{ch}) && handled;
    return handled;
  }

  render::DisplayList draw() {
    render::DisplayList list;
    element.build_display_list(list, element.bounds());
    // The second pass appends to the same list, so its commands follow those of the first.
    element.post_build_display_list(list, element.bounds());
    return list;
  }
  // The texts drawn, in order.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    const render::DisplayList list = draw();
    for (const auto& c : list.commands()) {
      if (const auto* t = std::get_if<render::display_list::Text>(&c)) out.push_back(t->text);
    }
    return out;
  }

  widgets::data::table_view::TableViewElement element;
  widget::EventContext last;
  float width;
  float height;
};

}  // namespace lumbra2::testing
