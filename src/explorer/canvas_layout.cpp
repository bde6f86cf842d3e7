// The card canvas's layout. Sections:
//   texts      card measuring
//   geometry   ports, curves, dashes
//   layout     layout_cards, its unchanged test and the settled copy
#include "explorer/canvas_layout.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace explorer {

// ---- texts --------------------------------------------------------------------------

CardText CardText::measure(text_engine::FontSystem& fonts, const ExplorerMetrics& m, const CanvasCard& card) {
  CardText t;
  t.kind = card.kind;
  t.title = ui_core::Label::make(card.title, m[7], m[7] + 4, fonts);
  const float title_w = t.title.width(fonts);
  float body_w = 0;
  if (!card.body.empty()) {
    t.body = ui_core::Label::make(card.body, m[8], m[8] + 3, fonts);
    body_w = t.body->width(fonts);
  }
  // The title's row also holds m[10] + 6 beside the title, so that room counts towards the title
  // only, never the body. With a title of 100, a body of 140, m[10] = 16 and m[9] = 10 this gives
  // max(122, 140) + 20 = 160.
  float natural = std::max(title_w + m[10] + 6, body_w) + 2 * m[9];
  // std::clamp is undefined when its lower bound is above its upper one, so the check has to come
  // first.
  if (m.card_widths_valid()) natural = std::clamp(natural, m[12], m[13]);
  t.width = std::ceil(natural);
  // The labels were first measured without a limit to find the natural width. Now they get the
  // room left inside the final card and are laid out again, so a clamped card does not keep the
  // wider layout.
  t.title.max_width = t.width - 2 * m[9] - (m[10] + 6);
  t.title.layout(fonts);
  if (t.body) {
    t.body->max_width = t.width - 2 * m[9];
    t.body->layout(fonts);
  }
  // The height comes from the metrics alone, not from the laid out labels. With m[7] = 14, m[8] =
  // 12 and m[9] = 10 a card is 38 high, or 56 with a body.
  t.height = std::ceil(m[7] + 2 * m[9] + 4 + (t.body ? m[8] + 6 : 0.0f));
  return t;
}

// ---- geometry -----------------------------------------------------------------------

float port_fraction(std::size_t k, std::size_t m) {
  // Dividing by m + 1 keeps ports off the corners, and the 0.8 draws them further towards the
  // middle. One port sits at 0.5; three have shares 0.25, 0.5 and 0.75 and land at 0.3, 0.5 and
  // 0.7.
  const float share = static_cast<float>(k + 1) / static_cast<float>(m + 1);
  return (share - 0.5f) * 0.8f + 0.5f;
}

std::vector<CanvasPoint> bezier_points(CanvasPoint s, CanvasPoint c1, CanvasPoint c2, CanvasPoint e) {
  std::vector<CanvasPoint> out;
  out.reserve(25);
  // Both ends are included, hence 25 points for 24 steps. At i = 0 only the weight of s is left
  // and at i = 24 only that of e, so a finite curve touches both ports exactly.
  for (int i = 0; i <= 24; ++i) {
    const float u = static_cast<float>(i) / 24.0f;
    const float v = 1.0f - u;
    const float a = v * v * v, b = 3 * v * v * u, c = 3 * v * u * u, d = u * u * u;
    out.push_back(CanvasPoint{a * s.x + b * c1.x + c * c2.x + d * e.x, a * s.y + b * c1.y + c * c2.y + d * e.y});
  }
  return out;
}

