// dravik-quorin-inspect records: the client's own reply records read from a
// document and written back in declaration order.
#include "dravik_quorin/api/responses.hpp"
#include "inspect.hpp"
#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin_inspect {

namespace {

template <class T>
int decode_as(bool list) {
  const std::string doc = read_stdin();
  auto echo = [](const auto& r) {
    if (!r) {
      out(r.error().to_string());
      return 1;
    }
    out(quorin_common::wire::to_json(*r));
    return 0;
  };
  if (list) return echo(quorin_common::wire::from_body<std::vector<T>>(doc));
  return echo(quorin_common::wire::from_body<T>(doc));
}

}  // namespace

int records_group(Args args) {
  if (args.empty() || args[0] != "decode") return usage_error("records");
  // decode TYPE [--list], the record's name first as quorin-wire has it.
  std::optional<std::string_view> type;
  bool list = false;
  for (const std::string_view a : args.subspan(1)) {
    if (a == "--list") list = true;
    else if (!type && !a.starts_with("--")) type = a;
    else return usage_error("records", "unexpected argument " + std::string(a));
  }
  if (!type) return usage_error("records");
  if (*type == "SchedulerStatusResponse") return decode_as<dravik_quorin::api::SchedulerStatusResponse>(list);
  if (*type == "XlsImportResponse") return decode_as<dravik_quorin::api::XlsImportResponse>(list);
  if (*type == "SchedulerJournalDto") return decode_as<dravik_quorin::api::SchedulerJournalDto>(list);
  return usage_error("records", "unknown record " + std::string(*type));
}

}  // namespace dravik_quorin_inspect
