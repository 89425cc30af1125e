#!/usr/bin/env python3
"""Compares two builds of linejit on programs that the expression compiler refuses: token
soups of expression pieces (operators with an operand missing, parentheses left open or
empty, statement words and "$0" names among the operands, built-ins with no parentheses or
the wrong count of arguments, operands side by side), placed in a statement of its own, a
condition of an if, while, do or conditional goto, a macro body or a macro's use, after
statements that start with the same tokens, and the statements that pass a capacity of the
compiler (nesting, temporaries, updates, the operand stack, the scratch buffer, a condition's
buffer). Standard output, standard error and the exit status must be equal byte for byte.
Prints, for each kind of message, how many programs got one.

  tools/perf/refusal_corpus.py OLD_LINEJIT NEW_LINEJIT [COUNT [SEED]]
"""
import collections
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

NAMES = ["a", "b", "x", "$i00", "$f01", "$0", "$12", "int", "double", "goto", "if", "while", "do",
         "break", "asm", "else"]
NUMBERS = ["0", "1", "2.5", "7", "1e3", "##", "\"t\""]
OPERATORS = ["+", "-", "*", "/", "%", "=", "+=", "==", "<", "<<", "&", "|", "^", "!", "~", "++",
             "--", ".", "<=", "!=", ">>=", "::", ":"]
PUNCT = ["(", ")", "(", ")", ",", "( )", ";"]
BUILTINS = ["printi", "printf", "sqrt", "atan2", "rgb", "prints", "setPix", "openWin", "fabs", "sin"]


def piece(rng):
    r = rng.random()
    if r < 0.3:
        return rng.choice(NAMES[:4]) if rng.random() < 0.7 else rng.choice(NAMES)
    if r < 0.45:
        return rng.choice(NUMBERS)
    if r < 0.75:
        return rng.choice(OPERATORS)
    if r < 0.9:
        return rng.choice(PUNCT)
    b = rng.choice(BUILTINS)
    n = rng.randint(0, 3)
    args = " , ".join(rng.choice(["a", "1", "2.5", "x + 1", "( b )"]) for _ in range(n))
    if rng.random() < 0.2:
        args = args.replace(",", "")
    return "%s ( %s )" % (b, args) if rng.random() < 0.85 else b


def soup(rng, lo=1, hi=9):
    return " ".join(piece(rng) for _ in range(rng.randint(lo, hi)))


def fine(rng):
    return rng.choice(["x = a + 1", "printi ( x )", "a = b * 2", "x = ( a + b ) * 3", "b = 1"])


def capacity(rng):
    n = rng.choice([0, 1, 2, 3, -1, -2])
    k = rng.randint(0, 5)
    if k == 0:
        depth = 1000 + n
        return "x = " + "( " * depth + "1" + " )" * depth
    if k == 1:
        return "x = " + "- " * (1999 + n) + "1"
    if k == 2:
        return "x = " + " + ".join("a" for _ in range(4094 + n))
    if k == 3:
        return "x = " + " + ".join("a ++" for _ in range(99 + n))
    if k == 4:
        return " = ".join("v%d" % i for i in range(99 + n)) + " = 1"
    body = " + ".join("a%d" % (i % 50) for i in range(800 + 20 * n))
    return rng.choice(["if ( %s ) goto L", "while ( %s ) { b = 1 }", "if ( %s ) { b = 1 }",
                       "do { b = 1 } while ( %s )"]) % body


def placed(rng, bad):
    k = rng.randint(0, 9)
    if k == 0:
        return "if ( %s ) { b = 1 }" % bad
    if k == 1:
        return "while ( %s ) { b = 1 }" % bad
    if k == 2:
        return "do { b = 1 } while ( %s )" % bad
    if k == 3:
        return "if ( %s ) goto L\nL ::" % bad
    if k == 4:
        return "if ! ( %s ) goto L\nL ::" % bad
    if k == 5:
        return "M :== %s\nx = M" % bad
    if k == 6:
        return "M :== ( %s )\nprinti ( M )" % bad
    if k == 7:
        return "if ( a ) { %s }" % bad
    if k == 8:
        return "while ( a < 3 ) { %s\na = a + 1 }" % bad
    return bad


def macros(rng):
    """Definitions whose bodies may run on into the next definition, which the statement pass
    then meets as a statement "NAME :== ..."."""
    return ["M%d :== %s" % (i, " ".join(piece(rng) for _ in range(rng.randint(1, 2))))
            for i in range(rng.randint(1, 4))]


def program(rng):
    lines = macros(rng) if rng.random() < 0.2 else []
    lines += [fine(rng) for _ in range(rng.randint(0, 2))]
    r = rng.random()
    if r < 0.1:
        bad = capacity(rng)
    elif r < 0.3:
        # The same first tokens as a statement before it.
        good = fine(rng)
        lines.append(good)
        bad = good + " " + soup(rng, 1, 4)
    else:
        bad = soup(rng)
    lines.append(placed(rng, bad))
    lines += [fine(rng) for _ in range(rng.randint(0, 2))]
    if lines[0].startswith("M0 :==") and rng.random() < 0.5:
        lines.append("x = M0 + M%d" % rng.randint(0, 3))
    return "\n".join(lines) + "\n"


ADDRESS = re.compile(rb"c0x[0-9a-f]*")
HEAD = re.compile(rb"^.+?:[0-9]+:[0-9]+: (error|warning|note): (.*)$", re.M)


def run(exe, path):
    try:
        p = subprocess.run([exe, "-q", path, "na"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        return p.returncode, ADDRESS.sub(b"c0x#", p.stdout), ADDRESS.sub(b"c0x#", p.stderr)
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def kind(words):
    return re.sub(rb"[0-9]+", b"N", re.sub(rb"`[^`]*`", b"`_`", words)).decode("latin-1")


def check(job):
    old, new, work, i, src = job
    path = os.path.join(work, "p%d.src" % i)
    with open(path, "w") as f:
        f.write(src)
    a, b = run(old, path), run(new, path)
    if a == b:
        os.remove(path)
    return i, a == b, a


def main():
    old, new = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    work = tempfile.mkdtemp(prefix="refusal-corpus.")
    jobs = [(old, new, work, i, program(rng)) for i in range(count)]
    families = collections.Counter()
    differ = failing = 0
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        for i, same, a in pool.map(check, jobs):
            differ += not same
            failing += a[0] != 0
            for m in set(HEAD.findall(a[2])):
                families[(m[0].decode(), kind(m[1]))] += 1
    for (level, words), n in sorted(families.items()):
        print("%6d  %s: %s" % (n, level, words))
    print("refusal corpus: %d programs, %d failing, %d kinds of message, %d differ%s" %
          (count, failing, len(families), differ, " (kept in %s)" % work if differ else ""))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
