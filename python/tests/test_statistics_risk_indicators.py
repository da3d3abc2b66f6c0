"""Statistics and risk indicators tracked on a manual source and shown in the chart panel."""

import datetime
import json
import math
import unittest
from fractions import Fraction

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
MINUTE = 60_000
DAY = 86_400_000
# Per-step returns fed as trade prices: the return kinds read the price series, and a manual
# source takes negative prices.
RETURNS = [0.01, -0.02, 0.015, 0.03, -0.01, 0.005, -0.025, 0.02, 0.0, 0.01, 0.01, 0.01, 0.01, 0.01]
RETURN_SPECS = [
    {"kind": "SharpeRatio", "params": [5, 0]},
    {"kind": "ValueAtRisk", "params": [5, 0.95]},
    {"kind": "MaxDrawdown", "params": [5]},
    {"kind": "ZScore", "params": [5]},
]
# One trade a day at noon around the end of February 2100, which is no leap year.
FEB_25_2100 = (datetime.date(2100, 2, 25) - datetime.date(1970, 1, 1)).days * DAY
DAILY_CLOSES = [100.0, 102.0, 101.0, 104.0, 103.0, 106.0, 105.0]


def fma(a, b, c):
    return float(Fraction(a) * Fraction(b) + Fraction(c))


def total(values):
    out = -0.0
    for v in values:
        out += v
    return out


class ShiftedSums:
    """Running sums of (value - anchor) and its square over n values, re-anchored on the window
    mean every n pushes; a window of equal values reads its value as the mean and no spread."""

    def __init__(self, n):
        self.n, self.window, self.anchor, self.s1, self.s2, self.pushes = n, [], None, 0.0, 0.0, 0

    def push(self, x):
        if len(self.window) == self.n:
            e = self.window.pop(0) - self.anchor
            self.s1 -= e
            self.s2 -= e * e
        self.window.append(x)
        if self.anchor is None:
            self.anchor = x
        d = x - self.anchor
        self.s1 += d
        self.s2 += d * d
        self.pushes += 1
        if self.pushes >= self.n:
            self.anchor = total(self.window) / len(self.window)
            self.s1, self.s2 = -0.0, -0.0
            for v in self.window:
                self.s1 += v - self.anchor
                self.s2 += (v - self.anchor) * (v - self.anchor)
            self.pushes = 0
        return len(self.window) == self.n

    def flat(self):
        return all(v == self.window[-1] for v in self.window)

    def mean(self):
        return self.window[-1] if self.flat() else self.anchor + self.s1 / self.n

    def population_variance(self):
        m1 = self.s1 / self.n
        return 0.0 if self.flat() else max(self.s2 / self.n - m1 * m1, 0.0)

    def sample_variance(self):
        d = self.s1 / self.n
        return 0.0 if self.flat() else max(fma(self.n, -(d * d), self.s2) / (self.n - 1), 0.0)


def sharpe(n, risk_free):
    sums, out = ShiftedSums(n), []
    for r in RETURNS:
        if not sums.push(r):
            out.append(None)
            continue
        var = sums.sample_variance()
        out.append(0.0 if var == 0 else (sums.mean() - risk_free) / math.sqrt(var))
    return out


def z_score(n):
    sums, out = ShiftedSums(n), []
    for x in RETURNS:
        if not sums.push(x):
            out.append(None)
            continue
        var = sums.population_variance()
        out.append(0.0 if var == 0 else (x - sums.mean()) / math.sqrt(var))
    return out


def windows(n):
    return [None if i + 1 < n else RETURNS[i + 1 - n:i + 1] for i in range(len(RETURNS))]


def value_at_risk(n, confidence):
    out = []
    for w in windows(n):
        if w is None:
            out.append(None)
            continue
        s = sorted(w)
        h = (1 - confidence) * (n - 1)
        lo, hi = math.floor(h), math.ceil(h)
        q = s[lo] if lo == hi else s[lo] + (h - lo) * (s[hi] - s[lo])
        out.append(max(-q, 0.0) or 0.0)
    return out


def max_drawdown(n):
    out = []
    for w in windows(n):
        if w is None:
            out.append(None)
            continue
        peak, deepest = -math.inf, 0.0
        for v in w:
            peak = max(peak, v)
            if peak > 0:
                deepest = max(deepest, (peak - v) / peak)
        out.append(deepest)
    return out


def series(values):
    """The chart's series: from the first value on, the latest value after every input."""
    out, last = [], None
    for v in values:
        last = v if v is not None else last
        if last is not None:
            out.append(last)
    return out


def turn_of_month_per_candle(start_days, end_days):
    """The mean return of the counted days after each daily candle (the candle of day i closes
    when the trade of day i + 1 arrives)."""
    out, total_return, count = [], 0.0, 0
    for i in range(2, len(DAILY_CLOSES) - 1):
        # The candle of day i closes the date of day i - 1, whose return is from day i - 2.
        closed = datetime.date(2100, 2, 25) + datetime.timedelta(days=i - 1)
        length = (closed.replace(day=28) + datetime.timedelta(days=4)).replace(day=1) - datetime.timedelta(days=1)
        last_days_after = 0 if end_days > length.day else length.day - end_days
        if closed.day <= start_days or closed.day > last_days_after:
            total_return += DAILY_CLOSES[i - 1] / DAILY_CLOSES[i - 2] - 1
            count += 1
        out.append(total_return / count if count else None)
    return [None, None] + out


