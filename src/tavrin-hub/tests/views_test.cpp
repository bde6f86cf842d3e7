/*
 * Exercises the view registry against a real client store: sessions go in as change batches, a
 * flush turns them into a set of changed slots, and the registry is then asked what it rebuilt.
 * Versions tell a rebuild from a kept result, because a view starts at 1 and gains one per
 * recompute. Row pointers, subscriber counts and the changed set cover the rest, and holding is
 * checked to leave versions alone.
 */
#include "tavrin-hub/views.hpp"

#include <gtest/gtest.h>

namespace tavrin_hub {
namespace {

using namespace pipeline;

struct Store {
  ClientStore store;
  // Applies a batch and flushes at once, so the returned slots are what `refresh` expects. A test
  // that must leave the registry unaware of a change calls `apply_changes` directly instead.
  ChangedSlots apply(ChangeBatch batch) {
    ingest::apply_changes(store, std::move(batch), 1);
    return store.flush();
  }
};

SessionEntry session(std::string id) {
  SessionEntry s;
  s.session_id = std::move(id);
  s.name = "S";
  return s;
}

TEST(ViewRegistry, RegistersTheSixHubViewsInOrderWithIdsOneToSix) {
  Store s;
  ViewRegistry r;
  const HubViews v = register_hub_views(r, s.store);
  EXPECT_EQ(v.channel_views, (ViewHandle{"channel_views", 1}));
  EXPECT_EQ(v.transcript_events, (ViewHandle{"transcript_events", 2}));
  EXPECT_EQ(v.session_list, (ViewHandle{"session_list", 3}));
  EXPECT_EQ(v.conversation_states, (ViewHandle{"conversation_states", 4}));
  EXPECT_EQ(v.live_turns, (ViewHandle{"live_turns", 5}));
  EXPECT_EQ(v.user_choices, (ViewHandle{"user_choices", 6}));
  // ASSERT rather than EXPECT, since the next line dereferences the same pointer.
  ASSERT_NE(r.get<catalogue::SessionRows>("session_list"), nullptr);
  EXPECT_TRUE(r.get<catalogue::SessionRows>("session_list")->empty());
  EXPECT_EQ(r.find("session_list")->version(), 1u);
}

TEST(ViewRegistry, RefreshRecomputesOnlyTheViewsThatReadAChangedSlot) {
  Store s;
  ViewRegistry r;
  register_hub_views(r, s.store);
  // The registry built its rows while the store was empty, so the session can show up only through
  // a refresh.
  const ChangedSlots changes = s.apply(batch_of(SessionPut{session("s1")}));
  // "session" feeds channel_views and session_list, nothing else.
  EXPECT_EQ(r.refresh(changes, s.store), 2u);
  EXPECT_TRUE(r.is_changed("channel_views"));
  EXPECT_TRUE(r.is_changed("session_list"));
  for (auto k : {"transcript_events", "conversation_states", "live_turns", "user_choices"})
    EXPECT_FALSE(r.is_changed(k)) << k;
  EXPECT_EQ(r.get<catalogue::SessionRows>("session_list")->size(), 1u);
  EXPECT_EQ(r.find("session_list")->version(), 2u);
  EXPECT_EQ(r.find("transcript_events")->version(), 1u);

  // The same flush again is not newer: nothing is recomputed and the
  // changed set is emptied.
  EXPECT_EQ(r.refresh(changes, s.store), 0u);
  EXPECT_FALSE(r.is_changed("session_list"));
  EXPECT_EQ(r.find("session_list")->version(), 2u);
  // A newer flush that changed nothing recomputes nothing.
  EXPECT_EQ(r.refresh(s.store.flush(), s.store), 0u);
}

TEST(ViewRegistry, ASecondRegistrationSubscribesAndKeepsTheRows) {
  Store s;
  ViewRegistry r;
  r.register_view(catalogue::session_list_key(), s.store);
  // The store now has a session but no refresh follows, so rows that stay empty below prove that
  // the second registration built nothing.
  ingest::apply_changes(s.store, batch_of(SessionPut{session("s1")}), 1);
  const ViewHandle again = r.register_view(catalogue::session_list_key(), s.store);
  EXPECT_EQ(again, (ViewHandle{"session_list", 2}));
  EXPECT_EQ(r.find("session_list")->subscriber_count(), 2u);
  EXPECT_TRUE(r.get<catalogue::SessionRows>("session_list")->empty());  // not recomputed
  // A parameter makes a separate key, so this registers a new view instead of adding a third
  // subscriber.
  auto param = catalogue::session_list_key();
  param.param = "p";
  EXPECT_EQ(r.register_view(param, s.store).key, "session_list(p)");
}

TEST(ViewRegistry, GetAnswersNothingForAnotherRowTypeOrAnUnknownKey) {
  Store s;
  ViewRegistry r;
  // Asked before any registration, which takes the empty-registry path of `find`.
  EXPECT_EQ(r.get<catalogue::SessionRows>("session_list"), nullptr);
  register_hub_views(r, s.store);
  EXPECT_EQ(r.get<catalogue::ChannelRows>("session_list"), nullptr);
  EXPECT_EQ(r.get<catalogue::SessionRows>("nope"), nullptr);
}

TEST(ViewRegistry, HoldingFlipsViewsIntoTheChangedSetWithoutRecomputing) {
  Store s;
  ViewRegistry r;
  register_hub_views(r, s.store);
  const std::string_view slots[] = {slot_name::session};
  EXPECT_EQ(r.set_held(slots, true), 2u);
  EXPECT_TRUE(r.is_held("session_list"));
  EXPECT_TRUE(r.is_changed("channel_views"));
  // Both views were held before and after the call, so neither flips and the count is 0.
  EXPECT_EQ(r.set_held(slots, true), 0u);  // already held
  EXPECT_EQ(r.find("session_list")->version(), 1u);
  EXPECT_EQ(r.set_held(slots, false), 2u);
  EXPECT_FALSE(r.is_held("session_list"));
  // Releasing a slot that was never held finds nothing to erase and flips no view.
  const std::string_view absent[] = {"nothing"};
  EXPECT_EQ(r.set_held(absent, false), 0u);
}

}  // namespace
}  // namespace tavrin_hub
