#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tavrin-hub/model.hpp"
#include "tavrin-hub/tests/fixture.hpp"

namespace tavrin_hub {
namespace {

using namespace testing;

const hub::TranscriptItem& item_of(const HubModel& m, std::string_view event_id) {
  const hub::TranscriptItem* it = m.items.get(*m.item_ids.lookup(event_id));
  EXPECT_NE(it, nullptr) << event_id;
  return *it;
}

// A person for each key, named `prefix` and the key's place.
std::vector<User> people_named(const std::vector<std::string>& keys, std::string_view prefix) {
  std::vector<User> out;
  for (std::size_t k = 0; k < keys.size(); ++k) out.push_back(person(keys[k], std::string(prefix) + std::to_string(k)));
  return out;
}

TEST(TranscriptRender, EachKindGetsItsLabelAndBody) {
  tavrin::EmailWire mail;
  mail.sender_email_address = "out@y.com";
  mail.subject = "Hello";
  tavrin::ScheduledWire sched;
  sched.result = "{\"a\":1}";
  tavrin::FileUploadedWire file;
  file.filename = "f.csv";
  tavrin::LlmCompleteWire plain, call, call_empty;
  plain.text = "done";
  call.text = "t";
  call.mcp_call = tavrin::McpCall{};
  call.mcp_call->user_message = "looking up";
  call_empty.text = "fallback";
  call_empty.mcp_call = tavrin::McpCall{};
  tavrin::McpCompleteWire result;
  result.text = "rows";
  struct Case {
    tavrin::InboundPayload payload;
    std::string_view kind, body;
  } cases[] = {
      {input("hi"), "message", "hi"},
      {mail, "email", "Hello"},
      {sched, "scheduled", "{\"a\":1}"},
      {tavrin::ProcessingEvent{}, "processing", ""},
      {file, "file", "f.csv"},
      {call, "tool-call", "looking up"},
      {call_empty, "tool-call", "fallback"},
      {plain, "message", "done"},
      {result, "tool-result", "rows"},
      {tavrin::LlmStartEvent{}, "event", "(unrenderable event)"},
  };
  std::vector<TranscriptEvent> rows;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    rows.push_back(event("e" + std::to_string(i), "c1", cases[i].payload, 100 + std::int64_t(i)));
  HubModel m("me@x.com");
  m.set_events(rows);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& it = item_of(m, "e" + std::to_string(i));
    EXPECT_EQ(it.kind, cases[i].kind) << i;
    EXPECT_EQ(it.body, cases[i].body) << i;
    EXPECT_EQ(it.time_ms, 100 + std::int64_t(i));
    ASSERT_NE(it.extra_as<EventAttachment>(), nullptr);
  }
  // The e-mail's author is its sender, named by the address when no record
  // has it.
  EXPECT_EQ(item_of(m, "e1").extra_as<EventAttachment>()->author, (Author{0, "out@y.com", "out@y.com", 0, 0}));
}

TEST(TranscriptRender, AuthorsComeFromPeopleAndSessions) {
  HubModel m("me@x.com");
  m.set_people({person("ann@x.com", "Ann", 1, identity_core::PhotoState::Present), person("ann@x.com", "Second")});
  m.set_sessions({session("s1", "Helper", "in1")});
  m.set_events(std::vector{event("a", "c1", input("x")), event("b", "c1", input("y"), 1, "s1", false),
                           event("c", "c1", input("z"), 1, "zed@x.com"), event("d", "c1", input("w"), 1, "s9", false)});
  EXPECT_EQ(item_of(m, "a").extra_as<EventAttachment>()->author, (Author{0, "ann@x.com", "Ann", 0, 1}));
  EXPECT_EQ(item_of(m, "b").extra_as<EventAttachment>()->author, (Author{1, "s1", "Helper", 1, 0}));
  EXPECT_EQ(item_of(m, "c").extra_as<EventAttachment>()->author, (Author{0, "zed@x.com", "zed@x.com", 0, 0}));
  EXPECT_EQ(item_of(m, "d").extra_as<EventAttachment>()->author, (Author{1, "s9", "s9", 1, 0}));
}

// Authors and channels whose ids agree in length and in their first and
// last eight bytes (long ones), or differ in one byte (short ones), keep
// their own names and channels however they alternate, also after the
// people are renamed; a session and a person with the same id stay apart.
TEST(TranscriptRender, LookAlikeAuthorsAndChannelsStayApart) {
  const std::vector<std::string> keys = {"ann.smith1@x.co.uk", "ann.smith2@x.co.uk", "a1@x.com", "a2@x.com",
                                         "abcdefgh12345678",   "abcdefgh22345678",   "abc",      "abd"};
  const std::vector<std::string> channels = {"channel-0000-general", "channel-1111-general", "c1", "c2", "c"};
  std::vector<TranscriptEvent> rows;
  for (std::size_t i = 0; i < 60; ++i)
    rows.push_back(event("e" + std::to_string(i), channels[i % channels.size()], input("x"), 1,
                         keys[(i * 3) % keys.size()]));
  rows.push_back(event("bot", "c1", input("y"), 1, "a1@x.com", false));
  HubModel m("me@x.com");
  m.set_sessions({session("a1@x.com", "Bot", "in1")});
  for (std::string_view prefix : {"P", "Renamed "}) {
    m.set_people(people_named(keys, prefix));
    m.set_events(rows);
    for (std::size_t i = 0; i < 60; ++i) {
      const std::size_t k = (i * 3) % keys.size();
      const hub::TranscriptItem& it = item_of(m, "e" + std::to_string(i));
      EXPECT_EQ(it.extra_as<EventAttachment>()->author, (Author{0, keys[k], std::string(prefix) + std::to_string(k), 0, 0}))
          << i;
      EXPECT_EQ(it.conversation, m.channel_ids.lookup(channels[i % channels.size()])) << i;
    }
    EXPECT_EQ(item_of(m, "bot").extra_as<EventAttachment>()->author, (Author{1, "a1@x.com", "Bot", 1, 0}));
  }
}

// Hundreds of authors and channels, more than the render's lookups of
// recent texts first make room for, in families whose ids share their
// length and their first and last eight bytes (so many share one tag), next
// to short ids that differ in one byte and sessions named like people: every
// item gets the author and channel its own event names, in a first render
// and after every person is renamed, and a renaming raises each person's
// item by exactly one revision.
TEST(TranscriptRender, ManyLookAlikeAuthorsAndChannelsKeepTheirOwn) {
  auto pad = [](std::size_t n) {
    std::string s = std::to_string(n);
    return std::string(4 - s.size(), '0') + s;
  };
  struct Family {
    const char* name;
    std::function<std::string(std::size_t)> key;
  } families[] = {
      {"short, one byte apart", [&](std::size_t n) { return "p" + std::to_string(n) + "@x.io"; }},
      {"long, same ends and length", [&](std::size_t n) { return "member." + pad(n) + ".x@team.example.org"; }},
      {"long, same ends, lengths vary", [&](std::size_t n) { return "person-" + std::to_string(n) + "@example.com"; }},
  };
  std::vector<std::string> keys;
  for (const Family& f : families) {
    for (std::size_t n = 0; n < 250; ++n) keys.push_back(f.key(n));
  }
  std::vector<std::string> channels;
  for (std::size_t n = 0; n < 300; ++n) channels.push_back(n % 2 ? "channel-" + std::to_string(n) + "-general" : "c" + pad(n));
  // Sessions named like people: their events keep the session as author.
  const std::vector<std::string> session_ids = {keys[3], keys[260], keys[520]};
  std::vector<TranscriptEvent> rows;
  for (std::size_t i = 0; i < 4000; ++i) {
    const bool from_session = i % 97 == 0;
    const std::string& source = from_session ? session_ids[i % session_ids.size()] : keys[(i * 7) % keys.size()];
    rows.push_back(event("e" + std::to_string(i), channels[(i * 11) % channels.size()], input("x"), 1, source,
                         !from_session));
  }
  HubModel m("me@x.com");
  m.set_sessions({session(session_ids[0], "Bot A", {}), session(session_ids[1], "Bot B", {}),
                  session(session_ids[2], "Bot C", {})});
  m.set_people(people_named(keys, "P"));
  m.set_events(rows);
  std::vector<std::uint32_t> revisions;
  for (const std::string_view prefix : {"P", "Renamed "}) {
    SCOPED_TRACE(std::string(prefix));
    if (prefix != "P") m.set_people(people_named(keys, prefix));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const hub::TranscriptItem& it = item_of(m, rows[i].event_id);
      const Author& got = it.extra_as<EventAttachment>()->author;
      if (i % 97 == 0) {
        const std::size_t s = i % session_ids.size();
        EXPECT_EQ(got, (Author{1, session_ids[s], std::string("Bot ") + char('A' + s), 1, 0})) << i;
      } else {
        const std::size_t k = (i * 7) % keys.size();
        EXPECT_EQ(got, (Author{0, keys[k], std::string(prefix) + std::to_string(k), 0, 0}))
            << families[k / 250].name << " " << i;
      }
      EXPECT_EQ(*m.channel_ids.text_of(it.conversation), channels[(i * 11) % channels.size()]) << i;
      if (prefix == "P") revisions.push_back(it.revision);
      else EXPECT_EQ(it.revision, revisions[i] + (i % 97 == 0 ? 0 : 1)) << i;
    }
  }
}

