/*
 * Keeps a checked list of device types and edits the C_COUNT_REAL_TYPE table through it. LoadList
 * fills the list with every type checked and stores each type's id in the item's UserRole.
 * btAddClick inserts a new type under the next free id. btApplyClick deletes each unchecked type
 * that FindTypeDevices reports unused, and all of those deletes run as one ExecutePlan call.
 * m_busy and hasPendingChanges stop FormActivate from reloading the list while an action runs or
 * while the user still has changes waiting.
 */
#include "devices/editrealtype.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/writeunit.h"
#include "platform/ui/prompt.h"

#include <QtCore/QEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>


TFEdit_Real_Type::TFEdit_Real_Type(QWidget *parent) : ui::ActivationDialog(parent)
{
    setObjectName(QStringLiteral("FEdit_Real_Type"));
    setWindowTitle(QStringLiteral("Создание, редактирование, удаление типов устройств"));
    gbList = new QGroupBox(QStringLiteral("Уберите галочки для удаления типа устройств"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    ListView1 = new QTreeWidget(gbList);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({QStringLiteral("Название типа счетчиков")});
    ListView1->setRootIsDecorated(false);
    auto *gl = new QVBoxLayout(gbList);
    gl->addWidget(ListView1);

    gbAdd = new QGroupBox(QStringLiteral("Добавить новый тип для устройств"), this);
    gbAdd->setObjectName(QStringLiteral("gbAdd"));
    lbName = new QLabel(QStringLiteral("Название типа"), gbAdd);
    lbName->setObjectName(QStringLiteral("lbName"));
    EName = new QLineEdit(gbAdd);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(60);
    btAdd = new QPushButton(QStringLiteral("Добавить"), gbAdd);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    // The button starts disabled and is enabled by the textChanged handler below only while the
    // name is not empty.
    btAdd->setEnabled(false);
    auto *al = new QHBoxLayout(gbAdd);
    al->addWidget(lbName);
    al->addWidget(EName, 1);
    al->addWidget(btAdd);

    btApply = new QPushButton(QStringLiteral("Применить"), this);
    btApply->setObjectName(QStringLiteral("btApply"));
    btExit = new QPushButton(QStringLiteral("Выход     "), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    bl->addWidget(btApply);
    bl->addWidget(btExit);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gbList, 1);
    lay->addWidget(gbAdd);
    lay->addLayout(bl);

    connect(EName, &QLineEdit::textChanged, this, [this](const QString &t) { btAdd->setEnabled(!t.isEmpty()); });
    connect(btAdd, &QPushButton::clicked, this, &TFEdit_Real_Type::btAddClick);
    connect(btApply, &QPushButton::clicked, this, &TFEdit_Real_Type::btApplyClick);
    // "Выход" closes the dialog by accepting it and applies nothing.
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    resize(460, 420);
}

// The user has changes pending when a name is typed or when any type is unchecked.
bool TFEdit_Real_Type::hasPendingChanges() const
{
    if (!EName->text().isEmpty())
        return true;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(0) != Qt::Checked)
            return true;
    return false;
}

bool TFEdit_Real_Type::FormActivate()
{
    // Returning false leaves the list untouched, so unchecked items and a typed name survive the
    // dialog being activated again.
    if (m_busy || hasPendingChanges())
        return false;
    EName->clear();
    LoadList();
    return true;
}



void TFEdit_Real_Type::LoadList()
{
    // The list is cleared first, so if the read fails the list stays empty once the error has been
    // shown.
    ListView1->clear();
    TNoteQuery q;
    q.setSql(QStringLiteral("SELECT * FROM C_COUNT_REAL_TYPE ORDER BY NAME"));
    if (!q.NoteOpen()) {
        ShowOraError(q.LastError, q.text());
        return;
    }
    for (; !q.eof(); q.next()) {
        auto *it = new QTreeWidgetItem(ListView1);
        it->setText(0, q.fieldAsString(QStringLiteral("NAME")));
        it->setCheckState(0, Qt::Checked);
        // btApplyClick reads this id back to build the delete for the type.
        it->setData(0, Qt::UserRole, q.fieldAsInteger(QStringLiteral("ID_COUNT_REAL_TYPE")));
    }
}

QString TFEdit_Real_Type::FindTypeDevices(qint64 idType)
{
    // The first nine by name: ROWNUM is applied to the ordered rows.
    TNoteQuery q;
    q.addLine(QStringLiteral("SELECT NAME FROM (SELECT NAME FROM C_COUNTS"));
    q.addLine(QStringLiteral("WHERE ID_COUNT_REAL_TYPE=") + QString::number(idType));
    q.addLine(QStringLiteral("ORDER BY NAME) WHERE ROWNUM<10"));
    if (!q.NoteOpen()) {
        ShowOraError(q.LastError, q.text());
        return QStringLiteral("?");   // unknown: the type is not deleted
    }
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.fieldAsString(0);
    // An empty result means no device uses the type, and btApplyClick only deletes a type in that
    // case. For example, two devices A and B give "A,B".
    return names.join(QLatin1Char(','));
}

void TFEdit_Real_Type::btAddClick()
{
    const QString name = EName->text();
    // Nothing happens when the name is empty or CheckRightAtWrite refuses the write.
    if (name.isEmpty() || !CheckRightAtWrite(this))
        return;
    m_busy = true;
    bool saved = false;
    if (ui::confirm(this, QStringLiteral("Подтверждение"),
                    QStringLiteral("Добавить новый тип для счетчиков %1 ?").arg(name))) {
        // The id is computed inside the insert. On an empty table DECODE turns the NULL maximum
        // into 1; when the highest id is 7, the new row gets 8.
        const db::Statement insert{QStringLiteral("INSERT INTO C_COUNT_REAL_TYPE(NAME, ID_COUNT_REAL_TYPE) \n"
                                                  "VALUES(:NAME,(SELECT \n"
                                                  "DECODE(MAX(ID_COUNT_REAL_TYPE),NULL,1,MAX(ID_COUNT_REAL_TYPE)+1)\n"
                                                  "FROM C_COUNT_REAL_TYPE))"),
                                   {{QStringLiteral("NAME"), db::VarType::String, name}}};
        try {
            ExecutePlan({insert});
            saved = true;
        } catch (const db::DbError &e) {
            ShowOraError(e.message, e.statement);
        }
        if (saved)
            EName->clear();   // a failed insert keeps the typed name
    }
    m_busy = false;
    // The list reloads whether the insert succeeded, failed or was declined, and the reload puts
    // every item back to checked.
    LoadList();
}

void TFEdit_Real_Type::btApplyClick()
{
    if (!CheckRightAtWrite(this))
        return;
    m_busy = true;
    // One action: the types that may go are deleted together on both
    // servers, or none is (the list keeps the user's choice then).
    QList<db::Statement> plan;
    // Only unchecked items are considered. A type that devices still use (or "?" when the check
    // failed) gets a warning and is left out, and the others are collected into the plan.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = ListView1->topLevelItem(i);
        if (it->checkState(0) == Qt::Checked)
            continue;
        const qint64 id = it->data(0, Qt::UserRole).toLongLong();
        const QString names = FindTypeDevices(id);
        if (!names.isEmpty()) {
            ui::message(this, QStringLiteral("Предупреждение"),
                        QStringLiteral("Не могу удалить ") + it->text(0)
                            + QStringLiteral(", так как есть счетчики данного типа") + QStringLiteral("\r")
                            + QStringLiteral("Счетчик - ") + names + QStringLiteral(". Удалите сначала счетчики!"),
                        ui::Icon::Warning, ui::Ok, ui::Ok);
            continue;
        }
        plan << db::Statement{QStringLiteral("DELETE FROM C_COUNT_REAL_TYPE WHERE ID_COUNT_REAL_TYPE=:ID"),
                              {{QStringLiteral("ID"), db::VarType::Integer, id}}};
    }
    bool saved = true;
    try {
        ExecutePlan(plan);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        saved = false;
    }
    m_busy = false;
    // A successful reload shows the remaining types and checks every item again, including types
    // that were refused because devices still use them.
    if (saved)
        LoadList();
}
