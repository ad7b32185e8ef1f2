/*
 * Answers JSON HTTP requests for tests out of a Store. handle_api matches the method and path
 * against kRoutes, resolves the bearer token to a user, and calls the chosen handler with a Ctx
 * holding the store, the request, that user and the captured path segments. Handlers that take
 * input decode it first and answer 400 when it is malformed, before they touch the store. Those
 * that change an entity usually record it through audit, which event_logs later reads back, while
 * scheduler actions also go to a journal of their own. Readings and poll sessions are tied to
 * devices by id, so ids must stay stable across updates.
 */
#include "dravik_quorin/testing/fake_server/api_routes.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "quorin_common/models/protocol_log.hpp"
#include "quorin_common/models/traffic_stats.hpp"
#include "quorin_common/protocol/admin.hpp"
#include "quorin_common/protocol/archive.hpp"
#include "quorin_common/protocol/auth.hpp"
#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin::testing::fake_server {

namespace {

namespace auth = quorin_common::protocol::auth;
namespace admin = quorin_common::protocol::admin;
namespace papi = quorin_common::protocol::api;
using papi::PollDataType;
using quorin_common::protocol::ws::SchedulerState;

// 604800 seconds, reported to the client as expires_at. The token table maps a token to a user id
// and holds no expiry of its own.
constexpr std::int64_t kSessionSecs = 7 * 24 * 3600;

// Built by handle_api for a single handler call. It borrows the store, the request and the user,
// so nothing taken from it by view or pointer may be kept after the reply.
struct Ctx {
  Store& store;
  const ApiRequest& req;
  const User* user;  // none only on the open endpoints
  // Views into the request path, one per braced segment and in pattern order: for
  // "/api/users/{id}/role" params[0] is the id.
  std::vector<std::string_view> params;

