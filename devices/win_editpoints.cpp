/*
 * Edits an existing accounting point in an embedded widget with three tabs: the header with grids
 * for raw-data recording and transformation factors, the devices with their parameters, and
 * read-only transformer lists. Every edit goes into the PointEditor m_editor. showAll and its
 * show* parts redraw the widgets from it, with m_filling set so that the change signals fired by
 * refilling do not write back. FormActivate decides, when the edited point changes, whether to ask
 * to save, to park unsaved edits in m_unsaved by point id, to restore parked edits, or to reload
 * from the database. tbSaveClick takes the header from the widgets, validates, calls
 * m_editor.save(), reloads and then calls onSaved. m_editable gates each modifying action and the
 * editability of the widgets.
 */
#include "devices/win_editpoints.h"

#include "app/erroraform.h"
#include "app/sessionuser.h"
#include "devices/countcreation.h"
#include "devices/editcount.h"
#include "devices/lookupcombo.h"
#include "devices/win_addpoint.h"
#include "platform/ui/prompt.h"
#include "signals/win_selecttma.h"
#include "structure/dependency.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace devices {

namespace {

// Entry without a key that fillLookup adds to each of the three header combos.
const QString NoneText = QStringLiteral("<< Не выбрано >>");
const QString CaptionEditor = QStringLiteral("Редактирование точки учета");

// Columns stay resizable by the user, and the last one stretches.
QTreeWidget *checkList(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setHeaderLabels(headers);
    l->setAlternatingRowColors(true);
    l->header()->setStretchLastSection(true);
    l->header()->setSectionResizeMode(QHeaderView::Interactive);
    return l;
}

QTableWidget *grid(QWidget *parent, const char *name, const QStringList &headers)
{
    // The column count comes from the header list; rows are selected whole.
    auto *g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setAlternatingRowColors(true);
    return g;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Selectable and enabled but not editable; a cell becomes checkable or editable only when its
// flags are widened by the caller.
QTableWidgetItem *cell(const QString &text)
{
    auto *c = new QTableWidgetItem(text);
    c->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return c;
}

QString number(double v)
{
    // Twelve significant digits: number(2.5) gives "2.5", and number(1234567890123.0) gives
    // "1.23456789012e+12".
    return QString::number(v, 'g', 12);
}

void fitColumns(QTreeWidget *l)
{
    // Every column except the stretching last one is fitted to its contents plus 12 and clamped to
    // 70..260; for example, content 40 becomes 70, and 300 becomes 260.
    for (int c = 0; c + 1 < l->columnCount(); ++c) {
        l->resizeColumnToContents(c);
        l->setColumnWidth(c, qMin(qMax(l->columnWidth(c) + 12, 70), 260));
    }
}

} // namespace

TFrEditPoints::TFrEditPoints(QWidget *parent, const QString &secondSign)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrEditPoints"));
    // runModal and selectSignal are replaceable hooks. By default, selectSignal opens the signal
    // selector with the current address and writes the choice to tma.
    runModal = [](QDialog &d) { return d.exec(); };
    selectSignal = [this](const QString &current, QString *tma) {
        return sig::SelectSignal(this, QString(), current, tma);
    };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    pcEdit = new QTabWidget(this);
    pcEdit->setObjectName(QStringLiteral("pcEdit"));
    buildCommon(pcEdit);
    buildCounts(pcEdit);
    buildTransformers(pcEdit);
    root->addWidget(pcEdit, 1);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pBottom"));
    buildBottom(bar);
    root->addWidget(bar);

    // FormCreate
    Eznak->setText(secondSign);
    // Sets the widget states for the default m_editable and draws the still-empty editor through
    // showAll.
    applyEditable();
}

TFrEditPoints::~TFrEditPoints() = default;

