#pragma once

#include "documents/DocumentWindow.h"

#include <memory>

class QPlainTextEdit;

namespace Ui {
class WindDocTextBasic;
}

namespace wg {

// A plain-text document window: the text in one text area, read as UTF-8
// (falling back to Windows-1252) with line ends made uniform, saved as UTF-8.
// It stands in for every text-like kind whose own window has not been built.
class WindDocTextBasic : public DocumentWindow {
    Q_OBJECT
public:
    explicit WindDocTextBasic(QWidget* parent = nullptr);
    ~WindDocTextBasic() override;

    void setContents(const QString& contents) override;
    [[nodiscard]] QString getContents() const override;
    [[nodiscard]] QPlainTextEdit* textArea() const;

protected:
    [[nodiscard]] bool Event_LoadDocument(const QString& file) override;
    [[nodiscard]] bool Event_SaveDocument(const QString& file) override;
    void Event_PrintDocument(QPainter& g, QPrinter& setup) override;

private:
    void connectHandlers();
    void TextArea_TextChange();

    std::unique_ptr<Ui::WindDocTextBasic> ui;
};

} // namespace wg
