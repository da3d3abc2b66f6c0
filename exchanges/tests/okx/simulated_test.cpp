// The OKX adapter against a simulated OKX v5 public stream that applies what the venue documents:
// 480 subscribe and unsubscribe requests a connection within an hour, each beyond refused with
// code 60014; 64 KB a request; a connection that has pushed nothing for 30 s is broken; 3
// connection attempts a second per address. The venue answers each channel of a request on its
// own and every book subscription with the whole book; each book message carries its place in the
// book's chain of updates ("seqId", "prevSeqId") and the venue's checksum of the book it leaves.
// Spot and the perpetual swap go through every session with nothing refused or broken, and an hour
// of repairs beyond a connection's budget opens new connections instead.
#include <zlib.h>

#include <cstdio>
#include <map>
#include <set>

#include "okx/fixture.hpp"
#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::okx {
namespace okx_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimClock;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::VenueBook;
using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

constexpr uint64_t hour_ms = 3'600'000;
constexpr uint64_t silent_for_ms = 30'000;  // pushed nothing this long: broken
constexpr size_t most_request_bytes = 64 * 1024;
constexpr size_t checksum_depth = 25;

// What the venue saw over a run, for the tests to read after the sessions.
struct Tally {
    size_t book_subscriptions = 0;  // a connection's first ones included
    size_t errors = 0;              // texts the venue could not take
    std::map<uint64_t, size_t> requests;  // by connection number
};