void TFrEditPoints::buildCommon(QTabWidget *tabs)
{
    auto *page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("tsCommon"));
    auto *l = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    ename = new QLineEdit(page);
    ename->setObjectName(QStringLiteral("ename"));
    ename->setMaxLength(PointNameLength);
    lcbcp = new QComboBox(page);
    lcbcp->setObjectName(QStringLiteral("lcbcp"));
    lcbQuest = new QComboBox(page);
    lcbQuest->setObjectName(QStringLiteral("lcbQuest"));
    lcbpc = new QComboBox(page);
    lcbpc->setObjectName(QStringLiteral("lcbpc"));
    for (QComboBox *b : {lcbcp, lcbQuest, lcbpc}) {
        b->setMinimumWidth(280);
        b->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // The header on screen is the editor's header at every moment.
    connect(ename, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            takeHeader();
    });
    for (QComboBox *b : {lcbcp, lcbQuest, lcbpc})
        connect(b, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling)
                takeHeader();
        });
    form->addRow(QStringLiteral(" Название точки учета"), ename);
    form->addRow(QStringLiteral(" Подстанция (КП) "), lcbcp);
    form->addRow(QStringLiteral("Точка опроса"), lcbQuest);
    form->addRow(QStringLiteral("Команда обработки данных"), lcbpc);
    l->addLayout(form);

    gbRaw = new QGroupBox(QStringLiteral("Запись необработанных данных."), page);
    gbRaw->setObjectName(QStringLiteral("gbRaw"));
    auto *rl = new QVBoxLayout(gbRaw);
    gridPointParams = grid(gbRaw,
                           "gridPointParams",
                           {QStringLiteral("Название\nУстройства"),
                            QStringLiteral("Название\nСвойства"),
                            QStringLiteral("Вид коэффициента\nтрансформациии"),
                            QStringLiteral("Запись данных")});
    rl->addWidget(gridPointParams);
    l->addWidget(gbRaw, 1);

    gbFactor = new QGroupBox(QStringLiteral("Изменение коэффициентов трансформации"), page);
    gbFactor->setObjectName(QStringLiteral("gbFactor"));
    auto *fl = new QVBoxLayout(gbFactor);
    gridFactor = grid(gbFactor,
                      "gridFactor",
                      {QStringLiteral("Устройство\nНазвание"),
                       QStringLiteral("Устройство\nМесто установки"),
                       QStringLiteral("Коэффициент\nтрансформации\nНазвание"),
                       QStringLiteral("Коэффициент\nтрансформации\nЗначение")});
    fl->addWidget(gridFactor);
    l->addWidget(gbFactor, 2);
    tabs->addTab(page, QStringLiteral("Общие"));

    connect(gridPointParams, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling || item->column() != 3)
            return;
        // UserRole holds the index into m_editor.raws; only the check box in column 3 changes
        // writeRaw.
        const int row = item->data(Qt::UserRole).toInt();
        if (row >= 0 && row < m_editor.raws.size())
            m_editor.raws[row].writeRaw = item->checkState() == Qt::Checked;
    });
    connect(gridFactor, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling || item->column() != 3)
            return;
        const int row = item->data(Qt::UserRole).toInt();
        if (row < 0 || row >= m_editor.factors.size())
            return;
        // A valid number is stored. In both cases the cell is rewritten from the stored value,
        // with signals blocked so this handler is not re-entered; typing "abc" over 10 shows a
        // warning and puts "10" back.
        const std::optional<double> v = parseNumber(item->text().trimmed());
        if (v) {
            m_editor.factors[row].value = *v;
        } else {
            ui::message(this,
                        CaptionEditor,
                        notANumberMessage(QStringLiteral("Коэффициент трансформации"), item->text()),
                        ui::Icon::Warning);
        }
        const QSignalBlocker block(gridFactor);
        item->setText(number(m_editor.factors.at(row).value));
    });
}

