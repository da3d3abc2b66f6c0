"""Volatility and volume indicators tracked on a manual source and shown in the chart panel."""

import json
import unittest
from fractions import Fraction

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
MINUTE = 60_000
SPECS = [
    {"kind": "Atr", "params": [3]},
    {"kind": "Mfi", "params": [5]},
    {"kind": "VolatilityCone", "params": [2, 3]},
    {"kind": "VolumeWeightedSr", "params": [3]},
]
# Two trades in each of ten one-minute buckets, (price, quantity, side); the first trade of the
# eleventh bucket closes the tenth candle.
TRADES = [
    [(100.0, 1.0, "Buy"), (101.5, 2.0, "Sell")],
    [(102.0, 1.5, "Buy"), (100.5, 0.5, "Buy")],
    [(99.0, 3.0, "Sell"), (99.5, 1.0, "Buy")],
    [(101.0, 2.0, "Buy"), (103.0, 1.0, "Buy")],
    [(104.0, 0.5, "Sell"), (102.5, 2.5, "Sell")],
    [(101.0, 1.0, "Buy"), (100.0, 1.0, "Sell")],
    [(98.5, 2.0, "Sell"), (99.0, 0.5, "Buy")],
    [(100.0, 1.5, "Buy"), (102.0, 1.0, "Buy")],
    [(103.5, 2.0, "Buy"), (103.0, 1.0, "Sell")],
    [(102.0, 0.5, "Sell"), (104.5, 3.0, "Buy")],
    [(105.0, 1.0, "Buy")],
]


def fma(a, b, c):
    return float(Fraction(a) * Fraction(b) + Fraction(c))


def candles():
    out = []
    for bucket in TRADES[:-1]:
        prices = [p for p, _, _ in bucket]
        out.append((prices[0], max(prices), min(prices), prices[-1], sum(q for _, q, _ in bucket)))
    return out


def per_trade(per_candle):
    """A tracked indicator's chart series: from its first value on, the latest value after every
    trade. The first trade of a bucket closes the candle before it."""
    series, last = [], None
    for closed, bucket in zip(per_candle, TRADES[1:]):
        last = closed if closed is not None else last
        if last is not None:
            series += [last] * len(bucket)
    return series


def warmed(count, warmup):
    return [None] * (warmup - 1) + [1.0] * (count - warmup + 1)


def atr_values(n):
    """Wilder's average true range, seeded with the mean of the first n true ranges."""
    values, seed, prev_close, value = [], -0.0, None, None
    for count, (_, high, low, close, _) in enumerate(candles(), start=1):
        tr = high - low if prev_close is None else max(high - low, abs(high - prev_close), abs(low - prev_close))
        prev_close = close
        if value is not None:
            value = fma(value, n - 1.0, tr) * (1.0 / n)
        else:
            seed += tr
            if count == n:
                value = seed / n
        values.append(value)
    return values


def fed_terminal():
    terminal = Terminal(json.dumps({"sources": ["Manual"], "indicators": SPECS}))
    terminal.command('{"type":"Subscribe","source":0,"symbol":"BTC/USDT"}')
    for minute, bucket in enumerate(TRADES):
        for at, (price, quantity, side) in enumerate(bucket):
            event = {"type": "trade", "symbol": {"base": "BTC", "quote": "USDT"}, "price": str(price),
                     "quantity": str(quantity), "aggressor": side, "timestamp": minute * MINUTE + 1000 * (at + 1)}
            terminal.command(json.dumps({"type": "Feed", "source": 0, "event": event}))
    return terminal


def chart(frame_text):
    return next(p for p in json.loads(frame_text)["panels"] if p["panel"] == "chart")


class VolatilityVolumeIndicatorsTest(unittest.TestCase):
    def test_chart_shows_each_series_and_the_named_fields_in_order(self):
        indicators = chart(fed_terminal().command(TICK))["indicators"]
        self.assertEqual([row["name"] for row in indicators],
                         ["Atr(3)", "Mfi(5)", "VolatilityCone(2,3)", "VolumeWeightedSr(3)"])
        atr, mfi, cone, sr = indicators

        # A value on every closed candle from the warm-up on: ten candles, warm-ups 3, 6, 5 and 3.
        self.assertEqual(atr["series"], per_trade(atr_values(3)))
        self.assertEqual(atr["value"], atr["series"][-1])
        self.assertEqual(atr["fields"], [])
        self.assertEqual(len(mfi["series"]), len(per_trade(warmed(10, 6))))
        self.assertTrue(0.0 <= mfi["value"] <= 100.0)
        self.assertEqual(mfi["fields"], [])

        self.assertEqual(len(cone["series"]), len(per_trade(warmed(10, 5))))
        self.assertEqual([f["name"] for f in cone["fields"]], ["current", "min", "median", "max", "percentile"])
        current, low, median, high, percentile = (f["value"] for f in cone["fields"])
        self.assertEqual(current, cone["value"])
        self.assertTrue(low <= median <= high)
        self.assertIn(percentile, [count / 3 * 100.0 for count in (1, 2, 3)])

        self.assertEqual(len(sr["series"]), len(per_trade(warmed(10, 3))))
        self.assertEqual([f["name"] for f in sr["fields"]], ["support", "resistance"])
        support, resistance = (f["value"] for f in sr["fields"])
        self.assertEqual(support, sr["value"])
        lows = [c[2] for c in candles()[-3:]]
        highs = [c[1] for c in candles()[-3:]]
        self.assertTrue(min(lows) <= support <= max(lows))
        self.assertTrue(min(highs) <= resistance <= max(highs))

    def test_add_indicator_with_bad_parameters_raises_the_exact_texts(self):
        terminal = fed_terminal()
        cases = {
            ("Atr", (0,)): "invalid config: Atr: period must be greater than zero",
            ("Mfi", ()): "invalid config: Mfi: missing parameter 0",
            ("VolatilityCone", (1, 3)):
                "invalid config: VolatilityCone: invalid period: volatility cone window and lookback must both be >= 2",
            ("VolumeWeightedSr", (2.5,)):
                "invalid config: VolumeWeightedSr: parameter 0 must be a non-negative whole number, got 2.5",
            ("AverageDailyRange", (0, 1.5)): "invalid config: AverageDailyRange: parameter 1 must be a whole number, got 1.5",
            ("YangZhangVolatility", (1, 0)): "invalid config: YangZhangVolatility: period must be greater than zero",
            ("JumpIndicator", (14, -2)):
                "invalid config: JumpIndicator: invalid parameter: jump indicator threshold must be finite and positive",
        }
        for (kind, params), message in cases.items():
            with self.subTest(kind=kind):
                with self.assertRaises(ValueError) as raised:
                    terminal.command(json.dumps({"type": "AddIndicator", "spec": {"kind": kind, "params": list(params)}}))
                self.assertEqual(str(raised.exception), message)
        names = [row["name"] for row in chart(terminal.command(TICK))["indicators"]]
        self.assertEqual(names, ["Atr(3)", "Mfi(5)", "VolatilityCone(2,3)", "VolumeWeightedSr(3)"])


if __name__ == "__main__":
    unittest.main()
