#!/usr/bin/env python3
"""The table bench/run.sh prints: each figure beside a baseline measured in the same run, with
its goal where it has one, from what the run left in its work folder.

The suites' figures come from Google Benchmark's JSON (--benchmark_out_format=json); the window
probe's, the clock counter's and the X server's from their "key value key value" lines; peak
memory from /usr/bin/time -v; the idle terminal's from bench/terminal_idle.py's lines.

Usage: bench/report.py WORK --rounds N --terminal-seconds S --idle-seconds S --lag-seconds S
                       [--web-skipped]
       bench/report.py median KEY FILE   (one figure, the median of KEY's values in FILE)
"""

import argparse
import datetime
import json
import os
import sys
from pathlib import Path

REFRESH_MS = 16.7  # the window paces to 60 Hz where the display tells no rate, as Xvfb does
TIME_SCALE = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


# ---- reading what was measured ----------------------------------------------------------------


def lines_of(path):
    try:
        return Path(path).read_text().splitlines()
    except OSError:
        return []


def field(key, path):
    """Every value that follows KEY in the file's "key value key value" lines, as numbers."""
    values = []
    for line in lines_of(path):
        words = line.split()
        for i, word in enumerate(words[:-1]):
            if word == key:
                values.append(number(words[i + 1]))
    return [v for v in values if v is not None]


def field_text(key, path):
    """The first value that follows KEY in the file's lines, as written; "" for none."""
    for line in lines_of(path):
        words = line.split()
        for i, word in enumerate(words[:-1]):
            if word == key:
                return words[i + 1]
    return ""


