/*
 * Runs a command line verb from its raw arguments to an exit code. run() sorts the arguments, lets
 * the verb check them, settles the data file, opens it and calls execute(), stopping at the first
 * step that fails. Argument errors are thus reported before any file is touched. The parsed values
 * stay in the object, where the verbs read them through subject(), has() and value(). They are not
 * cleared, so one object serves one run.
 */
#include "ccommand.h"

#include "cerrorstreamprompt.h"

#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprojectpaths.h"
#include "store/rowsaving.h"
#include "store/headlessopen.h"

#include <algorithm>

using namespace Qt::StringLiterals;

CCommand::CCommand(const char16_t *verb, const char16_t *subjectName, QList<Option> options)
    : m_verb(QString::fromUtf16(verb))
    , m_subjectName(QString::fromUtf16(subjectName))
    , m_options(std::move(options))
{
}

CCommand::~CCommand() = default;

int CCommand::run(const QStringList &arguments, const QString &templatePath)
{
    QString problem = parse(arguments);
    // A verb with a usage line shows it in place of what parse() found wrong; a reason from
    // checkArguments() is still printed as such.
    if (!problem.isEmpty() && !m_usage.isEmpty())
        return nothingToDo(m_usage);
    if (problem.isEmpty())
        problem = checkArguments();
    if (!problem.isEmpty())
        return nothingToDo(u"%1: %2 (plenvo --help lists the options)"_s.arg(m_verb, problem));

    const QString path = dataFilePath(m_dataFile);
    if (path.isEmpty())
        return fail(u"No data file was given, and Plenvo has none to open at its start."_s);
    // Declared before the database, which holds its address, so that it is destroyed after it.
    CDbError error;
    CGenDatabase db(&error);
    CErrorStreamPrompt prompt;
    // onlyReads() is asked after parsing because its answer may depend on an option, as with
    // --dry-run.
    if (const QString refused =
            openForCommand(db, prompt, templatePath, path, onlyReads() ? CommandAccess::Reads : CommandAccess::Writes);
        !refused.isEmpty())
        return fail(refused);
    return execute(db, path);
}

QString CCommand::dataFilePath(const QString &given) const
{
    return commandDataFile(given);
}

// Has to be called before run(), since parse() uses the count to tell the verb's arguments from
// the data file.
void CCommand::takeArguments(int count, const QString &usage)
{
    m_argumentCount = count;
    m_usage = usage;
}

const CCommand::Option *CCommand::findOption(const QString &name) const
{
    for (const Option &option : m_options) {
        if (name == QString::fromUtf16(option.name))
            return &option;
    }
    return nullptr;
}

// Stops at the first problem, possibly with some options already stored; the caller must then not
// go on to use the values.
QString CCommand::parse(const QStringList &arguments)
{
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A bare "--" ends the options, and what follows is positional even if it starts with two
        // dashes, so a task text can be "--x". A second "--" is an ordinary argument. Words with a
        // single dash are positional anywhere.
        if (optionsEnded || !argument.startsWith(u"--"_s) || argument == u"--"_s) {
            if (!optionsEnded && argument == u"--"_s)
                optionsEnded = true;
            else
                positional.append(argument);
            continue;
        }
        QString name = argument.mid(2);
        std::optional<QString> inlineValue;
        // Splits at the first equals sign only: "--description=a=b" gives the value "a=b".
        // "--user=" counts as given, with an empty value.
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            inlineValue = name.mid(equals + 1);
            name.truncate(equals);
        }
        const Option *option = findOption(name);
        if (!option)
            return u"unknown option --%1"_s.arg(cutForMessage(name));
        if (m_values.contains(name))
            return u"--%1 is given twice"_s.arg(cutForMessage(name));
        if (!option->takesValue) {
            if (inlineValue)
                return u"--%1 takes no value"_s.arg(cutForMessage(name));
            m_values.insert(name, QString());
        } else if (inlineValue) {
            m_values.insert(name, *inlineValue);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument as it is, even one that begins with dashes, and moves the
            // index past it so that it is not read again as an option or subject.
            m_values.insert(name, arguments.at(++i));
        } else {
            return u"--%1 needs a value"_s.arg(name);
        }
    }
    if (positional.size() < m_argumentCount)
        return u"%1 is missing"_s.arg(m_subjectName);
    // One argument beyond the verb's own is allowed: the data file.
    if (positional.size() > m_argumentCount + 1) {
        if (m_argumentCount != 1)
            return u"too many arguments"_s;
        // Say which argument is one too many, rather than take the second for the data file.
        const auto second = std::find_if(positional.begin() + 1, positional.end(),
                                         [this](const QString &argument) { return isSubject(argument); });
        if (second != positional.end()) {
            return u"%1 and %2 are both given as %3: give one, then the data file"_s
                .arg(quotedForMessage(positional.at(0)), quotedForMessage(*second), m_subjectName);
        }
        // The first two arguments are named in the message by their roles, so the leftovers start
        // at index 2.
        QStringList extra;
        for (const QString &argument : positional.mid(2))
            extra.append(quotedForMessage(argument));
        return u"too many arguments: %1 is %2 and %3 the data file; %4 is left over"_s
            .arg(quotedForMessage(positional.at(0)), m_subjectName, quotedForMessage(positional.at(1)),
                 extra.join(u", "_s));
    }
    // The size check above guarantees that this many exist. A verb with a count of 0 gets an empty
    // subject, and its first positional argument is the data file.
    m_arguments = positional.first(m_argumentCount);
    m_subject = m_arguments.value(0);
    m_dataFile = positional.value(m_argumentCount);
    return QString();
}

