#!/usr/bin/env python3
"""Compares the located messages of two builds of linejit over generated programs that aim at
the diagnostics: warnings, type errors, statement and structure errors, back-end errors and
run faults. Each program is a few statements drawn from fragments that mix ints, doubles,
register variables, names no assignment types, int-only operators, built-ins, conditions,
labels, asm lines and divisions by zero; each is run (or stopped at "na" when it would open a
window) in both builds with -q, and standard output, standard error and the exit status must
be equal byte for byte. Prints the counts and, for each kind of message, how many programs got
one, so that a run shows which message families it reached.

  tools/perf/diag_corpus.py OLD_LINEJIT NEW_LINEJIT [COUNT [SEED]]

TIER=-O in the environment runs both builds in the optimizing tier, whose run faults and
back-end messages are located by the same hooks.
"""
import collections
import os
import random
import re
import subprocess
import sys
import tempfile

NAMES = ["a", "b", "d", "e", "$i00", "$i04", "$i05", "$f00", "$f01", "$i06", "$x", "$nul", "else"]
CONSTANTS = ["0", "1", "2", "7", "2.5", "0.0", "1.5e+3", "1E+3", "2147483648", "4294967296", ".5",
             "0x1F", "1_000", "99999999999999999999", "3."]
BINARY = ["+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "==", "!=", "<", ">", "<=", ">=",
          "=-", "=+", "<>", "**", "=="]
UNARY = ["-", "+", "~", "!", "double", "int", "."]
ASSIGN = ["=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="]
CALLS = ["printi ( {v} )", "printf ( {v} )", "printc ( {v} )", "x = sqrt ( {v} )",
         "x = atan2 ( {v} , {w} )", "x = printi ( {v} )", "y = {v} + printi ( 1 )",
         "c = rgb ( 1 , 2 )", "printi ( {v} {w} )", "printi {v}", "Printi ( {v} )",
         "openWin ( 0 , 10 )", "openWin ( 100 , 100 )", "prints ( \"a = b\" )", "foo ( {v} )"]


def operand(rng):
    r = rng.random()
    if r < 0.5:
        return rng.choice(NAMES)
    if r < 0.85:
        return rng.choice(CONSTANTS)
    return "( %s %s %s )" % (rng.choice(NAMES), rng.choice(BINARY), rng.choice(CONSTANTS))


def expression(rng):
    r = rng.random()
    if r < 0.4:
        return "%s %s %s" % (operand(rng), rng.choice(BINARY), operand(rng))
    if r < 0.6:
        return "%s %s" % (rng.choice(UNARY), operand(rng))
    if r < 0.7:
        return "%s %s" % (operand(rng), rng.choice(["++", "--"]))
    return operand(rng)


def statement(rng):
    r = rng.random()
    v, w = operand(rng), operand(rng)
    if r < 0.35:
        return "%s %s %s" % (rng.choice(NAMES[:10]), rng.choice(ASSIGN), expression(rng))
    if r < 0.5:
        return rng.choice(CALLS).format(v=v, w=w)
    if r < 0.6:
        return "if ( %s ) { %s }" % (expression(rng), statement(rng))
    if r < 0.65:
        return "if ( %s ) %s" % (expression(rng), statement(rng))
    if r < 0.7:
        return "if ( %s ) goto L%d" % (expression(rng), rng.randint(0, 1))
    if r < 0.73:
        return "L%d ::" % rng.randint(0, 1)
    if r < 0.77:
        return "n = 0 while ( n < 3 %s ) { n ++ %s }" % (rng.choice(["", "& 1", "| d"]), rng.choice(["", "break"]))
    if r < 0.8:
        return "else { %s }" % statement(rng)
    if r < 0.83:
        return rng.choice(["break", "# note", "asm \"n1align 16\"", "asm \"s3div_s20 i000 i000 i005\"",
                           "asm \"s3add_s20 c##s20#00000001$ i000 i001\"", "asm \"n1bogus\"", "asm x"])
    if r < 0.86:
        return "%s :== %s" % (rng.choice(["M", "if", "sqrt", "$i00"]), expression(rng))
    if r < 0.93:
        # A run fault: a division by a variable that holds zero.
        return "z = 0 y = %s / z printi ( y )" % rng.choice(["5", "a", "b"])
    return "do { %s } while ( %s )" % (statement(rng), expression(rng))


