/*
 * Shows one ProjectItem in a tabbed form and writes edits back into it from the widgets' change
 * handlers, so saving, printing and getContents take their values from the entry and not from the
 * form. Tables pair widgets with values of the entry: connectHandlers walks them to store changes,
 * DisplayProjectItemData to fill the form. bLoading is set during such a fill, so that the changes
 * it causes are not taken for edits. oProjectDownload and iSelectedRow hold the one download whose
 * fields are shown. File transfers and the filling of the list can run events, so the code after
 * them checks that the window still exists.
 */
#include "vault/gui/WindDocPRJ.h"

#include "platform/WholeFileSave.h"
#include "ui_WindDocPRJ.h"

#include "foundation_gui/FileDropWell.h"

#include "editors/TextDocumentWindow.h"
#include "documents/frmProgress.h"
#include "foundation/BugReporterModule.h"
#include "foundation/CryptoTesting.h"
#include "foundation_gui/KestinUIFunctions.h"
#include "games/NeverwinterFunctions.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/UrlOpener.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/SpellCheckHighlighter.h"
#include "platform/gui/WindowOrder.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "vault/ProjectDownload.h"
#include "vault/ProjectItem.h"
#include "web/JSONItem.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

namespace wg {

namespace {

using Form = Ui::WindDocPRJ;

// A text field that writes one value of the entry on each change of its text.
// `store` null: the change only marks the document edited. `show` null: the
// display leaves the field alone.
struct TextFieldBinding {
    // Names the row for a reader; connectHandlers goes by the field pointer alone.
    const char16_t* handler;
    // A pointer to member, so one constant table serves every window: each applies it to its own
    // ui object.
    QLineEdit* Form::*field;
    // Gets the text as typed, also for numbers such as the Id, so turning it into a number is the
    // setter's work.
    void (*store)(ProjectItem&, const QString&);
    QString (*show)(const ProjectItem&);
};

QString number(qint32 value) { return QString::number(value); }
// Reads up to the terminating zero, so a key must be a zero-terminated literal.
QString keyText(const char16_t* key) { return QString::fromUtf16(key); }

// Must live as long as the program, because the handlers made in connectHandlers keep references
// to these rows. Typing "12" into TFMaxLevel calls setLevelMax with "1" and then with "12".
// TFModified and TFSubmitted have no store here because their text goes into the entry when the
// field loses the focus.
const TextFieldBinding kTextFields[] = {
    {u"TFProjectName_TextChange", &Form::TFProjectName,
     [](ProjectItem& p, const QString& t) { p.setProjectName(t); }, [](const ProjectItem& p) { return p.ProjectName(); }},
    {u"TFModified_TextChange", &Form::TFModified, nullptr, [](const ProjectItem& p) { return p.Updated(); }},
    {u"TFSubmitted_TextChange", &Form::TFSubmitted, nullptr, [](const ProjectItem& p) { return p.Submitted(); }},
    {u"TFId_TextChange", &Form::TFId,
     [](ProjectItem& p, const QString& t) { p.setId(t); }, [](const ProjectItem& p) { return number(p.Id()); }},
    {u"TFMaxLevel_TextChange", &Form::TFMaxLevel,
     [](ProjectItem& p, const QString& t) { p.setLevelMax(t); }, [](const ProjectItem& p) { return p.LevelMax(); }},
    {u"TFMinLevel_TextChange", &Form::TFMinLevel,
     [](ProjectItem& p, const QString& t) { p.setLevelMin(t); }, [](const ProjectItem& p) { return p.LevelMin(); }},
    {u"TFMaxNumPlayers_TextChange", &Form::TFMaxNumPlayers,
     [](ProjectItem& p, const QString& t) { p.setMaxNumPlayers(t); },
     [](const ProjectItem& p) { return p.MaxNumPlayers(); }},
    {u"TFMinNumPlayers_TextChange", &Form::TFMinNumPlayers,
     [](ProjectItem& p, const QString& t) { p.setMinNumPlayers(t); },
     [](const ProjectItem& p) { return p.MinNumPlayers(); }},
    {u"TFNexusId_TextChange", &Form::TFNexusId,
     [](ProjectItem& p, const QString& t) { p.setNexusId(t); }, [](const ProjectItem& p) { return number(p.NexusId()); }},
    {u"TFNumberPlayers_TextChange", &Form::TFNumberPlayers,
     [](ProjectItem& p, const QString& t) { p.setPropertyValue(u"numberplayers"_s, t); },
     [](const ProjectItem& p) { return p.PropertyValue(u"numberplayers"_s); }},
    {u"TFZRPId_TextChange", &Form::TFZRPId,
     [](ProjectItem& p, const QString& t) { p.setZRPId(t); }, [](const ProjectItem& p) { return number(p.ZRPId()); }},
    {u"TFVaultId_TextChange", &Form::TFVaultId,
     [](ProjectItem& p, const QString& t) { p.setVaultId(t); }, [](const ProjectItem& p) { return number(p.VaultId()); }},
    {u"TFVaultVotes_TextChange", &Form::TFVaultVotes,
     [](ProjectItem& p, const QString& t) { p.setPropertyValue(u"vaultvotes"_s, t); },
     [](const ProjectItem& p) { return p.PropertyValue(u"vaultvotes"_s); }},
    {u"TFVaultRating_TextChange", &Form::TFVaultRating,
     [](ProjectItem& p, const QString& t) { p.setVaultRating(t); }, [](const ProjectItem& p) { return p.VaultRating(); }},
    {u"TFNumberAreas_TextChange", &Form::TFNumberAreas,
     [](ProjectItem& p, const QString& t) { p.setPropertyValue(u"numberareas"_s, t); },
     [](const ProjectItem& p) { return p.PropertyValue(u"numberareas"_s); }},
    {u"TFAuthor_TextChange", &Form::TFAuthor, nullptr, [](const ProjectItem& p) { return p.Author(); }},
    // The unfinished fields beyond the initial bounds: a change marks the
    // document edited and stores nothing; the display never fills them, and
    // their LostFocus handlers have no body.
    {u"NameField11112_TextChange", &Form::NameField11112, nullptr, nullptr},
    {u"NameField11412_TextChange", &Form::NameField11412, nullptr, nullptr},
    {u"NameField1132_TextChange", &Form::NameField1132, nullptr, nullptr},
    {u"NameField113_TextChange", &Form::NameField113, nullptr, nullptr},
    {u"NameField1131_TextChange", &Form::NameField1131, nullptr, nullptr},
    {u"NameField114122_TextChange", &Form::NameField114122, nullptr, nullptr},
    {u"NameField1141221_TextChange", &Form::NameField1141221, nullptr, nullptr},
};
// The popups of the same area (KeyAbilityPopup, KeyAbilityPopup211,
// KeyAbilityPopup212121, KeyAbilityPopup2121211, KeyAbilityPopup21212111)
// have Change handlers without a body, and "XP1", "XP2", "Setting:",
// "Upload", "Clean Tags" and "Update Categories" have none: nothing is connected.

// A check box that writes one Boolean of the entry (its flag or its language word).
struct BoxBinding {
    const char16_t* handler;
    QCheckBox* Form::*box;
    // Goes to setFlagValue and FlagValue for a row of kFlagBoxes, but to setLanguage and Language
    // for a row of kLanguageBoxes, so a row cannot move from one table to the other without
    // changing what it stores.
    const char16_t* key;
};

// The game boxes, the 55 boxes of "Categories" and the seven of "Usage Rights".
const BoxBinding kFlagBoxes[] = {
    {u"CBNWN1_Action", &Form::CBNWN1, u"nwn1"},
    {u"CBNWN2_Action", &Form::CBNWN2, u"nwn2"},
    {u"CBComedyLight_Action", &Form::CBComedyLight, u"comedylighthearted"},
    {u"CBUnrealistic_Action", &Form::CBUnrealistic, u"unrealistic"},
    {u"CBMoralChoice_Action", &Form::CBMoralChoice, u"moralchoice"},
    {u"CBMysteryPuzzle_Action", &Form::CBMysteryPuzzle, u"mysterypuzzle"},
    {u"CBHorror_Action", &Form::CBHorror, u"horror"},
    {u"CBAnime_Action", &Form::CBAnime, u"anime"},
    {u"CBRoleplay_Action", &Form::CBRoleplay, u"roleplay"},
    {u"CBTacticalAction_Action", &Form::CBTacticalAction, u"tacticalaction"},
    {u"CBRomance_Action", &Form::CBRomance, u"romance"},
    {u"CBLoreUnfriendly_Action", &Form::CBLoreUnfriendly, u"loreunfriendly"},
    {u"CBLoreFriendly_Action", &Form::CBLoreFriendly, u"lorefriendly"},
    {u"CBAdultNSFW_Action", &Form::CBAdultNSFW, u"adultnsfw"},
    {u"CBCompilation_Action", &Form::CBCompilation, u"compilation"},
    {u"CBStoneRecall_Action", &Form::CBStoneRecall, u"stonerecalltownportal"},
    {u"CBSP_Action", &Form::CBSP, u"sp"},
    {u"CBMP_Action", &Form::CBMP, u"mp"},
    {u"CBPerformanceOpt_Action", &Form::CBPerformanceOpt, u"performanceopt"},
    {u"CBCutscenes_Action", &Form::CBCutscenes, u"cutscenes"},
    {u"CBSozPartyChat_Action", &Form::CBSozPartyChat, u"sozpartychat"},
    {u"CBUserInterfaces_Action", &Form::CBUserInterfaces, u"userinterfaces"},
    {u"CBDialogs_Action", &Form::CBDialogs, u"dialogs"},
    {u"CBGamePlayEffectsChanges_Action", &Form::CBGamePlayEffectsChanges, u"gameplayeffectschanges"},
    {u"CBPlayerCreatedParty_Action", &Form::CBPlayerCreatedParty, u"playercreatedparty"},
    {u"CBCompanionFriendly_Action", &Form::CBCompanionFriendly, u"companionfriendly"},
    {u"CBCompanions_Action", &Form::CBCompanions, u"companions"},
    {u"CBCrafting_Action", &Form::CBCrafting, u"crafting"},
    {u"CBPlaceables_Action", &Form::CBPlaceables, u"placeables"},
    {u"CBCreaturesClothes_Action", &Form::CBCreaturesClothes, u"creaturesclothes"},
    {u"CBExteriors_Action", &Form::CBExteriors, u"exteriors"},
    {u"CBInteriors_Action", &Form::CBInteriors, u"interiors"},
    {u"CBPrefabBuilderResources_Action", &Form::CBPrefabBuilderResources, u"prefabbuilderresources"},
    {u"CBOverlandMap_Action", &Form::CBOverlandMap, u"overlandmap"},
    {u"CBWorldmap_Action", &Form::CBWorldmap, u"worldmap"},
    {u"CBPW_Action", &Form::CBPW, u"pw"},
    {u"CBDMNeeded_Action", &Form::CBDMNeeded, u"dmneeded"},
    {u"CBDMFriendly_Action", &Form::CBDMFriendly, u"dmfriendly"},
    {u"CBUtilities_Action", &Form::CBUtilities, u"utilities"},
    {u"CBTutorials_Action", &Form::CBTutorials, u"tutorials"},
    {u"CBAudio_Action", &Form::CBAudio, u"audio"},
    {u"CBEnvironmental_Action", &Form::CBEnvironmental, u"environmental"},
    {u"CBDayNight_Action", &Form::CBDayNight, u"daynight"},
    {u"CBSurvival_Action", &Form::CBSurvival, u"survival"},
    {u"CBWeather_Action", &Form::CBWeather, u"weather"},
    {u"CBSky_Action", &Form::CBSky, u"sky"},
    {u"CBWater_Action", &Form::CBWater, u"water"},
    {u"CBOtherEnviro_Action", &Form::CBOtherEnviro, u"otherenviro"},
    {u"CBVoicesVo_Action", &Form::CBVoicesVo, u"voicesvo"},
    {u"CBSoundFX_Action", &Form::CBSoundFX, u"soundfx"},
    {u"CBMusic_Action", &Form::CBMusic, u"music"},
    {u"CBDMTutorial_Action", &Form::CBDMTutorial, u"dmtutorial"},
    {u"CBPlayersTutorial_Action", &Form::CBPlayersTutorial, u"playerstutorial"},
    {u"CBModdersTutorial_Action", &Form::CBModdersTutorial, u"modderstutorial"},
    {u"CBDMUtility_Action", &Form::CBDMUtility, u"dmutility"},
    {u"CBPlayersUtility_Action", &Form::CBPlayersUtility, u"playersutility"},
    {u"CBModdersUtility_Action", &Form::CBModdersUtility, u"moddersutility"},
    {u"CBRedistribBasis_Action", &Form::CBRedistribBasis, u"redistribasis"},
    {u"CBRedistribWithModif_Action", &Form::CBRedistribWithModif, u"redistribwithmodif"},
    {u"CBAllowDistribInOthers_Action", &Form::CBAllowDistribInOthers, u"allowdistribinothers"},
    {u"CBAllowConversionToOtherGames_Action", &Form::CBAllowConversionToOtherGames, u"allowconversiontoothergames"},
    {u"CBOpenandFree_Action", &Form::CBOpenandFree, u"openandfree"},
    {u"CBRequestNotification_Action", &Form::CBRequestNotification, u"requestnotification"},
    {u"CBRequirePermission_Action", &Form::CBRequirePermission, u"requirepermission"},
};

// The order of the rows is also the order of the captions in the printed "Languages" line.
const BoxBinding kLanguageBoxes[] = {
    {u"CBLangEnglish_Action", &Form::CBLangEnglish, u"english"},
    {u"CBLangFrench_Action", &Form::CBLangFrench, u"french"},
    {u"CBLangGerman_Action", &Form::CBLangGerman, u"german"},
    {u"CBLangItalian_Action", &Form::CBLangItalian, u"italian"},
    {u"CBLangSpanish_Action", &Form::CBLangSpanish, u"spanish"},
    {u"CBLangPolish_Action", &Form::CBLangPolish, u"polish"},
    {u"CBLangKorean_Action", &Form::CBLangKorean, u"korean"},
    {u"CBLangChinese_Action", &Form::CBLangChinese, u"chinese"},
    {u"CBLangJapanese_Action", &Form::CBLangJapanese, u"japanese"},
    {u"CBLangRussian_Action", &Form::CBLangRussian, u"russian"},
    {u"CBLangOther_Action", &Form::CBLangOther, u"other"},
};

// The rating popups of "Description": the chosen row's text under the key, "NA" as the empty text.
struct PopupBinding {
    const char16_t* handler;
    QComboBox* Form::*popup;
    // Names the property in the entry; printText also prints it as the label of the line.
    const char16_t* key;
};

// The key "roleplay" also stands in kFlagBoxes. There it goes through setFlagValue, here through
// setPropertyValue, so a change to one path does not cover the other.
const PopupBinding kRatingPopups[] = {
    {u"PMHackSlash_Change", &Form::PMHackSlash, u"hackslash"},
    {u"PMContent_Change", &Form::PMContent, u"content"},
    {u"PMMagicLevel_Change", &Form::PMMagicLevel, u"magiclevel"},
    {u"PMRolePlay_Change", &Form::PMRolePlay, u"roleplay"},
    {u"PMScope_Change", &Form::PMScope, u"scope"},
    {u"PMTreasure_Change", &Form::PMTreasure, u"treasure"},
    {u"PMTricksTraps_Change", &Form::PMTricksTraps, u"trickstraps"},
};

// A field of the download shown on "Files", written into that download as typed.
struct DownloadFieldBinding {
    const char16_t* handler;
    QLineEdit* Form::*field;
    void (*store)(ProjectDownload&, const QString&);
    // Takes the download as non-const, unlike the show of TextFieldBinding, which is why
    // fillDownloadFields needs a non-const reference too.
    QString (*show)(ProjectDownload&);
};

// Unlike in kTextFields, each row has both functions, and the loops over this table call them
// without a null check. A row with a null function would crash on the first change or display.
const DownloadFieldBinding kDownloadFields[] = {
    {u"TFDownloadFilename_TextChange", &Form::TFDownloadFilename,
     [](ProjectDownload& d, const QString& t) { d.setName(t); }, [](ProjectDownload& d) { return d.Name(); }},
    {u"TFDownloadSize_TextChange", &Form::TFDownloadSize,
     [](ProjectDownload& d, const QString& t) { d.setSize(t); }, [](ProjectDownload& d) { return d.Size(); }},
    {u"TFDownloadSubmitted_TextChange", &Form::TFDownloadSubmitted,
     [](ProjectDownload& d, const QString& t) { d.setSubmitted(t); }, [](ProjectDownload& d) { return d.Submitted(); }},
    {u"TFDownloadUpdated_TextChange", &Form::TFDownloadUpdated,
     [](ProjectDownload& d, const QString& t) { d.setUpdated(t); }, [](ProjectDownload& d) { return d.Updated(); }},
    {u"TFDownloadType_TextChange", &Form::TFDownloadType,
     [](ProjectDownload& d, const QString& t) { d.setType(t); }, [](ProjectDownload& d) { return d.Type(); }},
    {u"TFDownloadSHA1_TextChange", &Form::TFDownloadSHA1,
     [](ProjectDownload& d, const QString& t) { d.setSHA1(t); }, [](ProjectDownload& d) { return d.SHA1(); }},
    {u"TFDownloadMd5_TextChange", &Form::TFDownloadMd5,
     [](ProjectDownload& d, const QString& t) { d.setMD5(t); }, [](ProjectDownload& d) { return d.MD5(); }},
    {u"TFDownloadVaultURL_TextChange", &Form::TFDownloadVaultURL,
     [](ProjectDownload& d, const QString& t) { d.setVaultURL(t); }, [](ProjectDownload& d) { return d.VaultURL(); }},
    {u"TFDownloadNexusURL_TextChange", &Form::TFDownloadNexusURL,
     [](ProjectDownload& d, const QString& t) { d.setNexusURL(t); }, [](ProjectDownload& d) { return d.NexusURL(); }},
    {u"TFDownloadOtherURL_TextChange", &Form::TFDownloadOtherURL,
     [](ProjectDownload& d, const QString& t) { d.setOtherURL(t); }, [](ProjectDownload& d) { return d.OtherURL(); }},
};

// Chooses the row for a text, appending it (after a separator) when no row has it.
void choosePopupRow(QComboBox* popup, const QString& text)
{
    // Changing the index runs the popup's change handler, so this is called while bLoading is set.
    // Appending an unknown text lets a value from a file show as it is instead of being replaced
    // by a listed row.
    popup->setCurrentIndex(KestinUIFunctions::IndexOfPopupRow(popup, text, true, true));
}

// A text area's value change: set only when it differs, as for a text field.
void setAreaText(QTextEdit* area, const QString& text)
{
    // QLineEdit::setText emits textChanged only when the text differs, while
    // QTextEdit::setPlainText emits it for an equal text as well. The comparison keeps an
    // unchanged description from running the area's change handler.
    if (EditorText::of(*area) != text)
        EditorText::setPlainText(*area, text);
}

// A dropped item that is a local file and not a folder.
std::optional<FolderItem> droppedFile(const QUrl& url)
{
    // A link dragged from a web browser also arrives as a URL; it has no local path and is
    // skipped.
    if (!url.isLocalFile())
        return std::nullopt;
    const FolderItem item(url.toLocalFile());
    // A null result makes the drop handlers pass over the item and go on with the next one, so a
    // folder among several dropped files does not stop the rest.
    if (item.isNull() || !item.Exists() || item.Directory())
        return std::nullopt;
    return item;
}

} // namespace

// setupUi has to come first, since everything after it works on the widgets it creates. The
// handlers are connected near the end, so the values set here on the popups and the tab panel
// reach none of them.
WindDocPRJ::WindDocPRJ(QWidget* parent) : DocumentWindow(parent), ui(std::make_unique<Ui::WindDocPRJ>())
{
    ui->setupUi(this);
    // The content area's size; the window's menu bar comes on top when it first shows.
    resize(628, 649);
    centralWidget()->resize(628, 649);
    WindowOrder::setFrameType(this, WindowOrder::kDocumentWindow);
    // "[*]" is where the window shows its modified mark until the document is named.
    setWindowTitle(u"Untitled[*]"_s);
    // The window opens on the first page, whichever page was current when the form was last saved
    // in the designer.
    ui->TabPanel1->setCurrentIndex(0);
    // findChildren searches the whole tree below the central widget, so the popups on every page
    // are reached, also those inside group boxes.
    for (QComboBox* popup : centralWidget()->findChildren<QComboBox*>()) {
        if (popup != ui->ComboBox1)
            KestinUIFunctions::MakeSeparatorRows(popup);
    }
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(QString());
    enableSpellChecking(ui->TFDescription);
    enableSpellChecking(ui->TADownloadDescription);
    // One row at a time, because oProjectDownload and iSelectedRow can hold just one shown
    // download.
    ui->ListBoxFiles->setSelectionType(ListBox::SelectionKind::Single);
    // One adapter for the life of the window. ImageWell1_DropObject lends its raw pointer to a
    // download for the length of a transfer and takes it back afterwards.
    m_progress = std::make_unique<ProgressBarAdapter>(ui->ProgressWorking);
    ImageWell1_Open();
    ImageWell2_Open();
    BTNSaveToAPI_Open();
    connectHandlers();
    AddMenuHandlers();
}

// m_progress is destroyed with the window's members, after this body has run, so a download still
// holding the raw pointer has to let go of it here.
WindDocPRJ::~WindDocPRJ()
{
    // The download may be shared with a list that outlives this window.
    if (oProjectDownload)
        oProjectDownload->setProgessBar(nullptr);
}

// The lambdas capture the table row by reference, which holds because the tables are static.
// Capturing a local copy of a row in the same way would leave a dangling reference once this
// method returns.
void WindDocPRJ::connectHandlers()
{
    for (const TextFieldBinding& b : kTextFields) {
        connectHandler(ui.get()->*b.field, &QLineEdit::textChanged, this, [&b](WindDocPRJ* w) {
            // The handler dereferences oProject right after this check, so storing() must be false
            // while there is no entry. The other handlers that write into the entry rely on it in
            // the same way.
            if (!w->storing())
                return;
            // A row without a store still marks the document edited below. Typing in TFSubmitted
            // therefore shows the edited mark at once, while the date itself is stored later by
            // TFSubmitted_LostFocus.
            if (b.store)
                b.store(*w->oProject, (w->ui.get()->*b.field)->text());
            w->SetDocumentEdited(true);
        });
    }
    connectHandler(ui->TFDescription, &QTextEdit::textChanged, this, &WindDocPRJ::TFDescription_TextChange);
    for (const BoxBinding& b : kFlagBoxes) {
        // toggled is emitted for setChecked as well as for a click, so filling the form also gets
        // here and is held back by storing().
        connectHandler(ui.get()->*b.box, &QCheckBox::toggled, this, [&b](WindDocPRJ* w, bool ticked) {
            if (!w->storing())
                return;
            w->oProject->setFlagValue(keyText(b.key), ticked);
            w->SetDocumentEdited(true);
        });
    }
    for (const BoxBinding& b : kLanguageBoxes) {
        connectHandler(ui.get()->*b.box, &QCheckBox::toggled, this, [&b](WindDocPRJ* w, bool ticked) {
            if (!w->storing())
                return;
            // The same shape as the flag boxes, with another setter: ticking CBLangFrench calls
            // setLanguage with "french" and true.
            w->oProject->setLanguage(keyText(b.key), ticked);
            w->SetDocumentEdited(true);
        });
    }
    for (const PopupBinding& b : kRatingPopups) {
        connectHandler(ui.get()->*b.popup, &QComboBox::currentIndexChanged, this, [&b](WindDocPRJ* w) {
            if (!w->storing())
                return;
            // Read as text and not by row number, because choosePopupRow may have appended a row
            // for a value that the form does not list.
            const QString chosen = (w->ui.get()->*b.popup)->currentText();
            // "NA" is a caption and not a value: choosing it stores an empty text, while any other
            // row is stored under the key exactly as it is shown.
            w->oProject->setPropertyValue(keyText(b.key),
                                          chosen.compare(u"NA", Qt::CaseInsensitive) == 0 ? QString() : chosen);
            w->SetDocumentEdited(true);
        });
    }
    // The two category popups stay out of the table because their empty row is "Select..." instead
    // of "NA", and the vault category is converted before it is stored.
    connectHandler(ui->PMCategory, &QComboBox::currentIndexChanged, this, &WindDocPRJ::PMCategory_Change);
    connectHandler(ui->PMVaultCategory, &QComboBox::currentIndexChanged, this, &WindDocPRJ::PMVaultCategory_Change);
    connectHandler(ui->BTNSaveToAPI, &QPushButton::clicked, this, &WindDocPRJ::BTNSaveToAPI_Action);

    // Losing the focus is seen through the fields' events.
    ui->TFSubmitted->installEventFilter(this);
    ui->TFModified->installEventFilter(this);

    // CellClick is a callback with a return value and not a signal, so it is assigned instead of
    // connected and holds a single receiver.
    ui->ListBoxFiles->CellClick = [this](int row, int column, int x, int y) {
        return ListBoxFiles_CellClick(row, column, x, y);
    };
    connectHandler(ui->BevelButton5, &QPushButton::clicked, this, &WindDocPRJ::BevelButton5_Action);
    connectHandler(ui->BevelButton6, &QPushButton::clicked, this, &WindDocPRJ::BevelButton6_Action);
    connectHandler(ui->BevelButton3, &QPushButton::clicked, this, &WindDocPRJ::BevelButton3_Action);
    connectHandler(ui->BTNDownloadShow, &QPushButton::clicked, this, &WindDocPRJ::BTNDownloadShow_Action);
    connectHandler(ui->BTLockDownloadFields, &QPushButton::clicked, this, &WindDocPRJ::BTLockDownloadFields_Action);
    for (const DownloadFieldBinding& b : kDownloadFields) {
        connectHandler(ui.get()->*b.field, &QLineEdit::textChanged, this, [&b](WindDocPRJ* w) {
            if (!w->storing())
                return;
            // Without a shown download the typed text has nowhere to go. It is dropped, the group
            // is hidden, and the document is not marked edited.
            if (!w->oProjectDownload) {
                w->ui->GroupDownloads->hide();
                return;
            }
            b.store(*w->oProjectDownload, (w->ui.get()->*b.field)->text());
            w->SetDocumentEdited(true);
        });
    }
    connectHandler(ui->TADownloadDescription, &QTextEdit::textChanged, this,
                   &WindDocPRJ::TADownloadDescription_TextChange);
}

void WindDocPRJ::AddMenuHandlers()
{
    // The File and Window commands are the base's; Find does nothing here.
    MenuDispatch::bind(this, u"EditFind"_s, [this] { (void)_EditFind_Action(); });
    MenuDispatch::bind(this, u"EditFindAgain"_s, [this] { (void)_EditFindAgain_Action(); });
}

bool WindDocPRJ::_EditFind_Action() { return false; }
bool WindDocPRJ::_EditFindAgain_Action() { return false; }

bool WindDocPRJ::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends FocusOut also when the whole window is deactivated, so the dates are stored when
    // the user switches to another window and not just on moving to the next field.
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui->TFSubmitted)
            runHandlerOf(this, [this] { TFSubmitted_LostFocus(); });
        else if (watched == ui->TFModified)
            runHandlerOf(this, [this] { TFModified_LostFocus(); });
    }
    // The event goes on to the base in either case. Returning true here would keep it from the
    // field, which needs it to end its own editing state.
    return DocumentWindow::eventFilter(watched, event);
}

