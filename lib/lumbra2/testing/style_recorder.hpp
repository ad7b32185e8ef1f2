#pragma once
// An element that keeps what the cascade hands it: the last base and state
// styles, and the order of the style calls.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::testing {

class StyleRecorder : public PlainElement {
 public:
  explicit StyleRecorder(std::string type_name, std::vector<std::string> classes = {})
      : type_name_(std::move(type_name)) {
    set_classes(std::move(classes));
  }

  std::string_view element_type_name() const override { return type_name_; }
  void reset_zss_styles() override {
    calls.push_back("reset");
    // What a style record does on reset: the applied values are gone.
    applied = {};
  }
  void apply_computed_style(const zss::ComputedStyle& style) override {
    calls.push_back("apply");
    base = style;
    for (const auto& [name, value] : style.properties()) applied.set(name, value);
  }
  void apply_transition_styles(const zss::ComputedStyle& b, const zss::ComputedStyle* hover,
                               const zss::ComputedStyle* active, const zss::ComputedStyle* focus,
                               const zss::ComputedStyle* selected, const zss::ComputedStyle* checked) override {
    calls.push_back("transitions");
    transition_base = b;
    const zss::ComputedStyle* given[] = {hover, active, focus, selected, checked};
    for (std::size_t i = 0; i < states.size(); ++i) {
      states[i] = given[i] ? std::optional(*given[i]) : std::nullopt;
    }
  }
  void setup_keyframe_animation(const zss::ComputedStyle&, const zss::StyleEngine&) override {
    calls.push_back("keyframes");
  }
  LayoutHint layout_hint() const override {
    calls.push_back("layout_hint");
    return hint;
  }

  // The last base style, and the values kept since the last reset (what a
  // record that only adds would hold).
  zss::ComputedStyle base;
  zss::ComputedStyle applied;
  zss::ComputedStyle transition_base;
  // hover, active, focus, selected, checked
  std::array<std::optional<zss::ComputedStyle>, 5> states;
  mutable std::vector<std::string> calls;
  LayoutHint hint;

 private:
  std::string type_name_;
};

}  // namespace lumbra2::testing
