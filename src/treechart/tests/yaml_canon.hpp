#pragma once
// A compact text form of a value tree for comparing in tests:
// scalars "quoted" (\\ \" \n \t \r and \xNN escapes), mappings {"k": v, ...},
// sequences [v, ...]; with lines, each value is followed by @line.
// tests/data/yaml_agreement.py writes the same form from PyYAML.
#include <cstdio>
#include <string>

#include "treechart/yaml.hpp"

namespace treechart::testing_canon {

inline void quote(std::string& out, const std::string& s) {
    out += '"';
    for (const char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

inline void canon(std::string& out, const YamlValue& v, bool lines) {
    switch (v.kind) {
        case YamlValue::Kind::Scalar: quote(out, v.text); break;
        case YamlValue::Kind::Mapping:
            out += '{';
            for (std::size_t i = 0; i < v.entries.size(); ++i) {
                if (i) out += ", ";
                quote(out, v.entries[i].key);
                out += ": ";
                canon(out, v.entries[i].value, lines);
            }
            out += '}';
            break;
        case YamlValue::Kind::Sequence:
            out += '[';
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                if (i) out += ", ";
                canon(out, v.items[i], lines);
            }
            out += ']';
            break;
    }
    if (lines) {
        out += '@';
        out += std::to_string(v.line);
    }
}

inline std::string canon(const YamlValue& v, bool lines) {
    std::string out;
    canon(out, v, lines);
    return out;
}

}  // namespace treechart::testing_canon
