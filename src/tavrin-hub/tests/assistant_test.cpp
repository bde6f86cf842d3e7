// The assistant session's state machine: every operation in every state
// either makes its transition or leaves a note and the state as it was;
// then the launch's replies one by one.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tavrin-hub/assistant.hpp"
#include "tavrin/replies.hpp"

namespace tavrin_hub {
namespace assistant_tests {

using namespace assistant_state;

// A version_id of 0 gives an asset without a committed version. The asset's own id is kept 1000
// apart, so version 43 belongs to asset 1043 and a body that carries the wrong one of the two
// cannot pass.
tavrin::asset::AssetRecord asset(std::string type, std::string name, std::int64_t version_id) {
  tavrin::asset::AssetRecord a;
  a.id = version_id + 1000;
  a.type = std::move(type);
  a.name = std::move(name);
  if (version_id != 0) a.versions.push_back(tavrin::asset::AssetVersion{1, version_id, 7, 0, "{}"});
  return a;
}

// Holds the configuration the orchestrator profile looks for and the committed prompt; the launch
// below checks that 43, the prompt's version id, reaches the request body.
std::vector<tavrin::asset::AssetRecord> listing() {
  return {asset("SESSION_CONFIGURATION", "System/Default/Hub Agent", 41),
          asset("SESSION_CONFIGURATION", "System/Default/Multi Action", 42),
          asset("PROMPT", "System/Default/Empty", 43)};
}

// The sequence number is what ties an outcome to the request in flight, so callers pass the one
// the Requesting state holds. The default type is the one an accepted session needs; the same body
// under another type fails as undecodable.
kernel::CommandOutcome reply(std::uint64_t seq, std::string body, std::string type = "NewSessionResponseV2DTO") {
  return kernel::CommandOutcome{kernel::ReplyOk{std::move(type), std::move(body)}, "new_interactive_session", seq};
}

// Names both channels, since an Accept with only one of them fails the launch. The ids s-1, in-1
// and out-1 come back in the Live state, the subscriptions and the welcome.
const std::string kAccepted =
    R"({"correlationId":"x","responseType":"Accept","sessionId":"s-1","sessionData":{"inputChannelId":"in-1","outputChannelId":"out-1"}})";

// A session brought into one of the states the table walks.
AssistantSession in_state(std::string_view name) {
  // Most states are reached through the session's own operations, so they carry the data a real
  // launch would leave. For example Live is open, then start_interactive, then a marked send, then
  // an accepted reply. Failed and Ended are assigned directly, as the table needs only their kind
  // and a text to compare.
  AssistantSession s("me@x.com", profiles::orchestrator());
  if (name == "NotStarted") return s;
  if (name == "Failed") {
    s.state = Failed{"earlier"};
  } else if (name == "Ended") {
    s.state = Ended{"the server ended this session"};
  } else if (name == "Resolving/Request") {
    // A request launch stops here, because its prompt has to land before a listing is taken.
    s.open(AssistantRequest("agent-creator", "REVIEW", std::nullopt), std::nullopt);
  } else {
    // A text launch already carries its context, so the listing can follow at once without a
    // prompt. Names not handled above all come this way, and an unknown one would end up as
    // Requesting/sent; the caller's check with kind_of catches that.
    s.open(live::text_message(""), std::nullopt);
    if (name != "Resolving/Context") {
      s.start_interactive(listing(), 5);
      if (name != "Requesting/unsent") {
        // Plays the part of the caller that sends the queued command and records its number. The 5
        // has to equal the sequence given to reply below, or the session would stay in Requesting.
        std::get<Requesting>(s.state).sent = true;
        std::get<Requesting>(s.state).sequence = 5;
        if (name == "Live") s.session_reply(reply(5, kAccepted));
      }
    }
  }
  // Setup leaves commands, orders and perhaps notes queued. They are drained so that what a test
  // takes afterwards comes from the operation under test alone.
  s.take_commands();
  s.take_orders();
  s.take_notes();
  return s;
}

// Splits Resolving by whether the context is there yet and Requesting by whether the command went
// out, since operations act differently in those halves.
std::string kind_of(const AssistantState& st) {
  if (const auto* r = std::get_if<Resolving>(&st))
    return std::holds_alternative<launch::Context>(r->launch) ? "Resolving/Context" : "Resolving/Request";
  if (const auto* r = std::get_if<Requesting>(&st)) return r->sent ? "Requesting/sent" : "Requesting/unsent";
  // Indexed by the variant's alternative, so the order must follow that of AssistantState. Slots 1
  // and 2 are blank because Resolving and Requesting have already returned; a Live state has index
  // 3 and gives "Live".
  static const char* names[] = {"NotStarted", "", "", "Live", "Failed", "Ended"};
  return names[st.index()];
}

// Each name must be one that in_state can build and kind_of gives back, which the table test
// asserts before it applies an operation.
const std::vector<std::string> kStates = {"NotStarted",        "Resolving/Context", "Resolving/Request",
                                          "Requesting/unsent", "Requesting/sent",   "Live",
                                          "Failed",            "Ended"};

// One row of the table. For a given state a transition is looked up first, then the state's own
// note, then the default note, so a row lists only the states that differ from the rest.
struct Operation {
  std::string name;
  std::function<void(AssistantSession&)> apply;
  std::string default_note;                       // what the other states note ("" for silence)
  // A state listed here must end in the named kind without a note; a state left out must stay
  // exactly as it was.
  std::map<std::string, std::string> transitions;  // state -> state after
  // An empty string here means silence and overrides the default note, as for answer_choice in
  // Live, where the answer is taken and nothing is noted.
  std::map<std::string, std::string> notes;        // state -> its own note
};

// Runs the full product of operations and states, so a new state or operation is covered in every
// pairing once it is added to its list.
TEST(AssistantSession, EveryOperationInEveryStateMovesOrNotesAndNeverFails) {
  // The arguments are chosen to fit in_state: session_reply uses sequence 5, which only
  // Requesting/sent is waiting for. An empty listing given to check_ended leaves Live alone,
  // because that session has not been seen in a listing yet.
  const std::vector<Operation> ops = {
      {"open",
       [](AssistantSession& s) { s.open(AssistantRequest("agent-creator", "REVIEW", "t-1"), "hello"); },
       "open ignored: a session is already open (use renew)",
       {{"NotStarted", "Resolving/Request"}, {"Failed", "Resolving/Request"}, {"Ended", "Resolving/Request"}},
       {}},
      {"prompt_landed",
       [](AssistantSession& s) { s.prompt_landed("the prompt"); },
       "specialist prompt ignored: no launch is resolving",
       {{"Resolving/Request", "Resolving/Context"}},
       {{"Resolving/Context", "specialist prompt ignored: this launch carries its own context"}}},
      {"creator_unavailable",
       [](AssistantSession& s) { s.creator_unavailable("HTTP 404"); },
       "specialist-prompt failure ignored: no launch is resolving",
       {{"Resolving/Request", "Failed"}},
       {{"Resolving/Context", "specialist-prompt failure ignored: this launch carries its own context"}}},
      {"start_interactive",
       [](AssistantSession& s) { s.start_interactive(listing(), 9); },
       "asset listing ignored: no launch is resolving",
       {{"Resolving/Context", "Requesting/unsent"}},
       {{"Resolving/Request", "asset listing ignored: the specialist prompt has not landed yet"}}},
      {"session_reply", [](AssistantSession& s) { s.session_reply(reply(5, kAccepted)); }, "",
       {{"Requesting/sent", "Live"}}, {}},
      {"check_ended", [](AssistantSession& s) { s.check_ended({}); }, "", {}, {}},
      {"answer_choice", [](AssistantSession& s) { s.answer_choice("q-1", "yes", std::nullopt); },
       "answer ignored: no session is linked", {}, {{"Live", ""}}},
      {"answer_posted", [](AssistantSession& s) { s.answer_posted(true); }, "", {}, {}},
  };
  for (const Operation& op : ops) {
    for (const std::string& state : kStates) {
      SCOPED_TRACE(op.name + " in " + state);
      // A fresh session for each pairing keeps one operation's effects out of the next.
      AssistantSession s = in_state(state);
      ASSERT_EQ(kind_of(s.state), state);
      // Copied before the operation, so that the whole state, ids and flags included, can be
      // compared and not only its kind.
      const AssistantState before = s.state;
      op.apply(s);
      const std::vector<std::string> notes = s.take_notes();
      // A transition must be silent. The continue skips the unchanged-state check, which would
      // fail here by design.
      if (auto t = op.transitions.find(state); t != op.transitions.end()) {
        EXPECT_EQ(kind_of(s.state), t->second);
        EXPECT_TRUE(notes.empty());
        continue;
      }
      EXPECT_EQ(s.state, before) << "the state must stay as it was";
      const auto own = op.notes.find(state);
      // Presence in the map decides, not whether the text is empty; testing for an empty string
      // instead would bring the default note back for answer_choice in Live.
      const std::string expected = own != op.notes.end() ? own->second : op.default_note;
      if (expected.empty()) {
        EXPECT_TRUE(notes.empty());
      } else {
        // Compares the whole vector, so a second note fails as well as a wrong one.
        EXPECT_EQ(notes, std::vector<std::string>{expected});
      }
    }
  }
}

TEST(AssistantSession, ARequestLaunchFetchesThePromptThenTheListingThenRequestsTheSession) {
  AssistantSession s("me@x.com", profiles::agent_creator());
  s.open(AssistantRequest("agent-creator", "REVIEW", "s-9"), std::string("Looking at it"));
  // The order carries the request unchanged, target included, and taking it empties the queue. The
  // next take therefore shows only what the landed prompt added.
  EXPECT_EQ(s.take_orders(), std::vector<PromptOrder>{AssistantRequest("agent-creator", "REVIEW", "s-9")});
  s.prompt_landed("specialist text");
  // Landing the prompt queues one empty order and turns the launch into a Context holding the
  // text, the same form a text launch starts with. From here both kinds of launch share one path.
  EXPECT_EQ(s.take_orders(), std::vector<PromptOrder>{std::nullopt});
  EXPECT_EQ(std::get<Resolving>(s.state).launch, AssistantLaunch(launch::Context{"specialist text"}));
  s.start_interactive(listing(), 77);
  const auto& r = std::get<Requesting>(s.state);
  // The command is only queued at this point; sent stays false until the caller has issued it.
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(r.configuration, "me@x.com#77");  // no template: prefix, then the number
  auto cmds = s.take_commands();
  ASSERT_EQ(cmds.size(), 1u);
  const tavrin::Command& c = std::get<assistant_command::Issue>(cmds[0]).command;
  EXPECT_EQ(c.request_type, "NewSessionRequestV2DTO");
  EXPECT_NE(c.body.find("specialist text"), std::string::npos) << c.body;
  EXPECT_NE(c.body.find("\"clearHistoryOnInput\":\"false\""), std::string::npos) << c.body;
  // The ids and flags travel as JSON strings, hence the quotes around 43 and false. 43 is the
  // version id of System/Default/Empty, not its asset id 1043.
  EXPECT_NE(c.body.find("\"promptVersionId\":\"43\""), std::string::npos) << c.body;
  EXPECT_TRUE(s.take_notes().empty());
}

TEST(AssistantSession, TheListingDecidesTheLaunch) {
  {  // no such configuration: Failed with the available names
    AssistantSession s("me@x.com", profiles::orchestrator());
    s.open(live::text_message(""), std::nullopt);
    // Neither name is the one the profile wants, so the launch fails before any command is queued,
    // and the message lists the names in listing order.
    s.start_interactive({asset("SESSION_CONFIGURATION", "A", 1), asset("SESSION_CONFIGURATION", "B", 2)}, 1);
    EXPECT_EQ(s.state, AssistantState(Failed{
                           "no SESSION_CONFIGURATION named 'System/Default/Hub Agent'; available: [\"A\", \"B\"]"}));
    EXPECT_TRUE(s.take_commands().empty());
  }
  {  // no committed prompt: the warning is noted and the launch goes on
    AssistantSession s("me@x.com", profiles::orchestrator());
    s.open(live::text_message(""), std::nullopt);
    // The configuration alone is enough to launch. A missing prompt costs only the promptVersionId
    // field and a note, whereas a missing configuration ends the launch.
    s.start_interactive({asset("SESSION_CONFIGURATION", "System/Default/Hub Agent", 41)}, 3);
    EXPECT_EQ(kind_of(s.state), "Requesting/unsent");
    // This profile puts its own part between the user and the number: user, orchestrator, then the
    // 3 passed to start_interactive.
    EXPECT_EQ(std::get<Requesting>(s.state).configuration, "me@x.com#orchestrator#3");
    EXPECT_EQ(s.take_notes(), std::vector<std::string>{"no PROMPT named 'System/Default/Empty' with a committed "
                                                       "version -- launching without 'promptVersionId'"});
  }
}

TEST(AssistantSession, SessionRepliesEndTheRequestByTable) {
  struct Case {
    // Only the reply varies; the test supplies the sequence, so each row can be delivered once
    // under a foreign number and once under the right one.
    kernel::CommandReply reply;
    std::string failed;  // "" for Live
  };
  // The third row has a valid accepting body under the wrong type, so the type is checked as well
  // as the text. A rejection passes on the server's text, such as "quota", and falls back to a
  // fixed sentence when there is none.
  const std::vector<Case> cases = {
      {kernel::TimedOut{}, "the server did not answer the session request in time"},
      {kernel::Unavailable{}, "not connected -- the session request was not sent"},
      {kernel::ReplyOk{"NewChannelResponseDTO", kAccepted}, "undecodable session reply"},
      {kernel::ReplyOk{"NewSessionResponseV2DTO", "{"}, "undecodable session reply"},
      {kernel::ReplyOk{"NewSessionResponseV2DTO", R"({"responseType":"Reject","text":"quota"})"}, "quota"},
      {kernel::ReplyOk{"NewSessionResponseV2DTO", R"({"responseType":"Reject"})"}, "the server rejected the session"},
      {kernel::ReplyOk{"NewSessionResponseV2DTO",
                       R"({"responseType":"Accept","sessionId":"s","sessionData":{"inputChannelId":"in"}})"},
       "session accepted without its channel pair"},
      {kernel::ReplyOk{"NewSessionResponseV2DTO", kAccepted}, ""},
  };
  for (const Case& c : cases) {
    AssistantSession s = in_state("Requesting/sent");
    // Another command's outcome changes nothing.
    s.session_reply(kernel::CommandOutcome{c.reply, "x", 6});
    EXPECT_EQ(kind_of(s.state), "Requesting/sent");
    s.session_reply(kernel::CommandOutcome{c.reply, "new_interactive_session", 5});
    auto cmds = s.take_commands();
    if (!c.failed.empty()) {
      EXPECT_EQ(s.state, AssistantState(Failed{c.failed}));
      // A failed request must not leave subscriptions or a welcome behind for a session that does
      // not exist.
      EXPECT_TRUE(cmds.empty()) << c.failed;
      continue;
    }
    EXPECT_EQ(s.state, AssistantState(Live{std::nullopt, "s-1", "in-1", "out-1", false}));
    // The order matters: both channels are subscribed before the welcome, which is addressed to
    // the input channel.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(std::get<assistant_command::Subscribe>(cmds[0]).channel_id, "in-1");
    EXPECT_EQ(std::get<assistant_command::Subscribe>(cmds[1]).channel_id, "out-1");
    const auto& w = std::get<assistant_command::Welcome>(cmds[2]);
    EXPECT_EQ(w.session_id, "s-1");
    EXPECT_EQ(w.channel_id, "in-1");
    EXPECT_EQ(w.text, "How can I help you today?");  // no opening: the greeting
  }
}

// A session may be accepted before the listing of sessions shows it. Absence counts as an end only
// after one listing has contained the id; without that rule a slightly old listing would end a new
// session.
TEST(AssistantSession, AnEndedSessionNeedsToHaveBeenSeen) {
  AssistantSession s = in_state("Live");
  s.check_ended(std::vector<std::string>{"other"});
  EXPECT_EQ(kind_of(s.state), "Live");  // never seen: not ended
  // The first sighting sets seen, and from then on the next listing without s-1 ends the session.
  s.check_ended(std::vector<std::string>{"other", "s-1"});
  EXPECT_TRUE(std::get<Live>(s.state).seen);
  s.check_ended(std::vector<std::string>{"other"});
  EXPECT_EQ(s.state, AssistantState(Ended{"the server ended this session"}));
  // An ended session takes a new open without a reset.
  s.open(live::text_message("ctx"), "welcome back");
  EXPECT_EQ(kind_of(s.state), "Resolving/Context");
  EXPECT_EQ(s.opening, "welcome back");
}

TEST(AssistantSession, OneAnswerPostsAtATimeAndAnUnsentAnswerLeavesTheQuestion) {
  AssistantSession s = in_state("Live");
  s.answer_choice("q-1", "yes", "because");
  // Dropped, not queued: one Post comes out below and it carries "yes".
  s.answer_choice("q-1", "no", std::nullopt);
  EXPECT_EQ(s.take_notes(), std::vector<std::string>{"answer ignored: a previous answer is still posting"});
  auto cmds = s.take_commands();
  ASSERT_EQ(cmds.size(), 1u);
  const tavrin::Frame& f = std::get<assistant_command::Post>(cmds[0]).frame;
  EXPECT_EQ(f.type, "UserChoiceResponse");
  EXPECT_NE(f.body.find("\"correlationId\":\"q-1\""), std::string::npos);
  EXPECT_NE(f.body.find("\"choice\":\"yes\""), std::string::npos);

  // A failed post frees the session for another answer and queues no Answered command, so the
  // question remains open. The note tells the user why.
  s.answer_posted(false);
  EXPECT_EQ(s.last_answer, false);
  EXPECT_EQ(s.take_notes(), std::vector<std::string>{"answer not sent: not connected -- the question stands"});
  EXPECT_TRUE(s.take_commands().empty());

  s.answer_choice("q-1", "no", std::nullopt);  // accepted again
  s.take_commands();
  // Only a post that went out yields Answered, which names the session the answer belonged to.
  s.answer_posted(true);
  EXPECT_EQ(s.last_answer, true);
  cmds = s.take_commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(std::get<assistant_command::Answered>(cmds[0]).session_id, "s-1");
}

// What reset clears belongs to one launch: state, orders and opening. Notes not yet taken, the
// last answer and the profile outlive it.
TEST(AssistantSession, ResetKeepsNotesLastAnswerAndProfile) {
  AssistantSession s("me@x.com", profiles::agent_creator());
  s.open(AssistantRequest("agent-creator", "REVIEW", std::nullopt), "opening");
  // Refused because the first launch is still resolving. It leaves the single note counted after
  // the reset, while the first open leaves the order that reset must drop.
  s.open(live::text_message(""), std::nullopt);  // noted
  s.last_answer = true;
  s.reset();
  EXPECT_EQ(s.state, AssistantState(NotStarted{}));
  EXPECT_TRUE(s.orders.empty());
  EXPECT_FALSE(s.opening);
  EXPECT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.last_answer, true);
  EXPECT_EQ(s.profile, profiles::agent_creator());
}

// Each launch failure, as the window says it: what went wrong with the
// service in a user's words, never the client's own wording of it.
TEST(FailureWords, EachLaunchFailureInAUsersWords) {
  struct Case {
    std::string message;
    std::string words;
  };
  // Known failures are found by their opening words, so details such as "HTTP 500" do not reach
  // the user. Text that matches none is taken as the server's own refusal and quoted, with a line
  // break shown as a backslash and n to keep it on one line.
  const Case cases[] = {
      {std::string(failure::kListing) + "HTTP 500", "the service did not send this assistant's settings."},
      {std::string(failure::kInstructions) + " The assistant has not started \u2014 check ... (HTTP 404)",
       "the service did not send the Agent Creator's instructions."},
      {"no SESSION_CONFIGURATION named 'orchestrator'; available: [\"a\"]",
       "this assistant is not set up on the service."},
      {std::string(failure::kTimedOut), "the service did not answer in time."},
      {std::string(failure::kNotSent), "the connection to the service is down."},
      {std::string(failure::kUndecodable), "the service's answer could not be read."},
      {std::string(failure::kNoChannels), "the service's answer could not be read."},
      {std::string(failure::kRejected), "the service refused to start it."},
      {"quota exceeded\nfor today", "the service refused to start it (\u201cquota exceeded\\nfor today\u201d)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(failure_words(c.message), c.words);
  }
  // The session's own texts are the ones these words are found by.
  AssistantSession s("u@x", profiles::orchestrator());
  s.open(live::text_message("ctx"), std::nullopt);
  // An empty listing makes the session write its real failure message. If that wording changed
  // without failure_words following, the user would be shown the raw text as a refusal, and this
  // check would fail.
  s.start_interactive({}, 1);
  ASSERT_TRUE(std::holds_alternative<Failed>(s.state));
  EXPECT_EQ(failure_words(std::get<Failed>(s.state).message), "this assistant is not set up on the service.");
}

}  // namespace assistant_tests
}  // namespace tavrin_hub
