"""Order-book, trade-flow, derivatives, breadth, profile and session indicators fed through a Terminal."""

import json
import math
import unittest

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'
DAY = 86_400_000
JAN_2 = 1_704_153_600_000  # 2024-01-02 00:00 UTC

INDICATORS = [
    # order book and spreads
    ("QuotedSpread", []), ("Microprice", []), ("OrderBookImbalanceTop1", []), ("OrderBookImbalanceTopN", [2]),
    ("OrderBookImbalanceFull", []), ("DepthSlope", []), ("OrderFlowImbalance", [1]),
    # trade flow
    ("TradeImbalance", [2]), ("Vpin", [1, 1]), ("Pin", [2]), ("RollMeasure", [3]), ("TradeSignAutocorrelation", [2]),
    ("AmihudIlliquidity", [1]), ("KylesLambda", [2]), ("EffectiveSpread", []), ("RealizedSpread", [1]),
    # derivatives
    ("FundingRate", []), ("FundingRateMean", [2]), ("FundingRateZScore", [2]), ("FundingBasis", []),
    ("FundingImpliedApr", [1095]), ("PerpetualPremiumIndex", []), ("TermStructureBasis", []), ("CalendarSpread", []),
    ("LongShortRatio", []), ("TakerBuySellRatio", []), ("OiToVolumeRatio", []), ("OIWeighted", []),
    ("OpenInterestDelta", []), ("OpenInterestMomentum", [1]), ("OIPriceDivergence", [1]), ("LiquidationFeatures", []),
    # breadth
    ("AbsoluteBreadthIndex", []), ("AdvanceDecline", []), ("AdvanceDeclineRatio", []), ("AdVolumeLine", []),
    ("BreadthThrust", [1]), ("BullishPercentIndex", []), ("CumulativeVolumeIndex", []), ("HighLowIndex", [1]),
    ("McClellanOscillator", []), ("McClellanSummationIndex", []), ("NewHighsNewLows", []), ("PercentAboveMa", []),
    ("TickIndex", []), ("Trin", []), ("UpDownVolumeRatio", []),
    # profiles and sessions
    ("ValueArea", [2, 3, 0.7]), ("CompositeProfile", [2, 3, 0.7]), ("HighLowVolumeNodes", [2, 3]),
    ("NakedPoc", [2, 3]), ("SinglePrints", [2, 3]), ("ProfileShape", [2, 3]), ("InitialBalance", [2]),
    ("OpeningRange", [1]), ("SessionHighLow", [0]), ("SessionRange", [0]), ("OvernightGap", [0]),
    ("NewPriceLines", [2]),
]


def command(kind, **fields):
    return json.dumps(dict(type=kind, **fields))


def symbol(market):
    base, quote = market.split("-")
    return {"base": base, "quote": quote}


def trade(market, price, timestamp, side="Buy", quantity="1"):
    return {"type": "trade", "symbol": symbol(market), "price": price, "quantity": quantity, "aggressor": side,
            "timestamp": timestamp}


def snapshot(market, bids, asks, update_id=1):
    def levels(side):
        return [{"price": p, "quantity": q} for p, q in side]
    return {"type": "book_snapshot", "symbol": symbol(market), "last_update_id": update_id, "bids": levels(bids),
            "asks": levels(asks), "timestamp": 0}


