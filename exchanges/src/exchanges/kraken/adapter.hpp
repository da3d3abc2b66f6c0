#pragma once
// The Kraken adapter: the spot interface or Kraken Futures, chosen once by market. REST requests
// go through the spot public GET and signed POST and the Futures public GET and signed call,
// which read the venue's reply envelopes; streams through one public connection and an account
// connection once one exists (a WebSockets token on spot, a signed challenge on Futures).
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/kraken.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/request_nonce.hpp"
#include "tarvex/exchanges/stream_book_resync.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::kraken {

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& kraken_venue();

// The subscribe or unsubscribe request of `channels`, all of one channel (spot) or feed (Futures).
std::string kraken_stream_request(bool futures, StreamOp op, std::span<const StreamChannel> channels);

// Form fields of a signed request, in the order sent: fixed names, values as the caller has them
// (percent-encoded where the request is written).
using FormFields = std::vector<std::pair<std::string_view, std::string>>;

// How long a re-opened Futures account stream waits for the venue's challenge.
inline constexpr uint64_t challenge_wait_ms = 10'000;

// One entry per spot book event of a message, in order: the element's "checksum", none where it
// carries none.
using BookChecksums = std::vector<std::optional<uint32_t>>;

// A Futures "book" message's place in its product's numbering: the product's market (none for
// any other message) and its "seq". Every "book" message that reads has one, a placeholder
// among them, though it gives no event.
struct FuturesBookSeq {
    const model::Symbol* symbol = nullptr;  // an entry of the products map read with
    uint64_t seq = 0;
};

// The readers of kraken.hpp that also give the spot book events' checksums, into `checksums`,
// and a Futures "book" message's numbering, into `numbering` (both cleared first).
std::expected<std::vector<model::Event>, model::ExchangeError> kraken_decode_message(std::string_view text,
                                                                              const SymbolMap& products,
                                                                              const DerivativesWatch& feeds,
                                                                              BookChecksums& checksums,
                                                                              FuturesBookSeq& numbering);
std::optional<std::vector<model::Event>> kraken_scan_hot_message(std::string_view text, BookChecksums& checksums);

// How many levels a side of a spot book holds: the depth the venue streams when the subscription
// names none, and the levels its checksum covers.
inline constexpr size_t spot_book_depth = 10;

// The digits a level's number gives the checksum: its text at the scale it was received with,
// without the point and the leading zeros ("0.05005" gives "5005"), written into `buffer`.
std::string_view kraken_checksum_digits(const model::Decimal& value, std::array<char, 32>& buffer);
// The CRC32 of the first `spot_book_depth` asks (lowest first) and then bids (highest first),
// each level its price's digits and then its quantity's.
uint32_t kraken_book_checksum(std::span<const model::BookLevel> asks, std::span<const model::BookLevel> bids);

// What a public stream text that gave no events says of the requests the stream sent: nothing
// (a heartbeat, the venue's status), the answer to one channel of a request (spot answers each
// symbol of a request apart), the answer to a whole request (Futures), or a refusal for the
// venue's rate, after which the request is sent again.
StreamAnswer kraken_stream_answer(std::string_view text);

struct KrakenAdapterAccess;  // the tests' way to the parts no operation fills

class KrakenAdapter final : public Exchange {
public:
    using Endpoints = KrakenEndpoints;

    KrakenAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    KrakenAdapter(KrakenAdapter&&) = default;

    // Replaces the connector the stream connections are opened with.
    KrakenAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

    std::expected<model::Ticker, model::ExchangeError> ticker(const model::Symbol& symbol) override;
    std::expected<std::vector<model::Candle>, model::ExchangeError> candles(const model::Symbol& symbol,
                                                                     std::string_view interval,
                                                                     uint32_t limit) override;
    std::expected<model::OrderBookSnapshot, model::ExchangeError> order_book(const model::Symbol& symbol,
                                                                      uint32_t depth) override;
    std::expected<void, model::ExchangeError> subscribe_trades(const model::Symbol& symbol) override;
    std::expected<void, model::ExchangeError> subscribe_order_book(const model::Symbol& symbol) override;
    std::expected<void, model::ExchangeError> subscribe_ticker(const model::Symbol& symbol) override;
    void unsubscribe(const model::Symbol& symbol) override;
    std::vector<model::Event> poll_events() override;

