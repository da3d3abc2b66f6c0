"""Chart-pattern, Fibonacci, Ichimoku, zig-zag and pivot-reversal kinds fed from a manual source."""

import json
import unittest

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
MINUTE = 60_000

# Closes of one candle a minute; each candle opens at the close before it, so its high and low
# are the larger and smaller of the two. A mild start (2 % swings, none of 5 %), then the pivots
# of a bullish Gartley: X 1000, A 2000, B 1382, C 1753, D 1214, confirmed by the rise to 1300.
CLOSES = [1200, 1180, 1210, 1190, 1215, 1195, 1220, 1200, 1000, 2000, 1382, 1753, 1214, 1300]

INDICATORS = [
    {"kind": "Gartley"},
    {"kind": "Triangle"},
    {"kind": "FibRetracement"},
    {"kind": "Ichimoku", "params": [9, 26, 52, 26]},
    {"kind": "ZigZag", "params": [0.02]},
    {"kind": "PivotReversal", "params": [3, 7]},
]


def candle(i):
    close = CLOSES[i]
    open_ = CLOSES[i - 1] if i > 0 else close
    return open_, max(open_, close), min(open_, close), close


def trade(price, timestamp):
    return {"type": "trade", "symbol": {"base": "BTC", "quote": "USDT"}, "price": str(price),
            "quantity": "1", "aggressor": "Buy", "timestamp": timestamp}


class ChartIndicatorsTest(unittest.TestCase):
    def setUp(self):
        self.terminal = Terminal(json.dumps({"sources": ["Manual"], "indicators": INDICATORS}))
        self.terminal.command(json.dumps({"type": "Subscribe", "source": 0, "symbol": "BTC-USDT"}))

    def feed(self, price, timestamp):
        self.terminal.command(json.dumps({"type": "Feed", "source": 0, "event": trade(price, timestamp)}))

    def feed_candles(self, first, last):
        """Candles first..last as four trades each, inside their minute."""
        for i in range(first, last + 1):
            for k, price in enumerate(candle(i)):
                self.feed(price, i * MINUTE + k * 1000)

    def shown(self):
        """The chart panel's indicators by label: value and fields, the series left out."""
        frame = json.loads(self.terminal.command(TICK))
        chart = next(p for p in frame["panels"] if p["panel"] == "chart")
        return {row["name"]: (row["value"], [(f["name"], f["value"]) for f in row["fields"]])
                for row in chart["indicators"]}

    def test_closed_candles_reach_every_kind(self):
        # Candles 0 to 12, closed by the first trade of candle 13: the fifth pivot fills the
        # Gartley's list, but its pivots do not form the pattern.
        self.feed_candles(0, 12)
        self.feed(candle(13)[0], 13 * MINUTE)
        shown = self.shown()
        self.assertEqual(shown["Gartley"], (0.0, []))
        self.assertEqual(shown["ZigZag(0.02)"], (1753.0, [("swing", 1753.0), ("direction", 1.0)]))

        # The rest of candle 13 and the trade that closes it: D is confirmed.
        for k, price in enumerate(candle(13)[1:], start=1):
            self.feed(price, 13 * MINUTE + k * 1000)
        self.feed(1300, 14 * MINUTE)
        shown = self.shown()

        start, end = 1753.0, 1214.0
        ratios = [0.0, 0.236, 0.382, 0.5, 0.618, 0.786]
        levels = [end + k * (start - end) for k in ratios] + [end + (start - end)]
        names = ["level_0", "level_236", "level_382", "level_500", "level_618", "level_786", "level_1000"]
        # Nine candles back the highest high is 2000 and the lowest low 1000.
        expected = {
            "Gartley": (1.0, []),
            "Triangle": (0.0, []),
            "FibRetracement": (1214.0, list(zip(names, levels))),
            "Ichimoku(9,26,52,26)": (1500.0, [("tenkan", 1500.0)]),
            "ZigZag(0.02)": (1214.0, [("swing", 1214.0), ("direction", -1.0)]),
            "PivotReversal(3,7)": (0.0, []),
        }
        self.assertEqual(shown, expected)
        self.assertEqual(list(shown), [label for label in expected])

        # Trades inside the candle that has just opened close nothing: every value stays.
        for k, price in enumerate([1310, 1290, 1305], start=1):
            self.feed(price, 14 * MINUTE + k * 1000)
        self.assertEqual(self.shown(), expected)


if __name__ == "__main__":
    unittest.main()