// ---- Contents and files ---------------------------------------------------------------------

bool WindDocPRJ::Event_LoadDocument(const QString& file)
{
    // The lambda returns true for failure and false for success, as it does in Event_SaveDocument.
    return cascading(u"WindDocPRJ.LoadDocument"_s, [&] {
        // Read whole and checked: part of a project is never shown as it.
        const FileRead::Whole in = FileRead::readWhole(file);
        // Failing to open is told apart from failing to read: here no byte was read, and the
        // message carries the reason the system gave.
        if (!in.opened) {
            Services::dialogs().failureBox(u"Project file %1 cannot be opened: %2"_s.arg(file, in.error));
            return true;
        }
        // The file was opened but could not be read to its end, so the bytes at hand may be just a
        // part of it and are not parsed.
        if (!in) {
            Services::dialogs().failureBox(FileRead::unreadableMessage(file, in.error));
            return true;
        }
        // Qt turns bytes that are not valid UTF-8 into replacement characters, so bad bytes do not
        // make the load fail at this step.
        QString text = QString::fromUtf8(in.bytes);
        // Every line end becomes the platform's own (CR).
        text.replace(u"\r\n"_s, u"\r"_s);
        // Has to follow the replacement of the pairs. "a\r\nb" becomes "a\rb" in the first step
        // and is left alone here; in the other order it would become "a\r\rb", with an empty line
        // added.
        text.replace(u'\n', u'\r');
        // The entry is read whole before it replaces the shown one, so a file
        // that fails to read leaves the window as it was.
        auto project = std::make_shared<ProjectItem>();
        project->parseSTRING(text, false);
        oProject = project;
        // The document is not marked edited, in contrast to setContents, since the form now shows
        // just what the file holds.
        DisplayProjectItemData();
        return false;
    });
}

