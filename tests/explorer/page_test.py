#!/usr/bin/env python3
"""The explorer page (linejit --html) in a real browser: headless Chromium.

For each program the test writes the page, appends a script of its own to a copy, and lets
Chromium run it (--dump-dom): the script chooses a source line, by a click on it or by keys in
the source pane (ArrowDown / j / k), and writes which lines of each pane are then marked into
the DOM. Those must be exactly the lines the compiler's own texts give that source line: the
listing's instructions under its "; N:" heading (linejit ls), and IL lines that are lines of the
IL text (linejit il), in its order. A failing program's page shows its located message under its
line; a source holding "<script>" and "&" shows them as text. A screenshot of each page is kept
in the build folder: BUILD/explorer/NAME.png (light) and NAME-dark.png.

  page_test.py --linejit BUILD/linejit --out BUILD/explorer

Exit 77 (skipped) where Chromium is missing.
"""
import argparse
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = {
    "loops": """s = 0 ;
for ( i = abs ( 0 ) ;
      i < 4 ;
      i ++ ) {
  if ( i % 2 == 0 )
    s += i ;
  else
    s -= 1 ;
}
double d ;
d = s * 0.5 ;
printf ( d ) ;
""",
    "switch": """k = abs ( 2 ) ;
int a [ 4 ] ;
switch ( k ) {
  case 1 : a [ 1 ] = 10 ; break ;
  case 2 : a [ 2 ] = 20 ;
  default : a [ 3 ] = 30 ;
}
do { k -- ; } while ( k > 0 ) ;
printi ( a [ 2 ] + a [ 3 ] ) ;
""",
    "fails": """// <script>alert("x")</script> & friends
x = 1 ;
y = x + ;
printi ( y ) ;
""",
}

# Which lines each program's test chooses, and how: ("click", N) or ("keys", [keys...]) starting
# from line 1, the line reached being the chosen one.
CHOICES = {
    "loops": [("click", 3), ("click", 4), ("keys", ["ArrowDown", "ArrowDown", "j", "j", "k", "j", "j"]), ("click", 11)],
    "switch": [("click", 4), ("keys", ["j", "j", "j", "j", "j", "j", "j"]), ("click", 3)],
    "fails": [("click", 3)],
}

PROBE = r"""
<script>
(function () {
  var results = [];
  function marked(pane) {
    var p = document.querySelector('.pane[data-pane="' + pane + '"]');
    return Array.prototype.map.call(p.querySelectorAll('.ln.on'), function (e) { return e.textContent; });
  }
  function record(how) {
    var chosen = document.querySelectorAll('.pane[data-pane="source"] .ln.on');
    results.push({how: how, chosen: Array.prototype.map.call(chosen, function (e) { return e.getAttribute('data-src'); }),
                  il: marked('il'), op: marked('op'), asm: marked('asm'), listing: marked('listing'),
                  active: document.getElementById('source-lines').getAttribute('aria-activedescendant'),
                  messages: Array.prototype.map.call(document.querySelectorAll('.msg'), function (e) {
                    return [e.previousElementSibling ? e.previousElementSibling.getAttribute('data-src') : null, e.textContent]; })});
  }
  var choices = CHOICES;
  var source = document.getElementById('source-lines');
  choices.forEach(function (c) {
    if (c[0] === 'click') {
      document.getElementById('s' + c[1]).dispatchEvent(new MouseEvent('click', {bubbles: true}));
    } else {
      source.focus();
      window.linejitChoose(1, false);
      c[1].forEach(function (k) { source.dispatchEvent(new KeyboardEvent('keydown', {key: k, bubbles: true})); });
    }
    record(c);
  });
  var out = document.createElement('pre');
  out.id = 'probe-results';
  out.textContent = JSON.stringify(results);
  document.body.appendChild(out);
})();
</script>
"""


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, timeout=120, **kw)


def chromium_args(browser, profile):
    return [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
            "--user-data-dir=" + profile, "--window-size=1600,1000", "--virtual-time-budget=3000"]


def listing_under(ls_text, line):
    """The listing's instruction lines under the heading of source line `line`."""
    out, current = [], None
    for row in ls_text.splitlines():
        if row.startswith("; pool:"):
            break
        if row.startswith("; "):
            m = re.match(r"; (\d+): ", row)
            current = int(m.group(1)) if m else None
            continue
        if current == line:
            out.append(row)
    return out


def is_subsequence(part, whole):
    it = iter(whole)
    return all(any(p == w for w in it) for p in part)


