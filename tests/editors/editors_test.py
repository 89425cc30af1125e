#!/usr/bin/env python3
"""The editor files for .src programs: the vim syntax and the TextMate grammar.

Both name every built-in of the compiler's table (a built-in added later must be added here too),
and both colour a sample program as the language reads it: keywords only as whole names (names
take $ # ` ' ? @ as characters), register variables, numbers with their suffixes, macro and label
definitions, strings and both kinds of comment. The TextMate grammar is checked with a small
matcher of its own (earliest match first, as editors apply such grammars); the vim file is
checked in vim itself when vim with syntax support is installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VIM_SYNTAX = os.path.join(ROOT, "editors", "vim", "syntax", "linejit.vim")
GRAMMAR = os.path.join(ROOT, "editors", "textmate", "linejit.tmLanguage.json")

# Each sample line, and the words of it with the scope (TextMate) and group (vim) they must get;
# None: no colour at all.
SAMPLE = [
    ("while ( i < 10 ) { printi ( $i00 ) ; }",
     [("while", "keyword.control", "linejitStatement"), ("printi", "support.function", "linejitBuiltin"),
      ("$i00", "variable.language.register", "linejitRegister"), ("10", "constant.numeric", "linejitNumber")]),
    ("N :== 100", [("N", "entity.name.function.macro", "linejitMacro")]),
    ("done ::", [("done", "entity.name.label", "linejitLabel")]),
    ("double x = 1.5e-3 ; int n = 0x1F ;",
     [("double", "storage.type", "linejitType"), ("int", "storage.type", "linejitType"),
      ("1.5e-3", "constant.numeric", "linejitNumber"), ("0x1F", "constant.numeric", "linejitNumber")]),
    ("iffy = do$ + while2 ; $i06 = 1 ;", [("iffy", None, None), ("do$", None, None), ("while2", None, None),
                                          ("$i06", None, None)]),
    ('prints ( "if while" ) ; // for', [('"if while"', "string.quoted", "linejitString"),
                                       ("// for", "comment.line", "linejitComment")]),
    ("/* while */ x = 1", [("/* while */", "comment.block", "linejitComment")]),
]


def builtin_names():
    text = open(os.path.join(ROOT, "src", "runtime", "builtins.cpp")).read()
    table = text[text.index("kBuiltinTable[]"):]
    return re.findall(r'^\s*\{"(\w+)",', table, re.M)


def check_names(failures):
    vim = open(VIM_SYNTAX).read()
    vim_builtins = set()
    for line in vim.splitlines():
        if line.startswith("syntax keyword linejitBuiltin "):
            vim_builtins.update(line.split()[3:])
    grammar = open(GRAMMAR).read()
    for name in builtin_names():
        if name not in vim_builtins:
            failures.append("vim syntax: built-in %s missing" % name)
        if not re.search(r"[(:|]" + re.escape(name) + r"[|)]", grammar):
            failures.append("TextMate grammar: built-in %s missing" % name)


def textmate_scopes(grammar, line):
    """Scopes of the spans of one line: at each place the pattern whose match starts first wins."""
    patterns = []
    for p in grammar["patterns"]:
        if "include" in p:
            patterns.extend(grammar["repository"][p["include"][1:]]["patterns"])
        else:
            patterns.append(p)
    spans, pos = [], 0
    while pos < len(line):
        best = None
        for p in patterns:
            m = re.compile(p.get("match") or p["begin"]).search(line, pos)
            if m and m.end() > m.start() and (best is None or m.start() < best[1].start()):
                best = (p, m)
        if best is None:
            break
        p, m = best
        end = m.end()
        if "begin" in p:
            close = re.compile(p["end"]).search(line, end)
            end = close.end() if close else len(line)
        spans.append((m.start(), end, p["name"]))
        pos = end
    return spans


def check_textmate(failures):
    grammar = json.load(open(GRAMMAR))
    for line, words in SAMPLE:
        spans = textmate_scopes(grammar, line)
        for word, scope, _ in words:
            start = line.index(word)
            got = [name for s, e, name in spans if s <= start < e]
            exact = [name for s, e, name in spans if s == start and e == start + len(word)]
            if scope is None and got:
                failures.append("TextMate: %r in %r coloured %s" % (word, line, got[0]))
            elif scope is not None and not any(n.startswith(scope) for n in exact):
                failures.append("TextMate: %r in %r is %s, not %s" % (word, line, got or "plain", scope))


def vim_with_syntax():
    vim = shutil.which("vim")
    if not vim:
        return None
    out = subprocess.run([vim, "--version"], capture_output=True, text=True).stdout
    return vim if "+syntax" in out else None


def check_vim(vim, failures):
    with tempfile.TemporaryDirectory() as tmp:
        program = os.path.join(tmp, "sample.src")
        with open(program, "w") as f:
            f.write("\n".join(line for line, _ in SAMPLE) + "\n")
        probes = []
        for row, (line, words) in enumerate(SAMPLE, 1):
            probes += [(row, line.index(word) + 1, word, group) for word, _, group in words]
        script = os.path.join(tmp, "probe.vim")
        out = os.path.join(tmp, "groups.txt")
        with open(script, "w") as f:
            f.write("let s:r = []\n")
            for row, col, _, _ in probes:
                f.write("call add(s:r, synIDattr(synID(%d, %d, 1), 'name'))\n" % (row, col))
            f.write("call writefile([&filetype] + s:r, '%s')\nqa!\n" % out)
        subprocess.run([vim, "-Nu", "NONE", "-i", "NONE", "-es", "--cmd",
                        "set rtp^=" + os.path.join(ROOT, "editors", "vim"),
                        "-c", "filetype on", "-c", "syntax on", "-c", "edit " + program,
                        "-c", "source " + script], capture_output=True, timeout=60)
        if not os.path.exists(out):
            failures.append("vim: the probe wrote nothing")
            return
        lines = open(out).read().splitlines()
        if lines[0] != "linejit":
            failures.append("vim: a .src file has filetype %r" % lines[0])
        for (row, col, word, group), got in zip(probes, lines[1:]):
            if (group or "") != got:
                failures.append("vim: %r on line %d is %r, not %r" % (word, row, got, group or ""))


def main():
    failures = []
    check_names(failures)
    check_textmate(failures)
    vim = vim_with_syntax()
    if vim:
        check_vim(vim, failures)
    for f in failures:
        print(f)
    print("editor files: %d failures%s" % (len(failures), "" if vim else " (vim with syntax support not found: its file not run)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
