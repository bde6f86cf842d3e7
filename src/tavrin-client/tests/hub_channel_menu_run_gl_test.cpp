// The real client in mock mode, driven as a user drives it: the Hub from
// the rail (it opens on a direct message), the three dots of its channel
// list, "Add Channel" in their menu, a name typed into the dialog and
// Enter, its "Who can see this?" answered. The new channel is a channel like
// the others, filed in the channels' own folder (not beside the direct
// message that was selected), and it is what the Hub now shows: selected in
// the channel list, titled in the header (golden docs/hub-new-channel.png).
// Answered "Everyone in the organisation", the new channel is open to the
// organisation at the access service at once. A channel dragged by the
// pointer over a closed folder's row and let go there is not filed in it.
// In a small window, a channel lifted in the channel list and held while
// the wheel scrolls the list has its gap follow the rows that scrolled
// under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deck_slides.hpp"
#include "hub-slot/drain.hpp"
#include "hub/model.hpp"
#include "hub/pane.hpp"
#include "hub/rail.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "access-mock/mock_access.hpp"
#include "access-pane/access_picker.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/team_host.hpp"
#include "team-slot/feed.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_channel_menu_run {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;

constexpr const char* kName = "Desk notes";

// A point of the Hub slide's pane where the main window shows it.
At on_screen(ui_shell::App& app, float x, float y) {
  const ui_paint::Rect d = main_deck(app)->rect();
  return {d.x + x, d.y + y};
}

hub::HubPane& pane_of(ui_shell::App& app) { return hub_window(app)->slot().pane(); }

// The hand over the channel list's header (which shows its three dots),
// then a click on the dots.
std::vector<ShellInputEvent> click_more_button(ui_shell::App& app) {
  const ui_paint::Rect b = pane_of(app).more_button_rect();
  const At at = on_screen(app, b.x + b.width / 2, b.y + b.height / 2);
  std::vector<ShellInputEvent> out{pointer(ShellInputEvent::Kind::PointerMoved, at.x - 30, at.y)};
  for (const ShellInputEvent& e : click(at)) out.push_back(e);
  return out;
}

bool more_menu_open(ui_shell::App& app) {
  return deck_rests_on_hub(app) && pane_of(app).rail_popups().more_menu_open();
}

// A click on the menu's row labelled `label`, where the menu draws it.
std::vector<ShellInputEvent> click_menu_row(ui_shell::App& app, const std::string& label) {
  hub::HubPane& pane = pane_of(app);
  const hub::RailPopups& popups = pane.rail_popups();
  const auto& items = popups.more_items();
  const ui_paint::Rect m = popups.more_menu_rect(pane.more_button_rect(), pane.rect());
  const float row = (m.height - 10) / float(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].first.text != label) continue;
    const At at = on_screen(app, m.x + 20, m.y + 5 + (float(i) + 0.5f) * row);
    std::vector<ShellInputEvent> out{pointer(ShellInputEvent::Kind::PointerMoved, at.x, at.y)};
    for (const ShellInputEvent& e : click(at)) out.push_back(e);
    return out;
  }
  std::fprintf(stderr, "[test] no row \"%s\" in the menu\n", label.c_str());
  return {};
}

bool name_dialog_open(ui_shell::App& app) { return pane_of(app).rail_popups().name_dialog_open(); }

// Once the hosting holds the new channel: which kind it is, the folder the
// channel list files it in, and whether the Hub shows it (selected, shown,
// its name in the header).
bool say_created(ui_shell::App& app) {
  hub_slot::HubWindow* window = hub_window(app);
  if (window == nullptr) return false;
  hub_slot::MockFixtures& f = window->slot().fixtures();
  const hub::Conversation* made = nullptr;
  for (const hub::Conversation& c : f.channels)
    if (c.name == kName) made = &c;
  if (made == nullptr) return false;
  const hub::HubPane& pane = window->slot().pane();
  const hub::RailEntry entry = hub::model::rail_entry(*made, f.people, f.user(), f.state, 0);
  const bool selected = pane.selected_channel() == made->id && pane.shown_transcript() == made->id;
  const std::string title = pane.header().title_text.value_or("");
  std::fprintf(stderr, "[test] '%s' made as kind %u, filed under '%s', selected %s, the header reads '%s'\n", kName,
               unsigned(made->kind), entry.path.c_str(), selected ? "yes" : "no", title.c_str());
  return true;
}

