/*
 * Builds and runs a tabbed property panel for one signal, identified by its TMA: general data,
 * passport, hardware addresses, control point links, metrology, formula components and transformer
 * data. LoadLookups fills the combo boxes from the database and creates the link tree. LoadSignal
 * then checks the signal's kind, sets its class and reads its rows in a fixed order: main row,
 * derived flags, class-specific data, link page. Widgets and tabs are shown or hidden per class
 * along the way. Field-exit handlers recompute scale, interval and date values through helper
 * functions and mark overdue fields red, which drives the maintenance label. Connection and
 * transformer actions write at once after a confirmation, while the Save buttons store only a
 * calculated signal's formula.
 */
#include "signals/win_tmaprop.h"

#include "app/erroraform.h"
#include "app/format.h"
#include "app/notequery.h"
#include "app/sessionuser.h"
#include "platform/ui/prompt.h"
#include "platform/ui/sound.h"
#include "signals/scale.h"
#include "signals/signalclass.h"
#include "signals/signalwrites.h"
#include "signals/tmaprop.h"
#include "signals/win_formula.h"
#include "signals/win_iecaddress.h"
#include "signals/win_kindgroups.h"

#include <QtCore/QDate>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace sig {

namespace {

// Tool tips for the quantum and physical minimum (kHintMin) and maximum (kHintMax) fields of a
// non-counter signal; applyCaptions puts them back and replaces them with counter hints for
// counters.
const QString kHintMin = QStringLiteral("Сюда введите Расчетный минимум.\r\nДробная часть через точку !!!");
const QString kHintMax = QStringLiteral("Сюда введите Расчетный максимум.\r\nДробная часть через точку !!!");

// Creates a named line edit. A maxLength of 0 or less leaves Qt's default limit in place, so only
// positive lengths restrict input.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength = 0, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setReadOnly(readOnly);
    return e;
}

// Combo boxes size to at least 16 characters plus an icon rather than to their longest item, so
// long lookup names do not widen the grid.
QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(16);
    return c;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QLabel *label(QWidget *parent, const QString &text, const char *name = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

// Opens a read of the main session; errors propagate as db::DbError.
void openRead(TNoteDataSet &q, const db::Statement &s)
{
    db::applyStatement(q, s);
    q.OpenMain();
}

// True when the field's trimmed text starts with T or t: "T", "true" and " True " all count, while
// "F", "Y" or empty text give false.
bool flagTrue(const TNoteDataSet &q, const QString &field)
{
    return q.fieldAsString(field).trimmed().startsWith(QLatin1Char('T'), Qt::CaseInsensitive);
}

} // namespace

// Builds the tabs in a fixed order, then the button bar, then wires the handlers; connectHandlers
// has to come after every build call because it connects to widgets those calls create. m_class
// starts as Unknown, so the final applyCaptions shows the non-counter captions until a signal is
// loaded.
TTMAProp::TTMAProp(QWidget *parent)
    : QWidget(parent)
    , m_class(SignalClass::Unknown)
{
    setObjectName(QStringLiteral("TMAProp"));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    pcProp = new QTabWidget(this);
    pcProp->setObjectName(QStringLiteral("pcProp"));
    top->addWidget(pcProp, 1);

    tsCommon = buildCommonPage();
    pcProp->addTab(tsCommon, QStringLiteral("Общие"));
    tsPassport = new QWidget(this);
    tsPassport->setObjectName(QStringLiteral("tsPassport"));
    {
        auto *l = new QVBoxLayout(tsPassport);
        GridPassport = new QTableWidget(0, 2, tsPassport);
        GridPassport->setObjectName(QStringLiteral("GridPassport"));
        GridPassport->horizontalHeader()->setStretchLastSection(true);
        l->addWidget(GridPassport);
    }
    pcProp->addTab(tsPassport, QStringLiteral("Паспорт"));
    tsHard = buildHardPage();
    pcProp->addTab(tsHard, QStringLiteral("Аппаратные привязки"));
    tsLink = new QWidget(this);
    tsLink->setObjectName(QStringLiteral("tsLink"));
    new QVBoxLayout(tsLink);
    pcProp->addTab(tsLink, QStringLiteral("Связь с КП"));
    tsMetrology = buildMetrologyPage();
    pcProp->addTab(tsMetrology, QStringLiteral("Метрология"));
    tsFormula = new QWidget(this);
    tsFormula->setObjectName(QStringLiteral("tsFormula"));
    {
        auto *l = new QVBoxLayout(tsFormula);
        l->setContentsMargins(0, 0, 0, 0);
        FormulaPage = new TFormulaPage(tsFormula);
        l->addWidget(FormulaPage);
    }
    pcProp->addTab(tsFormula, QStringLiteral("Составляющие"));
    tsTrans = buildTransPage();
    pcProp->addTab(tsTrans, QStringLiteral("Дополнительно"));

    PnButtons = buildButtons();
    top->addWidget(PnButtons);

    connectHandlers();
    // The reaction combos start with the built-in names, and each item's data is then replaced by
    // its position as text ("0", "1", "2" …), so until LoadLookups refills them the stored code
    // equals the index.
    fillLookup(CBOn, defaultReactionNames());
    fillLookup(CBOff, defaultReactionNames());
    for (int i = 0; i < CBOn->count(); ++i) {
        CBOn->setItemData(i, QString::number(i));
        CBOff->setItemData(i, QString::number(i));
    }
    // fillLookup blocks the combos' signals, so the play and stop buttons are refreshed by hand
    // here.
    updateSoundButtons(CBOn);
    updateSoundButtons(CBOff);
    // The hand input button stays disabled until an opener is present. A process-wide default set
    // earlier through setDefaultHandInputOpener is copied in now, and a later change of that
    // default does not reach this panel.
    BHandInput->setEnabled(false);
    if (defaultHandInput())
        setHandInputOpener(defaultHandInput());
    // EditAddress becomes the editor behind the four "..." address buttons, which setAddressEditor
    // enables.
    setAddressEditor(&EditAddress);
    applyCaptions();
}

// The sound output is shared through ui::soundOutput(). The panel stops it only when it still
// holds a clip that playClick read.
TTMAProp::~TTMAProp()
{
    if (!m_sound.isEmpty())
        ui::soundOutput().stop();
}

