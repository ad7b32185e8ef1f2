#include "lumbra2/zss/scrollbar.hpp"

#include <iterator>

namespace lumbra2::zss {

namespace {

struct PolicyInfo {
  ScrollbarPolicy policy;
  std::string_view text;
};
constexpr PolicyInfo kPolicies[] = {
    {ScrollbarPolicy::Auto, "auto"},
    {ScrollbarPolicy::Always, "always"},
    {ScrollbarPolicy::Never, "never"},
};
static_assert(std::size(kPolicies) == kScrollbarPolicyCount);

core::Color with_alpha(const core::Color& c, float alpha) { return {c.r, c.g, c.b, alpha}; }

}  // namespace

std::string_view to_string(ScrollbarPolicy policy) { return kPolicies[static_cast<std::size_t>(policy)].text; }

ScrollbarStyle ScrollbarStyle::with_foreground(const core::Color& foreground) {
  ScrollbarStyle s;
  s.thumb_color = with_alpha(foreground, 0.4f);
  s.thumb_hover_color = with_alpha(foreground, 0.7f);
  s.track_color = with_alpha(foreground, 0.0f);
  return s;
}

}  // namespace lumbra2::zss
