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

protected:
    [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;
    // Pastes and drops insert plain text keeping every character (EditorText::insertText).
    void insertFromMimeData(const QMimeData* source) override;
    // Shift+Enter breaks the paragraph as Enter does: a line separator in the
    // text is one the file holds (EditorText).
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace wg