// The general page is built into a plain widget and wrapped in a borderless, resizable scroll
// area; the scroll area is what gets returned and stored as tsCommon. The grid has four columns,
// with captions in 0 and 2 and editors in 1 and 3, and row advances after each line.
QWidget *TTMAProp::buildCommonPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsCommon"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(3);
    int row = 0;

    // identity and place
    EdTMA = edit(page, "EdTMA", 10, true);
    EdTMA->setMaximumWidth(110);
    EdName = edit(page, "EdName", 60);
    grid->addWidget(label(page, QStringLiteral("Адрес :")), row, 0);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(EdTMA);
    idRow->addWidget(label(page, QStringLiteral("Имя :")));
    idRow->addWidget(EdName, 1);
    grid->addLayout(idRow, row++, 1, 1, 3);

    CBObject = combo(page, "CBObject");
    CBCP = combo(page, "CBCP");
    grid->addWidget(label(page, QStringLiteral("Объект :")), row, 0);
    grid->addWidget(CBObject, row, 1);
    grid->addWidget(label(page, QStringLiteral("КП :")), row, 2);
    grid->addWidget(CBCP, row++, 3);

    CBConnect = combo(page, "CBConnect");
    SBAddConnect = toolButton(page, "SBAddConnect", QStringLiteral("+"), QStringLiteral("Добавить новае присоединение"));
    SBDelConnect = toolButton(page, "SBDelConnect", QStringLiteral("-"), QStringLiteral("Удалить присоединение"));
    SBEditConnect
        = toolButton(page, "SBEditConnect", QStringLiteral("^"), QStringLiteral("Редактировать присоединение"));
    CBKind = combo(page, "CBKind");
    grid->addWidget(label(page, QStringLiteral("Присоед:")), row, 0);
    auto *conRow = new QHBoxLayout;
    conRow->addWidget(CBConnect, 1);
    conRow->addWidget(SBAddConnect);
    conRow->addWidget(SBDelConnect);
    conRow->addWidget(SBEditConnect);
    grid->addLayout(conRow, row, 1);
    grid->addWidget(label(page, QStringLiteral("Вид :")), row, 2);
    grid->addWidget(CBKind, row++, 3);

    // current value
    EdValue = edit(page, "EdValue", 0, true);
    EdLastChange = edit(page, "EdLastChange", 0, true);
    EdQuant = edit(page, "EdQuant", 0, true);
    auto *valRow = new QHBoxLayout;
    valRow->addWidget(label(page, QStringLiteral("Значение :")));
    valRow->addWidget(EdValue);
    valRow->addWidget(label(page, QStringLiteral("Последн. изменение :")));
    valRow->addWidget(EdLastChange);
    valRow->addWidget(label(page, QStringLiteral("Квант :")));
    valRow->addWidget(EdQuant);
    grid->addLayout(valRow, row++, 0, 1, 4);

    // Quality, out-of-range and maintenance warnings share one dark red row. Their visibility is
    // decided in loadMainRow and updateServiceLabel.
    LbQuality = label(page, QString(), "LbQuality");
    LbQuality->setStyleSheet(QStringLiteral("color: #b00000;"));
    LbQuality->setWordWrap(true);
    LbOutOfRange = label(page, QStringLiteral("За допуском"), "LbOutOfRange");
    LbOutOfRange->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    LbService = label(page, QStringLiteral("Необходимо техобслуживание"), "LbService");
    LbService->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(LbQuality, 1);
    stateRow->addWidget(LbOutOfRange);
    stateRow->addWidget(LbService);
    grid->addLayout(stateRow, row++, 0, 1, 4);

    // reactions
    CBOn = combo(page, "CBOn");
    CBOff = combo(page, "CBOff");
    BPlayOn = toolButton(page, "BPlayOn", QStringLiteral("►"), QStringLiteral("Проиграть"));
    BStopOn = toolButton(page, "BStopOn", QStringLiteral("■"), QStringLiteral("Остановить"));
    BRecOn = toolButton(page, "BRecOn", QStringLiteral("●"), QStringLiteral("Записать"));
    BPlayOff = toolButton(page, "BPlayOff", QStringLiteral("►"), QStringLiteral("Проиграть"));
    BStopOff = toolButton(page, "BStopOff", QStringLiteral("■"), QStringLiteral("Остановить"));
    BRecOff = toolButton(page, "BRecOff", QStringLiteral("●"), QStringLiteral("Записать"));
    // The record buttons are created and laid out but start hidden.
    BRecOn->hide();
    BRecOff->hide();
    // The lambda captures row by reference and advances it, so the two calls place the start and
    // end reactions on consecutive rows. Each caption spans columns 0-1, and each combo with its
    // buttons spans columns 2-3.
    auto reactionRow =
        [&](const QString &caption, QComboBox *box, QToolButton *play, QToolButton *stop, QToolButton *rec) {
            grid->addWidget(label(page, caption), row, 0, 1, 2);
            auto *h = new QHBoxLayout;
            h->addWidget(box, 1);
            h->addWidget(play);
            h->addWidget(stop);
            h->addWidget(rec);
            grid->addLayout(h, row++, 2, 1, 2);
        };
    reactionRow(QStringLiteral("Реакция на начало события :"), CBOn, BPlayOn, BStopOn, BRecOn);
    reactionRow(QStringLiteral("Реакция на конец события :"), CBOff, BPlayOff, BStopOff, BRecOff);

    // archive flags, hand input and derived signals
    GBArchive = new QGroupBox(QStringLiteral("Архив и информация"), page);
    GBArchive->setObjectName(QStringLiteral("GBArchive"));
    auto *ag = new QGridLayout(GBArchive);
    ag->setVerticalSpacing(2);
    CBWriting = check(GBArchive, "CBWriting", QStringLiteral("Ретроспективу"));
    CBHour = check(GBArchive, "CBHour", QStringLiteral("Раз в час"));
    CBDay = check(GBArchive, "CBDay", QStringLiteral("Раз в сутки"));
    CBDetail = check(GBArchive, "CBDetail", QStringLiteral("Мгнв. архив"));
    CBCount = check(GBArchive, "CBCount", QStringLiteral("Усреднять"));
    CBIntegral = check(GBArchive, "CBIntegral", QStringLiteral("Интегрировать"));
    CBDifferenc = check(GBArchive, "CBDifferenc", QStringLiteral("Дифференцир."));
    CBHand = check(GBArchive, "CBHand", QStringLiteral("Ручной ввод"));
    // The hand-input box only displays the mode: showHandMode sets its check and caption from
    // m_handMode, and changes go through the "Дополнительно >>" button.
    CBHand->setEnabled(false);
    BHandInput = new QPushButton(QStringLiteral("Дополнительно >>"), GBArchive);
    BHandInput->setObjectName(QStringLiteral("BHandInput"));
    ag->addWidget(CBWriting, 0, 0);
    ag->addWidget(CBHour, 0, 1);
    ag->addWidget(CBDay, 0, 2);
    ag->addWidget(CBDetail, 0, 3);
    ag->addWidget(CBCount, 1, 0);
    ag->addWidget(CBIntegral, 1, 1);
    ag->addWidget(CBDifferenc, 1, 2);
    auto *handRow = new QHBoxLayout;
    handRow->addWidget(CBHand);
    handRow->addWidget(BHandInput);
    ag->addLayout(handRow, 1, 3);
    // The derived-from fields are read-only. loadByClass fills the one that matches the signal's
    // class, and LoadSignal hides each caption and field pair that stays empty.
    LbDiff = label(GBArchive, QStringLiteral("Дифференцир. по"), "LbDiff");
    EdDiff = edit(GBArchive, "EdDiff", 10, true);
    LbIntegral = label(GBArchive, QStringLiteral("Интегрируется по"), "LbIntegral");
    EdIntegral = edit(GBArchive, "EdIntegral", 10, true);
    LbAverage = label(GBArchive, QStringLiteral("Усредняется   по"), "LbAverage");
    EdAverage = edit(GBArchive, "EdAverage", 10, true);
    LbDepth = label(GBArchive, QStringLiteral("Количество отсчетов:"), "LbDepth");
    SEDepth = new QSpinBox(GBArchive);
    SEDepth->setObjectName(QStringLiteral("SEDepth"));
    // Averaging depth is limited to 1-60 samples. loadByClass sets it from the DEPTH column of an
    // averaged signal, and the spin box clamps values outside that range.
    SEDepth->setRange(1, 60);
    SEDepth->setToolTip(QStringLiteral("Число отсчетов усреднения (1-60)"));
    auto *derivedRow = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{LbDiff, EdDiff, LbIntegral, EdIntegral, LbAverage, EdAverage, LbDepth, SEDepth})
        derivedRow->addWidget(w);
    derivedRow->addStretch();
    ag->addLayout(derivedRow, 2, 0, 1, 4);
    grid->addWidget(GBArchive, row++, 0, 1, 4);

    // scale
    GBScale = new QGroupBox(QStringLiteral("Шкала"), page);
    GBScale->setObjectName(QStringLiteral("GBScale"));
    auto *sg = new QGridLayout(GBScale);
    sg->setVerticalSpacing(2);
    LbHard = label(GBScale, QStringLiteral("Квант шкала :"), "LbHard");
    LbSoft = label(GBScale, QStringLiteral("Физ шкала :"), "LbSoft");
    LbTolerance = label(GBScale, QStringLiteral("Допуск :"), "LbTolerance");
    LbPrice = label(GBScale, QStringLiteral("Цена :"), "LbPrice");
    LbOffset = label(GBScale, QStringLiteral("Смещен :"), "LbOffset");
    EdHardMin = edit(GBScale, "EdHardMin");
    EdHardMax = edit(GBScale, "EdHardMax");
    EdSoftMin = edit(GBScale, "EdSoftMin");
    EdSoftMax = edit(GBScale, "EdSoftMax");
    EdUMin = edit(GBScale, "EdUMin");
    EdUMax = edit(GBScale, "EdUMax");
    EdPrice = edit(GBScale, "EdPrice");
    EdOffset = edit(GBScale, "EdOffset");
    EdDelta = edit(GBScale, "EdDelta", 5);
    EdDelta->setToolTip(QStringLiteral("Время нечувствительности, мс"));
    // The non-update interval is split into two masked edits: two digits of days and hh:mm:ss.
    // Both feed intervalExit, and loadMainRow resets them to "00" and "00:00:00" before reading
    // the stored interval.
    EdDays = edit(GBScale, "EdDays", 2);
    EdDays->setInputMask(QStringLiteral("99"));
    EdDays->setToolTip(QStringLiteral("Сюда введите Дни Необновления ТМА ( дд ) "));
    EdTime = edit(GBScale, "EdTime");
    EdTime->setInputMask(QStringLiteral("99:99:99"));
    EdTime->setToolTip(QStringLiteral("Сюда введите Время Необновления ТМА (чч:мм:сс) "));
    sg->addWidget(LbHard, 0, 0);
    sg->addWidget(EdHardMin, 0, 1);
    sg->addWidget(EdHardMax, 0, 2);
    sg->addWidget(LbPrice, 0, 3);
    sg->addWidget(EdPrice, 0, 4);
    sg->addWidget(LbSoft, 1, 0);
    sg->addWidget(EdSoftMin, 1, 1);
    sg->addWidget(EdSoftMax, 1, 2);
    sg->addWidget(LbOffset, 1, 3);
    sg->addWidget(EdOffset, 1, 4);
    sg->addWidget(LbTolerance, 2, 0);
    sg->addWidget(EdUMin, 2, 1);
    sg->addWidget(EdUMax, 2, 2);
    sg->addWidget(label(GBScale, QStringLiteral("Нечувствит. (мс) :")), 2, 3);
    sg->addWidget(EdDelta, 2, 4);
    sg->addWidget(label(GBScale, QStringLiteral("Необновление (дд чч:мм:сс) :")), 3, 0, 1, 2);
    auto *intervalRow = new QHBoxLayout;
    intervalRow->addWidget(EdDays);
    intervalRow->addWidget(EdTime);
    intervalRow->addStretch();
    sg->addLayout(intervalRow, 3, 2, 1, 3);
    grid->addWidget(GBScale, row++, 0, 1, 4);

    // normal scheme and counters
    GBShema = new QGroupBox(QStringLiteral("Состояние в нормальной схеме :"), page);
    GBShema->setObjectName(QStringLiteral("GBShema"));
    auto *shg = new QGridLayout(GBShema);
    RBUndefined = new QRadioButton(QStringLiteral("Неопределено"), GBShema);
    RBUndefined->setObjectName(QStringLiteral("RBUndefined"));
    RBOn = new QRadioButton(QStringLiteral("Включено"), GBShema);
    RBOn->setObjectName(QStringLiteral("RBOn"));
    RBOff = new QRadioButton(QStringLiteral("Отключено"), GBShema);
    RBOff->setObjectName(QStringLiteral("RBOff"));
    LbShema = label(GBShema, QString(), "LbShema");
    EdMaxOnOff = edit(GBShema, "EdMaxOnOff");
    EdCountOnOff = edit(GBShema, "EdCountOnOff");
    shg->addWidget(RBUndefined, 0, 0);
    shg->addWidget(RBOn, 0, 1);
    shg->addWidget(RBOff, 0, 2);
    shg->addWidget(LbShema, 0, 3);
    shg->addWidget(label(GBShema, QStringLiteral("Количество срабатываний :")), 1, 0, 1, 2);
    shg->addWidget(EdMaxOnOff, 1, 2);
    shg->addWidget(label(GBShema, QStringLiteral("Количество срабатываний  на отказ :")), 2, 0, 1, 2);
    shg->addWidget(EdCountOnOff, 2, 2);
    grid->addWidget(GBShema, row++, 0, 1, 4);

    MemoPassport = new QPlainTextEdit(page);
    MemoPassport->setObjectName(QStringLiteral("MemoPassport"));
    MemoPassport->setMaximumHeight(60);
    grid->addWidget(label(page, QStringLiteral("Примечания :")), row, 0, Qt::AlignTop);
    grid->addWidget(MemoPassport, row++, 1, 1, 3);
    // Stretch on the row after the last one keeps the content packed at the top, and columns 1 and
    // 3 take the spare width.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tsCommonScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

