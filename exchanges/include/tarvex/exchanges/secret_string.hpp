#pragma once
// The one type that holds secrets: API keys and secrets, passphrases, and the texts derived from
// them (signatures, tokens, login messages). Its whole buffer is wiped with OPENSSL_cleanse
// whenever it is released or outgrown, and it offers no way to be written into any text: no
// stream output, no formatter, no conversion to std::string. Code that signs reads `view()`.
#include <cstddef>
#include <string_view>

namespace tarvex::exchanges {

class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string_view text);
    SecretString(const SecretString& other);
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(SecretString&& other) noexcept;
    ~SecretString() { wipe(); }

    // The secret itself, for signing and for the request that must carry it.
    std::string_view view() const { return {buffer_ == nullptr ? "" : buffer_, size_}; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

    // Room for `capacity` bytes; an outgrown buffer is wiped before it is returned.
    void reserve(size_t capacity);
    void append(std::string_view text);
    // Zeroes every byte of the buffer (its whole capacity, not only the text), returns it, and
    // leaves the value empty.
    void wipe() noexcept;

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

namespace detail {
// Test seam: called with every secret buffer after it was wiped and before it is returned, so a
// test can see that nothing of the secret is left. Null (the default) calls nothing.
using SecretReleaseHook = void (*)(const unsigned char* buffer, size_t capacity);
void set_secret_release_hook(SecretReleaseHook hook) noexcept;
}  // namespace detail

}  // namespace tarvex::exchanges