bool WindDocPRJ::Event_SaveDocument(const QString& file)
{
    return cascading(u"WindDocPRJ.SaveDocument"_s, [&] {
        // Without an entry there is nothing to write: a failure, so the
        // document keeps its name and edited mark and no empty file appears.
        if (!oProject)
            return true;
        QString json = oProject->toJSONstring();
        // An empty text counts as a failure too, so that an existing project file is not replaced
        // by an empty one.
        if (json.isEmpty())
            return true;
        // Three steps turn any mix of line ends into CRLF: pairs to LF, lone CRs to LF, then each
        // LF to CRLF. "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc". Running the last step
        // alone would turn an existing pair into "\r\r\n".
        json.replace(u"\r\n"_s, u"\n"_s);
        json.replace(u'\r', u'\n');
        json.replace(u"\n"_s, u"\r\n"_s);
        // Written as UTF-8 because Event_LoadDocument decodes the file as UTF-8.
        const WholeFileSave::Result saved = WholeFileSave::save(file, json.toUtf8());
        if (!saved)
            Services::dialogs().fileFailureBox(file, u"The project could not be saved. "_s + saved.message);
        return !saved.ok;
    });
}

// Builds the printed page as plain text, one "label: value" line for each value, with the
// description at the end. The values come from the entry; the form lends just the captions of the
// check boxes.
QString WindDocPRJ::printText() const
{
    if (!oProject)
        return {};
    ProjectItem& p = *oProject;
    QStringList lines;
    const auto line = [&](const QString& label, const QString& value) { lines.append(label + u": "_s + value); };
    line(u"Project Name"_s, p.ProjectName());
    line(u"Author"_s, p.Author());
    line(u"Category"_s, p.Category());
    line(u"Vault Category"_s, p.VaultCategory());
    line(u"API Id"_s, number(p.Id()));
    line(u"Vault Id"_s, number(p.VaultId()));
    line(u"Riror Id"_s, number(p.NexusId()));
    line(u"ZRP Id"_s, number(p.ZRPId()));
    line(u"Submitted"_s, p.Submitted());
    line(u"Modified"_s, p.Updated());
    // A rating set to "NA" is stored as an empty text, so its line prints the key with nothing
    // after the colon.
    for (const PopupBinding& b : kRatingPopups)
        line(keyText(b.key), p.PropertyValue(keyText(b.key)));
    line(u"Min Level"_s, p.LevelMin());
    line(u"Max Level"_s, p.LevelMax());
    line(u"Min # Players"_s, p.MinNumPlayers());
    line(u"Max # Players"_s, p.MaxNumPlayers());
    line(u"Number Players"_s, p.PropertyValue(u"numberplayers"_s));
    line(u"Number Areas"_s, p.PropertyValue(u"numberareas"_s));
    // The captions are printed in place of the keys, so the page shows the words the user sees on
    // the form. With no language ticked, the line ends after its label.
    QStringList words;
    for (const BoxBinding& b : kLanguageBoxes) {
        if (p.Language(keyText(b.key)))
            words.append((ui.get()->*b.box)->text());
    }
    line(u"Languages"_s, words.join(u", "));
    QStringList tags;
    for (const BoxBinding& b : kFlagBoxes) {
        if (p.FlagValue(keyText(b.key)))
            tags.append((ui.get()->*b.box)->text());
    }
    line(u"Tags"_s, tags.join(u", "));
    // Rows are numbered from 0, but downloads are stored by key, so each number is first turned
    // into its key. A key without a download is passed over instead of printing an empty line.
    for (qint32 i = 0; i < p.getTotalProjectDownloadRows(); ++i) {
        const std::shared_ptr<ProjectDownload> d = p.Download(p.getProjectDownloadKeyforIndex(i));
        if (d)
            line(u"File"_s, d->Name() + u"  "_s + d->Size() + u"  SHA-1 "_s + d->SHA1());
    }
    // The empty line sets the description apart, because it can run over several lines and has no
    // label of its own.
    lines.append(QString());
    lines.append(p.Description());
    return lines.join(u'\n');
}

