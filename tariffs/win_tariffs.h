#pragma once
// TFtariffs ("Зоны учета"): the whole tariff schedule edited in memory and
// written back completely on "Применить" or "OK". TFNameSeason asks for the
// name of a new season. Without the configuration right the window only
// shows the schedule.

#include "tariffs/tariffschedule.h"

#include <QtWidgets/QDialog>

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tariffs {

class TZoneGrid;

class TFNameSeason : public QDialog {
    Q_OBJECT
public:
    explicit TFNameSeason(QWidget *parent = nullptr);

    QLineEdit *ESeason = nullptr;
    QPushButton *btnOk = nullptr;       // "Применить"
    QPushButton *btnCancel = nullptr;   // "Отмена"

    void FormActivate();                // clears the name

protected:
    void showEvent(QShowEvent *event) override;
};

class TFtariffs : public QDialog {
    Q_OBJECT
public:
    explicit TFtariffs(QWidget *parent = nullptr);
    ~TFtariffs() override;

    // Runs the season name dialog; tests replace it to answer the dialog.
    std::function<int(QDialog &)> runModal;

    TariffSchedule &schedule() { return m_schedule; }
    const TariffSchedule &schedule() const { return m_schedule; }
    bool editable() const { return m_editable; }
    bool loaded() const { return m_loaded; }

    QGroupBox *gbSeasons = nullptr;
    QListWidget *lbseason = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QGroupBox *gbMonths = nullptr;
    QListWidget *Clb = nullptr;
    QGroupBox *gbTariffNames = nullptr;
    std::array<QLabel *, kTariffCount> lTariff{};   // "A" ... "D" on the tariff colours
    QLineEdit *ea = nullptr;
    QLineEdit *eb = nullptr;
    QLineEdit *ec = nullptr;
    QLineEdit *ed = nullptr;
    QLabel *pnHeader = nullptr;                      // "Сезон " + name
    std::array<TZoneGrid *, kKindsOfDay> dg{};       // dg1 ... dg4
    QPushButton *btnSave = nullptr;                  // "Применить"
    QPushButton *btnSaveExit = nullptr;              // "OK"
    QPushButton *Button3 = nullptr;                  // "Отмена"
    TFNameSeason *FNameSeason = nullptr;

    // Handlers.
    void FormActivate();           // LoadTariffs, first season, RefreshSeasonView
    bool LoadTariffs();            // false after a database error (shown)
    void RefreshSeasonView();
    void lbseasonClick();
    void ClbClickCheck(int month);
    void btnAddClick();
    void btnDeleteClick();
    bool Save();                   // one transaction; false after a database error (shown)
    void btnSaveClick();
    void btnSaveExitClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyRights();
    void tariffNameEdited(int id, const QString &text);

    TariffSchedule m_schedule;
    std::array<QLineEdit *, kTariffCount> m_nameEdits{};
    bool m_editable = false;
    bool m_loaded = false;       // the last loading finished without error
    bool m_refreshing = false;
};

} // namespace tariffs
