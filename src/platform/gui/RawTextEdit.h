#pragma once

#include <QTextEdit>

namespace wg {

// A text editor whose cut, copy and drags hand over the selection's raw text
// as plain text (EditorText::mimeDataOf), as RawPlainTextEdit does: for the
// fields whose text is stored as plain text.
class RawTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RawTextEdit(QWidget* parent = nullptr);

public Q_SLOTS:
    // Qt's own, keeping every character (EditorText::setPlainText): Qt's
    // makes line ends of some and gives the text the format of what the field
    // showed before. Hides QTextEdit's, which is not virtual.
    void setPlainText(const QString& text);

protected:
    [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;
    // Pastes and drops insert plain text keeping every character (EditorText::insertText).
    void insertFromMimeData(const QMimeData* source) override;
    // Shift+Enter breaks the paragraph as Enter does: a line separator in the
    // text is one the file holds (EditorText). A key that types a character
    // a document would make a line end of types that character (EditorText::typeHeld).
    void keyPressEvent(QKeyEvent* event) override;
    // What an input method commits is put in as a paste is (EditorText::commitInput).
    void inputMethodEvent(QInputMethodEvent* event) override;
};

} // namespace wg
