// The dialog's footer line, by table.
#include <gtest/gtest.h>

#include <vector>

#include "dataview-config/footer.hpp"

namespace dataview_config {
namespace {

using K = FooterSource::Kind;

TEST(Footer, LinesByMarksAndSource) {
  // The first number of a mark picks what is counted: 0 a filter, 1 a limit, 2 a hidden field. The
  // filter mark is listed twice yet the text says 1 filter, so equal marks count once.
  const std::vector<DropMark> mixed{{0, 2, 0}, {0, 2, 0}, {1, 0, 1}, {1, 2, 3}};  // one filter field, two limits
  const std::vector<DropMark> hidden{{2, 2, 0}, {2, 2, 1}, {2, 0, 0}};
  // Hidden fields alone give a plain count without the warning; adding one filter mark turns the
  // same three into a warning line.
  std::vector<DropMark> filter_and_hidden = hidden;
  filter_and_hidden.push_back({0, 2, 5});
  struct Case {
    std::vector<DropMark> marks;
    FooterSource source;
    FooterLine line;
  };
  // Adopts and Detaches replace the counts entirely, even with marks present. Follows keeps them
  // but names the feed, and puts its note after the filters and limits, before the hidden fields.
  const Case cases[] = {
      {{}, {}, {"\u2713 This view shows all rows", false, false}},
      {{}, {K::Follows}, {"\u2713 This view shows all rows", false, false}},
      {mixed, {}, {"\u26a0 This view drops rows: 1 filter \u00b7 2 limits", true, false}},
      {hidden, {}, {"3 hidden fields", false, false}},
      {filter_and_hidden, {}, {"\u26a0 This view drops rows: 1 filter  \u00b7  3 hidden fields", true, false}},
      {filter_and_hidden, {K::Follows},
       {"\u26a0 The feed drops rows: 1 filter (set in Wire)  \u00b7  3 hidden fields", true, false}},
      {mixed, {K::Follows}, {"\u26a0 The feed drops rows: 1 filter \u00b7 2 limits (set in Wire)", true, false}},
      {hidden, {K::Follows}, {"3 hidden fields", false, false}},
      {mixed, {K::Adopts, "FX", "Spot"},
       {"\u21c4 Submit adopts feed FX \u00b7 Spot \u2014 this card's own fields are replaced", false, true}},
      {mixed, {K::Detaches, "FX", "Spot"},
       {"\u21c4 Submit detaches from feed FX \u00b7 Spot \u2014 the card fetches its own data from now on", false,
        true}},
      {{}, {K::Ended}, {"\u26a0 The feed has ended \u2014 choose another, or keep the data as your own view", true, false}},
      {{}, {K::Awaiting}, {"\u23f3 Awaiting the feed's first event \u2014 nothing to submit yet", false, true}},
  };
  // Compares the text and both flags together; the expected text names the failing row.
  for (const Case& c : cases) EXPECT_EQ(footer::prepare(c.marks, c.source), c.line) << c.line.text;
}

}  // namespace
}  // namespace dataview_config
