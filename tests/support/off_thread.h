#pragma once

#include <QTest>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// Runs a blocking call on a thread of its own and gives its result, or nothing when it did not
// end within timeoutMs. A call that does not end is left running on its own copies (capture by
// value), so the failing test can still report.
template <typename Call> auto ResultWithin(int timeoutMs, Call call) -> std::optional<decltype(call())>
{
    struct TShared {
        std::mutex lock;
        std::optional<decltype(call())> result;
    };
    auto shared = std::make_shared<TShared>();
    std::thread([shared, call] {
        auto result = call();
        const std::lock_guard<std::mutex> guard(shared->lock);
        shared->result = std::move(result);
    }).detach();
    const bool ended = QTest::qWaitFor(
        [&shared] {
            const std::lock_guard<std::mutex> guard(shared->lock);
            return shared->result.has_value();
        },
        timeoutMs);
    if (!ended)
        return std::nullopt;
    const std::lock_guard<std::mutex> guard(shared->lock);
    return shared->result;
}