void WindDocPRJ::Event_PrintDocument(QPainter& g, QPrinter& setup)
{
    cascading(u"WindDocPRJ.PrintDocument"_s, [&] {
        // The page is laid out from printText in a document of its own, so printing leaves the
        // form alone and includes edits that are stored in the entry but not yet saved to a file.
        QTextDocument document;
        document.setPlainText(printText());
        TextDocumentWindow::printPages(document, g, setup);
    });
}

QString WindDocPRJ::getContents() const
{
    // Gives an empty text when there is no entry. The line ends stay as the entry delivers them;
    // the change to CRLF belongs to Event_SaveDocument.
    return cascading(u"WindDocPRJ.getContents"_s, [&] { return oProject ? oProject->toJSONstring() : QString(); });
}

void WindDocPRJ::setContents(const QString& contents)
{
    cascading(u"WindDocPRJ.setContents"_s, [&] {
        // Parsed into a new entry first, as in Event_LoadDocument, so a parse that throws leaves
        // the shown entry in place. The line ends are not converted here, so the text is parsed as
        // the caller passed it.
        auto project = std::make_shared<ProjectItem>();
        project->parseSTRING(contents, false);
        oProject = project;
        DisplayProjectItemData();
        // The window now holds contents that did not come from its file, so they count as an
        // unsaved change.
        SetDocumentEdited(true);
    });
}

