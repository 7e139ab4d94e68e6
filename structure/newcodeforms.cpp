/*
 * A dialog base lays out a name field and a code field. The first time the dialog is shown, it
 * proposes a code taken from the codes already in its subclass's table. On OK it checks the code's
 * length, runs the subclass's insert inside a write unit and accepts only after a commit.
 * TNewDivisionForm and TNewCpForm supply the table, the column, the short-code message and the
 * insert statement, so the base class holds all of the flow.
 */
#include "structure/newcodeforms.h"

#include "app/writeunit.h"
#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "platform/ui/prompt.h"
#include "structure/keyrules.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace structure {

TNewCodeForm::TNewCodeForm(QWidget *parent, const QString &objectName, const QString &caption,
                           const QString &buttonName)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint |
                          Qt::WindowTitleHint)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setMinimumWidth(260);
    AdrEdit = new QLineEdit(this);
    AdrEdit->setObjectName(QStringLiteral("AdrEdit"));
    // The mask lets in at most three digits. This matches the three-digit proposal, and
    // codeLongEnough then needs all three to be filled.
    AdrEdit->setInputMask(QStringLiteral("999; "));
    AdrEdit->setMaximumWidth(60);
    auto *lName = new QLabel(QStringLiteral("Название"), this);
    auto *lAdr = new QLabel(QStringLiteral("Адрес"), this);
    form->addRow(lName, NameEdit);
    form->addRow(lAdr, AdrEdit);
    root->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BIns = new QPushButton(QStringLiteral("OK"), this);
    BIns->setObjectName(buttonName);
    BIns->setDefault(true);
    BCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    buttons->addWidget(BIns);
    buttons->addWidget(BCancel);
    root->addLayout(buttons);
    // The lambda drops Insert's result. On failure the dialog simply stays open.
    connect(BIns, &QPushButton::clicked, this, [this] { Insert(); });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TNewCodeForm::code() const
{
    return AdrEdit->text().trimmed();
}

QString TNewCodeForm::name() const
{
    return NameEdit->text();
}

void TNewCodeForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The proposal is made only on the first show, so showing the dialog again keeps whatever the
    // user typed.
    if (!m_proposed) {
        m_proposed = true;
        ProposeCode();
    }
}

void TNewCodeForm::ProposeCode()
{
    TNoteDataSet q;
    // The query reads every existing code of the table. Ordering does not matter to proposeCode,
    // which only marks the numbers that are taken.
    q.addLine(QStringLiteral("SELECT ") + proposeStatementColumn() + QStringLiteral(" FROM ") +
              proposeStatementTable() + QStringLiteral(" "));
    q.addLine(QStringLiteral("ORDER BY ") + proposeStatementColumn() + QStringLiteral(" "));
    QStringList codes;
    try {
        q.OpenMain();
        for (; !q.eof(); q.next())
            codes << q.fieldAsString(0);
    } catch (const db::DbError &e) {
        // On a query failure the error is shown with the statement, and AdrEdit keeps its text.
        ShowOraError(e.message, q.text());
        return;
    }
    // When all 1000 numbers are taken, no proposal is written and the field is left as it was.
    if (const std::optional<QString> proposal = proposeCode(codes))
        AdrEdit->setText(*proposal);
}

bool TNewCodeForm::Insert()
{
    // "12" or " 7 " fails here, because fewer than three characters remain after trimming. Nothing
    // is sent to the database in that case.
    if (!codeLongEnough(AdrEdit->text())) {
        ui::message(this, windowTitle(), shortCodeMessage(), ui::Icon::Error, ui::Ok, ui::Ok);
        return false;
    }
    TNoteDataSet q;
    composeInsert(q);
    try {
        // commit is reached only when ExecSQL did not throw.
        TWriteUnit unit;
        q.ExecSQL();
        unit.commit();
    } catch (const db::DbError &e) {
        // The statement carried by the error is preferred. The form's own text is used only when
        // the error carries none.
        ShowOraError(e.message, e.statement.isEmpty() ? q.text() : e.statement);
        return false;
    }
    // accept comes after the commit, so exec() returns Accepted only when the row was stored.
    accept();
    return true;
}

TNewDivisionForm::TNewDivisionForm(QWidget *parent)
    : TNewCodeForm(parent, QStringLiteral("NewDivisionForm"), QStringLiteral("Новая организация"),
                   QStringLiteral("BInsDivision"))
{
    // BInsDivision is the same button as BIns under the subclass's own name.
    BInsDivision = BIns;
}

QString TNewDivisionForm::shortCodeMessage() const
{
    return MsgBadDivisionCode;
}

void TNewDivisionForm::composeInsert(TNoteDataSet &q) const
{
    q.addLine(QStringLiteral(" INSERT INTO NAME_DIVISION(DIVISION, NAME)"));
    q.addLine(QStringLiteral(" VALUES(:DIVISION,:NAME)"));
    q.declareVariable(QStringLiteral("DIVISION"), db::VarType::String);
    q.declareVariable(QStringLiteral("NAME"), db::VarType::String);
    // code() trims blanks at both ends, so the trimmed text is bound.
    q.setVariable(QStringLiteral("DIVISION"), code());
    q.setVariable(QStringLiteral("NAME"), name());
}

TNewCpForm::TNewCpForm(QWidget *parent)
    : TNewCodeForm(parent, QStringLiteral("NewCpForm"), QStringLiteral("Новый объект"), QStringLiteral("BInsCP"))
{
    BInsCP = BIns;
}

QString TNewCpForm::shortCodeMessage() const
{
    return MsgBadCpCode;
}

void TNewCpForm::composeInsert(TNoteDataSet &q) const
{
    q.addLine(QStringLiteral(" INSERT INTO NAME_CP(CP, NAME, DIVISION)"));
    q.addLine(QStringLiteral(" VALUES(:CP"));
    q.addLine(QStringLiteral(",:NAME,:DIVISION)"));
    q.declareVariable(QStringLiteral("CP"), db::VarType::String);
    q.declareVariable(QStringLiteral("NAME"), db::VarType::String);
    q.declareVariable(QStringLiteral("DIVISION"), db::VarType::String);
    q.setVariable(QStringLiteral("CP"), code());
    q.setVariable(QStringLiteral("NAME"), name());
    // Division is bound exactly as the caller set it.
    q.setVariable(QStringLiteral("DIVISION"), Division);
}

} // namespace structure