// Each addressRow call puts a caption, an edit, an optional "..." button and an optional formula
// combo on one row, in columns 0-3, then advances row.
QWidget *TTMAProp::buildHardPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsHard"));
    auto *g = new QGridLayout(page);
    int row = 0;
    auto addressRow = [&](const QString &caption, QLineEdit *field, QComboBox *formula, QToolButton *dots) {
        g->addWidget(label(page, caption), row, 0);
        g->addWidget(field, row, 1);
        if (dots)
            g->addWidget(dots, row, 2);
        if (formula)
            g->addWidget(formula, row, 3);
        ++row;
    };
    EdHardAddr = edit(page, "EdHardAddr", 25);
    CBFormHard = combo(page, "CBFormHard");
    CBFormQuality = combo(page, "CBFormQuality");
    // The quality formula combo is hidden here and again in LoadLookups. It gets a row of its own
    // in column 3 below the address rows.
    CBFormQuality->hide();
    BHardAddr = toolButton(page, "BHardAddr", QStringLiteral("..."), QStringLiteral("Получение физического адреса"));
    EdTU = edit(page, "EdTU", 24);
    BTUAddr = toolButton(page, "BTUAddr", QStringLiteral("..."), QStringLiteral("Получение адреса телеуправления"));
    EdIndicator = edit(page, "EdIndicator", 25);
    CBFormInd = combo(page, "CBFormInd");
    EdIndicatorOut = edit(page, "EdIndicatorOut", 10);
    EdRetr1 = edit(page, "EdRetr1", 25);
    EdRetr2 = edit(page, "EdRetr2", 25);
    BRetr1 = toolButton(page, "BRetr1", QStringLiteral("..."), QStringLiteral("Получение физического адреса"));
    BRetr2 = toolButton(page, "BRetr2", QStringLiteral("..."), QStringLiteral("Получение физического адреса"));
    // A common minimum width keeps the five address fields aligned. The indicator control address
    // has its own 10-character limit and is not widened.
    for (QLineEdit *e : {EdHardAddr, EdTU, EdIndicator, EdRetr1, EdRetr2})
        e->setMinimumWidth(190);
    addressRow(QStringLiteral("Адрес аппаратуры :"), EdHardAddr, CBFormHard, BHardAddr);
    addressRow(QStringLiteral("Адрес ТУ:"), EdTU, nullptr, BTUAddr);
    addressRow(QStringLiteral("Адрес индикатора :"), EdIndicator, CBFormInd, nullptr);
    addressRow(QStringLiteral("Адрес упр. индик. :"), EdIndicatorOut, nullptr, nullptr);
    addressRow(QStringLiteral("Адрес ретрансляции"), EdRetr1, nullptr, BRetr1);
    addressRow(QStringLiteral("Адрес ретрансляции"), EdRetr2, nullptr, BRetr2);
    g->addWidget(CBFormQuality, row++, 3);
    EdRetrSoftMin = edit(page, "EdRetrSoftMin");
    EdRetrSoftMax = edit(page, "EdRetrSoftMax");
    EdRetrHardMin = edit(page, "EdRetrHardMin");
    EdRetrHardMax = edit(page, "EdRetrHardMax");
    g->addWidget(label(page, QStringLiteral("Физ шкала :")), row, 0);
    auto *soft = new QHBoxLayout;
    soft->addWidget(EdRetrSoftMin);
    soft->addWidget(EdRetrSoftMax);
    g->addLayout(soft, row++, 1);
    g->addWidget(label(page, QStringLiteral("Квант шкала:")), row, 0);
    auto *hard = new QHBoxLayout;
    hard->addWidget(EdRetrHardMin);
    hard->addWidget(EdRetrHardMax);
    g->addLayout(hard, row++, 1);
    g->setRowStretch(row, 1);
    g->setColumnStretch(3, 1);
    return page;
}

// Dates use input masks with '_' for blanks: dd.mm.yyyy for installation and verification, and
// dd.mm.yy for the service life. dateEndExit and lifeExit compute these fields from each other.
QWidget *TTMAProp::buildMetrologyPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsMetrology"));
    auto *f = new QFormLayout(page);
    EdDateBegin = edit(page, "EdDateBegin");
    EdDateBegin->setInputMask(QStringLiteral("99.99.9999;_"));
    EdDateEnd = edit(page, "EdDateEnd");
    EdDateEnd->setInputMask(QStringLiteral("99.99.9999;_"));
    EdLife = edit(page, "EdLife");
    EdLife->setInputMask(QStringLiteral("99.99.99;_"));
    for (QLineEdit *e : {EdDateBegin, EdDateEnd, EdLife})
        e->setMaximumWidth(110);
    f->addRow(QStringLiteral("Дата установки (дд.мм.гггг) :"), EdDateBegin);
    f->addRow(QStringLiteral("Дата поверки (дд.мм.гггг) :"), EdDateEnd);
    f->addRow(QStringLiteral("Должен проработать (дд.мм.гг) :"), EdLife);
    return page;
}

// Fields come from transformerFields() and are laid out in two halves side by side, each field
// taking three grid columns: caption, edit and unit. With 7 fields half is 4, so fields 0-3 go to
// rows 0-3 in columns 0-2 and fields 4-6 go to rows 0-2 in columns 3-5. With no fields the loop
// does not run, so i / half is never evaluated.
QWidget *TTMAProp::buildTransPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsTrans"));
    auto *v = new QVBoxLayout(page);
    CBTrans = check(page, "CBTrans", QStringLiteral("Хранить дополнительную информацию"));
    v->addWidget(CBTrans);
    PnTrans = new QFrame(page);
    PnTrans->setObjectName(QStringLiteral("PnTrans"));
    auto *g = new QGridLayout(PnTrans);
    g->setVerticalSpacing(2);
    const QList<TransField> &fields = transformerFields();
    const int half = int((fields.size() + 1) / 2);
    for (int i = 0; i < fields.size(); ++i) {
        const TransField &tf = fields.at(i);
        const int r = i % half;
        const int c = (i / half) * 3;
        g->addWidget(label(PnTrans, QString::fromUtf8(tf.caption)), r, c);
        auto *e = edit(PnTrans, tf.column);
        // edit() named the field after its column, and that name is replaced here by one with the
        // EdTrans_ prefix. transColumns and transFields grow in step, so loadTransformer can pair
        // column i with edit i.
        e->setObjectName(QStringLiteral("EdTrans_") + QLatin1String(tf.column));
        e->setMaximumWidth(140);
        g->addWidget(e, r, c + 1);
        g->addWidget(label(PnTrans, QString::fromUtf8(tf.unit)), r, c + 2);
        transColumns << QLatin1String(tf.column);
        transFields << e;
    }
    v->addWidget(PnTrans);
    v->addStretch();
    // The panel stays hidden until loadTransformer finds a transformer row or CBTrans is switched
    // on.
    PnTrans->hide();
    return page;
}

QFrame *TTMAProp::buildButtons()
{
    auto *pn = new QFrame(this);
    pn->setObjectName(QStringLiteral("PnButtons"));
    auto *h = new QHBoxLayout(pn);
    h->setContentsMargins(0, 0, 0, 0);
    BSave = new QPushButton(QStringLiteral("Сохранить"), pn);
    BSave->setObjectName(QStringLiteral("BSave"));
    BSave2 = new QPushButton(QStringLiteral("Сохранить"), pn);
    BSave2->setObjectName(QStringLiteral("BSave2"));
    BSave2->setToolTip(QStringLiteral("Сохранить с обновлением данных сервера ППД"));
    BRefresh = new QPushButton(QStringLiteral("&Обновить"), pn);
    BRefresh->setObjectName(QStringLiteral("BRefresh"));
    BExit = new QPushButton(QStringLiteral("&Выход"), pn);
    BExit->setObjectName(QStringLiteral("BExit"));
    h->addStretch();
    h->addWidget(BSave);
    h->addWidget(BSave2);
    h->addWidget(BRefresh);
    h->addWidget(BExit);
    // Refresh reloads the same TMA with the stored tab number, so edits that were not saved are
    // replaced by database values.
    connect(BRefresh, &QPushButton::clicked, this, [this] { LoadSignal(m_tma, m_tabNumber); });
    // Outside the selection dialog the panel saves the formula of a
    // calculated signal, once it passes the check; nothing else is written.
    for (QPushButton *b : {BSave, BSave2})
        connect(b, &QPushButton::clicked, this, [this] {
            if (m_class == SignalClass::Calculated)
                FormulaPage->SaveFormula();
        });
    // Exit closes the top-level window that holds the panel, not only the panel.
    connect(BExit, &QPushButton::clicked, this, [this] { window()->close(); });
    return pn;
}

