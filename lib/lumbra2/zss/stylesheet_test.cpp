// The chains of a selector: copies, moves and equality, and chains taken
// out of or changed inside the list.
#include "lumbra2/zss/stylesheet.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/zss/parser.hpp"

namespace lumbra2::zss {
namespace {

using P = SelectorPart;

// Names longer than a string keeps in place, so a part copied or moved
// badly reads wrong rather than by luck.
std::string long_name(const char* stem) { return std::string(stem) + "-with-a-name-too-long-to-fit-in-place"; }

SelectorChain chain_of(std::vector<SelectorPart> parts, std::vector<Combinator> combinators,
                       std::optional<std::string> pseudo = {}, std::optional<Combinator> leading = {}) {
  SelectorChain c;
  for (auto& p : parts) c.parts.push_back(std::move(p));
  for (Combinator k : combinators) c.combinators.push_back(k);
  c.pseudo_class = std::move(pseudo);
  c.leading_combinator = leading;
  return c;
}

// Lists of 0, 1 and several chains, with chains of 0, 1 and several parts.
std::vector<std::vector<SelectorChain>> sample_lists() {
  const auto compound = P::compound({long_name("a"), "b"}, long_name("T"), "x");
  return {
      {},
      {chain_of({}, {}, "hover", Combinator::Child)},
      {chain_of({P::class_(long_name("card"))}, {})},
      {chain_of({P::type("Panel"), compound, P::class_(long_name("title"))},
                {Combinator::Descendant, Combinator::Child}, long_name("focus"))},
      {chain_of({P::class_("a"), P::id_(long_name("x"))}, {Combinator::Adjacent}),
       chain_of({}, {Combinator::GeneralSibling}),
       chain_of({P::universal(), compound, P::type(long_name("Label"))},
                {Combinator::Descendant, Combinator::GeneralSibling}, "active", Combinator::Adjacent)},
  };
}

// "2: [.a Child T] [#x :hover]".
template <typename Chains>
std::string text_of(const Chains& chains) {
  std::string out = std::to_string(chains.size()) + ":";
  for (const SelectorChain& c : chains) out += " [" + c.to_string() + "]";
  return out;
}

TEST(SelectorChains, CopiesMovesAndAssignmentsKeepEveryChainAndPart) {
  for (const auto& sample : sample_lists()) {
    const std::string want = text_of(sample);
    SCOPED_TRACE(want);
    const SelectorChains built{std::span<const SelectorChain>(sample)};
    EXPECT_EQ(text_of(built), want);
    EXPECT_EQ(built.empty(), sample.empty());
    EXPECT_TRUE(std::equal(built.begin(), built.end(), sample.begin(), sample.end()));

    SelectorChains copy = built;
    EXPECT_EQ(copy, built);
    SelectorChains moved = std::move(copy);
    EXPECT_EQ(moved, built);
    EXPECT_TRUE(copy.empty());

    SelectorChains assigned{std::span<const SelectorChain>(sample_lists().back())};
    assigned = moved;
    EXPECT_EQ(text_of(assigned), want);
    assigned = SelectorChains{};
    EXPECT_TRUE(assigned.empty());
    assigned = std::move(moved);
    EXPECT_EQ(text_of(assigned), want);

    // Moving chains in leaves the same list.
    auto source = sample;
    EXPECT_EQ(SelectorChains(std::span<SelectorChain>(source)), built);
  }
}

TEST(SelectorChains, EqualityLooksAtEveryField) {
  const auto base = sample_lists()[3];
  const SelectorChains a{std::span<const SelectorChain>(base)};
  auto changed = [&](auto change) {
    auto chains = base;
    change(chains.front());
    return SelectorChains{std::span<const SelectorChain>(chains)};
  };
  EXPECT_EQ(a, changed([](SelectorChain&) {}));
  EXPECT_NE(a, changed([](SelectorChain& c) { c.parts[1].classes.back() = "c"; }));
  EXPECT_NE(a, changed([](SelectorChain& c) { c.combinators[1] = Combinator::Adjacent; }));
  EXPECT_NE(a, changed([](SelectorChain& c) { c.pseudo_class.reset(); }));
  EXPECT_NE(a, changed([](SelectorChain& c) { c.leading_combinator = Combinator::Child; }));
  EXPECT_NE(a, SelectorChains{});
  const auto two = sample_lists()[4];
  EXPECT_NE(SelectorChains{std::span<const SelectorChain>(two)},
            SelectorChains{std::span<const SelectorChain>(two).first(2)});
}

// A chain inside the list can be copied or moved out, and its parts
// replaced or added to, without touching its neighbours.
TEST(SelectorChains, ChainsTakenOutOrChangedInPlace) {
  const auto sample = sample_lists()[4];
  SelectorChains chains{std::span<const SelectorChain>(sample)};

  SelectorChain copied = chains[2];
  EXPECT_EQ(copied, sample[2]);
  SelectorChain moved = std::move(chains[0]);
  EXPECT_EQ(moved, sample[0]);
  EXPECT_TRUE(chains[0].parts.empty());
  moved.parts.push_back(P::class_("more"));
  EXPECT_EQ(moved.parts.size(), 3u);

  chains[2].parts.push_back(P::type(long_name("Extra")));  // grows its parts
  ASSERT_EQ(chains[2].parts.size(), 4u);
  EXPECT_EQ(chains[2].parts[1], sample[2].parts[1]);
  EXPECT_EQ(chains[2].parts[3].name, long_name("Extra"));
  chains[1].parts = sample[2].parts;
  EXPECT_EQ(chains[1].parts, sample[2].parts);
  chains[0] = sample[0];
  EXPECT_EQ(chains[0], sample[0]);

  SelectorChains copy = chains;
  EXPECT_EQ(copy, chains);
  EXPECT_EQ(copy[2].parts.size(), 4u);
}

TEST(SelectorChains, BuiltInPlaceChainByChain) {
  SelectorChains chains;
  chains.reserve(2);
  SelectorChain& first = chains.emplace_back();
  first.combinators.push_back(Combinator::Child);
  chains.emplace_part(P::class_(long_name("a")));
  chains.emplace_part(P::type("T"));
  SelectorChain& second = chains.emplace_back();
  second.pseudo_class = "hover";
  chains.emplace_part(P::id_("x"));
  EXPECT_EQ(text_of(chains), "2: [." + long_name("a") + " Child T] [#x :hover]");
  EXPECT_EQ(chains.back().parts.size(), 1u);
}

// Parts added by the list after the last chain's parts grew by
// themselves, and chains added after that: every part reads back where it
// was put, each chain's parts have room for all of them, and a part needs
// a chain to join.
TEST(SelectorChains, PartsAddedAfterTheLastChainGrew) {
  SelectorChains chains;
  chains.emplace_back();
  chains.emplace_part(P::class_(long_name("a")));
  for (int i = 0; i < 5; ++i) chains.back().parts.push_back(P::type(long_name("T") + std::to_string(i)));
  chains.emplace_part(P::id_(long_name("x")));
  chains.emplace_back();
  chains.emplace_part(P::universal());
  ASSERT_EQ(chains.size(), 2u);
  ASSERT_EQ(chains[0].parts.size(), 7u);
  EXPECT_EQ(chains[0].parts[0], P::class_(long_name("a")));
  EXPECT_EQ(chains[0].parts[5], P::type(long_name("T") + "4"));
  EXPECT_EQ(chains[0].parts[6], P::id_(long_name("x")));
  EXPECT_EQ(chains[1].parts, std::vector<SelectorPart>{P::universal()});
  for (const SelectorChain& c : chains) EXPECT_GE(c.parts.capacity(), c.parts.size());
  const SelectorChains moved = std::move(chains);
  EXPECT_EQ(moved[0].parts[6], P::id_(long_name("x")));
  EXPECT_DEATH(SelectorChains().emplace_part(P::universal()), "selector part has a chain");
}

TEST(SelectorChains, SelectorsOfListsAndChainsCompareByTheirChains) {
  const auto sample = sample_lists()[4];
  EXPECT_EQ(Selector::list(sample), Selector::list(sample));
  EXPECT_NE(Selector::list(sample), Selector::list({sample[0], sample[1]}));
  EXPECT_EQ(Selector::complex(sample[2]).chains.size(), 1u);
  EXPECT_EQ(Selector::complex(sample[2]).chains.front(), sample[2]);
  const Selector list = Selector::list(sample);
  Selector copy = list;
  EXPECT_EQ(copy.to_string(), list.to_string());
  EXPECT_EQ(copy.specificity(), list.specificity());
}

// Sheets copied, moved and merged share no selector block with their
// source: each still reads the same once the source is gone.
TEST(SelectorChains, SheetCopiesOutliveTheirSource) {
  const char* const text =
      ".card > .title { color: red } Button.primary:hover { color: red }"
      " A .b, C ~ D + E { color: red } .a { .b, &:focus { color: red } > Label { color: red } }";
  auto show = [](const StyleSheet& sheet) {
    std::string out;
    for (const StyleRule& r : sheet.rules) out += r.selector_text + " = " + r.selector.to_string() + "\n";
    return out;
  };
  auto source = std::make_unique<StyleSheet>(*parse_stylesheet_str(text));
  const std::string want = show(*source);
  EXPECT_EQ(want,
            ".card > .title = Complex(.card Child .title)\n"
            "Button.primary:hover = Complex({Button.primary} :hover)\n"
            "A .b, C ~ D + E = List(A Descendant .b | C GeneralSibling D Adjacent E)\n"
            ".a .b, &:focus = List(.a Descendant .b | .a :focus)\n"
            ".a > Label = Complex(.a Child Label)\n");
  StyleSheet copy = *source;
  StyleSheet merged;
  merged.merge(*source);
  StyleSheet assigned;
  assigned = *source;
  StyleSheet moved = std::move(*source);
  source.reset();
  EXPECT_EQ(show(copy), want);
  EXPECT_EQ(show(merged), want);
  EXPECT_EQ(show(assigned), want);
  EXPECT_EQ(show(moved), want);
  EXPECT_EQ(copy.rules, moved.rules);
}

}  // namespace
}  // namespace lumbra2::zss
