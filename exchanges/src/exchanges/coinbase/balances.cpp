// Balances: one per account of the reply, in reply order, its available and held values.
#include "exchanges/coinbase/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

// The string "value" of the object under `key`; "0" when any part of that is missing.
std::expected<model::Decimal, model::ExchangeError> balance_amount(const BufferedValue& account, std::string_view key) {
    const BufferedValue* amount = document_member(account, key);
    const std::string* value = amount != nullptr ? optional_stream_text(*amount, "value") : nullptr;
    return parse_decimal(value != nullptr ? std::string_view(*value) : std::string_view("0"));
}

}  // namespace

std::expected<std::vector<model::Balance>, model::ExchangeError> CoinbaseAdapter::balances() {
    static constexpr model::KeptMember amount_members[] = {{"value"}};
    static constexpr model::KeptValue amount{amount_members};
    static constexpr model::KeptMember account_members[] = {
        {"available_balance", &amount}, {"hold", &amount}, {"currency"}};
    static constexpr model::KeptValue account{account_members};
    static constexpr model::KeptMember accounts_members[] = {{"accounts", &account}};
    static constexpr model::KeptValue accounts_keep{accounts_members};
    auto reply = coinbase_get(*this, "/api/v3/brokerage/accounts", "", &accounts_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    const BufferedValue* accounts = document_member(*reply, "accounts");
    if (accounts == nullptr || accounts->kind() != Kind::List)
        return std::unexpected(model::ExchangeError::deserialization("missing accounts"));
    std::vector<model::Balance> balances;
    balances.reserve(accounts->as_list().size());
    for (const BufferedValue& account : accounts->as_list()) {
        auto free = balance_amount(account, "available_balance");
        if (!free) return std::unexpected(std::move(free.error()));
        auto locked = balance_amount(account, "hold");
        if (!locked) return std::unexpected(std::move(locked.error()));
        const std::string* currency = optional_stream_text(account, "currency");
        balances.push_back(model::Balance{currency != nullptr ? *currency : std::string(), *free, *locked});
    }
    return balances;
}

}  // namespace tarvex::exchanges::coinbase
