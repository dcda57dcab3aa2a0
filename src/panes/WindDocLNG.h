#pragma once

#include "documents/DocumentWindow.h"
#include "formats/LanguageTable.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class WindDocLNG;
}

namespace wg {

class ListBoxWPaste;
class LanguageWordModel;
class TwoDayer;

// The language table window: edits one "kvr_lang_*" or "kvr_accent_*" table
// (see LanguageTable): its version and based-on texts, the 52 letter fields
// of the cipher (A to Z, a to z), and the word list DocData, whose cells are
// edited in place after a click and whose rows are copied, cut and pasted
// through the Edit menu. A sample text is translated live into the preview
// ExampleStatic.
//
// The window keeps its table in a LanguageTable; the letter fields, the two
// header fields and the word list show and edit it. Every user edit marks the
// document edited, none while a table is being shown (bLoading).
class WindDocLNG : public DocumentWindow {
    Q_OBJECT
public:
    explicit WindDocLNG(QWidget* parent = nullptr);
    ~WindDocLNG() override;

    [[nodiscard]] QLineEdit* VersionField() const;
    [[nodiscard]] QLineEdit* BasedOnField() const;
    [[nodiscard]] QPlainTextEdit* SampleField() const;
    [[nodiscard]] QLabel* ExampleStatic() const;
    [[nodiscard]] ListBoxWPaste* DocData() const;
    // The field of one letter ("A" to "Z", "a" to "z"), nullptr for others.
    [[nodiscard]] QLineEdit* letterField(const QString& letter) const;

    [[nodiscard]] const LanguageTable& model() const { return m_table; }

    [[nodiscard]] QString getCipher(const QString& character, bool keep) const;
    void setCipher(const QString& character, const QString& replacement);
    [[nodiscard]] QString getWordLookup(const QString& word, bool keep) const;
    void setWordLookup(const QString& word, const QString& translation);

    // Reads a table file into Base2DA; false for a missing file or one that is
    // no 2DA/3DA V2.0 table.
    // False, with `why` (when given) saying why as the user is told it, when
    // the file gives no table; the table shown then stays.
    [[nodiscard]] bool openBase2DA(const QString& file, QString* why = nullptr);
    // Shows Base2DA in the window: model, header fields and word list.
    void DisplayLanguage();
    // Shows the cipher in the 52 letter fields.
    void LoadCipherToFields();
    // Builds a new Base2DA from the window, ready for writing.
    void Create2daFromData();
    [[nodiscard]] QString KVRLanguageTranslate(const QString& text) const;
    [[nodiscard]] QString KVRLanguageTranslateWord(const QString& word) const;
    // Files one word row in the dictionary and refreshes the preview.
    void SaveCellRow(int row);

    // The word list's handlers of the Edit menu's Copy, Cut and Paste.
    bool DocData_CopyRows();
    bool DocData_CutRows();
    bool DocData_PasteRows();
    bool DocData_CellClick(int row, int column, int x, int y);
    void DocData_CellLostFocus(int row, int column);

    std::unique_ptr<TwoDayer> Base2DA;
    bool bLoading = false;

protected:
    [[nodiscard]] bool Event_LoadDocument(const QString& file) override;
    [[nodiscard]] bool Event_SaveDocument(const QString& file) override;
    void Event_PrintDocument(QPainter& g, QPrinter& setup) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectHandlers();
    void VersionField_TextChange();
    void BasedOnField_TextChange();
    void SampleField_TextChange();
    // Every letter field's change handler: stores its text as its letter's cipher.
    void ChangedLetterField(QLineEdit* field, const QString& letter);
    void refreshPreview();
    void markEdited();

    std::unique_ptr<Ui::WindDocLNG> ui;
    LanguageTable m_table;
    LanguageWordModel* m_words;  // child of this window
};

} // namespace wg