class FlowIndicatorsTest(unittest.TestCase):
    def setUp(self):
        config = {"sources": ["Manual"],
                  "indicators": [{"kind": kind, "params": params} for kind, params in INDICATORS]}
        self.terminal = Terminal(json.dumps(config))

    def subscribe(self, *markets):
        for market in markets:
            self.terminal.command(command("Subscribe", source=0, symbol=market))

    def feed(self, *events):
        for event in events:
            self.terminal.command(command("Feed", source=0, event=event))

    def shown(self, market):
        """The chart panel's indicators of `market` after a Tick, by label."""
        self.terminal.command(TICK)
        frame = json.loads(self.terminal.command(command("SetFocus", source=0, symbol=market)))
        chart = next(p for p in frame["panels"] if p["panel"] == "chart")
        return {entry["name"]: entry for entry in chart["indicators"]}

    def assertValues(self, shown, expected):
        for label, value in expected.items():
            with self.subTest(label=label):
                self.assertEqual(shown[label]["value"], value)

    def test_every_kind_is_shown_under_its_label(self):
        self.subscribe("BTC-USDT")
        shown = self.shown("BTC-USDT")
        self.assertEqual(len(shown), 59)
        self.assertIn("OrderBookImbalanceTopN(2)", shown)
        self.assertIn("Vpin(1,1)", shown)
        self.assertIn("ValueArea(2,3,0.7)", shown)
        self.assertEqual(shown["QuotedSpread"], {"name": "QuotedSpread", "value": None, "fields": [], "series": []})

    def test_book_snapshot_then_trades_feed_the_book_and_spread_kinds(self):
        self.subscribe("BTC-USDT")
        self.feed(snapshot("BTC-USDT", [("100", "2"), ("99.5", "1")], [("100.5", "1"), ("101", "3")]),
                  trade("BTC-USDT", "100.5", 1_000))
        mid = 100.25
        shown = self.shown("BTC-USDT")
        self.assertValues(shown, {
            "QuotedSpread": (100.5 - 100.0) / mid * 10000.0,
            "Microprice": (2.0 * 100.5 + 100.0 * 1.0) / 3.0,
            "OrderBookImbalanceTop1": (2.0 - 1.0) / 3.0,
            "OrderBookImbalanceTopN(2)": (3.0 - 4.0) / 7.0,
            "OrderBookImbalanceFull": (3.0 - 4.0) / 7.0,
            # Slopes of cumulative depth against distance from the mid: 2 on the bids, 6 on the asks.
            "DepthSlope": 4.0,
            "OrderFlowImbalance(1)": None,
            "EffectiveSpread": 1.0 * 2.0 * (100.5 - mid) / mid * 10000.0,
            "Vpin(1,1)": 1.0,
            "RealizedSpread(1)": None,
        })
        self.assertEqual(shown["DepthSlope"]["fields"], [])

        # Book events and trades apply in the order fed: the fourth trade meets the third book.
        self.feed(snapshot("BTC-USDT", [("100", "3")], [("100.5", "1")], 2), trade("BTC-USDT", "100", 2_000, "Sell", "2"),
                  trade("BTC-USDT", "100.5", 3_000), snapshot("BTC-USDT", [("100.5", "1")], [("101", "1")], 3),
                  trade("BTC-USDT", "100", 4_000, "Sell"))
        shown = self.shown("BTC-USDT")
        self.assertValues(shown, {
            # The last book against the one before: the bid rose (1 resting), the ask rose (1 taken).
            "OrderFlowImbalance(1)": 1.0 - (0.0 - 1.0),
            "TradeImbalance(2)": (1.0 - 1.0) / 2.0,
            "Pin(2)": 0.0,
            "TradeSignAutocorrelation(2)": -1.0,
            "Vpin(1,1)": 1.0,
            # The third trade, at mid 100.25, against the fourth's mid.
            "RealizedSpread(1)": 2.0 * 1.0 * (100.5 - 100.75) / 100.25 * 10000.0,
        })
        self.assertAlmostEqual(shown["AmihudIlliquidity(1)"]["value"], abs(math.log(100 / 100.5)) / (100 * 1), places=15)
        # Signed volumes +1 and -1 against mid changes 0 and 0.5: the slope of the last two.
        self.assertAlmostEqual(shown["KylesLambda(2)"]["value"], -0.25, places=15)
        # Price changes -0.5, +0.5, -0.5.
        self.assertAlmostEqual(shown["RollMeasure(3)"]["value"], 2 * math.sqrt(2 / 9), places=15)

    def test_feed_derivatives_then_trades_feed_the_derivatives_kinds(self):
        self.subscribe("ETH-USDT")
        first = {"funding_rate": 0.0001, "mark_price": 2001, "index_price": 2000, "futures_price": 2004,
                 "open_interest": 500, "long_size": 600, "short_size": 400, "long_liquidation": 30,
                 "short_liquidation": 10}
        self.terminal.command(command("FeedDerivatives", source=0, symbol="ETH-USDT", update=first))
        self.feed(trade("ETH-USDT", "2000", 1_000, "Buy", "3"))
        shown = self.shown("ETH-USDT")
        # The buy and sell volumes include the current trade: 3 bought, nothing sold yet.
        self.assertValues(shown, {
            "FundingRate": 0.0001,
            "FundingImpliedApr(1095)": 0.0001 * 1095,
            "FundingBasis": (2001 - 2000) / 2000,
            "PerpetualPremiumIndex": (2001 - 2000) / 2000,
            "TermStructureBasis": (2004 - 2000) / 2000,
            "CalendarSpread": (2004 - 2001) / 2001,
            "LongShortRatio": 1.5,
            "TakerBuySellRatio": 0.0,
            "OiToVolumeRatio": 500 / 3,
            "OIWeighted": 2001.0,
            "OpenInterestDelta": None,
            "FundingRateMean(2)": None,
        })
        self.assertEqual(shown["LiquidationFeatures"]["fields"], [
            {"name": "long", "value": 30.0}, {"name": "short", "value": 10.0}, {"name": "net", "value": 20.0},
            {"name": "total", "value": 40.0}, {"name": "imbalance", "value": 0.5}])

        # FeedDerivatives applies at once, while fed trades wait for the Tick.
        self.feed(trade("ETH-USDT", "2001", 2_000, "Sell", "1"))
        self.terminal.command(TICK)
        self.terminal.command(command("FeedDerivatives", source=0, symbol="ETH-USDT",
                                      update={"open_interest": 550, "mark_price": 2002, "long_liquidation": 5}))
        self.feed(trade("ETH-USDT", "2002", 3_000, "Buy", "1"))
        shown = self.shown("ETH-USDT")
        self.assertValues(shown, {
            "TakerBuySellRatio": 4.0,
            "OiToVolumeRatio": 550 / 5,
            "OpenInterestDelta": 50.0,
            "OpenInterestMomentum(1)": (550 - 500) * 100 / 500,
            "OIPriceDivergence(1)": (550 - 500) / 500 - (2002 - 2001) / 2001,
            # The running sum of three equal rates, the oldest taken out after the new one went in.
            "FundingRateMean(2)": ((0.0001 + 0.0001) + 0.0001 - 0.0001) / 2,
            "FundingRateZScore(2)": 0.0,
            "LiquidationFeatures": 35.0,
        })

    def test_closing_candles_of_two_markets_feed_the_breadth_kinds(self):
        self.subscribe("BTC-USDT", "ETH-USDT")
        # Each market's candle reaches the cross-section from the next trade on, of any market.
        self.feed(trade("BTC-USDT", "100", 0), trade("ETH-USDT", "50", 0),
                  trade("BTC-USDT", "101", 60_000), trade("ETH-USDT", "49", 60_000),
                  trade("BTC-USDT", "103", 120_000), trade("ETH-USDT", "48", 120_000))
        # ETH's last input saw BTC up 1 with a new high, and ETH's first candle (change 0, a new high
        # and a new low); the one before it saw only BTC's first candle.
        shown = self.shown("ETH-USDT")
        self.assertValues(shown, {
            "TickIndex": 1.0,
            "AbsoluteBreadthIndex": 1.0,
            "AdvanceDeclineRatio": 1.0,
            "AdvanceDecline": 1.0,
            "AdVolumeLine": 1.0,
            "CumulativeVolumeIndex": 1.0,
            "NewHighsNewLows": 1.0,
            "PercentAboveMa": 0.0,
            "BullishPercentIndex": 0.0,
            "UpDownVolumeRatio": 1.0,
            "Trin": 1.0,
            "BreadthThrust(1)": 1.0,
            "HighLowIndex(1)": 200 / 3,
            "McClellanOscillator": 100.0 - 50.0,
            "McClellanSummationIndex": 0.0 + (100.0 - 50.0),
        })
        # BTC's last input saw both first candles: nothing advanced or declined.
        shown = self.shown("BTC-USDT")
        self.assertValues(shown, {"TickIndex": 0.0, "AdvanceDecline": 0.0, "NewHighsNewLows": 0.0,
                                  "McClellanOscillator": 0.0, "PercentAboveMa": 0.0})

    def test_candles_with_chosen_times_feed_the_profile_and_session_kinds(self):
        self.subscribe("SOL-USDT")
        late = JAN_2 + DAY - 120_000  # 23:58 UTC
        self.feed(trade("SOL-USDT", "100", late), trade("SOL-USDT", "103", late + 1),
                  trade("SOL-USDT", "102", late + 60_000), trade("SOL-USDT", "101", late + 60_001),
                  trade("SOL-USDT", "104", JAN_2 + DAY), trade("SOL-USDT", "106", JAN_2 + DAY + 1),
                  trade("SOL-USDT", "105", JAN_2 + DAY + 2), trade("SOL-USDT", "105", JAN_2 + DAY + 60_000))
        # Candles (100, 103, 100, 103) and (102, 102, 101, 101) on 2 January, (104, 106, 104, 105) on the 3rd.
        shown = self.shown("SOL-USDT")
        width = (106.0 - 101.0) / 3.0  # the last two candles over three bins: [2, 1.5, 1.5]
        self.assertEqual(shown["ValueArea(2,3,0.7)"]["fields"], [
            {"name": "poc", "value": 101.0 + width * 0.5}, {"name": "vah", "value": 101.0 + width * 2.0},
            {"name": "val", "value": 101.0 + width * 0.0}])
        self.assertEqual(shown["CompositeProfile(2,3,0.7)"]["fields"], [
            {"name": "poc", "value": 101.0 + width * 0.5}, {"name": "vah", "value": 101.0 + width * 1.5},
            {"name": "val", "value": 101.0 + width * 0.5}])
        self.assertEqual(shown["HighLowVolumeNodes(2,3)"]["fields"], [
            {"name": "hvn", "value": 101.0 + width * 0.5}, {"name": "lvn", "value": 101.0 + width * 1.5}])
        self.assertValues(shown, {
            # The first block's point of control, untouched by the third candle.
            "NakedPoc(2,3)": 101.5,
            "SinglePrints(2,3)": 3.0,
            "ProfileShape(2,3)": -1.0,
            "InitialBalance(2)": 103.0,
            "OpeningRange(1)": 103.0,
            "SessionHighLow(0)": 106.0,
            "SessionRange(0)": 2.0,
            "OvernightGap(0)": 104.0 / 101.0 - 1.0,
            "NewPriceLines(2)": 0.0,
        })
        self.assertEqual(shown["OpeningRange(1)"]["fields"], [
            {"name": "high", "value": 103.0}, {"name": "low", "value": 100.0},
            {"name": "breakout_distance", "value": 105.0 - 101.5}])
        self.assertEqual(shown["SessionHighLow(0)"]["fields"], [{"name": "high", "value": 106.0},
                                                                {"name": "low", "value": 104.0}])
        self.assertEqual(shown["SessionRange(0)"]["fields"], [
            {"name": "asia", "value": 2.0}, {"name": "eu", "value": 0.0}, {"name": "us", "value": 0.0}])
        self.assertEqual(shown["InitialBalance(2)"]["fields"], [{"name": "high", "value": 103.0},
                                                                {"name": "low", "value": 100.0}])


if __name__ == "__main__":
    unittest.main()
