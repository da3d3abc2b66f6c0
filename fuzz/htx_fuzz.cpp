// Every text, as a stream message, a private or derivatives notification and the body of every
// REST reply the HTX adapter reads, gives values or errors: no crash, no throw, no leak. Where the
// one-pass reading of the hot messages takes a text, the general reader gives the same events.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/htx.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/event.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USDT"};

struct Venue {
    explicit Venue(model::MarketKind market) {
        exchanges::AdapterSetup<exchanges::htx::HtxEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'709'622'489'012}; };
        exchanges::AdapterConfig config;
        config.market = market;
        adapter = exchanges::htx::make_htx_adapter(
            std::move(setup), config, exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("secret")));
        (void)adapter->subscribe_trades(btc);
    }

    // Every reader over the text, and the routes the shared drive leaves out: the trigger orders,
    // the open orders of one market, and the cancel confirmation of a 2xx reply. The linear
    // adapter's open orders ask page after page of the same reply, which must end.
    void read(std::string_view text) {
        read_through(*adapter, *replies, *stream, btc, text);
        read_trigger_routes(*adapter, *replies, btc);
        (void)adapter->cancel_order(btc, "1");
    }

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

void check_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"btcusdt", btc}, {"BTC-USDT", btc}});
    static const exchanges::DerivativesWatch watch = {{"BTC-USDT", DerivativeStream::Liquidation},
                                                      {"BTC-USDT", DerivativeStream::Funding}};
    const auto general = exchanges::htx::htx_decode_message(text, symbols);
    // The one-pass reading gives what the general reader gives, decimals at their scale alike.
    if (const auto scanned = exchanges::htx::htx_scan_hot_message(text, symbols)) {
        if (!general || written(*general) != written(*scanned)) __builtin_trap();
    }
    (void)exchanges::htx::htx_pong_for(text);
    (void)exchanges::htx::htx_read_envelope(text);
    (void)exchanges::htx::htx_read_v5_envelope(text);
    if (auto message = exchanges::parse_stream_message(text)) {
        (void)exchanges::htx::htx_decode_swap_notification(*message);
        (void)exchanges::htx::htx_decode_derivatives_notification(*message, symbols, watch);
        (void)exchanges::htx::htx_kline_row(*message);
        (void)exchanges::htx::htx_spot_order_from_row(btc, *message);
        (void)exchanges::htx::htx_swap_order_from_row(btc, *message);
        (void)exchanges::htx::htx_swap_order_from_row(std::nullopt, *message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_readers(text);
    static Venue spot(model::MarketKind::Spot);
    static Venue linear(model::MarketKind::UsdMFutures);
    spot.read(text);
    linear.read(text);
    return 0;
}
