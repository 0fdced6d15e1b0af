#!/usr/bin/env python3
"""Socket burst benchmark, run by hand: the Nydel server of
tests/lang/tcp_burst.nyd (answers "hi" and closes) against a Python asyncio
server doing the same with the system's largest listen queue, both hit by
the same N clients connecting at once (tests/lang/peers/burst_peer.py):
how many were answered within the limit, and when the last answer came.

    bench/sockets_burst.py build/bench/nydcon [clients] [limit seconds] [rounds]
"""
import os
import shutil
import sys

import sockbench

ASYNCIO_SERVER = r"""
import asyncio, socket, sys

async def hi(reader, writer):
    writer.write(b"hi")
    await writer.drain()
    writer.close()

async def main():
    server = await asyncio.start_server(hi, "127.0.0.1", int(sys.argv[1]), backlog=socket.SOMAXCONN)
    async with server:
        await server.serve_forever()

asyncio.run(main())
"""


def measure(client, name, start, count, limit):
    port = sockbench.free_port()
    proc, root = start(port)
    try:
        answered, seconds = client.run(port, count, limit)
    finally:
        proc.kill()
        proc.wait()
        if root:
            shutil.rmtree(root, ignore_errors=True)
    print("%-8s %4d of %4d clients answered, the last after %7.3f s (limit %g s)" %
          (name, answered, count, seconds, limit))


def main():
    exe = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    client = sockbench.load_peer("burst_peer")
    for _ in range(rounds):
        # The probe and the burst; the server ends after them (if all came).
        measure(client, "nydel", lambda port: sockbench.start_nydel(exe, "tcp_burst.nyd", ["-x", port, count + 1]),
                count, limit)
    for _ in range(rounds):
        measure(client, "asyncio", lambda port: sockbench.start_asyncio(ASYNCIO_SERVER, port), count, limit)


if __name__ == "__main__":
    main()
