#include "dashboard-scene/scene.hpp"

#include <algorithm>
#include <cmath>

#include "base/panic.hpp"

namespace dashboard_scene {

std::optional<std::size_t> channel_index(std::string_view name) {
  for (std::size_t i = 0; i < kChannelNames.size(); ++i)
    if (kChannelNames[i] == name) return i;
  return std::nullopt;
}

// ---- Body list --------------------------------------------------------------

void Scene::bodies(std::vector<SceneBody>& out) const {
  if (const auto* single = std::get_if<SingleScene>(&content)) {
    if (single->body) out.push_back({11, 0, single->body});
    return;
  }
  const auto& c = std::get<CardsScene>(content);
  for (const SceneCard& card : c.cards) {
    if (card.layer0) out.push_back({0, card.key, card.layer0});
    if (card.layer1) out.push_back({1, card.key, card.layer1});
    if (card.layer2 && card.layer3 && card.layer4) {
      out.push_back({2, card.key, card.layer2});
      out.push_back({3, card.key, card.layer3});
      out.push_back({4, card.key, card.layer4});
    }
  }
  if (c.ghost.tween.present() && c.ghost_body) out.push_back({5, 0, c.ghost_body});
  if (c.flat_body) out.push_back({6, 0, c.flat_body});
  for (const TaggedBody& t : c.tagged)
    if (t.body) out.push_back({7, t.tag, t.body});
  for (const KeyedBody& k : c.keyed)
    if (k.body) out.push_back({8, k.key, k.body});
  if (c.has_flight)
    for (const FlightBody& f : c.flight_bodies)
      if (f.body) out.push_back({9, f.key, f.body});
  if (c.second_body) out.push_back({10, 0, c.second_body});
  if (c.hud_body) out.push_back({12, 0, c.hud_body});
}

std::vector<SceneBody> Scene::bodies() const {
  std::vector<SceneBody> out;
  bodies(out);
  return out;
}

// ---- Snapshot ---------------------------------------------------------------

namespace {
// Walks the body list without taking references (the descriptor keeps
// identities only).
template <class F>
void each_body(const Scene& scene, F&& f) {
  if (const auto* single = std::get_if<SingleScene>(&scene.content)) {
    if (single->body) f(11, 0, single->body);
    return;
  }
  const auto& c = std::get<CardsScene>(scene.content);
  for (const SceneCard& card : c.cards) {
    if (card.layer0) f(0, card.key, card.layer0);
    if (card.layer1) f(1, card.key, card.layer1);
    if (card.layer2 && card.layer3 && card.layer4) {
      f(2, card.key, card.layer2);
      f(3, card.key, card.layer3);
      f(4, card.key, card.layer4);
    }
  }
  if (c.ghost.tween.present() && c.ghost_body) f(5, 0, c.ghost_body);
  if (c.flat_body) f(6, 0, c.flat_body);
  for (const TaggedBody& t : c.tagged)
    if (t.body) f(7, t.tag, t.body);
  for (const KeyedBody& k : c.keyed)
    if (k.body) f(8, k.key, k.body);
  if (c.has_flight)
    for (const FlightBody& fb : c.flight_bodies)
      if (fb.body) f(9, fb.key, fb.body);
  if (c.second_body) f(10, 0, c.second_body);
  if (c.hud_body) f(12, 0, c.hud_body);
}
}  // namespace

void Scene::snapshot(SceneDescriptor& out) const {
  // Every list is refilled in place (cleared by length, copied into the
  // storage it holds), so snapshotting an unchanged scene into the previous
  // frame's descriptor allocates nothing. The part of the other kind is
  // reset, so a reused descriptor equals a fresh one.
  out.bodies.clear();
  out.card_values.clear();
  out.keyed_words.clear();
  out.flight_words.clear();
  std::size_t bodies = 0;
  if (const auto* single = std::get_if<SingleScene>(&content)) {
    out.kind = 1;
    out.single = *single;
    if (!(out.cards == CardsValues{})) out.cards = CardsValues{};
    bodies = 1;
  } else {
    const auto& c = std::get<CardsScene>(content);
    out.kind = 2;
    out.single = SingleValues{};
    out.cards = static_cast<const CardsValues&>(c);
    out.card_values.reserve(c.cards.size());
    for (const SceneCard& card : c.cards) out.card_values.push_back(static_cast<const CardValues&>(card));
    out.keyed_words.reserve(c.keyed.size());
    for (const KeyedBody& k : c.keyed) out.keyed_words.push_back(k.words);
    if (c.has_flight) {
      out.flight_words.reserve(c.flight_bodies.size());
      for (const FlightBody& f : c.flight_bodies) out.flight_words.push_back(f.word);
    }
    bodies = 5 * c.cards.size() + c.tagged.size() + c.keyed.size() + c.flight_bodies.size() + 4;
  }
  out.bodies.reserve(bodies);
  each_body(*this, [&](std::uint8_t role, std::uint64_t key, const Body& b) {
    out.bodies.push_back({role, key, b.identity()});
  });
}

SceneDescriptor Scene::snapshot() const {
  SceneDescriptor d;
  snapshot(d);
  return d;
}

// ---- Channels ---------------------------------------------------------------

std::optional<std::string_view> Scene::active_channel(double t) const {
  const auto* c = std::get_if<CardsScene>(&content);
  if (!c) return std::nullopt;
  const Channels& ch = c->channels;
  auto flight_runs = [&] { return c->has_flight && c->flight && c->flight->tween.runs(t); };
  if (c->flags.frozen) {
    if (flight_runs()) return kChannelNames[9];
    return std::nullopt;
  }
  if (ch.orbit.active(t)) return kChannelNames[0];
  if (ch.transition.tween.runs(t)) return kChannelNames[1];
  if (ch.curve.runs(t)) return kChannelNames[2];
  if (ch.open.present() && ch.open.runs(t)) return kChannelNames[3];
  for (const SceneCard& card : c->cards)
    if (card.presence.runs(t)) return kChannelNames[4];
  if (ch.flip.present() && ch.flip.runs(t)) return kChannelNames[5];
  if (ch.curtain.present() && ch.curtain.runs(t)) return kChannelNames[6];
  for (const SceneCard& card : c->cards)
    if (card.pill_a.active(t) || card.pill_b.active(t)) return kChannelNames[7];
  if (c->ghost.tween.present() && c->ghost.tween.runs(t)) return kChannelNames[8];
  if (flight_runs()) return kChannelNames[9];
  return std::nullopt;
}

CardPose Scene::card_pose(std::size_t i, double t) const {
  const auto& c = std::get<CardsScene>(content);
  const auto& poses = c.channels.transition.poses;
  TAVRIN_ASSERT(i < poses.size(), "card pose {} asked of a scene with {} poses", i, poses.size());
  return blend_pose(poses[i], c.channels.transition.tween, t);
}

bool Scene::changes_between(double a, double b) const {
  const auto* c = std::get_if<CardsScene>(&content);
  if (!c) return false;
  auto differ = [](float x, float y) { return !(x == y); };
  const Channels& ch = c->channels;
  const CameraPose ca = camera_at(ch.orbit, ch.transition, a), cb = camera_at(ch.orbit, ch.transition, b);
  if (differ(ca.distance, cb.distance) || differ(ca.yaw, cb.yaw) || differ(ca.tilt, cb.tilt)) return true;
  if (differ(ch.curve.eased_at(a), ch.curve.eased_at(b))) return true;
  // The ring's radius and the arrangement's blend are sampled from the
  // transition too (the render side bends and spaces the cards by them).
  for (const ScalarPair& pair : {ch.transition.pair_a, ch.transition.pair_b})
    if (differ(transition_scalar(ch.transition, pair, a), transition_scalar(ch.transition, pair, b))) return true;
  auto pose_moves = [&](const PoseBlend& blend) {
    if (blend.mode == 1) {
      const CardPose pa = blend_pose(blend, ch.transition.tween, a), pb = blend_pose(blend, ch.transition.tween, b);
      for (int k = 0; k < 4; ++k)
        if (differ(pa.rotation[k], pb.rotation[k])) return true;
      for (int k = 0; k < 3; ++k)
        if (differ(pa.position[k], pb.position[k])) return true;
      return false;
    }
    if (blend.mode == 2) return false;  // absent
    // A static pose samples as `to` at every time; only NaN differs.
    for (float v : blend.to.rotation)
      if (std::isnan(v)) return true;
    for (float v : blend.to.position)
      if (std::isnan(v)) return true;
    return false;
  };
  // The New dashboard card's pose blend, sampled like a card's.
  if (pose_moves(ch.transition.extra)) return true;
  const auto& poses = ch.transition.poses;
  for (std::size_t i = 0; i < c->cards.size(); ++i) {
    const SceneCard& card = c->cards[i];
    if (i < poses.size() && pose_moves(poses[i])) return true;
    if (differ(card.presence.eased_at(a), card.presence.eased_at(b))) return true;
    if (differ(card.pill_a.value_at(a), card.pill_a.value_at(b))) return true;
    if (differ(card.pill_b.value_at(a), card.pill_b.value_at(b))) return true;
  }
  if (ch.open.present() && differ(ch.open.eased_at(a), ch.open.eased_at(b))) return true;
  for (const Tween* tw : {&ch.flip, &ch.curtain, &c->ghost.tween})
    if (tw->present() && differ(tw->linear_at(a), tw->linear_at(b))) return true;
  if (c->has_flight && c->flight && differ(c->flight->tween.linear_at(a), c->flight->tween.linear_at(b)))
    return true;
  return false;
}

// ---- Retirement -------------------------------------------------------------

namespace {

// The bodies in `list` (the only references the retired scene left, for
// those no one else holds) that `next` does not hold under the same role
// and key give up their draw lists; the list is emptied.
RetireResult recycle_listed(const Scene* next, std::vector<SceneBody>& list);

}  // namespace

RetireResult Scene::retire(const Scene* next, Scene&& old) {
  // Scratch kept per thread: retirement runs on the render thread every
  // publish, and steady state must not allocate.
  thread_local std::vector<SceneBody> list;
  list.clear();
  {
    Scene gone(std::move(old));
    gone.bodies(list);
  }  // the old scene is destroyed: the list holds its references now
  return recycle_listed(next, list);
}

RetireResult Scene::retire(const Scene* next, std::shared_ptr<const Scene> old) {
  thread_local std::vector<SceneBody> list;
  list.clear();
  if (!old) return {};
  old->bodies(list);
  old.reset();  // with its last holder the scene goes, and the list holds its references
  return recycle_listed(next, list);
}

namespace {

RetireResult recycle_listed(const Scene* next, std::vector<SceneBody>& list) {
  thread_local std::vector<BodyIdentity> keep;
  keep.clear();
  if (next)
    each_body(*next, [&](std::uint8_t role, std::uint64_t key, const Body& b) {
      keep.push_back({role, key, b.identity()});
    });
  auto less = [](const BodyIdentity& x, const BodyIdentity& y) {
    if (x.role != y.role) return x.role < y.role;
    if (x.key != y.key) return x.key < y.key;
    return std::less<const void*>()(x.id, y.id);
  };
  std::sort(keep.begin(), keep.end(), less);
  RetireResult out;
  for (SceneBody& entry : list) {
    BodyIdentity id{entry.role, entry.key, entry.body.identity()};
    if (std::binary_search(keep.begin(), keep.end(), id, less)) {
      entry.body.reset();
      continue;
    }
    if (auto taken = entry.body.try_take())
      out.recycled.push_back(std::move(*taken));
    else
      ++out.kept;
  }
  list.clear();
  return out;
}

}  // namespace

}  // namespace dashboard_scene
