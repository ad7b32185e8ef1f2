/*
 * Turns an element tree into the text lines of a dump and finds elements in it by selector.
 * Dumping and finding share visit, a parent-first walk that skips whatever lies under a closed
 * overlay, so both see the same elements in the same order. For each element, content_of picks a
 * function by the element's exact type; its words are merged with the state words for the dump,
 * and its own text is what matches compares. Between calls nothing is kept but that lookup table,
 * built on first use and constant afterwards.
 */
#include "shell_ui.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "inspect.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/buttons/tool_button.hpp"
#include "lumbra2/widgets/data/list_view.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"
#include "lumbra2/widgets/feedback/tooltip.hpp"
#include "lumbra2/widgets/input/checkbox.hpp"
#include "lumbra2/widgets/input/combobox.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/text_field.hpp"
#include "lumbra2/widgets/navigation/breadcrumb.hpp"
#include "lumbra2/widgets/overlay/dialog.hpp"
#include "lumbra2/widgets/overlay/floating_window.hpp"
#include "lumbra2/widgets/overlay/menu.hpp"
#include "lumbra2/widgets/overlay/overlay_element.hpp"
#include "lumbra2/widgets/visual/chip.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "lumbra2/widgets/visual/image.hpp"
#include "state_words.hpp"

namespace dravik_quorin_inspect {

namespace {

namespace w = lumbra2::widgets;
using lumbra2::core::ElementId;
using lumbra2::widget::Element;
using lumbra2::widget::ElementTree;
using lumbra2_inspect::arg_form;

// What an element is made of, as words: texts, labels, glyphs, entries. The
// own text is what a selector's `[TEXT]` compares.
struct Content {
  // Each is a finished `key=value` word, its value already in printed form.
  std::vector<std::string> words;
  // The raw text, not passed through arg_form. Without a value the element can't be picked by
  // `[TEXT]`, since an empty optional never equals a given text.
  std::optional<std::string> own;
};

// The printed word and the own text come from the same string, so what the dump shows and what a
// selector compares differ only by arg_form.
Content own_word(std::string_view key, const std::string& text) {
  return {{std::string(key) + "=" + arg_form(text)}, text};
}

std::string glyph_word(std::string_view glyph) { return "glyph=" + (glyph.empty() ? "-" : code_point(glyph)); }

// `["A",-"B",|]`: `-` before a disabled entry, `|` for a separator.
struct ListEntry {
  // A view, not a copy: the string behind it has to live until entries_word has written it out.
  std::string_view label;
  bool disabled = false;
  bool separator = false;
};
std::string entries_word(std::string_view key, const std::vector<ListEntry>& entries) {
  std::string out = std::string(key) + "=[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ",";
    // Tested before the label and the disabled mark: a separator prints neither, but still takes
    // its comma.
    if (entries[i].separator) {
      out += "|";
      continue;
    }
    if (entries[i].disabled) out += "-";
    out += arg_form(entries[i].label);
  }
  return out + "]";
}
std::string items_word(const std::vector<w::input::DropdownItem>& items) {
  std::vector<ListEntry> entries;
  for (const auto& item : items) entries.push_back({item.label, item.disabled});
  return entries_word("items", entries);
}

Content text_content(const lumbra2::widget::TextElement& t) { return own_word("text", t.text); }
Content icon_content(const w::visual::IconElement& i) { return {{glyph_word(i.glyph)}, std::nullopt}; }
Content tool_button_content(const w::buttons::ToolButtonElement& b) { return {{glyph_word(b.props().icon)}, std::nullopt}; }
Content button_content(const w::buttons::ButtonElement& b) { return own_word("label", b.props().label); }
Content text_field_content(const w::input::TextFieldElement& f) {
  return {{"placeholder=" + arg_form(f.placeholder)}, std::nullopt};
}
Content image_content(const w::visual::ImageElement& i) {
  return {{"key=" + arg_form(lumbra2::gpu::source_key(i.props.source))}, std::nullopt};
}
Content tooltip_content(const w::feedback::TooltipElement& t) { return own_word("text", t.text()); }
Content breadcrumb_content(const w::navigation::BreadcrumbElement& b) {
  std::vector<ListEntry> entries;
  for (const auto& item : b.props().items) entries.push_back({item.label});
  return {{entries_word("items", entries)}, std::nullopt};
}
// The placeholder is listed only while no label is selected; a combobox lists its own always.
Content dropdown_content(const w::input::DropdownElement& d) {
  Content c{{items_word(d.items())}, std::nullopt};
  if (!d.get_selected_label()) c.words.push_back("placeholder=" + arg_form(d.placeholder()));
  return c;
}
Content combobox_content(const w::input::ComboboxElement& c) {
  return {{items_word(c.items()), "placeholder=" + arg_form(c.placeholder())}, std::nullopt};
}
Content popup_menu_content(const w::overlay::PopupMenuElement& m) {
  std::vector<ListEntry> entries;
  for (const auto& item : m.items()) entries.push_back({item.label, item.disabled, item.separator});
  return {{entries_word("items", entries)}, std::nullopt};
}
// The label is the own text; the glyph is only shown, so a chip can't be selected by its icon.
Content chip_content(const w::visual::ChipElement& c) {
  Content content = own_word("label", c.props.label);
  if (c.props.icon) content.words.push_back(glyph_word(*c.props.icon));
  return content;
}
Content segmented_button_content(const w::buttons::SegmentedButtonElement& s) {
  std::vector<ListEntry> entries;
  for (const auto& segment : s.segments()) entries.push_back({segment.label});
  return {{entries_word("segments", entries)}, std::nullopt};
}
// A checkbox without a label has no own text, so a selector with `[TEXT]` passes it over.
Content checkbox_content(const w::input::CheckboxElement& c) {
  return c.label() ? own_word("label", *c.label()) : Content{};
}
// The title is a word but not the own text: `[TEXT]` doesn't find a window by its title. A closed
// window gives no words at all.
Content floating_window_content(const w::overlay::FloatingWindowElement& f) {
  return f.is_open() ? Content{{"title=" + arg_form(f.title())}, std::nullopt} : Content{};
}
Content dialog_content(const w::overlay::DialogElement& d) {
  if (!d.is_open()) return {};
  return {{"title=" + arg_form(d.title()), "message=" + arg_form(d.message())}, std::nullopt};
}
Content table_view_content(const w::data::table_view::TableViewElement& t) {
  std::vector<ListEntry> titles;
  for (const auto& column : t.columns) titles.push_back({column.props.title});
  // The count of all rows, not just of the visible ones that row_lines prints.
  return {{entries_word("columns", titles), "rows=" + std::to_string(t.row_count())}, std::nullopt};
}

using ContentOf = Content (*)(const Element&);
// Makes one table entry. F is a template argument, so the lambda captures nothing and converts to
// a plain function pointer. The static_cast holds because an entry is reached only through the
// typeid of E itself.
template <class E, auto F>
std::pair<const std::type_index, ContentOf> content_of_type() {
  return {typeid(E), [](const Element& e) { return F(static_cast<const E&>(e)); }};
}

// Every type here is final.
Content content_of(const Element& e) {
  static const std::unordered_map<std::type_index, ContentOf> table{
      content_of_type<lumbra2::widget::TextElement, text_content>(),
      content_of_type<w::visual::IconElement, icon_content>(),
      content_of_type<w::buttons::ToolButtonElement, tool_button_content>(),
      content_of_type<w::buttons::ButtonElement, button_content>(),
      content_of_type<w::input::TextFieldElement, text_field_content>(),
      content_of_type<w::visual::ImageElement, image_content>(),
      content_of_type<w::feedback::TooltipElement, tooltip_content>(),
      content_of_type<w::navigation::BreadcrumbElement, breadcrumb_content>(),
      content_of_type<w::input::DropdownElement, dropdown_content>(),
      content_of_type<w::input::ComboboxElement, combobox_content>(),
      content_of_type<w::overlay::PopupMenuElement, popup_menu_content>(),
      content_of_type<w::visual::ChipElement, chip_content>(),
      content_of_type<w::buttons::SegmentedButtonElement, segmented_button_content>(),
      content_of_type<w::input::CheckboxElement, checkbox_content>(),
      content_of_type<w::overlay::FloatingWindowElement, floating_window_content>(),
      content_of_type<w::overlay::DialogElement, dialog_content>(),
      content_of_type<w::data::table_view::TableViewElement, table_view_content>(),
  };
  // typeid of a reference to a polymorphic object gives its dynamic type, and only an exact match
  // counts. A type without an entry gets empty content, so its line shows just the state words.
  const auto it = table.find(typeid(e));
  return it == table.end() ? Content{} : it->second(e);
}

// The state words, then the content words the state does not already show.
std::string words_of(const Element& e) {
  std::string words = lumbra2_inspect::state_words(e);
  // The added spaces make the search compare whole words: with `rows=12` in the state, a content
  // word `rows=1` is not taken as shown. The string is fixed before the loop, so content words are
  // checked against the state and not against each other.
  const std::string shown = " " + words + " ";
  for (const std::string& word : content_of(e).words) {
    if (shown.find(" " + word + " ") != std::string::npos) continue;
    words += (words.empty() ? "" : " ") + word;
  }
  return words;
}

// `|`, then per cell a space, its text and ` |`.
std::string row_line(const std::vector<std::string>& cells) {
  // Cells `a` and `b` give `| a | b |`, no cells give `|`. The text goes in as it is, neither
  // quoted nor escaped.
  std::string line = "|";
  for (const std::string& cell : cells) line += " " + cell + " |";
  return line;
}

// The rows a table shows now, [first, last).
std::pair<std::size_t, std::size_t> visible_rows(const w::data::table_view::TableViewElement& t) {
  const std::size_t n = t.row_count();
  // No rows gives an empty range, and also keeps the division by n below from dividing by zero.
  if (!t.rows_usable() || n == 0) return {0, 0};
  float h = t.row_height;
  // With rows of differing heights this is the mean height, so the range found from it is an
  // estimate in that case.
  if (t.component_mode && t.content_height > 0 && !t.row_bounds.empty()) h = t.content_height / static_cast<float>(n);
  const float body = t.bounds().height - t.header_height;
  // Written as a negation so that a NaN height is refused as well; h is a divisor below.
  if (!(h > 0) || !(body > 0)) return {0, 0};
  using w::data::table_view::to_row;
  // With rows 20 high, a body of 100 and scroll_y 30, first is floor(1.5) = 1 and last is
  // floor(6.5) + 1 = 7: rows 1 to 6, the partly shown ones at both ends included. Both are capped
  // at n.
  const std::size_t first = std::min(n, to_row(std::floor(t.scroll_y / h)));
  const std::size_t last = std::min(n, to_row(std::floor((body + t.scroll_y) / h)) + 1);
  // Keeps the range from running backwards, so last is at least first.
  return {first, std::max(first, last)};
}

// The lines under an element that draws its rows itself: a table's visible
// rows, a list's visible items (a list whose items are widgets shows them
// as its children instead).
std::vector<std::string> row_lines(const Element& e) {
  std::vector<std::string> lines;
  if (const auto* t = dynamic_cast<const w::data::table_view::TableViewElement*>(&e)) {
    const auto [first, last] = visible_rows(*t);
    for (std::size_t r = first; r < last; ++r) {
      std::vector<std::string> cells;
      for (std::size_t c = 0; c < t->columns.size(); ++c) cells.push_back(t->cell_text(r, c));
      lines.push_back(row_line(cells));
    }
  } else if (const auto* l = dynamic_cast<const w::data::ListViewElement*>(&e); l && !l->has_item_widget) {
    const auto band = l->row_band();
    for (std::size_t i = band.first; i < band.last; ++i) {
      const w::data::ListItem* item = l->lookup(i);
      // An index in the band may have no item to look up; it gets no line.
      if (!item) continue;
      // Optional fields are left out rather than printed empty, so a title with only a trailing
      // text looks the same as one with only a secondary text.
      std::vector<std::string> fields{item->title};
      if (item->secondary) fields.push_back(*item->secondary);
      if (item->trailing) fields.push_back(*item->trailing);
      lines.push_back(row_line(fields));
    }
  }
  return lines;
}

// Classes `a` and `b` give `.a.b`. The `-` for none keeps the second column filled, so the words
// after it stay in place.
std::string classes_of(const Element& e) {
  std::string out;
  for (const std::string& c : e.get_classes()) out += "." + c;
  return out.empty() ? "-" : out;
}

// An element that is no overlay counts as not closed, so its children are visited.
bool closed_overlay(const Element& e) {
  const auto* overlay = dynamic_cast<const w::overlay::OverlayElement*>(&e);
  return overlay && !overlay->is_open();
}

// Visits the elements in dump order with their depth; a closed overlay's
// children are not visited.
void visit(const ElementTree& tree, ElementId id, std::size_t depth,
           const std::function<void(ElementId, const Element&, std::size_t)>& f) {
  const auto* node = tree.storage.get(id);
  // An id with no node, the starting one or a child's, ends that branch silently.
  if (!node) return;
  f(id, *node->element, depth);
  // Comes after the call to f: the closed overlay itself is still dumped and can be found, only
  // its children are left out.
  if (closed_overlay(*node->element)) return;
  for (ElementId child : node->children()) visit(tree, child, depth + 1, f);
}

void tree_lines(const ElementTree& tree, ElementId top, bool rects, std::vector<std::string>& lines) {
  visit(tree, top, 0, [&](ElementId, const Element& e, std::size_t depth) {
    // Depth counts from `top`, so a dump of a subtree starts at the margin wherever the subtree
    // hangs.
    const std::string indent(depth * 2, ' ');
    std::string line = indent + std::string(e.element_type_name()) + " " + classes_of(e);
    if (rects) line += " " + arg_form(e.bounds());
    if (std::string words = words_of(e); !words.empty()) line += " " + words;
    lines.push_back(std::move(line));
    // Drawn rows are indented like children, one level below their element, and come before any
    // real children, which visit reaches afterwards.
    for (std::string& row : row_lines(e)) lines.push_back(indent + "  " + row);
  });
}

// One matching class among several is enough; a type name has to match in full.
bool matches(const Selector& selector, const Element& e) {
  if (selector.by_class) {
    const auto& classes = e.get_classes();
    if (std::find(classes.begin(), classes.end(), selector.name) == classes.end()) return false;
  } else if (e.element_type_name() != selector.name) {
    return false;
  }
  // Without a text in the selector the content isn't worked out at all. With one, the comparison
  // is against the raw own text, so the selector's text is written without the dump's quoting.
  return !selector.text || content_of(e).own == selector.text;
}

}  // namespace

