/*
 * Checks the geometry under the canvas first (dashes, port positions, link curves), then the card
 * layout built on it. layout_cards takes the cards and links plus the layout shown before, and
 * returns two layouts: one to show, with entering, kept and leaving places, and a settled `next`
 * that is handed in as the previous layout on the following call. Measured card texts are shared
 * between layouts, so the tests compare their pointers to tell reuse from a new measurement. The
 * last test feeds card measuring with invalid width limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "explorer/canvas_layout.hpp"
#include "text-engine/testing/fonts.hpp"

namespace explorer {
namespace {

using P = CanvasPoint;
using Pieces = std::vector<std::vector<P>>;

TEST(CanvasLayout, DashPolylineCases) {
  // Dashes are 5 long with gaps of 4, so they start at 0, 9 and 18, and the last one is cut off at
  // the line's end.
  EXPECT_EQ(dash_polyline({{0, 0}, {20, 0}}), (Pieces{{{0, 0}, {5, 0}}, {{9, 0}, {14, 0}}, {{18, 0}, {20, 0}}}));
  EXPECT_EQ(dash_polyline({{0, 0}, {3, 0}}), (Pieces{{{0, 0}, {3, 0}}}));
  // The pattern runs on across a vertex, and a vertex inside a dash is kept as a point so that the
  // dash can bend there. The one at x = 4 falls within the first dash.
  EXPECT_EQ(dash_polyline({{0, 0}, {4, 0}, {12, 0}}), (Pieces{{{0, 0}, {4, 0}, {5, 0}}, {{9, 0}, {12, 0}}}));
  // A dash that starts exactly at the end is still returned, as a piece of zero length. Callers
  // must expect two equal points.
  EXPECT_EQ(dash_polyline({{0, 0}, {9, 0}}), (Pieces{{{0, 0}, {5, 0}}, {{9, 0}, {9, 0}}}));
  // A single point has no length to dash.
  EXPECT_TRUE(dash_polyline({{1, 1}}).empty());
}

TEST(CanvasLayout, PortFractionsAndCurve) {
  // The values here and below fit 0.1 + 0.8 * (i + 1) / (n + 1): port 0 of 2 is 0.1 + 0.8 / 3 =
  // 0.3667. Ports stay off the corners and a lone one sits in the middle.
  EXPECT_EQ(port_fraction(0, 1), 0.5f);
  EXPECT_FLOAT_EQ(port_fraction(0, 2), 0.36666667f);
  EXPECT_FLOAT_EQ(port_fraction(1, 2), 0.6333333f);
  EXPECT_FLOAT_EQ(port_fraction(0, 3), 0.30000001f);
  EXPECT_FLOAT_EQ(port_fraction(1, 3), 0.5f);
  EXPECT_FLOAT_EQ(port_fraction(2, 3), 0.69999999f);
  // A = (0, 0, 100, 40), B = (200, 0, 100, 40), layers along x, lone ports.
  const LinkCurve c = link_curve({0, 0, 100, 40}, {200, 0, 100, 40}, 0.5f, 0.5f, true);
  EXPECT_EQ(c.start, (P{100, 20}));
  EXPECT_EQ(c.end, (P{200, 20}));
  // The control points lie 35 % of the gap away from the ends: the gap is 100, so 135 and 165.
  EXPECT_EQ(c.c1, (P{135, 20}));
  EXPECT_EQ(c.c2, (P{165, 20}));
  const auto& pts = c.points;
  // 25 points make 24 segments, so point 12 is the middle of the curve.
  ASSERT_EQ(pts.size(), 25u);
  EXPECT_EQ(pts.front(), (P{100, 20}));
  EXPECT_EQ(pts.back(), (P{200, 20}));
  EXPECT_FLOAT_EQ(pts[12].x, 150);
  EXPECT_FLOAT_EQ(pts[12].y, 20);
  // Reversed order leaves A on its near side; a short gap keeps the offset
  // at 24; layers top to bottom use the bottom and top sides.
  const LinkCurve back = link_curve({200, 0, 100, 40}, {0, 0, 100, 40}, 0.5f, 0.5f, true);
  EXPECT_EQ(back.start, (P{200, 20}));
  EXPECT_EQ(back.end, (P{100, 20}));
  EXPECT_EQ(back.c1, (P{165, 20}));
  const LinkCurve near = link_curve({0, 0, 100, 40}, {110, 0, 100, 40}, 0.5f, 0.5f, true);
  // 35 % of a gap of 10 would be 3.5, so the minimum of 24 applies.
  EXPECT_EQ(near.c1, (P{124, 20}));
  const LinkCurve down = link_curve({0, 0, 100, 40}, {0, 100, 100, 40}, 0.3f, 0.7f, false);
  // With layers top to bottom the port fractions run along the width: 0.3 of 100 is 30, and 0.7 is
  // 70.
  EXPECT_FLOAT_EQ(down.start.x, 30);
  EXPECT_EQ(down.start.y, 40);
  EXPECT_FLOAT_EQ(down.end.x, 70);
  EXPECT_EQ(down.end.y, 100);
  EXPECT_FLOAT_EQ(down.c1.x, 30);
  // The gap is 100 - 40 = 60 and 35 % of it is 21, so the minimum applies: 40 + 24 = 64.
  EXPECT_EQ(down.c1.y, 64);
  // Equal centres: far side of the first, near side of the second.
  const LinkCurve same = link_curve({0, 0, 100, 40}, {0, 60, 100, 40}, 0.5f, 0.5f, true);
  // Only the centres along the layer axis are compared. Both are at x = 50 here, although the
  // second card is lower.
  EXPECT_EQ(same.start.x, 100);
  EXPECT_EQ(same.end.x, 0);
}

// The input is shared and const, which lets a test pass the same object to several layouts.
std::shared_ptr<const CardContent> content(std::vector<CanvasCard> cards, std::vector<CanvasLink> links) {
  return std::make_shared<const CardContent>(CardContent{std::move(cards), std::move(links)});
}

CanvasCard card(std::string id, std::string title, std::string body = "") {
  return CanvasCard{std::move(id), std::move(title), std::move(body), explorer_core::KindId{0}};
}

TEST(CanvasLayout, SideBySideCardsGetTheDocumentedCurve) {
  // The link's curve is worked out again from the two places and compared point by point with the
  // one the layout made.
  auto& fonts = test_fonts();
  // Two equal cards, one link: two layers left to right.
  const auto in = content({card("a", "A"), card("b", "B")}, {{0, 1, false}});
  // Starting from the empty layout makes both cards new. The last argument asks for a full
  // relayout.
  const auto r = layout_cards(fonts, ExplorerMetrics::preset(1), in, CanvasLayout::make_empty(), 1, true);
  ASSERT_EQ(r.layout->places.size(), 2u);
  ASSERT_EQ(r.layout->links.size(), 1u);
  const CardPlace& a = r.layout->places[0];
  const CardPlace& b = r.layout->places[1];
  const CardText& ta = *r.layout->texts.at("a");
  EXPECT_EQ(ta.width, 96);  // clamped up to metric 12
  EXPECT_EQ(ta.height, std::ceil(13 + 16 + 4.0f));
  const LinkPath& l = r.layout->links[0];
  EXPECT_EQ(l.points.front(), (P{a.to.x + ta.width, a.to.y + 0.5f * ta.height}));
  // Card a's height serves for b too, as both have a one-letter title and no body.
  EXPECT_EQ(l.points.back(), (P{b.to.x, b.to.y + 0.5f * ta.height}));
  // The same rule as in link_curve: 35 % of the gap, at least 24.
  const float d = std::max(std::fabs(b.to.x - (a.to.x + ta.width)) * 0.35f, 24.0f);
  const auto expect = bezier_points(l.points.front(), {l.points.front().x + d, l.points.front().y},
                                    {l.points.back().x - d, l.points.back().y}, l.points.back());
  EXPECT_EQ(l.points, expect);
  EXPECT_TRUE(l.dashes.empty());
  EXPECT_EQ(l.first_id, "a");
  EXPECT_EQ(l.second_id, "b");
}

TEST(CanvasLayout, TwoLinksSpreadTheirPortsInLinkOrder) {
  auto& fonts = test_fonts();
  // Card 1 linked to itself and card 7 of two are the links to be dropped. The dashed flag on the
  // second link tells the two remaining ones apart.
  const auto in = content({card("a", "A"), card("b", "B")}, {{0, 1, false}, {0, 1, true}, {1, 1, false}, {0, 7, false}});
  const auto r = layout_cards(fonts, ExplorerMetrics::preset(1), in, CanvasLayout::make_empty(), 1, true);
  // Self and out-of-range links are skipped; positions still count.
  ASSERT_EQ(r.layout->links.size(), 2u);
  const CardPlace& a = r.layout->places[0];
  const float h = r.layout->texts.at("a")->height;
  // Two links share each card's side, so they take the fractions for 0 of 2 and 1 of 2 instead of
  // both the middle.
  EXPECT_FLOAT_EQ(r.layout->links[0].points.front().y, a.to.y + port_fraction(0, 2) * h);
  EXPECT_FLOAT_EQ(r.layout->links[1].points.front().y, a.to.y + port_fraction(1, 2) * h);
  // The lower link position takes the upper port on both cards.
  const CardPlace& b = r.layout->places[1];
  EXPECT_FLOAT_EQ(r.layout->links[0].points.back().y, b.to.y + port_fraction(0, 2) * h);
  EXPECT_FLOAT_EQ(r.layout->links[1].points.back().y, b.to.y + port_fraction(1, 2) * h);
  EXPECT_FALSE(r.layout->links[1].dashes.empty());
  EXPECT_TRUE(r.layout->links[1].dashed);
}

TEST(CanvasLayout, TransitionsReuseAndSettle) {
  auto& fonts = test_fonts();
  const CanvasLook look = ExplorerMetrics::preset(1);
  // An empty input over a new layout: nothing, unchanged.
  const auto empty = layout_cards(fonts, look, content({}, {}), CanvasLayout::make_empty(), 1, true);
  EXPECT_EQ(empty.outcome, LayoutResult::kShowAtOnce);
  EXPECT_EQ(empty.extent, (P{0, 0}));

  const auto first_in = content({card("a", "Alpha", "sub"), card("b", "Beta"), card("c", "Gamma")},
                                {{0, 1, false}, {0, 2, true}});
  const auto first = layout_cards(fonts, look, first_in, CanvasLayout::make_empty(), 1, true);
  EXPECT_EQ(first.outcome, LayoutResult::kAnimate);
  for (const CardPlace& p : first.layout->places) {
    EXPECT_EQ(p.state, PlaceState::Entering);
    // An entering card has no earlier position, so it starts where it ends and does not travel.
    EXPECT_EQ(p.from, p.to);
  }
  EXPECT_TRUE(first.layout->fading.empty());
  EXPECT_EQ(first.layout->kept_order.size(), 3u);
  EXPECT_GT(first.extent.x, 0);

  // The same input over the settled layout: unchanged, texts shared.
  const auto again = layout_cards(fonts, look, first_in, first.next, 1, false);
  EXPECT_EQ(again.outcome, LayoutResult::kShowAtOnce);
  EXPECT_TRUE(again.layout->fading.empty());
  EXPECT_EQ(again.layout->kept_order, first.next->kept_order);
  EXPECT_EQ(again.layout->texts.at("a").get(), first.next->texts.at("a").get());

  // "c" leaves, "b" changes its title, "d" enters.
  const auto second_in = content({card("a", "Alpha", "sub"), card("b", "Beta 2"), card("d", "Delta")}, {{0, 1, false}});
  const auto second = layout_cards(fonts, look, second_in, first.next, 1, false);
  EXPECT_EQ(second.outcome, LayoutResult::kAnimate);
  // Three places for the new input in its order, then the card that left, appended at the end.
  ASSERT_EQ(second.layout->places.size(), 4u);
  EXPECT_EQ(second.layout->places[0].state, PlaceState::Kept);
  // A kept card starts from where the previous layout had settled it.
  EXPECT_EQ(second.layout->places[0].from, first.next->places[0].to);
  EXPECT_EQ(second.layout->places[2].state, PlaceState::Entering);
  const CardPlace& leaving = second.layout->places[3];
  EXPECT_EQ(leaving.id, "c");
  EXPECT_EQ(leaving.state, PlaceState::Leaving);
  EXPECT_EQ(leaving.from, first.next->places[2].to);
  // As many as the first layout had links, although a link from a to b is in both inputs.
  EXPECT_EQ(second.layout->fading.size(), 2u);
  EXPECT_EQ(second.layout->texts.at("a").get(), first.next->texts.at("a").get());
  EXPECT_NE(second.layout->texts.at("b").get(), first.next->texts.at("b").get());
  // The shown layout still needs the text of the card that is leaving; the settled one drops it.
  EXPECT_TRUE(second.layout->texts.contains("c"));
  EXPECT_FALSE(second.next->texts.contains("c"));
  EXPECT_EQ(second.next->places.size(), 3u);
  for (const CardPlace& p : second.next->places) {
    EXPECT_EQ(p.state, PlaceState::Kept);
    EXPECT_EQ(p.from, p.to);
  }
  EXPECT_TRUE(second.next->fading.empty());
  // The shown layout handed in is never changed.
  EXPECT_EQ(first.next->places.size(), 3u);

  // A kind change alone re-measures; a relayout re-measures everything.
  auto kinded = first_in->cards;
  // Title and body stay the same, so the new text below can only come from the kind.
  kinded[1].kind = explorer_core::KindId{3};
  const auto third = layout_cards(fonts, look, content(kinded, {}), first.next, 1, false);
  EXPECT_NE(third.layout->texts.at("b").get(), first.next->texts.at("b").get());
  const auto fourth = layout_cards(fonts, look, first_in, first.next, 1, true);
  // The input did not change at all: the relayout flag alone forces the new measurement.
  EXPECT_NE(fourth.layout->texts.at("a").get(), first.next->texts.at("a").get());

  // Everything leaves: only leaving places; the settled copy is empty.
  const auto gone = layout_cards(fonts, look, content({}, {}), first.next, 1, false);
  EXPECT_EQ(gone.outcome, LayoutResult::kAnimate);
  EXPECT_EQ(gone.layout->places.size(), 3u);
  EXPECT_TRUE(gone.next->places.empty());
}

TEST(CanvasLayout, MeasureNeverStopsOnBadWidths) {
  auto& fonts = test_fonts();
  ExplorerMetrics m = ExplorerMetrics::preset(1);
  EXPECT_TRUE(m.card_widths_valid());
  // The lower width limit now exceeds the upper one. Clamping between such limits has no defined
  // result in std::clamp, yet measuring must still give a finite width.
  m[12] = 300;  // above metric 13
  EXPECT_FALSE(m.card_widths_valid());
  const CardText t = CardText::measure(fonts, m, card("a", "A"));
  EXPECT_TRUE(std::isfinite(t.width));
  // NaN fails every ordered comparison, so a validity check has to be written so that it rejects
  // NaN instead of letting it pass.
  m[12] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(m.card_widths_valid());
  EXPECT_TRUE(std::isfinite(CardText::measure(fonts, m, card("a", "A")).width));
  // Equality: a NaN makes two records unequal even in the same place.
  EXPECT_FALSE(ExplorerMetrics::eq(m, m));
  // Two presets built separately are equal, so the comparison goes by value and not by address.
  EXPECT_TRUE(ExplorerMetrics::eq(ExplorerMetrics::preset(2), ExplorerMetrics::preset(2)));
  EXPECT_FALSE(ExplorerMetrics::eq(ExplorerMetrics::preset(1), ExplorerMetrics::preset(2)));
}

}  // namespace
}  // namespace explorer
