"""Replay, synthetic and manual sources driven through the public Terminal API."""

import json
import unittest

from tarvex_terminal import Terminal

TICK = '{"type":"Tick"}'


def trade(base, quote, price, timestamp, side="Buy", quantity="1"):
    return {"type": "trade", "symbol": {"base": base, "quote": quote}, "price": price,
            "quantity": quantity, "aggressor": side, "timestamp": timestamp}


def replay_spec(events):
    return {"Replay": {"dataset": json.dumps(events)}}


def command(kind, **fields):
    return json.dumps(dict(type=kind, **fields))


def panel(frame_text, kind):
    for p in json.loads(frame_text)["panels"]:
        if p["panel"] == kind:
            return p
    raise AssertionError(f"no {kind} panel in {frame_text}")


def tape_prices(frame_text):
    """The tape's prices, newest first as the panel lists them."""
    return [p["price"] for p in panel(frame_text, "tape")["prints"]]


class ReplayTest(unittest.TestCase):
    def setUp(self):
        # A, B, A: only A is subscribed, so B is passed over on the second Tick.
        self.events = [trade("BTC", "USDT", "100.5", 60_000), trade("ETH", "USDT", "7", 61_000),
                       trade("BTC", "USDT", "101.25", 62_000)]
        self.terminal = Terminal(json.dumps({"sources": [replay_spec(self.events)]}))
        self.terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))

    def position(self):
        return json.loads(self.terminal.command(command("ReplayPosition", source=0)))

    def test_successive_ticks_apply_the_tracked_events_in_order(self):
        self.assertEqual(self.position(), {"cursor": 0, "length": 3})
        first = self.terminal.command(TICK)
        self.assertEqual(tape_prices(first), [100.5])
        self.assertEqual(panel(first, "chart")["last"], 100.5)
        self.assertEqual(self.position(), {"cursor": 1, "length": 3})
        second = self.terminal.command(TICK)
        self.assertEqual(tape_prices(second), [101.25, 100.5])
        self.assertEqual(self.position(), {"cursor": 3, "length": 3})
        self.assertEqual(self.terminal.command(TICK), second)  # the end of the data
        self.assertEqual(self.terminal.command(command("ReplayPosition", source=0)),
                         '{"cursor":3,"length":3}')

    def test_seek_rebuilds_the_state(self):
        played = [self.terminal.command(TICK) for _ in range(2)][-1]
        start = self.terminal.command(command("Seek", source=0, index=0))
        self.assertEqual(tape_prices(start), [])
        self.assertEqual(panel(start, "chart")["last"], 0.0)
        self.assertEqual(self.position(), {"cursor": 0, "length": 3})
        one = self.terminal.command(command("Seek", source=0, index=1))
        self.assertEqual(tape_prices(one), [100.5])
        # Past the end: every tracked event, and the same frame as playing them.
        self.assertEqual(self.terminal.command(command("Seek", source=0, index=99)), played)
        self.assertEqual(self.position(), {"cursor": 3, "length": 3})

    def test_other_kinds_cannot_seek_and_report_no_position(self):
        self.terminal.command(command("AddSource", spec={"Synth": {"seed": 1}}))
        with self.assertRaises(ValueError) as caught:
            self.terminal.command(command("Seek", source=1, index=0))
        self.assertEqual(str(caught.exception),
                         "invalid command: source 1 is not replayable and cannot be seeked")
        self.assertEqual(self.terminal.command(command("ReplayPosition", source=1)),
                         '{"cursor":0,"length":0}')
        self.assertEqual(self.terminal.command(command("ReplayPosition", source=9)),
                         '{"cursor":0,"length":0}')

    def test_malformed_dataset_builds_nothing(self):
        for dataset in ["", "{}", "[] x", '[{"type":"trade"}]', "[1,"]:
            with self.subTest(dataset=dataset), self.assertRaises(ValueError) as caught:
                Terminal(json.dumps({"sources": ["Manual", {"Replay": {"dataset": dataset}}]}))
            self.assertTrue(str(caught.exception).startswith(
                "invalid source: replay dataset is not a JSON event array: "), str(caught.exception))
        with self.assertRaises(ValueError):
            self.terminal.command(command("AddSource", spec={"Replay": {"dataset": "[1]"}}))
        # The failed build used up id 1; the next source gets 2.
        self.terminal.command(command("AddSource", spec={"Manual": {}}))
        self.terminal.command(command("Subscribe", source=2, symbol="BTC-USDT"))


