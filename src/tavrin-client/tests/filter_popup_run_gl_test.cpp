// The filter popup of Configure view's Fields tab in the running client: the
// real program in mock mode (in a child process of this test) opens the
// first dashboard with a click on its card and a data view tab's Configure…
// with clicks on its pane header's configure button and the menu entry,
// clicks the Fields tab, the first column's row in
// the field picker, the inspector's Filter row (the popup lists the field's
// values from the tab's current data), "+ term" and the new term's input,
// then types "a", "b" and "|" and presses Delete through the
// window's key routing. The term takes "ab" (the "|" is refused with the
// warning line) and the field stays in the view. "Load all values" brings
// the service's list; Apply gives the field the filter, which the
// shaping strip counts; its audit list opens on "audit ▾" and folds again
// at a press on the picker.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dataview-tab/config_dialog.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"

#include "configure_steps.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"

namespace tavrin_client::filter_popup_run {
namespace {

using namespace scripted_client;
using ui_shell::ShellInputEvent;
using Events = std::vector<ShellInputEvent>;

ClientRoot& main_root(ui_shell::App& app) { return *client_root(app.roots[0]); }

dataview_tab::ConfigDialog* dialog(ui_shell::App& app) {
  dataview_tab::ConfigDialog* d = main_root(app).modal.config_view();
  return d != nullptr && d->open ? d : nullptr;
}

Events click_at(float x, float y) {
  using K = ShellInputEvent::Kind;
  return {pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y), pointer(K::PointerUp, x, y)};
}

Events click_in(ui_core::Rect r) { return click_at(r.x + r.width / 2, r.y + r.height / 2); }

// A click on what `where` finds in the open dialog (a failure without it).
template <typename F>
std::function<Events(ui_shell::App&)> click_on(const char* what, F where) {
  return [what, where](ui_shell::App& app) -> Events {
    dataview_tab::ConfigDialog* d = dialog(app);
    if (d == nullptr) {
      ADD_FAILURE() << "the dialog is not open before the click on " << what;
      return {};
    }
    const std::optional<ui_core::Rect> r = where(*d);
    if (!r || r->width <= 0) {
      ADD_FAILURE() << "nothing to click for " << what;
      return {};
    }
    return click_in(*r);
  };
}

// The first column's id in the dialog's draft.
std::string first_column(const dataview_tab::ConfigDialog& d) {
  return d.draft.columns.empty() ? std::string() : d.draft.columns.front().id;
}

Events type_then_delete(ui_shell::App&) {
  Events out;
  for (const char* c : {"a", "b", "|"}) {
    out.push_back(key(c, true));
    out.push_back(key(c, false));
  }
  for (ShellInputEvent& e : named_key(window_loop::key::kDelete)) out.push_back(std::move(e));
  return out;
}

// What the popup's term and the draft read after the typing.
Events say_typed(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = dialog(app);
  if (d == nullptr) {
    ADD_FAILURE() << "the dialog closed under the typing";
    return {};
  }
  const auto& popup = d->inspector.popup;
  const std::string term =
      popup.is_open() && !popup.term_rows.empty() ? popup.term_rows[0].input.input.text() : std::string("(none)");
  const std::string id = d->inspector.field ? d->inspector.field->id : std::string();
  const bool kept = !id.empty() && d->draft.find_field(id).found();
  std::fprintf(stderr, "[test] the term reads: %s; the warning shows: %s; the field is in the view: %s\n",
               term.c_str(), popup.warning ? "yes" : "no", kept ? "yes" : "no");
  return {};
}

// The values list's status line and how many values it lists.
std::function<Events(ui_shell::App&)> say_values(const char* when) {
  return [when](ui_shell::App& app) -> Events {
    const dataview_tab::ConfigDialog* d = dialog(app);
    if (d == nullptr || !d->inspector.popup.is_open()) {
      ADD_FAILURE() << "the popup is not open " << when;
      return {};
    }
    const auto& popup = d->inspector.popup;
    std::fprintf(stderr, "[test] %s the values list reads \"%s\" with %s values\n", when, popup.status_text().c_str(),
                 popup.shown.empty() ? "no" : "some");
    return {};
  };
}

// The audit list's fold has come to rest.
bool fold_at_rest(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = dialog(app);
  if (d == nullptr) return false;
  const auto& f = d->strip.fold;
  return f.shown ? f.first == 1 && f.second == 1 : f.first == 0 && f.second == 0;
}

bool scope_values_in(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = dialog(app);
  return d != nullptr && d->inspector.popup.is_open() && !d->inspector.popup.scope_values.empty();
}

bool values_answered(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = dialog(app);
  return d != nullptr && d->inspector.popup.is_open() && !d->inspector.popup.loading;
}

Events say_strip(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = dialog(app);
  if (d == nullptr) {
    ADD_FAILURE() << "the dialog closed";
    return {};
  }
  std::string chips;
  for (const auto& c : d->strip.chips) chips += (chips.empty() ? "" : ", ") + c.label.text;
  std::fprintf(stderr, "[test] after Apply the strip reads: %s\n", chips.c_str());
  return {};
}

// Whether the audit list is open, as the strip draws it.
std::function<Events(ui_shell::App&)> say_audit(const char* when) {
  return [when](ui_shell::App& app) -> Events {
    const dataview_tab::ConfigDialog* d = dialog(app);
    if (d == nullptr) {
      ADD_FAILURE() << "the dialog closed";
      return {};
    }
    const bool open = d->strip.visible_list_height() > 0;
    std::string rows;
    for (const auto& r : d->strip.rows) rows += (rows.empty() ? "" : " | ") + r.kind_word.text + " " + r.entry_text.text;
    std::fprintf(stderr, "[test] %s the audit list is %s: %s\n", when, open ? "open" : "folded", rows.c_str());
    return {};
  };
}

class FilterPopupRun : public RunFolder {
 protected:
  FilterPopupRun() : RunFolder("TAVRIN_FILTER_POPUP_DIR", "filter-popup") {}
};

TEST_F(FilterPopupRun, TypedTermsReachThePopupAndTheStripCountsTheAppliedFilter) {
  using D = dataview_tab::ConfigDialog;
  const std::vector<Step> steps{
      {click_card, true, {}, 60},
      {click_configure_button, false, dashboard_open_flat, 60},
      {pick_configure, false, {}, 60},
      {click_on("the Fields tab", [](D& d) { return std::optional(d.buttons[D::kFields].rect); }), false, {}, 30},
      {click_on("the first column's row",
                [](D& d) {
                  return d.picker.selected_grid.row_rect(d.picker.group_name_of(2) + "\x1f" + first_column(d));
                }),
       false, {}, 30},
      {click_on("the inspector's Filter row",
                [](D& d) {
                  return d.inspector.field && d.inspector.field->id == first_column(d)
                             ? std::optional(d.inspector.control_rect(6))
                             : std::nullopt;
                }),
       false, {}, 30},
      {say_values("on opening"), false, scope_values_in, 30},
      {click_on("+ term", [](D& d) { return std::optional(d.inspector.popup.add_term.rect); }), false, {}, 30},
      {click_on("the term's input",
                [](D& d) {
                  const auto& rows = d.inspector.popup.term_rows;
                  return rows.empty() ? std::nullopt : std::optional(rows[0].input.rect);
                }),
       false, {}, 30},
      {type_then_delete, false, {}, 30},
      {say_typed, false, {}, 30},
      {click_on("Load all values", [](D& d) { return std::optional(d.inspector.popup.load_all.rect); }), false, {},
       30},
      {say_values("after Load all values"), false, values_answered, 30},
      {click_on("Apply", [](D& d) { return std::optional(d.inspector.popup.apply.rect); }), false, {}, 30},
      {say_strip, false, {}, 30},
      {click_on("audit", [](D& d) { return std::optional(d.strip.toggle_rect); }), true, {}, 30},
      {say_audit("after audit"), false, fold_at_rest, 30},
      {click_on("the picker", [](D& d) {
         const ui_core::Rect b = d.picker.bounds;
         return std::optional(ui_core::Rect{b.x + 10, b.y + b.height - 30, 20, 20});
       }),
       true, {}, 30},
      {say_audit("after a press on the picker"), false, fold_at_rest, 30},
      end_run()};
  EXPECT_EXIT(run_client_within(120, dir_, "flat", steps), ::testing::ExitedWithCode(0),
              "\\[test\\] on opening the values list reads \"from current data\" with some values\n(.|\n)*"
              "\\[test\\] the term reads: ab; the warning shows: yes; the field is in the view: yes\n(.|\n)*"
              "\\[test\\] after Load all values the values list reads \"all values under the current scope\" "
              "with some values\n(.|\n)*"
              "\\[test\\] after Apply the strip reads: 1 filter\n(.|\n)*"
              "\\[test\\] after audit the audit list is open: FILTER \xE2\x80\x94 filter: [^\n]*ab[^\n]*\n(.|\n)*"
              "\\[test\\] after a press on the picker the audit list is folded: FILTER");
}

}  // namespace
}  // namespace tavrin_client::filter_popup_run
