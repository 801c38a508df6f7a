#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CGenDatabase;
class CProjectPaths;

/// One verb of the command line for scripts, run without a window:
///     plenvo --<verb> <subject> [--<option> [<value>]]... [<data file>]
/// The base reads the options the verb declares, opens the data file (by
/// default the one the program opens at its start; a file of an older
/// version is refused, never upgraded) and hands it to execute().
///
/// Exit codes: 0 done, 1 failure (a message on the standard error), 2
/// nothing to do or bad arguments (a one-line reason).
class CCommand
{
public:
    enum Exit { Done = 0, Failed = 1, NothingToDo = 2 };

    virtual ~CCommand();

    /// Runs the verb on the arguments that follow it; returns the exit code.
    int run(const QStringList &arguments, const QString &templatePath);

    /// "YYYY-MM-DD", "today" or "tomorrow" (of the program's clock).
    static std::optional<QDate> parseDate(const QString &text);
    /// "YYYY-MM-DD HH:MM" or "YYYY-MM-DDTHH:MM".
    static std::optional<QDateTime> parseDateTime(const QString &text);
    /// A whole number from lowest to highest.
    static std::optional<int> parseNumber(const QString &text, int lowest, int highest);

protected:
    /// An alarm "minutes before" lies at most four weeks before its item,
    /// as the event dialog offers.
    static constexpr int mostMinutesBefore = 4 * 7 * 24 * 60;

    struct Option {
        const char16_t *name; // without the leading "--"
        bool takesValue;
    };

    /// verb as typed ("--list"), what the first argument is called in
    /// messages ("a list", "the task's text") and the options taken.
    CCommand(const char16_t *verb, const char16_t *subjectName, QList<Option> options);

    /// The data file the verb works on for the one given (empty: none given);
    /// empty when there is none (see commandDataFile).
    virtual QString dataFilePath(const QString &given) const;
    /// Checks the subject and the option values before the file is opened:
    /// the reason why they are wrong, empty when they are right.
    virtual QString checkArguments() = 0;
    /// The work on the opened data file; returns the exit code.
    virtual int execute(CGenDatabase &db, const QString &dataFile) = 0;
    /// Whether the verb only reads its data file: it opens the file for
    /// reading only, and works on a file the user may not write.
    virtual bool onlyReads() const { return false; }
    /// Whether text is itself a subject of the verb (the name of a list, say):
    /// a second one among the arguments is then named as such.
    virtual bool isSubject(const QString &text) const
    {
        Q_UNUSED(text);
        return false;
    }

    /// For a verb that takes count arguments before the data file (none, or
    /// the subject and more) and is known by its usage line alone: wrong
    /// arguments print usage, nothing else.
    void takeArguments(int count, const QString &usage);

    QString subject() const { return m_subject; }
    /// Argument n before the data file, the subject being argument 0.
    QString argument(int n) const { return m_arguments.value(n); }
    bool has(const char16_t *option) const;
    QString value(const char16_t *option) const;

    /// The nickname of the user a new item is given: --user when given,
    /// otherwise the default user (the first one). Empty, with the reason
    /// printed, when the file has no such user.
    QString chosenUser(CGenDatabase &db, const QString &dataFile) const;
    /// The project at path: 0, with the reason printed, when no project or
    /// several have that path.
    static int findProject(const CProjectPaths &paths, const QString &path, const QString &dataFile);
    /// The priority of --priority (1 high, 2 normal, 3 low), 2 without it;
    /// none for a bad value.
    std::optional<int> chosenPriority() const;

    /// Prints text on the standard error and returns Failed.
    static int fail(const QString &text);
    /// Prints text on the standard error and returns NothingToDo.
    static int nothingToDo(const QString &text);

private:
    /// Sorts the arguments into subject, options and data file; the reason
    /// why they cannot be, empty when they can.
    QString parse(const QStringList &arguments);
    const Option *findOption(const QString &name) const;

    QString m_verb;
    QString m_subjectName;
    QList<Option> m_options;
    int m_argumentCount = 1;
    QString m_usage;
    QString m_subject;
    QStringList m_arguments;
    QString m_dataFile;
    QHash<QString, QString> m_values;
};
