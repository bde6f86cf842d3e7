// The mock data engine: request ids, reply delays, catalogue answers,
// values, data requests with cancel, multiplied copies and their cap.

#include <gtest/gtest.h>

#include <cmath>

#include "dataview/mock.hpp"

namespace {

using namespace dataview;
using namespace dataview::mock;

// A fixed day keeps the rows repeatable, since the Position numbers change with the today text.
constexpr const char* kToday = "20260913";

// Returns a copy, so the view outlives the temporary Fixtures and its list. Its data request
// yields 8 rows, which the multiplier tests count on.
DataViewSpec position_view() { return Fixtures().default_views("Position", "", kToday).at(0); }

TEST(MockEngine, IdsAreSharedAndRepliesWaitTheirDelay) {
  MockEngine engine(kToday);
  // The delay is counted in pumps, and each request waits its own delay from the moment it was
  // made.
  engine.set_delay(20);
  const ViewRequestId a = engine.request_types();
  const ViewRequestId b = engine.request_data("view", position_view());
  EXPECT_EQ(a, 1u);
  // One counter numbers catalogue and data requests alike, starting at 1, so an id is unique
  // across both reply queues.
  EXPECT_EQ(b, 2u);
  EXPECT_TRUE(engine.take_replies().empty());
  for (int i = 0; i < 5; ++i) engine.pump();
  // Made after 5 pumps, so it falls due at pump 25, while a and b fall due at pump 20.
  const ViewRequestId c = engine.request_fields("nope");
  for (int i = 0; i < 14; ++i) engine.pump();
  EXPECT_TRUE(engine.take_replies().empty());  // 19 pumps
  EXPECT_TRUE(engine.take_data_replies().empty());
  engine.pump();
  auto replies = engine.take_replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].request, a);
  EXPECT_EQ(std::get<CatalogueReply::Types>(replies[0].answer).types.size(), 2u);
  auto data = engine.take_data_replies();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].request, b);
  EXPECT_EQ(data[0].kind(), DataKind::Tree);
  // Taking the replies empties the queue, so each one is delivered once.
  EXPECT_TRUE(engine.take_replies().empty());
  // Pumps 21 to 24, one short of the third request's delay.
  for (int i = 0; i < 4; ++i) engine.pump();
  EXPECT_TRUE(engine.take_replies().empty());
  engine.pump();
  replies = engine.take_replies();
  ASSERT_EQ(replies.size(), 1u);
  // A refused catalogue request waits like any other and carries its own id, so the caller can
  // match the failure to the request.
  EXPECT_EQ(replies[0], (CatalogueReply{CatalogueReply::Failed{"unknown data type 'nope'"}, c}));

  // 0 counts as 1.
  MockEngine quick(kToday);
  quick.set_delay(0);
  quick.set_row_multiplier(0);
  EXPECT_EQ(quick.row_multiplier(), 1u);
  quick.request_roles("Position");
  // Even the shortest delay needs one pump; no reply is ready in the call that asked for it.
  EXPECT_TRUE(quick.take_replies().empty());
  quick.pump();
  EXPECT_EQ(quick.take_replies().size(), 1u);
}

TEST(MockEngine, CatalogueAnswers) {
  MockEngine engine(kToday);
  engine.request_fields("Position");
  engine.request_properties("Other");
  engine.request_roles("Other");
  engine.request_defaults("DailyPnl", "PM");
  // A new engine has a delay of one pump, so a single call makes all four answers due, and they
  // come in the order of the requests.
  engine.pump();
  const auto r = engine.take_replies();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(std::get<CatalogueReply::Fields>(r[0].answer).fields.size(), 31u);
  EXPECT_EQ(std::get<CatalogueReply::Failed>(r[1].answer).message, "unknown data type 'Other'");
  // Roles of an unknown type are an empty answer, while its properties are a failure, just as
  // Fixtures separates an empty list from an empty optional.
  EXPECT_TRUE(std::get<CatalogueReply::Roles>(r[2].answer).roles.empty());
  const auto& defaults = std::get<CatalogueReply::Defaults>(r[3].answer);
  EXPECT_EQ(defaults.role, "PM");
  EXPECT_EQ(defaults.views.at(0).name, "P&L \u2014 daily pivot");
}

