#!/usr/bin/env python3
"""Programs at the scale of the source limit, each with its C twin: both must print the same.

Each kind is a shape that ordinary programs take and that a fixed capacity could cut off long
before 65,535 bytes of source: many variables first assigned late (inside loops, behind many
temporaries), hundreds of loops and if blocks, statements with more than 16 intermediate
results (a polynomial of 30 terms, one right behind a conditional jump), long straight-line
programs, and the compile-speed programs of bench/gen_program.py at 32 and 64 KiB.
Usage: scaletest.py --linejit PATH [--keep DIR]
"""
import argparse
import os
import random
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import gen_program  # noqa: E402
from difftest import GCC_TWIN, run  # noqa: E402

C_HEAD = "#include <stdio.h>\nint main(void) {\n"
C_TAIL = "  return 0;\n}\n"


def c_program(decls, lines):
    return C_HEAD + "".join("  %s\n" % d for d in decls) + "".join("  %s\n" % l for l in lines) + C_TAIL


def plasma():
    """A 160 x 120 pattern, two frames, from 14 variables each first assigned inside the loops
    behind the temporaries of the statements before it."""
    body = ["u = ( px * 3 + py * 5 ) ^ ( px - py * 2 ) + ( ( px & 7 ) * ( py & 7 ) - ( px | py ) ) ;",
            "v = ( px * py + 7 ) - ( ( px + py ) >> 1 ) + ( ( px ^ 5 ) * ( py ^ 3 ) + ( px & py ) ) ;",
            "t0 = ( ( u ^ v ) & 255 ) + ( ( u | v ) & 15 ) ;",
            "t1 = ( ( u + v ) % 97 ) * ( ( u - v ) % 13 ) + ( ( u & 15 ) * ( v & 15 ) - ( u | 1 ) ) ;",
            "t2 = ( ( t0 * t1 ) >> 3 ) ^ ( ( t0 + t1 ) << 2 ) ;",
            "t3 = ( ( t2 | px ) - py ) + ( ( t2 & py ) * 3 ) ;",
            "r = ( ( t0 + t3 ) & 255 ) ^ ( frame * 40 ) ;",
            "gr = ( ( t1 * 2 + t2 ) & 255 ) | ( ( t3 >> 4 ) & 7 ) ;",
            "bl = ( ( r ^ gr ) & 255 ) + ( ( r & gr ) >> 5 ) ;",
            "col = ( r << 16 ) | ( gr << 8 ) | ( bl & 255 ) ;",
            "sum = sum + ( col % 1000 ) + ( ( u ^ t2 ) & 7 ) - ( ( v & t3 ) & 3 ) ;",
            "k = k + 1 + ( ( px * py ) & 1 ) - ( ( px * py ) & 1 ) ;"]
    names = ["px", "py", "u", "v", "t0", "t1", "t2", "t3", "r", "gr", "bl", "col", "sum", "k"]
    head = ["sum = 0 ; k = 0 ; frame = 0 ;", "while ( frame < 2 ) {", "  py = 0 ;", "  while ( py < 120 ) {",
            "    px = 0 ;", "    while ( px < 160 ) {"]
    tail = ["      px = px + 1 ;", "    }", "    py = py + 1 ;", "  }"]
    src = head + ["      " + l for l in body] + tail
    src += ["  printi ( sum ) ; printc ( 32 ) ; printi ( k ) ; printc ( 10 ) ;",
            "  frame = frame + 1 ;", "}"]
    c = [l.replace(" ;", ";") for l in head + ["      " + l for l in body] + tail]
    c += ['  printf("%d %d\\n", sum, k);', "  frame = frame + 1;", "}"]
    return "\n".join(src) + "\n", c_program(["int frame, %s;" % ", ".join(names),
                                                ], c)


def three_ops(n):
    """n statements of three operations on one variable, then y = x and y printed."""
    src, c = ["x = 1 ;"], []
    for i in range(n):
        src.append("x = ( x * 3 + %d ) ^ ( x >> 2 ) ;" % i)
    src.append("y = x ; printi ( y ) ;")
    c = [l.replace(" ;", ";") for l in src[:-1]] + ['y = x; printf("%d", y);']
    return "\n".join(src) + "\n", c_program(["int x, y;"], c)


def late_variables(n):
    """n variables, each first assigned inside a loop behind temporaries of its own."""
    src, c = ["i = 0 ;", "while ( i < 3 ) {"], ["i = 0;", "while (i < 3) {"]
    for k in range(n):
        prev = "v%d" % (k - 1) if k else "i"
        src.append("  v%d = ( %s * 7 + i ) ^ ( %d + i * 3 ) ;" % (k, prev, k))
        c.append("  v%d = (%s * 7 + i) ^ (%d + i * 3);" % (k, prev, k))
    src += ["  i ++ ;", "}"]
    c += ["  i++;", "}"]
    for k in range(0, n, 7):
        src.append("printi ( v%d ) ; printc ( 32 ) ;" % k)
        c.append('printf("%%d ", v%d);' % k)
    decl = ["int i;"] + ["int v%d;" % k for k in range(n)]
    return "\n".join(src) + "\n", c_program(decl, c)


