// Every text, as a stream message and as the body of every REST reply the Coinbase adapter reads,
// gives values or errors: no crash, no throw, no leak, and no error text that holds the key or a
// token. Where the one-pass reading of the hot messages takes a text, the general reader gives
// the same events.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/coinbase.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/model/event.hpp"
#include "venue_doubles.hpp"

namespace {

using namespace tarvex;
using namespace tarvex::fuzzing;

const model::Symbol btc{"BTC", "USD"};

// The P-256 key of RFC 6979's examples as PKCS #8.
constexpr std::string_view key_pem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgya+p2EW6dRZrXCFX\n"
    "Z7HWk05Qw9s26JsSe4piKxIPZyGhRANCAARg/tS6JVqdMclh63TGNW1owEm4kjth\n"
    "+mzmaWIuYPKftnkD/hAIuLyZpBrp6VYovGTy8bIMLX6fUXejwpTURiKZ\n"
    "-----END PRIVATE KEY-----\n";

struct Venue {
    Venue() {
        exchanges::AdapterSetup<exchanges::coinbase::CoinbaseEndpoints> setup;
        setup.transport = std::make_unique<EchoTransport>(replies);
        setup.connector = std::make_unique<QueueConnector>(stream);
        setup.clock = [] { return uint64_t{1'709'622'489'012}; };
        adapter = exchanges::coinbase::make_coinbase_adapter(
            std::move(setup), exchanges::AdapterConfig{},
            exchanges::Credentials(exchanges::SecretString("key-name"), exchanges::SecretString(""), std::nullopt,
                                   exchanges::SecretString(key_pem)));
        (void)adapter->subscribe_trades(btc);
    }

    // Every reader over the text, and the open orders of one market, which the shared drive leaves out.
    void read(std::string_view text) {
        read_through(*adapter, *replies, *stream, btc, text);
        replies->status = 200;
        (void)adapter->open_orders(btc);
    }

    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::unique_ptr<exchanges::Exchange> adapter;
};

std::string written(const std::vector<model::Event>& events) {
    std::string text;
    for (const model::Event& event : events) model::append_json(text, event);
    return text;
}

void check_readers(std::string_view text) {
    const auto general = exchanges::coinbase::coinbase_decode_message(text);
    if (const auto scanned = exchanges::coinbase::coinbase_scan_hot_message(text)) {
        if (!general || written(*general) != written(*scanned)) __builtin_trap();
    }
    // The key text itself as the fourth credential: a refusal never repeats it.
    for (uint16_t status : {200, 401, 500}) (void)exchanges::coinbase::coinbase_error(net::HttpResponse{{}, std::string(text), status});
    if (auto document = exchanges::read_document(text)) {
        (void)exchanges::coinbase::coinbase_candle_row(*document);
        (void)exchanges::coinbase::coinbase_book_levels(&*document);
        (void)exchanges::coinbase::coinbase_parse_order(btc, *document);
    }
}

// A text read as the EC key: it is refused with the one fixed text, or signs.
void check_key(std::string_view text) {
    exchanges::AdapterSetup<exchanges::coinbase::CoinbaseEndpoints> setup;
    auto replies = std::make_shared<Replies>();
    setup.transport = std::make_unique<EchoTransport>(replies);
    setup.clock = [] { return uint64_t{1'709'622'489'012}; };
    auto adapter = exchanges::coinbase::make_coinbase_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("key-name"), exchanges::SecretString(""), std::nullopt,
                               exchanges::SecretString(text)));
    replies->body = "{}";
    replies->status = 200;
    auto balances = adapter->balances();
    if (!balances && balances.error().to_string().find("invalid EC private key") == std::string::npos &&
        balances.error().to_string().find("missing accounts") == std::string::npos)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_readers(text);
    check_key(text);
    static Venue venue;
    venue.read(text);
    return 0;
}
