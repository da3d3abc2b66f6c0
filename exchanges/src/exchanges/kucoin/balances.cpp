// Balances: the trading account's rows, one balance each, in the reply's order; on futures the
// account of the settle currency.
#include "exchanges/kucoin/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/decimal_arith.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

using model::Presence;
namespace fields = model::fields;

// One row of the spot reply. Amounts stay as texts here and become decimals only in balances(), so
// an amount that is no number does not fail the reading of the whole reply.
struct RawAccount {
    std::string currency;
    std::string available;
    std::string holds;
};

// Each entry pairs two readers for one member, one for streamed text and one for an already
// buffered value, and both must fill the same member. A row without a currency fails, while a
// missing amount leaves its text empty.
constexpr model::FieldSpec<RawAccount> account_fields[] = {
    {"currency", Presence::Required, fields::text_text<&RawAccount::currency>, fields::text<&RawAccount::currency>},
    {"available", Presence::Defaulted, fields::text_text<&RawAccount::available>, fields::text<&RawAccount::available>},
    {"holds", Presence::Defaulted, fields::text_text<&RawAccount::holds>, fields::text<&RawAccount::holds>},
};
// The second text states the number of members, so it has to change together with account_fields.
constexpr model::RecordSpec<RawAccount> raw_account{"struct RawAccount", "struct RawAccount with 3 elements",
                                                    account_fields};

// The futures account of one settle currency; its amounts come as JSON numbers.
struct RawAccountOverview {
    std::string currency;
    std::string availableBalance;
    std::string orderMargin;
    std::string frozenFunds;
};

// Builds the entry of one amount. The member is a string although the venue sends a number, so the
// amounts go through the same decimal parser as the spot texts. Only the buffered reader is real;
// the streamed slot holds a placeholder.
template <auto M>
constexpr model::FieldSpec<RawAccountOverview> overview_amount(std::string_view key) {
    return {key, Presence::Defaulted, buffered_path_only<RawAccountOverview>, number_text_field<M>};
}

constexpr model::FieldSpec<RawAccountOverview> overview_fields[] = {
    {"currency", Presence::Required, buffered_path_only<RawAccountOverview>,
     fields::text<&RawAccountOverview::currency>},
    overview_amount<&RawAccountOverview::availableBalance>("availableBalance"),
    overview_amount<&RawAccountOverview::orderMargin>("orderMargin"),
    overview_amount<&RawAccountOverview::frozenFunds>("frozenFunds"),
};
constexpr model::RecordSpec<RawAccountOverview> raw_account_overview{
    "struct RawAccountOverview", "struct RawAccountOverview with 4 elements", overview_fields};

// One balance: free what is available, locked what open orders and transfers out hold. The
// margin of open positions is neither.
std::expected<std::vector<model::Balance>, model::ExchangeError> futures_balances(const KucoinAdapter& adapter) {
    // The settle currency goes in the query, so the reply is a single object and is read as one
    // record, where spot reads a list.
    auto data = kucoin_signed_request(adapter, net::HttpMethod::Get, "/api/v1/account-overview",
                                      "currency=" + std::string(futures_settle_currency), "");
    if (!data) return std::unexpected(std::move(data.error()));
    auto row = data_as(read_value_record(std::move(*data), raw_account_overview));
    if (!row) return std::unexpected(std::move(row.error()));
    // Both parts may be absent and then add nothing: an orderMargin of 1.5 with no frozenFunds
    // gives 1.5 locked, and with frozenFunds of 0.25 it gives 1.75. The sum is checked because two
    // readable amounts can still exceed the decimal's range, which is reported as an error and not
    // as a wrong balance.
    const std::optional<model::Decimal> locked =
        model::checked_add(parse_decimal_or_null(row->orderMargin), parse_decimal_or_null(row->frozenFunds));
    if (!locked) return std::unexpected(model::ExchangeError::deserialization("locked amount out of range"));
    return std::vector<model::Balance>{
        model::Balance{std::move(row->currency), parse_decimal_or_null(row->availableBalance), *locked}};
}

}  // namespace

std::expected<std::vector<model::Balance>, model::ExchangeError> KucoinAdapter::balances() {
    // The futures account has another path and reply shape, so it branches off before any request
    // is made.
    if (futures()) return futures_balances(*this);
    // The type filter keeps the venue's other account kinds out; without it one currency could
    // come back in several rows.
    auto data = kucoin_signed_request(*this, net::HttpMethod::Get, "/api/v1/accounts", "type=trade", "");
    if (!data) return std::unexpected(std::move(data.error()));
    // One row that fails to read fails the whole call, so a caller gets no partial list.
    auto rows = data_as(read_value_records(std::move(*data), raw_account));
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<model::Balance> balances;
    balances.reserve(rows->size());
    // Every row, zero amounts included; amounts that do not read count as zero.
    for (RawAccount& row : *rows)
        balances.push_back(model::Balance{std::move(row.currency), parse_decimal_or_null(row.available),
                                          parse_decimal_or_null(row.holds)});
    return balances;
}

}  // namespace tarvex::exchanges::kucoin
