/*
 * Binds the languages table's columns to the form and shows a sample of the font the row names.
 * The constructor passes the binding rows to bind() in load order, then registers two refresh
 * steps, one for the talk-table boxes and previews and one for the sample. The two talk-table
 * references work in both directions: leaving a reference field updates the boxes from the text,
 * while clicking a box goes through toggleReference to the field. A font choice is saved only when
 * no row is loading, but the sample is redrawn in either case.
 */
#include "panes/KVRLanguagesPane.h"

#include "foundation_gui/KestinUtilitiesFonts.h"
#include "panes/CodeTable.h"
#include "panes/PaneBinder.h"
#include "ui_KVRLanguagesPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

// Each value is its own caption and stored text.
CodeTable sameNames(const QStringList& names)
{
    // The same string fills both halves of an entry, so choosing "Drow" stores "Drow" and the
    // popup needs no separate code.
    QList<CodeTable::Entry> entries;
    for (const QString& name : names)
        entries.append({name, name});
    return CodeTable(entries);
}

const CodeTable kType = sameNames({u"Language"_s, u"Sign"_s, u"Accent"_s});
const CodeTable kCategory = sameNames({u"Accent"_s, u"Racial"_s, u"Planar"_s, u"Class"_s, u"Faerun"_s, u"KaraTur"_s,
                                       u"Greyhawk"_s, u"Pathfinder"_s, u"Krynn"_s, u"Dead"_s});
const CodeTable kRarity = sameNames({u"Common"_s, u"Trade"_s, u"Secret"_s, u"Ancient"_s});
const CodeTable kAlphabet = sameNames({u"Abyssal"_s, u"Aquanek"_s, u"Auranek"_s, u"Celestial"_s, u"Dethek"_s,
                                       u"Draconic"_s, u"Entish"_s, u"Espruar"_s, u"Hamarfae"_s, u"Ignanek"_s,
                                       u"Imaskari"_s, u"Infernal"_s, u"Octivish"_s, u"Tarranek"_s, u"Thorass"_s});
// "Drow" is the popup's item, the stored value and the code alike.
const CodeTable kFont = sameNames({u"Abyssek"_s, u"Aquanek"_s, u"Aurssek"_s, u"Barazhad"_s, u"Celestial"_s,
                                   u"Chult"_s, u"Dethek"_s, u"Deven"_s, u"Draconic"_s, u"Drow"_s, u"Espruar"_s,
                                   u"Hieroglyph"_s, u"Iganek"_s, u"Imaskari"_s, u"Infernek"_s, u"Logos"_s,
                                   u"Maztican"_s, u"Midani"_s, u"Pathos"_s, u"Rellanic"_s, u"Shou"_s, u"Sylvan"_s,
                                   u"Tarranek"_s, u"Thorass"_s, u"Treant"_s, u"Waelan"_s, u"Ysgard"_s});

// The line break gives the sample one line of capitals and one of small letters.
const QString kSample = u"ABC DEF GHI JKL MNO PQR STU VWX YZ\nabc def ghi jkl mno pqr stu vwx yz"_s;

// Only the column name is given; "Icon" leads to the control "IconField" and the handler
// "IconField_TextChange", so the form has to use those names.
PaneBinding text(const char* column)
{
    const QString name = QString::fromLatin1(column);
    return {BindKind::Text, name, name + u"Field"_s, name + u"Field_TextChange"_s};
}

// "Type" leads to the control "TypePopup" and the handler "TypePopup_Change". The binding holds
// the address of the code table, not a copy, so the table must outlive the pane. The
// namespace-level constants above do; a local table would not.
PaneBinding popup(const CodeTable& codes, const char* column)
{
    const QString name = QString::fromLatin1(column);
    return {BindKind::CodePopup, name, name + u"Popup"_s, name + u"Popup_Change"_s, &codes,
            BindOption::KeepAppendedCase};
}

} // namespace

