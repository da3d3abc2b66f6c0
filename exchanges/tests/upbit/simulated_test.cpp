// The adapter against a simulated Upbit that holds it to what the venue documents: 5 texts a
// second and 100 a minute on a connection, refused beyond them with the venue's "too many
// requests"; 5 connection attempts an address a second; a connection on which nothing moved
// either way for 120 seconds is closed. Each subscription message replaces the connection's whole
// set, and the venue then sends the snapshot of every code of it afresh (the latest trade too,
// unless the type asks for trades as they happen only); every orderbook message is the whole
// book; a "PING" is answered with {"status":"UP"}.
#include <map>
#include <set>

#include "support/sim_book.hpp"
#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "upbit/fixture.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::size_text;
using exchanges::testing::texts;
using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

constexpr uint64_t second = 1'000;
constexpr uint64_t minute = 60 * second;
constexpr uint64_t closed_when_idle_ms = 2 * minute;
constexpr std::string_view rate_refusal = R"({"error":{"name":"TOO_MANY_REQUESTS","message":"too many requests"}})";

// One market as the venue keeps it: its book in whole prices and thousandths of a size.
struct SimMarket : exchanges::testing::SimBook {
    using SimBook::SimBook;
    uint64_t trades = 0;
};

// "USDT-M0" names the market M0/USDT.
std::string market_of_code(std::string_view code) {
    const size_t hyphen = code.find('-');
    return std::string(code.substr(hyphen + 1)) + "/" + std::string(code.substr(0, hyphen));
}

// What the sessions show beyond the sessions' own checks: trades the venue sent again, which the
// tape would hold twice.
struct Replays {
    size_t trades = 0;
};

class UpbitVenue final : public exchanges::testing::VenueModel {
public:
    explicit UpbitVenue(std::shared_ptr<Replays> replays) : replays_(std::move(replays)) {}

    TextKind kind(std::string_view text) const override {
        if (text == "PING") return TextKind::KeepAlive;
        return text.starts_with("[") ? TextKind::Request : TextKind::Other;
    }

    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        if (text == "PING") {
            session.push(R"({"status":"UP"})", now_ms);
            return;
        }
        auto message = parse_stream_message(text);
        if (!message || message->kind() != Kind::List || message->as_list().empty() ||
            find_member(message->as_list().front(), "ticket") == nullptr) {
            ADD_FAILURE() << "not a request the venue reads: " << text;
            session.push(R"({"error":{"name":"WRONG_FORMAT","message":"wrong format"}})", now_ms);
            return;
        }
        // The new set replaces the one the connection held, and every code of it starts afresh
        // with its snapshot.
        session.channels.clear();
        std::vector<std::string> snapshots;
        for (const BufferedValue& entry : message->as_list()) {
            const std::string* type = optional_stream_text(entry, "type");
            const BufferedValue* codes = find_member(entry, "codes");
            if (type == nullptr) continue;
            if (codes == nullptr || codes->kind() != Kind::List) {
                ADD_FAILURE() << "a type without codes: " << text;
                continue;
            }
            const BufferedValue* realtime = find_member(entry, "isOnlyRealtime");
            const bool only_realtime = realtime != nullptr && realtime->kind() == Kind::Bool && std::get<bool>(realtime->value);
            for (const BufferedValue& code : codes->as_list()) {
                const std::string& name = code.as_text();
                session.channels[*type + " " + name] = market_of_code(name);
                SimMarket& m = market(name);
                if (*type == "orderbook") snapshots.push_back(orderbook_text(name, m, units(m), now_ms, "SNAPSHOT"));
                if (*type == "ticker") snapshots.push_back(ticker_text(name, now_ms, "SNAPSHOT"));
                if (*type == "trade" && !only_realtime && m.trades > 0) {
                    ++replays_->trades;
                    snapshots.push_back(trade_text(name, m.trades, now_ms, "SNAPSHOT"));
                }
            }
        }
        for (std::string& snapshot : snapshots) session.push(std::move(snapshot), now_ms);
    }

    std::string refusal(std::string_view) const override { return std::string(rate_refusal); }

    bool drops_idle(const SimSession& session, uint64_t now_ms) const override {
        return now_ms - std::max(session.last_from_client_ms, session.last_to_client_ms) >= closed_when_idle_ms;
    }

    // Every market a type of which is subscribed trades once and changes one level of its book
    // (sent whole), now and then its ticker.
    void step(SimVenue& venue, uint64_t now_ms) override {
        ++steps_;
        std::set<std::string> watched;
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [key, market] : session->channels) watched.insert(key.substr(key.find(' ') + 1));
        for (const std::string& code : watched) {
            SimMarket& m = market(code);
            venue.push_to_channel("trade " + code, trade_text(code, ++m.trades, now_ms, "REALTIME"));
            m.change(8);
            venue.push_to_channel("orderbook " + code, orderbook_text(code, m, units(m), now_ms, "REALTIME"));
            if (steps_ % 5 == 0) venue.push_to_channel("ticker " + code, ticker_text(code, now_ms, "REALTIME"));
        }
    }

    BookSideTexts bids(const model::Symbol& market) const override { return texts(markets_.at(upbit_market_code(market)).bids); }
    BookSideTexts asks(const model::Symbol& market) const override { return texts(markets_.at(upbit_market_code(market)).asks); }

    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with(R"({"type":"trade","code":")")) return std::nullopt;
        text.remove_prefix(24);
        return upbit_market_symbol(text.substr(0, text.find('"')));
    }

    std::string book_key(const model::Symbol& market) const override { return "orderbook " + upbit_market_code(market); }
    // An orderbook message with a unit whose negative bid size no book can hold.
    std::string refused_book_text(const model::Symbol& market) const override {
        const std::string code = upbit_market_code(market);
        const SimMarket& m = markets_.at(code);
        std::string spoilt = units(m);
        spoilt.insert(spoilt.size() - 1, R"(,{"ask_price":0,"bid_price":98.5,"ask_size":0,"bid_size":-1})");
        return orderbook_text(code, m, spoilt, 0, "REALTIME");
    }
    // An orderbook message whose market does not read.
    std::string unreadable_book_text() const override {
        return R"({"type":"orderbook","code":5,"timestamp":1,"orderbook_units":[],"stream_type":"REALTIME"})";
    }

