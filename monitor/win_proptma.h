#pragma once
// TFPropTMA: "Свойства параметра". Puts a signal on hand input or takes it
// off (a constant, a graph of the catalogue, or the value of another
// signal), carries the change into the hourly statement from a chosen time
// and recomputes what depends on it, and shows the signal's recent history
// as a table and a graph, both printable. Opened modally from the signal
// properties panel ("Дополнительно >>"), which gets the mode back.

#include "monitor/hourrecalc.h"
#include "monitor/proptma.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;
class QToolButton;
class TMyGraph;

// The hand-input record exchanged with the properties panel.
struct THandRecord
{
    QString tma;
    QString integralSource; // "Интегрируется по" of the panel
    QString alternative;    // the replacing signal (mode 4)
    int graphId = 0;        // CAT_HAND_GRAPH.ID (mode 2)
    double constant = 0;    // mode 1
    int mode = 0;           // MAIN.F_HAND: 0, 1, 2, 4
};

class TFPropTMA : public QDialog
{
    Q_OBJECT
public:
    TFPropTMA(QWidget *parent, const THandRecord &record);
    ~TFPropTMA() override;

    const THandRecord &record() const { return m_record; }

    // Controls.
    QTabWidget *pcMain = nullptr;
    QWidget *tsChange = nullptr, *tsTable = nullptr, *tsGraph = nullptr;
    QLineEdit *edName = nullptr;       // "Выбран параметр:" (hint: the TMA)
    QLineEdit *edLastChange = nullptr; // "Последнее изменение"
    QLineEdit *edValue = nullptr;      // "Значение"
    QLineEdit *edQuality = nullptr;    // "Достоверность"
    QLineEdit *edHand = nullptr;       // "Ручной ввод"
    QLineEdit *edSource = nullptr;     // the source of the current mode
    QLineEdit *edActionTime = nullptr; // "Поставлено/снято"
    QLineEdit *edExecutor = nullptr;   // "Исполнитель"
    QGroupBox *gbOrder = nullptr;      // "Слушаюсь и повинуюсь"
    QGroupBox *rgHand = nullptr;       // "Поставить на ручной ввод "
    QButtonGroup *handChoice = nullptr;
    QRadioButton *rbOff = nullptr, *rbConst = nullptr, *rbGraph = nullptr, *rbAlter = nullptr;
    QLineEdit *edConst = nullptr;
    QComboBox *cbGraph = nullptr; // "Набор графиков"
    QComboBox *cbAlter = nullptr; // "Альтернативная замена"
    QGroupBox *rgFrom = nullptr;  // "Применить начиная "
    QRadioButton *rbNow = nullptr, *rbFrom = nullptr;
    QDateEdit *dtpFromDate = nullptr;
    QTimeEdit *dtpFromTime = nullptr;

    QWidget *pnPeriod = nullptr; // "Посмотреть статистику  с" ... "по"
    QDateEdit *dtpBeginDate = nullptr, *dtpEndDate = nullptr;
    QTimeEdit *dtpBeginTime = nullptr, *dtpEndTime = nullptr;
    QRadioButton *rbHourRep = nullptr; // "Из часовой ведомости"
    QRadioButton *rbRetro = nullptr;   // "Из ретроспективы с дискретностью"
    QComboBox *cbStep = nullptr;       // "  Все. " ... "  1 час"
    QProgressBar *Animate = nullptr;
    QTableWidget *sgHistory = nullptr;
    QToolButton *tbPrintTable = nullptr;
    QAction *miPrintSelected = nullptr; // "Изменить настройки. Печать выделенных строк."
    QAction *miPrintSettings = nullptr; // "Изменить настройки. Печать."
    TMyGraph *Graph = nullptr;
    QToolButton *sbAprox = nullptr; // smoothing
    QToolButton *tbPrintGraph = nullptr;
    QMenu *pmGraph = nullptr;
    QAction *miGraphSettings = nullptr; // "Изменить настройки. Печать."

    QPushButton *bApply = nullptr; // "Применить"
    QPushButton *bExit = nullptr;  // "Выход"
    QTimer *tmRefresh = nullptr;

    // Handlers (public so that tests drive them).
    void FormActivate();
    void choiceClick(); // enabling rules
    void bApplyClick();
    void tmRefreshTimer();
    void pageChange();
    void LoadHistory();
    void ShowGraph();
    void sbAproxClick();
    void printTable(bool withSettings, bool selectedOnly);
    void printGraph(bool withSettings);
    void markHistory() { m_historyDirty = true; }

    bool historyDirty() const { return m_historyDirty; }
    const QList<monitor::HistoryRow> &historyRows() const { return m_rows; }
    QString signalName() const { return m_display.name; }
    double statementInterval() const { return m_recalc->statementInterval(); }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QWidget *buildChangePage();
    QWidget *buildTablePage();
    QWidget *buildGraphPage();
    QWidget *buildPeriod();
    QWidget *buildButtons();
    void reopenDisplays();
    void showSource(const QString &text);
    void selectEntry(QComboBox *box, const QString &text);
    void applyRights();
    bool mayApply() const;
    int chosenMode() const;

    THandRecord m_record;
    monitor::SignalDisplay m_display;
    std::unique_ptr<monitor::NoteRecalcCalls> m_calls;
    std::unique_ptr<monitor::HourRecalc> m_recalc;
    QList<monitor::HistoryRow> m_rows;
    bool m_historyDirty = true;
    bool m_activated = false;
};

namespace monitor {

// The opener the properties panel calls: shows the window for the signal
// modally and returns the mode in force when it closes.
int openHandInput(QWidget *parent, const QString &tma, const QString &integralSource, int mode);

} // namespace monitor
