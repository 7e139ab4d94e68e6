#pragma once
// The dialogs that create the upper levels of the structure:
// TNewDivisionForm ("Новая организация") inserts an organisation,
// TNewCpForm ("Новый объект") a substation of a given organisation. Each
// proposes the next free three-digit code when it is shown.

#include "app/notequery.h"

#include <QtWidgets/QDialog>

class QLineEdit;
class QPushButton;

namespace structure {

class TNewCodeForm : public QDialog {
    Q_OBJECT
public:
    QLineEdit *NameEdit = nullptr;
    QLineEdit *AdrEdit = nullptr;
    QPushButton *BIns = nullptr;      // BInsDivision / BInsCP
    QPushButton *BCancel = nullptr;

    QString code() const;             // the code field without blanks at the ends
    QString name() const;

    // Writes the smallest free code 000..999 into AdrEdit; keeps the text
    // when every code is taken or the query fails (shown).
    void ProposeCode();
    // Inserts the row; true (and the dialog accepted) on success.
    bool Insert();

protected:
    TNewCodeForm(QWidget *parent, const QString &objectName, const QString &caption, const QString &buttonName);
    void showEvent(QShowEvent *event) override;

    virtual QString proposeStatementTable() const = 0;
    virtual QString proposeStatementColumn() const = 0;
    virtual QString shortCodeMessage() const = 0;
    // The insert statement with its variables bound.
    virtual void composeInsert(::TNoteDataSet &q) const = 0;

private:
    bool m_proposed = false;
};

class TNewDivisionForm : public TNewCodeForm {
    Q_OBJECT
public:
    explicit TNewDivisionForm(QWidget *parent = nullptr);
    QPushButton *BInsDivision = nullptr;

protected:
    QString proposeStatementTable() const override { return QStringLiteral("NAME_DIVISION"); }
    QString proposeStatementColumn() const override { return QStringLiteral("DIVISION"); }
    QString shortCodeMessage() const override;
    void composeInsert(TNoteDataSet &q) const override;
};

class TNewCpForm : public TNewCodeForm {
    Q_OBJECT
public:
    explicit TNewCpForm(QWidget *parent = nullptr);
    QPushButton *BInsCP = nullptr;
    // Organisation of the new substation, set by the caller.
    QString Division;

protected:
    QString proposeStatementTable() const override { return QStringLiteral("NAME_CP"); }
    QString proposeStatementColumn() const override { return QStringLiteral("CP"); }
    QString shortCodeMessage() const override;
    void composeInsert(TNoteDataSet &q) const override;
};

inline const QString MsgBadDivisionCode = QStringLiteral("Неверный адрес организации!");
inline const QString MsgBadCpCode = QStringLiteral("Неверный адрес объекта");

} // namespace structure
