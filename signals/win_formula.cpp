/*
 * Implements the formula page of a calculated signal and the small dialogs its tool bar opens.
 * TFormulaPage reads a signal's operands and its formula text through database statements, and the
 * user builds the formula by appending text at its end through the tools, the sign menu and the
 * lazily created number, function and sign windows. LVOperands is kept beside the formula: adding
 * a parameter adds a row unless its address is already listed, and removing the last element can
 * drop a row. operandTmas feeds the checker, and the operand names feed the hint shown while the
 * pointer moves over the formula. Saving needs a loaded signal, the editing right and a passing
 * check; an existence query then decides which save plan runs.
 */
#include "signals/win_formula.h"

#include "app/erroraform.h"
#include "app/format.h"
#include "app/notequery.h"
#include "platform/ui/prompt.h"
#include "signals/formula.h"
#include "signals/formulapage.h"
#include "signals/signalimages.h"
#include "signals/signalwrites.h"
#include "signals/win_kindgroups.h"
#include "signals/win_selecttma.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace sig {

namespace {

// Each button gets an object name as well as a caption, so it can be looked up with objectName or
// findChild.
QPushButton *pushButton(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Puts the window's top-left corner at the button's bottom-left corner. When rightAligned is set,
// the window's top-right corner goes to the button's bottom-right corner instead. A null button
// leaves the window where it is.
void placeBelow(QWidget *window, QWidget *button, bool rightAligned)
{
    if (!button)
        return;
    const QPoint below = button->mapToGlobal(QPoint(rightAligned ? button->width() : 0, button->height()));
    // adjustSize must run first so that width() gives the laid-out width used below. Example: a
    // button at global (500,200), 80 wide and 24 high, gives below = (580,224); a window 300 wide
    // is then moved to (280,224).
    window->adjustSize();
    window->move(rightAligned ? below - QPoint(window->width(), 0) : below);
}

} // namespace

// ------------------------------------------------------------ number dialog

TNumberForm::TNumberForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("NumberForm"));
    setWindowTitle(QStringLiteral("Ввод числа"));
    auto *v = new QVBoxLayout(this);
    EdNumber = new QLineEdit(this);
    EdNumber->setObjectName(QStringLiteral("EdNumber"));
    // The field is read-only, so the text changes only through the buttons, and each of them calls
    // updateApply.
    EdNumber->setReadOnly(true);
    EdNumber->setAlignment(Qt::AlignRight);
    v->addWidget(EdNumber);
    auto *g = new QGridLayout;
    // Digits 1 to 9 fill a three-by-three grid with 7 8 9 on the top row. The row is 2-(d-1)/3 and
    // the column is (d-1)%3; for d=8 that gives row 0, column 1. Zero goes to row 3, column 0,
    // beside the point and "Очистить".
    for (int d = 0; d <= 9; ++d) {
        auto *b = pushButton(this, QString::number(d), QStringLiteral("BDigit%1").arg(d));
        b->setFixedWidth(40);
        // d is captured by value, so each button appends its own digit.
        connect(b, &QPushButton::clicked, this, [this, d] { appendDigit(d); });
        BDigits << b;
        if (d == 0)
            g->addWidget(b, 3, 0);
        else
            g->addWidget(b, 2 - (d - 1) / 3, (d - 1) % 3);
    }
    BPoint = pushButton(this, QStringLiteral("."), QStringLiteral("BPoint"));
    BPoint->setFixedWidth(40);
    g->addWidget(BPoint, 3, 1);
    BClear = pushButton(this, QStringLiteral("Очистить"), QStringLiteral("BClear"));
    g->addWidget(BClear, 3, 2);
    v->addLayout(g);
    auto *h = new QHBoxLayout;
    BApply = pushButton(this, QStringLiteral("Применить"), QStringLiteral("BApply"));
    BAbort = pushButton(this, QStringLiteral("Прервать"), QStringLiteral("BAbort"));
    h->addWidget(BApply);
    h->addWidget(BAbort);
    v->addLayout(h);
    connect(BPoint, &QPushButton::clicked, this, &TNumberForm::appendPoint);
    connect(BClear, &QPushButton::clicked, this, &TNumberForm::clearNumber);
    connect(BApply, &QPushButton::clicked, this, &QDialog::accept);
    connect(BAbort, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the initial state of "Применить" from the empty text.
    updateApply();
}

