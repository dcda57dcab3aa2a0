#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class ClassesPane;
}

namespace wg {

struct PaneBinding;

// The row form of "classes.2da": 86 columns on four tab pages (Main, Feats,
// Spell Casting, More) and a header, among them four talk-table references
// each with its custom-talk-table box and preview, and the two ability popups.
// The nine alignment boxes of the More page are shown disabled and bound to
// no column; the alignment restriction is edited as text.
class ClassesPane : public RowFormPane {
    Q_OBJECT
public:
    explicit ClassesPane(QWidget* parent = nullptr);
    ~ClassesPane() override;

    // Sets the custom boxes and previews of Name, Plural, Lower and Description.
    void UpdateCustomTLKCheckBoxes();

private:
    // Leaving any of the four reference fields refreshes all four.
    void NameField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void PluralField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void LowerField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void DescriptionField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void CBNameCustomTlk_Action();
    void CBPluralCustomTlk_Action();
    void CBLowerCustomTlk_Action();
    void CBDescriptionCustomTlk_Action();
    // The custom box's click converts the reference of its field.
    void toggleReference(const QString& column);

    [[nodiscard]] PaneBinding talkTableRow(const QString& column);

    std::unique_ptr<Ui::ClassesPane> ui;
};

} // namespace wg
