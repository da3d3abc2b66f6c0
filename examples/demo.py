#!/usr/bin/env python3
"""A host session with tarvex_terminal, without any network.

Builds a terminal with a synthetic market generator and a replay of the small recorded dataset
next to this file, ticks it, prints what a user would look at on each shown frame (last price,
candles, book top, tape, indicators, watchlist) in a compact text form, and finally exports
the recording and reads it back as a replay.
"""

import collections
import datetime
import json
import pathlib
import sys

from tarvex_terminal import Terminal, __version__

HERE = pathlib.Path(__file__).resolve().parent
DATASET = HERE / "data" / "replay.json"
SYNTH, REPLAY = 0, 1


def cmd(terminal, kind, **fields):
    """Sends one command and returns its answer, the frame or a reply, decoded."""
    return json.loads(terminal.command(json.dumps(dict(type=kind, **fields))))


def clock(ms):
    return datetime.datetime.fromtimestamp(ms / 1000, datetime.timezone.utc).strftime("%H:%M:%S")


def num(value, places=2):
    return "-" if value is None else f"{value:,.{places}f}"


def candle_line(label, c):
    return (f"{label} {clock(c['timestamp'])}  O {num(c['open'])}  H {num(c['high'])}  "
            f"L {num(c['low'])}  C {num(c['close'])}  V {num(c['volume'], 2)}")


def show(frame, title):
    panels = {p["panel"]: p for p in frame["panels"]}
    if not panels:
        print(f"\n== {title}: no market in focus")
        return
    chart = panels["chart"]
    print(f"\n== {title}: {chart['symbol']}")
    print(f"  last    {num(chart['last'])}   ({len(chart['bars'])} closed candles)")
    for c in chart["bars"][-2:]:
        print("  " + candle_line("candle ", c))
    if "forming" in chart:
        print("  " + candle_line("forming", chart["forming"]))

    book = panels.get("book")
    if book:
        bid = book["bids"][0] if book["bids"] else None
        ask = book["asks"][0] if book["asks"] else None
        top = lambda level: "-" if level is None else f"{num(level['price'])} x {num(level['quantity'], 3)}"
        print(f"  book    bid {top(bid)}  |  ask {top(ask)}  spread {num(book['spread'])}")

    tape = panels.get("tape")
    if tape:
        prints = "  ".join(f"{p['side']} {num(p['quantity'], 2)}@{num(p['price'])}" for p in tape["prints"][:4])
        print(f"  tape    {prints or '-'}")

    values = []
    for ind in chart["indicators"]:
        if ind["fields"]:
            inner = ",".join(f"{f['name']}={num(f['value'])}" for f in ind["fields"])
            values.append(f"{ind['name']} [{inner}]")
        else:
            values.append(f"{ind['name']}={num(ind['value'])}")
    print(f"  ind     {'  '.join(values)}")

    watch = panels.get("watchlist")
    if watch:
        rows = "  ".join(f"{r['source']}:{r['symbol']} {num(r['last'])} ({r['change']:+.2f}%)" for r in watch["rows"])
        print(f"  watch   {rows}")


def main():
    dataset = DATASET.read_text()
    config = {
        "sources": [{"Synth": {"seed": 7}}, {"Replay": {"dataset": dataset}}],
        "timeframe": "15s",
        "indicators": [{"kind": "Sma", "params": [20]}, {"kind": "Ema", "params": [50]}],
        "record": 10000,
    }
    terminal = Terminal(json.dumps(config))
    catalogue = cmd(terminal, "ListIndicators")
    print(f"tarvex_terminal {__version__}: {len(catalogue['indicators'])} indicator kinds, "
          f"{len(catalogue['profiles'])} profiles, {len(catalogue['bar_types'])} bar types")

    # The first subscription takes the focus.
    for source, symbol in [(SYNTH, "BTC-USDT"), (SYNTH, "ETH-USDT"), (REPLAY, "ETH-USDT")]:
        cmd(terminal, "Subscribe", source=source, symbol=symbol)
    position = cmd(terminal, "ReplayPosition", source=REPLAY)
    print(f"sources: {SYNTH} synthetic (seed 7), {REPLAY} replay of {DATASET.name} "
          f"({position['length']} market events)")

    frame = None
    for tick in range(1, 121):
        frame = cmd(terminal, "Tick")
        if tick % 40 == 0:
            show(frame, f"tick {tick}, synthetic")

    show(cmd(terminal, "SetFocus", source=REPLAY, symbol="ETH-USDT"), "tick 120, replay")
    position = cmd(terminal, "ReplayPosition", source=REPLAY)
    print(f"  replay  {position['cursor']} of {position['length']} events played")

    middle = position["length"] // 2
    show(cmd(terminal, "Seek", source=REPLAY, index=middle), f"replay sought to {middle}")
    for _ in range(40):
        frame = cmd(terminal, "Tick")
    show(frame, "40 ticks later, replay")

    exported = terminal.command('{"type":"ExportRecording"}')
    events = json.loads(exported)
    kinds = collections.Counter(e["type"] for e in events)
    print(f"\n== recording: {len(events)} events ("
          + ", ".join(f"{n} {kind}" for kind, n in sorted(kinds.items())) + f"), {len(exported):,} bytes")
    again = Terminal(json.dumps({"sources": [{"Replay": {"dataset": exported}}]}))
    print(f"  read back as a replay of {cmd(again, 'ReplayPosition', source=0)['length']} market events")
    return 0


if __name__ == "__main__":
    sys.exit(main())
