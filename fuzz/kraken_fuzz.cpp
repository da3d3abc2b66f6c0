// Every text, as a message of the public and account streams and the body of every REST reply
// the Kraken adapter reads, gives values or errors: no crash, no throw, no leak. Where the
// one-pass reading of the hot spot messages takes a text, the general reader gives the same events.
// Whatever a text did to the book (refused, out of step, asked for again, an answer or a refusal
// of the stream's requests), the venue's next book and the change after it come out as they are,
// under the market the adapter was subscribed as (on spot also XBT/USD, the stream's BTC/USD).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "tarvex/exchanges/kraken.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/model/event.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USD"};
const model::Symbol xbt{"XBT", "USD"};

// An adapter subscribed to the trades and book of `as`: BTC/USD, or on spot its other spelling
// XBT/USD, whose events come out under it.
struct Venue {
    explicit Venue(model::MarketKind market, const model::Symbol& as = btc) : futures_(market != model::MarketKind::Spot), as_(as) {
        exchanges::AdapterSetup<exchanges::kraken::KrakenEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'700'000'000'000}; };
        exchanges::AdapterConfig config;
        config.market = market;
        // A valid Base64 secret, so the signed paths reach their readers.
        adapter = exchanges::kraken::make_kraken_adapter(
            std::move(setup), config, exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("c2VjcmV0")));
        (void)adapter->subscribe_trades(as_);
        (void)adapter->subscribe_order_book(as_);
    }

    // Every reader over the text, and the routes the shared drive leaves out: a limit order,
    // the open orders of one market and the candles of a width the venue has.
    void read(std::string_view text) {
        read_through(*adapter, *replies, *stream, btc, text);
        replies->status = 200;
        exchanges::OrderRequest limit;
        limit.symbol = btc;
        limit.order_type = model::OrderType::Limit;
        limit.quantity = model::Decimal::from_u64(1);
        limit.price = model::Decimal::from_u64(2);
        (void)adapter->place_order(limit);
        (void)adapter->open_orders(btc);
        (void)adapter->candles(btc, "1h", 5);
        repair();
    }

    // The venue's fresh book and a change to it (the spot checksum true, the Futures "seq" the
    // next) are the last two events of the poll that takes them.
    void repair() {
        static const exchanges::SymbolMap products = exchanges::symbol_map({{"PF_XBTUSD", btc}});
        const std::string_view book = futures_ ? futures_book : spot_book;
        const std::string_view change = futures_ ? futures_change : spot_change;
        std::vector<model::Event> expected = *exchanges::kraken::kraken_decode_message(book, products, {});
        expected.push_back(exchanges::kraken::kraken_decode_message(change, products, {})->at(0));
        for (model::Event& event : expected) {
            if (auto* whole = std::get_if<model::OrderBookSnapshot>(&event.value)) whole->symbol = as_;
            if (auto* delta = std::get_if<model::BookDelta>(&event.value)) delta->symbol = as_;
        }
        stream->incoming.emplace_back(book);
        stream->incoming.emplace_back(change);
        std::vector<model::Event> events = adapter->poll_events();
        if (events.size() < 2) __builtin_trap();
        events.erase(events.begin(), events.end() - 2);
        if (written(events) != written(expected)) __builtin_trap();
    }

    static constexpr std::string_view spot_book =
        R"({"channel":"book","type":"snapshot","data":[{"symbol":"BTC/USD","bids":[{"price":41999.9,"qty":2.5}],)"
        R"("asks":[{"price":42000.1,"qty":1.25}],"checksum":1725999749}]})";
    static constexpr std::string_view spot_change =
        R"({"channel":"book","type":"update","data":[{"symbol":"BTC/USD","bids":[{"price":41999.8,"qty":0.1}],"asks":[],)"
        R"("checksum":381623784,"timestamp":"2023-10-06T17:35:55.440295Z"}]})";
    static constexpr std::string_view futures_book =
        R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","timestamp":1612269825817,"seq":326072249,)"
        R"("bids":[{"price":41999.9,"qty":2.5}],"asks":[{"price":42000.1,"qty":1.25}]})";
    static constexpr std::string_view futures_change =
        R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","seq":326072250,"price":41999.8,"qty":0.1,"timestamp":1612269953629})";

    bool futures_;
    model::Symbol as_;
    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

void check_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    static const exchanges::SymbolMap products = exchanges::symbol_map({{"PF_XBTUSD", btc}});
    static const exchanges::DerivativesWatch feeds = {{"PF_XBTUSD", DerivativeStream::Funding},
                                                      {"PF_XBTUSD", DerivativeStream::MarkIndex}};
    const auto general = exchanges::kraken::kraken_decode_message(text, products, feeds);
    // A text that is no JSON leaves every book in doubt.
    const exchanges::RefusedBook refused = exchanges::kraken::kraken_refused_book(text, products);
    if (!exchanges::read_document(text) && refused != exchanges::RefusedBook::every()) __builtin_trap();
    // The one-pass reading gives what the general reader gives, decimals at their scale alike.
    if (const auto scanned = exchanges::kraken::kraken_scan_hot_message(text)) {
        if (!general || written(*general) != written(*scanned)) __builtin_trap();
    }
    (void)exchanges::kraken::kraken_decode_futures_private(text);
    (void)exchanges::kraken::kraken_error(text, exchanges::kraken::KrakenInterface::Spot);
    (void)exchanges::kraken::kraken_error(text, exchanges::kraken::KrakenInterface::Futures);
    (void)exchanges::kraken::kraken_pair_symbol(text);
    (void)exchanges::kraken::kraken_product_symbol(text);
    (void)exchanges::kraken::kraken_futures_is_limit(text);
    (void)exchanges::kraken::kraken_sign(text, "message");
    if (auto document = exchanges::read_document(text)) {
        (void)exchanges::kraken::kraken_ohlc_row(*document);
        (void)exchanges::kraken::kraken_futures_candle(*document);
        (void)exchanges::kraken::kraken_read_spot_order(btc, "1", *document);
        (void)exchanges::kraken::kraken_read_futures_order(btc, "1", *document);
        (void)exchanges::kraken::kraken_decimal_field(*document, "price");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_readers(text);
    static Venue spot(model::MarketKind::Spot);
    static Venue futures(model::MarketKind::UsdMFutures);
    static Venue spelt(model::MarketKind::Spot, xbt);
    spot.read(text);
    futures.read(text);
    spelt.read(text);
    return 0;
}
