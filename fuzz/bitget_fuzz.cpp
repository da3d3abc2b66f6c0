// Every text, as a stream message, as a REST reply body and as the "data" of a reply whose
// envelope is well formed, gives values or errors through every reader of the Bitget adapter: no
// crash, no throw, no leak. Where the one-pass reading of the hot messages takes a text, the
// general reader gives the same events, numbers and checksums. And the book built from the
// adapter's events, as the texts come one after another, matches the venue's checksum of each
// message whose book event comes out; no delta comes out before the book's first snapshot, nor
// after a refused book message until the book's next snapshot has; and every delta that comes
// out follows the venue's numbering of the book event before it. An adapter of a unified account
// reads every text as its v3 replies.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/bitget.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USDT"};

// A keyed adapter of `market` whose every reply is `replies`' and whose streams, when it has a
// connector, hand out what `stream` holds.
std::unique_ptr<exchanges::Exchange> keyed_adapter(model::MarketKind market, exchanges::PositionMode mode,
                                                   std::shared_ptr<Replies> replies, std::shared_ptr<Stream> stream) {
    exchanges::AdapterSetup<exchanges::bitget::BitgetEndpoints> setup;
    setup.transport = std::make_unique<EchoTransport>(std::move(replies));
    if (stream) setup.connector = std::make_unique<QueueConnector>(std::move(stream));
    setup.clock = [] { return uint64_t{1'709'622'489'012}; };
    exchanges::AdapterConfig config;
    config.market = market;
    config.position_mode = mode;
    return exchanges::bitget::make_bitget_adapter(
        std::move(setup), config,
        exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("secret"),
                               exchanges::SecretString("passphrase")));
}

struct Venue {
    Venue(model::MarketKind market, exchanges::PositionMode mode) : adapter(keyed_adapter(market, mode, replies, stream)) {
        (void)adapter->subscribe_trades(btc);
        (void)adapter->subscribe_order_book(btc);
        (void)adapter->subscribe_ticker(btc);
    }

    // Every reader of the adapter over the text as a whole reply and as the data of an accepted
    // one (the plan endpoint and a market's open orders besides), and the text through a poll.
    void read(std::string_view text) {
        // Each text starts on the classic paths: the text before may have told the adapter the
        // account is unified.
        replies->body = R"({"code":"40084","msg":"classic","data":null})";
        replies->status = 400;
        (void)adapter->balances();
        read_through(*adapter, *replies, *stream, btc, text);
        read_through(*adapter, *replies, *stream, btc,
                     R"({"code":"00000","msg":"success","data":)" + std::string(text) + "}");
        replies->status = 200;
        (void)adapter->open_orders(btc);
        exchanges::OrderRequest order;
        order.symbol = btc;
        order.quantity = model::Decimal::from_u64(1);
        order.order_type = model::OrderType::StopMarket;
        order.stop_price = model::Decimal::from_u64(2);
        (void)adapter->place_order(order);
    }

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

// An adapter of `market` that the venue has told the account is unified (its first signed call
// refused as a unified key's), so that its operations read the text as v3 replies: built afresh
// for each text, as a text may tell it otherwise, and without streams, which the other adapters
// read.
void read_as_unified(model::MarketKind market, exchanges::PositionMode mode, std::string_view text) {
    auto replies = std::make_shared<Replies>();
    const auto adapter = keyed_adapter(market, mode, replies, nullptr);
    replies->body = R"({"code":"40085","msg":"unified","data":null})";
    replies->status = 400;
    (void)adapter->balances();
    Stream stream;
    read_through(*adapter, *replies, stream, btc, text);
    read_through(*adapter, *replies, stream, btc, R"({"code":"00000","msg":"success","data":)" + std::string(text) + "}");
    read_trigger_routes(*adapter, *replies, btc);
}

// The unified account's readers over the text as the data of an accepted reply.
void check_unified_readers(std::string_view text) {
    using namespace exchanges::bitget;
    (void)read_unified_envelope(text);
    const std::string wrapped = R"({"code":"00000","data":)" + std::string(text) + "}";
    const auto data = [&] { return read_unified_envelope(wrapped); };
    if (!data()) return;
    (void)bitget_unified_order_ids(*data());
    (void)bitget_unified_balances(*data());
    if (auto row = bitget_unified_order_row(*data()))
        (void)bitget_unified_order_from_row(std::move(*row), btc, BitgetLine::Spot);
    if (auto page = bitget_unified_order_page(*data()))
        for (RawUnifiedOrder& row : page->list) (void)bitget_unified_order_from_row(std::move(row), btc, BitgetLine::Futures);
    if (auto rows = bitget_strategy_order_rows(*data()))
        for (RawStrategyOrder& row : *rows) (void)bitget_strategy_order_from_row(std::move(row), btc);
}

const exchanges::SymbolMap& btc_symbols() {
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"BTCUSDT", btc}});
    return symbols;
}

void check_stream_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    static const exchanges::DerivativesWatch watch = {{"BTCUSDT", DerivativeStream::Funding},
                                                      {"BTCUSDT", DerivativeStream::MarkIndex}};
    exchanges::bitget::BookRowChecks general_checks, scanned_checks;
    const auto general = exchanges::bitget::bitget_decode_message(text, btc_symbols(), watch, general_checks);
    if (const auto scanned = exchanges::bitget::bitget_scan_hot_message(text, btc_symbols(), scanned_checks)) {
        if (!general || *general != *scanned || general_checks != scanned_checks) __builtin_trap();
    }
    if (!general) (void)exchanges::bitget::bitget_refused_book(text, btc_symbols());
    (void)exchanges::bitget::read_envelope(text);
}

