#!/usr/bin/env python3
"""Differential test: random programs run by linejit and, as C, by gcc must print the same.

Each program is generated twice from one seeded tree: once in linejit's language and once as
C with declarations, built with `gcc -m32 -fwrapv` and IEEE double arithmetic (SSE, and
-frounding-math, without which gcc folds (double)0 - x into -x and prints -0 for 0 - 0). The
generator keeps to the subset whose meaning the two languages share:
  - every variable is assigned before it is read; ints and doubles never mix except through
    the `double` prefix;
  - comparisons always have a variable on their left, so the front end never folds them
    (a folded comparison is -1, a computed one 1);
  - conditions are comparisons (truth is bit 0 in linejit, non-zero in C);
  - divisors are (e & 7) + 1, never 0 or -1 (the C twin computes them in a function: with
    -fwrapv gcc rewrites x / ((e & 7) + 1) into a division by ~(e & 7), which faults on
    INT_MIN); shift counts are constants 0..31;
  - loops run a bounded number of times on counters that their bodies do not assign;
  - an int assigned to a double variable (--cflow) is an int expression of the kinds above,
    so its value is defined and C converts it exactly as linejit does.
Programs also use else and else-if chains, ints meeting doubles in arithmetic and comparisons,
the prefix int (of a bounded value, so that the truncation is defined in C) and the math
built-ins. The code generator computes sin and cos with the x87's own instructions, whose last
bit differs from the C library's in about one case in 600: their values are printed at once,
never carried on into arithmetic that could make that bit visible. Gen(rng, extended=False)
gives the programs of the first rounds, which tools/perf/same_output.py compares across builds.
With --cflow (Gen(rng, cflow=True)) programs also use C's control flow and its conversions:
for loops, continue, switch, && and ||, the conditional expression, exponent literals, ints
assigned to doubles, declarations, calls of functions defined at the top level and printf with
a format (C's own printf with the same format on the twin's side); each has a method of its own
below (cflow_stmt picks one).
Those programs also read numbers from standard input and take arguments: both sides get the
words of PROGRAM_ARGS and the ints of PROGRAM_INPUT (ints alone, which readi and readd both
take, in whatever order the reads come), and the twin reads them with scanf, whose results
agree with readi, readd and eof on such words.
With --size BYTES a program grows to about that many bytes of source: more top-level
statements, a loop counter of its own for every loop (first assigned where its loop starts),
doubles set back to small values now and then, and expressions of up to 40 operators, so that statements need more than the 16 cells of
temporaries and the name, label and text capacities are used far beyond a small program's.
Usage: difftest.py --linejit PATH [--count N] [--seed S] [--size BYTES] [--cflow] [--keep DIR]
"""
import argparse
import atexit
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

INT_VARS = ["a", "b", "c", "d", "e", "g"]
DBL_VARS = ["x", "y", "z", "w"]
INT_BIN = ["+", "-", "*", "&", "|", "^"]
CMP = ["==", "!=", "<", ">", "<=", ">="]
MAX_LOOPS = 12
# What --cflow programs read: their arguments (ints first, for argi) and their standard input.
PROGRAM_ARGS = ["12", "-7", "2147483647", "2.5", "-1e-3"]
PROGRAM_INPUT = "3 -1 0 2147483647\n-2147483648  77\n\t5 6 7 8 9 10\n11 12 -13\n"


OPERATORS = set("+ - * / % & | ^ << >> ~ ! == != < > <= >= double int sqrt fabs floor atan2 exp log pow sin cos abs".split())


def temps(text):
    """An upper bound of the temporaries an expression needs: one per operator."""
    return sum(1 for t in text.split() if t in OPERATORS)


