#pragma once

#include <QPlainTextEdit>

namespace wg {

// A plain-text editor whose cut, copy and drags hand over the selection's raw
// text (EditorText::mimeDataOf), and whose pastes and drops take it back as it
// is: a no-break space or a paragraph separator copied or moved stays one.
// Every editor whose text is data uses it or a subclass.
class RawPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RawPlainTextEdit(QWidget* parent = nullptr);

public Q_SLOTS:
    // Qt's own, keeping every character (EditorText::setPlainText): Qt's
    // makes line ends of some and gives the text the format of what the field
    // showed before. Hides QPlainTextEdit's, which is not virtual.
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
