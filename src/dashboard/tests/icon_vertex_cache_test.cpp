// The chrome's kept icon vertices: a kept draw appends exactly what placing
// the icon again would, any change of icon, place, colour or mesh alpha
// places it afresh, clipped icons take the set's clipping path, the cache
// stays bounded, the footer's toggles drawn through it append what the
// painter would, and the viewer's chrome painted through changing hover
// and footer states ends with the very list a fresh viewer paints.
#include <gtest/gtest.h>

#include <cstring>

#include "dashboard/chrome.hpp"
#include "dashboard/footer.hpp"
#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-icons/testing/icons.hpp"

namespace dashboard {
namespace {

using Colour = render_core::Mesh::Colour;

bool same_vertex_bytes(const std::vector<render_core::MeshVertex>& a, const std::vector<render_core::MeshVertex>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(render_core::MeshVertex)) == 0);
}

// The vertices `draw_icon` appends to a fresh mesh of alpha `alpha`.
std::vector<render_core::MeshVertex> placed_icon(std::string_view name, ui_paint::Rect rect, ui_paint::Rect clip,
                                            Colour colour, float alpha = 1.0f) {
  render_core::Mesh m;
  m.set_alpha(alpha);
  std::vector<render_core::Point> scratch;
  draw_icon(m, test_icons(), name, rect, clip, colour, scratch);
  return m.vertices;
}

const ui_paint::Rect kIconClip{0, 0, 200, 200};

TEST(IconVertexCache, AKeptDrawAppendsExactlyWhatPlacingAppends) {
  struct Case {
    const char* name;
    ui_paint::Rect rect;
    Colour colour;
    float alpha;
  };
  const std::vector<Case> cases = {
      {"gear", {10, 12, 16, 16}, {0.2f, 0.3f, 0.4f, 1}, 1},
      {"squares-four", {40.25f, 7.5f, 22, 22}, {1, 1, 1, 0.5f}, 1},
      {"ostrane-mark", {3, 3, 30, 20}, {0.9f, 0.1f, 0.1f, 1}, 0.4f},  // wide rect: centred square
      {"no-such-icon", {100, 100, 12, 12}, {0, 0, 0, 1}, 1},          // draws icon 0
  };
  for (const Case& k : cases) {
    IconVertexCache cache;
    const auto want = placed_icon(k.name, k.rect, kIconClip, k.colour, k.alpha);
    ASSERT_FALSE(want.empty()) << k.name;
    for (int frame = 0; frame < 3; ++frame) {
      render_core::Mesh m;
      m.set_alpha(k.alpha);
      m.fill_rect({0, 0, 5, 5}, {1, 0, 0, 1});  // the kept run lands after what is already there
      cache.draw(m, test_icons(), k.name, k.rect, kIconClip, k.colour);
      ASSERT_EQ(m.vertices.size(), want.size() + 6) << k.name << " frame " << frame;
      const std::vector<render_core::MeshVertex> icon(m.vertices.begin() + 6, m.vertices.end());
      EXPECT_TRUE(same_vertex_bytes(icon, want)) << k.name << " frame " << frame;
    }
    EXPECT_EQ(cache.misses(), 1u) << k.name;
    EXPECT_EQ(cache.size(), 1u) << k.name;
  }
}

// An entry keeps a placed point a vertex (8 bytes), not the 56-byte vertex:
// the rest of an icon's vertex is the key's colour at the mesh's alpha.
TEST(IconVertexCache, AnEntryKeepsAPointAVertex) {
  IconVertexCache cache;
  render_core::Mesh m;
  m.set_alpha(0.7f);
  cache.draw(m, test_icons(), "gear", {10, 12, 16, 16}, kIconClip, {0.2f, 0.3f, 0.4f, 1});
  cache.draw(m, test_icons(), "users", {40, 12, 20, 20}, kIconClip, {1, 1, 1, 0.5f});
  cache.draw_rotated(m, test_icons(), "platform-wordmark", 4, 60, 90, {0.5f, 0.5f, 0.5f, 1});
  ASSERT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.kept_bytes(), m.vertices.size() * sizeof(render_core::Point));
  EXPECT_EQ(sizeof(render_core::Point), 8u);
}

