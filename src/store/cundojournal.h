#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CGenDatabase;
struct sqlite3;
struct sqlite3_session;

/// The undo and redo lists of the commands run on one connection. A command
/// records its writes as one step (see CRecordedChange): the step keeps the
/// changeset of SQLite's session extension. Undo applies the inverse of the
/// latest step in one transaction, redo the step itself again.
///
/// A step is refused, and nothing of it applied, when a row it would change
/// no longer looks as the step left it: another program, or writes that no
/// step recorded, changed it since. The refused step is taken off its list.
///
/// Writes of programs and connections without a journal are never recorded.
/// The work tables of the reports are not recorded either.
class CUndoJournal
{
public:
    /// Attaches itself to db, whose recorded changes it keeps.
    explicit CUndoJournal(CGenDatabase &db);
    ~CUndoJournal();

    CUndoJournal(const CUndoJournal &) = delete;
    CUndoJournal &operator=(const CUndoJournal &) = delete;

    /// Whether the SQLite library has the session extension; when not,
    /// nothing is recorded and unsupportedReason() says why.
    static bool isSupported();
    static QString unsupportedReason();

    bool canUndo() const;
    bool canRedo() const;
    /// The name of the step that Undo or Redo would apply, empty for none.
    QString undoName() const;
    QString redoName() const;
    int undoCount() const { return static_cast<int>(m_undo.size()); }
    /// The tables whose rows the step recorded, undone or redone last changed.
    QStringList changedTables() const { return m_changedTables; }
    int redoCount() const { return static_cast<int>(m_redo.size()); }

    /// Undoes the latest step. false when there is none or it was refused;
    /// *message then says why (a refused step names the item).
    bool undo(QString *message = nullptr);
    bool redo(QString *message = nullptr);

    /// Forgets every step, as for another data file.
    void clear();

    /// Called whenever the lists of steps change.
    void setChangeListener(std::function<void()> listener);

    /// Most steps kept; older ones are forgotten.
    static constexpr int maxSteps = 100;

    /// Starts recording a step called name. A step started while one is
    /// being recorded belongs to the outer one. A step with a mergeKey is
    /// joined to the latest step when that has the same key.
    void beginStep(const QString &name, const QString &mergeKey = QString());
    /// Ends the step begun last; the outermost keeps what it recorded.
    void endStep();
    bool isRecording() const { return m_depth > 0; }

private:
    struct RowImage {
        QString table;
        qint64 rowId = 0;
        QByteArray values;
    };
    struct Step {
        QString name;
        QString mergeKey;
        QByteArray changeset;
        /// The whole rows that the step's updates leave, as they must be
        /// found before the step is applied again in either direction.
        std::vector<RowImage> images;
    };

    bool apply(Step &step, bool inverse, QString *message);
    /// Puts the sentence for a step the file could not take into the database's error.
    void setFailure(const Step &step, bool inverse, int code, const QString &why);
    QString refusal(const Step &step, bool inverse, const QString &why) const;
    QString itemText(const QString &table, qint64 rowId, const QString &knownName) const;
    QString alarmOwner(qint64 alarmId) const;
    void takeImages(Step &step);
    QByteArray rowValues(const QString &table, qint64 rowId) const;
    /// Forgets the steps when the connection is no longer the one they were recorded on.
    void checkConnection();
    void changed();

    CGenDatabase &m_db;
    sqlite3 *m_handle = nullptr;
    QString m_path;
    sqlite3_session *m_session = nullptr;
    int m_depth = 0;
    QString m_name;
    QString m_mergeKey;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    std::function<void()> m_listener;
    QStringList m_changedTables;
};
