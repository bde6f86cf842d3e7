// Published results decoded by the data view layer's document decoder.
#include <gtest/gtest.h>

#include "tavrin-dataview/feed_document.hpp"
#include "tavrin-wire/codec.hpp"

namespace tavrin_wire {
namespace {

// Runs one published result through `decode_publication` with the real document decoder and checks
// the name, notes and row key it yields, then swaps in a result without a specification and checks
// the exact refusal.
TEST(DataDocumentDecoder, PublishedTreeBecomesTheFiresDocument) {
  FireNotice fire;
  fire.fire_id = "f1";
  fire.success = true;
  fire.fired_at = 5;
  fire.result =
      R"({"dataViewSpecDTO":{"name":"v","dataSpec":{"type":"T"}},"tree":{"columns":[{"id":"a"}],)"
      R"("root":{"leaves":[{"values":["x"]}]}},"metadata":{"warningMessages":["w"]}})";
  auto out = decode_publication(fire, decode_data_document);
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->spec.name, "v");
  EXPECT_EQ(out->notes, std::vector<std::string>{"w"});
  ASSERT_TRUE(out->document);
  const auto& tree = std::get<dataview::TreeRows>(out->document->rows);
  EXPECT_EQ(tree.rows.at(0).key, "x");

  // `success` is still true from above, so the refusal blames the text and not the run;
  // `{"tree":{}}` is the 11 bytes the message counts.
  fire.result = R"({"tree":{}})";  // no specification: no document
  auto refused = decode_publication(fire, decode_data_document);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the published result is not a data document (11 bytes; the run reported success)");
}

}  // namespace
}  // namespace tavrin_wire