void TFrEditPoints::buildCounts(QTabWidget *tabs)
{
    auto *page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("tsCounts"));
    auto *l = new QVBoxLayout(page);

    auto *gbCounts = new QGroupBox(QStringLiteral("Изменение состояния устройств"), page);
    gbCounts->setObjectName(QStringLiteral("gbCounts"));
    auto *cl = new QVBoxLayout(gbCounts);
    lvCount = checkList(gbCounts,
                        "lvCount",
                        {QStringLiteral("Название устройства"),
                         QStringLiteral("Место установки"),
                         QStringLiteral("Состояние"),
                         QStringLiteral("Версия ПО"),
                         QStringLiteral("Зав. № ")});
    cl->addWidget(lvCount);
    auto *buttons = new QHBoxLayout;
    sbEddCount = button(gbCounts, "sbEddCount", QStringLiteral("Редактировать устройства"));
    sbAddCount = button(gbCounts, "sbAddCount", QStringLiteral("Добавить устройство"));
    buttons->addWidget(sbEddCount);
    buttons->addWidget(sbAddCount);
    buttons->addStretch();
    cl->addLayout(buttons);
    l->addWidget(gbCounts, 2);

    auto *gbProp = new QGroupBox(QStringLiteral("Изменение параметров, снимаемых с устройств"), page);
    gbProp->setObjectName(QStringLiteral("gbProp"));
    auto *pl = new QVBoxLayout(gbProp);
    lvProp = checkList(gbProp,
                       "lvProp",
                       {QStringLiteral("Название устройства"),
                        QStringLiteral("Место установки"),
                        QStringLiteral("Полное имя параметра"),
                        QStringLiteral("Краткое имя"),
                        QStringLiteral("ТМА")});
    lvProp->setContextMenuPolicy(Qt::CustomContextMenu);
    pmProp = new QMenu(lvProp);
    pmProp->setObjectName(QStringLiteral("pmProp"));
    QAction *all = pmProp->addAction(QStringLiteral("Установить все"));
    all->setObjectName(QStringLiteral("miCheckAll"));
    QAction *none = pmProp->addAction(QStringLiteral("Снять все"));
    none->setObjectName(QStringLiteral("miUncheckAll"));
    connect(all, &QAction::triggered, this, [this] { miCheckClick(true); });
    connect(none, &QAction::triggered, this, [this] { miCheckClick(false); });
    connect(lvProp, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu opens at the click point, mapped from viewport coordinates to the screen.
        pmProp->popup(lvProp->viewport()->mapToGlobal(pos));
    });
    pl->addWidget(lvProp);
    auto *signRow = new QHBoxLayout;
    signRow->addWidget(new QLabel(QStringLiteral("2-й знак логического адреса равен"), gbProp));
    Eznak = new QLineEdit(gbProp);
    Eznak->setObjectName(QStringLiteral("Eznak"));
    Eznak->setMaxLength(1);
    Eznak->setFixedWidth(32);
    signRow->addWidget(Eznak);
    signRow->addStretch();
    pl->addLayout(signRow);
    l->addWidget(gbProp, 3);
    tabs->addTab(page, QStringLiteral("Устройства"));

    connect(sbAddCount, &QPushButton::clicked, this, [this] { sbAddCountClick(); });
    connect(sbEddCount, &QPushButton::clicked, this, &TFrEditPoints::sbEddCountClick);
    connect(lvCount, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_filling)
            lvCountChange(item);
    });
    connect(lvProp, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling)
            return;
        const int i = item->data(0, Qt::UserRole).toInt();
        if (i < 0 || i >= m_editor.params.size())
            return;
        // In read-only mode a check change is reverted to the stored state, with signals blocked
        // so the revert does not come back here.
        if (!m_editable) {
            const QSignalBlocker block(lvProp);
            item->setCheckState(0, m_editor.params.at(i).checked ? Qt::Checked : Qt::Unchecked);
            return;
        }
        m_editor.params[i].checked = item->checkState(0) == Qt::Checked;
    });
}

