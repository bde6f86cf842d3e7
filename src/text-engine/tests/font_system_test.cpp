/*
 * Checks how a FontSystem loads font files, numbers their faces, finds a face for a query or a
 * piece of text, and hands its state to another system. Face ids have two words: loaded files use
 * high word 0 with the load position as the low word, and faces found on the system use high word
 * 1. A FontSetup taken from one system builds another with the same ids, which several tests rely
 * on. The WOFF decoder is tested directly as well, since loading depends on it to turn compressed
 * files into plain sfnt bytes.
 */
#include "text-engine/font_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "text-engine/embedded_blobs.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "text-engine/testing/fonts.hpp"
#include "text-engine/woff.hpp"

using namespace text_engine;

TEST(FontSystem, EmbeddedFacesLoadInTheFixedOrder) {
  auto faces = test_fonts().faces();
  // At least twelve rather than exactly twelve, because system faces load on demand and can be
  // listed after the embedded ones.
  ASSERT_GE(faces.size(), 12u);
  struct Want {
    const char* family;
    int weight;
    bool italic;
  };
  // The row number is the low word of the face's id. Later tests name faces by these numbers, such
  // as 5 for the default monospace face, so a change of order breaks them too.
  const Want want[12] = {{"IBM Plex Sans", 400, false}, {"IBM Plex Sans", 400, true}, {"IBM Plex Sans", 500, false},
                         {"IBM Plex Sans", 600, false}, {"IBM Plex Sans", 600, true}, {"JetBrains Mono", 400, false},
                         {"Geist", 400, false},         {"Geist", 400, true},         {"Geist", 500, false},
                         {"Geist", 600, false},         {"Geist", 600, true},         {"Geist Mono", 400, false}};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(faces[i].id, FontId::from_words(0, i));
    EXPECT_EQ(faces[i].family, want[i].family);
    EXPECT_EQ(faces[i].weight, want[i].weight);
    EXPECT_EQ(faces[i].italic, want[i].italic);
    EXPECT_GT(faces[i].units_per_em, 0);
  }
  EXPECT_TRUE(faces[0].cap_height.has_value());
  EXPECT_TRUE(faces[5].monospaced);
  EXPECT_EQ(test_fonts().sans_serif_family(), "IBM Plex Sans");
  EXPECT_EQ(test_fonts().monospace_family(), "JetBrains Mono");
}

TEST(FontSystem, SystemsLoadingTheEmbeddedFontsShareOneCopyOfTheirBytes) {
  // The embedded files are decoded once for the process: a second system
  // holds the first one's bytes (not a copy) and numbers the faces alike.
  FontSystem a, b;
  load_embedded_fonts(a);
  load_embedded_fonts(b);
  const FontSetup sa = a.setup(), sb = b.setup();
  ASSERT_EQ(sa.fonts.size(), 12u);
  ASSERT_EQ(sb.fonts.size(), sa.fonts.size());
  for (std::size_t i = 0; i < sa.fonts.size(); ++i) {
    SCOPED_TRACE(i);
    // Comparing addresses, not contents, is the point: two equal copies would fail here.
    EXPECT_EQ(sa.fonts[i].get(), sb.fonts[i].get());
    EXPECT_FALSE(is_woff(*sa.fonts[i])) << "held decoded";
  }
  const auto fa = a.faces(), fb = b.faces();
  ASSERT_EQ(fa.size(), fb.size());
  for (std::size_t i = 0; i < fa.size(); ++i) {
    EXPECT_EQ(fa[i].id, fb[i].id);
    EXPECT_EQ(fa[i].family, fb[i].family);
  }
  EXPECT_EQ(b.query(Family::monospace(), 400, false), FontId::from_words(0, 5));
}

