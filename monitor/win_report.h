#pragma once
// TReportForm: "Формирование и печать отчета". Prints what other windows
// show, a table (list or string grid) or a graph, through the report
// template of its kind (REPORT_PRINT) and the title, footer and fonts stored
// per report number (PRINTTITLE); graph options live in Temp.tmp. Created at
// start-up and kept; the callers prepare it and either print at once
// (PrintPreview) or show it modally for the user to adjust the settings.

#include "monitor/reportjob.h"
#include "monitor/reportsettings.h"
#include "platform/report/reporttemplate.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class TMyGraph;

class TReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportForm(QWidget *parent = nullptr);
    ~TReportForm() override;

    // Preparation: each remembers the source and runs Setup.
    void PrepareList(const monitor::ReportTable &list, int number, const QString &userText, const QString &nameText);
    void PrepareList(const QTableWidget *list, bool selectedOnly, int number, const QString &userText,
                     const QString &nameText);
    void PrepareList(const QTreeWidget *list, bool selectedOnly, int number, const QString &userText,
                     const QString &nameText);
    void PrepareGrid(const QTableWidget *grid, const QString &nameText, int number, const QString &userText);
    void PrepareGraph(TMyGraph *graph, const QString &nameText, int number, const QString &userText);

    void Setup();
    bool LoadTemplate(int kind);
    bool LoadSettings(int number);
    bool SaveSettings(int number);
    void PrintPreview();

    // Shows the window modally (after a preparation); tests replace the runner.
    int showModal();
    static std::function<int(QDialog &)> &modalRunner();

    // Now, for [Date] and [Time]; tests fix it.
    std::function<QDateTime()> now;

    // State.
    int Kind = monitor::ReportKindTable;
    int Number = 0;
    QString UserText;
    QString NameText;
    monitor::ReportSettings Settings;          // the five font records and the templates
    monitor::GraphPrintOptions GraphOptions;
    report::ReportTemplate Template;
    bool TemplateLoaded = false;
    QPrinter *printer() const { return m_printer.get(); }
    QList<int> tickedColumns() const;

    // Controls.
    QGroupBox *gbTitle = nullptr;
    QPlainTextEdit *MemoTitle = nullptr;
    QButtonGroup *rgTitle = nullptr;
    QPushButton *bTitleFont = nullptr;
    QGroupBox *gbSummary = nullptr;
    QPlainTextEdit *MemoSummary = nullptr;
    QButtonGroup *rgSummary = nullptr;
    QPushButton *bSummaryFont = nullptr;
    QGroupBox *gbTable = nullptr;
    QButtonGroup *rgTable = nullptr;
    QPushButton *bTableHeaderFont = nullptr;
    QPushButton *bTableTextFont = nullptr;
    QGroupBox *gbColumns = nullptr;
    QList<QCheckBox *> cbColumns;
    QGroupBox *gbGraph = nullptr;
    QCheckBox *cbPrintColor = nullptr;
    QSpinBox *seWidth = nullptr;
    QSpinBox *seHeight = nullptr;
    QLabel *lbPageSize = nullptr;
    QRadioButton *rbPortrait = nullptr;
    QRadioButton *rbLandscape = nullptr;
    QPushButton *bPageSetup = nullptr;
    std::array<QSpinBox *, 10> sePenWidth{};
    QPushButton *bPreview = nullptr;
    QPushButton *bSave = nullptr;
    QPushButton *bRestore = nullptr;
    QPushButton *bExit = nullptr;
    QAction *miPreview = nullptr;
    QAction *miSave = nullptr;
    QAction *miRestore = nullptr;
    QAction *miReportOptions = nullptr;
    QAction *miPageSetup = nullptr;

    // Handlers.
    void bSaveClick();
    void bRestoreClick();
    void chooseFont(monitor::ReportArea area);
    void showPageSize();
    void pageSetup();
    void reportOptions();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QWidget *buildTexts();
    QWidget *buildTable();
    QWidget *buildGraph();
    QWidget *buildButtons();
    void buildMenu();
    void prepare(int kind, int number, const QString &userText, const QString &nameText);
    void fillColumns();
    void showSettings();      // records and templates into the controls
    void takeSettings();      // controls into the records and templates
    void loadGraphOptions();
    void saveGraphOptions();
    void showGraphOptions();
    void takeGraphOptions();
    void applyRights();
    QString graphSection() const;

    monitor::ReportTable m_table;
    QPointer<TMyGraph> m_graph;
    std::unique_ptr<QPrinter> m_printer;
};

namespace monitor {

// The report window of the run, created (component name "ReportForm") on
// the first call and kept.
TReportForm *reportWindow(QWidget *parent = nullptr);

// Sets the print handlers of the direct data window and the event journal.
void registerPrintHandlers();

} // namespace monitor
