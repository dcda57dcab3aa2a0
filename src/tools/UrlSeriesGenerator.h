#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class UrlSeriesGenerator;
}

namespace wg {

// "URL Series Generator": expands an address pattern into one line per whole
// number from the start to the end number, "[999]" standing for the number
// (widened with the fill text) and "[AAA]" for the keyword. It fetches
// nothing. At most one exists. Main thread only.
class UrlSeriesGenerator : public QWidget {
    Q_OBJECT
public:
    // Longer series are refused: the whole list is one text in memory.
    static constexpr qint64 kMaximumLines = 1000000;

    static UrlSeriesGenerator* showSingle();
    [[nodiscard]] static UrlSeriesGenerator* instance();

    explicit UrlSeriesGenerator(QWidget* parent = nullptr);
    ~UrlSeriesGenerator() override;

    void Generate_Action();
    // The list from the fields, lines joined by CR, none after the last.
    [[nodiscard]] QString GenerateStrings() const;
    [[nodiscard]] static QString GenerateStrings(const QString& pattern, qint32 start, qint32 end,
                                                 const QString& fill, const QString& keyword);
    // The number text of step one: n in decimal, widened to the fill text's length.
    [[nodiscard]] static QString numberText(qint32 number, const QString& fill);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::UrlSeriesGenerator> ui;
    static QPointer<UrlSeriesGenerator> s_instance;
};

} // namespace wg
