/*
 * Builds the message texts and parameterised statements of the channel control window, and keeps
 * the cursor of the search for nodes without a signal. Each statement builder switches on the node
 * kind: C_QUESTION_POINT for a polling point, C_POINTS_COUNTS for a device. For any other kind it
 * returns an empty statement or list, so callers must check for empty text before running it.
 * Binds come from two local helpers that pair a name with an integer or string type. ChannelSearch
 * keeps its position between calls, so repeated searches walk forward and then wrap around.
 */
#include "comm/channelrules.h"

namespace comm {

namespace {

// Compares UTF-16 code units directly, so only ASCII 0-9, A-F and a-f pass; other Unicode digits
// fail.
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

Bind intBind(const QString &name, int value) { return {name, db::VarType::Integer, value}; }
Bind textBind(const QString &name, const QString &value) { return {name, db::VarType::String, value}; }

} // namespace

QString signalInUseMessage(const QString &tma)
{
    // The "\\" in the literal yields one backslash, so the text reads "и\или", and CRLF splits the
    // message over two lines.
    return tma + QStringLiteral("- сигнал используется\r\n") + QStringLiteral("при вычислениях и\\или находится на мнемосхемах");
}

QString unbindFailedMessage(const QString &tma) { return tma + QStringLiteral(" ошибка удаления!"); }

QString treeLevelError(int level)
{
    // Levels outside 1..3 give an empty string; 2 gives "2 уровень".
    return level >= 1 && level <= 3 ? QString::number(level) + QStringLiteral(" уровень") : QString();
}

QString serverDigit(const QString &idSrvPpdText)
{
    // "A" is kept as "A"; "10" (two characters), "G" and an empty text all give "0".
    if (idSrvPpdText.size() == 1 && isHexDigit(idSrvPpdText.at(0)))
        return idSrvPpdText;
    return QStringLiteral("0");
}

// rightJustified does not truncate here, so "7" becomes "007" but "1234" stays "1234".
QString padSubstationCode(const QString &code) { return code.rightJustified(3, QLatin1Char('0')); }

bool isChannelTma(const QString &tma)
{
    // The length check comes first, so the loop only ever examines exactly 8 characters.
    if (tma.size() != 8)
        return false;
    for (QChar c : tma) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}

int channelParamId(int kind)
{
    switch (kind) {
    case ChannelQuestionPoint: return kChannelParamQuestionPoint;
    case ChannelDevice: return kChannelParamDevice;
    // Groups and points (kinds 0 and 2) have no parameter and give 0.
    default: return 0;
    }
}

Statement readBoundTmaStatement(int kind, int id, bool forSearch)
{
    QString prefix;
    // The two variants differ only by the blanks around "="; the S_ID bind is the same for both.
    if (kind == ChannelQuestionPoint)
        prefix = forSearch ? QStringLiteral("SELECT TMA FROM C_QUESTION_POINT WHERE ID_QUESTION_POINT = ")
                           : QStringLiteral("SELECT TMA FROM C_QUESTION_POINT WHERE ID_QUESTION_POINT=");
    else if (kind == ChannelDevice)
        prefix = forSearch ? QStringLiteral("SELECT TMA FROM C_POINTS_COUNTS WHERE ID_COUNT = ")
                           : QStringLiteral("SELECT TMA FROM C_POINTS_COUNTS WHERE ID_COUNT=");
    else
        return {};
    return {prefix + QStringLiteral(":S_ID"), {intBind(QStringLiteral("S_ID"), id)}};
}

Statement serverNumberStatement(int kind, int id)
{
    QString text;
    // SELECTED_POINT is ID_QUESTION_POINT for a polling point but ID_POINT for a device. A device
    // therefore takes the server number of the port of its point's polling point.
    if (kind == ChannelQuestionPoint)
        text = QStringLiteral("SELECT ID_SRV_PPD FROM C_QUESTION_POINT, C_QP_PORT, C_PORT\n"
                              "WHERE C_QUESTION_POINT.ID_QUESTION_POINT = :SELECTED_POINT\n"
                              "AND C_QUESTION_POINT.ID_QUESTION_POINT = C_QP_PORT.ID_QUESTION_POINT\n"
                              "AND C_QP_PORT.ID_PORT = C_PORT.ID_PORT");
    else if (kind == ChannelDevice)
        text = QStringLiteral("SELECT ID_SRV_PPD FROM C_POINTS, C_QP_PORT, C_PORT\n"
                              "WHERE C_POINTS.ID_POINT = :SELECTED_POINT\n"
                              "AND C_POINTS.ID_QUESTION_POINT = C_QP_PORT.ID_QUESTION_POINT\n"
                              "AND C_QP_PORT.ID_PORT = C_PORT.ID_PORT");
    else
        return {};
    return {text, {intBind(QStringLiteral("SELECTED_POINT"), id)}};
}

Statement bindTmaStatement(int kind, int id, const QString &tma)
{
    QString text;
    // For a device the update matches ID_POINT, not ID_COUNT, so every C_POINTS_COUNTS row of that
    // point gets the same TMA.
    if (kind == ChannelQuestionPoint)
        text = QStringLiteral("UPDATE C_QUESTION_POINT SET TMA = :NEW_TMA WHERE ID_QUESTION_POINT = :SEL_ID");
    else if (kind == ChannelDevice)
        text = QStringLiteral("UPDATE C_POINTS_COUNTS SET TMA = :NEW_TMA WHERE ID_POINT = :SEL_ID");
    else
        return {};
    return {text, {textBind(QStringLiteral("NEW_TMA"), tma), intBind(QStringLiteral("SEL_ID"), id)}};
}

QList<Statement> signalUseStatements(const QString &tma)
{
    if (tma.isEmpty())
        return {};
    QList<Statement> plan;
    // Each entry names a table and the column compared, giving for example "SELECT COUNT(*)
    // COUNTNODE FROM BALANS WHERE BALANS.TMA=:TMA". The order is BALANS, INTEGRAL_TMA,
    // AVERAGE_TMA, MNEMO.
    for (const QString &from : {QStringLiteral("BALANS WHERE BALANS.TMA"), QStringLiteral("INTEGRAL_TMA WHERE I_TMA"),
                                QStringLiteral("AVERAGE_TMA WHERE A_TMA"), QStringLiteral("MNEMO WHERE TMA1")}) {
        plan.append({QStringLiteral("SELECT COUNT(*) COUNTNODE FROM ") + from + QStringLiteral("=:TMA"),
                     {textBind(QStringLiteral("TMA"), tma)}});
    }
    return plan;
}

QList<Statement> unbindStatements(int kind, const QString &tma)
{
    QString owner;
    if (kind == ChannelQuestionPoint)
        owner = QStringLiteral("UPDATE C_QUESTION_POINT SET TMA=''");
    else if (kind == ChannelDevice)
        owner = QStringLiteral("UPDATE C_POINTS_COUNTS SET TMA=''");
    else
        return {};
    // One bind serves both statements, both keyed on the TMA, so every owner row holding that TMA
    // is cleared, not only the selected node.
    const Bind b = textBind(QStringLiteral("TMA"), tma);
    return {{owner + QStringLiteral(" WHERE TMA=:TMA"), {b}},
            {QStringLiteral("DELETE FROM MAIN") + QStringLiteral(" WHERE TMA=:TMA"), {b}}};
}

int ChannelSearch::FindNextUnbound(const QList<int> &kinds, const std::function<bool(int)> &isUnbound)
{
    m_found = false;
    const int count = int(kinds.size());
    // Index 0 is the root, so a position outside 1..count-1 restarts at 1. With a single node both
    // scans are empty and the result is -1.
    if (m_position < 1 || m_position > count - 1)
        m_position = 1;
    auto scan = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const int k = kinds.at(i);
            // Only kinds 1 and 3 reach isUnbound; groups and points are passed over without
            // calling it.
            if ((k == ChannelQuestionPoint || k == ChannelDevice) && isUnbound(i))
                return i;
        }
        return -1;
    };
    int index = scan(m_position, count);
    // The second scan stops before m_position, so no node is examined twice. Example: 5 nodes,
    // position 3, only index 1 unbound: scan 3..4 finds nothing, scan 1..2 returns 1, and the
    // position becomes 2.
    if (index < 0)
        index = scan(1, m_position);
    if (index < 0) {
        // When nothing is found, the next search starts from the top again and found() stays
        // false.
        m_position = 1;
        return -1;
    }
    m_found = true;
    // The next call starts after the found node. If that node is the only unbound one, the
    // wrap-around reaches it again.
    m_position = index + 1;
    return index;
}

} // namespace comm
