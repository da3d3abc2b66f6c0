// Every text, as a stream message, as a REST reply body and as the "data" of a reply whose
// envelope is well formed, gives values or errors through every reader of the Bitget adapter: no
// crash, no throw, no leak. Where the one-pass reading of the hot messages takes a text, the
// general reader gives the same events.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/bitget.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USDT"};

struct Venue {
    Venue(model::MarketKind market, exchanges::PositionMode mode) {
        exchanges::AdapterSetup<exchanges::bitget::BitgetEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'709'622'489'012}; };
        exchanges::AdapterConfig config;
        config.market = market;
        config.position_mode = mode;
        adapter = exchanges::bitget::make_bitget_adapter(
            std::move(setup), config,
            exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("secret"),
                                   exchanges::SecretString("passphrase")));
        (void)adapter->subscribe_trades(btc);
        (void)adapter->subscribe_order_book(btc);
        (void)adapter->subscribe_ticker(btc);
    }

    // Every reader of the adapter over the text as a whole reply and as the data of an accepted
    // one (the plan endpoint and a market's open orders besides), and the text through a poll.
    void read(std::string_view text) {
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

void check_stream_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"BTCUSDT", btc}});
    static const exchanges::DerivativesWatch watch = {{"BTCUSDT", DerivativeStream::Funding},
                                                      {"BTCUSDT", DerivativeStream::MarkIndex}};
    const auto general = exchanges::bitget::bitget_decode_message(text, symbols, watch);
    if (const auto scanned = exchanges::bitget::bitget_scan_hot_message(text, symbols)) {
        if (!general || *general != *scanned) __builtin_trap();
    }
    (void)exchanges::bitget::read_envelope(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_stream_readers(text);
    static Venue spot(model::MarketKind::Spot, exchanges::PositionMode::OneWay);
    static Venue hedged_futures(model::MarketKind::UsdMFutures, exchanges::PositionMode::Hedge);
    spot.read(text);
    hedged_futures.read(text);
    return 0;
}
