#pragma once
// TFEdit_HourRaw: hand correction of a point's hourly energy values
// ("Изменение значений показаний  точек учета"). The operator picks a point
// and an energy kind, looks up the nearest stored value in an interval of
// a day and stores a new value, marked as entered by hand, at a chosen
// time. Without the configuration right the window only looks values up.

#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;
class QTreeWidget;

namespace structure { class TFdmzolv; }

class TFEdit_HourRaw : public QDialog {
    Q_OBJECT
public:
    // dataModule nullptr: the running client's tree data module, or an own one.
    explicit TFEdit_HourRaw(QWidget *parent = nullptr, structure::TFdmzolv *dataModule = nullptr);
    ~TFEdit_HourRaw() override;

    // Controls.
    QTreeWidget *tvPoint = nullptr;
    QComboBox *cbEnergy = nullptr;        // "Вид энергии"
    QDateEdit *dtpDay = nullptr;
    QTimeEdit *dtpBegin = nullptr;        // "Ближайшее к"
    QTimeEdit *dtpEnd = nullptr;          // "до"
    QToolButton *SBFNDNow = nullptr;
    QLabel *lbEnergyName = nullptr;
    QLineEdit *edFoundValue = nullptr;
    QDateEdit *dtpFoundDate = nullptr;
    QTimeEdit *dtpFoundTime = nullptr;
    QTimeEdit *dtpNewTime = nullptr;      // "Время"
    QLineEdit *edNewValue = nullptr;      // "Новое значение"
    QPushButton *sbSaveNew = nullptr;     // "Сохранить"
    QPushButton *btClose = nullptr;       // "Закрыть"

    // The selected point (kind 3 node) or 0.
    qint32 selectedPointId() const;
    // Parameter id of the chosen energy kind, 0 when none.
    qint32 selectedEnergyKind() const;

    // Handlers and operations.
    void FormCreate();
    void tvPointChange();
    void SBFNDNowClick();
    void sbSaveNewClick();
    void LoadEnergyKinds();
    void ReadNearestValue();
    // True when the value was written and committed.
    bool SaveHourValue();

private:
    bool canEdit() const;
    structure::TFdmzolv *m_dm = nullptr;
};
