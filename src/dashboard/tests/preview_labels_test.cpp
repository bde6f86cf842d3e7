/*
 * Checks the set of labels kept beside the preview cards, without drawing anything. three() builds
 * a set of three, ids() reads back its card order, and the tests then edit the set or run its
 * fades. Times are passed in by hand, so the fade values do not depend on a real clock.
 */
#include <gtest/gtest.h>

#include "base/panic.hpp"
#include "dashboard/preview_labels.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard {
namespace {

PreviewLabels three() {
  PreviewLabels l;
  l.label(0, 10, "Risk", test_fonts(), 13, 18);
  l.label(1, 11, "FX Desk", test_fonts(), 13, 18);
  l.label(2, 12, "PM Overview", test_fonts(), 13, 18);
  return l;
}

std::vector<std::uint64_t> ids(const PreviewLabels& l) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < l.size(); ++i) out.push_back(l[i].card_id);
  return out;
}

TEST(PreviewLabels, EntriesAreMeasuredAndMoveWithTheirCards) {
  PreviewLabels l = three();
  EXPECT_GT(l.width_of(2), l.width_of(0));
  EXPECT_EQ(l.width_of(0), l[0].label.natural_width + 2.0f);
  EXPECT_EQ(l.width_of(3), 0.0f);
  // A cap below the measured width wins over it.
  l[1].max_width = 5;
  EXPECT_EQ(l.width_of(1), 5.0f);
  l.move_label(0, 2);
  EXPECT_EQ(ids(l), (std::vector<std::uint64_t>{11, 12, 10}));
  // A move onto itself, from an index past the end, or to one leaves the order alone; with three
  // entries, 3 is the first bad index.
  for (auto [from, to] : {std::pair{1, 1}, std::pair{3, 0}, std::pair{0, 3}}) {
    l.move_label(from, to);
    EXPECT_EQ(ids(l), (std::vector<std::uint64_t>{11, 12, 10}));
  }
  // Labelling in the middle inserts there and pushes the later entries back one place.
  l.label(1, 13, "New", test_fonts(), 13, 18);
  EXPECT_EQ(ids(l), (std::vector<std::uint64_t>{11, 13, 12, 10}));
  EXPECT_THROW(l.label(9, 14, "Far", test_fonts(), 13, 18), base::Panic);
}

TEST(PreviewLabels, FadesOnAFixedClock) {
  PreviewLabels l = three();
  EXPECT_EQ(l[0].presence.value_at(0), 0.0f);
  EXPECT_TRUE(l.set_fades(0, true, false, 1000));
  EXPECT_FALSE(l.set_fades(0, true, false, 1100));  // running: nothing to do
  EXPECT_GT(l[0].presence.value_at(1100), 0.5f);
  EXPECT_LT(l[0].presence.value_at(1484.0), 1.0f);
  EXPECT_EQ(l[0].presence.value_at(1484.2), 1.0f);   // settles at t + 484.1 ms
  EXPECT_TRUE(l.set_fades(0, true, false, 1500));    // collapsed onto its target
  EXPECT_FALSE(l.set_fades(0, true, false, 1600));
  EXPECT_EQ(l[0].presence.from, 1.0f);

  EXPECT_TRUE(l.set_fades(1, false, true, 0));  // a highlight shows the label too
  EXPECT_EQ(l[1].presence.to, 1.0f);
  EXPECT_EQ(l[1].highlight.to, 1.0f);
  EXPECT_TRUE(l.set_fades(1, false, false, 100));
  EXPECT_EQ(l[1].presence.to, 0.0f);
  EXPECT_EQ(l[1].highlight.to, 0.0f);
  // No entry 7 exists, so nothing starts and the answer is false.
  EXPECT_FALSE(l.set_fades(7, true, true, 0));
}

}  // namespace
}  // namespace dashboard
