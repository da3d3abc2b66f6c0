// The trading operations on the API the account takes. A classic account trades on the version 2
// paths and a unified trading account on the v3 paths, and each kind's key is refused by the
// other's: the adapter starts on the classic paths and follows what the venue says.
#include "exchanges/bitget/adapter.hpp"

namespace tarvex::exchanges::bitget {

std::expected<model::Order, model::ExchangeError> BitgetAdapter::place_order(const OrderRequest& request) {
    return on_account_api([&](BitgetApi api) {
        return api == BitgetApi::Classic ? classic_place_order(request) : unified_place_order(request);
    });
}

std::expected<void, model::ExchangeError> BitgetAdapter::cancel_order(const model::Symbol& symbol, std::string_view order_id) {
    return on_account_api([&](BitgetApi api) {
        return api == BitgetApi::Classic ? classic_cancel_order(symbol, order_id) : unified_cancel_order(order_id);
    });
}

std::expected<model::Order, model::ExchangeError> BitgetAdapter::query_order(const model::Symbol& symbol,
                                                                      std::string_view order_id) {
    return on_account_api([&](BitgetApi api) {
        return api == BitgetApi::Classic ? classic_query_order(symbol, order_id) : unified_query_order(symbol, order_id);
    });
}

std::expected<std::vector<model::Order>, model::ExchangeError> BitgetAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    return on_account_api([&](BitgetApi api) {
        return api == BitgetApi::Classic ? classic_open_orders(symbol) : unified_open_orders(symbol);
    });
}

std::expected<std::vector<model::Balance>, model::ExchangeError> BitgetAdapter::balances() {
    return on_account_api(
        [&](BitgetApi api) { return api == BitgetApi::Classic ? classic_balances() : unified_balances(); });
}

}  // namespace tarvex::exchanges::bitget