TEST(MockEngine, ValuesAreDistinctSortedTextsAndIgnoreTheMultiplier) {
  MockEngine engine(kToday);
  // With copies included, texts such as "Bund #1" would join the instrument list below. Their
  // absence shows that values are read from the base rows.
  engine.set_row_multiplier(3);
  DataSpec d = Fixtures().default_views("Position", "", kToday)[0].data_spec;
  engine.request_values(d, "Risk.beta");
  engine.request_values(d, "Position.instrument");
  // An unknown field id gives an empty list of values, not a failure.
  engine.request_values(d, "nobody");
  DataSpec none;
  none.type = "Position";
  // The spec goes through the same request check as a data request and fails with the same
  // message.
  engine.request_values(none, "Risk.beta");
  engine.pump();
  const auto r = engine.take_replies();
  ASSERT_EQ(r.size(), 4u);
  const auto& beta = std::get<CatalogueReply::Values>(r[0].answer);
  EXPECT_EQ(beta.field_id, "Risk.beta");
  // The order is that of texts, so numbers need not come in numeric order.
  EXPECT_TRUE(std::is_sorted(beta.values.begin(), beta.values.end()));
  EXPECT_EQ(std::get<CatalogueReply::Values>(r[1].answer).values,
            (std::vector<std::string>{"AAPL", "Bund", "CDX IG", "EURUSD", "NVDA", "USD", "UST 10Y", "XOM"}));
  EXPECT_TRUE(std::get<CatalogueReply::Values>(r[2].answer).values.empty());
  EXPECT_EQ(std::get<CatalogueReply::Failed>(r[3].answer).message, "required property 'fundIds' is not set");
}

TEST(MockEngine, RepeatedKeysCancelAndFailures) {
  MockEngine engine(kToday);
  const ViewRequestId first = engine.request_data("k", position_view());
  const ViewRequestId second = engine.request_data("k", position_view());
  // The key now belongs to the second request, so that is the one withdrawn. The first can no
  // longer be reached through the key.
  engine.cancel("k");
  engine.cancel("k");  // nothing left to cancel
  engine.pump();
  auto replies = engine.take_data_replies();
  ASSERT_EQ(replies.size(), 1u);  // the earlier request still answers
  EXPECT_EQ(replies[0].request, first);
  EXPECT_NE(first, second);

  // A failed request leaves no entry: cancel cannot reach its reply.
  DataViewSpec bad = position_view();
  bad.data_spec.properties.clear();
  const ViewRequestId failed = engine.request_data("k", bad);
  engine.cancel("k");
  engine.pump();
  replies = engine.take_data_replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].request, failed);
  ASSERT_EQ(replies[0].kind(), DataKind::Failed);
  // Request-check messages go into error_messages and leave errors empty; evaluation does the
  // reverse.
  EXPECT_TRUE(replies[0].failure()->errors.empty());
  EXPECT_EQ(replies[0].failure()->error_messages,
            (std::vector<std::string>{"required property 'fundIds' is not set"}));

  // Evaluation errors are the first list.
  DataViewSpec unknown = position_view();
  // The request check looks only at the properties, so an unknown column gets past it and fails
  // later, in evaluation.
  unknown.columns.emplace_back("Position.nothing");
  // Runs the request at once and returns the reply, with no id, queue or pump.
  const DataReply r = engine.run_request(unknown);
  EXPECT_EQ(r.failure()->errors, (std::vector<std::string>{"unknown field id 'Position.nothing' for type 'Position'"}));
}

