/*
 * Feeds a ShareDialog and its AccessAdapter by hand, with no service behind them, so the test
 * itself supplies the events that the model sees. Intents travel from the dialog's outbox into the
 * model through drain(), and state travels back when sync() refreshes the dialog and lays it out.
 * open() runs both; report() then plays the answer about who holds access, which needs a watched
 * resource in the model. click() and type() do neither, so a test calls drain() or sync() itself
 * before it reads what they changed.
 */
#pragma once
// The share dialog's test world: an access adapter fed by hand-made events,
// a directory of four people (the first signed in), the teams Admins and
// zeta, and a dialog laid out in a 1600 by 900 window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "access-core/sharing.hpp"
#include "access-pane/share_dialog.hpp"
#include "text-engine/testing/fonts.hpp"

namespace access_pane::testing {

inline identity_core::User person(std::string email, std::string display) {
  identity_core::User u;
  u.principal = identity_core::Principal::user(std::move(email));
  // The display text is copied into name before it is moved into display; the other way round,
  // name would copy a moved-from string.
  u.name = display;
  u.display = std::move(display);
  return u;
}

inline const std::string kMe = "me@tavrin.example";
inline const std::string kAl = "al@tavrin.example";
inline const std::string kBob = "bob@tavrin.example";
inline const std::string kCat = "cat@tavrin.example";
inline const std::string kDan = "dan@tavrin.example";
inline constexpr TeamId kAdmins = 1;
inline constexpr TeamId kZeta = 5;

struct ShareWorld : ::testing::Test {
  text_engine::FontSystem& fonts = test_fonts();
  AccessAdapter model;
  identity_core::Directory directory;
  ShareDialog dialog{fonts};
  const Rect window{0, 0, 1600, 900};

  ShareWorld() {
    std::vector<identity_core::User> people = {person(kMe, "Mia Me"), person(kAl, "Al"), person(kBob, "bob"),
                                               person(kCat, "cat"), person(kDan, "Dan Dale")};
    directory.apply(identity_core::directory_event::Me{people[0]});
    directory.apply(identity_core::directory_event::Users{people});
    Team admins;
    admins.name = "Admins";
    admins.id = kAdmins;
    admins.admins = true;
    admins.members = {Principal::user(kMe)};
    Team zeta;
    zeta.name = "zeta";
    zeta.id = kZeta;
    zeta.members = {Principal::user(kDan), Principal::user(kCat)};
    Team empty;
    empty.name = "empty";
    // A third team, without members, listed between the other two although its id is the highest.
    empty.id = 9;
    model.apply_event(access_core::event::Teams{{admins, empty, zeta}, false});
  }

  static std::vector<AccessHolder> holders() {
    return {{Principal::user(kCat), std::nullopt, access_core::kViewer},
            {Principal::user(kBob), std::nullopt, access_core::kEditor},
            {Principal::of_team(kZeta), std::nullopt, access_core::kEditor},
            {Principal::user(kMe), std::nullopt, access_core::kViewer},
            {Principal::user(kAl), std::nullopt, access_core::kOwner}};
  }

  // Moves the dialog's intents into the model, as the team slot does.
  std::vector<AccessIntent> drain() {
    std::vector<AccessIntent> out = dialog.take_outbox();
    // The intents are applied in the order they were queued, and the same list is returned so that
    // a test can check what was asked.
    for (const AccessIntent& i : out) model.apply_intent(i);
    return out;
  }

  void open(ShareTarget target) {
    dialog.open(std::move(target), fonts);
    drain();
    sync();
  }

  void report(std::vector<AccessHolder> hs, bool can_edit = true, bool org = false) {
    // A failed ASSERT leaves only this helper, before the dereference below; the calling test runs
    // on.
    ASSERT_TRUE(model.watched);
    model.apply_event(access_core::event::Grants{*model.watched, std::move(hs), org, can_edit});
    sync();
  }

  // The host's prepare step: refresh, then layout.
  void sync() {
    dialog.refresh(model, directory, fonts);
    dialog.layout(window, fonts);
  }

  static ShareTarget channel() { return access_core::sharing::channel_texts("42", "desk"); }
  static ShareTarget dashboard() { return access_core::sharing::dashboard_texts("1001", "Rates"); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const GrantRow& r : dialog.rows()) out.push_back(r.name);
    return out;
  }

  std::size_t row_of(std::string_view name) const {
    for (std::size_t i = 0; i < dialog.rows().size(); ++i)
      if (dialog.rows()[i].name == name) return i;
    // ADD_FAILURE does not stop the test, so an unknown name is reported and the caller goes on
    // with row 0.
    ADD_FAILURE() << "no row " << name;
    return 0;
  }

  // Matches on the row index that each zone carries, not on its position in the list. Null means
  // that the row has no zones at present.
  const RowZones* zones_of(std::size_t row) const {
    for (const RowZones& z : dialog.zones())
      if (z.row == row) return &z;
    return nullptr;
  }

  void click(Rect r) {
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    dialog.pointer_move(x, y);
    dialog.pointer_down(x, y, fonts);
    dialog.pointer_up(x, y, fonts);
  }

  void type(std::string_view text) {
    dialog.key(ShareKey::typed(std::string(text)), fonts);
  }
};

}  // namespace access_pane::testing
