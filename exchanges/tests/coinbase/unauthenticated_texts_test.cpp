// A keyless stream's texts as the venue counts them per address: each spends the budget every
// keyless adapter of the process shares, and what waits for it leaves joined, one text a channel;
// texts that carry a token spend nothing of it. The venue's answers to the requests are followed:
// each "subscriptions" message answers one request, an "error" refuses one, and a refusal for the
// rate puts that request back at the front of the queue, which waits before it sends again.
#include <map>
#include <set>

#include "coinbase/fixture.hpp"
#include "tarvex/exchanges/reply_readers.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_unauthenticated_texts_test {

using model::MarketKind;
using namespace testing;

// The venue list's figure: 6 unauthenticated texts a second, below the venue's 8.
std::shared_ptr<AddressBudget> address_budget() { return std::make_shared<AddressBudget>(TextWindow{6, 1'000}); }

const model::Symbol sol_usd{"SOL", "USD"}, ada_usd{"ADA", "USD"}, xrp_usd{"XRP", "USD"};

void subscribe_all(CoinbaseAdapter& adapter, std::initializer_list<model::Symbol> markets) {
    for (const model::Symbol& market : markets) {
        ASSERT_TRUE(adapter.subscribe_trades(market));
        ASSERT_TRUE(adapter.subscribe_order_book(market));
        ASSERT_TRUE(adapter.subscribe_ticker(market));
    }
}

// A keyless request of `channel` for every product of `products`, as the venue reads one.
std::string joined(std::string_view type, std::string_view channel, std::initializer_list<std::string_view> products) {
    std::string ids;
    for (std::string_view product : products) ids += (ids.empty() ? "\"" : ",\"") + std::string(product) + "\"";
    return R"({"type":")" + std::string(type) + R"(","product_ids":[)" + ids + R"(],"channel":")" + std::string(channel) +
           R"("})";
}

void push(ScriptedCoinbase& venue, std::string_view text) {
    venue.streams->connections.at(0)->incoming.push_back(std::optional<std::string>(std::string(text)));
}

// Five markets subscribed in one tick: the first six texts leave at once, one a channel and
// market; the other ten wait for the address's budget and leave a second later as one text a
// channel, in the order their channels first waited.
TEST(CoinbaseUnauthenticatedTexts, WhatWaitsForTheAddressLeavesJoinedOneTextAChannel) {
    ScriptedCoinbase venue(MarketKind::Spot, Credentials{}, true, address_budget());
    subscribe_all(*venue.adapter, {btc_usd, eth_usd, sol_usd, ada_usd, xrp_usd});
    const auto& sent = venue.streams->connections.at(0)->sent;
    const std::vector<std::string> at_once{heartbeats_request({}),
                                           channel_request("subscribe", "BTC-USD", "market_trades", {}),
                                           channel_request("subscribe", "BTC-USD", "level2", {}),
                                           channel_request("subscribe", "BTC-USD", "ticker", {}),
                                           channel_request("subscribe", "ETH-USD", "market_trades", {}),
                                           channel_request("subscribe", "ETH-USD", "level2", {})};
    EXPECT_EQ(sent, at_once);
    venue.clock->now += 999;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(sent, at_once);
    venue.clock->now += 1;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    std::vector<std::string> all = at_once;
    all.push_back(joined("subscribe", "ticker", {"ETH-USD", "SOL-USD", "ADA-USD", "XRP-USD"}));
    all.push_back(joined("subscribe", "market_trades", {"SOL-USD", "ADA-USD", "XRP-USD"}));
    all.push_back(joined("subscribe", "level2", {"SOL-USD", "ADA-USD", "XRP-USD"}));
    EXPECT_EQ(sent, all);

    // Unsubscriptions that wait are joined alike: the first market's take the three texts the
    // budget still has, the next three markets' leave a second later as one text a channel.
    for (const model::Symbol& market : {btc_usd, sol_usd, ada_usd, xrp_usd}) venue.adapter->unsubscribe(market);
    EXPECT_EQ(sent.size(), all.size() + 3);
    venue.clock->now += 1'000;
    (void)venue.adapter->poll_events();
    EXPECT_EQ(std::vector(sent.begin() + static_cast<std::ptrdiff_t>(all.size()), sent.end()),
              (std::vector<std::string>{channel_request("unsubscribe", "BTC-USD", "market_trades", {}),
                                        channel_request("unsubscribe", "BTC-USD", "level2", {}),
                                        channel_request("unsubscribe", "BTC-USD", "ticker", {}),
                                        joined("unsubscribe", "market_trades", {"SOL-USD", "ADA-USD", "XRP-USD"}),
                                        joined("unsubscribe", "level2", {"SOL-USD", "ADA-USD", "XRP-USD"}),
                                        joined("unsubscribe", "ticker", {"SOL-USD", "ADA-USD", "XRP-USD"})}));
}