def check_choice(name, result, want_line, ls_text, il_lines, failures):
    where = "%s, %s" % (name, result["how"])
    if result["chosen"] != [str(want_line)]:
        failures.append("%s: line %s chosen, not %d" % (where, result["chosen"], want_line))
        return
    if result["active"] != "s%d" % want_line:
        failures.append("%s: aria-activedescendant is %s" % (where, result["active"]))
    want_listing = listing_under(ls_text, want_line) if ls_text is not None else []
    # An element's address holds the array area's, which moves from run to run: the bytes are
    # compared by the line's address and text.
    def key(rows):
        return [(row[:8], re.split(r"\s{2,}", row.strip(), maxsplit=2)[-1]) for row in rows]
    if key(result["listing"]) != key(want_listing):
        failures.append("%s: listing marks %r, ls gives %r" % (where, result["listing"], want_listing))
    if not is_subsequence(result["il"], il_lines):
        failures.append("%s: IL lines %r are no lines of the il text in order" % (where, result["il"]))
    if ls_text is not None and bool(want_listing) != bool(result["il"]):
        failures.append("%s: IL marks %r beside listing %r" % (where, result["il"], want_listing))
    # The asm lines marked are those the listing shows (na keeps dead lines the listing leaves out).
    live = [a.rstrip() for a in result["asm"] if not a.startswith("/")]
    if [re.split(r"\s{2,}", row.strip(), maxsplit=2)[-1] for row in want_listing] != live:
        failures.append("%s: asm lines %r differ from the listing's" % (where, live))


def expected_lines(program, choices):
    lines = []
    for how, arg in choices:
        if how == "click":
            lines.append(arg)
            continue
        n, last = 1, program.count("\n")
        for k in arg:
            n = min(last, n + 1) if k in ("ArrowDown", "j") else max(1, n - 1)
        lines.append(n)
    return lines


def test_program(args, browser, work, name, text, failures):
    src = os.path.join(work, name + ".src")
    with open(src, "w") as f:
        f.write(text)
    page = run([args.linejit, "--html", src])
    if not page.stdout.startswith(b"<!DOCTYPE html>"):
        failures.append("%s: no page (status %d): %r" % (name, page.returncode, page.stdout[:200]))
        return
    fails = name == "fails"
    if page.returncode != (1 if fails else 0):
        failures.append("%s: --html exit status %d" % (name, page.returncode))
    body = page.stdout.decode("utf-8")
    for needle in (r"https?://", r"<link", r"\ssrc=", r"@import", r"url\("):
        if re.search(needle, body):
            failures.append("%s: the page loads something from elsewhere (%s)" % (name, needle))
    ls = run([args.linejit, src, "ls"])
    il = run([args.linejit, src, "il"])
    ls_text = ls.stdout.decode() if ls.returncode == 0 else None
    il_lines = il.stdout.decode().splitlines() if il.returncode == 0 else []

    page_path = os.path.join(args.out, name + ".html")
    with open(page_path, "w") as f:
        f.write(body)
    probe_path = os.path.join(work, name + "-probe.html")
    with open(probe_path, "w") as f:
        f.write(body.replace("</body>", PROBE.replace("CHOICES", json.dumps(CHOICES[name])) + "</body>"))
    dom = run(chromium_args(browser, os.path.join(work, "profile")) + ["--dump-dom", "file://" + probe_path])
    m = re.search(r'<pre id="probe-results">(.*?)</pre>', dom.stdout.decode("utf-8", "replace"), re.S)
    if not m:
        failures.append("%s: the probe wrote nothing (status %d): %s" % (name, dom.returncode, dom.stderr[-400:]))
        return
    results = json.loads(html.unescape(m.group(1)))
    for result, want in zip(results, expected_lines(text, CHOICES[name])):
        check_choice(name, result, want, ls_text, il_lines, failures)
    if fails:
        messages = results[0]["messages"]
        if not any(at == "3" and "error" in words for at, words in messages):
            failures.append("fails: no error under line 3: %r" % messages)
        if '<script>alert("x")</script> & friends' not in text or "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; friends" not in body:
            failures.append("fails: the source's <script> and & are not escaped")
    else:
        if not any(r["listing"] for r in results):
            failures.append("%s: no choice marked any listing line" % name)
    for scheme, suffix in (("light", ""), ("dark", "-dark")):
        shot = os.path.join(args.out, name + suffix + ".png")
        extra = ["--force-dark-mode", "--blink-settings=preferredColorScheme=0"] if scheme == "dark" else []
        run(chromium_args(browser, os.path.join(work, "profile")) + extra +
            ["--screenshot=" + shot, "file://" + page_path + "#%d" % CHOICES[name][0][1]])
        if not os.path.exists(shot) or os.path.getsize(shot) < 10000:
            failures.append("%s: no %s screenshot" % (name, scheme))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linejit", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    args.out = os.path.abspath(args.out)
    browser = find_chromium()
    if not browser:
        print("skipped: no chromium (scripts/setup.sh installs it)")
        return 77
    os.makedirs(args.out, exist_ok=True)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, text in PROGRAMS.items():
            test_program(args, browser, work, name, text, failures)
    for f in failures:
        print("FAIL", f)
    print("explorer page: %d programs, %d failures; pages and screenshots in %s" % (len(PROGRAMS), len(failures), args.out))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
