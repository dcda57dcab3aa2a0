/*
 * Checks how cascading builds the chain of function names on an error as it travels outwards. Each
 * cascading call that a RuntimeException passes through adds its name and lets the same error go
 * on, so the innermost name comes first. BugReporterModule::stackTrace reads the chain and
 * setStackTrace replaces it. Other exception types pass through unchanged.
 */
#include "foundation/BugReporterModule.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace wg;

namespace {
// The error leaves cascading again, so "throw 0" is not reached; it keeps the [[noreturn]] promise
// visible to the compiler.
[[noreturn]] void innerA() { cascading(QStringLiteral("Inner.A"), []() -> int { throw NilObjectException(QStringLiteral("nil"), 7); }); throw 0; }
void middleB() { cascading(QStringLiteral("Middle.B"), [] { innerA(); }); }
void outerC() { cascading(QStringLiteral("Outer.C"), [] { middleB(); }); }
// Throws outside any cascading call, so by itself it adds no name to a chain.
void noHandler() { throw OutOfBoundsException(QStringLiteral("no handler")); }
} // namespace

TEST(ErrorChain, InnermostFirstJoinedByCarriageReturn)
{
    try {
        outerC();
        FAIL() << "no exception";
    } catch (RuntimeException& e) {
        EXPECT_EQ(BugReporterModule::stackTrace(e), QStringLiteral("Inner.A\rMiddle.B\rOuter.C"));
        EXPECT_EQ(BugReporterModule::Type(e), QStringLiteral("NilObjectException"));
        EXPECT_EQ(e.ErrorNumber, 7);
        EXPECT_EQ(e.Message, QStringLiteral("nil"));
    }
}

TEST(ErrorChain, SingleHandlerGivesNameAlone)
{
    try {
        cascading(QStringLiteral("Only.One"), [] { noHandler(); });
    } catch (RuntimeException& e) {
        EXPECT_EQ(BugReporterModule::stackTrace(e), QStringLiteral("Only.One"));
    }
}

TEST(ErrorChain, SameObjectReachesTheCaller)
{
    const RuntimeException* thrownAt = nullptr;
    quint64 identity = 0;
    try {
        cascading(QStringLiteral("Keep.Same"), [&] {
            try {
                throw TypeMismatchException(QStringLiteral("x"));
            } catch (RuntimeException& inner) {
                thrownAt = &inner;
                identity = inner.identity();
                // A bare throw passes on the same object, so its address and identity can be
                // compared in the outer handler.
                throw;
            }
        });
    } catch (RuntimeException& e) {
        EXPECT_EQ(&e, thrownAt);
        EXPECT_EQ(e.identity(), identity);
        EXPECT_EQ(e.className(), QStringLiteral("TypeMismatchException"));
    }
}

TEST(ErrorChain, NonRuntimeErrorsPassUntouched)
{
    EXPECT_THROW(cascading(QStringLiteral("Any.Thing"), [] { throw std::logic_error("plain"); }), std::logic_error);
}

TEST(ErrorChain, ErrorWithoutHandlerHasEmptyChainAndNoEntry)
{
    try {
        noHandler();
    } catch (RuntimeException& e) {
        // Asked twice, because the first question must not leave an entry behind that changes the
        // second answer.
        EXPECT_TRUE(BugReporterModule::stackTrace(e).isEmpty());
        EXPECT_TRUE(BugReporterModule::stackTrace(e).isEmpty());
    }
}

TEST(ErrorChain, KeptErrorRaisedAgainKeepsGrowing)
{
    // This error outlives both handlers, so the name from the first pass is still there when the
    // second adds its own.
    RuntimeException kept(QStringLiteral("kept"));
    try {
        cascading(QStringLiteral("First.Pass"), [&] { kept.raise(); });
    } catch (RuntimeException&) {
    }
    try {
        cascading(QStringLiteral("Second.Pass"), [&] { kept.raise(); });
    } catch (RuntimeException& e) {
        EXPECT_EQ(BugReporterModule::stackTrace(e), QStringLiteral("First.Pass\rSecond.Pass"));
    }
}

TEST(ErrorChain, SetStackTraceReplaces)
{
    const RuntimeException e;
    BugReporterModule::setStackTrace(e, QStringLiteral("A.B"));
    BugReporterModule::setStackTrace(e, QStringLiteral("C.D"));
    EXPECT_EQ(BugReporterModule::stackTrace(e), QStringLiteral("C.D"));
}

TEST(ErrorChain, TwoThreadsAppendToTheirOwnErrorsAtOnce)
{
    constexpr int kRounds = 2000;
    RuntimeException first(QStringLiteral("one"));
    RuntimeException second(QStringLiteral("two"));
    auto work = [](RuntimeException& error, const QString& name) {
        // Each round adds one name, so 2000 rounds must leave 2000 names.
        for (int i = 0; i < kRounds; ++i) {
            try {
                cascading(name, [&] { error.raise(); });
            } catch (RuntimeException&) {
            }
        }
    };
    // std::thread copies its arguments; std::ref makes each thread work on the error that is read
    // after the joins.
    std::thread a(work, std::ref(first), QStringLiteral("T.A"));
    std::thread b(work, std::ref(second), QStringLiteral("T.B"));
    a.join();
    b.join();
    const QStringList chainA = BugReporterModule::stackTrace(first).split(QChar(13));
    const QStringList chainB = BugReporterModule::stackTrace(second).split(QChar(13));
    ASSERT_EQ(chainA.size(), kRounds);
    ASSERT_EQ(chainB.size(), kRounds);
    // With the size checked above, this count rules out both lost names and names from the other
    // thread.
    EXPECT_EQ(chainA.count(QStringLiteral("T.A")), kRounds);
    EXPECT_EQ(chainB.count(QStringLiteral("T.B")), kRounds);
}
