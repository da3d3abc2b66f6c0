// Every text, as a message of the public and account streams and the body of every REST reply
// the Kraken adapter reads, gives values or errors: no crash, no throw, no leak. Where the
// one-pass reading of the hot spot messages takes a text, the general reader gives the same events.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/kraken.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/model/event.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USD"};

struct Venue {
    explicit Venue(model::MarketKind market) {
        exchanges::AdapterSetup<exchanges::kraken::KrakenEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'700'000'000'000}; };
        exchanges::AdapterConfig config;
        config.market = market;
        // A valid Base64 secret, so the signed paths reach their readers.
        adapter = exchanges::kraken::make_kraken_adapter(
            std::move(setup), config, exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("c2VjcmV0")));
        (void)adapter->subscribe_trades(btc);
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
    }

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
    spot.read(text);
    futures.read(text);
    return 0;
}