// Walks the line with `left` as the distance still to go in the current dash or gap. A straight
// line of length 12 gives a dash from 0 to 5, a gap to 9 and a last, shorter dash from 9 to 12.
std::vector<std::vector<CanvasPoint>> dash_polyline(const std::vector<CanvasPoint>& points) {
  std::vector<std::vector<CanvasPoint>> pieces;
  if (points.size() < 2) return pieces;
  std::vector<CanvasPoint> piece;
  bool drawing = true;
  float left = 5.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    CanvasPoint pos = points[i];
    const CanvasPoint b = points[i + 1];
    if (drawing && piece.empty()) piece.push_back(pos);
    for (;;) {
      const float dx = b.x - pos.x, dy = b.y - pos.y;
      const float len = std::sqrt(dx * dx + dy * dy);
      // The second test avoids dividing by a length of almost zero. A NaN length fails the first
      // test and takes the branch that breaks, so bad coordinates cannot keep the inner loop
      // running.
      if (len >= left && len > 0.000001f) {
        const float f = left / len;
        pos = CanvasPoint{pos.x + dx * f, pos.y + dy * f};
        // The same push closes a dash or opens the next one: at the end of a gap `piece` is empty,
        // and this point becomes its first.
        piece.push_back(pos);
        if (drawing) {
          pieces.push_back(std::move(piece));
          piece.clear();
          drawing = false;
          left = 4.0f;
        } else {
          drawing = true;
          left = 5.0f;
        }
      } else {
        // The unused distance carries over to the next segment, so dashes keep their length around
        // the bends of a curve.
        left -= len;
        if (drawing) piece.push_back(b);
        break;
      }
    }
  }
  if (drawing && piece.size() >= 2) pieces.push_back(std::move(piece));
  return pieces;
}

// The control points leave each card at a right angle to its side. Across, with A at (0, 0) and B
// at (200, 0), both 100 by 40 with fractions 0.5, the curve runs from (100, 20) to (200, 20); d is
// 35, so the controls are at x = 135 and x = 165.
LinkCurve link_curve(const CardBox& a, const CardBox& b, float pa, float pb, bool across) {
  LinkCurve c;
  if (across) {
    // Equal centres count as ahead. layout_cards makes the same comparison when it groups ports;
    // if the two differed, a fraction spread for one side would be used on the other.
    const bool ahead = a.x + a.w * 0.5f <= b.x + b.w * 0.5f;
    c.start = {ahead ? a.x + a.w : a.x, a.y + pa * a.h};
    c.end = {ahead ? b.x : b.x + b.w, b.y + pb * b.h};
    // max() keeps 24 when the distance is NaN.
    const float d = std::max(std::fabs(c.end.x - c.start.x) * 0.35f, 24.0f);
    const float s = ahead ? d : -d;
    c.c1 = {c.start.x + s, c.start.y};
    c.c2 = {c.end.x - s, c.end.y};
  } else {
    const bool ahead = a.y + a.h * 0.5f <= b.y + b.h * 0.5f;
    c.start = {a.x + pa * a.w, ahead ? a.y + a.h : a.y};
    c.end = {b.x + pb * b.w, ahead ? b.y : b.y + b.h};
    const float d = std::max(std::fabs(c.end.y - c.start.y) * 0.35f, 24.0f);
    const float s = ahead ? d : -d;
    c.c1 = {c.start.x, c.start.y + s};
    c.c2 = {c.end.x, c.end.y - s};
  }
  c.points = bezier_points(c.start, c.c1, c.c2, c.end);
  return c;
}

namespace {

struct CardRect : CardBox {
  float centre_x() const { return x + w * 0.5f; }
  float centre_y() const { return y + h * 0.5f; }
};

// The dashes need no comparison, as they are cut from the points and the flag tested here. A NaN
// coordinate never equals itself, so such a path counts as changed.
bool same_points(const LinkPath& a, const LinkPath& b) {
  if (a.dashed != b.dashed || a.first_id != b.first_id || a.second_id != b.second_id ||
      a.points.size() != b.points.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    if (!(a.points[i].x == b.points[i].x && a.points[i].y == b.points[i].y)) return false;
  }
  return true;
}

struct PortEntry {
  std::size_t link = 0;
  std::size_t other = 0;
  float centre = 0;  // of the other card, on the in-layer axis
};

// Stable by centre, the lower link position first when centres are equal
// or do not compare (NaN). Insertion keeps the order well defined whatever
// the values.
void sort_ports(std::vector<PortEntry>& group) {
  const auto before = [](const PortEntry& a, const PortEntry& b) {
    if (a.centre < b.centre) return true;
    if (b.centre < a.centre) return false;
    return a.link < b.link;
  };
  // std::sort requires a consistent ordering, which NaN centres would break; this loop stays
  // within the vector whatever `before` answers.
  for (std::size_t i = 1; i < group.size(); ++i) {
    for (std::size_t j = i; j > 0 && before(group[j], group[j - 1]); --j) std::swap(group[j], group[j - 1]);
  }
}

}  // namespace

