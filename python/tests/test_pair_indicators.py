"""Two-market indicators fed through a Terminal: every pair kind reads the other market's last price
from the references the terminal builds before each trade."""

import json
import unittest

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
REF = "ETH/USDT"


def command(kind, **fields):
    return json.dumps(dict(type=kind, **fields))


def symbol(market):
    base, quote = market.split("-")
    return {"base": base, "quote": quote}


def trade(market, price, timestamp):
    return {"type": "trade", "symbol": symbol(market), "price": str(price), "quantity": "1", "aggressor": "Buy",
            "timestamp": timestamp}


def ticker(market, last, timestamp):
    return {"type": "ticker", "symbol": symbol(market), "last": str(last), "bid": str(last), "ask": str(last),
            "volume": "1", "timestamp": timestamp}


def pair_spec(kind, params, reference=REF):
    return {"kind": kind, "params": params, "reference": reference}


def chart(frame_text):
    return next(p for p in json.loads(frame_text)["panels"] if p["panel"] == "chart")


def shown(terminal, market, source=0):
    """The chart panel's indicators of `market`, by label."""
    frame = terminal.command(command("SetFocus", source=source, symbol=market))
    return {row["name"]: row for row in chart(frame)["indicators"]}


def slope(pairs):
    """The least-squares slope of the first of each pair on the second, from two passes."""
    n = len(pairs)
    mx = sum(x for x, _ in pairs) / n
    my = sum(y for _, y in pairs) / n
    cov = sum((x - mx) * (y - my) for x, y in pairs) / n
    var = sum((y - my) ** 2 for _, y in pairs) / n
    return cov / var


def fields(row):
    return {f["name"]: f["value"] for f in row["fields"]}


