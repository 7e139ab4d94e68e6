#pragma once
// A combo box that shows the names of a statement's rows and gives the
// key of the chosen row, with a special first row meaning "none"
// ("<< Не определена >>" and the like).

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

class QComboBox;

namespace devices {

// Fills the box from the statement (read on the main session), keeping the
// chosen key when it is still listed. False when the read failed (shown).
bool fillLookup(QComboBox *box, const QString &sql, const QString &keyField, const QString &displayField,
                const QString &noneText);
// The key of the chosen row; nullopt for the special row.
std::optional<QVariant> lookupKey(const QComboBox *box);
// Chooses the row with the key (the special row when absent).
void setLookupKey(QComboBox *box, const QVariant &key);

} // namespace devices
