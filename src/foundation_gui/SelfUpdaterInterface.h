#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class SelfUpdaterInterface;
}

namespace wg {

// The small window that tells the user an update is under way: a turning
// progress wheel and a fixed message, nothing that reacts to the user. The main
// program shows it while it downloads and unpacks a new version, the Updater
// while it swaps the installed files; only the title and the message differ.
//
// One instance at a time, made on first request and shown at once. Closing it
// (also with its close button) tells `closed`, so that the work it shows can
// stop, and deletes it; the next request makes a new one. Main thread only.
class SelfUpdaterInterface : public QWidget {
    Q_OBJECT
public:
    enum class Program { Main, Updater };

    // The open window, or a new one for `program`, shown and brought to the front.
    static SelfUpdaterInterface* instance(Program program = Program::Main);
    // The open window, or nullptr.
    static SelfUpdaterInterface* existing();

    [[nodiscard]] static QString titleFor(Program program);
    [[nodiscard]] static QString messageFor(Program program);

    ~SelfUpdaterInterface() override;

signals:
    // The window was closed: the user no longer waits for what it shows.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit SelfUpdaterInterface(Program program);
    std::unique_ptr<Ui::SelfUpdaterInterface> ui;
};

} // namespace wg