    std::expected<model::Order, model::ExchangeError> place_order(const OrderRequest& request) override;
    std::expected<void, model::ExchangeError> cancel_order(const model::Symbol& symbol, std::string_view order_id) override;
    std::expected<model::Order, model::ExchangeError> query_order(const model::Symbol& symbol,
                                                           std::string_view order_id) override;
    std::expected<std::vector<model::Order>, model::ExchangeError> open_orders(
        const std::optional<model::Symbol>& symbol) override;
    std::expected<std::vector<model::Balance>, model::ExchangeError> balances() override;

    std::string_view name() const override { return "kraken"; }

private:
    friend struct KrakenAdapterAccess;
    friend std::expected<model::BufferedValue, model::ExchangeError> kraken_signed_request(KrakenAdapter& adapter,
                                                                                    std::string_view path,
                                                                                    const FormFields& fields,
                                                                                    const model::KeptValue* keep);
    friend std::expected<model::BufferedValue, model::ExchangeError> kraken_futures_signed_request(KrakenAdapter& adapter,
                                                                                            net::HttpMethod method,
                                                                                            std::string_view path,
                                                                                            const FormFields& fields,
                                                                                            const model::KeptValue* keep);
    friend std::expected<model::BufferedValue, model::ExchangeError> kraken_public_get(const KrakenAdapter& adapter,
                                                                                std::string_view path,
                                                                                std::string_view query,
                                                                                const model::KeptValue* keep);
    friend std::expected<model::BufferedValue, model::ExchangeError> kraken_futures_public_get(const KrakenAdapter& adapter,
                                                                                        std::string_view path,
                                                                                        std::string_view query,
                                                                                        const model::KeptValue* keep);

    // UsdMFutures and CoinMFutures take the Futures paths, Spot and Margin the spot paths (the
    // route check then refuses CoinMFutures and Margin).
    bool futures() const {
        return market_ == model::MarketKind::UsdMFutures || market_ == model::MarketKind::CoinMFutures;
    }
    std::expected<void, model::ExchangeError> route_check() const;

    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view channel);
    // The market the stream's messages name for a market the host subscribed, under which its
    // channels, book checks and repairs are kept: on spot the venue's own spelling (BTC for XBT),
    // on Futures the market its product was first subscribed as.
    model::Symbol venue_market(const model::Symbol& symbol);
    // The venue market's channel `name` ("book"): its group the channel, its part the venue's
    // symbol.
    StreamChannel channel(const model::Symbol& market, std::string_view name) const;
    // Hands a public event on under every market the host subscribed its venue market as.
    void deliver(std::vector<model::Event>& events, model::Event&& event) const;
    // Asks the venue for a fresh book of the market on the open connection: its book
    // unsubscribed, then subscribed again. False when there is no open connection.
    bool resend_book(const model::Symbol& symbol);

    // Whether a decoded book event goes on to the terminal: its market's book is in step and,
    // on spot, the adapter's copy of it has taken the event and matches the venue's checksum.
    // `book` counts the message's spot book events, whose checksums come in order.
    bool take_book_event(model::Event& event, size_t& book);
    // The adapter's copy of a spot book, best levels first, at most `spot_book_depth` a side, each
    // level with the digits it was received with, as the venue's checksum covers them.
    struct SpotBook {
        model::Symbol symbol;
        std::vector<model::BookLevel> bids;
        std::vector<model::BookLevel> asks;
    };
    // Whether the copy, having taken the event, is the venue's book by its checksum (and, for a
    // snapshot, is uncrossed).
    bool spot_book_checks(SpotBook& book, model::Event& event, std::optional<uint32_t> checksum);
    // Whether a Futures "book" message follows the one before it of its product: a repeat is
    // dropped, and a break leaves the product's book out of step.
    bool futures_book_follows(const FuturesBookSeq& numbering);

    std::expected<model::Order, model::ExchangeError> place_spot(const OrderRequest& request);
    std::expected<model::Order, model::ExchangeError> kraken_place_order(const OrderRequest& request);

    // The account stream, step by step: its drain, its re-opening when it has ended, and the
    // opening itself. A Futures opening ends with the connection waiting for the venue's
    // challenge, which a later poll answers (answer_challenge).
    void poll_private(std::vector<model::Event>& events);
    std::expected<void, model::ExchangeError> open_private(bool reopening);
    std::expected<void, model::ExchangeError> open_spot_private();
    std::expected<void, model::ExchangeError> open_futures_private(bool reopening);
    // True while the challenge is still awaited; a failure drops the connection.
    bool answer_challenge(std::vector<model::Event>& events);
    std::expected<bool, model::ExchangeError> read_challenge();

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string base_url_;
    std::string private_url_;
    model::MarketKind market_;
    bool hedge_;
    std::optional<Credentials> credentials_;
    // The secret decoded from its Base64 once; none when there is no secret that decodes, which
    // every signature then reports.
    std::optional<SecretString> signing_key_;
    RequestNonce last_nonce_;  // shared by the spot and the Futures signed requests

    PublicStream public_stream_;     // the public connection and the channels subscribed on it
    VenueSymbols symbol_entries_;    // the subscribed Futures products under their product ids
    // Each venue market subscribed, with the markets the host subscribed it as (in order): a
    // host may write a market otherwise than the venue's messages (XBT/USD for BTC/USD, BTC/USDT
    // for PF_XBTUSD), and several of its spellings may share one venue market.
    struct Spellings {
        model::Symbol venue;
        std::vector<model::Symbol> hosts;
    };
    std::vector<Spellings> spellings_;
    bool respelled_ = false;  // some venue market goes out under another market, or several
    DerivativesWatch derivative_feeds_;  // nothing in the adapter adds to it
    std::vector<SpotBook> spot_books_;  // one per spot book subscribed
    BookChecksums book_checksums_;  // of the message being taken, reused
    // The "seq" of each Futures product's last "book" message since its last snapshot on this
    // connection (none before the first).
    struct BookNumbering {
        model::Symbol symbol;
        std::optional<uint64_t> last_seq;
    };
    std::vector<BookNumbering> book_numbering_;
    uint64_t numbering_generation_ = 0;  // the connection `book_numbering_` counts on
    // Which books are in step with the venue's, and the paced requests for fresh ones.
    StreamBookResync book_resync_;

    std::unique_ptr<net::WsConnection> private_connection_;
    bool private_stream_active_ = false;
    // A Futures opening waiting for its challenge: until when, and whether its success is a
    // re-opening that the poll reports.
    struct PendingChallenge {
        uint64_t deadline_ms;
        bool reopening;
    };
    std::optional<PendingChallenge> challenge_;
};

