"""Runs the differential driver of both builds on the same sequences and compares them.

  run_differential.py --linux DRIVER --windows DRIVER --wine 'env|VAR=VALUE|...|LOADER'
                      --prefix PREFIX --work DIR --known known_differences.md
                      --defs A.def B.def [--seed S] [--count N] [--batch B]

The Linux driver runs on the layer with drive X: in a scratch directory of its own; the
Windows driver runs under Wine, a process per batch of sequences, with X: a link of the
prefix to another. Outputs go to files (never pipes: Wine's services inherit them).
Fails on any difference that known_differences.md does not list, on output that is cut
short, and when the sequences miss an export.
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import known_differences  # noqa: E402


def scratch(work, side):
    """A fresh scratch drive, two levels inside the side's own folder."""
    root = os.path.join(work, side)
    shutil.rmtree(root, ignore_errors=True)
    drive = os.path.join(root, "sandbox", "drive")
    os.makedirs(drive)
    return root, drive


def run(command, env, output, log):
    with open(output, "wb") as out, open(log, "ab") as err:
        return subprocess.run(command, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL).returncode


def batches(count, size):
    return [(first, min(size, count - first)) for first in range(0, count, size)]


def run_linux(args, key):
    root, drive = scratch(args.work, "linux")
    env = dict(os.environ, W32LAYER_DRIVE_X=drive, TMPDIR=root)
    output = os.path.join(root, "output.txt")
    status = run([args.linux, str(args.seed), "0", str(args.count), key], env, output, output + ".log")
    return status, output, drive


def run_wine(args, key):
    root, drive = scratch(args.work, "wine")
    link = os.path.join(args.prefix, "dosdevices", "x:")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(drive, link)
    # The build's emulator command (env and Wine's settings), its parts separated by "|".
    wine = args.wine.split("|")
    env = dict(os.environ, LC_ALL="C.UTF-8")
    output = os.path.join(root, "output.txt")
    statuses = []
    with open(output, "wb"):
        pass
    for first, count in batches(args.count, args.batch):
        part = "%s.%d" % (output, first)
        statuses.append(run(wine + [args.windows, str(args.seed), str(first), str(count), key], env, part,
                            output + ".log"))
        with open(output, "ab") as whole, open(part, "rb") as piece:
            whole.write(piece.read())
    return max(statuses), output, drive


def def_exports(paths):
    names = []
    for path in paths:
        with open(path) as table:
            names += re.findall(r"^\s+(\w+)\s+@\d+", table.read(), re.M)
    return names


def main():
    parser = argparse.ArgumentParser()
    for option in ("--linux", "--windows", "--wine", "--prefix", "--work", "--known"):
        parser.add_argument(option, required=True)
    parser.add_argument("--defs", nargs="+", required=True)
    parser.add_argument("--seed", type=int, default=20261224)
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--batch", type=int, default=100)
    args = parser.parse_args()
    if not os.path.exists(args.linux):
        print("no Linux driver at %s: build the linux preset first" % args.linux)
        return 1
    rules = known_differences.load(args.known)
    os.makedirs(args.work, exist_ok=True)
    key = "Software\\KPDifferential-%d" % args.seed
    started = time.monotonic()
    with ThreadPoolExecutor(2) as pool:
        linux = pool.submit(run_linux, args, key)
        wine = pool.submit(run_wine, args, key)
        (linux_status, linux_output, linux_drive), (wine_status, wine_output, wine_drive) = linux.result(), wine.result()
    print("drivers ran in %.1f s (exit %d on the layer, %d under Wine)" % (time.monotonic() - started, linux_status,
                                                                          wine_status))
    scratch_paths = [linux_drive, wine_drive]
    with open(linux_output, encoding="utf-8", errors="replace") as f:
        layer = compare.parse(f.read(), scratch_paths)
    with open(wine_output, encoding="utf-8", errors="replace") as f:
        windows = compare.parse(f.read(), scratch_paths)

    failures = []
    if linux_status or wine_status:
        failures.append("a driver failed (see %s.log and %s.log)" % (linux_output, wine_output))
    complete = [n for n in range(args.count) if n in layer and layer[n].complete and n in windows and windows[n].complete]
    if len(complete) != args.count:
        failures.append("%d of %d sequences ran to the end on both builds" % (len(complete), args.count))
    missing = set(def_exports(args.defs)) - {c.title.split(" ", 1)[0] for s in layer.values() for c in s.calls}
    if missing:
        failures.append("no sequence calls %s" % ", ".join(sorted(missing)))
    hits = collections.Counter()
    calls = sum(len(s.calls) for s in layer.values())
    unknown = []
    cut_short = set()  # sequences whose end a difference of scope "sequence" excused
    for difference, rule in compare.differences(layer, windows, rules):
        if rule is None:
            unknown.append(difference)
        else:
            hits[rule if rule == "after" else rule.id] += 1
            if rule == "after" or rule.scope == "sequence":
                cut_short.add(difference.sequence)
    print("%d sequences, %d calls, %d of the sequences compared to the end; known differences:" % (
        len(layer), calls, len(layer) - len(cut_short)))
    for rule in rules:
        print("  %-28s %d" % (rule.id, hits[rule.id]))
    print("  %-28s %d" % ("(after a sequence rule)", hits["after"]))
    report = ["unknown difference, sequence %d call %d: %s\n  layer: %s\n  wine:  %s" % (
        d.sequence, d.index, d.title, d.layer.replace("\n", "\n         "), d.wine.replace("\n", "\n         "))
        for d in unknown]
    for text in report[:40]:
        print("\n" + text)
    if unknown:
        listing = os.path.join(args.work, "unknown_differences.txt")
        with open(listing, "w", encoding="utf-8") as out:
            out.write("\n\n".join(report) + "\n")
        failures.append("%d differences not in %s (all in %s; outputs: %s, %s)" % (
            len(unknown), args.known, listing, linux_output, wine_output))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
