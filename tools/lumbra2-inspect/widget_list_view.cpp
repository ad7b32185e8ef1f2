// The widget form's list view: ListView with held or virtual items (whose
// provider logs each call) and caller-built rows from a node template.
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/data/list_view.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using namespace lumbra2::widgets::data;

// The names are matched exactly, so "single" is refused.
constexpr std::pair<std::string_view, ListSelectionMode> kModes[] = {
    {"None", ListSelectionMode::None}, {"Single", ListSelectionMode::Single}, {"Multiple", ListSelectionMode::Multiple}};

// A text makes an item with only a title. An object needs a title, and every other key must be one
// of the known fields, so misspellings are reported.
ListItem item_of(const Args& a, const json& v) {
  if (v.is_string()) return ListItem(v.get<std::string>());
  if (!v.is_object() || !v.contains("title") || !v["title"].is_string()) {
    a.fail("an item is a title or {\"title\", \"secondary\", \"icon\", \"trailing\", \"disabled\"}");
  }
  ListItem item(v["title"].get<std::string>());
  for (const auto& [key, value] : v.items()) {
    // Already used to construct the item.
    if (key == "title") continue;
    if (key == "disabled") {
      if (!value.is_boolean()) a.fail("disabled takes true or false");
      item.disabled = value.get<bool>();
      continue;
    }
    // Picks the member that the key fills, so the three optional texts share one check and one
    // assignment; null marks an unknown key.
    std::optional<std::string>* field = key == "secondary" ? &item.secondary
                                        : key == "icon"    ? &item.icon
                                        : key == "trailing" ? &item.trailing
                                                            : nullptr;
    if (!field) a.fail("unknown item field " + key);
    if (!value.is_string()) a.fail(key + " takes a text");
    *field = value.get<std::string>();
  }
  return item;
}

// [ITEMS] or [{"virtual": N, "prefix": P}]: the provider logs "NAME:
// provider I" and answers the title PI.
ListView list_of(const Args& a) {
  a.count(1);
  const json& v = a.at(0);
  if (v.is_object()) {
    // With "virtual" present, a second member can only be "prefix", which also refuses a misspelt
    // key such as {"virtual": 5, "prfix": "a"}.
    if (!v.contains("virtual") || !v["virtual"].is_number_unsigned() || v.size() > 2 ||
        (v.size() == 2 && (!v.contains("prefix") || !v["prefix"].is_string()))) {
      a.fail("a virtual source is {\"virtual\": N, \"prefix\": P}");
    }
    const std::string prefix = v.contains("prefix") ? v["prefix"].get<std::string>() : "";
    // The closure owns copies of the prefix and the name, because it runs after the Args is gone.
    // With prefix "Item " and a node named list, index 3 logs "list: provider 3" and answers "Item
    // 3".
    return ListView::virtual_new(v["virtual"].get<std::size_t>(),
                                 [prefix, name = a.node_name()](std::size_t i) {
                                   session().say(name + ": provider " + std::to_string(i));
                                   return ListItem(prefix + std::to_string(i));
                                 });
  }
  if (!v.is_array()) a.fail("needs a list of items or {\"virtual\": N, \"prefix\": P}");
  std::vector<ListItem> items;
  for (const json& entry : v) items.push_back(item_of(a, entry));
  return ListView(std::move(items));
}

// A number of pixels, "50%" or "auto".
std::optional<lumbra2::zss::Dimension> size_of(const Args& a) {
  a.count(1);
  // No value stands for "auto". The type is tested first because text() throws on a number;
  // everything else is left to dimension(), which also reports bad input.
  if (a.at(0).is_string() && a.text(0) == "auto") return std::nullopt;
  return a.dimension(0);
}

std::size_t count_of(const Args& a) {
  a.count(1);
  // Refuses -1 and 2.5, which reading through number() and casting would not.
  if (!a.at(0).is_number_unsigned()) a.fail("needs a whole number");
  return a.at(0).get<std::size_t>();
}

