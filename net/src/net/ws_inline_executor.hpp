#pragma once
// The executor of the worker's read completions. A read of a message that is already buffered
// completes at once, and the io_context would queue that completion behind a pass through its
// reactor: one epoll_wait system call per message, which caps a busy stream at a few hundred
// thousand messages a second. This executor runs such a completion on the spot instead, up to a
// small nesting depth (so the stack stays shallow); past that depth, and for everything else it
// is asked to run, it hands the work to the io_context as usual. It is used on the worker's own
// thread only, where the depth counter lives.
#include <boost/asio/execution.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>

#include <utility>

namespace tarvex::net::detail {

template <class Inner>
class InlineExecutor {
public:
    static constexpr int max_depth = 64;

    InlineExecutor(Inner inner, int* depth) noexcept : inner_(std::move(inner)), depth_(depth) {}

    template <class F>
    void execute(F&& f) const {
        if (*depth_ < max_depth) {
            struct Nested {
                int* depth;
                explicit Nested(int* d) : depth(d) { ++*depth; }
                ~Nested() { --*depth; }
            } nested(depth_);
            std::forward<F>(f)();
            return;
        }
        boost::asio::execution::execute(boost::asio::require(inner_, boost::asio::execution::blocking.never),
                                        std::forward<F>(f));
    }

    // Asked never to block, it still may run the work at once: that is the point of it. Every
    // other property is the io_context's.
    InlineExecutor require(boost::asio::execution::blocking_t::never_t) const noexcept { return *this; }
    InlineExecutor require(boost::asio::execution::blocking_t::possibly_t) const noexcept { return *this; }
    template <class Property>
        requires boost::asio::can_require<const Inner&, Property>::value
    auto require(const Property& p) const {
        return InlineExecutor<std::decay_t<decltype(boost::asio::require(inner_, p))>>(boost::asio::require(inner_, p),
                                                                                      depth_);
    }
    template <class Property>
        requires boost::asio::can_query<const Inner&, Property>::value
    auto query(const Property& p) const noexcept {
        return boost::asio::query(inner_, p);
    }

    friend bool operator==(const InlineExecutor& a, const InlineExecutor& b) noexcept {
        return a.inner_ == b.inner_ && a.depth_ == b.depth_;
    }
    friend bool operator!=(const InlineExecutor& a, const InlineExecutor& b) noexcept { return !(a == b); }

private:
    template <class>
    friend class InlineExecutor;

    Inner inner_;
    int* depth_;
};

}  // namespace tarvex::net::detail
