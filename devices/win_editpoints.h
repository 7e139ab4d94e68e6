#pragma once
// TFrEditPoints: the metering point editor on the main window's tab
// "Редактировать". The data and the save are devices::PointEditor
// (devices/pointeditor.h); this frame shows them and turns the operator's
// clicks into changes of it. Nothing is written before "Сохранить".

#include <QtCore/QHash>
#include "devices/pointeditor.h"
#include "structure/folv.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QDialog;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace structure {
class TDependencyForm;
}

namespace devices {

class TFAddCountinPoint;

class TFrEditPoints : public QWidget, public structure::IPointEditorFrame
{
    Q_OBJECT
public:
    explicit TFrEditPoints(QWidget *parent = nullptr, const QString &secondSign = QStringLiteral("2"));
    ~TFrEditPoints() override;

    // The point being edited and what the main window reads after
    // activation and after a save.
    qint64 EditedPointId = 0;
    QString ShownPointName;
    QString ShownPointCp;
    QString CountIdList;

    QTabWidget *pcEdit = nullptr;
    // "Общие"
    QLineEdit *ename = nullptr;
    QComboBox *lcbcp = nullptr;
    QComboBox *lcbQuest = nullptr;
    QComboBox *lcbpc = nullptr;
    QGroupBox *gbRaw = nullptr;
    QTableWidget *gridPointParams = nullptr; // on odsPointParams
    QGroupBox *gbFactor = nullptr;
    QTableWidget *gridFactor = nullptr; // on odsFactor
    // "Устройства"
    QTreeWidget *lvCount = nullptr;
    QPushButton *sbEddCount = nullptr;
    QPushButton *sbAddCount = nullptr;
    QTreeWidget *lvProp = nullptr;
    QMenu *pmProp = nullptr;
    QLineEdit *Eznak = nullptr;
    // "Трансформаторы"
    QTreeWidget *lvV = nullptr;
    QTreeWidget *lvC = nullptr;
    // Bottom bar.
    QPushButton *SpeedButton1 = nullptr; // "Сохранить"
    QPushButton *SpeedButton2 = nullptr; // "Обновить"
    QPushButton *sbImpuls = nullptr;     // "Импульсный"

    // Dialogs; tests replace them.
    std::function<int(QDialog &)> runModal;
    // "Импульсный": choose an existing signal (the signal selection dialog).
    std::function<bool(const QString &currentTma, QString *tma)> selectSignal;
    // "Редактировать устройства": the device window over the statement
    // (set by the registration: the kept TFEditCount).
    std::function<void(const QString &statement)> openDeviceWindow;
    // After a successful save (the main window moves or renames the node).
    std::function<void()> onSaved;

    TFAddCountinPoint *countDialog();
    structure::TDependencyForm *dependencyForm();

    // IPointEditorFrame
    QWidget *widget() override { return this; }
    void setPointId(qint32 pointId) override { EditedPointId = pointId; }
    void setEditable(bool editable) override;
    void activate() override { FormActivate(); }
    QString loadedCp() const override { return ShownPointCp; }
    QString loadedName() const override { return ShownPointName; }

    // Loads the point. Edits not saved stay when the same point comes back
    // (another tab was shown meanwhile); for another point the operator
    // is asked whether to save them first.
    void FormActivate();
    static QString unsavedQuestion(const QString &pointName);
    // Told when the edits of a failed save are shown again (%1: the point).
    static const QString RestoredEditsText;
    void ReloadPoint();
    void tbRefreshClick();  // "Обновить"
    bool sbAddCountClick(); // "Добавить устройство"
    // A device chosen in the dialog (also used by tests).
    bool addDevice(const PointDevice &device);
    // Unchecking (or checking again) a device of lvCount.
    void lvCountChange(QTreeWidgetItem *item);
    void sbEddCountClick();
    void miCheckClick(bool checked);
    void sbImpulsClick();
    // "Сохранить": true when the point was saved.
    bool tbSaveClick();
    // True means "do not save" (a question answered No, a dependency, a
    // duplicate parameter).
    bool ValidateParameters();

    const PointEditor &editor() const { return m_editor; }
    PointEditor &editor() { return m_editor; }

private:
    void buildCommon(QTabWidget *tabs);
    void buildCounts(QTabWidget *tabs);
    void buildTransformers(QTabWidget *tabs);
    void buildBottom(QWidget *bar);
    void reopenLookups();
    void showAll();
    void showCounts();
    void showParams();
    void showGrids();
    void showTransformers();
    void applyEditable();
    void takeHeader();

    PointEditor m_editor;
    // Edits whose save failed when another point was chosen, by point: shown
    // again when that point is chosen again.
    QHash<qint64, PointEditor> m_unsaved;
    bool m_editable = false;
    bool m_filling = false;
    TFAddCountinPoint *m_countDialog = nullptr;
    structure::TDependencyForm *m_dependency = nullptr;
};

} // namespace devices
