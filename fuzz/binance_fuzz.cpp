// Every text, as a stream message and as the body of every REST reply the Binance adapter reads
// (USD-M's Algo Service's among them, for orders it remembers and orders it meets first), gives
// values or errors: no crash, no throw, no leak. Where the one-pass reading of the hot messages
// takes a text, the general reader gives the same event (or, read as USD-M's, the same book
// ticker), the one reading of a polled message gives what the decoder and the derivative reading
// give apart, and what a refused text says of the books routes a readable one as the reader does.
// The USD-M adapter, its ticker subscribed, puts its tickers together from the texts one input
// after another.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/binance.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using fuzzing::EchoTransport;
using fuzzing::QueueConnector;
using fuzzing::Replies;
using fuzzing::Stream;

const model::Symbol btc{"BTC", "USDT"};
const model::Symbol eth{"ETH", "USDT"};

struct Venue {
    explicit Venue(model::MarketKind market) : futures(market == model::MarketKind::UsdMFutures) {
        exchanges::AdapterSetup<exchanges::binance::BinanceEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{42}; };
        exchanges::AdapterConfig config;
        config.market = market;
        adapter = exchanges::binance::make_binance_adapter(std::move(setup), config, exchanges::Credentials{});
        (void)adapter->subscribe_trades(btc);
        (void)adapter->subscribe_order_book(btc);
        (void)adapter->subscribe_ticker(btc);
    }

    // Every reader over the text; the stream's depth updates fetch their snapshot with the text
    // as reply. On USD-M, a stop limit order and the open orders of a market also read the Algo
    // Service's replies, and the stop market order the text places is asked for, and cancelled,
    // at its market and at another, through what the adapter remembers of it.
    void read(std::string_view text) {
        read_through(*adapter, *replies, *stream, btc, text);
        if (!futures) return;
        read_trigger_routes(*adapter, *replies, btc);
        exchanges::OrderRequest stop;
        stop.symbol = btc;
        stop.order_type = model::OrderType::StopMarket;
        stop.quantity = model::Decimal::from_u64(1);
        stop.stop_price = model::Decimal::from_u64(3);
        const auto placed = adapter->place_order(stop);
        const std::string id = placed ? placed->id : "2146760";
        for (const uint16_t status : {uint16_t{200}, uint16_t{400}}) {
            replies->status = status;
            for (const model::Symbol& market : {btc, eth}) {
                (void)adapter->query_order(market, id);
                (void)adapter->cancel_order(market, id);
            }
            (void)adapter->open_orders(std::nullopt);
        }
    }

    bool futures;

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

void check_stream_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    using exchanges::DerivativesWatch;
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"BTCUSDT", btc}});
    static const DerivativesWatch registrations = {
        {"BTCUSDT", DerivativeStream::Funding}, {"BTCUSDT", DerivativeStream::MarkIndex},
        {"BTCUSDT", DerivativeStream::Liquidation}};
    const auto general = exchanges::binance::binance_decode_message(text, symbols);
    if (const auto scanned = exchanges::binance::binance_scan_hot_message(text, symbols)) {
        if (!general || !*general || !(**general == *scanned)) __builtin_trap();
    }
    std::vector<model::Event> events;
    exchanges::binance::binance_derivative_events(text, symbols, registrations, events);
    // The one reading the adapter's polls use gives what the two readings give apart.
    std::vector<model::Event> together;
    if (exchanges::binance::binance_read_message(text, symbols, registrations, together) != general ||
        together != events)
        __builtin_trap();
    // Read as USD-M's, a ticker's half stands where the decoder's ticker would, and every other
    // text reads as it does on spot.
    std::optional<exchanges::binance::BinanceTickerHalf> scanned_half, general_half;
    const auto scanned_futures = exchanges::binance::binance_scan_hot_message(text, symbols, nullptr, &scanned_half);
    std::vector<model::Event> futures_derivatives;
    const auto general_futures = exchanges::binance::binance_read_message(text, symbols, registrations,
                                                                          futures_derivatives, nullptr, &general_half);
    if (scanned_half && (!general_futures || *general_futures || general_half != scanned_half)) __builtin_trap();
    if (scanned_futures && (!general_futures || !*general_futures || !(**general_futures == *scanned_futures)))
        __builtin_trap();
    if (general_futures && *general_futures && general_half) __builtin_trap();
    if (!general_half && general_futures.has_value() && general_futures != general) __builtin_trap();
    (void)exchanges::binance::binance_order_from_body(btc, text);
    (void)exchanges::binance::binance_algo_order_from_body(btc, text);
    // What a refused text says of the books routes a text the reader reads as the reader does:
    // a depth update to its market, any other event to no book.
    const exchanges::RefusedBook refused = exchanges::binance::binance_refused_book(text, symbols);
    if (general && *general) {
        const auto* delta = std::get_if<model::BookDelta>(&(*general)->value);
        if (refused != (delta != nullptr ? exchanges::RefusedBook::of(delta->symbol) : exchanges::RefusedBook::none()))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_stream_readers(text);
    static Venue spot(model::MarketKind::Spot);
    static Venue futures(model::MarketKind::UsdMFutures);
    spot.read(text);
    futures.read(text);
    return 0;
}