bool modal_active(ui_shell::App& app) { return main_dashboards(app)->viewer().modal_active(); }

// The new channel's "Who can see this?" is up (answered with Escape, "Just
// me", as a user who keeps it to themselves does).
bool asked_who_can_see(ui_shell::App& app) { return modal_active(app); }

class HubChannelMenuRun : public RunFolder {
 protected:
  HubChannelMenuRun() : RunFolder("TAVRIN_HUB_CHANNEL_MENU_DIR", "hub-channel-menu") {}
};

TEST_F(HubChannelMenuRun, AddChannelFilesTheNewChannelAsAChannelAndShowsIt) {
  const auto on_direct_message = [](ui_shell::App& app) {
    return deck_rests_on_hub(app) && pane_of(app).selected_channel() == 202u;
  };
  EXPECT_EXIT(run_client_within(
                  120, dir_, "ring",
                  {{[](ui_shell::App& app) { return served_run::click_rail(app, "Hub"); }, true},
                   {click_more_button, true, on_direct_message},
                   {[](ui_shell::App& app) { return click_menu_row(app, "Add Channel"); }, true, more_menu_open, 20},
                   {[](ui_shell::App&) { return served_run::type_and_enter(kName); }, true, name_dialog_open, 20},
                   {[](ui_shell::App&) { return named_key(window_loop::key::kEscape); }, true, asked_who_can_see},
                   {nullptr, true, [](ui_shell::App& app) { return !modal_active(app) && say_created(app); }}}),
              ::testing::ExitedWithCode(0),
              "\\[hub\\] mock: created channel 'Desk notes' as #402\n"
              "(.|\n)*\\[test\\] 'Desk notes' made as kind 0, filed under 'Channels', selected yes, the header "
              "reads '#  Desk notes'");
  if (owner_)
    program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture("hub-new-channel.png"));
}

// A click on the open picker's option `index` (2: "Everyone in the
// organisation"), once the picker shows its options.
bool picker_laid_out(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  const access_pane::GeneralAccessPicker* picker = root ? root->modal.picker() : nullptr;
  return picker != nullptr && root->modal.picker_visible() && picker->options().size() == 3 &&
         picker->options()[2].rect.width > 0 && picker->frame.fade >= 1;
}
std::vector<ShellInputEvent> click_option(ui_shell::App& app, std::size_t index) {
  const ui_paint::Rect r = client_root(app.roots[0])->modal.picker()->options().at(index).rect;
  std::vector<ShellInputEvent> out{pointer(ShellInputEvent::Kind::PointerMoved, r.x + r.width / 2, r.y + r.height / 2)};
  for (const ShellInputEvent& e : click({r.x + r.width / 2, r.y + r.height / 2})) out.push_back(e);
  return out;
}

// What the access service holds of the new channel: its general access.
bool say_access(ui_shell::App& app) {
  const std::shared_ptr<TeamHost>& teams = client(app, "test").teams;
  access_mock::MockAccess* mock = teams ? teams->feed->mock() : nullptr;
  if (mock == nullptr) return false;
  const access_mock::ResourceAccess* made = mock->resource(access_core::ResourceRef::channel(kName));
  if (made == nullptr) return false;
  std::fprintf(stderr, "[test] the access service holds '%s' open to the organisation: %s\n", kName,
               made->level == access_core::kOrganisation ? "yes" : "no");
  return true;
}

// "Everyone in the organisation" for a new channel in mock mode: the mock
// hub hands over the channel's share key with the channel, so the answer
// reaches the access service at once (it used to wait 30 s for a key that
// never came, and the channel stayed private).
TEST_F(HubChannelMenuRun, EveryoneInTheOrganisationOpensTheNewChannelToTheOrganisation) {
  const auto on_direct_message = [](ui_shell::App& app) {
    return deck_rests_on_hub(app) && pane_of(app).selected_channel() == 202u;
  };
  EXPECT_EXIT(run_client_within(
                  90, dir_, "ring",
                  {{[](ui_shell::App& app) { return served_run::click_rail(app, "Hub"); }, true},
                   {click_more_button, true, on_direct_message},
                   {[](ui_shell::App& app) { return click_menu_row(app, "Add Channel"); }, true, more_menu_open, 20},
                   {[](ui_shell::App&) { return served_run::type_and_enter(kName); }, true, name_dialog_open, 20},
                   {[](ui_shell::App& app) { return click_option(app, 2); }, true, picker_laid_out, 20},
                   {nullptr, true, [](ui_shell::App& app) { return !modal_active(app) && say_access(app); }, 20},
                   end_run()}),
              ::testing::ExitedWithCode(0),
              "\\[access\\] #Desk notes: born SetGeneralAccess \\{ resource: Channel\\(\"Desk notes\"\\), level: 1 "
              "\\}\n(.|\n)*\\[test\\] the access service holds 'Desk notes' open to the organisation: yes");
}


