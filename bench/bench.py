#!/usr/bin/env python3
"""Measures linejit against its peers and writes the Markdown report; bench/run.sh calls it.

Two sections, both side by side in one run on one machine:

kernels   Every kernel of bench/kernels runs as linejit (plain variables, and the register
          variant NAME_reg.src where there is one), tcc -run, gcc -m32 -O0 and -O2 (x87,
          -mfpmath=387), gcc -O0 with every variable static (fixed addresses, as linejit's
          plain variables), lua5.4 and luajit. Each output must equal gcc -O2's before
          anything is timed; a version that prints something else is reported and not timed.
          Then `runs` rounds, each running every version once (interleaved, so that a slow
          patch of the machine hits all alike); medians of the whole-process wall time, and
          of linejit's own run= figure. Instruction counts with perf stat where it works.

compile   Programs from bench/gen_program.py at 4 KiB, 16 KiB and the largest size that
          compiles (bisection over sizes; "compiles" means linejit runs it and prints what its
          C twin prints), measured as linejit's jitc= and whole-process time, the in-process
          compile time of compile_bench, tcc -c, tcc -run and gcc -O0 -c of the C twin, with
          callgrind instruction counts of both compilers where valgrind runs, and the growth
          of the in-process time with size.
"""
import argparse
import json
import math
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KERNELS = os.path.join(HERE, "kernels")
GCC = ["gcc", "-m32", "-mfpmath=387", "-fno-pie", "-no-pie", "-w"]
LIBS = ["-lm"]
TIMEOUT = 120


def run(cmd, timeout=TIMEOUT, cwd=None):
    """(exit code, stdout text, stderr text, wall seconds); exit code None on a timeout."""
    t0 = time.perf_counter()
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                           cwd=cwd)
    except subprocess.TimeoutExpired:
        return None, "", "timeout", time.perf_counter() - t0
    except OSError as e:
        return -1, "", str(e), 0.0
    dt = time.perf_counter() - t0
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), dt


def linejit_split(out):
    """The program's own output and linejit's (jitc, run) figures, or None when absent."""
    m = re.search(r"time: jitc=(-?\d+), run=(-?\d+)\n", out)
    if not m:
        return out, None
    return out[:m.start()], (int(m.group(1)), int(m.group(2)))


def med(xs):
    return statistics.median(xs) if xs else None


def fmt_ms(s):
    if s is None or s != s:
        return "-"
    ms = s * 1000.0
    return "%.0f" % ms if ms >= 100 else "%.1f" % ms if ms >= 1 else "%.2f" % ms


def ratio(a, b):
    if a is None or b is None or b <= 0:
        return ""
    return " (%.2fx)" % (a / b)


def first_line(text):
    text = text.strip()
    return text.splitlines()[0][:60] if text else "no output"


# ---- perf stat and callgrind ----

def perf_works():
    if not shutil.which("perf"):
        return False
    rc, out, err, _ = run(["perf", "stat", "-x,", "-e", "instructions:u", "true"])
    return rc == 0 and re.search(r"^\d+,", err, re.M) is not None


def perf_instructions(cmd):
    rc, out, err, _ = run(["perf", "stat", "-x,", "-e", "instructions:u", "--"] + cmd)
    m = re.search(r"^(\d+),", err, re.M)
    return int(m.group(1)) if rc == 0 and m else None


def valgrind_works():
    if not shutil.which("valgrind"):
        return False
    rc, _, err, _ = run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                         "true"])
    return rc == 0 and "Collected" in err


def callgrind_instructions(cmd, toggle=None):
    vg = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
    if toggle:
        vg.append("--toggle-collect=%s" % toggle)
    rc, out, err, _ = run(vg + cmd, timeout=600)
    m = re.search(r"Collected : (\d+)", err)
    return int(m.group(1)) if rc == 0 and m else None


# ---- kernels ----

class Version:
    """One way of running a kernel: a label and a command, or a reason why it cannot run."""

    def __init__(self, label, cmd=None, linejit=False, skip=None):
        self.label, self.cmd, self.linejit, self.skip = label, cmd, linejit, skip
        self.times, self.runs, self.jitc = [], [], []
        self.instructions = None
        self.bad = False            # failed or printed another result than gcc -O2


def build_c(src, exe, flags):
    rc, _, err, _ = run(GCC + flags + ["-o", exe, src] + LIBS)
    return None if rc == 0 else "gcc failed: " + first_line(err)


