"""Trend indicators tracked from a configuration, fed trades on a manual source, shown in the chart."""

import json
import math
import unittest

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
SERIES_CAPACITY = 120
TRACKED = [
    {"kind": "MacdIndicator", "params": [12, 26, 9]},
    {"kind": "Alligator", "params": [13, 8, 5]},
    {"kind": "HeikinAshi", "params": []},
    {"kind": "SmoothedHeikinAshi", "params": [14]},
    {"kind": "Vwma", "params": [14]},
    {"kind": "ThreeLineBreak", "params": [3]},
]


def command(kind, **fields):
    return json.dumps(dict(type=kind, **fields))


def trade(price, quantity, timestamp):
    return {"type": "trade", "symbol": {"base": "BTC", "quote": "USDT"}, "price": price,
            "quantity": quantity, "aggressor": "Buy", "timestamp": timestamp}


def midpoint(a, b):
    half_max = 8.988465674311579e307
    return (a + b) * 0.5 if abs(a) <= half_max and abs(b) <= half_max else a * 0.5 + b * 0.5


def fed_trades():
    """Three trades in each of 40 one-second buckets, then one that completes the 40th candle and
    one more without a candle, after which the candle kinds' components must stay shown."""
    trades = []
    for i in range(40):
        base = round(100 + 6 * math.sin(0.45 * i) + 0.1 * i, 2)
        for k, (offset, quantity) in enumerate([(0.0, "1.5"), (0.75, "0.5"), (-0.5, str(1 + i % 4))]):
            trades.append((f"{base + offset:.2f}", quantity, i * 1000 + 300 * k))
    trades.append(("101.00", "1", 40_000))
    trades.append(("101.50", "1", 40_300))
    return trades


