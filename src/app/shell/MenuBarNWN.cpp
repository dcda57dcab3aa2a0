#include "app/shell/MenuBarNWN.h"

#include "documents/DataFolder.h"

#include <initializer_list>

namespace wg {

namespace {

enum class Kind { Plain, Submenu, Quit, Prefs, VersionNone };

struct Row {
    const char16_t* name;
    const char16_t* text;
    const char16_t* shortcut = u"";
    Kind kind = Kind::Plain;
};

MenuItem* make(const Row& row)
{
    MenuItem* item = nullptr;
    switch (row.kind) {
    case Kind::Quit:
        item = new QuitMenuItem;
        break;
    case Kind::Prefs:
        item = new PrefsMenuItem;
        break;
    case Kind::VersionNone:
        item = new VersionNoneMenuItem;
        break;
    default:
        item = new MenuItem;
        break;
    }
    item->setName(QString::fromUtf16(row.name));
    item->setAutoEnable(true);
    item->setText(QString::fromUtf16(row.text));
    if (row.kind == Kind::Submenu)
        item->setSubmenu(true);
    else if (!item->isSeparator())
        item->setKeyboardShortcut(QString::fromUtf16(row.shortcut));
    return item;
}

// Appends the menu to the bar, then each row to the menu found by its name.
void buildMenu(MenuBar& bar, const Row& menu, std::initializer_list<Row> rows)
{
    MenuItem* created = make(menu);
    created->setSubmenu(true);
    created->setKeyboardShortcut(QString());
    bar.Append(created);
    for (const Row& row : rows)
        bar.Child(QString::fromUtf16(menu.name))->Append(make(row));
}

} // namespace

MenuBarNWN& MenuBarNWN::shared()
{
    static MenuBarNWN* const bar = new MenuBarNWN;  // kept to the end of the run
    return *bar;
}

MenuBarNWN::MenuBarNWN()
{
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
}

void MenuBarNWN::Untitled0()
{
    buildMenu(*this, {u"FileMenu", u"&File"},
              {
                  {u"NewSubmenu", u"New", u"", Kind::Submenu},
                  {u"FileOpen", u"Open...", u"Cmd+O"},
                  {u"FileOpenRecent", u"Open Recent", u"", Kind::Submenu},
                  {u"UntitledSeparator", u"-"},
                  {u"FileConfigure", u"Configure Game"},
                  {u"FileCommunityLinks", u"Community Links"},
                  {u"FileBuild", u"Build"},
                  {u"FileMergeContentTool", u"Merge Content Tool"},
                  {u"FileVaultScraper", u"VaultScraper"},
                  {u"FileCompareFolders", u"Compare Folders"},
                  {u"FileClose", u"Close", u"Cmd+W"},
                  {u"FileSave", u"Save", u"Cmd+S"},
                  {u"FileForceSave", u"Force Save", u"Cmd+Option+Control+S"},
                  {u"FileSaveAs", u"Save As...", u"Cmd+Shift+S"},
                  {u"FileSaveTo", u"Save To...", u"Cmd+Option+S"},
                  {u"FileRevertToSaved", u"Revert to Saved"},
                  {u"UntitledSeparator0", u"-"},
                  {u"FilePrint", u"Print", u"Cmd+P"},
                  {u"FilePageSetup", u"Page Setup...", u"Cmd+Shift+P"},
                  {u"UntitledSeparator2", u"-"},
                  {u"FileQuit", u"&Quit", u"Cmd+Q", Kind::Quit},
              });
    // "Text File" goes into the New submenu once that hangs in the File menu.
    Child(QStringLiteral("FileMenu"))
        ->Child(QStringLiteral("NewSubmenu"))
        ->Append(make({u"FileNew", u"Text File", u"Cmd+N"}));
}

void MenuBarNWN::Untitled1()
{
    buildMenu(*this, {u"EditMenu", u"&Edit"},
              {
                  {u"EditUndo", u"&Undo", u"Cmd+Z"},
                  {u"UntitledMenu1", u"-"},
                  {u"EditCut", u"Cu&t", u"Cmd+X"},
                  {u"EditCopy", u"&Copy", u"Cmd+C"},
                  {u"EditPaste", u"&Paste", u"Cmd+V"},
                  {u"EditClear", u"&Delete"},
                  {u"UntitledMenu0", u"-"},
                  {u"EditSelectAll", u"Select &All", u"Cmd+A"},
                  {u"UntitledSeparator7", u"-"},
                  {u"EditInsertRow", u"Insert Row"},
                  {u"EditVoidRow", u"Void Row"},
                  {u"EditDuplicateRow", u"Duplicate Row"},
                  {u"EditPadToRow", u"Pad To Row..."},
                  {u"EditFixLineNumber", u"Fix Line Numbers"},
                  {u"EditSaveTLKValues", u"Save TLK Values"},
                  {u"EditToggleCustomTLK", u"Toggle Custom TLK", u"Cmd+T"},
                  {u"UntitledSeparator1", u"-"},
                  {u"EditFind", u"Find", u"Cmd+F"},
                  {u"EditFindAgain", u"FindAgain", u"Cmd+G"},
                  {u"UntitledSeparator8", u"-"},
                  {u"EditPreferences", u"Preferences", u"", Kind::Prefs},
                  {u"EditScriptUpdateSyntax", u"ScriptUpdateSyntax"},
              });
}

void MenuBarNWN::Untitled2()
{
    buildMenu(*this, {u"CompareMenu", u"Compare"},
              {
                  {u"CompareExtractSQL", u"Extract SQL"},
                  {u"UntitledSeparator10", u"-"},
                  {u"CompareExtractDiff", u"Extract Diff"},
                  {u"CompareRevertLine", u"Revert Line"},
                  {u"UntitledSeparator9", u"-"},
                  {u"CompareNone", u"None", u"", Kind::VersionNone},
                  {u"UntitledSeparator3", u"-"},
              });
}

void MenuBarNWN::Untitled3()
{
    buildMenu(*this, {u"ColumnsMenu", u"Columns"},
              {
                  {u"ColumnsNone", u"None"},
                  {u"UntitledSeparator6", u"-"},
              });
}

void MenuBarNWN::Untitled4()
{
    buildMenu(*this, {u"DocumentsMenu", u"Windows"},
              {
                  {u"WindowMinimize", u"Minimize", u"Cmd+M"},
                  {u"WindowZoom", u"Zoom"},
                  {u"UntitledSeparator4", u"-"},
                  {u"WindowBringAllToFront", u"Bring All To Front"},
                  {u"UntitledSeparator5", u"-"},
              });
}

} // namespace wg