def kernel_versions(name, args, work):
    src, c, lua = (os.path.join(KERNELS, name + ext) for ext in (".src", ".c", ".lua"))
    reg = os.path.join(KERNELS, name + "_reg.src")
    if not os.path.exists(c):
        return None
    vs = []
    vs.append(Version("linejit", [args.linejit, src], linejit=True))
    if os.path.exists(reg):
        vs.append(Version("linejit reg", [args.linejit, reg], linejit=True))
    vs.append(Version("linejit -O", [args.linejit, "-O", src], linejit=True))
    if os.path.exists(reg):
        vs.append(Version("linejit -O reg", [args.linejit, "-O", reg], linejit=True))
    vs.append(Version("tcc -run", ["tcc"] + LIBS + ["-run", c] if shutil.which("tcc") else None,
                      skip=None if shutil.which("tcc") else "tcc missing"))
    for label, flags in (("gcc -O0", ["-O0"]), ("gcc -O0 static", ["-O0", "-DKEEP=static"]),
                         ("gcc -O2", ["-O2"])):
        exe = os.path.join(work, "%s.%s" % (name, label.replace(" ", "_")))
        err = build_c(c, exe, flags)
        vs.append(Version(label, [exe] if not err else None, skip=err))
    for lua_exe in ("lua5.4", "luajit"):
        have = shutil.which(lua_exe)
        why = lua_exe + " missing" if not have else "no %s.lua" % name if not os.path.exists(
            lua) else None
        vs.append(Version(lua_exe, [lua_exe, lua] if not why else None, skip=why))
    return vs


def check_outputs(name, vs):
    """Runs each version once; versions whose output differs from gcc -O2's get a skip note.
    Returns the reference output, or None when gcc -O2 itself fails."""
    ref = next(v for v in vs if v.label == "gcc -O2")
    if ref.skip:
        return None
    rc, want, err, _ = run(ref.cmd)
    if rc != 0:
        ref.skip = "exit %s" % rc
        return None
    for v in vs:
        if v.skip or v is ref:
            continue
        rc, out, err, _ = run(v.cmd)
        got = out
        if v.linejit:
            got, figures = linejit_split(out)
            if figures is None:
                v.skip, v.bad = "fails: " + first_line(out + err), True
                continue
        if rc != 0:
            v.skip, v.bad = "exit %s: %s" % (rc, first_line(out + err)), True
        elif got != want:
            v.skip = "wrong output: %r, want %r" % (got.strip()[:40], want.strip()[:40])
            v.bad = True
    return want


def time_kernel(vs, runs):
    for _ in range(runs):
        for v in vs:
            if v.skip:
                continue
            rc, out, err, dt = run(v.cmd)
            if rc != 0:
                v.skip = "exit %s during timing: %s" % (rc, first_line(out + err))
                continue
            v.times.append(dt)
            if v.linejit:
                _, figures = linejit_split(out)
                if figures:
                    v.jitc.append(figures[0] / 1000.0)
                    v.runs.append(figures[1] / 1000.0)


# The kernel chart: one group of bars a kernel, one bar a version, its length the ratio of its
# whole-process time to gcc -O2's (the line at 1x); plain SVG, no script, no font files.
CHART_COLOURS = ["#4e79a7", "#a0cbe8", "#f28e2b", "#ffbe7d", "#59a14f", "#8cd17d", "#b6992d",
                 "#499894", "#e15759", "#79706e", "#d37295", "#b07aa1"]