TEST(MockEngine, MultipliedCopiesScaleNumbersAndSuffixTexts) {
  MockRow row{{"A.instrument", std::string("Bund")}, {"B.ticker", std::string("B")}, {"C.other", std::string("c")},
              {"v", 10.0}, {"w", -1.0}};
  MockRow one = row;
  // Copy n multiplies each number by ((n * 7919) mod 1000) / 1000 + 0.5 and rounds to a whole
  // number. For copy 1 that is 0.919 + 0.5 = 1.419. Instrument and ticker texts get the suffix,
  // other texts stay as they are.
  scale_copy(one, 1);
  EXPECT_EQ(one, (MockRow{{"A.instrument", std::string("Bund #1")}, {"B.ticker", std::string("B #1")},
                          {"C.other", std::string("c")}, {"v", 14.0}, {"w", -1.0}}));  // 14.19, -1.419
  MockRow three = row;
  scale_copy(three, 3);
  EXPECT_EQ(three.at("v"), FieldValue(13.0));  // 12.57
  MockRow half{{"v", 2.0}};
  scale_copy(half, 81);  // factor ((81 * 7919) mod 1000) / 1000 + 0.5 = 0.739 + 0.5
  EXPECT_EQ(half.at("v"), FieldValue(2.0));

  // Through the engine: 3 x 8 rows, copies in order.
  DataViewSpec flat;
  flat.data_spec = position_view().data_spec;
  // Without groupings the rows come back flat and in engine order, so row i of copy n sits at
  // index 8 * n + i.
  flat.columns = {FieldSpec("Position.instrument"), FieldSpec("Position.exposure")};
  MockEngine engine(kToday);
  engine.set_row_multiplier(3);
  const DataReply r = engine.run_request(flat);
  const auto& rows = r.tree()->rows;
  ASSERT_EQ(rows.size(), 24u);
  // Copy 0 is the base rows themselves, with neither suffix nor scaling.
  EXPECT_EQ(rows[0].key, "UST 10Y");
  EXPECT_EQ(rows[8].key, "UST 10Y #1");
  EXPECT_EQ(rows[16].key, "UST 10Y #2");
  EXPECT_EQ(r.tree()->cells(rows[8]).to_map().at("Position.exposure"), FieldValue(std::round(-686833 * 1.419)));
  // Copy 2 has the factor 1.338, as 2 * 7919 = 15838 leaves 838.
  EXPECT_EQ(r.tree()->cells(rows[16]).to_map().at("Position.exposure"), FieldValue(std::round(-686833 * 1.338)));
}

TEST(MockEngine, TheMultiplierIsCappedWithAFailure) {
  MockEngine engine(kToday);
  const DataViewSpec view = position_view();  // 8 rows
  // The cap itself is still allowed; one more copy, below, goes past it.
  EXPECT_EQ(multiplied_rows(8, kMaxMockRows / 8), kMaxMockRows);
  EXPECT_EQ(multiplied_rows(0, ~std::uint64_t{0}), 0u);
  EXPECT_FALSE(multiplied_rows(8, kMaxMockRows / 8 + 1));
  EXPECT_FALSE(multiplied_rows(std::uint64_t{1} << 32, std::uint64_t{1} << 32));  // wraps to 0 unchecked
  // The product has to be checked before it is used: 8 * 2^62 is 2^65, which wraps to 0 in 64 bits
  // and would pass a plain comparison with the cap.
  for (std::uint64_t m : {kMaxMockRows / 8 + 1, std::uint64_t{1} << 62, ~std::uint64_t{0}}) {
    engine.set_row_multiplier(m);
    const DataReply r = engine.run_request(view);
    ASSERT_EQ(r.kind(), DataKind::Failed) << m;
    EXPECT_EQ(r.failure()->errors.size(), 1u);
  }
  // The failure arrives like any other reply.
  const ViewRequestId id = engine.request_data("k", view);
  engine.pump();
  EXPECT_EQ(engine.take_data_replies().at(0).request, id);
}

}  // namespace