void TFrEditPoints::buildTransformers(QTabWidget *tabs)
{
    auto *page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("tsTransformers"));
    auto *l = new QVBoxLayout(page);
    // The voltage and current lists share the same seven columns.
    const QStringList headers{QStringLiteral("Название тр-ра"),
                              QStringLiteral("Инв. №"),
                              QStringLiteral("С/Н"),
                              QStringLiteral("Тип"),
                              QStringLiteral("Фаза"),
                              QStringLiteral("Коэффициент"),
                              QStringLiteral("Дата поверки")};
    auto *gbV = new QGroupBox(QStringLiteral("Изменение состояния трансформаторов напряжения"), page);
    gbV->setObjectName(QStringLiteral("gbV"));
    auto *vl = new QVBoxLayout(gbV);
    lvV = checkList(gbV, "lvV", headers);
    vl->addWidget(lvV);
    l->addWidget(gbV);
    auto *gbC = new QGroupBox(QStringLiteral("Изменение состояния трансформаторов тока "), page);
    gbC->setObjectName(QStringLiteral("gbC"));
    auto *clay = new QVBoxLayout(gbC);
    lvC = checkList(gbC, "lvC", headers);
    clay->addWidget(lvC);
    l->addWidget(gbC);
    tabs->addTab(page, QStringLiteral("Трансформаторы"));
}

void TFrEditPoints::buildBottom(QWidget *bar)
{
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 2, 0, 0);
    SpeedButton1 = button(bar, "SpeedButton1", QStringLiteral("Сохранить"));
    SpeedButton2 = button(bar, "SpeedButton2", QStringLiteral("Обновить"));
    sbImpuls = button(bar, "sbImpuls", QStringLiteral("Импульсный"));
    SpeedButton1->setToolTip(QStringLiteral("Сохранить изменения точки учета"));
    SpeedButton2->setToolTip(QStringLiteral("Перечитать точку учета; несохраненные изменения пропадут"));
    sbImpuls->setToolTip(QStringLiteral("Привязать выделенный параметр к существующему сигналу"));
    l->addWidget(SpeedButton1);
    l->addWidget(SpeedButton2);
    l->addWidget(sbImpuls);
    l->addStretch();
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { tbSaveClick(); });
    // Re-reads the point and drops unsaved edits, as the tooltip warns.
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrEditPoints::ReloadPoint);
    connect(sbImpuls, &QPushButton::clicked, this, &TFrEditPoints::sbImpulsClick);
}

TFAddCountinPoint *TFrEditPoints::countDialog()
{
    if (!m_countDialog)
        m_countDialog = new TFAddCountinPoint(this);
    return m_countDialog;
}

structure::TDependencyForm *TFrEditPoints::dependencyForm()
{
    // Created on first use as a child and reused for every later dependency check.
    if (!m_dependency)
        m_dependency = new structure::TDependencyForm(this);
    return m_dependency;
}

// --- rights ------------------------------------------------------------------

void TFrEditPoints::setEditable(bool editable)
{
    m_editable = editable;
    applyEditable();
}

void TFrEditPoints::applyEditable()
{
    // The name becomes read-only rather than disabled; the listed controls are enabled or disabled
    // as a group.
    ename->setReadOnly(!m_editable);
    for (QWidget *w :
         std::initializer_list<QWidget *>{lcbcp, lcbQuest, lcbpc, sbEddCount, sbAddCount, SpeedButton1, sbImpuls, Eznak})
        w->setEnabled(m_editable);
    pmProp->setEnabled(m_editable);
    // Without rights the factor grid opens no editor at all; showAll then redraws the check flags
    // to match m_editable.
    const auto triggers = m_editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers;
    gridFactor->setEditTriggers(triggers);
    showAll();
}

// --- loading -------------------------------------------------------------------

void TFrEditPoints::FormActivate()
{
    // Runs only when there are rights and a point already loaded. Returning to the same point
    // keeps its edits. Switching points asks whether to save: if the operator declines, the edits
    // are dropped by the reload below; if the save fails, they are parked in m_unsaved.
    if (m_editable && m_editor.pointId != 0) {
        if (m_editor.hasChanges()) {
            // Back on the same point (another tab was shown): the edits stay.
            if (m_editor.pointId == EditedPointId)
                return;
            // A save that fails keeps the edits for the point's next turn:
            // nothing the operator typed is lost to a switch of points.
            if (ui::confirm(this, CaptionEditor, unsavedQuestion(m_editor.stored.name)) && !tbSaveClick())
                m_unsaved.insert(m_editor.pointId, m_editor);
        }
    }
    // Parked edits for the newly edited point take precedence over a database read, and they are
    // removed from m_unsaved once restored.
    if (const auto kept = m_unsaved.constFind(EditedPointId); kept != m_unsaved.cend()) {
        m_editor = kept.value();
        m_unsaved.erase(kept);
        // The lookups are refilled before showAll, so setLookupKey finds the keys among fresh
        // combo entries.
        reopenLookups();
        CountIdList = m_editor.countIdList();
        showAll();
        ShownPointName = m_editor.stored.name;
        ShownPointCp = m_editor.stored.cp;
        ui::message(this, CaptionEditor, RestoredEditsText.arg(m_editor.stored.name));
        return;
    }
    ReloadPoint();
}

