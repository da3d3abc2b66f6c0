// Balances: one per account row, in the reply's order, zero balances included.
#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::upbit {

// Turns the venue's account list into balances: one signed GET fetches the rows, and each is then
// converted by itself. A row cannot fail the call: a currency that does not read becomes an empty
// name, and an amount that does not read becomes a default Decimal.
model::Balance upbit_balance_row(const model::BufferedValue& value) {
    const std::string* currency = optional_stream_text(value, "currency");
    return model::Balance{currency != nullptr ? *currency : std::string(),
                          upbit_decimal_field(value, "balance").value_or(model::Decimal{}),
                          upbit_decimal_field(value, "locked").value_or(model::Decimal{})};
}

std::expected<std::vector<model::Balance>, model::ExchangeError> UpbitAdapter::balances() {
    // The reply is read for the members named here, so a field newly used by upbit_balance_row
    // must be added too.
    static constexpr model::KeptMember account_members[] = {{"currency"}, {"balance"}, {"locked"}};
    static constexpr model::KeptValue account_keep{account_members};
    auto reply = upbit_signed_request(*this, net::HttpMethod::Get, "/v1/accounts", {}, &account_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    // An empty list passes and gives no balances.
    if (reply->kind() != model::BufferedValue::Kind::List)
        return std::unexpected(model::ExchangeError::deserialization("missing accounts"));
    std::vector<model::Balance> balances;
    balances.reserve(reply->as_list().size());
    for (const model::BufferedValue& row : reply->as_list()) balances.push_back(upbit_balance_row(row));
    return balances;
}

}  // namespace tarvex::exchanges::upbit
