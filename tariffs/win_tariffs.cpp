/*
 * Builds and runs the tariff zones dialog and the small season-name prompt it uses. TFtariffs
 * keeps the whole schedule in m_schedule. The season list, the month checklist, the tariff-name
 * edits and the four TZoneGrid views all read from it. Each user action changes m_schedule first
 * and then calls RefreshSeasonView, which brings every control back in line. Showing the dialog
 * reloads the schedule from the database, and saving turns m_schedule into statements run through
 * ExecutePlan. m_refreshing keeps the signals that RefreshSeasonView itself causes from being
 * handled as user actions.
 */
#include "tariffs/win_tariffs.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/windowbounds.h"
#include "app/writeunit.h"
#include "platform/ui/prompt.h"
#include "tariffs/tariffstore.h"
#include "tariffs/win_zonegrid.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tariffs {

namespace {

constexpr int kNameLength = 60;   // VARCHAR2(60) of the name columns

} // namespace

// ---------------------------------------------------------------- TFNameSeason

TFNameSeason::TFNameSeason(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FNameSeason"));
    setWindowTitle(QStringLiteral("Введите название сезона"));
    ESeason = new QLineEdit(this);
    ESeason->setObjectName(QStringLiteral("ESeason"));
    ESeason->setMaxLength(kNameLength);
    ESeason->setMinimumWidth(260);
    btnOk = new QPushButton(QStringLiteral("Применить"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    // Ok is enabled only while the edit holds text. The clicked handler checks again, so the
    // prompt is never accepted with an empty name.
    btnOk->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *root = new QVBoxLayout(this);
    root->addWidget(ESeason);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(ESeason, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnOk->setEnabled(!text.isEmpty()); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (!ESeason->text().isEmpty())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFNameSeason::FormActivate()
{
    // Each showing starts from an empty edit, so the previous season's name does not carry over.
    ESeason->clear();
    btnOk->setEnabled(false);
    ESeason->setFocus();
}

void TFNameSeason::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormActivate();
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- TFtariffs

TFtariffs::TFtariffs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Ftariffs"));
    setWindowTitle(QStringLiteral("Зоны учета"));
    // btnAddClick shows the name prompt through runModal, which starts as a plain exec().
    runModal = [](QDialog &d) { return d.exec(); };

    // Left column: seasons, months, tariff names.
    gbSeasons = new QGroupBox(QStringLiteral("Сезоны"), this);
    gbSeasons->setObjectName(QStringLiteral("gbSeasons"));
    lbseason = new QListWidget(gbSeasons);
    lbseason->setObjectName(QStringLiteral("lbseason"));
    lbseason->setSelectionMode(QAbstractItemView::SingleSelection);
    btnAdd = new QPushButton(QStringLiteral("Добавить"), gbSeasons);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("Удалить"), gbSeasons);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    auto *sl = new QVBoxLayout(gbSeasons);
    sl->addWidget(lbseason, 1);
    auto *sb = new QHBoxLayout;
    sb->addWidget(btnAdd);
    sb->addWidget(btnDelete);
    sl->addLayout(sb);

    gbMonths = new QGroupBox(QStringLiteral("Разбивка по месяцам"), this);
    gbMonths->setObjectName(QStringLiteral("gbMonths"));
    Clb = new QListWidget(gbMonths);
    Clb->setObjectName(QStringLiteral("Clb"));
    // The item rows are the month indexes 0..11 that the schedule uses. RefreshSeasonView and
    // ClbClickCheck rely on row m being month m.
    for (const QString &month : monthNames()) {
        auto *item = new QListWidgetItem(month, Clb);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto *ml = new QVBoxLayout(gbMonths);
    ml->addWidget(Clb);

    gbTariffNames = new QGroupBox(QStringLiteral("Название тарифов в отчетах "), this);
    gbTariffNames->setObjectName(QStringLiteral("gbTariffNames"));
    auto *tl = new QGridLayout(gbTariffNames);
    const char *const editNames[kTariffCount] = {"ea", "eb", "ec", "ed"};
    for (int i = 0; i < kTariffCount; ++i) {
        auto *label = new QLabel(tariffLetter(i), gbTariffNames);
        label->setObjectName(QStringLiteral("l") + tariffLetter(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(22, 20);
        // Tariff numbers are 1-based (0 = none) while the labels are 0-based, hence i + 1. A and B
        // get white text on their colour; C and D get black.
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: bold;"
                                            " border: 1px solid #505050; }")
                                 .arg(tariffQColor(i + 1).name(), i < 2 ? QStringLiteral("white")
                                                                        : QStringLiteral("black")));
        lTariff[size_t(i)] = label;
        auto *edit = new QLineEdit(gbTariffNames);
        edit->setObjectName(QString::fromLatin1(editNames[i]));
        edit->setMaxLength(kNameLength);
        label->setBuddy(edit);
        m_nameEdits[size_t(i)] = edit;
        tl->addWidget(label, i, 0);
        tl->addWidget(edit, i, 1);
        // textEdited fires only for typing, so the setText calls in LoadTariffs do not write back
        // into the schedule.
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &text) { tariffNameEdited(i, text); });
    }
    ea = m_nameEdits[0];
    eb = m_nameEdits[1];
    ec = m_nameEdits[2];
    ed = m_nameEdits[3];

    auto *left = new QVBoxLayout;
    left->addWidget(gbSeasons, 1);
    left->addWidget(gbMonths, 2);
    left->addWidget(gbTariffNames);

    // Right: the season header and the four zone grids.
    pnHeader = new QLabel(this);
    pnHeader->setObjectName(QStringLiteral("pnHeader"));
    pnHeader->setAlignment(Qt::AlignCenter);
    pnHeader->setFrameShape(QFrame::Panel);
    pnHeader->setFrameShadow(QFrame::Raised);
    pnHeader->setMinimumHeight(26);
    QFont hf = pnHeader->font();
    hf.setBold(true);
    hf.setPointSize(11);
    pnHeader->setFont(hf);
    auto *right = new QVBoxLayout;
    right->addWidget(pnHeader);
    for (int k = 0; k < kKindsOfDay; ++k) {
        // Each grid gets a pointer to m_schedule and its kind of day. It reads the cells directly,
        // so after a change it only needs update().
        auto *grid = new TZoneGrid(&m_schedule, k, this);
        dg[size_t(k)] = grid;
        right->addWidget(grid);
    }
    right->addStretch();

    auto *body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);

    btnSave = new QPushButton(QStringLiteral("Применить"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSaveExit = new QPushButton(QStringLiteral("OK"), this);
    btnSaveExit->setObjectName(QStringLiteral("btnSaveExit"));
    Button3 = new QPushButton(QStringLiteral("Отмена"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnSaveExit);
    buttons->addWidget(Button3);

    auto *root = new QVBoxLayout(this);
    root->addLayout(body, 1);
    root->addLayout(buttons);

    // Created once and reused; its own showEvent clears the edit each time it is shown.
    FNameSeason = new TFNameSeason(this);

    // RefreshSeasonView sets the current row and the check states, which emit these signals.
    // Without the m_refreshing check, they would re-enter the handlers.
    connect(lbseason, &QListWidget::currentRowChanged, this, [this] {
        if (!m_refreshing)
            lbseasonClick();
    });
    connect(Clb, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_refreshing)
            ClbClickCheck(Clb->row(item));
    });
    // A plain click on a month also goes through ClbClickCheck. That re-reads the item's check
    // state and redraws, so both paths end with the view matching the schedule.
    connect(Clb, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (!m_refreshing)
            ClbClickCheck(Clb->row(item));
    });
    connect(btnAdd, &QPushButton::clicked, this, &TFtariffs::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFtariffs::btnDeleteClick);
    connect(btnSave, &QPushButton::clicked, this, &TFtariffs::btnSaveClick);
    connect(btnSaveExit, &QPushButton::clicked, this, &TFtariffs::btnSaveExitClick);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

    resize(1040, 600);
    KeepWindowBounds(this);
    applyRights();
}

