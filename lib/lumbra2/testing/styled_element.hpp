#pragma once
// An element that holds a typed style record and forwards the four style
// slots to it, as styled widgets do, so a cascade drives the record end to
// end.
#include <string>
#include <utility>

#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/zss/fields.hpp"

namespace lumbra2::testing {

class StyledElement : public PlainElement {
 public:
  explicit StyledElement(std::string type_name = "Box") : type_name_(std::move(type_name)) {}

  zss::ZssFields* zss() override { return &fields; }
  void reset_zss_styles() override { fields.reset(); }
  void apply_computed_style(const zss::ComputedStyle& style) override { fields.apply(style); }
  void apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                               const zss::ComputedStyle* active, const zss::ComputedStyle* focus,
                               const zss::ComputedStyle* selected, const zss::ComputedStyle* /*checked*/) override {
    fields.apply_transitions(base, hover, active, focus, selected);
  }
  void setup_keyframe_animation(const zss::ComputedStyle& base, const zss::StyleEngine& engine) override {
    fields.setup_keyframe_animation(base, engine);
  }
  std::string_view element_type_name() const override { return type_name_; }

  // The element's animation step: transitions, then the keyframe animation.
  void tick(float dt) {
    fields.transitions.tick(dt);
    if (fields.keyframe_animation) fields.keyframe_animation->tick(dt);
  }

  zss::ZssFields fields;

 private:
  std::string type_name_;
};

}  // namespace lumbra2::testing
