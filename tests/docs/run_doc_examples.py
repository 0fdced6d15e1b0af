#!/usr/bin/env python3
"""Runs every example program of a Markdown document through the real
executable, so that the document cannot drift from what the VM does.

An example is a fenced block whose info string is `nydel`; it runs as
"boot.nyd" (through tests/lang/run_lang_test.py). The fenced block right
after it says what must come out:
  ```output   the program's standard output, exactly; the status must be 0
  ```stderr   lines that must appear in standard error, in this order
Both may follow, in either order. Comments in the program work as in
tests/lang (`// args:`, `// timeout:`, with $PORT for a free port).
Blocks with any other info string (`sh`...) are not run.

  run_doc_examples.py [--wine PREFIX] EXE DOC.md [INFO]

With INFO (such as `nydel-window`), only the blocks of that info string run;
those may go without an output block: they must then end with status 0.
Blocks `nydel-nydwin` show what nydwin does: they run on nydwin.exe under
wine (--wine PREFIX, as tests/lang/run_lang_test.py takes it).
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LANG_RUNNER = os.path.join(os.path.dirname(HERE), "lang", "run_lang_test.py")


def blocks(text):
    """[(info, body, line)] of every fenced block, in order."""
    out = []
    for m in re.finditer(r"^```([\w-]*)[ \t]*\n(.*?)^```[ \t]*$", text, re.M | re.S):
        out.append((m.group(1), m.group(2), text.count("\n", 0, m.start()) + 1))
    return out


def examples(text, kind):
    """[(line, program, stdout lines or None, stderr lines)]."""
    found, bs = [], blocks(text)
    for i, (info, body, line) in enumerate(bs):
        if info != kind:
            continue
        out, err = None, []
        for info2, body2, _ in bs[i + 1:i + 3]:
            if info2 == "output" and out is None:
                out = body2.rstrip("\n").split("\n") if body2.strip("\n") else []
            elif info2 == "stderr" and not err:
                err = body2.rstrip("\n").split("\n")
            else:
                break
        if out is None and not err and kind == "nydel":
            sys.exit("line %d: an example without an output or stderr block" % line)
        found.append((line, body, out, err))
    return found


def main():
    args = sys.argv[1:]
    wine = []
    if args[0] == "--wine":
        wine, args = ["--wine", os.path.abspath(args[1])], args[2:]
    exe, doc = os.path.abspath(args[0]), args[1]
    kind = args[2] if len(args) > 2 else "nydel"
    text = open(doc, encoding="utf-8").read()
    failed = 0
    todo = examples(text, kind)
    for line, program, out, err in todo:
        lines = [program.rstrip("\n")]
        lines += ["// expect: " + w for w in (out or [])]
        lines += ["// expect-stderr: " + w for w in err]
        # An example that shows an error ends with whatever status the VM
        # gives an error; one that shows only output must end normally.
        if err:
            lines.append("// expect-status: any")
        # Heap stress and sanitizer builds are many times slower; the
        # examples are small, but each gets room for that.
        if "// timeout:" not in program:
            lines.append("// timeout: 300")
        with tempfile.NamedTemporaryFile("w", suffix=".nyd", delete=False, encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
            path = f.name
        try:
            # The peers of tcp tests are relative to the test: none here.
            p = subprocess.run([sys.executable, LANG_RUNNER] + wine + [exe, path], capture_output=True)
        finally:
            os.unlink(path)
        if p.returncode != 0:
            failed += 1
            print("FAIL: %s, example at line %d" % (doc, line))
            print(p.stdout.decode("latin-1") + p.stderr.decode("latin-1"))
    print("%d examples, %d failed" % (len(todo), failed))
    return 1 if failed or not todo else 0


if __name__ == "__main__":
    sys.exit(main())
