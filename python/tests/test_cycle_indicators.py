"""Cycle kinds tracked from a configuration, fed trade by trade on a manual source."""

import json
import math
import unittest

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
TRACKED = [
    {"kind": "HtPhasor", "params": []},
    {"kind": "Mama", "params": [0.5, 0.05]},
    {"kind": "HtDcPhase", "params": []},
    {"kind": "SuperSmoother", "params": [10]},
    {"kind": "RoofingFilter", "params": [10, 48]},
    {"kind": "AutocorrelationPeriodogram", "params": [10, 48]},
    {"kind": "Reflex", "params": [14]},
]
LABELS = ["HtPhasor", "Mama(0.5,0.05)", "HtDcPhase", "SuperSmoother(10)", "RoofingFilter(10,48)",
          "AutocorrelationPeriodogram(10,48)", "Reflex(14)"]
# The trade with which each row shows its first value.
FIRST_VALUE_AT = [22, 33, 50, 1, 1, 51, 15]
TRADES = 60


def command(kind, **fields):
    return json.dumps(dict(type=kind, **fields))


def prices():
    return [round(100 + 5 * math.sin(i * 2 * math.pi / 15) + 0.05 * i, 2) for i in range(TRADES)]


def trade(price, timestamp):
    return {"type": "trade", "symbol": {"base": "BTC", "quote": "USDT"}, "price": f"{price:.2f}",
            "quantity": "1", "aggressor": "Buy", "timestamp": timestamp}


def chart_rows(frame_text):
    for panel in json.loads(frame_text)["panels"]:
        if panel["panel"] == "chart":
            return panel["indicators"]
    raise AssertionError("no chart panel")


def super_smoother(length, series):
    """The super smoother as the cycle filters define it, for the last value of a series."""
    x = 4.442882938158366 / length
    a1 = math.exp(-x)
    c2 = math.cos(x) * (a1 + a1)
    c3 = -(a1 * a1)
    c1 = (1 - c2) - c3
    out = []
    for i, p in enumerate(series):
        out.append(p if i < 2 else c1 * ((p + series[i - 1]) * 0.5) + c2 * out[-1] + c3 * out[-2])
    return out[-1]


class CycleIndicatorsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.terminal = Terminal(json.dumps({"sources": ["Manual"], "timeframe": "1m", "indicators": TRACKED}))
        cls.terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        cls.frames = []
        for i, price in enumerate(prices()):
            cls.terminal.command(command("Feed", source=0, event=trade(price, 1_000 * i)))
            cls.frames.append(chart_rows(cls.terminal.command(TICK)))

    def test_rows_are_shown_in_configuration_order(self):
        self.assertEqual([row["name"] for row in self.frames[-1]], LABELS)

    def test_each_row_gains_its_value_at_its_warmup(self):
        for column, (label, first) in enumerate(zip(LABELS, FIRST_VALUE_AT)):
            with self.subTest(label):
                shown = [frame[column]["value"] is not None for frame in self.frames]
                self.assertEqual(shown, [trade >= first for trade in range(1, TRADES + 1)])
                self.assertEqual(len(self.frames[-1][column]["series"]), TRADES - first + 1)

    def test_named_fields_in_order(self):
        last = self.frames[-1]
        phasor, mama = last[0], last[1]
        self.assertEqual([f["name"] for f in phasor["fields"]], ["inphase", "quadrature"])
        self.assertEqual(phasor["fields"][0]["value"], phasor["value"])
        self.assertEqual([f["name"] for f in mama["fields"]], ["mama", "fama"])
        self.assertEqual(mama["fields"][0]["value"], mama["value"])
        # Before the first value there are no components.
        self.assertEqual(self.frames[20][0]["fields"], [])

    def test_values_lie_in_their_ranges(self):
        last = self.frames[-1]
        self.assertTrue(-45 < last[2]["value"] <= 315)
        self.assertTrue(10 <= last[5]["value"] <= 48)
        self.assertAlmostEqual(last[3]["value"], super_smoother(10, prices()), delta=1e-9)


if __name__ == "__main__":
    unittest.main()
