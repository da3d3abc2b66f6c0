// Every text, as a stream message and as the body of every REST reply the Coinbase adapter reads,
// gives values or errors: no crash, no throw, no leak, and no error text that holds the key or a
// token. Where the one-pass reading of the hot messages takes a text, the general reader gives
// the same events. A kept book comes through any text as the resync allows, with a key and
// without one (whose texts spend the address's budget, and whose requests the venue's answers,
// its refusals for the rate included, put back in the queue): a text refused as a message of its
// book lets no later delta of it out, any other lets the next one out, and the venue's next
// snapshot puts it in step again. The shared adapter holds BTC-USD under both its own name and
// BTC/USDC, which the venue serves as it, so every text also goes through the naming of both,
// and through the venue's refusal of books past what a connection holds.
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
const model::Symbol btc_usdc{"BTC", "USDC"};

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
        (void)adapter->subscribe_order_book(btc);
        (void)adapter->subscribe_trades(btc_usdc);
        (void)adapter->subscribe_order_book(btc_usdc);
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
    if (!general) (void)exchanges::coinbase::coinbase_refused_book(text);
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

// Book texts without a "sequence_num", so that none moves the connection's count.
constexpr std::string_view book_snapshot =
    R"({"channel":"l2_data","timestamp":"2023-02-09T20:32:50Z","events":[{"type":"snapshot","product_id":"BTC-USD","updates":[{"side":"bid","price_level":"100","new_quantity":"1"}]}]})";
constexpr std::string_view book_delta =
    R"({"channel":"l2_data","timestamp":"2023-02-09T20:32:51Z","events":[{"type":"update","product_id":"BTC-USD","updates":[{"side":"bid","price_level":"100","new_quantity":"2"}]}]})";

constexpr std::string_view subscriptions_answer =
    R"({"channel":"subscriptions","timestamp":"2023-02-09T20:32:50Z","events":[{"subscriptions":{"level2":["BTC-USD"]}}]})";

bool is_btc_book(const model::Event& event, model::EventKind kind) {
    return event.kind() == kind && *event.symbol_ref() == btc;
}

// The text between a snapshot and a delta of a kept book, on a connection of its own, whose
// count the text starts; with the key, or without one, spending the address's budget as the
// venue list's adapters do.
void check_kept_book(std::string_view text, bool with_key) {
    exchanges::AdapterSetup<exchanges::coinbase::CoinbaseEndpoints> setup;
    auto stream = std::make_shared<Stream>();
    setup.transport = std::make_unique<EchoTransport>(std::make_shared<Replies>());
    setup.connector = std::make_unique<QueueConnector>(stream);
    setup.clock = [] { return uint64_t{1'709'622'489'012}; };
    setup.unauthenticated_texts = std::make_shared<exchanges::AddressBudget>(exchanges::TextWindow{6, 1'000});
    auto adapter = exchanges::coinbase::make_coinbase_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        with_key ? exchanges::Credentials(exchanges::SecretString("key-name"), exchanges::SecretString(""), std::nullopt,
                                          exchanges::SecretString(key_pem))
                 : exchanges::Credentials{});
    if (!adapter->subscribe_order_book(btc)) __builtin_trap();
    if (!with_key) {
        // What the venue answers the two requests with, so that the text is read as the answer
        // to one more the stream sends.
        stream->incoming.emplace_back(subscriptions_answer);
        stream->incoming.emplace_back(subscriptions_answer);
        (void)adapter->poll_events();
        if (!adapter->subscribe_trades(btc)) __builtin_trap();
    }
    stream->incoming.emplace_back(book_snapshot);
    (void)adapter->poll_events();

    stream->incoming.emplace_back(text);
    stream->incoming.emplace_back(book_delta);
    const std::vector<model::Event> events = adapter->poll_events();
    bool held_back = false;
    if (!exchanges::coinbase::coinbase_decode_message(text)) {
        for (const exchanges::RefusedBook& book : exchanges::coinbase::coinbase_refused_book(text))
            held_back = held_back || book == exchanges::RefusedBook::every() || book == exchanges::RefusedBook::of(btc);
    }
    if (held_back) {
        for (const model::Event& event : events)
            if (is_btc_book(event, model::EventKind::BookDelta)) __builtin_trap();
    } else if (events.empty() || !is_btc_book(events.back(), model::EventKind::BookDelta)) {
        __builtin_trap();
    }

    stream->incoming.emplace_back(book_snapshot);
    stream->incoming.emplace_back(book_delta);
    const std::vector<model::Event> repaired = adapter->poll_events();
    if (repaired.size() < 2 || !is_btc_book(repaired[repaired.size() - 2], model::EventKind::BookSnapshot) ||
        !is_btc_book(repaired.back(), model::EventKind::BookDelta))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_readers(text);
    check_key(text);
    check_kept_book(text, true);
    check_kept_book(text, false);
    static Venue venue;
    venue.read(text);
    return 0;
}
