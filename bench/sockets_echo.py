#!/usr/bin/env python3
"""Socket benchmark, run by hand: the Nydel echo server of
tests/lang/tcp_load.nyd against a Python asyncio echo server, both driven by
the same client (tests/lang/peers/load_peer.py): the time to open and serve
N connections one after the other (each held open and checked with one
echo), then the echo throughput of one connection while all stay open.

    bench/sockets_echo.py build/bench/nydcon [connections] [megabytes]
"""
import importlib.util
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LANG = os.path.join(HERE, "..", "tests", "lang")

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


def load_client():
    spec = importlib.util.spec_from_file_location("load_peer", os.path.join(LANG, "peers", "load_peer.py"))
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
    shutil.copy(os.path.join(LANG, "tcp_load.nyd"), os.path.join(root, "boot.nyd"))
    env = dict(os.environ, NYD_HOME=root)
    p = subprocess.Popen([exe, "-x", str(port), str(count)], cwd=root, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return p, root


def start_asyncio(port):
    return subprocess.Popen([sys.executable, "-c", ASYNCIO_SERVER, str(port)]), None


def measure(client, name, start, count, size):
    port = free_port()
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
    client = load_client()
    measure(client, "nydel", lambda port: start_nydel(exe, port, count), count, size)
    measure(client, "asyncio", start_asyncio, count, size)


if __name__ == "__main__":
    main()