TEST(TranscriptRender, SessionOutputIsShownInItsInputChannelAndBriefsAreMarked) {
  HubModel m("me@x.com");
  m.set_sessions({session("s1", "Helper", "in1", "out1")});
  m.set_events(std::vector{event("out", "out1", input("answer")),
                           event("self", "in1", input("plain"), 1, "ann@x.com", true, "in1"),
                           event("brief", "in1", input("a \n\t b"), 1, "ann@x.com", true, "other"),
                           event("blank", "in1", input(" \n "), 1, "ann@x.com", true, "other")});
  const std::uint64_t in1 = *m.channel_ids.lookup("in1");
  EXPECT_EQ(item_of(m, "out").conversation, in1);
  EXPECT_EQ(item_of(m, "self").kind, "message");
  EXPECT_EQ(item_of(m, "brief").kind, "tool-call");
  EXPECT_EQ(item_of(m, "brief").body, "*\u2192 brief dispatched to the specialist \u2014 a b*");
  EXPECT_EQ(item_of(m, "blank").body, "*\u2192 brief dispatched to the specialist*");
}

TEST(TranscriptRender, BriefExcerptKeeps160ScalarsAndCuts161) {
  std::string s160, s161;
  for (int i = 0; i < 160; ++i) s160 += "\u00e9";
  s161 = s160 + "x";
  EXPECT_EQ(transcript::brief_excerpt(s160), s160);
  const std::string cut = transcript::brief_excerpt(s161);
  EXPECT_EQ(cut, s160.substr(0, 159 * 2) + "\u2026");
  EXPECT_EQ(transcript::brief_excerpt("  a  b  "), "a b");
}

