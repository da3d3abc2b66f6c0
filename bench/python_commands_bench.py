#!/usr/bin/env python3
"""The source-driven commands timed from Python through the public Terminal API, with the
default indicators (Sma 20, Ema 50) and the default layout, so every figure includes the frame
and the crossing into the module. Prints the median of several runs per figure.

Goals on one core: (a) a fed trade and (b) a replay Tick under 100 microseconds per command,
(c) a Seek that rebuilds the state from 500,000 events under 1 second.

    PYTHONPATH=build/release/python python3 bench/python_commands_bench.py [--runs N] [--trades N]
"""

import argparse
import json
import statistics
import time

from tarvex_terminal import Terminal

START_MS = 1_700_000_000_000
TICK = '{"type":"Tick"}'
SUBSCRIBE = '{"type":"Subscribe","source":0,"symbol":"BTC-USDT"}'


def trade(i):
    """A trade every 250 ms walking up and down a few dollars, as sources_bench.cpp has it."""
    cents = 5_000_000 + (i * 7919) % 2000 - 1000
    return (f'{{"type":"trade","symbol":{{"base":"BTC","quote":"USDT"}},"price":"{cents // 100}.{cents % 100:02d}",'
            f'"quantity":"0.{10 + i % 90}","aggressor":"{"Sell" if i % 3 == 0 else "Buy"}",'
            f'"timestamp":{START_MS + i * 250}}}')


def per_command_us(seconds, commands):
    return seconds / commands * 1e6


def bench_feed(runs, per_run):
    """(a) Feed of one trade to a manual source; a Tick drains the queue every 4000 feeds,
    outside the timing. Also Feed followed by the Tick that applies it."""
    feed_only, feed_tick = [], []
    for _ in range(runs):
        terminal = Terminal('{"sources":["Manual"]}')
        terminal.command(SUBSCRIBE)
        texts = [f'{{"type":"Feed","source":0,"event":{trade(i)}}}' for i in range(per_run)]
        elapsed = 0.0
        for start in range(0, per_run, 4000):
            batch = texts[start:start + 4000]
            t0 = time.perf_counter()
            for text in batch:
                terminal.command(text)
            elapsed += time.perf_counter() - t0
            terminal.command(TICK)
        feed_only.append(per_command_us(elapsed, per_run))

        t0 = time.perf_counter()
        for text in texts:
            terminal.command(text)
            terminal.command(TICK)
        feed_tick.append(per_command_us(time.perf_counter() - t0, 2 * per_run))
    return statistics.median(feed_only), statistics.median(feed_tick)


def replay_terminal(trades):
    dataset = "[" + ",".join(trade(i) for i in range(trades)) + "]"
    t0 = time.perf_counter()
    terminal = Terminal(json.dumps({"sources": [{"Replay": {"dataset": dataset}}]}))
    built = time.perf_counter() - t0
    terminal.command(SUBSCRIBE)
    return terminal, built


def bench_replay_tick(terminal, runs, per_run):
    """(b) Tick after Tick over the replay: one trade and one frame per Tick."""
    results = []
    for _ in range(runs):
        terminal.command('{"type":"Seek","source":0,"index":0}')
        t0 = time.perf_counter()
        for _ in range(per_run):
            terminal.command(TICK)
        results.append(per_command_us(time.perf_counter() - t0, per_run))
    return statistics.median(results)


def bench_seek(terminal, runs, trades):
    """(c) Seek to the middle, rebuilding the market from the first half of the trades."""
    text = json.dumps({"type": "Seek", "source": 0, "index": trades // 2})
    results = []
    for _ in range(runs):
        t0 = time.perf_counter()
        terminal.command(text)
        results.append(time.perf_counter() - t0)
    return statistics.median(results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--commands", type=int, default=20_000, help="commands per timed run of (a) and (b)")
    parser.add_argument("--trades", type=int, default=1_000_000, help="trades in the replay of (b) and (c)")
    args = parser.parse_args()

    feed, feed_tick = bench_feed(args.runs, args.commands)
    print(f"(a) Feed of one trade               median {feed:8.1f} us per command   (goal < 100)")
    print(f"    Feed + Tick that applies it     median {feed_tick:8.1f} us per command   (goal < 100)")

    terminal, built = replay_terminal(args.trades)
    print(f"    replay of {args.trades:,} trades built in {built:.2f} s")
    tick = bench_replay_tick(terminal, args.runs, args.commands)
    print(f"(b) replay Tick (1 event, 1 frame)  median {tick:8.1f} us per command   (goal < 100)")
    seek = bench_seek(terminal, args.runs, args.trades)
    print(f"(c) Seek to {args.trades // 2:,}              median {seek * 1000:8.1f} ms              (goal < 1000)")


if __name__ == "__main__":
    main()
