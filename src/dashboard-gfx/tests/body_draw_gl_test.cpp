// A secondary window's body picture drawn by the render host on llvmpipe:
// the sheet frame carries the picture, the host draws it over the sheet's
// background (body layer, then floating layer; rects, quads, images, text)
// and owes frames until the glyph worker delivered the text. The golden
// picture is docs/body-frame.png.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "body-picture/body_picture.hpp"
#include "body-picture/tests/sample_body.hpp"
#include "dashboard-gfx/body_draw.hpp"
#include "dashboard-gfx/exec.hpp"
#include "gl_executor.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dashboard_gfx {
namespace {

constexpr std::uint32_t kBodyW = 640, kBodyH = 420;
constexpr std::array<float, 4> kSheetBackground{0.02f, 0.03f, 0.05f, 1.0f};

struct BodyFrame {
  bool pending = false;
  std::optional<ReadbackPixels> pixels;
};

// One inline executor over an SDL window, with the embedded fonts' glyph
// worker; every test publishes sheet frames to it.
class BodyDrawGl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(exec_.start("body", kBodyW, kBodyH, true)); }

  BodyFrame draw(std::shared_ptr<const body_picture::BodyPicture> picture, bool readback) {
    if (readback) exec_->send(command::GoldenReadback{1});
    SheetFrame f;
    f.generation = ++generation_;
    f.width = kBodyW;
    f.height = kBodyH;
    f.scene.background = kSheetBackground;
    f.picture = std::move(picture);
    exec_->publish(1, std::move(f));
    BodyFrame out;
    for (auto& [id, n] : exec_->take_notices()) {
      if (auto* t = std::get_if<notice::Timing>(&n)) out.pending = t->block.pending != 0;
      if (auto* r = std::get_if<notice::Readback>(&n)) out.pixels = r->pixels;
    }
    return out;
  }

  // Draws until no glyph is owed (at most 30 s), then reads the frame back
  // as rows of RGBA without padding.
  ui_paint_testing::Frame settle(const std::shared_ptr<const body_picture::BodyPicture>& picture, bool* owed_first) {
    BodyFrame f = draw(picture, false);
    if (owed_first) *owed_first = f.pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (f.pending && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      f = draw(picture, false);
    }
    EXPECT_FALSE(f.pending) << "the glyph worker did not deliver the body's glyphs";
    f = draw(picture, true);
    EXPECT_TRUE(f.pixels.has_value());
    if (!f.pixels)
      return ui_paint_testing::Frame{kBodyW, kBodyH, std::vector<std::uint8_t>(std::size_t(kBodyW) * kBodyH * 4)};
    return testing::unpadded(*f.pixels);
  }

  ExecutorHandle& handle() { return *exec_; }

 private:
  testing::GlExecutor exec_;
  std::uint64_t generation_ = 0;
};

std::array<int, 3> body_pixel(const ui_paint_testing::Frame& f, float x, float y) {
  const std::size_t i = (std::size_t(y) * f.width + std::size_t(x)) * 4;
  return {f.rgba[i], f.rgba[i + 1], f.rgba[i + 2]};
}

// The sRGB byte of a linear channel.
int body_srgb(float linear) {
  const float c = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
  return int(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
}

float body_linear(int byte) {
  const float c = float(byte) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

void expect_near_rgb(std::array<int, 3> got, std::array<int, 3> want, int tolerance, const char* what) {
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c << ": got (" << got[0] << ", " << got[1]
                                            << ", " << got[2] << ")";
}

// How many pixels inside the rectangle differ from `base` by more than 40
// in some channel (ink on a plain fill).
std::size_t ink_in(const ui_paint_testing::Frame& f, float x0, float y0, float w, float h, std::array<int, 3> base) {
  std::size_t n = 0;
  for (auto y = std::uint32_t(y0); y < std::uint32_t(y0 + h); ++y) {
    for (auto x = std::uint32_t(x0); x < std::uint32_t(x0 + w); ++x) {
      const auto p = body_pixel(f, float(x), float(y));
      for (int c = 0; c < 3; ++c) {
        if (std::abs(p[c] - base[c]) > 40) {
          ++n;
          break;
        }
      }
    }
  }
  return n;
}

// A 16 x 16 head-and-shoulders picture: a green ground, a round face and
// dark shoulders, so the first person's avatar reads as a photo.
std::shared_ptr<ImagePayload> portrait() {
  auto payload = std::make_shared<ImagePayload>();
  payload->tag = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      const bool face = (fx - 8) * (fx - 8) + (fy - 6.5f) * (fy - 6.5f) <= 3.6f * 3.6f;
      const bool shoulders = (fx - 8) * (fx - 8) / 36 + (fy - 16.5f) * (fy - 16.5f) / 25 <= 1;
      if (face) payload->bytes.insert(payload->bytes.end(), {0xF1, 0xC2, 0x9B, 0xFF});
      else if (shoulders) payload->bytes.insert(payload->bytes.end(), {0x2B, 0x3A, 0x55, 0xFF});
      else payload->bytes.insert(payload->bytes.end(), {0x20, 0xA0, 0x60, 0xFF});
    }
  }
  return payload;
}

