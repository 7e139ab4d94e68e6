#pragma once
// The calendar dialog TF_Calendar: picks one day or a period (and, in shift
// mode, a shift), and writes the choice into a label. TCalendarState holds
// the choice and its rules without any widget.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace structure {

QString monthNominative(int month);   // "Январь" .. "Декабрь"
QString monthGenitive(int month);     // "Января" .. "Декабря"
// "05 Января 2004г."
QString calendarDateText(const QDate &date);

enum class Shift { None, First, Second, All };

struct TCalendarState {
    bool periodMode = true;
    bool shiftMode = false;
    QDate start;
    QDate end;
    QDate selected;          // the day selected in the grid
    bool used = false;       // a date button was pressed since activation
    Shift shift = Shift::All;

    void pressStart();       // "Начальная дата"
    void pressEnd();         // "Конечная дата"
    void apply();            // "Применить" / double click
    void activate() { used = false; }
    QString labelText() const;
};

class TF_Calendar : public QDialog {
    Q_OBJECT
public:
    explicit TF_Calendar(QWidget *parent = nullptr);

    // Opening: period or single-date mode, shift mode, the period and the
    // date shown; the label is updated with the choice.
    void Open(QLabel *label, bool periodMode, bool shiftMode, const QDate &start, const QDate &end,
              const QDate &shown);

    TCalendarState &state() { return m_state; }
    void selectDate(const QDate &date);   // as a click in the grid
    QDate shownMonth() const { return m_month; }

    QPushButton *bPrevMonth = nullptr;
    QPushButton *bNextMonth = nullptr;
    QPushButton *bPrevYear = nullptr;
    QPushButton *bNextYear = nullptr;
    QLabel *LabelMonth = nullptr;
    QLabel *LabelYear = nullptr;
    QPushButton *bStart = nullptr;
    QPushButton *bEnd = nullptr;
    QPushButton *bApply = nullptr;
    QPushButton *bCancel = nullptr;
    QTableWidget *Grid = nullptr;
    QRadioButton *rbShift1 = nullptr;
    QRadioButton *rbShift2 = nullptr;
    QRadioButton *rbShiftAll = nullptr;

public Q_SLOTS:
    void bStartClick();
    void bEndClick();
    void bApplyClick();
    void bCancelClick();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showMonth(const QDate &anyDayOfMonth);
    void updateLabel();
    void setDateButtonsVisible(bool visible);

    TCalendarState m_state;
    QDate m_month;
    QLabel *m_label = nullptr;
};

} // namespace structure
