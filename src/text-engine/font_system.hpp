#pragma once
// Text engine: the font collection.
//
// Every piece of text in the client is shaped from one `FontSystem`: a
// database of faces (the embedded ones first, in load order, then system
// faces found through fontconfig for characters the embedded faces lack),
// with a settable sans-serif and monospace family. A `FontSystem` belongs to
// one thread (the frame thread, or the glyph raster worker's own copy); it is
// not thread-safe. What crosses threads is a `FontSetup`: immutable font
// bytes shared by reference plus the family settings, from which a second
// `FontSystem` numbers every face exactly as the first one does, so glyph keys
// made on one side name the same face on the other.
//
// Face ids are deterministic: embedded faces are (0, load index); system
// faces are (1, ordinal in the setup's shared system-face registry), the
// registry being append-only and shared by every system built from one setup.
// Never call into fontconfig or the disk on a hot path: lookups are cached.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text_engine {

// The 8-byte face id; `hi` and `lo` are the two 32-bit words glyph records
// carry.
struct FontId {
  std::uint64_t value = 0;

  constexpr std::uint32_t hi() const { return static_cast<std::uint32_t>(value >> 32); }
  constexpr std::uint32_t lo() const { return static_cast<std::uint32_t>(value); }
  static constexpr FontId from_words(std::uint32_t hi, std::uint32_t lo) {
    return FontId{(static_cast<std::uint64_t>(hi) << 32) | lo};
  }
  friend constexpr bool operator==(FontId, FontId) = default;
  friend constexpr auto operator<=>(FontId, FontId) = default;
};

enum class FamilyKind : std::uint8_t { SansSerif, Monospace, Named };

// A family as texts ask for it: one of the two settable defaults, or a name.
struct Family {
  FamilyKind kind = FamilyKind::SansSerif;
  std::string name;  // only for Named

  static Family sans_serif() { return {FamilyKind::SansSerif, {}}; }
  static Family monospace() { return {FamilyKind::Monospace, {}}; }
  static Family named(std::string n) { return {FamilyKind::Named, std::move(n)}; }
  friend bool operator==(const Family&, const Family&) = default;
};

// What a face declares about itself (from its OS/2, head and hhea tables).
struct FaceInfo {
  FontId id;
  std::string family;
  std::uint16_t weight = 400;
  bool italic = false;
  bool monospaced = false;
  bool color = false;  // carries colour glyphs (CBDT, sbix or COLR)
  std::uint16_t units_per_em = 1000;
  std::optional<std::int16_t> cap_height;
  std::int16_t ascender = 0;   // font units, upward positive
  std::int16_t descender = 0;  // font units, negative below the baseline
};

// The bytes of one font file, shared by reference. Either owned (a decoded
// WOFF, a file read at run time: kept alive by the last holder) or borrowed
// from storage that outlives every holder (the files linked into the
// program), which are read in place rather than copied to the heap.
class FontBytes {
 public:
  FontBytes() = default;
  FontBytes(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): "no file"
  FontBytes(std::shared_ptr<const std::vector<std::uint8_t>> owned)  // NOLINT(google-explicit-constructor)
      : bytes_(owned ? std::span<const std::uint8_t>(*owned) : std::span<const std::uint8_t>{}),
        owner_(std::move(owned)),
        present_(owner_ != nullptr) {}
  // Bytes with static storage duration; nothing is copied or freed.
  static FontBytes borrow_static(std::span<const std::uint8_t> bytes) {
    FontBytes b;
    b.bytes_ = bytes;
    b.present_ = true;
    return b;
  }

  explicit operator bool() const { return present_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> span() const { return bytes_; }
  std::span<const std::uint8_t> operator*() const { return bytes_; }
  // Which copy of the bytes this is: the owned buffer, or the borrowed
  // storage itself. Two holders of one copy answer the same.
  const void* get() const { return owner_ ? owner_.get() : static_cast<const void*>(bytes_.data()); }
  // True when the bytes are the caller's static storage, not a heap copy.
  bool borrowed() const { return present_ && owner_ == nullptr; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::shared_ptr<const void> owner_;
  bool present_ = false;
};

class SystemFaceRegistry;

// What a second font system is built from: the loaded font files in load
// order, the default families and the shared system-face registry.
struct FontSetup {
  std::vector<FontBytes> fonts;
  std::string sans_serif = "IBM Plex Sans";
  std::string monospace = "JetBrains Mono";
  std::shared_ptr<SystemFaceRegistry> system_faces;
};

namespace detail {
struct Face;
}

class FontSystem {
 public:
  // An empty database with the default families "IBM Plex Sans" and
  // "JetBrains Mono" (which resolve only once faces of those names load).
  FontSystem();
  // Loads the setup's fonts in order and adopts its families and registry.
  explicit FontSystem(const FontSetup& setup);
  ~FontSystem();
  FontSystem(const FontSystem&) = delete;
  FontSystem& operator=(const FontSystem&) = delete;
  FontSystem(FontSystem&&) noexcept;
  FontSystem& operator=(FontSystem&&) noexcept;

  // Adds every face of one font file (TTF, OTF, TTC or WOFF) held as shared
  // bytes: the system keeps a reference, so systems that load one file share
  // one copy (a WOFF file is decoded to plain sfnt, into a copy of this
  // system's own). Returns the new ids, empty when the data is not a font
  // (nothing is added then).
  std::vector<FontId> load_font_bytes(FontBytes bytes);

  void set_sans_serif_family(std::string name);
  void set_monospace_family(std::string name);
  const std::string& sans_serif_family() const;
  const std::string& monospace_family() const;

  // The face for a family at the nearest weight and the asked style; names
  // no loaded face knows are resolved through fontconfig (so "Arial" finds
  // its metric-compatible stand-in). Nothing when no face can be found.
  std::optional<FontId> query(const Family& family, std::uint16_t weight, bool italic);

  // A face that maps every listed code point, trying `preferred`, then the
  // embedded faces, then system faces already in use, then fontconfig.
  // Default-ignorable code points (joiners, variation selectors) need no
  // mapping. Nothing when no face has them all.
  std::optional<FontId> fallback_for(std::u32string_view cps, FontId preferred,
                                     std::uint16_t weight, bool italic);

  const FaceInfo* face_info(FontId id) const;
  std::vector<FaceInfo> faces() const;  // loaded faces, embedded first

  // The setup a raster worker builds its own system from.
  FontSetup setup() const;

  // Internal: the loaded face with its shaping handles (nullptr when the id
  // is unknown; a system face named by a registry ordinal is loaded here).
  detail::Face* face(FontId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace text_engine
