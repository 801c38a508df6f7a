#pragma once

#include "cicalcomponent.h"
#include "cicalmapping.h"
#include "cicalparsedcalendar.h"
#include "cicalprepared.h"
#include "cicalpreparer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class CGenDatabase;

/// Reads an iCalendar file into a data file: first load() checks the whole
/// file, names the line of the first fault and counts what it holds, which
/// summary() tells, then run() imports it in one transaction (all of it or
/// nothing). libical reads the components a batch at a time, in load() and
/// again in run(): what is kept between them is the text and where each
/// component stands in it.
class CIcalImport
{
public:
    /// What a file holds, against the data file it goes to.
    struct Summary {
        int tasks = 0;
        int events = 0;
        int periodicTodos = 0;
        int periodicEvents = 0;
        int logTasks = 0;
        int projects = 0;
        int recurring = 0; // recurring items imported as their occurrences
        int present = 0;   // items already in the data file by UID
        int skipped = 0;   // components that do not map

        int items() const { return tasks + events + periodicTodos + periodicEvents + logTasks + projects + recurring; }
        /// "12 events, 30 tasks, 2 periodic events; 3 already present".
        QString text() const;
    };

    enum class Result { Imported, NothingToImport, Cancelled, Failed };

    /// The largest file read (its lines are counted in an int), and the
    /// longest line (unfolded) in it.
    static constexpr qint64 largestFile = qint64(2047) << 20;
    static constexpr qint64 longestLine = qint64(16) << 20;
    /// Components nest deeper than this only in damaged or crafted files.
    static constexpr int deepestNesting = 8;
    /// An import of this many components or more, into tables holding fewer
    /// rows, makes the tables' secondary indexes again at its end instead of
    /// adding to them row by row.
    static constexpr int largeImport = 10000;

    /// db is not owned and must stay open while the import is used.
    explicit CIcalImport(CGenDatabase &db);
    ~CIcalImport();

    /// Reads and checks the file; false with errorText() ("line 12: ...").
    bool load(const QString &path);
    bool loadText(const QByteArray &text);

    /// What the loaded file holds, counted by load().
    Summary summary() const { return m_summary; }

    /// Called now and then with the components done and in all; returning
    /// false cancels the import, which then writes nothing.
    void setProgress(std::function<bool(int done, int total)> progress) { m_progress = std::move(progress); }
    /// Imports the loaded file in one transaction; report says what it did.
    Result run(CIcalApplyReport &report);

    /// The mapping used, to set its window, default project or user before
    /// load().
    CIcalMapping &mapping() { return m_mapping; }
    QString errorText() const { return m_errorText; }

private:
    /// Where a component of the text begins: for the line numbers of the
    /// messages about what libical found in it.
    struct Block {
        int line = 0;         // the BEGIN line
        qsizetype offset = 0; // where that line starts
    };

    bool check(const QByteArray &text);
    bool checkValue(QByteArrayView name, QByteArrayView parameters, QByteArrayView value, int line);
    /// Reads text with libical: its faults, what each component is, and
    /// the order to import them in.
    bool parse(const QByteArray &text);
    /// The first fault libical found among the properties directly in
    /// component, the block-th of text, that stops the import.
    std::optional<CIcalFault> faultOf(const QByteArray &text, icalcomponent *component, size_t block) const;
    /// The line of the first property directly in block that message names
    /// (the block's own line when none does); *stops is cleared when that
    /// property is one the mapping does not read.
    int lineOfProperty(const QByteArray &text, const Block &block, const QString &message, bool *stops) const;
    /// Counts what preview says into summary.
    static void count(const CIcalPreview &preview, Summary &summary);
    /// Writes the items of the loaded file (run() in its transaction);
    /// false on a failure, or with *cancelled set when the progress
    /// callback cancelled.
    bool write(CIcalApplyReport &report, bool *cancelled);
    bool fail(int line, const QString &message);
    /// What libical does not read as it stands in prepared's source text:
    /// the spaces around SUMMARY and UID; for an item without a UID, one
    /// made of its content (contents counts the items of each content).
    static void readFromText(CIcalPrepared &prepared, QHash<QString, int> &contents);

    CGenDatabase &m_db;
    CIcalMapping m_mapping;
    QByteArray m_text;                            // the text loaded: each item keeps its part of it
    std::vector<CIcalParsedCalendar> m_calendars; // their own properties and time zones
    /// The VTODO and VEVENT components in import order: the ones without a
    /// RECURRENCE-ID first, so that a changed occurrence finds its series,
    /// and among those the todos that are projects first, each after the
    /// project it lies in.
    CIcalPreparer::Items m_items;
    QSet<QString> m_parentUids; // see CIcalMapping::setParentUids
    Summary m_summary;
    std::vector<Block> m_blocks;
    std::vector<CIcalCalendarSpan> m_calendarSpans;
    std::function<bool(int, int)> m_progress;
    QString m_errorText;
};
