// The real client in a LIVE run against the fake-backend program's default
// worlds (the same worlds the program serves, not seeded by the test), in a
// child process of this test, driven the way a user drives it: pointer
// clicks on the rail, the Studio's tabs and the composer, keys typed into
// the Hub's composer and the assistant window. The Hub shows general's
// history and a message sent lands after it with the service's time
// (golden docs/live-program-hub.png); the Vezevuru RA answers what was typed
// into it; each of the Studio's four sections shows the service's content
// (goldens docs/live-program-studio-{define,wire,run,data}.png); Settings ›
// Teams & people… shows the service's teams, and a team's members by name
// with their photos (golden docs/live-program-teams.png, the window as the
// X server shows it); the Dashboards window's Share… on Risk Overview shows
// the service's holders and, typed into its search, the service's people
// and teams (golden docs/live-program-share.png); the Hub's "Who has
// access…" on general (its rail row's context menu) opens the Share dialog
// on the channel with the service's holders (golden
// docs/live-program-channel-access.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "auth/credential.hpp"
#include "assistant-window/assistant_window.hpp"
#include "deck_slides.hpp"
#include "access-pane/share_dialog.hpp"
#include "fake_backend.hpp"
#include "gpu/testing/png.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "hub/pane.hpp"
#include "os/env.hpp"
#include "program_run.hpp"
#include "program_worlds.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "data-slot/slot.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-client/teams_window_host.hpp"
#include "tavrin-hub/live.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "window_shot.hpp"

namespace tavrin_client {
namespace {

using namespace scripted_client;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;


// The rail's entries and the Studio's tabs where a 1600 x 900 main window
// puts them (logical pixels).
using served_run::At;
constexpr At kRailAi{42, 280}, kRailHub{42, 461}, kRailStudio{42, 531};
constexpr At kTabWire{567, 24}, kTabRun{661, 24}, kTabData{754, 24};
constexpr At kHubComposer{989, 846};
constexpr At kRailSettings{42, 799};
// In the Dashboards window (900 x 560): Risk Overview's row, then Share…
// at the foot of its preview. In the Teams & people window: quant's row.
constexpr At kBrowserRiskRow{83, 242}, kBrowserShare{764, 537};
constexpr At kTeamsQuantRow{68, 175};

using served_run::click;
using served_run::type_text;
using served_run::type_and_enter;

// The live hub's transcript item whose body starts with `text` (is `text`
// when `whole`), if any.
const hub::TranscriptItem* live_item(ui_shell::App& app, std::string_view text, bool whole = false) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  if (live == nullptr || !live->hub.model) return nullptr;
  for (const auto& [id, item] : live->hub.model->items)
    if (whole ? item.body == text : std::string_view(item.body).starts_with(text)) return &item;
  return nullptr;
}

// What the child's script waits for, and since when. A wait that lasts past
// `kWaitLimit` ends the child with a line naming it (and its standard error
// goes to the test's failure): a script never waits forever.
constexpr std::chrono::seconds kWaitLimit{90};

class ScriptWatch {
 public:
  static ScriptWatch& get() {
    static ScriptWatch w;
    return w;
  }
  // The wait now under way; the clock starts again only when it changes.
  void enter(std::string what) {
    std::lock_guard lock(mu_);
    if (what == waiting_) return;
    waiting_ = std::move(what);
    since_ = std::chrono::steady_clock::now();
  }
  // Watches on a thread of its own, so a run whose frames stopped is caught
  // as well as one whose condition never came true.
  void start() {
    enter("the sign-in and the service's three dashboards on the ring");
    std::thread([this] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        std::lock_guard lock(mu_);
        const auto waited = std::chrono::steady_clock::now() - since_;
        if (waited < kWaitLimit) continue;
        std::fprintf(stderr, "[test] gave up after %lld s waiting for %s\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(waited).count()),
                     waiting_.c_str());
        std::fflush(stderr);
        std::_Exit(3);
      }
    }).detach();
  }

 private:
  std::mutex mu_;
  std::string waiting_;
  std::chrono::steady_clock::time_point since_;
};

// A step whose wait is named for the watch: its quiet ticks, its condition,
// and (once its events are out) the next step's.
struct Wait {
  Step step;
  std::string what;  // what `step.ready` waits for; empty: only the quiet ticks
};

