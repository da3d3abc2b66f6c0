/*
 * Looks up a venue text and stream kind by linear scan; both must match, and an empty watch
 * matches nothing.
 */
#include "tarvex/exchanges/derivatives_watch.hpp"

namespace tarvex::exchanges {

bool is_subscribed(const DerivativesWatch& watch, std::string_view venue_text, DerivativeStream kind) {
    for (const auto& [text, wanted] : watch)
        if (wanted == kind && text == venue_text) return true;
    return false;
}

}  // namespace tarvex::exchanges
