#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class SkillsPane;
}

namespace wg {

// The row form of "skills.2da": the row label and 17 columns in a header, a
// talk-table block (name and description, each with its custom-talk-table box
// and preview) and a column of attributes with the key-ability popup.
class SkillsPane : public RowFormPane {
    Q_OBJECT
public:
    explicit SkillsPane(QWidget* parent = nullptr);
    ~SkillsPane() override;

    // Nothing: the form has no bit-field boxes.
    void UpdateMetaMagicBitFields() {}
    // Sets both custom boxes and both previews, the name's first.
    void UpdateCustomTLKCheckBoxes();

private:
    void NameField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void DescriptionField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void CBNameCustomTlk_Action() { toggleReference(QStringLiteral("NameField"), QStringLiteral("CBNameCustomTlk")); }
    void CBDescCustomTlk_Action()
    {
        toggleReference(QStringLiteral("DescriptionField"), QStringLiteral("CBDescCustomTlk"));
    }

    std::unique_ptr<Ui::SkillsPane> ui;
};

} // namespace wg
