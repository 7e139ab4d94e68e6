/*
 * Answers whether a signal, given by its TMA code, is used elsewhere, and shows a dialog listing
 * what uses it. HasDependents runs four COUNT statements and reports use on any positive count or
 * database error. TDependencyForm receives the signal through Prepare. Each time the dialog is
 * shown, FormActivate rebuilds the tree with the signal as its root, fills the first level and
 * lists the diagrams. Deeper levels load on expansion through LoadDependents; each item stores its
 * code and a loaded flag in item data, so a node is queried at most once.
 */
#include "structure/dependency.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "structure/nodedata.h"
#include "structure/routines.h"
#include "structure/treeimages.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace structure {

namespace {

// Item data roles private to this file: the node's code and whether its children have been
// queried.
constexpr int TmaRole = Qt::UserRole + 20;
constexpr int LoadedRole = Qt::UserRole + 21;

void setSignalImages(QTreeWidgetItem *item, const QString &tma)
{
    // Image indices come from the code's first character when it is an ASCII digit: a code
    // starting with 3 gets 5 and 17; any other start gets 0 and 0.
    int normal = 0;
    int selected = 0;
    // The unicode() < 128 test excludes non-ASCII digits that QChar::isDigit also accepts.
    if (!tma.isEmpty() && tma.at(0).isDigit() && tma.at(0).unicode() < 128) {
        const int digit = tma.at(0).unicode() - u'0';
        normal = digit + 2;
        selected = digit + 14;
    }
    item->setIcon(0, treeIcon(signalKindImages(), normal, selected));
    item->setData(0, ImageIndexRole, normal);
    item->setData(0, SelectedIndexRole, selected);
}

} // namespace

bool HasDependents(const QString &tma)
{
    // Each statement is two lines of query text; all four bind the same :TMA.
    const QStringList statements[4] = {
        {QStringLiteral("SELECT COUNT(*) COUNTNODE FROM BALANS "), QStringLiteral("WHERE  BALANS.TMA=:TMA ")},
        {QStringLiteral("SELECT COUNT(*) COUNTNODE FROM INTEGRAL_TMA "), QStringLiteral("WHERE  I_TMA=:TMA")},
        {QStringLiteral("SELECT COUNT(*) COUNTNODE FROM AVERAGE_TMA "), QStringLiteral("WHERE  A_TMA=:TMA")},
        {QStringLiteral("SELECT COUNT(*) COUNTNODE FROM MNEMO "), QStringLiteral("WHERE  TMA1=:TMA")},
    };
    // There is no early exit: every statement runs even after one finds a use, so each error that
    // occurs is shown.
    bool used = false;
    for (const QStringList &lines : statements) {
        TNoteDataSet q;
        q.sql() = lines;
        q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
        q.setVariable(QStringLiteral("TMA"), tma);
        try {
            q.OpenMain();
            // An empty result counts as unused.
            if (!q.eof() && q.fieldAsInteger(0) > 0)
                used = true;
        } catch (const db::DbError &e) {
            ShowOraError(e.message, q.text());
            // A failed check counts as a use, so a signal that could not be checked is not
            // reported as free.
            used = true;
        }
    }
    return used;
}

