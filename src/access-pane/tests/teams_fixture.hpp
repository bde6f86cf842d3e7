/*
 * Runs a TeamsPane against the mock service without a window. Intents leave the pane's outbox for
 * the model, pump() carries them to the mock and brings its answers back, and frame() shows the
 * model's new state in the pane. settle() makes that whole trip, while
 * settle_intents_without_pump() stops before the service, which keeps changes pending. click(),
 * type() and key() send input only, so a test follows them with frame() or settle() before it
 * reads rows or rects. RecordingPaint stands in for a real painter, so that paint calls can be
 * counted and placed.
 */
#pragma once
// The Teams pane's test world: the seeded mock access service behind an
// access adapter, the seeded people directory with its first person signed
// in, and a pane laid out in a 900 by 580 body.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "access-mock/mock_access.hpp"
#include "access-pane/teams_pane.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace access_pane::testing {

// Without signed_in the directory holds the same people but has nobody as its own user.
inline identity_core::Directory seeded_directory(bool signed_in = true) {
  identity_core::Directory d;
  const auto people = access_mock::seed_people();
  if (signed_in) d.apply(identity_core::directory_event::Me{people[0]});
  d.apply(identity_core::directory_event::Users{people});
  return d;
}

inline const std::string kAna = "ana.lind@tavrin.example";
inline const std::string kTomas = "tomas.berg@tavrin.example";
inline const std::string kLea = "lea.moreau@tavrin.example";
inline const std::string kKenji = "kenji.sato@tavrin.example";
inline const std::string kNadia = "nadia.haddad@tavrin.example";
inline const std::string kPiet = "piet.de.vries@tavrin.example";
inline const std::string kSofia = "sofia.rossi@tavrin.example";

// Records each paint call by name with its rect.
struct RecordingPaint final : ui_paint::Paint {
  struct Call {
    std::string what;
    ui_paint::Rect rect;
  };
  std::vector<Call> calls;
  void fill_rect(ui_paint::Rect r, ui_paint::Rgba) override { calls.push_back({"fill", r}); }
  void fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii, ui_paint::Rgba) override { calls.push_back({"rounded", r}); }
  void stroke_rect(ui_paint::Rect r, float, ui_paint::Rgba) override { calls.push_back({"stroke", r}); }
  void bordered_rounded_rect(ui_paint::Rect r, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {
    calls.push_back({"bordered", r});
  }
  // Hands the rect and width back unchanged, so a border drawn from them is recorded at its outer
  // rect; the call itself is not recorded.
  std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float x, float y, ui_paint::Rect, ui_paint::Rgba) override {
    // Only the origin is known here, so width and height are 0; a test can compare the position
    // but not the extent.
    calls.push_back({"text", {x, y, 0, 0}});
  }
  void icon(std::string_view name, ui_paint::Rect r, ui_paint::Rect, ui_paint::Rgba) override {
    calls.push_back({"icon:" + std::string(name), r});
  }
  void embed(std::uint32_t, ui_paint::Rect r, void*) override { calls.push_back({"embed", r}); }
  void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect r, ui_paint::Rect) override {
    calls.push_back({"placeholder", r});
  }
  void image(std::uint64_t, ui_paint::Rect r, ui_paint::Rect, float, float) override { calls.push_back({"image", r}); }
  void layer_fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii, ui_paint::Rgba) override {
    calls.push_back({"layer", r});
  }
  void layer_bordered_rounded_rect(ui_paint::Rect r, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {
    calls.push_back({"layer_bordered", r});
  }
  void hairline(ui_paint::Rect r, ui_paint::Rgba) override { calls.push_back({"hairline", r}); }
  // Polylines and triangles leave no record, so a count cannot show whether they were painted.
  void stroke_polyline(std::span<const ui_paint::Point>, float, ui_paint::Rect, ui_paint::Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}

  // Compares the whole name: an icon called x is counted under "icon:x", not under "icon".
  std::size_t count(std::string_view what) const {
    return std::size_t(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
  }
};

struct TeamsWorld : ::testing::Test {
  text_engine::FontSystem& fonts = test_fonts();
  access_mock::MockAccess backend = access_mock::seed();
  AccessAdapter model;
  identity_core::Directory directory = seeded_directory();
  TeamsPane pane{fonts};
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_paint::Rect body{0, 40, 900, 580};

  void SetUp() override {
    settle();
    pane.layout(body, fonts);
  }
  // Drains the pane's intents into the model, pumps twice (the mock answers
  // one pump later), rebuilds and prepares.
  void settle() {
    for (const AccessIntent& i : pane.take_outbox()) model.apply_intent(i);
    model.pump(backend, 0);
    model.pump(backend, 0);
    frame();
  }
  // The pane's intents into the model, without the backend answering.
  void settle_intents_without_pump() {
    for (const AccessIntent& i : pane.take_outbox()) model.apply_intent(i);
    frame();
  }
  // One frame of the window: rebuild, layout, prepare.
  void frame() {
    // Rebuild comes first because layout places the rows it makes; prepare comes last, once their
    // places are known.
    pane.rebuild(model, directory, fonts);
    pane.layout(body, fonts);
    pane.prepare(fonts, palette, 1);
  }
  access_core::TeamId team_id(std::string_view name) const {
    for (const Team& t : model.teams)
      if (t.name == name) return t.id;
    // The failure is recorded but the test goes on, with 0 as the id.
    ADD_FAILURE() << "no team " << name;
    return 0;
  }
  void click(ui_paint::Rect r) {
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    pane.pointer_down(x, y, fonts);
    pane.pointer_up(x, y, fonts);
  }
  void select_team(std::string_view name) {
    pane.select(team_id(name));
    pane.show_people(false);
    frame();
  }
  // Selects through a real click on the person's row, so the list must be switched and laid out
  // first to give that row a rect.
  void select_person(const std::string& email) {
    pane.show_people(true);
    frame();
    for (const TeamListRow& r : pane.list_rows())
      if (r.principal.text == email) {
        const auto rect = pane.list_grid.row_rect(r.key);
        ASSERT_TRUE(rect) << email;
        click(*rect);
        frame();
        // The frame above may have rebuilt the rows that this loop walks, so the loop must not go
        // on.
        return;
      }
    ADD_FAILURE() << "no person row " << email;
  }
  // Skips team rows, which a person's page shows instead of members. Null means no such member;
  // look the row up again after a frame(), which may rebuild the rows and leave the pointer stale.
  const TeamPageRow* page_row(const std::string& email) const {
    for (const TeamPageRow& r : pane.page_rows())
      if (!r.team && r.person.text == email) return &r;
    return nullptr;
  }
  void type(std::string_view text) {
    // Sends one key per byte, as single key presses would arrive, so the text has to be ASCII: a
    // longer UTF-8 character would be split.
    for (char c : text) pane.key(TeamsKey::typed(std::string(1, c)), fonts);
  }
  // True when the pane used the key; false leaves it to the window, as with Escape once nothing is
  // left to unwind.
  bool key(TeamsKey::Kind k) { return pane.key(TeamsKey::named(k), fonts); }
};

}  // namespace access_pane::testing