TFtariffs::~TFtariffs() = default;

void TFtariffs::applyRights()
{
    // The right is read again on each call, so every activation uses the session's current right.
    m_editable = ConfigurationEditable();
    for (QLineEdit *e : m_nameEdits)
        e->setReadOnly(!m_editable);
    for (TZoneGrid *g : dg)
        g->setEditable(m_editable);
}

void TFtariffs::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormActivate();
    QDialog::showEvent(event);
}

void TFtariffs::FormActivate()
{
    // Rights come first so that the refresh after the load enables the controls by the current
    // right.
    applyRights();
    LoadTariffs();
    RefreshSeasonView();
}

bool TFtariffs::LoadTariffs()
{
    TNoteQuery q;
    try {
        // Qualified, because inside the member the unqualified name would find
        // TFtariffs::LoadTariffs itself instead of the free function.
        tariffs::LoadTariffs(q, m_schedule);
        m_loaded = true;
    } catch (const db::DbError &e) {
        // What was read stays on view, but it is not the whole schedule:
        // saving it would overwrite the rest, so saving waits for a reload.
        m_loaded = false;
        // The free function skips finishLoading when a statement throws. Calling it here unassigns
        // months whose season was not read and selects the first season, so the partial schedule
        // is consistent for display.
        m_schedule.finishLoading();
        ShowOraError(e.message, q.text());
    }
    // setText does not emit textEdited, so filling the edits leaves the schedule as loaded.
    for (int i = 0; i < kTariffCount; ++i)
        m_nameEdits[size_t(i)]->setText(m_schedule.tariffName(i));
    return m_loaded;
}

