#pragma once
// Selector chains: parts joined by combinators, and the chains of one
// selector.
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/zss/combinator.hpp"
#include "lumbra2/zss/selector_part.hpp"
#include "lumbra2/zss/specificity.hpp"
#include "support/fatal.hpp"
#include "support/inline_vector.hpp"

namespace lumbra2::zss {

struct SelectorChain {
  using Parts = std::vector<SelectorPart>;
  using Combinators = support::InlineVector<Combinator, 16>;
  Parts parts;  // left to right; the last is the subject
  // Entry k joins part k and part k + 1.
  Combinators combinators;
  std::optional<std::string> pseudo_class;  // of the subject
  // Written before the first part; only joining a nested rule reads it.
  std::optional<Combinator> leading_combinator;

  // User-provided so that a value-initialised chain is not zeroed first:
  // the room for combinators is written only as they are added.
  SelectorChain() noexcept {}

  Specificity specificity() const;
  // ".a Child {Button.b} :hover", "^Child .a", "-" without parts.
  std::string to_string() const;
  friend bool operator==(const SelectorChain&, const SelectorChain&) = default;
};

// The chains of a selector, read like a vector of chains.
class SelectorChains {
 public:
  using value_type = SelectorChain;
  using size_type = std::size_t;
  using iterator = std::vector<SelectorChain>::iterator;
  using const_iterator = std::vector<SelectorChain>::const_iterator;

  SelectorChains() noexcept = default;
  explicit SelectorChains(std::span<const SelectorChain> chains) : chains_(chains.begin(), chains.end()) {}
  // The chains moved in.
  explicit SelectorChains(std::span<SelectorChain> chains)
      : chains_(std::make_move_iterator(chains.begin()), std::make_move_iterator(chains.end())) {}

  size_type size() const noexcept { return chains_.size(); }
  bool empty() const noexcept { return chains_.empty(); }
  iterator begin() noexcept { return chains_.begin(); }
  iterator end() noexcept { return chains_.end(); }
  const_iterator begin() const noexcept { return chains_.begin(); }
  const_iterator end() const noexcept { return chains_.end(); }
  SelectorChain& operator[](size_type i) noexcept { return chains_[i]; }
  const SelectorChain& operator[](size_type i) const noexcept { return chains_[i]; }
  SelectorChain& front() noexcept { return chains_.front(); }
  const SelectorChain& front() const noexcept { return chains_.front(); }
  SelectorChain& back() noexcept { return chains_.back(); }
  const SelectorChain& back() const noexcept { return chains_.back(); }

  void clear() noexcept { chains_.clear(); }
  void reserve(size_type chains) { chains_.reserve(chains); }
  SelectorChain& emplace_back() { return chains_.emplace_back(); }
  // A part at the end of the last chain.
  template <typename... Args>
  SelectorPart& emplace_part(Args&&... args) {
    QUORIN_CHECK(!chains_.empty(), "a selector part has a chain to join");
    return chains_.back().parts.emplace_back(std::forward<Args>(args)...);
  }

  friend bool operator==(const SelectorChains&, const SelectorChains&) = default;

 private:
  std::vector<SelectorChain> chains_;
};

}  // namespace lumbra2::zss
