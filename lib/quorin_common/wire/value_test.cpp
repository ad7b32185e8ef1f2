#include <gtest/gtest.h>

#include "quorin_common/testing/wire_fixture.hpp"

namespace wire_test {
namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

TEST(Value, KeysSortedLastDuplicateWinsNumbersKeepKind) {
  EXPECT_EQ(outcome<w::Value>(R"({"b":1,"a":-1,"c":1.0,"a":2,"é":null,"Z":[]})"),
            R"(ok: {"Z":[],"a":2,"b":1,"c":1.0,"é":null})");
  EXPECT_EQ(outcome<w::Value>(R"( [1, -1, 1.5, 1e2, "s", true, false, null, {}] )"),
            R"(ok: [1,-1,1.5,100.0,"s",true,false,null,{}])");
  auto v = w::from_body<w::Value>(R"({"n":18446744073709551615,"m":-9223372036854775808})");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v->as_object()->find("n")->as_u64(), 18446744073709551615ull);
  EXPECT_EQ(*v->as_object()->find("m")->as_i64(), std::numeric_limits<std::int64_t>::min());
}

TEST(Value, ObjectsOfOneSizeWithOtherKeysSortTheirOwn) {
  // The key order of an object is remembered for the next of its size; one
  // with other keys, or a repeated key, must not take it over.
  EXPECT_EQ(outcome<w::Value>(R"([{"b":1,"a":2},{"b":3,"a":4},{"c":5,"a":6},{"a":7,"a":8},{"b":9,"a":0},{"a":1,"b":2}])"),
            R"(ok: [{"a":2,"b":1},{"a":4,"b":3},{"a":6,"c":5},{"a":8},{"a":0,"b":9},{"a":1,"b":2}])");
}

TEST(Value, SameThroughTheVisitorPath) {
  // Buffered content reads the generic value through visitors, not the
  // direct reader; both must agree.
  EXPECT_EQ(on_every_path<w::Value>(R"({"b":[1,{"y":2,"x":[null,"\u00e9"]}],"a":-3.25,"b":7})"),
            R"(ok: {"a":-3.25,"b":7})");
  EXPECT_EQ(on_every_path<w::Value>(R"({"b":[1,{"y":2,"x":[null,"\u00e9"]}],"a":-3.25})"),
            R"(ok: {"a":-3.25,"b":[1,{"x":[null,"é"],"y":2}]})");
}

TEST(Value, CopiesOutliveTheDocumentTheyCameFrom) {
  // A read tree's texts and nodes belong to its root; a copy of a part must
  // keep its own, and a copy of the whole must not share with the original.
  std::optional<w::Value> part;
  w::Value whole;
  {
    auto doc = w::from_body<w::Value>(R"({"a":[1,"текст \u00e9 длиннее шестнадцати байт",{"k":"v"}],"b":"x"})");
    ASSERT_TRUE(doc);
    part = *doc->as_object()->find("a");
    whole = *doc;
  }
  EXPECT_EQ(w::to_json(*part), R"([1,"текст é длиннее шестнадцати байт",{"k":"v"}])");
  EXPECT_EQ(w::to_json(whole), R"({"a":[1,"текст é длиннее шестнадцати байт",{"k":"v"}],"b":"x"})");
  EXPECT_EQ(*whole.as_object()->find("a"), *part);
}

TEST(Value, BuiltByHand) {
  w::Object o;
  for (const char* key : {"m", "c", "x", "a", "q", "c"}) o.set(key, w::Value(std::string(key) + " value past sixteen"));
  w::Array list{w::Value(1), w::Value("two"), w::Value()};
  for (int i = 0; i < 9; ++i) list.push_back(w::Value(w::Array{w::Value(i)}));
  o.set("list", w::Value(list));
  o.set("m", w::Value(std::move(list)));
  w::Value v(std::move(o));
  EXPECT_EQ(w::to_json(v),
            R"({"a":"a value past sixteen","c":"c value past sixteen","list":[1,"two",null,[0],[1],[2],[3],[4],)"
            R"([5],[6],[7],[8]],"m":[1,"two",null,[0],[1],[2],[3],[4],[5],[6],[7],[8]],)"
            R"("q":"q value past sixteen","x":"x value past sixteen"})");
  EXPECT_EQ(*v.as_object()->find("list"), *v.as_object()->find("m"));
  EXPECT_EQ(v.as_object()->find("z"), nullptr);
}

TEST(Value, SyntaxErrors) {
  struct Case {
    const char* doc;
    const char* expected;
  } cases[] = {
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"\n\n  x", "expected value at line 3 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<w::Value>(c.doc), c.expected) << c.doc;
}

}  // namespace
}  // namespace wire_test