// Appends without any check; only the enabled state of "Применить" reflects whether the result is
// a number.
void TNumberForm::appendDigit(int digit)
{
    EdNumber->setText(EdNumber->text() + QString::number(digit));
    updateApply();
}

void TNumberForm::appendPoint()
{
    // The point is added only when numberDialogMayAppendPoint accepts the current text; otherwise
    // the press changes nothing.
    if (numberDialogMayAppendPoint(EdNumber->text()))
        EdNumber->setText(EdNumber->text() + QLatin1Char('.'));
    updateApply();
}

void TNumberForm::clearNumber()
{
    EdNumber->clear();
    updateApply();
}

void TNumberForm::updateApply()
{
    // addNumberClick repeats this check after the dialog closes, so an accepted dialog with a
    // non-number text appends nothing.
    BApply->setEnabled(numberDialogIsNumber(EdNumber->text()));
}

// ------------------------------------------------------------ function dialog

TFunctionForm::TFunctionForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FunctionForm"));
    setWindowTitle(QStringLiteral("Выбор функции"));
    resize(460, 300);
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    LBFunctions = new QListWidget(this);
    LBFunctions->setObjectName(QStringLiteral("LBFunctions"));
    LBFunctions->addItems(functionNamesSorted());
    LBFunctions->setMaximumWidth(120);
    h->addWidget(LBFunctions);
    auto *texts = new QVBoxLayout;
    LbTitle = new QLabel(this);
    LbTitle->setObjectName(QStringLiteral("LbTitle"));
    QFont bold = LbTitle->font();
    bold.setBold(true);
    LbTitle->setFont(bold);
    LbHelp = new QLabel(this);
    LbHelp->setObjectName(QStringLiteral("LbHelp"));
    LbHelp->setWordWrap(true);
    texts->addWidget(LbTitle);
    texts->addWidget(LbHelp);
    texts->addStretch();
    h->addLayout(texts, 1);
    v->addLayout(h, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BApply = pushButton(this, QStringLiteral("Применить"), QStringLiteral("BApply"));
    BAbort = pushButton(this, QStringLiteral("Прервать"), QStringLiteral("BAbort"));
    buttons->addWidget(BApply);
    buttons->addWidget(BAbort);
    v->addLayout(buttons);
    // The labels follow the current row. A name that findFunction does not know clears both
    // labels.
    connect(LBFunctions, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        const FunctionInfo *fi = findFunction(name);
        LbTitle->setText(fi ? fi->title : QString());
        LbHelp->setText(fi ? fi->help : QString());
    });
    connect(LBFunctions, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(BApply, &QPushButton::clicked, this, &QDialog::accept);
    connect(BAbort, &QPushButton::clicked, this, &QDialog::reject);
    // This runs after the currentTextChanged connection, so selecting the first row also fills the
    // title and help at once, and chosenName is non-empty whenever the list has items.
    LBFunctions->setCurrentRow(0);
}

QString TFunctionForm::chosenName() const
{
    // Returns empty when nothing is selected; addFunctionClick then appends nothing.
    return LBFunctions->currentItem() ? LBFunctions->currentItem()->text() : QString();
}

void TFunctionForm::choose(const QString &name)
{
    // MatchFixedString compares whole strings without regard to case. An unknown name leaves the
    // selection unchanged.
    const QList<QListWidgetItem *> found = LBFunctions->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty())
        LBFunctions->setCurrentItem(found.first());
}

// ------------------------------------------------------------ sign window

