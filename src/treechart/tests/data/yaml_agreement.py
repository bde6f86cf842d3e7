#!/usr/bin/env python3
"""Writes random YAML documents inside the tree chart subset together with
how PyYAML's BaseLoader reads them, for the reader's agreement test.

Usage: yaml_agreement.py OUT [COUNT] [SEED]
Exit 3 when PyYAML is not installed (the test then skips).

Output, repeated per document (lengths in UTF-8 bytes):
    DOC <n>\\n<document>\\nCANON <n>\\n<canonical form>\\n
The canonical form matches tests/yaml_canon.hpp without lines.
"""
import random
import sys

try:
    import yaml
except ImportError:
    sys.exit(3)

WORD_CHARS = "abcdefghijklmnopqrstuvwxyz0123456789"
INNER_CHARS = WORD_CHARS + "._/()=+,;éü日本"


def quote(s):
    out = ['"']
    for ch in s:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def canon(v):
    if isinstance(v, str):
        return quote(v)
    if isinstance(v, dict):
        return "{" + ", ".join(quote(k) + ": " + canon(x) for k, x in v.items()) + "}"
    if isinstance(v, list):
        return "[" + ", ".join(canon(x) for x in v) + "]"
    raise ValueError("unexpected node %r" % (v,))


class Gen:
    def __init__(self, rng):
        self.r = rng

    def word(self, first=True):
        r = self.r
        w = r.choice("abcdefghijklmnopqrstuvwxyz" if first else WORD_CHARS)
        w += "".join(r.choice(INNER_CHARS) for _ in range(r.randint(0, 6)))
        # Colons and number signs inside a word are text for both readers.
        if r.random() < 0.1:
            w += r.choice([":x", "#1", ":8080"])
        return w

    def plain(self):
        return " ".join(self.word() for _ in range(self.r.randint(1, 4)))

    def key(self, used):
        while True:
            k = self.r.choice("abcdefghijklmnopqrstuvwxyz") + "".join(
                self.r.choice(WORD_CHARS + "_") for _ in range(self.r.randint(0, 5)))
            if k not in used:
                used.add(k)
                form = self.r.random()
                if form < 0.1:
                    return "'" + k + " x'", k + " x"
                if form < 0.2:
                    return '"' + k + '"', k
                return k, k

    def inline(self):
        """An inline scalar as written and its value."""
        r = self.r
        kind = r.random()
        if kind < 0.6:
            text = self.plain()
            return text, text
        if kind < 0.8:
            body = self.plain() + r.choice(["", "'", " it's", ": ok", " # not a comment"])
            return "'" + body.replace("'", "''") + "'", body
        parts, value = [], []
        for _ in range(r.randint(1, 4)):
            choice = r.random()
            if choice < 0.6:
                w = self.plain()
                parts.append(w)
                value.append(w)
            else:
                esc, ch = r.choice([('\\"', '"'), ("\\\\", "\\"), ("\\n", "\n"), ("\\t", "\t")])
                parts.append(esc)
                value.append(ch)
        return '"' + "".join(parts) + '"', "".join(value)

    def block_scalar(self, indent):
        """Lines of a literal or folded block (after the key line) and its value."""
        r = self.r
        folded = r.random() < 0.5
        body_indent = indent + r.choice([1, 2, 4])
        pad = " " * body_indent
        paragraphs = [[self.plain() for _ in range(r.randint(1, 3))] for _ in range(r.randint(1, 3))]
        lines = []
        if not folded and r.random() < 0.3:
            lines.append("")
        for i, para in enumerate(paragraphs):
            if i:
                lines.append("")
            for j, text in enumerate(para):
                # Literal lines may sit deeper than the first (their extra
                # spaces are kept); the first fixes the body's indent.
                deeper = not folded and (i, j) != (0, 0) and r.random() < 0.25
                lines.append(pad + ("  " if deeper else "") + text)
        trailing = [""] * r.randint(0, 2)
        raw = lines + trailing
        return (">" if folded else "|"), raw

    def mapping(self, indent, depth, lines):
        used = set()
        for i in range(self.r.randint(1, 4)):
            written, _ = self.key(used)
            self.entry(indent, written, depth, lines)

    def entry(self, indent, written_key, depth, lines):
        r = self.r
        pad = " " * indent
        kind = r.random()
        if depth >= 4 or kind < 0.45:
            text, _ = self.inline()
            comment = " # note" if r.random() < 0.2 else ""
            lines.append(pad + written_key + ": " + text + comment)
        elif kind < 0.55:
            lines.append(pad + written_key + ":")
            if r.random() < 0.5:
                return  # empty value at the end of its block or before a sibling
            lines.append(pad + "  " + "z" + str(len(lines)) + ": x")
        elif kind < 0.7:
            indicator, body = self.block_scalar(indent)
            self.had_block = True
            lines.append(pad + written_key + ": " + indicator)
            lines.extend(body)
        elif kind < 0.85:
            lines.append(pad + written_key + ":")
            if r.random() < 0.3:
                lines.append(pad + "  # a comment")
            self.mapping(indent + r.choice([2, 4]), depth + 1, lines)
        else:
            lines.append(pad + written_key + ":")
            self.sequence(indent + r.choice([0, 2]), depth + 1, lines)

    def sequence(self, indent, depth, lines):
        r = self.r
        pad = " " * indent
        for _ in range(r.randint(1, 4)):
            kind = r.random()
            if depth >= 4 or kind < 0.5:
                text, _ = self.inline()
                lines.append(pad + "- " + text)
            elif kind < 0.75:
                # A mapping opened on the dash line.
                used = set()
                written, _ = self.key(used)
                text, _ = self.inline()
                lines.append(pad + "- " + written + ": " + text)
                for _ in range(r.randint(0, 2)):
                    written, _ = self.key(used)
                    self.entry(indent + 2, written, depth + 1, lines)
            elif kind < 0.9:
                lines.append(pad + "-")
                self.mapping(indent + 2, depth + 1, lines)
            else:
                lines.append(pad + "-")
                self.sequence(indent + 2, depth + 1, lines)

    def document(self):
        # A block scalar's last line always ends with a line feed here,
        # while YAML keeps one only when the source has it; documents with
        # block scalars therefore end with one.
        self.had_block = False
        lines = []
        if self.r.random() < 0.2:
            lines.append("# a tree chart")
        if self.r.random() < 0.85:
            self.mapping(0, 0, lines)
        else:
            self.sequence(0, 0, lines)
        end = "\n" if self.had_block or self.r.random() < 0.8 else ""
        return "\n".join(lines) + end


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 24110
    gen = Gen(random.Random(seed))
    with open(out, "wb") as f:
        for _ in range(count):
            doc = gen.document()
            value = yaml.load(doc, Loader=yaml.BaseLoader)
            d = doc.encode("utf-8")
            c = canon(value).encode("utf-8")
            f.write(b"DOC %d\n" % len(d) + d + b"\nCANON %d\n" % len(c) + c + b"\n")


if __name__ == "__main__":
    main()
