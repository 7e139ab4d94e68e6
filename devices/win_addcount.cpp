/*
 * Holds two dialogs: a small one that takes a condition name, and the window that adds a device.
 * Each non-spontaneous show of the device window reloads its lookup lists, resets the version and
 * type choices and clears the parameter list. Every change to a field recomputes whether Apply is
 * enabled from input(). Apply asks for confirmation, builds one statement or a refusal message,
 * runs it through ExecutePlan and closes on success. The "+" button reuses one condition dialog,
 * runs it through the replaceable runModal, inserts the condition and refills the condition list.
 * Window bounds are restored when the window is built and saved when it hides.
 */
#include "devices/win_addcount.h"

#include "app/erroraform.h"
#include "app/temptmp.h"
#include "devices/lookupcombo.h"
#include "app/writeunit.h"
#include "devices/versions.h"
#include "platform/ui/prompt.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace devices {

// --- TFAddCondition -----------------------------------------------------------

TFAddCondition::TFAddCondition(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAddCondition"));
    setWindowTitle(QStringLiteral("Добавить состояние"));
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Название"), this));
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    // Limits typing to ConditionNameLength characters, so the inserted name fits that length.
    NameEdit->setMaxLength(ConditionNameLength);
    NameEdit->setMinimumWidth(240);
    row->addWidget(NameEdit, 1);
    root->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    connect(NameEdit, &QLineEdit::textChanged, this, &TFAddCondition::UpdateOk);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the OK state for the initial empty text before the first textChanged arrives.
    UpdateOk();
}

void TFAddCondition::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, for example on restore, and keep what was
    // typed; only a show by the program starts with a clean name.
    if (e->spontaneous())
        return;
    // The same dialog object is reused for every "+" click, so the previous name is cleared here.
    NameEdit->clear();
    NameEdit->setFocus();
    UpdateOk();
}

void TFAddCondition::UpdateOk()
{
    OKBtn->setEnabled(canApplyCondition(NameEdit->text()));
}

// --- TFAddCount ---------------------------------------------------------------

namespace {

QLineEdit *edit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // A length of 0 leaves the QLineEdit default limit in place.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(220);
    return c;
}

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    // Both date fields start at today's date.
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return d;
}

} // namespace