void WindDocPRJ::setContents(const JSONItem& json)
{
    cascading(u"WindDocPRJ.setContents"_s, [&] {
        auto project = std::make_shared<ProjectItem>();
        project->parseJSON(json, false);
        oProject = project;
        DisplayProjectItemData();
        SetDocumentEdited(true);
    });
}

void WindDocPRJ::setContents(const std::shared_ptr<ProjectItem>& project)
{
    cascading(u"WindDocPRJ.setContents"_s, [&] {
        // The entry is shared and not copied: edits made in this window change the object the
        // caller still holds, and changes by the caller reach the next save.
        oProject = project;
        DisplayProjectItemData();
        SetDocumentEdited(true);
    });
}

// ---- Display -------------------------------------------------------------------------------

void WindDocPRJ::DisplayProjectItemData()
{
    cascading(u"WindDocPRJ.DisplayProjectItemData"_s, [&] {
        // Cleared also when the display fails, so the handlers work again.
        bLoading = true;
        const auto cleared = qScopeGuard([this] { bLoading = false; });
        if (!oProject)
            return;
        const ProjectItem& p = *oProject;
        setAreaText(ui->TFDescription, p.Description());
        // Rows without a show are the fields that the entry has no value for; they keep what the
        // user typed.
        for (const TextFieldBinding& b : kTextFields) {
            if (b.show)
                (ui.get()->*b.field)->setText(b.show(p));
        }
        // The category is stored as the text of its row, so it is looked up directly. The vault
        // category is stored in another form and has to be turned back into its menu caption
        // first.
        choosePopupRow(ui->PMCategory, p.Category());
        // A category the vocabulary does not know gives no caption: "Select...".
        choosePopupRow(ui->PMVaultCategory, p.VaultCategory().isEmpty()
                                                ? QString()
                                                : NeverwinterFunctions::StringToVaultMenuCategory(p.VaultCategory()));
        for (const PopupBinding& b : kRatingPopups)
            choosePopupRow(ui.get()->*b.popup, p.PropertyValue(keyText(b.key)));
        for (const BoxBinding& b : kLanguageBoxes)
            (ui.get()->*b.box)->setChecked(p.Language(keyText(b.key)));
        for (const BoxBinding& b : kFlagBoxes)
            (ui.get()->*b.box)->setChecked(p.FlagValue(keyText(b.key)));
        // Stays last because it yields to events, and during those another project may replace
        // oProject. The reference p would then point into an entry that may be gone, so nothing
        // after this line may use it.
        DisplayFileList();
    });
}

