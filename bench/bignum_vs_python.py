#!/usr/bin/env python3
"""Times the big-integer benchmarks of nydbench and Python 3's built-in
integers on the same operands (the xorshift generator of bench_bignum.cpp),
in one run, and prints the ratios (above 1: Nydel is faster).
Usage: bench/bignum_vs_python.py path/to/nydbench
"""
import json
import subprocess
import sys
import timeit

MASK = (1 << 64) - 1


def operand(seed, bits, odd):
    x, out = seed, bytearray()
    for _ in range(bits // 8):
        x ^= (x << 13) & MASK
        x ^= x >> 7
        x ^= (x << 17) & MASK
        out.append(x & 255)
    out[-1] |= 0x80
    if odd:
        out[0] |= 1
    return int.from_bytes(out, "little")


def best(fn, seconds=0.5):
    """Best time of one call, in nanoseconds, over repeated batches."""
    timer = timeit.Timer(fn)
    number, _ = timer.autorange()
    number = max(1, int(number * seconds / 0.2))
    return min(timer.repeat(repeat=5, number=number)) / number * 1e9


def python_times():
    times = {}
    for bits in (1024, 4096, 16384):
        a, b = operand(1, bits, False), operand(2, bits, False)
        times["BM_BignumMul/%d" % bits] = best(lambda: a * b)
    for bits in (1024, 2048):
        b, e, m = operand(3, bits, False), operand(4, bits, False), operand(5, bits, True)
        times["BM_BignumExpn/%d" % bits] = best(lambda: pow(b, e, m), 2.0)
    return times


def main():
    bench = sys.argv[1]
    out = subprocess.run([bench, "--benchmark_filter=Bignum", "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    nyd = {}
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    for r in json.loads(out)["benchmarks"]:
        if r.get("aggregate_name") == "median":
            nyd[r["run_name"]] = r["cpu_time"] * scale[r["time_unit"]]
    py = python_times()
    print("%-22s %14s %14s %8s" % ("benchmark", "nydel", "python", "py/nyd"))
    for name, t in nyd.items():
        p = py.get(name)
        if p:
            print("%-22s %11.1f us %11.1f us %8.2f" % (name, t / 1e3, p / 1e3, p / t))


if __name__ == "__main__":
    main()