// A click where the header draws the shown conversation's title (over the
// transcript column), which shows and hides the channel list.
std::vector<ShellInputEvent> click_header_title(ui_shell::App& app) {
  hub::HubPane& pane = pane_of(app);
  const ui_paint::Rect column = pane.members_split().first_rect();
  const ui_paint::Rect strip{column.x, column.y, column.width, std::min(pane.look().header_height, column.height)};
  const std::optional<ui_paint::Rect> title = pane.header().title_rect(strip, pane.rail_visible());
  if (!title) {
    ADD_FAILURE() << "the header shows no title";
    return {};
  }
  const At at = on_screen(app, title->x + title->width / 2, title->y + title->height / 2);
  std::vector<ShellInputEvent> out{pointer(ShellInputEvent::Kind::PointerMoved, at.x, at.y)};
  for (const ShellInputEvent& e : click(at)) out.push_back(e);
  return out;
}

bool rail_hidden(ui_shell::App& app) {
  const hub::HubPane& pane = pane_of(app);
  if (pane.rail_open() || pane.rail_visible() || pane.rail_split().blend < 1) return false;
  std::fprintf(stderr, "[test] the channel list is hidden\n");
  return true;
}

bool rail_shown(ui_shell::App& app) {
  const hub::HubPane& pane = pane_of(app);
  if (!pane.rail_open() || !pane.rail_visible() || pane.rail_split().blend > 0) return false;
  std::fprintf(stderr, "[test] the channel list is shown again, %.0f px wide\n", pane.rail_rect()->width);
  return true;
}

// "Hide channels" in the channel list's menu takes the list away, and a
// click on the conversation's title in the header brings it back.
TEST_F(HubChannelMenuRun, HideChannelsHidesTheListAndTheHeaderTitleBringsItBack) {
  const auto on_direct_message = [](ui_shell::App& app) {
    return deck_rests_on_hub(app) && pane_of(app).selected_channel() == 202u && pane_of(app).rail_visible();
  };
  EXPECT_EXIT(run_client_within(
                  90, dir_, "ring",
                  {{[](ui_shell::App& app) { return served_run::click_rail(app, "Hub"); }, true},
                   {click_more_button, true, on_direct_message},
                   {[](ui_shell::App& app) { return click_menu_row(app, "Hide channels"); }, true, more_menu_open, 20},
                   {click_header_title, true, rail_hidden, 20},
                   {nullptr, true, rail_shown, 20},
                   end_run()}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] the channel list is hidden\n(.|\n)*\\[test\\] the channel list is shown again, [1-9][0-9]+ "
              "px wide");
}

constexpr const char* kSection = "Desk";

// The channel list's folders (their whole paths), said on standard error.
bool say_folders(ui_shell::App& app, bool want_section) {
  hub_slot::HubWindow* window = hub_window(app);
  if (window == nullptr) return false;
  const bool stored = window->slot().fixtures().state.folders.contains(kSection);
  bool listed = false;
  std::string shown;
  for (const auto& [path, label] : pane_of(app).rail().folder_list()) {
    shown += (shown.empty() ? "" : ", ") + path;
    listed = listed || path == kSection;
  }
  if (stored != want_section || listed != want_section) return false;
  std::fprintf(stderr, "[test] the channel list's folders: %s\n", shown.c_str());
  return true;
}

