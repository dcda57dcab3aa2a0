#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class WindowNWNCommunity;
}

namespace wg {

// The "Community Links" window: 19 buttons, each opening one community web
// page, or a purchase page of the vault API, in the default browser. It keeps
// no data and stores no settings. One at a time (`showSingle()`); closing
// releases it. Main thread only.
class WindowNWNCommunity : public QWidget {
    Q_OBJECT
public:
    static WindowNWNCommunity* showSingle();
    [[nodiscard]] static WindowNWNCommunity* instance();

    explicit WindowNWNCommunity(QWidget* parent = nullptr);
    ~WindowNWNCommunity() override;

    // The address a button opens, by the button's name; empty for another name.
    [[nodiscard]] static QString addressOf(const QString& button);

private:
    void connectHandlers();

    std::unique_ptr<Ui::WindowNWNCommunity> ui;
    static QPointer<WindowNWNCommunity> s_instance;
};

} // namespace wg