// ---- layout -------------------------------------------------------------------------

std::shared_ptr<const CanvasLayout> CanvasLayout::make_empty() {
  auto l = std::make_shared<CanvasLayout>();
  l->input = std::make_shared<const CardContent>();
  return l;
}

// Measured cards become diagram nodes, the placed nodes become rectangles, and these give the
// ports and curves that are then compared with the shown layout. Null `content` or `current` is
// treated as empty. `generation` keeps its default of 0 in the result.
LayoutResult layout_cards(text_engine::FontSystem& fonts, const CanvasLook& look,
                          std::shared_ptr<const CardContent> content, const std::shared_ptr<const CanvasLayout>& current,
                          std::uint8_t option, bool relayout) {
  if (!content) content = std::make_shared<const CardContent>();
  const CardContent& in = *content;
  const std::size_t n = in.cards.size();
  const bool across = option != 0;  // layers along x

  // 1. The working copy: the shown layout is shared, so it is never changed.
  auto work = std::make_shared<CanvasLayout>(current ? *current : *CanvasLayout::make_empty());
  // The reuse test below compares only title, body and kind. New fonts or metrics go unnoticed
  // unless `relayout` empties the map.
  if (relayout) work->texts.clear();
  // A card is shown as leaving for one layout only. This must precede the map of previous
  // positions, so that a card which comes back while leaving enters afresh instead of counting as
  // kept.
  std::erase_if(work->places, [](const CardPlace& p) { return p.state == PlaceState::Leaving; });
  work->fading.clear();

  // 2. Card texts.
  std::vector<const CardText*> text_of(n, nullptr);
  for (std::size_t i = 0; i < n; ++i) {
    const CanvasCard& card = in.cards[i];
    auto it = work->texts.find(card.id);
    // `measure` leaves the label unset for an empty body, so an unset label compares as an empty
    // string.
    const bool reuse = it != work->texts.end() && it->second->title.text == card.title &&
                       (it->second->body ? it->second->body->text : std::string()) == card.body &&
                       it->second->kind == card.kind;
    if (!reuse) {
      auto measured = std::make_shared<const CardText>(CardText::measure(fonts, look, card));
      it = work->texts.insert_or_assign(card.id, std::move(measured)).first;
    }
    text_of[i] = it->second.get();
  }

  // 3, 4. Previous positions and kept ranks.
  std::unordered_map<std::string_view, CanvasPoint> previous;
  // The keys are views into the strings of work->places, and those of `rank` into
  // work->kept_order; neither list may change until the lookups are done. A kept card starts from
  // its former target, not from a position halfway through a move.
  for (const CardPlace& p : work->places) previous[p.id] = p.to;
  std::unordered_map<std::string_view, std::size_t> rank;
  for (std::size_t i = 0; i < work->kept_order.size(); ++i) rank[work->kept_order[i]] = i;

  // 5. Kept cards first in their kept order, new cards after in card order.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::vector<std::optional<std::size_t>> rank_of(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (auto it = rank.find(in.cards[i].id); it != rank.end()) rank_of[i] = it->second;
  }
  // With a kept order of c, a and the cards a, b, c, the result is the indices 2, 0, 1: c and a
  // keep their order and the new b follows.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    if (rank_of[i] && rank_of[j]) return *rank_of[i] < *rank_of[j];
    if (rank_of[i]) return true;
    if (rank_of[j]) return false;
    return i < j;
  });

  // 6, 7. The diagram.
  diagram::DiagramInput graph;
  std::vector<std::uint64_t> node_of(n, 0);
  // Nodes are added in the sorted order, so a node's number is generally not the card's index.
  // Positions in `placed` must be looked up through node_of.
  for (std::size_t i : order) node_of[i] = graph.add_node(text_of[i]->width, text_of[i]->height);
  // Self links and links to absent cards are skipped. The edge, port and curve loops all use this
  // test, which also keeps their indexing within range.
  const auto drawn = [&](const CanvasLink& l) { return l.first != l.second && l.first < n && l.second < n; };
  for (const CanvasLink& l : in.links) {
    if (!drawn(l)) continue;
    if (l.dashed) {
      graph.add_edge_flagged(node_of[l.first], node_of[l.second]);
    } else {
      graph.add_edge(node_of[l.first], node_of[l.second]);
    }
  }
  diagram::LayoutConfig config;
  config.node_gap = LayoutSpacing::kNodeGap;
  config.node_dummy_gap = LayoutSpacing::kNodeDummyGap;
  config.dummy_gap = LayoutSpacing::kDummyGap;
  config.min_layer_gap = LayoutSpacing::kMinLayerGap;
  config.horizontal = option;
  const diagram::DiagramLayout placed = diagram::layered::layout(graph, config);

  // 8, 9. Places.
  std::vector<CardPlace> places;
  places.reserve(n + work->places.size());
  std::unordered_set<std::string_view> input_ids;
  for (std::size_t i = 0; i < n; ++i) {
    const CanvasCard& card = in.cards[i];
    input_ids.insert(card.id);
    const CanvasPoint to = placed.nodes[node_of[i]];
    if (auto it = previous.find(card.id); it != previous.end()) {
      places.push_back(CardPlace{card.id, it->second, to, PlaceState::Kept});
    } else {
      places.push_back(CardPlace{card.id, to, to, PlaceState::Entering});
    }
  }
  for (const CardPlace& p : work->places) {
    if (input_ids.contains(p.id)) continue;
    auto it = previous.find(p.id);
    const CanvasPoint at = it != previous.end() ? it->second : p.to;
    // Leaving cards stay where they were and only fade, so both ends of the move are the same
    // point.
    places.push_back(CardPlace{p.id, at, at, PlaceState::Leaving});
  }

  // 10, 11. Rectangles and ports.
  std::vector<CardRect> rect(n);
  for (std::size_t i = 0; i < n; ++i) {
    const CanvasPoint p = placed.nodes[node_of[i]];
    rect[i] = CardRect{{p.x, p.y, text_of[i]->width, text_of[i]->height}};
  }
  const auto layer_centre = [&](std::size_t i) { return across ? rect[i].centre_x() : rect[i].centre_y(); };
  const auto lane_centre = [&](std::size_t i) { return across ? rect[i].centre_y() : rect[i].centre_x(); };
  // Groups keyed by (card, far side): index 2 * card + far.
  std::unordered_map<std::size_t, std::vector<PortEntry>> groups;
  for (std::size_t li = 0; li < in.links.size(); ++li) {
    const CanvasLink& l = in.links[li];
    if (!drawn(l)) continue;
    const bool ahead = layer_centre(l.first) <= layer_centre(l.second);
    // A link takes one port on each card, on the sides facing each other. If card 0 is ahead of
    // card 3, the entries go to slots 1 and 6. Sorting by the other card's centre later lets
    // neighbouring ports lead to neighbouring cards.
    groups[2 * l.first + (ahead ? 1 : 0)].push_back(PortEntry{li, l.second, lane_centre(l.second)});
    groups[2 * l.second + (ahead ? 0 : 1)].push_back(PortEntry{li, l.first, lane_centre(l.first)});
  }
  // Fractions by (link position, card index).
  std::unordered_map<std::uint64_t, float> fraction;
  const auto key = [](std::size_t link, std::size_t card) {
    // The link is in the upper half and the card in the lower, so keys are unique while both stay
    // below 2^32. Link 2 at card 5 gives 0x200000005.
    return (static_cast<std::uint64_t>(link) << 32) ^ static_cast<std::uint64_t>(card);
  };
  // The map's iteration order does not matter, because each pair of link and card occurs in just
  // one group.
  for (auto& [slot, group] : groups) {
    sort_ports(group);
    const std::size_t card = slot / 2;
    for (std::size_t k = 0; k < group.size(); ++k) fraction[key(group[k].link, card)] = port_fraction(k, group.size());
  }

  // 12, 13. Curves and dashes.
  std::vector<LinkPath> links;
  for (std::size_t li = 0; li < in.links.size(); ++li) {
    const CanvasLink& l = in.links[li];
    if (!drawn(l)) continue;
    const auto frac = [&](std::size_t card) {
      auto it = fraction.find(key(li, card));
      return it == fraction.end() ? 0.5f : it->second;
    };
    LinkPath path;
    path.points = link_curve(rect[l.first], rect[l.second], frac(l.first), frac(l.second), across).points;
    if (l.dashed) path.dashes = dash_polyline(path.points);
    path.first_id = in.cards[l.first].id;
    path.second_id = in.cards[l.second].id;
    path.dashed = l.dashed;
    links.push_back(std::move(path));
  }

  // 14. Unchanged: the same cards kept in place and the same curves.
  bool unchanged = places.size() == work->places.size() && links.size() == work->links.size();
  for (std::size_t i = 0; unchanged && i < places.size(); ++i) {
    const CardPlace& p = places[i];
    unchanged = p.state == PlaceState::Kept && p.from.x == p.to.x && p.from.y == p.to.y;
  }
  for (std::size_t i = 0; unchanged && i < links.size(); ++i) unchanged = same_points(links[i], work->links[i]);

  // 15, 16. Commit.
  if (unchanged) {
    work->places = std::move(places);
    work->links = std::move(links);
  } else {
    // The old links must move to `fading` before the new ones overwrite them.
    work->fading = std::move(work->links);
    work->links = std::move(links);
    work->places = std::move(places);
    // The order along the layer axis's cross direction is what the next call starts from. Cards 0,
    // 1 and 2 at 90, 0 and 45 are remembered as 1, 2, 0.
    std::vector<std::pair<float, std::size_t>> lane(n);
    for (std::size_t i = 0; i < n; ++i) {
      const CanvasPoint p = placed.nodes[node_of[i]];
      lane[i] = {across ? p.y : p.x, i};
    }
    std::stable_sort(lane.begin(), lane.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    work->kept_order.clear();
    for (const auto& [coord, i] : lane) work->kept_order.push_back(in.cards[i].id);
  }
  work->input = content;

  // 17. The settled copy.
  auto settled = std::make_shared<CanvasLayout>(*work);
  std::erase_if(settled->places, [](const CardPlace& p) { return p.state == PlaceState::Leaving; });
  for (CardPlace& p : settled->places) {
    p.from = p.to;
    p.state = PlaceState::Kept;
  }
  settled->fading.clear();
  // Only the settled copy drops the texts of departed cards; `work` still needs them to paint
  // those cards while they fade.
  std::erase_if(settled->texts, [&](const auto& entry) { return !input_ids.contains(entry.first); });

  LayoutResult out;
  out.layout = std::move(work);
  out.next = std::move(settled);
  out.extent = placed.size;
  out.outcome = unchanged ? LayoutResult::kShowAtOnce : LayoutResult::kAnimate;
  return out;
}

}  // namespace explorer
