// The Studio of a mock run acts as the signed-in user, as a user meets it:
// the real client, the Studio on the rail, its Wire tab, "New
// subscription…", a data view and a channel picked from their lists, a
// topic typed and Create pressed: the new subscription's card names the
// signed-in user (the person the rail's foot shows) as its owner; after U
// signs the next mock user in, the next subscription is theirs. The form's
// Data view list names the dashboards' panes by their tab titles.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "deck_slides.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "settings_steps.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "text-engine/buffer.hpp"
#include "wire-pane/pane.hpp"
#include "wire-slot/wire_slot.hpp"

namespace tavrin_client::studio_user_test {
namespace {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;

constexpr At kRailStudio{42, 531}, kTabWire{567, 24};

studio::Studio* studio_body(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->deck || !deck_rests_on_studio(app)) return nullptr;
  return dynamic_cast<studio::Studio*>(root->deck->deck().slide(root->deck->studio()));
}

// The Wire section's pane once the section is current.
wire_pane::WirePane* wire_pane_of(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Wire) return nullptr;
  return &body->wire().pane;
}

// A click at the middle of `r`, a rectangle of the Studio's slide.
std::vector<ShellInputEvent> click_in_slide(ui_shell::App& app, ui_paint::Rect r) {
  const ui_paint::Rect slide = client_root(app.roots[0])->deck->deck().rect();
  return click({slide.x + r.x + r.width / 2, slide.y + r.y + r.height / 2});
}

// The first row of an open drop-down list.
ui_paint::Rect first_row(const ui_core::ComboPopup& popup) {
  const ui_paint::Rect list = popup.list_rect();
  return {list.x, list.y - popup.scroll(), popup.scrollbar_x() - list.x, popup.row_height()};
}

Step on_pane(std::function<std::vector<ShellInputEvent>(ui_shell::App&, wire_pane::WirePane&)> events,
             std::function<bool(wire_pane::WirePane&)> ready) {
  return {[events](ui_shell::App& app) { return events(app, *wire_pane_of(app)); }, true,
          [ready](ui_shell::App& app) {
            wire_pane::WirePane* pane = wire_pane_of(app);
            return pane != nullptr && ready(*pane);
          },
          20};
}

class StudioUserRun : public RunFolder {
 protected:
  StudioUserRun() : RunFolder("TAVRIN_STUDIO_USER_DIR", "studio-user") {}
};

// "New subscription…", the first data view and the first channel from
// their lists, `topic` typed and Create pressed; then the created
// subscription's card (selected) says its owner.
void subscribe(std::vector<Step>& steps, std::string topic) {
  steps.push_back(on_pane([](ui_shell::App& app, wire_pane::WirePane& p) { return click_in_slide(app, p.new_subscription.rect); },
                          [](wire_pane::WirePane& p) { return !p.form.open && p.new_subscription.rect.width > 0; }));
  steps.push_back(on_pane([](ui_shell::App& app, wire_pane::WirePane& p) { return click_in_slide(app, p.form.view_field.rect); },
                          [](wire_pane::WirePane& p) { return p.form.open && p.form.view_field.rect.width > 0; }));
  steps.push_back(on_pane([](ui_shell::App& app, wire_pane::WirePane& p) { return click_in_slide(app, first_row(*p.form.view.popup)); },
                          [](wire_pane::WirePane& p) { return p.form.view.popup.has_value(); }));
  steps.push_back(on_pane([](ui_shell::App& app, wire_pane::WirePane& p) { return click_in_slide(app, p.form.channel_field.rect); },
                          [](wire_pane::WirePane& p) { return p.form.view.selected.has_value() && !p.form.view.popup; }));
  steps.push_back(on_pane([](ui_shell::App& app, wire_pane::WirePane& p) { return click_in_slide(app, first_row(*p.form.channel.popup)); },
                          [](wire_pane::WirePane& p) { return p.form.channel.popup.has_value(); }));
  steps.push_back(on_pane(
      [topic](ui_shell::App& app, wire_pane::WirePane& p) {
        std::vector<ShellInputEvent> events = click_in_slide(app, p.form.topic_rect);
        for (ShellInputEvent& e : served_run::type_text(topic)) events.push_back(std::move(e));
        return events;
      },
      [](wire_pane::WirePane& p) { return p.form.channel.selected.has_value() && !p.form.channel.popup; }));
  steps.push_back(on_pane([](ui_shell::App& app, wire_pane::WirePane& p) { return click_in_slide(app, p.form.create_button.rect); },
                          [](wire_pane::WirePane& p) { return p.form.create_enabled; }));
  // The created subscription, selected, and its card's owner.
  steps.push_back(on_pane(
      [topic](ui_shell::App& app, wire_pane::WirePane& p) {
        const auto& who = main_dashboards(app)->viewer().identity;
        std::fprintf(stderr, "[test] %s: owned by %s; signed in: %s\n", topic.c_str(), p.card.owner->name.c_str(),
                     who ? who->display.c_str() : "nobody");
        return std::vector<ShellInputEvent>{};
      },
      [topic](wire_pane::WirePane& p) {
        const wire::WireSchedule* row = p.card.selected_id ? p.listed(*p.card.selected_id) : nullptr;
        return !p.form.open && p.card.owner.has_value() && row != nullptr && row->feed.topic == topic;
      }));
}

