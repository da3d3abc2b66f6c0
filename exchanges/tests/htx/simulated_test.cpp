// The adapter against a simulated HTX that holds it to what the venue documents: no message rate
// and no count of connection attempts, and a ping of the venue's own every 5 seconds, which the
// client answers with its value; a connection that leaves two pings in a row unanswered is
// closed. The venue answers each sub and unsub in its own shape, sends the whole book of a market
// on its depth channel at once and after each change, and streams trades and tickers, in the
// spot or the linear-swap shapes.
#include <cctype>
#include <map>
#include <set>

#include "htx/fixture.hpp"
#include "support/sim_book.hpp"
#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/reply_readers.hpp"

namespace tarvex::exchanges::htx {
namespace htx_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::size_text;
using exchanges::testing::texts;
using model::BufferedValue;
using model::MarketKind;
using Kind = model::BufferedValue::Kind;

constexpr uint64_t ping_every_ms = 5'000;
constexpr size_t unanswered_pings_closed = 2;

// One market as the venue keeps it: its book in whole prices and thousandths of a size.
struct SimMarket : exchanges::testing::SimBook {
    using SimBook::SimBook;
    uint64_t version = 138'428'334'960;
    uint64_t trades = 0;
};

// [[price,size],...] with JSON numbers, as the venue writes its levels.
template <class Side>
std::string rows(const Side& side) {
    std::string out = "[";
    for (const auto& [price, size] : side) out += (out.size() > 1 ? ",[" : "[") + std::to_string(price) + "," + size_text(size) + "]";
    return out + "]";
}

// What the venue knows of a connection beyond what every venue does: its pings not yet answered.
struct PingState {
    std::vector<uint64_t> unanswered;
};

class HtxVenue final : public exchanges::testing::VenueModel {
public:
    explicit HtxVenue(MarketKind market) : spot_(market == MarketKind::Spot) {}

    TextKind kind(std::string_view text) const override {
        if (text.starts_with(R"({"sub":)") || text.starts_with(R"({"unsub":)")) return TextKind::Request;
        return TextKind::Other;
    }

    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        auto message = parse_stream_message(text);
        if (!message || message->kind() != Kind::Object) {
            ADD_FAILURE() << "not a text the venue reads: " << text;
            return;
        }
        if (const BufferedValue* pong = find_member(*message, "pong")) {
            const std::optional<int64_t> value = json_signed_integer(*pong);
            auto& pings = pings_[session.number].unanswered;
            // The answer names the ping it answers; every ping before it is answered too.
            const auto answered = value ? std::ranges::find(pings, static_cast<uint64_t>(*value)) : pings.end();
            if (answered == pings.end()) ADD_FAILURE() << "a pong to no ping: " << text;
            else pings.erase(pings.begin(), answered + 1);
            return;
        }
        const bool subscribe = find_member(*message, "sub") != nullptr;
        const std::string* topic = optional_stream_text(*message, subscribe ? "sub" : "unsub");
        const std::string* id = optional_stream_text(*message, "id");
        if (topic == nullptr || id == nullptr) {
            ADD_FAILURE() << "not a request the venue reads: " << text;
            return;
        }
        const std::string symbol = symbol_of_topic(*topic);
        const std::string done = subscribe ? "subbed" : "unsubbed";
        session.push(R"({"id":")" + *id + R"(","status":"ok",")" + done + R"(":")" + *topic + R"(","ts":)" + std::to_string(now_ms) + "}",
                     now_ms);
        if (!subscribe) {
            session.channels.erase(*topic);
            return;
        }
        session.channels[*topic] = market_name(symbol);
        // A book channel starts with the whole book.
        if (topic->ends_with(".depth.step0")) session.push(book_text(symbol, market(symbol), rows(market(symbol).bids), now_ms), now_ms);
    }

    bool drops_idle(const SimSession& session, uint64_t) const override {
        const auto state = pings_.find(session.number);
        return state != pings_.end() && state->second.unanswered.size() >= unanswered_pings_closed;
    }

