/*
 * Turns one block's markdown into styled text runs and image runs by driving md4c's callbacks.
 * parse_inline seeds a Parse with a base style and hands it to the parser, which passes it back to
 * each callback as the user pointer. Entering an emphasis, strikethrough or link span pushes a
 * changed copy of the top style, leaving it pops that copy, and text takes whatever style is on
 * top. Image and code spans change separate state instead. push_run merges neighbouring text of
 * equal style, so a run is not tied to one callback.
 */
#include "markdown/inline.hpp"

#include <md4c.h>

#include <algorithm>

#include "base/utf8.hpp"

namespace markdown {

namespace {

// Compares targets by content, as each link span allocates its own string. No link equals only no
// link, so a link with an empty target still differs from plain text.
bool same_link(const SharedText& a, const SharedText& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

// Slots that are already italic, and Mono, pass through, so nested emphasis has no further effect.
FontSlot emphasised(FontSlot s) {
  switch (s) {
    case FontSlot::Regular: return FontSlot::Italic;
    case FontSlot::Bold: return FontSlot::BoldItalic;
    default: return s;
  }
}

FontSlot strong(FontSlot s) {
  switch (s) {
    case FontSlot::Regular: return FontSlot::Bold;
    case FontSlot::Italic: return FontSlot::BoldItalic;
    default: return s;
  }
}

// Named references the client's texts use; others stay as written.
struct NamedEntity {
  std::string_view name;
  char32_t cp;
};
// Names carry no ampersand or semicolon, since decode_entity strips both before the lookup. Case
// counts: Ouml and ouml are separate entries.
constexpr NamedEntity kNamed[] = {
    {"AElig", 0xC6},  {"Aacute", 0xC1}, {"Eacute", 0xC9}, {"Ouml", 0xD6},    {"Uuml", 0xDC},   {"aacute", 0xE1},
    {"acute", 0xB4},  {"aelig", 0xE6},  {"agrave", 0xE0}, {"amp", 0x26},     {"apos", 0x27},   {"auml", 0xE4},
    {"bull", 0x2022}, {"ccedil", 0xE7}, {"cent", 0xA2},   {"copy", 0xA9},    {"darr", 0x2193}, {"deg", 0xB0},
    {"divide", 0xF7}, {"eacute", 0xE9}, {"egrave", 0xE8}, {"euml", 0xEB},    {"euro", 0x20AC}, {"frac12", 0xBD},
    {"ge", 0x2265},   {"gt", 0x3E},     {"harr", 0x2194}, {"hellip", 0x2026}, {"iacute", 0xED}, {"iexcl", 0xA1},
    {"infin", 0x221E}, {"iquest", 0xBF}, {"laquo", 0xAB}, {"larr", 0x2190},  {"ldquo", 0x201C}, {"le", 0x2264},
    {"lsquo", 0x2018}, {"lt", 0x3C},    {"mdash", 0x2014}, {"micro", 0xB5},  {"middot", 0xB7}, {"nbsp", 0xA0},
    {"ndash", 0x2013}, {"ne", 0x2260},  {"not", 0xAC},    {"ntilde", 0xF1},  {"oacute", 0xF3}, {"ouml", 0xF6},
    {"para", 0xB6},   {"plusmn", 0xB1}, {"pound", 0xA3},  {"quot", 0x22},    {"raquo", 0xBB},  {"rarr", 0x2192},
    {"rdquo", 0x201D}, {"reg", 0xAE},   {"rsquo", 0x2019}, {"sect", 0xA7},   {"szlig", 0xDF},  {"times", 0xD7},
    {"trade", 0x2122}, {"uacute", 0xFA}, {"uarr", 0x2191}, {"uuml", 0xFC},   {"yen", 0xA5},
};

std::string utf8_of(char32_t cp) {
  std::string out;
  base::utf8::append(out, cp);
  return out;
}

// The attribute text with its entities decoded and NULs replaced.
std::string attribute_text(const MD_ATTRIBUTE& a) {
  std::string out;
  if (!a.text) return out;
  // The offsets end with an entry equal to the size, which stops the loop and makes reading i + 1
  // valid. For "a&amp;b" they are 0, 1, 6, 7, and the result is "a&b".
  for (unsigned i = 0; a.substr_offsets[i] < a.size; ++i) {
    const std::string_view piece(a.text + a.substr_offsets[i], a.substr_offsets[i + 1] - a.substr_offsets[i]);
    switch (a.substr_types[i]) {
      case MD_TEXT_ENTITY:
        if (auto d = decode_entity(piece)) {
          out += *d;
        } else {
          out += piece;
        }
        break;
      case MD_TEXT_NULLCHAR: out += "\uFFFD"; break;
      default: out += piece; break;
    }
  }
  return out;
}

struct Parse {
  std::vector<InlineRun> runs;
  ImageState image;
  std::vector<InlineStyle> styles;
  // A count rather than a style entry: code text keeps the link and strike of the top style, and
  // push_run applies the slot and scale.
  int code_spans = 0;
  float code_scale = 1.0f;

  void push(InlineStyle s) { styles.push_back(std::move(s)); }
  void pop() {
    // The base style stays, because enter_span and push_run read the last entry without a check.
    if (styles.size() > 1) styles.pop_back();
  }
};

int enter_span(MD_SPANTYPE type, void* detail, void* user) {
  auto& p = *static_cast<Parse*>(user);
  InlineStyle top = p.styles.back();
  switch (type) {
    case MD_SPAN_EM: top.slot = emphasised(top.slot); p.push(std::move(top)); break;
    case MD_SPAN_STRONG: top.slot = strong(top.slot); p.push(std::move(top)); break;
    case MD_SPAN_DEL: top.strike = true; p.push(std::move(top)); break;
    case MD_SPAN_A:
      top.link = std::make_shared<const std::string>(attribute_text(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
      p.push(std::move(top));
      break;
    case MD_SPAN_IMG:
      // From here until the span is left, push_run sends text to the alt and adds no runs.
      p.image.active = true;
      p.image.alt.clear();
      p.image.url = std::make_shared<const std::string>(attribute_text(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src));
      break;
    case MD_SPAN_CODE: ++p.code_spans; break;
    default: break;
  }
  return 0;
}

int leave_span(MD_SPANTYPE type, void*, void* user) {
  auto& p = *static_cast<Parse*>(user);
  switch (type) {
    case MD_SPAN_EM:
    case MD_SPAN_STRONG:
    case MD_SPAN_DEL:
    case MD_SPAN_A: p.pop(); break;
    case MD_SPAN_IMG:
      if (p.image.active) {
        p.runs.emplace_back(ImageRun{std::move(p.image.alt), std::move(p.image.url)});
        p.image = ImageState{};
      }
      break;
    case MD_SPAN_CODE: --p.code_spans; break;
    default: break;
  }
  return 0;
}

int on_text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* user) {
  auto& p = *static_cast<Parse*>(user);
  const std::string_view t(text, size);
  switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_HTML: push_run(p.runs, p.image, p.styles, t, false, p.code_scale); break;
    // Code text outside a code span comes from a code block, which md4c may still recognise in the
    // text, and keeps the surrounding style.
    case MD_TEXT_CODE: push_run(p.runs, p.image, p.styles, t, p.code_spans > 0, p.code_scale); break;
    case MD_TEXT_ENTITY: {
      const auto d = decode_entity(t);
      push_run(p.runs, p.image, p.styles, d ? std::string_view(*d) : t, p.code_spans > 0, p.code_scale);
      break;
    }
    case MD_TEXT_NULLCHAR: push_run(p.runs, p.image, p.styles, "\uFFFD", p.code_spans > 0, p.code_scale); break;
    case MD_TEXT_SOFTBR: push_run(p.runs, p.image, p.styles, " ", false, p.code_scale); break;
    case MD_TEXT_BR: push_run(p.runs, p.image, p.styles, "\n", false, p.code_scale); break;
    default: break;  // math
  }
  return 0;
}

// md4c calls the block callbacks without testing for null, so they must exist; returning zero lets
// parsing go on.
int no_block(MD_BLOCKTYPE, void*, void*) { return 0; }

}  // namespace

std::optional<std::string> decode_entity(std::string_view e) {
  if (e.size() < 3 || e.front() != '&' || e.back() != ';') return std::nullopt;
  const std::string_view body = e.substr(1, e.size() - 2);
  if (body.starts_with('#')) {
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t cp = 0;
    for (char c : digits) {
      int v = -1;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
      if (v < 0) return std::nullopt;
      // For "&#233;" the value steps through 2, 23 and 233, which is U+00E9.
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      // Pins an oversized value just past Unicode: later digits can neither bring it back into
      // range nor overflow 32 bits.
      if (cp > 0x10FFFF) cp = 0x110000;
    }
    // NUL, surrogates and values past Unicode read as U+FFFD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    return utf8_of(cp);
  }
  for (const NamedEntity& n : kNamed) {
    if (n.name == body) return utf8_of(n.cp);
  }
  return std::nullopt;
}

void push_run(std::vector<InlineRun>& runs, ImageState& image, const std::vector<InlineStyle>& styles,
              std::string_view text, bool code, float code_scale) {
  if (text.empty()) return;
  if (image.active) {
    image.alt += text;
    return;
  }
  const InlineStyle& top = styles.back();
  const FontSlot slot = code ? FontSlot::Mono : top.slot;
  const float size = code ? code_scale * top.size : top.size;
  TextRun* last = runs.empty() ? nullptr : std::get_if<TextRun>(&runs.back());
  // md4c delivers "a &amp; b" in three pieces, and merging makes them one run. Exact size
  // comparison works since equal styles compute the same value. After an image the last entry is
  // no TextRun, so a new run starts.
  if (last && last->slot == slot && last->size == size && last->strike == top.strike && last->code == code &&
      same_link(last->link, top.link)) {
    last->text += text;
    return;
  }
  runs.emplace_back(TextRun{std::string(text), top.link, size, top.strike, code, slot});
}

std::vector<InlineRun> parse_inline(std::string_view text, const InlineParams& params) {
  Parse p;
  p.code_scale = params.code_scale;
  p.styles.push_back(InlineStyle{nullptr, params.size, params.slot, false});
  if (text.empty()) return {};
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_FLAG_STRIKETHROUGH;
  parser.enter_block = no_block;
  parser.leave_block = no_block;
  parser.enter_span = enter_span;
  parser.leave_span = leave_span;
  parser.text = on_text;
  // The parser reads the byte just past the end it is given, and some
  // bytes there (a ")" after an unclosed link destination) send it out of
  // bounds: it always gets a copy that ends in NUL, so a cut of a longer
  // text parses as that text alone.
  const std::string source(text);
  md_parse(source.c_str(), static_cast<MD_SIZE>(source.size()), &parser, &p);
  // A member is not moved out implicitly on return, so without the move every run would be copied.
  return std::move(p.runs);
}

}  // namespace markdown
