#!/usr/bin/env python3
"""Generates a large valid linejit program and its C twin, for compile-speed measurements.

    gen_program.py --size BYTES [--seed N] --src OUT.src --c OUT.c

The program is about BYTES bytes of linejit source: straight-line int and double code, if
blocks, while and do loops, and built-in calls, ending with the values of every variable
printed. The C twin does the same and prints the same (build it with -fwrapv: ints wrap).

The program keeps the shape of a 12 KB one at every size: up to 12 KB it stays within the
capacities linejit had when every text was 64 KiB (100 labels, 999 names, 100 data cells), and a
larger program has as many loops, if blocks and temporaries per byte as a 12 KB one:
  - named variables: all of them are assigned in the first lines, so they take the lowest
    numbers of the name table;
  - labels: each while loop takes 3, each do loop 2 and each if block 1; each kind has its
    share of the budget, spread over the program;
  - temporaries: each one takes a name-table entry, so expressions that need temporaries are
    spread the same way and plain three-address forms fill the rest;
  - meaning shared by both languages: divisors and shift counts are positive constants,
    conditions are comparisons with a variable on the left (never folded by the front end),
    doubles are contracted on every assignment so that they stay small, loops run a few times
    on counters that their bodies do not assign.
"""
import argparse
import random
import sys

INT_VARS = ["cnt%d" % i for i in range(12)] + ["acc%d" % i for i in range(12)]
DBL_VARS = ["val%d" % i for i in range(8)]
COUNTERS = ["k%d" % i for i in range(4)]

TEMP_BUDGET = 900          # per 12 KB: of the 999 names of old, the variables use the rest
LABELS = {"while": 3, "do": 2, "if": 1}
# 100 label numbers per 12 KB, shared out by kind so that each kind lasts to the end.
LABEL_BUDGET = {"while": 45, "do": 24, "if": 27}
SHAPE_BYTES = 12000        # the size whose density of loops and temporaries larger ones keep


