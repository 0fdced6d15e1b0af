#!/usr/bin/env python3
"""Writes or checks docs/natives.md, the reference of every native.

The tables come from the executables themselves: docs/natives/list_natives.nyd
runs as "boot.nyd" through each of them and prints the system package in
registration order. nydwin runs only under wine, so its table is a snapshot
checked in beside the descriptions (docs/natives/nydwin.tsv, what the walker
prints there), read as a fourth table; the Windows build's test
docs.nydwin_snapshot fails when it no longer matches nydwin. The one-line
descriptions and the library headings are hand-written in
docs/natives/descriptions.txt, in the same order.

  natives_doc.py write EXE...   rewrites docs/natives.md
  natives_doc.py check EXE...   fails when docs/natives.md differs from what
                                the tables give, or a native lacks a
                                description, or a description names nothing
  natives_doc.py snapshot PREFIX NYDWIN
                                rewrites docs/natives/nydwin.tsv from
                                nydwin.exe run under wine in PREFIX
  natives_doc.py checksnapshot PREFIX NYDWIN
                                fails when the snapshot differs from what
                                nydwin.exe registers

EXE is the path of nydcon, nydx or nydmac; its file name names it.
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
WALKER = os.path.join(ROOT, "docs", "natives", "list_natives.nyd")
DESCRIPTIONS = os.path.join(ROOT, "docs", "natives", "descriptions.txt")
OUTPUT = os.path.join(ROOT, "docs", "natives.md")
SNAPSHOT = os.path.join(ROOT, "docs", "natives", "nydwin.tsv")
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run.sh")

KINDS = {-1: "type", -2: "constant", -3: "sum type", -4: "structure", -6: "field",
         -7: "constructor", -8: "constructor"}


def walker_output(exe, wineprefix=None):
    """What the walker prints on exe (nydwin.exe under wine when a prefix
    is given), as text."""
    root = tempfile.mkdtemp(prefix="nydnatives-")
    try:
        shutil.copy(WALKER, os.path.join(root, "boot.nyd"))
        env = dict(os.environ, NYD_HOME=root)
        env.pop("DISPLAY", None)
        command = [exe]
        if wineprefix:
            # nydwin's root is its own directory; NYD_CONSOLE=1 copies its
            # terminal to the standard handles and ends it at the end.
            winexe = os.path.join(root, os.path.basename(exe))
            shutil.copy(exe, winexe)
            env.update(NYD_CONSOLE="1", NYD_HIGHADDR="1")
            command = [WINE_RUN, os.path.abspath(wineprefix), winexe]
        p = subprocess.run(command, cwd=root, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=300 if wineprefix else 60)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if p.returncode != 0 or not p.stdout:
        sys.exit("%s: the walker failed\n%s" % (exe, p.stderr.decode("latin-1")[-2000:]))
    lines = [l.rstrip("\r") for l in p.stdout.decode("latin-1").splitlines()]
    return "".join(l + "\n" for l in lines if l.count("\t") == 3)


def parse_table(text):
    """[(name, code, type, value)] in registration order."""
    entries = []
    for line in text.splitlines():
        code, name, typ, value = line.split("\t")
        code = int(code)
        # Types are registered without a name: their text names them.
        if name == "nil":
            name = typ
        entries.append((name, code, typ, value))
    return entries


def run_walker(exe):
    return parse_table(walker_output(exe))


def read_snapshot():
    if not os.path.exists(SNAPSHOT):
        sys.exit("%s is missing: run `natives_doc.py snapshot` on a Windows build" % SNAPSHOT)
    return parse_table(open(SNAPSHOT, encoding="latin-1").read())


def merge(tables):
    """One list in registration order from every executable's list, each
    entry with the executables that have it. An entry missing from the
    first list goes after its predecessor in its own list."""
    order, where, info = [], {}, {}
    for exe, entries in tables:
        prev = None
        for name, code, typ, value in entries:
            key = (name, code)
            if key in info:
                if info[key] != (typ, value):
                    sys.exit("%s: %s is %s here and %s elsewhere" % (exe, name, typ, info[key][0]))
                where[key].append(exe)
            else:
                info[key] = (typ, value)
                where[key] = [exe]
                order.insert(order.index(prev) + 1 if prev else 0, key)
            prev = key
    return [(k[0], k[1], info[k][0], info[k][1], where[k]) for k in order]


def read_descriptions():
    """[(heading, intro lines, {name: text}, [patterns])] in file order."""
    groups, seen = [], set()
    for number, line in enumerate(open(DESCRIPTIONS, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("== "):
            groups.append((line[3:].strip(), [], {}, []))
        elif line.startswith("> "):
            groups[-1][1].append(line[2:])
        else:
            name, _, text = line.partition(" ")
            text = text.strip()
            if not groups or not text:
                sys.exit("%s:%d: a description needs a heading above and a text" % (DESCRIPTIONS, number))
            if name in seen:
                sys.exit("%s:%d: %s described twice" % (DESCRIPTIONS, number, name))
            seen.add(name)
            if name.endswith("*"):
                groups[-1][3].append((name[:-1], text))
            else:
                groups[-1][2][name] = text
    return groups


def key(name, code):
    """The description key: a type that shares its name with a function is
    described as "type:NAME"."""
    return ("type:" + name) if code in (-1, -3, -4) else name


def find(groups, name, code=0):
    """(group index, text) of a name, or of the pattern that covers it."""
    for i, g in enumerate(groups):
        if code in (-1, -3, -4) and ("type:" + name) in g[2]:
            return i, g[2]["type:" + name]
    for i, g in enumerate(groups):
        if name in g[2]:
            return i, g[2][name]
    for i, g in enumerate(groups):
        for prefix, text in g[3]:
            if name.startswith(prefix):
                return i, None
    return None, None


def cell(text):
    return text.replace("|", "\\|")


def render(entries, groups, exes):
    problems, placed = [], {}
    for name, code, typ, value, where in entries:
        i, _ = find(groups, name, code)
        if i is None:
            problems.append("no description for %s (%s)" % (name, typ))
        else:
            placed.setdefault(i, []).append((name, code, typ, value, where))
    names = {e[0] for e in entries} | {"type:" + e[0] for e in entries if e[1] in (-1, -3, -4)}
    for g in groups:
        for name in g[2]:
            if name not in names:
                problems.append("description of %s, which no executable registers" % name)
        for prefix, _ in g[3]:
            if not any(n.startswith(prefix) for n in names):
                problems.append("pattern %s* covers nothing" % prefix)
    # Each library must be one run of the registration order. nydwin
    # registers its libraries in an order of its own, so its own names are
    # free to go under any heading.
    last = -1
    for name, code, _, _, where in entries:
        i, _ = find(groups, name, code)
        if i is None or where == ["nydwin"]:
            continue
        if i < last:
            problems.append("%s is registered after the library that follows its heading" % name)
        last = max(last, i)
    if problems:
        sys.exit("\n".join(problems))

    out = ["# Natives reference", "",
           "<!-- Written by scripts/natives_doc.py from the executables' tables and",
           "     docs/natives/descriptions.txt: edit those, then run `make natives-doc`. -->", "",
           "Every name that the executables register before a program is compiled, by",
           "library, in registration order (nydwin's table is a snapshot, checked by",
           "the Windows build's tests). A library or a row that not every executable",
           "has names those that have it. Types are written as the compiler prints",
           "them (`u0`, `u1`... are type variables: any type, the same one wherever the",
           "same variable appears). Section 'Reading this table' in",
           "[language.md](language.md#natives) explains the notation.", "",
           "nil belongs to every type, and many natives give it a meaning (`strlen nil`",
           "is 0, `strcat nil \"x\"` is \"x\", `localtime nil` is 1970): a native's line,",
           "or its library's introduction, says what it does with a nil argument or",
           "with an object (a file, a socket, a bitmap...) already destroyed, wherever",
           "that is not to do nothing and answer nil.", "",
           "No string or byte buffer is longer than 1073741823 bytes, the largest int:",
           "a native whose result would be longer answers nil and prints a warning",
           "(\"strcat : result longer than 1073741823 bytes\"); the program goes on.", "",
           "Libraries:", ""]
    for i, g in enumerate(groups):
        out.append("- [%s](#%s)%s" % (g[0], anchor(g[0]), only(placed.get(i, []), exes)))
    out.append("")
    for i, g in enumerate(groups):
        rows = placed.get(i, [])
        out.append("## " + g[0])
        out.append("")
        if only(rows, exes):
            out.append("Only in%s." % only(rows, exes)[1:].replace("(", " ").replace(")", ""))
            out.append("")
        out.extend(g[1])
        if g[1]:
            out.append("")
        funs = [r for r in rows if r[1] >= 0 or r[1] in (-3, -4, -1, -6, -7, -8)]
        consts = [r for r in rows if r[1] == -2]
        if funs:
            out.append("| name | type | what it does |")
            out.append("|---|---|---|")
            for name, code, typ, value, where in funs:
                _, text = find(groups, name, code)
                kind = "" if code >= 0 else " (%s)" % KINDS.get(code, "?")
                out.append("| `%s`%s%s | `%s` | %s |" % (name, kind, rowonly(where, rows, exes), typ, cell(text)))
            out.append("")
        if consts:
            described = [r for r in consts if find(groups, r[0])[1] is not None]
            for prefix, text in g[3]:
                out.append("`%s*`: %s" % (prefix, text))
                out.append("")
            out.append("| constant | type | value | meaning |")
            out.append("|---|---|---|---|")
            for name, code, typ, value, where in consts:
                _, text = find(groups, name)
                out.append("| `%s`%s | `%s` | %s | %s |" % (name, rowonly(where, rows, exes), typ,
                                                           value if value else "", cell(text or "")))
            out.append("")
    return "\n".join(out)


def anchor(title):
    keep = "".join(c for c in title.lower() if c.isalnum() or c in " -")
    return keep.replace(" ", "-")


def only(rows, exes):
    """' (nydx, nydmac)' when no row of a library is in every executable:
    the executables that have some of them; else ''."""
    if not rows:
        return ""
    have = set()
    for r in rows:
        have |= set(r[4])
    if have == set(exes):
        return ""
    return " (%s)" % ", ".join(e for e in exes if e in have)


def rowonly(where, rows, exes):
    """' (only nydwin)' for a row that fewer executables have than its
    library, else ''."""
    library = set()
    for r in rows:
        library |= set(r[4])
    if set(where) == library:
        return ""
    return " (only %s)" % ", ".join(e for e in exes if e in where)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("write", "check", "snapshot", "checksnapshot"):
        sys.exit(__doc__)
    if sys.argv[1] in ("snapshot", "checksnapshot"):
        if len(sys.argv) != 4:
            sys.exit(__doc__)
        text = walker_output(os.path.abspath(sys.argv[3]), sys.argv[2])
        parse_table(text)
        if sys.argv[1] == "snapshot":
            open(SNAPSHOT, "w", encoding="latin-1", newline="\n").write(text)
            return 0
        old = open(SNAPSHOT, encoding="latin-1").read() if os.path.exists(SNAPSHOT) else ""
        if old != text:
            diff = difflib.unified_diff(old.splitlines(), text.splitlines(), "docs/natives/nydwin.tsv", "nydwin",
                                        lineterm="")
            print("docs/natives/nydwin.tsv differs from nydwin's table (run `make natives-doc "
                  "NYDWIN=build/win/nydwin.exe`):")
            print("\n".join(list(diff)[:80]))
            return 1
        print("ok")
        return 0
    paths = sys.argv[2:]
    exes = [os.path.basename(p) for p in paths] + ["nydwin"]
    tables = [(os.path.basename(p), run_walker(os.path.abspath(p))) for p in paths]
    tables.append(("nydwin", read_snapshot()))
    text = render(merge(tables), read_descriptions(), exes) + "\n"
    if sys.argv[1] == "write":
        open(OUTPUT, "w", encoding="utf-8").write(text)
        return 0
    old = open(OUTPUT, encoding="utf-8").read() if os.path.exists(OUTPUT) else ""
    if old != text:
        diff = difflib.unified_diff(old.splitlines(), text.splitlines(), "docs/natives.md", "tables", lineterm="")
        print("docs/natives.md differs from the registered tables (run `make natives-doc`):")
        print("\n".join(list(diff)[:80]))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