// The venue reads one channel a message and any number of "product_ids" in it; the venue list
// joins at most 100 in one text, and a connection holds at most 20 level2 products. 120 markets:
// after the first six texts, each channel's waiting products leave in texts of at most 100,
// every one of them once, the trades and tickers on the first connection and the books twenty a
// connection, each connection with its heartbeats.
TEST(CoinbaseUnauthenticatedTexts, AJoinedTextNamesOneChannelAndAtMostAHundredProducts) {
    ScriptedCoinbase venue(MarketKind::Spot, Credentials{}, true, address_budget());
    std::vector<model::Symbol> markets;
    for (int i = 0; i < 120; ++i) markets.push_back(model::Symbol{"M" + std::to_string(i), "USD"});
    for (const model::Symbol& market : markets) {
        ASSERT_TRUE(venue.adapter->subscribe_trades(market));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(market));
        ASSERT_TRUE(venue.adapter->subscribe_ticker(market));
    }
    for (int second = 0; second < 4; ++second) {
        venue.clock->now += 1'000;
        (void)venue.adapter->poll_events();
    }
    ASSERT_EQ(venue.streams->connections.size(), 6u);
    EXPECT_EQ(venue.streams->connections.at(0)->sent.size(), 11u);  // the first six, then two texts a channel and one of books
    std::map<std::string, std::multiset<std::string>> products;  // by channel
    for (size_t at = 0; at < venue.streams->connections.size(); ++at) {
        const auto& sent = venue.streams->connections.at(at)->sent;
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), heartbeats_request({})) << at;
        size_t books = 0;
        for (const std::string& text : sent) {
            auto request = read_document(text);
            ASSERT_TRUE(request) << text;
            const model::BufferedValue* channel = find_member(*request, "channel");
            ASSERT_NE(channel, nullptr) << text;
            const model::BufferedValue* ids = find_member(*request, "product_ids");
            if (channel->as_text() == "heartbeats") continue;
            EXPECT_TRUE(at == 0 || channel->as_text() == "level2") << at << " " << text;
            ASSERT_NE(ids, nullptr) << text;
            EXPECT_LE(ids->as_list().size(), 100u) << text;
            for (const model::BufferedValue& id : ids->as_list()) products[channel->as_text()].insert(id.as_text());
            if (channel->as_text() == "level2") books += ids->as_list().size();
        }
        EXPECT_EQ(books, 20u) << at;
    }
    for (std::string_view channel : {"market_trades", "level2", "ticker"}) {
        const std::multiset<std::string>& held = products[std::string(channel)];
        EXPECT_EQ(held.size(), markets.size()) << channel;
        for (const model::Symbol& market : markets) EXPECT_EQ(held.count(coinbase_product_id(market)), 1u) << channel;
    }
}

// Keyless adapters share the address's budget: what one spent, the next waits for.
TEST(CoinbaseUnauthenticatedTexts, KeylessAdaptersShareTheBudget) {
    const auto budget = address_budget();
    ScriptedCoinbase first(MarketKind::Spot, keyless_credentials(), true, budget);
    ScriptedCoinbase second(MarketKind::Spot, Credentials{}, true, budget);
    first.clock->now = second.clock->now = test_clock_ms;
    subscribe_all(*first.adapter, {btc_usd});
    ASSERT_TRUE(second.adapter->subscribe_trades(eth_usd));
    EXPECT_EQ(first.streams->connections.at(0)->sent.size(), 4u);
    EXPECT_EQ(second.streams->connections.at(0)->sent,
              (std::vector<std::string>{heartbeats_request({}), channel_request("subscribe", "ETH-USD", "market_trades", {})}));
    ASSERT_TRUE(second.adapter->subscribe_order_book(eth_usd));
    EXPECT_EQ(second.streams->connections.at(0)->sent.size(), 2u);
    second.clock->now += 1'000;
    (void)second.adapter->poll_events();
    EXPECT_EQ(second.streams->connections.at(0)->sent.back(), channel_request("subscribe", "ETH-USD", "level2", {}));
}

