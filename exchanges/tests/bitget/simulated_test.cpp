// The Bitget adapter against a simulated Bitget v2 public stream that applies what the venue
// documents: a connection that sends more than 10 messages a second (pings included), or more than
// 240 subscription requests within an hour, is closed; 4,096 bytes a request; 1,000 channels a
// connection; a connection that has received no "ping" for 2 minutes is closed; 300 connection
// attempts per 5 minutes per address. The venue answers each channel of a request on its own and
// every book subscription with the whole book; each book message carries, as the venue's do
// today, no checksum but the book's "seq" and the "seq" before it, "pseq" (0 on a snapshot), which
// the adapter follows. Spot and USDT futures go through every session with nothing closed, an hour
// of repairs beyond a connection's budget opens new connections instead, and an update the venue
// loses, or a numbering it begins afresh, has that book asked for again.
#include <cstdio>
#include <map>
#include <set>

#include "bitget/fixture.hpp"
#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimClock;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::VenueBook;
using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

constexpr uint64_t hour_ms = 3'600'000;
constexpr uint64_t ping_within_ms = 120'000;
constexpr size_t most_request_bytes = 4'096;
constexpr size_t most_channels = 1'000;

// What the venue saw over a run, for the tests to read after the sessions.
struct Tally {
    size_t book_subscriptions = 0;  // a connection's first ones included
    size_t errors = 0;              // texts the venue could not take
    size_t largest_request = 0;     // in bytes
    std::map<uint64_t, size_t> requests;  // by connection number
};

// What may befall a market's next update on the venue's side.
enum class Break : uint8_t {
    Lost,   // the book changes, and the update never reaches the connection
    Reset,  // the venue begins the book's numbering afresh: the update comes with the "pseq" 0
};

class BitgetVenue final : public exchanges::testing::VenueModel {
public:
    // Futures numbers pass 2^53, as the venue's coin-margined books' do.
    BitgetVenue(std::shared_ptr<Tally> tally, bool futures)
        : tally_(std::move(tally)),
          inst_type_(futures ? "USDT-FUTURES" : "SPOT"),
          first_seq_(futures ? 1483653649371725838u : 427583461144u) {}

