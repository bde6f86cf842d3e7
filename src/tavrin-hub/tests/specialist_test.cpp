// The specialist prompt's request and the reading of its reply (on the REST
// worker, through the request's finish step), and the review opening.
#include <gtest/gtest.h>

#include "tavrin-hub/specialist.hpp"

namespace tavrin_hub {
namespace specialist_tests {

// The status is judged before the body. From 200 to 299 the body must be a JSON object whose
// "prompt" is a string, and an empty string still counts as a prompt. Outside that range a
// "prompt" is ignored, as the 199 and 300 cases show, and the body adds to the error only when its
// "message" is a string: the number 7 leaves a bare "HTTP 500".
TEST(SpecialistPrompt, RepliesReadAsThePromptOrTheFailureText) {
  struct Case {
    std::uint16_t status;
    std::string body;
    SpecialistPrompt expected;
  };
  const std::vector<Case> cases = {
      {200, R"({"prompt":"be helpful"})", "be helpful"},
      {200, R"({"prompt":""})", ""},
      {299, R"({"prompt":"edge"})", "edge"},
      {300, R"({"prompt":"edge"})", std::unexpected("HTTP 300")},
      {404, R"({"message":"no such specialist"})", std::unexpected("HTTP 404: no such specialist")},
      {404, "", std::unexpected("HTTP 404")},
      {500, R"({"message":7})", std::unexpected("HTTP 500")},
      {500, "<html>oops</html>", std::unexpected("HTTP 500")},
      {199, R"({"prompt":"x"})", std::unexpected("HTTP 199")},
      {200, R"({"prompt":5})", std::unexpected("the specialist-prompt reply carried no 'prompt' text")},
      {200, R"({"prompt":null})", std::unexpected("the specialist-prompt reply carried no 'prompt' text")},
      {200, R"(["prompt"])", std::unexpected("the specialist-prompt reply carried no 'prompt' text")},
      {200, R"({"other":"x"})", std::unexpected("the specialist-prompt reply carried no 'prompt' text")},
  };
  for (const Case& c : cases) EXPECT_EQ(live::parse_specialist_prompt(c.status, c.body), c.expected) << c.body;

  // This body breaks off after the colon, so decoding itself fails, unlike the well-formed replies
  // above that merely lack the text. Only the start of the error and the presence of a position
  // are compared, which leaves the decoder's own wording free.
  const SpecialistPrompt bad = live::parse_specialist_prompt(200, "{\"prompt\":");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("undecodable specialist prompt: ")) << bad.error();
  EXPECT_NE(bad.error().find("line 1 column"), std::string::npos) << bad.error();
}

TEST(SpecialistPrompt, TheRequest) {
  const auth::RestRequest with = live::specialist_prompt_request(AssistantRequest("agent-creator", "REVIEW", "s-4"));
  EXPECT_EQ(with.path, "/api/specialist-prompt");
  EXPECT_EQ(with.method, auth::RestMethod::Get);
  const std::vector<std::pair<std::string, std::string>> three = {
      {"specialist", "agent-creator"}, {"mode", "REVIEW"}, {"targetSessionId", "s-4"}};
  // Vector equality fixes the order of the pairs as well as their contents.
  EXPECT_EQ(with.query, three);
  // Without a session id the third pair is left out, not sent with an empty value.
  EXPECT_EQ(live::specialist_prompt_query("agent-creator", "REVIEW", std::nullopt).size(), 2u);
}

TEST(SpecialistPrompt, ReviewOpening) {
  const std::string general =
      "Hi — tell me what you'd like to change about this agent, or what it's doing that you didn't expect, and "
      "I'll look into it.";
  EXPECT_EQ(live::review_opening(std::nullopt), general);
  EXPECT_EQ(live::review_opening("   "), general);
  // U+3000 is three bytes in UTF-8, none of them an ASCII space, so a bytewise trim would take
  // this name for a real one.
  EXPECT_EQ(live::review_opening("\u3000\t"), general);  // Unicode white space only
  // Blankness only picks the sentence: a name that has text is quoted with its outer spaces and
  // its ampersand unchanged.
  EXPECT_EQ(live::review_opening(" Daily P&L "),
            "Looking at “ Daily P&L ” — tell me what you'd like to change, or what it's doing that you didn't "
            "expect, and I'll look into it.");
}

}  // namespace specialist_tests
}  // namespace tavrin_hub