// Each scale, price, tolerance, interval, counter and date edit gets a handler on editingFinished,
// which fires on Return or when focus leaves the field. The retransmission scale fields share the
// tolerance handler.
void TTMAProp::connectHandlers()
{
    for (QLineEdit *e : {EdHardMin, EdHardMax, EdSoftMin, EdSoftMax})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { scaleFieldExit(e); });
    for (QLineEdit *e : {EdPrice, EdOffset})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { priceOffsetExit(e); });
    for (QLineEdit *e : {EdUMin, EdUMax, EdRetrSoftMin, EdRetrSoftMax, EdRetrHardMin, EdRetrHardMax})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { toleranceExit(e); });
    connect(EdDays, &QLineEdit::editingFinished, this, [this] { intervalExit(); });
    connect(EdTime, &QLineEdit::editingFinished, this, [this] { intervalExit(); });
    connect(EdMaxOnOff, &QLineEdit::editingFinished, this, &TTMAProp::countersExit);
    connect(EdCountOnOff, &QLineEdit::editingFinished, this, &TTMAProp::countersExit);
    connect(EdDateBegin, &QLineEdit::editingFinished, this, [this] { dateBeginExit(); });
    connect(EdDateEnd, &QLineEdit::editingFinished, this, [this] { dateEndExit(); });
    connect(EdLife, &QLineEdit::editingFinished, this, &TTMAProp::lifeExit);
    // activated is emitted only by user interaction, so the code-driven selections in loadMainRow
    // do not trigger CBObjectChange or CBKindChange; loadMainRow calls ReloadConnections itself.
    // The reaction combos use currentIndexChanged instead, which also follows changes made in code
    // outside fillLookup's blocker.
    connect(CBObject, &QComboBox::activated, this, [this] { CBObjectChange(); });
    connect(CBKind, &QComboBox::activated, this, [this] { CBKindChange(); });
    connect(CBOn, &QComboBox::currentIndexChanged, this, [this] { reactionChange(CBOn); });
    connect(CBOff, &QComboBox::currentIndexChanged, this, [this] { reactionChange(CBOff); });
    connect(SBAddConnect, &QToolButton::clicked, this, &TTMAProp::SBAddConnectClick);
    connect(SBDelConnect, &QToolButton::clicked, this, &TTMAProp::SBDelConnectClick);
    connect(SBEditConnect, &QToolButton::clicked, this, &TTMAProp::SBEditConnectClick);
    // The chosen connection's id is kept in m_connectionId. Item data that does not convert to a
    // number gives -1, the same value used for a signal with a null ID_OBJECT.
    connect(CBConnect, &QComboBox::activated, this, [this](int index) {
        bool ok = false;
        const qint64 id = CBConnect->itemData(index).toLongLong(&ok);
        m_connectionId = ok ? id : -1;
    });
    connect(BPlayOn, &QToolButton::clicked, this, [this] { playClick(CBOn); });
    connect(BPlayOff, &QToolButton::clicked, this, [this] { playClick(CBOff); });
    connect(BStopOn, &QToolButton::clicked, this, &TTMAProp::stopClick);
    connect(BStopOff, &QToolButton::clicked, this, &TTMAProp::stopClick);
    connect(CBTrans, &QCheckBox::clicked, this, &TTMAProp::CBTransClick);
    connect(BHandInput, &QPushButton::clicked, this, &TTMAProp::BHandInputClick);
    // Switching from the components tab to any other tab notifies the formula page.
    connect(pcProp, &QTabWidget::currentChanged, this, [this] {
        if (pcProp->currentWidget() != tsFormula)
            FormulaPage->pageLeft();
    });
    connect(BHardAddr, &QToolButton::clicked, this, [this] { addressClick(EdHardAddr, false); });
    connect(BTUAddr, &QToolButton::clicked, this, [this] { addressClick(EdTU, true); });
    connect(BRetr1, &QToolButton::clicked, this, [this] { addressClick(EdRetr1, false); });
    connect(BRetr2, &QToolButton::clicked, this, [this] { addressClick(EdRetr2, false); });
}

// Prepares the panel for embedding in another window. The panel's own button bar is hidden, the
// formula page may not add parameters, and the transformer fields are disabled.
void TTMAProp::setHostMode()
{
    PnButtons->hide();
    FormulaPage->setAddParameterEnabled(false);
    PnTrans->setEnabled(false);
}

// A function-local static holds the default opener for every panel in the process; it stays empty
// until setDefaultHandInputOpener assigns one.
TTMAProp::HandInputOpener &TTMAProp::defaultHandInput()
{
    static HandInputOpener opener;
    return opener;
}

void TTMAProp::setDefaultHandInputOpener(HandInputOpener opener)
{
    defaultHandInput() = std::move(opener);
}

// The hand input button is enabled when the opener holds a callable and disabled otherwise, so
// passing an empty opener turns it off.
void TTMAProp::setHandInputOpener(HandInputOpener opener)
{
    m_handInput = std::move(opener);
    BHandInput->setEnabled(bool(m_handInput));
}

void TTMAProp::setAddressEditor(AddressEditor editor)
{
    m_addressEditor = std::move(editor);
    for (QToolButton *b : {BHardAddr, BTUAddr, BRetr1, BRetr2})
        b->setEnabled(bool(m_addressEditor));
}

// ------------------------------------------------------------ lookups

void TTMAProp::fillLookup(QComboBox *box, const QStringList &entries)
{
    // Replaces all items with signals blocked, so clearing and refilling runs no index handlers
    // such as reactionChange. Each entry shows lookupName(e) when that is not null, otherwise the
    // raw entry. lookupCode(e) is stored as item data for selectLookupCode and comboCode.
    const QSignalBlocker block(box);
    box->clear();
    for (const QString &e : entries) {
        box->addItem(lookupName(e).isNull() ? e : lookupName(e), lookupCode(e));
    }
}

void TTMAProp::selectLookupCode(QComboBox *box, const QString &code)
{
    // The code is trimmed before it is matched against item data. A code with no matching item
    // gives index -1, which leaves the combo blank, so comboCode then returns an empty string.
    const int i = box->findData(code.trimmed());
    box->setCurrentIndex(i);
}

QString TTMAProp::comboCode(QComboBox *box) const
{
    return box->currentIndex() < 0 ? QString() : box->currentData().toString();
}

QString TTMAProp::selectedObjectCode() const
{
    return comboCode(CBObject);
}

QString TTMAProp::selectedConnectionName() const
{
    // Gives an empty string when nothing is selected, rather than the text of some item.
    return CBConnect->currentIndex() < 0 ? QString() : CBConnect->currentText();
}

void TTMAProp::LoadLookups()
{
    // The link tree is created on the first call only and added to the layout the constructor gave
    // the link tab. Until then CheckTree is null, and loadLinkPage leaves the tab unfilled.
    if (!m_lookupsCreated) {
        m_lookupsCreated = true;
        CheckTree = new TFCheckTree(tsLink);
        tsLink->layout()->addWidget(CheckTree);
    }
    // Reads code and name pairs into entries and gives the same list to each combo named. On a
    // database error the message is shown, and the combos still get whatever rows were read before
    // the failure, possibly none. With skipNegative, rows whose first column is below zero are
    // left out.
    auto read = [this](const db::Statement &s, const QList<QComboBox *> &boxes, bool skipNegative) {
        QStringList entries;
        TNoteDataSet q;
        bool ok = true;
        try {
            openRead(q, s);
            for (; !q.eof(); q.next()) {
                if (skipNegative && q.fieldAsInteger(0) < 0)
                    continue;
                entries << lookupEntry(q.fieldAsString(0), q.fieldAsString(1));
            }
        } catch (const db::DbError &e) {
            ShowOraError(e.message, s.text);
            ok = false;
        }
        for (QComboBox *b : boxes)
            fillLookup(b, entries);
        return ok;
    };
    // The object and control point combos share the control point list, and the hardware and
    // indicator formula combos share one formula list.
    read(cpLookupStatement(), {CBObject, CBCP}, false);
    read(formulaTmaLookupStatement(), {CBFormHard, CBFormInd}, false);
    CBFormQuality->hide();
    read(kindLookupStatement(), {CBKind}, false);
    // Only the reaction list skips negative codes. Its refill blocks signals, so the sound buttons
    // are refreshed explicitly afterwards.
    read(alarmLookupStatement(), {CBOn, CBOff}, true);
    updateSoundButtons(CBOn);
    updateSoundButtons(CBOff);
}

// ------------------------------------------------------------ loading

