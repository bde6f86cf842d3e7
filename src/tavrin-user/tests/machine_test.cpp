// The user machine: refreshes and tickets, one fetch per person, one
// resample per (person, size), parking, failures and mismatches, and the
// retries of what failed for a passing cause.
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
  s.m.on_reply(3, user_outcome::Failed{avatar_error::PermissionDenied{}});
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

// The delay of the n-th failure in a row is the backoff's (1 s, 2 s, 4 s ...)
// less at most a quarter.
void expect_due_after(const UserMachine& m, std::int64_t now, std::int64_t full) {
  ASSERT_TRUE(m.next_due());
  EXPECT_LE(*m.next_due(), now + full);
  EXPECT_GE(*m.next_due(), now + full - full / 4);
}

constexpr std::int64_t kNow = 1'800'000'000'000;

// A photo that failed for a passing cause is fetched again on the backoff
// until it lands; every size asked for meanwhile is delivered then.
TEST(UserMachine, APhotoThatFailsForAPassingCauseIsFetchedAgainUntilItLands) {
  const std::vector<std::pair<const char*, AvatarError>> causes = {
      {"a 500", avatar_error::Unavailable{"HTTP 500"}},
      {"held past the time-out", avatar_error::Unavailable{"operation timed out"}},
      {"an answer of another kind", avatar_error::Malformed{"reply does not match its request: Me(...)"}},
  };
  for (const auto& [what, cause] : causes) {
    SCOPED_TRACE(what);
    Started s;
    s.m.tick(kNow);
    s.directory({listed("a@x", 7)});
    s.m.request(key("a@x"), 24);
    const std::string path = "/api/auth/user/id/7/avatar/240x240 raw";
    auto out = s.m.take_outbound();
    ASSERT_EQ(out.size(), 1u);
    s.m.on_reply(out[0].id, user_outcome::Failed{cause});
    EXPECT_TRUE(s.m.take_events().empty());  // the person keeps the initials, nothing is refused
    EXPECT_TRUE(s.m.photo_waits(key("a@x")));
    expect_due_after(s.m, kNow, 1000);
    // Asked again while it waits: one more size joins, nothing goes out.
    s.m.request(key("a@x"), 24);
    s.m.request(key("a@x"), 48);
    EXPECT_TRUE(s.paths().empty());
    s.m.tick(kNow + 740);
    EXPECT_TRUE(s.paths().empty());
    s.m.tick(kNow + 1000);
    out = s.m.take_outbound();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].request.path + " raw", path);
    EXPECT_FALSE(s.m.next_due());  // in flight, nothing waits
    // Failing again waits twice as long.
    s.m.on_reply(out[0].id, user_outcome::Failed{cause});
    expect_due_after(s.m, kNow + 1000, 2000);
    s.m.tick(kNow + 3000);
    out = s.m.take_outbound();
    ASSERT_EQ(out.size(), 1u);
    s.m.on_reply(out[0].id, user_outcome::Photo{AvatarImage::solid(240, {1, 2, 3})});
    const auto jobs = s.m.take_jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].size, 24u);
    EXPECT_EQ(jobs[1].size, 48u);
    EXPECT_FALSE(s.m.photo_waits(key("a@x")));
    EXPECT_FALSE(s.m.next_due());
  }
}

// A refusal is the service's word: reported at once, not tried again by
// itself; the next ask fetches again.
TEST(UserMachine, ARefusedPhotoIsReportedAndNotRetried) {
  for (const AvatarError& refusal : {AvatarError{avatar_error::NotAuthenticated{}}, AvatarError{avatar_error::PermissionDenied{}}}) {
    SCOPED_TRACE(identity_core::debug_text(refusal));
    Started s;
    s.m.tick(kNow);
    s.directory({listed("a@x", 7)});
    const std::uint64_t t = s.m.request(key("a@x"), 24);
    auto out = s.m.take_outbound();
    ASSERT_EQ(out.size(), 1u);
    s.m.on_reply(out[0].id, user_outcome::Failed{refusal});
    const auto e = s.m.take_events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::get<user_event::Failed>(e[0]).ticket, t);
    EXPECT_FALSE(s.m.next_due());
    s.m.tick(kNow + 60'000);
    EXPECT_TRUE(s.paths().empty());
    s.m.request(key("a@x"), 24);
    EXPECT_EQ(s.paths().size(), 1u);
  }
}

