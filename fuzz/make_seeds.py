#!/usr/bin/python3
"""Writes the seed inputs of every fuzz target: fuzz/corpus/<library>/.

The call-sequence harness reads its choices with FuzzedDataProvider, which
takes each integer from the end of the input, the most significant byte
first; the writer below lays the choices out that way. Any byte string is a
valid input, so a seed that no longer reads as written here is still a seed.

    fuzz/make_seeds.py dunra=4 fenco=2 ...   (each library with its count of INIT parameters)
"""
import os
import sys

# Op codes, as the harness numbers them.
REINIT, DATA, CALC, GET, READ_ALL, UNKNOWN, RUN = 0, 1, 3, 4, 5, 6, 7
SHAPES = {"rise": 0, "fall": 1, "flat": 2, "legs": 3, "walk": 4, "noise": 5}


class Input:
    def __init__(self):
        self.taken = []  # bytes in the order the harness takes them

    def int_in(self, lo, hi, v):
        r, n = hi - lo, 0
        while n < 4 and (r >> (8 * n)) > 0:
            n += 1
        self.taken += list((v - lo).to_bytes(n, "big"))

    def u32(self, v):
        self.taken += list(v.to_bytes(4, "big"))

    def probability(self, p):
        self.u32(min(int(p * 0xFFFFFFFF), 0xFFFFFFFF))

    def op(self, code):
        self.int_in(0, 9, code)

    def run(self, slot, shape, count, forming=0, read_every=1, leg=50, step=0.01, start=100.0, seed=1):
        self.op(RUN)
        self.int_in(0, 4, slot)
        self.int_in(0, 5, SHAPES[shape])
        for size, lo, hi in ((0, 1, 40), (224, 41, 400), (254, 401, 5000), (255, 5001, 30000)):
            if lo <= count <= hi:
                self.int_in(0, 255, size)
                self.int_in(lo, hi, count)
        self.int_in(0, 3, forming)
        self.int_in(0, 8, read_every)
        self.int_in(1, 5000, leg)
        self.probability(step / 0.05)
        self.probability(start / 1000.0)
        self.int_in(0, 255, 0)  # the start as given
        self.u32(seed)

    def reinit(self, slot, choice, count):
        """INIT with every parameter the harness's value number `choice`."""
        self.op(REINIT)
        self.int_in(0, 4, slot)
        self.int_in(0, 255, 1)
        for _ in range(count):
            self.int_in(0, 15, choice)

    def bytes(self):
        return bytes(reversed(self.taken))


def seeds(param_count):
    chart = Input()
    chart.run(0, "walk", 300, forming=1, read_every=1, step=0.01, start=100.0, seed=7)
    for _ in range(3):
        chart.op(CALC)
        chart.int_in(0, 4, 0)
        chart.int_in(0, 10, 2)  # some bars back
        chart.int_in(1, 300, 20)
    yield "chart", chart

    legs = Input()
    legs.run(1, "legs", 3000, read_every=5, leg=200, step=0.005, start=500.0, seed=3)
    legs.run(1, "flat", 150, read_every=2)
    yield "legs-then-flat", legs

    # Every parameter at its extreme: INT32_MAX and NaN, then INT32_MIN and
    # infinity, then zero; a short chart after each.
    for name, choice in (("max-nan", 5), ("min-inf", 6), ("zero", 1)):
        extreme = Input()
        extreme.reinit(2, choice, param_count)
        extreme.run(2, "rise", 120, forming=2, read_every=1, step=0.02, start=50.0)
        yield "params-" + name, extreme

    # Bars out of order: a chart, then bar 0, a repeated bar, a skip, bar 1
    # again, a negative bar; CALC and getters at bars with no record.
    order = Input()
    order.run(3, "noise", 40, read_every=1, start=20.0)
    for bar_choice in (6, 2, 4, 5, 7, 9, 8):
        order.op(DATA)
        order.int_in(0, 4, 3)
        order.int_in(0, 11, bar_choice)
        if bar_choice == 4:
            order.int_in(2, 100, 5)  # bars skipped
        elif bar_choice == 7:
            order.int_in(1, 1000, 5)  # how far below zero
        elif bar_choice == 8:
            order.int_in(0, 3, 0)  # INT32_MAX itself
        for price_choice in (0, 0, 0, 0):
            order.int_in(0, 15, price_choice)
        order.int_in(0, 255, 0)
        order.int_in(0, 255, 1)  # with a CALC
    for bar_choice in (5, 6, 7, 8, 3):
        order.op(READ_ALL)
        order.int_in(0, 4, 3)
        order.int_in(0, 10, bar_choice)
    order.op(UNKNOWN)
    order.u32(5)
    yield "out-of-order", order

    # Prices NaN, infinite, zero, negative, subnormal and high below low.
    prices = Input()
    prices.run(4, "walk", 60, start=10.0)
    for p in (5, 6, 7, 1, 4, 11, 9, 8):
        prices.op(DATA)
        prices.int_in(0, 4, 4)
        prices.int_in(0, 11, 0)  # the next bar
        for k in range(4):
            prices.int_in(0, 15, p if k != 2 else 8)  # the low at the largest float
        prices.int_in(0, 255, 0)
        prices.int_in(0, 255, 1)
    prices.run(4, "walk", 60, read_every=1, start=10.0)
    yield "bad-prices", prices


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    counts = {}
    for arg in sys.argv[1:]:
        name, _, count = arg.partition("=")
        counts[name] = int(count)
    for lib, count in counts.items():
        folder = os.path.join(here, "corpus", lib)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds(count):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data.bytes())


if __name__ == "__main__":
    main()