// The template with {index}, {title}, {selected} and {hovered} replaced in
// every text.
json filled(const json& node, std::size_t index, const ListItem& item, bool selected, bool hovered) {
  // Works on copies and leaves the template as it was, ready for the next row. With index 2 and
  // title Ann, "{index}: {title}" becomes "2: Ann".
  if (node.is_string()) {
    std::string text = node.get<std::string>();
    const std::array<std::pair<std::string_view, std::string>, 4> marks{
        {{"{index}", std::to_string(index)},
         {"{title}", item.title},
         {"{selected}", selected ? "true" : "false"},
         {"{hovered}", hovered ? "true" : "false"}}};
    for (const auto& [mark, value] : marks) {
      // The search resumes behind the inserted value; starting again at the same place would never
      // end for a title that itself contains {title}.
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
      }
    }
    return text;
  }
  if (node.is_array()) {
    json out = json::array();
    for (const json& v : node) out.push_back(filled(v, index, item, selected, hovered));
    return out;
  }
  if (node.is_object()) {
    json out = json::object();
    // Only values are filled, keys stay as written. The node's "name" is a value too, so
    // "row{index}" gives each row its own element name.
    for (const auto& [key, v] : node.items()) out[key] = filled(v, index, item, selected, hovered);
    return out;
  }
  // Numbers, booleans and null hold no marks and are copied. A filled {selected} is therefore a
  // text, not a JSON boolean.
  return node;
}

// list_of reads `new`; the calls then change the builder in the order the node lists them.
const Registration<ListView> kListView =
    Registration<ListView>("ListView", list_of)
        .method("item_height",
                [](ListView w, const Args& a) {
                  a.count(1);
                  return std::move(w).item_height(a.number(0));
                })
        .method("overscan", [](ListView w, const Args& a) { return std::move(w).overscan(count_of(a)); })
        .method("index_offset", [](ListView w, const Args& a) { return std::move(w).index_offset(count_of(a)); })
        .method("width", [](ListView w, const Args& a) { return std::move(w).width(size_of(a)); })
        .method("height", [](ListView w, const Args& a) { return std::move(w).height(size_of(a)); })
        .method("selection_mode",
                [](ListView w, const Args& a) {
                  a.count(1);
                  return std::move(w).selection_mode(a.enumerator<ListSelectionMode>(0, kModes));
                })
        .method("selected_signal",
                [](ListView w, const Args& a) {
                  a.count(1);
                  // The signal is looked up by name, so other widgets naming it share the same
                  // selection; a new one starts at 0.
                  return std::move(w).selected_signal(a.signal(0));
                })
        .method("selected",
                [](ListView w, const Args& a) {
                  a.count(1);
                  if (!a.at(0).is_array()) a.fail("needs a list of indices");
                  std::vector<std::size_t> indices;
                  // Each index is checked by itself, and the list is passed on in its given order,
                  // duplicates included.
                  for (const json& i : a.at(0)) {
                    if (!i.is_number_unsigned()) a.fail("needs a list of indices");
                    indices.push_back(i.get<std::size_t>());
                  }
                  return std::move(w).selected(std::move(indices));
                })
        .method("class_",
                [](ListView w, const Args& a) {
                  a.count(1);
                  return std::move(w).class_(a.text(0));
                })
        .method("on_select",
                [](ListView w, const Args& a) { return std::move(w).on_select(a.callback<std::size_t>("on_select")); })
        .method("on_reach_top",
                [](ListView w, const Args& a) {
                  a.count(1);
                  // The argument here is a number, so callback(), which expects a signal object,
                  // does not fit. The log line is built once and owned by the closure.
                  return std::move(w).on_reach_top(a.number(0), [line = a.node_name() + ": on_reach_top"] {
                    session().say(line);
                  });
                })
        .method("item_widget", [](ListView w, const Args& a) {
          a.count(1);
          // Rows are built long after this call, so the template is copied out of the node; the
          // shared pointer lets copies of the closure use one template.
          auto node = std::make_shared<const json>(a.at(0));
          // Makes one sample row while the tree is checked, with index 0 and an empty title, so
          // that a faulty template fails at reading and not when the first row is built.
          if (session().checking) (void)make(filled(*node, 0, ListItem(""), false, false), a.sink());
          // Every call fills the template afresh and makes a new widget from it. The sink is
          // captured by value, since the Args only refers to it.
          return std::move(w).item_widget(
              [node, sink = a.sink()](std::size_t i, const ListItem& item, bool selected, bool hovered) {
                return std::unique_ptr<lumbra2::widget::Widget>(
                    std::make_unique<NodeWidget>(make(filled(*node, i, item, selected, hovered), sink)));
              });
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