const QString TFrEditPoints::RestoredEditsText =
    QStringLiteral("Изменения точки учета %1, которые не удалось сохранить, показаны снова.");

QString TFrEditPoints::unsavedQuestion(const QString &pointName)
{
    return QStringLiteral("Изменения точки учета %1 не сохранены. Сохранить их?").arg(pointName);
}

void TFrEditPoints::reopenLookups()
{
    // Sets m_filling for the whole refill and restores its previous value on exit, so the combos'
    // index changes do not reach takeHeader.
    const QScopedValueRollback<bool> filling(m_filling, true);
    fillLookup(lcbcp, QStringLiteral("select * from name_cp"), QStringLiteral("CP"), QStringLiteral("NAME"), NoneText);
    fillLookup(lcbQuest,
               QStringLiteral("select * from C_QUESTION_POINT\norder by name"),
               QStringLiteral("ID_QUESTION_POINT"),
               QStringLiteral("NAME"),
               NoneText);
    fillLookup(lcbpc,
               QStringLiteral("SELECT NAME, ID_PROFIL_COMMAND\nFROM  C_PROFIL_COMMAND\nORDER BY ID_PROFIL_COMMAND"),
               QStringLiteral("ID_PROFIL_COMMAND"),
               QStringLiteral("NAME"),
               NoneText);
}

void TFrEditPoints::ReloadPoint()
{
    // Replaces m_editor with the stored state of EditedPointId; any edits held in m_editor are
    // lost.
    m_editor.load(EditedPointId);
    reopenLookups();
    CountIdList = m_editor.countIdList();
    showAll();
    ShownPointName = ename->text();
    ShownPointCp = m_editor.header.cp;
}

void TFrEditPoints::tbRefreshClick()
{
    // Re-reads only the parameters; the header, devices and grids stay as they are.
    m_editor.loadParameters();
    showParams();
}

void TFrEditPoints::showAll()
{
    // lvC is built last, so a null lvC means the widgets are not all built yet and nothing is
    // drawn.
    if (!lvC)
        return;
    // Guards only the header; each show* part sets and clears m_filling itself.
    m_filling = true;
    ename->setText(m_editor.header.name);
    setLookupKey(lcbcp, m_editor.header.cp.isEmpty() ? QVariant() : QVariant(m_editor.header.cp));
    setLookupKey(lcbQuest, m_editor.header.questionPoint);
    setLookupKey(lcbpc, m_editor.header.command);
    m_filling = false;
    showCounts();
    showParams();
    showGrids();
    showTransformers();
    // "Импульсный" is offered for points with an impulse device.
    sbImpuls->setVisible(m_editor.hasImpulseDevice());
}

