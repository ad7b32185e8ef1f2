/*
 * Calls a FunctionRef made from a function, a function pointer, a capturing lambda and an object
 * with state.
 */
#include "support/function_ref.hpp"

#include <gtest/gtest.h>

namespace {

int twice(int x) { return 2 * x; }

int apply(support::FunctionRef<int(int)> f, int x) { return f(x); }

TEST(FunctionRef, CallsFunctionsLambdasAndFunctors) {
  EXPECT_EQ(apply(twice, 4), 8);
  EXPECT_EQ(apply(&twice, 5), 10);
  int base = 100;
  EXPECT_EQ(apply([&](int x) { return base + x; }, 1), 101);
  struct Counter {
    int calls = 0;
    // The count rises before it is added: 1 + 10 gives 11, then 2 + 10 gives 12.
    int operator()(int x) { return ++calls + x; }
  } counter;
  EXPECT_EQ(apply(counter, 10), 11);
  EXPECT_EQ(apply(counter, 10), 12);  // refers to the same object, no copy
  EXPECT_EQ(counter.calls, 2);
}

}  // namespace
