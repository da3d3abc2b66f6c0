"""Candlestick and DeMark kinds tracked on a manual market, fed candle by candle through trades."""

import json
import unittest

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
MINUTE = 60_000

# Three flat candles, a buy setup of seven falling closes, an engulfing turn, a sell setup of
# seven rising closes, then rising three methods whose last three candles are a morning star.
CANDLES = [
    (100, 101, 99, 100), (100, 101, 99, 100), (100, 101, 99, 100),
    (100, 100.5, 98.5, 99), (99, 99.5, 97.5, 98), (98, 98.5, 96.5, 97), (97, 97.5, 95.5, 96),
    (96, 96.5, 94.5, 95), (95, 95.5, 93.5, 94), (94, 94.5, 92.5, 93),
    (92.5, 97.5, 92.5, 97),
    (97, 98.5, 96.5, 98), (98, 99.5, 97.5, 99), (99, 100.5, 98.5, 100), (100, 101.5, 99.5, 101),
    (101, 102.5, 100.5, 102),
    (101.5, 103.25, 101.25, 103), (102.75, 103, 102.25, 102.5), (102.5, 102.75, 101.75, 102),
    (101.875, 102, 101.5, 101.625), (101.75, 103.75, 101.75, 103.5),
]

SPECS = [
    ("Engulfing", []), ("MorningEveningStar", []), ("RisingThreeMethods", []), ("LongLine", []),
    ("TdSequential", [3, 7, 14, 28]), ("TdMovingAverage", [3, 7]), ("TdRiskLevel", [3, 7]),
]


def command(kind, **fields):
    return json.dumps(dict(type=kind, **fields))


def trade(price, timestamp):
    return {"type": "trade", "symbol": {"base": "BTC", "quote": "USDT"}, "price": repr(float(price)),
            "quantity": "1", "aggressor": "Buy", "timestamp": timestamp}


class CandleIndicatorsTest(unittest.TestCase):
    def setUp(self):
        self.terminal = Terminal(json.dumps({"sources": ["Manual"]}))
        self.terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        for kind, params in SPECS:
            self.terminal.command(command("AddIndicator", spec={"kind": kind, "params": params}))

    def feed(self, price, timestamp):
        self.terminal.command(command("Feed", source=0, event=trade(price, timestamp)))

    def chart_after_candles(self):
        # Each candle trades its open, high, low and close within its minute; the next
        # minute's first trade closes it.
        for minute, (o, h, l, c) in enumerate(CANDLES):
            for offset, price in enumerate((o, h, l, c)):
                self.feed(price, minute * MINUTE + offset * 10_000)
        self.feed(CANDLES[-1][3], len(CANDLES) * MINUTE)
        frame = json.loads(self.terminal.command(TICK))
        chart = next(p for p in frame["panels"] if p["panel"] == "chart")
        return {row["name"]: row for row in chart["indicators"]}

    def test_chart_shows_each_label_with_its_value(self):
        rows = self.chart_after_candles()
        values = {name: rows[name]["value"] for name in
                  ("Engulfing", "MorningEveningStar", "RisingThreeMethods", "LongLine",
                   "TdSequential(3,7,14,28)", "TdMovingAverage(3,7)", "TdRiskLevel(3,7)")}
        self.assertEqual(values, {
            # The last pair does not engulf (the last candle opens above the close before it).
            "Engulfing": 0.0,
            "MorningEveningStar": 1.0,
            "RisingThreeMethods": 1.0,
            # A range of 2 against the mean 1.25 of the five before, with a body of 1.75.
            "LongLine": 1.0,
            # The last close is above the close three candles back: a sell setup of one.
            "TdSequential(3,7,14,28)": -1.0,
            "TdMovingAverage(3,7)": 102.25,
            "TdRiskLevel(3,7)": 90.5,
        })
        # The engulfing turn of the eleventh candle stays in the series.
        self.assertIn(1.0, rows["Engulfing"]["series"])

    def test_fields_of_the_multi_output_kinds(self):
        rows = self.chart_after_candles()
        fields = {name: [(f["name"], f["value"]) for f in rows[name]["fields"]] for name in
                  ("TdSequential(3,7,14,28)", "TdMovingAverage(3,7)", "TdRiskLevel(3,7)", "LongLine")}
        self.assertEqual(fields["TdSequential(3,7,14,28)"], [("setup", -1.0), ("countdown", 0.0), ("direction", 0.0)])
        # The midpoints of the last seven candles sum to 713.625.
        self.assertEqual(fields["TdMovingAverage(3,7)"], [("st1", 102.25), ("st2", 713.625 / 7)])
        # The buy run's lowest low 92.5 less its true range 2; the sell run's highest high
        # 103.25 plus its true range 2.
        self.assertEqual(fields["TdRiskLevel(3,7)"], [("buy_risk", 90.5), ("sell_risk", 105.25)])
        self.assertEqual(fields["LongLine"], [])


if __name__ == "__main__":
    unittest.main()
