#!/usr/bin/env python3
"""Compares two builds of linejit byte for byte; run by same_output.sh, which builds code_dump.

For every program: code_dump of both builds (op text, asm text before and after the peephole
pass, machine code, error lines) must be equal, and so must linejit's own "va" and "na" output
(built-in addresses aside, which code_dump compares by name) and, for programs that can run
here, what the program prints (the time line aside). Programs disagreeing are kept in the work
folder as diffN.src. A program that the old build refuses (exit status not 0) may do anything in
the new one: such programs are counted apart, as "failed before", and are no difference.

With --new-tier -O the new build runs its optimizing tier, whose asm text and code differ by
design: then the "va" text must be equal, a failing "na" must fail with the same bytes (and a
working one work), and a program that runs must print the same (time and size lines aside).
With --both-tiers as well, the old build runs that tier too and every check is the usual one
(code_dump given the switch): the check of a change inside the optimizing tier.
"""
import argparse
import os
import random
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "diff"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import difftest  # noqa: E402
import gen_program  # noqa: E402

ADDRESS = re.compile(rb"c0x[0-9a-f]*")
VOCABULARY = ("a b x y $i00 $f01 = += -= ++ -- + - * / % << >> & | ^ ~ ! < > <= >= == != "
              "( ) { } ; , while do if break goto lab :: printi printc printf double 0 7 2.5 "
              "##s20#00000003$ ##f40#3FF0000000000000$ M :== // /* */ \n 1e-5 0x1F 1_000 =// "
              "$L00000003 asm \"n1align 4\" ` [ ]").split(" ")


LOCATED = re.compile(rb"^.+:[0-9]+:[0-9]+: (error|warning|note): ")


def without_located(err):
    """Standard error less the located messages (a head line, the source line, the caret)."""
    lines, kept, i = err.split(b"\n"), [], 0
    while i < len(lines):
        if LOCATED.match(lines[i]):
            i += 3
            continue
        kept.append(lines[i])
        i += 1
    return b"\n".join(kept)


def run(cmd, timeout=30, strict=False):
    """Exit status, and standard output followed by standard error less its located messages,
    which are no part of what the builds must share unless strict."""
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return p.returncode, p.stdout + (p.stderr if strict else without_located(p.stderr))
    except subprocess.TimeoutExpired:
        return "timeout", b""


def with_macros(src, rng):
    """The program with a few names and constants spelled through macros."""
    defs, names = [], {}
    for i, word in enumerate(rng.sample(sorted(set(src.split()) - {"(", ")", "{", "}", ";"}), 4)):
        names[word] = "MAC%d" % i
        defs.append("MAC%d :== %s" % (i, word))
    defs.append("TWICE :== ( MAC0 + MAC0 )")
    body = " ".join(names.get(t, t) if rng.random() < 0.5 else t for t in src.split(" "))
    return "\n".join(defs) + "\n" + body


def token_soup(rng):
    return " ".join(rng.choice(VOCABULARY) for _ in range(rng.randint(1, 60))) + "\n"


def programs(count, seed):
    """(name, source text, may run) for every program of the check."""
    rng = random.Random(seed)
    for folder in ("tests/programs", "examples", "bench/kernels"):
        path = os.path.join(ROOT, folder)
        for f in sorted(os.listdir(path)):
            if f.endswith(".src"):
                text = open(os.path.join(path, f), encoding="latin-1").read()
                yield f, text, "openWin" not in text
    for i in range(count):
        src, _ = difftest.Gen(random.Random(seed * 7919 + i)).program()
        yield "diff%d" % i, src, True
        if i % 3 == 0:
            yield "macro%d" % i, with_macros(src, rng), False
        if i % 2 == 0:
            yield "soup%d" % i, token_soup(rng), False
    for n in (10, 45, 90, 180, 400):
        # Blocks and loops one after another: the structural passes' edits, label numbering.
        lines = ["a = 0 ; b = 1 ;"]
        for i in range(n):
            lines.append("if ( a < %d ) { a = a + b ; } while ( b < %d ) { b ++ ; "
                         "if ( b == 3 ) { break ; } do { a -- ; } while ( a > %d ) ; }" % (i, i, i))
        yield "blocks%d" % n, "\n".join(lines) + "\n", False
    for levels in (6, 9, 11, 12, 13, 14):
        # Macros that double at each level: outputs that run out of room at different places,
        # in the macro pass or in the statement pass's IL writes.
        defs = ["M0 :== x"] + ["M%d :== M%d + M%d" % (i, i - 1, i - 1) for i in range(1, levels + 1)]
        use = " ".join("y%d = M%d ;" % (i, levels - i % 3) for i in range(6))
        yield "grow%d" % levels, "\n".join(defs) + "\nx = 1 ;\n" + use + "\n", False
    for size in (1000, 2000, 4000, 6000, 8000, 10000, 11000, 11500, 12000, 14000, 16000, 24000,
                 40000, 65000):
        for s in range(3):
            src, _ = gen_program.Gen(random.Random(size * 31 + s), size).program()
            yield "big%d_%d" % (size, s), src, s == 0 and size <= 11000
            cut = rng.randint(1, len(src) - 1)
            yield "cut%d_%d" % (size, s), src[:cut], False


