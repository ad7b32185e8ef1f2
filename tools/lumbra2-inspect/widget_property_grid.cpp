// The widget form's property grid: PropertyGrid with its rows given as
// [NAME, VALUE] pairs, VALUE a text, a number, a boolean,
// {"color": [R, G, B, A]} (plain fractions) or {"choice": [...],
// "selected": I}, and its callback lines.
// GCC 12 at -O2 warns that the form's optional builder "may be used
// uninitialized" when it is moved between calls; it never is.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/data/property_grid.hpp"
#include "support/debug_text.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::data::Property;
using lumbra2::widgets::data::PropertyGrid;
using lumbra2::widgets::data::PropertyValue;

// Picks the kind of property from the JSON type alone, so the text "3" and the number 3 give
// different properties. Objects are told apart by their keys.
PropertyValue read_value(const Args& a, const json& v) {
  if (v.is_string()) return PropertyValue::text(v.get<std::string>());
  if (v.is_boolean()) return PropertyValue::boolean(v.get<bool>());
  // Whole numbers and fractions both become a double, so 3 and 3.0 give the same property value.
  if (v.is_number()) return PropertyValue::number(v.get<double>());
  // The size test makes the match exact: a color object with an extra key is not accepted here and
  // ends at the unknown-value failure. The contains test must precede the lookup, since operator[]
  // on a const object needs the key to exist.
  if (v.is_object() && v.size() == 1 && v.contains("color")) {
    const json& c = v["color"];
    // The checks run from left to right, and the length test is what permits the fixed indices 0
    // to 3 below.
    if (!c.is_array() || c.size() != 4 || !std::all_of(c.begin(), c.end(), [](const json& x) { return x.is_number(); })) {
      a.fail("color: expected [R, G, B, A], got " + c.dump());
    }
    // The components are passed on as given, without scaling or clamping: [1, 0, 0, 0.5] stays 1,
    // 0, 0 and 0.5.
    return PropertyValue::color({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()});
  }
  // Both keys are required and no others are allowed, so a choice without its selected index is
  // refused as an unknown value.
  if (v.is_object() && v.size() == 2 && v.contains("choice") && v.contains("selected")) {
    const json& options = v["choice"];
    const json& selected = v["selected"];
    // An empty list passes, because all_of is true when there is nothing to test.
    if (!options.is_array() || !std::all_of(options.begin(), options.end(), [](const json& x) { return x.is_string(); })) {
      a.fail("choice: expected a list of texts, got " + options.dump());
    }
    // Refuses negative numbers and fractions. The index is not compared with the length of the
    // options here.
    if (!selected.is_number_unsigned()) a.fail("selected: expected a whole number, got " + selected.dump());
    return PropertyValue::choice(options.get<std::vector<std::string>>(), selected.get<std::size_t>());
  }
  // Ends the function without a return value, so this relies on a.fail not returning. The earlier
  // checks rely on it too, as the code after them uses the values they tested.
  a.fail("unknown value " + v.dump());
}

// Rows keep the order of the list, and repeated names are not merged. An empty list gives a grid
// without rows.
std::vector<Property> read_rows(const Args& a) {
  a.count(1);
  const json& list = a.at(0);
  if (!list.is_array()) a.fail("expected a list of [NAME, VALUE]");
  std::vector<Property> rows;
  for (const json& row : list) {
    // The array and length tests come first so that row[0] and row[1] exist. The name must be a
    // text; the value is left to read_value, which reports its own failures.
    if (!row.is_array() || row.size() != 2 || !row[0].is_string()) a.fail("a row must be [NAME, VALUE], got " + row.dump());
    rows.push_back({row[0].get<std::string>(), read_value(a, row[1])});
  }
  return rows;
}

// Builds the fixed start of a callback line, for example "grid: on_add" for a node named grid. It
// also checks that the callback method was given no arguments.
std::string head(const Args& a, std::string_view method) {
  a.count(0);
  return a.node_name() + ": " + std::string(method);
}

const Registration<PropertyGrid> kPropertyGrid =
    Registration<PropertyGrid>("PropertyGrid",
                               [](const Args& a) {
                                 a.count(0);
                                 return PropertyGrid();
                               })
        .method("properties", [](PropertyGrid w, const Args& a) { return std::move(w).properties(read_rows(a)); })
        .method("suggestions",
                [](PropertyGrid w, const Args& a) {
                  a.count(1);
                  const json& list = a.at(0);
                  // Checks the elements before the conversion below, so that a wrong element gives
                  // this message and not an exception from the JSON library.
                  if (!list.is_array() || !std::all_of(list.begin(), list.end(), [](const json& x) { return x.is_string(); })) {
                    a.fail("expected a list of texts");
                  }
                  return std::move(w).suggestions(list.get<std::vector<std::string>>());
                })
        .method("name_width",
                [](PropertyGrid w, const Args& a) {
                  a.count(1);
                  return std::move(w).name_width(a.number(0));
                })
        .method("width",
                [](PropertyGrid w, const Args& a) {
                  a.count(1);
                  // Width and height are read as dimensions, while name_width and row_height are
                  // plain numbers.
                  return std::move(w).width(a.dimension(0));
                })
        .method("height",
                [](PropertyGrid w, const Args& a) {
                  a.count(1);
                  return std::move(w).height(a.dimension(0));
                })
        .method("row_height",
                [](PropertyGrid w, const Args& a) {
                  a.count(1);
                  return std::move(w).row_height(a.number(0));
                })
        .method("allow_add_remove",
                [](PropertyGrid w, const Args& a) {
                  a.count(1);
                  return std::move(w).allow_add_remove(a.boolean(0));
                })
        .method("on_add",
                [](PropertyGrid w, const Args& a) {
                  // The start of the line is built now and captured by value, so the lambda does
                  // not need Args when a row is added later.
                  return std::move(w).on_add([line = head(a, "on_add")](std::string_view name, PropertyValue v) {
                    // An added row is reported by name and value, without an index. The name goes
                    // through debug_quote, which separates it from the value after it.
                    session().say(line + " " + support::debug_quote(name) + " " + property_value_form(v));
                  });
                })
        .method("on_change",
                [](PropertyGrid w, const Args& a) {
                  return std::move(w).on_change([line = head(a, "on_change")](std::size_t i, PropertyValue v) {
                    // A change is reported by index and new value: for row 2 of a node named grid
                    // the line starts "grid: on_change 2". The name is not part of it.
                    session().say(line + " " + std::to_string(i) + " " + property_value_form(v));
                  });
                })
        .method("on_remove", [](PropertyGrid w, const Args& a) {
          return std::move(w).on_remove([line = head(a, "on_remove")](std::size_t i, std::string_view name) {
            // A removal gives the index first and then the name, with no value.
            session().say(line + " " + std::to_string(i) + " " + support::debug_quote(name));
          });
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
