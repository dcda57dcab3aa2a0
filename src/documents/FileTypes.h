#pragma once

#include <QString>
#include <QStringList>

namespace wg {

// One kind of file the program opens, creates or offers in its dialogs. The
// two codes are kept as the type table gives them, although this platform
// keeps no type or creator codes on files.
struct FileType {
    QString Name;        ///< "application/2da"; a FileType stands for this text
    QString Extensions;  ///< without dots, ";"-separated; upper-case forms are items of their own
    QString MacType;
    QString MacCreator;
    QString Words;  ///< what a chooser calls the type: "2DA tables"; empty: Name

    [[nodiscard]] QStringList extensionList() const;
    // The name-filter text of Qt's file dialogs, in words, each extension once
    // (the choosers match letter case either way): "2DA tables (*.2da *.3da)".
    [[nodiscard]] QString dialogFilter() const;
    operator QString() const { return Name; }  // NOLINT: the program uses an entry as its name
};

// Two entries together give a filter that admits both kinds ("a;b").
[[nodiscard]] QString operator+(const FileType& a, const FileType& b);

// The program's table of file types: eighteen shared entries, built once and
// never changed. Every accessor returns the same object on every call.
namespace FileTypes {
void _Initialize();  ///< builds the table; later calls (and the accessors) find it built

const FileType& ApplicationAny();
const FileType& Application2da();
const FileType& DocumentTxt();
const FileType& DocumentUpdate();
const FileType& DocumentNWScript();
const FileType& DocumentTlk();
const FileType& DocumentHak();
const FileType& DocumentSql();
const FileType& ApplicationCfg();
const FileType& DocumentIni();
const FileType& DocumentErf();
const FileType& DocumentPkx();
const FileType& DocumentKey();
const FileType& DocumentPrj();

// Every type name in table order, each followed by ";".
[[nodiscard]] QString All();
// The filters of File > Open: "Game files" with every kind the program opens,
// then one filter per kind in words ("Talk tables (*.tlk)", "INI files
// (*.ini)"), then "All Files (*)"; joined by ";;" as Qt's file dialogs take them.
[[nodiscard]] QString openDialogFilters();
// Every entry in table order.
[[nodiscard]] QList<const FileType*> entries();
// The name of the first entry whose extension list holds the file's extension
// (letter case ignored); empty when none does. The platform keeps no type codes.
[[nodiscard]] QString typeNameOf(const QString& fileName);
} // namespace FileTypes

} // namespace wg
