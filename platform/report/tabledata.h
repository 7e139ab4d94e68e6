#pragma once
// A ready-made report data source: texts by field name, one table whose
// header rows come first, per-row texts of field objects, pictures drawn by
// callbacks and style overrides by role.

#include "platform/report/reportengine.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>

namespace report {

struct Picture {
    QSizeF sizeMm;
    std::function<void(QPainter &, const QRectF &)> paint;
};

class TableData : public ReportData {
public:
    QHash<QString, QString> texts;        // [FIELD] values
    QHash<QString, TextStyle> styles;     // role -> style
    QString cellsField = QStringLiteral("CELLS");
    QList<QStringList> rows;              // header rows first; short rows read as empty cells
    int columns = 0;                      // columns of the cells field
    QHash<QString, QStringList> rowTexts; // field object -> text per row
    QHash<QString, Picture> pictures;

    std::optional<QString> text(const QString &field) const override;
    std::optional<TextStyle> style(const QString &role) const override;
    int rowCount() const override;
    int columnCount(const QString &field) const override;
    QString cell(const QString &field, int row, int column) const override;
    QString rowText(const QString &field, int row) const override;
    QSizeF pictureSizeMm(const QString &field) const override;
    void paintPicture(const QString &field, QPainter &painter, const QRectF &target) const override;
};

} // namespace report