KVRLanguagesPane::KVRLanguagesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::KVRLanguagesPane>())
{
    // Creates the widgets, so it has to precede every use of a ui pointer below.
    ui->setupUi(this);
    // At most two digits as typed; a longer value a row holds still shows.
    ui->DifficultyField->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,2}"_s), ui->DifficultyField));
    // Stays hidden until ShowSelectedFont finds an installed font for the row.
    ui->StaticFontDisplay->hide();

    // The font row needs a follow-up besides the plain popup binding, because its choice also
    // changes the sample.
    PaneBinding fontRow = popup(kFont, "Font");
    fontRow.members = {{u"FontPopup"_s, u"Change"_s, u"FontPopup_Change"_s, [this] { FontPopup_Change(); }}};
    // Shared by the name and description rows, which ask to be written when focus leaves the field
    // or a box is clicked. A partly typed reference is thus not treated as finished.
    const BindOptions reference = BindOption::WriteOnLostFocus | BindOption::WriteAfterBoxAction;
    // The null pointer stands in the place where popup rows give their code table; a reference has
    // none.
    PaneBinding nameRow{BindKind::TalkTableTriple, u"Name"_s, u"NameField"_s, u"NameField_TextChange"_s, nullptr,
                        reference, u"CBNameCustomTlk"_s, u"NameFieldPreview"_s,
                        {{u"NameField"_s, u"LostFocus"_s, u"NameField_LostFocus"_s, [this] { NameField_LostFocus(); }},
                         {u"CBNameCustomTlk"_s, u"Action"_s, u"CBNameCustomTlk_Action"_s,
                          [this] { CBNameCustomTlk_Action(); }}}};
    PaneBinding descriptionRow{
        BindKind::TalkTableTriple, u"Description"_s, u"DescriptionField"_s, u"DescriptionField_TextChange"_s, nullptr,
        reference, u"CBDescCustomTlk"_s, u"DescriptionFieldPreview"_s,
        {{u"DescriptionField"_s, u"LostFocus"_s, u"DescriptionField_LostFocus"_s, [this] { DescriptionField_LostFocus(); }},
         {u"CBDescCustomTlk"_s, u"Action"_s, u"CBDescCustomTlk_Action"_s, [this] { CBDescCustomTlk_Action(); }}}};
    PaneBinding labelRow = text("Label");
    labelRow.options = BindOption::RefreshGridRow;
    PaneBinding difficultyRow = text("Difficulty");
    difficultyRow.members = {{u"DifficultyField"_s, u"GotFocus"_s, u"DifficultyField_GotFocus"_s,
                              [this] { DifficultyField_GotFocus(); }}};
    // In the order rows are loaded: the popups, the row label, the fields, the box.
    bind({
        popup(kType, "Type"),
        popup(kCategory, "Category"),
        popup(kAlphabet, "Alphabet"),
        fontRow,
        popup(kRarity, "Rarity"),
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        labelRow,
        nameRow,
        descriptionRow,
        text("Icon"),
        text("AltLabel"),
        text("AltLabel2"),
        text("Family"),
        text("SubGroup"),
        difficultyRow,
        text("TranslateTable"),
        text("BlockTable"),
        text("Script"),
        text("Constant"),
        text("FeatId"),
        text("PreReqFeat"),
        {BindKind::TickBox, u"Removed"_s, u"CBRemoved"_s, u"CBRemoved_Action"_s},
    });
    // Refresh steps run on top of the bound values: the boxes and previews are derived from the
    // two reference texts and have no column of their own.
    binder().addRefresh([this] { UpdateCustomTLKCheckBoxes(); });
    // A popup showing the same item as before raises no change; the sample follows the row anyway.
    binder().addRefresh([this] { ShowSelectedFont(); });
}

KVRLanguagesPane::~KVRLanguagesPane() = default;

void KVRLanguagesPane::UpdateCustomTLKCheckBoxes()
{
    binder().updateTalkTables();
}

// Shared by both custom boxes. The guard matters because loading a row also sets the boxes, and
// that must not alter the reference just loaded. The box name must belong to a QCheckBox, since
// qobject_cast gives null for anything else and the result is used at once.
void KVRLanguagesPane::toggleReference(const QString& field, const QString& box)
{
    if (bLoading)
        return;
    ToggleTLKCheckBox(binder().field(field), qobject_cast<QCheckBox*>(binder().control(box))->isChecked());
}

void KVRLanguagesPane::CBNameCustomTlk_Action()
{
    toggleReference(u"NameField"_s, u"CBNameCustomTlk"_s);
}

void KVRLanguagesPane::CBDescCustomTlk_Action()
{
    toggleReference(u"DescriptionField"_s, u"CBDescCustomTlk"_s);
}

// The save is skipped during loading, when the value has just come from the row. The sample is
// still updated, so it follows both a user's choice and a loaded row.
void KVRLanguagesPane::FontPopup_Change()
{
    if (!bLoading) {
        const QString caption = ui->FontPopup->currentIndex() < 0 ? QString() : ui->FontPopup->currentText();
        Save2daValue(u"Font"_s, kFont.onSave(caption));
    }
    ShowSelectedFont();
}

// Hides the sample when there is no font to show; otherwise sets text and font before making the
// label visible, so that an earlier language's font does not appear.
void KVRLanguagesPane::ShowSelectedFont()
{
    const QString caption = ui->FontPopup->currentIndex() < 0 ? QString() : ui->FontPopup->currentText();
    QLabel* sample = ui->StaticFontDisplay;
    const auto hideSample = [sample] {
        sample->hide();
        // back to the system font, at the sample's own size
        QFont font = QApplication::font();
        // The size is read from the label before setFont replaces its font; the other way round it
        // would be lost.
        font.setPointSize(sample->font().pointSize());
        sample->setFont(font);
    };
    // Three captions stand for no special font: an empty one, "Common" in any letter case, and
    // "****", the mark for a blank cell in a 2da table.
    if (caption.isEmpty() || caption.compare(u"Common"_s, Qt::CaseInsensitive) == 0 || caption == u"****") {
        hideSample();
        return;
    }
    // For "Drow" this asks for "KVRDrow" and then, if the answer is empty, for plain "Drow". The
    // family name that comes back is the one used for the label.
    QString family = KestinUtilities::FontAvailable(u"KVR"_s + caption);
    if (family.isEmpty())
        family = KestinUtilities::FontAvailable(caption);
    if (family.isEmpty()) {
        hideSample();
        return;
    }
    sample->setText(kSample);
    // Starts from the label's present font and swaps the family only, so the size and other
    // settings carry over.
    QFont font = sample->font();
    font.setFamily(family);
    sample->setFont(font);
    sample->show();
}

void KVRLanguagesPane::DifficultyField_GotFocus()
{
    ui->DifficultyField->selectAll();
}

} // namespace wg
