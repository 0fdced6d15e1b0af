#!/usr/bin/env python3
"""Runs one language test: the .nyd file becomes "boot.nyd" in a fresh root
directory and the real executable runs it, with a time limit.

Expectations are comments in the test itself:
  // expect: TEXT          the next line of standard output (the program's own)
  // expect-stderr: TEXT   a line that must appear in standard error, in order
  // reject-stderr: TEXT   a line that must not appear in standard error
  // expect-status: N      the exit status (0 by default; "any" for none in
                           particular)
  // args: A B C           command-line arguments after the program name
  // env: NAME=VALUE       an environment variable of the VM (one a line)
  // timeout: SECONDS      the time limit (20 by default)
  // limit-as: MIB         the VM's address space is limited to MIB mebibytes
                           (not under the sanitizers, whose shadow memory
                           needs more: NYD_SANITIZED set in the environment)
  // limit-only: WHY       the case means nothing without its limit-as: it
                           is skipped where the limit is not set
  // limit-files: N        the VM may hold N descriptors at most (soft and
                           hard limit, which start-up cannot raise); not
                           under wine, where nydwin's own limit holds
  // peer: SCRIPT A B      a Python program started before the VM (SCRIPT is
                           relative to the test's directory); it prints
                           "ready" once it may be reached, and must end
                           with status 0 within the time limit
  // unix-only: WHY        the case does not apply to nydwin (skipped there)
  // odbc: sqlite          the root holds an ODBC configuration of its own
                           (ODBCSYSINI the root, ODBCINI its "odbc.ini"):
                           the data sources "nydtest" (the file "nydtest.db"
                           in the root) and "nydmem" (in memory) on SQLite's
                           driver, whose path NYD_ODBC_DRIVER gives; calls
                           are traced to "odbctrace.log" in the root
  // wine-dll: NAME        (nydwin) the test helper DLL NAME, from the
                           directory named by NYD_WINE_HELPERS, is linked
                           beside the executable
  // wine-overrides: TEXT  (nydwin) added to WINEDLLOVERRIDES
"$ROOT/" in an expectation stands for the root directory (also the start
directory: the VM runs from it).

With --wine PREFIX before the executable, the executable is nydwin.exe and
runs under wine (scripts/wine-run.sh PREFIX): its root is its own
directory, so it is hard-linked into the test's directory beside
"boot.nyd"; NYD_CONSOLE=1 copies its terminal to the standard handles and
ends it once nothing can call back; NYD_HIGHADDR=1 keeps its addresses
above 4 GiB. "$ROOT/" then reads as wine shows the directory ("Z:/...").
A skipped case exits with status 77. "$PORT", "$PORT2" and "$PORT3" in the
arguments, the peer's arguments and the expectations stand for free TCP and
UDP ports of the loopback. Under wine, "$WINEPREFIX" in the peer's arguments
stands for the prefix (a peer may add devices to it), and "$ROOT" in the
peer's arguments for the root directory (a peer may write files into it).
Standard output must be exactly the expected lines when any `expect:` is given.
"""
import os
import re
import resource
import select
import shutil
import socket
import subprocess
import sys
import tempfile

def free_ports(n):
    """Ports that no TCP or UDP socket of this host holds right now."""
    ports, held = [], []
    while len(ports) < n:
        t = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        t.bind(("127.0.0.1", 0))
        port = t.getsockname()[1]
        u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            u.bind(("127.0.0.1", port))
        except OSError:
            u.close()
            t.close()
            continue
        held += [t, u]
        ports.append(port)
    for s in held:
        s.close()
    return ports


def substitute(text, ports):
    for name, port in (("$PORT3", ports[2]), ("$PORT2", ports[1]), ("$PORT", ports[0])):
        text = text.replace(name, str(port))
    return text


