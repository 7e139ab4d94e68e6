// Catalogue rows of a new database, in Oracle form: one INSERT per row,
// ending with ";" at the end of a line; lines starting with "--" are
// comments.

#include "schema/sqltext.h"

namespace schema::detail {

// Holds the catalogue rows a new database needs as one raw string. splitScript cuts it into
// statements, and createSchema runs them after the table statements, in the order written. A
// statement ends only on a line whose last character is ';'. The report templates therefore stay
// single statements: their JSON lines end in commas or braces, and only the closing "}');" line
// ends the INSERT. Comment lines are dropped wherever they stand. createSchema skips the DUAL
// insert unless the backend is sqlite, so the insert must keep its exact "INSERT INTO DUAL "
// start.
const char *const kCatalogueSql = R"SQL(
-- Oracle's one-row table (embedded database only).
INSERT INTO DUAL (DUMMY) VALUES ('X');
-- One server working as main with full access; its partner, if any, in reserve.
INSERT INTO SRV (MAIN, SECOND, RO) VALUES (0, 1, 0);
-- The gate row of the polling server; commands are appended to RETURN_.
INSERT INTO ON_LINE (GATE_ID, RETURN_) VALUES ('1', '');
-- Kinds of factors of a point-device link.
INSERT INTO C_KIND_FACTORS (ID_FACTOR, NAME) VALUES (0, 'Коффициент отсутствует');
INSERT INTO C_KIND_FACTORS (ID_FACTOR, NAME) VALUES (1, 'Коэффициент энергии');
INSERT INTO C_KIND_FACTORS (ID_FACTOR, NAME) VALUES (2, 'Коэффициент мощности');
INSERT INTO C_KIND_FACTORS (ID_FACTOR, NAME) VALUES (3, 'Коэффициент тока');
INSERT INTO C_KIND_FACTORS (ID_FACTOR, NAME) VALUES (4, 'Коэффициент напряжения');
-- Roles of a device (C_COUNTS.LOG_TYPE).
INSERT INTO C_STATE_COUNT (LOG_TYPE, NAME) VALUES (0, '<Неопределен>');
INSERT INTO C_STATE_COUNT (LOG_TYPE, NAME) VALUES (1, 'Счетчик - основной');
INSERT INTO C_STATE_COUNT (LOG_TYPE, NAME) VALUES (2, 'УТМ - основной');
INSERT INTO C_STATE_COUNT (LOG_TYPE, NAME) VALUES (3, 'Счетчик - резервный');
INSERT INTO C_STATE_COUNT (LOG_TYPE, NAME) VALUES (4, 'УТМ - резервный');
INSERT INTO C_STATE_COUNT (LOG_TYPE, NAME) VALUES (5, 'Счетчик - подчиненный');
INSERT INTO C_STATE_COUNT (LOG_TYPE, NAME) VALUES (6, 'УТМ - подчиненный');
-- Event reactions; codes above 2 carry a sound, none is stored yet.
INSERT INTO ALARM (CODE_, NAME_) VALUES (0, 'Игнорировать Данное Событие');
INSERT INTO ALARM (CODE_, NAME_) VALUES (1, 'Записать в Журнал Событий');
INSERT INTO ALARM (CODE_, NAME_) VALUES (2, 'Записать в Журнал и вывести на Экран');
INSERT INTO ALARM (CODE_, NAME_) VALUES (3, 'Записать в Журнал, вывести на Экран и Звук1');
INSERT INTO ALARM (CODE_, NAME_) VALUES (4, 'Записать в Журнал, вывести на Экран и Звук2');
INSERT INTO ALARM (CODE_, NAME_) VALUES (5, 'Записать в Журнал, вывести на Экран и Звук3');
-- Kinds of access of ports (names ours: the client tells kinds 1 and 2
-- (serial, modem) and 4, 6, 7 (TCP/IP) apart by their numbers only).
INSERT INTO C_PORT_TYPE (ID_PORT_TYPE, NAME) VALUES (1, 'RS-232');
INSERT INTO C_PORT_TYPE (ID_PORT_TYPE, NAME) VALUES (2, 'Модем (по дозвону)');
INSERT INTO C_PORT_TYPE (ID_PORT_TYPE, NAME) VALUES (4, 'TCP/IP');
INSERT INTO C_PORT_TYPE (ID_PORT_TYPE, NAME) VALUES (6, 'TCP/IP (сервер)');
INSERT INTO C_PORT_TYPE (ID_PORT_TYPE, NAME) VALUES (7, 'TCP/IP (сервер, вид 7)');
-- Device types whose numbers the client acts on: 300 is the impulse
-- device; the others choose the protocol of the physical address editor.
-- Names ours.
INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (2, 'MODBUS');
INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (3, 'MODBUS (вид 3)');
INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (7, 'ТАРВЕЛ ТМ 1.1');
INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (101, 'IEC 60870-5-101');
INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (104, 'IEC 60870-5-104');
INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (300, 'Импульсный');
INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (1011, 'IEC 60870-5-101 (вид 1011)');
INSERT INTO C_COUNT_REAL_TYPE (ID_COUNT_REAL_TYPE, NAME) VALUES (1041, 'IEC 60870-5-104 (ретрансляция)');
-- Signal kinds the client acts on: 195 energy (hourly values of points),
-- 500 power transformer, 905/906/910 link states (class 9). ID_TYPE gives
-- the class digit of generated addresses. Names ours.
INSERT INTO NAME_KND (KIND, NAME, ID_TYPE) VALUES (195, 'Энергия', 2);
INSERT INTO NAME_KND (KIND, NAME, ID_TYPE) VALUES (500, 'Силовой трансформатор', 1);
INSERT INTO NAME_KND (KIND, NAME, ID_TYPE) VALUES (905, 'Связь с устройством', 9);
INSERT INTO NAME_KND (KIND, NAME, ID_TYPE) VALUES (906, 'Связь с точкой опроса', 9);
INSERT INTO NAME_KND (KIND, NAME, ID_TYPE) VALUES (910, 'Связь с КП', 9);
-- Address processing 0, which a signal without an address row has.
INSERT INTO FORMULATMA (ID, CMNT) VALUES (0, 'Без обработки');
-- Report templates: kind 1 a table (list or grid), kind 3 a graph.
INSERT INTO REPORT_PRINT (DOCN, DOCUM) VALUES (1, '{
  "format": "zolv-report", "version": 1, "name": "Таблица",
  "page": {"size": "A4", "orientation": "portrait",
           "margins": {"left": 15, "top": 10, "right": 10, "bottom": 10}},
  "bands": [
    {"band": "reportTitle", "spaceAfter": 4,
     "objects": [{"type": "text", "text": "[STRTITLE]", "role": "title",
                  "font": {"family": "Arial", "size": 12, "bold": true}, "align": "center"}]},
    {"band": "masterData", "headerRows": 1, "repeatHeader": true, "spaceAfter": 4,
     "objects": [{"type": "field", "field": "ICONTMA", "hideEmpty": true, "frame": true,
                  "role": "tableText", "headerRole": "tableHeader"},
                 {"type": "cells", "field": "CELLS", "frame": true,
                  "role": "tableText", "headerRole": "tableHeader"}]},
    {"band": "reportSummary",
     "objects": [{"type": "text", "text": "[STRBOTTOM]", "role": "footer"}]},
    {"band": "pageFooter",
     "objects": [{"type": "text", "text": "Лист [PAGE] из [PAGES]", "align": "right",
                  "font": {"family": "Arial", "size": 8}}]}
  ]
}');
INSERT INTO REPORT_PRINT (DOCN, DOCUM) VALUES (3, '{
  "format": "zolv-report", "version": 1, "name": "График",
  "page": {"size": "A4", "orientation": "landscape",
           "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "bands": [
    {"band": "reportTitle", "spaceAfter": 3,
     "objects": [{"type": "text", "text": "[STRTITLE]", "role": "title",
                  "font": {"family": "Arial", "size": 12, "bold": true}, "align": "center"}]},
    {"band": "reportSummary",
     "objects": [{"type": "picture", "field": "GRAPH", "align": "center"},
                 {"type": "text", "text": "[STRBOTTOM]", "role": "footer"}]},
    {"band": "pageFooter",
     "objects": [{"type": "text", "text": "Лист [PAGE] из [PAGES]", "align": "right",
                  "font": {"family": "Arial", "size": 8}}]}
  ]
}');
)SQL";

} // namespace schema::detail