TSignForm::TSignForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SignForm"));
    setWindowTitle(QStringLiteral("Выбор знака или скобки"));
    // Non-modal and kept on top, so the formula box stays usable while the sign buttons remain
    // visible.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    auto *g = new QGridLayout(this);
    g->setSpacing(2);
    // Each pair holds a button caption and its tooltip. press turns the caption into the inserted
    // text through signButtonText.
    const QList<QList<QPair<QString, QString>>> rows = {
        {{"+", "Плюс"},
         {"-", "Минус "},
         {"*", "Умножить "},
         {"/", "Разделить "},
         {"(", "Открывающая скобка "},
         {")", "Закрывающая скобка"}},
        {{"<", "Меньше"},
         {"=", "Равно"},
         {">", "Больше"},
         {"<=", "Меньше или равно"},
         {">=", "Больше или равно"},
         {"<>", "Не равно"}},
        {{"|", "Логическое или"},
         {"&", "Логическое и"},
         {"~", "Логическое нет"},
         {";", "Разделитель между операндами в функции IF"}},
    };
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString caption = rows.at(r).at(c).first;
            // The object name is built from row and column; for example "<=" at row 1, column 3
            // becomes "BSign13".
            auto *b = pushButton(this, caption, QStringLiteral("BSign%1%2").arg(r).arg(c));
            b->setToolTip(rows.at(r).at(c).second);
            b->setFixedWidth(34);
            connect(b, &QPushButton::clicked, this, [this, caption] { press(caption); });
            g->addWidget(b, r, c);
            buttons << b;
        }
}

void TSignForm::bind(QPlainTextEdit *formula)
{
    // m_formula is a QPointer, so it becomes null if the bound box is destroyed, and press then
    // does nothing.
    m_formula = formula;
}

QPushButton *TSignForm::button(const QString &caption) const
{
    // Returns the first button whose caption matches exactly, or null when none does.
    for (QPushButton *b : buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TSignForm::press(const QString &caption)
{
    if (!m_formula)
        return;
    // The text is always appended at the end, whatever the cursor position, and the cursor is then
    // moved to the end.
    m_formula->setPlainText(m_formula->toPlainText() + signButtonText(caption));
    m_formula->moveCursor(QTextCursor::End);
}

// ------------------------------------------------------------ component tree

namespace {
// The item data roles: RoleKey holds the signal address, RoleLoaded marks an item whose children
// were fetched, and RolePlaceholder marks the dummy child.
constexpr int RoleKey = Qt::UserRole;
constexpr int RoleLoaded = Qt::UserRole + 1;
constexpr int RolePlaceholder = Qt::UserRole + 2;

// The empty dummy child makes the tree draw an expand arrow before the real children are read;
// expandNode removes it on first expansion.
void markExpandable(QTreeWidgetItem *item)
{
    auto *placeholder = new QTreeWidgetItem(item, {QString()});
    placeholder->setData(0, RolePlaceholder, true);
}

QIcon classIcon(const QString &tma)
{
    // Uses the first character of the address when it is a digit, and 0 otherwise. For example
    // "5…" gives signalTreeIcon(7,19), while an empty address or one starting with "A" gives
    // (2,14).
    const int digit = tma.isEmpty() || !tma.at(0).isDigit() ? 0 : tma.at(0).digitValue();
    return signalTreeIcon(digit + 2, digit + 14);
}
} // namespace

TComponentsForm::TComponentsForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ComponentsForm"));
    setWindowTitle(QStringLiteral("Составные расчёта"));
    resize(420, 360);
    auto *v = new QVBoxLayout(this);
    TVParts = new QTreeWidget(this);
    TVParts->setObjectName(QStringLiteral("TVParts"));
    TVParts->setHeaderHidden(true);
    // Right-clicking opens PopupParts at the pointer; the position arrives in viewport coordinates
    // and is mapped to global coordinates.
    TVParts->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(TVParts);
    PopupParts = new QMenu(this);
    QAction *describeAction = PopupParts->addAction(QStringLiteral("Описание выделенного сигнала"));
    connect(describeAction, &QAction::triggered, this, [this] { describe(TVParts->currentItem()); });
    connect(TVParts, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PopupParts->popup(TVParts->viewport()->mapToGlobal(p));
    });
    // Children are read only when a node is expanded, one level at a time.
    connect(TVParts, &QTreeWidget::itemExpanded, this, &TComponentsForm::expandNode);
    connect(TVParts, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { describe(item); });
}

void TComponentsForm::setRoot(const QString &tma, const QString &name)
{
    TVParts->clear();
    auto *root = new QTreeWidgetItem(TVParts, {name});
    root->setData(0, RoleKey, tma);
    root->setIcon(0, classIcon(tma));
    markExpandable(root);
    // Expanding the root emits itemExpanded, so expandNode reads the first level right away.
    root->setExpanded(true);
}

