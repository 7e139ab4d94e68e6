#pragma once
// TActionForm: the event journal a meter delivered ("Просмотр журнала
// событий устройства"). The point data frame hands over the point's name
// and the TMA of its journal signal; the events of the date range are read
// from C_HOUR_RAW on "refresh" and decoded into event names.

#include "monitor/eventjournal.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QTableWidget;
class QToolButton;

namespace structure { class TFdmzolv; }

// What printing and export of the journal hand over.
struct ActionListOutput {
    QString title;
    QString secondHeader;          // print: now + "       Исполнитель: " + full name + "\r"
    QString sheetName;             // export: "АСУЭ"
    int reportNumber = monitor::JournalReportNumber;
    bool selectedOnly = false;
    bool printNow = false;         // toolbar button: print at once
    bool showProgress = false;     // export: rows * columns > 200
    QStringList captions;
    QList<QStringList> rows;       // the rows handed over (selected only when asked)
};

class TActionForm : public QDialog {
    Q_OBJECT
public:
    // dataModule nullptr: the running client's tree data module, or an own one.
    explicit TActionForm(QWidget *parent = nullptr, structure::TFdmzolv *dataModule = nullptr);
    ~TActionForm() override;

    // Handed over before showing.
    QString PointName;
    QString Tma;
    void setJournal(const QString &pointName, const QString &tma);

    // Date range, both today at creation.
    QDateTime BegDate;
    QDateTime EndDate;

    // Today's date; tests fix it.
    std::function<QDateTime()> now;

    // The report window and the spreadsheet export take the list through
    // these; without them printing and export stay disabled.
    using OutputHandler = std::function<void(QWidget *parent, const ActionListOutput &)>;
    static void setPrintHandler(OutputHandler handler);
    static void setExportHandler(OutputHandler handler);

    // Controls.
    QToolButton *tbRefresh = nullptr;
    QToolButton *tbDate = nullptr;
    QToolButton *TBXl = nullptr;
    QToolButton *TBPrint = nullptr;
    QMenu *pmXl = nullptr;
    QMenu *pmPrint = nullptr;
    QCheckBox *cbExclude = nullptr;       // "Исключить обмен и сохранение данных"
    QLabel *lbDate = nullptr;
    QTableWidget *ActionListView = nullptr;

    // Handlers.
    void FormCreate();
    void FormActivate();
    void tbRefreshClick();
    void tbDateClick();
    // selectedOnly: "Выделенные строки".
    void TBXlClick(bool selectedOnly);
    void TBPrintClick(bool selectedOnly, bool printNow);
    // True when the journal was read.
    bool LoadJournal();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ActionListOutput output(bool selectedOnly) const;
    void updateOutputButtons();
    structure::TFdmzolv *m_dm = nullptr;
};
