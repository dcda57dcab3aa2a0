#pragma once

#include <QApplication>

namespace wg {

// The application object's base: no exception ever crosses Qt's event loop.
// A RuntimeException thrown by any event handler goes to the error sink (the
// error-log process) and the program goes on; any other C++ exception is
// wrapped in a RuntimeException first. It also gives every window the
// program's icon and places each window on its first show (WindowPlacement).
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace wg