def command(kind, **fields):
    return json.dumps(dict(type=kind, **fields))


def feed(terminal, prices_and_times):
    terminal.command(command("Subscribe", source=0, symbol="BTC/USDT"))
    for price, timestamp in prices_and_times:
        event = {"type": "trade", "symbol": {"base": "BTC", "quote": "USDT"}, "price": repr(price), "quantity": "1",
                 "aggressor": "Buy", "timestamp": timestamp}
        terminal.command(command("Feed", source=0, event=event))


def chart_rows(terminal):
    panel = next(p for p in json.loads(terminal.command(TICK))["panels"] if p["panel"] == "chart")
    return {row["name"]: row for row in panel["indicators"]}


class StatisticsRiskIndicatorsTest(unittest.TestCase):
    def test_return_kinds_over_returns_fed_as_prices(self):
        terminal = Terminal(json.dumps({"sources": ["Manual"], "indicators": RETURN_SPECS}))
        feed(terminal, [(r, 1000 * (i + 1)) for i, r in enumerate(RETURNS)])
        rows = chart_rows(terminal)
        self.assertEqual(list(rows), ["SharpeRatio(5,0)", "ValueAtRisk(5,0.95)", "MaxDrawdown(5)", "ZScore(5)"])
        expected = {
            "SharpeRatio(5,0)": sharpe(5, 0.0),
            "ValueAtRisk(5,0.95)": value_at_risk(5, 0.95),
            "MaxDrawdown(5)": max_drawdown(5),
            "ZScore(5)": z_score(5),
        }
        for label, values in expected.items():
            with self.subTest(label=label):
                row = rows[label]
                self.assertEqual(row["series"], series(values))
                self.assertEqual(len(row["series"]), len(RETURNS) - 4)
                self.assertEqual(row["value"], values[-1])
                self.assertEqual(row["fields"], [])
        # The last five returns are equal: no spread, so both ratios read exactly 0.
        self.assertEqual(rows["SharpeRatio(5,0)"]["value"], 0.0)
        self.assertEqual(rows["ZScore(5)"]["value"], 0.0)

    def test_turn_of_month_over_daily_candles(self):
        terminal = Terminal(json.dumps({"sources": ["Manual"], "timeframe": "1d",
                                        "indicators": [{"kind": "TurnOfMonth", "params": [1, 1, 0]}]}))
        feed(terminal, [(c, FEB_25_2100 + i * DAY + DAY // 2) for i, c in enumerate(DAILY_CLOSES)])
        row = chart_rows(terminal)["TurnOfMonth(1,1,0)"]
        # A value per closed candle: the first trade of each day closes the day before it.
        per_candle = turn_of_month_per_candle(1, 1)
        self.assertEqual(row["series"], series(per_candle))
        self.assertEqual(row["value"], per_candle[-1])
        # 28 February and 1 March count; 27 February and 2 March do not.
        self.assertEqual(row["value"], ((104.0 / 101.0 - 1) + (103.0 / 104.0 - 1)) / 2)

    def test_add_indicator_with_bad_parameters_raises_the_exact_texts(self):
        terminal = Terminal(json.dumps({"sources": ["Manual"], "indicators": RETURN_SPECS}))
        feed(terminal, [(0.01, 1000)])
        cases = [
            ("SharpeRatio", [5], "invalid config: SharpeRatio: missing parameter 1"),
            ("ValueAtRisk", [5, 1],
             "invalid config: ValueAtRisk: invalid period: confidence must lie strictly between 0 and 1"),
            ("Autocorrelation", [0, 0],
             "invalid config: Autocorrelation: invalid period: autocorrelation lag must be >= 1"),
            ("RSquared", [1], "invalid config: RSquared: invalid period: R² needs period >= 2"),
            ("TurnOfMonth", [0, 0, 0], "invalid config: TurnOfMonth: period must be greater than zero"),
            ("MaxDrawdown", [-1], "invalid config: MaxDrawdown: parameter 0 must be a non-negative whole number, got -1"),
            # The work of one update is bounded so that one request cannot freeze the terminal.
            ("SampleEntropy", [2001, 2, 0.2],
             "invalid config: SampleEntropy: invalid period: sample entropy needs period <= 2000"),
            ("HurstExponent", [1000000, 3],
             "invalid config: HurstExponent: invalid period: Hurst period * chunks must be <= 2000000"),
        ]
        for kind, params, message in cases:
            with self.subTest(kind=kind):
                with self.assertRaises(ValueError) as raised:
                    terminal.command(command("AddIndicator", spec={"kind": kind, "params": params}))
                self.assertEqual(str(raised.exception), message)
        self.assertEqual(list(chart_rows(terminal)),
                         ["SharpeRatio(5,0)", "ValueAtRisk(5,0.95)", "MaxDrawdown(5)", "ZScore(5)"])


if __name__ == "__main__":
    unittest.main()