  // A repeated name yields its first value. A parameter that is present but empty gives an empty
  // view, not nullopt, and the handlers rely on that to tell a missing parameter from a malformed
  // one.
  std::optional<std::string_view> query(std::string_view name) const {
    for (const auto& [k, v] : req.query) {
      if (k == name) return std::string_view(v);
    }
    return std::nullopt;
  }
};

template <class T>
Reply json(unsigned status, const T& value) {
  return {status, wire::to_json(value), "application/json"};
}

Reply error(unsigned status, std::string_view text) {
  wire::JsonWriter w;
  w.begin_object();
  w.key("error");
  w.string(text);
  w.end_object();
  return {status, w.take(), "application/json"};
}

Reply not_found() { return error(404, "Не найдено"); }

// Unlike error(), this adds a code that a client can branch on without reading the text.
Reply auth_error(unsigned status, std::string text, auth::AuthErrorCode code) {
  return json(status, auth::AuthError::make(std::move(text), code));
}

// The body read as T, or the 400 reply naming why not.
template <class T>
std::expected<T, Reply> body_as(const Ctx& c) {
  auto r = wire::from_body<T>(c.req.body);
  if (!r) return std::unexpected(error(400, "invalid body: " + r.error().to_string()));
  return std::move(*r);
}

// Missing and malformed text both give nullopt, so a caller that treats them differently must ask
// query() again.
template <class Int>
std::optional<Int> parse_int(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  Int v{};
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  // from_chars stops quietly at the first character it can't use, so the end must be checked too:
  // "12a" parses as 12 but is refused here. Empty text, a leading space or plus sign, an
  // out-of-range number, and a minus sign for an unsigned Int are refused as well.
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return v;
}

std::optional<wire::Uuid> parse_id(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto id = wire::Uuid::parse(*text);
  if (!id) return std::nullopt;
  return *id;
}

std::optional<wire::DateTime> parse_time(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto t = wire::DateTime::parse(*text);
  if (!t) return std::nullopt;
  return *t;
}

Reply bad_query(std::string_view name) { return error(400, fmt::format("invalid query parameter: {}", name)); }

// A null user leaves the event's user fields unset, as for a login under an unknown name. The id
// and name are taken by value, so the event stays valid after the entity they came from is erased.
void audit(Store& s, const User* user, models::EventAction action, models::EntityType type, std::string entity_id,
           std::optional<std::string> entity_name) {
  models::EventLog e;
  e.id = s.new_id(IdKind::Event);
  if (user != nullptr) {
    e.user_id = user->id;
    e.username = user->username;
  }
  e.action = action;
  e.entity_type = type;
  e.entity_id = std::move(entity_id);
  e.entity_name = std::move(entity_name);
  e.timestamp = wire::DateTime::now();
  // Events go in at the front, so the list runs newest first; event_logs applies its offset and
  // limit in this order.
  s.events.insert(s.events.begin(), std::move(e));
}

void journal(Store& s, std::string message, std::optional<std::string> rule_name) {
  api::SchedulerJournalDto e;
  e.timestamp = wire::DateTime::now();
  e.rule_name = std::move(rule_name);
  e.message = std::move(message);
  e.level = "info";
  // Newest first as well: scheduler_status takes the first ten entries and scheduler_journal stops
  // at its limit, and both would return the oldest ones if entries were appended.
  s.journal.insert(s.journal.begin(), std::move(e));
}

wire::DateTime later(std::int64_t secs) {
  return wire::DateTime::from_unix(wire::DateTime::now().unix_seconds() + secs);
}

// ---- users and sessions -----------------------------------------------------

auth::UserInfo user_info(const Store& s, const User& u) {
  auth::UserInfo info;
  info.id = u.id;
  info.username = u.username;
  info.display_name = u.display_name;
  info.created_at = u.created_at;
  info.role_id = u.role_id;
  // A role id that matches no role leaves the name and permissions at their defaults, and the
  // reply still succeeds.
  if (u.role_id) {
    if (const models::Role* role = s.find_role(*u.role_id)) {
      info.role_name = role->name;
      info.permissions = role->permissions;
    }
  }
  return info;
}

// The form used by the user administration endpoints: it adds updated_at and, unlike user_info,
// leaves the permissions out.
admin::UserSummary user_summary(const Store& s, const User& u) {
  admin::UserSummary out;
  out.id = u.id;
  out.username = u.username;
  out.display_name = u.display_name;
  out.created_at = u.created_at;
  out.updated_at = u.updated_at;
  out.role_id = u.role_id;
  if (u.role_id) {
    if (const models::Role* role = s.find_role(*u.role_id)) out.role_name = role->name;
  }
  return out;
}

// Shared by login and register_user, which differ in the status. Each call issues a new token and
// leaves the user's earlier ones in the table, so several sessions can be open at once.
Reply session_reply(Store& s, unsigned status, const User& u) {
  auth::AuthResponse r;
  // The counter is shared with create_role, so numbers are unique across both but not consecutive
  // in either: after "fake-token-7" a new role becomes "role-8".
  r.token = fmt::format("fake-token-{}", s.next_number++);
  s.tokens[r.token] = u.id;
  r.user = user_info(s, u);
  r.expires_at = later(kSessionSecs);
  return json(status, r);
}

Reply login(Ctx& c) {
  auto body = body_as<auth::LoginRequest>(c);
  if (!body) return body.error();
  const User* u = c.store.find_user(body->username);
  // An unknown name and a wrong password get the same reply, so the client can't tell which it
  // was. The null test must come first, as the password is read through the pointer.
  if (u == nullptr || u->password != body->password) {
    // The name as typed becomes the entity id, since there may be no user to take an id from. With
    // a wrong password u is set, and the event also carries that user's id and name.
    audit(c.store, u, models::EventAction::LoginFailed, models::EntityType::Auth, body->username, std::nullopt);
    return auth_error(401, "Неверное имя пользователя или пароль", auth::AuthErrorCode::InvalidCredentials);
  }
  audit(c.store, u, models::EventAction::Login, models::EntityType::Auth, u->id, std::nullopt);
  return session_reply(c.store, 200, *u);
}

// A successful registration also logs the user in: the 201 reply has the same body as login, token
// included.
Reply register_user(Ctx& c) {
  auto body = body_as<auth::RegisterRequest>(c);
  if (!body) return body.error();
  if (c.store.find_user(body->username) != nullptr) {
    return auth_error(409, "Пользователь уже существует", auth::AuthErrorCode::UserAlreadyExists);
  }
  const wire::DateTime now = wire::DateTime::now();
  // The fields are filled by position, so this list must follow the order of the members in User.
  // New accounts start with the role id "operator".
  c.store.users.push_back({c.store.new_id(IdKind::User).to_string(), body->username, body->display_name,
                           body->password, "operator", now, now});
  // Taken after push_back, because adding to the list may move its elements. Nothing below adds a
  // user, so the reference holds until the reply is built.
  const User& u = c.store.users.back();
  audit(c.store, &u, models::EventAction::Create, models::EntityType::User, u.id, u.username);
  return session_reply(c.store, 201, u);
}

// Dereferences the user without a test. That holds because this route is not marked open, so
// handle_api has already turned away requests without one.
Reply me(Ctx& c) { return json(200, user_info(c.store, *c.user)); }

Reply server_status(Ctx& c) {
  papi::ServerStatus st;
  st.version = "1.0.0-fake";
  st.uptime_secs = c.req.uptime_secs;
  st.active_connections = c.req.open_sockets;
  st.devices_total = c.store.devices.size();
  // A device counts as online when it is enabled; poll sessions play no part in the figure.
  st.devices_online = static_cast<std::uint64_t>(
      std::count_if(c.store.devices.begin(), c.store.devices.end(), [](const models::Device& d) { return d.enabled; }));
  return json(200, st);
}

Reply list_users(Ctx& c) {
  admin::UserListResponse r;
  for (const User& u : c.store.users) r.users.push_back(user_summary(c.store, u));
  r.total = r.users.size();
  return json(200, r);
}

Reply assign_role(Ctx& c) {
  auto body = body_as<admin::AssignRoleRequest>(c);
  if (!body) return body.error();
  auto it = std::find_if(c.store.users.begin(), c.store.users.end(), [&](const User& u) { return u.id == c.params[0]; });
  if (it == c.store.users.end()) return not_found();
  // An absent role_id is accepted and takes the user's role away, while a given one must exist.
  // The check comes before the assignment, so a refused request leaves the user unchanged.
  if (body->role_id && c.store.find_role(*body->role_id) == nullptr) return error(404, "Роль не найдена");
  it->role_id = body->role_id;
  it->updated_at = wire::DateTime::now();
  audit(c.store, c.user, models::EventAction::RoleAssign, models::EntityType::User, it->id, it->username);
  return json(200, user_summary(c.store, *it));
}

// ---- roles --------------------------------------------------------------------

models::Role* find_role(Store& s, std::string_view id) {
  // Returns a pointer through which update_role can change the role in place, where the lookups
  // through Store above yield a const one. It must not be held across a change to the role list.
  for (models::Role& r : s.roles) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

Reply list_roles(Ctx& c) { return json(200, c.store.roles); }

Reply create_role(Ctx& c) {
  auto body = body_as<models::CreateRoleRequest>(c);
  if (!body) return body.error();
  models::Role r;
  r.id = fmt::format("role-{}", c.store.next_number++);
  r.name = body->name;
  r.description = body->description;
  r.permissions = body->permissions;
  // One clock reading serves both fields, so a role that was never edited has equal times.
  r.created_at = r.updated_at = wire::DateTime::now();
  c.store.roles.push_back(r);
  audit(c.store, c.user, models::EventAction::Create, models::EntityType::Role, r.id, r.name);
  return json(201, r);
}

Reply update_role(Ctx& c) {
  auto body = body_as<models::UpdateRoleRequest>(c);
  if (!body) return body.error();
  models::Role* r = find_role(c.store, c.params[0]);
  if (r == nullptr) return not_found();
  // Fields absent from the body keep their values, so a body with just a name leaves description
  // and permissions alone. updated_at moves even if no field was given.
  if (body->name) r->name = *body->name;
  if (body->description) r->description = body->description;
  if (body->permissions) r->permissions = *body->permissions;
  r->updated_at = wire::DateTime::now();
  audit(c.store, c.user, models::EventAction::Update, models::EntityType::Role, r->id, r->name);
  return json(200, *r);
}

Reply delete_role(Ctx& c) {
  auto it = std::find_if(c.store.roles.begin(), c.store.roles.end(),
                         [&](const models::Role& r) { return r.id == c.params[0]; });
  if (it == c.store.roles.end()) return not_found();
  // Users holding the role lose it before it goes, so none is left with an id that resolves to
  // nothing. A user without a role never compares equal.
  for (User& u : c.store.users) {
    if (u.role_id == it->id) u.role_id.reset();
  }
  // Must run before the erase, which invalidates the iterator that the id and name are read
  // through.
  audit(c.store, c.user, models::EventAction::Delete, models::EntityType::Role, it->id, it->name);
  c.store.roles.erase(it);
  return {200, "", "application/json"};
}

// The filters are combined, so an event must pass every one given. Offset and limit then count the
// events that passed, not the whole list: offset 2 with limit 3 returns the third to fifth
// matches, newest first.
Reply event_logs(Ctx& c) {
  const auto limit = parse_int<std::int64_t>(c.query("limit"));
  const auto offset = parse_int<std::uint64_t>(c.query("offset"));
  // parse_int gives nullopt for both a missing and a malformed value; asking for the parameter
  // again separates them, and just the malformed one is an error.
  if (c.query("limit") && !limit) return bad_query("limit");
  if (c.query("offset") && !offset) return bad_query("offset");
  std::set<std::string_view> actions;
  if (auto list = c.query("actions")) {
    // Splits at commas. For "a,bc" the first comma is at 1, so "a" goes in and at becomes 2; no
    // further comma is found, so "bc" runs to the size 4, and at becomes 5, which ends the loop.
    // The <= lets an empty list insert one empty name, so a parameter given without a value still
    // filters.
    for (std::size_t at = 0; at <= list->size();) {
      std::size_t comma = std::min(list->find(',', at), list->size());
      actions.insert(list->substr(at, comma - at));
      at = comma + 1;
    }
  }
  std::vector<models::EventLog> out;
  std::uint64_t skipped = 0;
  for (const models::EventLog& e : c.store.events) {
    if (auto u = c.query("username"); u && e.username != *u) continue;
    if (auto a = c.query("action"); a && models::to_string(e.action) != *a) continue;
    if (auto t = c.query("entity_type"); t && models::to_string(e.entity_type) != *t) continue;
    if (!actions.empty() && !actions.contains(models::to_string(e.action))) continue;
    // Runs after the filters, so that events which don't match use up none of the offset.
    if (skipped < offset.value_or(0)) {
      ++skipped;
      continue;
    }
    // A negative limit means no limit, which is why it is parsed as signed. The sign is tested
    // before the cast, since -1 would otherwise become a huge unsigned number by accident of
    // conversion. A limit of 0 returns an empty list.
    if (limit && *limit >= 0 && out.size() >= static_cast<std::uint64_t>(*limit)) break;
    out.push_back(e);
  }
  return json(200, out);
}

// ---- devices ------------------------------------------------------------------

Reply list_devices(Ctx& c) { return json(200, c.store.devices); }

Reply create_device(Ctx& c) {
  auto body = body_as<models::Device>(c);
  if (!body) return body.error();
  // The id is chosen by the client, so a clash is answered with 409 and the existing device is
  // left alone.
  if (c.store.find_device(body->id) != nullptr) return error(409, "Прибор с таким id уже есть");
  c.store.devices.push_back(*body);
  audit(c.store, c.user, models::EventAction::Create, models::EntityType::Device, body->id.to_string(), body->name);
  return json(201, *body);
}

// A path segment that is no valid UUID gives nullopt, which the handlers answer with 404, just
// like an id that isn't known.
std::optional<wire::Uuid> path_id(const Ctx& c) { return parse_id(c.params[0]); }

// Replaces the whole device and does not merge fields. The body is decoded before the id is looked
// up, so a bad body for an unknown device gives 400 and not 404.
Reply update_device(Ctx& c) {
  auto body = body_as<models::Device>(c);
  if (!body) return body.error();
  auto id = path_id(c);
  models::Device* d = id ? c.store.find_device(*id) : nullptr;
  if (d == nullptr) return not_found();
  *d = *body;
  // The assignment above also copied the body's id. Putting the path's id back keeps the device
  // tied to its readings and poll session, which are looked up by id.
  d->id = *id;
  audit(c.store, c.user, models::EventAction::Update, models::EntityType::Device, id->to_string(), d->name);
  return json(200, *d);
}

Reply delete_device(Ctx& c) {
  auto id = path_id(c);
  auto& list = c.store.devices;
  // The test of id inside the predicate makes a malformed id match no device. Once past the
  // not-found check, id is therefore known to hold a value and can be dereferenced.
  auto it = std::find_if(list.begin(), list.end(), [&](const models::Device& d) { return id && d.id == *id; });
  if (it == list.end()) return not_found();
  audit(c.store, c.user, models::EventAction::Delete, models::EntityType::Device, id->to_string(), it->name);
  list.erase(it);
  // Ends the device's session too; otherwise scheduler_status would go on counting it among the
  // running polls.
  c.store.poll_sessions.erase(*id);
  return {204, "", ""};
}

// The content of the multipart part named `name`.
std::optional<std::string_view> multipart_part(std::string_view content_type, std::string_view body,
                                               std::string_view name) {
  const auto b = content_type.find("boundary=");
  if (b == std::string_view::npos) return std::nullopt;
  // 9 is the length of "boundary=".
  std::string_view boundary = content_type.substr(b + 9);
  // Strips the quotes: for "abc" with quotes, the closing one is at 4, so 3 characters are taken
  // from position 1. If it is missing, everything after the opening quote is kept.
  if (boundary.size() >= 2 && boundary.front() == '"') boundary = boundary.substr(1, boundary.find('"', 1) - 1);
  // Cuts off any further parameter. With no semicolon find returns npos and substr keeps the whole
  // text.
  boundary = boundary.substr(0, boundary.find(';'));
  const std::string delimiter = "--" + std::string(boundary);
  const std::string wanted = fmt::format("name=\"{}\"", name);
  // At the top of the loop, at stands on a delimiter, and the part runs from just after it to the
  // line break before the next one.
  for (std::size_t at = body.find(delimiter); at != std::string_view::npos;) {
    const std::size_t head = at + delimiter.size();
    // The line break before a delimiter belongs to the delimiter, so searching for both together
    // keeps it out of the part's content. The closing delimiter starts with the same text and so
    // ends the last part.
    const std::size_t next = body.find("\r\n" + delimiter, head);
    // Reached on the closing delimiter, or in a body cut short; an unterminated part is not
    // returned.
    if (next == std::string_view::npos) break;
    std::string_view part = body.substr(head, next - head);
    const std::size_t split = part.find("\r\n\r\n");
    // The name is looked for in the headers alone, before the blank line, so file content that
    // happens to hold the same text can't match.
    if (split != std::string_view::npos && part.substr(0, split).find(wanted) != std::string_view::npos) {
      return part.substr(split + 4);
    }
    // Steps over the two characters of the line break, so that at stands on the delimiter again.
    at = next + 2;
  }
  return std::nullopt;
}

// Each non-empty line of the file names a device to create; a name already
// present is skipped.
Reply import_devices(Ctx& c) {
  auto file = multipart_part(c.req.content_type, c.req.body, "file");
  api::XlsImportResponse r;
  // This 400 carries the import response with its errors list, not the {"error": ...} object that
  // other handlers send.
  if (!file) {
    r.errors.push_back("Нет файла в запросе");
    return json(400, r);
  }
  std::size_t line_no = 0;
  for (std::size_t at = 0; at < file->size();) {
    // The last line may lack a newline; min then ends it at the file's size, and at passes the
    // size and stops the loop.
    std::size_t end = std::min(file->find('\n', at), file->size());
    std::string_view line = file->substr(at, end - at);
    at = end + 1;
    // Counted before blank lines are dropped, so the number in an error message is the line's
    // position in the file.
    ++line_no;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty()) continue;
    if (line.front() == '<') {
      r.errors.push_back(fmt::format("Строка {}: не прибор", line_no));
      continue;
    }
    auto& list = c.store.devices;
    // Looks at the live list, which includes devices added earlier in this loop, so a name
    // repeated within the file is skipped too.
    if (std::any_of(list.begin(), list.end(), [&](const models::Device& d) { return d.name == line; })) {
      ++r.skipped;
      continue;
    }
    models::Device d;
    d.id = c.store.new_id(IdKind::Device);
    d.name = std::string(line);
    d.device_type = models::DeviceType::custom("import");
    d.connection = models::ClientConnection{"127.0.0.1", 4001};
    d.enabled = true;
    d.created_at = d.updated_at = wire::DateTime::now();
    list.push_back(std::move(d));
    ++r.imported;
  }
  return json(200, r);
}

Reply start_poll(Ctx& c) {
  auto body = body_as<papi::StartPollRequest>(c);
  if (!body) return body.error();
  auto id = path_id(c);
  if (!id || c.store.find_device(*id) == nullptr) return not_found();
  papi::StartPollResponse r{c.store.new_id(IdKind::Session)};
  // There is one session per device: starting again replaces the previous session id, and no
  // conflict is reported.
  c.store.poll_sessions[*id] = r.session_id;
  return json(201, r);
}

Reply stop_poll(Ctx& c) {
  auto id = path_id(c);
  if (!id || c.store.find_device(*id) == nullptr) return not_found();
  // erase returns how many entries it removed, 0 or 1, so stopping a device that wasn't polling
  // still gives 200, with the flag false.
  return json(200, papi::StopPollResponse{c.store.poll_sessions.erase(*id) > 0});
}

unsigned days_in_month(std::int64_t year, unsigned month) {
  // Subtracts the day numbers of two consecutive firsts of the month, which accounts for leap
  // years: 1 March 2024 minus 1 February 2024 is 29. December needs the first of January of the
  // following year.
  const std::int64_t next_year = month == 12 ? year + 1 : year;
  const unsigned next_month = month == 12 ? 1 : month + 1;
  return static_cast<unsigned>(wire::days_from_civil(next_year, next_month, 1) - wire::days_from_civil(year, month, 1));
}

Reply reading_statuses(Ctx& c) {
  const auto year = parse_int<std::int32_t>(c.query("year"));
  const auto month = parse_int<unsigned>(c.query("month"));
  if (!year) return bad_query("year");
  if (!month || *month < 1 || *month > 12) return bad_query("month");
  const unsigned days = days_in_month(*year, *month);
  papi::DeviceReadingStatusResponse r;
  for (const models::Device& d : c.store.devices) {
    models::DeviceReadingStatus st;
    st.device_id = d.id;
    // With a 30-day month and 24 records a day in the poll config, 720 are expected. A change made
    // through put_poll_config shows up here at once.
    st.hourly_expected = days * c.store.poll_config.expected_records_per_day;
    st.daily_expected = days;
    // Days of the month with at least one hourly or daily reading. As a set it counts a day once,
    // so 24 hourly readings and a daily one on the same date add 1 to daily_count.
    std::set<unsigned> days_seen;
    c.store.readings_of(d.id).for_each([&](const models::Reading& reading) {
      const wire::CivilDateTime t = reading.timestamp.civil();
      if (t.year != *year || t.month != *month) return;
      switch (reading.data_type) {
        case PollDataType::Hourly:
          ++st.hourly_count;
          days_seen.insert(t.day);
          break;
        case PollDataType::Daily: days_seen.insert(t.day); break;
        case PollDataType::Monthly: ++st.monthly_count; break;
        default: break;
      }
      // Comes after the switch, so failed readings of any data type in the month are counted,
      // including those the default case ignores.
      if (!reading.status.is_ok()) ++st.error_count;
      // Keeps the latest time whatever order the readings come in.
      if (!st.last_reading_at || *st.last_reading_at < reading.timestamp) st.last_reading_at = reading.timestamp;
    });
    st.daily_count = static_cast<std::uint32_t>(days_seen.size());
    r.statuses.push_back(std::move(st));
  }
  return json(200, r);
}

Reply protocol_logs(Ctx& c) {
  auto id = path_id(c);
  if (!id || c.store.find_device(*id) == nullptr) return not_found();
  // A malformed limit is treated as missing and falls back to 20, where event_logs and
  // traffic_stats would answer 400. The loop stops at three logs in any case.
  const auto limit = parse_int<std::size_t>(c.query("limit")).value_or(20);
  std::vector<models::ProtocolLog> out;
  for (std::size_t k = 0; k < 3 && k < limit; ++k) {
    models::ProtocolLog log;
    log.device_id = *id;
    // Made-up sessions one hour apart, counting back from the last reading hour, so the newest
    // comes first.
    log.timestamp = reading_time(kReadingHours - 1 - k);
    log.session_id = demo_id(IdKind::ProtocolLog, k + 1);
    // The third log is the failed one, so a client sees a timeout when it asks for three or more.
    const bool failed = k == 2;
    log.exchanges.push_back({1, "0103000A0002E5C9", "01030400010002ABCD", 42, "Чтение текущих", std::nullopt});
    log.exchanges.push_back(
        {2, "01031000001885C5", failed ? "" : "0103300102", failed ? 5000u : 57u, "Чтение часового архива",
         failed ? std::optional<std::string>("Таймаут") : std::nullopt});
    log.log_lines = {{0, "Соединение установлено"}, {2, failed ? "Опрос прерван" : "Опрос завершён"}};
    // 42 + 57 = 99 ms for a good session, 42 + 5000 = 5042 ms for the failed one.
    log.total_duration_ms = log.exchanges[0].duration_ms + log.exchanges[1].duration_ms;
    log.result_status = failed ? models::ReadingStatus::timeout() : models::ReadingStatus::ok();
    // These totals must agree with the hex strings above, at two digits a byte. The requests are 8
    // bytes each and the replies 9 and 5, giving 16 sent and 14 received; in the failed session
    // the second request counts as an error and has no reply.
    log.bytes_tx_ok = failed ? 8 : 16;
    log.bytes_rx_ok = failed ? 9 : 14;
    log.bytes_tx_err = failed ? 8 : 0;
    log.exchanges_ok = failed ? 1 : 2;
    log.exchanges_err = failed ? 1 : 0;
    out.push_back(std::move(log));
  }
  return json(200, out);
}

// The figures are computed from a device's position in the list, so they repeat between calls and
// a test can predict them. The period sets period_hours and since but does not scale the counts.
Reply traffic_stats(Ctx& c) {
  const auto limit = parse_int<std::size_t>(c.query("limit"));
  const auto hours = parse_int<std::uint32_t>(c.query("hours"));
  if (c.query("limit") && !limit) return bad_query("limit");
  if (c.query("hours") && !hours) return bad_query("hours");
  // Without the parameter the period comes from the poll config, so put_poll_config changes this
  // default.
  const std::uint32_t period = hours.value_or(c.store.poll_config.traffic_stats_period_hours);
  std::vector<models::DeviceTrafficDto> out;
  for (std::size_t i = 0; i < c.store.devices.size() && i < limit.value_or(10); ++i) {
    const models::Device& d = c.store.devices[i];
    models::DeviceTrafficDto t;
    t.device_id = d.id;
    t.device_name = d.name;
    t.bytes_tx_ok = 1000 * (i + 1);
    t.bytes_rx_ok = 4000 * (i + 1);
    t.bytes_tx_err = 16 * (i % 3);
    t.bytes_rx_err = 0;
    t.exchanges_ok = static_cast<std::uint32_t>(50 + i);
    t.exchanges_err = static_cast<std::uint32_t>(i % 3);
    // exchanges_ok is at least 50, so the divisor is never zero. For the third device, i = 2: 52
    // good and 2 failed give 52 / 54, about 0.963.
    t.success_rate = static_cast<float>(t.exchanges_ok) / static_cast<float>(t.exchanges_ok + t.exchanges_err);
    t.period_hours = period;
    // Counted back from the fixed end of the readings and not from the clock. The cast widens
    // period before the multiplication, as 1200000 hours times 3600 would already overflow 32
    // bits.
    t.since = wire::DateTime::from_unix(kReadingsEnd - static_cast<std::int64_t>(period) * 3600);
    out.push_back(std::move(t));
  }
  return json(200, out);
}

// ---- readings and archives -------------------------------------------------------

struct Range {
  wire::Uuid device;
  // Both ends are inclusive where the range is applied.
  wire::DateTime from, to;
};

// All three parameters are required, and the reply names the first that is missing or malformed. A
// from later than to is accepted and selects nothing.
std::expected<Range, Reply> range_of(const Ctx& c) {
  auto device = parse_id(c.query("device_id"));
  if (!device) return std::unexpected(bad_query("device_id"));
  auto from = parse_time(c.query("from"));
  if (!from) return std::unexpected(bad_query("from"));
  auto to = parse_time(c.query("to"));
  if (!to) return std::unexpected(bad_query("to"));
  return Range{*device, *from, *to};
}

Reply query_readings(Ctx& c) {
  auto range = range_of(c);
  if (!range) return range.error();
  std::optional<PollDataType> type;
  if (auto t = c.query("data_type")) {
    type = papi::parse_poll_data_type(*t);
    if (!type) return bad_query("data_type");
  }
  std::vector<models::Reading> out;
  c.store.readings_of(range->device).for_each([&](const models::Reading& reading) {
    if (type && reading.data_type != *type) return;
    if (reading.timestamp >= range->from && reading.timestamp <= range->to) out.push_back(reading);
  });
  return json(200, out);
}

// Here the limit is required: a request without one gets 400, not a default.
Reply recent_readings(Ctx& c) {
  const auto limit = parse_int<std::size_t>(c.query("limit"));
  if (!limit) return bad_query("limit");
  // Newest first, readings of one time in the order of the device list: a
  // merge of the devices' lists from their ends.
  struct Cursor {
    const DeviceReadings* readings;
    // Position in the store's device list, used to order readings of the same time.
    std::size_t device;
    std::size_t left;  // the next is the one before this position
    // left must be above zero. The heap keeps to this by taking in just devices with readings and
    // dropping a cursor when it runs out. The merge also relies on each device's readings being
    // stored oldest first.
    wire::DateTime time() const { return readings->time_at(left - 1); }
  };
  const auto later_first = [](const Cursor& a, const Cursor& b) {  // the heap's top is the newest
    if (a.time() != b.time()) return a.time() < b.time();
    // On equal times the later device ranks lower, so device 0 comes out before device 1.
    return a.device > b.device;
  };
  std::vector<Cursor> heap;
  for (std::size_t i = 0; i < c.store.devices.size(); ++i) {
    const DeviceReadings& r = c.store.readings_of(c.store.devices[i].id);
    // The address of r is kept in the cursor for the whole merge, so readings_of must refer to
    // stored data and the store must not change meanwhile.
    if (r.size() > 0) heap.push_back({&r, i, r.size()});
  }
  std::make_heap(heap.begin(), heap.end(), later_first);
  std::vector<models::Reading> out;
  while (out.size() < *limit && !heap.empty()) {
    // Moves the newest cursor to the back, outside the heap, where its position can change without
    // breaking the heap order. It is then pushed back in under its new time, or dropped when
    // empty.
    std::pop_heap(heap.begin(), heap.end(), later_first);
    Cursor& top = heap.back();
    // left is decremented first, as it points one past the next reading: with 5 left, the reading
    // at 4 is returned and 4 remain.
    out.push_back(top.readings->at(--top.left));
    if (top.left == 0) {
      heap.pop_back();
    } else {
      std::push_heap(heap.begin(), heap.end(), later_first);
    }
  }
  return json(200, out);
}

Reply list_overrides(Ctx& c) {
  auto range = range_of(c);
  if (!range) return range.error();
  papi::OverrideListResponse r;
  for (const models::ReadingOverride& o : c.store.overrides) {
    if (o.device_id == range->device && o.timestamp >= range->from && o.timestamp <= range->to) {
      r.overrides.push_back(o);
    }
  }
  return json(200, r);
}

Reply upsert_override(Ctx& c) {
  auto body = body_as<papi::OverrideUpsertRequest>(c);
  if (!body) return body.error();
  const wire::DateTime now = wire::DateTime::now();
  auto& list = c.store.overrides;
  // An override is identified by device, time, data type and parameter name together; a second
  // request with the same four changes the existing entry.
  auto it = std::find_if(list.begin(), list.end(), [&](const models::ReadingOverride& o) {
    return o.device_id == body->device_id && o.timestamp == body->timestamp && o.data_type == body->data_type &&
           o.param_name == body->param_name;
  });
  // Identity, original value, author and creation time are set here once. A later update by
  // another user changes the value, text and comment but still shows the first author.
  if (it == list.end()) {
    models::ReadingOverride o;
    o.id = c.store.new_id(IdKind::Override);
    o.device_id = body->device_id;
    o.timestamp = body->timestamp;
    o.data_type = body->data_type;
    o.param_name = body->param_name;
    // Records the measured value that the override stands in for. If no reading or parameter
    // matches, original_value keeps its default and the override is stored all the same.
    c.store.readings_of(body->device_id).for_each([&](const models::Reading& reading) {
      if (reading.timestamp != body->timestamp || reading.data_type != body->data_type) return;
      for (const models::RegisterValue& v : reading.values) {
        if (v.name == body->param_name) o.original_value = v.value;
      }
    });
    // User ids are plain strings and need not be UUIDs; for one that doesn't parse, user_id is
    // left unset and user_name alone tells who made the entry.
    if (auto uid = wire::Uuid::parse(c.user->id)) o.user_id = *uid;
    o.user_name = c.user->username;
    o.created_at = now;
    list.push_back(std::move(o));
    // push_back may have moved the elements, which makes the old iterator useless, so it is taken
    // again from the end.
    it = list.end() - 1;
  }
  it->override_value = body->override_value;
  it->override_text = body->override_text;
  it->comment = body->comment;
  it->updated_at = now;
  return json(200, *it);
}

Reply archive_status(Ctx& c) {
  auto device = parse_id(c.query("device_id"));
  if (!device) return bad_query("device_id");
  const auto year = parse_int<std::int32_t>(c.query("year"));
  if (!year) return bad_query("year");
  std::optional<unsigned> month;
  // The month is optional, but one that is given must be valid; without it the whole year is
  // reported.
  if (c.query("month")) {
    month = parse_int<unsigned>(c.query("month"));
    if (!month || *month < 1 || *month > 12) return bad_query("month");
  }
  // One status per month and kind of data.
  std::map<std::pair<unsigned, PollDataType>, models::ArchiveStatus> by_month;
  c.store.readings_of(*device).for_each([&](const models::Reading& reading) {
    const wire::CivilDateTime t = reading.timestamp.civil();
    if (t.year != *year || (month && t.month != *month)) return;
    // The first reading of a month and type creates the entry. The fields below are then set again
    // for later readings, to the same values.
    models::ArchiveStatus& st = by_month[{t.month, reading.data_type}];
    st.device_id = *device;
    st.year = *year;
    st.month = t.month;
    st.data_type = reading.data_type;
    // Hours are appended in the order the readings come, so one hour can appear twice if two
    // readings share it.
    st.days[t.day].push_back(t.hour);
    // A fixed time and not the clock, so equal data gives equal replies.
    st.updated_at = wire::DateTime::from_unix(kReadingsEnd);
  });
  papi::ArchiveStatusResponse r;
  // The map sorts by month, then data type, and that becomes the order of the reply.
  for (auto& [key, st] : by_month) r.statuses.push_back(std::move(st));
  return json(200, r);
}

Reply delete_archive(Ctx& c) {
  auto device = parse_id(c.query("device_id"));
  // An unknown device is a bad query parameter here, hence 400 and not 404.
  if (!device || c.store.find_device(*device) == nullptr) return bad_query("device_id");
  const auto scope = c.query("scope");
  static constexpr std::array<std::string_view, 4> kScopes = {"hour", "day", "month", "all"};
  if (!scope || std::find(kScopes.begin(), kScopes.end(), *scope) == kScopes.end()) return bad_query("scope");
  std::optional<PollDataType> type;
  if (auto t = c.query("data_type")) {
    type = papi::parse_poll_data_type(*t);
    if (!type) return bad_query("data_type");
  }
  // Which of year, month, day and hour the scope needs.
  const std::size_t needed = *scope == "hour" ? 4 : *scope == "day" ? 3 : *scope == "month" ? 2 : 0;
  static constexpr std::array<std::string_view, 4> kParts = {"year", "month", "day", "hour"};
  std::array<std::int64_t, 4> want{};
  // Parts beyond the scope are not read at all, so an hour sent with scope "day" is neither
  // checked nor used.
  for (std::size_t i = 0; i < needed; ++i) {
    auto v = parse_int<std::int64_t>(c.query(kParts[i]));
    if (!v) return bad_query(kParts[i]);
    want[i] = *v;
  }
  papi::ArchiveDeleteResponse r;
  r.scope = std::string(*scope);
  r.entity_id = device->to_string();
  const auto in_scope = [&](const models::Reading& reading) {
    if (type && reading.data_type != *type) return false;
    const wire::CivilDateTime t = reading.timestamp.civil();
    // Must keep the order of kParts and want, as the three are compared by index.
    const std::array<std::int64_t, 4> have = {t.year, t.month, t.day, t.hour};
    for (std::size_t i = 0; i < needed; ++i) {
      if (have[i] != want[i]) return false;
    }
    return true;
  };
  // A device with no entry in the map deletes nothing, and the reply reports whatever count the
  // response starts with. The event below is recorded either way.
  if (auto it = c.store.readings.find(*device); it != c.store.readings.end()) {
    r.deleted_readings = std::erase_if(it->second.to_change(), in_scope);
  }
  audit(c.store, c.user, models::EventAction::Delete, models::EntityType::Archive, r.entity_id, std::nullopt);
  return json(200, r);
}

// Does no work, as archive_status computes its answer from the readings on every request; the
// reply just gives the number of devices.
Reply rebuild_archive_status(Ctx& c) {
  wire::JsonWriter w;
  w.begin_object();
  w.key("rebuilt_devices");
  w.u64(c.store.devices.size());
  w.end_object();
  return {200, w.take(), "application/json"};
}

// ---- facilities ----------------------------------------------------------------

Reply list_facilities(Ctx& c) { return json(200, c.store.facilities); }

Reply create_facility(Ctx& c) {
  auto body = body_as<models::Facility>(c);
  if (!body) return body.error();
  c.store.facilities.push_back(*body);
  audit(c.store, c.user, models::EventAction::Create, models::EntityType::Facility, body->id.to_string(), body->name);
  return json(201, *body);
}

// ---- schedules and the scheduler ---------------------------------------------------

Reply list_schedules(Ctx& c) { return json(200, c.store.schedules); }

// Returns end() for a malformed id as well as an unknown one, and the callers answer both with
// 404.
std::vector<models::PollSchedule>::iterator find_schedule(Ctx& c) {
  auto id = path_id(c);
  return std::find_if(c.store.schedules.begin(), c.store.schedules.end(),
                      [&](const models::PollSchedule& s) { return id && s.id == *id; });
}

Reply create_schedule(Ctx& c) {
  auto body = body_as<models::PollSchedule>(c);
  if (!body) return body.error();
  auto& list = c.store.schedules;
  if (std::any_of(list.begin(), list.end(), [&](const models::PollSchedule& s) { return s.id == body->id; })) {
    return error(409, "Правило с таким id уже есть");
  }
  list.push_back(*body);
  audit(c.store, c.user, models::EventAction::Create, models::EntityType::Schedule, body->id.to_string(), body->name);
  return json(201, *body);
}

Reply update_schedule(Ctx& c) {
  auto body = body_as<models::PollSchedule>(c);
  if (!body) return body.error();
  auto it = find_schedule(c);
  if (it == c.store.schedules.end()) return not_found();
  // Copied before the body overwrites the rule, then restored, so the path and not the body
  // decides which id the rule keeps.
  const wire::Uuid id = it->id;
  *it = *body;
  it->id = id;
  audit(c.store, c.user, models::EventAction::Update, models::EntityType::Schedule, id.to_string(), it->name);
  return json(200, *it);
}

Reply delete_schedule(Ctx& c) {
  auto it = find_schedule(c);
  if (it == c.store.schedules.end()) return not_found();
  // Recorded before the erase, as the id and name are read through the iterator.
  audit(c.store, c.user, models::EventAction::Delete, models::EntityType::Schedule, it->id.to_string(), it->name);
  c.store.schedules.erase(it);
  return {204, "", ""};
}

Reply get_scheduler_config(Ctx& c) { return json(200, c.store.scheduler_config); }

Reply put_scheduler_config(Ctx& c) {
  auto body = body_as<models::SchedulerConfig>(c);
  if (!body) return body.error();
  c.store.scheduler_config = *body;
  return json(200, c.store.scheduler_config);
}

Reply scheduler_status(Ctx& c) {
  api::SchedulerStatusResponse r;
  r.state = c.store.scheduler_state;
  r.active_rules = static_cast<std::uint64_t>(std::count_if(
      c.store.schedules.begin(), c.store.schedules.end(), [](const models::PollSchedule& s) { return s.enabled; }));
  // Counts the sessions opened by start_poll that haven't been stopped or lost with their device.
  r.running_polls = c.store.poll_sessions.size();
  // Keeps the end iterator inside the journal when it holds fewer than ten entries.
  const std::size_t n = std::min<std::size_t>(c.store.journal.size(), 10);
  r.journal.assign(c.store.journal.begin(), c.store.journal.begin() + static_cast<std::ptrdiff_t>(n));
  return json(200, r);
}

// The state is set whatever it was before, so repeating "start" succeeds again and adds another
// journal line.
Reply scheduler_control(Ctx& c) {
  auto body = body_as<wire::Value>(c);
  if (!body) return body.error();
  // Each step passes a null on, so a body that isn't an object, lacks "action" or has a non-string
  // there ends in the same 400 as an unknown action.
  const wire::Object* o = body->as_object();
  const wire::Value* action = o != nullptr ? o->find("action") : nullptr;
  const std::string_view* text = action != nullptr ? action->as_string() : nullptr;
  struct Row {
    std::string_view action;
    SchedulerState state;
    std::string_view message;
  };
  static constexpr std::array<Row, 3> kRows = {{
      {"start", SchedulerState::Running, "Планировщик запущен"},
      {"pause", SchedulerState::Paused, "Планировщик приостановлен"},
      {"stop", SchedulerState::Stopped, "Планировщик остановлен"},
  }};
  for (const Row& row : kRows) {
    if (text == nullptr || *text != row.action) continue;
    c.store.scheduler_state = row.state;
    journal(c.store, std::string(row.message), std::nullopt);
    wire::JsonWriter w;
    w.begin_object();
    w.key("state");
    wire::write(w, row.state);
    w.end_object();
    return {200, w.take(), "application/json"};
  }
  return error(400, "Неизвестное действие");
}

// Leaves a journal line and an event but opens no poll session, so running_polls stays the same. A
// disabled rule can be run too, as enabled isn't looked at.
Reply run_rule(Ctx& c) {
  auto it = find_schedule(c);
  if (it == c.store.schedules.end()) return not_found();
  journal(c.store, fmt::format("Правило «{}» запущено вручную", it->name), it->name);
  audit(c.store, c.user, models::EventAction::RuleStart, models::EntityType::Schedule, it->id.to_string(), it->name);
  wire::JsonWriter w;
  w.begin_object();
  w.key("rule_id");
  wire::write(w, it->id);
  w.end_object();
  return {200, w.take(), "application/json"};
}

Reply scheduler_journal(Ctx& c) {
  const auto limit = parse_int<std::size_t>(c.query("limit"));
  if (c.query("limit") && !limit) return bad_query("limit");
  std::optional<wire::DateTime> before;
  if (c.query("before")) {
    before = parse_time(c.query("before"));
    if (!before) return bad_query("before");
  }
  std::vector<api::SchedulerJournalDto> out;
  for (const api::SchedulerJournalDto& e : c.store.journal) {
    if (out.size() >= limit.value_or(50)) break;
    // The bound is exclusive, so a client can page back by sending the oldest timestamp it has;
    // entries with exactly that time are left out.
    if (before && !(e.timestamp < *before)) continue;
    out.push_back(e);
  }
  return json(200, out);
}

// ---- server settings -------------------------------------------------------------

Reply get_poll_config(Ctx& c) { return json(200, c.store.poll_config); }

// Replaces the whole config. reading_statuses and traffic_stats read it on each request, so the
// new values count from the next one.
Reply put_poll_config(Ctx& c) {
  auto body = body_as<models::PollConfig>(c);
  if (!body) return body.error();
  c.store.poll_config = *body;
  return json(200, c.store.poll_config);
}

Reply list_drivers(Ctx& c) { return json(200, c.store.drivers); }

Reply set_driver_enabled(Ctx& c) {
  auto body = body_as<wire::Value>(c);
  if (!body) return body.error();
  const wire::Object* o = body->as_object();
  const wire::Value* enabled = o != nullptr ? o->find("enabled") : nullptr;
  // as_bool returns a pointer, so the test is for the type: a value of false passes and is applied
  // below.
  if (enabled == nullptr || enabled->as_bool() == nullptr) return error(400, "invalid body: expected {\"enabled\": bool}");
  for (papi::DriverInfo& d : c.store.drivers) {
    // Drivers are addressed by their device type and not by an id; the first match is changed and
    // returned.
    if (d.device_type != c.params[0]) continue;
    d.enabled = *enabled->as_bool();
    return json(200, d);
  }
  return not_found();
}

Reply get_dravik_config(Ctx& c) { return json(200, c.store.dravik_config); }

Reply put_dravik_config(Ctx& c) {
  auto body = body_as<quorin_common::config::DravikDriverConfig>(c);
  if (!body) return body.error();
  c.store.dravik_config = *body;
  return json(200, c.store.dravik_config);
}

// ---- the table -----------------------------------------------------------------

struct Route {
  std::string_view method;
  // Segments in braces match any one segment and are handed to the handler.
  std::string_view pattern;
  // A plain function pointer, so handlers hold no state and get everything through Ctx.
  Reply (*handler)(Ctx&);
  bool open = false;  // served without a token
};

// Literal paths before the patterns that would also match them.
const std::array kRoutes = {
    Route{"POST", "/api/auth/login", login, true},
    Route{"POST", "/api/auth/register", register_user, true},
    Route{"GET", "/api/status", server_status, true},
    Route{"GET", "/api/auth/me", me},
    Route{"GET", "/api/devices", list_devices},
    Route{"POST", "/api/devices", create_device},
    Route{"POST", "/api/devices/import-xls", import_devices},
    Route{"GET", "/api/devices/reading-status", reading_statuses},
    Route{"GET", "/api/devices/traffic-stats", traffic_stats},
    Route{"PUT", "/api/devices/{id}", update_device},
    Route{"DELETE", "/api/devices/{id}", delete_device},
    Route{"POST", "/api/devices/{id}/poll", start_poll},
    Route{"DELETE", "/api/devices/{id}/poll", stop_poll},
    Route{"GET", "/api/devices/{id}/protocol-logs", protocol_logs},
    Route{"GET", "/api/readings", query_readings},
    Route{"GET", "/api/readings/recent", recent_readings},
    Route{"GET", "/api/readings/overrides", list_overrides},
    Route{"PUT", "/api/readings/override", upsert_override},
    Route{"GET", "/api/archive-status", archive_status},
    Route{"POST", "/api/archive-status/rebuild", rebuild_archive_status},
    Route{"DELETE", "/api/archive", delete_archive},
    Route{"GET", "/api/facilities", list_facilities},
    Route{"POST", "/api/facilities", create_facility},
    Route{"GET", "/api/schedules", list_schedules},
    Route{"POST", "/api/schedules", create_schedule},
    Route{"PUT", "/api/schedules/{id}", update_schedule},
    Route{"DELETE", "/api/schedules/{id}", delete_schedule},
    Route{"GET", "/api/scheduler/config", get_scheduler_config},
    Route{"PUT", "/api/scheduler/config", put_scheduler_config},
    Route{"GET", "/api/scheduler/status", scheduler_status},
    Route{"POST", "/api/scheduler/control", scheduler_control},
    Route{"POST", "/api/scheduler/run/{id}", run_rule},
    Route{"GET", "/api/scheduler/journal", scheduler_journal},
    Route{"GET", "/api/users", list_users},
    Route{"PUT", "/api/users/{id}/role", assign_role},
    Route{"GET", "/api/roles", list_roles},
    Route{"POST", "/api/roles", create_role},
    Route{"PATCH", "/api/roles/{id}", update_role},
    Route{"DELETE", "/api/roles/{id}", delete_role},
    Route{"GET", "/api/event-logs", event_logs},
    Route{"GET", "/api/server/config", get_poll_config},
    Route{"PUT", "/api/server/config", put_poll_config},
    Route{"GET", "/api/server/drivers", list_drivers},
    Route{"PUT", "/api/server/drivers/{type}/enabled", set_driver_enabled},
    Route{"GET", "/api/server/dravik-config", get_dravik_config},
    Route{"PUT", "/api/server/dravik-config", put_dravik_config},
};

}  // namespace