    // Every market a channel of which is subscribed trades once and changes one level of its book
    // (sent whole), now and then its ticker; every 5 seconds each connection is pinged.
    void step(SimVenue& venue, uint64_t now_ms) override {
        ++steps_;
        if (now_ms >= next_ping_ms_) {
            next_ping_ms_ = now_ms + ping_every_ms;
            for (const auto& session : venue.sessions()) {
                if (!session->open || !session->reached) continue;
                pings_[session->number].unanswered.push_back(now_ms);
                session->push(R"({"ping":)" + std::to_string(now_ms) + "}", now_ms);
            }
        }
        std::set<std::string> watched;
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [topic, market] : session->channels) watched.insert(symbol_of_topic(topic));
        for (const std::string& symbol : watched) {
            SimMarket& m = market(symbol);
            venue.push_to_channel("market." + symbol + ".trade.detail", trade_text(symbol, m, now_ms));
            change_book(m);
            venue.push_to_channel("market." + symbol + ".depth.step0", book_text(symbol, m, rows(m.bids), now_ms));
            if (steps_ % 5 == 0) venue.push_to_channel(ticker_topic(symbol), ticker_text(symbol, now_ms));
        }
    }

    BookSideTexts bids(const model::Symbol& market) const override { return texts(markets_.at(venue_text(market)).bids); }
    BookSideTexts asks(const model::Symbol& market) const override { return texts(markets_.at(venue_text(market)).asks); }

    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with(R"({"ch":"market.)") || text.find(".trade.detail\"") == std::string_view::npos) return std::nullopt;
        const std::string symbol = symbol_of_topic(text.substr(7, text.find('"', 7) - 7));
        const std::string name = market_name(symbol);
        return model::Symbol{name.substr(0, name.find('/')), name.substr(name.find('/') + 1)};
    }

    std::string book_key(const model::Symbol& market) const override { return "market." + venue_text(market) + ".depth.step0"; }
    // A depth push whose bid the reader refuses for its negative price.
    std::string refused_book_text(const model::Symbol& market) const override {
        const std::string symbol = venue_text(market);
        return book_text(symbol, markets_.at(symbol), "[[-5,1.000]]", 0);
    }
    // A depth push cut short: nothing of it reads.
    std::string unreadable_book_text() const override {
        return R"({"ch":"market.)" + std::string(spot_ ? "m0usdt" : "M0-USDT") + R"(.depth.step0","ts":1,"tick":{"bids")";
    }

