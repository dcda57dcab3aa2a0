#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QMimeData;

namespace Ui {
class FileInformationShow;
}

namespace wg {

class FolderItem;

// "File CRC Inspector": files, folders and archives dropped on its well are
// indexed as one package manifest (PKX) whose text, with each file's sizes,
// dates and checksums, replaces the text area's. It writes no file. At most
// one exists. Main thread only.
class FileInformationShow : public QWidget {
    Q_OBJECT
public:
    static FileInformationShow* showSingle();
    [[nodiscard]] static FileInformationShow* instance();

    explicit FileInformationShow(QWidget* parent = nullptr);
    ~FileInformationShow() override;

    // ---- Handlers -----------------------------------------------------------
    void ImageWell1_Open();
    void ImageWell1_DropObject(const QMimeData& data);
    void ButtonClose_Action();
    // The drop's work on items already taken out of the drag.
    void IndexDroppedItems(const QList<FolderItem>& items);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();

    std::unique_ptr<Ui::FileInformationShow> ui;
    bool m_dropping = false;
    bool m_closed = false;
    static QPointer<FileInformationShow> s_instance;
};

} // namespace wg
