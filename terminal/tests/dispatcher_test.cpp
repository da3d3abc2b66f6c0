/*
 * Drives a Terminal through creation from JSON text, JSON commands and market events, then reads
 * its members to see what changed. The fixture's build makes the terminal; ok and fails send a
 * command and hand back the reply or the error text. Events go straight to apply_event, so no
 * source has to deliver them. Many checks come in pairs, because the live objects (panels,
 * indicators, recording) and the stored config must change together. Positions matter too, since
 * commands address panels by index.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "support/state_events.hpp"
#include "support/terminal_fixture.hpp"

namespace tarvex::terminal {
namespace dispatcher_test {

using testing::trade;

const model::Symbol BTC{"BTC", "USDT"};
const model::Symbol ETH{"ETH", "USDT"};

// Folds both outcomes into one string, so a config that is wrongly accepted shows up as "built"
// against the expected error text.
std::string display_of_create(std::string_view config) {
    auto created = Terminal::create(config);
    return created ? std::string("built") : created.error().display();
}

class ConstructionTest : public testing::TerminalFixture {};

TEST_F(ConstructionTest, EmptyFormsTakeEveryDefault) {
    for (const char* text : {"{}", "[]", " \n{ }\t", R"({"other":{"x":[1,2]}})"}) {
        build(text);
        EXPECT_TRUE(terminal->sources.empty()) << text;
        EXPECT_EQ(terminal->panels.size(), 5u);
        EXPECT_EQ(terminal->config.layout, model::default_layout());
        EXPECT_EQ(terminal->indicators, model::default_indicators());
        EXPECT_EQ(terminal->timeframe_ms, 60000);
        EXPECT_EQ(terminal->config.backfill, 200u);
        EXPECT_FALSE(terminal->recording.is_on());
        EXPECT_FALSE(terminal->focus);
        EXPECT_EQ(terminal->next_source_id, 0u);
    }
}

TEST_F(ConstructionTest, GivenKeysReplaceTheirDefaults) {
    // An empty list is a given value and so does not fall back to the defaults. A record of 0
    // gives capacity 1, while config keeps the 0 as asked.
    build(R"({"indicators":[],"timeframe":"5m","record":0})");
    EXPECT_TRUE(terminal->indicators.empty());
    EXPECT_EQ(terminal->timeframe_ms, 300000);
    EXPECT_EQ(terminal->recording.capacity(), 1u);
    EXPECT_EQ(terminal->config.record, 0u);
    build(R"({"record":1000000})");
    EXPECT_EQ(terminal->recording.capacity(), 250000u);
    EXPECT_EQ(terminal->config.record, 1000000u);
    // The array form is positional: sources first, then the layout. A source may be spelled
    // {"Manual":null} or "Manual", and the two get ids 0 and 1, so the next is 2.
    build(R"([[{"Manual":null},"Manual"],{"panels":[{"kind":"Tape","rect":{"x":0,"y":0,"w":1,"h":1}}]}])");
    EXPECT_EQ(terminal->sources.size(), 2u);
    EXPECT_EQ(terminal->sources[1]->id(), 1u);
    EXPECT_EQ(terminal->next_source_id, 2u);
    EXPECT_EQ(terminal->panels.size(), 1u);
    EXPECT_EQ(terminal->indicators, model::default_indicators());
}

TEST_F(ConstructionTest, RefusalsNameTheirCause) {
    // Columns count from 1 and point at the offending character: in "{} x" the x is the fourth.
    // Empty text has no character to point at, hence column 0.
    EXPECT_EQ(display_of_create(""), "invalid config: EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(display_of_create("{} x"), "invalid config: trailing characters at line 1 column 4");
    EXPECT_EQ(display_of_create(R"({"x":[0,]})"), "invalid config: trailing comma at line 1 column 9");
    EXPECT_EQ(display_of_create(R"({"x":{"a":1,}})"), "invalid config: trailing comma at line 1 column 13");
    EXPECT_EQ(display_of_create(R"({"sources":[],"sources":[]})"),
              "invalid config: duplicate field `sources` at line 1 column 23");
    EXPECT_EQ(display_of_create(R"({"indicators":[{"kind":"Sma","params":[20]},{"kind":"Nope"}]})"),
              "invalid config: unknown indicator: Nope");
    EXPECT_EQ(display_of_create(R"({"profiles":[{"kind":"Nope"}]})"), "invalid config: unknown profile: Nope");
    EXPECT_EQ(display_of_create(R"({"bars":[{"kind":"Renko"}]})"), "invalid config: unknown bar type: Renko");
    // rfind with start 0 matches only at the beginning, so this pins the prefix and leaves the
    // wording after it open.
    EXPECT_EQ(display_of_create(R"({"sources":["Manual",{"Replay":{"dataset":"{}"}}]})").rfind(
                  "invalid source: replay dataset is not a JSON event array: ", 0),
              0u);
}

TEST_F(ConstructionTest, ReplaySourcesSubscribeNothing) {
    build(R"({"sources":[{"Replay":{"dataset":"[]"}},"Manual",{"Synth":{"seed":1}}]})");
    EXPECT_EQ(terminal->sources.size(), 3u);
    EXPECT_TRUE(terminal->subscriptions.empty());
    EXPECT_TRUE(terminal->states.empty());
    EXPECT_EQ(ok(R"({"type":"AddSource","spec":"Manual"})"), R"({"panels":[]})");
    EXPECT_EQ(terminal->sources.back()->id(), 3u);
}

class DispatcherTest : public testing::TerminalFixture {
protected:
    void SetUp() override { build("{}"); }
    // Feeds a unit buy in as source 0, though the terminal built from {} has no sources;
    // apply_event does not need one with that id.
    void trade_on(const model::Symbol& symbol, std::string_view price, int64_t time) {
        terminal->apply_event(0, symbol, model::Event{trade(price, "1", time, model::Side::Buy, symbol)});
    }
};

TEST_F(DispatcherTest, TrailingTextIsRefusedAndWhitespaceAllowed) {
    EXPECT_EQ(ok("{\"type\":\"Tick\"} \t\r\n"), R"({"panels":[]})");
    EXPECT_EQ(fails(R"({"type":"Tick"}x)"), "invalid command: trailing characters at line 1 column 16");
    EXPECT_EQ(fails("{\"type\":\"Tick\"}\n  x"), "invalid command: trailing characters at line 2 column 3");
    EXPECT_EQ(fails(R"({"type":"SetTimeframe","timeframe":"0m"})").rfind("invalid command: ", 0), 0u);
}

TEST_F(DispatcherTest, SetFocusAcceptsAnyMarketAndSplitsItsText) {
    EXPECT_EQ(fails(R"({"type":"SetFocus","source":0,"symbol":"BTCUSDT"})"), "invalid command: invalid symbol: BTCUSDT");
    EXPECT_FALSE(terminal->focus);
    // Source 99 does not exist and the market has no state, yet the focus is taken, upper-cased,
    // and its chart is written with a zero price and empty lists.
    const std::string frame = ok(R"({"type":"SetFocus","source":99,"symbol":"btc/usdt"})");
    EXPECT_EQ(terminal->focus, (Focus{99, BTC}));
    EXPECT_NE(frame.find(R"({"panel":"chart","symbol":"BTC/USDT","last":0.0,"series":[],"bars":[],"indicators":[]})"),
              std::string::npos);
}

TEST_F(DispatcherTest, AddIndicatorReachesEveryMarketWithoutHistory) {
    trade_on(BTC, "100", 0);
    trade_on(ETH, "10", 0);
    EXPECT_EQ(fails(R"({"type":"AddIndicator","spec":{"kind":"Sma","params":[20.0]}})"),
              "invalid config: indicator already tracked: Sma(20)");
    EXPECT_EQ(fails(R"({"type":"AddIndicator","spec":{"kind":"Nope"}})"), "invalid config: unknown indicator: Nope");
    EXPECT_EQ(terminal->indicators.size(), 2u);
    ok(R"({"type":"AddIndicator","spec":{"kind":"Sma","params":[1]}})");
    ASSERT_EQ(terminal->indicators.size(), 3u);
    EXPECT_EQ(terminal->config.indicators.size(), 3u);
    for (const auto* symbol : {&BTC, &ETH}) {
        const SymbolState& s = *state(0, *symbol);
        ASSERT_EQ(s.indicators.size(), 3u);
        EXPECT_EQ(s.indicators[2].label, "Sma(1)");
        EXPECT_FALSE(s.indicators[2].last);  // no past input is replayed
    }
    // Both BTC trades fall in the first minute, so no candle has closed; Sma(1) still reads 101,
    // which shows that trades feed it directly.
    trade_on(BTC, "101", 1);
    EXPECT_EQ(state(0, BTC)->indicators[2].last, 101.0);
    trade_on(model::Symbol{"SOL", "USDT"}, "5", 0);  // a later market carries it too
    EXPECT_EQ(state(0, model::Symbol{"SOL", "USDT"})->indicators.size(), 3u);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// Caps the address space a little above what the process uses now, then adds Sma(1000000), whose
// 8 MB window fits a few markets but not all: 0 when the command ran out of memory and no market
// kept an instance.
int add_indicator_beyond_memory(Terminal& terminal) {
    // The first number in statm is the total program size in pages; if it cannot be read, pages is
    // 0 and the function returns 2.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    // Leaves 64 MiB of headroom: about eight windows of 8 MB fit, while the 40 markets would need
    // some 320 MB.
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
    const rlimit limit{cap, cap};
    // Code 2 means the cap was not set, code 1 that the command did not behave as expected; only 0
    // passes. The hard limit is lowered as well, which an ordinary process cannot raise again.
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    bool ran_out = false;
    try {
        (void)terminal.command(R"({"type":"AddIndicator","spec":{"kind":"Sma","params":[1000000]}})");
    } catch (const std::bad_alloc&) {
        ran_out = true;
    }
    // Two is the number of default indicators. The spec lists and each market's instances are all
    // checked, since a failure halfway could leave some longer than others.
    bool untouched = terminal.indicators.size() == 2 && terminal.config.indicators.size() == 2;
    terminal.states.for_each([&](const StateEntry& entry) { untouched = untouched && entry.state.indicators.size() == 2; });
    if (ran_out && untouched) return 0;
    std::fprintf(stderr, "ran out of memory: %d; nothing added: %d\n", ran_out, untouched);
    return 1;
}

// Building the instance for a later market runs out of memory: the command fails and no market
// keeps an instance. Run in a child process, whose address space can be capped.
TEST_F(DispatcherTest, AddIndicatorThatRunsOutOfMemoryAddsNothing) {
    for (int i = 0; i < 40; ++i) trade_on(model::Symbol{"M" + std::to_string(i), "USDT"}, "1", 0);
    // std::_Exit ends the child without running static destructors or exit handlers, which would
    // otherwise work under the memory cap.
    EXPECT_EXIT(std::_Exit(add_indicator_beyond_memory(*terminal)), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(DispatcherTest, RemoveIndicatorDropsTheLabelEverywhere) {
    trade_on(BTC, "100", 0);
    // The x delimiter is needed because the text has a parenthesis followed by a quote after
    // Sma(20, which would close a plain raw string.
    ok(R"x({"type":"RemoveIndicator","label":"Sma(20)"})x");
    EXPECT_EQ(terminal->indicators, (std::vector<model::IndicatorSpec>{{"Ema", {50}, std::nullopt}}));
    EXPECT_EQ(terminal->config.indicators, terminal->indicators);
    ASSERT_EQ(state(0, BTC)->indicators.size(), 1u);
    EXPECT_EQ(state(0, BTC)->indicators[0].label, "Ema(50)");
    EXPECT_EQ(fails(R"x({"type":"RemoveIndicator","label":"Sma(20)"})x"), "invalid command: no such indicator: Sma(20)");
}

TEST_F(DispatcherTest, SetTimeframeRestartsCandlesAndIndicatorsOnly) {
    ok(R"({"type":"AddIndicator","spec":{"kind":"Sma","params":[1]}})");
    terminal->apply_event(0, BTC, model::Event{testing::snapshot({{"99", "1"}}, {{"101", "1"}})});
    trade_on(BTC, "100", 0);
    trade_on(BTC, "101", 60000);
    // The trade at 60000 closed the candle of minute 0, so there is a finished and a forming
    // candle for the command to drop.
    ASSERT_EQ(state(0, BTC)->candles.size(), 1u);
    ok(R"({"type":"SetTimeframe","timeframe":"5m"})");
    EXPECT_EQ(terminal->timeframe_ms, 300000);
    EXPECT_EQ(terminal->config.timeframe, 300000);
    const SymbolState& s = *state(0, BTC);
    EXPECT_EQ(s.timeframe_ms, 300000);
    EXPECT_TRUE(s.candles.empty());
    EXPECT_FALSE(s.forming);
    EXPECT_FALSE(s.indicators[2].last);
    // Data that does not depend on the candle length survives: last price, tape, prices, book,
    // footprint and breadth.
    EXPECT_EQ(s.last, testing::dec("101"));
    EXPECT_EQ(s.tape.size(), 2u);
    EXPECT_EQ(s.prices.size(), 2u);
    EXPECT_EQ(s.bids.size(), 1u);
    EXPECT_EQ(s.footprint.size(), 2u);
    EXPECT_TRUE(s.breadth.has_data);
    trade_on(BTC, "102", 300000);
    EXPECT_EQ(state(0, BTC)->forming->timestamp, 300000);
}

TEST_F(DispatcherTest, SetRecordingClampsAndAlwaysStartsAfresh) {
    ok(R"({"type":"SetRecording","capacity":0})");
    EXPECT_EQ(terminal->recording.capacity(), 1u);
    // One event is stored so that the repeated command, with the same capacity, can be seen to
    // empty the recording.
    terminal->recording.record(model::Event{model::Event::Disconnected{}});
    ok(R"({"type":"SetRecording","capacity":0})");
    EXPECT_TRUE(terminal->recording.events().empty());
    ok(R"({"type":"SetRecording","capacity":1000000})");
    EXPECT_EQ(terminal->recording.capacity(), 250000u);
    EXPECT_EQ(terminal->config.record, 1000000u);
    ok(R"({"type":"SetRecording","capacity":null})");
    EXPECT_FALSE(terminal->recording.is_on());
    ok(R"({"type":"SetRecording"})");
    EXPECT_FALSE(terminal->config.record);
}

TEST_F(DispatcherTest, PanelCommandsKeepPanelsAndLayoutTogether) {
    // Indices are zero-based, so with five panels 5 is one past the end.
    const std::string remove5 = R"({"type":"RemovePanel","index":5})";
    EXPECT_EQ(fails(remove5), "invalid command: no panel at 5: the layout has 5");
    ok(R"({"type":"RemovePanel","index":0})");
    ASSERT_EQ(terminal->panels.size(), 4u);
    EXPECT_EQ(terminal->panels[0]->kind_id(), 1u);  // Book moved up
    EXPECT_EQ(terminal->config.layout.panels.size(), 4u);
    EXPECT_EQ(terminal->config.layout.panels[0].kind, model::PanelKind::Book);
    EXPECT_EQ(fails(R"({"type":"MovePanel","index":4,"rect":{"x":1,"y":2,"w":3,"h":4}})"),
              "invalid command: no panel at 4: the layout has 4");
    ok(R"({"type":"MovePanel","index":3,"rect":{"x":1,"y":2,"w":3,"h":4}})");
    EXPECT_EQ(terminal->config.layout.panels[3].rect, (model::RectSpec{1, 2, 3, 4}));
    ok(R"({"type":"AddPanel","spec":{"kind":"Bars","rect":{"x":500,"y":500,"w":9,"h":9},"depth":3}})");
    ASSERT_EQ(terminal->panels.size(), 5u);
    EXPECT_EQ(terminal->panels[4]->kind_id(), 6u);
    EXPECT_EQ(terminal->config.layout.panels[4].depth, 3u);
    // The added panel comes last in the frame as well, and a dash separates a symbol's parts just
    // as a slash does.
    const std::string frame = ok(R"({"type":"SetFocus","source":0,"symbol":"A-B"})");
    EXPECT_TRUE(frame.ends_with(R"(,{"panel":"bars","symbol":"A/B","streams":[]}]})")) << frame;
}

TEST_F(DispatcherTest, SameCommandsGiveTheSameFramesInEveryRun) {
    const char* commands[] = {
        R"({"type":"AddSource","spec":"Manual"})",
        R"({"type":"AddSource","spec":"Manual"})",
        R"({"type":"SetFocus","source":0,"symbol":"BTC-USDT"})",
        R"({"type":"AddIndicator","spec":{"kind":"Sma","params":[3],"reference":"ETH/USDT"}})",
    };
    // Builds a new terminal on each call, so that the second run does not start from what the
    // first one left.
    auto run_all = [&] {
        build(R"({"timeframe":"1s"})");
        std::string frames;
        for (const char* command : commands) frames += ok(command);
        // Many markets on two sources, so that every walk over the states shows its order.
        for (int i = 0; i < 200; ++i) {
            // 37 is odd, so each of the 37 names meets both sources within 74 steps: 74 states,
            // plus BTC on source 0.
            const model::Symbol symbol{"M" + std::to_string(i % 37), "USDT"};
            terminal->apply_event(i % 2, symbol, model::Event{trade(std::to_string(100 + i), "1", i * 700)});
            terminal->subscriptions.push_back({static_cast<uint32_t>(i % 2), symbol});
            terminal->apply_event(0, BTC, model::Event{trade(std::to_string(50 + i % 7), "1", i * 500)});
        }
        frames += terminal->write_frame();
        return frames;
    };
    const std::string first = run_all();
    EXPECT_EQ(run_all(), first);
}

}  // namespace dispatcher_test
}  // namespace tarvex::terminal
