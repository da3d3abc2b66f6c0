/*
 * Tests the source that plays back a fixed JSON dataset. A cursor walks the events in order: poll
 * moves it forward to the next event of a subscribed market, and seek places it and returns the
 * subscribed events that lie before it. Subscriptions filter what is handed out but do not move
 * the cursor, so the order of subscribe, poll and seek calls decides what a test sees. Most tests
 * use the same three trades, ABA, whose timestamps 1, 2, 3 identify them.
 */
#include <gtest/gtest.h>

#include "support/market_events.hpp"
#include "tarvex/terminal/source.hpp"

namespace tarvex::terminal {
namespace replay_source_test {

using testing::dataset;
using testing::sym;
using testing::trade_json;
using testing::trade_timestamp;

const model::Symbol A = sym("BTC", "USDT");
const model::Symbol B = sym("ETH", "USDT");

// Builds with id 3, which the last test checks. A failed build is reported and gives null, and
// callers dereference the result at once, so the text must be a valid dataset.
SourceBox replay(const std::string& text) {
    auto built = build_source(3, model::SourceSpec{model::SourceSpec::Replay{text}});
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().display());
    return built ? std::move(*built) : nullptr;
}

// Each call starts with a new vector, so the result holds the events of that one poll.
std::vector<MarketEvent> poll(Source& source) {
    std::vector<MarketEvent> items;
    source.poll(items);
    return items;
}

std::vector<int64_t> stamps(const std::vector<MarketEvent>& items) {
    std::vector<int64_t> out;
    for (const auto& [symbol, event] : items) out.push_back(trade_timestamp(event));
    return out;
}

// A seek hands out pointers to events where a poll fills a vector with them, hence the second
// overload.
std::vector<int64_t> stamps(const LentItems& items) {
    std::vector<int64_t> out;
    for (const MarketEvent* item : items) out.push_back(trade_timestamp(item->second));
    return out;
}

// A, B, A: timestamps 1, 2, 3.
const std::string ABA = dataset({trade_json("BTC", "USDT", "1", 1), trade_json("ETH", "USDT", "2", 2),
                                 trade_json("BTC", "USDT", "3", 3)});

TEST(ReplayBuild, AcceptsOnlyAnEventArrayWithBlanksAround) {
    struct Case {
        std::string text;
        bool ok;
        uint64_t length;
    };
    // Events that name no market are accepted but not counted, so the third text is valid with
    // length 0. Blanks may surround the array, but other text after it, even a second array, makes
    // the dataset invalid, as does one bad element.
    const Case cases[] = {
        {"[]", true, 0},
        {" \t\r\n[ ]\n ", true, 0},
        {R"([{"type":"disconnected"},{"type":"reconnected"},{"type":"subscribed","channel":"x"},)"
         R"(["balance_update",{"asset":"BTC","free":"1","locked":"0"}]])",
         true, 0},
        {ABA, true, 3},
        {"", false, 0},
        {"{}", false, 0},
        {"[] x", false, 0},
        {"[][]", false, 0},
        {R"([{"type":"trade"}])", false, 0},
        {"[1]", false, 0},
    };
    for (const Case& c : cases) {
        auto built = build_source(0, model::SourceSpec{model::SourceSpec::Replay{c.text}});
        ASSERT_EQ(built.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ((*built)->kind(), SourceKind::Replay);
            EXPECT_EQ((*built)->length(), c.length) << c.text;
            EXPECT_EQ((*built)->cursor(), 0u);
        } else {
            EXPECT_EQ(built.error().index(), 2u) << c.text;  // Source
            EXPECT_TRUE(built.error().display().starts_with(
                "invalid source: replay dataset is not a JSON event array: "))
                << built.error().display();
        }
    }
}

TEST(ReplaySource, PollsOneTrackedEventAtATimeAndSkipsOthers) {
    auto source = replay(ABA);
    ASSERT_TRUE(source->subscribe(A));
    EXPECT_EQ(stamps(poll(*source)), std::vector<int64_t>{1});
    EXPECT_EQ(source->cursor(), 1u);
    // The ETH event at index 1 is passed over within the same poll, so the cursor goes from 1 to 3
    // while one event is delivered.
    auto second = poll(*source);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].first, A);
    EXPECT_EQ(trade_timestamp(second[0].second), 3);
    EXPECT_EQ(source->cursor(), 3u);
    // At the end a poll delivers nothing and leaves the cursor equal to the length.
    EXPECT_TRUE(poll(*source).empty());
    EXPECT_EQ(source->cursor(), 3u);
    EXPECT_EQ(source->length(), 3u);
}

TEST(ReplaySource, UntrackedEventsStayConsumedUntilASeek) {
    auto source = replay(ABA);
    // With no subscription, one poll runs through all three events without delivering any.
    EXPECT_TRUE(poll(*source).empty());
    EXPECT_EQ(source->cursor(), 3u);
    ASSERT_TRUE(source->subscribe(B));
    EXPECT_TRUE(poll(*source).empty());
    // Subscribing late does not bring passed events back; the seek does. Nothing lies before index
    // 0, so the seek itself returns an empty list and the next poll finds the ETH event.
    auto before = source->seek(0);
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(before->empty());
    EXPECT_EQ(stamps(poll(*source)), std::vector<int64_t>{2});
}

TEST(ReplaySource, SeekClampsAndReturnsTrackedEventsBeforeTheCursor) {
    auto source = replay(ABA);
    ASSERT_TRUE(source->subscribe(A));
    // An index past the end is cut to the length, 3, so all events lie before the cursor and the
    // two BTC ones are returned.
    auto all = source->seek(99);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(stamps(*all), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(source->cursor(), 3u);
    // Indexes 0 and 1 lie before the cursor, and of those the ETH event is not subscribed. The
    // trade at index 2 is left for the next poll.
    EXPECT_EQ(stamps(*source->seek(2)), std::vector<int64_t>{1});
    EXPECT_EQ(stamps(poll(*source)), std::vector<int64_t>{3});

    // The seek filters by the subscriptions held at that moment, not by those held when the events
    // were played.
    source->unsubscribe(A);
    EXPECT_TRUE(source->seek(3)->empty());  // even the events already played
}

TEST(ReplaySource, SubscribingTwiceTracksOnceAndNeverMovesTheCursor) {
    auto source = replay(ABA);
    ASSERT_TRUE(source->subscribe(A));
    ASSERT_TRUE(source->subscribe(A));
    poll(*source);
    ASSERT_TRUE(source->subscribe(B));
    EXPECT_EQ(source->cursor(), 1u);
    // One unsubscribe must undo both subscribes. If they were counted, the BTC trade at timestamp
    // 3 would still arrive in the last poll.
    source->unsubscribe(A);
    EXPECT_EQ(stamps(poll(*source)), std::vector<int64_t>{2});
    EXPECT_TRUE(poll(*source).empty());
}

TEST(ReplaySource, RefusesFeedAndBackfill) {
    auto source = replay(ABA);
    // Subscribing first makes sure the refusal comes from the kind of source and not from an
    // untracked market.
    ASSERT_TRUE(source->subscribe(A));
    EXPECT_EQ(source->feed(A, testing::trade_event(A, "1", 1)), FeedOutcome::NotAccepted);
    EXPECT_TRUE(source->backfill(A, "1m", 200).empty());
    EXPECT_EQ(source->id(), 3u);
}

}  // namespace replay_source_test
}  // namespace tarvex::terminal
