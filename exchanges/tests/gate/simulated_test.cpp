// The adapter against a simulated Gate, spot and USDT futures: the venue documents no message
// rate, and ends a connection on which neither side sent anything for more than a minute; a
// client's "spot.ping" or "futures.ping" is answered with its pong. Every request names one
// channel and one market, and is answered; its markets trade, change their books and tick in the
// venue's own message shapes, and serve their REST books with the id the deltas count by. The
// book channels are asked with their update interval; the spot one sends the whole book now and
// then, at irregular intervals, marked "full", with no "U" and its "u" ahead of the last update's
// by the changes it holds that no update announced.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "gate/fixture.hpp"
#include "support/simulated_venue.hpp"

namespace tarvex::exchanges::gate {
namespace gate_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimClock;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::VenueRun;
using exchanges::testing::VenueSessions;
using exchanges::testing::text_member;
using model::MarketKind;

// What the venue refuses for reasons of its own.
struct Misconduct {
    size_t unknown_texts = 0;  // neither a subscription nor an unsubscription
    size_t bad_payloads = 0;   // a payload other than the channel's own
    size_t pings = 0;
    size_t bad_pings = 0;  // of the other market's channel, or timed off the venue's clock
    // Not a refusal: REST books of a market asked after the venue sent that market's whole book on
    // the stream, which a client that takes the whole books needs only after a fault.
    size_t rest_books_after_full = 0;
};

constexpr uint64_t silence_ends_after_ms = 60'000;

class GateVenue final : public exchanges::testing::VenueModel {
public:
    GateVenue(MarketKind market, std::shared_ptr<Misconduct> misconduct)
        : spot_(market == MarketKind::Spot), misconduct_(std::move(misconduct)) {
        for (const model::Symbol& symbol : VenueRun::markets(400)) markets_[symbol.base];
        markets_["KEPT"];
    }

    TextKind kind(std::string_view text) const override {
        const std::string event = text_member(text, "event");
        if (text_member(text, "channel").ends_with(".ping")) return TextKind::KeepAlive;
        return event == "subscribe" || event == "unsubscribe" ? TextKind::Request : TextKind::Other;
    }

