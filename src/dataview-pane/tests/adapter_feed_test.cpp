/*
 * Drives a DataViewAdapter by hand, with no hub behind it: a test calls it as the card, the
 * dialog, a lane or a feed would, then reads the requests and events it queued and its public
 * state. Lane and catalogue answers are hand-made and have to carry the ticket the adapter waits
 * for, so tests read that ticket from the adapter first; feed items are matched by address and
 * event id instead. Steps within a test build on the state left by earlier ones, so their order
 * matters. Clearing the request queue stands for the hub having taken what was in it.
 */
#include <functional>

#include <gtest/gtest.h>

#include "dataview-pane/adapter.hpp"
#include "fixture.hpp"

namespace dataview_pane::adapter_feed_tests {
namespace {

using namespace testing;
using dataview::SortOrder;

// fired() uses this address by default, and the feed cards here follow it, so an item is for the
// card unless a test passes another address.
const FeedAddress kFeed{"c1", "prices"};

// Counts what is still queued, not what was ever asked. The lane tells the view's own requests
// ("k") from its previews ("k#preview"); other kinds of request make get_if return null and are
// skipped.
std::size_t count_data(const DataViewAdapter& a, std::string_view lane) {
  return std::count_if(a.requests.begin(), a.requests.end(), [&](const HubRequest& r) {
    auto* d = std::get_if<HubRequest::Data>(&r.kind);
    return d && d->lane == lane;
  });
}

// The spec is the same for each item, so two events differ only by id and by the Paris figure, and
// a change in the card's spec must come from the card.
FeedItem fired(std::string id, double paris = 10, FeedAddress address = kFeed) {
  FeedItem::Fired f;
  f.data = shared(tree_rows(paris));
  f.event_id = std::move(id);
  f.spec = tree_spec();
  f.messages = {"m"};
  return {std::move(address), std::move(f)};
}

// A card with its own spec whose data has landed once.
DataViewAdapter loaded() {
  DataViewAdapter a("k");
  a.set_spec(tree_spec());
  // The answer is refused unless it carries the ticket set_spec took for its own data request,
  // hence the read from data_ticket.
  EXPECT_TRUE(a.apply_lane_event({LaneEvent::Tree{shared(tree_rows()), {}}, *a.data_ticket}));
  // Drops the request set_spec queued, so tests that start here count from zero.
  a.requests.clear();
  return a;
}

// Each case edits a copy of the loaded spec and submits it to a fresh card. The outcome tells how
// much work the edit costs: nothing, a local re-derivation of the data already held, or one new
// data request.
TEST(Submit, ClassifiesAgainstTheSpecWithHeaderSorts) {
  struct Case {
    const char* what;
    bool header_sort;
    std::function<void(DataViewSpec&)> edit;
    SubmitOutcome outcome;
    const char* text;
    std::size_t sent;
  };
  const Case cases[] = {
      {"unchanged", false, [](DataViewSpec&) {}, SubmitOutcome::Unchanged,
       "submit: unchanged \xe2\x80\x94 nothing to do", 0},
      {"sort folded", true,
       [](DataViewSpec& s) {
         // This is the very order the header override holds: qty ascending at index 1. Submit
         // compares with the spec after overrides are applied, so it finds no change; against the
         // bare document the same edit would look like a new sort.
         s.columns[0].sort_order = SortOrder(SortOrder::Ascending);
         s.columns[0].sort_idx = 1;
       },
       SubmitOutcome::Unchanged, "submit: unchanged \xe2\x80\x94 the sort deviation folded into the document", 0},
      {"name", false, [](DataViewSpec& s) { s.name = "Renamed"; }, SubmitOutcome::Local,
       "submit: cosmetic \xe2\x80\x94 re-derived locally, no round trip", 0},
      {"grouping", false, [](DataViewSpec& s) { s.row_groupings.pop_back(); }, SubmitOutcome::Resubmitted,
       "submit: structural \xe2\x80\x94 resubmitted", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataViewAdapter a = loaded();
    // Set directly rather than through header_sort, which would queue a data request of its own
    // and spoil the count below.
    if (c.header_sort) a.header_sorts.entries = {{"qty", SortOrder(SortOrder::Ascending), 1}};
    DataViewSpec s = tree_spec();
    c.edit(s);
    const auto gen = a.generation;
    EXPECT_EQ(a.apply_submit(s), c.outcome);
    EXPECT_EQ(a.feed_text, c.text);
    EXPECT_EQ(count_data(a, "k"), c.sent);
    // The overrides go whatever the outcome, since the submitted document now states the whole
    // sort.
    EXPECT_TRUE(a.header_sorts.entries.empty());
    // One step per submit, the unchanged one included.
    EXPECT_EQ(a.generation, gen + 1);
    EXPECT_EQ(a.spec->name, s.name);
    // A local outcome has to reach both the card's name and the spec stored beside the data,
    // because no answer will arrive to replace them.
    if (c.outcome == SubmitOutcome::Local) {
      EXPECT_EQ(a.view_name, "Renamed");
      EXPECT_EQ(a.data->second.name, "Renamed");
    }
  }
}

// Until the first event there is no published spec to fold a Submit into, so it waits in held_spec
// and is already reported as Local. The first event uses it up; a later Submit is folded at once.
TEST(Submit, FeedCardHoldsUntilTheFirstEventThenFoldsPresentation) {
  DataViewAdapter a("k");
  a.follow_feed(kFeed, {});
  DataViewSpec mine = tree_spec();
  mine.columns[1].hidden = true;
  EXPECT_EQ(a.apply_submit(mine), SubmitOutcome::Local);
  EXPECT_EQ(a.feed_text, "submit: held \xe2\x80\x94 folds into the card when the feed's first event lands");
  ASSERT_TRUE(a.feed->held_spec);
  // Read after the Submit, so the check below counts the event's step alone: landing and folding
  // the held spec are one change of generation, not two.
  const auto gen = a.generation;

  EXPECT_TRUE(a.apply_feed_item(fired("e1")));
  EXPECT_FALSE(a.feed->held_spec);
  EXPECT_EQ(a.generation, gen + 1);
  EXPECT_EQ(a.feed_text, "feed event #1 landed (epoch held)");
  ASSERT_TRUE(a.spec);
  EXPECT_TRUE(a.spec->columns[1].hidden);  // the held presentation took effect
  EXPECT_FALSE(a.previous_data);

  // Starts from the shown spec, where px is hidden, so showing it again is the only difference.
  DataViewSpec again = *a.spec;
  again.columns[1].hidden = false;
  EXPECT_EQ(a.apply_submit(again), SubmitOutcome::Local);
  EXPECT_EQ(a.feed_text, "submit: presentation \xe2\x80\x94 folded over the feed's spec, no round trip");
  EXPECT_TRUE(a.requests.empty());
}

// What the reader changes on a feed card is a presentation over the feed's
// published spec: the published spec itself never takes the changes, so a
// later change, and the next event, start from it and keep the earlier ones.
TEST(FeedPresentation, ChangesStackOverThePublishedSpecAndOutliveTheNextEvent) {
  auto hide_px = [](DataViewAdapter& a) {
    // A held change runs before any event, when the card may have no spec to start from; the
    // fallback is the same spec the feed will publish.
    DataViewSpec s = a.spec ? *a.spec : tree_spec();
    s.columns[1].hidden = true;
    a.apply_submit(s);
  };
  auto click_qty = [](DataViewAdapter& a) { a.header_sort("Qty", std::string("qty"), false); };
  // Reads the shown spec without a fallback, so this step can only come after the first event.
  // Starting from the shown spec also carries the hidden px along.
  auto format_qty = [](DataViewAdapter& a) {
    DataViewSpec s = *a.spec;
    s.columns[0].format = "0.00";
    a.apply_submit(s);
  };
  struct Case {
    const char* what;
    bool held;  // the first change comes before the first event
    std::vector<std::function<void(DataViewAdapter&)>> steps;
    bool qty_sorted;
    bool qty_formatted;
  };
  const Case cases[] = {
      {"a Submit hiding a field", false, {hide_px}, false, false},
      {"then a header click", false, {hide_px, click_qty}, true, false},
      {"then a Submit of the shown spec with a format", false, {hide_px, format_qty}, false, true},
      {"a held Submit, then a header click", true, {hide_px, click_qty}, true, false},
      {"a header click, then a Submit hiding a field", false, {click_qty, hide_px}, true, false},
  };
  auto px_hidden = [](const DataViewSpec& s) { return s.columns[1].hidden; };
  auto qty_ascending = [](const DataViewSpec& s) {
    return s.columns[0].sort_order && s.columns[0].sort_order->kind() == SortOrder::Ascending;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataViewAdapter a("k");
    a.follow_feed(kFeed, {});
    std::size_t step = 0;
    // A held case spends step 0 here, before the event, and the loop below goes on from step 1.
    // With {hide_px, click_qty} the hide is held, e1 lands, then the click follows.
    if (c.held) c.steps[step++](a);
    ASSERT_TRUE(a.apply_feed_item(fired("e1")));
    for (; step < c.steps.size(); ++step) c.steps[step](a);
    EXPECT_TRUE(a.requests.empty());  // no round trip for any of them
    // The same checks run twice. The first pass ends by landing e2, so the second pass proves that
    // the changes outlive a new event.
    for (const char* when : {"after the changes", "after the next event"}) {
      SCOPED_TRACE(when);
      ASSERT_TRUE(a.spec && a.data && a.feed && a.feed->spec);
      EXPECT_EQ(*a.feed->spec, tree_spec());  // as published
      EXPECT_TRUE(px_hidden(*a.spec));
      // The spec stored with the data has to agree with the card's own, or the grid would be built
      // from a different presentation.
      EXPECT_TRUE(px_hidden(a.data->second));
      EXPECT_EQ(qty_ascending(*a.spec), c.qty_sorted);
      EXPECT_EQ(a.spec->columns[0].format == std::optional<std::string>("0.00"), c.qty_formatted);
      ASSERT_TRUE(a.feed->presentation.hidden);
      // Hidden fields are recorded by id, not by column position: hiding columns[1] gives "px".
      EXPECT_EQ(*a.feed->presentation.hidden, std::vector<std::string>{"px"});
      if (std::string_view(when) == "after the changes") {
        ASSERT_TRUE(a.apply_feed_item(fired("e2", 11)));
      }
    }
  }
}

// Header clicks on a feed card cycle as on a card of its own: each click
// starts from the order the card shows.
TEST(FeedPresentation, HeaderClicksCycleAscendingDescendingUnsorted) {
  DataViewAdapter a("k");
  a.follow_feed(kFeed, {});
  ASSERT_TRUE(a.apply_feed_item(fired("e1")));
  // The third click returns to unsorted, and the fourth shows that the cycle starts over from
  // there.
  const std::optional<SortOrder::Kind> cycle[] = {SortOrder::Ascending, SortOrder::Descending, std::nullopt,
                                                  SortOrder::Ascending};
  int click = 0;
  for (const auto& want : cycle) {
    SCOPED_TRACE(++click);
    a.header_sort("Qty", std::string("qty"), false);
    EXPECT_EQ(a.feed_text, "header sort: Qty (folded into the feed card's presentation)");
    EXPECT_TRUE(a.requests.empty());
    for (const DataViewSpec* shown : {&*a.spec, &a.data->second}) {
      const auto& order = shown->columns[0].sort_order;
      // Unsorted may be an absent order or an explicit None; both are folded to nullopt before the
      // comparison.
      const bool sorted = order && order->kind() != SortOrder::None;
      EXPECT_EQ(sorted ? std::optional<SortOrder::Kind>(order->kind()) : std::nullopt, want);
    }
  }
}

// Follows one card through accepted, foreign and repeated events, then through the feed's end and
// its loss. Refused items must leave the counts and the change base alone.
TEST(FeedItems, EventsInstallDataAndKeepTheChangeBase) {
  DataViewAdapter a("k");
  a.follow_feed(kFeed, {});
  EXPECT_FALSE(a.apply_feed_item(fired("x", 1, {"c1", "other"})));  // another feed
  EXPECT_TRUE(a.apply_feed_item(fired("e1", 10)));
  // Holds a handle on e1's data, so the check after e2 can compare identity rather than contents.
  const auto first = a.data->first;
  EXPECT_FALSE(a.previous_data);
  EXPECT_EQ(a.messages, std::vector<std::string>{"m"});
  // The figure differs (99 against 10), yet the item is refused: the event id decides, not the
  // data.
  EXPECT_FALSE(a.apply_feed_item(fired("e1", 99)));  // a repeat of the last event
  EXPECT_TRUE(a.apply_feed_item(fired("e2", 11)));
  EXPECT_EQ(a.previous_data.get(), first.get());  // the diff base survives the install
  EXPECT_EQ(a.feed->previous_event_id, "e1");
  // Two, because the foreign item and the repeat were not counted.
  EXPECT_EQ(a.feed->event_number, 2u);
  EXPECT_EQ(a.status.counter, 1u);
  EXPECT_TRUE(a.status.live);
  const auto live = a.live_updates;
  EXPECT_TRUE(a.apply_feed_item(fired("e3", 12)));
  EXPECT_EQ(a.live_updates, live + 1);
  EXPECT_FALSE(a.retired.empty());  // the older base left through the retire list

  EXPECT_TRUE(a.apply_feed_item({kFeed, FeedItem::Ended{"gone"}}));
  // The status follows the latest item: Ended leaves its text as the detail, and Unavailable then
  // replaces the kind and ends live.
  EXPECT_EQ(a.status.feed_status->kind, 3);
  EXPECT_EQ(a.status.feed_status->detail, "gone");
  EXPECT_TRUE(a.apply_feed_item({kFeed, FeedItem::Unavailable{std::nullopt}}));
  EXPECT_EQ(a.status.feed_status->kind, 2);
  EXPECT_FALSE(a.status.live);
}

TEST(HeaderSort, PlainAndAdditiveCycles) {
  // Reads the resolved spec, where header overrides are applied to the document. It dereferences
  // the result, so it needs a card that has a spec.
  auto order_of = [](const DataViewAdapter& a, const std::string& id) -> std::optional<SortOrder::Kind> {
    const auto resolved = a.resolved_spec();
    for (const auto& f : resolved->columns)
      if (f.id == id && f.sort_order && f.sort_order->kind() != SortOrder::None) return f.sort_order->kind();
    return std::nullopt;
  };
  DataViewAdapter a = loaded();
  a.header_sort("Qty", std::string("qty"), false);
  EXPECT_EQ(order_of(a, "qty"), SortOrder::Ascending);
  EXPECT_EQ(a.feed_text, "header sort: Qty (override; dialog Submit folds it in)");
  // On a card with its own spec a header click queues a data request, unlike on a feed card.
  EXPECT_EQ(count_data(a, "k"), 1u);
  a.header_sort("Qty", std::string("qty"), false);
  EXPECT_EQ(order_of(a, "qty"), SortOrder::Descending);
  a.header_sort("Qty", std::string("qty"), false);
  EXPECT_EQ(order_of(a, "qty"), std::nullopt);
  // The third click removes the entry instead of storing an explicit None.
  EXPECT_TRUE(a.header_sorts.entries.empty());

  a.header_sort("Qty", std::string("qty"), false);
  a.header_sort("Price", std::string("px"), false);  // a plain click clears the other header
  EXPECT_EQ(order_of(a, "qty"), std::nullopt);
  EXPECT_EQ(order_of(a, "px"), SortOrder::Ascending);

  a.header_sort("Qty", std::string("qty"), true);  // additive: after the sorted one
  EXPECT_EQ(order_of(a, "px"), SortOrder::Ascending);
  const auto resolved = a.resolved_spec();
  // The additive click leaves px first at index 1 and puts qty after it at 2. Columns are looked
  // up by id, because the sort does not follow their order in the spec.
  for (const auto& f : resolved->columns) {
    if (f.id == "px") { EXPECT_EQ(f.sort_idx, 1); }
    if (f.id == "qty") { EXPECT_EQ(f.sort_idx, 2); }
  }
  a.header_sort("Qty", std::string("qty"), true);  // ascending turns descending in place
  EXPECT_EQ(order_of(a, "qty"), SortOrder::Descending);
  EXPECT_EQ(order_of(a, "px"), SortOrder::Ascending);

  DataViewAdapter none("n");
  none.header_sort("Qty", std::string("qty"), false);  // no data: nothing
  EXPECT_TRUE(none.header_sorts.entries.empty());
}

TEST(ResetToSpec, InstallsEmptyDataOfTheSpecsShape) {
  DataViewAdapter a = loaded();
  // Planted so that the reset has an error to clear.
  a.errors = {"e"};
  a.reset_to_spec(pivot_spec());
  ASSERT_TRUE(a.data);
  EXPECT_TRUE(std::holds_alternative<dataview::PivotRows>(*a.data->first));
  EXPECT_EQ(a.view_name, "Pivot");
  EXPECT_TRUE(a.errors.empty());
  // The ticket outlives the first answer so that live updates can land. The reset drops it, so a
  // late answer for the old spec no longer matches and cannot replace the empty data.
  EXPECT_FALSE(a.data_ticket);
  EXPECT_EQ(a.spec->name, "Pivot");
  a.reset_to_spec(tree_spec());
  EXPECT_TRUE(std::holds_alternative<dataview::TreeRows>(*a.data->first));
}

// Covers the three ways an ask is met: by a new request, by one already under way, or from the
// cache with an event and no request.
TEST(DialogRequests, CatalogueAsksAreCachedOrSharedWithTheOutstandingOne) {
  DataViewAdapter a("k");
  a.dialog_request({DialogRequest::AskTypes{}});
  a.dialog_request({DialogRequest::AskTypes{}});
  ASSERT_EQ(a.requests.size(), 1u);
  EXPECT_TRUE(a.apply_reply({dataview::CatalogueReply::Types{{{"Trades"}}}, *a.types_ticket}));
  // One event serves both asks, since they shared a ticket.
  ASSERT_EQ(a.events.size(), 1u);
  a.dialog_request({DialogRequest::AskTypes{}});  // answered at once now
  EXPECT_EQ(a.events.size(), 2u);
  EXPECT_EQ(a.requests.size(), 1u);

  a.dialog_request({DialogRequest::AskFields{"Trades"}});
  a.dialog_request({DialogRequest::AskFields{"Trades"}});
  EXPECT_EQ(a.requests.size(), 2u);
  EXPECT_TRUE(a.apply_reply({dataview::CatalogueReply::Fields{"Trades", {field("a")}}, a.fields_pending->second}));
  a.dialog_request({DialogRequest::AskFields{"Trades"}});
  EXPECT_EQ(a.requests.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<AdapterEvent::Fields>(a.events.back().kind));

  // After CancelAll a late Properties answer is dropped.
  a.dialog_request({DialogRequest::AskProperties{"Trades"}});
  // Copied before the cancel, while the slot still holds it; the late answer below needs it.
  const Ticket props = *a.properties_ticket;
  a.dialog_request({DialogRequest::CancelAll{}});
  // CancelAll also empties events that were queued but not yet taken.
  EXPECT_TRUE(a.events.empty());
  EXPECT_FALSE(a.apply_reply({dataview::CatalogueReply::Properties{"Trades", {}}, props}));
  EXPECT_TRUE(a.events.empty());
}

TEST(DialogRequests, PreviewsAnswerOnlyTheLatestTicket) {
  DataViewAdapter a("k");
  a.dialog_request({DialogRequest::Preview{tree_spec()}});
  const Ticket first = a.last_ticket;
  DataViewSpec second = tree_spec();
  second.name = "Second";
  a.dialog_request({DialogRequest::Preview{second}});
  // The older request stays queued beside the new one; it is the ticket check that turns its
  // answer away.
  EXPECT_EQ(count_data(a, "k#preview"), 2u);
  EXPECT_TRUE(a.preview_busy);
  EXPECT_FALSE(a.apply_lane_event({LaneEvent::Tree{shared(tree_rows()), {}}, first}));
  EXPECT_TRUE(a.events.empty());
  EXPECT_TRUE(a.apply_lane_event({LaneEvent::Failed{{"a"}, {"b"}, {"c"}}, a.last_ticket}));
  ASSERT_EQ(a.events.size(), 1u);
  const auto& failed = std::get<AdapterEvent::PreviewFailed>(a.events[0].kind);
  // The first two lists of the failure are joined with "; " and the third is left out, hence no
  // "c".
  EXPECT_EQ(failed.text, "a; b");
  EXPECT_EQ(failed.spec.name, "Second");
  EXPECT_FALSE(a.preview_spec);
  EXPECT_FALSE(a.preview_busy);
  EXPECT_FALSE(a.data);  // the view's own data is untouched

  a.dialog_request({DialogRequest::Preview{tree_spec()}});
  // With the request taken there is nothing left to remove from the queue, so the cancel has to go
  // out as a request on the preview lane.
  a.requests.clear();
  a.cancel_preview();
  ASSERT_EQ(a.requests.size(), 1u);
  EXPECT_EQ(std::get<HubRequest::Cancel>(a.requests[0].kind).lane, "k#preview");
  a.cancel_preview();  // nothing held: nothing queued
  EXPECT_EQ(a.requests.size(), 1u);
}

TEST(DialogRequests, LocalValuesComeFromTheLoadedData) {
  DataViewAdapter a("k");
  a.dialog_request({DialogRequest::AskLocalValues{"desk"}});
  ASSERT_EQ(a.events.size(), 1u);
  // A card with no data still answers, with an empty list, so the dialog is not left waiting.
  EXPECT_TRUE(std::get<AdapterEvent::LocalValues>(a.events[0].kind).values.empty());
  DataViewAdapter b = loaded();
  b.dialog_request({DialogRequest::AskLocalValues{"region"}});
  EXPECT_EQ(std::get<AdapterEvent::LocalValues>(b.events.back().kind).values,
            (std::vector<std::string>{"EU", "US"}));
  EXPECT_TRUE(b.requests.empty());

  DataViewSpec scope = tree_spec();
  // Differs from the card's own spec, to prove that the request carries the scope the dialog
  // passed.
  scope.data_spec.type = "Trades";
  b.dialog_request({DialogRequest::AskValues{"desk", scope}});
  ASSERT_EQ(b.requests.size(), 1u);
  const auto& v = std::get<HubRequest::Values>(b.requests[0].kind);
  EXPECT_EQ(v.spec->data_spec.type, "Trades");
  EXPECT_EQ(b.values_pending->second, v.ticket);
}

}  // namespace
}  // namespace dataview_pane::adapter_feed_tests
