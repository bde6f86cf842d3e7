// The user machine: refreshes and tickets, one fetch per person, one
// resample per (person, size), parking, failures and mismatches.
#include "tavrin-user/machine.hpp"

#include <gtest/gtest.h>

namespace tavrin_user {
namespace {

using namespace identity_core;

User listed(std::string email, std::optional<std::uint32_t> id) {
  User u;
  u.principal = Principal::user(email);
  u.display = email;
  if (id) u.id = UserId{*id};
  return u;
}

AvatarKey key(std::string email) { return AvatarKey::of(Principal::user(std::move(email))); }

struct Started {
  UserMachine m;
  std::vector<OutboundRequest> out;
  explicit Started(UserMachine machine = UserMachine{}) : m(std::move(machine)) {
    m.start();
    out = m.take_outbound();
  }
  // Answers the directory pair of the last refresh.
  void directory(std::vector<User> users) {
    m.on_reply(out.at(0).id, user_outcome::Users{std::move(users)});
    m.take_events();
  }
  std::vector<std::string> paths() {
    std::vector<std::string> p;
    for (auto& o : m.take_outbound()) p.push_back(o.request.path + (o.request.raw ? " raw" : ""));
    return p;
  }
};

TEST(UserMachine, RefreshesBeforeAndAfterStart) {
  UserMachine m;
  EXPECT_EQ(m.refresh(), 1u);
  EXPECT_EQ(m.refresh(), 2u);
  EXPECT_TRUE(m.take_outbound().empty());
  m.start();
  const auto out = m.take_outbound();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].request.path, "/api/auth/user");
  EXPECT_EQ(out[1].request.path, "/api/auth/user/id/0");
  EXPECT_EQ(out[0].id, 1u);
  EXPECT_EQ(out[1].id, 2u);
  // The pair goes out under the second refresh's ticket.
  m.on_reply(2, user_outcome::Failed{avatar_error::PermissionDenied{}});
  const auto events = m.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<user_event::Failed>(events[0]).ticket, 2u);
  // While the pair is still owed a reply, a refresh coalesces into it.
  EXPECT_EQ(m.refresh(), 2u);
  EXPECT_TRUE(m.take_outbound().empty());
  m.on_reply(1, user_outcome::Users{std::vector<User>{}});
  EXPECT_EQ(m.refresh(), 3u);
  EXPECT_EQ(m.take_outbound().size(), 2u);
}

TEST(UserMachine, OneFetchOneResamplePerPersonAndSize) {
  Started s;
  s.directory({listed("a@x", 7)});
  const std::uint64_t t1 = s.m.request(key("a@x"), 24);
  s.m.request(key("a@x"), 24);
  s.m.request(key("a@x"), 48);
  EXPECT_EQ(s.paths(), (std::vector<std::string>{"/api/auth/user/id/7/avatar/240x240 raw"}));
  EXPECT_TRUE(s.m.take_jobs().empty());
  s.m.on_reply(3, user_outcome::Photo{AvatarImage::solid(240, {1, 2, 3})});
  auto jobs = s.m.take_jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].size, 24u);
  EXPECT_EQ(jobs[1].size, 48u);
  EXPECT_EQ(jobs[0].photo, jobs[1].photo);  // one shared photo
  s.m.on_resampled(key("a@x"), 24, AvatarImage::solid(24, {1, 2, 3}));
  s.m.on_resampled(key("a@x"), 48, AvatarImage::solid(48, {1, 2, 3}));
  EXPECT_EQ(s.m.take_events().size(), 2u);
  // Asked again: already delivered, no work. A new size reuses the photo.
  s.m.request(key("a@x"), 24);
  EXPECT_TRUE(s.m.take_jobs().empty());
  s.m.request(key("a@x"), 96);
  EXPECT_EQ(s.m.take_jobs().size(), 1u);
  EXPECT_TRUE(s.paths().empty());
  EXPECT_EQ(t1, 2u);  // the start took ticket 1
}

