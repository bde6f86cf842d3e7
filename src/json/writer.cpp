#include "json/writer.hpp"

#include <charconv>
#include <cmath>

#include "base/float_text.hpp"

namespace json {

void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void Writer::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  if (layout_ == Layout::Pretty) newline_indent(levels_.size());
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  levels_.push_back(Level{});
}

void Writer::close(char bracket) {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (layout_ == Layout::Pretty && !empty) newline_indent(levels_.size());
  out_.push_back(bracket);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
  before_value();
  write_string(out_, name);
  out_.push_back(':');
  if (layout_ == Layout::Pretty) out_.push_back(' ');
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::string(std::string_view s) {
  before_value();
  write_string(out_, s);
}

void Writer::i64(std::int64_t v) {
  before_value();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::u64(std::uint64_t v) {
  before_value();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::f32(float v) {
  before_value();
  out_ += std::isfinite(v) ? base::json_float_text(v) : std::string("null");
}

void Writer::number_text(std::string_view text) {
  before_value();
  out_ += text;
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: null(); return;
    case Kind::Bool: boolean(v.as_bool()); return;
    case Kind::Number: number_text(v.number_text()); return;
    case Kind::String: string(v.as_string()); return;
    case Kind::Array:
      begin_array();
      for (const Value& item : v.as_array()) value(item);
      end_array();
      return;
    case Kind::Object:
      begin_object();
      for (const Member& m : v.as_object()) {
        key(m.key);
        value(m.value);
      }
      end_object();
      return;
  }
}

void write_compact(const Value& v, std::string& out) {
  Writer w(out);
  w.value(v);
}

std::string to_text(const Value& v) {
  std::string out;
  write_compact(v, out);
  return out;
}

std::string to_pretty_text(const Value& v) {
  std::string out;
  Writer w(out, Layout::Pretty);
  w.value(v);
  return out;
}

}  // namespace json