class Gen:
    def __init__(self, rng, size=0, extended=False, cflow=False):
        self.r = rng
        self.extended = extended
        self.cflow = cflow
        self.size = size
        self.counters = 0
        self.loop_depth = 0
        # Small programs keep their first-round shape: every counter assigned first, so that
        # all variables have low numbers; at least 16 cells' worth of operators only when sized.
        self.max_loops = MAX_LOOPS if not size else 10 ** 6
        self.temp_limit = 6 if not size else 40
        self.depth = 3 if not size else 5
        self.conv_doubles = []  # the doubles that convert_stmt first assigns an int (--cflow)
        self.arrays_declared = set()  # the arrays of ARRAYS that array_stmt declared (--cflow)
        self.decl_count = 0     # the names decl_stmt has declared (--cflow)
        self.int_vars = INT_VARS  # the variables expressions read: a function's own in its body
        self.dbl_vars = DBL_VARS
        self.c_funcs = []       # the C twins of the functions opfunc_stmt defined (--cflow)
        self.defined = 0        # the functions definitions() defined, numbered before opfunc_stmt's

    def int_leaf(self):
        if self.r.random() < 0.6:
            v = self.r.choice(self.int_vars)
            return v, v
        n = self.r.choice([0, 1, 2, 3, 7, 10, 100, 255, 1000, 65536, 2147483647, self.r.randint(-50, 50)])
        if n < 0:
            return "( - %d )" % -n, "(-%d)" % -n
        return str(n), str(n)

    def int_expr(self, depth):
        if depth <= 0 or self.r.random() < 0.25:
            return self.int_leaf()
        k = self.r.random()
        a, ac = self.int_expr(depth - 1)
        if k < 0.45:
            op = self.r.choice(INT_BIN)
            b, bc = self.int_expr(depth - 1)
            return "( %s %s %s )" % (a, op, b), "(%s %s %s)" % (ac, op, bc)
        if k < 0.6:
            op = self.r.choice(["/", "%"])
            b, bc = self.int_expr(depth - 1)
            return ("( %s %s ( ( %s & 7 ) + 1 ) )" % (a, op, b),
                    "(%s %s divisor(%s))" % (ac, op, bc))
        if k < 0.72:
            op = self.r.choice(["<<", ">>"])
            n = self.r.randint(0, 31)
            return "( %s %s %d )" % (a, op, n), "(%s %s %d)" % (ac, op, n)
        if k < 0.82:
            op = self.r.choice(["-", "~", "!"])
            return "( %s %s )" % (op, a), "(%s%s)" % ("~" if op == "!" else op, ac)
        if self.extended and k < 0.9:
            if self.r.random() < 0.5:
                return "abs ( %s )" % a, "lj_abs(%s)" % ac
            d, dc = self.dbl_expr(depth - 1)
            # |d / (d * d + 1)| is at most 0.5: the truncation is defined in C
            return ("int ( %s / ( %s * %s + 1.0 ) * 1000.0 )" % (d, d, d),
                    "((int)(%s / (%s * %s + 1.0) * 1000.0))" % (dc, dc, dc))
        v = self.r.choice(self.int_vars)
        op = self.r.choice(CMP)
        b, bc = self.int_expr(depth - 1)
        return "( %s %s %s )" % (v, op, b), "(%s %s %s)" % (v, op, bc)

    def dbl_leaf(self):
        k = self.r.random()
        if k < 0.55:
            v = self.r.choice(self.dbl_vars)
            return v, v
        if k < 0.8:
            n = self.r.choice(["0.5", "1.0", "2.0", "3.25", "0.125", "10.0", "1.75"])
            return n, n
        a, ac = self.int_leaf()
        return "( double %s )" % a, "((double)%s)" % ac

    def dbl_expr(self, depth):
        if depth <= 0 or self.r.random() < 0.3:
            return self.dbl_leaf()
        k = self.r.random()
        a, ac = self.dbl_expr(depth - 1)
        b, bc = self.dbl_expr(depth - 1)
        if self.extended and self.r.random() < 0.3:
            return self.math(a, ac, b, bc)
        if self.extended and self.r.random() < 0.2:
            # an int operand meets a double one and is converted, as in C
            b, bc = self.int_leaf()
        if k < 0.7:
            op = self.r.choice(["+", "-", "*"])
            return "( %s %s %s )" % (a, op, b), "(%s %s %s)" % (ac, op, bc)
        if k < 0.85:
            return ("( %s / ( %s * %s + 1.0 ) )" % (a, b, b), "(%s / (%s * %s + 1.0))" % (ac, bc, bc))
        # there is no double negation op: 0.0 - a is the way to write it
        return "( 0.0 - %s )" % a, "(0.0 - %s)" % ac

    def math(self, a, ac, b, bc):
        """A math built-in whose result is exact or comes from the same C library in both."""
        f = self.r.choice(["sqrt", "fabs", "floor", "atan2", "exp", "log", "pow", "neg"])
        if f == "sqrt":
            return "sqrt ( fabs ( %s ) )" % a, "lj_sqrt(lj_fabs(%s))" % ac
        if f in ("fabs", "floor"):
            return "%s ( %s )" % (f, a), "lj_%s(%s)" % (f, ac)
        if f == "atan2":
            return "atan2 ( %s , %s )" % (a, b), "lj_atan2(%s, %s)" % (ac, bc)
        if f == "exp":
            return "exp ( %s / ( %s * %s + 1.0 ) )" % (a, a, a), "lj_exp(%s / (%s * %s + 1.0))" % (ac, ac, ac)
        if f == "log":
            return "log ( fabs ( %s ) + 1.0 )" % a, "lj_log(lj_fabs(%s) + 1.0)" % ac
        if f == "pow":
            return "pow ( fabs ( %s ) + 0.5 , 1.5 )" % a, "lj_pow(lj_fabs(%s) + 0.5, 1.5)" % ac
        return "( - %s )" % a, "(-%s)" % ac

    def small(self, make, limit):
        """An expression with at most limit temporaries: a statement's temporaries share 16 cells,
        and the conditional jumps in front of a statement add theirs to its count."""
        while True:
            e, ec = make()
            if temps(e) <= limit:
                return e, ec

    def cond(self):
        if self.r.random() < 0.7:
            v = self.r.choice(self.int_vars)
            b, bc = self.small(lambda: self.int_expr(1), 2)
            op = self.r.choice(CMP)
            return "%s %s %s" % (v, op, b), "%s %s %s" % (v, op, bc)
        v = self.r.choice(self.dbl_vars)
        if self.extended and self.r.random() < 0.3:
            b, bc = self.int_leaf()
        else:
            b, bc = self.small(lambda: self.dbl_expr(1), 2)
        op = self.r.choice(CMP)
        return "%s %s %s" % (v, op, b), "%s %s %s" % (v, op, bc)

    # ---- C's control flow (--cflow): each method appends a statement to both texts and
    # returns True, or returns False when it has nothing to offer at this place ----

    def for_stmt(self, depth, out, cout, ind):
        """for loops, continue, bodies without braces. A continue stands only right in the body
        of a loop made here, where it reaches the loop's counter update: a for loop's step, or
        the update first in the body of a while or do loop; loop()'s loops, whose update comes
        last, never get one."""
        if depth <= 0 or self.loop_depth >= 2 or self.counters >= self.max_loops:
            return False
        pad = "  " * ind
        n = "n%d" % self.counters
        self.counters += 1
        trips = self.r.randint(0, 6)
        k = self.r.random()
        if k < 0.55:
            self.for_loop(depth, n, trips, out, cout, pad, ind)
        elif k < 0.8:
            self.counted_loop(depth, n, trips, out, cout, pad, ind)
        else:
            # one statement without braces after a loop's head
            out.append("%s%s = 0 ;" % (pad, n))
            cout.append("%s%s = 0;" % (pad, n))
            s, sc = self.bare_stmt(n, True)
            if self.r.random() < 0.5:
                out.append("%swhile ( %s < %d ) %s ++ ;" % (pad, n, trips, n))
                cout.append("%swhile (%s < %d) %s++;" % (pad, n, trips, n))
            else:
                out.append("%sdo %s ++ ; while ( %s < %d ) ;" % (pad, n, n, trips))
                cout.append("%sdo %s++; while (%s < %d);" % (pad, n, n, trips))
            out.append("%sfor ( %s = 0 ; %s < %d ; %s ++ ) %s" % (pad, n, n, trips, n, s))
            cout.append("%sfor (%s = 0; %s < %d; %s++) %s" % (pad, n, n, trips, n, sc))
        return True

    def bare_stmt(self, n, loop_continues):
        """One statement to stand without braces: an assignment, or an if (maybe with an else,
        maybe holding another if) whose parts are assignments, break or continue."""
        def simple():
            k = self.r.random()
            if k < 0.15:
                return "break ;", "break;"
            if k < 0.3 and loop_continues:
                return "continue ;", "continue;"
            v = self.r.choice(INT_VARS)
            e, ec = self.small(lambda: self.int_expr(2), 4)
            return "%s += %s ;" % (v, e), "%s += %s;" % (v, ec)
        if self.r.random() < 0.4:
            return simple()
        c, cc = self.cond()
        a, ac = simple()
        if self.r.random() < 0.3:
            # the else is the inner if's, as in C
            d, dc = self.cond()
            a, ac = "if ( %s ) %s" % (d, a), "if (%s) %s" % (dc, ac)
        text, ctext = "if ( %s ) %s" % (c, a), "if (%s) %s" % (cc, ac)
        if self.r.random() < 0.5:
            b, bc = simple()
            text, ctext = text + " else " + b, ctext + " else " + bc
        return text, ctext

    def loop_body(self, depth, loop_continues, body, cbody, ind):
        """A loop body of one to four statements, ifs that continue or break among them."""
        pad = "  " * ind
        self.loop_depth += 1
        for _ in range(self.r.randint(1, 4)):
            if self.r.random() < 0.3:
                s, sc = self.bare_stmt(None, loop_continues)
                body.append(pad + s)
                cbody.append(pad + sc)
            else:
                self.stmt(depth - 1, body, cbody, ind)
        self.loop_depth -= 1

    def for_loop(self, depth, n, trips, out, cout, pad, ind):
        """for ( init ; condition ; step ) with a part empty now and then, comma lists in the
        init and the step, a body in braces or one statement without them."""
        init, cinit = "%s = 0" % n, "%s = 0" % n
        step, cstep = "%s ++" % n, "%s++" % n
        cond, ccond = "%s < %d" % (n, trips), "%s < %d" % (n, trips)
        if self.r.random() < 0.3:
            v = self.r.choice(INT_VARS)
            init, cinit = init + " , %s = %s + 1" % (v, v), cinit + ", %s = %s + 1" % (v, v)
            w = self.r.choice(INT_VARS)
            step, cstep = step + " , %s -- " % w, cstep + ", %s--" % w
        empty_init = self.r.random() < 0.15
        if empty_init:
            out.append("%s%s ;" % (pad, init.replace(" , ", " ; ")))
            cout.append("%s%s;" % (pad, cinit))
            init = cinit = ""
        empty_cond = self.r.random() < 0.15
        head = "for ( %s ; %s ; %s )" % (init, "" if empty_cond else cond, step)
        chead = "for (%s; %s; %s)" % (cinit, "" if empty_cond else ccond, cstep)
        if not empty_cond and self.r.random() < 0.25:
            s, sc = self.bare_stmt(n, True)
            out.append("%s%s %s" % (pad, head, s))
            cout.append("%s%s %s" % (pad, chead, sc))
            return
        body, cbody = [], []
        if empty_cond:
            body.append("%s  if ( %s >= %d ) break ;" % (pad, n, trips))
            cbody.append("%s  if (%s >= %d) break;" % (pad, n, trips))
        self.loop_body(depth, True, body, cbody, ind + 1)
        out.append(pad + head + " {")
        out.extend(body)
        out.append(pad + "}")
        cout.append(pad + chead + " {")
        cout.extend(cbody)
        cout.append(pad + "}")

    def counted_loop(self, depth, n, trips, out, cout, pad, ind):
        """A while or do loop whose counter goes up first, so that a continue in its body
        reaches the next test."""
        body, cbody = ["%s  %s ++ ;" % (pad, n)], ["%s  %s++;" % (pad, n)]
        self.loop_body(depth, True, body, cbody, ind + 1)
        out.append("%s%s = 0 ;" % (pad, n))
        cout.append("%s%s = 0;" % (pad, n))
        if self.r.random() < 0.5:
            out.append("%swhile ( %s < %d ) {" % (pad, n, trips))
            cout.append("%swhile (%s < %d) {" % (pad, n, trips))
            out.extend(body)
            cout.extend(cbody)
            out.append(pad + "}")
            cout.append(pad + "}")
        else:
            out.append(pad + "do {")
            cout.append(pad + "do {")
            out.extend(body)
            cout.extend(cbody)
            out.append("%s} while ( %s < %d ) ;" % (pad, n, trips))
            cout.append("%s} while (%s < %d);" % (pad, n, trips))

    def case_value(self, v):
        """A case constant of the value v, as a literal, a negated one or a folded expression."""
        k = self.r.random()
        if k < 0.2 and v % 2 == 0:
            return "2 * %d" % (v // 2), "2 * %d" % (v // 2)
        if k < 0.35:
            return "( %d + 5 )" % (v - 5), "(%d + 5)" % (v - 5)
        if k < 0.45 and v > 0:
            return "( 1 << 4 ) - %d" % (16 - v), "(1 << 4) - %d" % (16 - v)
        return (str(v), str(v)) if v >= 0 else ("- %d" % -v, "-%d" % -v)

    def switch_stmt(self, depth, out, cout, ind):
        """switch with fall-through, default, break."""
        if depth <= 0:
            return False
        pad = "  " * ind
        e, ec = self.small(lambda: self.int_expr(2), 4)
        mask = self.r.choice([3, 7, 15])
        out.append("%sswitch ( ( %s ) & %d ) {" % (pad, e, mask))
        cout.append("%sswitch ((%s) & %d) {" % (pad, ec, mask))
        values = self.r.sample(range(-2, mask + 3), self.r.randint(1, 5))
        labels = [("case %s :" % a, "case %s:" % c) for a, c in map(self.case_value, values)]
        if self.r.random() < 0.6:
            labels.insert(self.r.randint(0, len(labels)), ("default :", "default:"))
        for text, ctext in labels:
            out.append("%s  %s" % (pad, text))
            cout.append("%s  %s" % (pad, ctext))
            body, cbody = [], []
            for _ in range(self.r.randint(0, 2)):
                self.stmt(depth - 1, body, cbody, ind + 2)
            k = self.r.random()
            if k < 0.15:
                c, cc = self.cond()
                body.append("%s    if ( %s ) { break ; }" % (pad, c))
                cbody.append("%s    if (%s) break;" % (pad, cc))
            elif k < 0.65:
                body.append("%s    break ;" % pad)
                cbody.append("%s    break;" % pad)
            # a label stands before a statement in C: an empty one at least
            out.extend(body or [pad + "    ;"])
            cout.extend(cbody or [pad + "    ;"])
        out.append(pad + "}")
        cout.append(pad + "}")
        return True

    def int_operand(self):
        """An int value whose outermost operation is no "!": a "!" there negates the operand's
        test (C's !), where the generator's "!" is C's ~."""
        while True:
            e, ec = self.small(lambda: self.int_expr(1), 3)
            if not e.startswith("( ! "):
                return e, ec

    def logic_operand(self, depth):
        """An operand of && or ||, tested alike in both languages: a comparison, ! before a
        comparison or a variable, an int value (it holds when not zero), a comparison with a
        postfix update (which takes effect only when the operand is computed), a group."""
        k = self.r.random()
        if depth > 0 and k < 0.15:
            e, ec = self.logic_expr(depth - 1)
            return "( %s )" % e, "(%s)" % ec
        if k < 0.5:
            return self.cond()
        if k < 0.62:
            c, cc = self.cond()
            return "! ( %s )" % c, "!(%s)" % cc
        if k < 0.7:
            v = self.r.choice(INT_VARS)
            bang = self.r.choice(["! ", "! ! "])
            return bang + v, bang.replace(" ", "") + v
        if k < 0.8:
            v = self.r.choice(INT_VARS)
            op = self.r.choice(["++", "--"])
            n = self.r.randint(-20, 20)
            cmp = self.r.choice(CMP)
            return "%s %s %s %d" % (v, op, cmp, n), "%s%s %s %d" % (v, op, cmp, n)
        return self.int_operand()

    def logic_expr(self, depth):
        e, ec = self.logic_operand(depth)
        for _ in range(self.r.randint(1, 2)):
            op = self.r.choice(["&&", "||"])
            b, bc = self.logic_operand(depth)
            e, ec = "%s %s %s" % (e, op, b), "%s %s %s" % (ec, op, bc)
        return e, ec

    def choice_expr(self, make, depth):
        """c ? a : b on values that make gives, nested on the right now and then."""
        c, cc = self.logic_operand(0) if self.r.random() < 0.6 else self.logic_expr(0)
        a, ac = make()
        if depth > 0 and self.r.random() < 0.3:
            b, bc = self.choice_expr(make, depth - 1)
        else:
            b, bc = make()
        return "%s ? %s : %s" % (c, a, b), "%s ? %s : %s" % (cc, ac, bc)

    def logic_stmt(self, depth, out, cout, ind):
        """&& and || in conditions and as values, the conditional expression."""
        pad = "  " * ind
        k = self.r.random()
        if k < 0.3 and depth > 0:
            c, cc = self.logic_expr(1)
            neg = self.r.random() < 0.25
            out.append("%sif %s( %s ) {" % (pad, "! " if neg else "", c))
            cout.append("%sif (%s(%s)) {" % (pad, "!" if neg else "", cc))
            self.stmt(depth - 1, out, cout, ind + 1)
            if self.r.random() < 0.4:
                out.append(pad + "} else {")
                cout.append(pad + "} else {")
                self.stmt(depth - 1, out, cout, ind + 1)
            out.append(pad + "}")
            cout.append(pad + "}")
        elif k < 0.42 and depth > 0 and self.loop_depth < 2 and self.counters < self.max_loops:
            n = "n%d" % self.counters
            self.counters += 1
            c, cc = self.logic_expr(0)
            trips = self.r.randint(0, 5)
            out.append("%s%s = 0 ;" % (pad, n))
            out.append("%swhile ( %s < %d && ( %s ) ) {" % (pad, n, trips, c))
            cout.append("%s%s = 0;" % (pad, n))
            cout.append("%swhile (%s < %d && (%s)) {" % (pad, n, trips, cc))
            self.loop_depth += 1
            self.stmt(depth - 1, out, cout, ind + 1)
            self.loop_depth -= 1
            out.append("%s  %s ++ ;" % (pad, n))
            out.append(pad + "}")
            cout.append("%s  %s++;" % (pad, n))
            cout.append(pad + "}")
        elif k < 0.6:
            v = self.r.choice(INT_VARS)
            e, ec = self.logic_expr(1)
            out.append("%s%s = %s ;" % (pad, v, e))
            cout.append("%s%s = %s;" % (pad, v, ec))
        elif k < 0.75:
            v = self.r.choice(INT_VARS)
            e, ec = self.choice_expr(self.int_operand, 2)
            if self.r.random() < 0.5:
                a, ac = self.int_leaf()
                e, ec = "%s + ( %s ) * 2" % (a, e), "%s + (%s) * 2" % (ac, ec)
            out.append("%s%s = %s ;" % (pad, v, e))
            cout.append("%s%s = %s;" % (pad, v, ec))
        elif k < 0.88:
            v = self.r.choice(DBL_VARS)
            e, ec = self.choice_expr(lambda: self.small(lambda: self.dbl_expr(1), 3), 1)
            out.append("%s%s = %s ;" % (pad, v, e))
            cout.append("%s%s = %s;" % (pad, v, ec))
        else:
            e, ec = self.logic_expr(1) if self.r.random() < 0.5 else self.choice_expr(self.int_operand, 1)
            out.append("%sprinti ( %s ) ; printc ( 32 ) ;" % (pad, e))
            cout.append('%sprintf("%%d ", %s);' % (pad, ec))
        return True

    EXPONENTS = ["1e-3", "2E2", "1.5e1", "2.5E-1", "1e0", "4e+1", "1E+2", "3e-2", "6.25e-4"]

    def convert_stmt(self, depth, out, cout, ind):
        """exponent literals, ints assigned to doubles."""
        pad = "  " * ind
        k = self.r.random()
        e, ec = self.small(lambda: self.int_expr(2), 5)
        if k < 0.3:
            # an int value into a double variable, alone or in a compound assignment
            v = self.r.choice(DBL_VARS)
            op = self.r.choice(["=", "=", "+=", "-="])
            out.append("%s%s %s %s ;" % (pad, v, op, e))
            cout.append("%s%s %s %s;" % (pad, v, op, ec))
        elif k < 0.55:
            # exponent literals in a double expression
            v = self.r.choice(DBL_VARS)
            a, ac = self.small(lambda: self.dbl_expr(1), 2)
            p, q = self.r.choice(self.EXPONENTS), self.r.choice(self.EXPONENTS)
            out.append("%s%s = %s * %s + %s ;" % (pad, v, a, p, q))
            cout.append("%s%s = %s * %s + %s;" % (pad, v, ac, p, q))
        else:
            # a variable first assigned an int is a double, for a later double: C's
            # `double s = 0; s = s + 0.5;`, and a copy of an int into it converts too
            s_ = "s%d" % len(self.conv_doubles)
            self.conv_doubles.append(s_)
            a, ac = self.small(lambda: self.dbl_expr(1), 2)
            b = self.r.choice(INT_VARS)
            out.append("%s%s = %s ; %s = %s + %s ; %s += %s ; printf ( %s ) ; printc ( 10 ) ;" %
                       (pad, s_, e, s_, s_, a, s_, b, s_))
            cout.append('%s%s = %s; %s = %s + %s; %s += %s; printf("%%f\\n", %s);' % (pad, s_, ec, s_, s_, ac, s_, b, s_))
            if self.r.random() < 0.5:
                out.append("%s%s = %s ; printf ( %s ) ; printc ( 10 ) ;" % (pad, s_, b, s_))
                cout.append('%s%s = %s; printf("%%f\\n", %s);' % (pad, s_, b, s_))
        return True

    # The arrays of array_stmt: element type and the length of each dimension. The C twin
    # declares each flat (static, so zero at the start), as the op lines address it.
    ARRAYS = [("s20", [16]), ("f40", [8]), ("s20", [4, 8]), ("f40", [3, 5])]

    def array_index(self, pad, reg, n, out, cout):
        """An int expression reduced into 0 .. n - 1, into $i0<reg>."""
        e, ec = self.small(lambda: self.int_expr(2), 4)
        out.append("%s$i0%d = ( ( %s ) & 1023 ) %% %d ;" % (pad, reg, e, n))
        cout.append("%si0%d = ((%s) & 1023) %% %d;" % (pad, reg, ec, n))

    def array_stmt(self, depth, out, cout, ind):
        """arrays through op lines: a declaration before the first use, a check per
        dimension of a 2-D array and its flat index, int and double elements stored and
        loaded; every index is in range, which the reduction of its expression makes sure."""
        pad = "  " * ind
        k = self.r.randrange(len(self.ARRAYS))
        kind, dims = self.ARRAYS[k]
        name = "a%04d" % k
        if k not in self.arrays_declared:
            self.arrays_declared.add(k)
            out.append('%sasm "n%darray %s %s %s"' % (pad, 2 + len(dims), name, kind, " ".join(map(str, dims))))
        for j, n in enumerate(dims):
            self.array_index(pad, j, n, out, cout)
        flat = "i000"
        if len(dims) == 2:
            out.append('%sasm "s3chk_s20 i002 i000 c##s20#%08X$"' % (pad, dims[0]))
            out.append('%sasm "s3chk_s20 i003 i001 c##s20#%08X$"' % (pad, dims[1]))
            out.append("%s$i02 = $i02 * %d + $i03 ;" % (pad, dims[1]))
            cout.append("%si02 = i00 * %d + i01;" % (pad, dims[1]))
            flat = "i002"
        c_index = "i0%s" % flat[3]
        if self.r.random() < 0.5:
            if kind == "s20":
                v, vc = self.small(lambda: self.int_expr(2), 4)
                out.append('%s$i01 = %s ; asm "s3st_s20 %s %s i001"' % (pad, v, name, flat))
                cout.append("%si01 = %s; arr%d[%s] = i01;" % (pad, vc, k, c_index))
            else:
                v, vc = self.small(lambda: self.dbl_expr(1), 3)
                out.append('%s$f00 = %s ; asm "s3st_f40 %s %s f000"' % (pad, v, name, flat))
                cout.append("%sf00 = %s; arr%d[%s] = f00;" % (pad, vc, k, c_index))
        elif kind == "s20":
            v = self.r.choice(INT_VARS)
            out.append('%sasm "s3ld_s20 i001 %s %s" printi ( $i01 ) ; printc ( 32 ) ; %s += $i01 ;' % (pad, name, flat, v))
            cout.append('%si01 = arr%d[%s]; printf("%%d ", i01); %s += i01;' % (pad, k, c_index, v))
        else:
            out.append('%sasm "s3ld_f40 f001 %s %s" printf ( $f01 ) ; printc ( 10 ) ;' % (pad, name, flat))
            cout.append('%sf01 = arr%d[%s]; printf("%%f\\n", f01);' % (pad, k, c_index))
        return True

    def decl_stmt(self, depth, out, cout, ind):
        """declarations: a list with a first value and none (0, said so in the twin), a double
        of a bounded value truncated into an int by an assignment and a compound one, and a
        for loop's own counter. Names are fresh each time; the twin's block holds them."""
        pad = "  " * ind
        k = self.decl_count
        self.decl_count += 1
        p, q, r, f = "p%d" % k, "q%d" % k, "r%d" % k, "f%d" % k
        e, ec = self.small(lambda: self.int_expr(2), 5)
        v = self.r.choice(INT_VARS)
        m = self.r.choice(["0.25", "0.5", "1.75", "3.0"])
        op = self.r.choice(["+=", "-=", "*="])
        c = self.r.choice(["0.5", "1.5", "2.75"])
        lj = ["int %s = %s , %s ;" % (p, e, q), "double %s = ( %s & 1023 ) * %s ;" % (r, v, m),
              "%s = %s ;" % (q, r), "%s %s %s ;" % (q, op, c)]
        cc = ["int %s = %s, %s = 0;" % (p, ec, q), "double %s = (%s & 1023) * %s;" % (r, v, m),
              "%s = %s;" % (q, r), "%s %s %s;" % (q, op, c)]
        if self.r.random() < 0.5:
            n = self.r.randint(0, 4)
            lj.append("for ( int %s = 0 ; %s < %d ; %s ++ ) %s += %s ;" % (f, f, n, f, p, f))
            cc.append("for (int %s = 0; %s < %d; %s++) %s += %s;" % (f, f, n, f, p, f))
        lj.append("printi ( %s ) ; printc ( 32 ) ; printi ( %s ) ; printc ( 32 ) ; printf ( %s ) ; printc ( 10 ) ;" % (p, q, r))
        cc.append('printf("%%d %%d %%f\\n", %s, %s, %s);' % (p, q, r))
        out.extend(pad + l for l in lj)
        cout.append(pad + "{ " + " ".join(cc) + " }")
        return True

    # The arrays of the source that arraysrc_stmt uses: declared before the first statement
    # (the first with initial values), zero elsewhere, as static arrays in the twin.
    SRC_ARRAYS = [("int", [12], "2 , -7 , 9"), ("double", [6], None), ("int", [3, 4], None), ("double", [2, 5], None)]

    def src_index(self, n):
        e, ec = self.small(lambda: self.int_expr(2), 4)
        return "( ( %s ) & 1023 ) %% %d" % (e, n), "((%s) & 1023) %% %d" % (ec, n)

    def arraysrc_stmt(self, depth, out, cout, ind):
        """elements of declared arrays: stored, updated by compound assignments, ++ and --,
        read into a variable and printed; each index an int expression reduced into its
        dimension, so that every index is in range and none has a side effect."""
        pad = "  " * ind
        k = self.r.randrange(len(self.SRC_ARRAYS))
        kind, dims, _ = self.SRC_ARRAYS[k]
        idx = [self.src_index(n) for n in dims]
        el = "el%d %s" % (k, " ".join("[ %s ]" % i for i, _ in idx))
        elc = "el%d%s" % (k, "".join("[%s]" % c for _, c in idx))
        w = self.r.random()
        if w < 0.4:
            if kind == "int":
                op = self.r.choice(["=", "+=", "-=", "^="])
                e, ec = self.small(lambda: self.int_expr(2), 4)
            else:
                op = self.r.choice(["=", "+=", "-="])
                e, ec = self.small(lambda: self.dbl_expr(1), 3)
            out.append("%s%s %s %s ;" % (pad, el, op, e))
            cout.append("%s%s %s %s;" % (pad, elc, op, ec))
        elif w < 0.55:
            op = self.r.choice(["++", "--"])
            pre = self.r.random() < 0.5
            out.append("%s%s ;" % (pad, (op + " " + el) if pre else (el + " " + op)))
            cout.append("%s%s;" % (pad, (op + elc) if pre else (elc + op)))
        elif kind == "int":
            v = self.r.choice(INT_VARS)
            out.append("%s%s += %s ; printi ( %s ) ; printc ( 32 ) ;" % (pad, v, el, el))
            cout.append('%s%s += %s; printf("%%d ", %s);' % (pad, v, elc, elc))
        else:
            out.append("%sprintf ( %s * 2 ) ; printc ( 10 ) ;" % (pad, el))
            cout.append('%sprintf("%%f\\n", %s * 2);' % (pad, elc))
        return True

    def io_stmt(self, depth, out, cout, ind):
        """input and arguments: a number read as an int or a double into a variable (0 once the
        input is used up), eof, the argument count, and an argument of each kind."""
        pad = "  " * ind
        w = self.r.random()
        v = self.r.choice(INT_VARS)
        x = self.r.choice(DBL_VARS)
        if w < 0.3:
            out.append("%s%s = readi ( ) ; printi ( %s ) ; printc ( 32 ) ;" % (pad, v, v))
            cout.append('%s%s = lj_readi(); printf("%%d ", %s);' % (pad, v, v))
        elif w < 0.5:
            out.append("%s%s = readd ( ) * 0.5 ; printf ( %s ) ; printc ( 10 ) ;" % (pad, x, x))
            cout.append('%s%s = lj_readd() * 0.5; printf("%%f\\n", %s);' % (pad, x, x))
        elif w < 0.6:
            out.append("%sprinti ( eof ( ) + argc ( ) ) ; printc ( 32 ) ;" % pad)
            cout.append('%sprintf("%%d ", lj_eof + argc - 1);' % pad)
        elif w < 0.8:
            k = self.r.randint(1, 3)
            out.append("%s%s += argi ( %d ) ;" % (pad, v, k))
            cout.append("%s%s += atoi(argv[%d]);" % (pad, v, k))
        else:
            k = self.r.randint(1, len(PROGRAM_ARGS))
            out.append("%s%s = %s + argd ( %d ) ;" % (pad, x, x, k))
            cout.append("%s%s = %s + strtod(argv[%d], 0);" % (pad, x, x, k))

    def in_function(self, ints, doubles, make):
        """An expression of make() over a function's own variables."""
        saved = self.int_vars, self.dbl_vars
        self.int_vars, self.dbl_vars = ints, doubles
        try:
            return make()
        finally:
            self.int_vars, self.dbl_vars = saved

    def definitions(self):
        """The functions that func_stmt calls, defined at the top level between the main
        program's first statements (in the twin before main): an int function of ints and a
        double with a local and an early return, a double function, a recursive one on a
        bounded argument, a void one that adds to a variable shared with the main program.
        Every body reads only its parameters and its own variables, assigned first."""
        ints, dbls = ["fa", "fb"], ["fx"]
        e1, c1 = self.in_function(ints, dbls, lambda: self.small(lambda: self.int_expr(2), 4))
        e2, c2 = self.in_function(ints + ["fq"], dbls, lambda: self.small(lambda: self.int_expr(2), 3))
        e3, c3 = self.in_function(ints + ["fq"], dbls, lambda: self.small(lambda: self.int_expr(2), 3))
        op = self.r.choice(CMP)
        d1, dc1 = self.in_function(["fa"], dbls, lambda: self.small(lambda: self.dbl_expr(2), 4))
        r1, rc1 = self.in_function(["fa"], dbls, lambda: self.small(lambda: self.int_expr(1), 2))
        lj = ["int fsum = 0 ;",
              # first after the shared variable's declaration: no label between them
              "int fz ( int fa ) { if ( fsum == 0 ) return fa - 1 ; return fa * 2 + %s + ( fsum & 15 ) ; }" % r1,
              "int fi ( int fa , int fb , double fx ) { fq = %s ; if ( fa %s %s ) return fq ; return %s ; }" % (e1, op, e2, e3),
              "double fd ( double fx , int fa ) { return %s ; }" % d1,
              "int fr ( int fa ) { if ( fa <= 0 ) return 1 ; return ( fa ^ fr ( fa - 1 ) ) + 1 ; }",
              "void fv ( int fa ) { if ( fa < 0 ) return ; fsum += fa & 255 ; }",
              # an array parameter, given el0 of SRC_ARRAYS: read whole, one element changed
              "int fs ( int fw [ ] , int fa ) { fq = 0 ; for ( fk = 0 ; fk < 12 ; fk ++ ) fq += fw [ fk ] ^ fa ; "
              "fw [ fa & 7 ] += 1 ; return fq ; }"]
        self.defined = len(lj) - 1
        cc = ["static int fsum = 0;",
              "static int fz(int fa) { if (fsum == 0) return fa - 1; return fa * 2 + %s + (fsum & 15); }" % rc1,
              "static int fi(int fa, int fb, double fx) { int fq = %s; if (fa %s %s) return fq; return %s; }" % (c1, op, c2, c3),
              "static double fd(double fx, int fa) { return %s; }" % dc1,
              "static int fr(int fa) { if (fa <= 0) return 1; return (fa ^ fr(fa - 1)) + 1; }",
              "static void fv(int fa) { if (fa < 0) return; fsum += fa & 255; }",
              "static int fs(int fw[], int fa) { int fq = 0; for (int fk = 0; fk < 12; fk++) fq += fw[fk] ^ fa; "
              "fw[fa & 7] += 1; return fq; }"]
        return lj, cc

    def func_stmt(self, depth, out, cout, ind):
        """calls of the functions of definitions(): as the value assigned, nested as arguments,
        an int for a double parameter, in a condition, a void call as a statement, a call that
        reads the shared variable the main program has just set, and an array argument."""
        pad = "  " * ind
        v = self.r.choice(INT_VARS)
        w = self.r.choice(DBL_VARS)
        e, ec = self.small(lambda: self.int_expr(1), 2)
        f, fc = self.small(lambda: self.int_expr(1), 2)
        d, dc = self.small(lambda: self.dbl_expr(1), 2)
        k = self.r.randrange(7)
        if k == 0:
            out.append("%s%s = fi ( %s , %s , %s ) ;" % (pad, v, e, f, d))
            cout.append("%s%s = fi(%s, %s, %s);" % (pad, v, ec, fc, dc))
        elif k == 1:
            out.append("%s%s = fd ( %s , fz ( %s ) ) ;" % (pad, w, e, f))
            cout.append("%s%s = fd(%s, fz(%s));" % (pad, w, ec, fc))
        elif k == 2:
            out.append("%s%s += fr ( ( %s ) & 7 ) ;" % (pad, v, e))
            cout.append("%s%s += fr((%s) & 7);" % (pad, v, ec))
        elif k == 3:
            out.append("%sfv ( %s ) ; printi ( fsum ) ; printc ( 32 ) ;" % (pad, e))
            cout.append('%sfv(%s); printf("%%d ", fsum);' % (pad, ec))
        elif k == 5:
            out.append("%s%s += fs ( el0 , %s ) ;" % (pad, v, e))
            cout.append("%s%s += fs(el0, %s);" % (pad, v, ec))
        elif k == 4:
            # the main program sets the shared variable, the function reads it
            n = self.r.randint(0, 20)
            out.append("%sfsum = %d ; %s = fz ( %s ) ;" % (pad, n, v, e))
            cout.append("%sfsum = %d; %s = fz(%s);" % (pad, n, v, ec))
        else:
            out.append("%sif ( %s < fi ( fz ( %s ) , %s , %s ) ) %s ++ ; else %s = %s ;" % (pad, v, e, v, w, v, w, d))
            cout.append("%sif (%s < fi(fz(%s), %s, %s)) %s++; else %s = %s;" % (pad, v, ec, v, w, v, w, dc))

    FORMAT_TEXTS = ["", "ab", "a b", "long text", "%"]

    def format_conversion(self):
        """one conversion of printf: its text, linejit's and C's value texts (a "*" first takes
        an int literal), the kind of value it takes ("i", "f", "s")."""
        letter = self.r.choice("diuxXocfFeEgGs")
        kind = "s" if letter == "s" else "f" if letter in "fFeEgG" else "i"
        # flags whose meaning C defines for the letter
        allowed = "-" + ("0" if kind != "s" and letter != "c" else "") + ("+ " if letter in "difFeEgG" else "") + \
            ("#" if letter in "xXofFeEgG" else "")
        flags = "".join(f for f in allowed if self.r.random() < 0.25)
        out, cout = [], []
        width = ""
        if self.r.random() < 0.2:
            width = "*"
            n = str(self.r.randint(-12, 12))
            out.append(n)
            cout.append(n)
        elif self.r.random() < 0.5:
            width = str(self.r.randint(0, 12))
        prec = ""
        if letter != "c" and self.r.random() < 0.4:
            prec = "." + str(self.r.randint(0, 8))
        if kind == "s":
            t = '"%s"' % self.r.choice(self.FORMAT_TEXTS)
            out.append(t)
            cout.append(t)
        elif kind == "f" and self.r.random() < 0.3:
            # an int where a double goes: linejit converts it, C is given the cast
            e, ec = self.small(lambda: self.int_expr(2), 4)
            out.append(e)
            cout.append("(double)(%s)" % ec)
        elif kind == "f":
            v = self.r.choice(DBL_VARS)
            out.append(v)
            cout.append(v)
        else:
            e, ec = self.small(lambda: self.int_expr(2), 4)
            if letter == "c":
                e, ec = "( ( %s ) & 63 ) + 48" % e, "((%s) & 63) + 48" % ec
            out.append(e)
            cout.append(ec)
        return "%" + flags + width + prec + letter, out, cout

    def printf_stmt(self, depth, out, cout, ind):
        """printf with a format: one to four conversions with flags, widths, precisions and
        stars, text and "%%" between them, the commas between values sometimes left out where
        no value starts with "-" or "("."""
        pad = "  " * ind
        fmt, vals, cvals = "", [], []
        for _ in range(self.r.randint(1, 4)):
            conv, v, cv = self.format_conversion()
            fmt += self.r.choice(["", " ", "|", "=", "%%", "\\t"]) + conv
            vals += v
            cvals += cv
        fmt += "\\n"
        # without commas a value after another must not start with "-" or "(": it would go on
        # the other's expression
        simple = all(v[0] not in "-(" for v in vals)
        sep = " , " if not simple or self.r.random() < 0.8 else " "
        out.append('%sprintf ( "%s"%s%s ) ;' % (pad, fmt, sep, sep.join(vals)))
        cout.append('%sprintf("%s", %s);' % (pad, fmt, ", ".join(cvals)))

    # opfunc_stmt's shapes: the op lines of a function (its number %(f)s, its labels %(l1)s and
    # %(l2)s; %(l0)s jumps around it), its C twin (fK) and its arguments: an int in $i01, a
    # double in $f00, the array a0000.
    OPFUNCS = [
        # int sum ( int n ) { return n > 0 ? n + sum ( n - 1 ) : 0 ; }, n at most 15
        ("s20", ["n4func %(f)s s20 1 3", "s4cjmp_s20 l0000 c##s20#00000000$ 5 %(l1)s", "s1ret_s20 c##s20#00000000$",
                 "n1label %(l1)s", "s3sub_s20 l0001 l0000 c##s20#00000001$", "s2arg_s20 0 l0001", "s3call_s20 l0002 %(f)s 1",
                 "s3add_s20 l0002 l0002 l0000", "s1ret_s20 l0002", "n1fend %(f)s"],
         "static int f%(k)d(int n) { return n > 0 ? n + f%(k)d(n - 1) : 0; }", "i"),
        # double lin ( int k , double x ) { return k * x + x ; }
        ("f40", ["n4func %(f)s f40 2 4", "s2cnv_f40_s20 l0002 l0000", "s3mul_f40 l0003 l0002 l0001",
                 "s3add_f40 l0003 l0003 l0001", "s1ret_f40 l0003", "n1fend %(f)s"],
         "static double f%(k)d(int k, double x) { return k * x + x; }", "if"),
        # int once ( int a ) { int t = 0 ; t = t + 1 ; return t * 3 + a ; }: its slot is 0 at each call
        ("s20", ["n4func %(f)s s20 1 2", "s3add_s20 l0001 l0001 c##s20#00000001$", "s3mul_s20 l0001 l0001 c##s20#00000003$",
                 "s3add_s20 l0001 l0001 l0000", "n1label %(l1)s", "s1ret_s20 l0001", "n1fend %(f)s"],
         "static int f%(k)d(int a) { int t = 0; t = t + 1; return t * 3 + a; }", "i"),
        # double half ( double x ) { if ( x > 1.0 ) return half ( x / 2.0 ) ; return x ; } (the
        # fall-off end never reached)
        ("f40", ["n4func %(f)s f40 1 2", "s4cjmp_f40 l0000 c##f40#3FF0000000000000$ 4 %(l1)s",
                 "s3div_f40 l0001 l0000 c##f40#4000000000000000$", "s2arg_f40 0 l0001", "s3call_f40 l0001 %(f)s 1",
                 "s1ret_f40 l0001", "n1label %(l1)s", "s1ret_f40 l0000", "n1fend %(f)s"],
         "static double f%(k)d(double x) { if (x > 1.0) return f%(k)d(x / 2.0); return x; }", "f"),
        # int tot ( int v [ ] , int n ): the sum of v [ 0 .. n - 1 ], each element then one more;
        # the array is a0000 (16 ints), n at most 15
        ("s20", ["n4func %(f)s s20 2 5", "n1label %(l1)s", "s4cjmp_s20 l0003 l0001 3 %(l2)s", "s3ld_s20 l0004 l0000 l0003",
                 "s3add_s20 l0002 l0002 l0004", "s3add_s20 l0004 l0004 c##s20#00000001$", "s3st_s20 l0000 l0003 l0004",
                 "s3add_s20 l0003 l0003 c##s20#00000001$", "n1jmp %(l1)s", "n1label %(l2)s", "s1ret_s20 l0002", "n1fend %(f)s"],
         "static int f%(k)d(int* v, int n) { int s = 0; for (int i = 0; i < n; i++) { s += v[i]; v[i] += 1; } return s; }", "ai"),
    ]

    def opfunc_stmt(self, depth, out, cout, ind):
        """functions through op lines: one defined in place (jumped around) and called, with
        its arguments in register variables or an array, and its result printed; recursion
        included."""
        pad = "  " * ind
        k = len(self.c_funcs)
        kind, lines, twin, args = self.r.choice(self.OPFUNCS)
        names = {"f": "F%04d" % (k + 1 + self.defined), "k": k}
        for j in range(3):
            names["l%d" % j] = "L%09d" % (30000 + 3 * k + j)
        self.c_funcs.append(twin % names)
        if "a" in args and 0 not in self.arrays_declared:
            self.arrays_declared.add(0)
            out.append('%sasm "n3array a0000 s20 16"' % pad)
        out.append('%sasm "n1jmp %s"' % (pad, names["l0"]))
        out += ['%sasm "%s"' % (pad, l % names) for l in lines]
        out.append('%sasm "n1label %s"' % (pad, names["l0"]))
        e, ec = self.small(lambda: self.int_expr(2), 4)
        out.append("%s$i01 = ( %s ) & 15 ;" % (pad, e))
        cout.append("%si01 = (%s) & 15;" % (pad, ec))
        if "f" in args:
            # a bounded double, so that the recursion of half ends as C's does
            out.append("%s$f00 = double ( $i01 ) * 1.25 ;" % pad)
            cout.append("%sf00 = (double)i01 * 1.25;" % pad)
        kinds = {"i": ("s2arg_s20", "i001"), "f": ("s2arg_f40", "f000"), "a": ("n2arg", "a0000")}
        pushed = [kinds[a] for a in args]
        for j in reversed(range(len(pushed))):
            out.append('%sasm "%s %d %s"' % (pad, pushed[j][0], j, pushed[j][1]))
        cargs = ", ".join({"i": "i01", "f": "f00", "a": "arr0"}[a] for a in args)
        if kind == "s20":
            v = self.r.choice(INT_VARS)
            out.append('%sasm "s3call_s20 i002 %s %d" printi ( $i02 ) ; printc ( 32 ) ; %s += $i02 ;' % (pad, names["f"], len(args), v))
            cout.append('%si02 = f%d(%s); printf("%%d ", i02); %s += i02;' % (pad, k, cargs, v))
        else:
            out.append('%sasm "s3call_f40 f001 %s %d" printf ( $f01 ) ; printc ( 10 ) ;' % (pad, names["f"], len(args)))
            cout.append('%sf01 = f%d(%s); printf("%%f\\n", f01);' % (pad, k, cargs))
        return True

    def cflow_stmt(self, depth, out, cout, ind):
        makers = [self.for_stmt, self.switch_stmt, self.logic_stmt, self.convert_stmt, self.array_stmt, self.decl_stmt,
                  self.arraysrc_stmt, self.io_stmt, self.func_stmt, self.opfunc_stmt, self.printf_stmt]
        return self.r.choice(makers)(depth, out, cout, ind)

    def stmt(self, depth, out, cout, ind):
        if self.cflow and self.r.random() < 0.3 and self.cflow_stmt(depth, out, cout, ind):
            return
        k = self.r.random()
        pad = "  " * ind
        if k < 0.3:
            v = self.r.choice(INT_VARS)
            op = self.r.choice(["=", "=", "+=", "-=", "^=", "|=", "&="])
            e, ec = self.small(lambda: self.int_expr(self.depth), self.temp_limit)
            out.append("%s%s %s %s ;" % (pad, v, op, e))
            cout.append("%s%s %s %s;" % (pad, v, op, ec))
        elif k < 0.45:
            v = self.r.choice(DBL_VARS)
            op = self.r.choice(["=", "=", "+=", "-="])
            e, ec = self.small(lambda: self.dbl_expr(self.depth), self.temp_limit)
            out.append("%s%s %s %s ;" % (pad, v, op, e))
            cout.append("%s%s %s %s;" % (pad, v, op, ec))
        elif k < 0.52:
            v = self.r.choice(INT_VARS)
            op = self.r.choice(["++", "--"])
            out.append("%s%s %s ;" % (pad, v, op))
            cout.append("%s%s%s;" % (pad, v, op))
        elif k < 0.62:
            e, ec = self.small(lambda: self.int_expr(3), 6)
            out.append("%sprinti ( %s ) ; printc ( 32 ) ;" % (pad, e))
            cout.append('%sprintf("%%d ", %s);' % (pad, ec))
        elif k < 0.68:
            e, ec = self.small(lambda: self.dbl_expr(2), 6)
            out.append("%sprintf ( %s ) ; printc ( 10 ) ;" % (pad, e))
            cout.append('%sprintf("%%f\\n", %s);' % (pad, ec))
        elif k < 0.8 and depth > 0:
            c, cc = self.cond()
            neg = self.r.random() < 0.2
            out.append("%sif %s( %s ) {" % (pad, "! " if neg else "", c))
            cout.append("%sif (%s(%s)) {" % (pad, "!" if neg else "", cc))
            for _ in range(self.r.randint(1, 3)):
                self.stmt(depth - 1, out, cout, ind + 1)
            while self.extended and self.r.random() < 0.4:
                if self.r.random() < 0.5:
                    c, cc = self.cond()
                    out.append("%s} else if ( %s ) {" % (pad, c))
                    cout.append("%s} else if (%s) {" % (pad, cc))
                    self.stmt(depth - 1, out, cout, ind + 1)
                    continue
                out.append(pad + "} else {")
                cout.append(pad + "} else {")
                for _ in range(self.r.randint(1, 2)):
                    self.stmt(depth - 1, out, cout, ind + 1)
                break
            out.append(pad + "}")
            cout.append(pad + "}")
        elif k < 0.88 and depth > 0 and self.loop_depth < 2 and self.counters < self.max_loops:
            self.loop(depth, out, cout, ind)
        elif self.extended and k < 0.9 and self.r.random() < 0.3:
            f = self.r.choice(["sin", "cos"])
            e, ec = self.small(lambda: self.dbl_expr(2), 4)
            out.append("%sprintf ( %s ( %s / ( %s * %s + 1.0 ) ) ) ; printc ( 10 ) ;" % (pad, f, e, e, e))
            cout.append('%sprintf("%%f\\n", lj_%s(%s / (%s * %s + 1.0)));' % (pad, f, ec, ec, ec))
        elif k < 0.92 and self.loop_depth > 0:
            c, cc = self.cond()
            out.append("%sif ( %s ) { break ; }" % (pad, c))
            cout.append("%sif (%s) break;" % (pad, cc))
        else:
            v = self.r.choice(INT_VARS)
            e, ec = self.small(lambda: self.int_expr(2), 6)
            out.append("%s%s = %s ;" % (pad, v, e))
            cout.append("%s%s = %s;" % (pad, v, ec))

    def loop(self, depth, out, cout, ind):
        pad = "  " * ind
        n = "n%d" % self.counters
        self.counters += 1
        trips = self.r.randint(0, 6)
        self.loop_depth += 1
        body, cbody = [], []
        for _ in range(self.r.randint(1, 4)):
            self.stmt(depth - 1, body, cbody, ind + 1)
        self.loop_depth -= 1
        if self.r.random() < 0.5:
            out.append("%s%s = 0 ;" % (pad, n))
            out.append("%swhile ( %s < %d ) {" % (pad, n, trips))
            out.extend(body)
            out.append("%s  %s ++ ;" % (pad, n))
            out.append(pad + "}")
            cout.append("%s%s = 0;" % (pad, n))
            cout.append("%swhile (%s < %d) {" % (pad, n, trips))
            cout.extend(cbody)
            cout.append("%s  %s++;" % (pad, n))
            cout.append(pad + "}")
        else:
            out.append("%s%s = 0 ;" % (pad, n))
            out.append(pad + "do {")
            out.extend(body)
            out.append("%s  %s ++ ;" % (pad, n))
            out.append("%s} while ( %s < %d ) ;" % (pad, n, trips))
            cout.append("%s%s = 0;" % (pad, n))
            cout.append(pad + "do {")
            cout.extend(cbody)
            cout.append("%s  %s++;" % (pad, n))
            cout.append("%s} while (%s < %d);" % (pad, n, trips))

    def program(self):
        out, cout = [], []
        # Variables take their cells in order of first appearance, shared with the temporaries
        # before them: assigning every variable first kept all of them within the 100 cells
        # that the data area had before it grew.
        for i in range(MAX_LOOPS):
            out.append("n%d = 0 ;" % i)
            cout.append("n%d = 0;" % i)
        for v in INT_VARS:
            n = self.r.randint(-1000, 1000)
            out.append("%s = %s ;" % (v, n if n >= 0 else "- %d" % -n))
            cout.append("%s = %d;" % (v, n))
        for v in DBL_VARS:
            n = self.r.choice(["0.5", "1.25", "2.0", "3.5", "0.1"])
            out.append("%s = %s ;" % (v, n))
            cout.append("%s = %s;" % (v, n))
        functions = []
        if self.cflow:
            for k, (t, d, init) in enumerate(self.SRC_ARRAYS):
                sizes = " ".join("[ %d ]" % n for n in d)
                out.append("%s el%d %s%s ;" % (t, k, sizes, " = { %s }" % init if init else ""))
            lj, functions = self.definitions()
            out.extend(lj)
        if not self.size:
            for _ in range(self.r.randint(4, 14)):
                self.stmt(3, out, cout, 0)
        else:
            trailer = 40 * (len(INT_VARS) + len(DBL_VARS))
            grown = sum(len(l) + 1 for l in out)
            while grown + trailer < self.size:
                start = len(out)
                # Doubles grow without bound over many statements, and a NaN compares unlike
                # C's in the language: they start again from small values now and then.
                if self.r.random() < 0.3:
                    for v in DBL_VARS:
                        n = self.r.choice(["0.5", "1.25", "2.0"])
                        out.append("%s = %s ;" % (v, n))
                        cout.append("%s = %s;" % (v, n))
                self.stmt(3, out, cout, 0)
                grown += sum(len(l) + 1 for l in out[start:])
        for v in INT_VARS:
            out.append("printi ( %s ) ; printc ( 32 ) ;" % v)
            cout.append('printf("%%d ", %s);' % v)
        for v in DBL_VARS:
            out.append("printf ( %s ) ; printc ( 10 ) ;" % v)
            cout.append('printf("%%f\\n", %s);' % v)
        decls = ["#include <math.h>", "#include <stdio.h>", "#include <stdlib.h>", "static int divisor(int v) { return (v & 7) + 1; }",
                 # gcc folds math calls on constants exactly, even at -O0; the program calls
                 # the library at run time: so does the twin, through these
                 "static double lj_sqrt(double a) { return sqrt(a); }",
                 "static double lj_fabs(double a) { return fabs(a); }",
                 "static double lj_floor(double a) { return floor(a); }",
                 "static double lj_atan2(double a, double b) { return atan2(a, b); }",
                 "static double lj_exp(double a) { return exp(a); }",
                 "static double lj_log(double a) { return log(a); }",
                 "static double lj_pow(double a, double b) { return pow(a, b); }",
                 "static double lj_sin(double a) { return sin(a); }",
                 "static double lj_cos(double a) { return cos(a); }",
                 "static int lj_abs(int a) { return abs(a); }",
                 "int main(void) {",
                 "  int %s;" % ", ".join(INT_VARS + ["n%d" % i for i in range(max(MAX_LOOPS, self.counters))]),
                 "  double %s;" % ", ".join(DBL_VARS + self.conv_doubles)]
        if self.cflow:
            # array_stmt's arrays, flat, and the register variables it works in
            arrays = ["static %s arr%d[%d];" % ("int" if t == "s20" else "double", k, math.prod(d))
                      for k, (t, d) in enumerate(self.ARRAYS)]
            arrays += ["static %s el%d%s%s;" % (t, k, "".join("[%d]" % n for n in d), " = {%s}" % init.replace(" ", "") if init else "")
                       for k, (t, d, init) in enumerate(self.SRC_ARRAYS)]
            # io_stmt's reads: 0 at the end of the input, which sets lj_eof
            arrays += ["static int lj_eof;",
                       "static int lj_readi(void) { int v; if (scanf(\"%d\", &v) == 1) return v; lj_eof = 1; return 0; }",
                       "static double lj_readd(void) { double v; if (scanf(\"%lf\", &v) == 1) return v; lj_eof = 1; return 0; }"]
            at = decls.index("int main(void) {")
            decls[at:at] = arrays + functions + self.c_funcs
            decls[decls.index("int main(void) {")] = "int main(int argc, char** argv) {"
            decls += ["  int i00, i01, i02, i03;", "  double f00, f01;"]
        c = "\n".join(decls + ["  " + l for l in cout] + ["  return 0;", "}"]) + "\n"
        return "\n".join(out) + "\n", c


# How a C twin is built: IEEE double arithmetic and wrapping ints, as the header says.
GCC_TWIN = ["gcc", "-m32", "-O0", "-msse2", "-mfpmath=sse", "-fwrapv", "-frounding-math", "-w"]


def run(cmd, timeout=20, feed=""):
    p = subprocess.run(cmd, input=feed.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return p.returncode, p.stdout.decode("latin-1")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linejit", required=True)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--size", type=int, default=0, help="bytes of source of each program")
    ap.add_argument("--keep", help="folder for programs that disagree")
    ap.add_argument("--opt", action="store_true", help="run linejit -O, the optimizing tier")
    ap.add_argument("--cflow", action="store_true", help="use for, switch, &&, ?: and the conversions too")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="linejit-diff-")
    atexit.register(shutil.rmtree, work, True)  # each run's work folder goes with it
    failed = 0
    for i in range(args.count):
        seed = args.seed * 1000003 + i
        src, c = Gen(random.Random(seed), args.size, extended=True, cflow=args.cflow).program()
        sp, cp, ep = (os.path.join(work, "p.%s" % s) for s in ("src", "c", "exe"))
        open(sp, "w").write(src)
        open(cp, "w").write(c)
        rc, _ = run(GCC_TWIN + ["-o", ep, cp, "-lm"])
        if rc != 0:
            print("seed %d: the C twin does not build" % seed)
            failed += 1
            continue
        feed = PROGRAM_INPUT if args.cflow else ""
        words = PROGRAM_ARGS if args.cflow else []
        rc, want = run([ep] + words, feed=feed)
        if rc != 0:
            print("seed %d: the C twin ends with status %d" % (seed, rc))
            failed += 1
            continue
        # "--": the words are the program's whether or not it reads them
        rc, got = run([args.linejit] + (["-O"] if args.opt else []) + [sp] + (["--"] + words if words else []), feed=feed)
        cut = got.rfind("time: jitc=")
        body = got[:cut] if cut >= 0 else got
        if rc != 0 or cut < 0 or body != want:
            failed += 1
            print("seed %d: linejit disagrees with gcc (exit %d)" % (seed, rc))
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                for ext, text in (("src", src), ("c", c), ("want", want), ("got", got)):
                    open(os.path.join(args.keep, "diff%d.%s" % (seed, ext)), "w").write(text)
    print("differential: %d passed, %d failed" % (args.count - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
