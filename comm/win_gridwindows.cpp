/*
 * Defines five grid forms over a shared base, each editing one database table through the
 * inherited `model`. Every constructor follows the same order: names and titles the window, gives
 * the model its select statement and target table, declares the editable columns, adds any
 * numbering, delete refusal or row hooks, sets a default size, and calls `restoreBounds()` last.
 * The base class holds one flag that decides whether a form keeps its saved window bounds. Two
 * forms attach callbacks to the model: one reloads the rows after each post, and one checks a
 * typed device number before the row is posted.
 */
#include "comm/win_gridwindows.h"

#include "app/windowbounds.h"

#include <QtCore/QTimer>

#include <memory>

using grid::Column;
using grid::LookupList;

// `keepBounds` is only stored here; it takes effect later in `restoreBounds()`, after the subclass
// has finished building the form.
TCommGridForm::TCommGridForm(QWidget *parent, bool keepBounds)
    : structure::TTableGridForm(parent), m_keepBounds(keepBounds)
{
}

// Must run after `setWindowTitle()`, because it copies the title that is current at call time.
// Every subclass constructor calls it as its last step.
void TCommGridForm::restoreBounds()
{
    // The grid's print title is a copy of the window title, so a later change to the window title
    // does not reach printouts.
    grid->printTitle = windowTitle();
    // Only `TFTimeoutQP`, `TFStandby` and `TFRetrASDU` pass true. `TEdit_Temp_Params` and
    // `TFDirectTarvel` open at their `resize()` size each time.
    if (m_keepBounds)
        KeepWindowBounds(this);
}

TFTimeoutQP::TFTimeoutQP(QWidget *parent) : TCommGridForm(parent, true)
{
    setObjectName(QStringLiteral("FTimeoutQP"));
    setWindowTitle(QStringLiteral("Изменение тайм-аутов для точек учета"));
    // The row's `rowid` is selected next to every table column, and the rows are sorted by NAME.
    model->setSql(QStringLiteral("select C_QUESTION_POINT.*, C_QUESTION_POINT.rowid   from C_QUESTION_POINT\norder by NAME\n "));
    model->setTable(QStringLiteral("C_QUESTION_POINT"), {QStringLiteral("ID_QUESTION_POINT")});
    // In a caption, the text before '|' is repeated on related columns, such as the two
    // "Максимальное время" and the two "Интервал" columns, so they share their first caption part.
    // All four timing columns reject negative numbers.
    model->setColumns({
        Column::text("NAME", QStringLiteral("Название"), 60).setRequired(),
        Column::number("MAXTIMEACTION", QStringLiteral("Максимальное время|Для ГН (счетчики)")).setNonNegative(),
        Column::number("MAXTIMECHECK", QStringLiteral("Максимальное время|Ожидания ответа устройства")).setNonNegative(),
        Column::number("INTERVALCOMMAND", QStringLiteral("Интервал|Между коммандами")).setNonNegative(),
        Column::number("INTERVALDEVICE", QStringLiteral("Интервал|Между устройствами")).setNonNegative(),
    });
    newRowsNumbered(QStringLiteral("C_QUESTION_POINT"), QStringLiteral("ID_QUESTION_POINT"));
    // Each entry pairs a table that refers to `ID_QUESTION_POINT` (`C_POINTS`, `C_QP_PORT`) with
    // its referring column, a column of that table, and a label for that kind of row.
    refuseDeleteWhileUsed(QStringLiteral("ID_QUESTION_POINT"),
                          {{QStringLiteral("C_POINTS"), QStringLiteral("ID_QUESTION_POINT"), QStringLiteral("NAME"),
                            QStringLiteral("точка учета")},
                           {QStringLiteral("C_QP_PORT"), QStringLiteral("ID_QUESTION_POINT"),
                            QStringLiteral("ID_QP_PORT"), QStringLiteral("связь с портом")}});
    // Default size, which the saved bounds can override, since `restoreBounds()` runs after it.
    resize(760, 420);
    restoreBounds();
}