private:
    SimMarket& market(const std::string& code) {
        return markets_.try_emplace(code, code, 6).first->second;
    }


    // The n-th best bid beside the n-th best ask, the shorter side's slots empty.
    static std::string units(const SimMarket& m) {
        const BookSideTexts bid_rows = texts(m.bids);
        const BookSideTexts ask_rows = texts(m.asks);
        std::string out = "[";
        for (size_t i = 0; i < std::max(bid_rows.size(), ask_rows.size()); ++i) {
            const auto& [bid_price, bid_size] = i < bid_rows.size() ? bid_rows[i] : std::pair<std::string, std::string>{"0", "0"};
            const auto& [ask_price, ask_size] = i < ask_rows.size() ? ask_rows[i] : std::pair<std::string, std::string>{"0", "0"};
            out += (i > 0 ? "," : "") + std::string(R"({"ask_price":)") + ask_price + R"(,"bid_price":)" + bid_price +
                   R"(,"ask_size":)" + ask_size + R"(,"bid_size":)" + bid_size + "}";
        }
        return out + "]";
    }

    static std::string orderbook_text(const std::string& code, const SimMarket&, const std::string& units, uint64_t now_ms,
                                      std::string_view stream_type) {
        return R"({"type":"orderbook","code":")" + code + R"(","timestamp":)" + std::to_string(now_ms) +
               R"(,"total_ask_size":4.79158413,"total_bid_size":2.65609625,"orderbook_units":)" + units + R"(,"stream_type":")" +
               std::string(stream_type) + R"(","level":0})";
    }

    static std::string trade_text(const std::string& code, uint64_t number, uint64_t now_ms, std::string_view stream_type) {
        const std::string time = std::to_string(now_ms);
        return R"({"type":"trade","code":")" + code + R"(","timestamp":)" + time +
               R"(,"trade_date":"2023-11-14","trade_time":"22:13:20","trade_timestamp":)" + time +
               R"(,"trade_price":100.5,"trade_volume":0.03339127,"ask_bid":"BID","prev_closing_price":100.0,"change":"RISE",)"
               R"("change_price":0.5,"sequential_id":)" + std::to_string(1'700'000'000'000'000 + number) + R"(,"stream_type":")" +
               std::string(stream_type) + R"("})";
    }

    static std::string ticker_text(const std::string& code, uint64_t now_ms, std::string_view stream_type) {
        const std::string time = std::to_string(now_ms);
        return R"({"type":"ticker","code":")" + code + R"(","opening_price":100,"high_price":101,"low_price":99,"trade_price":100.5,)"
               R"("prev_closing_price":100.0,"change":"RISE","trade_volume":0.03103806,"acc_trade_volume_24h":7158.8028356,)"
               R"("trade_timestamp":)" + time + R"(,"timestamp":)" + time + R"(,"stream_type":")" + std::string(stream_type) + R"("})";
    }

    std::shared_ptr<Replays> replays_;
    uint64_t steps_ = 0;
    std::map<std::string, SimMarket> markets_;
};

