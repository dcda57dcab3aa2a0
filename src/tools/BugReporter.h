#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class BugReporter;
}

namespace wg {

class RuntimeException;

// The bug-report window: asks whether to send a report to the vault web
// service, takes the user's description, name and e-mail address, and posts
// the report through VaultAPI::PostBugReport. One window per report: the
// caller creates it, calls one form of askToSend, and drops it. askToSend
// shows it modally; Send Bug Report (Return) posts, Cancel (Escape) and the
// close box post nothing. Main thread only.
class BugReporter : public QDialog {
    Q_OBJECT
public:
    explicit BugReporter(QWidget* parent = nullptr);
    ~BugReporter() override;

    // The error form, for an error nothing handled. An explanation that is
    // not empty replaces the default one. Errors raised while the report's
    // texts are built pass on; nothing is posted then.
    void askToSend(const RuntimeException& error, const QString& location, const QString& explanation);
    // The crash-log form, for a log a game left behind. The title is not used.
    void askToSend(const QString& title, const QString& logText, const QString& explanation);

    void ok_Action();
    void cancel_Action();

    // The report's system specifications: game line, CR, CR, machine lines.
    [[nodiscard]] static QString systemSpecifications();

protected:
    bool okayToSend = false;

private:
    void connectHandlers();
    // Shows the window modally and waits for the answer; true to send.
    bool waitForAnswer();

    std::unique_ptr<Ui::BugReporter> ui;
};

} // namespace wg
