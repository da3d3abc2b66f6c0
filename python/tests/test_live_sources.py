"""Live sources built through the public Terminal API. Building one opens no connection and
sends no request, and a Tick before any subscription only polls the adapter, so nothing here
reaches a venue."""

import json
import unittest

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'


def live(venue, market="Spot", testnet=False):
    return {"Live": {"venue": venue, "symbol": "BTC-USDT", "testnet": testnet, "market": market}}


class BinanceLiveSourceTest(unittest.TestCase):
    def test_add_source_answers_with_a_frame_and_a_tick_polls_it(self):
        terminal = Terminal("{}")
        empty = terminal.command(TICK)
        for market in ("Spot", "UsdMFutures"):
            frame = terminal.command(json.dumps({"type": "AddSource", "spec": live("Binance", market)}))
            self.assertEqual(json.loads(frame), json.loads(empty))
            self.assertEqual(terminal.command(TICK), empty)

    def test_markets_binance_does_not_route_are_refused(self):
        terminal = Terminal("{}")
        with self.assertRaises(ValueError) as caught:
            terminal.command(json.dumps({"type": "AddSource", "spec": live("binance", "CoinMFutures")}))
        self.assertTrue(str(caught.exception).startswith(
            "exchange error: exchange error (code unsupported): binance: CoinMFutures is not routed"))


class BybitLiveSourceTest(unittest.TestCase):
    def test_add_source_answers_with_a_frame_and_a_tick_polls_it(self):
        terminal = Terminal("{}")
        empty = terminal.command(TICK)
        for market in ("Spot", "UsdMFutures", "CoinMFutures"):
            frame = terminal.command(json.dumps({"type": "AddSource", "spec": live("bybit", market)}))
            self.assertEqual(json.loads(frame), json.loads(empty))
            self.assertEqual(terminal.command(TICK), empty)

    def test_a_coin_margined_source_refuses_to_subscribe_before_connecting(self):
        terminal = Terminal("{}")
        terminal.command(json.dumps({"type": "AddSource", "spec": live("Bybit", "CoinMFutures")}))
        with self.assertRaises(ValueError) as caught:
            terminal.command(json.dumps({"type": "Subscribe", "source": 0, "symbol": "BTC-USDT"}))
        self.assertIn(
            "exchange error (code unsupported): Bybit: coin-margined (inverse) futures is not routed by this client; "
            "the request would reach                  a different market than the one asked for",
            str(caught.exception))


class OkxLiveSourceTest(unittest.TestCase):
    def test_add_source_answers_with_a_frame_live_and_on_demo_trading(self):
        terminal = Terminal("{}")
        empty = terminal.command(TICK)
        for testnet in (False, True):
            for market in ("Spot", "UsdMFutures", "CoinMFutures"):
                frame = terminal.command(json.dumps({"type": "AddSource", "spec": live("okx", market, testnet)}))
                self.assertEqual(json.loads(frame), json.loads(empty))
                self.assertEqual(terminal.command(TICK), empty)

    def test_a_coin_margined_source_refuses_to_subscribe_before_connecting(self):
        terminal = Terminal("{}")
        terminal.command(json.dumps({"type": "AddSource", "spec": live("OKX", "CoinMFutures", True)}))
        with self.assertRaises(ValueError) as caught:
            terminal.command(json.dumps({"type": "Subscribe", "source": 0, "symbol": "BTC-USDT"}))
        self.assertIn(
            "exchange error (code unsupported): OKX: coin-margined (inverse) futures is not routed by this client; "
            "the request would reach                  a different market than the one asked for",
            str(caught.exception))


