#pragma once
// TParamsFrame: the "Данные т.у." tab of the main window. Lists the recorded
// parameters of a metering point, shows their hourly values for a period as
// a table and a chart, asks the polling server to re-read the last days and
// opens the device event journal.
//
// The reading and table building live in PointDataLogic (no widgets).

#include "structure/folv.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QSpinBox;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TMyGraph;
class TNoteDataSet;

namespace structure {

// One recorded parameter of a point.
struct PointParameter {
    QString tma;
    QString littleName;
    QString name;
};

// The value table and chart data built from C_HOUR_RAW rows.
struct PointValueTable {
    QStringList columns;                   // "Дата и время", then the short names
    struct Row {
        QDateTime time;
        QString caption;                   // the time as text
        QStringList cells;                 // one per parameter column
    };
    std::vector<Row> rows;
    std::vector<std::vector<QPointF>> series;   // per parameter column: (day number, value)
};

namespace PointDataLogic {

// Parameters of the point whose raw values are recorded, in ID order.
// Throws db::DbError.
std::vector<PointParameter> LoadParameters(qint32 pointId, QString *statement = nullptr);

// The address list for :MY_TMA_LIST: one numbered bind per address
// (":T1,:T2,..."), set by PrepareValues.
QString TmaList(const std::vector<PointParameter> &ticked);

// Prepares the value statement for the ticked parameters and the period.
void PrepareValues(TNoteDataSet &query, const std::vector<PointParameter> &ticked, bool processed,
                   const QDateTime &from, const QDateTime &to);

// Builds the table from an opened value statement.
PointValueTable Fill(TNoteDataSet &query, const std::vector<PointParameter> &ticked);

// Text of a time in the table and on the chart labels.
QString TimeText(const QDateTime &t);

// Moves the last-read time of the point's parameters back by `days` days
// (commit) and sends "REFR". The update fails silently; REFR is sent anyway.
// Returns whether the update succeeded.
bool ReRead(qint32 pointId, int days);

} // namespace PointDataLogic

class TParamsFrame : public QWidget, public IPointDataFrame {
    Q_OBJECT
public:
    explicit TParamsFrame(QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    void refresh(qint32 pointId, const QString &pointName) override { FrameRefresh(pointId, pointName); }

    void FrameRefresh(qint32 pointId, const QString &pointName);
    void LoadParameters();
    void ShowValues();
    void SetAllChecked(bool checked);
    void bUpdateClick();
    void tbActionClick();
    void tbDateClick();

    // Opens the device event journal (point name, address of ACTION).
    using JournalOpener = std::function<void(QWidget *parent, const QString &pointName, const QString &tma)>;
    static JournalOpener &journalOpener();

    // Printing of the value table (TBPrint and its items) and of the chart
    // (tbPrintGraph) through the report window; without a printer the
    // buttons stay disabled.
    struct PrintRequest {
        QString title;          // "Точка учета " + point name + "  " + period + " "
        QString secondHeader;   // now + "       Исполнитель: " + full name + "\r"
        bool selectedOnly = false;
        bool printNow = false;  // the button prints at once, the menu items show the report window
        bool graph = false;     // the chart instead of the table
    };
    using Printer = std::function<void(TParamsFrame &frame, const PrintRequest &request)>;
    static Printer &printer();
    void TBPrintClick(bool selectedOnly, bool printNow);

    // Export of the value table (TBXl and its items) into a spreadsheet
    // workbook; without an exporter the button stays disabled.
    struct ExportRequest {
        QString title;          // point name + "  " + period + " "
        QString sheetName = QStringLiteral("АСУЭ");
        bool selectedOnly = false;
        bool showProgress = false;   // more than 200 cells
    };
    using Exporter = std::function<void(TParamsFrame &frame, const ExportRequest &request)>;
    static Exporter &exporter();
    void TBXlClick(bool selectedOnly);
    // ToolButton14: value labels of all series on or off; ToolButton16:
    // point markers of all series between sizes 2 and 1.
    void ToolButton14Click();
    void ToolButton16Click();
    void tbPrintGraphClick();
    std::function<QDateTime()> now;   // tests fix it

    std::vector<PointParameter> Ticked() const;

    qint32 PointId = 0;
    QString PointName;
    QDateTime BegDate;
    QDateTime EndDate;
    PointValueTable Values;

    QLabel *LbDate = nullptr;
    QToolButton *tbRefresh = nullptr;
    QToolButton *tbDate = nullptr;
    QToolButton *tbAction = nullptr;
    QCheckBox *chbWokData = nullptr;
    QTreeWidget *ParListView = nullptr;
    QTreeWidget *ValListView = nullptr;
    TMyGraph *ValChart = nullptr;
    QSpinBox *seCountDay = nullptr;
    QPushButton *bUpdate = nullptr;
    QToolButton *ToolButton15 = nullptr;
    QToolButton *ToolButton18 = nullptr;
    QToolButton *TBPrint = nullptr;
    QToolButton *tbPrintGraph = nullptr;
    QToolButton *TBXl = nullptr;
    QToolButton *ToolButton14 = nullptr;
    QToolButton *ToolButton16 = nullptr;

private:
    PrintRequest printRequest() const;
    void showTable();
    void showChart();
    bool m_steps = true;
};

} // namespace structure
