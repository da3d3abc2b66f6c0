// Construction: the instrument type and trade mode chosen by market, the stream URLs by demo
// flag, and the settings kept.
#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::exchanges::okx {
namespace {

using model::MarketKind;

// Both futures kinds map to "SWAP", coin-margined ones included. This is only a choice of text;
// whether the venue serves the market is a question for route_check.
std::string_view inst_type_of(MarketKind market) {
    return market == MarketKind::UsdMFutures || market == MarketKind::CoinMFutures ? "SWAP" : "SPOT";
}

// The margin setting counts only off spot: a spot market is "cash" even when isolated_margin is
// set.
std::string_view td_mode_of(const AdapterConfig& config) {
    if (config.market == MarketKind::Spot) return "cash";
    return config.isolated_margin ? "isolated" : "cross";
}

const Endpoint& stream_endpoint(const OkxEndpoints& e, bool demo) { return demo ? e.demo_stream : e.stream; }

}  // namespace

// The lookup runs once, on the first call, and later calls return the same entry. Its result is
// dereferenced at once, so the venue list must hold "okx".
const Venue& okx_venue() {
    static const Venue& listed = *find_venue("okx");
    return listed;
}

// setup_ is declared first and therefore initialised first. The later initialisers read endpoints,
// clock and connects from setup_, because the parameter has been moved from by then; moving setup_
// down in the class would break them. The testnet flag picks the host of both streams, while the
// REST base is the same either way.
OkxAdapter::OkxAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                       std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      rest_base_(setup_.endpoints.rest.url()),
      private_url_(stream_endpoint(setup_.endpoints, config.testnet).url("/ws/v5/private")),
      credentials_(std::move(credentials)),
      inst_type_(inst_type_of(config.market)),
      td_mode_(td_mode_of(config)),
      public_stream_(stream_endpoint(setup_.endpoints, config.testnet).url("/ws/v5/public"), setup_.clock,
                     {okx_venue().conduct->stream(config.market),
                      [](StreamOp op, std::span<const StreamChannel> channels,
                         uint64_t) -> std::expected<std::string, model::ExchangeError> {
                          // The third argument is left unnamed because the request text is built
                          // from the operation and its channels alone.
                          return okx_stream_request(op, channels);
                      },
                      // A connection that has pushed nothing for 30 seconds is broken at the
                      // venue, so a quiet one is asked for the venue's "pong".
                      [] { return std::string("ping"); }, {}, setup_.connects, {}}),
      book_resync_(setup_.clock),
      position_mode_(config.position_mode),
      demo_(config.testnet),
      market_(config.market) {}

// Callable only on an rvalue: the adapter is moved out with the new connector in place, and the
// object it was called on must not be used afterwards.
OkxAdapter OkxAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

std::expected<void, model::ExchangeError> OkxAdapter::route_check() const {
    return require_market(okx_venue().display_name, market_, okx_venue().served);
}

std::string OkxAdapter::inst_id(const model::Symbol& symbol) const { return okx_inst_id(inst_type_, symbol); }

// The 6 extra characters are the dash and "-SWAP". For BTC and USDT on swaps that reserves 3 + 4 +
// 6 = 13, the exact length of "BTC-USDT-SWAP"; on spot five stay unused.
std::string okx_inst_id(std::string_view inst_type, const model::Symbol& symbol) {
    std::string id;
    id.reserve(symbol.base.size() + symbol.quote.size() + 6);
    id.append(symbol.base).append("-").append(symbol.quote);
    if (inst_type == "SWAP") id.append("-SWAP");
    return id;
}

// "BTC-USDT-SWAP" splits at its first dash into "BTC" and "USDT-SWAP", and the second part is cut
// at its next dash to "USDT". An id with no dash, or with an empty piece such as "BTC-", becomes
// the base as a whole.
model::Symbol okx_symbol_from_inst_id(std::string_view inst_id) {
    const size_t first_dash = inst_id.find('-');
    if (first_dash != std::string_view::npos) {
        const std::string_view base = inst_id.substr(0, first_dash);
        const std::string_view rest = inst_id.substr(first_dash + 1);
        const std::string_view quote = rest.substr(0, rest.find('-'));
        if (!base.empty() && !quote.empty()) return create_symbol(base, quote);
    }
    return create_symbol(inst_id, "");
}

// The map is asked first, so events carry the symbol as it was registered; splitting the id is
// only the fallback for an instrument the map does not hold.
model::Symbol okx_resolve_inst_id(const SymbolMap& symbols, std::string_view inst_id) {
    if (const model::Symbol* known = symbols.find(inst_id)) return *known;
    return okx_symbol_from_inst_id(inst_id);
}

std::unique_ptr<Exchange> make_okx_adapter(AdapterSetup<OkxEndpoints> setup, const AdapterConfig& config,
                                           std::optional<Credentials> credentials) {
    return std::make_unique<OkxAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::okx
