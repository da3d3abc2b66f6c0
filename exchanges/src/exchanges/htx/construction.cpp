// Construction: the spot or linear-swap host chosen by market, the stream URLs on it, the
// client-id counter started at the clock, and the texts every path names a market with.
#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/text_case.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::MarketKind;

// Both futures kinds share one route; any other kind falls to the spot side wherever this is
// asked. Whether the venue offers the kind at all is a separate question, answered by route_check.
bool linear_market(MarketKind market) { return market == MarketKind::UsdMFutures || market == MarketKind::CoinMFutures; }

// The result refers into the endpoints passed in, so they must outlive it; the constructor passes
// its own setup_ member.
const Endpoint& rest_endpoint(const HtxEndpoints& e, MarketKind market) {
    return linear_market(market) ? e.linear_rest : e.spot_rest;
}
const Endpoint& stream_endpoint(const HtxEndpoints& e, MarketKind market) {
    return linear_market(market) ? e.linear_stream : e.spot_stream;
}

// The counter of generated client ids starts at the construction time; a clock reading past the
// signed 64-bit range starts it at 0.
uint64_t client_id_start(uint64_t clock_ms) { return clock_ms <= uint64_t{INT64_MAX} ? clock_ms : 0; }

// Every request names one topic: the venue reads no joined ones.
std::expected<std::string, model::ExchangeError> write_request(StreamOp op, std::span<const StreamChannel> channels, uint64_t) {
    // front() needs at least one channel, and channels after the first would not be written.
    return htx_stream_request(op, channels.front());
}

}  // namespace

const Venue& htx_venue() {
    // Looked up on the first call and kept for the life of the program. The dereference relies on
    // the venue list holding an "htx" entry.
    static const Venue& listed = *find_venue("htx");
    return listed;
}

// The parameter is moved into setup_, so everything after it reads setup_ and not the emptied
// parameter. Members are initialised in declaration order, which means setup_ must stay declared
// ahead of those that read it. The REST base and the signing host come from the same endpoint and
// must keep doing so.
HtxAdapter::HtxAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                       std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      rest_base_(rest_endpoint(setup_.endpoints, config.market).url()),
      sign_host_(rest_endpoint(setup_.endpoints, config.market).host),
      private_url_(stream_endpoint(setup_.endpoints, config.market)
                       .url(linear_market(config.market) ? "/linear-swap-notification" : "/ws/v2")),
      market_(config.market),
      credentials_(std::move(credentials)),
      client_ids_(client_id_start(setup_.clock())),
      position_mode_(config.position_mode),
      public_stream_(stream_endpoint(setup_.endpoints, config.market)
                         .url(linear_market(config.market) ? "/linear-swap-ws" : "/ws"),
                     setup_.clock, {htx_venue().conduct->stream(config.market), write_request, {}, {}, setup_.connects, {}}),
      private_queue_(htx_venue().conduct->stream(config.market), write_request),
      derivatives_queue_(htx_venue().conduct->stream(config.market), write_request) {}

// Callable on an rvalue only, since it gives the adapter itself away. The streams and queues built
// by the constructor are kept as they were.
HtxAdapter HtxAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

bool HtxAdapter::linear() const { return linear_market(market_); }

// linear() merely picks one of two routes, so the venue's served list is asked here.
std::expected<void, model::ExchangeError> HtxAdapter::route_check() const {
    return require_market(htx_venue().display_name, market_, htx_venue().served);
}

// The one extra character reserved is the dash: base "btc" and quote "usdt" give "BTC-USDT".
std::string htx_contract_code(const model::Symbol& symbol) {
    std::string code;
    code.reserve(symbol.base.size() + symbol.quote.size() + 1);
    code.append(symbol.base).append("-").append(symbol.quote);
    return unicode_uppercase(code);
}

// No separator is written, "BTC" and "USDT" giving "btcusdt", which is why htx_split_spot_symbol
// has to find the quote by its ending.
std::string htx_spot_symbol_text(const model::Symbol& symbol) { return unicode_lowercase(symbol.base + symbol.quote); }

std::string htx_symbol_text(MarketKind market, const model::Symbol& symbol) {
    return linear_market(market) ? htx_contract_code(symbol) : htx_spot_symbol_text(symbol);
}

std::unique_ptr<Exchange> make_htx_adapter(AdapterSetup<HtxEndpoints> setup, const AdapterConfig& config,
                                           std::optional<Credentials> credentials) {
    return std::make_unique<HtxAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::htx
