/*
 * Drives a terminal with JSON commands and checks how they act on its sources: ticking, recording,
 * adding and removing, seeking, feeding and listing. The fixture's ok and fails helpers run a
 * command and give its reply or its error text, while the tests read the terminal's members and
 * per-market state directly. Events reach a market's state through a tick, or through a seek that
 * replays them; feeding by itself leaves them waiting. Scripted sources stand in where a test must
 * decide exactly what a poll delivers.
 */
#include <gtest/gtest.h>

#include "support/market_events.hpp"
#include "support/terminal_fixture.hpp"
#include "tarvex/model/replay_dataset.hpp"

namespace tarvex::terminal {
namespace source_commands_test {

using testing::dataset;
using testing::sym;
using testing::trade_event;
using testing::trade_json;

const model::Symbol BTC = sym("BTC", "USDT");
const model::Symbol ETH = sym("ETH", "USDT");

// A JSON string holding `text`, for a dataset inside a configuration or command.
std::string json_text(std::string_view text) {
    // Escapes just quotes and backslashes, so [{"a":1}] becomes "[{\"a\":1}]". Control characters
    // such as line breaks pass through unescaped and would make the JSON invalid, so the text must
    // not contain them.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The dataset travels as a string inside the configuration and not as a nested array, which is why
// it has to be escaped.
std::string replay_spec(const std::string& text) { return R"({"Replay":{"dataset":)" + json_text(text) + "}}"; }

const std::string FEED_BTC = R"({"type":"Feed","source":0,"event":)" + trade_json("BTC", "USDT", "10", 1) + "}";

class SourceCommandsTest : public testing::TerminalFixture {};

TEST_F(SourceCommandsTest, TickDrainsEverySourceFirstAndRecordsInSourceThenDeliveryOrder) {
    build(R"({"record":10})");
    EXPECT_EQ(ok(R"({"type":"Tick"})"), R"({"panels":[]})");  // nothing to drain
    testing::ScriptedSource& first = add_scripted();
    testing::ScriptedSource& second = add_scripted();
    // Each entry pushed to polls is the batch for one poll. The timestamps 1 to 4 are numbered in
    // the order the recording should have: all of the first source, then all of the second.
    first.polls.push_back({{BTC, trade_event(BTC, "1", 1)}, {ETH, trade_event(ETH, "2", 2)}});
    second.polls.push_back({{BTC, trade_event(BTC, "3", 3)}, {BTC, trade_event(BTC, "4", 4)}});
    ok(R"({"type":"Tick"})");
    auto recorded = model::read_replay_dataset(ok(R"({"type":"ExportRecording"})"));
    ASSERT_TRUE(recorded);
    ASSERT_EQ(recorded->size(), 4u);
    for (int64_t i = 0; i < 4; ++i) EXPECT_EQ(testing::trade_timestamp((*recorded)[i].second), i + 1);
    // Prices are kept per source and symbol: BTC stays at 1 on source 0 while source 1 has moved
    // on to 4, the later of its two trades.
    EXPECT_EQ(state(0, BTC)->last.to_double(), 1.0);
    EXPECT_EQ(state(0, ETH)->last.to_double(), 2.0);
    EXPECT_EQ(state(1, BTC)->last.to_double(), 4.0);
    // Exporting reads the recording without emptying it, so two exports in a row agree.
    EXPECT_EQ(ok(R"({"type":"ExportRecording"})"), ok(R"({"type":"ExportRecording"})"));
}

TEST_F(SourceCommandsTest, SetRecordingClampsAndStartsOver) {
    build("{}");
    testing::ScriptedSource& source = add_scripted();
    source.polls.push_back({{BTC, trade_event(BTC, "1", 1)}, {BTC, trade_event(BTC, "2", 2)},
                            {BTC, trade_event(BTC, "3", 3)}});
    ok(R"({"type":"Tick"})");
    EXPECT_EQ(ok(R"({"type":"ExportRecording"})"), "[]");  // off by default
    // Capacity 0 is raised to 1, so of the three trades in the next tick the last one, with
    // timestamp 3, is kept.
    ok(R"({"type":"SetRecording","capacity":0})");
    source.polls.push_back({{BTC, trade_event(BTC, "1", 1)}, {BTC, trade_event(BTC, "2", 2)},
                            {BTC, trade_event(BTC, "3", 3)}});
    ok(R"({"type":"Tick"})");
    auto one = model::read_replay_dataset(ok(R"({"type":"ExportRecording"})"));
    ASSERT_TRUE(one && one->size() == 1u);
    EXPECT_EQ(testing::trade_timestamp((*one)[0].second), 3);

    ok(R"({"type":"SetRecording","capacity":1000000})");
    // The recording works with the limited capacity of 250000, while the configuration keeps the
    // 1000000 that was asked for.
    EXPECT_EQ(terminal->recording.capacity(), 250000u);
    EXPECT_EQ(terminal->config.record, 1000000u);
    // Setting a capacity starts a new recording, so the trade kept above is gone.
    EXPECT_EQ(ok(R"({"type":"ExportRecording"})"), "[]");
    // Leaving the capacity out switches recording off and clears the configured value.
    ok(R"({"type":"SetRecording"})");
    EXPECT_FALSE(terminal->recording.is_on());
    EXPECT_EQ(terminal->config.record, std::nullopt);
}

TEST_F(SourceCommandsTest, AddSourceUsesUpAnIdEvenWhenTheBuildFails) {
    build(R"({"sources":["Manual",{"Synth":{"seed":1}}]})");
    // The two configured sources hold ids 0 and 1, so this failed attempt uses up id 2 and the
    // next source gets 3. Ids are therefore not positions: the source with id 3 sits at index 2.
    EXPECT_TRUE(fails(R"({"type":"AddSource","spec":)" + replay_spec("[1]") + "}")
                    .starts_with("invalid source: replay dataset is not a JSON event array: "));
    EXPECT_EQ(terminal->sources.size(), 2u);
    ok(R"({"type":"AddSource","spec":{"Manual":{}}})");
    ASSERT_EQ(terminal->sources.size(), 3u);
    EXPECT_EQ(terminal->sources.back()->id(), 3u);
    // The used-up id stays unknown and is not handed to the next source.
    EXPECT_EQ(fails(R"({"type":"Subscribe","source":2,"symbol":"BTC-USDT"})"), "unknown source id: 2");
    ok(R"({"type":"Subscribe","source":3,"symbol":"BTC-USDT"})");
}

TEST_F(SourceCommandsTest, RemoveSourceTakesItsMarketsAndMovesTheFocus) {
    build(R"({"sources":["Manual","Manual"]})");
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    ok(R"({"type":"Subscribe","source":1,"symbol":"ETH-USDT"})");
    ok(R"({"type":"Subscribe","source":0,"symbol":"SOL-USDT"})");
    // Takes both of source 0's markets with it. ETH on source 1 is the one market left, so the
    // focus has to name it.
    ok(R"({"type":"RemoveSource","id":0})");
    ASSERT_EQ(terminal->sources.size(), 1u);
    EXPECT_EQ(terminal->states.size(), 1u);
    ASSERT_EQ(terminal->subscriptions.size(), 1u);
    EXPECT_EQ(terminal->focus, (Focus{1, ETH}));
    // Removing an id that does not exist is accepted and changes nothing, unlike Subscribe, which
    // reports an unknown source.
    ok(R"({"type":"RemoveSource","id":42})");
    // With the last source gone there is no market to focus, so the frame has no panels.
    EXPECT_EQ(ok(R"({"type":"RemoveSource","id":1})"), R"({"panels":[]})");
    EXPECT_TRUE(terminal->sources.empty());
}

TEST_F(SourceCommandsTest, SeekRebuildsOnlyTheSoughtSourcesMarkets) {
    const std::string data = dataset({trade_json("BTC", "USDT", "1", 1), trade_json("ETH", "USDT", "2", 2),
                                      trade_json("BTC", "USDT", "3", 3)});
    build(R"({"record":100,"sources":[)" + replay_spec(data) + R"(,"Manual"]})");
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    ok(R"({"type":"Subscribe","source":1,"symbol":"ETH-USDT"})");
    // Gives the other source a market with its own price, which the seeks below must leave alone.
    ok(R"({"type":"Feed","source":1,"event":)" + trade_json("ETH", "USDT", "7", 1) + "}");
    // The first tick plays the BTC trade at index 0. The second passes over the unsubscribed ETH
    // trade and plays index 2, which leaves the cursor at 3 and two trades on the tape.
    ok(R"({"type":"Tick"})");
    ok(R"({"type":"Tick"})");
    EXPECT_EQ(ok(R"({"type":"ReplayPosition","source":0})"), R"({"cursor":3,"length":3})");
    EXPECT_EQ(state(0, BTC)->tape.size(), 2u);

    ok(R"({"type":"Seek","source":0,"index":0})");
    ASSERT_NE(state(0, BTC), nullptr);  // fresh, not gone
    EXPECT_EQ(state(0, BTC)->tape.size(), 0u);
    EXPECT_TRUE(state(0, BTC)->last.is_zero());
    EXPECT_EQ(ok(R"({"type":"ReplayPosition","source":0})"), R"({"cursor":0,"length":3})");

    // The index is cut to 3 and the BTC trades before it are applied to a fresh state, so the tape
    // holds two trades again without any tick.
    ok(R"({"type":"Seek","source":0,"index":99})");
    EXPECT_EQ(state(0, BTC)->tape.size(), 2u);
    EXPECT_EQ(state(0, BTC)->last.to_double(), 3.0);
    EXPECT_EQ(ok(R"({"type":"ReplayPosition","source":0})"), R"({"cursor":3,"length":3})");
    EXPECT_EQ(state(1, ETH)->last.to_double(), 7.0);  // the other source's market stays
}

TEST_F(SourceCommandsTest, SeekAndReplayPositionRefusals) {
    build(R"({"sources":["Manual"]})");
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    EXPECT_EQ(fails(R"({"type":"Seek","source":0,"index":0})"),
              "invalid command: source 0 is not replayable and cannot be seeked");
    EXPECT_EQ(fails(R"({"type":"Seek","source":5,"index":0})"), "unknown source id: 5");
    // A refused seek must not have reset the market's state.
    EXPECT_NE(state(0, BTC), nullptr);
    // Asking for a position does not fail: a source that cannot be replayed and an id that does
    // not exist both answer zero for cursor and length.
    EXPECT_EQ(ok(R"({"type":"ReplayPosition","source":0})"), R"({"cursor":0,"length":0})");
    EXPECT_EQ(ok(R"({"type":"ReplayPosition","source":8})"), R"({"cursor":0,"length":0})");
}

TEST_F(SourceCommandsTest, FeedWaitsForTheNextTickAndIsRefusedWithItsTexts) {
    build(R"({"sources":["Manual",{"Synth":{"seed":3}}]})");
    // Source 9 does not exist either, so this shows that the event's symbol is checked before the
    // source.
    EXPECT_EQ(fails(R"({"type":"Feed","source":9,"event":{"type":"disconnected"}})"),
              "invalid command: a fed event must carry a market symbol");
    EXPECT_EQ(fails(R"({"type":"Feed","source":9,"event":)" + trade_json("BTC", "USDT", "1", 1) + "}"),
              "unknown source id: 9");
    EXPECT_EQ(fails(FEED_BTC), "invalid command: source 0 does not accept fed events (subscribe the market on a "
                               "manual source first)");
    // The market is subscribed this time, so the refusal comes from the kind of source; the error
    // text is the same in both cases.
    ok(R"({"type":"Subscribe","source":1,"symbol":"BTC-USDT"})");
    EXPECT_EQ(fails(R"({"type":"Feed","source":1,"event":)" + trade_json("BTC", "USDT", "1", 1) + "}"),
              "invalid command: source 1 does not accept fed events (subscribe the market on a manual source "
              "first)");

    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    ok(FEED_BTC);
    // The fed trade waits in the source's queue, and the price stays zero until the tick drains
    // it.
    EXPECT_TRUE(state(0, BTC)->last.is_zero());
    ok(R"({"type":"Tick"})");
    EXPECT_EQ(state(0, BTC)->last.to_double(), 10.0);

    // Fills the queue to its limit of 4096. The next event is refused, not dropped silently, and a
    // tick makes room again.
    for (size_t i = 0; i < MANUAL_QUEUE_CAPACITY; ++i) ASSERT_TRUE(run(FEED_BTC).has_value()) << i;
    EXPECT_EQ(fails(FEED_BTC),
              "invalid command: source 0 has 4096 events waiting: tick to drain them before feeding more");
    ok(R"({"type":"Tick"})");
    ok(FEED_BTC);
}

TEST_F(SourceCommandsTest, FeedDerivativesFillsTheSnapshotOfATrackedMarket) {
    build(R"({"sources":["Manual","Manual"]})");
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    // The error repeats the symbol as it was typed, in small letters.
    EXPECT_EQ(fails(R"({"type":"FeedDerivatives","source":1,"symbol":"eth-usdt","update":{}})"),
              "invalid command: eth-usdt is not tracked on source 1: subscribe it first");
    EXPECT_EQ(fails(R"({"type":"FeedDerivatives","source":0,"symbol":"BTCUSDT","update":{}})"),
              "invalid command: invalid symbol: BTCUSDT");

    // Sends one update and returns a copy of the resulting snapshot, so a later update does not
    // change what an earlier call returned.
    const auto feed = [&](const std::string& update) {
        ok(R"({"type":"FeedDerivatives","source":0,"symbol":"BTC-USDT","update":)" + update + "}");
        return state(0, BTC)->derivatives;
    };
    // Liquidations add up while the other fields keep their latest value: 5 + 5 gives 10, and the
    // -5 in the third update is not counted. A negative funding rate is accepted, and fields
    // missing from an update keep what they had.
    feed(R"({"long_liquidation":5,"funding_rate":-0.0001,"timestamp":7})");
    feed(R"({"long_liquidation":5,"short_liquidation":-0.0})");
    DerivativesSnapshot snapshot = feed(R"({"long_liquidation":-5,"mark_price":100,"index_price":99})");
    EXPECT_EQ(snapshot.long_liquidation, 10.0);
    EXPECT_EQ(snapshot.short_liquidation, 0.0);
    EXPECT_EQ(snapshot.funding_rate, -0.0001);
    EXPECT_EQ(snapshot.timestamp, 7);
    EXPECT_FALSE(snapshot.received);
    // The futures price joins the mark and index prices, and received turns true. A null funding
    // rate counts as missing, so -0.0001 stays.
    snapshot = feed(R"({"futures_price":101,"funding_rate":null})");
    EXPECT_TRUE(snapshot.received);
    EXPECT_EQ(snapshot.funding_rate, -0.0001);
    EXPECT_EQ(snapshot.mark_price, 100.0);
    // received is not permanent: a negative futures price turns it false again.
    snapshot = feed(R"({"futures_price":-1})");
    EXPECT_FALSE(snapshot.received);
    EXPECT_EQ(ok(R"({"type":"ExportRecording"})"), "[]");
}

TEST_F(SourceCommandsTest, AMalformedReplayDatasetBuildsNoTerminal) {
    // One bad source makes the whole creation fail, even though the Manual source before it is
    // valid. With AddSource, by contrast, the terminal lives on and just the new source is
    // refused.
    auto created = Terminal::create(R"({"sources":["Manual",)" + replay_spec("[{\"type\":\"trade\"}] ") + "]}");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().index(), 2u);  // Source
    EXPECT_TRUE(created.error().display().starts_with("invalid source: replay dataset is not a JSON event array: "))
        << created.error().display();
}

TEST_F(SourceCommandsTest, ListIndicatorsAnswersTheCatalogue) {
    build("{}");
    const std::string reply = ok(R"({"type":"ListIndicators"})");
    // Only the two ends are compared, enough to show that the command answers with the catalogue;
    // replies_test.cpp checks its contents.
    EXPECT_TRUE(reply.starts_with(R"({"indicators":[{"kind":"AbandonedBaby","params":[],"needs_reference":false})"));
    EXPECT_TRUE(reply.ends_with(R"({"kind":"VolumeBars","params":[500.0]}]})"));
}

}  // namespace source_commands_test
}  // namespace tarvex::terminal
