#pragma once
// TFAddPoint ("Создание точки учета") and its two small dialogs:
// TFAddCountinPoint ("Добавить устройство в точку учета") picks a device
// that belongs to no point and takes its factors; TFAddTrPoint ("Добавить
// трансформатор") picks a free transformer. The creation itself is
// devices::createPoint (devices/pointcreation.h).

#include "devices/pointcreation.h"

#include <QtWidgets/QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTreeWidget;
class QVBoxLayout;

namespace devices {

class TFAddCountinPoint : public QDialog {
    Q_OBJECT
public:
    explicit TFAddCountinPoint(QWidget *parent = nullptr);
    QComboBox *lcbcount = nullptr;
    QLineEdit *ePlace = nullptr;       // "Место установки счетчика"
    QLineEdit *eAccession = nullptr;   // "Инвентарный номер"
    QLineEdit *new_ = nullptr;         // energy ("new")
    QLineEdit *nep = nullptr;
    QLineEdit *nec = nullptr;
    QLineEdit *nev = nullptr;
    QLineEdit *neNone = nullptr;       // "Коффициент отсутствует", always 1
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

    void FormActivate();
    void lcbcountChange();
    void UpdateOk();
    // The chosen device with the factor texts as typed.
    PointDevice chosen() const;
    // OK: refuses (message) a factor that is not a number.
    bool btOkClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    struct Row {
        QString place;
        QString accession;
    };
    QHash<qint64, Row> m_rows;
};

class TFAddTrPoint : public QDialog {
    Q_OBJECT
public:
    explicit TFAddTrPoint(QWidget *parent = nullptr);
    QLabel *LTrans = nullptr;
    QGroupBox *gbChoice = nullptr;
    QComboBox *lcbtr = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

    // 1 voltage, 2 current: the label and the statement.
    void SelectTransformerKind(int kind);
    TransformerKind kind() const { return m_kind; }
    void FormActivate();
    void UpdateOk();
    PointTransformer chosen() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QStandardItemModel *m_model = nullptr;
    TransformerKind m_kind = TransformerKind::Voltage;
};

class TFAddPoint : public QDialog {
    Q_OBJECT
public:
    explicit TFAddPoint(QWidget *parent = nullptr);

    QLineEdit *ename = nullptr;
    QComboBox *lcbcp = nullptr;
    QLineEdit *Eznak = nullptr;
    QGroupBox *gbCounts = nullptr;
    QTreeWidget *lvCount = nullptr;
    QGroupBox *gbParameters = nullptr;
    QTreeWidget *ListView = nullptr;
    QGroupBox *gbTransformers = nullptr;
    QTreeWidget *lvtr = nullptr;
    QPushButton *sbAddCount = nullptr;
    QPushButton *sbtrVoltage = nullptr;
    QPushButton *sbtrCurrent = nullptr;
    QPushButton *tbSavepoint = nullptr;
    QPushButton *btCancel = nullptr;

    // Id of the point created by the last successful "Применить".
    qint64 CreatedPointId = 0;
    QString CreatedName;
    QString CreatedCp;

    // Runs the two small dialogs; tests answer them.
    std::function<int(QDialog &)> runModal;
    TFAddCountinPoint *countDialog();
    TFAddTrPoint *transformerDialog();

    void FormActivate();
    void lcbcpChange();
    void EznakChange();
    bool sbAddCountClick();
    bool addTransformer(int kind);   // sbtrVoltageClick (1), sbtrCurrentClick (2)
    // Adds a chosen device and its parameters (also used by tests).
    bool addDevice(const PointDevice &device);
    // "Применить": true when the point was created (the dialog accepted).
    bool tbSavepointClick();
    PointDraft draft() const;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void buildHeader(QVBoxLayout *root);
    void buildLists(QVBoxLayout *root);
    void buildButtons(QVBoxLayout *root);
    QList<PointDevice> m_devices;
    QList<PointParameter> m_parameters;     // as the rows of ListView
    QList<PointTransformer> m_transformers; // as the rows of lvtr
    TFAddCountinPoint *m_countDialog = nullptr;
    TFAddTrPoint *m_trDialog = nullptr;
};

} // namespace devices
