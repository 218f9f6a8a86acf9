"""Compares the output of the differential driver on the two builds.

Each sequence's calls are compared one by one, then the entries of the drive's tree and
of the test key. Only handle values and the scratch directories' host paths are
replaced. A difference that a rule of
known_differences.md matches is counted under that rule; any other is reported.
"""
import re
from dataclasses import dataclass, field

HANDLE = re.compile(r"handle:[0-9a-f]+")
TEMPORARY = re.compile(r"~kp(reg)?-[0-9]+-[0-9a-f]{16}\.tmp")
# Exports that change neither the drive nor the registry nor the sequence's handles.
QUERIES = re.compile(r"(KP_(FileExist|DirExist|IsDirEmpty|GetFile|Remove|EnumerateKnownFolders)"
                     r"|KPREG_(Load|Connect))\w* ")


@dataclass
class Block:
    """One call with what it printed, or one entry of a dump."""
    title: str
    lines: list


@dataclass
class Sequence:
    number: int
    calls: list = field(default_factory=list)
    dumps: dict = field(default_factory=dict)  # title -> text, for tree and key entries
    complete: bool = False


def normalise(text, scratch_paths):
    """Handle values become "handle" (each system has its own), the scratch directories
    "<scratch>", and the names of a copy's temporary file beside its target (process and
    random digits in them) "~kp<temporary>.tmp"."""
    for path in scratch_paths:
        text = text.replace(path, "<scratch>")
    return TEMPORARY.sub("~kp<temporary>.tmp", HANDLE.sub("handle", text))


def dump_title(section, line, key):
    """The identity of a dump line: a tree entry by its path, a registry value by key and name."""
    body = line.strip()
    if section == "tree":
        return "tree " + body.split('" ', 1)[0] + '"', key
    if body.startswith("key "):
        key = body
        return "registry " + key, key
    if body.startswith("value "):
        return "registry %s %s" % (key, body.split(" type ", 1)[0]), key
    return "registry " + body, key


def parse(text, scratch_paths=()):
    sequences = {}
    current = None
    section = None
    key = ""
    for raw in text.splitlines():
        if raw.startswith("=== sequence "):
            current = Sequence(int(raw.split()[2]))
            sequences[current.number] = current
            section = None
            continue
        if current is None:
            continue
        if raw == "=== end":
            current.complete = True
        elif raw.startswith("--- "):
            section = raw[4:]
        elif section:
            title, key = dump_title(section, raw, key)
            current.dumps[title] = raw.strip()
        elif raw.startswith("#"):
            current.calls.append(Block(raw.split(" ", 1)[1], []))
        elif current.calls:
            current.calls[-1].lines.append(raw.strip())
    for sequence in sequences.values():
        for call in sequence.calls:
            call.lines = [normalise(line, scratch_paths) for line in call.lines]
        sequence.dumps = {t: normalise(v, scratch_paths) for t, v in sequence.dumps.items()}
    return sequences


@dataclass
class Difference:
    """What differs: for a call, the lines that differ (all of them when their number
    does); for a dump entry, the entry or "(absent)"."""
    sequence: int
    index: int  # the call's number, 0 for dump entries
    title: str
    layer: str
    wine: str


def differing_lines(left, right):
    if len(left) != len(right):
        return "\n".join(left), "\n".join(right)
    pairs = [(a, b) for a, b in zip(left, right) if a != b]
    return "\n".join(a for a, _ in pairs), "\n".join(b for _, b in pairs)


def differences(layer, wine, rules):
    """Yields (difference, rule or None) for each sequence's differences. A rule of scope
    "sequence" excuses the rest of that sequence too when the call may have changed the
    state differently; one of scope "state" also when the outputs agree and match it
    (the same result, put in different places), which is yielded with equal sides."""
    for number in sorted(set(layer) | set(wine)):
        a, b = layer.get(number), wine.get(number)
        if a is None or b is None or not a.complete or not b.complete:
            yield Difference(number, 0, "sequence output", "complete" if a and a.complete else "missing or cut",
                             "complete" if b and b.complete else "missing or cut"), None
            continue
        excused = False
        for difference, output in entries(number, a, b):
            if difference.wine is None:
                yield Difference(number, difference.index, difference.title, "", "another call"), None
                break
            if difference.layer == difference.wine:
                if not excused and not QUERIES.match(difference.title):
                    agreed = Difference(number, difference.index, difference.title, output, output)
                    armed = [rule for rule in rules if rule.scope == "state" and rule.matches(agreed)]
                    if armed:
                        excused = True
                        yield agreed, armed[0]
                continue
            if excused:
                yield difference, "after"
                continue
            rule = match(rules, difference)
            yield difference, rule
            if rule and rule.scope in ("sequence", "state") and changed_state(difference):
                excused = True


def entries(number, a, b):
    """(difference, the call's whole output) for each call, then each dump entry; a
    difference of equal texts where the outputs agree, of None where the calls do."""
    for i, (x, y) in enumerate(zip(a.calls, b.calls)):
        if y.title != x.title:
            yield Difference(number, i + 1, x.title, "", None), ""
            return
        yield Difference(number, i + 1, x.title, *differing_lines(x.lines, y.lines)), "\n".join(x.lines)
    if len(a.calls) != len(b.calls):
        yield Difference(number, len(a.calls) + 1, "number of calls", str(len(a.calls)), str(len(b.calls))), ""
    for title in sorted(set(a.dumps) | set(b.dumps)):
        yield Difference(number, 0, title, a.dumps.get(title, "(absent)"), b.dumps.get(title, "(absent)")), ""


def changed_state(difference):
    """Whether the calls may have left different states: not after a query, nor when both
    gave the same result (a dump entry comes last anyway)."""
    if difference.index == 0 or QUERIES.match(difference.title):
        return False
    return any(line.startswith("result ") for line in (difference.layer + "\n" + difference.wine).split("\n"))


def match(rules, difference):
    for rule in rules:
        if rule.matches(difference):
            return rule
    return None
