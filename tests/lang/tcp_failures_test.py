#!/usr/bin/env python3
"""The failures of a connection, as a table: every behaviour of the peer
(ends its side, resets, closes while the VM writes, closes while the VM's
sends are queued, refuses the connection) x the read callback (kept,
removed at "", never set) x the write callback (set, not set), all at once
in one run of tables/tcp_failures.nyd (which says what the program does),
against peers of this script on five ports of the loopback, one per
behaviour.

Each case must end (the program closes the connection when its reply is
all taken or when it is told of a failure, or the VM closes it) or be told
(a nil read, a tcpSend that answers nil) within a second of the peer's
act; a connection that nothing can tell (no callback, and a peer that only
ended its side) stays open until the program's quiet second is over. The
VM does not spin in that second, with those connections still open: it
spends less than half of it on the CPU (nydcon a few per cent, wine more).
A peer that reads to the end receives every byte the VM took, in order.

  tcp_failures_test.py [--wine PREFIX] EXE
"""
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

import nydrun

HERE = os.path.dirname(os.path.abspath(__file__))
BIG = 64256 * 64
SMALL = 4000
BEHAVIOURS = ["end", "reset", "close", "queued", "refused"]
READS = ["kept", "removed", "never"]

# What happens to each case: a reply taken whole, a failure told (by a nil
# read or by tcpSend), a connection that the VM closed, one left open.
def expected(behaviour, read, write):
    if behaviour == "refused":
        # Refused before any send: no write callback awaits.
        return "closed by the VM" if read == "never" else "told"
    if read == "never" and write == "unset":
        return "closed by the VM" if behaviour == "reset" else "open"
    if write == "unset" or behaviour == "end":
        return "sent all"
    return "told"