def start_peer(test, spec, timeout):
    """Starts the peer and waits for its "ready" line; (process, error)."""
    words = spec.split()
    script = os.path.join(os.path.dirname(os.path.abspath(test)), words[0])
    peer = subprocess.Popen([sys.executable, script] + words[1:], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    ready, _, _ = select.select([peer.stdout], [], [], timeout)
    line = peer.stdout.readline() if ready else b""
    if line.strip() != b"ready":
        peer.kill()
        out, err = peer.communicate()
        return None, "peer not ready: %r %s %s" % (line, out.decode("latin-1"), err.decode("latin-1"))
    return peer, None


SKIPPED = 77


def odbc_config(root, env):
    """Writes the test's own ODBC configuration into the root and points
    the driver manager at it; an error text when it cannot."""
    driver = os.environ.get("NYD_ODBC_DRIVER", "")
    if not os.path.isfile(driver):
        return "no SQLite ODBC driver (NYD_ODBC_DRIVER=%r; scripts/install-deps.sh installs it)" % driver
    real = os.path.realpath(root)
    with open(os.path.join(root, "odbcinst.ini"), "w") as f:
        f.write("[ODBC]\nTrace=Yes\nTraceFile=%s/odbctrace.log\n\n[SQLite3]\nDriver=%s\n" % (real, driver))
    with open(os.path.join(root, "odbc.ini"), "w") as f:
        f.write("[nydtest]\nDriver=SQLite3\nDatabase=%s/nydtest.db\n\n" % real)
        f.write("[nydmem]\nDriver=SQLite3\nDatabase=:memory:\n")
    env.update(ODBCSYSINI=real, ODBCINI=os.path.join(real, "odbc.ini"))
    return None


def main():
    args = sys.argv[1:]
    wineprefix = None
    if args[0] == "--wine":
        wineprefix, args = args[1], args[2:]
    exe, test = args[0], args[1]
    text = open(test, encoding="latin-1").read()
    if wineprefix:
        unixonly = re.search(r"//\s*unix-only:(.*)$", text, re.M)
        if unixonly:
            print("skipped on nydwin:" + unixonly.group(1))
            return SKIPPED
    want_out, want_err, status, args, timeout, peerspec, limit = [], [], 0, [], 20.0, None, None
    files = None
    reject_err = []
    dlls, overrides, setenv = [], [], {}
    ports = free_ports(3)
    text = substitute(text, ports)
    odbc = False
    for m in re.finditer(r"//\s*(expect|expect-stderr|reject-stderr|expect-status|args|env|timeout|peer|limit-as|limit-files|odbc|wine-dll|wine-overrides):[ ]?(.*)$",
                         text, re.M):
        key, val = m.group(1), m.group(2)
        if key == "expect":
            want_out.append(val)
        elif key == "expect-stderr":
            want_err.append(val)
        elif key == "reject-stderr":
            reject_err.append(val)
        elif key == "expect-status":
            status = None if val.strip() == "any" else int(val)
        elif key == "args":
            args = val.split()
        elif key == "env":
            name, _, value = val.strip().partition("=")
            setenv[name] = value
        elif key == "timeout":
            timeout = float(val)
        elif key == "peer":
            peerspec = val
        elif key == "limit-as":
            limit = int(val) << 20
        elif key == "limit-files":
            files = None if wineprefix else int(val)
        elif key == "odbc":
            odbc = True
        elif key == "wine-dll":
            dlls.append(val.strip())
        elif key == "wine-overrides":
            overrides.append(val.strip())
    if os.environ.get("NYD_SANITIZED"):
        limit = None
        limitonly = re.search(r"//\s*limit-only:(.*)$", text, re.M)
        if limitonly:
            print("skipped under the sanitizers:" + limitonly.group(1))
            return SKIPPED
    if wineprefix:
        # wine's own start costs seconds on a loaded machine, and a time-out
        # ends the server that the other tests share.
        timeout *= 3
    root = tempfile.mkdtemp(prefix="nydlang-")
    try:
        shutil.copy(test, os.path.join(root, "boot.nyd"))
        env = dict(os.environ, NYD_HOME=root)
        env.pop("NYD_TRACE", None)  # the traces are the test's choice
        if wineprefix:
            env.update(NYD_CONSOLE="1", NYD_HIGHADDR="1")
        env.update(setenv)  # a test may turn the switches off
        if odbc:
            error = odbc_config(root, env)
            if error:
                print("FAIL: " + error)
                return 1
        command = [exe]
        if wineprefix:
            winexe = os.path.join(root, os.path.basename(exe))
            os.link(exe, winexe)
            for dll in dlls:
                os.link(os.path.join(os.environ["NYD_WINE_HELPERS"], dll), os.path.join(root, dll))
            if overrides:
                env["WINEDLLOVERRIDES"] = ";".join(overrides)
            runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine-run.sh")
            command = [runner, wineprefix, winexe]
        peer = None
        if peerspec:
            if wineprefix:
                peerspec = peerspec.replace("$WINEPREFIX", os.path.abspath(wineprefix))
            peerspec = peerspec.replace("$ROOT", os.path.realpath(root))
            peer, error = start_peer(test, peerspec, timeout)
            if error:
                print("FAIL: " + error)
                return 1
        try:
            def limited():
                if limit:
                    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
                if files:
                    resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
            p = subprocess.run(command + args, cwd=os.path.realpath(root), env=env, capture_output=True, timeout=timeout,
                               preexec_fn=limited if limit or files else None)
        except subprocess.TimeoutExpired:
            print("FAIL: timed out after %gs" % timeout)
            if wineprefix:
                # A killed program may leave the server busy.
                subprocess.run([os.path.join(os.path.dirname(command[0]), "wine-stop.sh"), wineprefix])
            if peer:
                peer.kill()
                out, err = peer.communicate()
                print("--- peer\n" + (out + err).decode("latin-1")[-4000:])
            return 1
        peerfail = None
        if peer:
            try:
                pout, perr = peer.communicate(timeout=timeout)
            except subprocess.TimeoutExpired:
                peer.kill()
                pout, perr = peer.communicate()
                peerfail = "peer timed out"
            if peerfail is None and peer.returncode != 0:
                peerfail = "peer ended with status %d" % peer.returncode
            if peerfail:
                peerfail += "\n--- peer output\n" + (pout + perr).decode("latin-1")[-4000:]
        rootdir = os.path.realpath(root) + "/"
        if wineprefix:
            rootdir = "Z:" + rootdir
        want_out = [w.replace("$ROOT/", rootdir) for w in want_out]
        want_err = [w.replace("$ROOT/", rootdir) for w in want_err]
        out = p.stdout.decode("latin-1")
        err = p.stderr.decode("latin-1")
        failures = []
        if peerfail:
            failures.append(peerfail)
        if status is not None and p.returncode != status:
            failures.append("exit status %d, expected %d" % (p.returncode, status))
        if want_out:
            got = out.split("\n")
            if got and got[-1] == "":
                got.pop()
            if got != want_out:
                failures.append("standard output differs:\n--- expected\n%s\n--- got\n%s" %
                                ("\n".join(want_out), "\n".join(got)))
        pos = 0
        errlines = err.split("\n")
        for w in want_err:
            while pos < len(errlines) and errlines[pos] != w:
                pos += 1
            if pos == len(errlines):
                failures.append("standard error lacks (in order): %r" % w)
                break
            pos += 1
        for r in reject_err:
            if r in errlines:
                failures.append("standard error holds: %r" % r)
        if failures:
            print("FAIL: " + test)
            for f in failures:
                print(f)
            print("--- standard error\n" + err[-4000:])
            return 1
        print("ok")
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