    bool drops_idle(const SimSession& session, uint64_t now_ms) const override {
        return now_ms - std::max(session.last_from_client_ms, session.last_to_client_ms) > silence_ends_after_ms;
    }

    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        const std::string event = text_member(text, "event");
        const std::string channel = text_member(text, "channel");
        if (channel.ends_with(".ping")) return pong(session, text, channel, now_ms);
        if (event != "subscribe" && event != "unsubscribe") {
            ++misconduct_->unknown_texts;
            return;
        }
        // One market a request: the payload's first text, followed for the book by the update
        // interval, and for the futures book by the depth too.
        const size_t payload = text.find(R"("payload":[")");
        const size_t start = payload + 12;
        const std::string market =
            payload == std::string_view::npos ? std::string() : std::string(text.substr(start, text.find('"', start) - start));
        const bool futures_book = channel == "futures.order_book_update";
        const std::string expected =
            "[\"" + market + (futures_book ? R"(","100ms","20"])" : channel == "spot.order_book_update" ? R"(","100ms"])" : R"("])");
        if (market.empty() || text.find(R"("payload":)" + expected) == std::string_view::npos) ++misconduct_->bad_payloads;
        const std::string key = channel + " " + market;
        if (event == "unsubscribe") session.channels.erase(key);
        else session.channels[key] = base_of(market) + "/USDT";
        session.push(R"({"time":)" + std::to_string(now_ms / 1000) + R"(,"channel":")" + channel + R"(","event":")" + event +
                         R"(","result":{"status":"success"}})",
                     now_ms);
    }

    // {"time":1700000030,"channel":"spot.ping"}, answered as the venue answers it.
    void pong(SimSession& session, std::string_view text, const std::string& channel, uint64_t now_ms) {
        ++misconduct_->pings;
        const std::string seconds = std::to_string(now_ms / 1000);
        if (channel != (spot_ ? "spot.ping" : "futures.ping") || text != R"({"time":)" + seconds + R"(,"channel":")" + channel + "\"}")
            ++misconduct_->bad_pings;
        const std::string prefix = spot_ ? "spot" : "futures";
        session.push(R"({"time":)" + seconds + R"(,"time_ms":)" + std::to_string(now_ms) + R"(,"channel":")" + prefix +
                         R"(.pong","event":"","result":null})",
                     now_ms);
    }

    void step(SimVenue& venue, uint64_t now_ms) override {
        std::set<std::string> watched;
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [key, market] : session->channels) watched.insert(market.substr(0, market.find('/')));
        for (const std::string& base : watched) move(venue, base, now_ms);
    }

    net::HttpResponse answer(const net::HttpRequest& request) override {
        const std::string_view url = request.url;
        const std::string_view book_path =
            spot_ ? "/api/v4/spot/order_book?currency_pair=" : "/api/v4/futures/usdt/order_book?contract=";
        const size_t at = url.find(book_path);
        if (request.method != net::HttpMethod::Get || at == std::string_view::npos || !url.ends_with("&with_id=true"))
            return {{}, R"({"label":"NOT_FOUND","message":"not served"})", 404};
        const std::string_view pair = url.substr(at + book_path.size());
        const Market& market = markets_.at(base_of(pair.substr(0, pair.find('&'))));
        if (market.full_sent) ++misconduct_->rest_books_after_full;
        return {{}, R"({"id":)" + std::to_string(market.id) + R"(,"current":1,"update":1,"bids":)" + rows(market.bids) +
                        R"(,"asks":)" + rows(market.asks) + "}",
                200};
    }

    BookSideTexts bids(const model::Symbol& symbol) const override { return texts(markets_.at(symbol.base).bids); }
    BookSideTexts asks(const model::Symbol& symbol) const override { return texts(markets_.at(symbol.base).asks); }

    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (text_member(text, "channel") != (spot_ ? "spot.trades" : "futures.trades")) return std::nullopt;
        return model::Symbol{base_of(text_member(text, spot_ ? "currency_pair" : "contract")), "USDT"};
    }
    std::string book_key(const model::Symbol& symbol) const override {
        return std::string(spot_ ? "spot" : "futures") + ".order_book_update " + symbol.base + "_USDT";
    }
    // An update the reader refuses (a negative price beside a level), which leaves the venue's
    // book as it was.
    std::string refused_book_text(const model::Symbol& symbol) const override {
        const Market& market = markets_.at(symbol.base);
        return book_text(symbol.base, market.id, spot_ ? R"([["-5","1"]])" : R"([{"p":"-5","s":1}])", "[]");
    }
    std::string unreadable_book_text() const override {
        return std::string(R"({"channel":")") + (spot_ ? "spot" : "futures") + R"(.order_book_update","event":"update","result":{"s":)";
    }

private:
    struct Market {
        std::map<int64_t, int64_t, std::greater<>> bids{{100, 1}, {99, 2}, {98, 3}, {97, 4}, {96, 5}};
        std::map<int64_t, int64_t> asks{{101, 1}, {102, 2}, {103, 3}, {104, 4}, {105, 5}};
        uint64_t id = 5'000;
        uint64_t steps = 0;
        uint64_t next_full = 0;  // the step whose change goes out in the whole book (spot); 0: not drawn yet
        bool full_sent = false;
    };

    static std::string base_of(std::string_view pair) { return std::string(pair.substr(0, pair.find('_'))); }
    template <class Side>
    static BookSideTexts texts(const Side& side) {
        BookSideTexts out;
        for (const auto& [price, size] : side) out.emplace_back(std::to_string(price), std::to_string(size));
        return out;
    }
    // Spot rows ["price","size"], futures rows {"p":"price","s":size}.
    template <class Side>
    std::string rows(const Side& side) const {
        std::string out = "[";
        for (const auto& [price, size] : side) out += (out.size() > 1 ? "," : "") + level(price, size);
        return out + "]";
    }
    std::string level(int64_t price, int64_t size) const {
        return spot_ ? "[\"" + std::to_string(price) + "\",\"" + std::to_string(size) + "\"]"
                     : R"({"p":")" + std::to_string(price) + R"(","s":)" + std::to_string(size) + "}";
    }
    std::string book_text(const std::string& base, uint64_t id, std::string_view bids, std::string_view asks) const {
        const std::string n = std::to_string(id);
        return std::string(R"({"time":1700000000,"channel":")") + (spot_ ? "spot" : "futures") +
               R"(.order_book_update","event":"update","result":{"t":1700000000000,"s":")" + base + R"(_USDT","U":)" + n +
               R"(,"u":)" + n + R"(,"b":)" + std::string(bids) + R"(,"a":)" + std::string(asks) + "}}";
    }
    // The whole spot book, as the venue sends it now and then.
    std::string full_book_text(const std::string& base, const Market& market) const {
        return R"({"time":1700000000,"time_ms":1700000000000,"channel":"spot.order_book_update","event":"update","result":{"t":1700000000000,"full":true,"s":")" +
               base + R"(_USDT","u":)" + std::to_string(market.id) + R"(,"b":)" + rows(market.bids) + R"(,"a":)" +
               rows(market.asks) + "}}";
    }
    // The steps between two whole books of a market: from 2 s to 10 s at the usual step.
    uint64_t full_interval() { return std::uniform_int_distribution<uint64_t>(20, 100)(draws_); }

    // One step of a market: a trade, a change of a bid and of an ask, a ticker.
    void move(SimVenue& venue, const std::string& base, uint64_t now_ms) {
        Market& market = markets_.at(base);
        const uint64_t k = ++market.steps;
        const std::string pair = base + "_USDT";
        const std::string price = std::to_string(100 + k % 2);
        const std::string channel = spot_ ? "spot." : "futures.";
        if (spot_)
            venue.push_to_channel("spot.trades " + pair,
                                  R"({"time":1700000000,"channel":"spot.trades","event":"update","result":{"id":)" +
                                      std::to_string(k) + R"(,"create_time_ms":")" + std::to_string(now_ms) +
                                      R"(","side":"buy","currency_pair":")" + pair + R"(","amount":"1","price":")" + price + R"("}})");
        else
            venue.push_to_channel("futures.trades " + pair,
                                  R"({"channel":"futures.trades","event":"update","time":1700000000,"result":[{"size":-3,"id":)" +
                                      std::to_string(k) + R"(,"create_time_ms":)" + std::to_string(now_ms) + R"(,"price":")" +
                                      price + R"(","contract":")" + pair + R"("}]})");
        // Levels come and go: a size of 0 removes its price.
        const int64_t bid = 96 + static_cast<int64_t>(k % 5), bid_size = static_cast<int64_t>(k % 4);
        const int64_t ask = 101 + static_cast<int64_t>(k % 5), ask_size = static_cast<int64_t>((k + 1) % 4);
        const auto set = [](auto& side, int64_t at, int64_t size) {
            if (size == 0) side.erase(at);
            else side[at] = size;
        };
        set(market.bids, bid, bid_size);
        set(market.asks, ask, ask_size);
        if (spot_ && market.next_full == 0) market.next_full = full_interval();
        if (spot_ && k == market.next_full) {
            // The whole book holds this step's change and one the updates never announced (a level
            // beyond the others), each with its id: "u" skips the one no update carried.
            set(market.bids, 95, static_cast<int64_t>(k % 3));
            set(market.asks, 106, static_cast<int64_t>((k + 1) % 3));
            market.id += 2;
            venue.push_to_channel("spot.order_book_update " + pair, full_book_text(base, market));
            market.full_sent = true;
            market.next_full = k + full_interval();
        } else {
            venue.push_to_channel(channel + "order_book_update " + pair,
                                  book_text(base, ++market.id, "[" + level(bid, bid_size) + "]", "[" + level(ask, ask_size) + "]"));
        }
        venue.push_to_channel(channel + "tickers " + pair,
                              spot_ ? R"({"time":1700000000,"channel":"spot.tickers","event":"update","result":{"currency_pair":")" +
                                          pair + R"(","last":")" + price +
                                          R"(","lowest_ask":"101","highest_bid":"100","base_volume":"1"}})"
                                    : R"({"time":1700000000,"channel":"futures.tickers","event":"update","result":[{"contract":")" +
                                          pair + R"(","last":")" + price + R"(","funding_rate":"0.0001","mark_price":")" + price +
                                          R"(","index_price":")" + price + R"(","volume_24h_base":"1"}]})");
    }

    bool spot_;
    std::shared_ptr<Misconduct> misconduct_;
    std::map<std::string, Market> markets_;
    std::minstd_rand draws_{62};  // the same irregular intervals on every run
};

