#!/usr/bin/env python3
"""The binary digits of 2/pi and pi/2 that stdlib/trigreduce.cpp keeps.

  twooverpi.py          prints the two tables as C++
  twooverpi.py --check FILE
                        exits 1 unless FILE holds them, digit for digit

pi is computed in integers with 128 guard bits by two arctangent formulas
(Machin's and Gauss's); the digits are taken only when both give them.
"""
import re
import sys

WORDS = 4      # 64-bit words of 2/pi after the point
GUARD = 128


def arctan_inv(n, one):
    """arctan(1/n) scaled by one, by its series (truncation error < 1 per term)."""
    total, power, k, sign = 0, one // n, 1, 1
    while power:
        total += sign * (power // k)
        power //= n * n
        k += 2
        sign = -sign
    return total


def pi_scaled(bits):
    one = 1 << (bits + GUARD)
    machin = 16 * arctan_inv(5, one) - 4 * arctan_inv(239, one)
    gauss = 48 * arctan_inv(18, one) + 32 * arctan_inv(57, one) - 20 * arctan_inv(239, one)
    return machin, gauss


def digits(bits):
    """floor(2/pi * 2^bits) and floor(pi/2 * 2^63 + 1/2), checked by both formulas."""
    results = []
    for p in pi_scaled(bits):
        # p = pi * 2^(bits+GUARD) within a few hundred units
        twooverpi = (2 << (2 * (bits + GUARD))) // p >> GUARD
        piover2 = ((p >> (bits + GUARD - 63)) + 1) >> 1  # pi/2 * 2^63 = pi * 2^62, rounded
        results.append((twooverpi, piover2))
    if results[0] != results[1]:
        sys.exit("the two formulas disagree")
    return results[0]


def table():
    bits = 64 * WORDS
    twooverpi, piover2 = digits(bits)
    words = [(twooverpi >> (64 * (WORDS - 1 - i))) & ((1 << 64) - 1) for i in range(WORDS)]
    lines = ["static const uint64_t TWOOVERPI[%d] = {" % WORDS]
    lines += ["    0x%016XULL," % w for w in words]
    lines.append("};")
    lines.append("static const uint64_t PIOVER2 = 0x%016XULL;" % piover2)
    return "\n".join(lines)


def main():
    text = table()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        source = open(sys.argv[2]).read()
        found = [re.sub(r"\s+", " ", t) for t in re.findall(r"static const uint64_t (?:TWOOVERPI\[\d+\] = \{[^}]*\}|PIOVER2 = \w+);", source)]
        want = [re.sub(r"\s+", " ", t) for t in re.findall(r"static const uint64_t (?:TWOOVERPI\[\d+\] = \{[^}]*\}|PIOVER2 = \w+);", text)]
        if found != want:
            print("%s does not hold the digits:\n%s" % (sys.argv[2], text))
            return 1
        print("the digits of 2/pi and pi/2 are right")
        return 0
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
