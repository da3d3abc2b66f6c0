// The adapter against a simulated Bybit that holds it to what the venue documents: no message
// rate, at most 10 args in a spot request, 500 connection attempts an address in 5 minutes, and a
// ping every 20 seconds, without which the simulated venue drops the connection once 30 seconds
// have passed. The venue answers each request and ping in each market's own shape, starts every
// book and (on linear) every ticker it subscribes with a snapshot and sends their changes after
// it, refuses a topic a connection holds already, and streams trades.
#include <functional>
#include <map>
#include <set>

#include "bybit/fixture.hpp"
#include "support/sim_book.hpp"
#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/reply_readers.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::size_text;
using exchanges::testing::texts;
using model::BufferedValue;
using model::MarketKind;
using Kind = model::BufferedValue::Kind;

constexpr uint64_t second = 1'000;
constexpr uint64_t minute = 60 * second;
constexpr size_t spot_args_a_request = 10;
constexpr uint64_t dropped_without_ping_ms = 30 * second;

// One market as the venue keeps it: its book in whole ticks and thousandths, and its numbering.
struct SimMarket : exchanges::testing::SimBook {
    using SimBook::SimBook;
    uint64_t update_id = 1'000;  // the venue's "u"; 1 would say the venue restarted the book
    uint64_t seq = 7'961'638'724;
    uint64_t trades = 0;
};

template <class Side>
std::string rows(const Side& side) {
    std::string out = "[";
    for (const auto& [price, size] : side) {
        if (out.size() > 1) out += ",";
        out += "[\"" + std::to_string(price) + ".00\",\"" + size_text(size) + "\"]";
    }
    return out + "]";
}

// The symbol a topic names ("orderbook.50.M0USDT" gives "M0USDT") and its market "M0/USDT".
std::string symbol_of_topic(std::string_view topic) { return std::string(topic.substr(topic.rfind('.') + 1)); }
std::string market_of_symbol(std::string_view symbol) {
    return std::string(symbol.substr(0, symbol.size() - 4)) + "/" + std::string(symbol.substr(symbol.size() - 4));
}

class BybitVenue final : public exchanges::testing::VenueModel {
public:
    explicit BybitVenue(MarketKind market) : spot_(market == MarketKind::Spot) {}

