"""python3 check_flag_width.py HEADER LIBRARY

Every function that the public header declares with a one-byte result (unsigned char)
must be defined in the built library (its debugging information) with an 8-byte result,
so that the whole return register holds the flag. Deterministic where a run-time check
sees only what a given build happens to leave in the register."""

import re
import subprocess
import sys

header, library = sys.argv[1], sys.argv[2]
flags = re.findall(r"^unsigned char (KPREG_\w+)\(", open(header).read(), re.M)
if not flags:
    sys.exit("no one-byte results declared in " + header)

dump = subprocess.run(["readelf", "--debug-dump=info", library], capture_output=True, text=True, check=True).stdout
entries, current = {}, None
for line in dump.splitlines():
    die = re.match(r"\s*<\d+><([0-9a-f]+)>: Abbrev Number: \d+ \((DW_TAG_\w+)\)", line)
    if die:
        current = {"tag": die.group(2)}
        entries[int(die.group(1), 16)] = current
        continue
    attribute = re.match(r"\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)", line)
    if attribute and current is not None:
        current[attribute.group(1)] = attribute.group(2).strip()


def name_of(entry):
    return entry.get("DW_AT_name", "").split(": ")[-1]


def result_size(entry):
    """The byte size of the type an entry refers to, through typedefs and qualifiers."""
    seen = 0
    while "DW_AT_type" in entry and seen < 32:
        entry = entries[int(entry["DW_AT_type"].strip("<>"), 16)]
        if "DW_AT_byte_size" in entry:
            return int(entry["DW_AT_byte_size"], 0)
        seen += 1
    return None


definitions = {}
for entry in entries.values():
    if entry["tag"] == "DW_TAG_subprogram" and "DW_AT_low_pc" in entry and name_of(entry) in flags:
        definitions[name_of(entry)] = result_size(entry)

failures = [f"{name}: {'not defined' if name not in definitions else str(definitions[name]) + '-byte result'}"
            for name in flags if definitions.get(name) != 8]
for failure in failures:
    print(failure)
print(f"{len(flags) - len(failures)} of {len(flags)} flag exports return 8 bytes")
sys.exit(1 if failures else 0)