// "Add Section" in the channel list's menu, a name typed and Enter: the
// list shows the new, empty folder; its "Remove '…'" in the same menu
// takes it away again.
TEST_F(HubChannelMenuRun, AddSectionListsTheNewFolderAndItsRemoveItemTakesItAway) {
  const auto on_direct_message = [](ui_shell::App& app) {
    return deck_rests_on_hub(app) && pane_of(app).selected_channel() == 202u;
  };
  EXPECT_EXIT(
      run_client_within(
          90, dir_, "ring",
          {{[](ui_shell::App& app) { return served_run::click_rail(app, "Hub"); }, true},
           {click_more_button, true, on_direct_message},
           {[](ui_shell::App& app) { return click_menu_row(app, "Add Section"); }, true, more_menu_open, 20},
           {[](ui_shell::App&) { return served_run::type_and_enter(kSection); }, true, name_dialog_open, 20},
           {click_more_button, true, [](ui_shell::App& app) { return say_folders(app, true); }, 20},
           {[](ui_shell::App& app) { return click_menu_row(app, "Remove 'Desk'"); }, true, more_menu_open, 20},
           {nullptr, true, [](ui_shell::App& app) { return say_folders(app, false); }, 20},
           end_run()}),
      ::testing::ExitedWithCode(0),
      "\\[test\\] the channel list's folders: [^\n]*Desk(.|\n)*\\[test\\] the channel list's folders: [^\n]*Trading "
      "Ops");
}

constexpr const char* kDoomed = "careers";

// The rail row of the channel named `kDoomed`, in the pane's space.
std::optional<std::pair<float, float>> doomed_row(ui_shell::App& app) {
  hub::HubPane& pane = pane_of(app);
  const ui_paint::Rect r = pane.rail().rect();
  for (float y = r.y; y < r.y + r.height; y += 2) {
    const auto hit = pane.item_link_at(r.x + r.width / 2, y);
    if (hit && std::get<0>(*hit) == kDoomed) return std::pair{r.x + r.width / 2, y};
  }
  return std::nullopt;
}

std::vector<ShellInputEvent> right_click_doomed(ui_shell::App& app) {
  const auto at = doomed_row(app);
  if (!at) {
    ADD_FAILURE() << "the channel list shows no " << kDoomed;
    return {};
  }
  const At p = on_screen(app, at->first, at->second);
  ShellInputEvent down = pointer(ShellInputEvent::Kind::PointerDown, p.x, p.y);
  down.button = window_loop::button::kRight;
  ShellInputEvent up = pointer(ShellInputEvent::Kind::PointerUp, p.x, p.y);
  up.button = window_loop::button::kRight;
  return {pointer(ShellInputEvent::Kind::PointerMoved, p.x, p.y), down, up};
}

// A click on the open context menu's item labelled `label`.
std::vector<ShellInputEvent> click_context_item(ui_shell::App& app, const std::string& label) {
  hub::HubPane& pane = pane_of(app);
  const hub::RailPopups& popups = pane.rail_popups();
  const auto& items = popups.context_menu().items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].label != label) continue;
    const ui_paint::Rect r = popups.context_menu().item_rect(i, popups.context_metrics(), pane.rect());
    const At at = on_screen(app, r.x + r.width / 2, r.y + r.height / 2);
    std::vector<ShellInputEvent> out{pointer(ShellInputEvent::Kind::PointerMoved, at.x, at.y)};
    for (const ShellInputEvent& e : click(at)) out.push_back(e);
    return out;
  }
  ADD_FAILURE() << "the channel's menu has no " << label;
  return {};
}

bool confirmation_titled(ui_shell::App& app) {
  const ui_core::Prompt& prompt = pane_of(app).rail_popups().confirmation();
  if (!prompt.open || !prompt.spec) return false;
  std::fprintf(stderr, "[test] the confirmation asks \"%s\"\n", prompt.spec->title.c_str());
  return true;
}

// A click on the confirmation's button labelled `label`, where it draws it.
std::vector<ShellInputEvent> click_confirmation_button(ui_shell::App& app, std::string_view label) {
  hub::HubPane& pane = pane_of(app);
  const ui_core::Prompt& prompt = pane.rail_popups().confirmation();
  const ui_core::PromptLayout layout = prompt.layout(pane.rect());
  for (std::size_t i = 0; i < prompt.spec->buttons.size() && i < layout.buttons.size(); ++i) {
    if (prompt.spec->buttons[i].label != label) continue;
    const ui_paint::Rect r = layout.buttons[i];
    const At at = on_screen(app, r.x + r.width / 2, r.y + r.height / 2);
    std::vector<ShellInputEvent> out{pointer(ShellInputEvent::Kind::PointerMoved, at.x, at.y)};
    for (const ShellInputEvent& e : click(at)) out.push_back(e);
    return out;
  }
  ADD_FAILURE() << "the confirmation has no button " << label;
  return {};
}

