// The widget form's popup lists: Dropdown, Combobox and Multiselect.
// GCC 12 at -O2 warns that the form's optional builder "may be used
// uninitialized" when it is moved between calls; it never is.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/input/combobox.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/multiselect.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::input::Combobox;
using lumbra2::widgets::input::Dropdown;
using lumbra2::widgets::input::DropdownItem;
using lumbra2::widgets::input::Multiselect;

// Reads the single argument of an on/off method; the count is checked before the argument is read.
bool flag_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}
std::string text_of(const Args& a) {
  a.count(1);
  return a.text(0);
}

// An item is a text (value and label) or {"value", "label", "icon", "disabled"}.
std::vector<DropdownItem> items_at(const Args& a, std::size_t i) {
  // A reference into the arguments, so the list is read without copying it. The number of
  // arguments is left to the caller, because the Dropdown constructor allows none while items_of
  // demands one.
  const json& list = a.at(i);
  if (!list.is_array()) a.fail("the items must be a list");
  std::vector<DropdownItem> items;
  for (const json& item : list) {
    if (item.is_string()) {
      // A plain text is complete after this step and skips the object handling below.
      items.push_back(DropdownItem::simple(item.get<std::string>()));
      continue;
    }
    if (!item.is_object()) a.fail("an item is a text or {\"value\", \"label\", \"icon\", \"disabled\"}");
    // Fields that the object leaves out keep the defaults of DropdownItem. Nothing here copies
    // value into label or the other way round.
    DropdownItem d;
    for (const auto& [key, v] : item.items()) {
      // Name and type are tested together, so a known field of the wrong type falls through to the
      // last branch: {"disabled": 1} fails as a bad field just as a misspelt name does.
      if (key == "value" && v.is_string()) {
        d.value = v.get<std::string>();
      } else if (key == "label" && v.is_string()) {
        d.label = v.get<std::string>();
      } else if (key == "icon" && v.is_string()) {
        d.icon = v.get<std::string>();
      } else if (key == "disabled" && v.is_boolean()) {
        d.disabled = v.get<bool>();
      } else {
        a.fail("bad item field " + key);
      }
    }
    // Items are appended in list order and duplicates are kept, so positions in the result match
    // positions in the given list.
    items.push_back(std::move(d));
  }
  return items;
}
// The strict form of items_at, for calls where the list is required. An empty list is still
// accepted and gives no items.
std::vector<DropdownItem> items_of(const Args& a) {
  a.count(1);
  return items_at(a, 0);
}

// Order and repeats are kept as given. The indices are not compared with the number of items,
// which this function does not know.
std::vector<std::size_t> indices_of(const Args& a) {
  a.count(1);
  const json& list = a.at(0);
  if (!list.is_array()) a.fail("the indices must be a list");
  std::vector<std::size_t> out;
  for (const json& v : list) {
    // The test is on the JSON type, not only the value: parsed from text, 2 passes while -1 and
    // 2.0 are refused. The conversion to size_t below therefore never sees a negative number or a
    // fraction.
    if (!v.is_number_unsigned()) a.fail("an index is a whole number, got " + v.dump());
    out.push_back(v.get<std::size_t>());
  }
  return out;
}

const Registration<Dropdown> kDropdown =
    Registration<Dropdown>("Dropdown",
                           [](const Args& a) {
                             // Zero or one argument is allowed, so the size test below tells an
                             // empty Dropdown from one that starts with items. The items method
                             // can set the list later in either case.
                             a.count(0, 1);
                             // items_at is used rather than items_of because the count has been
                             // dealt with just above.
                             return a.size() == 0 ? Dropdown() : Dropdown::with_items(items_at(a, 0));
                           })
        .method("items", [](Dropdown w, const Args& a) { return std::move(w).items(items_of(a)); })
        .method("selected", [](Dropdown w, const Args& a) { return std::move(w).selected(text_of(a)); })
        .method("placeholder", [](Dropdown w, const Args& a) { return std::move(w).placeholder(text_of(a)); })
        .method("icon", [](Dropdown w, const Args& a) { return std::move(w).icon(text_of(a)); })
        .method("width",
                [](Dropdown w, const Args& a) {
                  a.count(1);
                  // a.dimension reads the width, whereas max_height below takes a plain number.
                  return std::move(w).width(a.dimension(0));
                })
        .method("max_height",
                [](Dropdown w, const Args& a) {
                  a.count(1);
                  return std::move(w).max_height(a.number(0));
                })
        .method("disabled", [](Dropdown w, const Args& a) { return std::move(w).disabled(flag_of(a)); })
        .method("on_change", [](Dropdown w, const Args& a) {
          // The callback already takes the string_view that on_change delivers, so it is passed on
          // directly, without an adapting lambda like those of the pickers.
          return std::move(w).on_change(a.callback<std::string_view>("on_change"));
        });

const Registration<Combobox> kCombobox =
    Registration<Combobox>("Combobox",
                           [](const Args& a) {
                             // Takes no arguments, unlike Dropdown: the items of a Combobox come
                             // from its items method alone.
                             a.count(0);
                             return Combobox();
                           })
        .method("items", [](Combobox w, const Args& a) { return std::move(w).items(items_of(a)); })
        .method("text", [](Combobox w, const Args& a) { return std::move(w).text(text_of(a)); })
        .method("placeholder", [](Combobox w, const Args& a) { return std::move(w).placeholder(text_of(a)); })
        .method("width",
                [](Combobox w, const Args& a) {
                  a.count(1);
                  return std::move(w).width(a.dimension(0));
                })
        .method("on_change", [](Combobox w, const Args& a) {
          // Uses the same callback type as Dropdown, so a change is reported through the same
          // string_view form.
          return std::move(w).on_change(a.callback<std::string_view>("on_change"));
        });

// The item list is a required constructor argument and no items method is registered, so the list
// is fixed when the node is built. The selected method then refers to the items by index, not by
// value.
const Registration<Multiselect> kMultiselect =
    Registration<Multiselect>("Multiselect", [](const Args& a) { return Multiselect(items_of(a)); })
        .method("selected", [](Multiselect w, const Args& a) { return std::move(w).selected(indices_of(a)); })
        .method("placeholder", [](Multiselect w, const Args& a) { return std::move(w).placeholder(text_of(a)); })
        .method("width",
                [](Multiselect w, const Args& a) {
                  a.count(1);
                  return std::move(w).width(a.dimension(0));
                })
        .method("searchable", [](Multiselect w, const Args& a) { return std::move(w).searchable(flag_of(a)); })
        .method("max_visible_chips",
                [](Multiselect w, const Args& a) {
                  a.count(1);
                  const json& v = a.at(0);
                  // Reads the raw JSON value instead of using a.number, so that a fraction or a
                  // negative count is refused before the conversion to size_t.
                  if (!v.is_number_unsigned()) a.fail("a count is a whole number, got " + v.dump());
                  return std::move(w).max_visible_chips(v.get<std::size_t>());
                })
        .method("on_change", [](Multiselect w, const Args& a) {
          // The argument is the whole list of indices, taken by const reference, where Dropdown
          // and Combobox report one text.
          return std::move(w).on_change(a.callback<const std::vector<std::size_t>&>("on_change"));
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
