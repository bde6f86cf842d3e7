/*
 * Checks what the inspector shows for a transcript item, and the commands and card styles of the
 * live hub. The inspector tests share one path: rows go into a HubModel, the event's id is looked
 * up to get the model's handle, and live::inspect_payload turns that handle into a document with
 * its header fields. The rows must be set first, since the lookups are dereferenced without a
 * check. Where no stored event gives the wanted case, a test puts an item straight into the model.
 * The command tests go the other way, from a channel handle back to the id that the request body
 * carries.
 */
#include "tavrin-hub/inspect_docs.hpp"

#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "tavrin-hub/kinds.hpp"
#include "tavrin-hub/tests/fixture.hpp"

namespace tavrin_hub {
namespace {

using namespace testing;

TEST(InspectPayload, DocumentsFollowTheSourceEvent) {
  tavrin::EmailWire mail;
  mail.sender_email_address = "a@b.c";
  mail.subject = "Sub";
  mail.body = "Body";
  tavrin::FileUploadedWire file;
  file.filename = "f.csv";
  file.file_url = "https://h/f";
  file.mime_type = "text/csv";
  tavrin::LlmCompleteWire call;
  call.text = "t";
  call.mcp_call = tavrin::McpCall{};
  call.mcp_call->user_message = "m";
  call.mcp_call->service_name = "svc";
  // The key z stands before a on purpose: the expected document keeps that order, so sorting the
  // members would fail the test.
  call.mcp_call->parameters = *json::parse("{\"z\":1,\"a\":[true]}");
  // One result without files and one with. Only the second gets a files line, and the quote in its
  // second name shows that names are escaped as JSON strings.
  tavrin::McpCompleteWire r0, r2;
  r0.text = "only";
  r2.text = "out";
  r2.files = {tavrin::FileReference{"a", "", ""}, tavrin::FileReference{"b\"q", "", ""}};
  struct Case {
    tavrin::InboundPayload payload;
    std::string doc;
  } cases[] = {
      {input("hi"), "hi"},
      {mail, "From: a@b.c\nSubject: Sub\n\nBody"},
      {tavrin::ProcessingEvent{}, "(no payload document)"},
      {file, "{\"filename\":\"f.csv\",\"mimeType\":\"text/csv\",\"fileUrl\":\"https://h/f\"}"},
      {call, "{\n  \"userMessage\": \"m\",\n  \"serviceName\": \"svc\",\n  \"parameters\": {\n    \"z\": 1,\n"
             "    \"a\": [\n      true\n    ]\n  }\n}"},
      {r0, "only"},
      {r2, "out\n\nfiles: [\"a\", \"b\\\"q\"]"},
  };
  HubModel m("me@x.com");
  std::vector<TranscriptEvent> rows;
  // The event id carries the case's index, so e1 is the mail. The lookup of e1 after the loop
  // relies on that, and reordering the cases would break it.
  for (std::size_t i = 0; i < std::size(cases); ++i) rows.push_back(event("e" + std::to_string(i), "c1", cases[i].payload));
  m.set_events(rows);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto p = live::inspect_payload(m, *m.item_ids.lookup("e" + std::to_string(i)));
    ASSERT_TRUE(p) << i;
    EXPECT_EQ(p->document, cases[i].doc) << i;
  }
  auto mail_p = live::inspect_payload(m, *m.item_ids.lookup("e1"));
  EXPECT_EQ(mail_p->kind, "email");
  // 1000 is the time event() gives a row when the test passes none.
  EXPECT_EQ(mail_p->time, 1000);
  // A handle that no item has gives an empty result, not an empty document.
  EXPECT_FALSE(live::inspect_payload(m, 9999));
}

// An event shown as it came hands the inspector the stored event's own text:
// no copy of a large payload on the frame thread, and the text outlives
// the model that held it. A built document is a buffer of its own.
TEST(InspectPayload, AStoredEventsTextIsSharedNotCopied) {
  tavrin::McpCompleteWire result;
  // 1 << 20 is 1,048,576 characters, a size at which a copy for each inspection would be costly.
  result.text = std::string(1 << 20, 'x');
  tavrin::EmailWire mail;
  mail.subject = "Sub";
  // Held in an optional so that the test can destroy the model halfway, by reset(), and go on
  // using the payload.
  std::optional<HubModel> m(std::in_place, "me@x.com");
  std::vector<TranscriptEvent> rows{event("big", "c1", result), event("mail", "c1", mail)};
  m->set_events(rows);
  // A plain pointer into an event the model holds. It serves only to compare addresses before the
  // model is destroyed, and keeps nothing alive itself.
  const std::string* stored = nullptr;
  for (const EventPtr& e : *m->events)
    if (e->event_id == "big") stored = &std::get<tavrin::McpCompleteWire>(e->payload).text;
  ASSERT_NE(stored, nullptr);
  auto big = live::inspect_payload(*m, *m->item_ids.lookup("big"));
  auto built = live::inspect_payload(*m, *m->item_ids.lookup("mail"));
  ASSERT_TRUE(big && built);
  // Compares addresses, because a copy would have equal text and pass a comparison of contents.
  EXPECT_EQ(big->document.share().get(), stored) << "the payload is the event's own text";
  EXPECT_EQ(big->document.data(), stored->data());
  const std::shared_ptr<const std::string> held = big->document.share();
  m.reset();
  EXPECT_EQ(held->size(), std::size_t{1} << 20) << "the shared text keeps its event alive";
  // Empty fields keep their lines: the missing sender leaves a bare From line, and the empty body
  // leaves the blank line after the subject.
  EXPECT_EQ(built->document, "From: \nSubject: Sub\n\n");
}

TEST(InspectPayload, ChannelLabelIsTheRowTitleTheIdOrTheHandle) {
  HubModel m("me@x.com");
  m.set_channel_views({channel("c1", "team/general")});
  m.set_events(std::vector{event("a", "c1", input("x")), event("b", "c2", input("y"))});
  // The row's name is team/general, and the label is the part after the slash. Channel c2 has no
  // row, so its id stands in.
  EXPECT_EQ(live::inspect_payload(m, *m.item_ids.lookup("a"))->channel, "general");
  EXPECT_EQ(live::inspect_payload(m, *m.item_ids.lookup("b"))->channel, "c2");
  // The item names channel handle 4242, which the model never gave out, so there is neither a
  // title nor an id and the label falls back to the number.
  hub::TranscriptItem orphan = hub::TranscriptItem::make(500, 4242, 0, "message", "z");
  m.items.upsert(orphan);
  EXPECT_EQ(live::inspect_payload(m, 500)->channel, "#4242");
}

TEST(InspectPayload, HeaderFieldsAreTheItemsOwn) {
  HubModel m("me@x.com");
  m.set_events(std::vector{event("a", "c1", input("x"))});
  const std::uint64_t a = *m.item_ids.lookup("a");
  auto plain = live::inspect_payload(m, a);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->run_state);  // a stored event settles nothing
  EXPECT_EQ(plain->item_id, a);
  // An answer that settles an earlier item carries that item's id along.
  const std::uint64_t c1 = *m.channel_ids.lookup("c1");
  hub::TranscriptItem answer = hub::TranscriptItem::make(700, c1, 4000, "message", "Approved.");
  // The link is set on the item before it goes into the model, and comes back below as the
  // payload's run_state.
  answer.resolves = a;
  m.items.upsert(answer);
  auto p = live::inspect_payload(m, 700);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->run_state, std::optional<std::uint64_t>(a));
  EXPECT_EQ(p->kind, "message");
  EXPECT_EQ(p->item_id, 700u);
  EXPECT_EQ(p->time, 4000);
  EXPECT_EQ(p->document, "Approved.");
}