def typed_statement(rng):
    """A statement that compiles: ints a b and $i0n, doubles d e; some of them trap silently or
    fault at run time."""
    i, j = rng.choice(["a", "b", "$i04", "$i05", "3", "0"]), rng.choice(["a", "b", "$i05", "2", "0"])
    x, y = rng.choice(["d", "e", "0.5", "$f00"]), rng.choice(["d", "e", "2.0", "a"])
    return rng.choice([
        "a = %s %s %s" % (i, rng.choice(["+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^"]), j),
        "d = %s %s %s" % (x, rng.choice(["+", "-", "*", "/"]), y),
        "printi ( %s / %s )" % (i, j), "printf ( %s )" % x, "$i05 = %s" % i, "$i04 = %s" % i,
        "if ( %s ) { printi ( %s ) }" % (rng.choice(["a", "a & 2", "a < b", "a & 1", "! a", "a | b"]), i),
        "if ( a ) printi ( 1 )", "break", "while ( a < 3 ) { a ++ %s }" % rng.choice(["", "break"]),
        "if ( a < b ) goto L%d" % rng.randint(0, 1), "L%d ::" % rng.randint(0, 1),
        "asm \"s3div_s20 i000 i000 i001\"", "asm \"n1align 16\"", "a = - %s" % i,
        # run faults of other kinds: an overflowing quotient, calls of addresses that hold no
        # code, a division by a register variable in an asm line
        "a = -2147483648 b = -1 c = a %s b printi ( c )" % rng.choice(["/", "%"]), "x = 7 / 0 printi ( x )",
        "asm \"n1call_ext c0x00000010\"", "asm \"n1call_ext c0x01010040\"",
        "asm \"s2cp_s20 i000 c##s20#00000000$\" x = 5 asm \"s3div_s20 g032 g032 i000\"",
    ])


def program(rng):
    head = rng.choice(["", "a = 1 b = 2 d = 0.5 e = 2.5\n", "a = 1 d = 0.5\n"])
    if rng.random() < 0.5:
        head = "a = %d b = %d d = 0.5 e = 2.5 $f00 = 1.5\n" % (rng.randint(0, 2), rng.randint(0, 2))
        return head + "\n".join(typed_statement(rng) for _ in range(rng.randint(1, 6))) + "\n"
    body = "\n".join(statement(rng) for _ in range(rng.randint(1, 5)))
    return head + body + "\n"


TIER = [os.environ["TIER"]] if os.environ.get("TIER") else []


def run(exe, path, mode):
    cmd = [exe] + TIER + ["-q", path] + ([mode] if mode else [])
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        # Built-in addresses differ between two binaries.
        return p.returncode, ADDRESS.sub(b"c0x#", p.stdout), ADDRESS.sub(b"c0x#", p.stderr)
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


ADDRESS = re.compile(rb"c0x[0-9a-f]*")
HEAD = re.compile(rb"^.+?:[0-9]+:[0-9]+: (error|warning|note): (.*)$", re.M)


def kind(words):
    """The message with its quoted parts and numbers blanked, to count families."""
    return re.sub(rb"[0-9]+", b"N", re.sub(rb"`[^`]*`", b"`_`", words)).decode("latin-1")


def main():
    old, new = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    work = tempfile.mkdtemp(prefix="diag-corpus.")
    path = os.path.join(work, "prog.src")
    families = collections.Counter()
    differ = failing = warned = faulted = 0
    for i in range(count):
        src = program(rng)
        with open(path, "w") as f:
            f.write(src)
        mode = "na" if "openWin" in src else ""
        a, b = run(old, path, mode), run(new, path, mode)
        if a != b:
            differ += 1
            with open(os.path.join(work, "diff%d.src" % i), "w") as f:
                f.write(src)
        failing += a[0] != 0
        warned += b": warning: " in a[2]
        faulted += b"the run stopped" in a[2]
        for m in set(HEAD.findall(a[2])):
            families[(m[0].decode(), kind(m[1]))] += 1
    for (level, words), n in sorted(families.items()):
        print("%6d  %s: %s" % (n, level, words))
    print("diag corpus: %d programs, %d failing, %d with warnings, %d with run faults, "
          "%d kinds of message, %d differ%s" % (count, failing, warned, faulted, len(families), differ,
                                                 " (kept in %s)" % work if differ else ""))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