void TTMAProp::clearFields()
{
    // Clears the text and tool tip of the address, scale and derived fields. Clearing the tips
    // matters because loadByClass writes a source name into the derived fields' tips. The scale
    // hints removed here return when LoadSignal calls applyCaptions right after.
    for (QLineEdit *e :
         {EdHardAddr,    EdTU,          EdIndicator,   EdIndicatorOut, EdRetr1,   EdRetr2,    EdRetrSoftMin,
          EdRetrSoftMax, EdRetrHardMin, EdRetrHardMax, EdHardMin,      EdHardMax, EdSoftMin,  EdSoftMax,
          EdUMin,        EdUMax,        EdPrice,       EdOffset,       EdDiff,    EdIntegral, EdAverage}) {
        e->clear();
        e->setToolTip(QString());
    }
    LbShema->clear();
    MemoPassport->clear();
    for (QLineEdit *e : transFields)
        e->clear();
}

void TTMAProp::applyCaptions()
{
    // For counters the scale rows get counter captions and hints. The first row's fields take the
    // insensitivity and the maximum in quanta, and the second row's fields take the quantum price
    // and an extra multiplier.
    const bool counter = m_class == SignalClass::Counter;
    LbPrice->setVisible(!counter);
    if (counter) {
        LbHard->setText(QStringLiteral("Нечувствительность квант :"));
        LbSoft->setText(QStringLiteral("Максимум квант :"));
        LbTolerance->setText(QStringLiteral("Цена кванта :"));
        EdHardMin->setToolTip(QStringLiteral("Сюда введите Нечувствительность в квантах !!!"));
        EdHardMax->setToolTip(QStringLiteral("Сюда введите Максимальное значение квантов !!!"));
        EdSoftMin->setToolTip(QStringLiteral("Сюда введите Цена кванта.\r\nДробная часть через точку !!!"));
        EdSoftMax->setToolTip(
            QStringLiteral("Сюда введите Дополнительный множитель цены кванта.\r\nДробная часть через точку !!!"));
    } else {
        LbHard->setText(QStringLiteral("Квант шкала :"));
        LbSoft->setText(QStringLiteral("Физ шкала :"));
        LbTolerance->setText(QStringLiteral("Допуск :"));
        EdHardMin->setToolTip(kHintMin);
        EdSoftMin->setToolTip(kHintMin);
        EdHardMax->setToolTip(kHintMax);
        EdSoftMax->setToolTip(kHintMax);
    }
    // "Смещен :", price, offset and the permitted range follow "Цена :".
    const bool price = !counter;
    for (QWidget *w : std::initializer_list<QWidget *>{LbOffset, EdPrice, EdOffset, EdUMin, EdUMax, LbTolerance})
        w->setVisible(price);
}

// Shows tabs and groups according to panelLayout for the current class. When archive and reactions
// do not apply, the reaction combos are hidden and they and their buttons are disabled. The link
// tab depends on the kind code passed in; loadLinkPage later decides again from the kind combo.
void TTMAProp::applyVisibility(const QString &kindCode)
{
    const PanelLayout pl = panelLayout(m_class);
    pcProp->setTabVisible(pcProp->indexOf(tsFormula), pl.formulaPage);
    pcProp->setTabVisible(pcProp->indexOf(tsTrans), pl.transformerPage);
    pcProp->setTabVisible(pcProp->indexOf(tsHard), pl.hardwarePage);
    pcProp->setTabVisible(pcProp->indexOf(tsMetrology), pl.metrologyPage);
    LbDepth->setVisible(pl.averagingDepth);
    SEDepth->setVisible(pl.averagingDepth);
    BHandInput->setVisible(pl.handInputButton);
    GBArchive->setVisible(pl.archiveAndReactions);
    for (QWidget *w : std::initializer_list<QWidget *>{CBOn, CBOff, BPlayOn, BPlayOff, BStopOn, BStopOff})
        w->setEnabled(pl.archiveAndReactions);
    CBOn->setVisible(pl.archiveAndReactions);
    CBOff->setVisible(pl.archiveAndReactions);
    GBScale->setVisible(pl.scaleArea);
    GBShema->setVisible(pl.normalScheme);
    pcProp->setTabVisible(pcProp->indexOf(tsLink), controlPointLinkPage(kindCode, m_tma));
}

bool TTMAProp::LoadSignal(const QString &tma, int tabNumber)
{
    // A blank or whitespace-only TMA returns false before any query and leaves the panel as it
    // was.
    const QString t = tma.trimmed();
    if (t.isEmpty())
        return false;
    // The class is first derived from the TMA text itself. The kind query below confirms that the
    // signal exists in MAIN and turns the class into Transformer when its kind is TransformerKind.
    SignalClass cls = classOfTma(t);
    // Is the signal there, and is it a power transformer?
    const db::Statement kindStatement = signalKindStatement(t);
    int kind = 0;
    {
        TNoteDataSet q;
        try {
            openRead(q, kindStatement);
            if (q.eof()) {
                ShowOraError(QStringLiteral("Сигнал отсутствует в MAIN!"), kindStatement.text);
                return false;
            }
            kind = int(q.fieldAsInteger(0));
        } catch (const db::DbError &e) {
            ShowOraError(e.message, kindStatement.text);
            return false;
        }
    }
    if (kind == TransformerKind)
        cls = SignalClass::Transformer;
    // Any clip still playing for the previous signal is stopped before the fields change.
    if (!m_sound.isEmpty())
        stopClick();
    // The immediate actions write: only with the configuration right.
    const bool mayEdit = SessionUser().HasRight(RightConfiguration);
    for (QWidget *w :
         std::initializer_list<QWidget *>{SBAddConnect, SBDelConnect, SBEditConnect, CBTrans, BSave, BSave2})
        w->setEnabled(mayEdit);
    FormulaPage->setEditingAllowed(mayEdit);
    // The panel switches to the new TMA, class and tab before any field is filled, so handlers and
    // helpers that run during the load see the new signal. m_loading is set for the span of the
    // load.
    m_loading = true;
    m_tma = t;
    m_class = cls;
    m_tabNumber = tabNumber;
    EdTMA->setText(t);
    // Clearing, captions and visibility come before the reads, so a field with no row stays empty
    // and the widgets already fit the class.
    clearFields();
    applyCaptions();
    applyVisibility(QString::number(kind));

    // The remaining reads run only when the main row was read. The return value reflects only the
    // kind query; the later reads report their own errors through messages.
    const bool ok = loadMainRow();
    if (ok) {
        loadDerived();
        loadByClass();
        // The scheme label shows only for discrete signals that received a scheme text. Each
        // derived-from pair shows only when loadByClass filled it.
        for (QLabel *l : {LbShema})
            l->setVisible(!l->text().isEmpty() && m_class == SignalClass::Discrete);
        LbDiff->setVisible(!EdDiff->text().isEmpty());
        EdDiff->setVisible(!EdDiff->text().isEmpty());
        LbIntegral->setVisible(!EdIntegral->text().isEmpty());
        EdIntegral->setVisible(!EdIntegral->text().isEmpty());
        LbAverage->setVisible(!EdAverage->text().isEmpty());
        EdAverage->setVisible(!EdAverage->text().isEmpty());
        loadLinkPage();
    }
    m_loading = false;
    Q_EMIT signalLoaded(t);
    return true;
}