// The venue's checksum: the signed CRC32 of the best 25 levels of each side interleaved, bid first,
// "price:size" with the venue's own digits.
int32_t venue_checksum(const BookSideTexts& bids, const BookSideTexts& asks) {
    std::string text;
    for (size_t i = 0; i < checksum_depth && (i < bids.size() || i < asks.size()); ++i) {
        for (const BookSideTexts* side : {&bids, &asks}) {
            if (i >= side->size()) continue;
            if (!text.empty()) text += ':';
            text += (*side)[i].first + ":" + (*side)[i].second;
        }
    }
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

// [["price","size","0","1"],...], as the venue writes its levels.
std::string levels(const BookSideTexts& side) {
    std::string out = "[";
    for (const auto& [price, size] : side) out += (out.size() > 1 ? ",[\"" : "[\"") + price + "\",\"" + size + "\",\"0\",\"1\"]";
    return out + "]";
}

class OkxVenue final : public exchanges::testing::VenueModel {
public:
    OkxVenue(std::shared_ptr<Tally> tally, bool swap) : tally_(std::move(tally)), swap_(swap) {}

    TextKind kind(std::string_view text) const override {
        if (text == "ping") return TextKind::KeepAlive;
        return text.starts_with(R"({"op":"subscribe")") || text.starts_with(R"({"op":"unsubscribe")") ? TextKind::Request
                                                                                                    : TextKind::Other;
    }

    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        if (text == "ping") {
            session.push("pong", now_ms);
            return;
        }
        ++tally_->requests[session.number];
        auto request = parse_stream_message(text);
        const std::string* op = request ? optional_stream_text(*request, "op") : nullptr;
        const BufferedValue* args = request ? find_member(*request, "args") : nullptr;
        if (text.size() > most_request_bytes || op == nullptr || (*op != "subscribe" && *op != "unsubscribe") ||
            args == nullptr || args->kind() != Kind::List || args->as_list().empty()) {
            refuse(session, now_ms);
            return;
        }
        for (const BufferedValue& arg : args->as_list()) {
            const std::string* channel = arg.kind() == Kind::Object ? optional_stream_text(arg, "channel") : nullptr;
            const std::string* id = arg.kind() == Kind::Object ? optional_stream_text(arg, "instId") : nullptr;
            if (channel == nullptr || id == nullptr || (*channel != "trades" && *channel != "books" && *channel != "tickers") ||
                id->ends_with("-SWAP") != swap_) {
                refuse(session, now_ms);
                return;
            }
        }
        // Each channel is answered on its own, a book's subscription with its whole book.
        for (const BufferedValue& arg : args->as_list()) {
            const std::string& channel = *optional_stream_text(arg, "channel");
            const std::string& id = *optional_stream_text(arg, "instId");
            const std::string key = channel + " " + id;
            session.push(R"({"event":")" + *op + R"(","arg":{"channel":")" + channel + R"(","instId":")" + id +
                             R"("},"connId":"a4d3ae55"})",
                         now_ms);
            if (*op == "unsubscribe") {
                session.channels.erase(key);
                continue;
            }
            const model::Symbol market = okx_symbol_from_inst_id(id);
            session.channels[key] = market.base + "/" + market.quote;
            if (channel == "books") {
                ++tally_->book_subscriptions;
                Book& book = books_[id];
                session.push(book_text(id, "snapshot", book.levels.bid_texts(), book.levels.ask_texts(), -1, book.seq, now_ms),
                             now_ms);
            }
        }
    }

    std::string refusal(std::string_view) const override {
        return R"({"event":"error","code":"60014","msg":"Requests too frequent.","connId":"a4d3ae55"})";
    }

    bool drops_idle(const SimSession& session, uint64_t now_ms) const override {
        return now_ms - session.last_to_client_ms >= silent_for_ms;
    }

    void step(SimVenue& venue, uint64_t now_ms) override {
        ++step_;
        // Only the markets someone watches move: each trades and changes its book at every step,
        // and its ticker every fifth.
        std::set<std::string> watched;
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [key, market] : session->channels) watched.insert(key.substr(key.find(' ') + 1));
        for (const std::string& id : watched) {
            Book& book = books_[id];
            // Sizes that never come back, so that a book that missed a change never matches again
            // by chance; now and then a level leaves.
            const uint64_t k = step_ % 10;
            const BookSideTexts bids =
                book.levels.set_bids({{"9" + std::to_string(k) + ".5", step_ % 7 == 0 ? "0" : std::to_string(step_) + ".25"}});
            const BookSideTexts asks =
                book.levels.set_asks({{"10" + std::to_string(k) + ".5", step_ % 7 == 3 ? "0" : std::to_string(step_) + ".75"}});
            const int64_t prev = book.seq;
            book.seq += 1 + static_cast<int64_t>(step_ % 3);  // the venue's ids rise, not always by one
            venue.push_to_channel("books " + id, book_text(id, "update", bids, asks, prev, book.seq, now_ms));
            venue.push_to_channel("trades " + id, R"({"arg":{"channel":"trades","instId":")" + id + R"("},"data":[{"instId":")" +
                                                      id + R"(","tradeId":")" + std::to_string(step_) + R"(","px":"100.)" +
                                                      std::to_string(step_ % 100) + R"(","sz":"0.25","side":")" +
                                                      (step_ % 2 == 0 ? "buy" : "sell") + R"(","ts":")" +
                                                      std::to_string(now_ms) + R"(","count":"1"}]})");
            if (step_ % 5 == 0)
                venue.push_to_channel("tickers " + id, R"({"arg":{"channel":"tickers","instId":")" + id +
                                                           R"("},"data":[{"instType":")" + (swap_ ? "SWAP" : "SPOT") +
                                                           R"(","instId":")" + id +
                                                           R"(","last":"100.5","lastSz":"0.1","askPx":"101","askSz":"1",)"
                                                           R"("bidPx":"99","bidSz":"1","vol24h":"1234","ts":")" +
                                                           std::to_string(now_ms) + R"("}]})");
        }
    }

    BookSideTexts bids(const model::Symbol& market) const override { return book_of(market).bid_texts(); }
    BookSideTexts asks(const model::Symbol& market) const override { return book_of(market).ask_texts(); }
    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        constexpr std::string_view start = R"({"arg":{"channel":"trades","instId":")";
        if (!text.starts_with(start)) return std::nullopt;
        text.remove_prefix(start.size());
        return okx_symbol_from_inst_id(text.substr(0, text.find('"')));
    }
    std::string book_key(const model::Symbol& market) const override { return "books " + inst_id(market); }
    // Written without a place in the chain, as the harness pushes it beside the venue's own.
    std::string refused_book_text(const model::Symbol& market) const override {
        return R"({"arg":{"channel":"books","instId":")" + inst_id(market) +
               R"("},"action":"update","data":[{"asks":[],"bids":[["-5","1","0","1"]],"ts":"1700000000000","checksum":0}]})";
    }
    std::string unreadable_book_text() const override {
        return R"({"arg":{"channel":"books","instId":7},"action":"update","data":[{"asks":[],"bids":[],"ts":"1700000000000"}]})";
    }

