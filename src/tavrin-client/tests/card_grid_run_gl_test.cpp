// The card grid in a mock run of the real client, reached as a user reaches
// it: the mock corpus's four dashboards on the cylinder, G pressed. At rest
// on the grid (two rows of two) every card's name label hangs under its
// card, the last row's as the first row's, the same gap below each card's
// lower edge (golden docs/card-grid.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dashboard/viewer.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/dashboards.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::card_grid_run_test {
namespace {

using namespace scripted_client;
using served_run::type_text;
using ui_shell::ShellInputEvent;

// The grid arranged: the change from the cylinder run out, every card's
// label laid out by the last frame.
bool grid_at_rest(ui_shell::App& app) {
  RootDashboards* d = main_dashboards(app);
  if (d == nullptr) return false;
  const dashboard::Viewer& v = d->viewer();
  return v.layout->is_flat() && v.arrangement_blend() == 0.0f && v.label_boxes.size() == v.dashboards.size();
}

// The screen row (logical px) of the middle of card `i`'s lower edge.
float card_bottom(const dashboard::Viewer& v, std::size_t i) {
  const dashboard_scene::CardPose pose = v.card_pose(i);
  const dashboard_scene::Rect4 stage = v.stage();
  const float half = std::max((1.6f * stage.h - 76.8f) / std::max(stage.w, 1.0f), 0.05f) / 2;
  // The pose's rotation applied to (0, -half, 0): v + 2w (q x v) + 2 q x (q x v).
  const auto& q = pose.rotation;
  const std::array<float, 3> d{0, -half, 0};
  const auto cross = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const std::array<float, 3> u{q[0], q[1], q[2]};
  const auto c1 = cross(u, d);
  const auto c2 = cross(u, c1);
  std::array<float, 4> p{pose.position[0] + d[0] + 2 * q[3] * c1[0] + 2 * c2[0],
                         pose.position[1] + d[1] + 2 * q[3] * c1[1] + 2 * c2[1],
                         pose.position[2] + d[2] + 2 * q[3] * c1[2] + 2 * c2[2], 1};
  const dashboard::CameraRecord cam = v.camera_now();
  const auto apply = [](const std::array<float, 16>& m, const std::array<float, 4>& x) {
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r) out[r] = m[r] * x[0] + m[4 + r] * x[1] + m[8 + r] * x[2] + m[12 + r] * x[3];
    return out;
  };
  const std::array<float, 4> clip = apply(cam.projection, apply(cam.view, p));
  return stage.y + (1 - clip[1] / clip[3]) * 0.5f * stage.h;
}

// Each card's name against its card, on one line of the log.
void report(ui_shell::App& app) {
  const dashboard::Viewer& v = main_dashboards(app)->viewer();
  std::vector<float> gaps;
  bool under = true;
  for (std::size_t i = 0; i < v.dashboards.size(); ++i) {
    const dashboard::LabelBox& box = v.label_boxes[i];
    if (!box.present) {
      under = false;
      continue;
    }
    const float gap = box.y - card_bottom(v, i);
    std::fprintf(stderr, "[test] card %zu (%s): the name's top %.1f px under the card\n", i,
                 v.dashboards[i].name.c_str(), gap);
    gaps.push_back(gap);
    under = under && gap > 4.0f;
  }
  const auto [lo, hi] = std::minmax_element(gaps.begin(), gaps.end());
  const bool even = !gaps.empty() && *hi - *lo <= 1.5f;
  std::fprintf(stderr, "[test] grid of %zu: every name under its card: %s, one gap for all: %s\n", v.dashboards.size(),
               under ? "yes" : "no", even ? "yes" : "no");
}

class CardGridRun : public RunFolder {
 protected:
  CardGridRun() : RunFolder("TAVRIN_CARD_GRID_RUN_DIR", "card-grid-run") {}
};

TEST_F(CardGridRun, EveryRowsNamesHangUnderTheirCards) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return type_text("g"); }, true, {}, 90});
  steps.push_back({[](ui_shell::App& app) {
                     report(app);
                     return std::vector<ShellInputEvent>{};
                   },
                   true, grid_at_rest, 120});
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] grid of 4: every name under its card: yes, one gap for all: yes\n");
  if (owner_)
    program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture("card-grid.png"));
}

}  // namespace
}  // namespace tavrin_client::card_grid_run_test