    // The market's next update (instrument id `id`) meets `kind`.
    void break_next_update(const std::string& id, Break kind) { breaks_[id] = kind; }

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
        tally_->largest_request = std::max(tally_->largest_request, text.size());
        auto request = parse_stream_message(text);
        const std::string* op = request ? optional_stream_text(*request, "op") : nullptr;
        const BufferedValue* args = request ? find_member(*request, "args") : nullptr;
        if (text.size() > most_request_bytes || op == nullptr || (*op != "subscribe" && *op != "unsubscribe") ||
            args == nullptr || args->kind() != Kind::List || args->as_list().empty()) {
            refuse(session, now_ms);
            return;
        }
        for (const BufferedValue& arg : args->as_list()) {
            const std::string* inst_type = arg.kind() == Kind::Object ? optional_stream_text(arg, "instType") : nullptr;
            const std::string* channel = arg.kind() == Kind::Object ? optional_stream_text(arg, "channel") : nullptr;
            const std::string* id = arg.kind() == Kind::Object ? optional_stream_text(arg, "instId") : nullptr;
            if (inst_type == nullptr || channel == nullptr || id == nullptr || *inst_type != inst_type_ ||
                (*channel != "trade" && *channel != "books" && *channel != "ticker") || !id->ends_with("USDT")) {
                refuse(session, now_ms);
                return;
            }
        }
        // Each channel is answered on its own, a book's subscription with its whole book.
        for (const BufferedValue& arg : args->as_list()) {
            const std::string& channel = *optional_stream_text(arg, "channel");
            const std::string& id = *optional_stream_text(arg, "instId");
            const std::string key = channel + " " + id;
            session.push(R"({"event":")" + *op + R"(","arg":)" + arg_text(channel, id) + "}", now_ms);
            if (*op == "unsubscribe") {
                session.channels.erase(key);
                continue;
            }
            session.channels[key] = id.substr(0, id.size() - 4) + "/USDT";
            if (session.channels.size() > most_channels) refuse(session, now_ms);
            if (channel == "books") {
                ++tally_->book_subscriptions;
                const Book& book = book_at(id);
                session.push(book_text(id, "snapshot", book.levels.bid_texts(), book.levels.ask_texts(), book.seq, 0, now_ms),
                             now_ms);
            }
        }
    }

    bool drops_idle(const SimSession& session, uint64_t now_ms) const override {
        return now_ms - session.last_keep_alive_ms >= ping_within_ms;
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
            Book& book = book_at(id);
            // Sizes that never come back, so that a book that missed a change never matches again
            // by chance; now and then a level leaves. The sizes keep a trailing zero, the venue's
            // digits that the checksum covers.
            const uint64_t k = step_ % 10;
            const BookSideTexts bids =
                book.levels.set_bids({{"9" + std::to_string(k) + ".5", step_ % 7 == 0 ? "0" : std::to_string(step_) + ".250"}});
            const BookSideTexts asks =
                book.levels.set_asks({{"10" + std::to_string(k) + ".5", step_ % 7 == 3 ? "0" : std::to_string(step_) + ".750"}});
            // The numbers rise by uneven steps, as the venue's do.
            uint64_t pseq = book.seq;
            book.seq += 17 + step_ % 5;
            const auto broken = breaks_.find(id);
            const std::optional<Break> befalls = broken != breaks_.end() ? std::optional(broken->second) : std::nullopt;
            if (befalls) breaks_.erase(broken);
            if (befalls == Break::Reset) {
                book.seq = 1;
                pseq = 0;
            }
            if (befalls != Break::Lost)
                venue.push_to_channel("books " + id, book_text(id, "update", bids, asks, book.seq, pseq, now_ms));
            venue.push_to_channel("trade " + id, R"({"action":"update","arg":)" + arg_text("trade", id) + R"(,"data":[{"ts":")" +
                                                     std::to_string(now_ms) + R"(","price":"100.)" + std::to_string(step_ % 100) +
                                                     R"(","size":"0.25","side":")" + (step_ % 2 == 0 ? "buy" : "sell") +
                                                     R"(","tradeId":")" + std::to_string(step_) + R"("}],"ts":)" +
                                                     std::to_string(now_ms) + "}");
            if (step_ % 5 == 0)
                venue.push_to_channel("ticker " + id, R"({"action":"snapshot","arg":)" + arg_text("ticker", id) +
                                                          R"(,"data":[{"instId":")" + id +
                                                          R"(","lastPr":"100.5","bidPr":"99","askPr":"101","bidSz":"1",)"
                                                          R"("askSz":"1","baseVolume":"1234","ts":")" +
                                                          std::to_string(now_ms) + R"("}],"ts":)" + std::to_string(now_ms) + "}");
        }
    }

    BookSideTexts bids(const model::Symbol& market) const override { return book_of(market).bid_texts(); }
    BookSideTexts asks(const model::Symbol& market) const override { return book_of(market).ask_texts(); }
    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        const std::string start = R"({"action":"update","arg":{"instType":")" + inst_type_ + R"(","channel":"trade","instId":")";
        if (!text.starts_with(start)) return std::nullopt;
        text.remove_prefix(start.size());
        const std::string_view id = text.substr(0, text.find('"'));
        return model::Symbol{std::string(id.substr(0, id.size() - 4)), "USDT"};
    }
    std::string book_key(const model::Symbol& market) const override { return "books " + bitget_inst_id(market); }
    std::string refused_book_text(const model::Symbol& market) const override {
        return R"({"action":"update","arg":)" + arg_text("books", bitget_inst_id(market)) +
               R"(,"data":[{"asks":[],"bids":[["-5","1"]],"ts":"1700000000000","seq":7,"pseq":6}],"ts":1700000000000})";
    }
    std::string unreadable_book_text() const override {
        return R"({"action":"update","arg":{"instType":")" + inst_type_ +
               R"(","channel":"books","instId":7},"data":[{"asks":[],"bids":[],"ts":"1700000000000","seq":7,"pseq":6}],"ts":1700000000000})";
    }