TEST(TranscriptRender, UnchangedInputKeepsRevisionsAndLostEventsAreRemoved) {
  HubModel m("me@x.com");
  m.set_sessions({session("s1", "Helper", "in1")});
  std::vector rows{event("a", "c1", input("x")), event("b", "c1", input("y"), 1, "s1", false)};
  m.set_events(rows);
  const auto revisions = [&] {
    std::vector<std::uint32_t> out;
    for (const auto& [id, it] : m.items) out.push_back(it.revision);
    return out;
  };
  const auto before = revisions();
  m.set_events(rows);
  m.set_people({});
  EXPECT_EQ(revisions(), before);

  // A session renamed: its item keeps id and content, the author changes
  // and the revision rises by exactly one.
  const std::uint32_t rev_b = item_of(m, "b").revision;
  m.set_sessions({session("s1", "Renamed", "in1")});
  EXPECT_EQ(item_of(m, "b").revision, rev_b + 1);
  EXPECT_EQ(item_of(m, "b").extra_as<EventAttachment>()->author.name, "Renamed");
  EXPECT_EQ(item_of(m, "a").revision, before[0]);

  const std::uint64_t a = *m.item_ids.lookup("a");
  m.set_events(std::vector{rows[1]});
  EXPECT_EQ(m.items.get(a), nullptr);
  EXPECT_EQ(m.item_ids.lookup("a"), a);  // the handle stays
  EXPECT_EQ(m.items.size(), 1u);
}