VenueRun::Build gate_build(MarketKind market) {
    return [market](SimVenue& venue, SimClock&) -> std::unique_ptr<Exchange> {
        return make_gate_adapter(venue.adapter_setup<GateEndpoints>(), exchanges::testing::config_for(market), Credentials{});
    };
}

class GateSimulated : public ::testing::TestWithParam<MarketKind> {
protected:
    // No message rate to hold the adapter to; the venue closes nothing for one.
    VenueSessions sessions(uint64_t step_ms) const {
        return VenueSessions{[market = GetParam(), misconduct = misconduct_] { return std::make_unique<GateVenue>(market, misconduct); },
                             exchanges::testing::VenueRules{}, gate_build(GetParam()), step_ms};
    }
    void expect_no_misconduct() const {
        EXPECT_EQ(misconduct_->unknown_texts, 0u);
        EXPECT_EQ(misconduct_->bad_payloads, 0u);
        EXPECT_EQ(misconduct_->bad_pings, 0u);
    }

    std::shared_ptr<Misconduct> misconduct_ = std::make_shared<Misconduct>();
};

// A spot market whose whole book has come needs no REST book from then on: until a fault, each
// update follows on from the book it holds.
TEST_P(GateSimulated, ColdStartsConvergeWithinTwentySeconds) {
    sessions(100).cold_starts(GetParam() == MarketKind::Spot ? "Gate spot" : "Gate futures");
    expect_no_misconduct();
    EXPECT_EQ(misconduct_->rest_books_after_full, 0u);
}

TEST_P(GateSimulated, AClosedStreamAndAnUnreadableBookTextAreRepaired) {
    const VenueSessions run = sessions(100);
    run.venue_close(20);
    run.unreadable_book_text(20);
    expect_no_misconduct();
}

TEST_P(GateSimulated, RefusedBooksForAnHourAreRepaired) {
    sessions(250).refused_books_for_an_hour(5);
    expect_no_misconduct();
}

// Nothing moves for ten minutes: the connection stays open on the client's pings, one each half
// minute of silence, and their pongs lead to no repair.
TEST_P(GateSimulated, AQuietConnectionStaysOpenOnItsPings) {
    sessions(250).quiet_connection(5, 10 * 60'000);
    expect_no_misconduct();
    EXPECT_GE(misconduct_->pings, 19u);
}

TEST_P(GateSimulated, MarketsUnsubscribedOneAfterAnotherAreNotRestored) {
    sessions(100).unsubscribe_one_after_another(400);
    expect_no_misconduct();
}

INSTANTIATE_TEST_SUITE_P(Gate, GateSimulated, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return std::string(info.param == MarketKind::Spot ? "Spot" : "Futures");
                         });

}  // namespace gate_simulated_test
}  // namespace tarvex::exchanges::gate