TEST(IconVertexCache, AnyChangedInputPlacesTheIconAfresh) {
  const ui_paint::Rect rect{10, 10, 16, 16};
  const Colour ink{0.2f, 0.3f, 0.4f, 1};
  struct Case {
    const char* what;
    const char* name;
    ui_paint::Rect rect;
    Colour colour;
    float alpha;
  };
  const std::vector<Case> cases = {
      {"icon", "x", rect, ink, 1},
      {"x", "gear", {11, 10, 16, 16}, ink, 1},
      {"y", "gear", {10, 10.5f, 16, 16}, ink, 1},
      {"size", "gear", {10, 10, 18, 18}, ink, 1},
      {"colour", "gear", rect, {0.2f, 0.3f, 0.4f, 0.5f}, 1},
      {"mesh alpha", "gear", rect, ink, 0.5f},
  };
  for (const Case& k : cases) {
    IconVertexCache cache;
    render_core::Mesh first;
    cache.draw(first, test_icons(), "gear", rect, kIconClip, ink);
    render_core::Mesh m;
    m.set_alpha(k.alpha);
    cache.draw(m, test_icons(), k.name, k.rect, kIconClip, k.colour);
    EXPECT_EQ(cache.misses(), 2u) << k.what;
    EXPECT_TRUE(same_vertex_bytes(m.vertices, placed_icon(k.name, k.rect, kIconClip, k.colour, k.alpha))) << k.what;
    // Both are kept: going back to the first is a hit with the first's vertices.
    render_core::Mesh back;
    cache.draw(back, test_icons(), "gear", rect, kIconClip, ink);
    EXPECT_EQ(cache.misses(), 2u) << k.what;
    EXPECT_TRUE(same_vertex_bytes(back.vertices, first.vertices)) << k.what;
  }
}

TEST(IconVertexCache, ARotatedDrawMatchesPlaceRotated) {
  const ui_icons::IconMesh& word = test_icons().lookup("platform-wordmark");
  const Colour colour{0.5f, 0.5f, 0.5f, 1};
  std::vector<render_core::Point> pts;
  word.place_rotated(30.5f, 200, 120, pts);
  render_core::Mesh want;
  want.push_translated(pts, pts.size(), {0, 0}, colour);
  IconVertexCache cache;
  for (int frame = 0; frame < 2; ++frame) {
    render_core::Mesh m;
    cache.draw_rotated(m, test_icons(), "platform-wordmark", 30.5f, 200, 120, colour);
    EXPECT_TRUE(same_vertex_bytes(m.vertices, want.vertices)) << frame;
  }
  EXPECT_EQ(cache.misses(), 1u);
  // The upright draw of the same icon at the same place is another entry.
  render_core::Mesh upright;
  cache.draw(upright, test_icons(), "platform-wordmark", {30.5f, 200, 120, 0}, {0, 0, 1000, 1000}, colour);
  EXPECT_EQ(cache.misses(), 2u);
}

TEST(IconVertexCache, AClippedIconTakesTheSetsClippingPathAndIsNotKept) {
  const ui_paint::Rect rect{190, 190, 20, 20}, clip{0, 0, 200, 200};
  const Colour ink{1, 1, 1, 1};
  render_core::Mesh want;
  test_icons().draw(want, "gear", {rect.x, rect.y, rect.width, rect.height}, {clip.x, clip.y, clip.width, clip.height},
                    ink);
  IconVertexCache cache;
  for (int frame = 0; frame < 2; ++frame) {
    render_core::Mesh m;
    cache.draw(m, test_icons(), "gear", rect, clip, ink);
    EXPECT_TRUE(same_vertex_bytes(m.vertices, want.vertices)) << frame;
    for (const auto& v : m.vertices) {
      EXPECT_LE(v.position[0], 200.0f);
      EXPECT_LE(v.position[1], 200.0f);
    }
  }
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.misses(), 0u);
}

TEST(IconVertexCache, AFloodOfPlacementsStaysBoundedAndCorrect) {
  IconVertexCache cache;
  const Colour ink{0, 0, 0, 1};
  for (std::size_t i = 0; i < 3 * IconVertexCache::kMaxEntries + 5; ++i) {
    const ui_paint::Rect rect{float(i % 150), float(i / 150), 12, 12};
    render_core::Mesh m;
    cache.draw(m, test_icons(), "x", rect, kIconClip, ink);
    ASSERT_TRUE(same_vertex_bytes(m.vertices, placed_icon("x", rect, kIconClip, ink))) << i;
    ASSERT_LE(cache.size(), IconVertexCache::kMaxEntries) << i;
  }
  // The latest placement is still kept.
  const std::size_t last = 3 * IconVertexCache::kMaxEntries + 4;
  const std::uint64_t misses = cache.misses();
  render_core::Mesh m;
  cache.draw(m, test_icons(), "x", {float(last % 150), float(last / 150), 12, 12}, kIconClip, ink);
  EXPECT_EQ(cache.misses(), misses);
}

// ---- The footer's toggles ------------------------------------------------------------------------

