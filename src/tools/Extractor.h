#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class Extractor;
}

namespace wg {

// "Extractor", a test window of the page parser and the HTTP client: from a
// start address it fetches pages breadth first, up to a page limit, and lists
// every link and every image address found (each list through its own filter,
// images larger than a minimum size), one per line. At most one exists. Main
// thread only.
class Extractor : public QWidget {
    Q_OBJECT
public:
    static Extractor* showSingle();
    [[nodiscard]] static Extractor* instance();

    explicit Extractor(QWidget* parent = nullptr);
    ~Extractor() override;

    // ---- Handlers (connected in the constructor) ---------------------------
    void URLPop_Open();
    void URLPop_Change();
    void OpenURLbutton_Action();

    // One run: fills both result areas.
    void Suck(const QString& startAddress, qint32 pageLimit, const QString& linkFilter, const QString& imageFilter,
              qint32 minimumSize);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::Extractor> ui;
    bool m_running = false;
    bool m_closed = false;
    static QPointer<Extractor> s_instance;
};

} // namespace wg
