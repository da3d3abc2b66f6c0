"""Momentum indicators tracked on a manual source, fed trades over 200 one-second candles and
shown in the chart panel."""

import json
import math
import unittest
from fractions import Fraction

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
CANDLES = 200
TRACKED = [
    {"kind": "Rsi", "params": [14]},
    {"kind": "Stochastic", "params": [14, 3]},
    {"kind": "Adx", "params": [14]},
    {"kind": "Aroon", "params": [14]},
    {"kind": "Cci", "params": [20]},
    {"kind": "Kst", "params": [3, 7, 14, 28, 35, 42, 56, 63, 70]},
    {"kind": "WaveTrend", "params": [3, 7, 14]},
]
LABELS = ["Rsi(14)", "Stochastic(14,3)", "Adx(14)", "Aroon(14)", "Cci(20)", "Kst(3,7,14,28,35,42,56,63,70)",
          "WaveTrend(3,7,14)"]


def command(kind, **fields):
    return json.dumps(dict(type=kind, **fields))


def trade(price, quantity, timestamp):
    return {"type": "trade", "symbol": {"base": "BTC", "quote": "USDT"}, "price": price,
            "quantity": quantity, "aggressor": "Buy", "timestamp": timestamp}


def fma(a, b, c):
    return float(Fraction(a) * Fraction(b) + Fraction(c))


def fed_trades():
    """Three trades in each of 200 one-second buckets, then one that completes the 200th candle."""
    trades = []
    for i in range(CANDLES):
        base = 43000 + 40 * math.sin(0.21 * i) + 15 * math.sin(1.3 * i) + 0.5 * i
        for k, offset in enumerate((0.0, 6.25 * math.cos(0.9 * i), -4.5)):
            trades.append((f"{base + offset:.2f}", "1", i * 1000 + 300 * k))
    trades.append(("43100.00", "1", CANDLES * 1000))
    return trades


