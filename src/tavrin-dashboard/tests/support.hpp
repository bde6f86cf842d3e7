/*
 * Lets a test drive the dashboard machine by hand, with no network or threads. Fixture moves the
 * machine's outbound requests into `sent`, hands a reply back under the request's job number, then
 * collects whatever the machine asks for next. The JSON builders supply bodies for those replies
 * and for session frames, while of() and changed() pick results out of the mixed outcome list.
 */
#pragma once
// Test support: session items, asset bodies and a fixture that answers the
// dashboard machine's REST jobs by path.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tavrin-dashboard/machine.hpp"

namespace tavrin_dashboard::testing {

inline machine_shell::SessionItem authenticated() { return auth::event::Authenticated{"me@example.com", "1.0"}; }
// The parsed body is set to Other, so the content travels only as the type id and the raw text.
inline machine_shell::SessionItem frame(std::string type, std::string body) {
  auth::session::ServerMessage m;
  m.type_id = std::move(type);
  m.text = std::move(body);
  m.body = auth::session::Other{};
  return auth::event::Message{std::move(m)};
}

// `payload` is pasted in as bare members of the event object, for example "a":1 without braces
// around it. It must not be empty, or the comma before it would leave invalid JSON.
inline std::string event(std::string_view type, std::string_view payload) {
  return fmt::format(
      R"({{"channelId":"admin","event":{{"eventTypeId":"{}","routingDetails":{{"sourceId":"s","targetId":"t","topic":"x","timestamp":1,"traceId":"tr","eventId":"e1"}},{}}}}})",
      type, payload);
}

// A DASHBOARD asset with versions 1..n, owned by `owner`.
inline std::string asset(std::int64_t id, std::string_view name, std::int64_t owner, int versions = 1,
                         std::int64_t modified = 2) {
  std::string v;
  // For id 5 with two versions, the second entry gets createdAt 102 and payload "p/5/2". Zero
  // versions give an empty array.
  for (int i = 1; i <= versions; ++i) {
    if (i > 1) v += ",";
    v += fmt::format(R"({{"version":{},"createdBy":{},"createdAt":{},"payload":"p/{}/{}"}})", i, owner, 100 + i, id, i);
  }
  // `name` goes in unescaped, so it must not contain quotes or backslashes.
  return fmt::format(
      R"({{"id":{},"type":"DASHBOARD","name":"{}","description":"d{}","createdBy":{},"createdAt":1,"lastModified":{},"versions":[{}]}})",
      id, name, id, owner, modified, v);
}

// Copies the matching alternatives in their original order and leaves the input untouched, so one
// list can be filtered for several types.
template <class T>
std::vector<T> of(const std::vector<DashboardOutcome>& outcomes) {
  std::vector<T> out;
  for (const DashboardOutcome& o : outcomes)
    if (const T* t = std::get_if<T>(&o.v)) out.push_back(*t);
  return out;
}

inline std::vector<std::string> changed(const std::vector<DashboardOutcome>& outcomes) {
  std::vector<std::string> ids;
  for (const auto& c : of<DashboardOutcome::Changed>(outcomes)) ids.push_back(c.id);
  return ids;
}

struct Fixture {
  DashboardMachine m;
  std::vector<machine_shell::OutboundRest> sent;  // not answered yet

  // A fixed clock keeps time-dependent results the same on every run.
  Fixture() { m.set_now(1'700'000'000'000); }

  void take() {
    for (auto& r : m.take_rest()) sent.push_back(std::move(r));
  }
  // The open requests of this method and path, oldest first.
  std::vector<machine_shell::OutboundRest> open(auth::RestMethod method, std::string_view path) {
    // Pulls new requests first, so a test need not call take() itself. The result holds copies,
    // which stay valid after answer() erases entries.
    take();
    std::vector<machine_shell::OutboundRest> out;
    for (const auto& r : sent)
      if (r.request.method == method && r.request.path == path) out.push_back(r);
    return out;
  }
  std::size_t count(auth::RestMethod method, std::string_view path) { return open(method, path).size(); }
  // Answers the oldest open request of method and path; false when none.
  bool answer(auth::RestMethod method, std::string_view path, auth::RestOutcome reply) {
    take();
    auto it = std::find_if(sent.begin(), sent.end(), [&](const machine_shell::OutboundRest& r) {
      return r.request.method == method && r.request.path == path;
    });
    if (it == sent.end()) return false;
    // The job number is saved before the erase invalidates the iterator. The take() after the
    // reply picks up follow-up requests, so the next answer can find them.
    const std::uint64_t job = it->job;
    sent.erase(it);
    m.on_rest_reply(job, reply);
    take();
    return true;
  }
  bool get(std::string_view path, std::uint16_t status, std::string body) {
    return answer(auth::RestMethod::Get, path, auth::outcome::Reply{status, std::move(body)});
  }

  // Answers the four (five) world pieces.
  void world(std::string listing = "[]", std::string roles = R"([{"id":9,"displayName":"PUBLIC ACCESS"}])",
             std::string public_grants = "[]", std::string my_grants = "[]") {
    // These four requests must be open, or the test fails. The reply for role 9's grants is
    // unchecked, because a test may pass a role list without that role, and get() then just
    // returns false.
    EXPECT_TRUE(get("/api/auth/user/id/0", 200, R"({"id":7,"email":"me@x","displayName":"Me"})"));
    EXPECT_TRUE(get("/api/auth/role", 200, roles));
    EXPECT_TRUE(get("/api/auth/user/id/0/grant", 200, my_grants));
    EXPECT_TRUE(get("/api/asset", 200, listing));
    get("/api/auth/role/9/grant", 200, public_grants);
  }
  std::vector<DashboardOutcome> outcomes() { return m.take_outcomes(); }
};

}  // namespace tavrin_dashboard::testing
