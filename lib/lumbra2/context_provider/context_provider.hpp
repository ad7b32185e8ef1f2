#pragma once
// One value per type for the UI thread: the root builder provides the
// application-wide contexts once, and builders fetch copies by type.
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "lumbra2/signal/thread_cell.hpp"
#include "support/type_name.hpp"

namespace lumbra2::context_provider {

namespace detail {

struct ContextBox {
  virtual ~ContextBox() = default;
};

template <class T>
struct TypedContext final : ContextBox {
  explicit TypedContext(T v) : value(std::move(v)) {}
  T value;
};

struct ContextStore {
  std::unordered_map<std::type_index, std::unique_ptr<ContextBox>> values;
};

struct ContextStoreTraits {
  static constexpr std::string_view name = "context store";
  static ContextStore* create() { return new ContextStore(); }
};

using ContextStoreCell = signal::detail::ThreadCell<ContextStore, ContextStoreTraits>;

using support::type_name;
[[noreturn]] void context_missing(const std::type_info& type);

}  // namespace detail

// Stores `value` under its type, replacing (and destroying) an earlier one.
template <class T>
void provide_context(T value) {
  auto box = std::make_unique<detail::TypedContext<T>>(std::move(value));
  detail::ContextStoreCell::Exclusive store;
  std::unique_ptr<detail::ContextBox> previous = std::exchange(store->values[std::type_index(typeid(T))], std::move(box));
  previous.reset();
}

// A copy of the value provided for `T` on this thread; stops the program when
// there is none.
template <class T>
[[nodiscard]] T use_context() {
  static_assert(std::is_copy_constructible_v<T>, "context values must be copyable");
  detail::ContextStoreCell::Shared store;
  auto it = store->values.find(std::type_index(typeid(T)));
  if (it != store->values.end()) {
    if (auto* typed = dynamic_cast<const detail::TypedContext<T>*>(it->second.get())) return typed->value;
  }
  detail::context_missing(typeid(T));
}

}  // namespace lumbra2::context_provider
