#pragma once

#include "rowstyle.h"

#include <QIcon>
#include <QList>
#include <QTreeView>

/// A list in report view whose rows each carry their own font weight, text
/// colour, background and strike-out, with images in cells and headers,
/// movable header sections and saved widths and order. Built for lists of
/// 100,000 rows: rows are held in a flat model of its own.
class CRowStyleListCtrl : public QTreeView
{
    Q_OBJECT

public:
    explicit CRowStyleListCtrl(QWidget *parent = nullptr);
    ~CRowStyleListCtrl() override;

    /// The images that cells and headers refer to by index.
    void setImages(const QList<QIcon> &images);

    int insertColumn(int column, const QString &title, int width, Qt::Alignment alignment = Qt::AlignLeft);
    void setHeaderImage(int column, int image);
    bool deleteAllColumns();
    int columnCount() const;
    /// Left-to-right order of the columns, as column indexes.
    QList<int> columnOrder() const;
    void setColumnOrder(const QList<int> &order);
    void setHeaderClickable(bool clickable);
    void setColumnsMovable(bool movable);
    void setGridLines(bool on);

    /// Inserts a row at row with the text and image of column 0; returns its index.
    int insertRow(int row, const QString &text, int image = -1);
    void setCellText(int row, int column, const QString &text);
    void setCellImage(int row, int column, int image);
    QString cellText(int row, int column) const;
    int cellImage(int row, int column) const;
    bool deleteAllRows();
    int rowCount() const;

    int selectedRow() const;
    void selectRow(int row);

    /// Grows the style array as needed; rows in between get the default style.
    void setRowStyle(int row, const RowStyle &style);
    RowStyle rowStyle(int row) const;
    void clearRowStyles();
    /// Number of rows that have a style entry.
    int rowStyleCount() const;

signals:
    void cellClicked(int row, int column);
    /// row is -1 when the double click hit no row.
    void cellDoubleClicked(int row, int column);
    void rowSelected(int row);
    void headerClicked(int column);
};
