// Every text, as a stream message and as the body of every REST reply the Upbit adapter reads,
// gives values or errors: no crash, no throw, no leak. Where the one-pass reading of the hot
// messages takes a text, the general reader gives the same event. No text, as a value the
// adapter sends, changes the shape of the query or the body it goes into.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/upbit.hpp"
#include "tarvex/model/event.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "KRW"};

struct Venue {
    Venue() {
        exchanges::AdapterSetup<exchanges::upbit::UpbitEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'700'000'000'000}; };
        adapter = exchanges::upbit::make_upbit_adapter(
            std::move(setup), exchanges::AdapterConfig{},
            exchanges::Credentials(exchanges::SecretString("key"), exchanges::SecretString("secret")));
        (void)adapter->subscribe_trades(btc);
    }

    void read(std::string_view text) {
        read_through(*adapter, *replies, *stream, btc, text);
        replies->status = 200;
        (void)adapter->open_orders(btc);
        (void)adapter->cancel_order(btc, "1");
    }

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

std::string written(const model::Event& event) {
    std::string text;
    model::append_json(text, event);
    return text;
}

void check_readers(std::string_view text) {
    const auto general = exchanges::upbit::upbit_decode_message(text);
    // The one-pass reading gives what the general reader gives, decimals at their scale alike.
    if (const auto scanned = exchanges::upbit::upbit_scan_hot_message(text)) {
        if (!general || written(*general) != written(*scanned)) __builtin_trap();
    }
    (void)exchanges::upbit::upbit_market_symbol(text);
    for (uint16_t status : {200, 400, 401, 429})
        (void)exchanges::upbit::upbit_error(net::HttpResponse{{{"retry-after", std::string(text)}}, std::string(text), status});
    // A host's text goes whole into its one pair of a query and its one member of a body: no
    // "&", "=" or bracket stands unencoded after the name, and the body reads back as that text.
    const exchanges::upbit::QueryParams given{{"identifier", text}};
    if (exchanges::upbit::upbit_wire_query(given).find_first_of("&=[]", 11) != std::string::npos) __builtin_trap();
    if (auto body = exchanges::read_document(exchanges::upbit::upbit_json_body(given))) {
        const auto& members = body->as_object();
        if (members.size() != 1 || members[0].first != "identifier" || members[0].second.as_text() != text) __builtin_trap();
    }
    if (auto value = exchanges::read_document(text)) {
        (void)exchanges::upbit::upbit_candle_row(*value);
        (void)exchanges::upbit::upbit_parse_order(*value, btc);
        (void)exchanges::upbit::upbit_open_order_row(*value, std::nullopt);
        (void)exchanges::upbit::upbit_balance_row(*value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_readers(text);
    static Venue venue;
    venue.read(text);
    return 0;
}
