#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class SpellsPane;
}

namespace wg {

namespace SpellAutoFill {
struct Assignment;
struct Inputs;
}

// The row form of "spells.2da": 68 columns and the row label over a header
// strip and three tabs (SpellData, Visuals, OtherStuff). Eleven popups map
// stored codes to captions; "TargetType" and "MetaMagic" are hex bit masks,
// each with a raw field and seven boxes; "VS" is two letter boxes; "Name",
// "SpellDesc" and "AltMessage" are talk-table references; eight links preview
// another row's "Label" and jump to it. The three "Auto Fill" buttons set
// their group's controls, whose own handlers write the cells.
class SpellsPane : public RowFormPane {
    Q_OBJECT
public:
    explicit SpellsPane(QWidget* parent = nullptr);
    ~SpellsPane() override;

    // Set the seven boxes of a mask from its raw field, writing nothing.
    void UpdateTargetTypeBitFields();
    void UpdateMetaMagicBitFields();
    // Sets the custom boxes and previews of the name, the description and the
    // alternative message.
    void UpdateCustomTLKCheckBoxes();

    void ButtonAutoFill_Projectile_Action();
    void ButtonAutoFill_Casting_Action();
    void ButtonAutoFill_Conjuration_Action();

private:
    void TargetTypeField_LostFocus() { UpdateTargetTypeBitFields(); }
    void MetaMagicField_LostFocus() { UpdateMetaMagicBitFields(); }
    void NameField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void SpellDescField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void AltMessageField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void CBNameCustomTlk_Action() { toggleReference(QStringLiteral("NameField"), QStringLiteral("CBNameCustomTlk")); }
    void CBDescCustomTlk_Action()
    {
        toggleReference(QStringLiteral("SpellDescField"), QStringLiteral("CBDescCustomTlk"));
    }
    void CBAltMessageCustomTlk_Action()
    {
        toggleReference(QStringLiteral("AltMessageField"), QStringLiteral("CBAltMessageCustomTlk"));
    }
    // The row's school, immunity type, range and hostility, from the table.
    [[nodiscard]] SpellAutoFill::Inputs autoFillInputs() const;
    // Sets each control in turn as the user would, so that its handler writes.
    void apply(const QList<SpellAutoFill::Assignment>& assignments);

    std::unique_ptr<Ui::SpellsPane> ui;
};

} // namespace wg
