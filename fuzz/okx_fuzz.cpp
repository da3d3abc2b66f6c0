// Every text, as a stream message, as a REST reply body and as the "data" of a reply whose
// envelope is well formed, gives values or errors through every reader of the OKX adapter: no
// crash, no throw, no leak. Where the one-pass reading of the hot messages takes a text, the
// general reader gives the same events. A text the general reader refuses that was, or may have
// been, a book message of the adapters' market leaves that book out of step: no update of it
// comes out of a poll until its next snapshot.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/okx.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USDT"};

struct Venue {
    Venue(model::MarketKind market, exchanges::PositionMode mode, std::string_view inst_id)
        : symbols(exchanges::symbol_map({{std::string(inst_id), btc}})) {
        exchanges::AdapterSetup<exchanges::okx::OkxEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'709'622'489'012}; };
        exchanges::AdapterConfig config;
        config.market = market;
        config.position_mode = mode;
        adapter = exchanges::okx::make_okx_adapter(
            std::move(setup), config,
            exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("secret"),
                                   exchanges::SecretString("passphrase")));
        (void)adapter->subscribe_trades(btc);
        (void)adapter->subscribe_order_book(btc);
    }

    // Every reader of the adapter over `body`.
    void read_replies(std::string body, uint16_t status) {
        replies->body = std::move(body);
        replies->status = status;
        (void)adapter->order_book(btc, 5);
        (void)adapter->candles(btc, "1h", 5);
        (void)adapter->ticker(btc);
        (void)adapter->balances();
        (void)adapter->open_orders(std::nullopt);
        (void)adapter->open_orders(btc);
        (void)adapter->query_order(btc, "1");
        (void)adapter->cancel_order(btc, "1");
        exchanges::OrderRequest order;
        order.symbol = btc;
        order.quantity = model::Decimal::from_u64(1);
        (void)adapter->place_order(order);
        order.order_type = model::OrderType::StopMarket;
        order.stop_price = model::Decimal::from_u64(2);
        (void)adapter->place_order(order);
    }

    // The text as a whole reply, as the data of an accepted one, then through a poll.
    void read(std::string_view text) {
        read_replies(std::string(text), 200);
        read_replies(std::string(text), 500);
        read_replies(R"({"code":"0","msg":"","data":)" + std::string(text) + "}", 200);
        stream->incoming.emplace_back(text);
        const std::vector<model::Event> events = adapter->poll_events();
        if (!exchanges::okx::okx_decode_message(text, symbols, {})) {
            const exchanges::RefusedBook book = exchanges::okx::okx_refused_book(text, symbols);
            if (book.scope == exchanges::RefusedBook::Scope::Every ||
                (book.scope == exchanges::RefusedBook::Scope::Market && book.symbol == btc))
                book_in_step = false;
        }
        for (const model::Event& event : events) {
            if (event.symbol_ref() == nullptr || *event.symbol_ref() != btc) continue;
            if (event.kind() == model::EventKind::BookSnapshot) book_in_step = true;
            if (event.kind() == model::EventKind::BookDelta && !book_in_step) __builtin_trap();
        }
    }

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
    const exchanges::SymbolMap symbols;  // as the adapter has them
    bool book_in_step = true;            // no refused book message of the market since its last snapshot
};

void check_stream_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"BTC-USDT", btc}});
    static const exchanges::DerivativesWatch registrations = {{"BTC-USDT-SWAP", DerivativeStream::Liquidation},
                                                              {"IOST-USDT-SWAP", DerivativeStream::Liquidation}};
    const auto general = exchanges::okx::okx_decode_message(text, symbols, registrations);
    if (const auto scanned = exchanges::okx::okx_scan_hot_message(text, symbols)) {
        if (!general || *general != *scanned) __builtin_trap();
    }
    (void)exchanges::okx::okx_read_envelope(text);
    (void)exchanges::okx::okx_refused_book(text, symbols);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_stream_readers(text);
    static Venue spot(model::MarketKind::Spot, exchanges::PositionMode::OneWay, "BTC-USDT");
    static Venue hedged_swap(model::MarketKind::UsdMFutures, exchanges::PositionMode::Hedge, "BTC-USDT-SWAP");
    spot.read(text);
    hedged_swap.read(text);
    return 0;
}