void TComponentsForm::expandNode(QTreeWidgetItem *item)
{
    // RoleLoaded is set before the query runs, so a node whose query failed is not queried again
    // on a later expansion.
    if (!item || item->data(0, RoleLoaded).toBool())
        return;
    item->setData(0, RoleLoaded, true);
    // The loop runs backwards so that takeChild does not shift the indices still to be visited.
    for (int i = item->childCount() - 1; i >= 0; --i)
        if (item->child(i)->data(0, RolePlaceholder).toBool())
            delete item->takeChild(i);
    const std::optional<db::Statement> s = componentChildrenStatement(item->data(0, RoleKey).toString());
    // When no statement exists for the address, the node is left without children and without its
    // arrow.
    if (!s)
        return;
    TNoteDataSet q;
    try {
        db::applyStatement(q, *s);
        q.OpenMain();
        for (; !q.eof(); q.next()) {
            const QString adr = q.fieldAsString(QStringLiteral("ADDRESS"));
            auto *child = new QTreeWidgetItem(item, {q.fieldAsString(QStringLiteral("NM"))});
            child->setData(0, RoleKey, adr);
            child->setIcon(0, classIcon(adr));
            // Only children that componentExpandable accepts get a placeholder; the others show no
            // arrow.
            if (componentExpandable(adr))
                markExpandable(child);
        }
    } catch (const db::DbError &e) {
        // Children added before the error stay in the tree.
        ShowOraError(e.message, s->text);
    }
}

void TComponentsForm::describe(QTreeWidgetItem *item)
{
    // Placeholder rows and a null item are ignored. A description query with no row shows nothing.
    if (!item || item->data(0, RolePlaceholder).toBool())
        return;
    const QString key = item->data(0, RoleKey).toString();
    const db::Statement s = componentDescriptionStatement(key);
    TNoteDataSet q;
    try {
        db::applyStatement(q, s);
        q.OpenMain();
        if (q.eof())
            return;
        ui::message(this,
                    QString(),
                    componentDescriptionText(q.fieldAsString(QStringLiteral("NM_MAIN")),
                                             q.fieldAsString(QStringLiteral("NM_CP")),
                                             key),
                    ui::Icon::Information);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
}

// ------------------------------------------------------------ the page

TFormulaPage::TFormulaPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FormulaPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBarFormula"));
    // Creates a named tool button with a caption and hint and adds it to the tool bar.
    auto tool = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(ToolBar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        ToolBar->addWidget(b);
        return b;
    };
    TBAddParam = tool("TBAddParam", QStringLiteral("@"), QStringLiteral("Добавить параметр"));
    TBAddNumber = tool("TBAddNumber", QStringLiteral("123"), QStringLiteral("Добавить число"));
    TBAddFunction = tool("TBAddFunction", QStringLiteral("f(x)"), QStringLiteral("Добавить функцию"));
    TBAddSign = tool("TBAddSign", QStringLiteral("+-"), QStringLiteral("Добавить знак или скобку"));
    ToolBar->addSeparator();
    TBClear = tool("TBClear", QStringLiteral("Очист."), QStringLiteral("Очистить формулу"));
    TBDelLast = tool("TBDelLast", QStringLiteral("←"), QStringLiteral("Удалить последний символ"));
    ToolBar->addSeparator();
    TBCheck = tool("TBCheck", QStringLiteral("✓"), QStringLiteral("Проверить формулу"));
    TBCount = tool("TBCount", QStringLiteral("="), QStringLiteral("Проверка сохраненного расчета по реальным данным"));
    TBParts = tool("TBParts", QStringLiteral("Состав"), QStringLiteral("Посмотреть составные части "));
    TBInfo = tool("TBInfo", QStringLiteral("!"), QStringLiteral("Информация о Расчёте!"));
    TBKinds = tool("TBKinds",
                   QStringLiteral("Виды"),
                   QStringLiteral("Установить виды параметров, которые можна интегрировать, усреднять"));
    // buildMenu attaches PMSigns to TBAddSign, so it must run after that button exists.
    buildMenu();
    v->addWidget(ToolBar);

    auto *split = new QSplitter(Qt::Vertical, this);
    MemoFormula = new QPlainTextEdit(split);
    MemoFormula->setObjectName(QStringLiteral("MemoFormula"));
    // Mouse tracking is turned on for both the box and its viewport so that MouseMove events
    // arrive with no button pressed. The filter sits on the viewport because that widget receives
    // the mouse events.
    MemoFormula->setMouseTracking(true);
    MemoFormula->viewport()->setMouseTracking(true);
    MemoFormula->viewport()->installEventFilter(this);
    MemoComment = new QPlainTextEdit(split);
    MemoComment->setObjectName(QStringLiteral("MemoComment"));
    MemoComment->setPlaceholderText(QStringLiteral("Место для записи Комментария по Расчету"));
    LVOperands = new QTreeWidget(split);
    LVOperands->setObjectName(QStringLiteral("LVOperands"));
    LVOperands->setRootIsDecorated(false);
    LVOperands->setHeaderLabels({QStringLiteral("Адрес"), QStringLiteral("Название"), QStringLiteral("Значение")});
    LVOperands->header()->resizeSection(0, 90);
    LVOperands->header()->resizeSection(1, 300);
    // The splitter shares its height 2:1:3 among formula, comment and operands.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 3);
    v->addWidget(split, 1);

    connect(TBAddParam, &QToolButton::clicked, this, &TFormulaPage::addParameterClick);
    connect(TBAddNumber, &QToolButton::clicked, this, &TFormulaPage::addNumberClick);
    connect(TBAddFunction, &QToolButton::clicked, this, &TFormulaPage::addFunctionClick);
    connect(TBAddSign, &QToolButton::clicked, this, &TFormulaPage::addSignClick);
    connect(TBClear, &QToolButton::clicked, this, &TFormulaPage::clearClick);
    connect(TBDelLast, &QToolButton::clicked, this, &TFormulaPage::deleteLastClick);
    connect(TBCheck, &QToolButton::clicked, this, &TFormulaPage::checkClick);
    connect(TBCount, &QToolButton::clicked, this, &TFormulaPage::countClick);
    connect(TBParts, &QToolButton::clicked, this, &TFormulaPage::partsClick);
    connect(TBInfo, &QToolButton::clicked, this, &TFormulaPage::infoClick);
    connect(TBKinds, &QToolButton::clicked, this, &TFormulaPage::kindsClick);
    // A double-click appends "@" and the row's address; the row is already listed, so no operand
    // is added.
    connect(LVOperands, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        appendText(QLatin1Char('@') + item->text(0));
    });
}