void WindDocPRJ::DisplayFileList()
{
    // The old rows, the shown download and the selection belong to the previous list and go
    // together, before the first yield. An event handled during the fill then finds no download
    // selected instead of one from the old list.
    ui->ListBoxFiles->DeleteAllRows();
    ui->GroupDownloads->hide();
    oProjectDownload.reset();
    iSelectedRow = -1;
    if (!oProject)
        return;
    // The local pointer keeps the entry alive across the yields below, and it lets the loop notice
    // that the window has moved on to another one.
    const std::shared_ptr<ProjectItem> project = oProject;
    const QPointer<WindDocPRJ> self(this);
    for (qint32 i = 0; i < project->getTotalProjectDownloadRows(); ++i) {
        const QString key = project->getProjectDownloadKeyforIndex(i);
        const std::shared_ptr<ProjectDownload> download = project->Download(key);
        // Column 0 holds the key and column 1 the name. DisplaySelectedFile reads the key back
        // from column 0, so the columns cannot be swapped here alone. A key without a download is
        // still listed, with an empty name.
        ui->ListBoxFiles->AddRow(QStringList{key, download ? download->Name() : QString()});
        EventYield::yieldNow();
        // The window is checked first, because oProject is a member and cannot be read once the
        // window is gone. A changed entry means that another display has refilled the list, and
        // going on would add rows of the old project to it.
        if (!self || oProject != project)
            return;
    }
    // Shows the first download. With an empty list, row 0 is out of range, so the group simply
    // stays hidden.
    DisplaySelectedFile(0);
}

void WindDocPRJ::fillDownloadFields(ProjectDownload& download)
{
    // Setting a field runs its change handler, and that writes into oProjectDownload. The member
    // must therefore already point to the download passed in, or the texts of one download would
    // end up in another.
    for (const DownloadFieldBinding& b : kDownloadFields)
        (ui.get()->*b.field)->setText(b.show(download));
    setAreaText(ui->TADownloadDescription, download.Description());
}

void WindDocPRJ::DisplaySelectedFile(qint32 row)
{
    // Row -1 asks for the current row again, as the callers do after a transfer: with iSelectedRow
    // at 2, the call shows row 2 anew. This has to be read before iSelectedRow is reset below.
    // Without a selection, row stays -1 and the method ends with the group hidden.
    if (row == -1 && iSelectedRow >= 0)
        row = iSelectedRow;
    ui->GroupDownloads->hide();
    // Reset before the checks, so that every early return leaves the same state: no download, no
    // selected row and a hidden group.
    oProjectDownload.reset();
    iSelectedRow = -1;
    const int rows = ui->ListBoxFiles->ListCount();
    if (rows == 0 || row < 0 || row >= rows || !oProject)
        return;
    // Looked up by the key in the list and not by the row number, so the list and the entry need
    // not agree on the order.
    oProjectDownload = oProject->Download(ui->ListBoxFiles->Cell(row, 0));
    if (!oProjectDownload)
        return;
    // A failure while showing is not reported: the group is hidden again.
    try {
        // A second owner, so the download stays alive while it is shown even if a handler that
        // runs meanwhile resets the member.
        const std::shared_ptr<ProjectDownload> download = oProjectDownload;
        // The name may have been changed by typing or by a dropped file since the row was added,
        // so the list is brought up to date here.
        ui->ListBoxFiles->setCell(row, 1, download->Name());
        fillDownloadFields(*download);
        // The button opens the folder of the local copy, so it is enabled just when there is one.
        ui->BTNDownloadShow->setEnabled(download->getDownloadedFile().has_value());
        LockDownloadFields(true);
        ui->GroupDownloads->show();
        // Set after the fields are filled, so a failure up to here never leaves a row selected
        // whose download is not shown.
        iSelectedRow = row;
        ui->ListBoxFiles->setListIndex(row);
    } catch (...) {
        // Brings back the state of the early returns, so that later edits and drops do not go to a
        // download that is half shown.
        oProjectDownload.reset();
        iSelectedRow = -1;
        ui->GroupDownloads->hide();
        LockDownloadFields(true);
    }
}

