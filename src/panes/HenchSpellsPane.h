#pragma once

#include "panes/RowFormPane.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Ui {
class HenchSpellsPane;
}

namespace wg {

struct PackedField;

// The row form of "henchspells.2da". Five columns pack small fields into one
// 32-bit number (SpellInfo, EffectTypes, TargetInfo, SaveType, DamageInfo);
// each shows as its raw text, which alone writes the cell, and decoded into
// popups, number fields and boxes. A decoded edit rewrites the raw text; the
// decoders set the controls under the loading guard and write nothing. The
// label, the effect weight and the save DC type popup are plain columns.
class HenchSpellsPane : public RowFormPane {
    Q_OBJECT
public:
    explicit HenchSpellsPane(QWidget* parent = nullptr);
    ~HenchSpellsPane() override;

    // The decoders; a true argument leaves the column's boxes (and, for
    // SpellInfo's second, the spell type) as they are.
    void UpdateSpellInfoBitFields(bool bSkipFlagBoxes, bool bSkipSpellType);
    void UpdateEffectTypesFields(bool bSkipBoxes);
    void UpdateTargetInfoBitFields(bool bNumbersOnly);
    void UpdateSaveTypeBitFields(bool bNumbersOnly);
    void UpdateDamageInfoBitFields(bool bNumbersOnly);

private:
    void SpellInfoRight8BitsPopup_Change();
    void SpellInfoLevelField_TextChange();
    void SpellInfoVersionField_TextChange();
    void TargetRangePopupMenu_Change();
    void TargetShapePopupMenu_Change();
    void TargetInfoRadiusField_LostFocus();
    void saveTypeRow(QComboBox* popup, const PackedField& field, const QStringList& names);
    void saveTypeNumber(QLineEdit* number, const PackedField* field);
    void DamageInfoLevelTypePopup_Change();
    void DamageInfoDamageTypePopup_Change();
    void rewriteDamageInfo();

    // The raw field's number, and a new number set as its text (which writes the cell).
    [[nodiscard]] static quint32 packed(const QLineEdit* raw);
    void setPacked(QLineEdit* raw, quint32 value);
    static void select(QComboBox* popup, const QString& text, bool append = false);
    [[nodiscard]] static QString chosen(const QComboBox* popup);

    std::unique_ptr<Ui::HenchSpellsPane> ui;
    QList<QCheckBox*> m_effectBoxes;  ///< by bit
};

} // namespace wg
