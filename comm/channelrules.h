#pragma once
// Rules behind the channel control window: the make-up of a channel-state
// signal's TMA, the statements that bind, test and unbind it, and the
// search for polling points and devices without a signal.

#include "comm/statement.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

namespace comm {

// Node kinds of the channel tree.
enum ChannelNodeKind { ChannelGroup = 0, ChannelQuestionPoint = 1, ChannelPoint = 2, ChannelDevice = 3 };

struct ChannelNode {
    int kind = ChannelGroup;
    int idQuestionPoint = -1;
    int idPoint = -1;
    int idCount = -1;
    QString cp;   // substation code, up to 3 characters
};

constexpr int kChannelParamQuestionPoint = 70;
constexpr int kChannelParamDevice = 72;
inline const QString kChannelTmaFirstSign = QStringLiteral("9");

// Texts of the window.
inline const QString kRootQuestionPoints = QStringLiteral("Точки опроса");
inline const QString kRootUndefinedPoints = QStringLiteral("Точки учета неопределены");
inline const QString kCaptionBind = QStringLiteral("Привязать");
inline const QString kCaptionUnbind = QStringLiteral("Удалить");
inline const QString kMsgLostOwner = QStringLiteral("Потеряна принадлежность к КП");
inline const QString kMsgNoOwner = QStringLiteral("Нет принадлежности к КП");
inline const QString kMsgNoTma = QStringLiteral("Не удалось получить ТМА");
inline const QString kMsgNoMainRow = QStringLiteral("Нет записи в MAIN");
inline const QString kMsgTmaNotSaved = QStringLiteral("ТМА не сохранен");
inline const QString kMsgTmaUpdateError = QStringLiteral("Ошибка изменения ТМА");
inline const QString kMsgReadTmaError = QStringLiteral("Невозможно определить TMA");
inline const QString kMsgConfirmUnbind = QStringLiteral("Вы действительно хотите удадить ТМА?");
inline const QString kMsgAllBound = QStringLiteral("Все элементы привязаны");
QString signalInUseMessage(const QString &tma);   // TMA + "- сигнал используется..."
QString unbindFailedMessage(const QString &tma);  // TMA + " ошибка удаления!"
QString treeLevelError(int level);                // "1 уровень" .. "3 уровень"

// The polling server number as the TMA's second sign: the text itself when
// it is exactly one hexadecimal digit, otherwise "0".
QString serverDigit(const QString &idSrvPpdText);
// Substation code padded on the left with "0" to 3 characters.
QString padSubstationCode(const QString &code);
// Exactly 8 characters 0-9, A-F, a-f.
bool isChannelTma(const QString &tma);
int channelParamId(int kind);                     // 70 polling point, 72 device, 0 otherwise

// ReadBoundTma: the statement and its S_ID (kind 1 or 3; empty text
// otherwise). The search writes the condition with blanks around "=".
Statement readBoundTmaStatement(int kind, int id, bool forSearch = false);
// The server number of the node's port: SELECTED_POINT = polling point or point.
Statement serverNumberStatement(int kind, int id);
// Binds NEW_TMA to the polling point, or to every link of the device's point.
Statement bindTmaStatement(int kind, int id, const QString &tma);
// IsSignalInUse: true for an empty TMA; otherwise these counts in order,
// stopping at the first above 0.
QList<Statement> signalUseStatements(const QString &tma);
// UnbindChannelSignal: the update of the owner, then the delete of the
// signal. Empty for other kinds.
QList<Statement> unbindStatements(int kind, const QString &tma);

// FindNextUnbound over the tree in order (index 0 is the root). isUnbound
// is asked only for polling points and devices and says whether the node
// has no TMA. The search starts at the position and, when nothing is found
// before the end, goes on from the top up to the position, so "Найти далее"
// after the last unbound element starts again from the top.
class ChannelSearch {
public:
    int position() const { return m_position; }
    bool found() const { return m_found; }
    void reset() { m_position = 1; }   // tbFindClick, FormShow
    // The index of the node found, -1 when every node is bound.
    int FindNextUnbound(const QList<int> &kinds, const std::function<bool(int index)> &isUnbound);

private:
    int m_position = 1;
    bool m_found = false;
};

} // namespace comm