TEST(FontSystem, EmbeddedPlainFilesAreReadWhereTheProgramHoldsThem) {
  // A plain sfnt file linked into the program is not copied to the heap:
  // the system reads the linked bytes themselves. A WOFF file is held as its
  // decoded copy. Either way the faces load and shape.
  FontSystem f;
  load_embedded_fonts(f);
  const FontSetup setup = f.setup();
  // There is one held file per linked blob, in the same order, which lets the loop pair them by
  // index.
  ASSERT_EQ(setup.fonts.size(), detail::kEmbeddedBlobCount);
  std::size_t plain = 0;
  for (std::size_t i = 0; i < detail::kEmbeddedBlobCount; ++i) {
    const detail::EmbeddedBlob& blob = detail::kEmbeddedBlobs[i];
    SCOPED_TRACE(blob.file);
    const FontBytes& held = setup.fonts[i];
    ASSERT_TRUE(held);
    const std::span<const std::uint8_t> linked(blob.begin, blob.end);
    if (is_woff(linked)) {
      EXPECT_FALSE(held.borrowed());
      // The held bytes must equal a fresh decoding of the linked file, whereas a plain file is
      // compared by address and size.
      EXPECT_TRUE(std::ranges::equal(*held, *decode_woff(linked)));
    } else {
      ++plain;
      EXPECT_TRUE(held.borrowed());
      EXPECT_EQ(held.data(), linked.data());
      EXPECT_EQ(held.size(), linked.size());
    }
  }
  // With no plain file in the table the borrowed branch would never run and the test would pass
  // without checking it.
  EXPECT_GT(plain, 0u) << "the fixture needs a plain file";
  // A system built from the setup reads the same bytes and numbers alike.
  FontSystem second(setup);
  EXPECT_EQ(second.setup().fonts[5].get(), setup.fonts[5].get());
  EXPECT_EQ(second.query(Family::monospace(), 400, false), FontId::from_words(0, 5));
}

TEST(FontSystem, NoBytesAreNoFile) {
  EXPECT_FALSE(FontBytes());
  EXPECT_FALSE(FontBytes(nullptr));
  EXPECT_FALSE(FontBytes(std::shared_ptr<const std::vector<std::uint8_t>>()));
  const auto empty = std::make_shared<const std::vector<std::uint8_t>>();
  // Being present is separate from having content: a null pointer counts as no file, but a real
  // vector of length zero counts as one, and as owned rather than borrowed.
  EXPECT_TRUE(FontBytes(empty));
  EXPECT_FALSE(FontBytes(empty).borrowed());
}

TEST(FontSystem, SharedBytesLoadAsTheirFaces) {
  // Shared plain bytes are kept by reference; shared WOFF bytes are decoded
  // into a copy of the system's own; bytes that are no font add nothing.
  std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/.cache/fonts/IBMPlexSans-Regular.woff", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(is_woff(raw));
  auto woff = std::make_shared<const std::vector<std::uint8_t>>(raw);
  auto sfnt = std::make_shared<const std::vector<std::uint8_t>>(*decode_woff(raw));
  FontSystem f;
  EXPECT_TRUE(f.load_font_bytes(nullptr).empty());
  // The arguments (3, 1) build three bytes of value 1, not the two bytes 3 and 1.
  EXPECT_TRUE(f.load_font_bytes(std::make_shared<const std::vector<std::uint8_t>>(3, 1)).empty());
  // The two refused loads above must not use up a number, so the first good file still gets low
  // word 0 and the setup below holds two files.
  ASSERT_EQ(f.load_font_bytes(sfnt), (std::vector<FontId>{FontId::from_words(0, 0)}));
  ASSERT_EQ(f.load_font_bytes(woff), (std::vector<FontId>{FontId::from_words(0, 1)}));
  const FontSetup setup = f.setup();
  ASSERT_EQ(setup.fonts.size(), 2u);
  EXPECT_EQ(setup.fonts[0].get(), sfnt.get());
  EXPECT_NE(setup.fonts[1].get(), woff.get());
  EXPECT_TRUE(std::ranges::equal(*setup.fonts[1], *sfnt));
  EXPECT_EQ(f.face_info(FontId::from_words(0, 1))->family, "IBM Plex Sans");
}

TEST(FontSystem, QueryTakesTheNearestWeightAndStyle) {
  FontSystem& f = test_fonts();
  struct Case {
    Family family;
    int weight;
    bool italic;
    std::uint32_t want;
  };
  // Style is settled before weight: sans 500 italic gives face 1, the 400 italic, although an
  // upright 500 exists, and with 400 and 600 equally near the lighter one wins. Out of range
  // weights take the closest end, so 700 gives the 600 face and 300 the 400 face. The lower-case
  // family name shows that letter case is ignored.
  const Case cases[] = {
      {Family::sans_serif(), 400, false, 0}, {Family::sans_serif(), 400, true, 1},
      {Family::sans_serif(), 500, false, 2}, {Family::sans_serif(), 600, false, 3},
      {Family::sans_serif(), 700, false, 3}, {Family::sans_serif(), 300, false, 0},
      {Family::sans_serif(), 500, true, 1},  {Family::monospace(), 400, false, 5},
      {Family::monospace(), 600, false, 5},  {Family::named("Geist"), 600, true, 10},
      {Family::named("geist mono"), 400, false, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family.name + std::to_string(c.weight));
    auto id = f.query(c.family, static_cast<std::uint16_t>(c.weight), c.italic);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, FontId::from_words(0, c.want));
  }
}

