#pragma once

#include "documents/DocumentWindow.h"

class QPlainTextEdit;
class QTextDocument;

namespace wg {

// The behaviour every text-like document window shares (plain text, update
// scripts, NWScript sources, package manifests): the whole file is read in
// one piece with every line end made the field's own, and the whole text is
// written in one piece with CR LF line ends and nothing added. A file that
// is not valid UTF-8 is read as Windows-1252 and written back in it while
// every character fits; otherwise files are written as UTF-8. Printing flows
// the field's text over the pages the print dialog asks for; Find hands the
// field to the shared find window.
//
// A subclass builds its form and hands its text field to setTextField()
// before Constructor runs; the field is a child of the window.
class TextDocumentWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit TextDocumentWindow(QWidget* parent = nullptr);
    ~TextDocumentWindow() override;

    void setContents(const QString& contents) override;
    [[nodiscard]] QString getContents() const override;

    bool _EditFind_Action();
    // Searches again from the end of the current selection, so the match that
    // is still selected is not found twice.
    bool _EditFindAgain_Action();

    // The text as a file holds it: CR LF line ends.
    [[nodiscard]] static QString withWindowsLineEnds(const QString& text);
    // Every line end (CR LF, CR, LF) made the field's own (LF).
    [[nodiscard]] static QString withFieldLineEnds(const QString& text);
    // Draws pages of a laid-out text onto the printer's pages: those between
    // the dialog's first and last page (all when it names none), each on its own sheet.
    static void printPages(QTextDocument& document, QPainter& g, QPrinter& setup);

protected:
    void setTextField(QPlainTextEdit* field);
    [[nodiscard]] QPlainTextEdit* textField() const { return m_field; }
    void FldText_TextChange();

    [[nodiscard]] bool Event_LoadDocument(const QString& file) override;
    [[nodiscard]] bool Event_SaveDocument(const QString& file) override;
    void Event_PrintDocument(QPainter& g, QPrinter& setup) override;

private:
    QPlainTextEdit* m_field = nullptr;  // child of this window
    bool m_windows1252 = false;         ///< the file was read as Windows-1252
};

} // namespace wg
