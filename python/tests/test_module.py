"""The module's surface: attributes, the Terminal class, errors and the thread binding."""

import gc
import json
import sys
import threading
import unittest

import tarvex_terminal
from tarvex_terminal import _tarvex_terminal

TICK = '{"type":"Tick"}'


class ModuleTest(unittest.TestCase):
    def test_version_and_exports(self):
        self.assertEqual(_tarvex_terminal.__version__, "0.2.0")
        self.assertEqual(_tarvex_terminal.__all__, ["__version__", "Terminal"])
        self.assertEqual(tarvex_terminal.__version__, "0.2.0")
        self.assertEqual(tarvex_terminal.__all__, ["__version__", "Terminal"])
        self.assertIs(tarvex_terminal.Terminal, _tarvex_terminal.Terminal)
        self.assertEqual(tarvex_terminal.Terminal.version(), "0.2.0")
        self.assertEqual(tarvex_terminal.Terminal("{}").version(), "0.2.0")

    def test_module_file_is_stable_abi(self):
        self.assertTrue(_tarvex_terminal.__file__.endswith("_tarvex_terminal.abi3.so"))

    def test_signatures_and_docs(self):
        cls = tarvex_terminal.Terminal
        self.assertEqual(cls.__text_signature__, "(config_json)")
        self.assertTrue(cls.__doc__.startswith("A trading terminal instance driven by JSON commands."))
        self.assertEqual(cls.command.__text_signature__, "($self, cmd_json)")
        self.assertEqual(cls.command.__doc__, "Apply a command JSON and return the resulting frame JSON.")
        self.assertEqual(cls.version.__doc__, "The library version.")
        self.assertEqual(_tarvex_terminal.__doc__, "The native module (`tarvex_terminal._tarvex_terminal`).")


class TerminalTest(unittest.TestCase):
    def test_tick_on_empty_configuration(self):
        terminal = tarvex_terminal.Terminal("{}")
        self.assertEqual(terminal.command(TICK), '{"panels":[]}')
        self.assertEqual(terminal.command(cmd_json=TICK + " \r\n\t"), '{"panels":[]}')

    def test_configuration_forms(self):
        for text in ("{}", "[]", "  {}  \n", '{"unknown": [1, {"x": 2}]}'):
            with self.subTest(text=text):
                terminal = tarvex_terminal.Terminal(config_json=text)
                self.assertEqual(terminal.command(TICK), '{"panels":[]}')

    def test_bad_configuration_raises_value_error(self):
        cases = {
            "": "invalid config: EOF while parsing a value at line 1 column 0",
            "{} x": "invalid config: trailing characters at line 1 column 4",
            '{"sources":[],"sources":[]}': "invalid config: duplicate field `sources` at line 1 column 23",
            '{"indicators":[{"kind":"Nope"}]}': "invalid config: unknown indicator: Nope",
        }
        for text, message in cases.items():
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as raised:
                    tarvex_terminal.Terminal(text)
                self.assertEqual(str(raised.exception), message)

    def test_bad_timeframe_reads_invalid_config_twice(self):
        with self.assertRaises(ValueError) as raised:
            tarvex_terminal.Terminal('{"timeframe":"5x"}')
        message = str(raised.exception)
        self.assertTrue(message.startswith("invalid config: invalid config: invalid timeframe unit "), message)
        self.assertTrue(message.endswith(" (expected s, m, h or d) at line 1 column 18"), message)

    def test_bad_commands_raise_value_error(self):
        terminal = tarvex_terminal.Terminal("{}")
        cases = {
            TICK + "x": "invalid command: trailing characters at line 1 column 16",
            '{"type":"SetFocus","source":0,"symbol":"BTCUSDT"}': "invalid command: invalid symbol: BTCUSDT",
            '{"type":"RemoveIndicator","label":"Sma(21)"}': "invalid command: no such indicator: Sma(21)",
            '{"type":"RemovePanel","index":5}': "invalid command: no panel at 5: the layout has 5",
            '{"type":"AddIndicator","spec":{"kind":"Sma","params":[20]}}':
                "invalid config: indicator already tracked: Sma(20)",
        }
        for text, message in cases.items():
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as raised:
                    terminal.command(text)
                self.assertEqual(str(raised.exception), message)
        # The borrow was released on every failing path.
        self.assertEqual(terminal.command(TICK), '{"panels":[]}')

    def test_argument_errors_are_type_errors(self):
        with self.assertRaises(TypeError):
            tarvex_terminal.Terminal()
        with self.assertRaises(TypeError):
            tarvex_terminal.Terminal(1)
        with self.assertRaises(TypeError):
            tarvex_terminal.Terminal("{}", "{}")
        with self.assertRaises(TypeError):
            tarvex_terminal.Terminal(config="{}")
        terminal = tarvex_terminal.Terminal("{}")
        with self.assertRaises(TypeError):
            terminal.command()
        with self.assertRaises(TypeError) as raised:
            terminal.command(1)
        self.assertIn("cmd_json", str(raised.exception))
        self.assertEqual(terminal.command(TICK), '{"panels":[]}')

    def test_frames_follow_the_focus(self):
        terminal = tarvex_terminal.Terminal("{}")
        frame = json.loads(terminal.command('{"type":"SetFocus","source":99,"symbol":"btc/usdt"}'))
        self.assertEqual([p["panel"] for p in frame["panels"]], ["chart", "book", "footprint", "tape", "watchlist"])
        self.assertEqual(frame["panels"][0]["symbol"], "BTC/USDT")


