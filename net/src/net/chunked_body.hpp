#pragma once
// The chunked framing of an HTTP/1.1 body, undone as the bytes arrive. The transport takes the
// body from libcurl as it came off the wire (libcurl's own transfer decoding would also inflate
// gzip and other codings, which a reply body never is here), so the framing is removed here; the
// end of the body and the validity of the framing are still libcurl's to judge.
#include <cstdint>
#include <string_view>

namespace tarvex::net::detail {

class ChunkedBody {
public:
    // Hands every piece of chunk data in `bytes` to `take` (which returns false to stop), in
    // order; false when `take` stopped or the framing cannot be read. Chunk extensions and
    // trailer fields are skipped.
    template <class Take>
    bool feed(std::string_view bytes, Take&& take) {
        size_t i = 0;
        while (i < bytes.size()) {
            const char c = bytes[i];
            switch (state_) {
                case State::Size: {
                    const int digit = hex_value(c);
                    if (digit >= 0) {
                        if (size_digits_++ == 15) return false;  // more than a 60-bit size
                        remaining_ = remaining_ * 16 + static_cast<uint64_t>(digit);
                        ++i;
                        break;
                    }
                    if (size_digits_ == 0) return false;
                    state_ = State::SizeLine;
                    break;
                }
                case State::SizeLine:  // extensions, then the line's end
                    ++i;
                    if (c != '\n') break;
                    size_digits_ = 0;
                    state_ = remaining_ == 0 ? State::Trailer : State::Data;
                    break;
                case State::Data: {
                    const size_t n = static_cast<size_t>(
                        remaining_ < bytes.size() - i ? remaining_ : bytes.size() - i);
                    if (!take(bytes.substr(i, n))) return false;
                    i += n;
                    remaining_ -= n;
                    if (remaining_ == 0) state_ = State::DataEnd;
                    break;
                }
                case State::DataEnd:  // the CRLF after a chunk's data
                    ++i;
                    if (c == '\r') break;
                    if (c != '\n') return false;
                    state_ = State::Size;
                    break;
                case State::Trailer:  // after the last chunk nothing more is body
                    return true;
            }
        }
        return true;
    }

private:
    enum class State { Size, SizeLine, Data, DataEnd, Trailer };

    static int hex_value(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    State state_ = State::Size;
    uint64_t remaining_ = 0;
    int size_digits_ = 0;
};

}  // namespace tarvex::net::detail
