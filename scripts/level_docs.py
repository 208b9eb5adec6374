#!/usr/bin/env python3
"""Writes docs/levels.md and docs/levels-difficulty.png from the level files and the probe.

    python3 scripts/level_docs.py [--probe FILE] [--inkfall BINARY] [--candidates N] [--seed N]

Without --probe it runs `inkfall probe-levels --json` itself over every level file (the binary
defaults to build/release/inkfall) and keeps the results in docs/levels-probe.json; with
--probe docs/levels-probe.json it writes the page again from those. The table has one row per level: number, title, idea,
strokes of the reference solution, star allowances and the probe's win shares; the picture is
the difficulty curve across the levels (gnuplot, installed by scripts/setup.sh).
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODES = [(1, 90, "basic"), (91, 110, "collect wood"), (111, 130, "water"), (131, 150, "space")]
# Target win-share bands (%) of each stage of a mode, as docs/level-design.md gives them:
# (first level, last level, lowest, highest); None: no lower bound.
BANDS = [(1, 3, 10, 60), (4, 15, 3, 30), (16, 40, 1, 10), (41, 70, 0.3, 3), (71, 90, None, 1)]
for offset in (90, 110, 130):
    BANDS += [(offset + 1, offset + 5, 3, 30), (offset + 6, offset + 15, 1, 10),
              (offset + 16, offset + 20, 0.3, 3)]


def strip_comments(text):
    """Level files allow // and /* */ comments outside strings."""
    out, i, n, in_str = [], 0, len(text), False
    while i < n:
        c = text[i]
        if in_str:
            out.append(c)
            if c == "\\":
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
            out.append(c)
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            i = text.index("*/", i) + 2
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def read_level(path):
    with open(path, encoding="utf-8") as f:
        doc = json.loads(strip_comments(f.read()))
    meta = doc.get("meta", {})
    root = doc.get("root", {})
    ui = root.get("override", {}).get("MainUI", {}).get("components", {}).get("UIControl", {})
    strokes = meta.get("solution", {}).get("strokes", [])
    return {
        "title": meta.get("title", ""),
        "idea": meta.get("idea", ""),
        "hint": meta.get("hint", ""),
        "solution": len(strokes),
        "setupStar": ui.get("setupStar"),
    }


def allowances(setup):
    """setupStar [c, b, a]: 3 stars up to a strokes, 2 up to a+b+1, 1 up to a+b+c+2."""
    if not setup or len(setup) != 3:
        return "?"
    c, b, a = setup
    return f"{a} / {a + b + 1} / {a + b + c + 2}"


def mode_of(level):
    for first, last, name in MODES:
        if first <= level <= last:
            return name
    return "?"


def band_of(level):
    for a, b, lo, hi in BANDS:
        if a <= level <= b:
            return lo, hi
    return None


def band_text(level):
    band = band_of(level)
    if band is None:
        return "-"
    lo, hi = band
    return f"up to {hi:g} %" if lo is None else f"{lo:g}-{hi:g} %"


def band_verdict(level, share):
    """"in band", "harder" (below the band) or "easier" (above it)."""
    band = band_of(level)
    if band is None or share is None:
        return "-"
    lo, hi = band
    pct = share * 100
    if lo is not None and pct < lo:
        return "harder"
    if pct > hi:
        return "easier"
    return "in band"


def run_probe(binary, candidates, seed):
    fd, path = tempfile.mkstemp(suffix=".json")
    os.close(fd)
    cmd = [binary, "probe-levels", "--json", path, "--candidates", str(candidates), "--seed", str(seed)]
    print("running", " ".join(cmd), file=sys.stderr)
    subprocess.run(cmd, check=False, stdout=subprocess.DEVNULL)
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    os.remove(path)
    return data


