#!/usr/bin/env python3
"""bench.py's kernel chart: the SVG of a sample table parses as XML, has one bar a version that
ran in each kernel's group (none for one that did not), each as long as its ratio says, and
escapes the names it writes."""
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import bench  # noqa: E402

NS = "{http://www.w3.org/2000/svg}"
LABELS = ["linejit", "linejit -O", "tcc -run", "gcc -O2", "lua <5.4> & co"]
ROWS = [
    ("sum", {"linejit": 1.98, "linejit -O": 0.33, "tcc -run": 0.64, "gcc -O2": 1.0}),
    ("integ", {"linejit": 3.19, "linejit -O": 0.94, "gcc -O2": 1.0, "lua <5.4> & co": 9.5}),
]


def main():
    failures = []
    root = ET.fromstring(bench.kernel_chart_svg(ROWS, LABELS))
    if root.tag != NS + "svg":
        failures.append("root is %s" % root.tag)
    bars = [r for r in root.iter(NS + "rect") if r.find(NS + "title") is not None]
    titles = [r.find(NS + "title").text for r in bars]
    want = ["%s, %s: %.2fx" % (k, l, rs[l]) for k, rs in ROWS for l in LABELS if l in rs]
    if titles != want:
        failures.append("bars %r, want %r" % (titles, want))
    # Lengths follow the ratios; the one past the scale's end (4x) is cut there.
    width = {t: float(r.get("width")) for t, r in zip(titles, bars)}
    one = width["sum, gcc -O2: 1.00x"]
    for t, w in width.items():
        r = min(float(t.rsplit(" ", 1)[1][:-1]), 4.0)
        if abs(w - one * r) > 0.2:
            failures.append("%s: width %.1f, want %.1f" % (t, w, one * r))
    texts = [t.text for t in root.iter(NS + "text")]
    if "lua <5.4> & co" not in texts or "sum" not in texts or "1x" not in texts:
        failures.append("legend, kernels or the 1x mark missing: %r" % texts)
    # A table of one version and one kernel still draws.
    ET.fromstring(bench.kernel_chart_svg([("k", {"gcc -O2": 1.0})], ["gcc -O2"]))
    for f in failures:
        print("FAIL", f)
    print("kernel chart: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