TFormulaPage::~TFormulaPage()
{
    // The sign window is created without a parent, so the page must delete it. The other windows
    // are children of the page and are deleted with it. A QPointer already cleared makes this a
    // delete of null.
    delete m_sign;
}

void TFormulaPage::buildMenu()
{
    PMSigns = new QMenu(this);
    PMSigns->setObjectName(QStringLiteral("PMSigns"));
    // Each pair holds a menu caption and the text to insert, already padded with spaces.
    const QList<QPair<QString, QString>> plain = {{QStringLiteral("Плюс"), QStringLiteral(" + ")},
                                                  {QStringLiteral("Минус"), QStringLiteral(" - ")},
                                                  {QStringLiteral("Умножить"), QStringLiteral(" * ")},
                                                  {QStringLiteral("Делить"), QStringLiteral(" / ")},
                                                  {QStringLiteral("Открывающая скобка ("), QStringLiteral(" ( ")},
                                                  {QStringLiteral("Закрывающая скобка )"), QStringLiteral(" ) ")}};
    for (const auto &p : plain) {
        QAction *a = PMSigns->addAction(p.first);
        const QString text = p.second;
        connect(a, &QAction::triggered, this, [this, text] {
            appendText(text);
            // Focus returns to the formula box after the menu closes.
            MemoFormula->setFocus();
        });
    }
    QMenu *logical = PMSigns->addMenu(QStringLiteral("Логические операции"));
    // Each caption ends with the operator it inserts. appendMenuSign derives that operator with
    // menuOperatorFromCaption and pads it with spaces.
    const QStringList captions = {QStringLiteral("Меньше                 <"),
                                  QStringLiteral("Больше                  >"),
                                  QStringLiteral("Равно                     ="),
                                  QStringLiteral("Меньше равно       <="),
                                  QStringLiteral("Больше равно        >="),
                                  QStringLiteral("Не равно                <>"),
                                  QStringLiteral("Логическое 'или '   |"),
                                  QStringLiteral("Логическое 'и'        &"),
                                  QStringLiteral("Логическое 'нет'    ~"),
                                  QStringLiteral("Разделитель          ;")};
    for (const QString &c : captions) {
        QAction *a = logical->addAction(c);
        // Only the separator caption ends with ';', so only that entry gets the IF tooltip.
        if (c.endsWith(QLatin1Char(';')))
            a->setToolTip(QStringLiteral("Разделитель между операндами в функции IF"));
        connect(a, &QAction::triggered, this, [this, c] { appendMenuSign(c); });
    }
    TBAddSign->setMenu(PMSigns);
    // With MenuButtonPopup, the main part of the button emits clicked and opens the sign window,
    // while its arrow opens PMSigns.
    TBAddSign->setPopupMode(QToolButton::MenuButtonPopup);
}