def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def kernel_chart_svg(rows, labels, title="Whole-process time as a ratio to gcc -O2 (shorter is faster)"):
    """rows: [(kernel, {label: ratio or None})]; labels: the versions in legend order. The SVG
    text: a horizontal bar a version in each kernel's group, its ratio written at its end, a
    version that did not run left out of its group, bars past 4x cut there with the ratio shown."""
    bar, gap, left, width, most = 11, 10, 120, 560, 4.0
    top = 48 + 18 * ((len(labels) + 3) // 4)
    height = top + sum(bar * len(labels) + gap for _ in rows) + 30
    scale = max(1.0, min(most, max([r for _, rs in rows for r in rs.values() if r] or [1.0])))
    step = 0.5 if scale <= 2 else 1.0
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
           'font-family="DejaVu Sans, Helvetica, Arial, sans-serif" font-size="11">' % (left + width + 90, height, left + width + 90, height),
           '<rect width="100%" height="100%" fill="#ffffff"/>',
           '<text x="12" y="20" font-size="13" font-weight="bold">%s</text>' % xml_text(title)]
    for i, lab in enumerate(labels):
        x, y = 12 + (i % 4) * 190, 38 + 18 * (i // 4)
        out.append('<rect x="%d" y="%d" width="10" height="10" fill="%s"/>' % (x, y - 9, CHART_COLOURS[i % len(CHART_COLOURS)]))
        out.append('<text x="%d" y="%d">%s</text>' % (x + 14, y, xml_text(lab)))
    y = top
    bottom = height - 24
    t = 0.0
    while t <= scale + 1e-9:
        x = left + width * t / scale
        colour = "#333333" if abs(t - 1.0) < 1e-9 else "#dddddd"
        out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="%s"/>' % (x, top - 4, x, bottom, colour))
        out.append('<text x="%.1f" y="%d" text-anchor="middle" fill="#555555">%gx</text>' % (x, bottom + 14, t))
        t += step
    for kernel, ratios in rows:
        group = bar * len(labels)
        out.append('<text x="%d" y="%d" text-anchor="end" font-weight="bold">%s</text>' % (left - 8, y + group / 2 + 4, xml_text(kernel)))
        for i, lab in enumerate(labels):
            r = ratios.get(lab)
            if r is None:
                continue
            w = width * min(r, scale) / scale
            out.append('<rect x="%d" y="%d" width="%.1f" height="%d" fill="%s"><title>%s, %s: %.2fx</title></rect>' % (
                left, y + i * bar, w, bar - 2, CHART_COLOURS[i % len(CHART_COLOURS)], xml_text(kernel), xml_text(lab), r))
            out.append('<text x="%.1f" y="%d" font-size="9" fill="#333333">%.2fx</text>' % (left + w + 3, y + i * bar + bar - 3, r))
        y += group + gap
    out.append("</svg>")
    return "\n".join(out) + "\n"


def kernel_section(args, work, report, chart=None):
    names = args.kernels or sorted(
        f[:-4] for f in os.listdir(KERNELS) if f.endswith(".src") and not f.endswith("_reg.src"))
    use_perf = not args.no_perf and perf_works()
    results = []
    mismatches = 0
    for name in names:
        vs = kernel_versions(name, args, work)
        if vs is None:
            print("%s: no %s.c, the reference; kernel left out" % (name, name))
            continue
        want = check_outputs(name, vs)
        if want is None:
            print("%s: the gcc -O2 reference does not run; kernel left out" % name)
            continue
        for v in vs:
            if v.bad:
                mismatches += 1
                print("%s: %s: %s" % (name, v.label, v.skip))
        print("%s: output %s; timing %d rounds" % (name, want.strip().replace("\n", " "),
                                                  args.runs))
        time_kernel(vs, args.runs)
        if use_perf:
            for v in vs:
                if not v.skip:
                    v.instructions = perf_instructions(v.cmd)
        results.append((name, want, vs))

    labels = []
    for _, _, vs in results:
        for v in vs:
            if v.label not in labels:
                labels.append(v.label)
    report.append("## Kernels\n")
    report.append("Whole-process wall time in ms, median of %d runs; in brackets the ratio to "
                  "gcc -O2. linejit's `run=` is its own figure for the compiled code alone "
                  "(whole milliseconds). \"-\": not run (see the notes).\n" % args.runs)
    run_cols = [l for l in ("linejit", "linejit reg", "linejit -O", "linejit -O reg") if l in labels]
    head = ["kernel"] + ["%s run=" % l for l in run_cols]
    head += [l + " process" if l.startswith("linejit") else l for l in labels]
    report.append("| " + " | ".join(head) + " |")
    report.append("|" + "---|" * len(head))
    notes, targets = [], []
    for name, want, vs in results:
        by = {v.label: v for v in vs}
        o2 = med(by["gcc -O2"].times)
        if chart is not None:
            chart.append((name, {l: med(by[l].times) / o2 for l in labels
                                 if l in by and not by[l].skip and by[l].times and o2}))
        row = [name]
        for lab in run_cols:
            v = by.get(lab)
            r = med(v.runs) if v and not v.skip else None
            row.append(fmt_ms(r) + ratio(r, o2) if r is not None else "-")
        for lab in labels:
            v = by.get(lab)
            t = med(v.times) if v and not v.skip else None
            row.append(fmt_ms(t) + ratio(t, o2) if t is not None else "-")
            if v and v.skip:
                notes.append("- %s, %s: %s" % (name, lab, v.skip))
        report.append("| " + " | ".join(row) + " |")
        targets.append(kernel_targets(name, by))
    report.append("")
    if notes:
        report.append("Notes:\n")
        report.extend(notes)
        report.append("")
    report.append("Targets (plain `run=` at most tcc -run's time; register `run=` within 1.5x of "
                  "gcc -O2; plain `run=` against gcc -O0 with static variables, the peer with "
                  "the same absolute addressing):\n")
    report.extend(t for t in targets if t)
    report.append("")
    report.append("Targets of the optimizing tier (`-O` plain `run=` within 1.2x of gcc -O2; "
                  "ahead of LuaJIT on sum and collatz, whole process; `-O` register `run=` no "
                  "slower than the default tier's):\n")
    report.extend(opt_targets(name, {v.label: v for v in vs}) for name, _, vs in results)
    report.append("")
    if use_perf:
        report.append("Instructions (millions, user space, perf stat, one run):\n")
        report.append("| kernel | " + " | ".join(labels) + " |")
        report.append("|" + "---|" * (len(labels) + 1))
        for name, _, vs in results:
            by = {v.label: v for v in vs}
            cells = []
            for lab in labels:
                v = by.get(lab)
                n = v.instructions if v else None
                cells.append("%.0f" % (n / 1e6) if n else "-")
            report.append("| %s | %s |" % (name, " | ".join(cells)))
        report.append("")
    else:
        report.append("Instruction counts: `perf stat -e instructions` does not count on this "
                      "machine (no hardware counters in this VM), so none are reported.\n")
    return mismatches


def kernel_targets(name, by):
    def m(label, field="times"):
        v = by.get(label)
        if not v or v.skip:
            return None
        return med(getattr(v, field))
    plain, reg = m("linejit", "runs"), m("linejit reg", "runs")
    tcc, o2, o0s = m("tcc -run"), m("gcc -O2"), m("gcc -O0 static")
    parts = []
    if plain is not None and tcc is not None:
        parts.append("plain %s ms vs tcc -run %s ms: %s" % (
            fmt_ms(plain), fmt_ms(tcc),
            "met" if plain <= tcc else "missed by %.0f%%" % (100 * (plain / tcc - 1))))
    if reg is not None and o2 is not None:
        parts.append("reg %s ms = %.2fx gcc -O2: %s" % (
            fmt_ms(reg), reg / o2, "met" if reg <= 1.5 * o2 else
            "missed by %.0f%%" % (100 * (reg / (1.5 * o2) - 1))))
    if plain is not None and o0s is not None:
        parts.append("plain = %.2fx gcc -O0 static" % (plain / o0s))
    if not parts:
        return "- %s: linejit not measured" % name
    return "- %s: %s" % (name, "; ".join(parts))


def opt_targets(name, by):
    def m(label, field="times"):
        v = by.get(label)
        if not v or v.skip:
            return None
        return med(getattr(v, field))
    opt, opt_reg, reg = m("linejit -O", "runs"), m("linejit -O reg", "runs"), m("linejit reg", "runs")
    opt_proc, o2, lj = m("linejit -O"), m("gcc -O2"), m("luajit")
    parts = []
    if opt is not None and o2 is not None:
        parts.append("-O %s ms = %.2fx gcc -O2: %s" % (
            fmt_ms(opt), opt / o2, "met" if opt <= 1.2 * o2 else
            "missed by %.0f%%" % (100 * (opt / (1.2 * o2) - 1))))
    if name in ("sum", "collatz") and opt_proc is not None and lj is not None:
        parts.append("-O process %s ms vs luajit %s ms: %s" % (
            fmt_ms(opt_proc), fmt_ms(lj), "met" if opt_proc < lj else "missed"))
    if opt_reg is not None and reg is not None:
        parts.append("-O reg %s ms vs reg %s ms" % (fmt_ms(opt_reg), fmt_ms(reg)))
    return "- %s: %s" % (name, "; ".join(parts) if parts else "not measured")


# ---- compile speed ----

def generate(size, work, seed):
    base = os.path.join(work, "gen%d" % size)
    rc, out, err, _ = run([sys.executable, os.path.join(HERE, "gen_program.py"), "--size",
                           str(size), "--seed", str(seed), "--src", base + ".src",
                           "--c", base + ".c"])
    if rc != 0:
        raise SystemExit("gen_program.py failed: " + err)
    return base + ".src", base + ".c"


def compiles(args, work, size, cache):
    """(ok, note): linejit runs the program of this size and prints what the C twin prints."""
    if size in cache:
        return cache[size]
    src, c = generate(size, work, args.seed)
    exe = os.path.join(work, "gen%d.exe" % size)
    rc, _, err, _ = run(["gcc", "-m32", "-O0", "-fwrapv", "-w", "-o", exe, c])
    if rc != 0:
        cache[size] = (False, "C twin does not build: " + first_line(err))
        return cache[size]
    _, want, _, _ = run([exe])
    rc, out, err, _ = run([args.linejit, src])
    got, figures = linejit_split(out)
    if rc != 0 or figures is None:
        cache[size] = (False, first_line(out + err))
    elif got != want:
        cache[size] = (False, "prints other values than its C twin")
    else:
        cache[size] = (True, "")
    return cache[size]


def largest_size(args, work, cache):
    """Largest size (to 256 bytes) whose program compiles, found by doubling and bisection."""
    lo = 1024
    if not compiles(args, work, lo, cache)[0]:
        return None
    hi = lo * 2
    while hi <= 65536 and compiles(args, work, min(hi, 65000), cache)[0]:
        lo, hi = min(hi, 65000), hi * 2
    hi = min(hi, 65000)
    if compiles(args, work, hi, cache)[0]:
        return hi
    while hi - lo > 256:
        mid = (lo + hi) // 2 // 64 * 64
        if compiles(args, work, mid, cache)[0]:
            lo = mid
        else:
            hi = mid
    return lo


def wall_medians(cmds, runs, work):
    """Median whole-process seconds of each command: hyperfine when present, else a loop."""
    if shutil.which("hyperfine"):
        js = os.path.join(work, "hyperfine.json")
        hcmd = ["hyperfine", "-N", "--style", "none", "--warmup", "2", "--runs", str(runs),
                "--export-json", js] + [" ".join(c) for c in cmds]
        rc, _, err, _ = run(hcmd, timeout=1200)
        if rc == 0:
            with open(js) as f:
                return [r["median"] for r in json.load(f)["results"]], "hyperfine"
    out = []
    for c in cmds:
        ts = []
        for _ in range(runs):
            rc, _, _, dt = run(c)
            ts.append(dt if rc == 0 else float("nan"))
        out.append(med(ts))
    return out, "repeated runs"


def compile_bench_us(args, files, opt=False):
    """{file: {total_us, front_us, ...}} from compile_bench (-O: the optimizing tier), and a
    note when it failed."""
    if not args.compile_bench or not os.path.exists(args.compile_bench):
        return {}, "not built"
    if not files:
        return {}, ""
    rc, out, err, _ = run([args.compile_bench] + (["-O"] if opt else []) + ["--min-ms", "300"] +
                          files, timeout=600)
    res = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or "=" not in parts[1]:
            continue
        kv = dict(p.split("=", 1) for p in parts[1:] if "=" in p)
        if "total_us" in kv:
            res[parts[0]] = {k: float(v) for k, v in kv.items()}
    bad = [line for line in (out + err).splitlines() if "error" in line]
    return res, bad[0] if bad else ""


def baseline(args, work):
    """Process times of each tool on the smallest input it accepts: its fixed cost."""
    src, c = os.path.join(work, "empty.src"), os.path.join(work, "empty.c")
    with open(src, "w") as f:
        f.write("\n")
    with open(c, "w") as f:
        f.write("#include <stdio.h>\nint main(void) { return 0; }\n")
    return src, c


def compile_cmds(args, src, c, ok, obj):
    cmds = []
    if ok:
        cmds.append(("linejit", [args.linejit, src]))
    if shutil.which("tcc"):
        cmds += [("tcc -c", ["tcc", "-c", c, "-o", obj]), ("tcc -run", ["tcc", "-run", c])]
    cmds.append(("gcc -O0 -c", ["gcc", "-m32", "-O0", "-fwrapv", "-w", "-c", c, "-o", obj]))
    return cmds


def compile_section(args, work, report):
    report.append("## Compile speed\n")
    cache = {}
    big = largest_size(args, work, cache)
    sizes = [4096, 16384]
    notes = []
    if big is None:
        notes.append("- no generated program compiles (1 KiB: %s)" % cache[1024][1])
    else:
        sizes.append(big)
    sizes = sorted(set(sizes))
    tcc = shutil.which("tcc")
    obj = os.path.join(work, "gen.o")
    rows = []
    esrc, ec = baseline(args, work)
    rc, out, err, _ = run([args.linejit, esrc])
    eok = rc == 0 and linejit_split(out)[1] is not None
    programs = [("empty", esrc, ec, eok, "" if eok else first_line(out + err))]
    for size in sizes:
        src, c = generate(size, work, args.seed)
        ok, why = compiles(args, work, size, cache)
        programs.append((size, src, c, ok, why))
    how = ""
    for size, src, c, ok, why in programs:
        cmds = compile_cmds(args, src, c, ok, obj)
        times, how = wall_medians([cmd for _, cmd in cmds], max(4 * args.runs, 20), work)
        row = {"size": size, "src": os.path.getsize(src), "c": os.path.getsize(c), "ok": ok,
               "why": why, "file": src, "cfile": c}
        row.update(zip([label for label, _ in cmds], times))
        if ok:
            row["jitc"] = jitc_median(args, src)
        rows.append(row)

    growth = []
    if big is not None:
        for s in sorted(set([1024, 2048] + list(range(4096, big + 1, 4096)) + [big])):
            generate(s, work, args.seed)
            if compiles(args, work, s, cache)[0]:
                growth.append((s, os.path.join(work, "gen%d.src" % s)))
    files = [r["file"] for r in rows if r["ok"]] + [f for _, f in growth]
    inproc, bench_note = compile_bench_us(args, sorted(set(files)))
    inproc_opt, _ = compile_bench_us(args, sorted(set(r["file"] for r in rows if r["ok"])), opt=True)
    if bench_note:
        notes.append("- compile_bench: " + bench_note)
    use_vg = not args.no_valgrind and valgrind_works()
    for r in rows:
        r["inproc"] = inproc.get(r["file"])
        r["inproc_opt"] = inproc_opt.get(r["file"])
        if use_vg and r["ok"] and args.compile_bench:
            r["ir_linejit"] = callgrind_instructions([args.compile_bench, "--once", r["file"]],
                                                     toggle="*compileOnce*")
        if use_vg and tcc:
            r["ir_tcc"] = callgrind_instructions(["tcc", "-c", r["cfile"], "-o", obj])

    report.append("Programs from `bench/gen_program.py --seed %d` (straight-line int and double "
                  "code, if blocks, while and do loops, built-in calls) and their C twins; "
                  "\"empty\" is an empty source and a C file with only `#include <stdio.h>` and "
                  "an empty main: each tool's fixed cost. Whole-process times in ms, medians "
                  "(%s); the in-process time is compile_bench's median of frontEnd through "
                  "assemble; the largest size is the largest that compiles, found by "
                  "bisection to 256 bytes.\n" % (args.seed, how))
    head = ["program", "source bytes", "C bytes", "linejit jitc=", "linejit process",
            "linejit in-process", "linejit -O in-process", "tcc -c", "tcc -run", "gcc -O0 -c"]
    if use_vg:
        head += ["linejit compile instructions", "tcc -c instructions"]
    report.append("| " + " | ".join(head) + " |")
    report.append("|" + "---|" * len(head))
    for r in rows:
        if r["size"] == "empty":
            label = "empty"
        elif r["size"] % 1024 == 0:
            label = "%d KiB" % (r["size"] // 1024)
        else:
            label = "%d B" % r["size"]
        if big is not None and r["size"] == big:
            label += " (largest)"
        cells = [label, str(r["src"]), str(r["c"])]
        if r["ok"]:
            ip = r["inproc"]
            ipo = r["inproc_opt"]
            cells += [fmt_ms(r.get("jitc")), fmt_ms(r.get("linejit")),
                      "%.3f" % (ip["total_us"] / 1000.0) if ip else "-",
                      "%.3f" % (ipo["total_us"] / 1000.0) if ipo else "-"]
        else:
            cells += ["does not compile", "-", "-", "-"]
            notes.append("- %s: %s" % (label, r["why"]))
        cells += [fmt_ms(r.get("tcc -c")), fmt_ms(r.get("tcc -run")), fmt_ms(r.get("gcc -O0 -c"))]
        if use_vg:
            cells += ["%.2f M" % (r["ir_linejit"] / 1e6) if r.get("ir_linejit") else "-",
                      "%.2f M" % (r["ir_tcc"] / 1e6) if r.get("ir_tcc") else "-"]
        report.append("| " + " | ".join(cells) + " |")
    report.append("")
    if use_vg:
        report.append("Instructions by callgrind: linejit's count is inside compileOnce of "
                      "compile_bench (the compile chain only); tcc's is its whole process, "
                      "start-up and `<stdio.h>` included (the \"empty\" row).\n")
    if notes:
        report.append("Notes:\n")
        report.extend(notes)
        report.append("")
    stages = [r for r in rows if r.get("inproc")]
    if stages:
        report.append("In-process time by stage (ms):\n")
        report.append("| program | frontEnd | genCode_ph2 | peepholePass | assemble | total |")
        report.append("|---|---|---|---|---|---|")
        for r in stages:
            ip = r["inproc"]
            report.append("| %s B | %s |" % (r["src"], " | ".join(
                "%.3f" % (ip[k] / 1000.0) for k in ("front_us", "codegen_us", "peephole_us",
                                                    "assemble_us", "total_us"))))
        report.append("")
    pairs = [r for r in rows if r.get("inproc") and r.get("inproc_opt") and r["size"] != "empty"]
    if pairs:
        worst = max(r["inproc_opt"]["total_us"] / r["inproc"]["total_us"] for r in pairs)
        report.append("Target, compile time under -O at most twice the default tier's: the "
                      "largest ratio of the in-process times above is %.2f (%s).\n" % (
                          worst, "met" if worst <= 2 else "missed"))
    growth_table([(os.path.getsize(f), inproc[f]["total_us"], jitc_median(args, f))
                  for _, f in growth if f in inproc], report)
    if big is not None and use_vg and args.compile_bench:
        profile_table(args, work, os.path.join(work, "gen%d.src" % big), report)
    last = next((r for r in rows if r["size"] == big), None)
    empty = rows[0]
    if last and last.get("inproc") and last.get("tcc -c"):
        t_tcc = last["tcc -c"] - (empty.get("tcc -c") or 0)
        above = ("%.3f ms above its empty run" % (t_tcc * 1000) if t_tcc > 0 else
                 "no more than its empty run within the noise")
        line = ("Target, largest program: in-process compile %.3f ms against tcc -c %.3f ms "
                "whole process, %s" % (last["inproc"]["total_us"] / 1000.0,
                                       last["tcc -c"] * 1000, above))
        if last.get("ir_linejit") and last.get("ir_tcc"):
            ir_tcc = last["ir_tcc"] - (empty.get("ir_tcc") or 0)
            line += "; %.2f M instructions against %.2f M, %.2f M above its empty run" % (
                last["ir_linejit"] / 1e6, last["ir_tcc"] / 1e6, ir_tcc / 1e6)
        report.append(line + ".\n")


def jitc_median(args, src):
    """Median of linejit's own jitc= figure over the runs, in seconds."""
    jitc = []
    for _ in range(args.runs):
        _, out, _, _ = run([args.linejit, src])
        _, fig = linejit_split(out)
        if fig:
            jitc.append(fig[0] / 1000.0)
    return med(jitc)


def growth_table(pts, report):
    """In-process compile time (and jitc=) at evenly spaced sizes, and the growth exponent of
    the in-process time from 4 KiB on (below that the fixed cost of a compile hides it)."""
    if len(pts) < 2:
        return
    report.append("Growth of the compile time with size:\n")
    report.append("| source bytes | in-process ms | us per KiB | jitc= ms |")
    report.append("|---|---|---|---|")
    for s, us, jitc in pts:
        report.append("| %d | %.3f | %.1f | %s |" % (s, us / 1000.0, us / (s / 1024.0),
                                                   fmt_ms(jitc)))
    fit = [p for p in pts if p[0] >= 4096]
    if len(fit) < 2:
        fit = pts
    (s0, t0, _), (s1, t1, _) = fit[0], fit[-1]
    k = math.log(t1 / t0) / math.log(s1 / s0)
    report.append("")
    report.append("From %d to %d bytes the time grows as size^%.2f (1 is linear, 2 quadratic).\n"
                  % (s0, s1, k))


def profile_table(args, work, src, report, top=10):
    """Functions with the largest own instruction counts in one compile (callgrind)."""
    out = os.path.join(work, "callgrind.out")
    rc, _, _, _ = run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                       "--toggle-collect=*compileOnce*", args.compile_bench, "--once", src],
                      timeout=600)
    if rc != 0 or not shutil.which("callgrind_annotate"):
        return
    rc, text, _, _ = run(["callgrind_annotate", "--threshold=100", out])
    if rc != 0:
        return
    total, rows = None, []
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(?:\(\s*[\d.]+%\)\s+)?\s*PROGRAM TOTALS", line)
        if m:
            total = int(m.group(1).replace(",", ""))
            continue
        m = re.match(r"\s*([\d,]+)\s+(?:\(\s*[\d.]+%\)\s+)?(\S.*?):(\S.*?)(?:\s+\[(.*)\])?$",
                     line)
        if m and total:
            name = re.sub(r"\(.*", "", m.group(3))
            where = m.group(2) if m.group(2) != "???" or not m.group(4) else m.group(4)
            rows.append((int(m.group(1).replace(",", "")), os.path.basename(where), name))
    if not rows or not total:
        return
    report.append("Where the compile of the largest program goes (callgrind, own instructions "
                  "per function, %.2f M in all):\n" % (total / 1e6))
    report.append("| function | file | instructions | share |")
    report.append("|---|---|---|---|")
    for n, f, name in rows[:top]:
        report.append("| `%s` | %s | %.2f M | %.0f%% |" % (name, f, n / 1e6, 100.0 * n / total))
    report.append("")