exchanges::testing::VenueSessions sessions_of(std::shared_ptr<Replays> replays) {
    return exchanges::testing::VenueSessions{
        [replays] { return std::make_unique<UpbitVenue>(replays); },
        exchanges::testing::VenueRules{{TextWindow{5, second}, TextWindow{100, minute}}, exchanges::testing::Excess::Refuse,
                                       TextWindow{5, second}},
        [](SimVenue& venue, exchanges::testing::SimClock&) -> std::unique_ptr<Exchange> {
            return std::make_unique<UpbitAdapter>(venue.adapter_setup(testing::test_endpoints(), upbit_venue().conduct->connects),
                                                  testing::config_for(model::MarketKind::Spot), testing::test_credentials());
        },
        250};
}

class UpbitSimulated : public ::testing::Test {
protected:
    // Every session also holds that the venue never sent a trade again.
    void TearDown() override { EXPECT_EQ(replays_->trades, 0u); }

    std::shared_ptr<Replays> replays_ = std::make_shared<Replays>();
    exchanges::testing::VenueSessions sessions_ = sessions_of(replays_);
};

TEST_F(UpbitSimulated, ColdStartsConvergeWithinTwentySeconds) { sessions_.cold_starts("Upbit spot"); }

// The venue keeps only the latest set of a connection: two markets subscribed in one tick both
// get their trades, their book and their ticker.
TEST_F(UpbitSimulated, TwoMarketsAgainstAVenueThatReplacesTheSetBothGetTradesBookAndTicker) {
    UpbitVenue model(replays_);
    exchanges::testing::VenueRun run(model, sessions_.rules, sessions_.build, sessions_.step_ms);
    const auto markets = exchanges::testing::VenueRun::markets(2);
    run.subscribe(run.add_adapter(), markets);
    ASSERT_TRUE(run.run_until_converged(20'000));
    run.run_for(5'000);
    run.expect_sound();
    for (const model::Symbol& market : markets) {
        const auto of_kind = [&](model::EventKind kind) {
            return std::ranges::count_if(run.events(), [&](const model::Event& event) {
                return event.kind() == kind && event.symbol_ref() != nullptr && *event.symbol_ref() == market;
            });
        };
        EXPECT_GT(of_kind(model::EventKind::Trade), 0) << market.base;
        EXPECT_GT(of_kind(model::EventKind::BookSnapshot), 0) << market.base;
        EXPECT_GT(of_kind(model::EventKind::Ticker), 0) << market.base;
    }
}

TEST_F(UpbitSimulated, AVenueCloseAndAnUnreadableBookTextAreRepaired) {
    sessions_.venue_close(20);
    sessions_.unreadable_book_text(20);
}

// Every orderbook message is the whole book: a refused one is put right by the next, and nothing
// is asked.
TEST_F(UpbitSimulated, RefusedBookMessagesForAnHourAreRightedByTheNextMessage) { sessions_.refused_books_for_an_hour(5); }

TEST_F(UpbitSimulated, MarketsUnsubscribedOneAfterAnotherAreNotRestored) { sessions_.unsubscribe_one_after_another(400); }

TEST_F(UpbitSimulated, PingsAloneKeepAQuietConnectionForTenMinutes) { sessions_.quiet_connection(5, 600'000); }

}  // namespace upbit_simulated_test
}  // namespace tarvex::exchanges::upbit