private:
    // A book ten levels deep a side to start with, and the "seq" of its latest state.
    struct Book {
        explicit Book(uint64_t first_seq) : seq(first_seq) {
            for (int k = 0; k < 10; ++k) {
                (void)levels.set_bids({{"9" + std::to_string(k) + ".5", "1.000"}});
                (void)levels.set_asks({{"10" + std::to_string(k) + ".5", "1.000"}});
            }
        }
        VenueBook levels;
        uint64_t seq;
    };

    Book& book_at(const std::string& id) { return books_.try_emplace(id, first_seq_).first->second; }

    std::string arg_text(std::string_view channel, std::string_view id) const {
        return R"({"instType":")" + inst_type_ + R"(","channel":")" + std::string(channel) + R"(","instId":")" +
               std::string(id) + R"("})";
    }
    const VenueBook& book_of(const model::Symbol& market) const {
        static const VenueBook empty;
        const auto found = books_.find(bitget_inst_id(market));
        return found == books_.end() ? empty : found->second.levels;
    }
    // A "books" message of `action`: the changed levels (the whole book on a snapshot), the book's
    // "seq" after them and the "seq" before, "pseq".
    std::string book_text(const std::string& id, std::string_view action, const BookSideTexts& bids,
                          const BookSideTexts& asks, uint64_t seq, uint64_t pseq, uint64_t now_ms) const {
        return R"({"action":")" + std::string(action) + R"(","arg":)" + arg_text("books", id) + R"(,"data":[{"asks":)" +
               VenueBook::text_rows(asks) + R"(,"bids":)" + VenueBook::text_rows(bids) + R"(,"ts":")" +
               std::to_string(now_ms) + R"(","seq":)" + std::to_string(seq) + R"(,"pseq":)" + std::to_string(pseq) +
               R"(}],"ts":)" + std::to_string(now_ms) + "}";
    }
    void refuse(SimSession& session, uint64_t now_ms) {
        ++tally_->errors;
        session.push(R"({"event":"error","code":30002,"msg":"illegal request"})", now_ms);
    }

    std::shared_ptr<Tally> tally_;
    std::string inst_type_;
    uint64_t first_seq_;
    std::map<std::string, Book> books_;  // by instrument id
    std::map<std::string, Break> breaks_;  // by instrument id: what befalls its next update
    uint64_t step_ = 0;
};