std::vector<Step> watched(std::vector<Wait> waits) {
  std::vector<Step> out;
  for (std::size_t i = 0; i < waits.size(); ++i) {
    Step s = std::move(waits[i].step);
    const std::string label = "step " + std::to_string(i + 1) + " (" +
                              (waits[i].what.empty() ? std::string("its quiet ticks") : waits[i].what) + ")";
    const std::string next = i + 1 < waits.size() ? "step " + std::to_string(i + 2) + "'s quiet ticks after step " +
                                                        std::to_string(i + 1) + "'s events"
                                                  : "the capture after the last step";
    auto ready = std::move(s.ready);
    s.ready = [label, ready = std::move(ready)](ui_shell::App& app) {
      ScriptWatch::get().enter(label);
      return !ready || ready(app);
    };
    auto events = std::move(s.events);
    s.events = [next, events = std::move(events)](ui_shell::App& app) {
      ScriptWatch::get().enter(next);
      return events ? events(app) : std::vector<ShellInputEvent>{};
    };
    out.push_back(std::move(s));
  }
  return out;
}

class LiveProgramRun : public served_run::ServedRun {
 protected:
  LiveProgramRun()
      : ServedRun("TAVRIN_LIVE_PROGRAM_DIR", "live-program", "TAVRIN_LIVE_PROGRAM_REST", "TAVRIN_LIVE_PROGRAM_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    // The parent serves the program's default worlds for the child.
    serve("tok-program-run");
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    // Every window the run reached asked only for what the service serves:
    // no answer was a 404 (a path or a tool no world answers).
    if (owner_ && backend_) {
      for (const fake_backend::FakeBackend::Answered& a : backend_->answered())
        EXPECT_NE(a.status, 404u) << a.method << " " << a.target << " was answered 404";
    }
    stop_serving();
    RunFolder::TearDown();
  }
  // The child's run: live against the parent's back-end, the script
  // starting once the service's three dashboards are on the ring.
  [[noreturn]] void run_live(std::vector<Wait> steps) {
    const std::string rest = rest_url(), chat = chat_url();
    // A live run logs from its first reply on, as the program does: the log
    // goes to the run's own folder.
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    static LogSetup log = setup_logging();
    ScriptWatch::get().start();
    run_client(dir_, "ring", watched(std::move(steps)), {},
               {{"TAVRIN_LIVE", "1"}, {"REST_URL", rest}, {"CHAT_URL", chat}}, 3);
  }
  void expect_picture(const char* golden) {
    program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture(golden));
  }
};

// The Hub by a click on its rail entry: general (the first channel) with
// its history; a click into the composer once the slide rests, then a
// message typed and entered lands after the history with the time the
// service stamped it with.
TEST_F(LiveProgramRun, TheHubShowsHistoryAndASentMessageInPlaceWithItsTime) {
  const auto history_shown = [](ui_shell::App& app) {
    return deck_rests_on_hub(app) && live_item(app, "Morning from Ana Lind") != nullptr;
  };
  const auto sent_shown = [](ui_shell::App& app) {
    // The service's copy: the one shown while it was sent carries its
    // sending line under the text.
    const hub::TranscriptItem* sent = live_item(app, "Desk is open", true);
    const hub::TranscriptItem* last = live_item(app, "Morning from Kenji Sato");
    if (sent == nullptr || last == nullptr) return false;
    std::fprintf(stderr, "[test] sent at %lld, after the history: %s\n", static_cast<long long>(sent->time_ms),
                 sent->time_ms > last->time_ms ? "yes" : "no");
    return true;
  };
  // A step's `ready` is what it waits for before its events.
  EXPECT_EXIT(run_live({{{[](ui_shell::App&) { return click(kRailHub); }, true}},
                        {{[](ui_shell::App&) { return click(kHubComposer); }, true, history_shown},
                         "the Hub slide at rest with general's history in the live hub"},
                        {{[](ui_shell::App&) { return type_and_enter("Desk is open"); }, true, composer_focused},
                         "the composer focused by the click"},
                        {{nullptr, true, sent_shown}, "the sent message in the live hub, after the history"}}),
              ::testing::ExitedWithCode(0), "\\[test\\] sent at 1785922200000, after the history: yes");
  if (owner_) {
    const std::vector<std::string> sent = {"Desk is open"};
    bool found = false;
    for (const fake_backend::Frame& f : backend_->frames())
      found = found || (f.type == "SendEventRequestDTO" && f.text.find("Desk is open") != std::string::npos);
    EXPECT_TRUE(found) << "the message never reached the service";
    expect_picture("live-program-hub.png");
  }
}

