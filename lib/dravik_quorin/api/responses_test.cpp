/*
 * Checks how the three reply records are read from JSON text and written back. Most tests are
 * tables that pair a document with the exact outcome: the value written again, or the error text.
 * Most journal documents are variations on one complete entry, so a failing case points at the
 * field that was changed. The last test takes the opposite path: it starts from values, writes
 * them, reads them back and compares with the records' own equality.
 */
#include "dravik_quorin/api/responses.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
using dravik_quorin::api::SchedulerJournalDto;
using dravik_quorin::api::SchedulerStatusResponse;
using dravik_quorin::api::XlsImportResponse;

// "ok: " and the written value, or the error message without its position.
template <class T>
std::string read_outcome(std::string_view doc) {
  // Dropping the position lets a table state one fixed message, wherever in the document the fault
  // was found.
  auto r = read<T>(doc);
  return r ? describe(r) : r.error().message;
}

// A complete entry, its fields in the declaration order of the record; the array cases depend on
// that order, because arrays are read by position. Values are raw JSON, so strings carry their own
// quotes and a case can put in a number or null. The time offset and the upper-case UUID are there
// to show normalising: 10:00+05:00 comes back as 05:00Z, and the UUID in lower case.
const Doc kEntry = {
    {"timestamp", R"("2025-02-28T10:00:00+05:00")"},
    {"rule_name", R"("Часовые")"},
    {"device_id", R"("6F1C8A2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B")"},
    {"device_name", R"("Счётчик 1")"},
    {"message", R"("Опрос завершён")"},
    {"level", R"("info")"},
    {"progress", R"({"phase":"hourly","current":3,"total":24})"},
    {"progress_id", R"("p-1")"},
};

