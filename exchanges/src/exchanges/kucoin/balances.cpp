// Balances: the trading account's rows, one balance each, in the reply's order.
#include "exchanges/kucoin/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

using model::Presence;
namespace fields = model::fields;

struct RawAccount {
    std::string currency;
    std::string available;
    std::string holds;
};

constexpr model::FieldSpec<RawAccount> account_fields[] = {
    {"currency", Presence::Required, fields::text_text<&RawAccount::currency>, fields::text<&RawAccount::currency>},
    {"available", Presence::Defaulted, fields::text_text<&RawAccount::available>, fields::text<&RawAccount::available>},
    {"holds", Presence::Defaulted, fields::text_text<&RawAccount::holds>, fields::text<&RawAccount::holds>},
};
constexpr model::RecordSpec<RawAccount> raw_account{"struct RawAccount", "struct RawAccount with 3 elements",
                                                    account_fields};

}  // namespace

std::expected<std::vector<model::Balance>, ExchangeError> KucoinAdapter::balances() {
    auto data = kucoin_signed_request(*this, net::HttpMethod::Get, "/api/v1/accounts", "type=trade", "");
    if (!data) return std::unexpected(std::move(data.error()));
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