class Gen:
    """Emits statements into two parallel lists of lines: linejit source and C."""

    def __init__(self, rng, size):
        self.r = rng
        self.size = size
        self.src, self.c = [], []
        self.bytes = 0
        self.labels = {"while": 0, "do": 0, "if": 0}
        self.temps = 0
        self.scale = max(1.0, size / SHAPE_BYTES)

    def emit(self, s, c, ind):
        pad = "  " * ind
        self.src.append(pad + s)
        self.c.append(pad + c)
        self.bytes += len(pad) + len(s) + 1

    def share(self, used, budget):
        """True while a budget is spent no faster than the program grows."""
        budget *= self.scale
        return used < budget and used <= budget * self.bytes / self.size

    # ---- int expressions: (linejit text, C text, temporaries it makes) ----

    def int_leaf(self, avoid=()):
        if self.r.random() < 0.75:
            v = self.r.choice([x for x in INT_VARS if x not in avoid])
            return v, v
        n = str(self.r.choice([1, 2, 3, 5, 7, 10, 12, 100, 255, 1000, 4095, self.r.randint(1, 999)]))
        return n, n

    def int_op(self, avoid=()):
        """One operator applied to two leaves."""
        a, ac = self.int_leaf(avoid)
        k = self.r.random()
        if k < 0.55:
            op = self.r.choice(["+", "-", "*", "&", "|", "^"])
            b, bc = self.int_leaf(avoid)
            return "%s %s %s" % (a, op, b), "%s %s %s" % (ac, op, bc)
        if k < 0.75:
            op = self.r.choice(["/", "%"])
            d = str(self.r.choice([3, 7, 10, 16, 100, 1000]))
            return "%s %s %s" % (a, op, d), "%s %s %s" % (ac, op, d)
        op = self.r.choice(["<<", ">>"])
        n = str(self.r.randint(1, 12))
        return "%s %s %s" % (a, op, n), "%s %s %s" % (ac, op, n)

    def int_expr(self, rich, avoid=()):
        """An expression and its operator count; rich ones nest one level."""
        if not rich:
            e, ec = self.int_op(avoid)
            return e, ec, 1
        a, ac = self.int_op(avoid)
        b, bc = self.int_op(avoid)
        op = self.r.choice(["+", "-", "^", "+"])
        return "( %s ) %s ( %s )" % (a, op, b), "(%s) %s (%s)" % (ac, op, bc), 3

    # ---- statements ----

    def int_stmt(self, ind, avoid=()):
        v = self.r.choice([x for x in INT_VARS if x not in avoid])
        rich = self.share(self.temps, TEMP_BUDGET)
        e, ec, ops = self.int_expr(rich, avoid)
        if self.r.random() < 0.8 or not rich:
            self.emit("%s = %s ;" % (v, e), "%s = %s;" % (v, ec), ind)
            self.temps += ops - 1        # the last operation writes the variable itself
        else:
            op = self.r.choice(["+=", "-=", "^=", "|="])
            self.emit("%s %s %s ;" % (v, op, e), "%s %s %s;" % (v, op, ec), ind)
            self.temps += ops

    def dbl_stmt(self, ind):
        # Contracting forms: from |values| <= 8 every assignment stays below 8.
        d, a, b = (self.r.choice(DBL_VARS) for _ in range(3))
        k = self.r.random()
        rich = self.share(self.temps, TEMP_BUDGET)
        if k < 0.15 or not rich:
            self.emit("%s = %s * 0.5 ;" % (d, a), "%s = %s * 0.5;" % (d, a), ind)
        elif k < 0.6:
            c = self.r.choice(["0.25", "1.5", "2.0", "0.125"])
            self.emit("%s = %s * 0.5 + %s * 0.25 + %s ;" % (d, a, b, c),
                      "%s = %s * 0.5 + %s * 0.25 + %s;" % (d, a, b, c), ind)
            self.temps += 3
        elif k < 0.8:
            self.emit("%s = %s / 3.0 - %s * 0.5 ;" % (d, a, b),
                      "%s = %s / 3.0 - %s * 0.5;" % (d, a, b), ind)
            self.temps += 2
        else:
            v = self.r.choice(INT_VARS)
            self.emit("%s = %s * 0.5 + double ( %s & 255 ) * 0.01 ;" % (d, a, v),
                      "%s = %s * 0.5 + (double)(%s & 255) * 0.01;" % (d, a, v), ind)
            self.temps += 4

    def call_stmt(self, ind):
        if self.r.random() < 0.6:
            v = self.r.choice(INT_VARS)
            self.emit("printi ( %s ) ; printc ( 32 ) ;" % v, 'printf("%%d ", %s);' % v, ind)
        else:
            v = self.r.choice(DBL_VARS)
            self.emit("printf ( %s ) ; printc ( 10 ) ;" % v, 'printf("%%f\\n", %s);' % v, ind)

    def simple_stmt(self, ind, avoid=()):
        k = self.r.random()
        if k < 0.6:
            self.int_stmt(ind, avoid)
        elif k < 0.72:
            v = self.r.choice([x for x in INT_VARS if x not in avoid])
            op = self.r.choice(["++", "--"])
            self.emit("%s %s ;" % (v, op), "%s%s;" % (v, op), ind)
        elif k < 0.94:
            self.dbl_stmt(ind)
        else:
            self.call_stmt(ind)

    def cond(self):
        if self.r.random() < 0.8:
            a = self.r.choice(INT_VARS)
            b, bc = self.int_leaf((a,))
            op = self.r.choice(["<", ">", "<=", ">=", "==", "!="])
            return "%s %s %s" % (a, op, b), "%s %s %s" % (a, op, bc)
        a = self.r.choice(DBL_VARS)
        op = self.r.choice(["<", ">"])
        c = self.r.choice(["0.5", "1.0", "2.5", "-1.0"])
        c_src = c if not c.startswith("-") else "- " + c[1:]
        return "%s %s %s" % (a, op, c_src), "%s %s %s" % (a, op, c)

    def if_block(self, ind, avoid=()):
        c, cc = self.cond()
        self.emit("if ( %s ) {" % c, "if (%s) {" % cc, ind)
        for _ in range(self.r.randint(1, 3)):
            self.simple_stmt(ind + 1, avoid)
        self.emit("}", "}", ind)
        self.labels["if"] += LABELS["if"]

    def loop(self, ind, kind):
        k = self.r.choice(COUNTERS)
        trips = self.r.randint(2, 6)
        self.emit("%s = 0 ;" % k, "%s = 0;" % k, ind)
        self.labels[kind] += LABELS[kind]
        if kind == "while":
            self.emit("while ( %s < %d ) {" % (k, trips), "while (%s < %d) {" % (k, trips), ind)
        else:
            self.emit("do {", "do {", ind)
        for _ in range(self.r.randint(2, 5)):
            if self.r.random() < 0.25 and self.share(self.labels["if"] + 1, LABEL_BUDGET["if"]):
                self.if_block(ind + 1, (k,))
            else:
                self.simple_stmt(ind + 1, (k,))
        self.emit("%s ++ ;" % k, "%s++;" % k, ind + 1)
        if kind == "while":
            self.emit("}", "}", ind)
        else:
            self.emit("} while ( %s < %d ) ;" % (k, trips), "} while (%s < %d);" % (k, trips), ind)

    def program(self):
        head = "// Generated by bench/gen_program.py: compile-speed test, %d bytes." % self.size
        self.src.append(head)
        self.bytes += len(head) + 1
        for i, v in enumerate(INT_VARS):
            n = self.r.randint(1, 5000)
            self.emit("%s = %d ;" % (v, n), "%s = %d;" % (v, n), 0)
        for v in DBL_VARS:
            n = self.r.choice(["0.5", "1.25", "2.0", "3.5", "0.75"])
            self.emit("%s = %s ;" % (v, n), "%s = %s;" % (v, n), 0)
        for v in COUNTERS:
            self.emit("%s = 0 ;" % v, "%s = 0;" % v, 0)
        trailer = sum(len("printi ( %s ) ; printc ( 32 ) ;" % v) + 1 for v in INT_VARS)
        trailer += sum(len("printf ( %s ) ; printc ( 10 ) ;" % v) + 1 for v in DBL_VARS)
        while self.bytes + trailer < self.size:
            k = self.r.random()
            kind = "while" if k < 0.08 else "do" if k < 0.12 else "if" if k < 0.22 else ""
            if kind and self.share(self.labels[kind] + LABELS[kind], LABEL_BUDGET[kind]):
                if kind == "if":
                    self.if_block(0)
                else:
                    self.loop(0, kind)
            else:
                self.simple_stmt(0)
        for v in INT_VARS:
            self.emit("printi ( %s ) ; printc ( 32 ) ;" % v, 'printf("%%d ", %s);' % v, 0)
        for v in DBL_VARS:
            self.emit("printf ( %s ) ; printc ( 10 ) ;" % v, 'printf("%%f\\n", %s);' % v, 0)
        src = "\n".join(self.src) + "\n"
        decl = ["/* Generated by bench/gen_program.py: C twin of a compile-speed test. */",
                "#include <stdio.h>",
                "int main(void) {",
                "  int %s;" % ", ".join(INT_VARS + COUNTERS),
                "  double %s;" % ", ".join(DBL_VARS)]
        c = "\n".join(decl + ["  " + line for line in self.c] + ["  return 0;", "}"]) + "\n"
        return src, c


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--size", type=int, required=True, help="bytes of linejit source")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--src", required=True, help="linejit program to write")
    ap.add_argument("--c", required=True, help="C twin to write")
    args = ap.parse_args()
    src, c = Gen(random.Random(args.seed), args.size).program()
    with open(args.src, "w") as f:
        f.write(src)
    with open(args.c, "w") as f:
        f.write(c)
    return 0


if __name__ == "__main__":
    sys.exit(main())