std::optional<Selector> parse_selector(std::string_view word) {
  Selector s;
  // The first `[` opens the text and a `]` at the very end closes it, so `T[a[b]]` gives the name
  // `T` and the text `a[b]`.
  if (const std::size_t open = word.find('['); open != std::string_view::npos) {
    if (!word.ends_with(']')) return std::nullopt;
    // `T[]` gives an empty text, which matches only elements whose own text is empty; that differs
    // from `T`, where no text is asked for.
    s.text = std::string(word.substr(open + 1, word.size() - open - 2));
    word = word.substr(0, open);
  }
  s.by_class = word.starts_with('.');
  s.name = std::string(word.substr(s.by_class ? 1 : 0));
  // Refuses `.`, `[x]` and the empty word, which name neither a class nor a type.
  if (s.name.empty()) return std::nullopt;
  return s;
}

std::vector<std::string> dump_lines(const lumbra2::app::handler::AppHandler& handler, bool rects) {
  std::vector<std::string> lines;
  const auto& window = handler.main_window;
  std::string head = "window ";
  if (window) {
    const double scale = window->scale_factor();
    const auto size = window->size();
    // Divided by the scale and cut to a whole number: a width of 1001 at scale 1.5 prints as 667.
    head += std::to_string(static_cast<long>(size.width / scale)) + "x" +
            std::to_string(static_cast<long>(size.height / scale)) +
            " fullscreen=" + (window->is_fullscreen() ? "true" : "false");
  } else {
    head += "none";
  }
  lines.push_back(std::move(head));
  // Without a root the window line is the whole dump.
  if (handler.root) tree_lines(handler.tree, *handler.root, rects, lines);
  return lines;
}

