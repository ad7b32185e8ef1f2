#pragma once
// The fake server's data as one JSON document, each part in the form its API
// answer gives it: what `quorin-fake-server dump-seed` prints, and what
// `--seed FILE` reads back so that a test runs on exactly known records.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/testing/fake_server/store.hpp"

namespace dravik_quorin::testing::fake_server {

// The store as a pretty seed document, keys in a fixed order.
[[nodiscard]] std::string dump_seed(Store store);

// Replaces each part of `store` the document has, the readings included; a
// part it leaves out stays. With new users the bearer tokens go to the new
// user admin (else the first). The error says why the document does not read.
[[nodiscard]] std::expected<void, std::string> apply_seed(Store& store, std::string_view document,
                                                          const std::vector<std::string>& admin_tokens);

// The demo store of the options with their seed file applied; the error
// begins "seed: ".
[[nodiscard]] std::expected<Store, std::string> make_store(const FakeServerOptions& options);

}  // namespace dravik_quorin::testing::fake_server