TEST(TranscriptRender, ARenderOfTheSameInputsChangesNothing) {
  HubModel m("me@x.com");
  m.set_events(std::vector{event("a", "c1", input("x"))});
  // Someone edits an item behind the renderer's back: a render of the same
  // list and authors leaves it; new authors' inputs render it again.
  m.items.upsert(hub::TranscriptItem::make(*m.item_ids.lookup("a"), 1, 0, "message", "edited"));
  transcript::render(m);
  EXPECT_EQ(item_of(m, "a").body, "edited");
  m.set_people({});
  EXPECT_EQ(item_of(m, "a").body, "x");
}

// A render after the list changed guesses each event's handle, item,
// channel and author from the last render; whatever the change, the items
// must be what a render of the new list into a fresh model gives, under the
// handles the events already had.
TEST(TranscriptRender, AnEditedListRendersAsAFreshRenderDoes) {
  tavrin::EmailWire mail;
  mail.sender_email_address = "bob@x.com";
  mail.subject = "Quarter";
  const std::vector<TranscriptEvent> base{
      event("a", "c1", input("one"), 1), event("b", "c1", input("two"), 2, "s1", false),
      event("c", "c2", mail, 3), event("d", "c2", input("four"), 4, "bob@x.com")};
  struct Case {
    const char* name;
    std::vector<TranscriptEvent> after;
  };
  std::vector<Case> cases{
      {"the same list again", base},
      {"the first dropped", {base[1], base[2], base[3]}},
      {"one put in front", {event("z", "c1", input("new"), 0), base[0], base[1], base[2], base[3]}},
      {"reversed", {base[3], base[2], base[1], base[0]}},
      {"one appended", {base[0], base[1], base[2], base[3], event("e", "c2", input("five"), 5)}},
      {"an event's author changed", {base[0], base[1], base[2], event("d", "c2", input("four"), 4, "ann@x.com")}},
      {"an event became a session's", {event("a", "c1", input("one"), 1, "s1", false), base[1], base[2], base[3]}},
      {"an event moved channel", {base[0], event("b", "c2", input("two"), 2, "s1", false), base[2], base[3]}},
      {"a body changed", {base[0], base[1], base[2], event("d", "c2", input("FOUR"), 4, "bob@x.com")}},
  };
  auto setup = [](HubModel& m) {
    m.set_people({person("ann@x.com", "Ann", 1, identity_core::PhotoState::Present), person("bob@x.com", "Bob")});
    m.set_sessions({session("s1", "Helper", "in1")});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubModel edited("me@x.com"), fresh("me@x.com");
    setup(edited);
    setup(fresh);
    edited.set_events(base);
    std::map<std::string, std::uint64_t> handles;
    for (const auto& e : base) handles[e.event_id] = *edited.item_ids.lookup(e.event_id);
    edited.set_events(c.after);
    fresh.set_events(c.after);
    ASSERT_EQ(edited.items.size(), fresh.items.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      const std::string& id = c.after[i].event_id;
      const hub::TranscriptItem& got = item_of(edited, id);
      const hub::TranscriptItem& want = item_of(fresh, id);
      if (handles.contains(id)) {
        EXPECT_EQ(got.id, handles[id]) << id;
      }
      EXPECT_EQ(got.kind, want.kind) << id;
      EXPECT_EQ(got.body, want.body) << id;
      EXPECT_EQ(got.time_ms, want.time_ms) << id;
      EXPECT_EQ(*edited.channel_ids.text_of(got.conversation), *fresh.channel_ids.text_of(want.conversation)) << id;
      ASSERT_NE(got.extra_as<EventAttachment>(), nullptr) << id;
      EXPECT_EQ(got.extra_as<EventAttachment>()->author, want.extra_as<EventAttachment>()->author) << id;
      EXPECT_EQ(got.extra_as<EventAttachment>()->event, (*edited.events)[i]) << id;
    }
  }
}

