// The derivatives watch list: a market yields a kind of derivatives event only when listed with
// that kind, by byte-equal text.
#include <gtest/gtest.h>

#include "tarvex/exchanges/derivatives_watch.hpp"

namespace tarvex::exchanges {
namespace derivatives_watch_test {

TEST(DerivativesWatch, MatchesTheTextAndTheKindTogether) {
    const DerivativesWatch watch = {{"XBTUSDTM", DerivativeStream::MarkIndex}, {"ETHUSDTM", DerivativeStream::Funding}};
    EXPECT_TRUE(is_subscribed(watch, "XBTUSDTM", DerivativeStream::MarkIndex));
    EXPECT_TRUE(is_subscribed(watch, "ETHUSDTM", DerivativeStream::Funding));
    EXPECT_FALSE(is_subscribed(watch, "XBTUSDTM", DerivativeStream::Funding));
    EXPECT_FALSE(is_subscribed(watch, "xbtusdtm", DerivativeStream::MarkIndex));
    EXPECT_FALSE(is_subscribed(watch, "XBTUSDT", DerivativeStream::MarkIndex));
    EXPECT_FALSE(is_subscribed({}, "XBTUSDTM", DerivativeStream::Liquidation));
}

}  // namespace derivatives_watch_test
}  // namespace tarvex::exchanges
