/*
 * Resolves var(--name) references in a style value against the active sheet, and numbers the sheet
 * loads. A whole-value reference is followed to its stored value, which is resolved in turn; in a
 * text, each reference is replaced by the written form of its resolved value, and the result is
 * tried as a gradient, then as a colour. Both paths recurse through one Resolver, whose stack of
 * active names and count of followed references make cycles and long chains end.
 */
#include "lumbra2/zss/style_engine.hpp"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <vector>

#include "lumbra2/zss/parser/gradient.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss {

namespace {

constexpr std::string_view kVarOpen = "var(--";

class Resolver {
 public:
  explicit Resolver(const StyleSheet& sheet) : sheet_(sheet) {}

  StyleValue resolve(const StyleValue& value) {
    if (const auto* var = std::get_if<StyleValue::Var>(&value.value)) {
      const StyleValue* stored = follow(var->name);
      if (!stored) return StyleValue{StyleValue::Empty{}};
      StyleValue out = resolve(*stored);
      active_.pop_back();
      return out;
    }
    if (const auto* text = std::get_if<std::string>(&value.value)) {
      if (text->find(kVarOpen) != std::string::npos) return substitute(*text);
    }
    return value;
  }

 private:
  // The stored value when the reference may be followed (then the name is
  // active until the caller pops it); nullptr when it counts as missing.
  const StyleValue* follow(std::string_view name) {
    if (followed_ >= kMaxVarReferences) return nullptr;
    if (std::find(active_.begin(), active_.end(), name) != active_.end()) return nullptr;
    const StyleValue* stored = sheet_.get_variable(name);
    if (!stored) return nullptr;
    ++followed_;
    active_.push_back(name);
    return stored;
  }

  // Color{59, 130, 246, 128} is written as "#3b82f6", without its alpha. Kinds with no branch
  // here, such as lists, gradients and Empty, write nothing.
  void write(std::string& out, const StyleValue& value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Color>) {
            out += '#';
            for (std::uint8_t ch : {v.r, v.g, v.b}) {
              out += kHex[ch >> 4];
              out += kHex[ch & 15];
            }
          } else if constexpr (std::is_same_v<T, StyleValue::Length>) {
            support::append_f32(out, v.value);
            out += to_string(v.unit);
          } else if constexpr (std::is_same_v<T, std::string>) {
            out += v;
          } else if constexpr (std::is_same_v<T, float>) {
            support::append_f32(out, v);
          }
        },
        value.value);
  }

  StyleValue substitute(const std::string& original) {
    std::string text = original;
    std::size_t from = 0;
    std::string replacement;
    // Ends because each pass either uses up one of the counted references or shortens the text.
    while (true) {
      std::size_t at = text.find(kVarOpen, from);
      if (at == std::string::npos) break;
      // Skips "var(" only, so the name keeps the "--" it is stored under.
      std::size_t name_start = at + 4;
      std::size_t close = text.find(')', name_start);
      if (close == std::string::npos) break;
      std::string_view name = std::string_view(text).substr(name_start, close - name_start);
      replacement.clear();
      if (const StyleValue* stored = follow(name)) {
        write(replacement, resolve(*stored));
        active_.pop_back();
      }
      std::size_t removed = close + 1 - at;
      if (text.size() - removed + replacement.size() > kMaxVarText) replacement.clear();
      // With --x holding "-b", "var(-var(--x))" becomes "var(--b)", which is found only by
      // stepping back five bytes.
      text.replace(at, removed, replacement);
      // Nothing before `at` held the opening, but the replacement may
      // complete one that starts just before it.
      from = at >= kVarOpen.size() - 1 ? at - (kVarOpen.size() - 1) : 0;
    }
    if (auto gradient = parser::parse_gradient(text)) return std::move(*gradient);
    if (auto color = Color::parse_color_function(text)) return StyleValue{*color};
    if (auto color = Color::parse(text)) return StyleValue{*color};
    return StyleValue{std::move(text)};
  }

  const StyleSheet& sheet_;
  // Innermost name last. The views point into a Var or into a text being substituted, so a name is
  // popped before that text changes.
  std::vector<std::string_view> active_;
  // Not lowered when a name is popped, so it bounds the total work as well as the recursion depth.
  std::size_t followed_ = 0;
};

}  // namespace

std::uint64_t StyleEngine::next_generation() {
  // One counter serves all engines, and the atomic increment gives concurrent callers distinct
  // numbers.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

StyleValue StyleEngine::resolve_value(const StyleValue& value) const { return Resolver(stylesheet).resolve(value); }

}  // namespace lumbra2::zss
