#pragma once

#include "editors/TextDocumentWindow.h"

#include <memory>

namespace Ui {
class WindDocTXT;
}

namespace wg {

// The plain-text document window: one wrapping text field, FldText, filling
// the window. Find and Find Again go through the shared find window.
class WindDocTXT : public TextDocumentWindow {
    Q_OBJECT
public:
    explicit WindDocTXT(QWidget* parent = nullptr);
    ~WindDocTXT() override;

    [[nodiscard]] QPlainTextEdit* FldText() const;

private:
    void connectHandlers();

    std::unique_ptr<Ui::WindDocTXT> ui;
};

} // namespace wg