// Texts that carry a token count in no budget of the address: with a key every text leaves at
// once, one a channel and market as before, and a keyless adapter on the same budget still has
// all of it.
TEST(CoinbaseUnauthenticatedTexts, TextsWithATokenNeitherWaitForTheAddressNorSpendIt) {
    const auto budget = address_budget();
    ScriptedCoinbase keyed(MarketKind::Spot, test_credentials(), true, budget);
    subscribe_all(*keyed.adapter, {btc_usd, eth_usd, sol_usd, ada_usd, xrp_usd});
    const auto& sent = keyed.streams->connections.at(0)->sent;
    ASSERT_EQ(sent.size(), 16u);
    EXPECT_EQ(sent[0], heartbeats_request(token_in(sent[0])));
    EXPECT_EQ(sent[15], channel_request("subscribe", "XRP-USD", "ticker", token_in(sent[15])));
    for (const std::string& text : sent) EXPECT_TRUE(verifies_with_public_key(token_in(text))) << text;

    ScriptedCoinbase keyless(MarketKind::Spot, Credentials{}, true, budget);
    keyless.clock->now = keyed.clock->now;
    subscribe_all(*keyless.adapter, {btc_usd, eth_usd});
    EXPECT_EQ(keyless.streams->connections.at(0)->sent.size(), 6u);
}

// The venue answers every request once, in the order sent: a "subscriptions" message takes it,
// an "error" refuses it, and one that speaks of the rate refuses it for the rate. That request
// goes back to the front of the queue: nothing leaves for a second, then it leaves first, joined
// with what waited of its channel; a request refused for another reason is not sent again.
TEST(CoinbaseUnauthenticatedTexts, ARateRefusalPutsItsRequestBackAtTheFrontAndTheQueueWaits) {
    ScriptedCoinbase venue(MarketKind::Spot, Credentials{}, true, address_budget());
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usd));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usd));
    const auto& sent = venue.streams->connections.at(0)->sent;
    ASSERT_EQ(sent.size(), 4u);
    push(venue, subscriptions_ack(0));  // the heartbeats
    push(venue, subscriptions_ack(1));  // the trades
    push(venue, error_message);         // the ticker, refused
    push(venue, rate_error_message);    // the book, refused for the rate
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    ASSERT_TRUE(venue.adapter->subscribe_order_book(eth_usd));
    ASSERT_TRUE(venue.adapter->subscribe_trades(eth_usd));
    EXPECT_EQ(sent.size(), 4u);
    venue.clock->now += 999;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(sent.size(), 4u);
    venue.clock->now += 1;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(std::vector(sent.begin() + 4, sent.end()),
              (std::vector<std::string>{joined("subscribe", "level2", {"BTC-USD", "ETH-USD"}),
                                        channel_request("subscribe", "ETH-USD", "market_trades", {})}));
    EXPECT_EQ(venue.streams->connections.size(), 1u);
    EXPECT_FALSE(venue.streams->connections.at(0)->closed_by_close);
}

// What the answer reader makes of a text: a request's answer, its refusal, one for the rate (a
// word that starts with "rate", in any case), or nothing for every text that is no answer.
TEST(CoinbaseUnauthenticatedTexts, TheAnswerReaderTellsAnswersRefusalsAndRateRefusals) {
    const std::pair<std::string_view, StreamAnswer> cases[] = {
        {subscriptions_message, StreamAnswer::Request},
        {R"({ "channel" : "subscriptions", "events" : [] })", StreamAnswer::Request},
        {error_message, StreamAnswer::Request},
        {R"({"type":"error"})", StreamAnswer::Request},
        {R"({"type":"error","message":7})", StreamAnswer::Request},
        {R"({"type":"error","message":"failed to separate the products"})", StreamAnswer::Request},
        {R"({"type":"error","message":"accurate"})", StreamAnswer::Request},
        {rate_error_message, StreamAnswer::RateRefused},
        {R"({"type":"error","message":"Rate Limit Exceeded"})", StreamAnswer::RateRefused},
        {R"({"type":"error","message":"RATE_LIMIT"})", StreamAnswer::RateRefused},
        {R"({"type":"error","message":"ExceededRateLimit"})", StreamAnswer::RateRefused},
        {R"({"type":"error","message":"too many messages: rates are 8 per second"})", StreamAnswer::RateRefused},
        {R"({"type":"error","channel":"l2_data","message":"rate limit exceeded"})", StreamAnswer::None},
        {R"({"type":"update","message":"rate limit exceeded"})", StreamAnswer::None},
        {R"({"channel":"subscription","events":[]})", StreamAnswer::None},
        {R"({"channel":"l2_data","events":[{"type":"update","product_id":"error","updates":[]}]})", StreamAnswer::None},
        {trades_message, StreamAnswer::None},
        {l2_update_message, StreamAnswer::None},
        {ticker_message, StreamAnswer::None},
        {heartbeats_message, StreamAnswer::None},
        {R"(["error","subscriptions"])", StreamAnswer::None},
        {R"({"type":"error")", StreamAnswer::None},
    };
    for (const auto& [text, answer] : cases) EXPECT_EQ(coinbase_stream_answer(text), answer) << text;
}

}  // namespace coinbase_unauthenticated_texts_test
}  // namespace tarvex::exchanges::coinbase