TEdit_Temp_Params::TEdit_Temp_Params(QWidget *parent) : TCommGridForm(parent, false)
{
    setObjectName(QStringLiteral("Edit_Temp_Params"));
    setWindowTitle(QStringLiteral("Изменение временных параметров"));
    // The rows are sorted by `PROTOCOL_REAL`, and that column can be edited. This is why the rows
    // are reloaded after each post further down.
    model->setSql(QStringLiteral("Select C_COUNT_TYPE.*,C_COUNT_TYPE.rowid\n From C_COUNT_TYPE\norder by PROTOCOL_REAL"));
    model->setTable(QStringLiteral("C_COUNT_TYPE"), {QStringLiteral("ID_COUNT_TYPE")});
    model->setColumns({
        Column::text("NAME", QStringLiteral("Название"), 80).setRequired(),
        Column::number("PROTOCOL_REAL", QStringLiteral("Тип протокола")).setNonNegative(),
        Column::number("MAXTIMEACTION", QStringLiteral("Максимальное время|Для ГН")).setNonNegative(),
        Column::number("MAXTIMECHECK", QStringLiteral("Максимальное время|Ожидания ответа устройства")).setNonNegative(),
        Column::number("INTERVALCOMMAND", QStringLiteral("Интервал|Между коммандами")).setNonNegative(),
        Column::number("INTERVALDEVICE", QStringLiteral("Интервал|Между устройствами")).setNonNegative(),
    });
    newRowsNumbered(QStringLiteral("C_COUNT_TYPE"), QStringLiteral("ID_COUNT_TYPE"));
    // Five tables refer to `ID_COUNT_TYPE` here, against two for the polling-point form. Each
    // entry has the same shape: table, referring column, shown column, label.
    refuseDeleteWhileUsed(QStringLiteral("ID_COUNT_TYPE"),
                          {{QStringLiteral("C_COUNTS"), QStringLiteral("ID_COUNT_TYPE"), QStringLiteral("NAME"),
                            QStringLiteral("устройство")},
                           {QStringLiteral("C_COUNT_TYPE_PARAMETERS"), QStringLiteral("ID_COUNT_TYPE"),
                            QStringLiteral("ID_COUNT_PARAMETER"), QStringLiteral("параметр версии")},
                           {QStringLiteral("C_COMMANDER"), QStringLiteral("ID_COUNT_TYPE"), QStringLiteral("NAME"),
                            QStringLiteral("команда")},
                           {QStringLiteral("C_COMMANDER_TU"), QStringLiteral("ID_COUNT_TYPE"), QStringLiteral("NAME"),
                            QStringLiteral("команда телеуправления")},
                           {QStringLiteral("C_COM_FORMULA"), QStringLiteral("ID_COUNT_TYPE"), QStringLiteral("PARMETER"),
                            QStringLiteral("формула параметра")}});
    // The rows are read again after every post (their order may change).
    model->afterPost = [this](int) {
        // A zero-delay single shot runs the reload from the event loop, after the post call has
        // returned, rather than inside the callback. Using `this` as the context drops the reload
        // if the form is destroyed first.
        QTimer::singleShot(0, this, [this] {
            // The reload is skipped if an edit started in the meantime or the model is no longer
            // open, so rows being typed are not thrown away.
            if (!editPending() && model->isActive())
                reload();
        });
    };
    resize(760, 420);
    restoreBounds();
}

TFStandby::TFStandby(QWidget *parent) : TCommGridForm(parent, true)
{
    setObjectName(QStringLiteral("FStandby"));
    setWindowTitle(QStringLiteral("Резервирование устройств"));
    model->setSql(QStringLiteral("select C_QP_PORT_STANDBY.*,C_QP_PORT_STANDBY.rowid \nfrom C_QP_PORT_STANDBY order by ID_COUNT"));
    model->setTable(QStringLiteral("C_QP_PORT_STANDBY"));
    // The device list holds only `c_counts` rows with one fixed `ID_COUNT_TYPE`. The key is
    // `ID_COUNT` and the shown text is `NAME`.
    auto devices = std::make_shared<LookupList>(
        QStringLiteral("select name, id_count from c_counts  where ID_COUNT_TYPE=105\norder by name"),
        QStringLiteral("ID_COUNT"), QStringLiteral("NAME"));
    // For each port link, the shown text is the point name joined with a label picked by
    // `PORT_PRIORITY`: 1 and 0 each map to their own word. Keys are `ID_QP_PORT`.
    auto links = std::make_shared<LookupList>(
        QStringLiteral("SELECT NAME||' - '||DECODE(PORT_PRIORITY,1,'Основной',0,'Резервный') NAME_STATE, PORT_PARAM, ID_QP_PORT \n"
                       "FROM  C_PORT, C_QP_PORT, C_QUESTION_POINT \n"
                       "WHERE C_QP_PORT.ID_PORT=C_PORT.ID_PORT   AND C_QUESTION_POINT.ID_QUESTION_POINT=C_QP_PORT.ID_QUESTION_POINT"),
        QStringLiteral("ID_QP_PORT"), QStringLiteral("NAME_STATE"));
    // Both path prefixes end in '|', so each one becomes the shared first caption part of its two
    // columns.
    const QString mainPath = QStringLiteral("Описание пути к основному устройству|");
    const QString standbyPath = QStringLiteral("Описание пути к резервному устройству|");
    // The main and standby link columns share the one `links` list object, so a single lookup list
    // serves both.
    model->setColumns({
        Column::lookupOf("ID_COUNT", QStringLiteral("Устройство данных о резервировании "), devices).setRequired(),
        Column::lookupOf("ID_QP_PORT_MAIN", mainPath + QStringLiteral("Название т.о."), links).setRequired(),
        Column::number("MAIN_BIT", mainPath + QStringLiteral("№ бита = 1")).setNonNegative(),
        Column::lookupOf("ID_QP_PORT_STANDBY", standbyPath + QStringLiteral("Название т.о."), links).setRequired(),
        Column::number("STANDBY_BIT", standbyPath + QStringLiteral("№ бита = 1")).setNonNegative(),
    });
    resize(860, 420);
    restoreBounds();
}

