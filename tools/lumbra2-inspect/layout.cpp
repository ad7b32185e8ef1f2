// layout: lays out an element tree read from stdin and prints every
// element's rectangle, pass after pass, with what the pass handed the
// elements (grid caches, scroll content, content sizes).
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/widget/tree/trace.hpp"
#include "lumbra2/perf/perf.hpp"
#include "lumbra2/testing/layout_element.hpp"
#include "support/number_text.hpp"

namespace lumbra2_inspect {
namespace {

using lumbra2::layout::Constraints;
using lumbra2::layout::CrossAxisAlignment;
using lumbra2::layout::MainAxisAlignment;
using lumbra2::perf::PerfCounter;
using lumbra2::testing::LayoutElement;
using lumbra2::core::ElementId;
using lumbra2::widget::ElementNode;
using lumbra2::widget::ElementTree;
using lumbra2::widget::LayoutHint;
using lumbra2::widget::Size;
using Json = nlohmann::json;

// Builds an element tree from JSON, lays it out and prints each element reached from the root,
// then repeats this after every group of --then operations. layout_main drives one Session: add
// inserts the nodes, op changes the tree or the limits, and pass runs the layout and prints the
// result. Input is refused by throwing Bad from whichever helper finds the fault, and layout_main
// turns that into the error line and exit code. The tree, the limits and the pass count live in
// the Session, so each pass starts from the caches and dirty marks the earlier ones left.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A reason for refusing the input; becomes "error: <reason>".
struct Bad {
  // Owns its text, because it is read after the Session and the parsed JSON are gone.
  std::string reason;
};

std::string num(float v) { return support::format_f32(v); }

// JSON has no infinity: a bare `inf` outside strings becomes the string "inf".
std::string quote_inf(std::string_view text) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out += c;
      // Takes the escaped character along with its backslash, so an escaped quote does not end the
      // string.
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    const bool word_start = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
    // Both neighbours must be something other than a letter or digit, with the ends of the text
    // counting as such.
    if (word_start && text.substr(i, 3) == "inf" &&
        (i + 3 == text.size() || !std::isalnum(static_cast<unsigned char>(text[i + 3])))) {
      out += "\"inf\"";
      // Skips two letters; the loop's increment skips the third.
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

float size_value(const Json& v, std::string_view what) {
  if (v.is_number()) return v.get<float>();
  // A quoted "inf" in the input is accepted as well, since quote_inf makes the bare word look the
  // same.
  if (v.is_string() && v.get<std::string>() == "inf") return kInf;
  throw Bad{std::string(what) + ": expected a number or inf"};
}

std::optional<float> optional_size(const Json& v, std::string_view what) {
  if (v.is_null()) return std::nullopt;
  return size_value(v, what);
}

// Two sizes "WxH" ("inf" allowed).
std::optional<Size> parse_wxh(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto one = [](std::string_view t) -> std::optional<float> {
    if (t == "inf") return kInf;
    return support::parse_f32_text(t);
  };
  const auto w = one(text.substr(0, x));
  const auto h = one(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return Size{*w, *h};
}

// "A,B" as two sizes.
Size comma_pair(std::string_view text, std::string_view error) {
  const std::size_t comma = text.find(',');
  // Rewrites "10,20" as "10x20" so that parse_wxh does the reading, which allows "inf" here too.
  const auto s = comma == std::string_view::npos
                     ? std::nullopt
                     : parse_wxh(std::string(text.substr(0, comma)) + "x" + std::string(text.substr(comma + 1)));
  if (!s) throw Bad{std::string(error)};
  return *s;
}

template <std::size_t N>
std::optional<std::size_t> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

// Args::main casts the position to MainAxisAlignment, so the names must stay in the order of its
// enumerators. Start comes first because a missing argument yields position 0. The same goes for
// kCross.
constexpr std::array<std::string_view, 6> kMain{"Start", "End", "Center", "SpaceBetween", "SpaceAround",
                                                "SpaceEvenly"};
constexpr std::array<std::string_view, 5> kCross{"Start", "End", "Center", "Stretch", "Baseline"};
// The position is the case number in read_hint. The `hint` operation passes the index of the
// hint's variant there instead, so the order must also match the variant's alternatives.
constexpr std::array<std::string_view, 17> kKinds{
    "Center", "Column",       "Row",       "Stack", "Padding",        "Grid", "Scroll",  "HorizontalPages", "Split",
    "AnimatedSize", "Container", "Loose", "Portal", "FloatingWindow", "Flex", "Tooltip", "TabBar"};

// Reads a hint's fields in declaration order; missing trailing ones are 0,
// false or Start.
class Args {
 public:
  // Keeps a reference, so the JSON array must outlive this reader.
  explicit Args(const Json& args) : args_(args) {
    if (!args_.is_array()) throw Bad{"args: expected an array"};
  }
  float f() {
    const Json* v = next();
    return v ? size_value(*v, "args") : 0.0f;
  }
  bool b() {
    const Json* v = next();
    if (!v) return false;
    if (!v->is_boolean()) throw Bad{"args: expected true or false"};
    return v->get<bool>();
  }
  std::uint64_t u() {
    const Json* v = next();
    if (!v) return 0;
    // The parser stores whole numbers without a minus sign as unsigned, so 3 passes while -1 and
    // 3.0 are refused.
    if (!v->is_number_unsigned()) throw Bad{"args: expected an unsigned integer"};
    return v->get<std::uint64_t>();
  }
  MainAxisAlignment main() { return static_cast<MainAxisAlignment>(name(kMain)); }
  CrossAxisAlignment cross() { return static_cast<CrossAxisAlignment>(name(kCross)); }
  // Called once all fields are read: a leftover value means the caller counted the fields wrongly,
  // and it is refused instead of dropped.
  void done() const {
    if (at_ < args_.size()) throw Bad{"args: too many for the kind"};
  }

 private:
  // Moves on only while values are left, so every read past the end gives null and thus the
  // field's default.
  const Json* next() { return at_ < args_.size() ? &args_[at_++] : nullptr; }
  template <std::size_t N>
  std::size_t name(const std::array<std::string_view, N>& names) {
    const Json* v = next();
    if (!v) return 0;
    if (!v->is_string()) throw Bad{"args: expected an alignment name"};
    const auto i = find_name(names, v->get<std::string>());
    if (!i) throw Bad{"args: unknown alignment " + v->get<std::string>()};
    return *i;
  }
  const Json& args_;
  std::size_t at_ = 0;
};

// Each reader call consumes one value, so the order of the calls is the input format. Inside
// braces C++ evaluates from left to right, which the one-line cases rely on; the same calls as
// arguments in parentheses would have no fixed order.
LayoutHint read_hint(std::size_t kind, const Json& json) {
  Args a(json);
  LayoutHint hint;
  switch (kind) {
    case 0: hint = LayoutHint::Center{}; break;
    case 1: {
      LayoutHint::Column h;
      // `[8, "Center"]` sets the gap to 8 and the cross alignment to Center; the main alignment
      // stays Start, the paddings 0 and expand false.
      h.gap = a.f();
      h.cross_align = a.cross();
      h.main_align = a.main();
      h.padding_left = a.f();
      h.padding_top = a.f();
      h.padding_right = a.f();
      h.padding_bottom = a.f();
      h.expand = a.b();
      hint = h;
      break;
    }
    case 2: {
      LayoutHint::Row h;
      h.gap = a.f();
      h.offset_x = a.f();
      h.cross_align = a.cross();
      h.main_align = a.main();
      h.padding_left = a.f();
      h.padding_top = a.f();
      h.padding_right = a.f();
      h.padding_bottom = a.f();
      hint = h;
      break;
    }
    case 3: hint = LayoutHint::Stack{}; break;
    case 4: hint = LayoutHint::Padding{a.f(), a.f(), a.f(), a.f()}; break;
    case 5: hint = LayoutHint::Grid{a.u(), a.f(), a.f(), a.b()}; break;
    case 6: hint = LayoutHint::Scroll{{a.f(), a.f(), a.f(), a.f()}, a.b(), a.b()}; break;
    case 7: hint = LayoutHint::HorizontalPages{}; break;
    case 8: hint = LayoutHint::Split{a.b(), a.f(), a.f()}; break;
    case 9: hint = LayoutHint::AnimatedSize{}; break;
    case 10: hint = LayoutHint::Container{a.f(), a.f(), a.f(), a.f()}; break;
    case 11: hint = LayoutHint::Loose{}; break;
    case 12: {
      const auto anchor = a.u();
      // Checked before the cast, so 256 is refused instead of being turned into some enum value.
      if (anchor > 255) throw Bad{"args: anchor above 255"};
      hint = LayoutHint::Portal{static_cast<lumbra2::widget::PortalAnchor>(anchor), a.f(), a.f()};
      break;
    }
    case 13: hint = LayoutHint::FloatingWindow{a.f(), a.f()}; break;
    // Main alignment comes before cross alignment here, the reverse of Column and Row.
    case 14: hint = LayoutHint::Flex{a.f(), a.f(), a.main(), a.cross()}; break;
    case 15: {
      const auto position = a.u();
      if (position > 255) throw Bad{"args: position above 255"};
      hint = LayoutHint::Tooltip{static_cast<lumbra2::widget::TooltipPosition>(position),
                                 a.f(), a.f(), a.f(), a.f(), a.f()};
      break;
    }
    default: hint = LayoutHint::TabBar{a.b(), a.f()}; break;
  }
  // Runs for every kind, so even Center or Stack, which read nothing, refuse a non-empty array.
  a.done();
  return hint;
}

std::array<float, 4> four(const Json& v, std::string_view what, bool allow_null) {
  if (!v.is_array() || v.size() != 4) throw Bad{std::string(what) + ": expected 4 values"};
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    // NaN marks a null until present() turns it back into an empty optional. JSON cannot spell
    // NaN, so it cannot clash with a given value: `[null, 100, null, inf]` ends as none, 100,
    // none, infinity.
    out[i] = allow_null && v[i].is_null() ? std::numeric_limits<float>::quiet_NaN() : size_value(v[i], what);
  }
  return out;
}

Size pair(const Json& v, std::string_view what) {
  if (!v.is_array() || v.size() != 2) throw Bad{std::string(what) + ": expected [W, H]"};
  return {size_value(v[0], what), size_value(v[1], what)};
}

std::optional<float> present(float v) { return std::isnan(v) ? std::nullopt : std::optional<float>(v); }

class Session {
 public:
  // Fills the element from the fields, inserts it, then adds its children under the new id, so a
  // parent is always in the tree before its children and siblings keep their array order. A throw
  // part way leaves a partial tree, which is harmless as the Session is then dropped.
  ElementId add(const Json& j, std::optional<ElementId> parent) {
    if (!j.is_object()) throw Bad{"node: expected an object"};
    auto element = std::make_unique<LayoutElement>();
    LayoutElement& e = *element;
    bool has_kind = false;
    for (const auto& [key, v] : j.items()) {
      if (key == "hint") {
        if (!v.is_string()) throw Bad{"hint: expected a kind name"};
        const auto kind = find_name(kKinds, v.get<std::string>());
        if (!kind) throw Bad{"hint: unknown kind " + v.get<std::string>()};
        // Looks the args up directly instead of waiting for their own turn in the loop, so the
        // order of the fields does not matter. The contains() check is needed because operator[]
        // on a const object requires the key to exist.
        e.hint = read_hint(*kind, j.contains("args") ? j["args"] : Json::array());
        has_kind = true;
      } else if (key == "leaf") {
        // Sets the same size as "own", but also counts as the node's kind, so a leaf needs no
        // hint.
        e.own = pair(v, "leaf");
        has_kind = true;
      } else if (key == "own") {
        e.own = pair(v, "own");
      } else if (key == "margin") {
        const auto m = four(v, "margin", false);
        e.margins = {m[0], m[1], m[2], m[3]};
      } else if (key == "explicit") {
        if (!v.is_array() || v.size() != 2) throw Bad{"explicit: expected [W|null, H|null]"};
        e.explicit_ = {optional_size(v[0], "explicit"), optional_size(v[1], "explicit")};
      } else if (key == "limits") {
        const auto l = four(v, "limits", true);
        e.limits = {present(l[0]), present(l[1]), present(l[2]), present(l[3])};
      } else if (key == "visible" || key == "boundary") {
        if (!v.is_boolean()) throw Bad{key + ": expected true or false"};
        (key == "visible" ? e.visible : e.boundary) = v.get<bool>();
      } else if (key == "scroll") {
        const Size s = pair(v, "scroll");
        e.scroll = {s.width, s.height};
        e.scroll_container = true;
      } else if (key == "active") {
        if (!v.is_number_unsigned()) throw Bad{"active: expected a count"};
        e.active = v.get<std::size_t>();
      } else if (key == "flex_grow" || key == "args" || key == "children" || key == "type" ||
                 key == "name") {
        // read below or with the hint
      } else {
        // Refusing unknown fields keeps a misspelt one from silently changing the layout.
        throw Bad{"node: unknown field " + key};
      }
    }
    // The loop lets "args" pass without reading it, so args that no hint would use are caught
    // here.
    if (j.contains("args") && !j.contains("hint")) throw Bad{"args: without a hint"};
    if (!has_kind) throw Bad{"node: needs a hint or a leaf"};
    // A Scroll hint makes the element a scroll container even when no "scroll" offset is given.
    if (e.hint.is<LayoutHint::Scroll>()) e.scroll_container = true;
    const ElementId id = tree.insert_with_type_id(std::move(element), parent, std::type_index(typeid(LayoutElement)));
    if (j.contains("flex_grow")) {
      const Json& g = j["flex_grow"];
      // This value sits on the tree's node and not on the element, so it can be set only after the
      // insertion.
      tree.storage.get(id)->flex_grow = size_value(g, "flex_grow");
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) throw Bad{"children: expected an array"};
      for (const Json& child : j["children"]) (void)add(child, id);
    }
    return id;
  }

  LayoutElement& element(ElementId id) {
    lumbra2::widget::Element* e = tree.get(id);
    if (!e) throw Bad{"no element " + std::to_string(id)};
    // The cast holds because add() inserts nothing but LayoutElement.
    return static_cast<LayoutElement&>(*e);
  }

  // Needs a root, so add() must have run before. Resets the per-element call counts, lays out,
  // then prints the counts and the tree.
  void pass() {
    for (const ElementNode& node : tree.storage) static_cast<LayoutElement&>(*node.element).layout_calls = 0;
    auto& counters = lumbra2::perf::thread_counters();
    // The counters keep growing for the whole thread, so the values before the layout are
    // subtracted afterwards to get this pass alone.
    const auto visits = counters[PerfCounter::MeasureVisits];
    const auto hits = counters[PerfCounter::MeasureCacheHits];
    const auto estimated = counters[PerfCounter::GridEstimated];
    // An infinite maximum becomes 0 in the first two fields but stays infinite as a limit: `--max
    // 300xinf` gives 300, 0, then 0 to 300 for the width and 0 to infinity for the height.
    const Constraints c{std::isfinite(max.width) ? max.width : 0, std::isfinite(max.height) ? max.height : 0,
                        min.width, max.width, min.height, max.height};
    (void)tree.layout(*tree.root, c);
    // Cleared after the layout, so a `rebuilt` operation holds for one pass only.
    tree.rebuilt_this_frame = false;
    out("pass " + std::to_string(++passes) + " visits=" + std::to_string(counters[PerfCounter::MeasureVisits] - visits) +
        " cache_hits=" + std::to_string(counters[PerfCounter::MeasureCacheHits] - hits) +
        " grid_estimated=" + std::to_string(counters[PerfCounter::GridEstimated] - estimated));
    print(*tree.root);
  }

  // Walks depth first, a parent before its children. The position comes from the element, the size
  // from the tree's layout cache; an element without a cache entry prints as 0 by 0.
  void print(ElementId id) {
    const ElementNode* node = tree.storage.get(id);
    if (!node) return;
    LayoutElement& e = element(id);
    const auto entry = tree.cache_get(id);
    const Size s = entry ? entry->size : Size{};
    out(std::to_string(id) + " " + std::string(lumbra2::widget::tree::kind_name(node->hint)) + " x=" + num(e.position.x) +
        " y=" + num(e.position.y) + " w=" + num(s.width) + " h=" + num(s.height) +
        " calls=" + std::to_string(e.layout_calls));
    const LayoutHint& h = node->hint;
    if (h.is<LayoutHint::Grid>() && e.grid) print_grid(id, *e.grid);
    if (h.is<LayoutHint::Scroll>()) {
      // The viewport is the maximum size in the last constraints the element was given, or 0 by 0
      // when it has seen none.
      const Size v = e.seen.empty() ? Size{} : Size{e.seen.back().max_width, e.seen.back().max_height};
      const Size content = e.content.value_or(Size{});
      out("scroll " + std::to_string(id) + " viewport=" + num(v.width) + "x" + num(v.height) + " content=" +
          num(content.width) + "x" + num(content.height) + " offset=" + num(e.scroll.x) + "," + num(e.scroll.y) +
          " rows=" + std::to_string(e.rows.size()));
    }
    const bool reports_content = h.is<LayoutHint::Container>() || h.is<LayoutHint::AnimatedSize>() ||
                                 h.is<LayoutHint::Portal>() || h.is<LayoutHint::FloatingWindow>() ||
                                 h.is<LayoutHint::Tooltip>();
    // Other kinds may hold a content size as well, but only the five above get a line for it.
    if (reports_content && e.content) {
      out("content " + std::to_string(id) + " " + num(e.content->width) + "x" + num(e.content->height));
    }
    for (ElementId child : node->children()) print(child);
  }

  static void print_grid(ElementId id, const lumbra2::layout::GridLayoutCache& g) {
    std::string line = "grid " + std::to_string(id);
    if (!g.masonry) {
      line += " col_width=" + num(g.col_width) + " row_tops=[";
      for (std::size_t i = 0; i < g.row_tops.size(); ++i) line += (i ? "," : "") + num(g.row_tops[i]);
      line += "]";
    } else {
      // Each column gets its own brackets, with its cells as child index, colon, top, dash and
      // bottom, so the output shows which child went to which column.
      line += " masonry columns=[";
      for (std::size_t c = 0; c < g.column_cells.size(); ++c) {
        line += c ? " [" : "[";
        for (std::size_t i = 0; i < g.column_cells[c].size(); ++i) {
          const auto& cell = g.column_cells[c][i];
          line += (i ? " " : "") + std::to_string(cell.child_index) + ":" + num(cell.top_y) + "-" + num(cell.bottom_y);
        }
        line += "]";
      }
      line += "]";
    }
    out(line);
  }

  ElementId id_of(std::string_view text) {
    ElementId id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The number must use up the whole text, so "3a" and an empty text are refused, as is an id
    // that is not in the tree.
    if (ec != std::errc() || end != text.data() + text.size() || !tree.get(id)) {
      throw Bad{"no element " + std::string(text)};
    }
    return id;
  }

  // Splits "ID:REST" into the element and REST.
  std::pair<ElementId, std::string_view> target(std::string_view value) {
    // Only the first colon splits, so the rest may contain more of them.
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) throw Bad{"expected ID:VALUE, got " + std::string(value)};
    return {id_of(value.substr(0, colon)), value.substr(colon + 1)};
  }

