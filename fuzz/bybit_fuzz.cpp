// Every text, as a stream message, as a reply body and as the result value of every REST reader
// of the Bybit adapter, gives values or errors: no crash, no throw, no leak. Where the one-pass
// reading of the hot messages takes a text, the general reader gives the same events; a ticker
// kept over ticker deltas is always the last ticker given; a book is held back after a text the
// readers refused as one of its messages, until its next snapshot.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/bybit.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using fuzzing::EchoTransport;
using fuzzing::QueueConnector;
using fuzzing::Replies;
using fuzzing::Stream;
namespace bybit = exchanges::bybit;

const model::Symbol btc{"BTC", "USDT"};

struct Venue {
    explicit Venue(model::MarketKind market) {
        exchanges::AdapterSetup<bybit::BybitEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{42}; };
        exchanges::AdapterConfig config;
        config.market = market;
        config.position_mode = exchanges::PositionMode::Hedge;
        adapter = bybit::make_bybit_adapter(std::move(setup), config, exchanges::Credentials{});
        (void)adapter->subscribe_trades(btc);
        (void)adapter->subscribe_order_book(btc);
        (void)adapter->subscribe_ticker(btc);
    }

    // Every operation of the adapter with the text as the reply body, then the text through a poll.
    void read(std::string_view text) {
        replies->body = std::string(text);
        replies->status = 200;
        (void)adapter->order_book(btc, 5);
        (void)adapter->candles(btc, "1m", 5);
        (void)adapter->ticker(btc);
        (void)adapter->balances();
        (void)adapter->open_orders(std::nullopt);
        (void)adapter->query_order(btc, "1");
        exchanges::OrderRequest order;
        order.symbol = btc;
        order.quantity = model::Decimal::from_u64(1);
        (void)adapter->place_order(order);
        stream->incoming.emplace_back(text);
        (void)adapter->poll_events();
        replies->status = 403;
        (void)adapter->cancel_order(btc, "1");
    }

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

void check_stream_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"BTCUSDT", btc}});
    static const exchanges::DerivativesWatch registrations = {{"BTCUSDT", DerivativeStream::Funding},
                                                              {"BTCUSDT", DerivativeStream::MarkIndex},
                                                              {"BTCUSDT", DerivativeStream::Liquidation}};
    const auto general = bybit::bybit_decode_message(text, symbols);
    if (const auto scanned = bybit::bybit_scan_hot_message(text, symbols)) {
        if (!general || !(*general == *scanned)) __builtin_trap();
    }
    std::vector<model::Event> events;
    if (!bybit::bybit_take_public_message(text, symbols, registrations, events))
        (void)bybit::bybit_refused_book(text, symbols);
    (void)bybit::bybit_read_envelope(text);
}

// A spot book kept over the text: after the market's snapshot, the text, then a delta. The delta
// comes out unless the text was refused as a message of the market's book or of every book; the
// market's next snapshot then puts the book back in step, and the delta after it comes out.
void check_book_resync(std::string_view text) {
    static Venue spot(model::MarketKind::Spot);
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"BTCUSDT", btc}});
    const auto poll = [](std::string_view message) {
        spot.stream->incoming.emplace_back(message);
        return spot.adapter->poll_events();
    };
    const auto shows = [](const std::vector<model::Event>& events, model::EventKind kind) {
        for (const model::Event& event : events)
            if (event.kind() == kind && *event.symbol_ref() == btc) return true;
        return false;
    };
    constexpr std::string_view snapshot =
        R"({"topic":"orderbook.50.BTCUSDT","ts":1680652808065,"type":"snapshot","data":{"s":"BTCUSDT","b":[["100.00","1"]],"a":[["101.00","3"]],"u":100,"seq":4281282329}})";
    constexpr std::string_view delta =
        R"({"topic":"orderbook.50.BTCUSDT","ts":1680652808085,"type":"delta","data":{"s":"BTCUSDT","b":[],"a":[["102.00","4"]],"u":102,"seq":4281282331}})";
    if (!shows(poll(snapshot), model::EventKind::BookSnapshot)) __builtin_trap();
    std::vector<model::Event> ignored;
    const exchanges::RefusedBook refused = bybit::bybit_take_public_message(text, symbols, {}, ignored)
                                               ? exchanges::RefusedBook::none()
                                               : bybit::bybit_refused_book(text, symbols);
    const bool out_of_step = refused.scope == exchanges::RefusedBook::Scope::Every ||
                             (refused.scope == exchanges::RefusedBook::Scope::Market && refused.symbol == btc);
    (void)poll(text);
    if (shows(poll(delta), model::EventKind::BookDelta) == out_of_step) __builtin_trap();
    if (!shows(poll(snapshot), model::EventKind::BookSnapshot)) __builtin_trap();
    if (!shows(poll(delta), model::EventKind::BookDelta)) __builtin_trap();
}

// A contract ticker kept over the text: after a whole ticker, then the text, an empty delta shows
// the last ticker the text gave for the market, or the whole one when it gave none. A text that
// is refused or is no ticker of the market leaves the kept ticker as it was.
void check_kept_ticker(std::string_view text) {
    static Venue linear(model::MarketKind::UsdMFutures);
    const auto poll = [](std::string_view message) {
        linear.stream->incoming.emplace_back(message);
        return linear.adapter->poll_events();
    };
    const auto whole = poll(R"({"topic":"tickers.BTCUSDT","type":"snapshot","data":{"symbol":"BTCUSDT","lastPrice":"17216.00","bid1Price":"17215.50","ask1Price":"17216.00","volume24h":"91705.276"},"ts":7})");
    if (whole.size() != 1 || whole[0].kind() != model::EventKind::Ticker) __builtin_trap();
    model::Ticker kept = std::get<model::Ticker>(whole[0].value);
    for (const model::Event& event : poll(text)) {
        const auto* ticker = std::get_if<model::Ticker>(&event.value);
        if (ticker != nullptr && ticker->symbol == btc) kept = *ticker;
    }
    const auto shown = poll(R"({"topic":"tickers.BTCUSDT","type":"delta","data":{"symbol":"BTCUSDT"},"ts":1})");
    kept.timestamp = 1;
    if (shown.size() != 1 || !(shown[0] == model::Event{kept})) __builtin_trap();
}

// The readers of the REST results, each over its own copy of the text's value.
void check_result_readers(std::string_view text) {
    const auto value = exchanges::parse_stream_message(text);
    if (!value) return;
    (void)bybit::bybit_ticker_from_result(model::BufferedValue(*value), btc);
    (void)bybit::bybit_candles_from_result(model::BufferedValue(*value));
    (void)bybit::bybit_book_from_result(model::BufferedValue(*value), btc);
    (void)bybit::bybit_balances_from_result(model::BufferedValue(*value));
    if (auto rows = bybit::bybit_order_list(model::BufferedValue(*value))) {
        for (const bybit::RawOrder& row : *rows) (void)bybit::bybit_order_from_raw(btc, row);
    }
    if (auto row = bybit::read_raw_order(model::BufferedValue(*value))) (void)bybit::bybit_order_from_raw(btc, *row);
    if (auto coins = bybit::read_wallet_account(model::BufferedValue(*value))) (void)bybit::account_to_balances(*coins);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_stream_readers(text);
    check_result_readers(text);
    check_kept_ticker(text);
    check_book_resync(text);
    static Venue spot(model::MarketKind::Spot);
    static Venue linear(model::MarketKind::UsdMFutures);
    spot.read(text);
    linear.read(text);
    return 0;
}
