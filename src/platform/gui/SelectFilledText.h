#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QLineEdit;

namespace wg {

// Makes a text field select its whole text when the user enters it (click or
// Tab) while that text is one the program filled in, and when the program
// fills it while the user is in it, so typing replaces it ("5121" then
// "5200", never "51215200"). Text the user typed is left to be edited where
// the user clicks. The mouse keeps its X11 habits: a drag selects what was
// dragged, a middle-click pastes at the pointer, and selecting the filled
// text does not take the PRIMARY selection from another program (only a
// selection the user makes with the mouse does). The focus coming back with
// the window finds the field as the user left it. Owned by the field.
class SelectFilledText final : public QObject {
public:
    static void install(QLineEdit* field);
    // The program fills the field: a text it already holds leaves it as it
    // is (the user's selection and cursor kept).
    static void fill(QLineEdit* field, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SelectFilledText(QLineEdit* field);
    [[nodiscard]] bool filledByProgram() const;

    QLineEdit* m_field;              ///< the parent; it outlives this filter
    QString m_typed;                 ///< the text as the user last left it by typing
    bool m_selectOnRelease = false;  ///< entered by a left click: select once the click is over
    bool m_forwarding = false;       ///< the field is handling the release this filter sent it
    bool m_entered = false;          ///< the field has had the focus before
};

} // namespace wg
