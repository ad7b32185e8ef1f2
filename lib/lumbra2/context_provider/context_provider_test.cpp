/*
 * Exercises the per-type store through provide_context and use_context: what a fetched copy shares
 * with the stored value, what a replacement destroys and which uses end the program. The reference
 * count of a shared string shows how many copies are alive at a step. Uses that end the program
 * run as death tests, so whatever they provide stays in the child process.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace lumbra2_tests::ctx {

struct SessionCtx {
  std::shared_ptr<std::string> user;
};

struct OtherCtx {
  int value = 0;
};

struct NeverProvided {};

}  // namespace lumbra2_tests::ctx

namespace {

using namespace lumbra2::context_provider;
using lumbra2_tests::ctx::NeverProvided;
using lumbra2_tests::ctx::OtherCtx;
using lumbra2_tests::ctx::SessionCtx;

TEST(ContextStore, ProvideReplacesAndClonesShareState) {
  auto first_user = std::make_shared<std::string>("operator");
  provide_context(SessionCtx{first_user});
  provide_context(OtherCtx{7});
  SessionCtx taken = use_context<SessionCtx>();
  EXPECT_EQ(taken.user, first_user) << "a clone refers to the same state";
  // The three owners are first_user, the stored context and taken; replacing the stored one
  // therefore leaves two.
  EXPECT_EQ(first_user.use_count(), 3);

  provide_context(SessionCtx{std::make_shared<std::string>("admin")});
  EXPECT_EQ(first_user.use_count(), 2) << "the replaced value is destroyed at once";
  EXPECT_EQ(*use_context<SessionCtx>().user, "admin");
  EXPECT_EQ(*taken.user, "operator");
  EXPECT_EQ(use_context<OtherCtx>().value, 7) << "other types are untouched";
}

TEST(ContextStore, TypeNamesAreFull) {
  EXPECT_EQ(detail::type_name(typeid(SessionCtx)), "lumbra2_tests::ctx::SessionCtx");
  EXPECT_EQ(detail::type_name(typeid(std::vector<int>)), "std::vector<int, std::allocator<int> >");
}

TEST(ContextStoreDeath, MissingContextNamesTheTypeTwice) {
  lumbra2::testing::use_threadsafe_death_tests();
  EXPECT_DEATH((void)use_context<NeverProvided>(),
               "^Context not provided for type: lumbra2_tests::ctx::NeverProvided\\. Call "
               "provide_context::<lumbra2_tests::ctx::NeverProvided>\\(\\) first\\.\n$");
  // Values are per thread: another thread finds nothing.
  EXPECT_DEATH(
      {
        provide_context(OtherCtx{1});
        std::thread([] { (void)use_context<OtherCtx>(); }).join();
      },
      "Context not provided for type: lumbra2_tests::ctx::OtherCtx\\.");
}

struct Reentrant {
  Reentrant() = default;
  // Declaring the copy constructor removes the implicit move, so provide_context copies too, but
  // before it takes the store. The copy use_context returns is made while its shared hold lasts,
  // and the nested provide_context then asks for exclusive use.
  Reentrant(const Reentrant&) { provide_context(OtherCtx{2}); }
};

TEST(ContextStoreDeath, ReentrantUseStops) {
  lumbra2::testing::use_threadsafe_death_tests();
  EXPECT_DEATH(
      {
        provide_context(Reentrant{});
        (void)use_context<Reentrant>();
      },
      "re-entrant use of the context store");
}

}  // namespace
