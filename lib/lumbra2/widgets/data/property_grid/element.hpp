#pragma once
// The property grid's element: its copy of the rows, the interaction state
// (hover, a value edit, the add row with its completions, the colour
// picker, the scroll offset), the geometry that drawing and input share,
// measuring and drawing. Input is in interaction.cpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/widgets/data/property_grid.hpp"

namespace lumbra2::widgets::data::property_grid {

// Hue in degrees, saturation and value 0..1 to an opaque colour, each
// channel rounded to 8 bits.
[[nodiscard]] core::Color hsv_to_color(float hue, float saturation, float value);

// The text of a value edit converted to the kind of `current`; nothing when
// the text does not read as that kind. A colour keeps `current`'s alpha.
[[nodiscard]] std::optional<PropertyValue> convert_edit(const PropertyValue& current, std::string_view text);

class PropertyGridElement final : public WidgetElement {
 public:
  explicit PropertyGridElement(const PropertyGrid& grid);

  void update(const widget::Widget& widget, widget::UpdateContext& ctx) override;
  widget::Size layout(const layout::Constraints& c) override;
  void build_display_list(render::DisplayList& list, const widget::Rect& clip) override;
  std::string_view element_type_name() const override { return "PropertyGrid"; }

  // Value edits.
  void start_edit(std::size_t row);
  // Takes the edit when it converts (on_change first); a text that does not
  // keeps the edit open as typed. True when taken.
  bool commit_edit();
  // The add row.
  void filter_suggestions();
  void commit_add();
  void select_suggestion(std::size_t offer);
  // The colour picker.
  void cp_open(std::size_t row);
  void cp_update_color();
  void fire_add(std::string_view name, const PropertyValue& value) const;
  void fire_change(std::size_t row, const PropertyValue& value) const;
  void fire_remove(std::size_t row, std::string_view name) const;

  // Geometry, in window coordinates.
  [[nodiscard]] float name_column() const;  // N
  [[nodiscard]] float value_x() const;      // V
  [[nodiscard]] float row_top(std::size_t row) const;
  [[nodiscard]] float add_row_top() const;
  [[nodiscard]] std::optional<std::size_t> row_at(float x, float y) const;
  // [first, end) of the rows in view.
  [[nodiscard]] std::pair<std::size_t, std::size_t> visible_rows() const;
  [[nodiscard]] widget::Rect remove_button(std::size_t row) const;
  [[nodiscard]] widget::Rect completion_list() const;
  [[nodiscard]] widget::Rect picker_panel() const;  // of picker_row
  [[nodiscard]] widget::Rect picker_square() const;
  [[nodiscard]] widget::Rect picker_bar() const;
  [[nodiscard]] float content_height() const;
  [[nodiscard]] float max_scroll() const;

  PropertyGrid::Props props;  // the grid's own rows, callbacks and options
  std::optional<std::size_t> hovered_row;
  std::optional<std::size_t> editing_row;
  std::string edit_text;
  std::size_t edit_cursor = 0;
  bool adding = false;
  std::string add_text;
  std::size_t add_cursor = 0;
  std::vector<std::size_t> filtered_suggestions;
  bool suggestions_open = false;
  std::optional<std::size_t> highlighted_suggestion;
  std::optional<std::size_t> picker_row;
  float picker_hue = 0;
  float picker_saturation = 0;
  float picker_value = 0;
  std::uint8_t picker_drag = 0;  // 1 the square, 2 the hue bar
  float scroll_offset = 0;

 protected:
  void style_applied(const zss::ComputedStyle& style) override;
  EventResult handle(const ::lumbra2::input::Event& event, widget::EventContext& ctx) override;

 private:
  [[nodiscard]] float text_width(std::string_view text) const;
  [[nodiscard]] std::size_t row_slots() const;  // rows, plus the add row when allowed
  // Appends a row of that name (when given) and leaves the add row.
  void add_row(std::optional<std::string> name);
  void close_picker(widget::EventContext& ctx);
  void open_picker(std::size_t row, widget::EventContext& ctx);
  void update_picker_from(float px, float py);
  EventResult press(float px, float py, widget::EventContext& ctx);
  EventResult add_row_key(::lumbra2::input::Key key);
  EventResult edit_key(::lumbra2::input::Key key);
  void draw_value(render::DisplayList& list, std::size_t row, float top) const;
  void draw_overlays(render::DisplayList& list);

  // The picker square's cells for the hue they were made for.
  std::array<core::Color, 196> cells_{};
  float cell_hue_ = std::numeric_limits<float>::quiet_NaN();
};

}  // namespace lumbra2::widgets::data::property_grid
