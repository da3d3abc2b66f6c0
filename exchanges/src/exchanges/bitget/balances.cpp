// A classic account's balances: the spot assets and the futures accounts, one balance per row,
// zero balances included, in the reply's order.
#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::Presence;

// One futures account row.
struct RawMixAccount {
    // Kept as the reply's text. The coin goes into the balance as it stands, while the two amounts
    // become decimals only in the conversion passed to balance_rows.
    std::string marginCoin;
    std::string available;
    std::string locked;
};

// Only the coin is required, as a balance without one could not be told from the others. A row
// that omits an amount is still read and still yields a balance.
constexpr model::FieldSpec<RawMixAccount> account_fields[] = {
    value_text_field<&RawMixAccount::marginCoin>("marginCoin", Presence::Required),
    value_text_field<&RawMixAccount::available>("available", Presence::Defaulted),
    value_text_field<&RawMixAccount::locked>("locked", Presence::Defaulted),
};
constexpr model::RecordSpec<RawMixAccount> account_record{"struct RawMixAccount", "struct RawMixAccount with 3 elements",
                                                          account_fields};

// Every row of `data` read with `read_row` and made a balance with `to_balance`.
template <class Row, class ReadRow, class ToBalance>
std::expected<std::vector<model::Balance>, model::ExchangeError> balance_rows(model::BufferedValue&& data, ReadRow read_row,
                                                                       ToBalance to_balance) {
    // Reading is all or nothing: if the list fails to read, the caller gets one deserialization
    // error and none of the rows.
    auto rows = model::read_list<Row>(std::move(data), read_row);
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    std::vector<model::Balance> balances;
    balances.reserve(rows->size());
    for (const Row& row : *rows) balances.push_back(to_balance(row));
    return balances;
}

}  // namespace

std::expected<std::vector<model::Balance>, model::ExchangeError> BitgetAdapter::classic_balances() {
    if (futures_form()) {
        auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v2/mix/account/accounts",
                                          "productType=USDT-FUTURES", "");
        if (!data) return std::unexpected(std::move(data.error()));
        // RawMixAccount is named here because Row appears only inside the template and cannot be
        // deduced from the arguments. The first lambda ties the shared record reader to
        // account_record.
        return balance_rows<RawMixAccount>(
            std::move(*data), [](model::BufferedValue&& row) { return read_value_record(std::move(row), account_record); },
            [](const RawMixAccount& account) {
                // "locked" takes the place that "frozen" has in bitget_asset_balance, so both
                // account forms fill a Balance alike.
                return model::Balance{account.marginCoin, parse_decimal_or_null(account.available),
                                      parse_decimal_or_null(account.locked)};
            });
    }
    auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v2/spot/account/assets", "", "");
    if (!data) return std::unexpected(std::move(data.error()));
    // The row reader and the conversion are the ones order_rows.cpp defines, so a change to the
    // asset fields there changes these balances too.
    return balance_rows<RawAsset>(std::move(*data), read_raw_asset, bitget_asset_balance);
}

}  // namespace tarvex::exchanges::bitget
