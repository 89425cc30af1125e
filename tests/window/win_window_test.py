#!/usr/bin/env python3
"""Window test of the Windows build: linejit.exe draws under Wine into a private Xvfb, and the
window Wine shows is read back pixel by pixel over X (x11_grab.c, built here by the host gcc).

Checks: the client area is exactly the program's size and shows its bitmap; the process stays
with its window; closing the window ends the window and then the process (as on Linux); closing
it while the program runs ends the run at once, output kept (an endless and a finite animation);
the Mandelbrot example shows the set as its twin here computes it; a bad size gets no window and
no notice (only its warning); without a display the run prints the notice and exits 0.

Wine's session (one wineserver per prefix) keeps the display it started with, so the runs
without a display and those on the private Xvfb each get a Wine prefix of their own
(PREFIX-nodisplay, PREFIX-xvfb, through LINEJIT_WINEPREFIX), and the Xvfb one's session is ended
before the server goes.

Usage: win_window_test.py --linejit COMMAND --source-dir DIR --prefix PREFIX. Exits 77
(skipped) without Xvfb.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

START_WAIT = 60.0   # the first window of a fresh Wine prefix also starts Wine's desktop process
EVENT_WAIT = 15.0

# Draws x * 6, y * 8, x ^ y into a 40 x 30 window and tries two pixels outside it.
PATTERN = """openWin ( 40 , 30 )
y = 0
while ( y < 30 ) {
  x = 0
  while ( x < 40 ) {
    colour = rgb ( x * 6 , y * 8 , x ^ y )
    setPix ( x , y , colour )
    x ++
  }
  y ++
}
setPix ( -1 , 0 , 255 )
setPix ( 40 , 29 , 255 )
"""
PATTERN_W, PATTERN_H = 40, 30

# Endless: each frame repaints and prints its number.
ENDLESS = """openWin ( 16 , 16 )
n = 0
while ( 1 ) {
  setPix ( n % 16 , 0 , 255 )
  leapFlushAll ( 0 )
  printi ( n )
  printc ( 10 )
  n ++
}
"""
# Finite: 400 frames of 50 ms, each printed; the run would take 20 s to the end.
FINITE = """openWin ( 16 , 16 )
f = 0
while ( f < 400 ) {
  setPix ( f % 16 , 1 , 255 )
  leapFlushAll ( 0 )
  printi ( f )
  printc ( 10 )
  wait ( 50 )
  f ++
}
"""


def counts_from_zero(text):
    """True when text is "0\\n1\\n2\\n..." up to its end, the last number possibly cut short."""
    lines = text.split("\n")
    return all(line == str(n) for n, line in enumerate(lines[:-1])) and str(len(lines) - 1).startswith(lines[-1])


def mandel_twin(width, height):
    """The pixels of examples/mandel_window.src, computed in IEEE doubles as its code does."""
    px = []
    for y in range(height):
        ci = y * 0.01 - 1.2
        for x in range(width):
            cr, zr, zi, n = x * 0.01 - 2.2, 0.0, 0.0, 0
            while True:
                zr, zi = zr * zr - zi * zi + cr, 2.0 * zr * zi + ci
                n += 1
                if zr * zr + zi * zi > 4.0 or n >= 100:
                    break
            px.append((n * 12 & 255) << 16 | (n * 5 & 255) << 8 | ((n * 2 + 60) & 255) if n < 100 else 0)
    return px


failures = []
checked = [0]


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    checked[0] += 1
    if not ok:
        failures.append(what)
    return ok


def wait_for(cond, seconds):
    end = time.monotonic() + seconds
    while True:
        value = cond()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.1)


def start_xvfb():
    if not shutil.which("Xvfb"):
        return None, None
    r, w = os.pipe()
    # -terminate would end the server between two test programs: it is ended below instead.
    p = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                         pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    with os.fdopen(r, "rb") as f:
        while not number.endswith(b"\n"):
            c = f.read(1)
            if not c:
                break
            number += c
    if not number.strip():
        p.kill()
        return None, None
    return p, ":" + number.decode().strip()


def grab(tool, env):
    """(width, height, pixels) of the window titled "window", or None."""
    r = subprocess.run([tool, "window"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    if r.returncode != 0:
        return None
    lines = r.stdout.decode().split("\n")
    w, h = map(int, lines[0].split())
    return w, h, [int(v, 16) for line in lines[1:h + 1] for v in line.split()]


def end_session(env):
    """Ends the Wine session of env's prefix, if one runs."""
    if os.path.isdir(env["LINEJIT_WINEPREFIX"]):
        subprocess.run(["wineserver", "-k"], env=dict(env, WINEPREFIX=env["LINEJIT_WINEPREFIX"]),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def run_program(linejit, src, env, log):
    out, err = open(log + ".out", "wb"), open(log + ".err", "wb")
    return subprocess.Popen(linejit + [src], env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)


def read(path):
    with open(path, "rb") as f:
        return f.read().decode(errors="replace")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linejit", required=True, help="command that runs linejit.exe")
    ap.add_argument("--source-dir", required=True)
    ap.add_argument("--prefix", required=True, help="start of the names of the Wine prefixes")
    args = ap.parse_args()
    linejit = args.linejit.split()
    work = tempfile.mkdtemp(prefix="linejit-winwin-")
    tool = os.path.join(work, "x11_grab")
    cc = subprocess.run(["gcc", "-m32", "-O1", "-o", tool, os.path.join(args.source_dir, "tests/window/x11_grab.c"),
                         "-lX11"], stderr=subprocess.PIPE)
    if cc.returncode != 0:
        print(cc.stderr.decode())
        return 1
    src = os.path.join(work, "pattern.src")
    with open(src, "w") as f:
        f.write(PATTERN)

    # Without a display: the notice on standard error, exit 0, the report on standard output.
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["LINEJIT_WINEPREFIX"] = args.prefix + "-nodisplay"
    p = run_program(linejit, src, env, os.path.join(work, "nodisplay"))
    try:
        status = p.wait(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        status = None
    if not check(status == 0, "no display: exit status 0 (got %s)" % status):
        print("  " + read(os.path.join(work, "nodisplay.out")) + read(os.path.join(work, "nodisplay.err")))
    check(read(os.path.join(work, "nodisplay.err")) == "window: cannot open display\n", "no display: the notice")
    check("size: " in read(os.path.join(work, "nodisplay.out")), "no display: the run's report")

    server, display = start_xvfb()
    if not server:
        print("Xvfb is not available: the window read-back is skipped")
        return 1 if failures else 77
    env["DISPLAY"] = display
    env["LINEJIT_WINEPREFIX"] = args.prefix + "-xvfb"
    end_session(env)  # one left by a run that was stopped
    p = None
    try:
        # A size that is not positive: no window, no notice (only the located warning), exit 0.
        bad = os.path.join(work, "bad.src")
        with open(bad, "w") as f:
            f.write("openWin ( 0 , 10 ) setPix ( 0 , 0 , 255 ) printi ( 7 )\n")
        q = run_program(linejit, bad, env, os.path.join(work, "bad"))
        check(q.wait(timeout=60) == 0, "bad size: exit status 0")
        err = read(os.path.join(work, "bad.err"))
        check("window: cannot open display" not in err and "warning: `openWin ( 0 , 10 )` opens no window" in err,
              "bad size: no notice, the warning")
        check(read(os.path.join(work, "bad.out")).startswith("7time: jitc="), "bad size: the program runs")

        log = os.path.join(work, "pattern")
        p = run_program(linejit, src, env, log)
        want = [(x * 6) << 16 | (y * 8) << 8 | (x ^ y) for y in range(PATTERN_H) for x in range(PATTERN_W)]
        shown = wait_for(lambda: (lambda g: g if g and g[2] == want else None)(grab(tool, env)), START_WAIT)
        last = grab(tool, env)
        if not check(shown is not None, "the window shows the bitmap pixel by pixel"):
            if last:
                w, h, px = last
                print("  window %dx%d; first pixels %s" % (w, h, " ".join("%06x" % v for v in px[:8])))
            print("  " + read(log + ".out") + read(log + ".err"))
        check(last is not None and last[:2] == (PATTERN_W, PATTERN_H),
              "the client area is exactly %dx%d (got %s)" % (PATTERN_W, PATTERN_H, last[:2] if last else None))
        check(wait_for(lambda: "size: " in read(log + ".out"), EVENT_WAIT), "the run's report")
        check(p.poll() is None, "the process stays with its window")

        subprocess.run([tool, "-close", "window"], env=env, timeout=20)
        check(wait_for(lambda: grab(tool, env) is None, EVENT_WAIT), "closing ends the window")
        check(wait_for(lambda: p.poll() is not None, EVENT_WAIT) and p.returncode == 0,
              "the process ends with status 0 once its window is closed, as on Linux")
        check(read(log + ".err") == "", "nothing on standard error")
        if p.poll() is None:
            p.kill()
        p.wait()

        # A window closed while its program runs ends the run at once, with status 0 and what the
        # program printed so far: an endless animation stops, a finite one draws no more frames.
        for name, text in (("endless", ENDLESS), ("finite", FINITE)):
            prog, log = os.path.join(work, name + ".src"), os.path.join(work, name)
            with open(prog, "w") as f:
                f.write(text)
            p = run_program(linejit, prog, env, log)
            check(wait_for(lambda: grab(tool, env) is not None and "1\n" in read(log + ".out"), START_WAIT),
                  name + ": the window and the first lines")
            subprocess.run([tool, "-close", "window"], env=env, timeout=20)
            check(wait_for(lambda: p.poll() is not None, EVENT_WAIT) and p.returncode == 0,
                  name + ": closing the window ends the run with status 0 (got %s)" % p.poll())
            out = read(log + ".out")
            check(counts_from_zero(out) and "time: " not in out and (text is ENDLESS or "399\n" not in out),
                  name + ": the lines printed so far, no more: %r" % out[-40:])
            if p.poll() is None:
                p.kill()
            p.wait()

        # The Mandelbrot example: doubles under Wine, a larger window, the repaint at the end.
        log = os.path.join(work, "mandel")
        p = run_program(linejit, os.path.join(args.source_dir, "examples/mandel_window.src"), env, log)
        want = mandel_twin(320, 240)
        shown = wait_for(lambda: (lambda g: g if g and g[:2] == (320, 240) and g[2] == want else None)(grab(tool, env)),
                         START_WAIT)
        if not check(shown is not None, "the Mandelbrot example shows the set pixel by pixel"):
            print("  " + read(log + ".out") + read(log + ".err"))
    finally:
        if p and p.poll() is None:
            p.kill()
            p.wait()
        end_session(env)
        server.kill()
        server.wait()
    print("window checks: %d of %d held" % (checked[0] - len(failures), checked[0]))
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
