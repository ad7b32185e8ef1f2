// zss parse|selector|match|resolve: sheets, selectors, matching and var()
// resolution. Reached through the zss group (zss.cpp forwards these four).
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/zss/matching.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/parser/rule.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {

namespace {

using namespace lumbra2;

// Prints parsed style sheets and selectors, tests a selector against a tree of elements, and
// resolves a value against a sheet's variables. zss_sheet_main chooses the handler and returns
// nullopt for other words. Parse and resolve read a sheet through parse_sheet and return 1 if it
// gave warnings; match reads an indented tree into IndentTree, which answers the matcher's
// questions about classes, types, parents and siblings. Output that comes from unordered data is
// sorted, so equal input gives equal text.
std::string specificity_form(const zss::Specificity& s) {
  return std::to_string(s.ids) + "," + std::to_string(s.classes) + "," + std::to_string(s.types);
}

// `  name Value` lines sorted by name, with `indent` before each.
void print_declarations(const zss::Declarations& d, std::string_view indent) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : d) lines.push_back(std::string(indent) + name + " " + value_form(value));
  // Whole lines are sorted; with the same indent on each, the name decides first.
  std::sort(lines.begin(), lines.end());
  for (const auto& l : lines) out(l);
}

void print_warnings(const std::vector<zss::ParseWarning>& warnings) {
  for (const auto& w : warnings) out("warning " + std::to_string(w.line) + " " + w.message);
}

struct Parsed {
  zss::StyleSheet sheet;
  std::vector<zss::ParseWarning> warnings;
};

Parsed parse_sheet(const std::string& text) {
  zss::parser::ZssParser parser(text);
  auto parsed = parser.parse();
  // A sheet that fails as a whole becomes an empty sheet with one warning carrying the error and
  // its line. Callers thus handle one shape, and the non-empty warnings make them return 1.
  if (!parsed) return {{}, {zss::ParseWarning::from_error(parsed.error(), parsed.error().line)}};
  return {std::move(parsed->first), std::move(parsed->second)};
}

int parse(std::span<const std::string_view> args) {
  if (!args.empty()) return usage_error("zss");
  Parsed p = parse_sheet(read_stdin());
  // Rules keep the sheet's own order and are numbered from 0, unlike variables and keyframes,
  // which are sorted by name below.
  for (std::size_t i = 0; i < p.sheet.rules.size(); ++i) {
    const zss::StyleRule& r = p.sheet.rules[i];
    out("rule " + std::to_string(i) + " " + support::debug_quote(r.selector_text) + " " + r.selector.to_string() +
        " " + specificity_form(r.selector.specificity()));
    print_declarations(r.declarations, "  ");
  }
  // The map sorts by name and holds views and pointers into p.sheet, so the sheet must not be
  // changed or moved until the printing is done.
  std::map<std::string_view, const zss::StyleValue*> vars;
  for (const auto& [name, value] : p.sheet.variables) vars[name] = &value;
  for (const auto& [name, value] : vars) out("var " + std::string(name) + " " + value_form(*value));
  std::map<std::string_view, const zss::KeyframesDefinition*> frames;
  for (const auto& [name, k] : p.sheet.keyframes) frames[name] = &k;
  for (const auto& [name, k] : frames) {
    out("keyframes " + std::string(name));
    for (const auto& step : k->steps) {
      out("  step " + f32(step.offset));
      print_declarations(step.properties, "    ");
    }
  }
  print_warnings(p.warnings);
  return p.warnings.empty() ? 0 : 1;
}

// A rule's selector from TEXT; an error is printed.
std::optional<zss::Selector> read_selector(std::string_view text) {
  zss::parser::ParserCursor cursor(text);
  auto s = zss::parser::build_final_selector(cursor, text, std::nullopt);
  if (!s) {
    out(s.error().to_string());
    return std::nullopt;
  }
  return std::move(*s);
}

int selector(std::span<const std::string_view> args) {
  if (args.size() != 1) return usage_error("zss");
  auto s = read_selector(args[0]);
  // The error text is already printed by read_selector, so just the exit code is left to set.
  if (!s) return 1;
  out(s->to_string() + " " + specificity_form(s->specificity()));
  return 0;
}

