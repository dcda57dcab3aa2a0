#pragma once

#include "platform/gui/RawPlainTextEdit.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

class QThread;

namespace wg {

class HighlightDefinition;
class FieldColours;
class SpellChecker;

// The editable text area of the update-script and NWScript windows. It
// colours its whole text by a syntax definition, off the GUI thread: a pass
// copies the text, a worker thread (low priority) works out the colour of
// every character, and the GUI thread shows the colours when the pass ends.
// A pass starts when a definition is set and 200 ms after the last change of
// the text; starting a pass cancels one still running, whose colours are then
// never shown. Colours are display formats only: they are not part of the
// text, count as no edit, and are neither saved nor undone.
//
// The field owns its definition; a running worker uses it until the field
// has waited for that worker to end (on a new pass and on destruction).
// Cut, copy and drags hand over the raw text (RawPlainTextEdit).
class SyntaxHighlightEditField : public RawPlainTextEdit {
    Q_OBJECT
public:
    explicit SyntaxHighlightEditField(QWidget* parent = nullptr);
    ~SyntaxHighlightEditField() override;

    // The definition file of that name in "Data/Definitions" beside the
    // application, loaded; nullptr when it is missing or does not load.
    [[nodiscard]] static std::unique_ptr<HighlightDefinition> loadDefinition(const QString& fileName);

    [[nodiscard]] HighlightDefinition* Syntax() const { return _Syntax.get(); }
    // Takes the definition and starts a pass at once; none keeps the old one.
    void setSyntax(std::unique_ptr<HighlightDefinition> definition);

    // One pass on the calling thread, its colours shown at once; nothing while
    // paused or without a definition.
    void highlight();
    // Cancels a running pass and starts a new one over the current text.
    void startThreadedHighlight();
    void PauseHighlighting() { boolPauseHighlighting = true; }
    void ResumeHighlighting() { boolPauseHighlighting = false; }
    [[nodiscard]] bool isHighlightingPaused() const { return boolPauseHighlighting; }

    // Spell checking of comments and string literals only: the text shown in
    // the colours of the definition's comment and string contexts. Without a
    // checker the shared one of the user's locale is used. Turning it off marks
    // the field "no spell checking", which stays.
    void setSpellChecking(bool on, std::shared_ptr<const SpellChecker> checker = {});
    [[nodiscard]] bool isSpellChecking() const;
    // The colours of a definition whose text is spell-checked.
    [[nodiscard]] static std::set<quint32> spellCheckedColours(const HighlightDefinition& definition);

    // The colour shown for a character (0xRRGGBB), or -1 when none is set.
    [[nodiscard]] qint64 colourAt(qsizetype position) const;
    // Passes started so far (tests count them).
    [[nodiscard]] int passesStarted() const { return m_passesStarted; }
    [[nodiscard]] bool isPassRunning() const;
    [[nodiscard]] QTimer* keyListener() const { return m_keyListener; }

signals:
    void TextChange();
    void HighlightingDone(qint64 milliseconds);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Pass;
    void Event_TextChange();
    void finishPass(const std::shared_ptr<Pass>& pass);
    void stopWorker();
    void showColours(std::vector<quint32> colours);

    std::unique_ptr<HighlightDefinition> _Syntax;
    QTimer* m_keyListener;                ///< KeyDownTimer: single shot, 200 ms; child of this field
    FieldColours* m_colours;              ///< applies the colours as display formats; child of the document
    QThread* m_highlighter = nullptr;     ///< HighlighterThread of the pass in progress, or none
    std::shared_ptr<Pass> m_pass;         ///< the pass in progress
    std::set<quint32> m_spellColours;     ///< colours of the text that is spell-checked
    bool boolPauseHighlighting = false;
    bool m_showingColours = false;        ///< set while colours are applied, which is no text change
    int m_passesStarted = 0;
};

} // namespace wg