// A directory that lands shows the service answers again: a waiting photo
// is asked for at once; one whose person has left it is reported failed.
TEST(UserMachine, ADirectoryThatLandsAsksForTheWaitingPhotosAtOnce) {
  Started s;
  s.m.tick(kNow);
  s.directory({listed("a@x", 7), listed("b@x", 8)});
  s.m.on_reply(s.out.at(1).id, user_outcome::Me{listed("a@x", 7)});
  s.m.take_events();
  const std::uint64_t ta = s.m.request(key("a@x"), 24);
  s.m.request(key("b@x"), 24);
  auto out = s.m.take_outbound();
  ASSERT_EQ(out.size(), 2u);
  for (const auto& o : out) s.m.on_reply(o.id, user_outcome::Failed{avatar_error::Unavailable{"connection reset"}});
  EXPECT_TRUE(s.m.take_events().empty());
  s.m.tick(kNow + 10);
  s.m.refresh();
  out = s.m.take_outbound();
  ASSERT_EQ(out.size(), 2u);
  s.m.on_reply(out[0].id, user_outcome::Users{std::vector<User>{listed("b@x", 8)}});  // a@x has left
  s.m.take_events();
  s.m.tick(kNow + 20);
  EXPECT_EQ(s.paths(), (std::vector<std::string>{"/api/auth/user/id/8/avatar/240x240 raw"}));
  const auto e = s.m.take_events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(std::get<user_event::Failed>(e[0]).ticket, ta);
  EXPECT_EQ(std::get<avatar_error::Unavailable>(std::get<user_event::Failed>(e[0]).error).text, "connection reset");
  EXPECT_FALSE(s.m.photo_waits(key("a@x")));
}

// A directory request that failed for a passing cause is asked again on its
// own backoff; a refresh meanwhile stands for it.
TEST(UserMachine, AFailedDirectoryIsAskedAgainAndARefreshStandsForTheWait) {
  Started s;
  s.m.tick(kNow);
  const std::uint64_t users = s.out.at(0).id, me = s.out.at(1).id;
  s.m.on_reply(me, user_outcome::Me{listed("a@x", 7)});
  s.m.on_reply(users, user_outcome::Failed{avatar_error::Unavailable{"operation timed out"}});
  auto e = s.m.take_events();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(std::get<user_event::Failed>(e[1]).ticket, 1u);  // reported as before
  // ...and the people are missing until the next listing.
  EXPECT_TRUE(std::holds_alternative<user_event::DirectoryMissing>(e[2]));
  expect_due_after(s.m, kNow, 1000);
  s.m.tick(kNow + 1000);
  auto out = s.m.take_outbound();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].request.path, "/api/auth/user");
  // While it is in flight a refresh coalesces into it.
  EXPECT_EQ(s.m.refresh(), 1u);
  EXPECT_TRUE(s.m.take_outbound().empty());
  s.m.on_reply(out[0].id,
               user_outcome::Users{std::unexpected(std::string("user directory: no entry could be read (2 listed)")), {}});
  e = s.m.take_events();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(std::get<avatar_error::Malformed>(std::get<user_event::Failed>(e[0]).error).text,
            "user directory: no entry could be read (2 listed)");
  EXPECT_TRUE(std::holds_alternative<user_event::DirectoryMissing>(e[1]));
  expect_due_after(s.m, kNow + 1000, 2000);
  // Waiting, a refresh asks for the pair now and the wait is over.
  s.m.refresh();
  out = s.m.take_outbound();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FALSE(s.m.next_due());
  s.m.on_reply(out[0].id, user_outcome::Users{std::vector<User>{listed("a@x", 7)}});
  s.m.on_reply(out[1].id, user_outcome::Me{listed("a@x", 7)});
  e = s.m.take_events();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<user_event::Directory>(e[0]));
  s.m.tick(kNow + 120'000);
  EXPECT_TRUE(s.m.take_outbound().empty());
  // Refused: reported and left for the next refresh.
  s.m.refresh();
  out = s.m.take_outbound();
  s.m.on_reply(out[0].id, user_outcome::Failed{avatar_error::NotAuthenticated{}});
  EXPECT_FALSE(s.m.next_due());
  e = s.m.take_events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<user_event::Failed>(e[0]));
}

// A listing some of whose entries did not read keeps the others: they are
// the directory, and nothing is asked again.
TEST(UserMachine, AListingWithUnreadEntriesKeepsTheOthers) {
  Started s;
  s.m.tick(kNow);
  s.m.on_reply(s.out.at(0).id, user_outcome::Users{std::vector<User>{listed("a@x", 7)},
                                                   {R"(entry 1 has no integer "id")"}});
  const auto e = s.m.take_events();
  ASSERT_EQ(e.size(), 1u);
  const auto& d = std::get<user_event::Directory>(e[0]);
  ASSERT_EQ(d.users.size(), 1u);
  EXPECT_EQ(d.users[0].principal, Principal::user("a@x"));
  EXPECT_FALSE(s.m.next_due());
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
