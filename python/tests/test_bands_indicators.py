"""Bands and trailing stops tracked on a manual source, fed trades over one-minute buckets and shown
in the chart panel."""

import json
import math
import unittest
from fractions import Fraction

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
MINUTE = 60_000
SPECS = [
    {"kind": "Bollinger", "params": [4, 1.5]},
    {"kind": "SuperTrend", "params": [2, 1.5]},
    {"kind": "Psar", "params": [0.02, 0.02, 0.2]},
    {"kind": "QuartileBands", "params": [5]},
]
LABELS = ["Bollinger(4,1.5)", "SuperTrend(2,1.5)", "Psar(0.02,0.02,0.2)", "QuartileBands(5)"]
# Three trades in each of twelve one-minute buckets; the first trade of the thirteenth bucket closes
# the twelfth candle. The market rises, falls through the stops and then stops moving: the last
# four prices are equal, after prices that leave rounding residue in the band's running sums.
TRADES = [
    ["100.1", "101.3", "100.7"],
    ["101.0", "102.4", "101.9"],
    ["102.2", "103.8", "103.1"],
    ["103.5", "104.9", "104.2"],
    ["104.0", "105.6", "105.1"],
    ["104.8", "103.2", "103.6"],
    ["103.0", "101.4", "101.9"],
    ["101.5", "99.8", "100.3"],
    ["100.0", "98.6", "99.1"],
    ["99.4", "100.9", "100.2"],
    ["100.6", "101.7", "0.3"],
    ["0.15", "101.1", "101.1"],
    ["101.1", "101.1"],
]


def fma(a, b, c):
    return float(Fraction(a) * Fraction(b) + Fraction(c))


def midpoint(a, b):
    half_max = 8.988465674311579e307
    return (a + b) * 0.5 if abs(a) <= half_max and abs(b) <= half_max else a * 0.5 + b * 0.5


def prices():
    return [float(p) for bucket in TRADES for p in bucket]


def candles():
    out = []
    for bucket in TRADES[:-1]:
        ps = [float(p) for p in bucket]
        out.append((ps[0], max(ps), min(ps), ps[-1]))
    return out


class Bollinger:
    """The window's mean and population deviation from running sums shifted by an anchor that
    moves to the window mean every n pushes; a window of one value reads exactly."""

    def __init__(self, n, k):
        self.n, self.k = n, k
        self.window, self.anchor, self.s1, self.s2, self.pushes = [], None, 0.0, 0.0, 0

    def step(self, x):
        if len(self.window) == self.n:
            e = self.window.pop(0) - self.anchor
            self.s1, self.s2 = self.s1 - e, self.s2 - e * e
        self.window.append(x)
        if self.anchor is None:
            self.anchor = x
        d = x - self.anchor
        self.s1, self.s2 = self.s1 + d, self.s2 + d * d
        self.pushes += 1
        if self.pushes >= self.n:
            total = -0.0
            for v in self.window:
                total += v
            self.anchor, self.s1, self.s2, self.pushes = total / len(self.window), -0.0, -0.0, 0
            for v in self.window:
                d = v - self.anchor
                self.s1, self.s2 = self.s1 + d, self.s2 + d * d
        if len(self.window) < self.n:
            return None, None
        if len(set(self.window)) == 1:
            middle, var = x, 0.0
        else:
            m1 = self.s1 / self.n
            middle = self.anchor + m1
            var = self.s2 / self.n - m1 * m1
            var = var if var > 0.0 else 0.0
        stddev = math.sqrt(var)
        w = self.k * stddev
        return middle + w, [middle + w, middle, middle - w, stddev]


class QuartileBands:
    def __init__(self, n):
        self.n, self.window = n, []

    @staticmethod
    def quantile(s, q):
        h = q * (len(s) - 1)
        i = math.floor(h)
        if i >= len(s) - 1:
            return s[-1]
        return s[i] + (h - math.floor(h)) * (s[i + 1] - s[i])

    def step(self, x):
        self.window = (self.window + [x])[-self.n:]
        if len(self.window) < self.n:
            return None, None
        s = sorted(self.window)
        lines = [self.quantile(s, 0.75), self.quantile(s, 0.5), self.quantile(s, 0.25)]
        return lines[0], lines


class Atr:
    def __init__(self, n):
        self.n, self.prev_close, self.seed, self.count, self.value = n, None, -0.0, 0, None

    def step(self, high, low, close):
        tr = high - low
        if self.prev_close is not None:
            tr = max(tr, abs(high - self.prev_close), abs(low - self.prev_close))
        self.prev_close = close
        if self.value is not None:
            self.value = fma(self.value, self.n - 1.0, tr) * (1.0 / self.n)
            return self.value
        self.seed += tr
        self.count += 1
        if self.count == self.n:
            self.value = self.seed / self.n
        return self.value


class SuperTrend:
    def __init__(self, n, multiplier):
        self.atr, self.multiplier, self.previous = Atr(n), multiplier, None

    def step(self, candle):
        _, high, low, close = candle
        a = self.atr.step(high, low, close)
        if a is None:
            return None, None
        m = midpoint(high, low)
        upper, lower, direction = m + a * self.multiplier, m - a * self.multiplier, 1.0
        if self.previous:
            pu, pl, pc, pd = self.previous
            upper = upper if upper < pu or pc > pu else pu
            lower = lower if lower > pl or pc < pl else pl
            if pd < 0:
                direction = 1.0 if close > upper else -1.0
            else:
                direction = -1.0 if close < lower else 1.0
        self.previous = (upper, lower, close, direction)
        value = lower if direction > 0 else upper
        return value, [value, direction]


