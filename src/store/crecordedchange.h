#pragma once

#include <QString>

class CGenDatabase;
class CUndoJournal;

/// The writes made on a connection while this lives form one step of the
/// connection's undo journal, called name ("Delete event"). Does nothing on a
/// connection without a journal, so that the same code serves the command
/// line and the alarm program unrecorded.
class CRecordedChange
{
public:
    CRecordedChange(CGenDatabase &db, const QString &name, const QString &mergeKey = QString());
    ~CRecordedChange();

    CRecordedChange(const CRecordedChange &) = delete;
    CRecordedChange &operator=(const CRecordedChange &) = delete;

private:
    CUndoJournal *m_journal;
};