void WindDocPRJ::LockDownloadFields(bool lock)
{
    // The fields left out, TFDownloadNexusURL and TFDownloadOtherURL, and the description can be
    // edited while the others are locked.
    for (QLineEdit* field : {ui->TFDownloadFilename, ui->TFDownloadSize, ui->TFDownloadSubmitted,
                             ui->TFDownloadUpdated, ui->TFDownloadType, ui->TFDownloadSHA1, ui->TFDownloadMd5,
                             ui->TFDownloadVaultURL})
        field->setEnabled(!lock);
    // The caption is also the stored state: BTLockDownloadFields_Action compares it with "Unlock"
    // to learn whether the fields are locked. Changing or translating this word here alone would
    // break the switch.
    ui->BTLockDownloadFields->setText(lock ? u"Unlock"_s : u"Lock"_s);
}

QString WindDocPRJ::freeDownloadKey(qint32 row) const
{
    // A download read from a file keeps its name as its key, so the key of
    // the new row may be taken; the next free number keeps both downloads.
    for (qint64 n = row;; ++n) {
        // The search starts at the number of the new row. For row 3 it tries "filename_3"; if the
        // entry has that key, it takes "filename_4". The caller must have made sure that oProject
        // is set.
        const QString key = u"filename_"_s + QString::number(n);
        if (!oProject->Download(key))
            return key;
    }
}

// Passes a file to the download and reports a failed upload to the user. The result does not tell
// whether the upload worked: false means that the window is gone, and the caller must then return
// without touching a member.
bool WindDocPRJ::takeFile(ProjectDownload& download, const FolderItem& file)
{
    const QPointer<WindDocPRJ> self(this);
    // m_transfers ties the transfer to this window, so that closeEvent can stop it. Events may run
    // meanwhile, which is why self is checked before anything else.
    download.parseFile(file, true, m_transfers);
    if (!self)
        return false;
    if (!download.uploadFailure().isEmpty())
        Services::dialogs().failureBox(download.uploadFailure());
    // Checked a second time, because the window can also be closed while the failure box is open.
    return !self.isNull();
}

void WindDocPRJ::AppendFileList(const std::optional<FolderItem>& file)
{
    if (!oProject)
        return;
    auto download = std::make_shared<ProjectDownload>();
    // The new download becomes the shown one before the transfer, replacing the download that was
    // selected until now.
    oProjectDownload = download;
    iSelectedRow = -1;
    // The count before the row is added is the number of the new row: with two rows listed, the
    // new one is row 2.
    const qint32 row = ui->ListBoxFiles->ListCount();
    const QString key = freeDownloadKey(row);
    // The key stands in for the name until the file has been taken, so the row is not blank during
    // a long upload.
    ui->ListBoxFiles->AddRow(QStringList{key, key});
    iSelectedRow = row;
    download->setName(key);
    // Entered into the project before the transfer starts, so the download belongs to the entry
    // however the upload ends.
    oProject->setDownload(key, download);
    // A file the storage did not take stays listed.
    if (file && !takeFile(*download, *file))
        return;
    ui->ListBoxFiles->setCell(row, 0, key);
    // The name is read again because taking the file may have changed it, while the key stays what
    // the entry was given.
    ui->ListBoxFiles->setCell(row, 1, download->Name());
    DisplaySelectedFile(row);
}

// ---- Handlers ------------------------------------------------------------------------------

void WindDocPRJ::TFDescription_TextChange()
{
    if (!storing())
        return;
    // Read through EditorText, as in setAreaText, so that the stored and the compared text have
    // the same form.
    oProject->setDescription(EditorText::of(*ui->TFDescription));
    SetDocumentEdited(true);
}

void WindDocPRJ::TADownloadDescription_TextChange()
{
    if (!storing())
        return;
    if (!oProjectDownload) {
        ui->GroupDownloads->hide();
        return;
    }
    // Goes to the selected download and not to the project, which has a description of its own in
    // TFDescription.
    oProjectDownload->setDescription(EditorText::of(*ui->TADownloadDescription));
    SetDocumentEdited(true);
}

void WindDocPRJ::TFSubmitted_LostFocus()
{
    if (!storing())
        return;
    // The date is stored whole on leaving the field and not letter by letter, unlike the texts
    // that have a store in kTextFields.
    oProject->setSubmitted(ui->TFSubmitted->text());
    SetDocumentEdited(true);
}

void WindDocPRJ::TFModified_LostFocus()
{
    if (!storing())
        return;
    oProject->setUpdated(ui->TFModified->text());
    SetDocumentEdited(true);
}

void WindDocPRJ::PMCategory_Change()
{
    if (!storing())
        return;
    // "Select..." is the row for no category and is stored as an empty text.
    // DisplayProjectItemData leads the empty text back to that row.
    const QString chosen = ui->PMCategory->currentText();
    // The row's text as it stands: "model " keeps its blank.
    oProject->setCategory(chosen.compare(u"Select...", Qt::CaseInsensitive) == 0 ? QString() : chosen);
    SetDocumentEdited(true);
}

void WindDocPRJ::PMVaultCategory_Change()
{
    if (!storing())
        return;
    const QString chosen = ui->PMVaultCategory->currentText();
    // Turns the menu caption into the stored form, the reverse of StringToVaultMenuCategory in
    // DisplayProjectItemData; a change to one of these conversions has to be matched in the other.
    oProject->setVaultCategory(chosen.compare(u"Select...", Qt::CaseInsensitive) == 0
                                   ? QString()
                                   : NeverwinterFunctions::StringToVaultCategory(chosen));
    SetDocumentEdited(true);
}

void WindDocPRJ::BTNSaveToAPI_Open()
{
    KestinPreferences& prefs = App::kestinPreferences();
    // Shown just when both a login and a password are set. The constructor calls this, so
    // preferences changed later show in windows opened after that.
    ui->BTNSaveToAPI->setVisible(!prefs.AuthenticationFieldLoginAPI().isEmpty() &&
                                 !prefs.AuthenticationFieldPasswordAPI().isEmpty());
}