TEST_F(BodyDrawGl, TheSampleBodyDrawsLayerByLayerWithItsTextAndImage) {
  // The first person has a picture; the other two show initials tiles.
  constexpr std::uint64_t kAvatar = 77;
  handle().send(command::ImagePut{kAvatar, portrait()});

  body_picture_testing::SampleBody body;
  body.avatar = kAvatar;
  body_picture::BodyRecorder recorder;
  ASSERT_TRUE(body_picture::record_body(recorder, float(kBodyW), float(kBodyH), 1.0f, ui_paint_testing::test_icons(),
                                        ::test_fonts(), body));
  bool owed_first = false;
  const ui_paint_testing::Frame frame = settle(recorder.picture(), &owed_first);
  EXPECT_TRUE(owed_first) << "the first frame cannot have its glyphs yet";

  // The body layer: the window fill, the framed list and its highlighted row.
  expect_near_rgb(body_pixel(frame, 8, 8), {0xEE, 0xF1, 0xF5}, 2, "window fill");
  expect_near_rgb(body_pixel(frame, 200, 24 + 64 + 52 + 38), {0xEE, 0xF4, 0xFF}, 2, "highlighted row");
  // Its quads: the accent chip of the first row (a layer shape), right of
  // its label.
  const float chip_right = 24 + (kBodyW - 48) - 24, chip_middle = 24 + 64 + 7 + 11;
  // (A layer shape's colour goes through the paint layer's gamma 2.2 to linear.)
  expect_near_rgb(body_pixel(frame, chip_right - 12, chip_middle), {0x2F, 0x6F, 0xD6}, 5, "accent chip");
  // Its image quad from the host's table: the picture's ground, face and
  // shoulders where the 36-pixel avatar maps them.
  expect_near_rgb(body_pixel(frame, 24 + 18 + 7, 24 + 64 + 9), {0x20, 0xA0, 0x60}, 3, "avatar picture's ground");
  expect_near_rgb(body_pixel(frame, 24 + 18 + 18, 24 + 64 + 14), {0xF1, 0xC2, 0x9B}, 3, "avatar picture's face");
  expect_near_rgb(body_pixel(frame, 24 + 18 + 18, 24 + 64 + 33), {0x2B, 0x3A, 0x55}, 3, "avatar picture's shoulders");
  // The people without a picture: their coloured tiles with white initials.
  const std::array<int, 3> tiles[2] = {{0x1F, 0x9D, 0x8A}, {0xD9, 0x7A, 0x2B}};
  for (int i = 1; i <= 2; ++i) {
    const float y = 24 + 64 + float(i) * 52;
    expect_near_rgb(body_pixel(frame, 24 + 18 + 18, y + 3), tiles[i - 1], 7, "initials tile");  // drawn as a shape, a few bytes off
    EXPECT_GT(ink_in(frame, 24 + 26, y + 9, 22, 18, tiles[i - 1]), 30u) << "initials of row " << i;
  }
  // Its text: the title inks its line.
  EXPECT_GT(ink_in(frame, 24 + 18, 24 + 12, 140, 24, {0xFF, 0xFF, 0xFF}), 150u);
  // The floating layer above the body: the tip box covers the second row.
  // Its 94 % dark fill blends in linear light over the white list.
  const float tip_x = 24 + (kBodyW - 48) - 330, tip_y = 24 + 64 + 52 + 34;
  const auto tip_over_white = [](int byte) { return body_srgb(0.94f * body_linear(byte) + 0.06f); };
  const std::array<int, 3> tip{tip_over_white(0x1B), tip_over_white(0x22), tip_over_white(0x2C)};
  expect_near_rgb(body_pixel(frame, tip_x + 285, tip_y + 14), tip, 3, "tip over the body");
  EXPECT_GT(ink_in(frame, tip_x + 10, tip_y + 4, 200, 20, tip), 100u);

  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("body-frame.png"));
}

