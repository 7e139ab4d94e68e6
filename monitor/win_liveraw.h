#pragma once
// TLiveRawForm: data straight from the hardware ("Получение данных напрямую
// с аппаратуры"). The operator picks a device command in the tree; the
// request goes into a C_LIVE_RAW row that the polling server executes, and
// the window polls the row every 500 ms until the final code, then shows
// the decoded answer. Also the two archive dialogs of telemechanics
// controllers, TFLiveSelArchiv and TFLiveSelCountDate.

#include "monitor/liveraw.h"
#include "monitor/resultcodes.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMetaType>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTableWidget;
class QTimeEdit;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace structure { class TFdmzolv; }

namespace monitor {

// Node kinds of the window's tree.
enum LiveNodeKind {
    LiveKindRoot = 0,
    LiveKindDivision = 1,
    LiveKindCp = 2,
    LiveKindPoint = 3,
    LiveKindDevice = 4,
    LiveKindCommand = 5,
};

// The record of a tree node.
struct LiveNodeData {
    int kind = LiveKindRoot;
    qint32 pointId = 0;        // kind 3
    qint32 deviceType = 0;     // kinds 4, 5: ID_COUNT_TYPE
    qint32 deviceId = 0;       // kinds 4, 5: ID_COUNT
    qint32 commandId = 0;      // kind 5: ID_COMMANDER
    QString command;           // kind 5: COMMANDA, up to 255 characters
    bool noReload = false;     // organisations
};

// The record of an item (structure nodes of kinds 0..3 included);
// nullopt for placeholders.
std::optional<LiveNodeData> liveNodeData(const QTreeWidgetItem *item);

// The six archives of a controller, indexes 0 to 5.
QStringList liveArchiveNames();

} // namespace monitor

Q_DECLARE_METATYPE(monitor::LiveNodeData)

// "Вибір архіву.": the archive of a controller to read.
class TFLiveSelArchiv : public QDialog {
    Q_OBJECT
public:
    explicit TFLiveSelArchiv(QWidget *parent = nullptr);
    int archiveIndex() const;
    void setArchiveIndex(int index);

    QGroupBox *rgArchive = nullptr;
    QButtonGroup *archiveGroup = nullptr;
    QToolButton *bApply = nullptr;
};

// "Інформаці для перегляду архівів": archive, event count and the time of
// the first event.
class TFLiveSelCountDate : public QDialog {
    Q_OBJECT
public:
    explicit TFLiveSelCountDate(QWidget *parent = nullptr, const QDate &today = QDate::currentDate());
    int archiveIndex() const;
    void setArchiveIndex(int index);
    int eventCount() const;
    // The date of the date field with the time of the time field.
    QDateTime firstEventTime() const;

    QGroupBox *rgArchive = nullptr;
    QButtonGroup *archiveGroup = nullptr;
    QSpinBox *seCount = nullptr;
    QDateEdit *dtpDate = nullptr;
    QTimeEdit *dtpTime = nullptr;
    QToolButton *bApply = nullptr;
};

// What printing and export of the value list hand over.
struct LiveListOutput {
    QString title;
    QString secondHeader;          // print: the user's full name + "\r"
    QString sheetName;             // export
    int reportNumber = monitor::LiveReportNumber;
    bool selectedOnly = false;
    bool printNow = false;         // toolbar button: print at once
    bool showProgress = false;     // export: rows * columns > 200
    QStringList captions;
    QList<QStringList> rows;
    QList<bool> selected;
};

class TLiveRawForm : public QDialog {
    Q_OBJECT
public:
    // dataModule nullptr: the running client's tree data module, or an own one.
    explicit TLiveRawForm(QWidget *parent = nullptr, structure::TFdmzolv *dataModule = nullptr);
    ~TLiveRawForm() override;

    // Runs the archive dialogs; tests replace it to answer them.
    std::function<int(QDialog &)> runModal;
    // Time stamps of controller rows; tests fix it.
    std::function<QDateTime()> now;

    // The report window and the spreadsheet export take the value list
    // through these; without them printing and export stay disabled.
    using OutputHandler = std::function<void(QWidget *parent, const LiveListOutput &)>;
    static void setPrintHandler(OutputHandler handler);
    static void setExportHandler(OutputHandler handler);

    // Controls.
    QTreeWidget *pcTree = nullptr;
    QTableWidget *valList = nullptr;
    QTreeWidget *CommandStatus = nullptr;
    QToolButton *tbRefresh = nullptr;
    QToolButton *tbRun = nullptr;
    QToolButton *TBXl = nullptr;
    QToolButton *TBPrint = nullptr;
    QMenu *pmXl = nullptr;
    QMenu *pmPrint = nullptr;
    QAction *miXlSelected = nullptr;
    QAction *miXlAll = nullptr;
    QAction *miPrintAll = nullptr;
    QAction *miPrintSelected = nullptr;
    QLabel *Label1 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QLineEdit *editS = nullptr;
    QTimer *tRun = nullptr;

    TFLiveSelArchiv *FLiveSelArchiv = nullptr;
    TFLiveSelCountDate *FLiveSelCountDate = nullptr;

    qint64 CurrentLiveRawId = -1;
    // A request no polling server has taken (still state -1) after this
    // long: the window says so and offers to cancel it (milliseconds).
    int NoServerNoticeMs = 30000;
    QElapsedTimer RequestAge;          // since the request was written
    bool NoServerNoticeShown = false;

    // Handlers.
    void noServerNotice();
    void showNoServerNote();
    void FormShow();
    void pcTreeChange();
    void pcTreeExpanding(QTreeWidgetItem *node);
    void tbRunClick();
    void tRunTimer();
    void tbRefreshClick();
    void TBPrintClick(bool selectedOnly, bool printNow);
    void TBXlClick(bool selectedOnly);

    // Operations.
    void SendLiveRequest();
    void CancelLiveRequest();
    qint64 ReadLiveState();
    void ShowLiveStatus(qint64 code);
    void AddStatusRow(const QString &text);
    void LoadLiveAnswer();
    void ParseLiveAnswer(const QString &text);

    // The status row shown on top and its icon.
    QString topStatusText() const;
    monitor::LiveIcon topStatusIcon() const;
    // The value list as rows of texts.
    QList<QStringList> valueRows() const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;   // every way of closing ends here

private:
    QString m_noServerNote;

    void FormCreate();
    void FormClose();
    void buildLayout();
    void loadTree();
    QTreeWidgetItem *selectedNode() const;
    QString pointNameOf(QTreeWidgetItem *node) const;
    void markTopFailed(const QString &text);
    void clearValues();
    bool outputReady() const;
    void updateOutputButtons();
    LiveListOutput listOutput(bool selectedOnly) const;

    structure::TFdmzolv *m_dm = nullptr;
    bool m_closing = false;
};