TEST(OutboundCommands, BuildFromHandlesAndTheRegisteredUser) {
  HubModel m("me@x.com");
  m.set_channel_views({channel("c1", "general")});
  const std::uint64_t c1 = *m.channel_ids.lookup("c1");
  // Neither 0 nor a number the model never handed out names a channel, so no command is built.
  EXPECT_FALSE(live::send_message(m, 0, "hi", 5));
  EXPECT_FALSE(live::send_message(m, c1 + 50, "hi", 5));
  auto send = live::send_message(m, c1, "hi", 5);
  ASSERT_TRUE(send);
  EXPECT_EQ(send->request_type, "SendEventRequestDTO");
  EXPECT_NE(send->body.find("\"c1\""), std::string::npos);
  // The id in the body joins the model's own user and the number passed in, here 5, with a dash.
  EXPECT_NE(send->body.find("user:me@x.com-5"), std::string::npos);
  auto remove = live::remove_channel(m, c1, "delete-channel-3", 5);
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->request_type, "RemoveChannelRequestDTO");
  EXPECT_NE(remove->body.find("delete-channel-3"), std::string::npos);
  EXPECT_FALSE(live::remove_channel(m, 0, "x", 5));

  // A question has to be known to the model before it can be answered. The same call succeeds once
  // q1 has been set.
  EXPECT_FALSE(live::choice_response(m, "q1", "yes", std::nullopt));
  pipeline::UserChoiceEntry q;
  q.correlation_id = "q1";
  m.set_user_choices({{"s1", q}});
  auto answer = live::choice_response(m, "q1", std::string("yes"), std::nullopt);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first.type, "UserChoiceResponse");
  // The result pairs the answer frame with the session that asked, taken from the key s1 under
  // which the question was stored.
  EXPECT_EQ(answer->second, "s1");
  EXPECT_FALSE(live::choice_response(m, "q2", std::nullopt, std::nullopt));
}

TEST(KindStyles, NineKindsAndOnlyQuestionsOfferAnAction) {
  const KindStyles k = transcript::kind_defaults();
  EXPECT_EQ(k.size(), 9u);
  for (const auto& [name, s] : k) {
    EXPECT_TRUE(s.shown) << name;
    // Holds in both directions: a question must have an action, and no other kind may have one.
    EXPECT_EQ(s.action != 0, name == "question") << name;
  }
  EXPECT_EQ(k.at("question"), (KindStyle{2, "answer", true, false}));
  // The question, these four and the four quiet kinds make 1 + 4 + 4 = 9, the size checked above,
  // so a new kind fails the test until it is placed in a group.
  for (auto unread : {"message", "email", "file", "event"}) EXPECT_TRUE(k.at(unread).counts_unread) << unread;
  for (auto quiet : {"scheduled", "tool-call", "tool-result", "processing"}) EXPECT_FALSE(k.at(quiet).counts_unread);
}

}  // namespace
}  // namespace tavrin_hub