// A spot adapter streaming BTCUSDT's book alone, on a clock a quarter second further at each
// text, so that its repairs are asked, paced and given up on; and the book its events build.
class BookWatch {
public:
    BookWatch() {
        exchanges::AdapterSetup<exchanges::bitget::BitgetEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(std::make_shared<Replies>());
        setup.connector = std::make_unique<QueueConnector>(stream_);
        setup.clock = [now = now_ms_] { return *now; };
        adapter_ = exchanges::bitget::make_bitget_adapter(std::move(setup), exchanges::AdapterConfig{}, std::nullopt);
        (void)adapter_->subscribe_order_book(btc);
    }

    void check(std::string_view text) {
        *now_ms_ += 250;
        exchanges::bitget::BookRowChecks checks;
        const auto decoded = exchanges::bitget::bitget_decode_message(text, btc_symbols(), {}, checks);
        if (!decoded) {
            const exchanges::RefusedBook refused = exchanges::bitget::bitget_refused_book(text, btc_symbols());
            using Scope = exchanges::RefusedBook::Scope;
            if (refused.scope == Scope::Every || (refused.scope == Scope::Market && refused.symbol == btc))
                awaiting_snapshot_ = true;
        }
        // The checks of the message's one book event of the market, when it has exactly one.
        size_t carried = 0;
        exchanges::bitget::BookRowCheck check;
        if (decoded) {
            size_t book = 0;
            for (const model::Event& event : *decoded) {
                if (!is_book(event)) continue;
                const exchanges::bitget::BookRowCheck its = book < checks.size() ? checks[book] : exchanges::bitget::BookRowCheck{};
                ++book;
                if (*event.symbol_ref() != btc) continue;
                ++carried;
                check = its;
            }
        }
        stream_->incoming.emplace_back(text);
        bool came_out = false;
        for (const model::Event& event : adapter_->poll_events()) {
            if (!is_book(event) || *event.symbol_ref() != btc) continue;
            if (const auto* snapshot = std::get_if<model::OrderBookSnapshot>(&event.value)) {
                awaiting_snapshot_ = false;
                snapshot_seen_ = true;
                bids_.clear();
                asks_.clear();
                apply(snapshot->bids, snapshot->asks);
            } else {
                // A delta laid on a book that has had no snapshot or missed a message.
                if (!snapshot_seen_ || awaiting_snapshot_) __builtin_trap();
                if (carried == 1 && numbering_known_ && !follows(check)) __builtin_trap();
                const auto& delta = std::get<model::BookDelta>(event.value);
                apply(delta.bids, delta.asks);
            }
            came_out = true;
            // Only the message's one book event is known by its numbers.
            numbering_known_ = carried == 1;
            after_snapshot_ = event.kind() == model::EventKind::BookSnapshot;
            last_seq_ = check.seq;
        }
        if (came_out && carried == 1 && check.checksum && book_checksum() != *check.checksum) __builtin_trap();
    }

private:
    // The venue's rule: an update names the seq before it as its pseq (the first after a snapshot
    // has the snapshot's seq within its own two), a pseq 0 is a reset, and without a pseq the seq
    // rises.
    bool follows(const exchanges::bitget::BookRowCheck& row) const {
        if (row.pseq) {
            if (*row.pseq == 0 || !row.seq) return false;
            if (!last_seq_) return true;
            return after_snapshot_ ? *row.pseq <= *last_seq_ && *last_seq_ <= *row.seq : *row.pseq == *last_seq_;
        }
        return !row.seq || !last_seq_ || *row.seq > *last_seq_;
    }
    static bool is_book(const model::Event& event) {
        return event.kind() == model::EventKind::BookSnapshot || event.kind() == model::EventKind::BookDelta;
    }
    template <class Side>
    static void set(Side& side, const std::vector<model::BookLevel>& levels) {
        for (const model::BookLevel& level : levels) {
            side.erase(level.price);  // a level takes the digits of its latest message
            if (!level.quantity.is_zero()) side.emplace(level.price, level);
        }
    }
    void apply(const std::vector<model::BookLevel>& bids, const std::vector<model::BookLevel>& asks) {
        set(bids_, bids);
        set(asks_, asks);
    }
    int32_t book_checksum() {
        std::vector<model::BookLevel> bids, asks;
        for (const auto& [_, level] : bids_) bids.push_back(level);
        for (const auto& [_, level] : asks_) asks.push_back(level);
        return exchanges::bitget::bitget_book_checksum(bids, asks, text_);
    }

    std::shared_ptr<uint64_t> now_ms_ = std::make_shared<uint64_t>(1'709'622'489'012);
    std::shared_ptr<Stream> stream_ = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter_;
    std::map<model::Decimal, model::BookLevel, std::greater<>> bids_;
    std::map<model::Decimal, model::BookLevel> asks_;
    std::string text_;
    bool awaiting_snapshot_ = false;
    bool snapshot_seen_ = false;
    bool numbering_known_ = false;  // the last book event out is known by its numbers
    bool after_snapshot_ = false;
    std::optional<uint64_t> last_seq_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_stream_readers(text);
    static BookWatch book_watch;
    book_watch.check(text);
    static Venue spot(model::MarketKind::Spot, exchanges::PositionMode::OneWay);
    static Venue hedged_futures(model::MarketKind::UsdMFutures, exchanges::PositionMode::Hedge);
    spot.read(text);
    hedged_futures.read(text);
    check_unified_readers(text);
    read_as_unified(model::MarketKind::Spot, exchanges::PositionMode::OneWay, text);
    read_as_unified(model::MarketKind::UsdMFutures, exchanges::PositionMode::Hedge, text);
    return 0;
}
