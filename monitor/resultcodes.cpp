/*
 * Turns numeric result and state codes into Ukrainian or Russian messages, icons and display
 * texts. resultEntry looks a code up in a static table of texts for codes 0 to 27. isResultCode
 * decides whether a code goes to that table or is treated as a state. liveStatusText also handles
 * the negative queue states, and liveStatusIcon and liveStatusWaiting sort codes into icon and
 * wait categories.
 */
#include "monitor/resultcodes.h"

#include <iterator>

namespace monitor {

namespace {

struct ResultText {
    int code;
    QString ukrainian;
    QString russian;
};

// The lookup scans the table in order and returns a pointer to the static entry, which stays valid
// for the whole program. A code without an entry gives nullptr, which both text functions turn
// into an empty string.
const ResultText *resultEntry(qint64 code)
{
    static const ResultText table[] = {
    {0, QStringLiteral("Успішно."), QStringLiteral("Успешно.")},
    {1, QStringLiteral("Прийнятий код функції не оброблюється."), QStringLiteral("Прийнятый код функции не обрабатывается.")},
    {2, QStringLiteral("Адреса даних в запиті не доступна."), QStringLiteral("Адрес данных в запросе не доступен.")},
    {3, QStringLiteral("В полі даних запиту неприпустима величина."), QStringLiteral("В данных запроса недопустимая величина.")},
    {4, QStringLiteral("Пристрій не відповідає."), QStringLiteral("Устройство не отвечает.")},
    {5, QStringLiteral("Довжина прийнятих даних < мінімуму."), QStringLiteral("Длина принятых данных < минимума.")},
    {6, QStringLiteral("Не співпали № пристрою або код функції."), QStringLiteral("Не совпали № устройства или код функции.")},
    {7, QStringLiteral("Не співпала довжина прийнятих даних."), QStringLiteral("Не совпала длина принятих данных.")},
    {8, QStringLiteral("Не співпала контрольна сума."), QStringLiteral("Не совпала контрольная сумма.")},
    {9, QStringLiteral("Помилка при зчитуванні архіву (тайм-аут)."), QStringLiteral("Ошибка при считувании архива (тайм-аут).")},
    {10, QStringLiteral("Команда-завдання неправильна."), QStringLiteral("Команда-задание неверная.")},
    {11, QStringLiteral("Відсутня формула обробки завдання."), QStringLiteral("Отсутствует формула обработки задания.")},
    {12, QStringLiteral("Помилка при записі на сервер БД."), QStringLiteral("Ошибка записи на сервер БД.")},
    {13, QStringLiteral("Відсутній зв^зок з сервером БД."), QStringLiteral("Отсутствует связь с сервером БД.")},
    {14, QStringLiteral("Не відкривається порт обміну з пристроями."), QStringLiteral("Не открывается порт обмена с устройствами.")},
    {15, QStringLiteral("Не можу записати в порт."), QStringLiteral("Не могу записать в порт.")},
    {16, QStringLiteral("Відсутній символ початку або кінця даних."), QStringLiteral("Отсутствует символ начало или конец даних.")},
    {17, QStringLiteral("SL700 P/F = 0 в FC. ~ Жду підтвердження=0."), QStringLiteral("SL700 P/F = 0 в FC. ~ Жду подтверждения=0.")},
    {18, QStringLiteral("Невідома структура отриманих даних."), QStringLiteral("Неизвестная структура данных.")},
    {19, QStringLiteral("Програма не працює з даним типом команд."), QStringLiteral("Неверный тип команды.")},
    {20, QStringLiteral("Не встановлений зв^язок з пристроєм."), QStringLiteral("Не установлена связь с устройством.")},
    {21, QStringLiteral("Переповнення вихідного буферу IEC-104."), QStringLiteral("Переполнение выходного буфера IEC-104.")},
    {22, QStringLiteral("Перевищення тайм-ауту t0(30 cек) IEC 104."), QStringLiteral("Превышение тайм-ауту t0(30 cек) IEC-104.")},
    {23, QStringLiteral("Перевищення тайм-ауту t1(15 cек) IEC 104."), QStringLiteral("Превышение тайм-ауту t1(15 cек) IEC-104.")},
    {24, QStringLiteral("Перевищення тайм-ауту t2(10 cек) IEC 104."), QStringLiteral("Превышение тайм-ауту t2(10 cек) IEC-104.")},
    {25, QStringLiteral("Перевищення тайм-ауту t3(20 cек) IEC 104."), QStringLiteral("Превышение тайм-ауту t3(20 cек) IEC-104.")},
    {26, QStringLiteral("Помилка ретрансляції даних (IEC 101-104)."), QStringLiteral("Ошибка ретрансляции даных (IEC 101-104).")},
    {27, QStringLiteral("Невідомий код помилки."), QStringLiteral("Неизвестный код ошибки.")},
    };
    for (const ResultText &e : table)
        if (e.code == code)
            return &e;
    return nullptr;
}

struct StateText {
    int code;
    QString text;
};

} // namespace

bool isResultCode(qint64 code)
{
    return code >= FirstResultCode && code <= LastResultCode;
}

QString resultTextUkrainian(qint64 code)
{
    const ResultText *e = resultEntry(code);
    return e ? e->ukrainian : QString();
}

QString resultTextRussian(qint64 code)
{
    const ResultText *e = resultEntry(code);
    return e ? e->russian : QString();
}

QString stateQualityText(qint64 code)
{
    // A code outside the result range is shown as its plain number. For example, -3 gives "-3".
    if (!isResultCode(code))
        return QString::number(code);
    // The text is padded with blanks to 42 characters, and a longer text is kept whole. A code
    // inside the range but without a table entry gives 42 blanks.
    return resultTextUkrainian(code).leftJustified(42, QLatin1Char(' '));
}

QString liveStatusText(qint64 code)
{
    static const StateText states[] = {
    {-1, QStringLiteral("Поиск сервера обмена.")},
    {-2, QStringLiteral("Команда на обработке.")},
    {-3, QStringLiteral("Отказ (Переполнение очереди).")},
    {-4, QStringLiteral("Отсутствует процесс обработки задания.")},
    {-5, QStringLiteral("Превышен интервал ожидания в очереди.")},
    {-6, QStringLiteral("Прервано пользователем.")},
    };
    // Result codes are tested first, so a state code can only match when it lies outside the
    // result range.
    if (isResultCode(code))
        return resultTextRussian(code).trimmed();
    for (const StateText &s : states)
        if (s.code == code)
            return s.text;
    // Any code that is neither a result code nor one of the six states gets this fallback text.
    return QStringLiteral("Неможливий код помилка!");
}

bool liveStatusWaiting(qint64 code)
{
    return code == LiveStateWritten || code == LiveStateExecuting;
}

LiveIcon liveStatusIcon(qint64 code)
{
    // Zero is checked before the two live states, so it is always a success. Every other code,
    // result codes and unlisted states alike, ends as Failure.
    if (code == 0)
        return LiveIcon::Success;
    if (code == LiveStateWritten)
        return LiveIcon::Waiting;
    if (code == LiveStateExecuting)
        return LiveIcon::InProgress;
    return LiveIcon::Failure;
}

QString dateTimeText(const QDateTime &dt)
{
    // The hours use 24-hour form because of hh, and seconds are included, unlike shortTimeText.
    return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace monitor
