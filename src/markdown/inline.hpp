#pragma once
// Inline runs: the text of one block (a paragraph, a heading, a table cell)
// as pieces that share a font slot, size, code and strikethrough flags and
// link target, and images. The inline syntax is md4c's CommonMark with the
// strikethrough extension only; entities are decoded here, NUL becomes
// U+FFFD, and an image's alternative text is the text inside the image.
// Pure; any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace markdown {

enum class FontSlot : std::uint8_t { Regular = 0, Italic = 1, Bold = 2, BoldItalic = 3, Mono = 4 };

using SharedText = std::shared_ptr<const std::string>;

struct InlineParams {
  float size = 14.0f;
  float code_scale = 13.0f / 14.0f;
  FontSlot slot = FontSlot::Regular;  // Bold for headings
};

struct TextRun {
  std::string text;
  SharedText link;
  float size = 0;
  bool strike = false;
  bool code = false;
  FontSlot slot = FontSlot::Regular;
};

struct ImageRun {
  std::string alt;
  SharedText url;
};

using InlineRun = std::variant<TextRun, ImageRun>;

struct InlineStyle {
  SharedText link;
  float size = 0;
  FontSlot slot = FontSlot::Regular;
  bool strike = false;
};

struct ImageState {
  bool active = false;
  std::string alt;
  SharedText url;
};

std::vector<InlineRun> parse_inline(std::string_view text, const InlineParams& params);

// Appends text under the top style (code: Mono at `code_scale` × size): into the image's alt inside an image,
// merged into the last run when every attribute matches, else a new run.
void push_run(std::vector<InlineRun>& runs, ImageState& image, const std::vector<InlineStyle>& styles,
              std::string_view text, bool code, float code_scale);

// An HTML character reference ("&amp;", "&#233;", "&#x1F600;") as UTF-8;
// none when it names nothing known (the caller keeps its source text).
std::optional<std::string> decode_entity(std::string_view entity);

}  // namespace markdown
