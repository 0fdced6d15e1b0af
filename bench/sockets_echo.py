#!/usr/bin/env python3
"""Socket benchmark, run by hand: the Nydel echo server of
tests/lang/tcp_load.nyd against a Python asyncio echo server, both driven by
the same client (tests/lang/peers/load_peer.py): the time to open and serve
N connections one after the other (each held open and checked with one
echo), then the echo throughput of one connection while all stay open.

    bench/sockets_echo.py build/bench/nydcon [connections] [megabytes]
"""
import os
import shutil
import subprocess
import sys

import sockbench

ASYNCIO_SERVER = r"""
import asyncio, sys

async def echo(reader, writer):
    while True:
        data = await reader.read(65536)
        if not data:
            break
        writer.write(data)
        await writer.drain()
    writer.close()

async def main():
    server = await asyncio.start_server(echo, "127.0.0.1", int(sys.argv[1]), backlog=3)
    async with server:
        await server.serve_forever()

asyncio.run(main())
"""


def measure(client, name, start, count, size):
    port = sockbench.free_port()
    proc, root = start(port)
    try:
        served, moved = client.run(port, count, size)
    finally:
        if name == "asyncio":
            proc.kill()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            print("%s did not end by itself" % name)
        if root:
            shutil.rmtree(root, ignore_errors=True)
    print("%-8s %6d connections in %7.3f s (%7.0f per s)   echo %5d MB in %6.2f s: %7.1f MB/s" %
          (name, count, served, count / served, size // 1000000, moved, size / moved / 1e6))


def main():
    exe = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    size = int(sys.argv[3]) * 1000000 if len(sys.argv) > 3 else 100000000
    client = sockbench.load_peer("load_peer")
    measure(client, "nydel", lambda port: sockbench.start_nydel(exe, "tcp_load.nyd", ["-x", port, count]), count, size)
    measure(client, "asyncio", lambda port: sockbench.start_asyncio(ASYNCIO_SERVER, port), count, size)


if __name__ == "__main__":
    main()
