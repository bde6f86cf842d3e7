/*
 * Turns font bytes and installed font files into HarfBuzz faces, and picks a face for a family
 * request or for a group of code points. Both look-ups try the faces already loaded first and ask
 * fontconfig only when none fits. A fontconfig hit becomes an ordinal in the registry, and its
 * file is read the first time that ordinal is used. Answers are cached, misses included, and
 * loading font bytes clears those caches because a new face can change any of them. Ids hold a
 * face's slot or ordinal, so neither list may be reordered or shortened.
 */
#include "text-engine/font_system.hpp"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "text-engine/face.hpp"
#include "text-engine/woff.hpp"

namespace text_engine {

// ---------------------------------------------------------------------------
// System-face registry

std::uint32_t SystemFaceRegistry::ordinal(const std::string& path, int index) {
  // The scan and the append share one lock, so two threads that ask for the same new file get one
  // ordinal instead of two entries.
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first == path && entries_[i].second == index) return static_cast<std::uint32_t>(i);
  }
  entries_.emplace_back(path, index);
  return static_cast<std::uint32_t>(entries_.size() - 1);
}

// Returns a copy, so the caller can use the path after the lock is released, even while another
// thread's append reallocates the vector.
std::optional<std::pair<std::string, int>> SystemFaceRegistry::entry(std::uint32_t ordinal) const {
  std::lock_guard lock(mutex_);
  if (ordinal >= entries_.size()) return std::nullopt;
  return entries_[ordinal];
}

// ---------------------------------------------------------------------------
// Faces

namespace detail {

// Runs before the members are destroyed, so `bytes` is still alive while HarfBuzz lets go of the
// blob that points into it. Either handle may be null when make_face gave up early.
Face::~Face() {
  if (hb_font) hb_font_destroy(hb_font);
  if (hb_face) hb_face_destroy(hb_face);
}

namespace {

// Reads a name in English, else in whatever language the font offers; empty when the font has no
// such name.
std::string face_name(hb_face_t* face, hb_ot_name_id_t id) {
  // With no buffer given, the call only returns the full length, which sizes the string below.
  unsigned len = hb_ot_name_get_utf8(face, id, hb_language_from_string("en", -1), nullptr, nullptr);
  hb_language_t lang = hb_language_from_string("en", -1);
  if (len == 0) {
    len = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
    lang = HB_LANGUAGE_INVALID;
  }
  if (len == 0) return {};
  std::string out(len + 1, '\0');
  // HarfBuzz takes the capacity in `size`, terminator included, and writes back the length without
  // it. A four-letter name goes in as 5 and comes out as 4, so the resize drops the trailing NUL.
  unsigned size = len + 1;
  hb_ot_name_get_utf8(face, id, lang, &size, out.data());
  out.resize(size);
  return out;
}

hb_blob_t* blob_of(const FontBytes& bytes) {
  // The blob borrows the bytes; the Face keeps the shared buffer alive.
  return hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                        HB_MEMORY_MODE_READONLY, nullptr, nullptr);
}

}  // namespace

unsigned face_count(const FontBytes& bytes) {
  hb_blob_t* blob = blob_of(bytes);
  unsigned n = hb_face_count(blob);
  hb_blob_destroy(blob);
  return n;
}