class SynthTest(unittest.TestCase):
    def run_terminal(self, seed, ticks):
        terminal = Terminal(json.dumps({"sources": [{"Synth": {"seed": seed}}]}))
        terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        terminal.command(command("Subscribe", source=0, symbol="ETH-USDT"))
        return [terminal.command(TICK) for _ in range(ticks)]

    def test_same_seed_gives_identical_frames(self):
        a = self.run_terminal(42, 30)
        self.assertEqual(a, self.run_terminal(42, 30))
        self.assertNotEqual(a, self.run_terminal(43, 30))

    def test_a_book_every_eighth_tick_and_a_trade_every_tick(self):
        frames = self.run_terminal(42, 8)
        self.assertEqual(panel(frames[6], "book")["bids"], [])
        book = panel(frames[7], "book")
        self.assertEqual(len(book["bids"]), 5)
        self.assertEqual(len(book["asks"]), 5)
        self.assertAlmostEqual(book["spread"], 0.02)
        prints = panel(frames[7], "tape")["prints"]
        self.assertEqual(len(prints), 8)
        self.assertEqual([p["timestamp"] for p in prints], [1000 * n for n in range(8, 0, -1)])


class ManualTest(unittest.TestCase):
    def setUp(self):
        self.terminal = Terminal(json.dumps({"sources": ["Manual"]}))
        self.terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))

    def feed(self, price, timestamp=60_000):
        return self.terminal.command(command("Feed", source=0, event=trade("BTC", "USDT", price, timestamp)))

    def test_fed_trades_wait_for_the_next_tick(self):
        self.assertEqual(tape_prices(self.feed("5")), [])
        self.assertEqual(tape_prices(self.terminal.command(TICK)), [5.0])

    def test_the_4097th_feed_is_refused(self):
        for _ in range(4096):
            self.feed("5")
        with self.assertRaises(ValueError) as caught:
            self.feed("5")
        self.assertEqual(str(caught.exception),
                         "invalid command: source 0 has 4096 events waiting: "
                         "tick to drain them before feeding more")
        self.terminal.command(TICK)
        self.feed("6")

    def test_feed_refusals(self):
        cases = [
            (command("Feed", source=0, event={"type": "disconnected"}),
             "invalid command: a fed event must carry a market symbol"),
            (command("Feed", source=3, event=trade("BTC", "USDT", "1", 1)), "unknown source id: 3"),
            (command("Feed", source=0, event=trade("ETH", "USDT", "1", 1)),
             "invalid command: source 0 does not accept fed events "
             "(subscribe the market on a manual source first)"),
        ]
        for text, message in cases:
            with self.subTest(text=text), self.assertRaises(ValueError) as caught:
                self.terminal.command(text)
            self.assertEqual(str(caught.exception), message)


