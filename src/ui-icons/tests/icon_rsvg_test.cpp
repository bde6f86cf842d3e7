// Every built-in icon, as our tessellator triangulates it, covers what
// librsvg's renderer covers for the same document, within a small tolerance.
// Our triangles are rasterised on the CPU with 4 x 4 samples a pixel and
// compared with rsvg-convert's alpha.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "raster.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-icons/icon_source.hpp"

namespace ui_icons {
namespace {

namespace fs = std::filesystem;

struct Comparison {
  double difference = 0;  // Σ|ours - rsvg| / Σ rsvg
  double rsvg_area = 0;   // in pixels
};

class IconsAgainstRsvg : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("icons-rsvg-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Renders one document with rsvg-convert at w x h and compares coverage.
  Comparison compare(std::size_t index, const IconMesh& mesh, int w, int h) {
    const auto& slice = icon_slices()[index];
    const fs::path svg = dir_ / "icon.svg", png = dir_ / "icon.png";
    std::ofstream(svg, std::ios::binary) << icon_source_text().substr(slice.offset, slice.length);
    const std::string cmd = "rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " -o " +
                            png.string() + " " + svg.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto image = testing::read_png(png.string());
    EXPECT_TRUE(image && image->width == w && image->height == h);
    if (!image) return {1, 0};
    const float scale = static_cast<float>(w);  // the normalised longer side spans the width
    std::vector<Vec2> px;
    px.reserve(mesh.points.size());
    for (const Vec2 p : mesh.points) px.push_back({p.x * scale, p.y * scale});
    const auto ours = testing::rasterise(px, w, h);
    Comparison c;
    double diff = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const double theirs = image->rgba[i * 4 + 3] / 255.0;
      diff += std::fabs(ours[i] - theirs);
      c.rsvg_area += theirs;
    }
    c.difference = c.rsvg_area > 0 ? diff / c.rsvg_area : 1;
    return c;
  }

  fs::path dir_;
};

TEST_F(IconsAgainstRsvg, EveryIconCoversWhatRsvgCovers) {
  const IconSet set = IconSet::build();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const IconMesh& mesh = set.at(i);
    const bool wide = mesh.size.y < 0.5f;
    const int w = wide ? 1024 : 64;
    const int h = wide ? static_cast<int>(std::lround(mesh.size.y * w)) : 64;
    const Comparison c = compare(i, mesh, w, h);
    // Edges differ by sampling (4 x 4 samples here, rsvg's own
    // anti-aliasing) and round parts by flattening; a missing or extra part
    // of a drawing moves the figure by far more.
    EXPECT_LT(c.difference, 0.04) << kIconNames[i] << ": rsvg covers " << c.rsvg_area << " px";
    EXPECT_GT(c.rsvg_area, 20) << kIconNames[i];
  }
}

TEST(IconTriangles, TranslucentIconsShowNoDarkerOverlaps) {
  // Each stroke is one unioned outline and the drawings keep their parts
  // apart (or in one path), so no point of an icon is covered twice. The
  // tessellator's crossing points are rounded to floats, which leaves slivers
  // a few samples wide; two parts that truly overlap share hundreds (a round
  // cap reaching into another stroke covers about 900 samples here).
  const IconSet set = IconSet::build();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const IconMesh& mesh = set.at(i);
    std::vector<Vec2> px;
    for (const Vec2 p : mesh.points) px.push_back({p.x * 256, p.y * 256});
    EXPECT_LE(testing::overlapping_samples(px, 256, static_cast<int>(std::ceil(mesh.size.y * 256)), 2), 16u)
        << kIconNames[i];
  }
}

}  // namespace
}  // namespace ui_icons