def number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def median(values):
    """The middle value, the lower of the two middle ones for an even count; None for none."""
    values = sorted(values)
    return values[(len(values) + 1) // 2 - 1] if values else None


def largest(values):
    return max(values) if values else None


def suite_medians(path):
    """Google Benchmark's JSON of repeated runs: each benchmark's median real time in ns."""
    try:
        report = json.loads(Path(path).read_text())
    except (OSError, ValueError):
        return {}
    medians = {}
    for run in report.get("benchmarks", []):
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median":
            medians[run["run_name"]] = run["real_time"] * TIME_SCALE.get(run["time_unit"], 1e9)
    return medians


def counters(path):
    """Google Benchmark's JSON of single runs: each benchmark's entry, counters and all."""
    try:
        report = json.loads(Path(path).read_text())
    except (OSError, ValueError):
        return {}
    return {run["name"]: run for run in report.get("benchmarks", [])}


def peak_rss(path):
    """The peak resident set sizes in KiB that /usr/bin/time -v wrote, one a run."""
    return [number(line.split()[-1]) for line in lines_of(path)
            if "Maximum resident set size" in line]


# ---- writing figures --------------------------------------------------------------------------


def ratio(a, b):
    return "%.2fx" % ((a or 0) / b) if b else "-"


def duration(t):
    """A duration in ns, written with a unit that keeps three figures."""
    if t is None:
        return "-"
    if t < 1e3:
        return "%.0f ns" % t
    if t < 1e6:
        return "%.1f us" % (t / 1e3)
    if t < 1e9:
        return "%.1f ms" % (t / 1e6)
    return "%.2f s" % (t / 1e9)


def ms(v):
    return "-" if v is None else "%.1f ms" % v


def percent(v):
    return "-" if v is None else "%.3f %%" % (v * 100)


def within(a, limit):
    return "ok" if a is not None and a <= limit else "MISSED"


def quotient(a, b):
    return a / b if a is not None and b else None


def columns(rows):
    """Rows of cells as a table, each column as wide as its widest cell (in bytes)."""
    count = max(len(row) for row in rows)
    width = [0] * count
    for row in rows:
        for i, cell in enumerate(row):
            width[i] = max(width[i], len(cell.encode()))
    lines = []
    for row in rows:
        cells = list(row) + [""] * (count - len(row))
        line = "".join(cell + " " * (width[i] - len(cell.encode()) + 2) if i < count - 1 else cell
                       for i, cell in enumerate(cells))
        lines.append(line.rstrip(" "))
    return "\n".join(lines)


# ---- the tables -------------------------------------------------------------------------------


def headless_rows(work):
    n = suite_medians(work / "core.json").get
    return [
        ["LoadFont, the 45 records", duration(n("BM_LoadFont")),
         "plain digit table: " + duration(n("BM_LoadFontBaseline")),
         ratio(n("BM_LoadFont"), n("BM_LoadFontBaseline")), "-", ""],
        ["Clock pass (headless)", duration(n("BM_ClockPass")),
         "its 320 stores: " + duration(n("BM_ClockPassBaseline")),
         ratio(n("BM_ClockPass"), n("BM_ClockPassBaseline")), "<= 3x",
         within(quotient(n("BM_ClockPass"), n("BM_ClockPassBaseline")), 3)],
        ["DrawGlyphByLines, one glyph", duration(n("BM_DrawGlyphByLines")),
         "DrawGlyphByPixels: " + duration(n("BM_DrawGlyphByPixels")),
         ratio(n("BM_DrawGlyphByLines"), n("BM_DrawGlyphByPixels")), "-", ""],
        ["Whole screen, built once (headless)", duration(n("BM_BuildDemonstrationScreen")),
         "framebuffer copy: " + duration(n("BM_BuildDemonstrationScreenBaseline")),
         ratio(n("BM_BuildDemonstrationScreen"), n("BM_BuildDemonstrationScreenBaseline")),
         "-", ""],
    ]


TERMINAL_WAYS = ["half blocks 640x175, 24-bit", "half blocks 640x175, 256 colours",
                 "quadrants 107x40, 24-bit", "quadrants 107x40, 256 colours", "sixel 1:1",
                 "kitty 1:1", "sixel 1:1 in 8x17 cells, whole bands", "kitty 2x3"]


def terminal_rows(work, terminal_seconds):
    rows = []
    if (work / "terminal.json").exists():
        runs = counters(work / "terminal.json")
        for way, name in enumerate(TERMINAL_WAYS):
            run = runs.get(f"BM_TerminalMinute/way:{way}", {})
            first, second, most = (run.get(key) for key in
                                   ("first_picture_bytes", "clock_second_bytes",
                                    "largest_second_bytes"))
            text = lambda value: "-" if value is None else "%.0f" % value
            rows.append([f"Terminal, {name}: bytes per clock second", text(second) + " B",
                         f"first picture: {text(first)} B", "-", "<= 1024 B",
                         within(most, 1024) + f" (largest {'' if most is None else text(most)} B)"])
        # One clock second drawn in a small terminal and a large one, as their pictures are
        # chosen: the part of the idle cost that may grow with the size.
        def drawn(kind, columns, rows):
            run = runs.get(f"BM_ClockSecondAtSize/picture:{kind}/columns:{columns}/rows:{rows}")
            return run and run["real_time"] * TIME_SCALE.get(run["time_unit"], 1e9)
        for kind, picture in enumerate(("blocks", "sixel", "kitty")):
            small, large = drawn(kind, 120, 40), drawn(kind, 300, 90)
            if small is None and large is None:
                continue
            rows.append([f"Terminal, {picture}: one clock second drawn at 120x40, 300x90",
                         f"{duration(small)}, {duration(large)}", "-",
                         f"300x90 {ratio(large, small)}", "-", ""])
    # bench/terminal_idle.py's lines: picture, columns, rows, program ms, date loop ms, counts.
    idle = {}
    for line in lines_of(work / "terminal.idle"):
        fields = line.split()
        if len(fields) >= 6:
            idle[(fields[0], fields[1])] = (number(fields[3]), number(fields[4]), fields[5])
    for picture in ("blocks", "sixel", "kitty"):
        if (picture, "120") not in idle and (picture, "300") not in idle:
            continue
        small, small_loop, counted = idle.get((picture, "120"), (None, None, "no"))
        large, large_loop, _ = idle.get((picture, "300"), (None, None, "no"))
        shares = [quotient(small, small_loop), quotient(large, large_loop), quotient(large, small)]
        met = all(v is not None for v in shares) and shares[0] <= 0.2 and shares[1] <= 0.2 and \
            shares[2] <= 1.2
        # A few milliseconds in all: a tenth of one is what tells the sizes apart.
        text = lambda value: "-" if value is None else "%.1f" % value
        rows.append([f"Terminal, {picture}: CPU over {terminal_seconds} s at 120x40, 300x90",
                     f"{text(small)} ms, {text(large)} ms",
                     f"date loop: {text(small_loop)} ms, {text(large_loop)} ms",
                     f"{ratio(small, small_loop)}, {ratio(large, large_loop)}; "
                     f"300x90 {ratio(large, small)}",
                     "<= 0.2x loop, <= 1.2x 120x40",
                     ("ok" if met else "MISSED") + f" ({counted} counts)"])
    return rows


def window_rows(work):
    w = suite_medians(work / "window.json").get
    rows = [["Present one changed frame", duration(w("BM_PresentChangedFrame")),
             "bare SDL2 present: " + duration(w("BM_PresentReadyFrame")),
             ratio(w("BM_PresentChangedFrame"), w("BM_PresentReadyFrame")), "-",
             f"(conversion alone {duration(w('BM_ConvertFrame'))})"],
            ["Present one changed digit on the GPU path",
             duration(w("BM_PresentChangedFrameOnTheGpu/0")),
             "bare SDL2 present: " + duration(w("BM_PresentReadyFrame")),
             ratio(w("BM_PresentChangedFrameOnTheGpu/0"), w("BM_PresentReadyFrame")), "-",
             f"(the whole frame sent and scaled {duration(w('BM_PresentChangedFrameOnTheGpu/1'))})"]]

    counted = {key: field_text(key, work / "presents")
               for key in ("seconds", "presents", "exposes", "passes_per_s")}
    seconds, presents, exposes, passes = (number(counted[key]) or 0 for key in
                                          ("seconds", "presents", "exposes", "passes_per_s"))
    # About one a second, plus the first frame and each expose; a present per pass would be
    # hundreds of thousands.
    allowed = int(seconds) + 2 + exposes
    rows.append(["Presents while the clock runs", "%.2f/s" % (presents / seconds if seconds else 0),
                 f"passes: {counted['passes_per_s']}/s",
                 "1 per %.0f passes" % (passes * seconds / presents if presents else 0),
                 "~1/s + exposes",
                 within(presents, allowed) + f" ({counted['presents']} in {counted['seconds']} s, "
                 f"{counted['exposes']} exposes)"])

    lag = median(field("lag_median_ms", work / "lag.program"))
    lag_bare = median(field("lag_median_ms", work / "lag.bare"))
    lag_max = largest(field("lag_max_ms", work / "lag.program"))
    rows.append(["Clock: second boundary to shown", ms(lag), "bare SDL2 at once: " + ms(lag_bare),
                 ratio(lag, lag_bare), f"<= {REFRESH_MS} ms",
                 within(lag, REFRESH_MS) + f" (largest {ms(lag_max)})"])
    for key, label in (("first_frame_ms", "Start-up: exec to first frame"),
                       ("total_ms", "Start-up: exec to exit after a key")):
        a = median(field(key, work / "start.program"))
        b = median(field(key, work / "start.bare"))
        rows.append([label, ms(a), "bare SDL2: " + ms(b), ratio(a, b), "<= 1.1x",
                     within(quotient(a, b), 1.1)])
    a = median(peak_rss(work / "rss.program")) or 0
    b = median(peak_rss(work / "rss.bare")) or 0
    c = median(peak_rss(work / "rss.clear")) or 0
    rows.append(["Peak resident memory", f"{int(a) // 1024} MiB", f"bare SDL2: {int(b) // 1024} MiB",
                 ratio(a, b), "<= 1.2x",
                 within(quotient(a, b), 1.2) +
                 f" (a cleared window, no texture: {int(c) // 1024} MiB, {ratio(a, c)})"])

    shares = [median(field("total_share", work / f"scale.{scale}")) for scale in (1, 2, 3)]
    spread = (max(shares) / min(shares)
              if None not in shares and min(shares) > 0 else None)
    rows.append(["Idle CPU at --scale 1, 2, 3 (3840x2160)", ", ".join(map(percent, shares)), "-",
                 "-" if spread is None else "%.2fx" % spread, "<= 1.2x", within(spread, 1.2)])
    m1, m2, m3 = (median(peak_rss(work / f"rss.scale.{scale}")) or 0 for scale in (1, 2, 3))
    # The window's own surface at scale 3 less that at scale 1, 4 bytes a pixel, in KiB. The
    # libraries' pages that happen to be read in move a run's peak by some 300 KiB either way.
    surface_growth = (1920 * 1440 - 640 * 480) * 4 // 1024
    growth = m3 - m1
    rows.append(["Peak memory at --scale 1, 2, 3 (3840x2160)",
                 "%.1f, %.1f, %.1f MiB" % (m1 / 1024, m2 / 1024, m3 / 1024),
                 "surface growth 1 to 3: %.1f MiB" % (surface_growth / 1024),
                 "grew %.1f MiB" % (growth / 1024), "<= surface + 0.5 MiB",
                 within(growth, surface_growth + 512)])
    return rows


def wait_rows(work):
    """The idle wait against --busy, on all cores and on two."""
    rows = []
    for label, what, goal in (("CPU share of one core while the clock runs", "cpu", 0.05),
                              ("Key press to exit", "exit", REFRESH_MS),
                              ("New second to window, median", "lag", REFRESH_MS)):
        cells = []
        for placement in ("all", "two"):
            for mode in ("idle", "busy"):
                kind = "start" if what == "exit" else "clock"
                path = work / f"wait.{placement}.{mode}.{kind}"
                if not lines_of(path):
                    cells.append("-")
                elif what == "cpu":
                    cells.append("%.1f %%" % (median(field("cpu_share", path)) * 100))
                elif what == "exit":
                    cells.append(ms(median(field("key_to_exit_ms", path))))
                else:
                    cells.append(f"{ms(median(field('lag_median_ms', path)))} "
                                 f"(largest {ms(largest(field('lag_max_ms', path)))})")
        verdicts = []
        for placement in ("all", "two"):
            clock = work / f"wait.{placement}.idle.clock"
            if what == "cpu":
                value = median(field("cpu_share", clock))
            elif what == "lag":
                value = median(field("lag_median_ms", clock))
            else:
                # No worse than --busy by more than one refresh interval.
                idle = median(field("key_to_exit_ms", work / f"wait.{placement}.idle.start"))
                busy = median(field("key_to_exit_ms", work / f"wait.{placement}.busy.start"))
                value = idle - busy if idle is not None and busy is not None else None
            verdicts.append(within(value, goal))
        stated = ("<= 5 %" if what == "cpu" else
                  f"<= --busy + {REFRESH_MS} ms" if what == "exit" else f"<= {REFRESH_MS} ms")
        rows.append([label, *cells, f"{stated}: {verdicts[0]}, {verdicts[1]}"])
    return rows


def idle_rows(work, lag_seconds):
    """The program and the X server beside xclock and a bare SDL2 clock, on all cores and two."""
    rows = []
    cells, verdicts = [], []
    for placement in ("all", "two"):
        a, x, b = (median(field("total_share", work / f"idle.{placement}.{who}"))
                   for who in ("program", "xclock", "bare"))
        cells += [percent(a), percent(x), percent(b)]
        verdicts.append("ok" if None not in (a, x, b) and a <= 3 * x and a < b else "MISSED")
    rows.append(["CPU of program + X server, clock running", *cells,
                 f"<= 3x xclock, < bare: {verdicts[0]}, {verdicts[1]}"])
    for what, limit in (("median", 2.5), ("max", 5)):
        cells, verdicts = [], []
        for placement in ("all", "two"):
            a = median(field(f"lag_{what}_ms", work / f"lag.{placement}.program"))
            b = median(field(f"lag_{what}_ms", work / f"lag.{placement}.bare"))
            cells += [ms(a), "-", ms(b)]
            kept = a is not None and a <= limit and (what == "max" or (b is not None and a <= b))
            verdicts.append("ok" if kept else "MISSED")
        if what == "max":
            label, goal = f"New second to window, largest in {lag_seconds} s", "<= 5 ms"
        else:
            label, goal = f"New second to window, median of {lag_seconds} s", "<= 2.5 ms, <= bare"
        rows.append([label, *cells, f"{goal}: {verdicts[0]}, {verdicts[1]}"])
    return rows


def cpu_name():
    for line in lines_of("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(": ", 1)[1]
    return "unknown CPU"


def report(arguments):
    work = Path(arguments.work)
    have_window = (work / "window.json").exists()
    rows = headless_rows(work) + terminal_rows(work, arguments.terminal_seconds)
    if have_window:
        rows += window_rows(work)
    else:
        rows.append(["Window figures", "skipped",
                     "needs the window build, Xvfb and a free display :70-:79", "-", "-", ""])
    if arguments.web_skipped:
        rows.append(["Web page figures", "skipped", "needs make web and Debian's chromium", "-",
                     "-", ""])
    else:
        rows += [line.split("\t") for line in lines_of(work / "web")]

    renderer = (field_text("renderer", work / "presents") or "-") if have_window else "-"
    cores = len(os.sched_getaffinity(0))  # as nproc counts them
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    print()
    print(f"narrowfont benchmarks, {when}: {cores} x {cpu_name()}, Xvfb 1280x1024, "
          f"SDL renderer {renderer}")
    print(columns([["figure", "narrowfont", "baseline, same run", "ratio", "goal", ""]] + rows))

    if have_window:
        clock_rounds = (arguments.rounds + 1) // 2
        print()
        print(f"Waiting for a key: the idle wait against --busy, {cores} cores and 2 "
              "(taskset -c 0,1 for the X server and the program); medians of "
              f"{clock_rounds} clock watches of 8 s and {arguments.rounds} starts")
        print(columns([["figure", "all: idle", "all: --busy", "2 cores: idle", "2 cores: --busy",
                        "goal (idle; all, 2)"]] + wait_rows(work)))
        print()
        print("Idle like a classic X clock: program + X server beside xclock -update 1 "
              "(1280x960) and a bare SDL2 program that sleeps to each second; "
              f"{cores} cores and 2 (taskset -c 0,1); {arguments.idle_seconds} s of "
              f"CPU, {arguments.lag_seconds} s of new seconds")
        print(columns([["figure", "all: narrowfont", "all: xclock", "all: bare", "2: narrowfont",
                        "2: xclock", "2: bare", "goal (all, 2)"]] +
                      idle_rows(work, arguments.lag_seconds)))

    displays = work / "displays"
    if displays.exists() and displays.stat().st_size > 0:
        print()
        print(displays.read_text(), end="")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "median":
        value = median(field(sys.argv[2], sys.argv[3]))
        if value is not None:
            print("%g" % value)
        return
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("work")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--terminal-seconds", type=int, default=20)
    parser.add_argument("--idle-seconds", type=int, default=20)
    parser.add_argument("--lag-seconds", type=int, default=40)
    parser.add_argument("--web-skipped", action="store_true")
    report(parser.parse_args())


if __name__ == "__main__":
    main()