    TextKind kind(std::string_view text) const override {
        if (text.find(R"("op":"ping")") != std::string_view::npos) return TextKind::KeepAlive;
        if (text.find(R"("op":"subscribe")") != std::string_view::npos ||
            text.find(R"("op":"unsubscribe")") != std::string_view::npos)
            return TextKind::Request;
        return TextKind::Other;
    }

    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        auto message = parse_stream_message(text);
        const BufferedValue* op = message ? find_member(*message, "op") : nullptr;
        if (op == nullptr || op->kind() != Kind::Text) {
            ADD_FAILURE() << "not a text the venue reads: " << text;
            return;
        }
        const std::string conn = R"(","conn_id":"cejreaspqfh3sjdnldmg-)" + std::to_string(session.number) + R"(")";
        if (op->as_text() == "ping") {
            session.push(spot_ ? R"({"success":true,"ret_msg":"pong)" + conn + R"(,"op":"ping"})"
                               : R"({"req_id":"","op":"pong","args":[")" + std::to_string(now_ms) + "\"]" + conn.substr(1) + "}",
                         now_ms);
            return;
        }
        const BufferedValue* args = find_member(*message, "args");
        const bool subscribe = op->as_text() == "subscribe";
        if ((!subscribe && op->as_text() != "unsubscribe") || args == nullptr || args->kind() != Kind::List) {
            ADD_FAILURE() << "not a request the venue reads: " << text;
            return;
        }
        const auto answer = [&](bool success, const std::string& why) {
            const std::string said = success ? (spot_ ? op->as_text() : "") : why;
            session.push(R"({"success":)" + std::string(success ? "true" : "false") + R"(,"ret_msg":")" + said + conn +
                             R"(,"req_id":"","op":")" + op->as_text() + R"("})",
                         now_ms);
        };
        if (spot_ && args->as_list().size() > spot_args_a_request) {
            ADD_FAILURE() << "more args than a spot request takes: " << text;
            answer(false, "args size >10");
            return;
        }
        std::vector<std::string> pushed;
        for (const BufferedValue& arg : args->as_list()) {
            const std::string& topic = arg.as_text();
            if (!subscribe) {
                session.channels.erase(topic);
                continue;
            }
            if (session.channels.contains(topic)) {
                answer(false, "error:already subscribed,topic:" + topic);
                return;
            }
            const std::string symbol = symbol_of_topic(topic);
            SimMarket& m = market(symbol);
            session.channels[topic] = market_of_symbol(symbol);
            // A book and a linear ticker start with their snapshot, sent after the answer.
            if (topic.starts_with("orderbook.")) pushed.push_back(book_text(symbol, m, "snapshot", rows(m.bids), rows(m.asks), now_ms));
            if (topic.starts_with("tickers.") && !spot_) pushed.push_back(ticker_snapshot(symbol, now_ms));
        }
        answer(true, "");
        for (std::string& text : pushed) session.push(std::move(text), now_ms);
    }

    // The venue's rule for a client that stops pinging.
    bool drops_idle(const SimSession& session, uint64_t now_ms) const override {
        return now_ms - session.last_keep_alive_ms > dropped_without_ping_ms;
    }

    // Every market a topic of which is subscribed trades once, changes one level of its book and
    // now and then its ticker, each pushed to the connections holding the topic.
    void step(SimVenue& venue, uint64_t now_ms) override {
        ++steps_;
        std::set<std::string> watched;
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [topic, market] : session->channels) watched.insert(symbol_of_topic(topic));
        for (const std::string& symbol : watched) {
            SimMarket& m = market(symbol);
            venue.push_to_channel("publicTrade." + symbol, trade_text(symbol, m, now_ms));
            venue.push_to_channel("orderbook.50." + symbol, change_book(symbol, m, now_ms));
            if (steps_ % 5 == 0)
                venue.push_to_channel("tickers." + symbol, spot_ ? spot_ticker(symbol, now_ms) : ticker_delta(symbol, now_ms));
        }
    }

    BookSideTexts bids(const model::Symbol& market) const override { return texts(markets_.at(market.base + market.quote).bids); }
    BookSideTexts asks(const model::Symbol& market) const override { return texts(markets_.at(market.base + market.quote).asks); }

    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with(R"({"topic":"publicTrade.)")) return std::nullopt;
        const size_t at = text.find(R"("s":")") + 5;
        const std::string symbol(text.substr(at, text.find('"', at) - at));
        return model::Symbol{symbol.substr(0, symbol.size() - 4), symbol.substr(symbol.size() - 4)};
    }

    std::string book_key(const model::Symbol& market) const override { return "orderbook.50." + market.base + market.quote; }
    // A change whose bid the reader refuses for its negative price.
    std::string refused_book_text(const model::Symbol& market) const override {
        const std::string symbol = market.base + market.quote;
        return book_text(symbol, markets_.at(symbol), "delta", R"([["-5.00","1.000"]])", "[]", 0);
    }
    // A book message cut short: its market does not read.
    std::string unreadable_book_text() const override { return R"({"topic":"orderbook.50.M0USDT","type":"delta","data":{"s")"; }

