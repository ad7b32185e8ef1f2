#pragma once
// PropertyGrid: a two-column editor of named values. Texts and numbers are
// edited in their cell, booleans toggle, choices cycle, colours open a
// hue/saturation/value picker below their row; with adding and removing
// allowed, a last row takes new names with completions and the hovered row
// shows a remove button. Every change is reported through a callback
// before the grid applies it to its own copy of the rows.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::data {

// The value of one row.
struct PropertyValue {
  struct Text {
    std::string value;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Number {
    double value = 0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct Bool {
    bool value = false;
    friend bool operator==(const Bool&, const Bool&) = default;
  };
  // Channels are plain fractions of 255, with no transfer curve.
  struct Color {
    core::Color value;
    friend bool operator==(const Color&, const Color&) = default;
  };
  struct Choice {
    std::vector<std::string> options;
    std::size_t selected = 0;
    friend bool operator==(const Choice&, const Choice&) = default;
  };
  using Kind = std::variant<Text, Number, Bool, Color, Choice>;

  static PropertyValue text(std::string value) { return {Text{std::move(value)}}; }
  static PropertyValue number(double value) { return {Number{value}}; }
  static PropertyValue boolean(bool value) { return {Bool{value}}; }
  static PropertyValue color(core::Color value) { return {Color{value}}; }
  static PropertyValue choice(std::vector<std::string> options, std::size_t selected) {
    return {Choice{std::move(options), selected}};
  }

  // What the value cell shows: a whole number within the 64-bit range
  // without decimals, any other with two; a colour as #RRGGBB (channel ×
  // 255, held to 0..255, truncated; no alpha); a choice past its options
  // as nothing.
  [[nodiscard]] std::string display() const;

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

  Kind kind;
};

struct Property {
  std::string name;
  PropertyValue value;
  friend bool operator==(const Property&, const Property&) = default;
};

class PropertyGrid final : public Widget {
 public:
  struct Props {
    std::vector<Property> properties;
    std::vector<std::string> suggestions;
    std::optional<SharedCallback<std::string_view, PropertyValue>> on_add;
    std::optional<SharedCallback<std::size_t, PropertyValue>> on_change;
    std::optional<SharedCallback<std::size_t, std::string_view>> on_remove;
    std::optional<float> name_width;
    std::optional<zss::Dimension> width;  // the style's width and height replace these
    std::optional<zss::Dimension> height;
    float row_height = 32;
    bool allow_add_remove = false;
  };

  PropertyGrid() = default;

  PropertyGrid properties(std::vector<Property> rows) && {
    props.properties = std::move(rows);
    return std::move(*this);
  }
  template <class Range>
  PropertyGrid suggestions(const Range& names) && {
    props.suggestions.clear();
    for (const auto& name : names) props.suggestions.emplace_back(name);
    return std::move(*this);
  }
  template <class F>
  PropertyGrid on_add(F f) && {
    props.on_add.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  PropertyGrid on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  PropertyGrid on_remove(F f) && {
    props.on_remove.emplace(std::move(f));
    return std::move(*this);
  }
  PropertyGrid name_width(float width) && {
    props.name_width = width;
    return std::move(*this);
  }
  PropertyGrid width(zss::Dimension width) && {
    props.width = width;
    return std::move(*this);
  }
  PropertyGrid height(zss::Dimension height) && {
    props.height = height;
    return std::move(*this);
  }
  PropertyGrid row_height(float height) && {
    props.row_height = height;
    return std::move(*this);
  }
  PropertyGrid allow_add_remove(bool allow) && {
    props.allow_add_remove = allow;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

}  // namespace lumbra2::widgets::data
