#pragma once
// What the metering point editor (TFrEditPoints) edits, without widgets:
// the point's header (name, substation, polling point, data processing
// command), its devices with their factors, which device parameters are
// taken at the point (each a signal with its own TMA), the raw-data flags
// of the taken parameters, and its transformers (shown only).
//
// Every change stays on screen until "Сохранить": adding and removing
// devices, factor and raw-data edits, taking and releasing parameters and
// binding a parameter to an existing signal are written by save() in one
// unit on both servers, with "REFR" to the polling server as its last
// statement. A failed save leaves the database and the editor as they were.
//
// The save writes over what load() read only when the point is still as it
// was read: its C_POINTS row (the header update names the values read) and
// the rows under it (links, factors, point parameters, command), read again
// inside the unit. When another workstation changed or deleted the point
// meanwhile, nothing is written and the refusal says so.

#include "devices/pointcreation.h"
#include "structure/routines.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

namespace devices {

struct EditorDevice
{
    qint64 idCount = 0;
    qint64 idPc = 0; // 0: added on screen, stored by the save
    QString name;
    QString place;
    QString condition;
    QString version;
    QString factoryNumber;
    QString accession;
    qint64 realType = 0;
    bool removed = false; // unchecked: the save takes it off the point
};

// One row of the factor grid: a factor of a device of the point.
struct EditorFactor
{
    qint64 idCount = 0;
    int idFactor = 0;
    QString kindName;
    QString deviceName;
    QString place;
    double value = 1.0;  // as on screen
    double stored = 1.0; // as read (an added device: none)
};

// One row of the raw-data grid: a point parameter as stored.
struct EditorRaw
{
    qint64 idPc = 0;
    qint64 idParameter = 0;
    QString tma;
    QString deviceName;
    QString parameterName;
    QString kindName;
    bool writeRaw = false; // as on screen
    bool stored = false;
};

// One item of the parameter list: a parameter of a device's version.
struct TPointParamItem
{
    qint64 idCount = 0;
    qint64 idParameter = 0; // C_COUNT_ALL_PARAMETERS.ID
    qint64 kind = 0;
    QString tma; // the stored signal; empty when not taken here
    QString deviceName;
    QString place;
    QString name;
    QString shortName;
    bool checked = false;
    // "Импульсный": an existing signal the save binds the parameter to.
    QString boundTma;
    // "Импульсный" on an unchecked item: the save removes the point
    // parameter only and leaves the signal alone.
    bool detach = false;
};

struct PointHeader
{
    QString name;
    QString cp;             // substation code; empty: none
    QVariant questionPoint; // ID_QUESTION_POINT; null: none
    QVariant command;       // ID_PROFIL_COMMAND; null: none
};

struct EditorSaveOutcome
{
    bool ok = false;
    std::optional<Refusal> refusal; // nothing written; the message says why
    QString error;                  // database message of the failure
    QString statement;              // the failing statement
    int attempts = 0;
};

inline const QString MsgPointChangedElsewhere = QStringLiteral(
    "Точка учета изменена с другого рабочего места после того, как она была прочитана.\r"
    "Изменения не сохранены: нажмите \"Обновить\", проверьте данные и повторите изменения.");
inline const QString MsgPointDeletedElsewhere = QStringLiteral(
    "Точка учета удалена с другого рабочего места. Изменения не сохранены.");
inline const QString MsgWriteDisabled = QStringLiteral(
    "Запись в базу данных сейчас запрещена: изменения точки учета не сохранены.");

class PointEditor
{
public:
    qint64 pointId = 0;
    bool found = false; // the C_POINTS row was read
    PointHeader stored; // as read
    PointHeader header; // as on screen
    QList<EditorDevice> devices;
    QList<EditorFactor> factors;
    QList<EditorRaw> raws;
    QList<TPointParamItem> params;
    QList<QStringList> voltage; // transformer rows as shown
    QList<QStringList> current;
    QString secondSign = QStringLiteral("2");

    // ReloadPoint: devices, parameters, header, grids, transformers. A
    // failing read is shown (ShowOraError) and loading goes on.
    void load(qint64 point);
    // Only the parameter list again, from the devices on screen ("Обновить").
    void loadParameters();

    QList<qint64> countIds() const; // devices as read, for the device window
    QString countIdList() const;    // "(" + ids + ")"
    bool hasImpulseDevice() const;  // a device of type 300 ("Импульсный")
    int deviceIndex(qint64 idCount) const;

    // A device chosen in TFAddCountinPoint: listed with its parameters
    // (unchecked) and its factor rows. False when it is listed already.
    bool addDevice(const PointDevice &device, const structure::TFactorValues &values);
    // Unchecking a device: nullopt when it is taken off (an added one is
    // dropped), otherwise the warning why not (parameters still taken).
    std::optional<QString> removeDevice(int index);
    void restoreDevice(int index);
    // Parameter items of removed devices are not shown.
    bool itemShown(int item) const;
    void setAllChecked(bool checked); // "Установить все" / "Снять все"

    bool isParameterChecked(qint64 idParameter) const;
    // Items whose signal the save would delete: a TMA, unchecked, and the
    // parameter checked on no item.
    QList<int> releasedItems() const;
    // Something on screen differs from what was read.
    bool hasChanges() const;
    // The duplicate-parameter message for the first pair, or empty.
    QString duplicateMessage() const;

    // Writes everything in one unit (see the top of this file). Never
    // throws; afterPlanning runs between the reads and the writes (tests
    // put another workstation's change there).
    EditorSaveOutcome save(const std::function<void(int attempt)> &afterPlanning = {}) const;

    // The rows under a point as one text: command, links, factors, point
    // parameters. Throws db::DbError.
    static QString readImage(qint64 point);

    // Messages of the frame.
    static QString removeDeviceQuestion(const EditorDevice &d);
    static QString releaseQuestion(const TPointParamItem &item);
    static const QString MsgDeviceHasParameters;

private:
    void loadDevices();
    void loadHeader();
    void loadGrids();
    void loadTransformers();
    QString m_image;
};

} // namespace devices