def pattern(size):
    return bytes(i % 251 for i in range(251)) * (size // 251 + 2)


EXPECTED_BYTES = pattern(BIG)


class Peer:
    """Serves the connections of one behaviour; notes when it acts, and
    what a peer that reads to the end received."""

    def __init__(self, behaviour):
        self.behaviour = behaviour
        self.srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.srv.bind(("127.0.0.1", 0))
        if behaviour != "refused":
            self.srv.listen(8)
        self.srv.settimeout(60)
        self.port = self.srv.getsockname()[1]
        self.acts = []
        self.talking = 0  # connections whose first bytes (or end) came
        self.received = []
        self.errors = []
        self.lock = threading.Lock()
        self.threads = []

    def serve(self, n):
        if self.behaviour == "refused":
            return  # bound but not listening: every connection is refused
        for _ in range(n):
            try:
                conn, _ = self.srv.accept()
            except OSError as e:
                self.errors.append("%s: accept: %s" % (self.behaviour, e))
                return
            t = threading.Thread(target=self.one, args=(conn,))
            t.start()
            self.threads.append(t)
        for t in self.threads:
            t.join()
        self.srv.close()

    def read(self, conn, limit, silence):
        """Reads up to limit bytes, checking them, until the end, a reset or
        a silence of that many seconds; (bytes, "end", "reset", "silence" or
        "limit")."""
        got = 0
        conn.settimeout(silence)
        while got < limit:
            try:
                data = conn.recv(min(1 << 20, limit - got))
            except socket.timeout:
                return got, "silence"
            except OSError:
                return got, "reset"
            if not data:
                return got, "end"
            if data != EXPECTED_BYTES[got % 251:got % 251 + len(data)]:
                self.errors.append("%s: wrong bytes after %d" % (self.behaviour, got))
                return got, "wrong"
            got += len(data)
        return got, "limit"

    def first_bytes(self, conn):
        """Waits for the VM's first bytes (or its close): False for the one
        connection of the six that never sends (no callback at all), known
        once the five others have sent theirs."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            ready, _, _ = select.select([conn], [], [], 0.05)
            with self.lock:
                if ready:
                    self.talking += 1
                    return True
                if self.talking >= 5:
                    return False
        return False

    def act(self, conn, reset):
        if reset:
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        with self.lock:
            self.acts.append(time.monotonic())
        conn.close()

    def one(self, conn):
        try:
            conn.sendall(b"request")
            conn.shutdown(socket.SHUT_WR)
            if self.behaviour == "end":
                got, end = self.read(conn, BIG + 1, 30)
                with self.lock:
                    self.received.append((got, end))
                conn.close()
            elif self.behaviour in ("reset", "close"):
                if self.first_bytes(conn):
                    self.read(conn, 65536, 0.3)
                self.act(conn, self.behaviour == "reset")
            else:
                if self.first_bytes(conn):
                    time.sleep(0.2)
                self.act(conn, False)
        except OSError as e:
            self.errors.append("%s: %s" % (self.behaviour, e))


def cputime(pid):
    """User and system seconds of a running process."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    prefix, exe, _ = nydrun.parse_args(sys.argv[1:])
    root = os.path.realpath(tempfile.mkdtemp(prefix="nydfailures-"))
    fails = []
    try:
        shutil.copy(os.path.join(HERE, "tables", "tcp_failures.nyd"), os.path.join(root, "boot.nyd"))
        env = dict(os.environ, NYD_HOME=root)
        env.pop("NYD_TRACE", None)
        command = nydrun.vm_command(exe, prefix, root)
        if prefix:
            env.update(nydrun.WINE_ENV)
        peers = [Peer(b) for b in BEHAVIOURS]
        servers = [threading.Thread(target=p.serve, args=(6,)) for p in peers]
        for t in servers:
            t.start()
        vm = subprocess.Popen(command + ["-x"] + [str(p.port) for p in peers], cwd=root, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        err = []
        errreader = threading.Thread(target=lambda: err.append(vm.stderr.read()))
        errreader.start()
        outcomes, lines = {}, []
        quiet_start = None
        timer = threading.Timer(float(os.environ.get("NYD_TABLE_LIMIT", "120")), vm.kill)
        timer.start()
        for raw in vm.stdout:
            line = raw.decode("latin-1").rstrip("\r\n")
            lines.append(line)
            case, sep, what = line.partition(": ")
            if not sep or len(case.split()) != 3:
                continue
            outcomes[case] = (what, time.monotonic())
            if what != "open":
                quiet_start = (time.monotonic(), cputime(vm.pid))
        _, status, usage = os.wait4(vm.pid, 0)
        end = time.monotonic()
        timer.cancel()
        errreader.join()
        for t in servers:
            t.join()
        for p in peers:
            p.srv.close()
        if os.waitstatus_to_exitcode(status) != 0:
            fails.append("exit status %d" % os.waitstatus_to_exitcode(status))
        table = []
        for b, peer in zip(BEHAVIOURS, peers):
            last_act = max(peer.acts) if peer.acts else None
            for r in READS:
                for w in ("set", "unset"):
                    case = "%s %s %s" % (b, r, w)
                    want = expected(b, r, w)
                    what, when = outcomes.get(case, ("(nothing)", None))
                    got = "told" if what.startswith("told") else what
                    late = ""
                    if got in ("told", "closed by the VM") and last_act is not None and when - last_act > 1.0:
                        late = " (%.2f s after the peer's act)" % (when - last_act)
                        fails.append("%s: %s%s" % (case, what, late))
                    if got != want:
                        fails.append("%s: %s, expected %s" % (case, what, want))
                    table.append("%-22s %-18s %s" % (case, what, late))
            fails.extend(peer.errors)
        ends = sorted(peers[0].received)
        want_ends = sorted([(0, "end")] + [(SMALL, "end")] * 2 + [(BIG, "end")] * 3)
        if ends != want_ends:
            fails.append("the peer that reads to the end received %s, expected %s" % (ends, want_ends))
        if quiet_start:
            window = end - quiet_start[0]
            cpu = usage.ru_utime + usage.ru_stime - quiet_start[1]
            table.append("quiet %.2f s with %s connections open: %.3f s of CPU" %
                         (window, sum(1 for w, _ in outcomes.values() if w == "open"), cpu))
            if window > 0.5 and cpu > 0.5 * window:
                fails.append("busy while waiting: %.3f s of CPU in %.2f s" % (cpu, window))
        print("\n".join(table))
        if fails:
            print("FAIL:\n" + "\n".join(fails))
            print("--- output\n" + "\n".join(lines[-60:]))
            print("--- standard error\n" + err[0].decode("latin-1")[-3000:] if err else "")
            return 1
        print("ok")
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