TEST(SchedulerJournalDtoRecord, Reads) {
  struct Case {
    std::string doc;
    const char* outcome;
  };
  // Absent optional fields and explicit nulls both read as null, and the unknown key `server` is
  // ignored. An array may stop after six elements, since only the optional `progress` and
  // `progress_id` are then left out; five would lose the required `level`, so the length is
  // refused. A repeated key is an error, not a case of the last one winning.
  const Case cases[] = {
      {kEntry.text(),
       R"(ok: {"timestamp":"2025-02-28T05:00:00Z","rule_name":"Часовые","device_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","device_name":"Счётчик 1","message":"Опрос завершён","level":"info","progress":{"phase":"hourly","current":3,"total":24},"progress_id":"p-1"})"},
      {R"({"message":"m","level":"warn","timestamp":"2025-02-28T10:00:00Z"})",
       R"(ok: {"timestamp":"2025-02-28T10:00:00Z","rule_name":null,"device_id":null,"device_name":null,"message":"m","level":"warn","progress":null,"progress_id":null})"},
      {kEntry.set("rule_name", "null").set("progress", "null").set("server", "[1,{}]").text(),
       R"(ok: {"timestamp":"2025-02-28T05:00:00Z","rule_name":null,"device_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","device_name":"Счётчик 1","message":"Опрос завершён","level":"info","progress":null,"progress_id":"p-1"})"},
      {kEntry.array(6),
       R"(ok: {"timestamp":"2025-02-28T05:00:00Z","rule_name":"Часовые","device_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","device_name":"Счётчик 1","message":"Опрос завершён","level":"info","progress":null,"progress_id":null})"},
      {kEntry.array(5), "invalid length 5, expected struct SchedulerJournalDto with 8 elements"},
      {kEntry.without("level").text(), "missing field `level`"},
      {kEntry.add("level", R"("error")").text(), "duplicate field `level`"},
      {kEntry.set("device_id", R"("x")").text(),
       "UUID parsing failed: invalid character: found `x` at 1"},
      {kEntry.set("rule_name", "7").text(), "invalid type: integer `7`, expected a string"},
      {R"("entry")", "invalid type: string \"entry\", expected struct SchedulerJournalDto"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_outcome<SchedulerJournalDto>(c.doc), c.outcome) << c.doc;
}

// One bad entry between two good ones fails the whole list; no shortened list is returned.
TEST(SchedulerJournalDtoRecord, ListFailsOnItsFirstBadEntry) {
  const std::string good = kEntry.text();
  const std::string bad = kEntry.without("level").text();
  EXPECT_EQ(error_of<std::vector<SchedulerJournalDto>>("[" + good + "," + good + "]"), "no error");
  EXPECT_EQ(error_of<std::vector<SchedulerJournalDto>>("[" + good + "," + bad + "," + good + "]"),
            "missing field `level`");
}

TEST(SchedulerStatusResponseRecord, Reads) {
  // The entry has no `progress` but keeps its `progress_id`, which the field checks at the end of
  // the test rely on.
  const Doc status = {{"state", R"("paused")"},
                      {"active_rules", "3"},
                      {"running_polls", "1"},
                      {"journal", "[" + kEntry.without("progress").text() + "]"}};
  struct Case {
    std::string doc;
    const char* error;
  };
  // None of the four fields is optional, so an array of three is refused, unlike the shortened
  // journal entry. A fault inside a nested journal entry comes up with its own message, which does
  // not name `journal`.
  const Case cases[] = {
      {status.text(), "no error"},
      {status.prepend("version", R"("1.4.2")").text(), "no error"},
      {status.array(), "no error"},
      {status.array(3), "invalid length 3, expected struct SchedulerStatusResponse with 4 elements"},
      {status.set("state", R"("idle")").text(),
       "unknown variant `idle`, expected one of `running`, `paused`, `stopped`"},
      {status.set("active_rules", "-1").text(), "invalid value: integer `-1`, expected u64"},
      {status.without("journal").text(), "missing field `journal`"},
      {status.set("journal", "[" + kEntry.without("message").text() + "]").text(), "missing field `message`"},
      {"[]", "invalid length 0, expected struct SchedulerStatusResponse with 4 elements"},
      {"7", "invalid type: integer `7`, expected struct SchedulerStatusResponse"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<SchedulerStatusResponse>(c.doc), c.error) << c.doc;
  // The table shows only whether reading succeeds, so the values are checked here one by one.
  const auto read = read_ok<SchedulerStatusResponse>(status.text());
  EXPECT_EQ(read.state, quorin_common::protocol::ws::SchedulerState::Paused);
  EXPECT_EQ(read.active_rules, 3u);
  EXPECT_EQ(read.running_polls, 1u);
  // Must stop the test on failure: the lines below index the first entry.
  ASSERT_EQ(read.journal.size(), 1u);
  EXPECT_EQ(read.journal[0].progress, std::nullopt);
  EXPECT_EQ(read.journal[0].progress_id, "p-1");
}

TEST(XlsImportResponseRecord, Reads) {
  struct Case {
    const char* doc;
    const char* outcome;
  };
  // Keys may come in any order and are written in declaration order. An empty `errors` list is
  // valid, but a missing one or a null is an error.
  const Case cases[] = {
      {R"({"imported":12,"skipped":2,"errors":["Строка 4: нет серийного номера"]})",
       R"(ok: {"imported":12,"skipped":2,"errors":["Строка 4: нет серийного номера"]})"},
      {R"({"errors":[],"skipped":0,"imported":0})", R"(ok: {"imported":0,"skipped":0,"errors":[]})"},
      {R"([5,0,[]])", R"(ok: {"imported":5,"skipped":0,"errors":[]})"},
      {R"({"imported":12,"skipped":2})", "missing field `errors`"},
      {R"({"imported":1,"skipped":0,"errors":null})", "invalid type: null, expected a sequence"},
      {R"([5,0])", "invalid length 2, expected struct XlsImportResponse with 3 elements"},
      {R"(null)", "invalid type: null, expected struct XlsImportResponse"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_outcome<XlsImportResponse>(c.doc), c.outcome) << c.doc;
}

TEST(ResponseRecords, WrittenFormReadsBack) {
  // Reading the entry gives a value with all optional fields set, so the comparison below covers
  // them too.
  const auto entry = read_ok<SchedulerJournalDto>(kEntry.text());
  const SchedulerStatusResponse status{quorin_common::protocol::ws::SchedulerState::Running, 2, 0, {entry, entry}};
  EXPECT_EQ(read_ok<SchedulerStatusResponse>(quorin_common::wire::to_json(status)), status);
  // One plain and one Cyrillic string, so that text outside ASCII is also compared after the round
  // trip.
  const XlsImportResponse import{3, 1, {"a", "б"}};
  EXPECT_EQ(read_ok<XlsImportResponse>(quorin_common::wire::to_json(import)), import);
}

}  // namespace
