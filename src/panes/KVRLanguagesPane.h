#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class KVRLanguagesPane;
}

namespace wg {

struct PaneBinding;

// The row form of the scripting library's languages table
// ("kvr_languages.2da"): one language, sign or accent per row, with its
// labels, two talk-table references (name and description, each with its
// custom-talk-table box and preview), five coded popups (type, category,
// rarity, alphabet, font), a font sample of the chosen font, its translation
// table, script, feats and difficulty.
class KVRLanguagesPane : public RowFormPane {
    Q_OBJECT
public:
    explicit KVRLanguagesPane(QWidget* parent = nullptr);
    ~KVRLanguagesPane() override;

    // Sets both custom boxes and both previews from the two references.
    void UpdateCustomTLKCheckBoxes();
    // Shows the sample in the installed font named like the chosen caption
    // ("KVR" + caption first), or hides it.
    void ShowSelectedFont();
    // Selects the whole difficulty, so that a typed value replaces it.
    void DifficultyField_GotFocus();

private:
    void NameField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void DescriptionField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void CBNameCustomTlk_Action();
    void CBDescCustomTlk_Action();
    void FontPopup_Change();
    void toggleReference(const QString& field, const QString& box);

    std::unique_ptr<Ui::KVRLanguagesPane> ui;
};

} // namespace wg