// The rail's AI entry opens the Vezevuru RA on the hub's assistant session;
// what is typed into its window and entered is answered by the session.
TEST_F(LiveProgramRun, TheAssistantAnswersWhatTheUserTyped) {
  const auto live_conversation = [](ui_shell::App& app) {
    AssistantHost* ra = assistant_host(app, 0);
    return ra != nullptr && ra->window().is_open() && ra->window().shown().code == 2 && app.assistants[0];
  };
  const auto into_assistant = [](ui_shell::App& app) { return app.assistants[0]->window_id; };
  const auto answered = [](ui_shell::App& app) {
    const hub::TranscriptItem* answer = live_item(app, "You asked: \u201chello there\u201d");
    if (answer == nullptr) return false;
    std::fprintf(stderr, "[test] the assistant answered: %s\n", answer->body.c_str());
    return true;
  };
  Step type{[](ui_shell::App&) { return type_and_enter("hello there"); }, true, live_conversation};
  type.target = into_assistant;
  EXPECT_EXIT(run_live({{{[](ui_shell::App&) { return click(kRailAi); }, true}},
                        {std::move(type), "the assistant's window on its live conversation"},
                        {{nullptr, true, answered}, "the assistant's answer in the live hub"}}),
              ::testing::ExitedWithCode(0), "\\[test\\] the assistant answered: You asked: ");
}

// The Studio by its rail entry opens on Define: the built-in catalogue as
// the service's library.
TEST_F(LiveProgramRun, TheStudiosDefineSectionShowsTheServicesLibrary) {
  EXPECT_EXIT(run_live({{{[](ui_shell::App&) { return click(kRailStudio); }, true, {}, 90}},
                        {{nullptr, true, deck_rests_on_studio}, "the Studio slide at rest"}}),
              ::testing::ExitedWithCode(0), "");
  if (owner_) expect_picture("live-program-studio-define.png");
}

// Each of the other sections by its tab: the wire's schedules, the agents,
// the data store.
struct SectionCase {
  const char* name;
  At tab;
  const char* golden;
  // What the picture waits for besides the section's quiet ticks (none:
  // only those).
  bool (*shown)(ui_shell::App&) = nullptr;
};

// The Data section is current with the service's answers in: the
// catalogue (its schemas in the rail), the schema's description (the rows
// are labelled by their keys, "#1" until it lands) and the first page, with
// nothing asked for or prepared still on its way. On a loaded machine the
// answers came after the quiet ticks, and the picture showed them missing.
bool data_catalogue_shown(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->deck) return false;
  auto* body = dynamic_cast<studio::Studio*>(root->deck->deck().slide(root->deck->studio()));
  if (body == nullptr || body->section() != studio::StudioSection::Data || body->data() == nullptr) return false;
  // Busy: something asked for or being prepared is still on its way.
  data_slot::DataSlot& slot = *body->data()->slot();
  if (slot.busy()) return false;
  auto feed = slot.feed()->borrow();
  const agentdata_pane::DataAdapter& a = feed->adapter;
  return a.catalogue().has_value() && !a.catalogue_loading() && a.described().contains("timelog") &&
         feed->in_flight.empty();
}