class Psar:
    def __init__(self, start, step, ceiling):
        self.start, self.step_size, self.ceiling = start, step, ceiling
        self.last = self.prev = None
        self.sar = self.ep = None
        self.af, self.short = start, False

    def step(self, candle):
        _, high, low, _ = candle
        if self.last is None:
            self.last = (high, low)
            return None, None
        if self.sar is None:
            up, down = high - self.last[0], self.last[1] - low
            self.short = down > 0 and down > up
            s = self.last[0] if self.short else self.last[1]
            self.ep = low if self.short else high
            self.last = (high, low)
        else:
            s = self.sar + self.af * (self.ep - self.sar)
            s = max(s, self.last[0], self.prev[0]) if self.short else min(s, self.last[1], self.prev[1])
        if not self.short and low <= s:
            s, self.short, self.ep, self.af = max(self.ep, self.last[0], high), True, low, self.start
        elif self.short and high >= s:
            s, self.short, self.ep, self.af = min(self.ep, self.last[1], low), False, high, self.start
        elif (high > self.ep) if not self.short else (low < self.ep):
            self.ep = low if self.short else high
            self.af = min(self.af + self.step_size, self.ceiling)
        self.prev, self.last, self.sar = self.last, (high, low), s
        return s, None


def price_row(model):
    """A price kind steps on every trade; the series holds its latest value after each one."""
    value, fields, series = None, None, []
    for p in prices():
        got, components = model.step(p)
        if got is not None:
            value, fields = got, components
        if value is not None:
            series.append(value)
    return value, fields, series


def candle_row(model):
    """A candle kind steps on the trade that opens the next bucket, with the candle just closed."""
    value, fields, series = None, None, []
    for closed, bucket in zip(candles(), TRADES[1:]):
        got, components = model.step(closed)
        if got is not None:
            value, fields = got, components
        if value is not None:
            series += [value] * len(bucket)
    return value, fields, series


def fed_terminal():
    terminal = Terminal(json.dumps({"sources": ["Manual"], "indicators": SPECS}))
    terminal.command('{"type":"Subscribe","source":0,"symbol":"BTC/USDT"}')
    for minute, bucket in enumerate(TRADES):
        for at, price in enumerate(bucket):
            event = {"type": "trade", "symbol": {"base": "BTC", "quote": "USDT"}, "price": price, "quantity": "1",
                     "aggressor": "Buy", "timestamp": minute * MINUTE + 1000 * (at + 1)}
            terminal.command(json.dumps({"type": "Feed", "source": 0, "event": event}))
    return terminal


def chart(frame_text):
    return next(p for p in json.loads(frame_text)["panels"] if p["panel"] == "chart")


class BandsIndicatorsTest(unittest.TestCase):
    def check_row(self, row, expected, names):
        value, fields, series = expected
        self.assertEqual(row["series"], series)
        self.assertEqual(row["value"], value)
        self.assertEqual(row["fields"], [{"name": n, "value": v} for n, v in zip(names, fields or [])])

    def test_chart_shows_each_label_its_series_and_fields(self):
        rows = chart(fed_terminal().command(TICK))["indicators"]
        # The alias keeps the name it was asked for in the label.
        self.assertEqual([row["name"] for row in rows], LABELS)
        bollinger, super_trend, psar, quartiles = rows

        self.check_row(bollinger, price_row(Bollinger(4, 1.5)), ["upper", "middle", "lower", "stddev"])
        # The last four prices are equal: the bands close on the price with a deviation of exactly 0
        # (the running sums alone would read a variance of 4.5e-13).
        self.assertEqual([f["value"] for f in bollinger["fields"]], [101.1, 101.1, 101.1, 0.0])
        self.check_row(quartiles, price_row(QuartileBands(5)), ["upper", "middle", "lower"])

        self.check_row(super_trend, candle_row(SuperTrend(2, 1.5)), ["value", "direction"])
        # On the way the fall through the lower band turned the trend short.
        trend = SuperTrend(2, 1.5)
        directions = [fields[1] for _, fields in map(trend.step, candles()) if fields]
        self.assertIn(-1.0, directions)
        self.check_row(psar, candle_row(Psar(0.02, 0.02, 0.2)), [])

    def test_add_indicator_with_bad_parameters_raises_the_exact_texts(self):
        terminal = fed_terminal()
        cases = {
            ("Bollinger", (20, 0)): "invalid config: BollingerBands: multiplier must be greater than zero",
            ("DoubleBollinger", (0, 2, 1)):
                "invalid config: DoubleBollinger: invalid period: double bollinger requires k_outer > k_inner",
            ("SuperTrend", (0, 0)): "invalid config: SuperTrend: multiplier must be greater than zero",
            ("Psar", (0.3, 0.02, 0.2)): "invalid config: Psar: invalid period: af_start must be <= af_max",
            ("QuartileBands", (2.5,)):
                "invalid config: QuartileBands: parameter 0 must be a non-negative whole number, got 2.5",
            ("ChandeKrollStop", (3, 2)): "invalid config: ChandeKrollStop: missing parameter 2",
            ("Nrtr", (100,)): "invalid config: Nrtr: invalid parameter: NRTR percentage must be in (0, 100)",
        }
        for (kind, params), message in cases.items():
            with self.subTest(kind=kind):
                with self.assertRaises(ValueError) as raised:
                    terminal.command(json.dumps({"type": "AddIndicator", "spec": {"kind": kind, "params": list(params)}}))
                self.assertEqual(str(raised.exception), message)
        self.assertEqual([row["name"] for row in chart(terminal.command(TICK))["indicators"]], LABELS)


if __name__ == "__main__":
    unittest.main()