TEST(FontSystem, SetupRebuildsIdenticalIdsIncludingFallbackFaces) {
  FontSystem& f = test_fonts();
  const std::u32string arabic = U"\u0645";
  const std::u32string emoji = U"\U0001F600";
  auto sans = *f.query(Family::sans_serif(), 400, false);
  auto ar = f.fallback_for(arabic, sans, 400, false);
  auto em = f.fallback_for(emoji, sans, 400, false);
  ASSERT_TRUE(ar);
  ASSERT_TRUE(em);
  EXPECT_EQ(ar->hi(), 1u);  // a system face
  EXPECT_TRUE(f.face_info(*em)->color);
  // Latin stays in the asked face.
  EXPECT_EQ(f.fallback_for(U"a\u0301", sans, 400, false), sans);

  // The setup is taken after both fallback lookups, so the copy has to know the ids they produced
  // without having searched itself. The face count is checked before face_info is called, because
  // asking about such an id can load its face and raise the count.
  FontSystem copy(f.setup());
  EXPECT_EQ(copy.faces().size(), 12u);  // system faces load on demand
  ASSERT_NE(copy.face_info(*ar), nullptr);
  EXPECT_EQ(copy.face_info(*ar)->family, f.face_info(*ar)->family);
  EXPECT_EQ(copy.face_info(*em)->family, f.face_info(*em)->family);
  EXPECT_EQ(copy.fallback_for(arabic, sans, 400, false), ar);
}

TEST(FontSystem, SystemFamiliesResolveThroughFontconfig) {
  FontSystem& f = test_fonts();
  auto arial = f.query(Family::named("Arial"), 400, false);
  // The family is not among the embedded ones, so the answer comes from the fonts and fontconfig
  // rules of the machine running the test, and the face found may carry another family name.
  ASSERT_TRUE(arial);
  EXPECT_EQ(arial->hi(), 1u);
  EXPECT_EQ(f.face_info(*arial)->family, "Liberation Sans");
  // High word 7 belongs to no known group of faces, and an unknown id answers null.
  EXPECT_EQ(f.face_info(FontId::from_words(7, 0)), nullptr);
}

TEST(FontSystem, SettingTheDefaultsRedirectsSansAndMono) {
  // A separate system is built from the setup so that the changed defaults do not reach the one
  // test_fonts() returns, whose defaults other tests check.
  FontSystem f(test_fonts().setup());
  f.set_sans_serif_family("Geist");
  f.set_monospace_family("Geist Mono");
  // Row 8 of the embedded table is the upright 500 weight of the new sans family; with the earlier
  // default the same query gives 2.
  EXPECT_EQ(f.query(Family::sans_serif(), 500, false), FontId::from_words(0, 8));
  EXPECT_EQ(f.query(Family::monospace(), 400, false), FontId::from_words(0, 11));
}

TEST(Woff, DecodesToSfntAndRefusesDamagedFiles) {
  std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/.cache/fonts/IBMPlexSans-Regular.woff", std::ios::binary);
  std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(is_woff(raw));
  auto sfnt = decode_woff(raw);
  ASSERT_TRUE(sfnt);
  EXPECT_EQ((*sfnt)[0], 0);
  EXPECT_EQ((*sfnt)[1], 1);  // TrueType flavour 0x00010000
  // Half the file keeps a valid signature and header, so the refusal has to come from the missing
  // data.
  std::vector<std::uint8_t> cut(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(raw.size() / 2));
  EXPECT_FALSE(decode_woff(cut));
  auto bad = raw;
  // The WOFF header is 44 bytes, and a table entry holds its tag and offset, four bytes each,
  // before the compressed length. Byte 52 is therefore the top byte of that big-endian length, and
  // flipping its bits turns 0x00001234 into 0x7F001234, far past the end of the file.
  bad[44 + 8] ^= 0x7f;  // first table's compressed length
  EXPECT_FALSE(decode_woff(bad));
  FontSystem f;
  EXPECT_TRUE(f.load_font_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3}))
                  .empty());
  EXPECT_TRUE(f.load_font_bytes(std::make_shared<const std::vector<std::uint8_t>>(cut)).empty()) << "a cut WOFF file";
  // Failed loads must leave nothing behind, not even a face without usable data.
  EXPECT_TRUE(f.faces().empty());
}
