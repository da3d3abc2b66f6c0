// Balances: the first account row of the balance reply, one balance per currency, and the
// readers of account and currency rows, which the private "account" channel shares.
#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::okx {
namespace {

using model::Presence;
namespace fields = model::fields;

// A currency row has to name its currency, while either amount may be absent. A row without
// amounts is still read and still gets a balance in okx_account_balances.
constexpr model::FieldSpec<CoinDetail> coin_fields[] = {
    value_text_field<&CoinDetail::ccy>("ccy", Presence::Required),
    value_text_field<&CoinDetail::availBal>("availBal", Presence::Defaulted),
    value_text_field<&CoinDetail::frozenBal>("frozenBal", Presence::Defaulted),
};
constexpr model::RecordSpec<CoinDetail> coin_record{"struct CoinDetail", "struct CoinDetail with 3 elements",
                                                    coin_fields};

// Reads the nested list straight into the account being filled. A currency row that does not read
// fails the account that holds it, so no partly read account comes out.
model::JsonResult<void> coin_details(model::BufferedValue&& value, RawBalance& account) {
    return model::assign(account.details, read_value_records(std::move(value), coin_record));
}

// "details" is required, so an account row without it is a reading error and is not taken for an
// account without funds.
constexpr model::FieldSpec<RawBalance> account_fields[] = {
    {"details", Presence::Required, buffered_path_only<RawBalance>, coin_details},
};
constexpr model::RecordSpec<RawBalance> account_record{"struct RawBalance", "struct RawBalance with 1 element",
                                                       account_fields};

}  // namespace

// Leaves the reader's own error in place, so the caller chooses how to report it;
// okx_parse_balances wraps the same kind of error as a deserialization error.
model::JsonResult<RawBalance> okx_read_balance(model::BufferedValue&& row) {
    return read_value_record(std::move(row), account_record);
}

std::expected<std::vector<RawBalance>, model::ExchangeError> okx_parse_balances(model::BufferedValue data) {
    auto accounts = read_value_records(std::move(data), account_record);
    if (!accounts) return std::unexpected(model::ExchangeError::deserialization(accounts.error().display()));
    return std::move(*accounts);
}

// Keeps a currency whose amounts are zero. An "availBal" of "1.5" beside a "frozenBal" that is no
// number gives 1.5 and zero, and the currency stays in the list.
std::vector<model::Balance> okx_account_balances(const RawBalance& account) {
    std::vector<model::Balance> balances;
    balances.reserve(account.details.size());
    for (const CoinDetail& coin : account.details)
        balances.push_back(model::Balance{coin.ccy, parse_decimal_or_null(coin.availBal), parse_decimal_or_null(coin.frozenBal)});
    return balances;
}

std::expected<std::vector<model::Balance>, model::ExchangeError> OkxAdapter::balances() {
    auto data = okx_signed_request(*this, net::HttpMethod::Get, "/api/v5/account/balance", "", "");
    if (!data) return std::unexpected(std::move(data.error()));
    auto accounts = okx_parse_balances(std::move(*data));
    if (!accounts) return std::unexpected(std::move(accounts.error()));
    // Further accounts were read, so a malformed one fails the call, and are then dropped.
    if (accounts->empty()) return std::unexpected(model::ExchangeError::not_found("no balance account"));
    // Only the first account is converted. The emptiness test above has to come first, since
    // front() on an empty vector is undefined.
    return okx_account_balances(accounts->front());
}

}  // namespace tarvex::exchanges::okx