TEST_F(StudioUserRun, ANewWireSubscriptionIsOwnedByTheSignedInUserAndFollowsASwitch) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true});
  steps.push_back({[](ui_shell::App&) { return click(kTabWire); }, true,
                   [](ui_shell::App& app) { return studio_body(app) != nullptr; }});
  subscribe(steps, "first");
  // U: the next mock user signs in.
  steps.push_back({[](ui_shell::App&) {
                     return std::vector<ShellInputEvent>{key("u", true), key("u", false)};
                   },
                   true});
  // Once the rail's foot names the next user, back to the Studio's Wire.
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true, [](ui_shell::App& app) {
                     const auto& who = main_dashboards(app)->viewer().identity;
                     return who && who->display != "Ana Ruiz";
                   }});
  steps.push_back({[](ui_shell::App&) { return click(kTabWire); }, true,
                   [](ui_shell::App& app) { return studio_body(app) != nullptr; }});
  subscribe(steps, "second");
  steps.push_back(end_run());
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] first: owned by Ana Ruiz; signed in: Ana Ruiz\n(.|\n)*"
              "\\[test\\] second: owned by Ben Okafor; signed in: Ben Okafor\n");
}

// "New subscription…" and a click on its Data view field: the open list
// names each data view as its dashboard names it (the pane's tab title),
// never by the pane's internal id.
TEST_F(StudioUserRun, TheFormsDataViewListNamesThePanesAsTheDashboardsDo) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true});
  steps.push_back({[](ui_shell::App&) { return click(kTabWire); }, true,
                   [](ui_shell::App& app) { return studio_body(app) != nullptr; }});
  steps.push_back(on_pane([](ui_shell::App& app, wire_pane::WirePane& p) { return click_in_slide(app, p.new_subscription.rect); },
                          [](wire_pane::WirePane& p) { return !p.form.open && p.new_subscription.rect.width > 0; }));
  steps.push_back(on_pane([](ui_shell::App& app, wire_pane::WirePane& p) { return click_in_slide(app, p.form.view_field.rect); },
                          [](wire_pane::WirePane& p) { return p.form.open && p.form.view_field.rect.width > 0; }));
  steps.push_back(on_pane(
      [](ui_shell::App&, wire_pane::WirePane& p) {
        std::string listed;
        for (const ui_core::Label& item : p.form.labels.view_items) listed += (listed.empty() ? "" : " | ") + item.text;
        std::fprintf(stderr, "[test] the Data view list: %s\n", listed.c_str());
        return std::vector<ShellInputEvent>{};
      },
      [](wire_pane::WirePane& p) { return p.form.view.popup.has_value(); }));
  steps.push_back(end_run());
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the Data view list: Risk \u203a Exposure \\| Risk \u203a Limits \\| Risk \u203a Alerts "
              "\\| FX Desk \u203a Majors \\| PM Overview \u203a PnL \\| PM Overview \u203a Attribution \\| PM Overview "
              "\u203a Positions \\| Flow Monitor \u203a Flows\n");
}

// The font of the Wire filter's first shaped letter (none while it holds
// none shaped).
std::optional<text_engine::FontId> filter_font(ui_shell::App& app) {
  const wire_pane::WirePane* p = wire_pane_of(app);
  if (p == nullptr) return std::nullopt;
  for (const text_engine::LayoutRun& run : p->filter.input.editor.buffer().layout_runs())
    if (!run.glyphs.empty()) return run.glyphs.front().font_id;
  return std::nullopt;
}

// Text typed into the Wire filter, then Settings › Font's second set: the
// filter's letters, unchanged, are drawn in the new set's fonts at once
// (reapplying the field's family kept their old shaping).
TEST_F(StudioUserRun, AFontChangeShapesTheWireFiltersTextAgain) {
  using settings_steps::choose;
  static std::optional<text_engine::FontId> before;
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true});
  steps.push_back({[](ui_shell::App&) { return click(kTabWire); }, true,
                   [](ui_shell::App& app) { return studio_body(app) != nullptr; }});
  steps.push_back(on_pane(
      [](ui_shell::App& app, wire_pane::WirePane& p) {
        std::vector<ShellInputEvent> events = click_in_slide(app, p.filter.rect);
        app.modifiers = 0;
        for (ShellInputEvent& e : served_run::type_text("Pay")) events.push_back(std::move(e));
        return events;
      },
      [](wire_pane::WirePane& p) { return p.filter.rect.width > 0; }));
  steps.push_back(on_pane(
      [](ui_shell::App& app, wire_pane::WirePane& p) {
        before = filter_font(app);
        std::fprintf(stderr, "[test] typed: the filter holds '%s', shaped: %s\n", p.filter.input.text().c_str(),
                     before ? "yes" : "no");
        return click(settings_steps::kRailSettings);
      },
      [](wire_pane::WirePane& p) {
        if (p.filter.input.text() != "Pay") return false;
        for (const text_engine::LayoutRun& run : p.filter.input.editor.buffer().layout_runs())
          if (!run.glyphs.empty()) return true;
        return false;
      }));
  steps.push_back(choose(modal_host::kFontRow, 1));
  steps.push_back(settings_steps::close_settings());
  steps.push_back({[](ui_shell::App& app) {
                     const std::optional<text_engine::FontId> after = filter_font(app);
                     std::fprintf(stderr, "[test] after the font change: font %u, the filter '%s', its letters %s\n",
                                  client(app, "test").look->font, wire_pane_of(app)->filter.input.text().c_str(),
                                  !after ? "unshaped" : *after == *before ? "in the old font" : "in a new font");
                     return std::vector<ShellInputEvent>{};
                   },
                   true,
                   [](ui_shell::App& app) {
                     return !settings_steps::settings_open(app) && wire_pane_of(app) != nullptr &&
                            !studio_body(app)->needs_paint();
                   },
                   30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] typed: the filter holds 'Pay', shaped: yes\n"
              "(.|\n)*\\[test\\] after the font change: font 1, the filter 'Pay', its letters in a new font\n");
}

}  // namespace
}  // namespace tavrin_client::studio_user_test
