#pragma once

#include "rowstyle.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPalette>

#include <functional>
#include <vector>

/// The flat table behind CRowStyleListCtrl: cell texts and images, column
/// titles with their header images, and one RowStyle per row that decides
/// the row's font, text colour and background.
class CRowStyleListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CRowStyleListModel(QObject *parent = nullptr);
    ~CRowStyleListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setImages(const QList<QIcon> &images);
    QIcon image(int index) const;
    /// The list's own font, from which the fonts of bold and struck-out rows are made.
    void setBaseFont(const QFont &font);
    /// The list's palette, which the rows' colours are made to read on.
    void setPalette(const QPalette &palette);
    /// The font of a row drawn with style; the list's own font for {400, not struck}.
    QFont fontFor(const RowStyle &style) const;

    int insertColumn(int column, const QString &title, Qt::Alignment alignment);
    void setHeaderImage(int column, int image);
    QString headerText(int column) const;
    /// Shows title in the header of column, with toolTip as its tooltip
    /// (the title when empty).
    void setHeaderText(int column, const QString &title, const QString &toolTip);
    void clearColumns();

    int insertRow(int row, const QString &text, int image);
    /// Removes row with its style; the rows below move up one.
    void removeRow(int row);
    void setCellText(int row, int column, const QString &text);
    void setCellImage(int row, int column, int image);
    QString cellText(int row, int column) const;
    int cellImage(int row, int column) const;
    void clearRows();

    /// Between beginFill and endFill rows are added and written without a
    /// notification each: the views hear of the whole table once, at the end.
    void beginFill();
    void endFill();

    /// Writes the cells and the style of one row, through setCellText,
    /// setCellImage and setRowStyle, when the row is first asked for.
    using RowDrawer = std::function<void(int row)>;
    /// Appends count rows that drawer writes only when they are first read
    /// (shown, styled or asked for their texts): a long list costs its rows
    /// on screen, not all of them. The drawer, which draws every undrawn row
    /// from then on, stays until the rows are cleared.
    void appendUndrawnRows(int count, RowDrawer drawer);
    /// Whether row has been written, by hand or by the drawer.
    bool isRowDrawn(int row) const;

    void setRowStyle(int row, const RowStyle &style);
    RowStyle rowStyle(int row) const;
    void clearRowStyles();
    int rowStyleCount() const { return int(m_styles.size()); }

private:
    struct Cell {
        QString text;
        int image = -1;
    };
    struct Column {
        QString title;
        int image = -1;
        Qt::Alignment alignment;
        QString toolTip;
    };

    const Cell *cellAt(int row, int column) const;
    Cell *editableCell(int row, int column);
    /// Has the drawer write row when it has not been written yet.
    void ensureDrawn(int row) const;

    std::vector<Column> m_columns;
    // An undrawn row has no cells yet; a drawn one has at least one.
    mutable std::vector<std::vector<Cell>> m_rows;
    std::vector<RowStyle> m_styles;
    QList<QIcon> m_images;
    QFont m_baseFont;
    QPalette m_palette;
    mutable QHash<int, QFont> m_styleFonts; // by weight and strike flag
    int m_filling = 0;
    RowDrawer m_drawer;
    // Set while the drawer writes a row: it is being read, nothing to announce.
    mutable bool m_drawing = false;
};