TEST(UserMachine, ParkedUntilListedAndAbsentAnsweredAtOnce) {
  Started s;
  const std::uint64_t t = s.m.request(key("late@x"), 24);
  s.m.request(key("noid@x"), 24);
  EXPECT_TRUE(s.paths().size() == 0);
  EXPECT_TRUE(s.m.busy());
  s.directory({listed("late@x", 9), listed("noid@x", std::nullopt)});
  EXPECT_EQ(s.paths(), (std::vector<std::string>{"/api/auth/user/id/9/avatar/240x240 raw"}));
  EXPECT_TRUE(s.m.busy());  // noid stays parked
  // 404: absent for the session; each later ask answers NoPhoto at once.
  s.m.on_reply(3, user_outcome::Photo{std::nullopt});
  auto e = s.m.take_events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<user_event::NoPhoto>(e[0]));
  s.m.request(key("late@x"), 24);
  s.m.request(key("late@x"), 24);
  EXPECT_EQ(s.m.take_events().size(), 2u);
  EXPECT_TRUE(s.paths().empty());
  EXPECT_GT(t, 0u);
}

TEST(UserMachine, FailuresAndMismatches) {
  Started s;
  s.directory({listed("a@x", 1), listed("a@x", 2)});  // the later id wins
  const std::uint64_t t = s.m.request(key("a@x"), 24);
  EXPECT_EQ(s.paths(), (std::vector<std::string>{"/api/auth/user/id/2/avatar/240x240 raw"}));
  s.m.on_reply(3, user_outcome::Failed{avatar_error::Unavailable{"HTTP 500"}});
  auto e = s.m.take_events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(std::get<user_event::Failed>(e[0]).ticket, t);
  s.m.request(key("a@x"), 24);  // fetched again
  EXPECT_EQ(s.paths().size(), 1u);
  // The own record answered with a list.
  s.m.on_reply(2, user_outcome::Users{std::vector<User>{listed("z@x", 1)}});
  e = s.m.take_events();
  ASSERT_EQ(e.size(), 1u);
  const auto& f = std::get<user_event::Failed>(e[0]);
  EXPECT_EQ(f.ticket, 1u);
  EXPECT_EQ(std::get<avatar_error::Malformed>(f.error).text,
            R"(reply does not match its request: Users(Ok([User { principal: User("z@x"), name: "", id: Some(UserId(1)), display: "z@x", photo: Unknown }])))");
  // A bad directory keeps the previous one.
  s.m.refresh();
  auto out = s.m.take_outbound();
  s.m.on_reply(out[0].id, user_outcome::Users{std::unexpected(std::string("user directory body is not a JSON array"))});
  e = s.m.take_events();
  EXPECT_EQ(std::get<avatar_error::Malformed>(std::get<user_event::Failed>(e.at(0)).error).text,
            "user directory body is not a JSON array");
  s.m.on_reply(999, user_outcome::Photo{std::nullopt});  // unknown id: ignored
  EXPECT_TRUE(s.m.take_events().empty());
}

// Under a hasher where every key collides, a crafted name stays parked and
// never gets the colleague's photo.
TEST(UserMachine, KeysOfOneHashStayApart) {
  Started s{UserMachine(AvatarKeyHash{[](const AvatarKey&) -> std::uint64_t { return 1; }})};
  s.directory({listed("boss@x", 5)});
  s.m.request(key("boss@x"), 24);
  EXPECT_EQ(s.paths().size(), 1u);
  s.m.on_reply(3, user_outcome::Photo{AvatarImage::solid(4, {9, 9, 9})});
  EXPECT_EQ(s.m.take_jobs().size(), 1u);
  s.m.request(key("crafted@x"), 24);
  EXPECT_TRUE(s.m.take_jobs().empty());
  EXPECT_TRUE(s.paths().empty());
  EXPECT_TRUE(s.m.busy());  // parked: nobody lists it
}

TEST(UserMachine, RefusedResampleMayBeAskedAgain) {
  Started s;
  s.directory({listed("a@x", 1)});
  s.m.request(key("a@x"), 24);
  s.m.on_reply(3, user_outcome::Photo{AvatarImage::solid(4, {0, 0, 0})});
  s.m.take_jobs();
  s.m.on_resampled(key("a@x"), 24, std::nullopt);
  EXPECT_TRUE(s.m.take_events().empty());
  s.m.request(key("a@x"), 24);
  EXPECT_EQ(s.m.take_jobs().size(), 1u);
}

}  // namespace
}  // namespace tavrin_user