// No window line here: the first line is the element's own.
std::vector<std::string> dump_lines(const lumbra2::app::handler::AppHandler& handler, ElementId element, bool rects) {
  std::vector<std::string> lines;
  tree_lines(handler.tree, element, rects, lines);
  return lines;
}

std::optional<ElementId> find_element(const lumbra2::app::handler::AppHandler& handler, const Selector& selector,
                                      long n) {
  // Counting starts at 1 or -1, so 0 names no element.
  if (!handler.root || n == 0) return std::nullopt;
  // All matches are collected first, because a negative n needs their count.
  std::vector<ElementId> found;
  visit(handler.tree, *handler.root, 0, [&](ElementId id, const Element& e, std::size_t) {
    if (matches(selector, e)) found.push_back(id);
  });
  const std::size_t count = found.size();
  const std::size_t want = n > 0 ? static_cast<std::size_t>(n) : static_cast<std::size_t>(-n);
  // Guards both subscripts below: want is now between 1 and count.
  if (want > count) return std::nullopt;
  // With five matches, 2 gives found[1], the second, and -2 gives found[3], the last but one.
  return n > 0 ? found[want - 1] : found[count - want];
}

std::optional<ElementId> find_of_type(const ElementTree& tree, ElementId element, std::string_view type) {
  std::optional<ElementId> found;
  visit(tree, element, 0, [&](ElementId id, const Element& e, std::size_t) {
    // visit can't be stopped early, so the first hit is kept and later ones are ignored. Nothing
    // under a closed overlay is searched.
    if (!found && e.element_type_name() == type) found = id;
  });
  return found;
}

}  // namespace dravik_quorin_inspect
