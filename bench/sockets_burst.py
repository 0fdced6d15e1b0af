#!/usr/bin/env python3
"""Socket burst benchmark, run by hand: the Nydel server of
tests/lang/tcp_burst.nyd (answers "hi" and closes) against a Python asyncio
server doing the same with the system's largest listen queue, both hit by
the same N clients connecting at once (tests/lang/peers/burst_peer.py):
how many were answered within the limit, and when the last answer came.

    bench/sockets_burst.py build/bench/nydcon [clients] [limit seconds] [rounds]
"""
import importlib.util
import os
import shutil
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LANG = os.path.join(HERE, "..", "tests", "lang")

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


def load_client():
    spec = importlib.util.spec_from_file_location("burst_peer", os.path.join(LANG, "peers", "burst_peer.py"))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def start_nydel(exe, port, count):
    root = tempfile.mkdtemp(prefix="nydbench-")
    shutil.copy(os.path.join(LANG, "tcp_burst.nyd"), os.path.join(root, "boot.nyd"))
    env = dict(os.environ, NYD_HOME=root)
    # The probe and the burst; the server ends after them (if all came).
    p = subprocess.Popen([exe, "-x", str(port), str(count + 1)], cwd=root, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return p, root


def start_asyncio(port):
    return subprocess.Popen([sys.executable, "-c", ASYNCIO_SERVER, str(port)]), None


def measure(client, name, start, count, limit):
    port = free_port()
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
    client = load_client()
    for _ in range(rounds):
        measure(client, "nydel", lambda port: start_nydel(exe, port, count), count, limit)
    for _ in range(rounds):
        measure(client, "asyncio", start_asyncio, count, limit)


if __name__ == "__main__":
    main()