private:
    // A book ten levels deep a side to start with.
    struct Book {
        Book() {
            for (int k = 0; k < 10; ++k) {
                (void)levels.set_bids({{"9" + std::to_string(k) + ".5", "1"}});
                (void)levels.set_asks({{"10" + std::to_string(k) + ".5", "1"}});
            }
        }
        VenueBook levels;
        int64_t seq = 1'000;
    };

    std::string inst_id(const model::Symbol& market) const { return okx_inst_id(swap_ ? "SWAP" : "SPOT", market); }
    const VenueBook& book_of(const model::Symbol& market) const {
        static const VenueBook empty;
        const auto found = books_.find(inst_id(market));
        return found == books_.end() ? empty : found->second.levels;
    }
    // A "books" message of `action`: the changed levels (the whole book on a snapshot), the ids,
    // and the checksum of the whole book it leaves.
    std::string book_text(const std::string& id, std::string_view action, const BookSideTexts& bids,
                          const BookSideTexts& asks, int64_t prev, int64_t seq, uint64_t now_ms) const {
        const VenueBook& book = books_.at(id).levels;
        return R"({"arg":{"channel":"books","instId":")" + id + R"("},"action":")" + std::string(action) +
               R"(","data":[{"asks":)" + levels(asks) + R"(,"bids":)" + levels(bids) + R"(,"ts":")" + std::to_string(now_ms) +
               R"(","checksum":)" + std::to_string(venue_checksum(book.bid_texts(), book.ask_texts())) +
               R"(,"prevSeqId":)" + std::to_string(prev) + R"(,"seqId":)" + std::to_string(seq) + "}]}";
    }
    void refuse(SimSession& session, uint64_t now_ms) {
        ++tally_->errors;
        session.push(R"({"event":"error","code":"60012","msg":"Invalid request","connId":"a4d3ae55"})", now_ms);
    }

    std::shared_ptr<Tally> tally_;
    bool swap_;
    std::map<std::string, Book> books_;  // by instrument id
    uint64_t step_ = 0;
};

// The venue's documented figures: 480 requests a connection an hour, refused beyond; 3 connection
// attempts a second per address.
exchanges::testing::VenueRules okx_rules() {
    return exchanges::testing::VenueRules{{TextWindow{480, hour_ms, true}}, exchanges::testing::Excess::Refuse,
                                          TextWindow{3, 1'000}};
}

// The sessions over the simulated venue, each run's venue tallied into `tally`; the adapter as the
// venue list builds it for a configuration.
exchanges::testing::VenueSessions okx_sessions(const std::shared_ptr<Tally>& tally, bool swap) {
    return exchanges::testing::VenueSessions{
        [tally, swap] { return std::make_unique<OkxVenue>(tally, swap); }, okx_rules(),
        [swap](SimVenue& venue, SimClock&) {
            return make_okx_adapter(venue.adapter_setup(testing::test_endpoints(), okx_venue().conduct->connects),
                                    exchanges::testing::config_for(swap ? model::MarketKind::UsdMFutures : model::MarketKind::Spot),
                                    Credentials{});
        },
        250};
}

class OkxSimulated : public ::testing::TestWithParam<bool> {
protected:
    bool swap() const { return GetParam(); }
    const char* name() const { return swap() ? "OKX swap" : "OKX spot"; }
};

TEST_P(OkxSimulated, ColdStartsConvergeWithNothingRefusedAndEachBookAskedOnce) {
    auto tally = std::make_shared<Tally>();
    okx_sessions(tally, swap()).cold_starts(name(), [&](size_t count) {
        EXPECT_EQ(tally->book_subscriptions, count) << count;
        EXPECT_EQ(tally->errors, 0u);
        *tally = Tally{};
    });
}

TEST_P(OkxSimulated, EverySessionHoldsWithinTheVenuesRules) {
    auto tally = std::make_shared<Tally>();
    const auto sessions = okx_sessions(tally, swap());
    sessions.venue_close(20);
    sessions.unreadable_book_text(20);
    sessions.unsubscribe_one_after_another(400);
    // Nothing but the keep-alives' answers comes for ten minutes: the venue would break the
    // connection after 30 quiet seconds.
    sessions.quiet_connection(5, 600'000);
    EXPECT_EQ(tally->errors, 0u);
}

// An hour of book repairs spends more than a connection's 480 requests: each repair beyond the
// adapter's budget opens a new connection instead, and no request is ever refused with 60014.
TEST_P(OkxSimulated, AnHourOfRefusedBooksRenewsTheConnectionInsteadOfOverrunningItsBudget) {
    auto tally = std::make_shared<Tally>();
    okx_sessions(tally, swap()).refused_books_for_an_hour(5);
    EXPECT_EQ(tally->errors, 0u);
    EXPECT_GT(tally->requests.size(), 1u);
    size_t requests = 0;
    for (const auto& [connection, count] : tally->requests) {
        EXPECT_LE(count, okx_venue().conduct->spot.windows[0].limit) << connection;
        requests += count;
    }
    EXPECT_GT(requests, size_t{480});
}

INSTANTIATE_TEST_SUITE_P(SpotAndSwap, OkxSimulated, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Swap" : "Spot"; });

}  // namespace okx_simulated_test
}  // namespace tarvex::exchanges::okx