private:
    std::string venue_text(const model::Symbol& market) const { return htx_symbol_text(spot_ ? MarketKind::Spot : MarketKind::UsdMFutures, market); }
    // "market.m0usdt.trade.detail" gives "m0usdt".
    static std::string symbol_of_topic(std::string_view topic) {
        topic.remove_prefix(topic.find('.') + 1);
        return std::string(topic.substr(0, topic.find('.')));
    }
    // The market a venue text names, as "BASE/QUOTE": every market here is quoted in USDT.
    std::string market_name(const std::string& symbol) const {
        if (!spot_) return symbol.substr(0, symbol.find('-')) + "/" + symbol.substr(symbol.find('-') + 1);
        std::string base = symbol.substr(0, symbol.size() - 4);
        for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return base + "/USDT";
    }
    std::string ticker_topic(const std::string& symbol) const { return "market." + symbol + (spot_ ? ".ticker" : ".detail"); }

    SimMarket& market(const std::string& symbol) {
        return markets_.try_emplace(symbol, symbol, 6).first->second;
    }

    // One level moved, and the book's version with it.
    static void change_book(SimMarket& m) {
        m.change(8);
        ++m.version;
    }

    // The whole book, with `bids` written as given; the linear swaps' tick also carries "mrid",
    // "id" and its channel again.
    std::string book_text(const std::string& symbol, const SimMarket& m, const std::string& bids, uint64_t now_ms) const {
        const std::string ch = "market." + symbol + ".depth.step0";
        const std::string time = std::to_string(now_ms);
        const std::string version = std::to_string(m.version);
        if (spot_)
            return R"({"ch":")" + ch + R"(","ts":)" + time + R"(,"tick":{"bids":)" + bids + R"(,"asks":)" + rows(m.asks) +
                   R"(,"version":)" + version + R"(,"ts":)" + time + "}}";
        return R"({"ch":")" + ch + R"(","ts":)" + time + R"(,"tick":{"mrid":)" + version + R"(,"id":)" + std::to_string(now_ms / 1000) +
               R"(,"bids":)" + bids + R"(,"asks":)" + rows(m.asks) + R"(,"ts":)" + time + R"(,"version":)" + version +
               R"(,"ch":")" + ch + R"("}})";
    }

    std::string trade_text(const std::string& symbol, SimMarket& m, uint64_t now_ms) const {
        const std::string time = std::to_string(now_ms);
        const std::string id = std::to_string(102'523'573'486 + ++m.trades);
        const std::string ch = R"({"ch":"market.)" + symbol + R"(.trade.detail","ts":)" + time + R"(,"tick":{"id":)" + id +
                               R"(,"ts":)" + time + R"(,"data":[)";
        if (spot_)
            return ch + R"({"id":1.3700544510913463e+26,"ts":)" + time + R"(,"tradeId":)" + id +
                   R"(,"amount":0.006754,"price":100.5,"direction":"buy"}]}})";
        return ch + R"({"amount":2,"quantity":0.002,"trade_turnover":201.0,"ts":)" + time + R"(,"id":)" + id +
               R"(,"price":100.5,"direction":"sell"}]}})";
    }

    std::string ticker_text(const std::string& symbol, uint64_t now_ms) const {
        const std::string head = R"({"ch":")" + ticker_topic(symbol) + R"(","ts":)" + std::to_string(now_ms) + R"(,"tick":)";
        if (spot_)
            return head + R"({"open":100,"high":101,"low":99,"close":100.5,"amount":1200.5,"vol":120650.25,"count":448,)"
                          R"("bid":99,"bidSize":1.0,"ask":101,"askSize":1.5,"lastPrice":100.5,"lastSize":0.03}})";
        return head + R"({"id":1603707934,"mrid":131599726,"open":"100","close":"100.5","high":"101","low":"99",)"
                      R"("amount":"1200.5","vol":"12005","trade_turnover":"120650.25","count":1011,"ask":[101,56],"bid":[99,1]}})";
    }

    bool spot_;
    uint64_t steps_ = 0;
    uint64_t next_ping_ms_ = 0;
    std::map<std::string, SimMarket> markets_;
    std::map<uint64_t, PingState> pings_;
};

exchanges::testing::VenueSessions sessions_of(MarketKind market) {
    return exchanges::testing::VenueSessions{
        [market] { return std::make_unique<HtxVenue>(market); },
        // No message rate and no count of attempts: nothing is refused or closed for a rate.
        exchanges::testing::VenueRules{{}, exchanges::testing::Excess::Close, std::nullopt},
        [market](SimVenue& venue, exchanges::testing::SimClock&) -> std::unique_ptr<Exchange> {
            return std::make_unique<HtxAdapter>(venue.adapter_setup(testing::test_endpoints()), testing::config_for(market),
                                                testing::test_credentials());
        },
        250};
}

class HtxSimulated : public ::testing::TestWithParam<MarketKind> {};

TEST_P(HtxSimulated, ColdStartsConvergeWithinTwentySeconds) {
    sessions_of(GetParam()).cold_starts(GetParam() == MarketKind::Spot ? "HTX spot" : "HTX linear");
}

TEST_P(HtxSimulated, AVenueCloseAndAnUnreadableBookTextAreRepaired) {
    const auto sessions = sessions_of(GetParam());
    sessions.venue_close(20);
    sessions.unreadable_book_text(20);
}

// Every push is the whole book: a refused one is put right by the next, and nothing is asked.
TEST_P(HtxSimulated, RefusedBookMessagesForAnHourAreRightedByTheNextPush) { sessions_of(GetParam()).refused_books_for_an_hour(5); }

TEST_P(HtxSimulated, MarketsUnsubscribedOneAfterAnotherAreNotRestored) {
    sessions_of(GetParam()).unsubscribe_one_after_another(400);
}

INSTANTIATE_TEST_SUITE_P(Htx, HtxSimulated, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return std::string(info.param == MarketKind::Spot ? "Spot" : "Linear");
                         });

}  // namespace htx_simulated_test
}  // namespace tarvex::exchanges::htx