TFRetrASDU::TFRetrASDU(QWidget *parent) : TCommGridForm(parent, true)
{
    setObjectName(QStringLiteral("FRetrASDU"));
    setWindowTitle(QStringLiteral("Ретрансляция ASDU (АСКУЭ ЮНР)"));
    // This is the only form here that is made explicitly non-modal.
    setModal(false);
    model->setSql(QStringLiteral("select RETR_ASDU.*, RETR_ASDU.rowid   from RETR_ASDU\norder by ID_COUNT_TO"));
    model->setTable(QStringLiteral("RETR_ASDU"));
    // Sources are limited to one fixed `ID_COUNT_TYPE`, while the `targets` list below takes every
    // `c_counts` row.
    auto sources = std::make_shared<LookupList>(
        QStringLiteral("select name, id_count from c_counts  where ID_COUNT_TYPE=1041\norder by name"),
        QStringLiteral("ID_COUNT"), QStringLiteral("NAME"));
    auto targets = std::make_shared<LookupList>(QStringLiteral("select name, id_count from c_counts  \norder by name"),
                                                QStringLiteral("ID_COUNT"), QStringLiteral("NAME"));
    const QString from = QStringLiteral("Ретранслировать запросы от|");
    const QString to = QStringLiteral("Ретрансляция к устройствам нижнего уровня|");
    // `ID_COUNT_FROM` and `ID_COUNT_TO` each appear twice: as a lookup that shows and edits the
    // device name, and as a read-only integer that shows the raw number of the same field.
    model->setColumns({
        Column::lookupOf("ID_COUNT_FROM", from + QStringLiteral("Название устройства"), sources).setRequired(),
        Column::integer("ASDU_FROM", from + QStringLiteral("Номер ASDU")).setRequired().setNonNegative(),
        Column::lookupOf("ID_COUNT_TO", to + QStringLiteral("Название устройства"), targets).setRequired(),
        Column::integer("ASDU_TO", to + QStringLiteral("Номер ASDU")).setRequired().setNonNegative(),
        Column::integer("ID_COUNT_FROM", QStringLiteral("№ устройства|от")).setReadOnly(),
        Column::integer("ID_COUNT_TO", QStringLiteral("№ устройства|к")).setReadOnly(),
    });
    resize(860, 420);
    restoreBounds();
}

TFDirectTarvel::TFDirectTarvel(QWidget *parent) : TCommGridForm(parent, false)
{
    setObjectName(QStringLiteral("FDirectTarvel"));
    setWindowTitle(QStringLiteral("Выбор направления для ПУ Тарвел"));
    model->setSql(QStringLiteral("select C_PU_PU.*, C_PU_PU.rowid   from C_PU_PU\norder by NAME"));
    model->setTable(QStringLiteral("C_PU_PU"));
    // Only devices with `id_po > 0` are in this list. `beforePost` uses it as the set of accepted
    // numbers.
    auto panels = std::make_shared<LookupList>(QStringLiteral("select name, id_count from c_counts  where id_po>0\norder by name"),
                                               QStringLiteral("ID_COUNT"), QStringLiteral("NAME"));
    // `ID_COUNT` is bound to two columns: an integer for typing the number and a lookup for
    // picking by name. Both write the same field.
    model->setColumns({
        Column::integer("ID_COUNT", QStringLiteral("Уник. №")).setRequired().setNonNegative(),
        Column::lookupOf("ID_COUNT", QStringLiteral("Название ПУ"), panels).setRequired(),
        Column::text("NAME", QStringLiteral("Направление|название"), 80),
        Column::text("NDIRECT", QStringLiteral("Направление|значение"), 10),
    });
    // The number may also be typed: it must name a control panel.
    model->beforePost = [this, panels](int row) -> QString {
        // `indexOfKey` returning a negative value means the posted `ID_COUNT` is not among the
        // listed panels. The returned text is the refusal message, with the number put in `%1`.
        if (panels->indexOfKey(model->value(row, QStringLiteral("ID_COUNT"))) < 0)
            return QStringLiteral("Устройство %1 не является пультом управления (ID_PO > 0)")
                .arg(model->value(row, QStringLiteral("ID_COUNT")).toString());
        // An empty string lets the post go ahead.
        return {};
    };
    resize(640, 420);
    restoreBounds();
}
