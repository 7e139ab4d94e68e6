#pragma once
// Statements of the signal properties panel (TTMAProp): its lookup lists,
// the reads that load one signal, and the immediate actions of the panel
// (connections of an object, the transformer data switch, the sound of a
// reaction). The TMA, every typed name and every key taken from a control
// are bind variables.

#include "platform/db/statement.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace sig {

// ------------------------------------------------------------ lookup lists

db::Statement cpLookupStatement();         // CP, NAME of NAME_CP by name
db::Statement formulaTmaLookupStatement(); // ID, CMNT of FORMULATMA by id
db::Statement kindLookupStatement();       // KIND, NAME of NAME_KND by name
db::Statement alarmLookupStatement();      // CODE_, NAME_ of ALARM by code

// The reaction catalogue shown before ALARM has been read (codes 0 to 5).
QStringList defaultReactionNames();
// Reactions at a position above 2 carry a sound.
inline bool reactionHasSound(int position)
{
    return position > 2;
}

// A lookup entry "code=name": the code and the name parts.
QString lookupEntry(const QString &code, const QString &name);
QString lookupCode(const QString &entry);
QString lookupName(const QString &entry);

// ------------------------------------------------------------ loading

db::Statement signalKindStatement(const QString &tma);       // " SELECT KIND FROM MAIN WHERE TMA=:TMA"
db::Statement telecontrolStatement(const QString &tma);      // TMA_TU
db::Statement indicatorStatement(const QString &tma);        // KVIT_IN
db::Statement indicatorControlStatement(const QString &tma); // KVIT_OUT
db::Statement passportStatement(const QString &tma);
db::Statement signalRowStatement(const QString &tma);       // SELECT * FROM MAIN
db::Statement hardwareAddressStatement(const QString &tma); // HARD_TMA
db::Statement normalSchemeStatement(const QString &tma);    // SHEMA, CODE 0

// Existence of a derived signal of this one: table DIFFERENC_TMA with
// column D_TMA, INTEGRAL_TMA with I_TMA, AVERAGE_TMA with A_TMA.
enum class DerivedKind { Differentiated, Integrated, Averaged };
db::Statement derivedOfStatement(DerivedKind kind, const QString &tma);
// The source of a derived signal (classes 4, 6, 7): D_TMA/I_TMA/A_TMA, NAME
// and for averaging DEPTH.
db::Statement derivedSourceStatement(DerivedKind kind, const QString &tma);
QString derivedSourceColumn(DerivedKind kind);

// Link-state page: the control points a kind-910 signal reports on, and
// the tree of all control points under their enterprises.
db::Statement signalResponceStatement(const QString &tma);
db::Statement controlPointTreeStatement();

// Transformer passport: "SELECT TRANS.*, ROWID FROM TRANS WHERE TMA=:TMA".
db::Statement transformerStatement(const QString &tma);
db::Statement insertTransformerStatement(const QString &tma);
db::Statement deleteTransformerStatement(const QString &tma);

// Fields of the transformer data area, in display order: column, caption, unit.
struct TransField
{
    const char *column;
    const char *caption;
    const char *unit;
};
const QList<TransField> &transformerFields();

// ------------------------------------------------------------ connections

db::Statement connectionListStatement(const QString &cp); // ID_OBJECT, NAME by name
db::Statement maxConnectionStatement();                   // SELECT MAX(ID_OBJECT)
db::Statement insertConnectionStatement(qint64 id, const QString &name, const QString &cp);
db::Statement updateConnectionStatement(qint64 id, const QString &name, const QString &cp);
db::Statement deleteConnectionStatement(qint64 id);
// Signals that still name the connection.
db::Statement connectionUseStatement(qint64 id);
// The new id: one more than the maximum, 1 for an empty table.
qint64 nextConnectionId(const QVariant &maximum);

QString deleteConnectionQuestion(const QString &id, const QString &name);
QString connectionInUseText(const QString &id, const QString &name, qint64 signalCount);

// ------------------------------------------------------------ transformer switch

QString addTransformerQuestion(const QString &objectName, const QString &signalName);
QString deleteTransformerQuestion(const QString &objectName, const QString &signalName);
// "Не могу " + the question without " ?".
QString transformerFailureText(const QString &question);

// ------------------------------------------------------------ sounds

db::Statement alarmSoundStatement(int code); // MESSEG_ of ALARM

} // namespace sig
