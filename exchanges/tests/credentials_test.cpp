// Credentials and the secret string: every buffer is zero when it is returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tarvex/exchanges/credentials.hpp"

namespace tarvex::exchanges {
namespace credentials_test {

// One record for each hook call. It keeps the outcome of the check instead of the pointer, since
// the buffer is gone by the time a test looks.
struct Released {
    size_t capacity;
    bool all_zero;
};
// Global because the hook is a plain function with no context argument to reach a fixture through;
// SetUp empties it so that counts belong to one test.
std::vector<Released> released;

void observe_release(const unsigned char* buffer, size_t capacity) {
    // The scan runs to the capacity, not the text length, so a stale byte past the end of the text
    // also fails the check.
    released.push_back({capacity, std::all_of(buffer, buffer + capacity, [](unsigned char b) { return b == 0; })});
}

class CredentialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        released.clear();
        detail::set_secret_release_hook(observe_release);
    }
    // Without this, secrets released by other tests would still be recorded here.
    void TearDown() override { detail::set_secret_release_hook(nullptr); }
};

// Reserving before the append fixes the capacity: ten characters in 16 bytes leave six that must
// be zero on release too.
SecretString in_buffer(std::string_view text, size_t capacity) {
    SecretString secret;
    secret.reserve(capacity);
    secret.append(text);
    return secret;
}

TEST_F(CredentialsTest, ReleasingCredentialsZeroesEveryBufferOverItsWholeCapacity) {
    {
        Credentials credentials(in_buffer("0123456789", 16), SecretString("a much longer signing secret text"),
                                SecretString("pass"), SecretString("extra"));
        EXPECT_EQ(credentials.api_key.view(), "0123456789");
        EXPECT_EQ(credentials.api_key.capacity(), 16u);
        // Moving the temporaries into the credentials must release nothing, or the count after the
        // block would be wrong.
        ASSERT_TRUE(released.empty());
    }
    // ASSERT, not EXPECT, because released[0] is read next.
    ASSERT_EQ(released.size(), 4u);  // key, secret, passphrase, extra
    EXPECT_EQ(released[0].capacity, 16u);
    for (const Released& r : released) EXPECT_TRUE(r.all_zero);
}

TEST_F(CredentialsTest, CopiesMovesAndGrowthNeverLeaveASecretBehind) {
    {
        Credentials original(SecretString("key"), SecretString("secret"), std::nullopt, std::nullopt);
        Credentials copy = original;
        Credentials moved = std::move(original);
        EXPECT_EQ(copy.api_secret.view(), "secret");
        EXPECT_EQ(moved.api_key.view(), "key");
        // Reading the moved-from value is deliberate: it must be empty, which is why it adds
        // nothing to the count below.
        EXPECT_TRUE(original.api_key.empty());

        SecretString signature;
        signature.append("part one, ");
        signature.append("part two that outgrows the first buffer");  // the first buffer is wiped
        EXPECT_EQ(signature.view(), "part one, part two that outgrows the first buffer");
    }
    // copy (2), moved (2), both signature buffers; the moved-from value owns nothing.
    EXPECT_EQ(released.size(), 6u);
    for (const Released& r : released) EXPECT_TRUE(r.all_zero);
}

TEST_F(CredentialsTest, AdaptersWithoutCredentialsOrPassphraseAreRefused) {
    const std::optional<Credentials> none;
    const auto missing = require_credentials(none);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().to_string(), "invalid credentials: signed endpoint requires credentials");

    const std::optional<Credentials> held(std::in_place, SecretString("k"), SecretString("s"));
    const auto present = require_credentials(held);
    ASSERT_TRUE(present.has_value());
    // The first star opens the result, the second follows what it holds to the credentials.
    const auto passphrase = require_passphrase(**present, "OKX requires a passphrase");
    ASSERT_FALSE(passphrase.has_value());
    EXPECT_EQ(passphrase.error().to_string(), "invalid credentials: OKX requires a passphrase");
}

}  // namespace credentials_test
}  // namespace tarvex::exchanges