class FailuresChangeNothingTest(unittest.TestCase):
    def test_missing_sources_and_markets(self):
        terminal = Terminal(json.dumps({"sources": ["Manual"], "record": 10}))
        terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        terminal.command(command("Feed", source=0, event=trade("BTC", "USDT", "5", 60_000)))
        before = terminal.command(TICK)
        cases = [
            (command("Subscribe", source=7, symbol="ETH-USDT"), "unknown source id: 7"),
            (command("Subscribe", source=0, symbol="ETHUSDT"), "invalid command: invalid symbol: ETHUSDT"),
            (command("Seek", source=7, index=0), "unknown source id: 7"),
            (command("Feed", source=7, event=trade("BTC", "USDT", "1", 1)), "unknown source id: 7"),
            (command("FeedDerivatives", source=0, symbol="eth-usdt", update={"mark_price": 1}),
             "invalid command: eth-usdt is not tracked on source 0: subscribe it first"),
            (command("FeedDerivatives", source=7, symbol="BTC-USDT", update={}),
             "invalid command: BTC-USDT is not tracked on source 7: subscribe it first"),
        ]
        for text, message in cases:
            with self.subTest(text=text), self.assertRaises(ValueError) as caught:
                terminal.command(text)
            self.assertEqual(str(caught.exception), message)
        self.assertEqual(terminal.command(TICK), before)
        self.assertEqual(len(json.loads(terminal.command('{"type":"ExportRecording"}'))), 1)


class RecordingTest(unittest.TestCase):
    def test_export_reads_back_as_a_replay_dataset(self):
        live = Terminal(json.dumps({"sources": [{"Synth": {"seed": 9}}], "record": 1000}))
        live.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        frames = [live.command(TICK) for _ in range(20)]
        exported = live.command('{"type":"ExportRecording"}')
        self.assertEqual(live.command('{"type":"ExportRecording"}'), exported)
        events = json.loads(exported)
        self.assertEqual(len(events), 22)  # 20 trades and the books of polls 8 and 16
        self.assertEqual(list(events[0]), ["type", "symbol", "price", "quantity", "aggressor", "timestamp"])
        self.assertEqual(events[7]["type"], "trade")
        self.assertEqual(events[8]["type"], "book_snapshot")

        replayed = Terminal(json.dumps({"sources": [{"Replay": {"dataset": exported}}]}))
        replayed.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        self.assertEqual(json.loads(replayed.command(command("ReplayPosition", source=0))),
                         {"cursor": 0, "length": 22})
        # One event per Tick: 22 ticks bring the replay to where the synthetic market stood.
        last = [replayed.command(TICK) for _ in range(22)][-1]
        self.assertEqual(last, frames[-1])

    def test_set_recording_bounds_and_restarts(self):
        terminal = Terminal(json.dumps({"sources": [{"Synth": {"seed": 1}}]}))
        terminal.command(command("Subscribe", source=0, symbol="BTC-USDT"))
        terminal.command(command("Subscribe", source=0, symbol="ETH-USDT"))
        terminal.command(TICK)
        self.assertEqual(terminal.command('{"type":"ExportRecording"}'), "[]")
        terminal.command(command("SetRecording", capacity=0))
        terminal.command(TICK)
        only = json.loads(terminal.command('{"type":"ExportRecording"}'))
        self.assertEqual([e["symbol"]["base"] for e in only], ["ETH"])
        terminal.command(command("SetRecording", capacity=None))
        terminal.command(TICK)
        self.assertEqual(terminal.command('{"type":"ExportRecording"}'), "[]")


class ListIndicatorsTest(unittest.TestCase):
    def test_catalogue_reply(self):
        reply = json.loads(Terminal("{}").command('{"type":"ListIndicators"}'))
        self.assertEqual(list(reply), ["indicators", "profiles", "bar_types"])
        rows = reply["indicators"]
        self.assertEqual(len(rows), 499)
        self.assertEqual(rows[0], {"kind": "AbandonedBaby", "params": [], "needs_reference": False})
        self.assertEqual([r["kind"] for r in rows if "alias_of" in r], ["Bollinger", "Macd"])
        self.assertEqual(sum(r["needs_reference"] for r in rows), 25)
        self.assertEqual(len(reply["profiles"]), 6)
        self.assertEqual(len(reply["bar_types"]), 10)
        self.assertEqual(reply["bar_types"][3], {"kind": "PointAndFigureBars", "params": [2.0, 3.0]})


if __name__ == "__main__":
    unittest.main()
