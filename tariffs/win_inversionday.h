#pragma once
// TFInversionDay ("Инверсные и другие дни."): the inverse days and the two
// further kinds of day, each a list of dates with its name, edited in
// memory and written back completely. Without the configuration right the
// window only shows them.

#include "tariffs/inversedays.h"

#include <QtWidgets/QDialog>

#include <array>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace tariffs {

// Dates in the lists: the workstation's short date format of the
// installations (day.month.year).
QString dayListText(const QDate &date);

class TFInversionDay : public QDialog {
    Q_OBJECT
public:
    explicit TFInversionDay(QWidget *parent = nullptr);
    ~TFInversionDay() override;

    InverseDays &days() { return m_days; }
    bool editable() const { return m_editable; }

    QLabel *lExplain = nullptr;
    QCalendarWidget *mc = nullptr;
    QListWidget *lb = nullptr;
    QListWidget *lb2 = nullptr;
    QListWidget *lb3 = nullptr;
    QLineEdit *eDay = nullptr;
    QLineEdit *eDay2 = nullptr;
    QLineEdit *eDay3 = nullptr;
    // Per list: ">" adds the calendar's date, "<" removes the selected date,
    // "<<" empties the list.
    std::array<QToolButton *, kDayLists> sbAdd{};
    std::array<QToolButton *, kDayLists> sbDelete{};
    std::array<QToolButton *, kDayLists> sbDeleteAll{};
    QPushButton *btnSort = nullptr;      // "Сортировать все дни по возрастанию"
    QPushButton *btnRefresh = nullptr;   // "Обновить"
    QPushButton *btnSave = nullptr;      // "Применить"
    QPushButton *btnSaveExit = nullptr;  // "OK"
    QPushButton *btnCancel = nullptr;    // "Отмена"

    QListWidget *list(int index) const { return m_lists[size_t(index)]; }
    QLineEdit *nameEdit(int index) const { return m_names[size_t(index)]; }

    // Handlers.
    void FormActivate();               // reloads, unsaved changes are lost
    bool LoadDays();                   // false after a database error (shown)
    void AddDate(int list);            // ">"
    void DeleteDate(int list);         // "<"
    void DeleteAll(int list);          // "<<"
    void SortAll();
    bool Save();                       // sorts, one transaction; false after an error (shown)
    void btnSaveClick();
    void btnSaveExitClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyRights();
    void showLists();

    InverseDays m_days;
    std::array<QListWidget *, kDayLists> m_lists{};
    std::array<QLineEdit *, kDayLists> m_names{};
    bool m_editable = false;
    bool m_loaded = false;
};

} // namespace tariffs