// An id that occurs more than once leaves its item to the last occurrence.
// A render that passes known events over without reading them must not
// pass over one whose item another occurrence wrote (in this render or the
// last), so every such edit must end as a fresh render of the new list.
TEST(TranscriptRender, RepeatedIdsRenderAsAFreshRenderAfterAnEdit) {
  const TranscriptEvent a1 = event("a", "c1", input("first"), 1), a2 = event("a", "c1", input("second"), 2),
                        a3 = event("a", "c2", input("third"), 4, "bob@x.com"), b = event("b", "c1", input("b"), 3);
  struct Case {
    const char* name;
    std::vector<TranscriptEvent> before, after;
  } cases[] = {
      {"the later occurrence dropped", {a1, b, a2}, {a1, b}},
      {"a new occurrence in front of the kept last one", {a1, a2}, {a3, a2}},
      {"a new occurrence after the kept first one", {a1, b}, {a1, b, a3}},
      {"a new occurrence in front of known ones", {b, a2}, {a3, b, a2}},
      {"the last occurrence alone", {a1, a2}, {a2}},
      {"the same list again", {a1, b, a2}, {a1, b, a2}},
      {"the occurrences swapped", {a1, a2}, {a2, a1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubModel edited("me@x.com"), fresh("me@x.com");
    edited.set_events(c.before);
    edited.set_events(c.after);
    fresh.set_events(c.after);
    ASSERT_EQ(edited.items.size(), fresh.items.size());
    for (const std::string id : {"a", "b"}) {
      if (!fresh.item_ids.lookup(id) || !fresh.items.get(*fresh.item_ids.lookup(id))) continue;
      const hub::TranscriptItem& got = item_of(edited, id);
      const hub::TranscriptItem& want = item_of(fresh, id);
      EXPECT_EQ(got.body, want.body) << id;
      EXPECT_EQ(got.time_ms, want.time_ms) << id;
      EXPECT_EQ(*edited.channel_ids.text_of(got.conversation), *fresh.channel_ids.text_of(want.conversation)) << id;
      ASSERT_NE(got.extra_as<EventAttachment>(), nullptr) << id;
      EXPECT_EQ(got.extra_as<EventAttachment>()->author, want.extra_as<EventAttachment>()->author) << id;
      EXPECT_EQ(*got.extra_as<EventAttachment>()->event, *want.extra_as<EventAttachment>()->event) << id;
    }
  }
}

// A list of new shared copies of the same events (nothing is known by its
// handle): every item takes the new handle and keeps its revision, and the
// replaced copies are let go, not kept alive by the renderer. A copy of the
// model renders an edit of its own as a fresh model does.
TEST(TranscriptRender, NewCopiesOfTheSameEventsTakeTheirHandlesOnly) {
  HubModel m("me@x.com");
  m.set_people({person("ann@x.com", "Ann")});
  const std::vector rows{event("a", "c1", input("x"), 1), event("b", "c2", input("y"), 2, "bob@x.com")};
  m.set_events(rows);
  std::vector<std::uint32_t> revisions;
  for (const auto& [id, it] : m.items) revisions.push_back(it.revision);
  std::vector<std::weak_ptr<const TranscriptEvent>> replaced((*m.events).begin(), (*m.events).end());

  auto copies = std::make_shared<std::vector<EventPtr>>();
  for (const auto& e : rows) copies->push_back(std::make_shared<const TranscriptEvent>(e));
  m.events = copies;
  ++m.events_generation;
  transcript::render(m);
  std::vector<std::uint32_t> after;
  for (const auto& [id, it] : m.items) after.push_back(it.revision);
  EXPECT_EQ(after, revisions);
  EXPECT_EQ(item_of(m, "a").extra_as<EventAttachment>()->event, (*copies)[0]);
  EXPECT_EQ(item_of(m, "b").extra_as<EventAttachment>()->event, (*copies)[1]);
  for (const auto& w : replaced) EXPECT_TRUE(w.expired());

  HubModel copy = m;
  HubModel fresh("me@x.com");
  fresh.set_people({person("ann@x.com", "Ann")});
  const std::vector edit{rows[1], event("c", "c1", input("z"), 3)};
  copy.set_events(edit);
  fresh.set_events(edit);
  ASSERT_EQ(copy.items.size(), 2u);
  for (const std::string id : {"b", "c"}) {
    EXPECT_EQ(item_of(copy, id).body, item_of(fresh, id).body) << id;
    EXPECT_EQ(item_of(copy, id).extra_as<EventAttachment>()->author,
              item_of(fresh, id).extra_as<EventAttachment>()->author)
        << id;
  }
  // The original is untouched by its copy's render.
  EXPECT_EQ(item_of(m, "a").body, "x");
  EXPECT_EQ(m.items.size(), 2u);
}

// A long list (longer than the render looks ahead of itself) replaced by
// new copies with every kind of edit at once: authors renamed (every
// attachment replaced), the order shuffled, ids repeated and dropped,
// bodies and channels changed. Each render must end as a fresh render of
// its list does, and let go of every copy it replaced.
TEST(TranscriptRender, LongListsEditedEveryWayRenderAsAFreshRenderDoes) {
  auto people = [](std::string_view suffix) {
    std::vector<User> out;
    for (int p = 0; p < 5; ++p)
      out.push_back(person("person" + std::to_string(p) + "@example.com", "P" + std::to_string(p) + std::string(suffix)));
    return out;
  };
  std::vector<TranscriptEvent> base;
  for (int i = 0; i < 300; ++i) {
    const bool from_session = i % 11 == 0;
    base.push_back(event("event-" + std::to_string(i), "channel-" + std::to_string(i % 7),
                         input("a message long enough to live on the heap " + std::to_string(i)), 1000 + i,
                         from_session ? "s1" : "person" + std::to_string(i % 5) + "@example.com", !from_session));
  }
  std::vector<TranscriptEvent> shuffled;
  for (int i = 0; i < 300; ++i) {
    if (i % 13 == 5) continue;                                   // dropped
    TranscriptEvent e = base[(i * 7) % 300];                     // a permutation
    if (i % 5 == 0) std::get<tavrin::InputWire>(e.payload).text += " (edited)";
    if (i % 17 == 0) e.channel_id = "channel-moved";
    shuffled.push_back(std::move(e));
    if (i % 29 == 0) shuffled.push_back(base[(i * 3) % 300]);  // an id repeated
  }
  struct Step {
    const char* name;
    const std::vector<TranscriptEvent>* rows;
    std::string_view people_suffix;
  } steps[] = {
      {"first render", &base, ""},
      {"authors renamed", &base, " renamed"},
      {"shuffled, repeated, dropped, edited", &shuffled, " renamed"},
      {"back, authors renamed again", &base, ""},
  };
  HubModel edited("me@x.com");
  edited.set_sessions({session("s1", "Helper", "in1")});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<std::weak_ptr<const TranscriptEvent>> replaced;
    for (const auto& [id, it] : edited.items) replaced.push_back(it.extra_as<EventAttachment>()->event);
    edited.set_people(people(step.people_suffix));
    auto copies = std::make_shared<std::vector<EventPtr>>();
    for (const auto& e : *step.rows) copies->push_back(std::make_shared<const TranscriptEvent>(e));
    edited.events = copies;
    ++edited.events_generation;
    transcript::render(edited);

    HubModel fresh("me@x.com");
    fresh.set_sessions({session("s1", "Helper", "in1")});
    fresh.set_people(people(step.people_suffix));
    fresh.set_events(*step.rows);
    ASSERT_EQ(edited.items.size(), fresh.items.size());
    for (const auto& [fresh_id, want] : fresh.items) {
      const std::string& event_id = want.extra_as<EventAttachment>()->event->event_id;
      const hub::TranscriptItem& got = item_of(edited, event_id);
      EXPECT_EQ(got.kind, want.kind) << event_id;
      EXPECT_EQ(got.body, want.body) << event_id;
      EXPECT_EQ(got.time_ms, want.time_ms) << event_id;
      EXPECT_EQ(*edited.channel_ids.text_of(got.conversation), *fresh.channel_ids.text_of(want.conversation));
      ASSERT_NE(got.extra_as<EventAttachment>(), nullptr) << event_id;
      EXPECT_EQ(got.extra_as<EventAttachment>()->author, want.extra_as<EventAttachment>()->author) << event_id;
      EXPECT_EQ(*got.extra_as<EventAttachment>()->event, *want.extra_as<EventAttachment>()->event) << event_id;
    }
    std::size_t alive = 0;
    for (const auto& w : replaced) alive += w.expired() ? 0 : 1;
    EXPECT_EQ(alive, 0u);
  }
}

TEST(TranscriptRender, RepeatedIdsCollapseToTheLastEvent) {
  HubModel m("me@x.com");
  m.set_events(std::vector{event("a", "c1", input("first")), event("a", "c1", input("last"))});
  EXPECT_EQ(m.items.size(), 1u);
  EXPECT_EQ(item_of(m, "a").body, "last");
}

}  // namespace
}  // namespace tavrin_hub