class LiveProgramSection : public LiveProgramRun, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(LiveProgramSection, TheStudiosSectionShowsTheServicesContent) {
  const At tab = GetParam().tab;
  // The tab is clicked once the deck's move to the Studio is over.
  EXPECT_EXIT(run_live({{{[](ui_shell::App&) { return click(kRailStudio); }, true, {}, 90}},
                        {{[tab](ui_shell::App&) { return click(tab); }, true, deck_rests_on_studio, 240},
                         "the Studio slide at rest"},
                        {{nullptr, true, GetParam().shown, 120}, GetParam().shown ? "the section's content" : ""}}),
              ::testing::ExitedWithCode(0), "");
  if (owner_) expect_picture(GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(Sections, LiveProgramSection,
                         ::testing::Values(SectionCase{"Wire", kTabWire, "live-program-studio-wire.png"},
                                           SectionCase{"Run", kTabRun, "live-program-studio-run.png"},
                                           SectionCase{"Data", kTabData, "live-program-studio-data.png",
                                                       data_catalogue_shown}),
                         [](const ::testing::TestParamInfo<SectionCase>& info) { return info.param.name; });

// ---- Teams & people, Share…

// A text a person's row shows as a name: not empty and not an e-mail.
bool reads_as_name(std::string_view text) { return !text.empty() && text.find('@') == std::string_view::npos; }

// The open Teams & people window's body, once its window is shown.
teams_window::TeamsWindow* shown_teams(ui_shell::App& app) {
  TeamsHost* host = teams_host(app);
  if (host == nullptr || !app.teams || !app.teams->visible) return nullptr;
  return host->window().is_open() ? &host->window() : nullptr;
}

// The X window titled `title` on this display; empty when there is none.
std::string x_window(const std::string& title) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return {};
  const user_run::ToolRun found = user_run::run_tool(display, {"xdotool", "search", "--name", "^" + title + "$"});
  std::istringstream ids(found.out);
  std::string id;
  ids >> id;
  return id;
}

// Raises the window titled `title` over the others: with no window manager
// the stacking is the order of the maps and raises, and the main window
// may lie over it. The window draws what came to light on its next frames.
bool raise_window(const std::string& title) {
  const std::string id = x_window(title);
  return !id.empty() && user_run::run_tool(std::getenv("DISPLAY"), {"xdotool", "windowraise", id}).code == 0;
}

// Settings on the rail, "Teams & people…" in the settings dialog, quant in
// the window's list: the service's three teams, and quant's members by their
// names (not their e-mails), each once, each with the photo the service's
// directory holds.
TEST_F(LiveProgramRun, TeamsAndPeopleShowsTheServicesTeamsAndMembersByName) {
  // The window is its own X window: xdotool finds and raises it.
  if (!user_run::have_tool("xdotool")) GTEST_SKIP() << "needs xdotool (scripts/setup.sh installs it)";
  const auto settings_open = [](ui_shell::App& app) {
    ClientRoot* root = client_root(app.roots[0]);
    return root != nullptr && root->modal.settings.open && root->modal.settings.teams_button.rect.width > 0;
  };
  const auto click_teams_button = [](ui_shell::App& app) {
    const ui_paint::Rect r = client_root(app.roots[0])->modal.settings.teams_button.rect;
    return click({r.x + r.width / 2, r.y + r.height / 2});
  };
  const auto teams_listed = [](ui_shell::App& app) {
    teams_window::TeamsWindow* w = shown_teams(app);
    return w != nullptr && w->pane().list_rows().size() >= 3;
  };
  const auto into_teams = [](ui_shell::App& app) { return app.teams->window_id; };
  const fs::path picture = dir_ / "teams.png";
  const auto members_shown = [picture](ui_shell::App& app) {
    teams_window::TeamsWindow* w = shown_teams(app);
    if (w == nullptr || w->pane().page_rows().empty()) return false;
    std::vector<std::string> names;
    bool named = true, photos = true;
    for (const access_pane::TeamPageRow& row : w->pane().page_rows()) {
      if (row.team) continue;
      names.push_back(row.name);
      named = named && reads_as_name(row.name) && row.second.find('@') != std::string::npos;
      photos = photos && row.has_image;
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    const bool once = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    std::string teams;
    for (const access_pane::TeamListRow& row : w->pane().list_rows()) teams += (teams.empty() ? "" : ", ") + row.first;
    std::string members;
    for (const std::string& n : names) members += (members.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "[test] teams: %s; quant's members: %s (named %s, each once %s, with photos %s)\n",
                 teams.c_str(), members.c_str(), named ? "yes" : "no", once ? "yes" : "no", photos ? "yes" : "no");
    if (!raise_window("Teams & people")) std::fprintf(stderr, "[test] the Teams & people window was not raised\n");
    return true;
  };
  // The window's picture once the screen shows it as its golden has it: a
  // frame drawn while its glyphs were still on their way shows the boxes
  // without their texts, and two reads in a row may both be of it.
  auto shot = std::make_shared<window_shot::SteadyShot>();
  const auto keep_teams = [picture, shot](ui_shell::App&) {
    return shot->take("Teams & people", picture, ui_paint_testing::docs_picture("live-program-teams.png"));
  };
  Step quant{[](ui_shell::App&) { return click(kTeamsQuantRow); }, true, teams_listed, 60};
  quant.target = into_teams;
  EXPECT_EXIT(
      run_live({{{[](ui_shell::App&) { return click(kRailSettings); }, true}},
                {{click_teams_button, true, settings_open, 30}, "the settings dialog open"},
                {std::move(quant), "the Teams & people window showing the service's teams"},
                {{nullptr, true, members_shown, 90}, "quant's members in the window"},
                {{nullptr, true, keep_teams, 60}, "the Teams & people window drawn whole"}}),
      ::testing::ExitedWithCode(0),
      "\\[test\\] teams: Admins, quant, research; quant's members: L\u00e9a Moreau, Nadia Haddad, Piet de Vries "
      "\\(named yes, each once yes, with photos yes\\)");
  if (owner_)
    program_run::expect_capture(picture.string(), ui_paint_testing::docs_picture("live-program-teams.png"), 900, 620);
}

// B in the main window opens the Dashboards window; Risk Overview's row and
// Share… there open the main window's Share dialog with the service's
// holders; "a" typed into its search lists the service's people and teams.
TEST_F(LiveProgramRun, ShareShowsTheServicesHoldersAndPeople) {
  const auto browser_shown = [](ui_shell::App& app) {
    return app.browser && app.browser->visible;
  };
  const auto into_browser = [](ui_shell::App& app) { return app.browser->window_id; };
  const auto share = [](ui_shell::App& app) -> access_pane::ShareDialog* {
    ClientRoot* root = client_root(app.roots[0]);
    access_pane::ShareDialog* d = root != nullptr ? root->modal.share_dialog() : nullptr;
    return d != nullptr && d->is_open() ? d : nullptr;
  };
  const auto holders_shown = [share](ui_shell::App& app) {
    access_pane::ShareDialog* d = share(app);
    return d != nullptr && d->rows().size() >= 2;
  };
  // The search field, under the dialog's title.
  const auto click_search = [share](ui_shell::App& app) {
    const ui_paint::Rect f = share(app)->frame_rect();
    return click({f.x + f.width / 2, f.y + 59});
  };
  const auto people_listed = [share](ui_shell::App& app) {
    access_pane::ShareDialog* d = share(app);
    if (d == nullptr || d->candidate_rows().size() < 4) return false;
    std::string holders, people;
    bool named = true;
    for (const access_pane::GrantRow& r : d->rows()) {
      holders += (holders.empty() ? "" : ", ") + r.name;
      named = named && reads_as_name(r.name);
    }
    for (const access_pane::CandidateRow& r : d->candidate_rows()) {
      people += (people.empty() ? "" : ", ") + r.name;
      named = named && reads_as_name(r.name);
    }
    std::fprintf(stderr, "[test] %s: holders %s; typed \"%s\": %s (named %s)\n", d->title().c_str(), holders.c_str(),
                 d->query_text().c_str(), people.c_str(), named ? "yes" : "no");
    return true;
  };
  Step row{[](ui_shell::App&) { return click(kBrowserRiskRow); }, true, browser_shown, 120};
  row.target = into_browser;
  Step share_button{[](ui_shell::App&) { return click(kBrowserShare); }, true, {}, 60};
  share_button.target = into_browser;
  EXPECT_EXIT(run_live({{{[](ui_shell::App&) { return std::vector<ShellInputEvent>{key("b", true), key("b", false)}; },
                          true}},
                        {std::move(row), "the Dashboards window shown"},
                        {std::move(share_button)},
                        {{click_search, true, holders_shown}, "the Share dialog with the service's holders"},
                        {{[](ui_shell::App&) { return type_text("a"); }, true}},
                        {{nullptr, true, people_listed}, "the service's people listed under the search"}}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] Share Risk Overview: holders Ana Lind, Admins; typed \"a\": quant, research, Kenji Sato, "
              "L\u00e9a Moreau, Nadia Haddad, Piet de Vries \\(named yes\\)");
  // The search field's caret blinks on the wall clock: painted over in both.
  if (owner_) {
    constexpr program_run::UnsteadyArea kCaret{568, 119, 16, 32};
    program_run::expect_steady_capture((dir_ / "ring@1.00.png").string(),
                                       ui_paint_testing::docs_picture("live-program-share.png"), 1600, 900,
                                       std::span(&kCaret, 1));
  }
}

// Where the main window shows the Hub's rail row of the live channel
// `key`, and the live channel's rail id; none before the live model lists it.
std::optional<std::pair<At, std::uint64_t>> live_channel_row(ui_shell::App& app, std::string_view key) {
  hub_slot::HubWindow* window = hub_window(app);
  const document_host::Deck* deck = main_deck(app);
  if (window == nullptr || deck == nullptr) return std::nullopt;
  std::optional<std::uint64_t> id;
  {
    auto shell = client(app, "test").hub_shell->hold();
    hub_slot::LiveArm* live = shell->live();
    if (live != nullptr && live->hub.model) id = live->hub.model->channel_ids.lookup(key);
  }
  if (!id) return std::nullopt;
  // The rail's rows top to bottom, each asked what it is; the pane lays
  // out in the slide's coordinates, which the deck places.
  hub::Rail& rail = window->slot().pane().rail();
  const ui_paint::Rect r = rail.rect();
  for (float y = r.y + 1; y < r.bottom(); y += 2)
    if (const std::optional<hub::RailEntryHit> hit = rail.entry_at(r.x + r.width / 2, y); hit && hit->id == *id)
      return std::pair{At{deck->rect().x + r.x + r.width / 2, deck->rect().y + y + 6}, *id};
  return std::nullopt;
}

// A right button's press and release at `at`.
std::vector<ShellInputEvent> right_click(At at) {
  std::vector<ShellInputEvent> out = click(at);
  for (ShellInputEvent& e : out) e.button = window_loop::button::kRight;
  return out;
}

// The Hub by its rail entry; general's row right-clicked once the slide
// rests on the live hub; "Who has access…" in the row's menu: the Share
// dialog opens on #general with the service's holders.
TEST_F(LiveProgramRun, WhoHasAccessOnAChannelShowsTheServicesHolders) {
  const auto general_shown = [](ui_shell::App& app) {
    return deck_rests_on_hub(app) && live_item(app, "Morning from Ana Lind") != nullptr &&
           live_channel_row(app, "ch-general").has_value();
  };
  const auto menu_open = [](ui_shell::App& app) {
    hub_slot::HubWindow* w = hub_window(app);
    return w != nullptr && w->slot().pane().rail_popups().context_menu_open();
  };
  // The menu's "Who has access…", where the pane draws it in the window.
  const auto click_access = [](ui_shell::App& app) {
    hub::HubPane& pane = hub_window(app)->slot().pane();
    const hub::RailPopups& popups = pane.rail_popups();
    const ui_core::Menu& menu = popups.context_menu();
    const ui_paint::Rect deck = main_deck(app)->rect();
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      if (menu.items[i].label != "Who has access\u2026") continue;
      const ui_paint::Rect r = menu.item_rect(i, popups.context_metrics(), pane.rect());
      return click({deck.x + r.x + r.width / 2, deck.y + r.y + r.height / 2});
    }
    std::fprintf(stderr, "[test] the channel's menu has no \"Who has access\u2026\"\n");
    return std::vector<ShellInputEvent>{};
  };
  const auto holders_shown = [](ui_shell::App& app) {
    ClientRoot* root = client_root(app.roots[0]);
    access_pane::ShareDialog* d = root != nullptr ? root->modal.share_dialog() : nullptr;
    if (d == nullptr || !d->is_open() || d->rows().size() < 3) return false;
    std::string holders;
    bool named = true;
    for (const access_pane::GrantRow& r : d->rows()) {
      holders += (holders.empty() ? "" : ", ") + r.name;
      named = named && reads_as_name(r.name);
    }
    std::fprintf(stderr, "[test] %s: holders %s (named %s)\n", d->title().c_str(), holders.c_str(), named ? "yes" : "no");
    return true;
  };
  EXPECT_EXIT(
      run_live({{{[](ui_shell::App&) { return click(kRailHub); }, true}},
                {{[](ui_shell::App& app) { return right_click(live_channel_row(app, "ch-general")->first); }, true,
                  general_shown},
                 "the Hub slide at rest on the live hub, general on its rail"},
                {{click_access, true, menu_open, 30}, "general's menu open"},
                {{nullptr, true, holders_shown}, "the Share dialog on #general with the service's holders"}}),
      ::testing::ExitedWithCode(0), "\\[test\\] Share #general: holders [^\n]*Ana Lind[^\n]* \\(named yes\\)\n");
  if (owner_) expect_picture("live-program-channel-access.png");
}

}  // namespace
}  // namespace tavrin_client