def candles_of(trades):
    """The completed candles, in the order in which the trades complete them."""
    buckets = {}
    for price, quantity, timestamp in trades:
        buckets.setdefault(timestamp // 1000, []).append((float(price), float(quantity)))
    out = []
    for second in sorted(buckets)[:-1]:
        prices = [p for p, _ in buckets[second]]
        out.append({"open": prices[0], "high": max(prices), "low": min(prices), "close": prices[-1],
                    "volume": sum(q for _, q in buckets[second])})
    return out


class HeikinAshi:
    def __init__(self):
        self.previous = None

    def step(self, c):
        close = (((c["open"] + c["high"]) + c["low"]) + c["close"]) * 0.25
        opening = midpoint(*self.previous) if self.previous else midpoint(c["open"], c["close"])
        bar = [opening, max(max(c["high"], opening), close), min(min(c["low"], opening), close), close]
        self.previous = (opening, close)
        return bar[0], bar


class Alligator:
    def __init__(self, *periods):
        self.lines = [{"n": n, "seed": [], "value": None} for n in periods]

    def step(self, c):
        median = midpoint(c["high"], c["low"])
        for line in self.lines:
            if line["value"] is None:
                line["seed"].append(median)
                if len(line["seed"]) == line["n"]:
                    total = 0.0
                    for x in line["seed"]:
                        total = x + total
                    line["value"] = total / line["n"]
            else:
                n = float(line["n"])
                line["value"] = (median + line["value"] * (n + -1.0)) / n
        values = [line["value"] for line in self.lines]
        return (values[0], values) if None not in values else (None, None)


class Vwma:
    def __init__(self, n):
        self.n, self.window, self.pushes = n, [], 0
        self.pv = self.v = self.p = 0.0

    def step(self, c):
        price, volume = c["close"], c["volume"]
        if len(self.window) == self.n:
            old_price, old_volume = self.window.pop(0)
            self.pv, self.v, self.p = self.pv - old_price * old_volume, self.v - old_volume, self.p - old_price
        self.window.append((price, volume))
        self.pv, self.v, self.p = price * volume + self.pv, volume + self.v, price + self.p
        self.pushes += 1
        if self.pushes == self.n:
            self.pv = self.v = self.p = -0.0
            for a, b in self.window:
                self.pv, self.v, self.p = self.pv + a * b, self.v + b, self.p + a
            self.pushes = 0
        if len(self.window) < self.n:
            return None, None
        return (self.pv / self.v if self.v > 0 else self.p / self.n), None


class ThreeLineBreak:
    def __init__(self, n):
        self.n, self.lines, self.direction = n, [], 0

    def step(self, c):
        close = c["close"]
        if not self.lines:
            self.lines.append(close)
            return None, None
        added = 0
        if self.direction >= 0:
            added = 1 if close > self.lines[-1] else -1 if close < min(self.lines) else 0
        else:
            added = -1 if close < self.lines[-1] else 1 if close > max(self.lines) else 0
        if added:
            self.direction = added
            self.lines = (self.lines + [close])[-self.n:]
        return (float(self.direction), None) if self.direction else (None, None)


def expected_row(model, trades):
    """The value, the fields and the series that the chart shows for a candle kind: the series
    repeats the last value at every input once there is one."""
    completed = iter(candles_of(trades))
    seen_seconds = set()
    value, fields, series = None, None, []
    for _, _, timestamp in trades:
        second = timestamp // 1000
        if seen_seconds and second not in seen_seconds:
            got, components = model.step(next(completed))
            if got is not None:
                value, fields = got, components
        seen_seconds.add(second)
        if value is not None:
            series.append(value)
    return value, fields, series[-SERIES_CAPACITY:]


def chart_rows(frame_text):
    for panel in json.loads(frame_text)["panels"]:
        if panel["panel"] == "chart":
            return {row["name"]: row for row in panel["indicators"]}
    raise AssertionError("no chart panel")


class TrendIndicatorsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.trades = fed_trades()
        cls.terminal = Terminal(json.dumps({"sources": ["Manual"], "timeframe": "1s", "indicators": TRACKED}))
        cls.terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        for price, quantity, timestamp in cls.trades:
            cls.terminal.command(command("Feed", source=0, event=trade(price, quantity, timestamp)))
        cls.rows = chart_rows(cls.terminal.command(TICK))

    def check_candle_kind(self, label, model, names):
        value, fields, series = expected_row(model, self.trades)
        row = self.rows[label]
        self.assertIsNotNone(value)
        self.assertEqual(row["value"], value)
        self.assertEqual(row["series"], series)
        self.assertEqual(row["fields"], [{"name": n, "value": v} for n, v in zip(names, fields or [])])

    def test_every_tracked_row_is_shown(self):
        self.assertEqual(list(self.rows), ["MacdIndicator(12,26,9)", "Alligator(13,8,5)", "HeikinAshi",
                                           "SmoothedHeikinAshi(14)", "Vwma(14)", "ThreeLineBreak(3)"])

    def test_heikin_ashi(self):
        self.check_candle_kind("HeikinAshi", HeikinAshi(), ["open", "high", "low", "close"])

    def test_alligator(self):
        self.check_candle_kind("Alligator(13,8,5)", Alligator(13, 8, 5), ["jaw", "teeth", "lips"])

    def test_vwma(self):
        self.check_candle_kind("Vwma(14)", Vwma(14), [])

    def test_three_line_break(self):
        self.check_candle_kind("ThreeLineBreak(3)", ThreeLineBreak(3), [])

    def test_macd_components(self):
        row = self.rows["MacdIndicator(12,26,9)"]
        macd, signal, histogram = row["fields"]
        self.assertEqual([f["name"] for f in row["fields"]], ["macd", "signal", "histogram"])
        self.assertEqual(row["value"], macd["value"])
        self.assertEqual(histogram["value"], macd["value"] - signal["value"])
        # A price kind: every trade is an input, and the 34th gives the first value.
        self.assertEqual(len(row["series"]), len(self.trades) - 33)
        self.assertEqual(row["series"][-1], row["value"])

    def test_smoothed_heikin_ashi_components(self):
        row = self.rows["SmoothedHeikinAshi(14)"]
        self.assertEqual([f["name"] for f in row["fields"]], ["open", "high", "low", "close"])
        self.assertEqual(row["value"], row["fields"][0]["value"])
        opening, high, low, close = (f["value"] for f in row["fields"])
        self.assertGreaterEqual(high, max(opening, close))
        self.assertLessEqual(low, min(opening, close))
        self.assertEqual(row["series"][-1], row["value"])

    def test_add_indicator_refusals_name_the_kind(self):
        cases = [
            ({"kind": "Alma", "params": [9, 1.5, 6]},
             "invalid config: Alma: invalid period: ALMA offset must be a finite value in [0, 1]"),
            ({"kind": "Macd", "params": [26, 12, 9]},
             "invalid config: MacdIndicator: invalid period: fast period must be strictly less than slow period"),
            ({"kind": "MacdExt", "params": [12, 9]},
             "invalid config: MacdExt: invalid period: unsupported moving-average type code (expected 0..=5)"),
            ({"kind": "AcceleratorOscillator", "params": [3, 3, 0]},
             "invalid config: AcceleratorOscillator: invalid period: AO fast period must be strictly less than slow"),
        ]
        for spec, message in cases:
            with self.subTest(spec=spec), self.assertRaises(ValueError) as caught:
                self.terminal.command(command("AddIndicator", spec=spec))
            self.assertEqual(str(caught.exception), message)
        self.assertEqual(list(chart_rows(self.terminal.command(TICK))), list(self.rows))


if __name__ == "__main__":
    unittest.main()
