// Construction: the spot or Futures REST base and streams chosen by market, and the texts in
// which Kraken names assets, pairs and Futures products.
#include "exchanges/kraken/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/text_case.hpp"

namespace tarvex::exchanges::kraken {
namespace {

using model::MarketKind;

// Both futures kinds share the one Futures interface, and the constructor makes each of its
// endpoint choices through this test, so the REST base and the streams cannot disagree about the
// market.
bool futures_market(MarketKind market) { return market == MarketKind::UsdMFutures || market == MarketKind::CoinMFutures; }

// A venue market text split at the first of `suffixes` it ends with and is longer than, the
// base "XBT" read as "BTC"; the whole text as base and an empty quote when none fits.
model::Symbol split_at_quote(std::string_view text, std::initializer_list<std::string_view> suffixes) {
    std::string_view base = text;
    std::string_view quote;
    for (std::string_view suffix : suffixes) {
        // Requiring a longer text keeps the base from coming out empty: "USD" alone stays a base
        // without a quote, while "XBTUSD" splits into "XBT" and "USD".
        if (text.size() > suffix.size() && text.ends_with(suffix)) {
            base = text.substr(0, text.size() - suffix.size());
            quote = suffix;
            break;
        }
    }
    return create_symbol(base == "XBT" ? std::string_view("BTC") : base, quote);
}

}  // namespace

const Venue& kraken_venue() {
    // The lookup runs once, on the first call, and its result is dereferenced at once, so the
    // venue list has to hold an entry under this name.
    static const Venue& listed = *find_venue("kraken");
    return listed;
}

// The endpoints are read from setup_ because the setup parameter has been moved from by then.
// Members are initialised in the order the class declares them, so setup_ has to be declared ahead
// of the URLs and the stream, and credentials_ ahead of signing_key_, which stays empty when there
// are no credentials.
KrakenAdapter::KrakenAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                             std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      base_url_((futures_market(config.market) ? setup_.endpoints.futures_rest : setup_.endpoints.spot_rest).url()),
      private_url_(futures_market(config.market) ? setup_.endpoints.futures_stream.url("/ws/v1")
                                                 : setup_.endpoints.spot_private_stream.url("/v2")),
      market_(config.market),
      hedge_(config.position_mode == PositionMode::Hedge),
      credentials_(std::move(credentials)),
      signing_key_(credentials_ ? kraken_signing_key(credentials_->api_secret.view()) : std::nullopt),
      public_stream_(futures_market(config.market) ? setup_.endpoints.futures_stream.url("/ws/v1")
                                                   : setup_.endpoints.spot_stream.url("/v2"),
                     setup_.clock,
                     {kraken_venue().conduct->stream(config.market),
                      [futures = futures_market(config.market)](StreamOp op, std::span<const StreamChannel> channels,
                                                               uint64_t) -> std::expected<std::string, model::ExchangeError> {
                          // The market choice is captured by value rather than through this, so
                          // the callback does not depend on the adapter's address, which changes
                          // when with_ws_connector moves it.
                          return kraken_stream_request(futures, op, channels);
                      },
                      {}, {}, setup_.connects, {}}),
      book_resync_(setup_.clock) {}

// Consumes the adapter it is called on and returns a move-constructed one, so the caller has to go
// on with the returned object.
KrakenAdapter KrakenAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

std::expected<void, model::ExchangeError> KrakenAdapter::route_check() const {
    return require_market(kraken_venue().display_name, market_, kraken_venue().served);
}

std::string kraken_asset_code(std::string_view asset) { return asset == "BTC" ? "XBT" : std::string(asset); }

std::string kraken_spot_pair(const model::Symbol& symbol) { return kraken_asset_code(symbol.base) + symbol.quote; }

// BTC/USDT becomes "PF_XBTUSD". The USDT quote is lost in the id: kraken_product_symbol reads it
// back as BTC/USD, so a caller that knows the symbol it asked for has to keep it.
std::string kraken_futures_symbol(const model::Symbol& symbol) {
    std::string id = "PF_";
    id.append(kraken_asset_code(symbol.base)).append(symbol.quote == "USDT" ? std::string_view("USD") : symbol.quote);
    return id;
}

model::Symbol kraken_pair_symbol(std::string_view pair) {
    return split_at_quote(pair, {"USDT", "USDC", "EUR", "USD", "XBT", "ETH"});
}

model::Symbol kraken_product_symbol(std::string_view product_id) {
    // At most one prefix is removed, as the loop stops at the first match. The rest is upper-cased
    // before the split because the suffixes are compared by case: "pf_xbtusd" becomes "XBTUSD" and
    // then BTC/USD.
    for (std::string_view prefix : {"PF_", "PI_", "pf_", "pi_"}) {
        if (product_id.starts_with(prefix)) {
            product_id.remove_prefix(prefix.size());
            break;
        }
    }
    return split_at_quote(ascii_uppercase(product_id), {"USDT", "USDC", "USD", "EUR"});
}

std::string kraken_ws_symbol(const model::Symbol& symbol) { return symbol.base + "/" + symbol.quote; }

model::Symbol kraken_ws_market(const model::Symbol& symbol) {
    // Applied to the base and the quote alike, unlike split_at_quote, which respells the base
    // alone.
    const auto spelt = [](const std::string& asset) { return asset == "XBT" ? std::string("BTC") : asset; };
    return model::Symbol{spelt(symbol.base), spelt(symbol.quote)};
}

std::unique_ptr<Exchange> make_kraken_adapter(AdapterSetup<KrakenEndpoints> setup, const AdapterConfig& config,
                                              std::optional<Credentials> credentials) {
    return std::make_unique<KrakenAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::kraken
