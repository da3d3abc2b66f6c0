// Every text, as a stream message and as the body of every REST reply the KuCoin adapter reads,
// gives values or errors: no crash, no throw, no leak. Where the one-pass reading of the hot
// messages takes a text, the general reader gives the same event, and what a refused text says
// of the books routes a readable one as the reader does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/kucoin.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USDT"};

struct Venue {
    explicit Venue(model::MarketKind market) {
        exchanges::AdapterSetup<exchanges::kucoin::KucoinEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'700'000'000'000}; };
        exchanges::AdapterConfig config;
        config.market = market;
        adapter = exchanges::kucoin::make_kucoin_adapter(
            std::move(setup), config,
            exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("secret"),
                                   exchanges::SecretString("passphrase")));
        // The public stream opens with a token of the venue's, as every connection does.
        replies->body =
            R"({"code":"200000","data":{"token":"t","instanceServers":[{"endpoint":"wss://fuzz/","pingInterval":18000,"pingTimeout":10000}]}})";
        (void)adapter->subscribe_trades(btc);
        (void)adapter->subscribe_order_book(btc);
    }

    // Every reader over the text; the stream's level2 changes fetch their snapshot with the text
    // as reply.
    void read(std::string_view text) { read_through(*adapter, *replies, *stream, btc, text); }

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

void check_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"BTC-USDT", btc}, {"XBTUSDTM", btc}});
    static const exchanges::DerivativesWatch watch = {{"XBTUSDTM", DerivativeStream::MarkIndex},
                                                      {"XBTUSDTM", DerivativeStream::Funding}};
    const auto general = exchanges::kucoin::kucoin_decode_message(text, symbols, watch);
    if (const auto scanned = exchanges::kucoin::kucoin_scan_hot_message(text, symbols)) {
        if (!general || !*general || !(**general == *scanned)) __builtin_trap();
    }
    // What a refused text says of the books routes a text the reader reads as the reader does:
    // a level2 change to its market, any other event to no book.
    const exchanges::RefusedBook refused = exchanges::kucoin::kucoin_refused_book(text, symbols);
    if (general && *general) {
        const auto* delta = std::get_if<model::BookDelta>(&(*general)->value);
        if (refused != (delta != nullptr ? exchanges::RefusedBook::of(delta->symbol) : exchanges::RefusedBook::none()))
            __builtin_trap();
    }
    (void)exchanges::kucoin::kucoin_read_envelope(text);
    (void)exchanges::kucoin::kucoin_contract_symbol(text);
    (void)exchanges::kucoin::kucoin_parse_change(text);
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
