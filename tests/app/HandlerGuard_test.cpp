/*
 * Checks that an exception thrown in a button handler or in an object's event() ends up in the
 * installed ErrorSink and does not escape into the test. Each test installs a recording sink for
 * its own duration, provokes the exception through Qt's normal delivery, then compares the
 * recorded text. The handler case goes through connectHandler(), while the event case uses no
 * wrapper of its own and depends on the application object that delivers the event.
 */
#include "platform/ErrorSink.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {
// Stores the class name and the message together, so a test notices an exception that arrives as
// the wrong type as well as one with the wrong text.
class RecordingSink final : public ErrorSink {
public:
    void report(const RuntimeException& error) override { messages << error.className() + QStringLiteral(": ") + error.Message; }
    QStringList messages;
};

// Has no Q_OBJECT macro: the handler is connected by member function pointer, which does not need
// it to be a declared slot. The call is counted before the throw, so failed calls count too.
class Thrower : public QObject {
public:
    int calls = 0;
    void Bevel_Fail_Action()
    {
        ++calls;
        throw UnsupportedFormatException(QStringLiteral("bad file"));
    }
};
} // namespace

TEST(HandlerGuard, ExceptionInButtonHandlerReachesTheSinkAndAppGoesOn)
{
    RecordingSink sink;
    // The cast gives the template deduction the interface type that the setter and getter work
    // with. Since the guard is declared after the sink, it is destroyed first and the sink is
    // never left installed after its own end.
    const ScopedService guard(static_cast<ErrorSink*>(&sink), Services::setErrorSink, Services::installedErrorSink);
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Fail"), &window);
    Thrower thrower;
    connectHandler(button, &QPushButton::clicked, &thrower, &Thrower::Bevel_Fail_Action);
    window.show();

    QTest::mouseClick(button, Qt::LeftButton);
    // The second click shows that the connection and event delivery survive the first exception.
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(thrower.calls, 2);
    EXPECT_EQ(sink.messages, (QStringList{QStringLiteral("UnsupportedFormatException: bad file"),
                                          QStringLiteral("UnsupportedFormatException: bad file")}));
}

TEST(HandlerGuard, ExceptionFromAnEventReachesTheSinkThroughNotify)
{
    RecordingSink sink;
    const ScopedService guard(static_cast<ErrorSink*>(&sink), Services::setErrorSink, Services::installedErrorSink);
    class Throwing : public QObject {
    protected:
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                throw IOException(QStringLiteral("from event"));
            return QObject::event(e);
        }
    } target;
    // The event is allocated with new because the event queue takes ownership of a posted event.
    // sendPostedEvents() then delivers it at once, so no event loop has to run.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("IOException: from event")});
}