void WindDocPRJ::BTNSaveToAPI_Action()
{
    // Keeps a second click from starting another upload of the same project while this one runs.
    ui->BTNSaveToAPI->setEnabled(false);
    // Enabled again also when the upload fails with an error.
    const QPointer<QPushButton> button(ui->BTNSaveToAPI);
    // The guard is set before the check for an entry, so the button is enabled again on that early
    // return as well. It holds a QPointer because the button may be gone when the guard runs.
    const auto enable = qScopeGuard([button] {
        if (button)
            button->setEnabled(true);
    });
    if (!oProject)
        return;
    // Keeps the uploaded entry alive and identifies it, in case another one is shown before the
    // upload returns.
    const std::shared_ptr<ProjectItem> project = oProject;
    const qint32 idBefore = project->Id();
    const bool saved = project->SaveToAPI();
    // Compared without asking whether the save succeeded, because the id may have been given
    // before a later step failed. With id 0 before and 57 after, 57 is shown and kept. If the
    // window shows another entry by now, its id field is left alone.
    if (project->Id() != idBefore && oProject == project) {
        // The API created the project: its new id is shown and the document
        // marked edited, so the saved file keeps it and the next upload
        // updates the project instead of creating it again.
        {
            bLoading = true;
            const auto cleared = qScopeGuard([this] { bLoading = false; });
            // Without bLoading, this would run the handler of TFId and store the id a second time.
            ui->TFId->setText(number(project->Id()));
        }
        SetDocumentEdited(true);
    }
    // A save can succeed and still have something to tell, which then follows the success text.
    if (saved && !project->saveNotice().isEmpty())
        Services::dialogs().messageBox(u"Saved To Public API. "_s + project->saveNotice() + u"."_s);
    else if (saved)
        Services::dialogs().messageBox(u"Saved To Public API"_s);
    else if (project->getStatusCode() == 401)
        Services::dialogs().failureBox(
            u"You Do Not Have Permisssion To Upload This, Check Your API Login or Password."_s);
    else
        Services::dialogs().failureBox(u"The project was not saved to the public API. "_s + project->saveFailure() +
                                       u"."_s);
}

bool WindDocPRJ::ListBoxFiles_CellClick(int row, int /*column*/, int /*x*/, int /*y*/)
{
    runHandlerOf(this, [&] { DisplaySelectedFile(row); });
    return false;
}

// Adds a download without a file. Its name is the generated key, such as "filename_2", until the
// user types another.
void WindDocPRJ::BevelButton5_Action() { AppendFileList(std::nullopt); }

void WindDocPRJ::BevelButton6_Action() { Services::dialogs().messageBox(u"Remove Selected file here"_s); }

void WindDocPRJ::ImageWell1_Open()
{
    // Files of every type are taken.
    FileDropWell::install(ui->ImageWell1, [this](const QMimeData& data) {
        // Taken out of the mime data before the handler runs, because the handler can yield to
        // events while the data is just lent for the drop.
        const QList<QUrl> items = data.urls();
        runHandlerOf(this, [&] { ImageWell1_DropObject(items); });
    });
}

void WindDocPRJ::ImageWell2_Open()
{
    FileDropWell::install(ui->ImageWell2, [this](const QMimeData& data) {
        const QList<QUrl> items = data.urls();
        runHandlerOf(this, [&] { ImageWell2_DropObject(items); });
    });
}

void WindDocPRJ::ImageWell1_DropObject(const QList<QUrl>& items)
{
    const QPointer<WindDocPRJ> self(this);
    for (const QUrl& url : items) {
        const std::optional<FolderItem> file = droppedFile(url);
        // The first usable file goes into the shown download and ends the loop, since one download
        // stands for one file; further files of the drop are ignored. ImageWell2_DropObject
        // instead adds a download for each file.
        if (file && oProjectDownload) {
            const std::shared_ptr<ProjectDownload> download = oProjectDownload;
            download->setProgessBar(m_progress.get());
            // The bar belongs to this window; the download may outlive it.
            const auto unset = qScopeGuard([download] { download->setProgessBar(nullptr); });
            // False means that the window is gone, so not even the progress bar may be hidden. The
            // guard above still works then, because it holds the download itself and not the
            // window.
            if (!takeFile(*download, *file))
                return;
            ui->ProgressWorking->hide();
            // Shows the selected row again, so the fields and the name in the list take over what
            // the transfer changed.
            DisplaySelectedFile(-1);
            return;
        }
        EventYield::yieldNow();
        if (!self)
            return;
    }
}

void WindDocPRJ::ImageWell2_DropObject(const QList<QUrl>& items)
{
    const QPointer<WindDocPRJ> self(this);
    for (const QUrl& url : items) {
        // Each file becomes a row of its own: dropping three files adds three downloads, and the
        // last one ends up selected.
        if (const std::optional<FolderItem> file = droppedFile(url))
            AppendFileList(file);
        // AppendFileList does not say whether the window survived, so the check after the yield
        // covers both the transfer and the yield before the next file uses a member.
        EventYield::yieldNow();
        if (!self)
            return;
    }
}

void WindDocPRJ::BevelButton3_Action()
{
    ui->BevelButton3->setEnabled(false);
    // Enabled again also when the download fails with an error.
    const QPointer<QPushButton> button(ui->BevelButton3);
    const auto enable = qScopeGuard([button] {
        if (button) {
            button->setEnabled(true);
            button->update();
        }
    });
    if (!oProjectDownload)
        return;
    // Held locally because the user may select another row during the transfer; the result and the
    // failure text still belong to the download that was started.
    const std::shared_ptr<ProjectDownload> download = oProjectDownload;
    const std::optional<FolderItem> copy = download->getDownloadedFile();
    // Without a local copy there is nothing to compare, so the file is fetched.
    bool fetch = !copy.has_value();
    if (copy) {
        const QString local = QString::fromLatin1(CryptoTesting::SHAone(*copy).bytes().toHex().toUpper());
        // A local copy is kept when its hash equals the stored one, so an unchanged file is not
        // fetched again. The case of the hex digits does not count: "0a1b" equals "0A1B". Without
        // a stored hash the copy cannot be checked, so it is fetched anew.
        fetch = download->SHA1().isEmpty() || download->SHA1().compare(local, Qt::CaseInsensitive) != 0;
    }
    const QPointer<WindDocPRJ> self(this);
    if (fetch && !download->DownloadFile(false, m_transfers)) {
        // A download that no source gave is told with each source's reason;
        // one the user stopped by closing the window is told as stopped,
        // unless the program is quitting.
        if (!TransferStop::applicationStopped())
            Services::dialogs().failureBox(download->lastFailure());
    }
    // Shows the selected row again, which also enables BTNDownloadShow once there is a local copy.
    if (self)
        DisplaySelectedFile(-1);
}

void WindDocPRJ::closeEvent(QCloseEvent* event)
{
    // The base decides first whether the window may close. Stopping the transfers before that
    // would end them even when the close is refused.
    DocumentWindow::closeEvent(event);
    // The member gets a new TransferStop before the old one is stopped, so the running transfers
    // end while one started later from this window does not begin as stopped.
    if (event->isAccepted())
        std::exchange(m_transfers, TransferStop()).stop();
}

void WindDocPRJ::BTNDownloadShow_Action()
{
    if (!oProjectDownload)
        return;
    const std::optional<FolderItem> copy = oProjectDownload->getDownloadedFile();
    // Checked again on the click, because the copy may have been deleted since the button was
    // enabled.
    if (!copy || !copy->Exists())
        return;
    (void)Services::urlOpener().openFolder(QFileInfo(copy->path()).absolutePath() + u'/');
}

void WindDocPRJ::BTLockDownloadFields_Action()
{
    // The caption names what a click does: "Unlock" means that the fields are locked, so false is
    // passed and they open; with "Lock", true is passed and they close.
    LockDownloadFields(ui->BTLockDownloadFields->text().compare(u"Unlock", Qt::CaseInsensitive) != 0);
}

} // namespace wg