def loops_and_ifs(loops, ifs):
    """loops while loops (with a break, a do loop and an if block inside) and ifs if blocks."""
    src, c = ["a = 0 ; b = 1 ; s = 0 ;"], ["a = 0; b = 1; s = 0;"]
    for i in range(loops):
        src.append("b = 0 ; while ( b < %d ) { s = s + b ; if ( s > %d ) { break ; } "
                   "do { a = a + 1 ; } while ( a < %d ) ; b ++ ; }" % (i % 5 + 1, 7 * i, i))
        c.append("b = 0; while (b < %d) { s = s + b; if (s > %d) { break; } "
                 "do { a = a + 1; } while (a < %d); b++; }" % (i % 5 + 1, 7 * i, i))
    for i in range(ifs):
        src.append("if ( a > %d ) { s = s ^ %d ; } if ( s < %d ) { a = a + 2 ; }" % (i, i, 3 * i))
        c.append("if (a > %d) { s = s ^ %d; } if (s < %d) { a = a + 2; }" % (i, i, 3 * i))
    src.append("printi ( a ) ; printc ( 32 ) ; printi ( s ) ;")
    c.append('printf("%d %d", a, s);')
    return "\n".join(src) + "\n", c_program(["int a, b, s;"], c)


def polynomials(terms):
    """One line each: an int and a double polynomial of terms terms, and a 20-temporary
    statement right behind a conditional jump whose temporaries run on into it."""
    ints = " + ".join("a * %d" % k for k in range(1, terms + 1))
    dbls = " + ".join("x * %d.5" % k for k in range(1, terms + 1))
    deep = " + ".join("( a * %d - b )" % k for k in range(1, 11))
    src = ["a = 3 ; b = 5 ; x = 0.25 ;",
           "b = %s ; printi ( b ) ; printc ( 32 ) ;" % ints,
           "y = %s ; printf ( y ) ; printc ( 32 ) ;" % dbls,
           "if ( a * 2 + b * 3 < b * 4 + a ) goto over",
           "c = %s ; printi ( c ) ;" % deep,
           "over ::",
           "printi ( a ) ;"]
    c = ["a = 3; b = 5; x = 0.25;",
         'b = %s; printf("%%d ", b);' % ints,
         'y = %s; printf("%%f ", y);' % dbls,
         "if (a * 2 + b * 3 < b * 4 + a) goto over;",
         'c = %s; printf("%%d", c);' % deep,
         "over:",
         'printf("%d", a);']
    return "\n".join(src) + "\n", c_program(["int a, b, c;", "double x, y;"], c)


def straight_line(size, seed):
    """About size bytes of straight-line int and double statements over 40 variables."""
    r = random.Random(seed)
    ints = ["v%d" % i for i in range(30)]
    dbls = ["d%d" % i for i in range(10)]
    src = ["%s = %d ;" % (v, i + 1) for i, v in enumerate(ints)]
    src += ["%s = 0.5 ;" % d for d in dbls]
    c = [l.replace(" ;", ";") for l in src]
    grown = sum(len(l) + 1 for l in src)
    while grown < size - 2000:
        k = r.random()
        a, b, d = r.sample(ints, 3)
        if k < 0.45:
            s = "%s = %s + %s * %d ;" % (a, b, d, r.randint(1, 9))
            cs = s.replace(" ;", ";")
        elif k < 0.7:
            s = "%s = ( %s ^ %s ) & 65535 ;" % (a, b, d)
            cs = s.replace(" ;", ";")
        elif k < 0.9:
            x, y = r.sample(dbls, 2)
            s = "%s = %s * 0.5 + double ( %s & 255 ) * 0.25 ;" % (x, y, a)
            cs = "%s = %s * 0.5 + (double)(%s & 255) * 0.25;" % (x, y, a)
        else:
            s = "printi ( %s ) ; printc ( 32 ) ;" % a
            cs = 'printf("%%d ", %s);' % a
        src.append(s)
        c.append(cs)
        grown += len(s) + 1
    for d in dbls:
        src.append("printf ( %s ) ; printc ( 10 ) ;" % d)
        c.append('printf("%%f\\n", %s);' % d)
    decl = ["int %s;" % ", ".join(ints), "double %s;" % ", ".join(dbls)]
    return "\n".join(src) + "\n", c_program(decl, c)


def generated(size, seed):
    return gen_program.Gen(random.Random(seed), size).program()


CASES = [
    ("plasma", plasma),
    ("three_ops_70", lambda: three_ops(70)),
    ("three_ops_1000", lambda: three_ops(1000)),
    ("late_variables_300", lambda: late_variables(300)),
    ("loops_300_ifs_400", lambda: loops_and_ifs(300, 400)),
    ("polynomial_30", lambda: polynomials(30)),
    ("straight_12k", lambda: straight_line(12000, 1)),
    ("straight_60k", lambda: straight_line(60000, 2)),
    ("generated_32k", lambda: generated(32768, 3)),
    ("generated_64k", lambda: generated(65000, 4)),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linejit", required=True)
    ap.add_argument("--keep", help="folder for programs that disagree")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="linejit-scale-")
    failed = 0
    for name, make in CASES:
        src, c = make()
        assert len(src) <= 65535, name
        sp, cp, ep = (os.path.join(work, "%s.%s" % (name, s)) for s in ("src", "c", "exe"))
        open(sp, "w").write(src)
        open(cp, "w").write(c)
        rc, _ = run(GCC_TWIN + ["-o", ep, cp], timeout=60)
        if rc != 0:
            print("%s: the C twin does not build" % name)
            failed += 1
            continue
        _, want = run([ep], timeout=60)
        rc, got = run([args.linejit, sp], timeout=60)
        cut = got.rfind("time: jitc=")
        body = got[:cut] if cut >= 0 else got
        if rc != 0 or cut < 0 or body != want:
            failed += 1
            print("%s (%d bytes): linejit disagrees with gcc (exit %d): %s" % (name, len(src), rc, got[:120]))
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                for ext, text in (("src", src), ("c", c), ("want", want), ("got", got)):
                    open(os.path.join(args.keep, "%s.%s" % (name, ext)), "w").write(text)
        else:
            print("%s (%d bytes): same output" % (name, len(src)))
    print("scale: %d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
