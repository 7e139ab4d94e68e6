/*
 * Builds the three dialogs used to create an accounting point. TFAddPoint gathers a name, a
 * substation key, the second sign, a list of devices with their parameters and a list of
 * transformers. On "Применить" it checks them and passes a PointDraft to createPoint. It creates
 * TFAddCountinPoint and TFAddTrPoint on first use, opens them through runModal and reads chosen()
 * only after an Accepted result. Each of the three dialogs re-reads its lists in FormActivate
 * whenever code shows it. m_devices, m_parameters and m_transformers are kept in step, by index,
 * with the rows of lvCount, ListView and lvtr; draft() relies on that order to read the parameter
 * check marks.
 */
#include "devices/win_addpoint.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/temptmp.h"
#include "devices/lookupcombo.h"
#include "platform/ui/prompt.h"
#include "structure/folv.h"

#include <QtGui/QShowEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace devices {

namespace {

// Creates a line edit owned by parent and gives it an object name, so findChild can locate it by
// that name.
QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A flat list: no root decoration, and the last column stretches to the dialog's width.
QTreeWidget *list(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setHeaderLabels(headers);
    l->header()->setStretchLastSection(true);
    return l;
}

// The leading stretch pushes both buttons to the right edge; the returned layout is owned by
// whichever layout it is added to.
QHBoxLayout *okCancel(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// --- TFAddCountinPoint ---------------------------------------------------------

TFAddCountinPoint::TFAddCountinPoint(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAddCountinPoint"));
    setWindowTitle(QStringLiteral("Добавить устройство в точку учета"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    lcbcount = new QComboBox(this);
    lcbcount->setObjectName(QStringLiteral("lcbcount"));
    lcbcount->setMinimumWidth(260);
    // Long lists: sized by a width of their own, not by measuring every item.
    lcbcount->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lcbcount->setMinimumContentsLength(30);
    form->addRow(QStringLiteral("Устройство"), lcbcount);
    ePlace = edit(this, QStringLiteral("ePlace"));
    ePlace->setReadOnly(true);
    eAccession = edit(this, QStringLiteral("eAccession"));
    eAccession->setReadOnly(true);
    form->addRow(QStringLiteral("Место установки счетчика"), ePlace);
    form->addRow(QStringLiteral("Инвентарный номер"), eAccession);
    new_ = edit(this, QStringLiteral("new"));
    nep = edit(this, QStringLiteral("nep"));
    nec = edit(this, QStringLiteral("nec"));
    nev = edit(this, QStringLiteral("nev"));
    neNone = edit(this, QStringLiteral("neNone"));
    // Shows the fixed factor as a disabled "1"; chosen() reads only the four editable factors, so
    // this edit never reaches the result.
    neNone->setText(QStringLiteral("1"));
    neNone->setEnabled(false);
    form->addRow(QStringLiteral("Коэффициент энергии"), new_);
    form->addRow(QStringLiteral("Коэффициент мощности"), nep);
    form->addRow(QStringLiteral("Коэффициент тока"), nec);
    form->addRow(QStringLiteral("Коэффициент напряжения"), nev);
    form->addRow(QStringLiteral("Коффициент отсутствует"), neNone);
    root->addLayout(form);
    btOk = button(this, "btOk", QStringLiteral("Применить"));
    btOk->setDefault(true);
    btCancel = button(this, "btCancel", QStringLiteral("Отмена"));
    root->addLayout(okCancel(btOk, btCancel));
    // Changing the device refreshes place and accession and re-evaluates OK; each keystroke in the
    // four editable factor edits re-evaluates OK too.
    connect(lcbcount, &QComboBox::currentIndexChanged, this, &TFAddCountinPoint::lcbcountChange);
    for (QLineEdit *e : {new_, nep, nec, nev})
        connect(e, &QLineEdit::textChanged, this, &TFAddCountinPoint::UpdateOk);
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the OK state before any signal has fired, so the dialog does not open with OK in its
    // default state.
    UpdateOk();
}

void TFAddCountinPoint::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; only shows caused by show() or exec() reload the lists, so a restore keeps the
    // current choice.
    if (!e->spontaneous())
        FormActivate();
}

void TFAddCountinPoint::FormActivate()
{
    // Cleared first so that a device which has since joined a point no longer supplies a place or
    // accession.
    m_rows.clear();
    TNoteDataSet q;
    q.setSql(FreeDevicesSql);
    try {
        q.OpenMain();
        // Keyed by ID_COUNT; if the query returns an id twice, QHash::insert keeps the later row.
        for (; !q.eof(); q.next())
            m_rows.insert(q.fieldAsInteger(QStringLiteral("ID_COUNT")),
                          {q.fieldAsString(QStringLiteral("INSTALL_PLEACE")), q.fieldAsString(QStringLiteral("NUMBERACCESSION"))});
    } catch (const db::DbError &e) {
        // On a database error the map keeps the rows read before the failure, and the combo below
        // is still filled.
        ShowOraError(e.message, q.text());
    }
    // Fills the combo with its own run of the same statement, independent of m_rows, and adds the
    // "<< Не выбран >>" entry that has no key.
    fillLookup(lcbcount, FreeDevicesSql, QStringLiteral("ID_COUNT"), QStringLiteral("NAME"), QStringLiteral("<< Не выбран >>"));
    // Called directly because refilling may leave the current index unchanged, in which case
    // currentIndexChanged would not fire and the edits would keep stale text.
    lcbcountChange();
}

void TFAddCountinPoint::lcbcountChange()
{
    const std::optional<QVariant> key = lookupKey(lcbcount);
    // The placeholder (no key) or an id missing from m_rows yields an empty Row, which clears both
    // read-only edits.
    const Row row = key ? m_rows.value(key->toLongLong()) : Row{};
    ePlace->setText(row.place);
    eAccession->setText(row.accession);
    UpdateOk();
}

void TFAddCountinPoint::UpdateOk()
{
    // OK depends on whether a device key is chosen and on the four factor texts, in the order
    // energy, power, current, voltage.
    btOk->setEnabled(canApplyCountInPoint(lookupKey(lcbcount).has_value(),
                                          {new_->text(), nep->text(), nec->text(), nev->text()}));
}

// Without a key, idCount keeps PointDevice's default. The factor texts are taken exactly as typed;
// factors[0..3] are energy, power, current and voltage, as labelled in the form.
PointDevice TFAddCountinPoint::chosen() const
{
    PointDevice d;
    if (const std::optional<QVariant> key = lookupKey(lcbcount))
        d.idCount = key->toLongLong();
    d.name = lcbcount->currentText();
    d.accession = eAccession->text();
    d.factors[0] = new_->text();
    d.factors[1] = nep->text();
    d.factors[2] = nec->text();
    d.factors[3] = nev->text();
    return d;
}

bool TFAddCountinPoint::btOkClick()
{
    QString message;
    // Only validates: a bad factor shows the message and keeps the dialog open for correction. The
    // parsed values are dropped, and chosen() still carries the texts.
    if (!parseFactors(chosen(), &message)) {
        ui::message(this, windowTitle(), message, ui::Icon::Warning);
        return false;
    }
    accept();
    return true;
}

// --- TFAddTrPoint -----------------------------------------------------------------

TFAddTrPoint::TFAddTrPoint(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAddTrPoint"));
    setWindowTitle(QStringLiteral("Добавить трансформатор"));
    auto *root = new QVBoxLayout(this);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("Трансформатор"), this));
    LTrans = new QLabel(QStringLiteral("напряжения"), this);
    LTrans->setObjectName(QStringLiteral("LTrans"));
    kindRow->addWidget(LTrans);
    kindRow->addStretch();
    root->addLayout(kindRow);
    gbChoice = new QGroupBox(QStringLiteral("Выбор транформатора "), this);
    gbChoice->setObjectName(QStringLiteral("gbChoice"));
    auto *gl = new QVBoxLayout(gbChoice);
    lcbtr = new QComboBox(gbChoice);
    lcbtr->setObjectName(QStringLiteral("lcbtr"));
    // Four columns (accession, serial, name, type) are shown with a header in the drop-down tree
    // view; the closed combo displays column 2, the name.
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("С/Н"), QStringLiteral("Название"),
                                        QStringLiteral("Тип")});
    auto *view = new QTreeView(lcbtr);
    view->setRootIsDecorated(false);
    view->setHeaderHidden(false);
    view->setMinimumWidth(440);
    lcbtr->setModel(m_model);
    lcbtr->setView(view);
    lcbtr->setModelColumn(2);
    lcbtr->setMinimumWidth(320);
    gl->addWidget(lcbtr);
    root->addWidget(gbChoice);
    btOk = button(this, "btOk", QStringLiteral("Применить"));
    btCancel = button(this, "btCancel", QStringLiteral("Отмена"));
    root->addLayout(okCancel(btOk, btCancel));
    connect(lcbtr, &QComboBox::currentIndexChanged, this, &TFAddTrPoint::UpdateOk);
    // OK accepts without further checks; UpdateOk only enables it when a real row is selected.
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOk();
}