class SpotAndLinearLiveSource:
    """What holds for a venue whose live sources serve spot and USD-margined futures only. A
    configuration's live source subscribes its market at once, which would reach the venue;
    AddSource builds the same source without connecting, so it is built that way here."""

    venue = ""

    def test_a_live_source_frames_as_a_manual_source_does(self):
        for market in ("Spot", "UsdMFutures"):
            live_terminal = Terminal('{"backfill":2}')
            manual_terminal = Terminal('{"backfill":2}')
            live_frame = live_terminal.command(json.dumps({"type": "AddSource", "spec": live(self.venue, market)}))
            manual_frame = manual_terminal.command(json.dumps({"type": "AddSource", "spec": "Manual"}))
            self.assertEqual(live_frame, manual_frame)
            self.assertEqual(live_terminal.command(TICK), manual_terminal.command(TICK))

    def test_markets_the_venue_does_not_route_are_refused(self):
        terminal = Terminal("{}")
        for market in ("CoinMFutures", "Margin"):
            with self.assertRaises(ValueError) as caught:
                terminal.command(json.dumps({"type": "AddSource", "spec": live(self.venue, market)}))
            self.assertTrue(str(caught.exception).startswith(
                "exchange error: exchange error (code unsupported): " + self.venue.lower() + ": " + market +
                " is not routed"), str(caught.exception))


class KucoinLiveSourceTest(SpotAndLinearLiveSource, unittest.TestCase):
    venue = "KuCoin"


class BitgetLiveSourceTest(SpotAndLinearLiveSource, unittest.TestCase):
    venue = "Bitget"


class HtxLiveSourceTest(SpotAndLinearLiveSource, unittest.TestCase):
    venue = "HTX"


class GateLiveSourceTest(SpotAndLinearLiveSource, unittest.TestCase):
    venue = "gateio"

    def test_the_adapter_name_is_no_venue_name(self):
        terminal = Terminal("{}")
        with self.assertRaises(ValueError) as caught:
            terminal.command(json.dumps({"type": "AddSource", "spec": live("gate", "Spot")}))
        self.assertEqual("exchange error: unsupported exchange: gate", str(caught.exception))


class UpbitLiveSourceTest(unittest.TestCase):
    """Upbit's live sources serve the spot market alone."""

    @staticmethod
    def upbit(market):
        return {"Live": {"venue": "upbit", "symbol": "BTC-KRW", "testnet": False, "market": market}}

    def test_a_spot_source_frames_as_a_manual_source_does(self):
        live_terminal = Terminal('{"backfill":2}')
        manual_terminal = Terminal('{"backfill":2}')
        live_frame = live_terminal.command(json.dumps({"type": "AddSource", "spec": self.upbit("Spot")}))
        manual_frame = manual_terminal.command(json.dumps({"type": "AddSource", "spec": "Manual"}))
        self.assertEqual(live_frame, manual_frame)
        self.assertEqual(live_terminal.command(TICK), manual_terminal.command(TICK))

    def test_other_markets_keep_their_admission_refusal(self):
        terminal = Terminal("{}")
        for market in ("UsdMFutures", "CoinMFutures", "Margin"):
            with self.assertRaises(ValueError) as caught:
                terminal.command(json.dumps({"type": "AddSource", "spec": self.upbit(market)}))
            self.assertTrue(str(caught.exception).startswith(
                "exchange error: exchange error (code unsupported): upbit: " + market + " is not routed"),
                str(caught.exception))


class CoinbaseLiveSourceTest(unittest.TestCase):
    """A terminal's Coinbase source holds no EC private key; the market channels need none, so it
    builds as every other live source does."""

    def test_a_spot_source_frames_as_a_manual_source_does(self):
        live_terminal = Terminal('{"backfill":2}')
        manual_terminal = Terminal('{"backfill":2}')
        live_frame = live_terminal.command(json.dumps({"type": "AddSource", "spec": live("Coinbase")}))
        manual_frame = manual_terminal.command(json.dumps({"type": "AddSource", "spec": "Manual"}))
        self.assertEqual(live_frame, manual_frame)
        self.assertEqual(live_terminal.command(TICK), manual_terminal.command(TICK))

    def test_markets_other_than_spot_are_refused(self):
        terminal = Terminal("{}")
        for market in ("UsdMFutures", "CoinMFutures", "Margin"):
            with self.assertRaises(ValueError) as caught:
                terminal.command(json.dumps({"type": "AddSource", "spec": live("coinbase", market)}))
            self.assertTrue(str(caught.exception).startswith(
                "exchange error: exchange error (code unsupported): coinbase: " + market + " is not routed"),
                str(caught.exception))


class KrakenLiveSourceTest(SpotAndLinearLiveSource, unittest.TestCase):
    venue = "Kraken"


if __name__ == "__main__":
    unittest.main()