  void op(std::string_view text) {
    const std::size_t eq = text.find('=');
    // Without '=' the position is npos and the name is the whole text.
    const std::string_view name = text.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : text.substr(eq + 1);
    // The one operation without a value; `rebuilt=1` falls through to the unknown operation error.
    if (name == "rebuilt" && eq == std::string_view::npos) {
      tree.rebuilt_this_frame = true;
    } else if (eq == std::string_view::npos) {
      throw Bad{"unknown op " + std::string(text)};
    } else if (name == "dirty") {
      element(id_of(value)).mark_dirty(lumbra2::widget::kDirtyLayout);
    } else if (name == "hint") {
      const auto [id, args] = target(value);
      LayoutElement& e = element(id);
      const Json parsed = Json::parse(quote_inf(args), nullptr, false);
      if (parsed.is_discarded()) throw Bad{"hint: args are not JSON"};
      // The kind stays and only its arguments are replaced. Those left out go back to their
      // defaults, not to what they were before.
      e.hint = read_hint(e.hint.kind.index(), parsed);
      // The tree's node holds a copy of the hint, and print() reads that one, so both must change
      // together.
      tree.storage.get(id)->hint = e.hint;
      e.mark_dirty(lumbra2::widget::kDirtyLayout);
    } else if (name == "size") {
      const auto [id, wh] = target(value);
      element(id).own = comma_pair(wh, "size: expected ID:W,H");
      element(id).mark_dirty(lumbra2::widget::kDirtyLayout);
    } else if (name == "scroll") {
      const auto [id, xy] = target(value);
      const Size s = comma_pair(xy, "scroll: expected ID:X,Y");
      // Marks nothing dirty, unlike `size`, and neither do `hide`, `show` and `max`. A `dirty=ID`
      // in the same group adds that, so passes with and without it can be compared.
      element(id).scroll = {s.width, s.height};
    } else if (name == "hide" || name == "show") {
      element(id_of(value)).visible = name == "show";
    } else if (name == "max") {
      const auto s = parse_wxh(value);
      if (!s) throw Bad{"max: expected WxH"};
      // Stays in force for all later passes.
      max = *s;
    } else if (name == "into-view") {
      const ElementId id = id_of(value);
      std::vector<std::pair<ElementId, std::size_t>> before;
      for (const ElementNode& node : tree.storage) {
        // Remembers how many requests each element had recorded, so that only those added by this
        // call are printed and not those of earlier operations.
        before.emplace_back(node.id, static_cast<LayoutElement&>(*node.element).ensured.size());
      }
      tree.scroll_element_into_view(id);
      for (const auto& [asked, count] : before) {
        const LayoutElement& e = element(asked);
        for (std::size_t i = count; i < e.ensured.size(); ++i) {
          out("ensure_visible " + std::to_string(asked) + " y=" + num(e.ensured[i].y) + " h=" +
              num(e.ensured[i].height));
        }
      }
    } else {
      throw Bad{"unknown op " + std::string(text)};
    }
  }