TDependencyForm::TDependencyForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DependencyForm"));
    setWindowTitle(QStringLiteral("Зависимости"));
    setProperty("helpContext", 58560);
    resize(560, 420);
    auto *root = new QVBoxLayout(this);
    lInfo = new QLabel(QStringLiteral("Этот сигнал используется при вычислении следующих расчетов или интегралов. "
                                      "Для удаления сигнала измените или удалите сначала их."),
                       this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setWordWrap(true);
    lInfo->setAlignment(Qt::AlignCenter);
    root->addWidget(lInfo);
    lNotRemoved = new QLabel(QStringLiteral("СИГНАЛ   НЕ   УДАЛЕН"), this);
    lNotRemoved->setObjectName(QStringLiteral("lNotRemoved"));
    lNotRemoved->setAlignment(Qt::AlignCenter);
    lNotRemoved->setStyleSheet(QStringLiteral("font-weight: bold; color: #8b0000;"));
    root->addWidget(lNotRemoved);
    lMnemoName = new QLabel(this);
    lMnemoName->setObjectName(QStringLiteral("lMnemoName"));
    lMnemoName->setWordWrap(true);
    root->addWidget(lMnemoName);
    DependView = new QTreeWidget(this);
    DependView->setObjectName(QStringLiteral("DependView"));
    DependView->setHeaderHidden(true);
    DependView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(DependView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    buttons->addStretch();
    root->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Expanding any item loads its children on demand; LoadDependents itself skips nodes already
    // loaded.
    connect(DependView, &QTreeWidget::itemExpanded, this, &TDependencyForm::LoadDependents);
}

void TDependencyForm::Prepare(const QString &tma, const QString &rootText)
{
    m_tma = tma;
    m_rootText = rootText;
}

void TDependencyForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Rebuilds the tree from scratch on every show, so reopening the dialog queries again.
void TDependencyForm::FormActivate()
{
    DependView->clear();
    auto *root = new QTreeWidgetItem(DependView);
    root->setText(0, m_rootText);
    root->setData(0, TmaRole, m_tma);
    root->setData(0, LoadedRole, false);
    // The root uses fixed indices 4 and 5 rather than indices derived from the code.
    root->setIcon(0, treeIcon(signalKindImages(), 4, 5));
    root->setData(0, ImageIndexRole, 4);
    root->setData(0, SelectedIndexRole, 5);
    // Children are loaded before expanding. Expansion runs with signals blocked, so itemExpanded
    // does not call LoadDependents again; the loaded flag would stop that call anyway.
    LoadDependents(root);
    {
        QSignalBlocker block(DependView);
        root->setExpanded(true);
    }
    ShowDiagrams();
}

void TDependencyForm::LoadDependents(QTreeWidgetItem *node)
{
    // Null and already-loaded nodes are skipped. The flag is set before querying, so a failed load
    // is not retried on the next expansion.
    if (!node || node->data(0, LoadedRole).toBool())
        return;
    node->setData(0, LoadedRole, true);
    // Removes any placeholder child from addFiction before the real children are added.
    qDeleteAll(node->takeChildren());
    const QString tma = node->data(0, TmaRole).toString();
    const QString derived = QStringLiteral(
        "SELECT NAME_CP.NAME nm_obj,MAIN.NAME nm,MAIN.TMA BAL_CODE FROM MAIN,NAME_CP  WHERE (NAME_CP.CP=MAIN.CP) AND "
        "MAIN.TMA = (SELECT INTEGRAL_TMA.TMA FROM  INTEGRAL_TMA WHERE  I_TMA=:TMA)");
    // The average statement is the integral statement with INTEGRAL_TMA replaced by AVERAGE_TMA
    // and I_TMA replaced by A_TMA.
    QString average = derived;
    average.replace(QStringLiteral("INTEGRAL_TMA"), QStringLiteral("AVERAGE_TMA"));
    average.replace(QStringLiteral("I_TMA"), QStringLiteral("A_TMA"));
    const QStringList statements = {
        QStringLiteral("SELECT NAME_CP.NAME nm_obj,MAIN.NAME nm,BAL_CODE,BALANS.TMA FROM BALANS,MAIN,NAME_CP WHERE "
                       "(BALANS.TMA=:TMA) AND(BALANS.BAL_CODE=MAIN.TMA) AND(NAME_CP.CP=MAIN.CP) "),
        derived,
        average,
    };
    for (const QString &sql : statements) {
        TNoteDataSet q;
        q.setSql(sql);
        q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
        q.setVariable(QStringLiteral("TMA"), tma);
        try {
            // Counted before OpenMain, so a statement that fails is counted too.
            ++m_queries;
            q.OpenMain();
            for (; !q.eof(); q.next()) {
                const QString code = q.fieldAsString(QStringLiteral("BAL_CODE"));
                auto *child = new QTreeWidgetItem(node);
                child->setText(0, q.fieldAsString(QStringLiteral("NM")) + QStringLiteral(" Подстанция: ") +
                                      q.fieldAsString(QStringLiteral("NM_OBJ")) + QStringLiteral(" ТМА: ") + code);
                child->setData(0, TmaRole, code);
                child->setData(0, LoadedRole, false);
                setSignalImages(child, code);
                // Codes starting with 6, 7 or 8 get a placeholder child so the item shows an
                // expander; all other codes are leaves.
                if (code.startsWith(u'6') || code.startsWith(u'7') || code.startsWith(u'8'))
                    addFiction(child);
            }
        } catch (const db::DbError &e) {
            ShowOraError(e.message, q.text());
            // An error skips the remaining statements for this node; children already added stay,
            // and the loaded flag stays set.
            return;
        }
    }
}

// Builds one label line listing each diagram name in brackets, ordered by IDMNEMO; with no rows
// the label stays empty.
void TDependencyForm::ShowDiagrams()
{
    lMnemoName->clear();
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT MNM_NAME FROM MAP WHERE IDMNEMO IN "));
    q.addLine(QStringLiteral("(SELECT IDMNEMO FROM MNEMO WHERE  TMA1=:TMA)"));
    q.addLine(QStringLiteral("ORDER BY IDMNEMO"));
    q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
    q.setVariable(QStringLiteral("TMA"), m_tma);
    try {
        q.OpenMain();
        QString text;
        for (; !q.eof(); q.next()) {
            // The prefix is added only when the first row arrives.
            if (text.isEmpty())
                text = QStringLiteral("Сигнал есть на схемах: ");
            text += QStringLiteral(" [") + q.fieldAsString(0) + QStringLiteral("] ");
        }
        lMnemoName->setText(text);
    } catch (const db::DbError &e) {
        // The text is set only after the loop, so on an error the label stays cleared.
        ShowOraError(e.message, q.text());
    }
}

} // namespace structure
