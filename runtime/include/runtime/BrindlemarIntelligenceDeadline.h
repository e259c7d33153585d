#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

// Why withBrindlemarIntelligenceDeadline gave up.
class BrindlemarIntelligenceDeadlineError : public std::runtime_error {
public:
    enum class Kind {
        timedOut,        // the deadline passed before the operation produced a value
        invalidDuration, // the duration was not greater than zero; the operation never ran
    };
    explicit BrindlemarIntelligenceDeadlineError(Kind kind)
        : std::runtime_error(kind == Kind::timedOut ? "timedOut" : "invalidDuration"),
          m_kind(kind) {}
    Kind kind() const { return m_kind; }
    bool operator==(const BrindlemarIntelligenceDeadlineError& other) const {
        return m_kind == other.m_kind;
    }

private:
    Kind m_kind;
};

// The caller cancelled a wait (its stop token was triggered).
class BrindlemarCancellationError : public std::runtime_error {
public:
    BrindlemarCancellationError() : std::runtime_error("cancelled") {}
};

namespace BrindlemarDeadlineDetail {

// The state shared by the waiting caller and the operation's thread for one call. Every field
// is guarded by `lock`; the first resolution wins and every later one is ignored, so the caller
// is woken with exactly one outcome.
template <typename Value> struct Race {
    std::mutex lock;
    std::condition_variable resolvedSignal;
    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;
    std::chrono::steady_clock::time_point deadline;
    std::stop_source operationStop; // asks the operation to give up once the race is decided

    void resolveValue(Value result) {
        std::unique_lock guard(lock);
        if (finished) {
            return;
        }
        // A value that only arrives once the time is up is not used: callers rely on the
        // deadline as the latest moment a model result can change what they show.
        if (std::chrono::steady_clock::now() >= deadline) {
            error = std::make_exception_ptr(BrindlemarIntelligenceDeadlineError(
                BrindlemarIntelligenceDeadlineError::Kind::timedOut));
        } else {
            value.emplace(std::move(result));
        }
        finish(guard);
    }

    void resolveError(std::exception_ptr failure) {
        std::unique_lock guard(lock);
        if (finished) {
            return;
        }
        error = std::move(failure);
        finish(guard);
    }

private:
    void finish(std::unique_lock<std::mutex>& guard) {
        finished = true;
        guard.unlock();
        // Outside the lock: stop callbacks the operation registered run right here.
        operationStop.request_stop();
        resolvedSignal.notify_all();
    }
};

} // namespace BrindlemarDeadlineDetail

// Runs `operation` against a wall-clock limit and returns the first of: its value, its error,
// BrindlemarIntelligenceDeadlineError::timedOut when `duration` has passed, or
// BrindlemarCancellationError when `cancellation` is triggered.
//
// - `operation` is called as operation(std::stop_token) on a new thread, and its result type is
//   the result type of this function (void is allowed). The token is triggered as soon as the
//   race is decided either way (timeout, cancellation, or the operation's own result), so a
//   long-running operation should poll it or register a std::stop_callback that aborts its
//   blocking call (the language-model session calls take this token directly).
// - The calling thread blocks until the race is decided and never longer than `duration` (plus
//   scheduling delay): it does not wait for an operation that ignores its token. That thread is
//   detached and finishes on its own, so `operation` must own (capture by value or through
//   shared_ptr) everything it uses: it may outlive this call and the caller's stack frame.
// - A value that arrives at or after the deadline is reported as timedOut.
// - A `duration` that is zero or negative throws invalidDuration without running `operation`.
// - If `cancellation` is already triggered, the operation is started and told to stop at once
//   and the call throws BrindlemarCancellationError.
// The race state is the only lock-guarded state in the runtime; the outcome is delivered
// exactly once, outside that lock.
template <typename Operation, typename Rep, typename Period>
auto withBrindlemarIntelligenceDeadline(std::chrono::duration<Rep, Period> duration,
                                        Operation operation, std::stop_token cancellation = {})
    -> std::invoke_result_t<Operation&, std::stop_token> {
    using Result = std::invoke_result_t<Operation&, std::stop_token>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    using Kind = BrindlemarIntelligenceDeadlineError::Kind;

    if (duration <= duration.zero()) {
        throw BrindlemarIntelligenceDeadlineError(Kind::invalidDuration);
    }
    auto race = std::make_shared<BrindlemarDeadlineDetail::Race<Value>>();
    race->deadline = std::chrono::steady_clock::now() +
                     std::chrono::ceil<std::chrono::steady_clock::duration>(duration);

    std::thread([race, operation = std::move(operation)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                operation(race->operationStop.get_token());
                race->resolveValue(std::monostate{});
            } else {
                race->resolveValue(operation(race->operationStop.get_token()));
            }
        } catch (...) {
            race->resolveError(std::current_exception());
        }
    }).detach();

    {
        // Runs at once when the caller is already cancelled.
        std::stop_callback onCancel(cancellation, [&race] {
            race->resolveError(std::make_exception_ptr(BrindlemarCancellationError()));
        });
        std::unique_lock guard(race->lock);
        const bool decided = race->resolvedSignal.wait_until(guard, race->deadline,
                                                             [&race] { return race->finished; });
        guard.unlock();
        if (!decided) {
            race->resolveError(
                std::make_exception_ptr(BrindlemarIntelligenceDeadlineError(Kind::timedOut)));
        }
    }

    // Decided: only the first resolution was stored, and nobody writes the outcome any more.
    std::scoped_lock guard(race->lock);
    if (race->error) {
        std::rethrow_exception(race->error);
    }
    if constexpr (std::is_void_v<Result>) {
        return;
    } else {
        return std::move(*race->value);
    }
}
