"""The table of known differences, read from known_differences.md.

Each row of the table is one rule: regular expressions (Python syntax, searched, empty
for any) on the call or dump entry, on the layer's lines and on Wine's lines of a
difference; its scope (call, sequence or state, as known_differences.md explains); the
side that follows Windows and why the difference stays.
"""
import re
from dataclasses import dataclass

COLUMNS = ["id", "call", "layer", "wine", "scope", "follows Windows", "why it stays"]


@dataclass
class Rule:
    id: str
    call: re.Pattern
    layer: re.Pattern
    wine: re.Pattern
    scope: str

    def matches(self, difference):
        return bool(self.call.search(difference.title) and self.layer.search(difference.layer)
                    and self.wine.search(difference.wine))


def cell(text):
    """A table cell: the text between backquotes when it is quoted, with \\| for a bar."""
    text = text.strip().replace("\\|", "|")
    if len(text) >= 2 and text[0] == "`" and text[-1] == "`":
        text = text[1:-1]
    return text


def split_row(line):
    return [cell(c) for c in re.split(r"(?<!\\)\|", line.strip().strip("|"))]


def load(path):
    rules = []
    header = None
    with open(path, encoding="utf-8") as table:
        for line in table:
            if not line.startswith("|"):
                header = None if not line.strip() else header
                continue
            cells = split_row(line)
            if header is None:
                header = cells
                continue
            if set("".join(cells)) <= set("-: "):
                continue
            if header != COLUMNS:
                raise ValueError("%s: a table with columns %s, not %s" % (path, COLUMNS, header))
            row = dict(zip(header, cells))
            if row["scope"] not in ("call", "sequence", "state"):
                raise ValueError("%s: rule %s: scope is call, sequence or state" % (path, row["id"]))
            rules.append(Rule(row["id"], re.compile(row["call"]), re.compile(row["layer"]),
                              re.compile(row["wine"]), row["scope"]))
    return rules
