#pragma once
// TFormulaPage: the page "Составляющие" of the signal properties panel for
// a calculated signal: the formula box with the hint under the pointer, the
// comment, the operand list and the tool bar that appends operands,
// numbers, functions and signs, removes the last element, checks the
// formula, runs the stored calculation on the server, shows the server's
// evaluation errors, the components of the calculation as a tree, and the
// kind groups of operands. Also the small windows the tools open:
// TNumberForm ("Ввод числа"), TFunctionForm ("Выбор функции"), TSignForm
// ("Выбор знака или скобки") and TComponentsForm ("Составные расчёта").

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sig {

// "Ввод числа": digits, a point while the text stays a number, "Очистить",
// "Применить" (only for a number) and "Прервать".
class TNumberForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNumberForm(QWidget *parent = nullptr);
    QLineEdit *EdNumber = nullptr;
    QList<QPushButton *> BDigits;  // "0" .. "9"
    QPushButton *BPoint = nullptr; // "."
    QPushButton *BClear = nullptr; // "Очистить"
    QPushButton *BApply = nullptr; // "Применить"
    QPushButton *BAbort = nullptr; // "Прервать"
    void appendDigit(int digit);
    void appendPoint();
    void clearNumber();

private:
    void updateApply();
};

// "Выбор функции": the 19 functions sorted by name, title and help of the
// chosen one.
class TFunctionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFunctionForm(QWidget *parent = nullptr);
    QListWidget *LBFunctions = nullptr;
    QLabel *LbTitle = nullptr;
    QLabel *LbHelp = nullptr;
    QPushButton *BApply = nullptr; // "Применить"
    QPushButton *BAbort = nullptr; // "Прервать"
    QString chosenName() const;
    void choose(const QString &name);
};

// "Выбор знака или скобки": three rows of sign buttons, non-modal, always on
// top; each button appends to the formula box it is bound to.
class TSignForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSignForm(QWidget *parent = nullptr);
    void bind(QPlainTextEdit *formula);
    QList<QPushButton *> buttons;
    QPushButton *button(const QString &caption) const;
    void press(const QString &caption);

private:
    QPointer<QPlainTextEdit> m_formula;
};

// "Составные расчёта": the calculated signal and its sources, read one level
// at a time.
class TComponentsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TComponentsForm(QWidget *parent = nullptr);
    void setRoot(const QString &tma, const QString &name);
    QTreeWidget *TVParts = nullptr;
    QMenu *PopupParts = nullptr; // "Описание выделенного сигнала"
    void expandNode(QTreeWidgetItem *item);
    void describe(QTreeWidgetItem *item);
};

class TFormulaPage : public QWidget
{
    Q_OBJECT
public:
    explicit TFormulaPage(QWidget *parent = nullptr);
    ~TFormulaPage() override;

    // Fills the page for a calculated signal: operands with their current
    // values, the formula and its comment.
    void LoadFormula(const QString &tma);
    // The checker on the formula box; the box shows the checked text. Errors
    // are shown in one error box; true when none was found.
    bool CheckFormula();
    // Writes the formula and the comment of the loaded signal, only when the
    // formula passes the check. True when written.
    bool SaveFormula();
    void setAddParameterEnabled(bool enabled);
    // Without the configuration right the kind groups cannot be edited and
    // the formula cannot be saved.
    void setEditingAllowed(bool allowed);
    QString tma() const { return m_tma; }
    QString formulaText() const;
    QSet<QString> operandTmas() const;

    // "Добавить параметр": picks a signal (TMA and "Название" text); by
    // default the signal selection dialog limited to the operand kinds.
    using ParameterPicker = std::function<bool(QWidget *parent, QString *tma, QString *title)>;
    void setParameterPicker(ParameterPicker picker) { m_picker = std::move(picker); }

    QToolBar *ToolBar = nullptr;
    QToolButton *TBAddParam = nullptr;    // "Добавить параметр"
    QToolButton *TBAddNumber = nullptr;   // "Добавить число"
    QToolButton *TBAddFunction = nullptr; // "Добавить функцию"
    QToolButton *TBAddSign = nullptr;     // "Добавить знак или скобку"
    QToolButton *TBClear = nullptr;       // "Очистить формулу"
    QToolButton *TBDelLast = nullptr;     // "Удалить последний символ"
    QToolButton *TBCheck = nullptr;       // "Проверить формулу"
    QToolButton *TBCount = nullptr; // "Проверка сохраненного расчета по реальным данным"
    QToolButton *TBParts = nullptr; // "Посмотреть составные части "
    QToolButton *TBInfo = nullptr;  // "Информация о Расчёте!"
    QToolButton *TBKinds = nullptr; // "Установить виды параметров, которые можна интегрировать, усреднять"
    QMenu *PMSigns = nullptr;       // the signs menu of TBAddSign
    QTreeWidget *LVOperands = nullptr; // "Адрес", "Название", "Значение"
    QPlainTextEdit *MemoFormula = nullptr;
    QPlainTextEdit *MemoComment = nullptr; // "Место для записи Комментария по Расчету"

    TNumberForm *numberForm();
    TFunctionForm *functionForm();
    TSignForm *signForm();
    TComponentsForm *componentsForm();

    // The tools (public so that hosts and tests drive them as a click does).
    void addParameterClick();
    void addNumberClick();
    void addFunctionClick();
    void addSignClick();
    void appendText(const QString &text);
    void appendMenuSign(const QString &caption);
    void clearClick();
    void deleteLastClick();
    void checkClick();
    void countClick();
    void partsClick();
    void infoClick();
    void kindsClick();
    void addOperand(const QString &tma, const QString &title, const QString &value = QString());
    QString hintAt(int position) const; // the hint for a character of the formula
    // Closes the sign window (the page was left).
    void pageLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    QString m_tma;
    bool m_editingAllowed = true;
    ParameterPicker m_picker;
    QPointer<TNumberForm> m_number;
    QPointer<TFunctionForm> m_function;
    QPointer<TSignForm> m_sign;
    QPointer<TComponentsForm> m_parts;
};

} // namespace sig