bool doomed_gone(ui_shell::App& app) {
  hub_slot::HubWindow* window = hub_window(app);
  if (window == nullptr || pane_of(app).rail_popups().any_open()) return false;
  for (const hub::Conversation& c : window->slot().fixtures().channels)
    if (c.name == kDoomed) return false;
  std::fprintf(stderr, "[test] the channel list shows '%s': %s\n", kDoomed, doomed_row(app) ? "yes" : "no");
  return true;
}

// "Delete Channel" in a channel's right-click menu asks first; "Delete"
// in that confirmation removes the channel from the list.
TEST_F(HubChannelMenuRun, DeleteChannelAsksAndItsDeleteRemovesTheChannel) {
  const auto on_hub = [](ui_shell::App& app) { return deck_rests_on_hub(app) && doomed_row(app).has_value(); };
  EXPECT_EXIT(run_client_within(
                  90, dir_, "ring",
                  {{[](ui_shell::App& app) { return served_run::click_rail(app, "Hub"); }, true},
                   {right_click_doomed, true, on_hub},
                   {[](ui_shell::App& app) { return click_context_item(app, "Delete Channel"); }, true,
                    [](ui_shell::App& app) { return pane_of(app).rail_popups().context_menu_open(); }, 20},
                   {[](ui_shell::App& app) { return click_confirmation_button(app, "Delete"); }, true,
                    confirmation_titled, 30},
                   {nullptr, true, doomed_gone, 20},
                   end_run()}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] the confirmation asks \"Delete 'careers'\\?\"\n(.|\n)*\\[hub\\] mock: deleted channel "
              "#105\n(.|\n)*\\[test\\] the channel list shows 'careers': no");
}

// The rail's folder "Trading Ops/Equity" and the channel desk-commentary
// (in "Trading Ops/Fixed Income/Commentary", below that folder in the list).
constexpr const char* kClosedFolder = "Trading Ops/Equity";
constexpr std::uint64_t kDragged = 101;

std::string dragged_key() {
  return hub::rail::path_key("Trading Ops/Fixed Income/Commentary") + '\x1f' + hub::rail::entry_label(kDragged);
}

// The middle of the rail row `key`, where the main window shows it.
std::optional<At> rail_row_middle(ui_shell::App& app, const std::string& key) {
  const std::optional<ui_paint::Rect> r = pane_of(app).rail().table.row_rect(key);
  if (!r) return std::nullopt;
  return on_screen(app, r->x + r->width / 2, r->y + r->height / 2);
}

// The rail at rest: no drag, no row on its way.
bool rail_at_rest(ui_shell::App& app) {
  const table::Table& t = pane_of(app).rail().table;
  return !t.row_drag && t.row_offsets.empty() && t.sweeps.empty() && t.ghosts.empty();
}

bool folder_closed(ui_shell::App& app) {
  return deck_rests_on_hub(app) && rail_at_rest(app) &&
         !pane_of(app).rail().table.view.is_expanded(hub::rail::path_key(kClosedFolder));
}

// desk-commentary pressed at its row's middle, lifted, held with its middle
// over the middle of the closed folder's row, and let go there.
std::vector<ShellInputEvent> drag_over_closed_folder(ui_shell::App& app) {
  const std::optional<At> from = rail_row_middle(app, dragged_key());
  const std::optional<At> onto = rail_row_middle(app, hub::rail::path_key(kClosedFolder));
  if (!from || !onto) {
    ADD_FAILURE() << "the channel list shows no desk-commentary or no " << kClosedFolder;
    return {};
  }
  using K = ShellInputEvent::Kind;
  return {pointer(K::PointerMoved, from->x, from->y), pointer(K::PointerDown, from->x, from->y),
          pointer(K::PointerMoved, from->x, from->y - 6), pointer(K::PointerMoved, onto->x, onto->y),
          pointer(K::PointerUp, onto->x, onto->y)};
}

// The folder the channel list now files desk-commentary in.
bool say_dragged_folder(ui_shell::App& app) {
  if (!rail_at_rest(app)) return false;
  const hub::RailTree* t = pane_of(app).rail().tree();
  if (t == nullptr) return false;
  for (table::NodeId n = 1; n < t->node_count(); ++n) {
    if (t->is_group(n) || t->row(n).id != kDragged) continue;
    const std::string folder = hub::rail::key_path(t->node_key(t->parent(n)));
    std::fprintf(stderr, "[test] desk-commentary after the drop over the closed folder: in '%s', in the closed "
                 "folder: %s\n", folder.c_str(), folder == kClosedFolder ? "yes" : "no");
    return true;
  }
  return false;
}