def tier_checks(args, path, runs, name):
    """The checks of the old build's default tier against the new build's other tier."""
    tier = [args.new, args.new_tier]
    checks = [("va", [args.old, path, "va"], tier + [path, "va"], lambda b: ADDRESS.sub(b"c0xADDR", b))]
    rc, out = run([args.old, path, "na"])
    if rc != 0 and b"pelta error : i=-1," in out:
        # The default tier's asm text outgrew its buffer; the shorter -O text may fit.
        print("%s: the default tier runs out of room, the other tier's result not compared" % name)
    elif rc != 0:
        checks.append(("na", [args.old, path, "na"], tier + [path, "na"],
                       lambda b: ADDRESS.sub(b"c0xADDR", b)))
    else:
        checks.append(("na", [args.old, path, "na"], tier + [path, "na"], lambda b: b""))
    if runs:
        checks.append(("run", [args.old, path], tier + [path],
                       lambda b: re.sub(rb"time: jitc=\d+, run=\d+\nsize: \d+\n", b"", b)))
    return checks


def main():
    ap = argparse.ArgumentParser()
    for side in ("old", "new"):
        ap.add_argument("--" + side, required=True)
        ap.add_argument("--%s-dump" % side, required=True)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--work", required=True)
    ap.add_argument("--new-tier", help="a switch for the new build, such as -O")
    ap.add_argument("--both-tiers", action="store_true",
                    help="run the old build with --new-tier's switch too and compare as usual")
    ap.add_argument("--strict", action="store_true",
                    help="compare every message, located ones too, and failing programs as well")
    args = ap.parse_args()
    total = failed = before = 0
    switch = [args.new_tier] if args.both_tiers else []
    other_tier = args.new_tier and not args.both_tiers
    for name, text, runs in programs(args.count, args.seed):
        total += 1
        path = os.path.join(args.work, "p.src")
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)
        if other_tier:
            checks = tier_checks(args, path, runs, name)
        else:
            checks = [("dump", [args.old_dump, path] + switch, [args.new_dump, path] + switch,
                       lambda b: b)]
        for mode in () if other_tier else ("va", "na"):
            checks.append((mode, [args.old] + switch + [path, mode], [args.new] + switch + [path, mode],
                           lambda b: ADDRESS.sub(b"c0xADDR", b)))
        if runs and not other_tier:
            checks.append(("run", [args.old] + switch + [path], [args.new] + switch + [path],
                           lambda b: re.sub(rb"time: jitc=\d+, run=\d+\n", b"", b)))
        for what, old_cmd, new_cmd, norm in checks:
            a, b = run(old_cmd, strict=args.strict), run(new_cmd, strict=args.strict)
            if a[0] != 0 and not args.strict:
                before += 1
                break
            if a[0] != 0 and what == checks[0][0]:
                before += 1
            if a[0] != 0 and what == "dump":
                # A failing program's message may quote a built-in's raw address, cut short
                # where code_dump cannot name it; it moves with the library's layout.
                norm = lambda b: ADDRESS.sub(b"c0xADDR", b)  # noqa: E731
            if a[0] != b[0] or norm(a[1]) != norm(b[1]):
                failed += 1
                keep = os.path.join(args.work, "diff%d.src" % failed)
                with open(keep, "w", encoding="latin-1") as f:
                    f.write(text)
                print("%s (%s): the builds differ; kept as %s" % (name, what, keep))
                break
    if args.strict:
        print("same output (strict): %d programs, %d of them failing in the old build and compared"
              " too, %d differ" % (total, before, failed))
    else:
        print("same output: %d programs, %d failed before, %d of the others differ"
              % (total, before, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