class CommandRoundTripTest(unittest.TestCase):
    def test_fed_trade_reaches_the_frame_after_tick(self):
        terminal = tarvex_terminal.Terminal('{"sources":["Manual"],"indicators":[{"kind":"Sma","params":[1]}]}')
        frame = json.loads(terminal.command('{"type":"Subscribe","source":0,"symbol":"btc-usdt"}'))
        self.assertEqual(frame["panels"][3], {"panel": "tape", "symbol": "BTC/USDT", "prints": []})
        trade = (
            '{"type":"trade","symbol":{"base":"BTC","quote":"USDT"},"price":"100.5","quantity":"2",'
            '"aggressor":"Sell","timestamp":-1}'
        )
        terminal.command('{"type":"Feed","source":0,"event":%s}' % trade)
        text = terminal.command(TICK)
        frame = json.loads(text)
        chart, book, footprint, tape, watchlist = frame["panels"]
        self.assertEqual(tape["prints"], [{"price": 100.5, "quantity": 2.0, "side": "sell", "timestamp": -1}])
        self.assertEqual(chart["forming"]["timestamp"], -60000)
        self.assertEqual(chart["indicators"], [{"name": "Sma(1)", "value": 100.5, "fields": [], "series": [100.5]}])
        self.assertEqual(footprint["levels"], [{"price": 100.5, "buy": 0.0, "sell": 2.0}])
        self.assertEqual(watchlist["rows"][0]["last"], 100.5)
        self.assertIsNone(book["spread"])
        self.assertIn('"spread":null', text)


class ThreadBindingTest(unittest.TestCase):
    def test_other_thread_raises_base_exception(self):
        terminal = tarvex_terminal.Terminal("{}")
        seen = {}

        def call():
            try:
                terminal.command(TICK)
            except Exception as error:  # must not catch it
                seen["exception"] = error
            except BaseException as error:
                seen["base"] = error

        worker = threading.Thread(target=call)
        worker.start()
        worker.join()
        self.assertNotIn("exception", seen)
        self.assertIn("_tarvex_terminal::PyTerminal is unsendable, but sent to another thread", str(seen["base"]))
        self.assertEqual(terminal.command(TICK), '{"panels":[]}')

    def test_argument_errors_come_first_on_any_thread(self):
        terminal = tarvex_terminal.Terminal("{}")
        seen = {}

        def call():
            try:
                terminal.command()
            except TypeError as error:
                seen["type"] = error

        worker = threading.Thread(target=call)
        worker.start()
        worker.join()
        self.assertIn("type", seen)

    def test_drop_on_other_thread_is_reported_not_fatal(self):
        reported = []
        previous = sys.unraisablehook
        sys.unraisablehook = lambda info: reported.append(info)
        try:
            holder = [tarvex_terminal.Terminal("{}")]
            worker = threading.Thread(target=holder.clear)
            worker.start()
            worker.join()
            gc.collect()
        finally:
            sys.unraisablehook = previous
        self.assertEqual(len(reported), 1)
        self.assertIsInstance(reported[0].exc_value, RuntimeError)
        self.assertEqual(
            str(reported[0].exc_value), "_tarvex_terminal::PyTerminal is unsendable, but is being dropped on another thread"
        )


if __name__ == "__main__":
    unittest.main()
