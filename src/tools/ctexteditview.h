#pragma once

#include "lists/cdataclient.h"

#include <QPlainTextEdit>

/// The description pane below the list: the long description of the item
/// selected in the current list. Its data client is told the selected
/// item's query; what the user types is stored into that item, cut to
/// descriptionLength characters, when the pane loses the keyboard focus.
class CTextEditView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int descriptionLength = 250;

    explicit CTextEditView(QWidget *parent = nullptr);
    ~CTextEditView() override;

    /// The client the list modes notify with the selected item's ID; its
    /// query format names the table of the list shown.
    CDataClient &client() { return m_client; }

    /// The query of the item shown, empty when no item is shown.
    QString shownQuery() const { return m_query; }

    /// Whether the list shown lets its descriptions be edited (the log does
    /// not). The pane takes typing only while it also shows an item.
    void setEditable(bool editable);

    /// Stores the text into the item shown when it was changed there since
    /// it was shown; false when nothing was stored.
    bool storeDescription();

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class Client : public CDataClient
    {
    public:
        explicit Client(CTextEditView &view)
            : m_view(view)
        {
        }
        bool LoadWithFilter(const QString &query) override;
        void setDatabase(CGenDatabase *db) override;
        std::unique_ptr<CGenRecordSet> &recordset() { return m_rs; }

    private:
        CTextEditView &m_view;
    };
    friend class Client;

    bool load(const QString &query);
    void showItem(const QString &query, const QString &text);
    void updateReadOnly();

    Client m_client{*this};
    QString m_query;
    bool m_editable = true;
};