// Each request reads what `keep` names of the reply (as kraken_error takes it; none: all of it).
// The spot signed POST: "nonce" and the fields as the form body, signed with API-Sign; the
// reply's "result".
std::expected<model::BufferedValue, model::ExchangeError> kraken_signed_request(KrakenAdapter& adapter, std::string_view path,
                                                                         const FormFields& fields,
                                                                         const model::KeptValue* keep = nullptr);
// The Futures signed call: the fields as post data (the query of a GET, else the body), signed
// with Authent; the whole reply document.
std::expected<model::BufferedValue, model::ExchangeError> kraken_futures_signed_request(KrakenAdapter& adapter,
                                                                                 net::HttpMethod method,
                                                                                 std::string_view path,
                                                                                 const FormFields& fields,
                                                                                 const model::KeptValue* keep = nullptr);
// The spot public GET of `path` with `query` (encoded; the "?" always written); the "result".
std::expected<model::BufferedValue, model::ExchangeError> kraken_public_get(const KrakenAdapter& adapter,
                                                                     std::string_view path, std::string_view query,
                                                                     const model::KeptValue* keep = nullptr);
// The Futures public GET (the "?" only before a query); the whole reply document.
std::expected<model::BufferedValue, model::ExchangeError> kraken_futures_public_get(const KrakenAdapter& adapter,
                                                                             std::string_view path,
                                                                             std::string_view query,
                                                                             const model::KeptValue* keep = nullptr);

// The signing key a Base64 secret decodes to (trimmed first), or none; and the signature under
// it, which without a key is `InvalidCredentials` "api secret must be valid base64".
std::optional<SecretString> kraken_signing_key(std::string_view secret);
std::expected<SecretString, model::ExchangeError> kraken_sign_with_key(const std::optional<SecretString>& key,
                                                                std::string_view message);

// The form text of fields: each name, "=" and the value percent-encoded, joined by "&".
void append_form_fields(std::string& out, const FormFields& fields);

// The spot stream's market name: base, "/", quote, as configured.
std::string kraken_ws_symbol(const model::Symbol& symbol);
// The market as the spot stream spells it: the asset code "XBT" is written "BTC" there, on
// either side ("XBT/USD" is "BTC/USD").
model::Symbol kraken_ws_market(const model::Symbol& symbol);

}  // namespace tarvex::exchanges::kraken