// Compares segment by segment. The leading slash makes the first segment empty on both sides;
// matching "/api/devices/{id}/poll" with "/api/devices/42/poll" then captures "42". Segments
// captured before a mismatch stay in params, so a caller should pass a fresh vector for each
// attempt. params may be null when just the match matters.
bool match_path(std::string_view pattern, std::string_view path, std::vector<std::string_view>* params) {
  for (;;) {
    const std::size_t p_end = std::min(pattern.find('/'), pattern.size());
    const std::size_t s_end = std::min(path.find('/'), path.size());
    std::string_view p = pattern.substr(0, p_end);
    std::string_view s = path.substr(0, s_end);
    if (p.size() >= 2 && p.front() == '{' && p.back() == '}') {
      // A braced segment needs at least one character, so "/api/devices/" does not match
      // "/api/devices/{id}".
      if (s.empty()) return false;
      if (params != nullptr) params->push_back(s);
    } else if (p != s) {
      return false;
    }
    const bool p_last = p_end == pattern.size();
    const bool s_last = s_end == path.size();
    // Both must run out together: "/api/devices/42/poll" is longer than "/api/devices/{id}" and so
    // doesn't match it.
    if (p_last || s_last) return p_last && s_last;
    pattern.remove_prefix(p_end + 1);
    path.remove_prefix(s_end + 1);
  }
}

