#pragma once
// TF_State: the device and channel state window ("Состояние устройств и
// каналов связи"). Shows whether the polling server is alive, when each
// device was last read, and the history of exchange results over a range
// of days, optionally for one metering point. It only reads.
//
// Created on first use, kept for the run and shown modally each time; the
// range and the point filter persist between showings.

#include "monitor/devicestate.h"
#include "platform/ui/searchcombo.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QStatusBar;
class QTableView;
class QTableWidget;
class QToolButton;

namespace structure { class TF_Calendar; }

class TNoteDataSet;

namespace monitor {

// The last exchange of every device: "Место расположение устройства",
// "Время последнего обмена с устройством". Rows are read in batches as the
// view scrolls to them (a large installation has a million devices).
class TLastExchangeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TLastExchangeModel(QObject *parent = nullptr);
    ~TLastExchangeModel() override;

    // Runs the statement and reads the first batch; errors propagate.
    void open();
    void fetchAll();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void readRows(int count);

    std::unique_ptr<TNoteDataSet> m_query;   // open while rows remain
    std::vector<std::pair<QString, QString>> m_rows;
};

// Rows of the exchange history: "Дата Время", "Точка учета",
// "Ошибка исполнения", "Команда обмена".
class TStateHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QDateTime time;
        QString device;
        bool qualityNull = true;
        qint64 quality = 0;
        QString command;
    };

    explicit TStateHistoryModel(QObject *parent = nullptr);

    void setRows(std::vector<Row> rows);
    void clear();
    const Row &row(int i) const { return m_rows.at(size_t(i)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> m_rows;
};

} // namespace monitor

class TF_State : public QDialog {
    Q_OBJECT
public:
    // today: the date of the window's creation (the current date unless a
    // test gives one).
    explicit TF_State(QWidget *parent = nullptr, const QDate &today = QDate::currentDate());
    ~TF_State() override;   // FormDestroy

    // Runs the calendar dialog; tests replace it to answer it.
    std::function<int(QDialog &)> runModal;

    // Controls.
    QLabel *LabelDate = nullptr;
    QToolButton *SBBUp = nullptr;
    QToolButton *SBBDown = nullptr;
    QToolButton *SBDate = nullptr;
    QToolButton *SBEUp = nullptr;
    QToolButton *SBEDown = nullptr;
    // The point filter: "<Все>" and the points matching the typed text,
    // at most PointFilterLimit of them.
    ui::TSearchComboBox *CBObject = nullptr;
    static constexpr int PointFilterLimit = 200;
    QTableView *DBGridState = nullptr;
    QGroupBox *gbCurrent = nullptr;
    QLabel *LabelStatus = nullptr;
    QTableView *DBGridLast = nullptr;   // rows of TLastExchangeModel
    QStatusBar *StatusBar1 = nullptr;

    monitor::TStateHistoryModel *history() const { return m_history; }
    const monitor::StateRange &range() const { return m_range; }
    QDate today() const { return m_today; }
    // The statement the history query last ran.
    QString historySql() const { return m_historySql; }

    // Handlers.
    void UPDateSQL();
    void FormActivate();
    void CBObjectChange();
    void SBBUpClick();
    void SBBDownClick();
    void SBDateClick();
    void SBEUpClick();
    void SBEDownClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_widthsStored = false;   // column widths came from the settings store
    void FormCreate();
    void buildLayout();
    ui::SearchResult findFilterPoints(const QString &typed);
    void openLastExchange();
    void readOnLine();
    void rewriteDateLabel();

    QDate m_today;
    QDate m_calendarDate;
    monitor::StateRange m_range;
    monitor::TStateHistoryModel *m_history = nullptr;
    monitor::TLastExchangeModel *m_last = nullptr;
    QString m_historySql;
    structure::TF_Calendar *m_calendar = nullptr;
};
