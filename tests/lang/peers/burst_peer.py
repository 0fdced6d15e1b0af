"""Peer of tcp_burst.nyd (also used by the socket benchmark): once the
server answers, N clients connect at the same moment, and each must get
"hi" and the end of the stream within the limit (seconds). Prints how many
were answered and when the last answer came; exits with status 1 when any
was not answered in time."""
import selectors
import socket
import sys
import time


def probe(port, deadline):
    """Waits until the server listens; its answer is read and dropped."""
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=10) as c:
                while c.recv(64):
                    pass
                return
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.05)


def burst(port, count, limit):
    """(clients answered "hi", seconds until the last answer or the limit)."""
    sel = selectors.DefaultSelector()
    start = time.time()
    for _ in range(count):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        sel.register(s, selectors.EVENT_READ, bytearray())
    answered, pending, last = 0, count, 0.0
    while pending and time.time() < start + limit:
        for key, _ in sel.select(timeout=0.1):
            try:
                data = key.fileobj.recv(64)
            except BlockingIOError:
                continue
            except OSError:
                data = None  # refused or reset: no answer
            if data:
                key.data.extend(data)
                continue
            if data is not None and key.data == b"hi":
                answered += 1
                last = time.time() - start
            sel.unregister(key.fileobj)
            key.fileobj.close()
            pending -= 1
    for key in list(sel.get_map().values()):
        key.fileobj.close()
    return answered, last if not pending else time.time() - start


def run(port, count, limit):
    probe(port, time.time() + 60)
    return burst(port, count, limit)


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    print("ready", flush=True)
    answered, seconds = run(port, count, limit)
    print("%d of %d answered in %.3f s" % (answered, count, seconds))
    if answered < count:
        sys.exit("only %d of %d clients answered within %g s" % (answered, count, limit))


if __name__ == "__main__":
    main()