def candles_of(trades):
    buckets = {}
    for price, _, timestamp in trades:
        buckets.setdefault(timestamp // 1000, []).append(float(price))
    return [{"open": p[0], "high": max(p), "low": min(p), "close": p[-1]}
            for _, p in sorted(buckets.items())[:-1]]


def rsi(prices, n):
    """Wilder's relative strength with the fused smoothing step."""
    previous, gains, losses, gain, loss, value = None, [], [], 0.0, 0.0, None
    for x in prices:
        if previous is None:
            previous = x
            continue
        change, previous = x - previous, x
        g, l = (change if change > 0 else 0.0), (-change if change < 0 else 0.0)
        if len(gains) == n:
            gain, loss = fma(gain, n - 1.0, g) * (1.0 / n), fma(loss, n - 1.0, l) * (1.0 / n)
        else:
            gains.append(g)
            losses.append(l)
            if len(gains) < n:
                continue
            gain, loss = sum(gains, -0.0) / n, sum(losses, -0.0) / n
        total = gain + loss
        value = 50.0 if total == 0 else 100.0 * gain / total
    return value


class RollingMean:
    """The shared rolling mean: running sum re-summed every 16 n pushes; a window of equal values
    reads as that value."""

    def __init__(self, n):
        self.n, self.window, self.total, self.pushes, self.run, self.last = n, [], 0.0, 0, 0, None

    def push(self, x):
        self.run = self.run + 1 if self.run and x == self.last else 1
        self.last = x
        if len(self.window) == self.n:
            self.total = x + (self.total - self.window.pop(0))
        else:
            self.total = x + self.total
        self.window.append(x)
        self.pushes += 1
        if self.pushes >= 16 * self.n:
            self.total, self.pushes = sum(self.window, -0.0), 0
        if len(self.window) < self.n:
            return None
        return x if self.run >= self.n else self.total / self.n


def stochastic(candles, k, d):
    mean, out = RollingMean(d), None
    for i in range(k - 1, len(candles)):
        window = candles[i - k + 1:i + 1]
        hh, ll = max(c["high"] for c in window), min(c["low"] for c in window)
        percent_k = 50.0 if hh - ll == 0 else ((candles[i]["close"] - ll) * 100.0) / (hh - ll)
        percent_d = mean.push(percent_k)
        if percent_d is not None:
            out = (percent_k, [percent_k, percent_d])
    return out


def true_range(previous_close, high, low):
    return max(max(high - low, abs(high - previous_close)), abs(low - previous_close))


def adx(candles, n):
    sums, count, value, seeds, out = [0.0, 0.0, 0.0], 0, None, [], None
    for previous, c in zip(candles, candles[1:]):
        up, down = c["high"] - previous["high"], previous["low"] - c["low"]
        terms = [true_range(previous["close"], c["high"], c["low"]),
                 up if up > down and up > 0 else 0.0, down if down > up and down > 0 else 0.0]
        if count == n:
            sums = [t + (s - s / n) for t, s in zip(terms, sums)]
        else:
            sums = [s + t for s, t in zip(sums, terms)]
            count += 1
            if count < n:
                continue
        tr, plus, minus = sums
        plus_di, minus_di = (0.0, 0.0) if tr == 0 else ((plus * 100) / tr, (minus * 100) / tr)
        total = plus_di + minus_di
        dx = 0.0 if total == 0 else (abs(plus_di - minus_di) * 100) / total
        if value is not None:
            value = (dx + (n + -1.0) * value) / n
        else:
            seeds.append(dx)
            if len(seeds) < n:
                continue
            value = sum(seeds, -0.0) / n
        out = (plus_di, [plus_di, minus_di, value])
    return out


def aroon(candles, n):
    window = candles[-(n + 1):]
    at_high = max(i for i, c in enumerate(window) if c["high"] == max(b["high"] for b in window))
    at_low = max(i for i, c in enumerate(window) if c["low"] == min(b["low"] for b in window))
    up, down = (at_high * 100) / n, (at_low * 100) / n
    return up, [up, down]


def cci(candles, n):
    window, total, pushes, value = [], 0.0, 0, None
    for c in candles:
        tp = ((c["high"] + c["low"]) + c["close"]) / 3.0
        if len(window) == n:
            total = total - window.pop(0)
        window.append(tp)
        total = total + tp
        pushes += 1
        if pushes >= n:
            total, pushes = sum(window, -0.0), 0
        if len(window) < n:
            continue
        mean = total / n
        if all(v == window[0] for v in window):
            value = 0.0
            continue
        deviation = sum((abs(v - mean) for v in window), -0.0) / n
        value = 0.0 if deviation == 0 else (tp - mean) / (deviation * 0.015)
    return value


def chart_rows(frame_text):
    for panel in json.loads(frame_text)["panels"]:
        if panel["panel"] == "chart":
            return {row["name"]: row for row in panel["indicators"]}
    raise AssertionError("no chart panel")


class MomentumIndicatorsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.trades = fed_trades()
        cls.candles = candles_of(cls.trades)
        cls.terminal = Terminal(json.dumps({"sources": ["Manual"], "timeframe": "1s", "indicators": TRACKED}))
        cls.terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        for price, quantity, timestamp in cls.trades:
            cls.terminal.command(command("Feed", source=0, event=trade(price, quantity, timestamp)))
        cls.rows = chart_rows(cls.terminal.command(TICK))

    def fields(self, label):
        return [(f["name"], f["value"]) for f in self.rows[label]["fields"]]

    def check(self, label, value, names, components):
        row = self.rows[label]
        self.assertEqual(row["value"], value)
        self.assertEqual(self.fields(label), list(zip(names, components)))

    def test_every_row_has_a_value(self):
        self.assertEqual(list(self.rows), LABELS)
        for label in LABELS:
            with self.subTest(label=label):
                self.assertIsNotNone(self.rows[label]["value"])
                self.assertEqual(self.rows[label]["series"][-1], self.rows[label]["value"])

    def test_rsi_over_every_trade(self):
        self.check("Rsi(14)", rsi([float(p) for p, _, _ in self.trades], 14), [], [])

    def test_stochastic(self):
        value, components = stochastic(self.candles, 14, 3)
        self.check("Stochastic(14,3)", value, ["k", "d"], components)

    def test_adx_answers_plus_di(self):
        value, components = adx(self.candles, 14)
        self.check("Adx(14)", value, ["plus_di", "minus_di", "adx"], components)

    def test_aroon(self):
        value, components = aroon(self.candles, 14)
        self.check("Aroon(14)", value, ["up", "down"], components)

    def test_cci(self):
        self.check("Cci(20)", cci(self.candles, 20), [], [])

    def test_kst_and_wave_trend_fields(self):
        for label, names in (("Kst(3,7,14,28,35,42,56,63,70)", ["kst", "signal"]), ("WaveTrend(3,7,14)", ["wt1", "wt2"])):
            with self.subTest(label=label):
                fields = self.fields(label)
                self.assertEqual([name for name, _ in fields], names)
                self.assertEqual(self.rows[label]["value"], fields[0][1])
        # A price kind: every trade is an input, and the 160th gives the first value.
        self.assertEqual(len(self.rows["Kst(3,7,14,28,35,42,56,63,70)"]["series"]), min(120, len(self.trades) - 159))

    def test_add_indicator_refusals_name_the_kind(self):
        cases = [
            ({"kind": "Stc", "params": [23, 10, 10, 0.5]},
             "invalid config: Stc: invalid period: STC fast period must be strictly less than slow"),
            ({"kind": "Qqe", "params": [0, 5, 0]}, "invalid config: Qqe: period must be greater than zero"),
            ({"kind": "Inertia", "params": [1, 1]}, "invalid config: Inertia: invalid period: RVI period must be >= 2"),
            ({"kind": "ChoppinessIndex", "params": [0]},
             "invalid config: ChoppinessIndex: invalid period: choppiness index needs period >= 2"),
            ({"kind": "Pmo", "params": [3, 1]}, "invalid config: Pmo: invalid period: PMO smoothing periods must be >= 2"),
            ({"kind": "Kst", "params": [1, 1, 1, 1, 1, 1, 1, 1]}, "invalid config: Kst: missing parameter 8"),
        ]
        for spec, message in cases:
            with self.subTest(spec=spec), self.assertRaises(ValueError) as caught:
                self.terminal.command(command("AddIndicator", spec=spec))
            self.assertEqual(str(caught.exception), message)
        self.assertEqual(list(chart_rows(self.terminal.command(TICK))), LABELS)


if __name__ == "__main__":
    unittest.main()
