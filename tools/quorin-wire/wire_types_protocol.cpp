// The request, response and WebSocket message types of the server protocol,
// and two subcommands:
//
//   quorin-wire encode-client KIND [ARGS]
//     prints the compact text of one client WebSocket message:
//       subscribe [ID...]        unsubscribe [ID...]
//       poll_now ID              run_rule_now ID
//       start_scheduler          stop_scheduler
//       pause_scheduler          get_scheduler_status
//     (IDs in any accepted UUID form; written lower-case hyphenated)
//
//   quorin-wire debug AuthError < document
//     reads an AuthError body and prints its debug text; on bad input prints
//     the reading error and exits with 1.
#include <string>
#include <string_view>

#include "quorin_common/protocol/admin.hpp"
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/protocol/archive.hpp"
#include "quorin_common/protocol/auth.hpp"
#include "quorin_common/protocol/server.hpp"
#include "quorin_common/protocol/ws.hpp"
#include "wire_registry.hpp"

namespace quorin_tools {

// Called last by wire_types(), so these names come at the end of the `types` list.
void add_protocol_types(std::vector<WireType>& out) {
  using namespace quorin_common::protocol;
  out.push_back(wire_type<api::StartPollRequest>("StartPollRequest"));
  out.push_back(wire_type<api::StartPollResponse>("StartPollResponse"));
  out.push_back(wire_type<api::StopPollResponse>("StopPollResponse"));
  out.push_back(wire_type<api::DeviceReadingStatusResponse>("DeviceReadingStatusResponse"));
  out.push_back(wire_type<api::ArchiveStatusResponse>("ArchiveStatusResponse"));
  out.push_back(wire_type<api::ArchiveDeleteResponse>("ArchiveDeleteResponse"));
  out.push_back(wire_type<api::OverrideListResponse>("OverrideListResponse"));
  out.push_back(wire_type<api::OverrideUpsertRequest>("OverrideUpsertRequest"));
  out.push_back(wire_type<auth::LoginRequest>("LoginRequest"));
  out.push_back(wire_type<auth::RegisterRequest>("RegisterRequest"));
  out.push_back(wire_type<auth::AuthResponse>("AuthResponse"));
  out.push_back(wire_type<auth::UserInfo>("UserInfo"));
  // Decoding through this entry prints compact JSON again; debug_command() reads the same type but
  // prints its debug text.
  out.push_back(wire_type<auth::AuthError>("AuthError"));
  out.push_back(wire_type<auth::AuthErrorCode>("AuthErrorCode"));
  out.push_back(wire_type<admin::UserSummary>("UserSummary"));
  out.push_back(wire_type<admin::UserListResponse>("UserListResponse"));
  out.push_back(wire_type<admin::AssignRoleRequest>("AssignRoleRequest"));
  // The entry does not fix how the text is read: without `--from ws` a WebSocket message goes
  // through from_body like the responses above.
  out.push_back(wire_type<ws::WsServerMessage>("WsServerMessage"));
  out.push_back(wire_type<ws::PollProgressEvent>("PollProgressEvent"));
  out.push_back(wire_type<ws::PollStep>("PollStep"));
  out.push_back(wire_type<ws::SchedulerState>("SchedulerState"));
  out.push_back(wire_type<ws::NotificationLevel>("NotificationLevel"));
  out.push_back(wire_type<api::ServerStatus>("ServerStatus"));
  out.push_back(wire_type<api::DriverInfo>("DriverInfo"));
}

namespace {

namespace ws = quorin_common::protocol::ws;
namespace wire = quorin_common::wire;

int encode_usage() {
  write_error_line(
      "usage: quorin-wire encode-client subscribe [ID...] | unsubscribe [ID...] | poll_now ID | run_rule_now ID\n"
      "       quorin-wire encode-client start_scheduler | stop_scheduler | pause_scheduler | get_scheduler_status");
  return 2;
}

// Parses argv from `first` on and appends to `out`. The first bad ID is reported on stderr and
// ends the loop with false, with the IDs before it still in `out`, so a caller should drop the
// list then. No words at all is a success with nothing added.
bool parse_ids(int argc, char** argv, int first, std::vector<wire::Uuid>& out) {
  for (int i = first; i < argc; ++i) {
    auto id = wire::Uuid::parse(argv[i]);
    if (!id) {
      write_error_line("quorin-wire: invalid id " + std::string(argv[i]) + ": " + id.error());
      return false;
    }
    out.push_back(*id);
  }
  return true;
}

}  // namespace

int encode_client_command(int argc, char** argv) {
  if (argc < 3) return encode_usage();
  std::string_view kind = argv[2];
  std::vector<wire::Uuid> ids;
  // The IDs start at argv[3], after the program, the command and KIND. They are parsed before the
  // kind is looked at, so with both a bad ID and an unknown kind it is the ID that is reported.
  if (!parse_ids(argc, argv, 3, ids)) return 2;
  const std::size_t count = ids.size();
  ws::WsClientMessage message;
  // Any number of IDs is accepted here and for unsubscribe, including none, which gives a message
  // with an empty list.
  if (kind == "subscribe") {
    message.value = ws::WsClientMessage::Subscribe{std::move(ids)};
  } else if (kind == "unsubscribe") {
    message.value = ws::WsClientMessage::Unsubscribe{std::move(ids)};
  } else if (kind == "poll_now" && count == 1) {
    message.value = ws::WsClientMessage::PollNow{ids[0]};
  } else if (kind == "run_rule_now" && count == 1) {
    message.value = ws::WsClientMessage::RunRuleNow{ids[0]};
  } else if (kind == "start_scheduler" && count == 0) {
    message.value = ws::WsClientMessage::StartScheduler{};
  } else if (kind == "stop_scheduler" && count == 0) {
    message.value = ws::WsClientMessage::StopScheduler{};
  } else if (kind == "pause_scheduler" && count == 0) {
    message.value = ws::WsClientMessage::PauseScheduler{};
  } else if (kind == "get_scheduler_status" && count == 0) {
    message.value = ws::WsClientMessage::GetSchedulerStatus{};
  } else {
    // Reached by an unknown kind and also by a known one with the wrong number of IDs, such as
    // `poll_now` with two or `start_scheduler` with one.
    return encode_usage();
  }
  write_line(ws::encode(message));
  return 0;
}

int debug_command(int argc, char** argv) {
  // argc is tested first, so argv[2] is not read when the type is left out; extra words are
  // refused as well.
  if (argc != 3 || std::string_view(argv[2]) != "AuthError") {
    write_error_line("usage: quorin-wire debug AuthError < document");
    return 2;
  }
  // The string from read_stdin() is a temporary that is gone after this statement, so the record
  // must own its text for debug_string() to use it below.
  auto error = wire::from_body<quorin_common::protocol::auth::AuthError>(read_stdin());
  if (!error) {
    // Printed to stdout like the errors of `decode`, so both subcommands can be read the same way.
    write_line(error.error().to_string());
    return 1;
  }
  write_line(quorin_common::protocol::auth::debug_string(*error));
  return 0;
}

}  // namespace quorin_tools