// The footer painted with its icons through the kept vertices appends the
// very vertices `UiPainter::icon` appends, on a painter that moves, scales,
// fades or clips, and over frames where items change state (so kept runs
// of an earlier state must not come back).
TEST(FooterKeptIcons, PaintsTheVerticesThePainterWouldAppend) {
  struct Case {
    const char* what;
    float tx, ty, scale, opacity;
    ui_paint::Rect target_clip;
  };
  const std::vector<Case> cases = {
      {"plain", 0, 0, 1, 1, {0, 0, 800, 200}},
      {"moved and scaled", 30.5f, 12.25f, 1.5f, 1, {0, 0, 1600, 400}},
      {"faded painter", 0, 0, 1, 0.5f, {0, 0, 800, 200}},
      {"clip through the icons", 0, 0, 1, 1, {0, 0, 800, 62}},
  };
  struct State {
    int active, hovered, disabled;
    float opacity;
  };
  const std::vector<State> frames = {{0, -1, -1, 1}, {0, -1, -1, 1}, {1, 3, -1, 1}, {1, 3, 2, 0.6f}, {0, -1, -1, 1}};
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_paint::Rect bounds{10, 40, 420, 48};
  for (const Case& c : cases) {
    Footer footer(Footer::view_toggles());
    footer.measure(test_fonts());
    IconVertexCache kept;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const State& st = frames[f];
      for (std::size_t i = 0; i < footer.items.size(); ++i) {
        footer.items[i].active = int(i) == st.active;
        footer.items[i].hovered = int(i) == st.hovered;
        footer.items[i].enabled = int(i) != st.disabled;
      }
      auto paint = [&](bool through_cache) {
        render_core::Mesh mesh;
        ui_paint::DrawLists lists;
        ui_paint::UiPainter p(mesh, lists, test_icons(), c.target_clip, {255, 0, 255, 1}, c.scale);
        p.translation_x = c.tx;
        p.translation_y = c.ty;
        p.scale = c.scale;
        p.set_opacity(c.opacity);
        if (through_cache)
          footer.paint(p, bounds, palette, st.opacity, kept);
        else
          footer.paint(p, bounds, palette, st.opacity);
        return mesh.vertices;
      };
      const auto want = paint(false);
      const auto got = paint(true);
      ASSERT_FALSE(want.empty()) << c.what;
      EXPECT_TRUE(same_vertex_bytes(got, want)) << c.what << ", frame " << f;
    }
    // The repeated frames were drawn from kept runs, not placed again.
    EXPECT_LT(kept.misses(), frames.size() * footer.items.size()) << c.what;
  }
}

// ---- The viewer's chrome -------------------------------------------------------------------------

struct RailChrome {
  std::unique_ptr<Viewer> v;
  docking::PanelCtx ctx;
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  RecordPainter painter{test_fonts(), test_icons(), palette, ctx};

  RailChrome() {
    v = Viewer::create(test_fonts(), {"Dashboard 1", "Dashboard 2"}, ViewerMetrics::medium(), nullptr);
    v->viewport = {0, 0, 1600, 900};
    v->rail_items = {RailItem{"Dashboards", "squares-four", RailKind::Tile, RailGroup::Top},
                     RailItem{"Data", "database", RailKind::Action, RailGroup::Middle},
                     RailItem{"Settings", "gear", RailKind::Square, RailGroup::Bottom}};
    v->rail_current = 0;
  }
  void paint(float footer_alpha = 1.0f) { v->paint_chrome(painter, 1.0f, {1600, 900}, 0, 0, footer_alpha); }
};

TEST(ChromeIcons, PaintingThroughHoverAndPressEndsWithAFreshViewersList) {
  // Each step is painted by a viewer that has been through every earlier
  // step and by a fresh one; their chrome and cap lists must be the same
  // bytes, so a kept icon never shows an earlier state's colour.
  struct Step {
    const char* what;
    std::optional<std::size_t> hover, press;
    std::optional<std::size_t> caption_hover;
    int footer_active = 0, footer_hovered = -1;
    float footer_alpha = 1.0f;
  };
  const std::vector<Step> steps = {
      {"rest", {}, {}, {}},
      {"square hovered", 2, {}, {}},
      {"square pressed", 2, 2, {}},
      {"action hovered", 1, {}, {}},
      {"caption hovered", {}, {}, 0},
      {"footer toggle hovered", {}, {}, {}, 0, 3},
      {"other layout active", {}, {}, {}, 1, -1},
      {"footer fading", {}, {}, {}, 1, -1, 0.5f},
      {"rest again", {}, {}, {}},
  };
  RailChrome through;
  for (const Step& s : steps) {
    auto set = [&](Viewer& v) {
      v.rail_hover = s.hover;
      v.rail_pressed = s.press;
      for (std::size_t i = 0; i < v.caption.count(); ++i) v.caption.items[i].hover = s.caption_hover == i;
      for (std::size_t i = 0; i < v.footer.items.size(); ++i) {
        v.footer.items[i].active = int(i) == s.footer_active;
        v.footer.items[i].hovered = int(i) == s.footer_hovered;
      }
    };
    set(*through.v);
    through.paint(s.footer_alpha);
    RailChrome fresh;
    set(*fresh.v);
    fresh.paint(s.footer_alpha);
    ASSERT_FALSE(fresh.v->layers[0].body->base_vertices.empty()) << s.what;
    ASSERT_FALSE(fresh.v->footer.items.empty());
    for (std::size_t layer = 0; layer < 2; ++layer) {
      const auto& a = through.v->layers[layer].body->base_vertices;
      const auto& b = fresh.v->layers[layer].body->base_vertices;
      ASSERT_EQ(a.size(), b.size()) << s.what << " layer " << layer;
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])), 0) << s.what << " layer " << layer;
    }
  }
}

}  // namespace
}  // namespace dashboard
