// The people's photos of a live run: the user machine's shell, on a REST
// client of its own as the live boot builds it, against the loopback
// back-end's hub world with its people served lists the world's directory
// and turns each person's photo into the tile the avatar feed asks for, in
// that person's colour; a request for somebody the world does not list
// never turns into a listed person's tile.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "auth/rest.hpp"
#include "fake_backend.hpp"
#include "hub_world.hpp"
#include "machine-shell/ports.hpp"
#include "tavrin-user/shell.hpp"

namespace tavrin_client {
namespace {

using namespace std::chrono_literals;
using fake_backend::HubWorld;
using identity_core::AvatarImage;
using identity_core::AvatarKey;
using identity_core::Principal;

TEST(LivePhotos, TheHubWorldsPeopleArriveWithTheirPhotosAsTiles) {
  fake_backend::FakeBackend fake;
  HubWorld world(fake, {{"ch-general", "general"}}, {"sess-1", "ch-in", "ch-out"}, "ana.lind@tavrin.example");
  const std::vector<fake_backend::WorldUser> people = {{7, "ana.lind@tavrin.example", "Ana Lind"},
                                                       {12, "tomas.berg@tavrin.example", "Tomas Berg"}};
  world.serve();
  world.serve_people(people);

  auth::RestConfig rc;
  rc.base_url = fake.rest_url();
  auto client = std::make_shared<auth::RestClient>(rc);
  auto shell = tavrin_user::UserShell::spawn(machine_shell::rest_port(client));
  ASSERT_TRUE(shell);
  constexpr std::uint32_t kSide = 40;
  for (const auto& p : people) shell->request(AvatarKey::of(Principal::user(p.email)), kSide);
  // Somebody the world lists no photo for.
  shell->request(AvatarKey::of(Principal::user("nobody@tavrin.example")), kSide);
  shell->start();

  std::vector<tavrin_user::UserEvent> events;
  std::size_t tiles = 0;
  std::size_t directories = 0;
  for (int i = 0; i < 1000 && (tiles < people.size() || directories == 0); ++i) {
    shell->pump();
    for (auto& e : shell->take_events()) {
      tiles += std::holds_alternative<tavrin_user::user_event::Tile>(e);
      directories += std::holds_alternative<tavrin_user::user_event::Directory>(e);
      events.push_back(std::move(e));
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(tiles, people.size());
  for (const auto& e : events) {
    if (const auto* d = std::get_if<tavrin_user::user_event::Directory>(&e)) {
      ASSERT_EQ(d->users.size(), people.size());
      for (std::size_t i = 0; i < people.size(); ++i) EXPECT_EQ(d->users[i].principal.text, people[i].email);
    }
    if (const auto* t = std::get_if<tavrin_user::user_event::Tile>(&e)) {
      const auto who = std::find_if(people.begin(), people.end(), [&](const fake_backend::WorldUser& p) {
        return AvatarKey::of(Principal::user(p.email)) == t->key;
      });
      ASSERT_NE(who, people.end());
      EXPECT_EQ(t->image, AvatarImage::solid(kSide, HubWorld::photo_colour(who->id))) << who->email;
    }
  }
  // Every photo was asked where the user machine asks for it.
  for (const auto& p : people) {
    const std::string path = "/api/auth/user/id/" + std::to_string(p.id) + "/avatar/240x240";
    const auto reqs = fake.requests();
    EXPECT_TRUE(std::any_of(reqs.begin(), reqs.end(), [&](const fake_backend::Recorded& r) { return r.target == path; }))
        << path;
  }
}

}  // namespace
}  // namespace tavrin_client