// A picture of one red rect (rect geometry), one green quad cut to its left
// half, and one image quad, with the layer's opacity and the image table's
// contents varied.
std::shared_ptr<const body_picture::BodyPicture> plain_picture(float opacity, std::uint64_t image) {
  auto pic = std::make_shared<body_picture::BodyPicture>();
  render_core::Mesh mesh;
  mesh.push_quad({40, 40, 100, 100}, {0, 0, 0, 0}, {1, 0, 0, 1});
  pic->first.rects = mesh.vertices;
  body_picture::BodyQuad cut = body_picture::BodyQuad::coloured({200, 40, 100, 100}, {0, 0, 0, 0}, {0, 1, 0, 1});
  cut.visible[2] = 50;
  pic->first.quads.push_back(cut);
  body_picture::BodyQuad img;
  img.rect[0] = 360, img.rect[1] = 40, img.rect[2] = img.rect[3] = 100;
  std::copy(std::begin(img.rect), std::end(img.rect), img.visible);
  img.colour[0] = img.colour[1] = img.colour[2] = img.colour[3] = 1;
  img.image = image;
  img.textured = 1;
  pic->first.quads.push_back(img);
  pic->first.opacity = opacity;
  pic->width = float(kBodyW);
  pic->height = float(kBodyH);
  return pic;
}

TEST_F(BodyDrawGl, OpacityClipsAndMissingImagesByTable) {
  constexpr std::uint64_t kBlue = 5;
  auto payload = std::make_shared<ImagePayload>();
  payload->tag = 4;
  for (int i = 0; i < 16; ++i) payload->bytes.insert(payload->bytes.end(), {0x00, 0x00, 0xFF, 0xFF});
  handle().send(command::ImagePut{kBlue, payload});
  const std::array<int, 3> bg{body_srgb(kSheetBackground[0]), body_srgb(kSheetBackground[1]),
                              body_srgb(kSheetBackground[2])};
  // The expected red channel of an opaque red over the background at `a`
  // (blended in linear light).
  auto over = [&](int channel, float a) { return body_srgb(1.0f * a + kSheetBackground[channel] * (1 - a)); };
  struct Case {
    const char* what;
    float opacity;
    std::uint64_t image;
    int red;        // the rect's red channel
    int green;      // the cut quad's green channel
    bool image_on;  // the image quad is drawn
  };
  const Case cases[] = {
      {"opaque", 1.0f, kBlue, 255, 255, true},
      {"half", 0.5f, kBlue, over(0, 0.5f), over(1, 0.5f), true},
      {"hidden", 0.0f, kBlue, bg[0], bg[1], false},
      {"not a number hides", std::nanf(""), kBlue, bg[0], bg[1], false},
      {"an image the table lacks", 1.0f, 99, 255, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ui_paint_testing::Frame f = settle(plain_picture(c.opacity, c.image), nullptr);
    EXPECT_NEAR(body_pixel(f, 90, 90)[0], c.red, 3);
    // The quad is cut to its visible half.
    EXPECT_NEAR(body_pixel(f, 225, 90)[1], c.green, 3);
    expect_near_rgb(body_pixel(f, 280, 90), bg, 2, "outside the quad's visible part");
    const auto img = body_pixel(f, 410, 90);
    if (c.image_on) {
      EXPECT_GT(img[2], 150);
      EXPECT_LT(img[0], 60);
    } else {
      expect_near_rgb(img, bg, 2, "no image");
    }
  }
}

TEST_F(BodyDrawGl, AnEmptyPictureIsTheBackgroundAlone) {
  body_picture_testing::SampleBody body;
  body.visible = false;
  body_picture::BodyRecorder recorder;
  ASSERT_TRUE(body_picture::record_body(recorder, float(kBodyW), float(kBodyH), 1.0f, ui_paint_testing::test_icons(),
                                        ::test_fonts(), body));
  const ui_paint_testing::Frame f = settle(recorder.picture(), nullptr);
  const std::array<int, 3> bg{body_srgb(kSheetBackground[0]), body_srgb(kSheetBackground[1]),
                              body_srgb(kSheetBackground[2])};
  std::size_t off = 0;
  for (std::uint32_t y = 0; y < kBodyH; y += 7)
    for (std::uint32_t x = 0; x < kBodyW; x += 7) {
      const auto p = body_pixel(f, float(x), float(y));
      for (int c = 0; c < 3; ++c) off += std::abs(p[c] - bg[c]) > 2 ? 1 : 0;
    }
  EXPECT_EQ(off, 0u);
}

}  // namespace
}  // namespace dashboard_gfx
