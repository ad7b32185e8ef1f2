/*
 * Checks the writer's exact output, its reuse after take() and the stop on each kind of misuse
 * listed here. The first two tests compare whole texts, so a stray blank or comma shows up. The
 * death tests run one small wrong call sequence each on a new writer and match the message of the
 * check that ends it.
 */
#include <gtest/gtest.h>

#include "quorin_common/testing/wire_fixture.hpp"

namespace wire_test {
namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

TEST(Writer, NestedPrettyOutput) {
  w::JsonWriter wr(w::JsonWriter::Style::Pretty);
  wr.begin_object();
  wr.key("a");
  wr.begin_array();
  wr.u64(1);
  wr.begin_object();
  wr.key("b");
  wr.null();
  wr.key("c");
  // An empty array inside an indented object must stay `[]`, with no line break between the
  // brackets.
  wr.begin_array();
  wr.end_array();
  wr.end_object();
  wr.begin_array();
  wr.string("x\n");
  wr.end_array();
  wr.end_array();
  wr.key("d");
  wr.begin_object();
  wr.end_object();
  wr.key("e");
  wr.f64(0.5);
  wr.end_object();
  EXPECT_EQ(wr.take(),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {\n"
            "      \"b\": null,\n"
            "      \"c\": []\n"
            "    },\n"
            "    [\n"
            "      \"x\\n\"\n"
            "    ]\n"
            "  ],\n"
            "  \"d\": {},\n"
            "  \"e\": 0.5\n"
            "}");
  // Two optionals are empty, yet only one shows as null; the other leaves no member at all. The
  // whole number 2.0 keeps its fraction.
  EXPECT_EQ(w::to_pretty_json(Sample{"a", 1, 2.0, std::nullopt, std::nullopt, 3, {-1}}),
            "{\n  \"id\": \"a\",\n  \"level\": 1,\n  \"ratio\": 2.0,\n  \"note\": null,\n  \"retries\": 3,\n"
            "  \"values\": [\n    -1\n  ]\n}");
}

TEST(Writer, ATakenWriterStartsAgain) {
  w::JsonWriter wr;
  wr.begin_array();
  wr.boolean(true);
  wr.end_array();
  EXPECT_EQ(wr.take(), "[true]");
  // A second top-level value is accepted only because take() cleared the mark left by the first
  // document.
  wr.i64(-3);
  EXPECT_EQ(wr.text(), "-3");
}

using WriterDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others, which is what the alias
// provides.
TEST_F(WriterDeathTest, MisuseStops) {
  // In this style the child process starts the test program afresh instead of going on from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    // The lambdas below capture nothing, so they convert to this plain function pointer.
    void (*misuse)(w::JsonWriter&);
    const char* message;
  };
  const Case cases[] = {
      {[](w::JsonWriter& wr) { wr.end_array(); }, "end_array\\(\\) with no array open"},
      {[](w::JsonWriter& wr) { wr.end_object(); }, "end_object\\(\\) with no object open"},
      {[](w::JsonWriter& wr) { wr.key("a"); }, "key\\(\\) outside an object"},
      {[](w::JsonWriter& wr) {
         wr.begin_array();
         wr.key("a");
       },
       "key\\(\\) outside an object"},
      {[](w::JsonWriter& wr) {
         wr.begin_array();
         wr.end_object();
       },
       "end_object\\(\\) with no object open"},
      {[](w::JsonWriter& wr) {
         wr.begin_object();
         wr.end_array();
       },
       "end_array\\(\\) with no array open"},
      {[](w::JsonWriter& wr) {
         wr.begin_object();
         wr.u64(1);
       },
       "a value inside an object without key\\(\\)"},
      {[](w::JsonWriter& wr) {
         wr.begin_object();
         wr.key("a");
         wr.key("b");
       },
       "key\\(\\) twice without a value between"},
      {[](w::JsonWriter& wr) {
         wr.begin_object();
         wr.key("a");
         wr.end_object();
       },
       "end_object\\(\\) after a key without its value"},
      {[](w::JsonWriter& wr) {
         wr.null();
         wr.null();
       },
       "a second value after the document's one value"},
      {[](w::JsonWriter& wr) {
         wr.begin_array();
         (void)wr.take();
       },
       "the document is unfinished"},
      {[](w::JsonWriter& wr) {
         wr.begin_object();
         wr.key("a");
         (void)wr.text();
       },
       "the document is unfinished"},
  };
  for (const auto& c : cases) {
    // The writer is made inside the statement, so the misuse happens in the child process. The
    // expected text is a regular expression, hence the escaped parentheses in the table.
    EXPECT_DEATH(
        {
          w::JsonWriter wr;
          c.misuse(wr);
        },
        std::string("check failed: JsonWriter: ") + c.message)
        << c.message;
  }
}

}  // namespace
}  // namespace wire_test