Reply invalid_token_reply() {
  return {401, R"({"error":"Токен недействителен","code":"invalid_token"})", "application/json"};
}

// Returns null when the header is missing or doesn't start with exactly "Bearer " and one space;
// the comparison is case-sensitive. What follows is looked up as the token unchanged.
const User* authorized_user(const Store& store, std::optional<std::string_view> authorization) {
  constexpr std::string_view kBearer = "Bearer ";
  if (!authorization || !authorization->starts_with(kBearer)) return nullptr;
  return store.user_of_token(authorization->substr(kBearer.size()));
}

// Picks the first route whose path and method both match, so the order of kRoutes matters. The
// captured segments are views into request.path, and request outlives the handler call.
Reply handle_api(Store& store, const ApiRequest& request) {
  const Route* found = nullptr;
  bool path_known = false;
  std::vector<std::string_view> params;
  for (const Route& route : kRoutes) {
    std::vector<std::string_view> p;
    if (!match_path(route.pattern, request.path, &p)) continue;
    // Remembers that the path exists under some method, which later decides between 405 and 404.
    // The search goes on, since another row may have the same path with the right method.
    path_known = true;
    if (route.method == request.method) {
      found = &route;
      params = std::move(p);
      break;
    }
  }
  const bool open = found != nullptr && found->open;
  // Resolved for open routes too, so their handlers may see a user or null and must not depend on
  // either.
  const User* user = authorized_user(store, request.authorization);
  // Comes before the 404 and 405 replies, so a request without a valid token gets 401 even for a
  // path that doesn't exist.
  if (!open && user == nullptr) return invalid_token_reply();
  if (found == nullptr) return path_known ? error(405, "Метод не поддерживается") : not_found();
  Ctx ctx{store, request, user, std::move(params)};
  return found->handler(ctx);
}

}  // namespace dravik_quorin::testing::fake_server
