// The cards' selection by the arrow keys, and the stage's brief notice.
//
// Left and Right choose a card while no dashboard is open: the choice is
// kept by dashboard id (so a reorder or a card that leaves cannot move it
// onto another dashboard), outlined as a hovered card is, and on the
// cylinder the ring turns until the chosen card faces the camera. The
// notice is one line over the stage, said when a key had nothing to act on.
//
// Sections: the choice; turning the ring; the notice.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dashboard/viewer.hpp"

namespace dashboard {

namespace {

constexpr float kFullTurn = 2.0f * std::numbers::pi_v<float>;
// The ring's turn to a chosen card: the spin's exponential approach, at the
// rate a released drag's spin decays with.
constexpr float kFaceDecay = 6.0f;

bool card_shown(const Viewer& v, std::size_t i) { return i < v.dashboards.size() && !(i < v.cards.size() && v.cards[i].hidden); }

}  // namespace

// ---- The choice -------------------------------------------------------------------------

std::optional<std::size_t> Viewer::picked_index() const {
  if (!picked) return std::nullopt;
  for (std::size_t i = 0; i < dashboards.size(); ++i)
    if (dashboards[i].id == *picked) return card_shown(*this, i) ? std::optional<std::size_t>(i) : std::nullopt;
  return std::nullopt;
}

std::optional<std::size_t> Viewer::front_card() const {
  std::optional<std::size_t> best;
  if (layout->is_flat()) {
    for (std::size_t i = 0; i < dashboards.size() && !best; ++i)
      if (card_shown(*this, i)) best = i;
    return best;
  }
  const dashboard_scene::Mat4 view = view_matrix();
  float best_z = -INFINITY;
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    if (!card_shown(*this, i)) continue;
    const dashboard_scene::CardPose p = card_pose(i);
    // View-space depth: the third row of the view matrix (column-major).
    const float z = view[2] * p.position[0] + view[6] * p.position[1] + view[10] * p.position[2] + view[14];
    // The nearer card wins; of two equally near the first stays.
    if (z > best_z + 0.0001f) {
      best_z = z;
      best = i;
    }
  }
  return best;
}

bool Viewer::step_picked(std::int32_t step) {
  // Not while a dashboard is open flat or on its way there.
  if (frozen || flat_focus() || (selected && open_requested) || step == 0) return false;
  const std::optional<std::size_t> from = picked_index();
  const std::optional<std::size_t> start = from ? from : front_card();
  if (!start) return false;
  std::size_t target = *start;
  const auto n = static_cast<std::int64_t>(dashboards.size());
  // The next shown card that way (a closing card is passed over); a lone
  // card, with nothing chosen yet, is chosen itself.
  for (std::int64_t k = 1; k < n; ++k) {
    std::int64_t i = (static_cast<std::int64_t>(*start) + (step < 0 ? -k : k)) % n;
    if (i < 0) i += n;
    if (card_shown(*this, static_cast<std::size_t>(i))) {
      target = static_cast<std::size_t>(i);
      break;
    }
  }
  if (from && target == *from) return false;
  picked = dashboards[target].id;
  face_card(target);
  return true;
}

// ---- Turning the ring ---------------------------------------------------------------------

void Viewer::face_card(std::size_t index) {
  if (layout->is_flat() || index >= dashboards.size()) return;
  const dashboard_scene::CardPose p = target_pose(index);
  // The layout stands card i at the angle atan2(x, z) around the axis; the
  // yaw turns the world by its own angle, so the card faces the camera at
  // yaw = -angle. The ring goes the shorter way from where it is now.
  const double t = now();
  const float current = yaw_at(t);
  const float goal = -std::atan2(p.position[0], p.position[2]);
  const float turn = std::remainder(goal - current, kFullTurn);
  if (std::fabs(turn) < 0.0001f) return;
  // The spin comes to rest at base + (velocity - epsilon) / decay: the
  // velocity is chosen so that it rests on the goal itself.
  const float epsilon = 0.0001f;
  spin = rest_spin();
  spin.base = current;
  spin.start_ms = t;
  spin.decay = kFaceDecay;
  spin.epsilon = epsilon;
  spin.velocity = kFaceDecay * turn + std::copysign(epsilon, turn);
  spin.steady_rate = 0;
  if (transition) rebase_transition_orbit();
  // The ring turns under the pointer: the card it hovered moves away.
  drop_pointer_hover();
}

// ---- The notice ------------------------------------------------------------------------------

void Viewer::show_notice(std::string text) {
  notice_ = std::move(text);
  notice_at_ms_ = now();
  chrome_dirty = true;
}

std::string_view Viewer::notice_text() const {
  if (notice_.empty()) return {};
  const double age = now() - notice_at_ms_;
  return age >= 0 && age < kNoticeMs ? std::string_view(notice_) : std::string_view();
}

float Viewer::notice_opacity() const {
  if (notice_text().empty()) return 0.0f;
  const double age = now() - notice_at_ms_;
  const double edge = std::min(age, kNoticeMs - age);
  return static_cast<float>(std::clamp(edge / kNoticeFadeMs, 0.0, 1.0));
}

}  // namespace dashboard