# ---- report ----

def machine(report):
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            m = re.search(r"model name\s*:\s*(.*)", f.read())
            cpu = m.group(1) if m else cpu
    except OSError:
        pass

    def version(cmd, words=3, show_bits=True):
        rc, out, err, _ = run(cmd)
        if rc is None or rc < 0:
            return cmd[0] + " missing"
        with open(os.path.realpath(shutil.which(cmd[0])), "rb") as f:
            head = f.read(5)
        bits = ""
        if show_bits and head[:4] == b"\x7fELF":
            bits = {1: " (32-bit)", 2: " (64-bit)"}.get(head[4], "")
        return " ".join(first_line(out or err).split()[:words]) + bits
    report.append("Machine: %s, %d cores, Linux %s; %s; %s; %s; %s; measured %s.\n" % (
        cpu, os.cpu_count() or 0, platform.release(), version(["gcc", "--version"], 4, False) + " -m32",
        version(["tcc", "-v"], 5), version(["lua5.4", "-v"], 2), version(["luajit", "-v"], 2),
        time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--linejit", required=True)
    ap.add_argument("--compile-bench", help="compile_bench executable")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--kernels", nargs="*", help="kernel names (default: all)")
    ap.add_argument("--sections", default="kernels,compile")
    ap.add_argument("--seed", type=int, default=1, help="seed of the generated programs")
    ap.add_argument("--no-perf", action="store_true")
    ap.add_argument("--no-valgrind", action="store_true")
    ap.add_argument("--out", help="Markdown report to write")
    args = ap.parse_args()
    args.linejit = os.path.abspath(args.linejit)
    work = tempfile.mkdtemp(prefix="linejit-bench-")
    report = ["# linejit benchmark results\n"]
    machine(report)
    bad = 0
    sections = args.sections.split(",")
    chart = []
    svg = os.path.splitext(args.out)[0] + ".svg" if args.out else None
    if "kernels" in sections:
        bad += kernel_section(args, work, report, chart)
        if svg and chart:
            labels = [l for l in dict.fromkeys(l for _, rs in chart for l in rs)]
            with open(svg, "w") as f:
                f.write(kernel_chart_svg(chart, labels))
            report.insert(report.index("## Kernels\n") + 1, "![kernel times as ratios to gcc -O2](%s)\n" % os.path.basename(svg))
    if "compile" in sections:
        compile_section(args, work, report)
    text = "\n".join(report) + "\n"
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    print(text)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