std::unique_ptr<Face> make_face(FontBytes bytes, unsigned index, FontId id) {
  auto face = std::make_unique<Face>();
  // The blob has to be made before `bytes` is moved into the face below. The HarfBuzz face takes
  // its own reference to the blob, so ours can be dropped at once.
  hb_blob_t* blob = blob_of(bytes);
  face->hb_face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  face->bytes = std::move(bytes);
  face->index = index;
  // HarfBuzz returns an empty face rather than null for data it can't read, so a glyph count of
  // zero is the failure test.
  if (hb_face_get_glyph_count(face->hb_face) == 0) return nullptr;
  const unsigned upem = hb_face_get_upem(face->hb_face);
  face->hb_font = hb_font_create(face->hb_face);
  // With the scale equal to units per em, the metrics and advances read below come out in font
  // units.
  hb_font_set_scale(face->hb_font, static_cast<int>(upem), static_cast<int>(upem));

  FaceInfo& info = face->info;
  info.id = id;
  info.units_per_em = static_cast<std::uint16_t>(std::clamp(upem, 1u, 65535u));
  // The typographic family comes first because the plain family name may carry the style: a
  // semibold face can name its family "X SemiBold" there, and a search for "X" would miss it.
  info.family = face_name(face->hb_face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
  if (info.family.empty()) info.family = face_name(face->hb_face, HB_OT_NAME_ID_FONT_FAMILY);
  info.weight = static_cast<std::uint16_t>(std::clamp(hb_style_get_value(face->hb_font, HB_STYLE_TAG_WEIGHT), 1.f, 1000.f));
  // A slanted (oblique) face counts as italic too, since requests know only a yes or no.
  info.italic = hb_style_get_value(face->hb_font, HB_STYLE_TAG_ITALIC) > 0.5f ||
                hb_style_get_value(face->hb_font, HB_STYLE_TAG_SLANT_ANGLE) != 0.f;
  hb_position_t pos = 0;
  // Written only when the font states a positive cap height; otherwise the field keeps its
  // default. Ascender and descender below use the fallback call, which yields a value even when
  // the tables lack one.
  if (hb_ot_metrics_get_position(face->hb_font, HB_OT_METRICS_TAG_CAP_HEIGHT, &pos) && pos > 0) {
    info.cap_height = static_cast<std::int16_t>(std::clamp(pos, -32768, 32767));
  }
  hb_ot_metrics_get_position_with_fallback(face->hb_font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &pos);
  info.ascender = static_cast<std::int16_t>(std::clamp(pos, -32768, 32767));
  hb_ot_metrics_get_position_with_fallback(face->hb_font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &pos);
  info.descender = static_cast<std::int16_t>(std::clamp(pos, -32768, 32767));
  info.color = hb_ot_color_has_png(face->hb_face) || hb_ot_color_has_layers(face->hb_face) ||
               hb_ot_color_has_svg(face->hb_face);
  // Judged by measurement: a narrow and a wide letter with the same advance mean a fixed pitch. A
  // face without one of the two letters keeps the default.
  hb_codepoint_t gi = 0, gw = 0;
  if (hb_font_get_nominal_glyph(face->hb_font, 'i', &gi) && hb_font_get_nominal_glyph(face->hb_font, 'W', &gw)) {
    info.monospaced = hb_font_get_glyph_h_advance(face->hb_font, gi) == hb_font_get_glyph_h_advance(face->hb_font, gw);
  }
  return face;
}

bool is_default_ignorable(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// fontconfig look-ups

namespace {

struct FcHit {
  std::string path;
  int index = 0;
};

// Font systems on several threads may arrive here together; call_once lets one initialise
// fontconfig while the others wait.
void fc_init() {
  static std::once_flag once;
  std::call_once(once, [] { FcInit(); });
}

int fc_slant(bool italic) { return italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN; }

// Copies the path out, because the string belongs to the pattern and goes away with it; callers
// destroy the pattern only afterwards. A pattern without an index means face 0.
std::optional<FcHit> fc_hit_of(FcPattern* font) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return std::nullopt;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  return FcHit{reinterpret_cast<const char*>(file), index};
}

// Fontconfig answers with its closest font, so the hit may belong to another family when the one
// asked for isn't installed.
std::optional<FcHit> fc_match_family(const std::string& family, std::uint16_t weight, bool italic) {
  fc_init();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, fc_slant(italic));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::optional<FcHit> hit;
  if (match != nullptr) {
    hit = fc_hit_of(match);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return hit;
}

// Lists up to eight installed fonts, best first, that each cover all the code points alone.
// Default-ignorable ones are left out of the set, so a font without a joiner glyph still
// qualifies.
std::vector<FcHit> fc_cover(std::u32string_view cps, std::uint16_t weight, bool italic, bool want_color) {
  fc_init();
  FcCharSet* cs = FcCharSetCreate();
  for (char32_t cp : cps) {
    if (!detail::is_default_ignorable(cp)) FcCharSetAddChar(cs, cp);
  }
  FcPattern* pat = FcPatternCreate();
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, fc_slant(italic));
  // Colour is a preference in the sort and not a filter, so fonts without colour can still appear
  // in the list.
  if (want_color) FcPatternAddBool(pat, FC_COLOR, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  // Trimming is off: it would drop fonts that add no coverage beyond earlier ones, and those are
  // still useful candidates here.
  FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
  std::vector<FcHit> hits;
  if (set != nullptr) {
    for (int i = 0; i < set->nfont && hits.size() < 8; ++i) {
      FcCharSet* have = nullptr;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &have) != FcResultMatch) continue;
      // `have` is owned by the font pattern and must not be destroyed here.
      if (!FcCharSetIsSubset(cs, have)) continue;
      if (auto hit = fc_hit_of(set->fonts[i])) hits.push_back(std::move(*hit));
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pat);
  FcCharSetDestroy(cs);
  return hits;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// True if any code point asks for emoji style, by variation selector or by its own default. U+2764
// alone is text, while U+2764 U+FE0F is emoji.
bool is_emoji_presentation(std::u32string_view cps) {
  for (char32_t cp : cps) {
    if (cp == 0xFE0F) return true;
    if (u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_PRESENTATION)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// FontSystem

struct FontSystem::Impl {
  std::vector<FontBytes> files;                         // load order, decoded sfnt
  std::vector<std::unique_ptr<detail::Face>> embedded;  // id lo = index here
  std::unordered_map<std::uint32_t, std::unique_ptr<detail::Face>> system;  // nullptr: failed
  std::vector<std::uint32_t> system_order;  // ordinals loaded, in first-use order
  std::shared_ptr<SystemFaceRegistry> registry = std::make_shared<SystemFaceRegistry>();
  std::string sans = "IBM Plex Sans";
  std::string mono = "JetBrains Mono";
  // Fontconfig answers by lower-cased family, so "Foo" and "foo" cost one look-up between them. An
  // empty value records a miss.
  std::map<std::tuple<std::string, std::uint16_t, bool>, std::optional<FontId>> named_cache;
  // Answers of `query` by (family name as asked, weight, italic); cleared
  // when faces load. Queries run for every shaped text, so they must not
  // walk the faces each time.
  std::map<std::tuple<std::string, std::uint16_t, bool>, std::optional<FontId>, std::less<>> query_cache;
  std::map<std::tuple<std::u32string, std::uint64_t, std::uint16_t, bool>, std::optional<FontId>> fallback_cache;

  // Loads the face of an ordinal on first use. A failure is stored as nullptr, so a bad file isn't
  // read again, but it stays out of `system_order`, whose readers rely on its entries being
  // non-null.
  detail::Face* system_face(std::uint32_t ordinal) {
    auto it = system.find(ordinal);
    if (it != system.end()) return it->second.get();
    std::unique_ptr<detail::Face> face;
    if (auto e = registry->entry(ordinal)) {
      std::ifstream in(e->first, std::ios::binary);
      std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (is_woff(raw)) {
        if (auto d = decode_woff(raw)) raw = std::move(*d);
      }
      if (!raw.empty()) {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(raw));
        face = detail::make_face(bytes, static_cast<unsigned>(std::max(e->second, 0)),
                                 FontId::from_words(detail::kSystemHi, ordinal));
      }
    }
    detail::Face* raw_face = face.get();
    system.emplace(ordinal, std::move(face));
    if (raw_face) system_order.push_back(ordinal);
    return raw_face;
  }

  std::optional<FontId> system_id(const FcHit& hit) {
    std::uint32_t ordinal = registry->ordinal(hit.path, hit.index);
    if (system_face(ordinal) == nullptr) return std::nullopt;
    return FontId::from_words(detail::kSystemHi, ordinal);
  }

  // Nearest weight among loaded faces of a family; the style counts first.
  std::optional<FontId> best_loaded(const std::string& family, std::uint16_t weight, bool italic) {
    const std::string want = lower_ascii(family);
    const detail::Face* best = nullptr;
    int best_score = 0;
    auto consider = [&](const detail::Face* f) {
      if (f == nullptr || lower_ascii(f->info.family) != want) return;
      int diff = std::abs(int{f->info.weight} - int{weight});
      // On a tie, lighter faces win for regular text and heavier for bold.
      int tie = (weight <= 500) == (f->info.weight <= weight) ? 0 : 1;
      int score = (f->info.italic != italic ? 100000 : 0) + diff * 2 + tie;
      // Strictly less, so on equal scores the face considered first stays: embedded before system,
      // then load order.
      if (best == nullptr || score < best_score) {
        best = f;
        best_score = score;
      }
    };
    for (const auto& f : embedded) consider(f.get());
    for (std::uint32_t o : system_order) consider(system[o].get());
    if (best == nullptr) return std::nullopt;
    return best->info.id;
  }
};

FontSystem::FontSystem() : impl_(std::make_unique<Impl>()) {}

FontSystem::FontSystem(const FontSetup& setup) : impl_(std::make_unique<Impl>()) {
  // Sharing the registry makes a system id mean the same file and index in both font systems.
  // Without one, the system keeps the private registry it was made with.
  if (setup.system_faces) impl_->registry = setup.system_faces;
  impl_->sans = setup.sans_serif;
  impl_->mono = setup.monospace;
  // Expects plain sfnt data, the form in which `files` keeps it; WOFF is decoded in
  // load_font_bytes. Replaying the files in order gives each face the id it had before.
  for (const FontBytes& file : setup.fonts) {
    impl_->files.push_back(file);
    const unsigned n = detail::face_count(file);
    for (unsigned i = 0; i < n; ++i) {
      auto id = FontId::from_words(detail::kEmbeddedHi, static_cast<std::uint32_t>(impl_->embedded.size()));
      // A face that fails keeps its slot (nullptr) so later ids stay aligned.
      impl_->embedded.push_back(detail::make_face(file, i, id));
    }
  }
}

FontSystem::~FontSystem() = default;
FontSystem::FontSystem(FontSystem&&) noexcept = default;
FontSystem& FontSystem::operator=(FontSystem&&) noexcept = default;

// All or nothing: every face of the file is built before anything is stored, so one failure
// returns an empty list and leaves the system unchanged.
std::vector<FontId> FontSystem::load_font_bytes(FontBytes bytes) {
  if (!bytes) return {};
  if (is_woff(bytes.span())) {
    auto decoded = decode_woff(bytes.span());
    if (!decoded) return {};
    bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*decoded));
  }
  const unsigned n = detail::face_count(bytes);
  std::vector<std::unique_ptr<detail::Face>> made;
  for (unsigned i = 0; i < n; ++i) {
    // Nothing is in `embedded` yet, so `i` stands in for the faces made before this one. With 12
    // slots taken, a collection of two gets 12 and 13.
    auto id = FontId::from_words(detail::kEmbeddedHi, static_cast<std::uint32_t>(impl_->embedded.size() + i));
    auto face = detail::make_face(bytes, i, id);
    if (!face) return {};
    made.push_back(std::move(face));
  }
  if (made.empty()) return {};
  std::vector<FontId> ids;
  for (auto& f : made) {
    ids.push_back(f->info.id);
    impl_->embedded.push_back(std::move(f));
  }
  impl_->files.push_back(std::move(bytes));
  impl_->named_cache.clear();
  impl_->fallback_cache.clear();
  impl_->query_cache.clear();
  return ids;
}

// No cache needs clearing on a change of default: the query caches are keyed by the resolved
// family name, not by the kind of request.
void FontSystem::set_sans_serif_family(std::string name) { impl_->sans = std::move(name); }
void FontSystem::set_monospace_family(std::string name) { impl_->mono = std::move(name); }
const std::string& FontSystem::sans_serif_family() const { return impl_->sans; }
const std::string& FontSystem::monospace_family() const { return impl_->mono; }

std::optional<FontId> FontSystem::query(const Family& family, std::uint16_t weight, bool italic) {
  const std::string& name = family.kind == FamilyKind::SansSerif   ? impl_->sans
                            : family.kind == FamilyKind::Monospace ? impl_->mono
                                                                   : family.name;
  auto qkey = std::make_tuple(name, weight, italic);
  if (auto it = impl_->query_cache.find(qkey); it != impl_->query_cache.end()) return it->second;
  // A loaded face of the family wins however far its weight is: asking for 700 when only 400 is
  // loaded returns the 400 face, and fontconfig isn't asked.
  std::optional<FontId> id = impl_->best_loaded(name, weight, italic);
  if (!id) {
    auto key = std::make_tuple(lower_ascii(name), weight, italic);
    if (auto it = impl_->named_cache.find(key); it != impl_->named_cache.end()) {
      id = it->second;
    } else {
      if (auto hit = fc_match_family(name, weight, italic)) id = impl_->system_id(*hit);
      impl_->named_cache.emplace(std::move(key), id);
    }
  }
  impl_->query_cache.emplace(std::move(qkey), id);
  return id;
}

// Finds one face that has every code point. The order is the preferred face, loaded faces, then
// fontconfig; nothing is returned when no single face covers them all.
std::optional<FontId> FontSystem::fallback_for(std::u32string_view cps, FontId preferred, std::uint16_t weight,
                                               bool italic) {
  auto covers = [&](const detail::Face* f) {
    if (f == nullptr) return false;
    for (char32_t cp : cps) {
      if (!detail::is_default_ignorable(cp) && !f->has_glyph(cp)) return false;
    }
    return true;
  };
  // Tested before the key is built, so the common case skips the string copy and the cache. An
  // unknown id gives a null face, which covers nothing.
  if (covers(face(preferred))) return preferred;
  auto key = std::make_tuple(std::u32string(cps), preferred.value, weight, italic);
  if (auto it = impl_->fallback_cache.find(key); it != impl_->fallback_cache.end()) return it->second;

  std::optional<FontId> found;
  const bool color = is_emoji_presentation(cps);
  // Emoji presentation goes to a colour face first, where one is loaded.
  if (color) {
    for (std::uint32_t o : impl_->system_order) {
      const detail::Face* f = impl_->system[o].get();
      if (f && f->info.color && covers(f)) {
        found = f->info.id;
        break;
      }
    }
  }
  // Emoji skip this block, or a loaded face with a plain glyph for the code point would win before
  // fontconfig is asked for a colour one. For other text, a matching slant is preferred, then any
  // embedded face, then system faces in first-use order.
  if (!found && !color) {
    for (const auto& f : impl_->embedded) {
      if (f && f->info.italic == italic && covers(f.get())) {
        found = f->info.id;
        break;
      }
    }
    if (!found) {
      for (const auto& f : impl_->embedded) {
        if (covers(f.get())) {
          found = f->info.id;
          break;
        }
      }
    }
    if (!found) {
      for (std::uint32_t o : impl_->system_order) {
        if (covers(impl_->system[o].get())) {
          found = impl_->system[o]->info.id;
          break;
        }
      }
    }
  }
  if (!found) {
    auto hits = fc_cover(cps, weight, italic, color);
    // A second pass without the colour wish, so emoji can still get a plain glyph.
    if (hits.empty() && color) hits = fc_cover(cps, weight, italic, false);
    for (const FcHit& hit : hits) {
      auto id = impl_->system_id(hit);
      // Coverage is checked again on the loaded face, because shaping depends on what HarfBuzz
      // finds in the file and not on fontconfig's record of it.
      if (id && covers(face(*id))) {
        found = id;
        break;
      }
    }
  }
  impl_->fallback_cache.emplace(std::move(key), found);
  return found;
}

// A system id may trigger a file read here, including for an ordinal that another font system
// added to the shared registry. Unknown ids give nullptr.
detail::Face* FontSystem::face(FontId id) {
  if (id.hi() == detail::kEmbeddedHi) {
    return id.lo() < impl_->embedded.size() ? impl_->embedded[id.lo()].get() : nullptr;
  }
  if (id.hi() == detail::kSystemHi) return impl_->system_face(id.lo());
  return nullptr;
}

const FaceInfo* FontSystem::face_info(FontId id) const {
  // The cast is needed because looking up a system face may load it and so change the tables
  // behind `impl_`.
  detail::Face* f = const_cast<FontSystem*>(this)->face(id);
  return f ? &f->info : nullptr;
}

std::vector<FaceInfo> FontSystem::faces() const {
  std::vector<FaceInfo> out;
  for (const auto& f : impl_->embedded) {
    if (f) out.push_back(f->info);
  }
  for (std::uint32_t o : impl_->system_order) out.push_back(impl_->system[o]->info);
  return out;
}

// Loaded system faces and caches aren't carried over; a system built from this reopens files on
// demand through the shared registry.
FontSetup FontSystem::setup() const {
  FontSetup s;
  s.fonts = impl_->files;
  s.sans_serif = impl_->sans;
  s.monospace = impl_->mono;
  s.system_faces = impl_->registry;
  return s;
}

}  // namespace text_engine