private:
    SimMarket& market(const std::string& symbol) {
        return markets_.try_emplace(symbol, symbol, 10).first->second;
    }

    // Spot writes the message's "ts" before its "type" and sends no "cts".
    std::string book_text(const std::string& symbol, const SimMarket& m, std::string_view type, const std::string& bids,
                          const std::string& asks, uint64_t now_ms) const {
        const std::string topic = R"({"topic":"orderbook.50.)" + symbol + "\"";
        const std::string ts = R"("ts":)" + std::to_string(now_ms);
        const std::string data = R"("data":{"s":")" + symbol + R"(","b":)" + bids + R"(,"a":)" + asks + R"(,"u":)" +
                                 std::to_string(m.update_id) + R"(,"seq":)" + std::to_string(m.seq) + "}";
        if (spot_) return topic + "," + ts + R"(,"type":")" + std::string(type) + "\"," + data + "}";
        return topic + R"(,"type":")" + std::string(type) + "\"," + ts + "," + data + R"(,"cts":)" + std::to_string(now_ms) + "}";
    }

    // One level of a side set to a new size, or taken away.
    std::string change_book(const std::string& symbol, SimMarket& m, uint64_t now_ms) {
        const auto [bid, price, size] = m.change(15);
        ++m.update_id;
        ++m.seq;
        const std::string level = "[[\"" + std::to_string(price) + ".00\",\"" + size_text(size) + "\"]]";
        return book_text(symbol, m, "delta", bid ? level : "[]", bid ? "[]" : level, now_ms);
    }

    std::string trade_text(const std::string& symbol, SimMarket& m, uint64_t now_ms) {
        const std::string time = std::to_string(now_ms);
        return R"({"topic":"publicTrade.)" + symbol + R"(","type":"snapshot","ts":)" + time + R"(,"data":[{"T":)" + time +
               R"(,"s":")" + symbol + R"(","S":"Buy","v":"0.010","p":"100.50","L":"PlusTick","i":"t-)" +
               std::to_string(++m.trades) + R"(","BT":false}]})";
    }

    std::string spot_ticker(const std::string& symbol, uint64_t now_ms) const {
        const std::string time = std::to_string(now_ms);
        return R"({"topic":"tickers.)" + symbol + R"(","ts":)" + time + R"(,"type":"snapshot","cs":)" + time +
               R"(,"data":{"symbol":")" + symbol +
               R"(","lastPrice":"100.50","highPrice24h":"101.00","lowPrice24h":"99.00","prevPrice24h":"100.00",)"
               R"("volume24h":"1200.000","turnover24h":"120300.00","price24hPcnt":"0.005","usdIndexPrice":"100.49"}})";
    }
    std::string ticker_snapshot(const std::string& symbol, uint64_t now_ms) const {
        const std::string time = std::to_string(now_ms);
        return R"({"topic":"tickers.)" + symbol + R"(","type":"snapshot","data":{"symbol":")" + symbol +
               R"(","tickDirection":"PlusTick","price24hPcnt":"0.005","lastPrice":"100.50","prevPrice24h":"100.00",)"
               R"("highPrice24h":"101.00","lowPrice24h":"99.00","markPrice":"100.51","indexPrice":"100.49",)"
               R"("openInterest":"6874.761","turnover24h":"120300.00","volume24h":"1200.000","nextFundingTime":"1700006400000",)"
               R"("fundingRate":"0.0001","bid1Price":"99.00","bid1Size":"1.000","ask1Price":"101.00","ask1Size":"1.500"},"cs":)" +
               time + R"(,"ts":)" + time + "}";
    }
    std::string ticker_delta(const std::string& symbol, uint64_t now_ms) const {
        const std::string time = std::to_string(now_ms);
        return R"({"topic":"tickers.)" + symbol + R"(","type":"delta","data":{"symbol":")" + symbol +
               R"(","lastPrice":"100.60","markPrice":"100.58"},"cs":)" + time + R"(,"ts":)" + time + "}";
    }

    bool spot_;
    uint64_t steps_ = 0;
    std::map<std::string, SimMarket> markets_;
};

// Polled every tenth of a second, as a host ticking at that rate polls.
exchanges::testing::VenueSessions sessions_of(MarketKind market) {
    return exchanges::testing::VenueSessions{
        [market] { return std::make_unique<BybitVenue>(market); },
        // No message rate, so nothing is refused or closed for one; 500 attempts in 5 minutes.
        exchanges::testing::VenueRules{{}, exchanges::testing::Excess::Refuse, TextWindow{500, 5 * minute}},
        [market](SimVenue& venue, exchanges::testing::SimClock&) -> std::unique_ptr<Exchange> {
            return std::make_unique<BybitAdapter>(venue.adapter_setup(testing::test_endpoints(), bybit_venue().conduct->connects),
                                                  testing::config_for(market), testing::test_credentials());
        },
        100};
}

class BybitSimulated : public ::testing::TestWithParam<MarketKind> {};

TEST_P(BybitSimulated, ColdStartsConvergeWithinTwentySeconds) {
    sessions_of(GetParam()).cold_starts(GetParam() == MarketKind::Spot ? "Bybit spot" : "Bybit linear");
}

TEST_P(BybitSimulated, AVenueCloseAndAnUnreadableBookTextAreRepaired) {
    const auto sessions = sessions_of(GetParam());
    sessions.venue_close(20);
    sessions.unreadable_book_text(20);
}

TEST_P(BybitSimulated, RefusedBookMessagesForAnHourAreRepairedOnTheConnection) {
    sessions_of(GetParam()).refused_books_for_an_hour(5);
}

TEST_P(BybitSimulated, MarketsUnsubscribedOneAfterAnotherAreNotRestored) {
    sessions_of(GetParam()).unsubscribe_one_after_another(400);
}

TEST_P(BybitSimulated, PingsAloneKeepAQuietConnectionForTenMinutes) { sessions_of(GetParam()).quiet_connection(5, 600'000); }

INSTANTIATE_TEST_SUITE_P(Bybit, BybitSimulated, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return std::string(info.param == MarketKind::Spot ? "Spot" : "Linear");
                         });

}  // namespace bybit_simulated_test
}  // namespace tarvex::exchanges::bybit
