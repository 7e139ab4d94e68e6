/*
 * Loads the channel tree of question points, their points and each point's devices, and binds or
 * unbinds the signal code (TMA) of a channel. LoadChannelTree runs one query per level and keeps
 * building after a failed query, collecting one message per failing level. BindChannelSignal
 * generates a TMA from the server digit and substation code, inserts its main signal row, then
 * stores the binding through a write unit. IsSignalInUse and UnbindChannelSignal check and remove
 * a binding using the statement lists from signalUseStatements and unbindStatements.
 */
#include "comm/channelcontrol.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/writeunit.h"
#include "structure/routines.h"

namespace comm {

namespace {

// Devices of one point, kind 3 nodes carrying the point's ids.
bool loadDevices(ChannelTreeItem &point)
{
    // Appends one device child per meter of the point. On a database error false is returned, and
    // any children already appended stay.
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT NAME, C_COUNTS.ID_COUNT FROM C_POINTS_COUNTS, C_COUNTS\n"
                            "WHERE ID_POINT = :SEL_ID_POINT\n"
                            "AND C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT"));
    q.declareVariable(QStringLiteral("SEL_ID_POINT"), db::VarType::Integer);
    q.setVariable(QStringLiteral("SEL_ID_POINT"), point.node.idPoint);
    try {
        q.OpenMain();
        for (; !q.eof(); q.next()) {
            ChannelTreeItem d;
            d.text = q.fieldAsString(0);
            // Each device copies the point's node, so it keeps idQuestionPoint, idPoint and cp,
            // and overrides only kind and idCount.
            d.node = point.node;
            d.node.kind = ChannelDevice;
            d.node.idCount = int(q.fieldAsInteger(1));
            point.children << d;
        }
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

// Reads the current row and expects the columns ID_POINT, CP and NAME in that order, as both point
// queries of LoadChannelTree select them.
ChannelTreeItem pointItem(TNoteDataSet &q, int idQuestionPoint)
{
    ChannelTreeItem p;
    p.node.kind = ChannelPoint;
    p.node.idQuestionPoint = idQuestionPoint;
    p.node.idPoint = int(q.fieldAsInteger(0));
    p.node.cp = q.fieldAsString(1);
    p.text = q.fieldAsString(2);
    return p;
}

// Adds the level's message only once, however many queries of that level fail; a null errors
// pointer discards it.
void addError(QStringList *errors, int level)
{
    const QString text = treeLevelError(level);
    if (errors && !errors->contains(text))
        errors->append(text);
}

} // namespace

ChannelTreeItem LoadChannelTree(QStringList *errors)
{
    ChannelTreeItem root;
    root.text = kRootQuestionPoints;
    {
        TNoteDataSet q;
        q.setSql(QStringLiteral("SELECT ID_QUESTION_POINT, NAME FROM C_QUESTION_POINT"));
        try {
            q.OpenMain();
            for (; !q.eof(); q.next()) {
                ChannelTreeItem qp;
                qp.text = q.fieldAsString(1);
                qp.node.kind = ChannelQuestionPoint;
                qp.node.idQuestionPoint = int(q.fieldAsInteger(0));
                root.children << qp;
            }
        } catch (const db::DbError &) {
            // If the question points cannot be read, the root has no question point children and
            // the loop below does nothing.
            addError(errors, 1);
        }
    }
    for (ChannelTreeItem &qp : root.children) {
        TNoteDataSet q;
        q.setSql(QStringLiteral("SELECT C_POINTS.ID_POINT, C_POINTS.CP, C_POINTS.NAME FROM C_POINTS, C_QUESTION_POINT\n"
                                "WHERE C_POINTS.ID_QUESTION_POINT = :SEL_ID_QUESTION_POINT\n"
                                "AND C_POINTS.ID_QUESTION_POINT = C_QUESTION_POINT.ID_QUESTION_POINT"));
        q.declareVariable(QStringLiteral("SEL_ID_QUESTION_POINT"), db::VarType::Integer);
        q.setVariable(QStringLiteral("SEL_ID_QUESTION_POINT"), qp.node.idQuestionPoint);
        try {
            q.OpenMain();
            for (; !q.eof(); q.next())
                qp.children << pointItem(q, qp.node.idQuestionPoint);
        } catch (const db::DbError &) {
            addError(errors, 2);
            // Skips device loading for this question point; points read before the error stay in
            // the tree.
            continue;
        }
        for (ChannelTreeItem &p : qp.children)
            if (!loadDevices(p))
                addError(errors, 3);
    }
    // Points whose question point id is not in C_QUESTION_POINT go under a separate node and carry
    // question point id -1.
    ChannelTreeItem undefined;
    undefined.text = kRootUndefinedPoints;
    {
        TNoteDataSet q;
        q.setSql(QStringLiteral("SELECT C_POINTS.ID_POINT, C_POINTS.CP, C_POINTS.NAME \n"
                                "  FROM C_POINTS                                      \n"
                                "  WHERE not C_POINTS.ID_QUESTION_POINT in            \n"
                                "     (SELECT ID_QUESTION_POINT FROM C_QUESTION_POINT)\n"
                                "    ORDER BY C_POINTS.CP, C_POINTS.NAME              "));
        try {
            q.OpenMain();
            for (; !q.eof(); q.next())
                undefined.children << pointItem(q, -1);
        } catch (const db::DbError &) {
            addError(errors, 2);
        }
    }
    for (ChannelTreeItem &p : undefined.children)
        if (!loadDevices(p))
            addError(errors, 3);
    // This node is appended after the per-question-point loop so that loop never queries points
    // for it.
    root.children << undefined;
    return root;
}

std::optional<QString> ReadBoundTma(int kind, int id, bool forSearch)
{
    const Statement st = readBoundTmaStatement(kind, id, forSearch);
    // An empty statement means there is nothing to read, and gives an empty string rather than a
    // failure.
    if (st.text.isEmpty())
        return QString();
    TNoteDataSet q;
    applyStatement(q, st);
    try {
        q.OpenMain();
        // No row gives an empty string, and only a database error gives nullopt, so callers can
        // tell "none bound" from "could not read".
        return q.eof() ? QString() : q.fieldAsString(0).trimmed();
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}

QString channelServerDigit(int kind, int id)
{
    TNoteDataSet q;
    applyStatement(q, serverNumberStatement(kind, id));
    try {
        q.OpenMain();
        // A missing row and a database error both fall back to serverDigit of an empty string.
        return serverDigit(q.eof() ? QString() : q.fieldAsString(0));
    } catch (const db::DbError &) {
        return serverDigit(QString());
    }
}

ChannelResult BindChannelSignal(int kind, int id, const QString &code, const QString &nodeText)
{
    ChannelResult r;
    const QString cp = padSubstationCode(code);
    const int parameter = channelParamId(kind);
    QString tma;
    // The TMA is built from the channel's parameter id and the server digit followed by the padded
    // substation code.
    structure::GenerateTma(parameter, channelServerDigit(kind, id) + cp, tma, kChannelTmaFirstSign);
    // Nothing is written if the generated text is not a channel TMA.
    if (!isChannelTma(tma)) {
        r.message = kMsgNoTma;
        return r;
    }
    TWriteUnit unit;
    // The routine shows its own database error.
    if (!structure::InsertMainSignal(tma, nodeText, parameter, cp)) {
        r.message = kMsgNoMainRow;
        return r;
    }
    const Statement bind = bindTmaStatement(kind, id, tma);
    try {
        // The binding is committed only after the main signal row was inserted. On failure the
        // details hold the error and the statement text.
        unit.execute(bind);
        unit.commit();
    } catch (const db::DbError &e) {
        r.message = kMsgTmaNotSaved;
        r.details = e.message + QStringLiteral("\n") + bind.text;
        return r;
    }
    r.ok = true;
    r.tma = tma;
    return r;
}

bool IsSignalInUse(const QString &tma)
{
    // An empty TMA counts as in use, so a channel without a code is never reported as free.
    if (tma.isEmpty())
        return true;
    // Stops at the first statement whose count is above zero. The result is false only if every
    // statement returns no row or zero.
    for (const Statement &st : signalUseStatements(tma)) {
        TNoteDataSet q;
        applyStatement(q, st);
        try {
            q.OpenMain();
            if (!q.eof() && q.fieldAsInteger(0) > 0)
                return true;
        } catch (const db::DbError &e) {
            // A failed check is shown to the user and counts as in use.
            ShowOraError(e.message, st.text);
            return true;
        }
    }
    return false;
}

ChannelResult UnbindChannelSignal(int kind, const QString &tma)
{
    ChannelResult r;
    const QList<Statement> plan = unbindStatements(kind, tma);
    // An empty plan is reported as a failure, with the same message as a failed run, and nothing
    // is executed.
    if (plan.isEmpty()) {
        r.message = unbindFailedMessage(tma);
        return r;
    }
    try {
        ExecutePlan(plan);
    } catch (const db::DbError &e) {
        r.message = unbindFailedMessage(tma);
        r.details = e.message + QStringLiteral("\n") + e.statement;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace comm