// Runs a fixed series of reads on one dataset and keeps the statement in current, so the single
// catch block can show which query failed. A missing row in the address or passport reads just
// leaves that field empty. Only a missing signal row ends the method with false, and it shows no
// message.
bool TTMAProp::loadMainRow()
{
    TNoteDataSet q;
    db::Statement current;
    try {
        // addresses and notes
        current = telecontrolStatement(m_tma);
        openRead(q, current);
        if (!q.eof())
            EdTU->setText(q.fieldAsString(QStringLiteral("TU")).mid(1, 21));
        current = indicatorStatement(m_tma);
        openRead(q, current);
        if (!q.eof()) {
            EdIndicator->setText(q.fieldAsString(QStringLiteral("H_TMA")));
            selectLookupCode(CBFormInd, q.fieldAsString(QStringLiteral("IDFORMULA")));
        } else {
            selectLookupCode(CBFormInd, QStringLiteral("0"));
        }
        current = indicatorControlStatement(m_tma);
        openRead(q, current);
        if (!q.eof())
            EdIndicatorOut->setText(q.fieldAsString(QStringLiteral("TU")).mid(1, 10));
        current = passportStatement(m_tma);
        openRead(q, current);
        if (!q.eof())
            MemoPassport->setPlainText(q.fieldAsString(QStringLiteral("PASSPORT_")));

        // the signal row
        current = signalRowStatement(m_tma);
        openRead(q, current);
        if (q.eof())
            return false;
        m_signalName = q.fieldAsString(QStringLiteral("NAME"));
        EdValue->setText(q.fieldAsString(QStringLiteral("SOFT_VAL")));
        EdLastChange->setText(
            q.fieldIsNull(QStringLiteral("HARD_DATE_TIME"))
                ? QString()
                : q.fieldAsDate(QStringLiteral("HARD_DATE_TIME")).toString(QStringLiteral("dd.MM.yy  hh:mm:ss")));
        EdQuant->setText(q.fieldAsString(QStringLiteral("HARD_VAL")));
        EdName->setText(m_signalName);
        EdDelta->setText(q.fieldAsString(QStringLiteral("DELTA_TIME")));
        // The counter mark is reset first, so a non-discrete signal never keeps red from the
        // previous one. For discrete signals countersExit then recomputes it from the two counts.
        markRed(EdCountOnOff, false);
        if (m_class == SignalClass::Discrete) {
            EdMaxOnOff->setText(q.fieldAsString(QStringLiteral("MAX_ON_OFF")));
            EdCountOnOff->setText(q.fieldAsString(QStringLiteral("COUNT_ON_OFF")));
            countersExit();
        } else {
            EdMaxOnOff->clear();
            EdCountOnOff->clear();
        }
        // metrology
        EdDateBegin->clear();
        EdDateEnd->clear();
        EdLife->clear();
        markRed(EdDateEnd, false);
        m_interval = 0;
        EdTime->setText(QStringLiteral("00:00:00"));
        EdDays->setText(QStringLiteral("00"));
        if (!q.fieldIsNull(QStringLiteral("DATE_BEGIN")))
            EdDateBegin->setText(
                q.fieldAsDate(QStringLiteral("DATE_BEGIN")).date().toString(QStringLiteral("dd.MM.yyyy")));
        if (!q.fieldIsNull(QStringLiteral("DATE_END")))
            EdDateEnd->setText(q.fieldAsDate(QStringLiteral("DATE_END")).date().toString(QStringLiteral("dd.MM.yyyy")));
        // dateEndExit recomputes the service life and the overdue mark from the dates just loaded.
        // If it rejects the date text, it shows its warning and moves focus to the field in the
        // middle of the load.
        dateEndExit();
        std::optional<QDateTime> stored;
        if (!q.fieldIsNull(QStringLiteral("REAL_INTERVAL")))
            stored = q.fieldAsDate(QStringLiteral("REAL_INTERVAL"));
        // A null REAL_INTERVAL passes an empty optional to intervalFromStored. Only a non-zero
        // result replaces the "00" and "00:00:00" defaults.
        m_interval = intervalFromStored(stored);
        if (m_interval != 0) {
            const IntervalDisplay d = intervalDisplay(m_interval);
            EdTime->setText(d.time);
            EdDays->setText(d.days);
        }
        // place
        selectLookupCode(CBObject, q.fieldAsString(QStringLiteral("CP")));
        m_connectionId = q.fieldIsNull(QStringLiteral("ID_OBJECT")) ? -1
                                                                    : q.fieldAsInteger(QStringLiteral("ID_OBJECT"));
        // Every column needed later is copied into a local before q.close(), after which the row
        // can no longer be read.
        const double softVal = q.fieldAsFloat(QStringLiteral("SOFT_VAL"));
        const double uMin = q.fieldAsFloat(QStringLiteral("U_MIN"));
        const double uMax = q.fieldAsFloat(QStringLiteral("U_MAX"));
        const double hardMin = q.fieldAsFloat(QStringLiteral("HARD_MIN"));
        const double hardMax = q.fieldAsFloat(QStringLiteral("HARD_MAX"));
        const double softMin = q.fieldAsFloat(QStringLiteral("SOFT_MIN"));
        const double softMax = q.fieldAsFloat(QStringLiteral("SOFT_MAX"));
        const QString hCp = q.fieldAsString(QStringLiteral("H_CP"));
        const QString kind = q.fieldAsString(QStringLiteral("KIND"));
        const int actionOn = int(q.fieldAsInteger(QStringLiteral("ACTION_ON")));
        const int actionOff = int(q.fieldAsInteger(QStringLiteral("ACTION_OFF")));
        m_handMode = int(q.fieldAsInteger(QStringLiteral("F_HAND")));
        const quint32 quality = quint32(q.fieldAsInteger(QStringLiteral("QUALITY")));
        const bool fWriting = flagTrue(q, QStringLiteral("F_WRITING"));
        const bool fHour = flagTrue(q, QStringLiteral("F_HOUR"));
        const bool fDay = flagTrue(q, QStringLiteral("F_DAY"));
        const bool fDetail = flagTrue(q, QStringLiteral("F_DETAIL"));
        const bool fCount = flagTrue(q, QStringLiteral("F_COUNT"));
        const bool fIntegral = flagTrue(q, QStringLiteral("F_INTEGRAL"));
        const bool fDifferenc = flagTrue(q, QStringLiteral("F_DIFFERENC"));
        q.close();
        ReloadConnections();
        selectLookupCode(CBCP, hCp);
        selectLookupCode(CBKind, kind);

        // scale
        QString price = QStringLiteral("0"), offset = QStringLiteral("0");
        EdHardMin->setText(FormatCompact(hardMin));
        EdHardMax->setText(FormatCompact(hardMax));
        EdSoftMin->setText(FormatCompact(softMin));
        EdSoftMax->setText(FormatCompact(softMax));
        EdUMin->setText(FormatCompact(uMin));
        EdUMax->setText(FormatCompact(uMax));
        loadedPriceOffset(m_class, hardMin, hardMax, softMin, softMax, &price, &offset);
        EdPrice->setText(price);
        EdOffset->setText(offset);

        // reactions and hand input
        CBOn->setCurrentIndex(actionOn >= 0 && actionOn < CBOn->count() ? actionOn : -1);
        CBOff->setCurrentIndex(actionOff >= 0 && actionOff < CBOff->count() ? actionOff : -1);
        // Called explicitly because setting the index a combo already has emits no
        // currentIndexChanged.
        updateSoundButtons(CBOn);
        updateSoundButtons(CBOff);
        showHandMode();

        CBWriting->setChecked(fWriting);
        CBHour->setChecked(fHour);
        CBDay->setChecked(fDay);
        CBDetail->setChecked(fDetail);
        CBCount->setChecked(fCount);
        CBIntegral->setChecked(fIntegral);
        CBDifferenc->setChecked(fDifferenc);
        // The maintenance label reflects the marks set above by countersExit and dateEndExit.
        updateServiceLabel();
        // Out of range is flagged only for measured, averaged and calculated signals. With U_MIN 0
        // and U_MAX 10, a value of 12 or -1 shows the label, while 10 does not.
        const bool rangeClass = m_class == SignalClass::Measured || m_class == SignalClass::Averaged
                                || m_class == SignalClass::Calculated;
        LbOutOfRange->setVisible(rangeClass && (softVal < uMin || softVal > uMax));
        // A non-zero quality word is turned into text by qualityText, except for plain and
        // transformer signals, whose quality label stays hidden.
        const bool showQuality = quality != 0 && m_class != SignalClass::Plain && m_class != SignalClass::Transformer;
        LbQuality->setText(showQuality ? qualityText(quality) : QString());
        LbQuality->setVisible(showQuality);
        // Whether the four archive checkboxes can be changed is decided per TMA. The averaging,
        // integration and differentiation boxes are not affected.
        const bool archive = archiveFlagsEditable(m_tma);
        for (QCheckBox *c : {CBWriting, CBHour, CBDay, CBDetail})
            c->setEnabled(archive);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, current.text);
        return false;
    }
    return true;
}

