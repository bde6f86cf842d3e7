// People's photos on the mock client's Hub slide: once the people step has
// run, the slide's recording carries one image quad per pictured avatar it
// shows (keyed by the person's avatar key, a square at the avatar's place)
// in the rail, the conversation header and the members panel, and a person
// without photo keeps the initials tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dashboard-gfx/deck_packet.hpp"
#include "hub-slot/hub_window.hpp"
#include "hub-slot/hubcore.hpp"
#include "hub-slot/shell.hpp"
#include "hub/mock.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/session_drain.hpp"
#include "tavrin-client/tests/mock_client_run.hpp"

namespace tavrin_client {
namespace {

using identity_core::AvatarKey;
using identity_core::Principal;

std::uint64_t photo_key(std::string_view email) { return AvatarKey{Principal::Kind::User, std::string(email)}.hash(); }

struct HubSlidePhotos : testing_support::MockClientRun {
  HubSlidePhotos() : MockClientRun(false) {
    state->hub_shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
    state->hub_directory = hub_slot::make_directory_cell(state->people.directory);
    auto slot = std::make_unique<hub_slot::HubSlot>([] { return hub_slot::WindowLook{ui_paint::Theme::light(), 0}; },
                                                    state->hub_directory, state->hub_shell,
                                                    hub_slot::HubHostOptions::hub_window(), test_fonts());
    auto body = std::make_unique<hub_slot::HubWindow>(std::move(slot), test_fonts());
    hub = body.get();
    BuiltDeck deck = build_deck(*main, test_fonts(), false, std::move(body));
    main->set_deck(deck.host.get());
    root->deck = std::move(deck.host);
    switch_deck(app, 0, 1, "input");
    root->deck->deck().capture_landed(1600, 900);
    // Sam Lee's direct conversation, as a press on its rail row selects it
    // (the local user keeps initials; Sam wears a picture), and the members
    // panel, as the header's members button opens it.
    hub->slot().pane().select_channel(true, 201);
    hub->slot().drain_intents();
    hub->slot().pane().toggle_members();
    hub->slot().dirty = true;
  }
  // The Hub slide's recording as the render side would get it.
  dashboard_scene::Body record() {
    for (int i = 0; i < 3; ++i) root->deck->step(0.016f, 1.0f, 1600, 900);
    std::uint32_t fresh = 0;
    const auto packet = root->deck->frame(fresh);
    if (!packet) return {};
    for (const dashboard_gfx::DeckPacketItem& item : packet->items)
      if (item.id == 1) return item.picture;
    return {};
  }
  static std::size_t count(const dashboard_scene::DrawList& p, std::uint64_t key) {
    return static_cast<std::size_t>(std::count_if(p.base_images.begin(), p.base_images.end(),
                                                  [&](const dashboard_scene::DrawImage& d) { return d.image == key; }));
  }
  hub_slot::HubWindow* hub = nullptr;
};

TEST_F(HubSlidePhotos, TheHubsPeopleShowTheirPhotosInRailHeaderAndMembers) {
  const dashboard_scene::Body before = record();
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->base_images.empty()) << "no photo is known before the people step";

  for (int i = 0; i < 12; ++i) drain_session_and_people(app);
  const dashboard_scene::Body after = record();
  ASSERT_TRUE(after);
  const dashboard_scene::DrawList& p = *after;
  const std::uint64_t ana = photo_key("ana.ruiz@example.com"), sam = photo_key("sam.lee@example.com"),
                      jordan = photo_key("jordan.park@example.com");
  EXPECT_GE(count(p, sam), 1u);
  for (const auto& [key, initials] : {std::pair{ana, "AR"}, std::pair{jordan, "JP"}}) {
    EXPECT_EQ(count(p, key), 0u) << initials << ": no photo, no image quad";
    const bool tile = std::any_of(p.base_texts.begin(), p.base_texts.end(),
                                  [&](const dashboard_scene::DrawText& t) { return t.text == initials; });
    EXPECT_TRUE(tile) << initials << " keeps the initials tile";
  }

  // Every image is a square avatar tile; where they sit tells rail, header
  // and members apart.
  const hub::HubPane& pane = hub->slot().pane();
  ASSERT_TRUE(pane.rail_visible());
  ASSERT_TRUE(pane.members_visible());
  const ui_paint::Rect rail = pane.rail_split().first_rect();
  const ui_paint::Rect members = pane.members_split().second_rect();
  const float content_top = pane.content_rect().y;
  std::size_t in_rail = 0, in_members = 0, in_header = 0, dotted = 0;
  for (std::size_t i = 0; i < p.base_images.size(); ++i) {
    const dashboard_scene::DrawImage& d = p.base_images[i];
    if (d.image == 0) continue;  // a presence dot, after its picture
    EXPECT_TRUE(d.image == sam || d.image == photo_key("ana.lind@tavrin.example") ||
                d.image == photo_key("ravi.nair@tavrin.example"))
        << "an image of a pictured person: " << d.image;
    EXPECT_EQ(d.rect[2], d.rect[3]) << "a square tile";
    EXPECT_GT(d.rect[2], 0);
    EXPECT_NEAR(d.radii[0], d.rect[2] / 3, 0.01f);
    const float cx = d.rect[0] + d.rect[2] / 2, cy = d.rect[1] + d.rect[3] / 2;
    const bool in_list = cx < rail.x + rail.width || cx >= members.x;
    if (cx < rail.x + rail.width)
      ++in_rail;
    else if (cx >= members.x)
      ++in_members;
    else if (cy < content_top)
      ++in_header;
    // The rail's and the members' tiles carry a presence dot, drawn after
    // the picture so that it stays on top of it.
    if (in_list && i + 1 < p.base_images.size() && p.base_images[i + 1].image == 0) {
      const dashboard_scene::DrawImage& ring = p.base_images[i + 1];
      EXPECT_GT(ring.rect[0], d.rect[0]) << "at the tile's lower right";
      EXPECT_GT(ring.rect[1], d.rect[1]);
      ++dotted;
    }
  }
  EXPECT_GE(in_rail, 1u) << "the rail's direct conversations";
  EXPECT_GE(in_header, 1u) << "the conversation header's avatars";
  EXPECT_GE(in_members, 1u) << "the members panel";
  EXPECT_EQ(dotted, in_rail + in_members) << "every listed picture keeps its presence dot over it";
}

}  // namespace
}  // namespace tavrin_client