TFAddCount::TFAddCount(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAddCount"));
    setWindowTitle(QStringLiteral("Добавить новое устройство"));
    setModal(false);
    // Default runner for the condition dialog; assigning another function changes how
    // SpeedButton1Click runs it without touching that method.
    runModal = [](QDialog &d) { return d.exec(); };

    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Выбор версии программного обеспечения устройства"), this));
    lcbtc = combo(this, "lcbtc");
    root->addWidget(lcbtc);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({QStringLiteral("Полное имя"), QStringLiteral("Краткое имя")});
    ListView->setColumnWidth(0, 300);
    ListView->setMinimumHeight(110);
    root->addWidget(ListView, 1);

    auto *form = new QGridLayout;
    eName = edit(this, "eName", 80);
    lcrtc = combo(this, "lcrtc");
    nefn = edit(this, "nefn");
    nein = edit(this, "nein");
    nef = edit(this, "nef");
    ePassword = edit(this, "ePassword");
    ePassword->setEchoMode(QLineEdit::Password);
    eip = edit(this, "eip", 80);
    dtedi = dateEdit(this, "dtedi");
    dtedc = dateEdit(this, "dtedc");
    lcbc = combo(this, "lcbc");
    cbFictitious = combo(this, "cbFictitious");
    // The list position of a role is what input() stores as role.
    cbFictitious->addItems(deviceRoles());
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("+"));
    SpeedButton1->setToolTip(QStringLiteral("Добавить вид состояния"));
    const auto label = [this](const QString &t) { return new QLabel(t, this); };
    int r = 0;
    form->addWidget(label(QStringLiteral("Название устройства")), r, 0);
    form->addWidget(eName, r, 1);
    form->addWidget(label(QStringLiteral("Тип устройства")), r, 2);
    form->addWidget(lcrtc, r++, 3);
    form->addWidget(label(QStringLiteral("Заводской номер")), r, 0);
    form->addWidget(nefn, r, 1);
    form->addWidget(label(QStringLiteral("Идентификатор")), r, 2);
    form->addWidget(nein, r++, 3);
    form->addWidget(label(QStringLiteral("Коэффициент")), r, 0);
    form->addWidget(nef, r, 1);
    form->addWidget(label(QStringLiteral("Пароль")), r, 2);
    form->addWidget(ePassword, r++, 3);
    form->addWidget(label(QStringLiteral("Место установки")), r, 0);
    form->addWidget(eip, r, 1, 1, 3);
    ++r;
    form->addWidget(label(QStringLiteral("Дата установки")), r, 0);
    form->addWidget(dtedi, r, 1);
    form->addWidget(label(QStringLiteral("Дата поверки")), r, 2);
    form->addWidget(dtedc, r++, 3);
    form->addWidget(label(QStringLiteral("Состояние")), r, 0);
    auto *state = new QHBoxLayout;
    state->addWidget(lcbc, 1);
    state->addWidget(SpeedButton1);
    state->addWidget(label(QStringLiteral("Добавить вид состояния")));
    form->addLayout(state, r, 1);
    form->addWidget(label(QStringLiteral("Доступ")), r, 2);
    form->addWidget(cbFictitious, r++, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    root->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    tbAddCount = new QPushButton(QStringLiteral("Применить"), this);
    tbAddCount->setObjectName(QStringLiteral("tbAddCount"));
    Button3 = new QPushButton(QStringLiteral("Отмена"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(tbAddCount);
    buttons->addWidget(Button3);
    root->addLayout(buttons);

    // The version combo drives two slots: this one reloads the parameter list, and the loop below
    // recomputes Apply.
    connect(lcbtc, &QComboBox::currentIndexChanged, this, &TFAddCount::lcbtcKeyValueChanged);
    for (QComboBox *c : {lcbtc, lcrtc, lcbc, cbFictitious})
        connect(c, &QComboBox::currentIndexChanged, this, &TFAddCount::lcbcChange);
    // Every edited text re-runs the Apply check, so the button follows the input as it is typed.
    for (QLineEdit *e : {eName, nefn, nein, nef, ePassword, eip})
        connect(e, &QLineEdit::textChanged, this, &TFAddCount::lcbcChange);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(tbAddCount, &QPushButton::clicked, this, [this] { tbAddCountClick(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 520);
    // Runs after resize, so saved bounds override the default size.
    TTempTmp(this).RestoreBounds(40);
    // Sets the Apply state for the empty fields.
    lcbcChange();
}

TFAddCondition *TFAddCount::conditionDialog()
{
    // Created on first use and parented to this window, so Qt deletes it with the window; later
    // calls return the same dialog.
    if (!m_condition)
        m_condition = new TFAddCondition(this);
    return m_condition;
}

void TFAddCount::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show by the program reloads the lists; a restore from minimize keeps the current
    // entries.
    if (!e->spontaneous())
        FormActivate();
}

void TFAddCount::hideEvent(QHideEvent *e)
{
    // Saves bounds only when the program hides the window, not when the window system does, and
    // before the base handler runs.
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    QDialog::hideEvent(e);
}

void TFAddCount::reopenLists()
{
    // Each list gets a placeholder entry for "not chosen".
    fillLookup(lcbc, QStringLiteral("select * from C_COUNT_CONDITIONS"), QStringLiteral("ID"), QStringLiteral("CONDITION"),
               QStringLiteral("<< Не определено >>"));
    fillLookup(lcbtc, QStringLiteral("select * from c_count_type order by id_count_type"), QStringLiteral("ID_COUNT_TYPE"),
               QStringLiteral("NAME"), QStringLiteral("<< Не определена >>"));
    fillLookup(lcrtc, QStringLiteral("select * from C_COUNT_REAL_TYPE"), QStringLiteral("ID_COUNT_REAL_TYPE"),
               QStringLiteral("NAME"), QStringLiteral("<< Не определен >>"));
}

void TFAddCount::FormActivate()
{
    // Keeps the role chosen earlier and only fills an empty choice.
    if (cbFictitious->currentIndex() < 0)
        cbFictitious->setCurrentIndex(0);
    reopenLists();
    // Selects the first entry after the refill.
    lcbtc->setCurrentIndex(0);
    lcrtc->setCurrentIndex(0);
    // Cleared directly because setCurrentIndex(0) emits no currentIndexChanged when the index is
    // already 0.
    LoadVersionParameters(-1);
    lcbcChange();
}

void TFAddCount::lcbtcKeyValueChanged()
{
    const std::optional<QVariant> key = lookupKey(lcbtc);
    LoadVersionParameters(key ? key->toLongLong() : -1);
}

void TFAddCount::LoadVersionParameters(qint64 versionId)
{
    // Cleared first, so a negative id or a failed read leaves an empty list instead of another
    // version's parameters.
    ListView->clear();
    if (versionId < 0)
        return;
    try {
        for (const ParameterItem &p : loadVersionParameters(versionId)) {
            auto *item = new QTreeWidgetItem(ListView, {p.name, p.littleName});
            // Keeps the parameter id in each row's data, behind the two shown names.
            item->setData(0, Qt::UserRole, p.id);
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
}

NewCountInput TFAddCount::input() const
{
    // Turns a combo's lookup key into an id, or nullopt when lookupKey gives none.
    const auto key = [](const QComboBox *c) -> std::optional<qint64> {
        const std::optional<QVariant> k = lookupKey(c);
        return k ? std::optional<qint64>(k->toLongLong()) : std::nullopt;
    };
    NewCountInput in;
    in.versionId = key(lcbtc);
    in.realTypeId = key(lcrtc);
    in.conditionId = key(lcbc);
    in.name = eName->text();
    in.factoryNumber = nefn->text();
    in.accession = nein->text();
    in.factor = nef->text();
    in.password = ePassword->text();
    in.place = eip->text();
    in.dateInstall = dtedi->date();
    in.dateControl = dtedc->date();
    // An unselected role (index -1) is stored as 0.
    in.role = cbFictitious->currentIndex() < 0 ? 0 : cbFictitious->currentIndex();
    return in;
}

void TFAddCount::lcbcChange()
{
    tbAddCount->setEnabled(canApplyAddCount(input()));
}

bool TFAddCount::tbAddCountClick()
{
    const NewCountInput in = input();
    // Checked again on click, because the button state may lag behind the fields.
    if (!canApplyAddCount(in))
        return false;
    if (!ui::confirm(this, windowTitle(), addCountQuestion(in.name))) {
        // Declining confirmation closes the window and drops what was typed; a refusal or a write
        // error below leaves it open.
        close();
        return false;
    }
    // The variant holds either the insert statement or the message explaining why the device can't
    // be added.
    const std::variant<db::Statement, QString> s = addCountStatement(in);
    if (const QString *refusal = std::get_if<QString>(&s)) {
        ui::message(this, windowTitle(), *refusal, ui::Icon::Warning);
        return false;
    }
    try {
        // The statement runs as a one-statement plan.
        ExecutePlan({std::get<db::Statement>(s)});
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        return false;   // the window stays with what was typed
    }
    close();
    return true;
}

bool TFAddCount::SpeedButton1Click()
{
    TFAddCondition *d = conditionDialog();
    // Anything but acceptance, including closing the dialog, returns false with no write.
    if (runModal(*d) != QDialog::Accepted)
        return false;
    const QString name = d->NameEdit->text();
    if (!ui::confirm(this, windowTitle(), addConditionQuestion(name)))
        return false;
    bool written = true;
    try {
        ExecutePlan({addConditionStatement(name)});
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        written = false;
    }
    // The condition list is refilled even when the insert failed, so it always shows what the
    // table holds.
    fillLookup(lcbc, QStringLiteral("select * from C_COUNT_CONDITIONS"), QStringLiteral("ID"), QStringLiteral("CONDITION"),
               QStringLiteral("<< Не определено >>"));
    // Cleared after the write, ready for the next use of the shared dialog.
    d->NameEdit->clear();
    return written;
}

} // namespace devices
