/*
 * Holds text in one owned heap buffer whose bytes are overwritten before the memory is freed.
 * Growing, wiping and assigning hand the old buffer to release, and a move passes the buffer on
 * and leaves the source empty. Copies go through append and get a buffer of their own.
 */
#include "tarvex/exchanges/secret_string.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace tarvex::exchanges {

namespace {

std::atomic<detail::SecretReleaseHook> release_hook{nullptr};

// Every secret buffer leaves through here: zeroed by stores the compiler may not remove, shown
// to the test hook, then freed.
void release(char* buffer, size_t capacity) noexcept {
    if (buffer == nullptr) return;
    // Covers the whole capacity rather than the text's length, so the size need not be known here
    // and wipe may clear it first.
    OPENSSL_cleanse(buffer, capacity);
    if (auto hook = release_hook.load(std::memory_order_relaxed)) {
        hook(reinterpret_cast<const unsigned char*>(buffer), capacity);
    }
    delete[] buffer;
}

}  // namespace

namespace detail {
void set_secret_release_hook(SecretReleaseHook hook) noexcept { release_hook.store(hook, std::memory_order_relaxed); }
}  // namespace detail

SecretString::SecretString(std::string_view text) { append(text); }

SecretString::SecretString(const SecretString& other) { append(other.view()); }

SecretString::SecretString(SecretString&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

// The copy is finished before this object changes, so a failed allocation leaves the old text in
// place.
SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) {
        SecretString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    // Without this test a self-move would wipe the text it is meant to keep.
    if (this != &other) {
        wipe();
        buffer_ = std::exchange(other.buffer_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

// Never shrinks. The new buffer is filled before the old one is released, because its bytes are
// the source of the copy.
void SecretString::reserve(size_t capacity) {
    if (capacity <= capacity_) return;
    char* grown = new char[capacity];
    if (size_ > 0) std::memcpy(grown, buffer_, size_);
    std::memset(grown + size_, 0, capacity - size_);
    release(buffer_, capacity_);
    buffer_ = grown;
    capacity_ = capacity;
}

void SecretString::append(std::string_view text) {
    if (text.empty()) return;
    // Doubling keeps repeated appends from reallocating each time: with capacity 8 and size 6,
    // adding 5 bytes needs 11 and reserves 16.
    if (size_ + text.size() > capacity_) reserve(std::max(size_ + text.size(), capacity_ * 2));
    std::memcpy(buffer_ + size_, text.data(), text.size());
    size_ += text.size();
}

void SecretString::wipe() noexcept {
    size_ = 0;
    release(buffer_, capacity_);
    buffer_ = nullptr;
    capacity_ = 0;
}

}  // namespace tarvex::exchanges