// For TMAs where derivedFlagsApply holds, the three derived checkboxes are set by whether a
// derived signal row exists. This replaces the F_ flags loadMainRow put there.
void TTMAProp::loadDerived()
{
    if (derivedFlagsApply(m_tma)) {
        auto exists = [this](DerivedKind k) {
            TNoteDataSet q;
            try {
                openRead(q, derivedOfStatement(k, m_tma));
                return !q.eof();
            } catch (const db::DbError &) {
                return false; // a failing query counts as no row
            }
        };
        CBDifferenc->setChecked(exists(DerivedKind::Differentiated));
        CBIntegral->setChecked(exists(DerivedKind::Integrated));
        CBCount->setChecked(exists(DerivedKind::Averaged));
    }
    // hardware address
    selectLookupCode(CBFormHard, QStringLiteral("0"));
    const db::Statement s = hardwareAddressStatement(m_tma);
    TNoteDataSet q;
    try {
        openRead(q, s);
        if (!q.eof()) {
            EdHardAddr->setText(q.fieldAsString(QStringLiteral("H_TMA")));
            selectLookupCode(CBFormHard, q.fieldAsString(QStringLiteral("IDFORMULA")));
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
}

// Loads the data that only one class has, keeping the statement in s for the error message.
// Classes without a case load nothing more.
void TTMAProp::loadByClass()
{
    TNoteDataSet q;
    db::Statement s;
    try {
        switch (m_class) {
        case SignalClass::Discrete:
            // Undefined is checked first, so a discrete signal without a normal scheme row shows
            // neither On nor Off.
            RBUndefined->setChecked(true);
            LbShema->setStyleSheet(QStringLiteral("color: black;"));
            s = normalSchemeStatement(m_tma);
            openRead(q, s);
            if (!q.eof()) {
                const bool on = q.fieldAsInteger(QStringLiteral("SOFT_VAL")) != 0;
                (on ? RBOn : RBOff)->setChecked(true);
                // The scheme value is compared as text with the current value shown in EdValue, so
                // the label follows the value read in loadMainRow.
                LbShema->setText(q.fieldAsString(QStringLiteral("SOFT_VAL")) == EdValue->text()
                                     ? QStringLiteral("Соответствует Нормальной Схеме")
                                     : QStringLiteral("Не Соответствует Нормальной Схеме"));
            }
            break;
        case SignalClass::Differentiated:
        case SignalClass::Integrated:
        case SignalClass::Averaged: {
            // The class picks the derived kind and the field to fill: differentiated signals fill
            // EdDiff, integrated ones EdIntegral and averaged ones EdAverage. The column named by
            // derivedSourceColumn becomes the text, and the source's NAME becomes the tool tip.
            const DerivedKind k = m_class == SignalClass::Differentiated ? DerivedKind::Differentiated
                                  : m_class == SignalClass::Integrated   ? DerivedKind::Integrated
                                                                         : DerivedKind::Averaged;
            QLineEdit *field = k == DerivedKind::Differentiated ? EdDiff
                               : k == DerivedKind::Integrated   ? EdIntegral
                                                                : EdAverage;
            s = derivedSourceStatement(k, m_tma);
            openRead(q, s);
            if (!q.eof()) {
                field->setText(q.fieldAsString(derivedSourceColumn(k)));
                field->setToolTip(q.fieldAsString(QStringLiteral("NAME")));
                if (k == DerivedKind::Averaged)
                    SEDepth->setValue(int(q.fieldAsInteger(QStringLiteral("DEPTH"))));
            }
            break;
        }
        case SignalClass::Calculated:
            FormulaPage->LoadFormula(m_tma);
            break;
        case SignalClass::Transformer:
            loadTransformer();
            break;
        default:
            break;
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
}

void TTMAProp::loadTransformer()
{
    const db::Statement s = transformerStatement(m_tma);
    TNoteDataSet q;
    // m_transHasRow is cleared before the read, so a query that fails before returning a row
    // leaves the switch off and the panel hidden.
    m_transHasRow = false;
    try {
        openRead(q, s);
        m_transHasRow = !q.eof();
        if (m_transHasRow) {
            // Columns are read by the names in transColumns. A null column gives an empty field, a
            // date column shows as dd.MM.yyyy, and any other column shows as its string form.
            for (int i = 0; i < transColumns.size(); ++i) {
                const QString &c = transColumns.at(i);
                if (q.fieldIsNull(c))
                    transFields.at(i)->clear();
                else if (q.fieldIsDate(q.fieldIndex(c)))
                    transFields.at(i)->setText(q.fieldAsDate(c).date().toString(QStringLiteral("dd.MM.yyyy")));
                else
                    transFields.at(i)->setText(q.fieldAsString(c));
            }
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
    // The switch is set with its signals blocked, so setting it during a load cannot reach
    // CBTransClick and its confirmation.
    const QSignalBlocker block(CBTrans);
    CBTrans->setChecked(m_transHasRow);
    PnTrans->setVisible(m_transHasRow);
}

// Decides the link tab again from the code now in the kind combo, which is also the path
// CBKindChange takes after the user picks another kind. Responding codes are joined with a
// trailing comma: codes 3 and 7 give "3,7,", and no rows give an empty string. On a read error the
// tree keeps its previous contents.
void TTMAProp::loadLinkPage()
{
    const QString kindCode = comboCode(CBKind);
    const bool shown = controlPointLinkPage(kindCode, m_tma);
    pcProp->setTabVisible(pcProp->indexOf(tsLink), shown);
    if (!shown || !CheckTree)
        return;
    const db::Statement s = signalResponceStatement(m_tma);
    QString codes;
    TNoteDataSet q;
    try {
        openRead(q, s);
        for (; !q.eof(); q.next())
            codes += q.fieldAsString(0) + QLatin1Char(',');
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
        return;
    }
    CheckTree->FillCheckTree(controlPointTreeStatement().text, QStringLiteral("Связь с КП"), codes);
}

void TTMAProp::showHandMode()
{
    // Any positive mode counts as hand input, and the caption comes from handModeCaption for that
    // mode.
    CBHand->setChecked(m_handMode > 0);
    CBHand->setText(handModeCaption(m_handMode));
}

// Besides the red style, the dynamic property "marked" records the state, and updateServiceLabel
// reads that property.
void TTMAProp::markRed(QLineEdit *field, bool red)
{
    field->setStyleSheet(red ? QStringLiteral("QLineEdit { background: #d00000; color: white; }") : QString());
    field->setProperty("marked", red);
}

void TTMAProp::updateServiceLabel()
{
    // Maintenance is shown when the operation count is marked or the verification date is marked
    // overdue.
    LbService->setVisible(EdCountOnOff->property("marked").toBool() || EdDateEnd->property("marked").toBool());
}

void TTMAProp::updateSoundButtons(QComboBox *box)
{
    // Play and stop show only for reactions that have a sound, and any box other than CBOn is
    // treated as the end-of-event combo. When the sound output is not available the buttons stay
    // visible, but their tips carry the reason.
    const bool sound = reactionHasSound(box->currentIndex());
    QToolButton *play = box == CBOn ? BPlayOn : BPlayOff;
    QToolButton *stop = box == CBOn ? BStopOn : BStopOff;
    play->setVisible(sound);
    stop->setVisible(sound);
    const ui::SoundOutput &out = ui::soundOutput();
    if (out.available()) {
        play->setToolTip(QStringLiteral("Проиграть"));
        stop->setToolTip(QStringLiteral("Остановить"));
    } else {
        play->setToolTip(QStringLiteral("Проиграть: ") + out.unavailableText());
        stop->setToolTip(QStringLiteral("Остановить: ") + out.unavailableText());
    }
}

// ------------------------------------------------------------ field checks

void TTMAProp::scaleFieldExit(QLineEdit *field)
{
    // All six scale texts go to scaleFieldLeft together, and since the result carries all six,
    // every field is rewritten from it. A message, if any, is shown as a warning, and focus
    // returns to the edited field when focusBack is set.
    ScaleTexts in{EdHardMin->text(),
                  EdHardMax->text(),
                  EdSoftMin->text(),
                  EdSoftMax->text(),
                  EdPrice->text(),
                  EdOffset->text()};
    const ScaleUpdate u = scaleFieldLeft(m_class, in);
    EdHardMin->setText(u.texts.quantumMin);
    EdHardMax->setText(u.texts.quantumMax);
    EdSoftMin->setText(u.texts.physicalMin);
    EdSoftMax->setText(u.texts.physicalMax);
    EdPrice->setText(u.texts.price);
    EdOffset->setText(u.texts.offset);
    if (!u.message.isEmpty())
        ui::message(this, QString(), u.message, ui::Icon::Warning);
    if (u.focusBack && field)
        field->setFocus();
}

void TTMAProp::priceOffsetExit(QLineEdit *field)
{
    // Follows the scaleFieldExit flow through priceOffsetLeft, rewriting all six fields but
    // showing no message and moving no focus.
    Q_UNUSED(field);
    ScaleTexts in{EdHardMin->text(),
                  EdHardMax->text(),
                  EdSoftMin->text(),
                  EdSoftMax->text(),
                  EdPrice->text(),
                  EdOffset->text()};
    const ScaleUpdate u = priceOffsetLeft(m_class, in);
    EdHardMin->setText(u.texts.quantumMin);
    EdHardMax->setText(u.texts.quantumMax);
    EdSoftMin->setText(u.texts.physicalMin);
    EdSoftMax->setText(u.texts.physicalMax);
    EdPrice->setText(u.texts.price);
    EdOffset->setText(u.texts.offset);
}

void TTMAProp::toleranceExit(QLineEdit *field)
{
    // Only the edited field's text is normalised. The tolerance fields and the retransmission
    // scale fields share this handler.
    if (field)
        field->setText(normaliseNumberText(field->text()));
}

bool TTMAProp::intervalExit()
{
    // nonUpdateInterval combines the days and time texts. If it returns a message, the warning is
    // shown, focus goes to the time field and m_interval keeps its old value.
    const IntervalInput in = nonUpdateInterval(EdDays->text(), EdTime->text());
    if (!in.message.isEmpty()) {
        ui::message(this, QString(), in.message, ui::Icon::Warning);
        EdTime->setFocus();
        return false;
    }
    m_interval = in.days;
    return true;
}

void TTMAProp::countersExit()
{
    // Marks the failure count red when operationCountExceeded holds for the two texts, then
    // refreshes the maintenance label.
    markRed(EdCountOnOff, operationCountExceeded(EdMaxOnOff->text(), EdCountOnOff->text()));
    updateServiceLabel();
}

bool TTMAProp::dateBeginExit()
{
    // The installation date is only checked here: a message brings a warning and puts focus back
    // on the field, and no other field changes.
    const QString msg = installationDateMessage(EdDateBegin->text());
    if (!msg.isEmpty()) {
        ui::message(this, QString(), msg, ui::Icon::Warning);
        EdDateBegin->setFocus();
        return false;
    }
    return true;
}

bool TTMAProp::dateEndExit()
{
    // A rejected verification date leaves the previous mark and life untouched. An accepted one
    // clears the mark. When both dates are complete and parse, the method then writes the life
    // derived from them, if any, and marks the date red when verificationOverdue holds against
    // today.
    const QString msg = verificationDateMessage(EdDateEnd->text());
    if (!msg.isEmpty()) {
        ui::message(this, QString(), msg, ui::Icon::Warning);
        EdDateEnd->setFocus();
        return false;
    }
    markRed(EdDateEnd, false);
    if (isCompleteDateText(EdDateBegin->text()) && isCompleteDateText(EdDateEnd->text())) {
        const std::optional<QDate> begin = dateFromText(EdDateBegin->text());
        const std::optional<QDate> end = dateFromText(EdDateEnd->text());
        if (begin && end) {
            if (const std::optional<QString> life = serviceLifeFromDates(*begin, *end))
                EdLife->setText(*life);
            markRed(EdDateEnd, verificationOverdue(*end, QDate::currentDate()));
        }
    }
    updateServiceLabel();
    return true;
}

void TTMAProp::lifeExit()
{
    // Works the reverse way from dateEndExit: from a complete installation date and the life text
    // it computes the verification date, writes it and checks it against today. Any step that
    // yields nothing leaves the fields as they are.
    if (!isCompleteDateText(EdDateBegin->text()))
        return;
    const std::optional<QDate> begin = dateFromText(EdDateBegin->text());
    if (!begin)
        return;
    const std::optional<QDate> end = verificationFromServiceLife(*begin, EdLife->text());
    if (!end)
        return;
    EdDateEnd->setText(dateText(*end));
    markRed(EdDateEnd, verificationOverdue(*end, QDate::currentDate()));
    updateServiceLabel();
}

void TTMAProp::CBObjectChange()
{
    // Picking another object lists that object's connections. m_connectionId is kept, so when it
    // is not among the new rows the connection combo shows no selection.
    ReloadConnections();
}

void TTMAProp::CBKindChange()
{
    loadLinkPage();
}

void TTMAProp::reactionChange(QComboBox *box)
{
    updateSoundButtons(box);
}

// ------------------------------------------------------------ connections

void TTMAProp::ReloadConnections()
{
    // Rows come from the object selected now. On a read error the message is shown and the combo
    // is refilled with the rows read before the error, possibly none. The stored m_connectionId is
    // then reselected, or nothing is selected when it is absent or -1.
    const db::Statement s = connectionListStatement(selectedObjectCode());
    QList<QPair<qint64, QString>> rows;
    TNoteDataSet q;
    try {
        openRead(q, s);
        for (; !q.eof(); q.next())
            rows << qMakePair(q.fieldAsInteger(0), q.fieldAsString(1));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
    }
    const QSignalBlocker block(CBConnect);
    CBConnect->clear();
    for (const auto &r : rows)
        CBConnect->addItem(r.second, r.first);
    CBConnect->setCurrentIndex(CBConnect->findData(m_connectionId));
}

// The connection name dialog is created on first use as a child of the panel and reused after
// that.
TF_NewObj *TTMAProp::newObjDialog()
{
    if (!m_newObj)
        m_newObj = new TF_NewObj(this);
    return m_newObj;
}

bool TTMAProp::connectionDialog(const QString &name, QString *typed)
{
    TF_NewObj *dlg = newObjDialog();
    // A null name leaves the dialog's name field as it was, so the add path starts with whatever
    // text the dialog last held. The typed name is returned only on OK.
    if (!name.isNull())
        dlg->EdName->setText(name);
    if (dlg->exec() != QDialog::Accepted)
        return false;
    *typed = dlg->EdName->text();
    return true;
}

void TTMAProp::SBAddConnectClick()
{
    QString name;
    if (!connectionDialog(QString(), &name))
        return;
    // The new id comes from nextConnectionId applied to the current maximum, or to an invalid
    // QVariant when there is no row or the maximum is null. A read error cancels the add.
    const db::Statement maxStatement = maxConnectionStatement();
    qint64 id = 1;
    TNoteDataSet q;
    try {
        openRead(q, maxStatement);
        id = nextConnectionId(q.eof() || q.fieldIsNull(0) ? QVariant() : q.field(0));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, maxStatement.text);
        return;
    }
    q.close();
    // After a successful insert the new id becomes current, so the reload selects the new
    // connection.
    if (!runSignalPlan({insertConnectionStatement(id, name, selectedObjectCode())}))
        return;
    m_connectionId = id;
    ReloadConnections();
}

void TTMAProp::SBDelConnectClick()
{
    // Deleting needs a selected connection and a Yes answer, with No as the default button.
    if (CBConnect->currentIndex() < 0)
        return;
    const qint64 id = CBConnect->currentData().toLongLong();
    const QString name = CBConnect->currentText();
    if (ui::message(this,
                    QString(),
                    deleteConnectionQuestion(QString::number(id), name),
                    ui::Icon::Warning,
                    ui::Yes | ui::No,
                    ui::No)
        != ui::Yes)
        return;
    // Signals that name the connection would point at nothing.
    const db::Statement use = connectionUseStatement(id);
    TNoteDataSet q;
    qint64 users = 0;
    try {
        openRead(q, use);
        users = q.eof() ? 0 : q.fieldAsInteger(0);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, use.text);
        return;
    }
    q.close();
    // Deletion is refused while any signal uses the connection, and the warning gives the count. A
    // failing count query also cancels the delete.
    if (users > 0) {
        ui::message(this, QString(), connectionInUseText(QString::number(id), name, users), ui::Icon::Warning);
        return;
    }
    if (!runSignalPlan({deleteConnectionStatement(id)}))
        return;
    // If the deleted connection was m_connectionId, the reload finds no match and leaves the combo
    // blank.
    ReloadConnections();
}

void TTMAProp::SBEditConnectClick()
{
    // Editing starts the dialog with the selected connection's current name, then writes the typed
    // name and the selected object for that id.
    if (CBConnect->currentIndex() < 0)
        return;
    const qint64 id = CBConnect->currentData().toLongLong();
    QString name;
    if (!connectionDialog(CBConnect->currentText(), &name))
        return;
    if (!runSignalPlan({updateConnectionStatement(id, name, selectedObjectCode())}))
        return;
    m_connectionId = id;
    ReloadConnections();
}

// ------------------------------------------------------------ sounds

void TTMAProp::playClick(QComboBox *box)
{
    // Any clip already playing is stopped first. The clip for the combo's position is read from
    // the first column, where no row or a null value gives an empty buffer, and is kept in
    // m_sound. An empty clip or a failed play gives a warning, with the output's reason appended
    // when it gives one.
    stopClick();
    const int position = box->currentIndex();
    const db::Statement s = alarmSoundStatement(position);
    TNoteDataSet q;
    try {
        openRead(q, s);
        m_sound = q.eof() || q.fieldIsNull(0) ? QByteArray() : q.field(0).toByteArray();
    } catch (const db::DbError &e) {
        ShowOraError(e.message, s.text);
        return;
    }
    QString why;
    if (m_sound.isEmpty() || !ui::soundOutput().play(m_sound, &why)) {
        ui::message(this,
                    QString(),
                    why.isEmpty() ? QStringLiteral("Не могу проиграть !")
                                  : QStringLiteral("Не могу проиграть !\r\n") + why,
                    ui::Icon::Warning);
    }
}

void TTMAProp::stopClick()
{
    // Stopping also empties m_sound, which LoadSignal and the destructor test to decide whether a
    // clip is playing.
    ui::soundOutput().stop();
    m_sound.clear();
}

// ------------------------------------------------------------ transformer switch

void TTMAProp::CBTransClick()
{
    // The click has already toggled the box, so nowChecked is the requested state. Declining, or a
    // failed write, puts the box back with its signals blocked. On success a new row is loaded
    // into the fields, or the fields are cleared after a delete.
    const bool nowChecked = CBTrans->isChecked();
    const QString objectName = CBObject->currentText();
    const QString question = nowChecked ? addTransformerQuestion(objectName, m_signalName)
                                        : deleteTransformerQuestion(objectName, m_signalName);
    auto revert = [this, nowChecked] {
        const QSignalBlocker block(CBTrans);
        CBTrans->setChecked(!nowChecked);
    };
    if (ui::message(this, QString(), question, ui::Icon::Question, ui::Yes | ui::No, ui::No) != ui::Yes) {
        revert();
        return;
    }
    const db::Statement s = nowChecked ? insertTransformerStatement(m_tma) : deleteTransformerStatement(m_tma);
    if (!runSignalPlan({s}, transformerFailureText(question))) {
        revert();
        return;
    }
    m_transHasRow = nowChecked;
    if (nowChecked)
        loadTransformer();
    else
        for (QLineEdit *e : transFields)
            e->clear();
    PnTrans->setVisible(nowChecked);
}

// ------------------------------------------------------------ other actions

void TTMAProp::BHandInputClick()
{
    // The hand input window gets the TMA, the integration source text and the current mode, and
    // returns the new mode. The value fields are then read again.
    if (!m_handInput || m_tma.isEmpty())
        return;
    m_handMode = m_handInput(this, m_tma, EdIntegral->text(), m_handMode);
    showHandMode();
    reloadValue();
}

// The value, its time and the hardware value as they are now: a constant
// put on by the hand-input window shows at once.
void TTMAProp::reloadValue()
{
    // Only the value, the change time and the hardware value are refreshed, and a missing row
    // leaves them as they are.
    try {
        TNoteDataSet q;
        openRead(q, signalRowStatement(m_tma));
        if (q.eof())
            return;
        EdValue->setText(q.fieldAsString(QStringLiteral("SOFT_VAL")));
        EdLastChange->setText(
            q.fieldIsNull(QStringLiteral("HARD_DATE_TIME"))
                ? QString()
                : q.fieldAsDate(QStringLiteral("HARD_DATE_TIME")).toString(QStringLiteral("dd.MM.yy  hh:mm:ss")));
        EdQuant->setText(q.fieldAsString(QStringLiteral("HARD_VAL")));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
}

void TTMAProp::addressClick(QLineEdit *field, bool telecontrol)
{
    if (!m_addressEditor || m_tma.isEmpty())
        return;
    // The editor's caption joins kind, control point and name: kind A, point B and name C give "A.
    // B.  C.". The field changes only when the editor returns true.
    const QString caption = CBKind->currentText() + QStringLiteral(".  ") + CBCP->currentText() + QStringLiteral(".  ")
                            + EdName->text() + QLatin1Char('.');
    QString result;
    if (m_addressEditor(this, field->text(), telecontrol, m_tma, caption, &result))
        field->setText(result);
}

} // namespace sig