void TFAddTrPoint::SelectTransformerKind(int kind)
{
    // Any value other than 2 becomes Voltage; for example, 1 or 0 both give Voltage. This must run
    // before the dialog is shown, because FormActivate picks its statement from m_kind.
    m_kind = kind == 2 ? TransformerKind::Current : TransformerKind::Voltage;
    LTrans->setText(m_kind == TransformerKind::Voltage ? QStringLiteral("напряжения") : QStringLiteral("тока"));
}

void TFAddTrPoint::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormActivate();
}

void TFAddTrPoint::FormActivate()
{
    // Row 0 is a placeholder with no id in UserRole; UpdateOk and chosen() treat index 0 as
    // "nothing chosen".
    m_model->removeRows(0, m_model->rowCount());
    auto *none = new QStandardItem(QString());
    m_model->appendRow({none, new QStandardItem(), new QStandardItem(QStringLiteral("< Не выбран >")), new QStandardItem()});
    TNoteDataSet q;
    q.setSql(m_kind == TransformerKind::Current ? FreeCurrentSql : FreeVoltageSql);
    try {
        q.OpenMain();
        for (; !q.eof(); q.next()) {
            // A null accession is displayed as "<Нет>", and chosen() maps that text back to an
            // empty string.
            const QString number = q.fieldIsNull(QStringLiteral("NUMBER_ACCESSION"))
                                       ? QStringLiteral("<Нет>")
                                       : q.fieldAsString(QStringLiteral("NUMBER_ACCESSION"));
            auto *first = new QStandardItem(number);
            // The transformer id is kept in UserRole on column 0, where chosen() reads it.
            first->setData(q.fieldAsInteger(QStringLiteral("ID_TRANS_CURRENT")), Qt::UserRole);
            m_model->appendRow({first, new QStandardItem(q.fieldAsString(QStringLiteral("NUMBER_SERIAL"))),
                                new QStandardItem(q.fieldAsString(QStringLiteral("NAME"))),
                                new QStandardItem(q.fieldAsString(QStringLiteral("NAMET")))});
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
    }
    // Every opening starts on the placeholder, so an earlier pick is never preselected.
    lcbtr->setCurrentIndex(0);
    UpdateOk();
}

void TFAddTrPoint::UpdateOk()
{
    // Only an index above 0 is a real transformer; -1 (an empty model) and 0 (the placeholder)
    // both disable OK.
    btOk->setEnabled(lcbtr->currentIndex() > 0);
}

PointTransformer TFAddTrPoint::chosen() const
{
    PointTransformer t;
    t.kind = m_kind;
    const int row = lcbtr->currentIndex();
    // For the placeholder, only kind is set and id keeps its default; addTransformer rejects id 0.
    if (row <= 0)
        return t;
    t.id = m_model->item(row, 0)->data(Qt::UserRole).toLongLong();
    const QString number = m_model->item(row, 0)->text();
    t.accession = number == QStringLiteral("<Нет>") ? QString() : number;
    t.serial = m_model->item(row, 1)->text();
    t.name = m_model->item(row, 2)->text();
    t.typeName = m_model->item(row, 3)->text();
    return t;
}

// --- TFAddPoint ---------------------------------------------------------------------

TFAddPoint::TFAddPoint(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAddPoint"));
    setWindowTitle(QStringLiteral("Создание точки учета"));
    // Defaults to a plain exec(); replacing runModal lets callers answer the two small dialogs
    // without showing them.
    runModal = [](QDialog &d) { return d.exec(); };
    auto *root = new QVBoxLayout(this);
    buildHeader(root);
    buildLists(root);
    buildButtons(root);
    resize(760, 620);
    // FormCreate: the window's bounds and the default second sign.
    TTempTmp(this).RestoreBounds(40);
    // The default second sign comes from structure::Folv->LogTma2 when Folv is set, otherwise "2".
    Eznak->setText(structure::Folv ? structure::Folv->LogTma2 : QStringLiteral("2"));
    lcbcpChange();
}

void TFAddPoint::buildHeader(QVBoxLayout *root)
{
    auto *form = new QFormLayout;
    ename = edit(this, QStringLiteral("ename"));
    ename->setMaxLength(PointNameLength);
    lcbcp = new QComboBox(this);
    lcbcp->setObjectName(QStringLiteral("lcbcp"));
    lcbcp->setMinimumWidth(260);
    // A thousand substations: sized by a width of its own, not by
    // measuring every item.
    lcbcp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lcbcp->setMinimumContentsLength(30);
    Eznak = edit(this, QStringLiteral("Eznak"));
    // One character only; EznakChange normalizes what the operator types.
    Eznak->setMaxLength(1);
    Eznak->setMaximumWidth(40);
    form->addRow(QStringLiteral("Название"), ename);
    form->addRow(QStringLiteral("Подстанция (КП)"), lcbcp);
    form->addRow(QStringLiteral("2-й знак логического адреса равен  "), Eznak);
    root->addLayout(form);
    connect(ename, &QLineEdit::textChanged, this, &TFAddPoint::lcbcpChange);
    connect(lcbcp, &QComboBox::currentIndexChanged, this, &TFAddPoint::lcbcpChange);
    // textEdited fires only on user edits, not on setText, so the setText calls in EznakChange and
    // in the constructor do not re-enter EznakChange.
    connect(Eznak, &QLineEdit::textEdited, this, &TFAddPoint::EznakChange);
}

void TFAddPoint::buildLists(QVBoxLayout *root)
{
    gbCounts = new QGroupBox(QStringLiteral("Устройства"), this);
    gbCounts->setObjectName(QStringLiteral("gbCounts"));
    auto *cl = new QVBoxLayout(gbCounts);
    lvCount = list(gbCounts, "lvCount",
                   {QStringLiteral("Инв. № "), QStringLiteral("Название счетчика"), QStringLiteral("К-т W"),
                    QStringLiteral("К-т P"), QStringLiteral("К-т I"), QStringLiteral("К-т U")});
    lvCount->setColumnWidth(1, 220);
    sbAddCount = button(gbCounts, "sbAddCount", QStringLiteral("Добавить устройство"));
    auto *cb = new QHBoxLayout;
    cb->addWidget(sbAddCount);
    cb->addStretch();
    cl->addLayout(cb);
    cl->addWidget(lvCount);
    // Stretch factors 2, 3 and 2 share the vertical space among devices, parameters and
    // transformers.
    root->addWidget(gbCounts, 2);

    gbParameters = new QGroupBox(QStringLiteral("Выберите используемые параметры"), this);
    gbParameters->setObjectName(QStringLiteral("gbParameters"));
    auto *pl = new QVBoxLayout(gbParameters);
    ListView = list(gbParameters, "ListView",
                    {QStringLiteral("Счетчик"), QStringLiteral("Полное имя"), QStringLiteral("Краткое имя")});
    ListView->setColumnWidth(0, 200);
    ListView->setColumnWidth(1, 300);
    pl->addWidget(ListView);
    root->addWidget(gbParameters, 3);

    gbTransformers = new QGroupBox(QStringLiteral("Трансформаторы"), this);
    gbTransformers->setObjectName(QStringLiteral("gbTransformers"));
    auto *tl = new QVBoxLayout(gbTransformers);
    lvtr = list(gbTransformers, "lvtr",
                {QStringLiteral("Вид тр-ра"), QStringLiteral("Инв. № "), QStringLiteral("С/Н"),
                 QStringLiteral("Название трансф-ра"), QStringLiteral("Тип ")});
    sbtrVoltage = button(gbTransformers, "sbtrVoltage", QStringLiteral("Добавить трансформатор напряжения"));
    sbtrCurrent = button(gbTransformers, "sbtrCurrent", QStringLiteral("Добавить трансформатор тока"));
    auto *tb = new QHBoxLayout;
    tb->addWidget(sbtrVoltage);
    tb->addWidget(sbtrCurrent);
    tb->addStretch();
    tl->addLayout(tb);
    tl->addWidget(lvtr);
    root->addWidget(gbTransformers, 2);

    connect(sbAddCount, &QPushButton::clicked, this, [this] { sbAddCountClick(); });
    // Kinds 1 (voltage) and 2 (current) are the values SelectTransformerKind understands.
    connect(sbtrVoltage, &QPushButton::clicked, this, [this] { addTransformer(1); });
    connect(sbtrCurrent, &QPushButton::clicked, this, [this] { addTransformer(2); });
}

void TFAddPoint::buildButtons(QVBoxLayout *root)
{
    tbSavepoint = button(this, "tbSavepoint", QStringLiteral("Применить"));
    btCancel = button(this, "btCancel", QStringLiteral("Отмена"));
    root->addLayout(okCancel(tbSavepoint, btCancel));
    connect(tbSavepoint, &QPushButton::clicked, this, [this] { tbSavepointClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFAddCountinPoint *TFAddPoint::countDialog()
{
    // Created on first use as a child, so Qt deletes it with this dialog; the same instance is
    // reused, and its FormActivate refreshes the list on every opening.
    if (!m_countDialog)
        m_countDialog = new TFAddCountinPoint(this);
    return m_countDialog;
}

TFAddTrPoint *TFAddPoint::transformerDialog()
{
    if (!m_trDialog)
        m_trDialog = new TFAddTrPoint(this);
    return m_trDialog;
}

void TFAddPoint::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormActivate();
}

void TFAddPoint::hideEvent(QHideEvent *e)
{
    // Geometry is saved only when code hides the dialog, not when the window system minimizes it.
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    QDialog::hideEvent(e);
}

void TFAddPoint::FormActivate()
{
    // Refills the substation lookup and then empties every list, so each opening starts a new
    // point; Eznak is not cleared, so the last second sign carries over.
    fillLookup(lcbcp, QStringLiteral("select * from name_cp"), QStringLiteral("CP"), QStringLiteral("NAME"),
               QStringLiteral("<< Не выбрано >>"));
    // Each widget is cleared together with its backing list, which keeps the row-to-index
    // correspondence that draft() depends on.
    ListView->clear();
    m_parameters.clear();
    lvCount->clear();
    m_devices.clear();
    lvtr->clear();
    m_transformers.clear();
    ename->clear();
    lcbcpChange();
}

void TFAddPoint::lcbcpChange()
{
    // Apply is enabled according to canApplyPoint, given the name, whether a substation key is
    // chosen, and the number of devices.
    tbSavepoint->setEnabled(canApplyPoint(ename->text(), lookupKey(lcbcp).has_value(), int(m_devices.size())));
}

void TFAddPoint::EznakChange()
{
    // The text is replaced only when normalization changed it, so unchanged input keeps its
    // cursor.
    const QString fixed = normalizedSecondSign(Eznak->text());
    if (fixed != Eznak->text())
        Eznak->setText(fixed);
}

bool TFAddPoint::sbAddCountClick()
{
    TFAddCountinPoint *d = countDialog();
    // Cancel or close adds nothing.
    if (runModal(*d) != QDialog::Accepted)
        return false;
    return addDevice(d->chosen());
}

bool TFAddPoint::addDevice(const PointDevice &device)
{
    // A device already on the list (same idCount) is refused with nothing added.
    for (const PointDevice &d : m_devices)
        if (d.idCount == device.idCount)
            return false;
    QList<PointParameter> params;
    try {
        // Parameters are loaded before anything is added, so a database failure leaves all lists
        // untouched.
        params = loadDeviceParameters(device.idCount, device.name);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        return false;
    }
    // The device row and its parameter rows are appended in the same order as m_devices and
    // m_parameters; every parameter starts unchecked.
    m_devices << device;
    auto *item = new QTreeWidgetItem(lvCount, {device.accession, device.name, device.factors[0], device.factors[1],
                                               device.factors[2], device.factors[3]});
    item->setData(0, Qt::UserRole, device.idCount);
    for (const PointParameter &p : params) {
        m_parameters << p;
        auto *pi = new QTreeWidgetItem(ListView, {p.deviceName, p.name, p.shortName});
        pi->setFlags(pi->flags() | Qt::ItemIsUserCheckable);
        pi->setCheckState(0, Qt::Unchecked);
    }
    // The device count changed, so Apply may now become enabled.
    lcbcpChange();
    return true;
}

bool TFAddPoint::addTransformer(int kind)
{
    TFAddTrPoint *d = transformerDialog();
    // Must run before runModal, because the dialog's FormActivate chooses the voltage or current
    // statement from the kind.
    d->SelectTransformerKind(kind);
    if (runModal(*d) != QDialog::Accepted)
        return false;
    const PointTransformer t = d->chosen();
    // Refused when the placeholder was accepted (id 0) or when a transformer of the same kind and
    // id is already listed.
    if (t.id == 0 || hasTransformer(m_transformers, t.kind, t.id))
        return false;
    m_transformers << t;
    auto *item = new QTreeWidgetItem(lvtr, {t.kind == TransformerKind::Voltage ? QStringLiteral("Напряжения")
                                                                               : QStringLiteral("Тока"),
                                            t.accession, t.serial, t.name, t.typeName});
    item->setData(0, Qt::UserRole, t.id);
    return true;
}

PointDraft TFAddPoint::draft() const
{
    PointDraft d;
    d.name = ename->text();
    if (const std::optional<QVariant> cp = lookupKey(lcbcp))
        d.cp = cp->toString();
    d.secondSign = Eznak->text();
    d.devices = m_devices;
    d.parameters = m_parameters;
    // Reads check marks by row index; bounding by both sizes keeps the index in range if the two
    // ever differ.
    for (int i = 0; i < d.parameters.size() && i < ListView->topLevelItemCount(); ++i)
        d.parameters[i].checked = ListView->topLevelItem(i)->checkState(0) == Qt::Checked;
    d.transformers = m_transformers;
    return d;
}

bool TFAddPoint::tbSavepointClick()
{
    const PointDraft d = draft();
    // Repeats the rule that enables the Apply button, since tbSavepointClick can be called
    // directly.
    if (!canApplyPoint(d.name, !d.cp.isEmpty(), int(d.devices.size())))
        return false;
    // Every duplicate message is shown, one after another, before the save is refused.
    const QStringList duplicates = duplicateParameterMessages(d.parameters);
    for (const QString &m : duplicates)
        ui::message(this, windowTitle(), m, ui::Icon::Warning);
    if (!duplicates.isEmpty())
        return false;
    if (!ui::confirm(this, windowTitle(), addPointQuestion(d.name)))
        return false;
    const CreateOutcome out = createPoint(d);
    if (!out.ok) {
        // A refusal carries its own message and detail; otherwise the database error and statement
        // are shown. The general "not saved" message follows in both cases.
        if (out.refusal)
            ShowOraError(out.refusal->message, out.refusal->detail);
        else
            ShowOraError(out.error, out.statement);
        ShowOraError(MsgPointNotSaved, MsgPointNotSavedDetail);
        return false;   // everything entered stays
    }
    // Set only on success and before accept(), so the caller can read them once exec() returns.
    CreatedPointId = out.pointId;
    CreatedName = d.name;
    CreatedCp = d.cp;
    accept();
    return true;
}

} // namespace devices