  ElementTree tree;
  Size max{1280, 720};
  Size min{0, 0};
  int passes = 0;
};

int layout_main(std::span<const std::string_view> args) {
  // The pass counts come from the profiler's counters.
  setenv("LUMBRA_PROFILE", "1", 0);
  // Every option takes a value, and --then may be repeated, each one adding a pass.
  static constexpr OptionSpec kSpecs[] = {{"--max", true}, {"--min", true}, {"--then", true}};
  std::string error;
  const auto parsed = parse_args(args, kSpecs, &error);
  if (!parsed) return usage_error("layout", error);
  if (!parsed->positional().empty()) return usage_error("layout", "no positional arguments");
  try {
    Session s;
    if (const auto v = parsed->value("--max")) {
      const auto size = parse_wxh(*v);
      if (!size) return usage_error("layout", "--max expects WxH");
      s.max = *size;
    }
    if (const auto v = parsed->value("--min")) {
      const auto size = parse_wxh(*v);
      if (!size) return usage_error("layout", "--min expects WxH");
      s.min = *size;
    }
    const Json root = Json::parse(quote_inf(read_stdin()), nullptr, false);
    if (root.is_discarded()) return fail("input is not JSON");
    (void)s.add(root, std::nullopt);
    s.pass();
    // With `--then 'dirty=2;max=400x300'` both operations run first and one pass follows. An empty
    // group still gives a pass, which shows what a layout does when nothing has changed.
    for (std::string_view group : parsed->values("--then")) {
      while (!group.empty()) {
        const std::size_t semi = group.find(';');
        const std::string_view op = group.substr(0, semi);
        // Skips the empty pieces left by a doubled or leading semicolon.
        if (!op.empty()) s.op(op);
        group = semi == std::string_view::npos ? std::string_view{} : group.substr(semi + 1);
      }
      s.pass();
    }
  } catch (const Bad& bad) {
    // Passes already printed may still be buffered; flushing them first keeps them ahead of the
    // error when both streams go to the same place.
    std::fflush(stdout);
    return fail(bad.reason);
  }
  return 0;
}

const GroupRegistration kLayout("layout",
                                "layout [--max WxH] [--min WxH] [--then 'OP;OP...']... < TREE_JSON",
                                layout_main);

}  // namespace
}  // namespace lumbra2_inspect
