#!/usr/bin/env python3
"""Window and start-up figures: frames/s of full repaints and the empty program's wall time.

    cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DLINEJIT_TESTS=OFF
    cmake --build build-rel --target linejit window_bench
    python3 bench/window.py --build build-rel [--before OTHER_BUILD] [--runs 5] [--out bench/window.md]

Starts two Xvfb servers (1280x1024, depth 24), one with MIT-SHM and one without
(`-extension MIT-SHM`), and runs window_bench once per size, server and round; reported is the
median of the rounds; beside it the plain C client x11_client.c (built with gcc -m32) on the
same servers. Start-up: hyperfine (when installed) on an empty program, a console
program and a program that opens a window with no display (the only one that loads libX11),
for this build and for --before, a build of another tree (for example the last one that linked
libX11); `tcc -c` of an empty C file beside them when tcc is installed.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = ["640x480", "1024x768"]


def start_xvfb(options):
    """Starts Xvfb with the options; returns (process, display) or (None, None)."""
    read, write = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-s", "0"] + options,
        pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.time() + 15
    while time.time() < deadline:
        c = os.read(read, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(read)
    if not number:
        proc.kill()
        return None, None
    return proc, ":" + number.decode()


def frames(bench, display, size, seconds):
    """(path, frames/s, memcpy frames/s) of one window_bench run, or None."""
    env = dict(os.environ, DISPLAY=display)
    out = subprocess.run([bench, "--seconds", str(seconds), size], env=env, capture_output=True,
                         text=True, timeout=120)
    if out.returncode != 0:
        return None
    words = out.stdout.split()  # 640x480 shm 8000.0 frames/s, memcpy 26000.0 frames/s
    return words[1], float(words[2]), float(words[5])


def client_frames(client, display, size, how, seconds):
    """frames/s of one x11_client run, or None."""
    env = dict(os.environ, DISPLAY=display)
    out = subprocess.run([client] + size.split("x") + [how, str(seconds)], env=env, capture_output=True,
                         text=True, timeout=120)
    return float(out.stdout.split()[2]) if out.returncode == 0 else None


def build_client(work):
    """Builds x11_client.c (gcc -m32); its path, or None."""
    here = os.path.dirname(os.path.abspath(__file__))
    client = os.path.join(work, "x11_client")
    built = subprocess.run(["gcc", "-m32", "-O2", os.path.join(here, "x11_client.c"), "-o", client,
                            "-lX11", "-lXext"], capture_output=True)
    return client if built.returncode == 0 else None


def hyperfine(commands, runs, env):
    """Median wall time in ms of each command (a list of argument lists), by hyperfine."""
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run(["hyperfine", "-N", "-i", "-w", "20", "-r", str(runs), "--export-json", report.name]
                       + [" ".join(c) for c in commands], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = json.load(open(report.name))
    return [r["median"] * 1000 for r in data["results"]]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="Release build dir with linejit and bench/window_bench")
    ap.add_argument("--before", help="another build dir to compare with (window_bench optional)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=1.0, help="length of one frames/s measurement")
    ap.add_argument("--startup-runs", type=int, default=500)
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "window.md"))
    args = ap.parse_args()

    builds = [("this build", os.path.abspath(args.build))]
    if args.before:
        builds.append(("before", os.path.abspath(args.before)))
    lines = ["# Window repaints and start-up", "",
             "Machine: %s; measured %s UTC by `bench/window.py`." % (
                 subprocess.run(["uname", "-sr"], capture_output=True, text=True).stdout.strip(),
                 time.strftime("%Y-%m-%d %H:%M", time.gmtime())), ""]

    # ---- frames/s ----
    servers = [("MIT-SHM", []), ("no MIT-SHM", ["-extension", "MIT-SHM"])]
    started = [(name,) + start_xvfb(opts) for name, opts in servers]
    try:
        lines += ["## Full repaints", "",
                  "`repaintWindow` of the whole bitmap, which returns once the server has the frame; "
                  "frames/s, median of %d rounds of %.1f s; memcpy: a copy of the same frame in memory; "
                  "the plain C client (`x11_client.c`) puts the frame and calls XSync in one thread." % (
                      args.runs, args.seconds), "",
                  "| build | server | size | path | frames/s | memcpy frames/s |", "|---|---|---|---|---|---|"]
        # Contenders: (label, path or None, run(display, size) -> (path, frames/s, memcpy) or None).
        # The plain C client puts frames and waits with XSync in one thread, no window service.
        work = tempfile.mkdtemp(prefix="linejit-client-")
        client = build_client(work)
        contenders = []
        for label, build in builds:
            bench = os.path.join(build, "bench", "window_bench")
            if os.access(bench, os.X_OK):
                contenders.append((label, lambda d, z, b=bench: frames(b, d, z, args.seconds)))
        if client:
            for how in ("shm", "put"):
                contenders.append(("plain C client", lambda d, z, h=how: (
                    lambda f: f and ("shm" if h == "shm" else "putimage", f, None))(
                        client_frames(client, d, z, h, args.seconds))))
        for name, proc, display in started:
            if not display:
                lines.append("| - | %s | - | Xvfb did not start | - | - |" % name)
                continue
            for size in SIZES:
                # Each round runs every contender once, so a busy patch of the machine slows all alike.
                got = [[] for _ in contenders]
                for _ in range(args.runs):
                    for i, (_, run) in enumerate(contenders):
                        g = run(display, size)
                        if g:
                            got[i].append(g)
                for (label, _), g in zip(contenders, got):
                    if not g:
                        continue  # e.g. the client's shm on a server without MIT-SHM
                    copies = [x[2] for x in g if x[2]]
                    lines.append("| %s | %s | %s | %s | %.0f | %s |" % (
                        label, name, size, g[0][0], statistics.median(x[1] for x in g),
                        "%.0f" % statistics.median(copies) if copies else "-"))
                    print(lines[-1], flush=True)
        shutil.rmtree(work)
    finally:
        for _, proc, _ in started:
            if proc:
                proc.terminate()
                proc.wait()

    # ---- start-up ----
    if shutil.which("hyperfine"):
        work = tempfile.mkdtemp(prefix="linejit-startup-")
        programs = {"empty": "", "console": "printi ( 1 )\n", "window, no display": "openWin ( 8 , 8 )\n"}
        for name, text in programs.items():
            with open(os.path.join(work, name.split(",")[0] + ".src"), "w") as f:
                f.write(text)
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        lines += ["", "## Start-up", "",
                  "Whole-process wall time in ms, median of %d runs (hyperfine, no shell), DISPLAY unset." % (
                      args.startup_runs), "",
                  "| program | " + " | ".join(label for label, _ in builds) + " |",
                  "|---|" + "---|" * len(builds)]
        for name in programs:
            src = os.path.join(work, name.split(",")[0] + ".src")
            times = hyperfine([[os.path.join(b, "linejit"), src] for _, b in builds], args.startup_runs, env)
            lines.append("| %s | %s |" % (name, " | ".join("%.2f" % t for t in times)))
            print(lines[-1], flush=True)
        if shutil.which("tcc"):
            c = os.path.join(work, "empty.c")
            with open(c, "w") as f:
                f.write("int main(void) { return 0; }\n")
            t = hyperfine([["tcc", "-c", c, "-o", os.path.join(work, "empty.o")]], args.startup_runs, env)[0]
            lines.append("| `tcc -c` empty C file | %.2f |%s" % (t, " - |" * (len(builds) - 1)))
        shutil.rmtree(work)
    else:
        lines += ["", "Start-up: hyperfine is not installed, not measured."]

    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("window.py: wrote", args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
