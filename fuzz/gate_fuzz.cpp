// Every text, as a stream message and as the body of every REST reply the Gate adapter reads,
// gives values or errors: no crash, no throw, no leak. Where the one-pass reading of the hot
// messages takes a text, the general reader gives the same events; where the general reader
// gives a book delta or a whole book, the reading of a refused text would name that book's
// market, so that a refusal faults the book its update would have changed. The spot adapter
// takes the whole books among its deltas, in step or not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/gate.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/event.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USDT"};

struct Venue {
    explicit Venue(model::MarketKind market) {
        exchanges::AdapterSetup<exchanges::gate::GateEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'709'622'489'012}; };
        exchanges::AdapterConfig config;
        config.market = market;
        adapter = exchanges::gate::make_gate_adapter(
            std::move(setup), config, exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("secret")));
        (void)adapter->subscribe_trades(btc);
        // The book's changes go through the resynchronisation, whose snapshot is a reply too.
        (void)adapter->subscribe_order_book(btc);
    }

    // Every reader over the text, and the routes the shared drive leaves out: the price orders
    // and the open orders, which need a market.
    void read(std::string_view text) {
        read_through(*adapter, *replies, *stream, btc, text);
        read_trigger_routes(*adapter, *replies, btc);
    }

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

void check_readers(std::string_view text) {
    using exchanges::DerivativeStream;
    static const exchanges::SymbolMap symbols = exchanges::symbol_map({{"BTC_USDT", btc}});
    static const exchanges::DerivativesWatch watch = {{"BTC_USDT", DerivativeStream::Funding},
                                                      {"BTC_USDT", DerivativeStream::MarkIndex}};
    const auto general = exchanges::gate::gate_decode_message(text, symbols, watch);
    // The one-pass reading gives what the general reader gives, decimals at their scale alike.
    if (const auto scanned = exchanges::gate::gate_scan_hot_message(text, symbols)) {
        if (!general || written(*general) != written({*scanned})) __builtin_trap();
    }
    const exchanges::RefusedBook refused = exchanges::gate::gate_refused_book(text, symbols);
    if (general) {
        for (const model::Event& event : *general) {
            const bool book = event.kind() == model::EventKind::BookDelta || event.kind() == model::EventKind::BookSnapshot;
            if (book && refused != exchanges::RefusedBook::of(*event.symbol_ref())) __builtin_trap();
        }
    }
    (void)exchanges::gate::gate_error(net::HttpResponse{{{"retry-after", "1"}}, std::string(text), 429});
    if (auto message = exchanges::parse_stream_message(text)) {
        (void)exchanges::gate::gate_futures_levels(&*message);
        (void)exchanges::gate::gate_spot_order_from_value(btc, model::BufferedValue(*message));
        (void)exchanges::gate::gate_futures_order_from_value(btc, std::move(*message));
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
