"""Peer of tcp_load.nyd (also used by the socket benchmark): opens N
connections to the echo server and keeps them all open, checks an echo on
each, then moves a large transfer through the first one from one thread
while another reads the echo back and checks every byte; then closes them
all. The transfer is 100 MB, or NYD_LOAD_BYTES bytes; under the heap
stress mode, where every allocation runs a full collection, 2 MB.
Prints the timings on its standard output after "ready"."""
import os
import resource
import socket
import sys
import threading
import time


def connect(port, deadline, timeout=60):
    """A connection to the server on the loopback, tried again until the
    deadline while the server is not listening yet."""
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=timeout)
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.05)


def transfer(conn, size):
    block = bytes(i % 251 for i in range(251)) * 1024  # 257 024 bytes
    errors = []

    # Any run of up to 1 MB from any offset in the pattern is a slice of it.
    window = memoryview(block * 6)

    def reader():
        got = 0
        while got < size:
            data = conn.recv(1 << 20)
            if not data:
                errors.append("echo closed after %d bytes" % got)
                return
            off = got % len(block)
            if window[off:off + len(data)] != data:
                errors.append("wrong echo after %d bytes" % got)
                return
            got += len(data)

    t = threading.Thread(target=reader)
    t.start()
    sent = 0
    while sent < size:
        chunk = block[: min(len(block), size - sent)]
        conn.sendall(chunk)
        sent += len(chunk)
    t.join()
    if errors:
        sys.exit(errors[0])


def run(port, count, size):
    """The whole exchange; (seconds to serve the connections, seconds of
    the transfer)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = count + 64
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))
    deadline = time.time() + 60
    start = time.time()
    conns = []
    for i in range(count):
        c = connect(port, deadline)
        # Connections one after the other: the server's backlog is small.
        msg = b"%d;" % i
        c.sendall(msg)
        got = b""
        while len(got) < len(msg):
            data = c.recv(64)
            if not data:
                sys.exit("connection %d closed" % i)
            got += data
        if got != msg:
            sys.exit("connection %d: echo %r" % (i, got))
        conns.append(c)
    served = time.time() - start
    start = time.time()
    transfer(conns[0], size)
    moved = time.time() - start
    for c in conns:
        c.close()
    return served, moved


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    size = int(os.environ.get("NYD_LOAD_BYTES", 100 * 1000 * 1000))
    if os.environ.get("NYD_GCSTRESS", "0") not in ("", "0"):
        size = min(size, 2 * 1000 * 1000)
    print("ready", flush=True)
    served, moved = run(port, count, size)
    print("connections %d in %.3f s" % (count, served))
    print("echo %d bytes in %.3f s: %.1f MB/s" % (size, moved, size / moved / 1e6))


if __name__ == "__main__":
    main()