// A channel dragged over the middle of a closed folder's row passes the
// folder: let go there it is not filed in the closed folder.
TEST_F(HubChannelMenuRun, AChannelLetGoOverAClosedFolderIsNotFiledInIt) {
  EXPECT_EXIT(run_client_within(
                  90, dir_, "ring",
                  {{[](ui_shell::App& app) { return served_run::click_rail(app, "Hub"); }, true},
                   {[](ui_shell::App& app) {
                      const std::optional<At> at = rail_row_middle(app, hub::rail::path_key(kClosedFolder));
                      return at ? click(*at) : std::vector<ShellInputEvent>{};
                    },
                    true,
                    [](ui_shell::App& app) {
                      return deck_rests_on_hub(app) && rail_at_rest(app) &&
                             rail_row_middle(app, hub::rail::path_key(kClosedFolder)).has_value();
                    },
                    20},
                   {drag_over_closed_folder, true, folder_closed, 20},
                   {nullptr, true, say_dragged_folder, 20},
                   end_run()}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] desk-commentary after the drop over the closed folder: in '[^']*', in the closed "
              "folder: no\n");
}

// The middle of the first channel row (not a folder) from the channel
// list's top, where the main window shows it, and that row's index among
// the list's rows.
struct HeldRow {
  At at;
  std::uint64_t row = 0;
};
std::optional<HeldRow> first_channel_row(ui_shell::App& app) {
  hub::Rail& rail = pane_of(app).rail();
  const table::Table& t = rail.table;
  const float x = t.rect.x + t.rect.width / 2;
  for (float y = t.body_top() + t.row_height / 2; y < t.rect.y + t.rect.height; y += t.row_height) {
    if (!rail.entry_at(x, y)) continue;
    const auto row = static_cast<std::uint64_t>((y - t.body_top() + t.scroll_y.offset) / t.row_height);
    return HeldRow{on_screen(app, x, y), row};
  }
  return std::nullopt;
}

// The channel list taller than its view by a few rows, at rest.
bool rail_scrolls(ui_shell::App& app) {
  const table::Table& t = pane_of(app).rail().table;
  return deck_rests_on_hub(app) && rail_at_rest(app) && t.scroll_y.offset == 0 &&
         t.scroll_y.content > t.scroll_y.viewport + 4 * t.row_height && first_channel_row(app).has_value();
}

// A channel lifted in the channel list and held while the wheel turns one
// notch down over the list: the list scrolls under the held channel, whose
// gap moves to the rows now under the pointer.
TEST_F(HubChannelMenuRun, TheWheelMovesALiftedChannelsGapWithTheRows) {
  auto held = std::make_shared<HeldRow>();
  using K = ShellInputEvent::Kind;
  const auto lift_and_wheel = [held](ui_shell::App& app) -> std::vector<ShellInputEvent> {
    const std::optional<HeldRow> row = first_channel_row(app);
    if (!row) return {};
    *held = *row;
    const At at = row->at;
    ShellInputEvent notch = pointer(K::Wheel, at.x, at.y - 6);
    notch.lines = 1;
    notch.dy = -1;
    return {pointer(K::PointerMoved, at.x, at.y), pointer(K::PointerDown, at.x, at.y),
            pointer(K::PointerMoved, at.x, at.y - 6), notch};
  };
  const auto gap_told = [held](ui_shell::App& app) {
    const table::Table& t = pane_of(app).rail().table;
    if (!t.row_drag || !t.row_drag->started || t.scroll_y.offset <= 0) return false;
    std::fprintf(stderr, "[test] the lifted channel's gap after the wheel: moved with the rows %s\n",
                 t.row_drag->slot > held->row ? "yes" : "no");
    return true;
  };
  const auto release = [held](ui_shell::App&) {
    return std::vector<ShellInputEvent>{pointer(K::PointerUp, held->at.x, held->at.y - 6)};
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Hub"); }, true});
  steps.push_back({lift_and_wheel, true, rail_scrolls, 20});
  steps.push_back({release, true, gap_told, 20});
  steps.push_back(end_run());
  EXPECT_EXIT(
      {
        give_up_after(90);
        run_client(dir_, "ring", std::move(steps), {}, {{"DASH_WINDOW", "700x450"}});
      },
      ::testing::ExitedWithCode(0), "\\[test\\] the lifted channel's gap after the wheel: moved with the rows yes\n");
}

}  // namespace hub_channel_menu_run
}  // namespace tavrin_client
