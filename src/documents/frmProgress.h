#pragma once

#include "platform/ProgressBar.h"

#include <QLabel>
#include <QPointer>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class frmProgress;
}

namespace wg {

// A small window that says what a long operation is doing: a title, a
// message and a progress bar that the operation fills. One shared instance,
// created on first use; the operation closes it when it ends, and the next
// use creates it anew. Not modal.
class frmProgress : public QWidget {
    Q_OBJECT
public:
    ~frmProgress() override;

    // The shared window, created when there is none.
    static frmProgress* instance();

    // Sets the title and message, shows the window in front and hands out its
    // bar unchanged (hidden in a new window).
    QProgressBar* showMessage(const QString& title, const QString& message);
    [[nodiscard]] QLabel* StaticMessage() const;
    [[nodiscard]] QProgressBar* ProgressLoading() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmProgress();
    std::unique_ptr<Ui::frmProgress> ui;
};

// The progress bar as format code sees it, over a window's bar that may close.
class ProgressBarAdapter final : public ProgressBar {
public:
    explicit ProgressBarAdapter(QProgressBar* bar) : m_bar(bar) {}
    void setMaximum(qint64 maximum) override;
    void setValue(qint64 value) override;
    void setVisible(bool visible) override;
    [[nodiscard]] qint64 maximum() const override;
    [[nodiscard]] qint64 value() const override;

private:
    QPointer<QProgressBar> m_bar;
};

} // namespace wg