// The venue's documented figures: 10 messages a second and 240 subscription requests an hour a
// connection, closed beyond; 300 connection attempts per 5 minutes per address.
exchanges::testing::VenueRules bitget_rules() {
    return exchanges::testing::VenueRules{{TextWindow{10, 1'000}, TextWindow{240, hour_ms, true}},
                                          exchanges::testing::Excess::Close, TextWindow{300, 300'000}};
}

// The sessions over the simulated venue, each run's venue tallied into `tally`; the adapter as the
// venue list builds it for a configuration.
exchanges::testing::VenueSessions bitget_sessions(const std::shared_ptr<Tally>& tally, bool futures) {
    return exchanges::testing::VenueSessions{
        [tally, futures] { return std::make_unique<BitgetVenue>(tally, futures); }, bitget_rules(),
        [futures](SimVenue& venue, SimClock&) {
            return make_bitget_adapter(
                venue.adapter_setup(testing::test_endpoints(), bitget_venue().conduct->connects), exchanges::testing::config_for(futures ? model::MarketKind::UsdMFutures : model::MarketKind::Spot),
                Credentials{});
        },
        250};
}

class BitgetSimulated : public ::testing::TestWithParam<bool> {
protected:
    bool futures() const { return GetParam(); }
    const char* name() const { return futures() ? "Bitget futures" : "Bitget spot"; }
};

TEST_P(BitgetSimulated, ColdStartsConvergeWithNothingClosedAndEachBookAskedOnce) {
    auto tally = std::make_shared<Tally>();
    bitget_sessions(tally, futures()).cold_starts(name(), [&](size_t count) {
        EXPECT_EQ(tally->book_subscriptions, count) << count;
        EXPECT_EQ(tally->errors, 0u);
        // What waited was joined, within the venue's size of a request.
        EXPECT_LE(tally->largest_request, most_request_bytes);
        if (count == 40) {
            EXPECT_GT(tally->largest_request, most_request_bytes / 2);
        }
        *tally = Tally{};
    });
}

TEST_P(BitgetSimulated, EverySessionHoldsWithinTheVenuesRules) {
    auto tally = std::make_shared<Tally>();
    const auto sessions = bitget_sessions(tally, futures());
    sessions.venue_close(20);
    sessions.unreadable_book_text(20);
    sessions.unsubscribe_one_after_another(400);
    // The markets fall quiet for ten minutes: the pings alone keep the connection, which the
    // venue closes after two minutes without one.
    sessions.quiet_connection(5, 600'000);
    EXPECT_EQ(tally->errors, 0u);
}

// An hour of book repairs spends more than a connection's 240 requests: each repair beyond the
// adapter's budget opens a new connection instead, and the venue never closes one.
TEST_P(BitgetSimulated, AnHourOfRefusedBooksRenewsTheConnectionInsteadOfOverrunningItsBudget) {
    auto tally = std::make_shared<Tally>();
    bitget_sessions(tally, futures()).refused_books_for_an_hour(5);
    EXPECT_EQ(tally->errors, 0u);
    EXPECT_GT(tally->requests.size(), 1u);
    size_t requests = 0;
    for (const auto& [connection, count] : tally->requests) {
        EXPECT_LE(count, bitget_venue().conduct->spot.windows[1].limit) << connection;
        requests += count;
    }
    EXPECT_GT(requests, size_t{240});
}

// The venue loses one market's update on its way, or begins that book's numbering afresh: the
// next update shows it, and that book alone is asked for again on the same connection; meanwhile
// nothing is laid on it, and every book ends as the venue's.
TEST_P(BitgetSimulated, ALostUpdateOrANumberingBegunAfreshHasThatBookAskedForAgain) {
    for (const Break kind : {Break::Lost, Break::Reset}) {
        SCOPED_TRACE(kind == Break::Lost ? "lost" : "reset");
        auto tally = std::make_shared<Tally>();
        BitgetVenue venue(tally, futures());
        const auto run = bitget_sessions(tally, futures()).run_of(venue);
        const auto markets = exchanges::testing::VenueRun::markets(5);
        run->subscribe(run->add_adapter(), markets);
        ASSERT_TRUE(run->run_until_converged(20'000));
        EXPECT_EQ(tally->book_subscriptions, 5u);
        venue.break_next_update("M2USDT", kind);
        const size_t before = run->events().size();
        // The update after a lost one shows the break; the reset one shows it itself.
        for (int i = 0; i < 3; ++i) run->step();
        EXPECT_EQ(tally->book_subscriptions, 6u);
        // No update of the market is laid between the break and the venue's snapshot.
        const auto& events = run->events();
        const auto of_market = [&](model::EventKind kind) {
            return std::find_if(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(), [&](const model::Event& e) {
                return e.kind() == kind && *e.symbol_ref() == markets[2];
            });
        };
        EXPECT_NE(of_market(model::EventKind::BookSnapshot), events.end());
        EXPECT_GT(of_market(model::EventKind::BookDelta), of_market(model::EventKind::BookSnapshot));
        ASSERT_TRUE(run->run_until_converged(20'000));
        run->run_for(2'000);
        run->expect_sound();
        EXPECT_EQ(tally->book_subscriptions, 6u);
        EXPECT_EQ(tally->errors, 0u);
        EXPECT_EQ(run->venue().sessions().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(SpotAndFutures, BitgetSimulated, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Futures" : "Spot"; });

}  // namespace bitget_simulated_test
}  // namespace tarvex::exchanges::bitget
