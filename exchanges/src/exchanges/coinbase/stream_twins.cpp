// The -USDC markets the venue serves as their -USD twins: a subscription of BTC/USDC subscribes
// BTC-USD, whose messages name BTC-USD, and the host may hold BTC/USD beside it. Each product
// held under a -USDC name keeps which of its channels each name holds; each of its events goes
// out once under every name that holds its channel, and a name's book only from a snapshot on,
// so that each name's book is whole. Products held under their own name alone have no entry,
// and their events pass as they came.
#include <algorithm>

#include "exchanges/coinbase/adapter.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

using Name = CoinbaseTwin::Name;

constexpr size_t index_of(CoinbaseChannel channel) { return static_cast<size_t>(channel); }

Name other_than(Name name) { return name == Name::Own ? Name::Usdc : Name::Own; }

// Whether `link` holds the product's `channel`.
bool holds(const CoinbaseLink& link, const model::Symbol& product, CoinbaseChannel channel) {
    return std::ranges::any_of(link.stream.channels(), [&](const StreamChannel& held) {
        return held.market == product && held.group == coinbase_channel_names[index_of(channel)];
    });
}

}  // namespace

CoinbaseTwin* CoinbaseAdapter::twin_of(const model::Symbol& product) {
    const auto found = std::ranges::find(twins_, product, &CoinbaseTwin::product);
    return found == twins_.end() ? nullptr : &*found;
}

bool CoinbaseAdapter::twin_holds(const model::Symbol& symbol, const model::Symbol& product, CoinbaseChannel channel) {
    const Name name = symbol == product ? Name::Own : Name::Usdc;
    CoinbaseTwin* twin = twin_of(product);
    if (twin == nullptr) {
        if (name == Name::Own) return false;  // the product's own name alone
        twin = &twins_.emplace_back(CoinbaseTwin{product, symbol});
        // What the product holds so far, its own name holds, each book on a connection whole
        // since; a book that waits for room is held too, and its snapshot, when it comes, starts
        // both names' books.
        for (size_t at = 0; at < twin->held[Name::Own].size(); ++at) {
            const auto channel = static_cast<CoinbaseChannel>(at);
            const bool streamed =
                std::ranges::any_of(links_, [&](const CoinbaseLink& link) { return holds(link, product, channel); });
            twin->held[Name::Own][at] = streamed || waits_for_room(product, channel);
            if (channel == CoinbaseChannel::Book) twin->whole[Name::Own] = streamed;
        }
    }
    return twin->held[other_than(name)][index_of(channel)];
}

void CoinbaseAdapter::name_channel(const model::Symbol& symbol, const model::Symbol& product, CoinbaseChannel channel,
                                   bool shared) {
    CoinbaseTwin* twin = twin_of(product);
    if (twin == nullptr) return;  // the product's own name alone: its events keep the name they come with
    const Name name = symbol == product ? Name::Own : Name::Usdc;
    bool& held = twin->held[name][index_of(channel)];
    if (held) return;  // subscribed again
    held = true;
    if (channel != CoinbaseChannel::Book) return;
    twin->whole[name] = false;
    // While the other name's book still waits for its snapshot, that snapshot starts both; once
    // it is whole, the venue is asked for the book again, as for a repair.
    if (!shared || !twin->whole[other_than(name)]) return;
    for (CoinbaseLink& link : links_)
        if (holds(link, product, CoinbaseChannel::Book)) link.books.fault(product);
}

void CoinbaseAdapter::forget_idle_twin(const model::Symbol& product) {
    std::erase_if(twins_, [&](const CoinbaseTwin& twin) {
        return twin.product == product && std::ranges::none_of(twin.held[Name::Usdc], std::identity{});
    });
}

std::array<bool, 3> CoinbaseAdapter::unname(const model::Symbol& symbol, const model::Symbol& product) {
    const Name name = symbol == product ? Name::Own : Name::Usdc;
    CoinbaseTwin* twin = twin_of(product);
    // Without an entry, the product's own name held every channel of it, and a -USDC name none.
    if (twin == nullptr) return name == Name::Own ? std::array{true, true, true} : std::array{false, false, false};
    std::array<bool, 3> ended{};
    for (size_t at = 0; at < ended.size(); ++at) {
        if (!twin->held[name][at]) continue;
        twin->held[name][at] = false;
        ended[at] = !twin->held[other_than(name)][at];
    }
    twin->whole[name] = false;
    forget_idle_twin(product);
    return ended;
}

void CoinbaseAdapter::deliver(model::Event&& event, std::vector<model::Event>& events) {
    const model::Symbol* product = event.symbol_ref();
    CoinbaseTwin* twin = product != nullptr ? twin_of(*product) : nullptr;
    if (twin == nullptr) {
        events.push_back(std::move(event));
        return;
    }
    CoinbaseChannel channel = CoinbaseChannel::Trades;
    switch (event.kind()) {
        case model::EventKind::Trade: break;
        case model::EventKind::Ticker: channel = CoinbaseChannel::Ticker; break;
        case model::EventKind::BookSnapshot:
        case model::EventKind::BookDelta: channel = CoinbaseChannel::Book; break;
        default: events.push_back(std::move(event)); return;
    }
    const bool snapshot = event.kind() == model::EventKind::BookSnapshot;
    std::array<bool, 2> takes{};
    for (const Name name : {Name::Own, Name::Usdc}) {
        if (!twin->held[name][index_of(channel)]) continue;
        if (channel == CoinbaseChannel::Book && snapshot) twin->whole[name] = true;
        takes[name] = channel != CoinbaseChannel::Book || twin->whole[name];
    }
    if (!takes[Name::Usdc]) {
        if (takes[Name::Own]) events.push_back(std::move(event));
        return;
    }
    if (takes[Name::Own]) events.push_back(event);  // a copy under the product's own name
    *event.symbol_ref() = twin->usdc;
    events.push_back(std::move(event));
}

}  // namespace tarvex::exchanges::coinbase