void TFtariffs::RefreshSeasonView()
{
    m_refreshing = true;
    const int count = m_schedule.seasonCount();

    // The season list mirrors the schedule.
    QStringList shown;
    for (int i = 0; i < lbseason->count(); ++i)
        shown << lbseason->item(i)->text();
    // The list is rebuilt only when the names differ, so selecting another season keeps the
    // existing items.
    if (shown != m_schedule.seasonNames()) {
        lbseason->clear();
        lbseason->addItems(m_schedule.seasonNames());
    }
    // selectedSeason() is -1 when there are no seasons, which clears the current row.
    lbseason->setCurrentRow(m_schedule.selectedSeason());

    btnAdd->setEnabled(m_editable && m_schedule.addEnabled());
    btnDelete->setEnabled(m_editable && count > 0);
    Clb->setEnabled(m_editable && m_schedule.monthListEnabled());

    // With no seasons the grid titles are left as they were.
    if (count > 0) {
        for (int k = 0; k < kKindsOfDay; ++k)
            dg[size_t(k)]->setTitle(m_schedule.kindOfDayTitle(k));
    }
    pnHeader->setText(m_schedule.headerText());

    for (int m = 0; m < kMonths; ++m) {
        QListWidgetItem *item = Clb->item(m);
        item->setCheckState(m_schedule.monthChecked(m) ? Qt::Checked : Qt::Unchecked);
        // Without ItemIsEnabled the month is greyed and cannot be toggled; this covers months that
        // belong to a season other than the current one.
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (m_schedule.monthEnabled(m))
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
    }

    // Apply needs every month assigned to a season; OK needs only the right and a complete load.
    btnSave->setEnabled(m_editable && m_loaded && m_schedule.applyEnabled());
    btnSaveExit->setEnabled(m_editable && m_loaded);
    for (TZoneGrid *g : dg)
        g->update();
    // No early return above, so the flag is always cleared.
    m_refreshing = false;
}

void TFtariffs::lbseasonClick()
{
    // currentRow() is -1 when the list has no current item; selectSeason ignores values outside
    // the list.
    m_schedule.selectSeason(lbseason->currentRow());
    RefreshSeasonView();
}

void TFtariffs::ClbClickCheck(int month)
{
    QListWidgetItem *item = Clb->item(month);
    if (!item)
        return;
    // The schedule is asked only for editable, enabled months, and setMonthChecked may still
    // refuse. The redraw below runs in every case.
    if (m_editable && (item->flags() & Qt::ItemIsEnabled))
        m_schedule.setMonthChecked(month, item->checkState() == Qt::Checked);
    // Refusals put the check back as the schedule has it.
    RefreshSeasonView();
}

void TFtariffs::btnAddClick()
{
    if (!m_editable || !m_schedule.addEnabled())
        return;
    // The prompt accepts only with a non-empty name.
    if (runModal(*FNameSeason) != QDialog::Accepted)
        return;
    const QString name = FNameSeason->ESeason->text();
    switch (m_schedule.addSeason(name)) {
    case TariffSchedule::AddResult::Exists:
        ui::message(this, OraDialogCaption(OraWarning), kMsgSeasonExists, ui::Icon::Warning, ui::Ok, ui::Ok);
        return;
    case TariffSchedule::AddResult::Added:
        RefreshSeasonView();
        return;
    // Full is already ruled out by the addEnabled check above, and EmptyName by the prompt, so
    // both return quietly.
    case TariffSchedule::AddResult::Full:
    case TariffSchedule::AddResult::EmptyName:
        return;
    }
}

void TFtariffs::btnDeleteClick()
{
    if (!m_editable)
        return;
    // With no selection, selectedSeason() is -1 and deleteSeason returns false, so nothing is
    // redrawn. There is no confirmation prompt.
    if (m_schedule.deleteSeason(m_schedule.selectedSeason()))
        RefreshSeasonView();
}

void TFtariffs::tariffNameEdited(int id, const QString &text)
{
    if (m_editable)
        m_schedule.setTariffName(id, text);
}

bool TFtariffs::Save()
{
    if (!m_editable || !m_loaded)
        return false;
    // The plan is built from the in-memory schedule before any statement runs.
    const QList<Statement> plan = m_schedule.saveStatements();
    try {
        ExecutePlan(plan);   // all of it on both servers, or nothing
        return true;
    } catch (const db::DbError &e) {
        // Reports the statement carried by the exception, so the user sees which step of the plan
        // failed.
        ShowOraError(e.message, e.statement);
        return false;
    }
}

void TFtariffs::btnSaveClick()
{
    // Checking the button's state makes a direct call follow the same rule as a click.
    if (!btnSave->isEnabled())
        return;
    Save();
}

void TFtariffs::btnSaveExitClick()
{
    if (!btnSaveExit->isEnabled())
        return;
    // Save shows any database error itself through ShowOraError before the dialog is accepted.
    Save();
    accept();
}

} // namespace tariffs
