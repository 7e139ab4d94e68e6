/*
 * Builds the SQL statements and display texts for a signal selection tree that groups signals
 * (TMA) by division, CP and kind in two orders. treeLevel and listLevel take the node being
 * expanded, with its ancestors, and return the query for its children together with the node type
 * those children get. listLevel is a flatter variant: its key column is aliased TMA, and under a
 * CP in enterprise grouping it lists signals directly instead of kinds. A non-blank tag limits
 * results to the kinds listed in TAG_KIND for that tag. Locating a TMA runs the exists and place
 * statements, and locateKeyPath orders the keys it finds as the tree levels of the grouping.
 */
#include "signals/selecttma.h"

#include "platform/db/db.h"

#include <QtCore/QDateTime>

namespace sig {

namespace {

// LF joins the lines of tree statements; LFCR joins the lines of list statements.
const QString LF = QStringLiteral("\n");
const QString LFCR = QStringLiteral("\n\r");

db::Bind textBind(const QString &name, const QString &value)
{
    return db::Bind{name, db::VarType::String, value};
}

// Blanks around the number are ignored. The fallback is the smallest 32-bit integer, passed as a
// 64-bit value like every parsed number.
db::Bind integerBind(const QString &name, const QString &value)
{
    bool ok = false;
    const qint64 v = value.trimmed().toLongLong(&ok);
    // A key or tag that is not a number matches nothing.
    return db::Bind{name, db::VarType::Integer, ok ? QVariant(v) : QVariant(qint64(-2147483647 - 1))};
}

db::Statement make(const QStringList &lines, const QString &separator, QList<db::Bind> binds = {})
{
    return db::Statement{lines.join(separator), std::move(binds)};
}

} // namespace

QString selectionRootText(SelGrouping grouping)
{
    return grouping == SelGrouping::ByKind ? QStringLiteral("По сигналам") : QStringLiteral("По предприятиям");
}

QString SelPath::ancestorKey(int nodeType) const
{
    // The first ancestor of the requested type wins. If none matches, an empty key results, and an
    // integer bind built from it takes the fallback value.
    for (const TSelTMARec &r : ancestors)
        if (r.NodeType == nodeType)
            return r.Key;
    return {};
}

std::optional<SelLevel> treeLevel(SelGrouping grouping, const SelPath &path, const QString &tag)
{
    // A tag of only blanks means no filter. The TAG bind is added only when filtered, exactly when
    // the :TAG placeholder enters the text.
    const bool filtered = !tag.trimmed().isEmpty();
    QList<db::Bind> tagBind;
    if (filtered)
        tagBind << integerBind(QStringLiteral("TAG"), tag);
    const TSelTMARec &n = path.node;
    QStringList l;
    switch (n.NodeType) {
    case SelRoot:
        // Enterprise root: divisions that have at least one signal, found through NAME_CP and
        // MAIN.
        if (grouping == SelGrouping::ByEnterprise) {
            l << QStringLiteral("SELECT NAME, DIVISION FROM NAME_DIVISION") << QStringLiteral("WHERE DIVISION in")
              << QStringLiteral("(SELECT DIVISION FROM NAME_CP,MAIN")
              << QStringLiteral(" WHERE  (NAME_CP.CP = MAIN.CP)");
            if (filtered)
                l << QStringLiteral("AND (MAIN.KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG))");
            l << QStringLiteral(") ORDER BY NAME");
            return SelLevel{make(l, LF, tagBind), SelDivision};
        }
        // Kind root: kinds that have a signal whose CP belongs to a known division, ordered by
        // kind code.
        l << QStringLiteral("SELECT NAME, KIND FROM NAME_KND") << QStringLiteral("WHERE (KIND in")
          << QStringLiteral("(SELECT KIND FROM MAIN, NAME_CP, NAME_DIVISION")
          << QStringLiteral(" WHERE  (MAIN.CP = NAME_CP.CP)")
          << QStringLiteral("   AND  (NAME_CP.DIVISION = NAME_DIVISION.DIVISION)))");
        if (filtered)
            l << QStringLiteral("AND (KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG) )");
        l << QStringLiteral("ORDER BY KIND");
        return SelLevel{make(l, LF, tagBind), SelKind};
    case SelDivision: {
        const QString kind = path.ancestorKey(SelKind);
        // A division with ancestors in kind grouping lies below a kind, so its CPs are limited to
        // that ancestor's kind and the tag is not applied.
        if (grouping == SelGrouping::ByKind && !path.ancestors.isEmpty()) {
            l << QStringLiteral("SELECT NAME, CP FROM NAME_CP") << QStringLiteral("WHERE (DIVISION = :DIVISION)")
              << QStringLiteral("AND CP in") << QStringLiteral("(SELECT CP FROM MAIN")
              << QStringLiteral(" WHERE KIND = :KIND") << QStringLiteral(") ORDER BY NAME");
            return SelLevel{make(l,
                                 LF,
                                 {textBind(QStringLiteral("DIVISION"), n.Key),
                                  integerBind(QStringLiteral("KIND"), kind)}),
                            SelCp};
        }
        // Any other division, such as one in enterprise grouping, lists all CPs that have signals,
        // narrowed by the tag when one is given.
        l << QStringLiteral("SELECT NAME, CP FROM NAME_CP") << QStringLiteral("WHERE (DIVISION = :DIVISION)")
          << QStringLiteral("AND CP in") << QStringLiteral("(SELECT CP FROM MAIN");
        if (filtered)
            l << QStringLiteral("WHERE KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG)");
        l << QStringLiteral(") ORDER BY NAME");
        return SelLevel{make(l, LF, QList<db::Bind>{textBind(QStringLiteral("DIVISION"), n.Key)} + tagBind), SelCp};
    }
    case SelCp: {
        // In kind grouping a CP lies below a kind and a division, so its children are the signals
        // with this CP and the ancestor's kind.
        if (grouping == SelGrouping::ByKind) {
            const QString kind = path.ancestorKey(SelKind);
            l << QStringLiteral("SELECT NAME, TMA FROM MAIN") << QStringLiteral("WHERE (CP = :CP)")
              << QStringLiteral("AND (KIND = :KIND)") << QStringLiteral("ORDER BY NAME");
            return SelLevel{make(l,
                                 LF,
                                 {textBind(QStringLiteral("CP"), n.Key), integerBind(QStringLiteral("KIND"), kind)}),
                            SelSignal};
        }
        // In enterprise grouping a CP's children are the kinds present at that CP.
        l << QStringLiteral("SELECT NAME, KIND FROM NAME_KND") << QStringLiteral("WHERE (KIND in")
          << QStringLiteral("(SELECT KIND FROM MAIN") << QStringLiteral(" WHERE  MAIN.CP = :CP")
          << QStringLiteral("))");
        if (filtered)
            l << QStringLiteral("AND (KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG) )");
        l << QStringLiteral("ORDER BY KIND");
        return SelLevel{make(l, LF, QList<db::Bind>{textBind(QStringLiteral("CP"), n.Key)} + tagBind), SelKind};
    }
    case SelKind: {
        // In kind grouping a kind's children are the divisions that have signals of that kind.
        if (grouping == SelGrouping::ByKind) {
            l << QStringLiteral("SELECT NAME, DIVISION FROM NAME_DIVISION") << QStringLiteral("WHERE DIVISION in")
              << QStringLiteral("(SELECT DIVISION FROM NAME_CP,MAIN")
              << QStringLiteral(" WHERE  (NAME_CP.CP = MAIN.CP)") << QStringLiteral(" AND  (MAIN.KIND = :KIND))")
              << QStringLiteral("ORDER BY NAME");
            return SelLevel{make(l, LF, {integerBind(QStringLiteral("KIND"), n.Key)}), SelDivision};
        }
        // In enterprise grouping a kind lies below a CP, so its children are the signals of that
        // CP and kind.
        l << QStringLiteral("SELECT NAME, TMA FROM MAIN") << QStringLiteral("WHERE (KIND = :KIND)")
          << QStringLiteral("AND (CP = :CP)") << QStringLiteral("ORDER BY NAME");
        return SelLevel{make(l,
                             LF,
                             {integerBind(QStringLiteral("KIND"), n.Key),
                              textBind(QStringLiteral("CP"), path.ancestorKey(SelCp))}),
                        SelSignal};
    }
    // Signal nodes and unknown types have no child level.
    default:
        return std::nullopt;
    }
}

std::optional<SelLevel> listLevel(SelGrouping grouping, const SelPath &path, const QString &tag)
{
    const bool filtered = !tag.trimmed().isEmpty();
    QList<db::Bind> tagBind;
    if (filtered)
        tagBind << integerBind(QStringLiteral("TAG"), tag);
    const TSelTMARec &n = path.node;
    QString s;
    switch (n.NodeType) {
    case SelRoot:
        if (grouping == SelGrouping::ByEnterprise) {
            // Unlike treeLevel, the key column is aliased TMA here and in every list statement.
            s = QStringLiteral("SELECT NAME, DIVISION TMA FROM NAME_DIVISION ") + LFCR
                + QStringLiteral("WHERE DIVISION in ") + LFCR + QStringLiteral("(SELECT DIVISION FROM NAME_CP,MAIN ")
                + LFCR + QStringLiteral(" WHERE  (NAME_CP.CP = MAIN.CP) ") + LFCR;
            if (filtered)
                s += QStringLiteral("AND (MAIN.KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG))") + LFCR;
            s += QStringLiteral(") ORDER BY NAME");
            return SelLevel{db::Statement{s, tagBind}, SelDivision};
        }
        // The tag condition follows the closing brackets of the KIND IN clause, so it is joined
        // with AND at the outer level.
        s = QStringLiteral("SELECT NAME, KIND TMA FROM NAME_KND") + LFCR + QStringLiteral("WHERE (KIND IN ") + LFCR
            + QStringLiteral("(SELECT KIND FROM MAIN, NAME_CP, NAME_DIVISION") + LFCR
            + QStringLiteral(" WHERE  (MAIN.CP = NAME_CP.CP)") + LFCR
            + QStringLiteral("   AND  (NAME_CP.DIVISION = NAME_DIVISION.DIVISION)") + LFCR + QStringLiteral("))");
        if (filtered)
            s += QStringLiteral("AND (KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG) )") + LFCR;
        s += QStringLiteral(" ORDER BY KIND");
        return SelLevel{db::Statement{s, tagBind}, SelKind};
    case SelDivision:
        if (grouping == SelGrouping::ByKind && !path.ancestors.isEmpty()) {
            s = QStringLiteral("SELECT NAME, CP TMA FROM NAME_CP ") + LFCR
                + QStringLiteral("WHERE (DIVISION = :DIVISION)") + LFCR + QStringLiteral("AND CP IN ") + LFCR
                + QStringLiteral("(SELECT CP FROM MAIN WHERE KIND = :KIND") + LFCR + QStringLiteral(") ORDER BY NAME");
            return SelLevel{db::Statement{s,
                                          {textBind(QStringLiteral("DIVISION"), n.Key),
                                           integerBind(QStringLiteral("KIND"), path.ancestorKey(SelKind))}},
                            SelCp};
        }
        // Same CP query as in treeLevel, joined with LFCR.
        s = QStringLiteral("SELECT NAME, CP TMA FROM NAME_CP ") + LFCR + QStringLiteral("WHERE (DIVISION = :DIVISION)")
            + LFCR + QStringLiteral("AND CP IN ") + LFCR + QStringLiteral("(SELECT CP FROM MAIN ") + LFCR;
        if (filtered)
            s += QStringLiteral("WHERE KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG)") + LFCR;
        s += QStringLiteral(") ORDER BY NAME");
        return SelLevel{db::Statement{s, QList<db::Bind>{textBind(QStringLiteral("DIVISION"), n.Key)} + tagBind}, SelCp};
    case SelCp:
        if (grouping == SelGrouping::ByKind) {
            s = QStringLiteral("SELECT NAME, TMA FROM MAIN") + LFCR + QStringLiteral("WHERE (CP=:CP)") + LFCR
                + QStringLiteral("  AND (KIND=:KIND)") + LFCR + QStringLiteral("ORDER BY NAME");
            return SelLevel{db::Statement{s,
                                          {textBind(QStringLiteral("CP"), n.Key),
                                           integerBind(QStringLiteral("KIND"), path.ancestorKey(SelKind))}},
                            SelSignal};
        }
        // Unlike treeLevel, a CP in enterprise grouping lists its signals directly, narrowed by
        // the tag when one is given.
        s = QStringLiteral("SELECT NAME, TMA FROM MAIN") + LFCR + QStringLiteral("WHERE (CP=:CP)") + LFCR;
        if (filtered)
            s += QStringLiteral("AND (KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG))") + LFCR;
        s += QStringLiteral("ORDER BY NAME");
        return SelLevel{db::Statement{s, QList<db::Bind>{textBind(QStringLiteral("CP"), n.Key)} + tagBind}, SelSignal};
    case SelKind:
        if (grouping == SelGrouping::ByKind) {
            s = QStringLiteral("SELECT NAME, DIVISION TMA FROM NAME_DIVISION") + LFCR
                + QStringLiteral("WHERE DIVISION in") + LFCR + QStringLiteral("(SELECT DIVISION FROM NAME_CP,MAIN")
                + LFCR + QStringLiteral(" WHERE  (NAME_CP.CP = MAIN.CP)") + LFCR
                + QStringLiteral(" AND  (MAIN.KIND = :KIND)") + LFCR + QStringLiteral(") ORDER BY NAME");
            return SelLevel{db::Statement{s, {integerBind(QStringLiteral("KIND"), n.Key)}}, SelDivision};
        }
        s = QStringLiteral("SELECT NAME, TMA FROM MAIN") + LFCR + QStringLiteral("WHERE (CP=:CP)") + LFCR
            + QStringLiteral("  AND (KIND=:KIND)") + LFCR + QStringLiteral(" ORDER BY NAME");
        return SelLevel{db::Statement{s,
                                      {textBind(QStringLiteral("CP"), path.ancestorKey(SelCp)),
                                       integerBind(QStringLiteral("KIND"), n.Key)}},
                        SelSignal};
    default:
        return std::nullopt;
    }
}

db::Statement locateExistsStatement(const QString &tma)
{
    // If a TMA is found here but not by locatePlaceStatement, it was dropped by that statement's
    // joins or its tag filter, which separates locateMissingText from locateExcludedText.
    return make({QStringLiteral("SELECT TMA FROM MAIN"), QStringLiteral("WHERE TMA=:TMA")},
                LF,
                {textBind(QStringLiteral("TMA"), tma)});
}

db::Statement locatePlaceStatement(const QString &tma, const QString &tag)
{
    // The joins keep only signals whose kind, CP and division rows all exist.
    QStringList l{QStringLiteral("SELECT MAIN.TMA, MAIN.CP, MAIN.KIND, NAME_CP.DIVISION"),
                  QStringLiteral(" FROM MAIN, NAME_KND, NAME_CP, NAME_DIVISION"),
                  QStringLiteral("WHERE (MAIN.TMA=:TMA)"),
                  QStringLiteral(" AND  (MAIN.KIND = NAME_KND.KIND)"),
                  QStringLiteral(" AND  (MAIN.CP = NAME_CP.CP)"),
                  QStringLiteral(" AND  (NAME_CP.DIVISION = NAME_DIVISION.DIVISION)")};
    QList<db::Bind> binds{textBind(QStringLiteral("TMA"), tma)};
    if (!tag.trimmed().isEmpty()) {
        l << QStringLiteral("AND (MAIN.KIND IN (SELECT KIND FROM TAG_KIND WHERE TAG=:TAG))");
        binds << integerBind(QStringLiteral("TAG"), tag);
    }
    return make(l, LF, binds);
}

QStringList locateKeyPath(
    SelGrouping grouping, const QString &division, const QString &cp, const QString &kind, const QString &tma)
{
    // Example: division "D1", CP "C5", kind "3" and TMA "T" give {"3","D1","C5","T"} in kind
    // grouping and {"D1","C5","3","T"} otherwise, the same order as the tree levels.
    if (grouping == SelGrouping::ByKind)
        return {kind, division, cp, tma};
    return {division, cp, kind, tma};
}

QString locateMissingText(const QString &tma)
{
    // "\r\n" splits the message over two lines.
    return QStringLiteral("Адрес \"") + tma + QStringLiteral("\"\r\nОтсутствует в базе данных!");
}

QString locateExcludedText(const QString &tma)
{
    return QStringLiteral("Адрес \"") + tma + QStringLiteral("\"\r\nИмеет недопустимый тип!");
}

db::Statement chosenSignalStatement(const QString &tma)
{
    return make({QStringLiteral("SELECT MAIN.NAME NAMETMA, MAIN.CP, NAME_CP.NAME NAMECP, MAIN.KIND, TMA_TU.TU"),
                 QStringLiteral(" FROM MAIN, NAME_CP, TMA_TU"),
                 QStringLiteral("WHERE (MAIN.CP=NAME_CP.CP) AND (MAIN.TMA=:TMA) AND (MAIN.TMA=TMA_TU.TMA(+))")},
                LF,
                {textBind(QStringLiteral("TMA"), tma)});
}

QString chosenSignalText(const QString &cpName, const QString &signalName)
{
    // The text starts with a space, and the two names are separated by a single space.
    return QLatin1Char(' ') + cpName + QLatin1Char(' ') + signalName;
}

std::optional<db::Statement> tagKindsStatement(const QString &tag)
{
    // Without a tag there is nothing to look up, so no statement is built.
    if (tag.trimmed().isEmpty())
        return std::nullopt;
    return make({QStringLiteral("SELECT KIND FROM TAG_KIND WHERE TAG=:TAG"), QStringLiteral("ORDER BY KIND")},
                LF,
                {integerBind(QStringLiteral("TAG"), tag)});
}

QString joinTagKinds(const QStringList &kinds)
{
    QString out;
    // Each kind is followed by "|": {"3","7"} gives "3|7|", and an empty list gives an empty text.
    for (const QString &k : kinds)
        out += k + QLatin1Char('|');
    return out;
}

int selNodeImage(int nodeType, const QString &key, bool selected)
{
    // Image indexes, each with a separate index for the selected state.
    switch (nodeType) {
    case SelDivision:
        return selected ? 29 : 28;
    case SelCp:
        return selected ? 13 : 1;
    case SelKind:
        return selected ? 25 : 24;
    case SelSignal: {
        // A signal's image follows the first digit of its key: a key starting with "5" gives 7, or
        // 19 when selected. An empty key or one starting with a non-digit gives 2 or 14.
        const int digit = key.isEmpty() || !key.at(0).isDigit() ? 0 : key.at(0).digitValue();
        return digit + 2 + (selected ? 12 : 0);
    }
    default:
        return selected ? 13 : 1;
    }
}

int compareListValues(const QString &caption, const QString &a, const QString &b)
{
    // Columns whose caption contains "ата" compare as date-times, falling back to a date at
    // midnight.
    if (caption.contains(QStringLiteral("ата"))) {
        const QDateTime x = QDateTime::fromString(a.trimmed(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        const QDateTime y = QDateTime::fromString(b.trimmed(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        const QDateTime x2 = x.isValid() ? x
                                         : QDateTime(QDate::fromString(a.trimmed(), QStringLiteral("dd.MM.yyyy")), {});
        const QDateTime y2 = y.isValid() ? y
                                         : QDateTime(QDate::fromString(b.trimmed(), QStringLiteral("dd.MM.yyyy")), {});
        // If either side cannot be read as a date, the two values count as equal.
        if (!x2.isValid() || !y2.isValid())
            return 0;
        return x2 < y2 ? -1 : (y2 < x2 ? 1 : 0);
    }
    // Columns whose caption contains "начение" compare as numbers; if either side is not a number,
    // they count as equal.
    if (caption.contains(QStringLiteral("начение"))) {
        bool okA = false, okB = false;
        const double x = a.trimmed().toDouble(&okA);
        const double y = b.trimmed().toDouble(&okB);
        if (!okA || !okB)
            return 0;
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Every other column compares as plain text, by UTF-16 code unit order.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace sig
