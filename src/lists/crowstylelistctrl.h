#pragma once

#include "rowstyle.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QTreeView>

#include <functional>

class CRowStyleListModel;
class QStyledItemDelegate;

/// A list in report view whose rows each carry their own font weight, text
/// colour, background and strike-out, with images in cells and headers,
/// movable header sections and saved widths and order. Built for lists of
/// 100,000 rows: rows are held in a flat model of its own.
class CRowStyleListCtrl : public QTreeView
{
    Q_OBJECT

public:
    /// Styles of the list that the modes switch on and off as a set.
    enum ListStyle {
        GridLines = 0x1,      // lines between rows and columns
        HeaderDragDrop = 0x2, // columns can be reordered by dragging their headers
    };
    Q_DECLARE_FLAGS(ListStyles, ListStyle)

    explicit CRowStyleListCtrl(QWidget *parent = nullptr);
    ~CRowStyleListCtrl() override;

    /// The images that cells and headers refer to by index.
    void setImages(const QList<QIcon> &images);
    QIcon image(int index) const;

    int insertColumn(int column, const QString &title, int width, Qt::Alignment alignment = Qt::AlignLeft);
    /// A header with an image shows only the image; its title is the tooltip.
    void setHeaderImage(int column, int image);
    QString headerText(int column) const;
    bool deleteAllColumns();
    int columnCount() const;
    /// Left-to-right order of the columns, as column indexes.
    QList<int> columnOrder() const;
    /// Applies a left-to-right order; anything but an arrangement of every
    /// column index is ignored.
    void setColumnOrder(const QList<int> &order);
    void setHeaderClickable(bool clickable);
    void setColumnsMovable(bool movable);
    void setGridLines(bool on);
    bool gridLines() const { return m_gridLines; }
    ListStyles listStyles() const;
    void setListStyles(ListStyles styles);

    /// Inserts a row at row with the text and image of column 0; returns its index.
    int insertRow(int row, const QString &text, int image = -1);
    /// Removes row with its style; the rows below move up one.
    void removeRow(int row);
    void setCellText(int row, int column, const QString &text);
    void setCellImage(int row, int column, int image);
    QString cellText(int row, int column) const;
    int cellImage(int row, int column) const;
    bool deleteAllRows();
    int rowCount() const;
    /// Appends count rows that drawer writes (by the row's index, through
    /// setCellText, setCellImage and setRowStyle) only once they are read:
    /// shown, styled or asked for a cell. Dropped with the rows.
    void appendUndrawnRows(int count, std::function<void(int row)> drawer);
    bool isRowDrawn(int row) const;
    /// Rows inserted and written between beginFill and endFill reach the
    /// view at once, at endFill: the way to fill a long list. Calls nest.
    void beginFill();
    void endFill();

    int selectedRow() const;
    void selectRow(int row);

    /// Grows the style array as needed; rows in between get the default style.
    void setRowStyle(int row, const RowStyle &style);
    RowStyle rowStyle(int row) const;
    void clearRowStyles();
    /// Number of rows that have a style entry.
    int rowStyleCount() const;
    /// The font a row is drawn in.
    QFont rowFont(int row) const;

    /// Titles for the header of column, longest first: the header shows the
    /// first that fits the column's width (the last when none does), and
    /// the first as its tooltip. Dropped with the columns.
    void setHeaderTitles(int column, const QStringList &titles);
    /// With 2 or more, a cell whose text is wider than its column wraps and
    /// makes its row up to that many lines tall; 1 keeps every row one line.
    void setWrappedLines(int lines);
    int wrappedLines() const { return m_wrappedLines; }

    /// The text shown in the middle of the list while it has no rows; none
    /// when empty.
    QString emptyText() const { return m_emptyText; }
    void setEmptyText(const QString &text);

signals:
    void cellClicked(int row, int column);
    /// row is -1 when the double click hit no row.
    void cellDoubleClicked(int row, int column);
    void rowSelected(int row);
    void headerClicked(int column);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onSelectionChanged();
    void updateRowHeight();
    void onSectionResized();
    void fitHeaderTitles();

    CRowStyleListModel *m_model;
    QStyledItemDelegate *m_delegate;
    bool m_gridLines = false;
    QPersistentModelIndex m_pressed;
    bool m_doubleClicked = false;
    QString m_emptyText;
    QHash<int, QStringList> m_headerTitles;
    int m_wrappedLines = 1;
    bool m_fitPending = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CRowStyleListCtrl::ListStyles)
