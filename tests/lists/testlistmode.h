#pragma once

#include "lists/clisthost.h"
#include "lists/clistmode.h"
#include "store/clistrow.h"

#include <QList>
#include <QString>
#include <QStringList>

/// A task of tTache as the test list shows it.
class TestTaskRow : public CListRow
{
public:
    bool Equals(const CListRow &other) const override;
    void CopyFrom(const CListRow &other) override;
    bool LoadRow(const CGenRecordSet &rs) override;
    bool SaveRow(CGenDatabase &db, bool &changed, bool isNew) override;

    int id = 0;
    QString text;
    QString description;
    int status = 1;
};

/// A list mode over tTache that records what the framework and the pane
/// ask of it.
class TestTaskMode : public CListMode
{
public:
    explicit TestTaskMode(const QString &name = QStringLiteral("TEST"));

    void OnCellClick(ListHit &hit) override;
    void OnRowSelected(ListHit &hit) override;
    void OnHeaderClick(int column) override;
    void OnRowDoubleClick(ListHit &hit) override;
    void OnEmptyDoubleClick(ListHit *hit) override;
    QString Name() const override { return m_name; }
    bool SetUpColumns() override;
    bool Fill(const QString &filter, RowList &rows, bool show) override;
    void DrawRow(int index, CListRow *row, bool insert) override;
    QString BuildQuery(const QString &filter, int variant) override;
    QString DescriptionText(const ListHit &hit) override;
    bool setModeIndex(int index) override;
    bool RunCommand(ListCommand command) override;
    bool Reset() override;

    /// Every operation called, in order, as "name(arguments)".
    QStringList calls;
    int fills = 0;
    int columnSetUps = 0;
    int resets = 0;
    /// Rows redrawn in place (DrawRow without insert).
    QList<int> redrawn;
    int columns = 7;
    /// The application's timerWork flag when Reset or RunCommand last ran.
    bool timerWorkSeen = true;

private:
    QString m_name;
};

/// A list host around a list control that counts how often it was asked
/// to refresh.
class CountingHost : public CListHost
{
public:
    explicit CountingHost(CRowStyleListCtrl *list = nullptr)
        : m_list(list)
    {
    }
    void RefreshCurrent() override { ++refreshes; }
    CRowStyleListCtrl *listControl() const override { return m_list; }

    int refreshes = 0;

private:
    CRowStyleListCtrl *m_list;
};

/// A data client that records the filters it is loaded with.
class RecordingClient : public CDataClient
{
public:
    bool LoadWithFilter(const QString &filter) override
    {
        loads.append(filter);
        return true;
    }

    QStringList loads;
};