void TFrEditPoints::showCounts()
{
    m_filling = true;
    lvCount->clear();
    for (int i = 0; i < m_editor.devices.size(); ++i) {
        const EditorDevice &d = m_editor.devices.at(i);
        auto *item = new QTreeWidgetItem(lvCount, {d.name, d.place, d.condition, d.version, d.factoryNumber});
        // UserRole holds idCount, which lvCountChange looks up. The check mark means "not
        // removed"; idPc 0 marks a device added on screen and not yet saved.
        item->setData(0, Qt::UserRole, d.idCount);
        item->setCheckState(0, d.removed ? Qt::Unchecked : Qt::Checked);
        if (d.idPc == 0)
            item->setToolTip(0, QStringLiteral("Добавлено, будет записано при сохранении"));
        else if (d.removed)
            item->setToolTip(0, QStringLiteral("Будет удалено из точки учета при сохранении"));
        if (!m_editable)
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    fitColumns(lvCount);
    m_filling = false;
}

void TFrEditPoints::showParams()
{
    m_filling = true;
    lvProp->clear();
    for (int i = 0; i < m_editor.params.size(); ++i) {
        const TPointParamItem &p = m_editor.params.at(i);
        // A binding to a different signal shows that address with "(привязка)"; a detach of an
        // existing address shows "(отвязка)". For example, tma "A1" with boundTma "B2" shows "B2
        // (привязка)".
        QString address = p.tma;
        if (!p.boundTma.isEmpty() && p.boundTma != p.tma)
            address = p.boundTma + QStringLiteral(" (привязка)");
        else if (p.detach && !p.tma.isEmpty())
            address = p.tma + QStringLiteral(" (отвязка)");
        auto *item = new QTreeWidgetItem(lvProp, {p.deviceName, p.place, p.name, p.shortName, address});
        // Stores the index into m_editor.params, used by the itemChanged handler and by
        // sbImpulsClick.
        item->setData(0, Qt::UserRole, i);
        item->setCheckState(0, p.checked ? Qt::Checked : Qt::Unchecked);
        item->setHidden(!m_editor.itemShown(i));
        if (!m_editable)
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    fitColumns(lvProp);
    m_filling = false;
}

void TFrEditPoints::showGrids()
{
    m_filling = true;
    gridPointParams->setRowCount(0);
    // Emptying first discards the old items before the grid is sized for the current raws.
    gridPointParams->setRowCount(int(m_editor.raws.size()));
    for (int r = 0; r < m_editor.raws.size(); ++r) {
        const EditorRaw &raw = m_editor.raws.at(r);
        gridPointParams->setItem(r, 0, cell(raw.deviceName));
        gridPointParams->setItem(r, 1, cell(raw.parameterName));
        gridPointParams->setItem(r, 2, cell(raw.kindName));
        auto *flag = cell(QString());
        // The write flag is checkable only with rights; UserRole carries the raws index for the
        // itemChanged handler.
        flag->setFlags(m_editable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
                                  : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        flag->setCheckState(raw.writeRaw ? Qt::Checked : Qt::Unchecked);
        flag->setData(Qt::UserRole, r);
        gridPointParams->setItem(r, 3, flag);
    }
    gridFactor->setRowCount(0);
    gridFactor->setRowCount(int(m_editor.factors.size()));
    for (int r = 0; r < m_editor.factors.size(); ++r) {
        const EditorFactor &f = m_editor.factors.at(r);
        // Rows of removed devices are hidden. A value is editable only with rights, a real factor
        // (idFactor not 0) and a device still in the point.
        const int d = m_editor.deviceIndex(f.idCount);
        const bool removed = d >= 0 && m_editor.devices.at(d).removed;
        gridFactor->setItem(r, 0, cell(f.deviceName));
        gridFactor->setItem(r, 1, cell(f.place));
        gridFactor->setItem(r, 2, cell(f.kindName));
        auto *value = cell(number(f.value));
        // The missing factor (kind 0) is always 1.
        if (m_editable && f.idFactor != 0 && !removed)
            value->setFlags(value->flags() | Qt::ItemIsEditable);
        value->setData(Qt::UserRole, r);
        gridFactor->setItem(r, 3, value);
        gridFactor->setRowHidden(r, removed);
    }
    for (QTableWidget *g : {gridPointParams, gridFactor}) {
        g->resizeColumnsToContents();
        for (int c = 0; c + 1 < g->columnCount(); ++c)
            g->setColumnWidth(c, qMin(qMax(g->columnWidth(c) + 12, 90), 180));
    }
    m_filling = false;
}

void TFrEditPoints::showTransformers()
{
    const auto fill = [this](QTreeWidget *l, const QList<QStringList> &rows) {
        m_filling = true;
        l->clear();
        for (const QStringList &r : rows) {
            auto *item = new QTreeWidgetItem(l, r);
            // Always shown as checked; the flag is cleared so the operator cannot toggle it here.
            item->setCheckState(0, Qt::Checked);
            // Transformers are assigned in their own windows; the mark only shows the assignment.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        fitColumns(l);
        m_filling = false;
    };
    fill(lvV, m_editor.voltage);
    fill(lvC, m_editor.current);
}

// --- devices ---------------------------------------------------------------------

bool TFrEditPoints::sbAddCountClick()
{
    if (!m_editable)
        return false;
    // The add dialog is reused and re-reads the free devices each time it is shown.
    TFAddCountinPoint *d = countDialog();
    if (runModal(*d) != QDialog::Accepted)
        return false;
    return addDevice(d->chosen());
}

bool TFrEditPoints::addDevice(const PointDevice &device)
{
    QString message;
    // Parses the factor texts again, because addDevice can also be called directly; a bad value
    // shows the message and adds nothing.
    const std::optional<structure::TFactorValues> values = parseFactors(device, &message);
    if (!values) {
        ui::message(this, CaptionEditor, message, ui::Icon::Warning);
        return false;
    }
    // When the editor declines the device, nothing is redrawn.
    if (!m_editor.addDevice(device, *values))
        return false;
    showAll();
    return true;
}

void TFrEditPoints::lvCountChange(QTreeWidgetItem *item)
{
    // The item is changed in place: the list is in the middle of telling
    // about it and must not be rebuilt now.
    const int index = m_editor.deviceIndex(item->data(0, Qt::UserRole).toLongLong());
    // An item whose id is not in the editor is ignored.
    if (index < 0)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    const auto setChecked = [this, item](bool on) {
        const QSignalBlocker block(lvCount);
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    };
    if (!m_editable) {
        // Without rights the check mark is put back to match the stored removed flag.
        setChecked(!m_editor.devices.at(index).removed);
        return;
    }
    if (checked) {
        m_editor.restoreDevice(index);
        item->setToolTip(0, QString());
    } else {
        // Taken as a copy, so the question and the idPc test below still see the device after
        // removeDevice has run.
        const EditorDevice device = m_editor.devices.at(index);
        // Declining the question or a refusal from the editor puts the check back, with signals
        // blocked.
        if (!ui::confirm(this, CaptionEditor, PointEditor::removeDeviceQuestion(device))) {
            setChecked(true);
            return;
        }
        if (const std::optional<QString> refusal = m_editor.removeDevice(index)) {
            ui::message(this, CaptionEditor, *refusal, ui::Icon::Warning);
            setChecked(true);
            return;
        }
        // Hidden rather than deleted, since the list is still delivering this item's change.
        if (device.idPc == 0)
            item->setHidden(true); // added on screen only: gone
        else
            item->setToolTip(0, QStringLiteral("Будет удалено из точки учета при сохранении"));
    }
    // Only the views that depend on the device set are rebuilt; lvCount keeps its items.
    CountIdList = m_editor.countIdList();
    showParams();
    showGrids();
    sbImpuls->setVisible(m_editor.hasImpulseDevice());
}

void TFrEditPoints::sbEddCountClick()
{
    // After the device window returns, a fresh load refreshes only the descriptive fields.
    // Removals, additions and factor edits in m_editor stay, and devices absent from the fresh
    // load keep their data.
    if (openDeviceWindow)
        openDeviceWindow(TFEditCount::PointStatement(m_editor.countIds()));
    // Names, places and states may have changed; the edits stay.
    PointEditor fresh;
    fresh.pointId = EditedPointId;
    fresh.load(EditedPointId);
    for (EditorDevice &d : m_editor.devices) {
        const int i = fresh.deviceIndex(d.idCount);
        if (i < 0)
            continue;
        const EditorDevice &f = fresh.devices.at(i);
        d.name = f.name;
        d.place = f.place;
        d.condition = f.condition;
        d.version = f.version;
        d.factoryNumber = f.factoryNumber;
        d.accession = f.accession;
        d.realType = f.realType;
    }
    // Transformer lists are replaced wholesale, because they are never edited in this widget.
    m_editor.voltage = fresh.voltage;
    m_editor.current = fresh.current;
    showCounts();
    showTransformers();
    sbImpuls->setVisible(m_editor.hasImpulseDevice());
}

void TFrEditPoints::miCheckClick(bool checked)
{
    if (!m_editable)
        return;
    // Marks every parameter and redraws the list from the editor.
    m_editor.setAllChecked(checked);
    showParams();
}

void TFrEditPoints::sbImpulsClick()
{
    if (!m_editable)
        return;
    QTreeWidgetItem *item = lvProp->currentItem();
    if (!item)
        return;
    const int i = item->data(0, Qt::UserRole).toInt();
    if (i < 0 || i >= m_editor.params.size())
        return;
    TPointParamItem &p = m_editor.params[i];
    // A checked parameter is bound to a chosen signal, starting the selector at its bound or own
    // address; the answer is trimmed, cut to 10 characters, and cancels any detach. An unchecked
    // parameter with an address is marked for detach and loses its binding.
    if (p.checked) {
        QString tma;
        if (selectSignal(p.boundTma.isEmpty() ? p.tma : p.boundTma, &tma) && !tma.trimmed().isEmpty()) {
            p.boundTma = tma.trimmed().left(10);
            p.detach = false;
        }
    } else if (!p.tma.isEmpty()) {
        p.detach = true;
        p.boundTma.clear();
    }
    showParams();
}

// --- the save --------------------------------------------------------------------

void TFrEditPoints::takeHeader()
{
    // With no key chosen, the substation becomes an empty string and the other two become null
    // QVariants. Eznak has no signal into takeHeader, so its text is captured only here.
    m_editor.header.name = ename->text();
    const std::optional<QVariant> cp = lookupKey(lcbcp);
    m_editor.header.cp = cp ? cp->toString() : QString();
    const std::optional<QVariant> quest = lookupKey(lcbQuest);
    m_editor.header.questionPoint = quest ? QVariant(quest->toLongLong()) : QVariant();
    const std::optional<QVariant> command = lookupKey(lcbpc);
    m_editor.header.command = command ? QVariant(command->toLongLong()) : QVariant();
    m_editor.secondSign = Eznak->text();
}

bool TFrEditPoints::ValidateParameters()
{
    // Returns true when the save must stop. Any answer but Yes stops it; an address with
    // dependents opens the dependency form and stops it. Duplicates are checked after all releases
    // pass.
    for (int i : m_editor.releasedItems()) {
        const TPointParamItem &p = m_editor.params.at(i);
        if (ui::message(this, CaptionEditor, PointEditor::releaseQuestion(p), ui::Icon::Warning, ui::Yes | ui::No, ui::No)
            != ui::Yes)
            return true;
        if (structure::HasDependents(p.tma)) {
            structure::TDependencyForm *f = dependencyForm();
            f->Prepare(p.tma, p.name + QStringLiteral(" ТМА: ") + p.tma);
            f->lInfo->setVisible(true);
            f->lNotRemoved->setVisible(true);
            runModal(*f);
            return true;
        }
    }
    const QString duplicate = m_editor.duplicateMessage();
    if (!duplicate.isEmpty()) {
        ui::message(this, CaptionEditor, duplicate, ui::Icon::Warning);
        return true;
    }
    return false;
}

bool TFrEditPoints::tbSaveClick()
{
    // Both the widget's rights and the write check must pass.
    if (!m_editable || !CheckRightAtWrite(this))
        return false;
    // Called first so the latest header and second sign are what gets validated and saved.
    takeHeader();
    if (ValidateParameters())
        return false;
    const EditorSaveOutcome out = m_editor.save();
    // On a refusal or a database failure, nothing is reloaded, so the edits stay on screen.
    if (out.refusal) {
        ui::message(this, CaptionEditor, out.refusal->message, ui::Icon::Warning);
        return false;
    }
    if (!out.ok) {
        ShowOraError(out.error, out.statement);
        return false;
    }
    // The editor is reloaded to the stored state before onSaved runs, so listeners see the saved
    // point.
    ReloadPoint();
    if (onSaved)
        onSaved();
    return true;
}

} // namespace devices