// One element a line, two spaces of indentation per level:
// `Type.class.class`, `.class`, `Type` or `-`.
class IndentTree : public zss::SelectorMatchContext {
 public:
  // Elements are numbered by their input line (from 1); blank lines are
  // passed over.
  static std::optional<IndentTree> read(std::string_view text, std::string* error) {
    IndentTree tree;
    // Holds the path from the top level down to the last element read, so its size is the deepest
    // level the next line may have.
    std::vector<zss::ElementId> open;  // ancestors of the next line, by level
    std::size_t line_no = 0;
    while (!text.empty()) {
      std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
      // Counted before the blank test, so that ids and error messages agree with the input's line
      // numbers.
      ++line_no;
      if (line.find_first_not_of(' ') == std::string_view::npos) continue;
      std::size_t spaces = line.find_first_not_of(' ');
      // After a single element at level 0, two spaces are fine, but four mean level 2 with one
      // open ancestor and are refused. Odd counts are refused too, as is an indented first
      // element.
      if (spaces % 2 != 0 || spaces / 2 > open.size() || (spaces > 0 && open.empty())) {
        *error = "line " + std::to_string(line_no) + ": indentation is not one level under an element";
        return std::nullopt;
      }
      std::size_t level = spaces / 2;
      // Cuts the path back to this line's ancestors. After elements at levels 0, 1 and 2, a line
      // with two spaces keeps just the first, whose id is then its parent.
      open.resize(level);
      std::string_view form = line.substr(spaces);
      Node node;
      node.parent = level > 0 ? std::optional(open.back()) : std::nullopt;
      // A lone "-" leaves type and classes empty: an element with neither.
      if (form != "-") {
        std::size_t dot = form.find('.');
        node.type = std::string(form.substr(0, dot));
        while (dot != std::string_view::npos) {
          std::size_t next = form.find('.', dot + 1);
          // Takes the text between two dots, or up to the end after the last one. In
          // "Button.primary.big" the dots are at 6 and 14, so 14 - 6 - 1 = 7 characters from index
          // 7 give "primary". With ".big" the first dot is at 0 and the type stays empty.
          node.classes.emplace_back(form.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1));
          dot = next;
        }
      }
      zss::ElementId id = line_no;
      // The parent is in nodes_ already, since ids enter the open path after their node is stored.
      // This must come before node is moved from below.
      if (node.parent) tree.nodes_[*node.parent].children.push_back(id);
      tree.order_.push_back(id);
      tree.nodes_[id] = std::move(node);
      open.push_back(id);
    }
    return tree;
  }

  const std::vector<zss::ElementId>& elements() const { return order_; }

  std::vector<std::string> element_classes(zss::ElementId id) const override {
    const Node* n = find(id);
    return n ? n->classes : std::vector<std::string>{};
  }
  // The view points into the stored node, so it holds as long as the tree does; an unknown id
  // gives an empty name.
  std::string_view element_type_name(zss::ElementId id) const override {
    const Node* n = find(id);
    return n ? std::string_view(n->type) : std::string_view{};
  }
  std::optional<zss::ElementId> parent_id(zss::ElementId id) const override {
    const Node* n = find(id);
    return n ? n->parent : std::nullopt;
  }
  std::optional<zss::ElementId> previous_sibling(zss::ElementId id) const override {
    // The list runs in input order, so its last entry is the nearest sibling before this element.
    auto before = previous_siblings(id);
    if (before.empty()) return std::nullopt;
    return before.back();
  }
  std::vector<zss::ElementId> previous_siblings(zss::ElementId id) const override {
    const Node* n = find(id);
    // Elements at the top level have no parent, hence no siblings, even if the input has several
    // of them.
    if (!n || !n->parent) return {};
    const auto& siblings = find(*n->parent)->children;
    // Copies the siblings up to but not including id: for children 2, 3, 5 and id 5 this gives 2,
    // 3, and for id 2 an empty list.
    return {siblings.begin(), std::find(siblings.begin(), siblings.end(), id)};
  }

 private:
  struct Node {
    std::string type;
    std::vector<std::string> classes;
    std::optional<zss::ElementId> parent;
    std::vector<zss::ElementId> children;
  };
  const Node* find(zss::ElementId id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
  }
  std::map<zss::ElementId, Node> nodes_;
  std::vector<zss::ElementId> order_;
};

int match(std::span<const std::string_view> args) {
  if (args.size() != 1) return usage_error("zss");
  // The selector is read before standard input, so a bad one ends the command without waiting for
  // a tree.
  auto s = read_selector(args[0]);
  if (!s) return 1;
  std::string error;
  std::string input = read_stdin();
  auto tree = IndentTree::read(input, &error);
  if (!tree) return fail(error);
  bool any = false;
  for (zss::ElementId id : tree->elements()) {
    if (!zss::selector_matches(*s, id, *tree)) continue;
    // The id printed is the element's input line number. Finding no match is a valid result, shown
    // as "none" with exit code 0.
    out(std::to_string(id));
    any = true;
  }
  if (!any) out("none");
  return 0;
}

int resolve(std::span<const std::string_view> args) {
  if (args.size() != 1) return usage_error("zss");
  zss::parser::ParserCursor cursor(args[0]);
  auto value = zss::parser::parse_value(cursor);
  if (!value) {
    out(value.error().to_string());
    return 1;
  }
  Parsed p = parse_sheet(read_stdin());
  print_warnings(p.warnings);
  // The engine takes over the sheet; the warnings are a separate member and remain usable for the
  // exit code. A sheet with warnings still gets its value resolved and printed.
  zss::StyleEngine engine(std::move(p.sheet));
  out(value_form(engine.resolve_value(*value)));
  return p.warnings.empty() ? 0 : 1;
}

}  // namespace

// The handlers check their own argument counts, so a wrong count gives a usage error and not
// nullopt.
std::optional<int> zss_sheet_main(std::string_view sub, std::span<const std::string_view> args) {
  if (sub == "parse") return parse(args);
  if (sub == "selector") return selector(args);
  if (sub == "match") return match(args);
  if (sub == "resolve") return resolve(args);
  return std::nullopt;
}

}  // namespace lumbra2_inspect
