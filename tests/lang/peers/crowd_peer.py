"""Peer of tcp_crowd.nyd: holds N idle connections to the echo server, one
more client must get its echo, and none of the idle ones may have been
closed or reset. Closes them all, then the last client tells the server to
end. Exits with status 1 on any fault. Under the heap stress mode, where
every allocation runs a full collection over every connection held, 1,100
connections: still past the 1,024 descriptors of a select set."""
import os
import resource
import sys
import time

from load_peer import connect


def echo(conn, msg):
    conn.sendall(msg)
    got = b""
    while len(got) < len(msg):
        data = conn.recv(64)
        if not data:
            sys.exit("the last client's connection was closed")
        got += data
    if got != msg:
        sys.exit("the last client got %r" % got)


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    if os.environ.get("NYD_GCSTRESS", "0") not in ("", "0"):
        count = min(count, 1100)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < count + 64:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(count + 64, hard), hard))
    print("ready", flush=True)
    deadline = time.time() + 60
    conns = [connect(port, deadline, 30)]
    # One echo on the first shows that the server is up.
    echo(conns[0], b"first")
    for _ in range(count - 1):
        conns.append(connect(port, deadline, 30))
    # The server accepts in order: once the last client has its echo, it
    # holds every connection before it. Slow builds take their time.
    last = connect(port, deadline, 30)
    last.settimeout(200)
    echo(last, b"one more")
    # Each idle connection must still be open: nothing to read, no end.
    for i, c in enumerate(conns):
        c.setblocking(False)
        try:
            data = c.recv(1)
            sys.exit("connection %d: %s" % (i, "closed" if not data else "got %r" % data))
        except BlockingIOError:
            pass
        except OSError as e:
            sys.exit("connection %d: %s" % (i, e))
    print("%d idle connections held, one more served" % count)
    for c in conns:
        c.close()
    last.sendall(b"end")
    last.close()


if __name__ == "__main__":
    main()
