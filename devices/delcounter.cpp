/*
 * A dialog listing every C_COUNTS device with a check box, where clearing a box marks that device
 * for deletion. LoadList fills the list with every item checked and looks up each device's point,
 * colouring devices without a point blue. Apply warns about and skips marked devices that sit in a
 * point or are referenced elsewhere, deletes the rest through ExecutePlan and reloads on success.
 * m_busy and any unchecked item stop FormActivate from reloading while Apply's messages are shown,
 * and a hide from code clears the list so the next activation reloads it.
 */
#include "devices/delcounter.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/windowbounds.h"
#include "app/gridexec.h"
#include "app/writeunit.h"
#include "platform/ui/prompt.h"

#include <QtCore/QEvent>
#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

TFDelCounter::TFDelCounter(QWidget *parent) : ui::ActivationDialog(parent)
{
    setObjectName(QStringLiteral("FDelCounter"));
    setWindowTitle(QStringLiteral("Удалить устройство"));
    gbList = new QGroupBox(QStringLiteral("Уберите галочки для удаления устройств"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    ListView1 = new QTreeWidget(gbList);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({QStringLiteral("Инв. №"), QStringLiteral("Название устройства"),
                                QStringLiteral("Место установки")});
    ListView1->setRootIsDecorated(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->header()->resizeSection(0, 90);
    ListView1->header()->resizeSection(1, 260);
    auto *gl = new QVBoxLayout(gbList);
    gl->addWidget(ListView1);
    btApply = new QPushButton(QStringLiteral("Применить"), this);
    btApply->setObjectName(QStringLiteral("btApply"));
    btExit = new QPushButton(QStringLiteral("Выход"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    bl->addWidget(btApply);
    bl->addWidget(btExit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gbList, 1);
    lay->addLayout(bl);
    connect(btApply, &QPushButton::clicked, this, &TFDelCounter::btApplyClick);
    // Exit only accepts; marks not yet applied are lost because the resulting hide clears the
    // list.
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 420);
    KeepWindowBounds(this);
}

bool TFDelCounter::hasPendingChanges() const
{
    // Loaded items all start checked, so any other state is a pending deletion mark.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(0) != Qt::Checked)
            return true;
    return false;
}

bool TFDelCounter::FormActivate()
{
    // Unchecked items are the user's pending choice: an activation that
    // follows a message of this window keeps them.
    if (m_busy || hasPendingChanges())
        return false;
    LoadList();
    return true;
}



void TFDelCounter::hideEvent(QHideEvent *e)
{
    ui::ActivationDialog::hideEvent(e);
    // Hides from the window system, such as minimising, keep the marks; a hide from code, such as
    // Exit's accept, empties the list so hasPendingChanges is false on the next activation.
    if (e->spontaneous())
        return;
    ListView1->clear();
}

bool TFDelCounter::FindDevicePoint(qint64 idCount, QString &pointName)
{
    TNoteQuery q;
    q.addLine(QStringLiteral("SELECT NAME FROM C_POINTS, C_POINTS_COUNTS"));
    q.addLine(QStringLiteral("WHERE ID_COUNT=") + QString::number(idCount));
    q.addLine(QStringLiteral("AND C_POINTS_COUNTS.ID_POINT=C_POINTS.ID_POINT"));
    if (!q.NoteOpen()) {
        ShowOraError(q.LastError, q.text());
        pointName.clear();
        return true;    // unknown: treated as in a point, so it is not deleted
    }
    if (q.eof()) {
        pointName.clear();
        return false;
    }
    // With several matching rows, only the first point's NAME is reported.
    pointName = q.fieldAsString(0);
    return true;
}

QString TFDelCounter::FindDeviceUser(qint64 idCount)
{
    // Each entry names a table and column that can hold the device's ID_COUNT plus a column and
    // text describing the reference; btApplyClick treats a non-empty result as a reference that
    // blocks deletion.
    static const QList<UsageRef> refs = {
        {QStringLiteral("C_COUNTS"), QStringLiteral("ID_PARENT"), QStringLiteral("NAME"),
         QStringLiteral("подчиненное устройство")},
        {QStringLiteral("C_COUNTS"), QStringLiteral("ID_COUNT_2"), QStringLiteral("NAME"),
         QStringLiteral("основное устройство")},
        {QStringLiteral("C_QP_PORT_STANDBY"), QStringLiteral("ID_COUNT"), QStringLiteral("ID_QP_PORT_MAIN"),
         QStringLiteral("резервирование устройств, связь")},
        {QStringLiteral("RETR_ASDU"), QStringLiteral("ID_COUNT_FROM"), QStringLiteral("ASDU_FROM"),
         QStringLiteral("ретрансляция ASDU, номер ASDU")},
        {QStringLiteral("RETR_ASDU"), QStringLiteral("ID_COUNT_TO"), QStringLiteral("ASDU_TO"),
         QStringLiteral("ретрансляция ASDU, номер ASDU")},
        {QStringLiteral("C_PU_PU"), QStringLiteral("ID_COUNT"), QStringLiteral("NAME"),
         QStringLiteral("направление ПУ")},
        {QStringLiteral("C_HARD_COUNTS_COMMANDER"), QStringLiteral("ID_COUNT"), QStringLiteral("H_TMA"),
         QStringLiteral("привязка данных к ячейке")},
    };
    return FirstUserOf(refs, idCount);
}

void TFDelCounter::LoadList()
{
    ListView1->clear();
    TNoteQuery q;
    q.setSql(QStringLiteral("SELECT * FROM C_COUNTS ORDER BY NAME"));
    if (!q.NoteOpen()) {
        ShowOraError(q.LastError, q.text());
        return;
    }
    // Rows are collected first and the query is closed before FindDevicePoint opens its own query,
    // one per device.
    QList<QTreeWidgetItem *> items;
    for (; !q.eof(); q.next()) {
        auto *it = new QTreeWidgetItem;
        it->setText(0, q.fieldAsString(QStringLiteral("NUMBERACCESSION")));
        it->setText(1, q.fieldAsString(QStringLiteral("NAME")));
        it->setText(2, q.fieldAsString(QStringLiteral("INSTALL_PLEACE")));
        it->setCheckState(0, Qt::Checked);
        it->setData(0, RoleId, q.fieldAsInteger(QStringLiteral("ID_COUNT")));
        items << it;
    }
    q.close();
    for (QTreeWidgetItem *it : items) {
        QString point;
        const bool inPoint = FindDevicePoint(it->data(0, RoleId).toLongLong(), point);
        it->setData(0, RoleInPoint, inPoint);
        it->setData(0, RolePointName, point);
        // Black marks a device in a point, which Apply will refuse; blue marks one without a
        // point, which may still be blocked by a reference.
        const QColor c = inPoint ? QColor(Qt::black) : QColor(0, 0, 255);
        for (int col = 0; col < 3; ++col)
            it->setForeground(col, c);
    }
    ListView1->addTopLevelItems(items);
}

QTreeWidgetItem *TFDelCounter::itemOf(qint64 idCount) const
{
    // Linear search returning the first item with that ID, or nullptr when none matches.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->data(0, RoleId).toLongLong() == idCount)
            return ListView1->topLevelItem(i);
    return nullptr;
}

void TFDelCounter::btApplyClick()
{
    // Without the write right nothing changes and the marks stay.
    if (!CheckRightAtWrite(this))
        return;
    // While set, FormActivate does not reload, so the warnings below cannot wipe the list being
    // read.
    m_busy = true;
    // One action: the devices that may go are deleted together, on both
    // servers, or none is (the list keeps the user's choice then).
    QList<db::Statement> plan;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = ListView1->topLevelItem(i);
        // Checked devices are kept; only unchecked ones are considered.
        if (it->checkState(0) == Qt::Checked)
            continue;
        const qint64 id = it->data(0, RoleId).toLongLong();
        const QString name = it->text(1);
        // A refused device is warned about and skipped; the remaining marked devices are still
        // planned.
        if (it->data(0, RoleInPoint).toBool()) {
            ui::message(this, QStringLiteral("Предупреждение"),
                        QStringLiteral("Не могу удалить ") + name
                            + QStringLiteral(", так как cчетчик принадлежит точке учета") + QStringLiteral("\r")
                            + QStringLiteral("Счетчик - ") + it->data(0, RolePointName).toString()
                            + QStringLiteral(". Удалите счетчик с точки учета!"),
                        ui::Icon::Warning, ui::Ok, ui::Ok);
            continue;
        }
        const QString user = FindDeviceUser(id);
        if (!user.isEmpty()) {
            ui::message(this, QStringLiteral("Предупреждение"),
                        QStringLiteral("Не могу удалить ") + name + QStringLiteral(", так как его использует ") + user
                            + QStringLiteral(". Удалите сначала эту ссылку!"),
                        ui::Icon::Warning, ui::Ok, ui::Ok);
            continue;
        }
        plan << DeleteDeviceStatement(id);
    }
    // On a database error the list is not reloaded, so the marks remain for another try; on
    // success the reload shows the remaining devices, all checked again.
    bool saved = true;
    try {
        ExecutePlan(plan);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        saved = false;
    }
    m_busy = false;
    if (saved)
        LoadList();
}

db::Statement DeleteDeviceStatement(qint64 idCount)
{
    // The ID is bound as an Integer instead of being written into the text.
    return {QStringLiteral("DELETE FROM C_COUNTS WHERE ID_COUNT=:ID_COUNT"),
            {{QStringLiteral("ID_COUNT"), db::VarType::Integer, idCount}}};
}
