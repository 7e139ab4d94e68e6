/*
 * Builds the window for reading and hand-correcting a stored reading of a metering point. Choosing
 * a point in the lazily loaded tree fills the energy-kind list, and the nearest stored value
 * inside the chosen day and time interval is then read and shown. Saving looks up the point's TMA
 * and factor for the chosen kind, then deletes and re-inserts the value at the new time as a hand
 * value carrying the user's number, in one write unit. Editing is possible only while
 * ConfigurationEditable holds.
 */
#include "monitor/win_hourraw.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/windowbounds.h"
#include "app/writeunit.h"
#include "monitor/hourraw.h"
#include "platform/ui/icons.h"
#include "structure/fdmzolv.h"
#include "structure/nodedata.h"
#include "platform/ui/statusline.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace {

// Sets the object name and returns the widget, so creation and naming fit into one expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Up to 15 significant digits in the shortest form: 1234.5 gives "1234.5" and 1e20 gives "1e+20".
QString valueText(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

TFEdit_HourRaw::TFEdit_HourRaw(QWidget *parent, structure::TFdmzolv *dataModule)
    : QDialog(parent, Qt::Window), m_dm(dataModule)
{
    setObjectName(QStringLiteral("TFEdit_HourRaw"));
    setWindowTitle(QStringLiteral("Изменение значений показаний  точек учета"));
    if (!m_dm)
        m_dm = structure::Fdmzolv;
    // Uses the caller's data module, else the global one, else creates its own, owned by this
    // window.
    if (!m_dm)
        m_dm = new structure::TFdmzolv(this);

    tvPoint = named(new QTreeWidget, "tvPoint");
    tvPoint->setHeaderHidden(true);
    tvPoint->setUniformRowHeights(true);   // one-line rows: laid out unmeasured

    auto *right = new QWidget;
    auto *rl = new QVBoxLayout(right);

    auto *energyBox = named(new QWidget, "pnEnergy");
    auto *el = new QHBoxLayout(energyBox);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(named(new QLabel(QStringLiteral("Вид энергии")), "lbEnergyKind"));
    cbEnergy = named(new QComboBox, "cbEnergy");
    cbEnergy->setMinimumWidth(200);
    el->addWidget(cbEnergy, 1);
    rl->addWidget(energyBox);

    auto *pnDay = named(new QWidget, "pnDay");
    auto *dl = new QHBoxLayout(pnDay);
    dl->setContentsMargins(0, 0, 0, 0);
    dtpDay = named(new QDateEdit, "dtpDay");
    dtpDay->setCalendarPopup(true);
    dtpDay->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dl->addWidget(dtpDay);
    dl->addWidget(named(new QLabel(QStringLiteral("Ближайшее к")), "lbBegin"));
    dtpBegin = named(new QTimeEdit(QTime(0, 0, 0)), "dtpBegin");
    dtpBegin->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dl->addWidget(dtpBegin);
    dl->addWidget(named(new QLabel(QStringLiteral("до")), "lbEnd"));
    dtpEnd = named(new QTimeEdit(QTime(23, 59, 59)), "dtpEnd");
    dtpEnd->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dl->addWidget(dtpEnd);
    SBFNDNow = named(new QToolButton, "SBFNDNow");
    SBFNDNow->setIcon(ui::standardIcon(style(), QStyle::SP_BrowserReload));
    SBFNDNow->setToolTip(QStringLiteral("Перечитать значение"));
    dl->addWidget(SBFNDNow);
    dl->addStretch();
    rl->addWidget(pnDay);

    auto *gbFound = named(new QGroupBox(QStringLiteral("Ближайшее значение энергии из заданного интервала")), "gbFound");
    auto *fl = new QHBoxLayout(gbFound);
    lbEnergyName = named(new QLabel, "lbEnergyName");
    lbEnergyName->setMinimumWidth(120);
    fl->addWidget(lbEnergyName);
    edFoundValue = named(new QLineEdit, "edFoundValue");
    edFoundValue->setReadOnly(true);
    fl->addWidget(edFoundValue);
    dtpFoundDate = named(new QDateEdit, "dtpFoundDate");
    dtpFoundDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtpFoundDate->setEnabled(false);
    fl->addWidget(dtpFoundDate);
    dtpFoundTime = named(new QTimeEdit, "dtpFoundTime");
    dtpFoundTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dtpFoundTime->setEnabled(false);
    fl->addWidget(dtpFoundTime);
    rl->addWidget(gbFound);

    auto *gbNew = named(new QGroupBox(QStringLiteral("Сохранить новое на (дату см. вверху)")), "gbNew");
    auto *nl = new QHBoxLayout(gbNew);
    nl->addWidget(named(new QLabel(QStringLiteral("Время")), "lbNewTime"));
    dtpNewTime = named(new QTimeEdit, "dtpNewTime");
    dtpNewTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    nl->addWidget(dtpNewTime);
    nl->addWidget(named(new QLabel(QStringLiteral("Новое значение")), "lbNewValue"));
    edNewValue = named(new QLineEdit, "edNewValue");
    nl->addWidget(edNewValue);
    sbSaveNew = named(new QPushButton(QStringLiteral("Сохранить")), "sbSaveNew");
    sbSaveNew->setAutoDefault(false);
    nl->addWidget(sbSaveNew);
    rl->addWidget(gbNew);
    rl->addStretch();

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btClose = named(new QPushButton(QStringLiteral("Закрыть")), "btClose");
    btClose->setAutoDefault(false);
    bottom->addWidget(btClose);
    rl->addLayout(bottom);

    auto *split = named(new QSplitter(Qt::Horizontal), "splitter");
    split->addWidget(tvPoint);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    auto *main = new QVBoxLayout(this);
    main->addWidget(split);
    resize(820, 420);

    connect(tvPoint, &QTreeWidget::currentItemChanged, this, [this] { tvPointChange(); });
    connect(tvPoint, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { m_dm->ExpandLazy(item, tvPoint); });
    // activated fires only when the user makes a choice, not for the setCurrentIndex in
    // LoadEnergyKinds; that case is read from tvPointChange instead.
    connect(cbEnergy, &QComboBox::activated, this, [this] { SBFNDNowClick(); });
    connect(SBFNDNow, &QToolButton::clicked, this, [this] { SBFNDNowClick(); });
    connect(sbSaveNew, &QPushButton::clicked, this, [this] { sbSaveNewClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

TFEdit_HourRaw::~TFEdit_HourRaw()
{
    // Runs while tvPoint still exists, since child widgets are deleted only after this body.
    structure::releaseNodeData(tvPoint);
}

void TFEdit_HourRaw::FormCreate()
{
    KeepWindowBounds(this);
    // The points of a substation are read when it is opened (ExpandLazy),
    // as in the main window: a large installation opens at once.
    m_dm->LoadTree(tvPoint, false, false);
    // Expanding the first top-level item emits itemExpanded, so its children load through
    // ExpandLazy.
    if (tvPoint->topLevelItemCount() > 0)
        tvPoint->topLevelItem(0)->setExpanded(true);
    dtpDay->setDate(QDate::currentDate());
    // The energy choice and saving stay off until a point is selected. The new value is read-only
    // without edit rights.
    cbEnergy->setEnabled(false);
    sbSaveNew->setEnabled(false);
    edNewValue->setReadOnly(!canEdit());
}

bool TFEdit_HourRaw::canEdit() const
{
    return ConfigurationEditable();
}

qint32 TFEdit_HourRaw::selectedPointId() const
{
    // 0 means there is no usable point: no current item, no node data, or a node that is not a
    // point.
    const auto data = structure::nodeData(tvPoint->currentItem());
    if (!data || data->kind != structure::NodePoint)
        return 0;
    return data->pointId;
}

qint32 TFEdit_HourRaw::selectedEnergyKind() const
{
    // Returns 0 when the list is empty; otherwise the ID_PARAMETERS stored as the item's data.
    if (cbEnergy->currentIndex() < 0)
        return 0;
    return cbEnergy->currentData().toInt();
}

void TFEdit_HourRaw::tvPointChange()
{
    // The kinds are reloaded first, so the label and the read use the new point's first kind. With
    // no kinds the read is skipped.
    LoadEnergyKinds();
    lbEnergyName->setText(cbEnergy->currentText());
    if (cbEnergy->isEnabled())
        ReadNearestValue();
}

void TFEdit_HourRaw::SBFNDNowClick()
{
    ReadNearestValue();
}

void TFEdit_HourRaw::sbSaveNewClick()
{
    // The message uses the found date, which is the date SaveHourValue writes. The time is shown
    // as hh:mm, so seconds do not appear.
    if (SaveHourValue())
        ui::showStatus(this, QStringLiteral("Значение %1 за %2 %3 сохранено.")
                                 .arg(edNewValue->text().trimmed(), dtpFoundDate->date().toString(QStringLiteral("dd.MM.yyyy")),
                                      dtpNewTime->time().toString(QStringLiteral("hh:mm"))));
}

void TFEdit_HourRaw::LoadEnergyKinds()
{
    // Saving is switched off before anything else, so a selection that is not a point, or a failed
    // query, leaves it off.
    sbSaveNew->setEnabled(false);
    cbEnergy->clear();
    cbEnergy->setEnabled(false);
    const qint32 point = selectedPointId();
    if (point == 0)
        return;
    TNoteQuery q;
    q.setSql(monitor::energyKindsSql());
    q.declareVariable(QStringLiteral("IDP"), db::VarType::Integer);
    q.setVariable(QStringLiteral("IDP"), point);
    try {
        q.Execute();
        while (!q.eof()) {
            cbEnergy->addItem(q.fieldAsString(QStringLiteral("NAME")),
                              static_cast<qint32>(q.fieldAsInteger(QStringLiteral("ID_PARAMETERS"))));
            q.next();
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
    }
    const bool any = cbEnergy->count() > 0;
    cbEnergy->setEnabled(any);
    // Saving needs at least one kind and edit rights.
    sbSaveNew->setEnabled(any && canEdit());
    if (any)
        cbEnergy->setCurrentIndex(0);
}

void TFEdit_HourRaw::ReadNearestValue()
{
    // Every result field is reset first, so a point with no value in the interval never shows the
    // previous one. The found date becomes the chosen day, the found time 00:00:00, and the new
    // time the start of the interval.
    edFoundValue->clear();
    edNewValue->clear();
    dtpFoundDate->setDate(dtpDay->date());
    dtpFoundTime->setTime(QTime(0, 0, 0));
    lbEnergyName->setText(cbEnergy->currentText());
    dtpNewTime->setTime(dtpBegin->time());
    const qint32 point = selectedPointId();
    if (point == 0)
        return;
    TNoteQuery q;
    q.setSql(monitor::nearestHourValueSql());
    q.declareVariable(QStringLiteral("IDP"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("POWER"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("DTB"), db::VarType::Date);
    q.declareVariable(QStringLiteral("DTE"), db::VarType::Date);
    q.setVariable(QStringLiteral("IDP"), point);
    q.setVariable(QStringLiteral("POWER"), selectedEnergyKind());
    // Both bounds combine the chosen day with the begin and end times through intervalPoint.
    q.setVariable(QStringLiteral("DTB"), monitor::intervalPoint(dtpDay->date(), dtpBegin->time()));
    q.setVariable(QStringLiteral("DTE"), monitor::intervalPoint(dtpDay->date(), dtpEnd->time()));
    try {
        q.Execute();
        // Only the first returned row is used; which value is nearest is decided by
        // nearestHourValueSql.
        if (!q.eof()) {
            edFoundValue->setText(valueText(q.fieldAsFloat(QStringLiteral("PAR_VALUE"))));
            const QDateTime when = q.fieldAsDate(QStringLiteral("PAR_DATE_TIME"));
            dtpFoundDate->setDate(when.date());
            dtpFoundTime->setTime(when.time());
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
    }
}

bool TFEdit_HourRaw::SaveHourValue()
{
    const qint32 point = selectedPointId();
    // The save is refused without a message when there is no point or no edit right.
    if (point == 0 || !canEdit())
        return false;
    QString conversionError;
    const std::optional<double> value = monitor::parseHandValue(edNewValue->text(), &conversionError);
    // Text that does not parse is refused with the conversion error, and nothing is read or
    // written.
    if (!value) {
        ShowOraError(monitor::handValueRefusedText(), conversionError);
        return false;
    }
    TNoteQuery q;
    try {
        q.setSql(monitor::hourValueTargetSql());
        q.declareVariable(QStringLiteral("IDP"), db::VarType::Integer);
        q.declareVariable(QStringLiteral("POWER"), db::VarType::Integer);
        q.setVariable(QStringLiteral("IDP"), point);
        q.setVariable(QStringLiteral("POWER"), selectedEnergyKind());
        q.Execute();
        if (!q.eof()) {
            const QString tma = q.fieldAsString(QStringLiteral("TMA"));
            const double factor = q.fieldAsFloat(QStringLiteral("VALUE_"));
            // The stored time joins the found date with the new time. For example, a value found
            // on some day at 13:00 with a new time of 14:30 is saved for that day at 14:30. When
            // nothing was found, the found date is the chosen day.
            const QDateTime pdt = monitor::handValueTime(dtpFoundDate->date(), dtpNewTime->time());
            // The lookup is closed before the write unit runs its statements.
            q.close();
            // The old value goes and the new one comes on both servers, or neither.
            TWriteUnit unit;
            // The delete is bound to the same TMA and time as the insert that follows.
            unit.execute(db::Statement{monitor::hourValueDeleteSql(),
                                       {{QStringLiteral("TMA"), db::VarType::String, tma},
                                        {QStringLiteral("PDT"), db::VarType::Date, pdt}}});
            // The insert carries the factor read with the TMA, the hand-value flag and the session
            // user's personnel number.
            unit.execute(db::Statement{monitor::hourValueInsertSql(),
                                       {{QStringLiteral("TMA"), db::VarType::String, tma},
                                        {QStringLiteral("VAL_"), db::VarType::Float, *value},
                                        {QStringLiteral("FACTOR_"), db::VarType::Float, factor},
                                        {QStringLiteral("PDT"), db::VarType::Date, pdt},
                                        {QStringLiteral("F_HAND"), db::VarType::String, monitor::handValueFlag()},
                                        {QStringLiteral("TABNUM"), db::VarType::Integer, SessionUser().TabNum}}});
            // Only a completed commit returns true, which makes sbSaveNewClick report the save.
            unit.commit();
            return true;
        }
    } catch (const db::DbError &e) {
        // Shows the failing statement when the error names one, otherwise the lookup's text; the
        // general not-saved message follows.
        ShowOraError(e.message, e.statement.isEmpty() ? q.text() : e.statement);
    }
    // Reached after a database error and also when the point has no target row for this kind. Both
    // cases end with this message and false.
    ShowOraError(monitor::handValueNotSavedText(), monitor::handValueWriteErrorText());
    return false;
}