# ETH wanders; BTC follows ETH two trades later, exactly: 30000 + 5 * eth[t - 2].
ETH = [2000 + (t * 37) % 23 - (t * 11) % 7 + t // 3 for t in range(60)]
BTC = [30000 + 5 * (ETH[t - 2] if t >= 2 else 1990) for t in range(60)]


class PairIndicatorsTest(unittest.TestCase):
    def setUp(self):
        config = {"sources": ["Manual"],
                  "indicators": [pair_spec("Beta", [14]), pair_spec("Cointegration", [40, 1]),
                                 pair_spec("LeadLagCrossCorrelation", [20, 10])]}
        self.terminal = Terminal(json.dumps(config))
        for market in ("BTC-USDT", "ETH-USDT"):
            self.terminal.command(command("Subscribe", source=0, symbol=market))

    def feed(self, *events):
        for event in events:
            self.terminal.command(command("Feed", source=0, event=event))

    def test_eth_and_btc_trades_in_turn_feed_the_pair_kinds_of_btc(self):
        for t in range(60):
            self.feed(trade("ETH-USDT", ETH[t], 1_000 * t), trade("BTC-USDT", BTC[t], 1_000 * t + 500))
        self.terminal.command(TICK)
        rows = shown(self.terminal, "BTC-USDT")
        self.assertEqual(list(rows), ["Beta(14) vs ETH/USDT", "Cointegration(40,1) vs ETH/USDT",
                                      "LeadLagCrossCorrelation(20,10) vs ETH/USDT"])
        beta, coint, lead_lag = rows.values()

        # Each BTC trade met ETH's price of the same turn.
        btc_pairs = list(zip(BTC, ETH))
        self.assertAlmostEqual(beta["value"], slope(btc_pairs[-14:]), delta=1e-9 * abs(slope(btc_pairs[-14:])))
        self.assertEqual(beta["fields"], [])
        self.assertEqual(len(beta["series"]), 60 - 14 + 1)

        self.assertEqual([f["name"] for f in coint["fields"]], ["hedge_ratio", "spread", "adf_stat"])
        hedge = slope(btc_pairs[-40:])
        self.assertAlmostEqual(coint["value"], hedge, delta=1e-9 * abs(hedge))
        self.assertEqual(fields(coint)["hedge_ratio"], coint["value"])
        mean_btc = sum(BTC[-40:]) / 40
        mean_eth = sum(ETH[-40:]) / 40
        self.assertAlmostEqual(fields(coint)["spread"], BTC[-1] - (mean_btc - mean_eth * hedge + ETH[-1] * hedge),
                               delta=1e-6)
        self.assertIsInstance(fields(coint)["adf_stat"], float)

        # BTC repeats ETH two inputs later: the reference leads by two.
        self.assertEqual(lead_lag["value"], -2.0)
        self.assertEqual([f["name"] for f in lead_lag["fields"]], ["lag", "correlation"])
        self.assertEqual(fields(lead_lag)["lag"], -2.0)
        self.assertAlmostEqual(fields(lead_lag)["correlation"], 1.0, places=12)

    def test_a_pair_kind_naming_its_own_market_reads_its_price_before_the_trade(self):
        for t in range(20):
            self.feed(trade("ETH-USDT", ETH[t], 1_000 * t))
        self.terminal.command(TICK)
        beta = shown(self.terminal, "ETH-USDT")["Beta(14) vs ETH/USDT"]
        # The first trade found no earlier price; every later one met the price before it.
        self.assertEqual(len(beta["series"]), 20 - 14)
        expected = slope(list(zip(ETH[1:20], ETH[0:19]))[-14:])
        self.assertAlmostEqual(beta["value"], expected, delta=1e-9 * abs(expected))

    def test_without_the_reference_market_nothing_is_answered(self):
        for t in range(30):
            self.feed(trade("BTC-USDT", BTC[t], 1_000 * t))
        self.terminal.command(TICK)
        for row in shown(self.terminal, "BTC-USDT").values():
            self.assertIsNone(row["value"])
            self.assertEqual(row["series"], [])


class ReferenceSourcesTest(unittest.TestCase):
    def test_an_eth_ticker_alone_gives_the_reference(self):
        terminal = Terminal(json.dumps({"sources": ["Manual"],
                                        "indicators": [pair_spec("EstimatedLeverageRatio", [])]}))
        for market in ("BTC-USDT", "ETH-USDT"):
            terminal.command(command("Subscribe", source=0, symbol=market))
        terminal.command(command("Feed", source=0, event=ticker("ETH-USDT", 25, 1_000)))
        terminal.command(command("Feed", source=0, event=trade("BTC-USDT", 100, 2_000)))
        terminal.command(TICK)
        self.assertEqual(shown(terminal, "BTC-USDT")["EstimatedLeverageRatio vs ETH/USDT"]["value"], 4.0)

    def test_a_reference_written_as_subscribe_takes_it_never_finds_a_value(self):
        terminal = Terminal(json.dumps({"sources": ["Manual"],
                                        "indicators": [pair_spec("EstimatedLeverageRatio", [], "ETH-USDT")]}))
        for market in ("BTC-USDT", "ETH-USDT"):
            terminal.command(command("Subscribe", source=0, symbol=market))
        for t, (eth, btc) in enumerate([(25, 100), (26, 101)]):
            terminal.command(command("Feed", source=0, event=trade("ETH-USDT", eth, 1_000 * t)))
            terminal.command(command("Feed", source=0, event=trade("BTC-USDT", btc, 1_000 * t + 500)))
        terminal.command(TICK)
        self.assertIsNone(shown(terminal, "BTC-USDT")["EstimatedLeverageRatio vs ETH-USDT"]["value"])

    def test_during_a_seek_only_the_replay_sources_markets_are_references(self):
        dataset = json.dumps([trade("BTC-USDT", 100, 2_000), trade("BTC-USDT", 110, 3_000)])
        terminal = Terminal(json.dumps({"sources": ["Manual", {"Replay": {"dataset": dataset}}],
                                        "indicators": [pair_spec("EstimatedLeverageRatio", [])]}))
        terminal.command(command("Subscribe", source=0, symbol="ETH-USDT"))
        terminal.command(command("Subscribe", source=1, symbol="BTC-USDT"))
        terminal.command(command("Feed", source=0, event=trade("ETH-USDT", 50, 1_000)))
        for _ in range(3):  # ETH first, then the replay's trades, which meet ETH at 50
            terminal.command(TICK)
        label = "EstimatedLeverageRatio vs ETH/USDT"
        played = shown(terminal, "BTC-USDT", source=1)[label]
        self.assertEqual(played["value"], 2.2)
        self.assertEqual(played["series"], [2.0, 2.2])

        # The Seek re-applies the replay's trades with only its own markets as references.
        terminal.command(command("Seek", source=1, index=2))
        sought = shown(terminal, "BTC-USDT", source=1)[label]
        self.assertIsNone(sought["value"])
        self.assertEqual(sought["series"], [])


if __name__ == "__main__":
    unittest.main()
