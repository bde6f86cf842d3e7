#pragma once
// The dashboard definition document: the saved, shareable form of one
// dashboard (its docking layout tree of splits and panels of tabs, and each
// component's shared config half), read from and written to JSON.
//
// Everything here is a plain owned value with no shared state, so any thread
// may use it. Reading is bounded by the JSON reader's nesting limit (127
// levels); a document built in memory has no such limit and is written
// whole. Unknown keys at every level are kept in `extra` and written back
// after the object's own keys, so a newer build's additions survive an older
// build's save.
//
// Never: write a non-finite fraction (a non-finite fraction is left out, and
// reads back as 0.5), or let a stored fraction that is not finite in: the
// lenient reader refuses it, so one bad value can never poison a save.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard-persist/view_state.hpp"
#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace dashboard_persist {

// The format this build writes; `DefinitionDoc::parse` reads 0 and 1.
inline constexpr std::uint32_t CURRENT_FORMAT = 1;

// Keys an object does not know, with their values, in byte order of the keys.
using Extra = std::map<std::string, json::Value>;

// 0 written "h" (`a` left of `b`), 1 written "v" (`a` above `b`).
enum class Axis : std::uint8_t { H = 0, V = 1 };

struct TabDef {
  std::string title;
  std::string type_id;
  std::string instance_id;
  Extra extra;
  friend bool operator==(const TabDef&, const TabDef&) = default;
};

struct Node {
  struct Split {
    Axis axis = Axis::H;
    float fraction = 0.5f;
    std::unique_ptr<Node> a;
    std::unique_ptr<Node> b;
    Extra extra;

    Split();
    Split(Axis axis, float fraction, Node a, Node b);
    Split(const Split& other);
    Split(Split&&) noexcept;
    Split& operator=(const Split& other);
    Split& operator=(Split&&) noexcept;
    ~Split();
    // Field by field; a NaN fraction never equals anything.
    friend bool operator==(const Split& x, const Split& y);
  };
  struct Panel {
    std::vector<TabDef> tabs;
    Extra extra;
    friend bool operator==(const Panel&, const Panel&) = default;
  };

  std::variant<Split, Panel> content;

  static Node split(Axis axis, float fraction, Node a, Node b);
  static Node panel(std::vector<TabDef> tabs);

  const Split* if_split() const { return std::get_if<Split>(&content); }
  Split* if_split() { return std::get_if<Split>(&content); }
  const Panel* if_panel() const { return std::get_if<Panel>(&content); }
  Panel* if_panel() { return std::get_if<Panel>(&content); }

  // The pane path of every panel under this node, in tree order (all of a
  // split's `a` before its `b`); a panel itself gives the one empty path.
  std::vector<std::string> panel_paths() const;

  friend bool operator==(const Node&, const Node&) = default;
};

// Why a stored document cannot be opened.
struct DocError {
  enum class Kind : std::uint8_t { FutureFormat, Malformed };
  Kind kind = Kind::Malformed;
  std::uint32_t format = 0;  // FutureFormat: the format this build does not read
  std::string message;       // Malformed: the JSON reader's message with its position

  static DocError future_format(std::uint32_t format) { return DocError{Kind::FutureFormat, format, {}}; }
  static DocError malformed(std::string message) { return DocError{Kind::Malformed, 0, std::move(message)}; }
  // "FutureFormat(2)" or "Malformed(\"...\")" with the text escaped.
  std::string debug() const;
  friend bool operator==(const DocError&, const DocError&) = default;
};

struct DefinitionDoc {
  std::uint32_t format = CURRENT_FORMAT;
  std::optional<Node> root;  // none: an empty dashboard
  // Each component's shared config half, keyed by its `instance_id`.
  std::map<std::string, json::Value> config;
  Extra extra;

  // Probes "format" first (a newer format is refused before anything else is
  // read), then reads the whole text; nothing but white space may follow.
  static std::expected<DefinitionDoc, DocError> parse(std::string_view text);
  // The same for a document its owner has already read (a payload's layout),
  // with the same answer as `parse` of its compact text; the text is written
  // and read only for a document that does not decode, so that the error
  // keeps the text reader's message and position.
  static std::expected<DefinitionDoc, DocError> from_value(const json::Value& value);
  // Pretty JSON, two-space indent, no final line break.
  std::string to_json() const;

  // Every tab in tree order, each panel's tabs in display order.
  std::vector<const TabDef*> tabs() const;
  // The shared config half of `tab`, if "config" holds one.
  const json::Value* config_of(const TabDef& tab) const;

  // Copy with every split addressed by a key of `fractions` set to that
  // value (unclamped). Keys that address no split are ignored, and so are
  // values that are not finite.
  DefinitionDoc with_fractions(const std::map<std::string, float>& fractions) const;
  // The same in place; each applied entry leaves the map. True when at least
  // one entry applied.
  bool absorb_fractions(std::map<std::string, float>& fractions);
  // The document with all of `state`'s fractions applied, and `state` with
  // an empty fractions map (unapplied entries dropped too).
  static std::pair<DefinitionDoc, DashboardViewState> fold_view_state(const DefinitionDoc& doc,
                                                                      const DashboardViewState& state);

  friend bool operator==(const DefinitionDoc&, const DefinitionDoc&) = default;
};

// The reader of stored fractions and satellite coordinates: any JSON number,
// or a string whose text reads as a decimal number, rounded to the nearest
// float. Refused: texts that do not read as a number, and values a float
// cannot hold finitely ("not a number: {}"); objects ("an empty map is not a
// number", "a map is not a number: {first key}"); other kinds (the wrong-type
// error naming "a float, or an arbitrary-precision number").
json::Failure lenient_f32(const json::Value& v, float& out);
// The same at a reader's position.
json::Failure lenient_f32(json::Reader& r, float& out);

// A document nested inside another one (the store file): the same field
// rules, key order and layout, without the format probe or a trailing-text
// check.
json::Failure read_definition(json::Reader& r, DefinitionDoc& out);
void write_definition(json::Writer& w, const DefinitionDoc& doc);

}  // namespace dashboard_persist
