// The retry line's sentence from the missing parts.
#include "ui-core/retry_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MissingLine, NamesEveryPartInOneSentenceStartingWithACapital) {
  struct Case {
    std::vector<std::string> parts;
    std::string line;
  };
  const Case cases[] = {
      {{}, ""},
      {{"the dashboards"}, "The dashboards could not be loaded \u2014 retrying\u2026"},
      {{"the members of quant", "the team list"},
       "The members of quant and the team list could not be loaded \u2014 retrying\u2026"},
      {{"the view's data", "the data type catalogue", "your channel access"},
       "The view's data, the data type catalogue and your channel access could not be loaded \u2014 retrying\u2026"},
      // A part already named with a capital, or not with a letter, is kept.
      {{"Quant's grants"}, "Quant's grants could not be loaded \u2014 retrying\u2026"},
      {{"#general's history"}, "#general's history could not be loaded \u2014 retrying\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_core::missing_line(c.parts), c.line);
}

}  // namespace