bool CCommand::has(const char16_t *option) const
{
    return m_values.contains(QString::fromUtf16(option));
}

QString CCommand::value(const char16_t *option) const
{
    return m_values.value(QString::fromUtf16(option));
}

QString CCommand::chosenUser(CGenDatabase &db, const QString &dataFile) const
{
    if (has(u"user")) {
        QString userId;
        // Only the existence of the user matters here: the id is dropped and the nickname is
        // returned as typed.
        if (findUserId(db, value(u"user"), userId))
            return value(u"user");
        CErrorStreamPrompt::printError(
            u"No user of %1 has the nickname %2."_s.arg(dataFile, quotedForMessage(value(u"user"))));
        return QString();
    }
    // The default user is the one with the lowest ID.
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenFirst(rs, u"SELECT tCollaborateur.[Initiales] FROM tCollaborateur ORDER BY tCollaborateur.[ID]"_s)) {
        CErrorStreamPrompt::printError(u"%1 has no user: add one in Plenvo first."_s.arg(dataFile));
        return QString();
    }
    return rs->GetField(0);
}

int CCommand::findProject(const CProjectPaths &paths, const QString &path, const QString &dataFile)
{
    const int project = paths.find(path);
    if (project < 0)
        CErrorStreamPrompt::printError(
            u"Several projects of %1 are called %2."_s.arg(dataFile, quotedForMessage(path)));
    else if (project == 0)
        CErrorStreamPrompt::printError(u"%1 has no project %2."_s.arg(dataFile, quotedForMessage(path)));
    // A negative result means an ambiguous path and 0 an unknown one. Both become 0, so callers
    // have a single value to test.
    return std::max(project, 0);
}

std::optional<int> CCommand::chosenPriority() const
{
    // A missing option gives 2, while a bad one gives no value, which lets the caller refuse it
    // instead of falling back to normal.
    return has(u"priority") ? parseNumber(value(u"priority"), 1, 3) : std::optional<int>(2);
}

int CCommand::fail(const QString &text)
{
    CErrorStreamPrompt::printError(text);
    return Failed;
}

int CCommand::nothingToDo(const QString &text)
{
    CErrorStreamPrompt::printError(text);
    return NothingToDo;
}

std::optional<QDate> CCommand::parseDate(const QString &text)
{
    if (text == u"today"_s)
        return CClock::today();
    if (text == u"tomorrow"_s)
        return CClock::today().addDays(1);
    // Days that do not exist, such as 30 February, come out invalid and are refused too.
    const QDate day = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

std::optional<QDateTime> CCommand::parseDateTime(const QString &text)
{
    QString normal = text;
    // Index 10 is the place right after the ten characters of the day. Turning a T there into a
    // space lets one format read both spellings.
    if (normal.size() > 10 && normal.at(10) == u'T')
        normal[10] = u' ';
    const QDateTime moment = QDateTime::fromString(normal, u"yyyy-MM-dd HH:mm"_s);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

std::optional<int> CCommand::parseNumber(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    // Text that is no number and numbers too large for an int both clear ok, so they are refused
    // like values out of range. Both bounds are themselves allowed.
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
}
