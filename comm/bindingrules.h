#pragma once
// Rules behind the meter data binding window and its dialog: the listing
// statement for a tree node, the meter and command lists, the input checks,
// the uniqueness check of controller addresses, and the write statements.

#include "comm/statement.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace comm {

// The data attached to each listed binding (and the old values of an edit).
struct TComData {
    int idCount = 0;
    int idCommander = 0;
    int intervalSec = 0;
    int complexity = 0;
    QString hTma;
    QDateTime parDateTime;
    bool operator==(const TComData &) const = default;
};

inline const QString kMsgBindingListError = QStringLiteral("Ошибка заполнения таблицы данными");
inline const QString kMsgBindingDeleteConfirm = QStringLiteral("Вы действительно хотите удалить текущую команду?");
inline const QString kMsgBindingDeleteError = QStringLiteral("Возникла ошибка при удалении команды");
inline const QString kMsgBindingInvalid = QStringLiteral("Данные не внесены из-за наличия ошибок в полях");
inline const QString kMsgBindingSaveError = QStringLiteral("Ошибка сохранения данных");
inline const QString kMsgInvalidChar = QStringLiteral("Недопустимый символ");
inline const QString kMsgCheckFinished = QStringLiteral("Проверка завершена");
inline const QString kCaptionCreateBinding = QStringLiteral("Создание команды");
inline const QString kCaptionEditBinding = QStringLiteral("Редактирование команды");
// Items of "Интервал"; the first is the default.
QStringList bindingIntervalItems();

// Node kinds of the object tree: 0 root, 1 organisation, 2 substation, 3 point.
// nodeText is the node's text (organisation or substation name), idPoint the
// point's id; each is bound only where its kind uses it.
Statement LoadBindings(int kind, const QString &nodeText, int idPoint);
// The meter list of the dialog for the selected node.
Statement meterListStatement(int kind, const QString &nodeText, int idPoint);
// The command list for the chosen meter's software version.
Statement commandListStatement(int idCountType);

// Typing checks: a field that fails is emptied with kMsgInvalidChar.
bool isAddressText(const QString &text);    // 0-9, A-F, a-f only
bool isIntervalText(const QString &text);   // digits only

struct BindingInput {
    bool meterChosen = false;
    bool commandChosen = false;
    QString address;
    QString interval;
    QDateTime date;
};
// Meter and command chosen, an address of 8 to 10 hexadecimal characters,
// an interval that is a whole number, a date that is set.
bool ValidateBinding(const BindingInput &input);

// One message per pair i < j of rows with equal addresses, then
// kMsgCheckFinished. rows: (caption, address) in list order.
QStringList CheckAddressUniqueness(const QList<QPair<QString, QString>> &rows);

// SaveBinding: insert (create) or update of the row holding the old values.
Statement SaveBinding(const TComData &values, const TComData *oldValues);
// Delete of the listed row; the address is compared for equality.
Statement deleteBindingStatement(const TComData &row);

} // namespace comm