def plot(rows, tried, png):
    """Win share on a reversed log scale: the harder a level, the higher its point."""
    floor = 50.0 / max(tried, 1)  # a level no candidate won sits at half of one candidate
    fd, dat = tempfile.mkstemp(suffix=".dat")
    with os.fdopen(fd, "w") as f:
        previous = None
        for r in rows:
            share = r["winShare"] * 100 if r["winShare"] is not None else None
            if share is None:
                continue
            if previous is not None and r["level"] != previous + 1:
                f.write("\n")  # levels not written yet: the curve breaks instead of bridging them
            previous = r["level"]
            f.write(f"{r['level']} {max(share, floor):.3f} {r['threeStarShare'] * 100:.3f}\n")
    last = max(r["level"] for r in rows)
    bands = [(a, b, floor if lo is None else lo, hi) for a, b, lo, hi in BANDS]
    band_cmds = "\n".join(
        f"set object {i + 1} rect from {a - 0.5},{lo} to {min(b, last) + 0.5},{hi} "
        f"fc rgb '#7bc8a4' fs transparent solid 0.18 noborder behind"
        for i, (a, b, lo, hi) in enumerate(bands) if a <= last)
    script = f"""
set terminal png size 960,480 font 'DejaVu Sans,11'
set output '{png}'
set title 'Difficulty across the levels (probe: share of {tried} random candidates that win)'
set xlabel 'level'
set ylabel 'win share, % (log scale; harder is higher)'
set logscale y
set yrange [100:{floor * 0.8}]
set xrange [0.5:{last + 0.5}]
set xtics {1 if last <= 30 else 5}
set mxtics {1 if last <= 30 else 5}
set grid ytics lc rgb '#dddddd'
set key bottom right box opaque
{band_cmds}
plot '{dat}' using 1:2 with linespoints lw 2 pt 7 lc rgb '#5b5270' title 'win share', \\
     '' using 1:($3 > 0 ? $3 : {floor}) with points pt 6 lc rgb '#ef9447' title 'win share with 3 stars', \\
     NaN with boxes fc rgb '#7bc8a4' fs transparent solid 0.18 title 'target band'
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.remove(dat)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--probe", help="the JSON of `inkfall probe-levels --json FILE`")
    ap.add_argument("--inkfall", default=os.path.join(ROOT, "build", "release", "inkfall"))
    ap.add_argument("--candidates", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", default=os.path.join(ROOT, "docs"))
    args = ap.parse_args()

    if args.probe:
        with open(args.probe, encoding="utf-8") as f:
            probe = json.load(f)
    else:
        probe = run_probe(args.inkfall, args.candidates, args.seed)
        # Kept beside the docs, so the page can be written again without probing.
        with open(os.path.join(args.out, "levels-probe.json"), "w", encoding="utf-8") as f:
            json.dump(probe, f, indent=1)
            f.write("\n")
    results = {p["level"]: p for p in probe.get("levels", [])}

    level_dir = os.path.join(ROOT, "data", "Level")
    rows = []
    for name in sorted(os.listdir(level_dir)):
        m = re.fullmatch(r"(\d{3})\.json", name)
        if not m:
            continue
        level = int(m.group(1))
        info = read_level(os.path.join(level_dir, name))
        p = results.get(level, {})
        info.update(level=level, winShare=p.get("winShare"), threeStarShare=p.get("threeStarShare", 0),
                    tapWins=p.get("tapWins"), shortWins=p.get("shortWins"), error=p.get("error"),
                    shortest=(p.get("shortestWin") or {}).get("length"))
        rows.append(info)
    if not rows:
        sys.exit("no level files in " + level_dir)

    tried = probe.get("candidatesPerLevel", args.candidates)
    png = os.path.join(args.out, "levels-difficulty.png")
    plot(rows, tried, png)

    def pct(v):
        return "-" if v is None else f"{v * 100:.1f} %"

    lines = [
        "# Levels",
        "",
        "Generated by `scripts/level_docs.py` from the level files and `inkfall probe-levels`",
        f"(seed {probe.get('seed')}, {tried} candidates a level): do not edit by hand, run the",
        "script again. The win share is the share of the probe's random candidate strokes that",
        "win the level: the lower, the harder. Stars: the most strokes that still earn 3 / 2 / 1",
        "stars. Shortest win: the finger travel (world units) of the shortest winning candidate.",
        "Flags: **tap** a single tap wins; **short** one stroke shorter than the level's shortest",
        "sensible stroke wins. docs/level-design.md has the target bands.",
        "",
        "![Difficulty curve](levels-difficulty.png)",
        "",
        "| # | mode | title | idea | solution strokes | stars (3 / 2 / 1) | win share | target band | 3-star share | shortest win | flags |",
        "|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    for r in rows:
        flags = [f for f, on in (("tap", r["tapWins"]), ("short", r["shortWins"])) if on]
        if r["error"]:
            flags.append("probe error: " + r["error"].replace("|", "\\|"))
        shortest = "-" if r["shortest"] is None else f"{r['shortest']:.1f}"
        lines.append(
            f"| {r['level']} | {mode_of(r['level'])} | {r['title']} | {r['idea']} | {r['solution']} | "
            f"{allowances(r['setupStar'])} | {pct(r['winShare'])} | {band_text(r['level'])}: "
            f"{band_verdict(r['level'], r['winShare'])} | {pct(r['threeStarShare'])} | "
            f"{shortest} | {', '.join(flags) or '-'} |")
    lines.append("")
    md = os.path.join(args.out, "levels.md")
    with open(md, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("wrote", md, "and", png, file=sys.stderr)


if __name__ == "__main__":
    main()