void TFormulaPage::setAddParameterEnabled(bool enabled)
{
    TBAddParam->setEnabled(enabled);
}

void TFormulaPage::setEditingAllowed(bool allowed)
{
    // SaveFormula reads this flag; TBKinds follows it directly.
    m_editingAllowed = allowed;
    TBKinds->setEnabled(allowed);
}

QString TFormulaPage::formulaText() const
{
    return MemoFormula->toPlainText();
}

QSet<QString> TFormulaPage::operandTmas() const
{
    QSet<QString> out;
    for (int i = 0; i < LVOperands->topLevelItemCount(); ++i)
        out.insert(LVOperands->topLevelItem(i)->text(0).trimmed().toUpper());
    return out;
}

void TFormulaPage::LoadFormula(const QString &tma)
{
    // m_tma is set before any query, so the other tools use the new signal even if loading fails.
    m_tma = tma;
    // The list is hidden while it refills and shown again at the end, even after an error.
    LVOperands->hide();
    LVOperands->clear();
    db::Statement s = formulaOperandsStatement(tma);
    TNoteDataSet q;
    try {
        db::applyStatement(q, s);
        q.OpenMain();
        for (; !q.eof(); q.next())
            addOperand(q.fieldAsString(QStringLiteral("ADR")),
                       q.fieldAsString(QStringLiteral("NMCP")) + QLatin1Char(' ')
                           + q.fieldAsString(QStringLiteral("NM")),
                       FormatFixed3(q.fieldAsFloat(QStringLiteral("SV"))));
        // s is reassigned so that an error message shows the text of whichever statement failed.
        s = formulaTextStatement(tma);
        db::applyStatement(q, s);
        q.OpenMain();
        if (!q.eof()) {
            MemoFormula->setPlainText(q.fieldAsString(QStringLiteral("FORMULA")));
            MemoComment->setPlainText(q.fieldAsString(QStringLiteral("COMMENT_")));
        } else {
            // Without a formula row both boxes are emptied. If an error occurs before this query,
            // they keep the previous signal's text.
            MemoFormula->clear();
            MemoComment->clear();
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
    LVOperands->show();
}

void TFormulaPage::addOperand(const QString &tma, const QString &title, const QString &value)
{
    // value defaults to empty, so an operand added by hand has no value until the page is
    // reloaded.
    auto *item = new QTreeWidgetItem(LVOperands);
    item->setText(0, tma);
    item->setText(1, title);
    item->setText(2, value);
    item->setIcon(0, signalTreeIcon(1, 1));
}

void TFormulaPage::appendText(const QString &text)
{
    // Replaces the whole text with the text plus the addition, which always lands at the end; the
    // cursor is then moved to the end.
    MemoFormula->setPlainText(MemoFormula->toPlainText() + text);
    MemoFormula->moveCursor(QTextCursor::End);
}

void TFormulaPage::appendMenuSign(const QString &caption)
{
    appendText(QLatin1Char(' ') + menuOperatorFromCaption(caption) + QLatin1Char(' '));
    MemoFormula->setFocus();
}

TNumberForm *TFormulaPage::numberForm()
{
    // Created on first use and reused after that; QPointer lets a destroyed window be created
    // again.
    if (!m_number)
        m_number = new TNumberForm(this);
    return m_number;
}

TFunctionForm *TFormulaPage::functionForm()
{
    if (!m_function)
        m_function = new TFunctionForm(this);
    return m_function;
}

TSignForm *TFormulaPage::signForm()
{
    // Without a parent the sign window stays a separate top-level window; the destructor deletes
    // it.
    if (!m_sign)
        m_sign = new TSignForm(nullptr);
    return m_sign;
}

TComponentsForm *TFormulaPage::componentsForm()
{
    if (!m_parts)
        m_parts = new TComponentsForm(this);
    return m_parts;
}

void TFormulaPage::addParameterClick()
{
    QString tma, title;
    bool ok = false;
    // A picker set by the host replaces SelectSignal. The title is trimmed only on the
    // SelectSignal path.
    if (m_picker) {
        ok = m_picker(this, &tma, &title);
    } else {
        ok = SelectSignal(this, QString::number(CalculationKindTag), QString(), &tma, &title);
        title = title.trimmed();
    }
    // Cancel, or a pick with an empty address, changes nothing.
    if (!ok || tma.isEmpty())
        return;
    // A row is added only for a new address. For example, with "AB1" already listed, picking "ab1"
    // adds no row but still appends "@ab1".
    if (!operandTmas().contains(tma.toUpper()))
        addOperand(tma, title);
    appendText(QLatin1Char('@') + tma);
}

void TFormulaPage::addNumberClick()
{
    TNumberForm *f = numberForm();
    // Cleared before showing, so a previous entry does not carry over.
    f->clearNumber();
    placeBelow(f, TBAddNumber, false);
    if (f->exec() == QDialog::Accepted && numberDialogIsNumber(f->EdNumber->text()))
        appendText(f->EdNumber->text().toUpper());
}

void TFormulaPage::addFunctionClick()
{
    TFunctionForm *f = functionForm();
    placeBelow(f, TBAddFunction, false);
    if (f->exec() == QDialog::Accepted && !f->chosenName().isEmpty())
        appendText(f->chosenName() + QLatin1Char('('));
}

void TFormulaPage::addSignClick()
{
    TSignForm *f = signForm();
    // The window is rebound on each click so that its buttons write into this page's box; show and
    // raise bring an already open window back to the front.
    f->bind(MemoFormula);
    placeBelow(f, TBAddSign, false);
    f->show();
    f->raise();
}

void TFormulaPage::pageLeft()
{
    // Only hides the window; it is kept for reuse.
    if (m_sign)
        m_sign->hide();
}

void TFormulaPage::clearClick()
{
    // The comment is left as it is.
    MemoFormula->clear();
    LVOperands->clear();
}

void TFormulaPage::deleteLastClick()
{
    const QSet<QString> operands = operandTmas();
    // The predicate tells removeLastElement which tokens are listed operands, compared without
    // regard to case.
    const RemoveLastResult r = removeLastElement(MemoFormula->toPlainText(),
                                                 [&](const QString &t) { return operands.contains(t.toUpper()); });
    MemoFormula->setPlainText(r.formula);
    MemoFormula->moveCursor(QTextCursor::End);
    if (!r.removedOperand.isEmpty())
        for (int i = 0; i < LVOperands->topLevelItemCount(); ++i)
            if (LVOperands->topLevelItem(i)->text(0).compare(r.removedOperand, Qt::CaseInsensitive) == 0) {
                delete LVOperands->takeTopLevelItem(i);
                break;
            }
}

bool TFormulaPage::CheckFormula()
{
    const FormulaCheck check = checkFormula(MemoFormula->toPlainText(), operandTmas());
    // The checker's rewritten text is shown even when the check then fails.
    if (check.displayRewritten)
        MemoFormula->setPlainText(check.display);
    if (!check.ok()) {
        ui::message(this, QString(), check.message(), ui::Icon::Error);
        return false;
    }
    return true;
}

void TFormulaPage::checkClick()
{
    if (CheckFormula())
        ui::message(this, QString(), NoFormulaErrorsText, ui::Icon::Information);
}

bool TFormulaPage::SaveFormula()
{
    // Nothing is written without a loaded signal, without the editing right, or when the check
    // fails; the check shows its own error box.
    if (m_tma.isEmpty() || !m_editingAllowed || !CheckFormula())
        return false;
    const db::Statement exists = formulaRowExistsStatement(m_tma);
    bool rowExists = false;
    TNoteDataSet q;
    try {
        db::applyStatement(q, exists);
        q.OpenMain();
        // The row counts as existing only when the query returns a row whose first column is above
        // zero; the result is passed to saveFormulaPlan.
        rowExists = !q.eof() && q.fieldAsInteger(0) > 0;
    } catch (const db::DbError &e) {
        ShowOraError(e.message, exists.text);
        // A failed existence query shows the error and saves nothing.
        return false;
    }
    q.close();
    return runSignalPlan(saveFormulaPlan(m_tma, MemoFormula->toPlainText(), MemoComment->toPlainText(), rowExists));
}

void TFormulaPage::countClick()
{
    // Without a loaded signal there is nothing to calculate.
    if (m_tma.isEmpty())
        return;
    double value = 0;
    try {
        // COUNT_ONE_BALANS only reads: the wrapper runs it on the main server.
        TNotePackage package;
        value = package.callFunction(QStringLiteral("COUNT_ONE_BALANS"), {m_tma}).toDouble();
    } catch (const db::DbError &e) {
        // On failure the page is not reloaded and no result box appears.
        ShowOraError(CountFailedText, e.message);
        return;
    }
    // Reloads the page so that the operand values are read again before the result is shown.
    LoadFormula(m_tma);
    ui::message(this, QString(), countResultText(value), ui::Icon::Information);
}

void TFormulaPage::partsClick()
{
    TComponentsForm *f = componentsForm();
    QString name;
    {
        // The root caption is NM_MAIN from the description query. When there is no row or the
        // query fails, the address itself is used.
        const db::Statement s = componentDescriptionStatement(m_tma);
        TNoteDataSet q;
        try {
            db::applyStatement(q, s);
            q.OpenMain();
            if (!q.eof())
                name = q.fieldAsString(QStringLiteral("NM_MAIN"));
        } catch (const db::DbError &e) {
            ShowOraError(e.message, s.text);
        }
    }
    f->setRoot(m_tma, name.isEmpty() ? m_tma : name);
    // The window is aligned to the right edge of TBParts and shown modally.
    placeBelow(f, TBParts, true);
    f->exec();
}

void TFormulaPage::infoClick()
{
    const db::Statement s = evaluationErrorsStatement(m_tma);
    TNoteDataSet q;
    QString text;
    try {
        db::applyStatement(q, s);
        q.OpenMain();
        if (!q.eof())
            text = evaluationErrorsText(q.fieldAsString(QStringLiteral("ERROR_")),
                                        q.fieldIsNull(QStringLiteral("ERROR_DATE_TIME"))
                                            ? QDateTime()
                                            : q.fieldAsDate(QStringLiteral("ERROR_DATE_TIME")));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
        // After a query error the error is shown and no further box appears.
        return;
    }
    // No error row leaves text empty, which shows the "no errors" message; otherwise the text is
    // shown as an error.
    if (text.isEmpty())
        ui::message(this, QString(), NoEvaluationErrorsText, ui::Icon::Information);
    else
        ui::message(this, QString(), text, ui::Icon::Error);
}

void TFormulaPage::kindsClick()
{
    // Opens the kind group editor for a single group, the calculation kind.
    EditKindGroups(this, {{CalculationKindGroupName, CalculationKindTag}});
}

QString TFormulaPage::hintAt(int position) const
{
    // The address-to-name map is rebuilt on each call from the current rows and keyed in upper
    // case. An address with no row yields nullopt, so formulaHint receives no name for it.
    QHash<QString, QString> names;
    for (int i = 0; i < LVOperands->topLevelItemCount(); ++i)
        names.insert(LVOperands->topLevelItem(i)->text(0).toUpper(), LVOperands->topLevelItem(i)->text(1));
    return formulaHint(MemoFormula->toPlainText(), position, [&](const QString &tma) -> std::optional<QString> {
        const auto it = names.constFind(tma.toUpper());
        if (it == names.constEnd())
            return std::nullopt;
        return *it;
    });
}

bool TFormulaPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse moves over the formula viewport are handled. The tooltip is set, and shown or
    // hidden, for the character under the pointer.
    if (watched == MemoFormula->viewport() && event->type() == QEvent::MouseMove) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QTextCursor c = MemoFormula->cursorForPosition(me->position().toPoint());
        const QString hint = hintAt(c.position());
        MemoFormula->setToolTip(hint);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(me->globalPosition().toPoint(), hint, MemoFormula);
    }
    // The event is passed on rather than consumed, so the editor still receives the mouse move.
    return QWidget::eventFilter(watched, event);
}

} // namespace sig
