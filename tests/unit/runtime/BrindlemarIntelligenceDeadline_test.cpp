#include "runtime/BrindlemarIntelligenceDeadline.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using DeadlineKind = BrindlemarIntelligenceDeadlineError::Kind;

// What an operation saw, shared with the test because the operation's thread may outlive the
// call under test.
struct Probe {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool stopRequested = false;
    bool returned = false;

    void mark(bool Probe::*flag) {
        {
            std::scoped_lock guard(lock);
            this->*flag = true;
        }
        changed.notify_all();
    }
    // Waits (bounded) for a flag set by the operation's thread.
    bool waitFor(bool Probe::*flag) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 10s, [&] { return this->*flag; });
    }
};

// An operation that blocks until it is told to stop, like a model call honouring its token.
auto blockUntilStopped(std::shared_ptr<Probe> probe) {
    return [probe](std::stop_token stop) -> int {
        probe->mark(&Probe::started);
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock guard(m);
        cv.wait_for(guard, stop, 10s, [] { return false; });
        if (stop.stop_requested()) {
            probe->mark(&Probe::stopRequested);
        }
        probe->mark(&Probe::returned);
        return 7;
    };
}

DeadlineKind deadlineErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const BrindlemarIntelligenceDeadlineError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no deadline error";
    return DeadlineKind::invalidDuration;
}

TEST(BrindlemarIntelligenceDeadline, NonPositiveDurationFailsWithoutRunningTheOperation) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    for (auto duration : {0ms, -5ms}) {
        EXPECT_EQ(deadlineErrorOf([&] {
                      withBrindlemarIntelligenceDeadline(duration, [ran](std::stop_token) {
                          ran->store(true);
                          return 1;
                      });
                  }),
                  DeadlineKind::invalidDuration);
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ran->load());
}

TEST(BrindlemarIntelligenceDeadline, ValueBeforeDeadlineWinsAndStopsTheTimer) {
    auto operationToken = std::make_shared<std::stop_token>();
    const auto start = std::chrono::steady_clock::now();
    const int value =
        withBrindlemarIntelligenceDeadline(30s, [operationToken](std::stop_token stop) {
            *operationToken = stop;
            return 42;
        });
    EXPECT_EQ(value, 42);
    // The call did not sit out the deadline, and the race told the operation it is over.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(operationToken->stop_requested());
}

TEST(BrindlemarIntelligenceDeadline, RunningOperationIsStoppedAtTheDeadline) {
    auto probe = std::make_shared<Probe>();
    EXPECT_EQ(deadlineErrorOf(
                  [&] { withBrindlemarIntelligenceDeadline(50ms, blockUntilStopped(probe)); }),
              DeadlineKind::timedOut);
    EXPECT_TRUE(probe->waitFor(&Probe::stopRequested));
    EXPECT_TRUE(probe->waitFor(&Probe::returned)); // its late value was dropped, not delivered
}

TEST(BrindlemarIntelligenceDeadline, ValueAtOrAfterTheDeadlineCountsAsTimedOut) {
    // The race itself: a value resolved once the deadline has passed is not delivered, even
    // when it is the first resolution (the waiting caller was slow to wake).
    for (auto offset : {0ms, -1ms}) {
        BrindlemarDeadlineDetail::Race<int> race;
        race.deadline = std::chrono::steady_clock::now() + offset;
        race.resolveValue(5);
        race.resolveValue(6); // later resolutions are ignored
        EXPECT_TRUE(race.finished);
        EXPECT_FALSE(race.value.has_value());
        EXPECT_TRUE(race.operationStop.stop_requested());
        EXPECT_THROW(std::rethrow_exception(race.error), BrindlemarIntelligenceDeadlineError);
    }
    BrindlemarDeadlineDetail::Race<int> early;
    early.deadline = std::chrono::steady_clock::now() + 1h;
    early.resolveValue(5);
    early.resolveError(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_EQ(early.value, 5);
    EXPECT_FALSE(early.error);

    // Through the function: an operation that ignores its token and returns only after the
    // deadline never hands its value to the caller, whichever side reaches the race first.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(deadlineErrorOf([&] {
                      withBrindlemarIntelligenceDeadline(20ms, [](std::stop_token) {
                          const auto until = std::chrono::steady_clock::now() + 20ms;
                          while (std::chrono::steady_clock::now() < until) {
                          }
                          return 1;
                      });
                  }),
                  DeadlineKind::timedOut);
    }
}

TEST(BrindlemarIntelligenceDeadline, OperationErrorIsPassedThrough) {
    EXPECT_THROW(withBrindlemarIntelligenceDeadline(
                     5s, [](std::stop_token) -> int { throw std::domain_error("model refused"); }),
                 std::domain_error);
}

TEST(BrindlemarIntelligenceDeadline, VoidOperation) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    withBrindlemarIntelligenceDeadline(5s, [ran](std::stop_token) { ran->store(true); });
    EXPECT_TRUE(ran->load());
}

TEST(BrindlemarIntelligenceDeadline, CallerCancellationStopsTheOperation) {
    auto probe = std::make_shared<Probe>();
    std::stop_source caller;
    std::thread canceller([&] {
        probe->waitFor(&Probe::started);
        caller.request_stop();
    });
    EXPECT_THROW(
        withBrindlemarIntelligenceDeadline(30s, blockUntilStopped(probe), caller.get_token()),
        BrindlemarCancellationError);
    canceller.join();
    EXPECT_TRUE(probe->waitFor(&Probe::stopRequested));
}

TEST(BrindlemarIntelligenceDeadline, AlreadyCancelledCallerGetsCancellation) {
    auto probe = std::make_shared<Probe>();
    std::stop_source caller;
    caller.request_stop();
    EXPECT_THROW(
        withBrindlemarIntelligenceDeadline(30s, blockUntilStopped(probe), caller.get_token()),
        BrindlemarCancellationError);
    EXPECT_TRUE(probe->waitFor(&Probe::returned));
    // Either it never got to wait, or it was told to stop: it did not run to its own limit.
    std::scoped_lock guard(probe->lock);
    EXPECT_TRUE(probe->stopRequested);
}

} // namespace
