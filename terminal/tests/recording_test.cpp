/*
 * Checks the bounded recording of events: how a requested capacity is limited, which events
 * survive when it is full, and how it is switched on, off and cleared. The exported JSON is also
 * read back as a replay dataset, which ties the format of the recording to that of the replay
 * source.
 */
#include <gtest/gtest.h>

#include "support/market_events.hpp"
#include "tarvex/model/replay_dataset.hpp"
#include "tarvex/terminal/recording.hpp"

namespace tarvex::terminal {
namespace recording_test {

using testing::sym;
using testing::trade_event;

// No value means recording is off and must stay distinct from 0, which is raised to 1. Requests
// above 250000 are cut to it, so 250001 and UINT64_MAX give the same result.
TEST(RecordingCapacity, ClampsIntoOneToTheMaximum) {
    const std::pair<std::optional<uint64_t>, std::optional<size_t>> cases[] = {
        {std::nullopt, std::nullopt}, {0, 1}, {1, 1}, {7, 7}, {250000, 250000}, {250001, 250000},
        {1000000, 250000}, {UINT64_MAX, 250000},
    };
    for (const auto& [requested, effective] : cases) EXPECT_EQ(clamp_recording_capacity(requested), effective);
}

TEST(Recording, KeepsTheNewestEventsAndExportsThemOldestFirst) {
    Recording recording(3);
    const model::Symbol btc = sym("BTC", "USDT");
    for (int64_t t = 1; t <= 5; ++t) recording.record(trade_event(btc, "1.50", t));
    // This is the sixth event in a recording of three, so trades 1 to 3 have been pushed out and
    // 4, 5 and this one remain.
    recording.record(model::Event{model::Event::Disconnected{}});
    const std::string exported = recording.export_json();
    EXPECT_EQ(exported,
              R"([{"type":"trade","symbol":{"base":"BTC","quote":"USDT"},"price":"1.50","quantity":"1",)"
              R"("aggressor":"Buy","timestamp":4},)"
              R"({"type":"trade","symbol":{"base":"BTC","quote":"USDT"},"price":"1.50","quantity":"1",)"
              R"("aggressor":"Buy","timestamp":5},{"type":"disconnected"}])");
    EXPECT_EQ(recording.export_json(), exported);  // exporting changes nothing

    // It reads back as a replay dataset; the disconnected event names no market and drops out.
    auto replayed = model::read_replay_dataset(exported);
    ASSERT_TRUE(replayed) << replayed.error();
    ASSERT_EQ(replayed->size(), 2u);
    // Index 1 is the trade at timestamp 5 in both lists, because the dropped event was the last
    // one.
    EXPECT_EQ((*replayed)[1].second, recording.events()[1]);
}

TEST(Recording, ResetStartsAnEmptyRecordingAndNoneSwitchesItOff) {
    Recording recording;
    EXPECT_FALSE(recording.is_on());
    // While recording is off an event is ignored, and the export is still a valid empty array.
    recording.record(model::Event{model::Event::Reconnected{}});
    EXPECT_EQ(recording.export_json(), "[]");
    // Zero is raised to a capacity of one, so recording is on and the second event below replaces
    // the first.
    recording.reset(0);
    recording.record(model::Event{model::Event::Reconnected{}});
    recording.record(model::Event{model::Event::Disconnected{}});
    EXPECT_EQ(recording.export_json(), R"([{"type":"disconnected"}])");
    // Resetting to the same capacity still clears what was recorded.
    recording.reset(0);
    EXPECT_EQ(recording.export_json(), "[]");
    recording.reset(std::nullopt);
    EXPECT_FALSE(recording.is_on());
}

}  // namespace recording_test
}  // namespace tarvex::terminal
