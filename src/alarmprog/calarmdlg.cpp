/*
 * Shows one alarm in a window of its own: initialize() opens the data file, and loadAlarm() fills
 * the controls from the task or event that links to the alarm and then sets that link to 0. The
 * user's answer either deletes the alarm row or moves it to a new moment and restores the link.
 * These changes go through write(), which runs their steps in one transaction and reports a
 * failure, leaving the window open. The kind, the identifiers and the stored time text set on
 * loading are what the later actions work from, so initialize() has to succeed first.
 */
#include "calarmdlg.h"

#include "alarmwidgets.h"
#include "bellicon.h"
#include "calarmcommandline.h"
#include "core/cclock.h"
#include "store/alarmlistmarker.h"
#include "store/calarmack.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/ctransaction.h"
#include "core/strftime.h"
#include "core/userguide.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Messages are cut to this many characters.
constexpr int longestMessage = 1999;

// Step codes of the failures reported by the dialog.
enum Step {
    // No code is 0, because a step function returns 0 for success. The number reaches the user
    // only when the database error object holds no code of its own.
    UnlinkOpen = 3,
    UnlinkUpdate = 4,
    LaterEdit = 5,
    LaterUpdate = 6,
    RelinkOpen = 7,
    RelinkUpdate = 8,
    DeleteAlarm = 9,
    TodoEdit = 10,
    TodoUpdate = 11,
    UnreadableTime = 12,
};

// How the window shows a moment, as the main program's clock does.
const QString momentFormat = u"%a, %d.%b.%Y  %H:%M"_s;
const QString dayFormat = u"%a, %d.%b.%Y"_s;
// The later moment offered first lies this far after now.
constexpr int laterMinutes = 10;

/// When an event is: its day and, unless it lasts all day, its time. The
/// stored texts as they are when they cannot be read.
/// The event's day and time, and its end when it has one: "Thu, 02.May.2024
/// 08:15–09:45", an end on a later day with that day.
QString eventMomentText(const QString &quand, const QString &temps, const QString &endDay, const QString &endTime)
{
    // Only the first ten characters count, so a day stored as "2024-05-02 00:00:00" still reads as
    // 2 May 2024.
    const QDate day = QDate::fromString(quand.left(10), u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return QString(quand + u' ' + temps).trimmed();
    const QString dayText = strftimeText(dayFormat, QDateTime(day, QTime(0, 0)));
    const QTime time = QTime::fromString(temps, u"HH:mm"_s);
    // An empty or unreadable time makes the event one that lasts all day, and the start is then
    // the day alone.
    const QString start = time.isValid() ? dayText + u"  "_s + time.toString(u"HH:mm"_s) : dayText;
    const QDate lastDay = QDate::fromString(endDay, u"yyyy-MM-dd"_s);
    const QTime end = QTime::fromString(endTime, u"HH:mm"_s);
    // The end is left out when its day is missing, unreadable or before the start, and when an
    // event with a start time has no readable end time.
    if (!lastDay.isValid() || lastDay < day || (time.isValid() && !end.isValid()))
        return start;
    const QString lastDayText = strftimeText(dayFormat, QDateTime(lastDay, QTime(0, 0)));
    // An event without a time names its last day only when that is a later one: 2 to 4 May gives
    // "Thu, 02.May.2024 – Sat, 04.May.2024", 2 to 2 May just the first day.
    if (!time.isValid())
        return lastDay > day ? dayText + u" \u2013 "_s + lastDayText : start;
    return start + u'\u2013' + (lastDay > day ? lastDayText + u"  "_s : QString()) + end.toString(u"HH:mm"_s);
}

} // namespace

// Builds the window without touching any data: until initialize() runs, m_db is null and m_alarmId
// is -1, which reject() relies on to close without a write.
CAlarmDlg::CAlarmDlg(CPrompt *prompt, QWidget *parent)
    : QDialog(parent)
    , m_prompt(prompt)
{
    // A top-level window rather than a dialog: it has its own taskbar entry,
    // and the position the main program asks for applies to it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(u"Alarm"_s);
    setWindowIcon(bellIcon());
    buildControls();
}

// Defined here and not in the header because the unique_ptr members need the complete CGenDatabase
// and CGenRecordSet, which the header only declares.
CAlarmDlg::~CAlarmDlg() = default;

// Creates the controls without the alarm's data, which loadAlarm() fills in later. The controls
// that other methods need are kept in members; the others are locals that live on as children of
// the window.
void CAlarmDlg::buildControls()
{
    QLabel *icon = bellLabel(this);

    // The title bar may cut a long title short; the window repeats it.
    m_title = headingLabel(u"itemTitle"_s, this);
    m_title->setWordWrap(true);
    // The title is the user's own text. Without the plain format QLabel would guess, and could
    // take a title with angle brackets for markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_alarmTime = new QLineEdit(this);
    m_alarmTime->setObjectName(u"alarmTime"_s);
    m_alarmTime->setReadOnly(true);
    m_eventTime = new QLineEdit(this);
    m_eventTime->setObjectName(u"eventTime"_s);
    m_eventTime->setReadOnly(true);
    // The caption is a member because loadAlarm() hides it together with its field when the alarm
    // belongs to a task.
    m_eventCaption = new QLabel(u"Event:"_s, this);
    m_eventCaption->setBuddy(m_eventTime);
    auto *alarmCaption = new QLabel(u"Alarm:"_s, this);
    alarmCaption->setBuddy(m_alarmTime);
    auto *moments = new QGridLayout;
    moments->addWidget(alarmCaption, 0, 0);
    moments->addWidget(m_alarmTime, 0, 1);
    moments->addWidget(m_eventCaption, 1, 0);
    moments->addWidget(m_eventTime, 1, 1);
    m_missed = new QLabel(u"Missed while the computer was asleep or off."_s, this);
    m_missed->setObjectName(u"missed"_s);
    m_missed->setWordWrap(true);
    // Hidden until loadAlarm() has compared the alarm's moment with the clock.
    m_missed->hide();
    moments->addWidget(m_missed, 2, 0, 1, 2);

    m_description = descriptionView(this);

    m_alarmOk = makeButton(u"&Alarm Ok"_s, u"alarmOk"_s, this);
    m_alarmOk->setDefault(true);
    m_todoOk = makeButton(u"&Todo Ok"_s, u"todoOk"_s, this);
    auto *help = makeButton(u"&Help"_s, u"help"_s, this);
    // No window manager here lets a program add to its window menu, so the
    // About box has a button of its own.
    auto *about = makeButton(u"A&bout Bellwick..."_s, u"about"_s, this);

    m_laterDate = laterDateEdit(this);
    m_laterTime = laterTimeEdit(this);
    auto *setLater = makeButton(u"&Set later"_s, u"setLater"_s, this);
    QList<QPushButton *> quickButtons;
    for (const QuickLater &choice : quickLaterChoices()) {
        QPushButton *button = makeButton(QString::fromUtf16(choice.text), QString::fromUtf16(choice.objectName), this);
        button->setToolTip(u"Ring again then"_s);
        // The moment is worked out at the click, not here: a window left open for an hour still
        // puts the alarm off from the time of the answer. The choice is captured by copy, since
        // the loop variable is gone by then.
        connect(button, &QPushButton::clicked, this,
                [this, choice] { setLaterAt(quickLaterMoment(choice, CClock::now())); });
        quickButtons.append(button);
    }
    auto *newMoment = new QLabel(u"New date/time"_s, this);
    newMoment->setBuddy(m_laterDate);

    auto *later = new QGroupBox(u"Later ..."_s, this);
    later->setObjectName(u"later"_s);
    auto *laterRow = new QHBoxLayout;
    laterRow->addWidget(newMoment);
    laterRow->addWidget(m_laterDate);
    laterRow->addWidget(m_laterTime);
    laterRow->addStretch();
    laterRow->addWidget(setLater);
    auto *quickRow = new QHBoxLayout;
    for (QPushButton *button : std::as_const(quickButtons))
        quickRow->addWidget(button);
    quickRow->addStretch();
    auto *laterRows = new QVBoxLayout(later);
    laterRows->addLayout(laterRow);
    laterRows->addLayout(quickRow);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_alarmOk);
    buttons->addWidget(m_todoOk);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(about);

    auto *grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 3, 1);
    grid->addWidget(m_title, 0, 1);
    grid->addLayout(moments, 1, 1);
    grid->addWidget(m_description, 2, 1);
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->addWidget(later, 3, 0, 1, 3);
    // Spare width goes to the middle column and spare height to the description's row, so a larger
    // window gives more room to the text and not to the buttons.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    // The Tab key follows this list, not the order of creation. With the four quick choices it
    // holds 8 + 4 + 2 = 14 widgets, which the loop below chains in 13 pairs; a new control has to
    // be entered here to get its place.
    QList<QWidget *> order = {m_alarmOk,     m_todoOk,    m_alarmTime, m_eventTime,
                              m_description, m_laterDate, m_laterTime, setLater};
    for (QPushButton *button : std::as_const(quickButtons))
        order.append(button);
    order << help << about;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_alarmOk->setFocus();
    // At least what the layout asks for, with a large font too: nothing is cut.
    resize(QSize(540, 330).expandedTo(sizeHint()));

    connect(m_alarmOk, &QPushButton::clicked, this, &CAlarmDlg::reject);
    connect(m_todoOk, &QPushButton::clicked, this, &CAlarmDlg::markTaskDone);
    connect(setLater, &QPushButton::clicked, this, &CAlarmDlg::setLater);
    connect(help, &QPushButton::clicked, this, &CAlarmDlg::showHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &CAlarmDlg::showHelp);
    connect(about, &QPushButton::clicked, this, &CAlarmDlg::showAbout);
}

// Checks the command line before it opens anything, then opens the file, then loads the alarm, and
// stops at the first step that fails. The alarm's link is changed only in the last of these.
bool CAlarmDlg::initialize(const QStringList &arguments)
{
    const CAlarmCommandLine commandLine(arguments);
    if (!commandLine.hasIdentifier()) {
        m_prompt->showMessage(u"Only one parameter: "_s + commandLine.text());
        return false;
    }
    // id() gives 0 for text without leading digits, so this turns away "abc" as well as "0" and
    // negative numbers.
    if (commandLine.id() <= 0) {
        m_prompt->showMessage(u"Invalid alarm: "_s + commandLine.idText());
        return false;
    }
    // The database reports its failures into m_error, which reportError() reads. m_error is
    // declared before m_db and so is destroyed after it.
    m_db = std::make_unique<CGenDatabase>(&m_error);
    if (!m_db->OpenDatabase(commandLine.path())) {
        QString message;
        const int code = m_error.get(&message, longestMessage + 1);
        m_prompt->showMessage(u"Error %1: cannot open database %2 (%3)"_s.arg(code).arg(commandLine.path(), message));
        return false;
    }
    if (!loadAlarm(commandLine.id()))
        return false;
    // Done after loading, since loadAlarm() is what sets m_kind; an event cannot be marked done.
    m_todoOk->setVisible(m_kind == Task);
    return true;
}

// Looks for the item among the tasks first and among the events second, fills the window and then
// unlinks the alarm. The fields have to be read before that last step, because linkItem() opens
// its own record in the same m_rs. A failed unlinking makes the whole load fail.
bool CAlarmDlg::loadAlarm(int id)
{
    // The code is tested after the first query to tell "no such task" from "could not read", so
    // nothing may be left in it from before.
    m_error.clear();
    if (m_db->OpenFirst(m_rs,
                        u"SELECT tTache.ID, tTache.Tache, tTache.Description, tAlarme.DateAlarme, "
                        "tTache.Alarme, tTache.Status FROM tTache INNER JOIN tAlarme ON tTache.Alarme = "
                        "tAlarme.ID WHERE tAlarme.ID = ?"_s,
                        {id})) {
        m_kind = Task;
    } else if (m_error.code() == 0
               && m_db->OpenFirst(m_rs,
                                  u"SELECT tEvent.ID, tEvent.Event, tEvent.Description, "
                                  "tAlarme.DateAlarme, tEvent.Alarme, tEvent.Quand, tEvent.Temps, tEventEnd.Jour, "
                                  "tEventEnd.Temps FROM (tEvent INNER JOIN tAlarme ON tEvent.Alarme = tAlarme.ID) "
                                  "LEFT JOIN tEventEnd ON tEventEnd.Event = tEvent.ID WHERE tAlarme.ID = ?"_s,
                                  {id})) {
        m_kind = Event;
    } else {
        // An alarm that belongs to no item any more ends without a word; a
        // file that could not be read says why.
        if (m_error.code() != 0)
            reportError(0);
        return false;
    }
    // Both queries select the identifier, the text, the description and the alarm's time as their
    // first four columns, so the lines from here on serve tasks and events alike.
    m_itemId = m_rs->GetFieldInt(0);
    m_alarmId = id;
    setWindowTitle(u"Alarm: "_s + m_rs->GetField(1));
    m_title->setText(m_rs->GetField(1));
    const QString alarmTimeText = m_rs->GetField(3);
    // Kept exactly as stored, because the acknowledgement names the moment that rang, even after
    // setLater() has written a new one into the row.
    m_storedAlarmTime = alarmTimeText;
    m_description->setPlainText(m_rs->GetField(2));

    // The moments in the program's date format; a stored text that cannot be
    // read is shown as it is.
    QDateTime alarmTime;
    if (CDateCalc().ParseDateText(alarmTimeText, alarmTime)) {
        m_alarmTime->setText(strftimeText(momentFormat, alarmTime));
        m_missed->setVisible(alarmTime < CClock::now().addSecs(-missedAlarmSeconds));
        // The note takes room the window was not given for it.
        layout()->activate();
        // The size can only grow here: expandedTo() takes the larger of the present and the wanted
        // width and height.
        resize(size().expandedTo(sizeHint()));
    } else {
        m_alarmTime->setText(alarmTimeText);
        // Loading goes on after this message, so an alarm with an unreadable time can still be
        // answered.
        reportError(UnreadableTime);
    }
    const bool event = m_kind == Event;
    m_eventTime->setVisible(event);
    m_eventCaption->setVisible(event);
    // Fields 5 to 8 exist in the event query alone; the task query ends at field 5 with another
    // meaning.
    if (event)
        m_eventTime->setText(
            eventMomentText(m_rs->GetField(5), m_rs->GetField(6), m_rs->GetField(7), m_rs->GetField(8)));

    // "Later" starts a little after now: now itself would ring again at once.
    const QDateTime later = CClock::now().addSecs(laterMinutes * 60);
    // Day and time come from the same moment, so an offer made at 23:55 reads 00:05 on the next
    // day.
    m_laterDate->setDate(later.date());
    // The seconds are dropped: at 09:57:40 the field offers 10:07.
    m_laterTime->setTime(QTime(later.time().hour(), later.time().minute()));

    // Taken off its item at once, so that the main program does not start it again.
    return write(UnlinkOpen, [this] { return linkItem(0, UnlinkOpen, UnlinkUpdate); });
}

// Closes only once the alarm is deleted, so a failed write leaves the window up for another try.
// markTaskDone() and setLater() end with accept(), which does not pass through here and so does
// not delete the alarm a second time.
void CAlarmDlg::reject()
{
    if (m_alarmId > 0 && !write(DeleteAlarm, [this] { return deleteAlarm(); }))
        return;
    QDialog::reject();
}

// The task's new status and the deletion of its alarm succeed or fail together. The step codes are
// cast to int because the returns of a lambda must agree in type, and deleteAlarm() returns int.
void CAlarmDlg::markTaskDone()
{
    const bool done = write(TodoEdit, [this] {
        if (!m_db->EditWhere(m_rs, u"tTache"_s, u"ID"_s, m_itemId))
            return int(TodoEdit);
        // The field is addressed by position, so this line depends on the order of the columns in
        // the opened row. The value 2 is also what the list window writes into Status.
        m_rs->SetField(9, u"2"_s);
        if (!m_db->Update(m_rs.get()))
            return int(TodoUpdate);
        return deleteAlarm();
    });
    if (done)
        accept();
}

QString CAlarmDlg::dataFilePath() const
{
    return m_db ? m_db->path() : QString();
}

// The list window builds its quick buttons from this same list, so a change here shows in both
// windows.
const QList<CAlarmDlg::QuickLater> &CAlarmDlg::quickLaterChoices()
{
    // Their access keys differ from every other key of the window.
    static const QList<QuickLater> choices = {
        {u"&5 min", u"later5", 5},
        {u"15 m&in", u"later15", 15},
        {u"1 h&our", u"later60", 60},
        {u"Tomo&rrow 08:00", u"laterTomorrow", 0},
    };
    return choices;
}

// The moment depends on the two arguments alone, so the list window and its notification can use
// it without an alarm window.
QDateTime CAlarmDlg::quickLaterMoment(const QuickLater &choice, const QDateTime &now)
{
    // Tomorrow is meant by the calendar: at 00:30 on 2 May the result is 08:00 on 3 May, not the
    // 08:00 still to come that day.
    if (choice.minutes == 0)
        return QDateTime(now.date().addDays(1), QTime(8, 0));
    // Alarms fall on the minute.
    const QDateTime moment = now.addSecs(60 * qint64(choice.minutes));
    // Cutting the seconds makes the wait up to a minute shorter: 15 minutes from 10:20:45 is
    // 10:35:45 and becomes 10:35.
    return QDateTime(moment.date(), QTime(moment.time().hour(), moment.time().minute()));
}

// The moment goes through the two fields because setLater() reads it from there.
void CAlarmDlg::setLaterAt(const QDateTime &moment)
{
    m_laterDate->setDate(moment.date());
    m_laterTime->setTime(moment.time());
    setLater();
}

QString CAlarmDlg::itemText() const
{
    return m_title->text();
}

QString CAlarmDlg::alarmTimeText() const
{
    return m_storedAlarmTime;
}

QString CAlarmDlg::descriptionText() const
{
    return m_description->toPlainText();
}

// Writes the new moment into the alarm's row, records the acknowledgement and links the item to
// the alarm again, in one transaction. After a failure the window stays open with the chosen
// moment in its fields.
void CAlarmDlg::setLater()
{
    const QDateTime moment(m_laterDate->date(), m_laterTime->time());
    const bool moved = write(LaterEdit, [&] {
        if (!m_db->EditWhere(m_rs, u"tAlarme"_s, u"ID"_s, m_alarmId))
            return int(LaterEdit);
        // The format sets the seconds to 00, so half past eight on 2 May 2024 is stored as
        // "2024-05-02 08:30:00".
        m_rs->SetField(1, strftimeText(u"%Y-%m-%d %H:%M:00"_s, moment));
        if (!m_db->Update(m_rs.get()))
            return int(LaterUpdate);
        // The moment as the row holds it, on the minute.
        const QDateTime putOffTo(moment.date(), QTime(moment.time().hour(), moment.time().minute()));
        if (!CAlarmAck::record(*m_db, m_kind, m_itemId, m_storedAlarmTime, CClock::now(), putOffTo))
            return int(LaterUpdate);
        // loadAlarm() had set the link to 0. Without this step the row would hold a new moment,
        // but no item would point to it and the alarm could not be found through its item.
        return linkItem(m_alarmId, RelinkOpen, RelinkUpdate);
    });
    if (moved)
        accept();
}

void CAlarmDlg::showHelp()
{
    const QString page = userGuidePage(u"alarms.html"_s);
    if (page.isEmpty()) {
        m_prompt->showMessage(u"The user guide is not installed."_s);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        m_prompt->showMessage(u"The user guide could not be opened: "_s + page);
}

void CAlarmDlg::showAbout()
{
    QMessageBox box(QMessageBox::NoIcon, u"About Bellwick"_s, u"Plenvo alarm Version 1.3.0"_s, QMessageBox::Ok, this);
    box.setObjectName(u"aboutBox"_s);
    box.setIconPixmap(bellPixmap(48));
    box.exec();
}

// The transaction only learns whether the steps succeeded, so the code of the failed one is
// carried out in failedStep. If linkItem() returns 4, then 4 is reported; if the steps returned 0
// but the transaction still failed, firstStep stands in.
bool CAlarmDlg::write(int firstStep, const std::function<int()> &steps)
{
    int failedStep = 0;
    if (runInTransaction(*m_db, [&] {
            failedStep = steps();
            return failedStep == 0;
        }))
        return true;
    reportError(failedStep != 0 ? failedStep : firstStep);
    return false;
}

// An alarm of 0 takes the alarm off the item, any other value links it. The callers pass their own
// step codes, so a message tells unlinking on load (3, 4) from linking again in setLater() (7, 8).
// It is meant to run inside write().
int CAlarmDlg::linkItem(int alarm, int openStep, int updateStep)
{
    const QString sql = m_kind == Task ? u"SELECT tTache.ID, tTache.Alarme FROM tTache WHERE tTache.ID = %1"_s
                                       : u"SELECT tEvent.ID, tEvent.Alarme FROM tEvent WHERE tEvent.ID = %1"_s;
    // Both statements select the identifier and the link in this order, so field 1 is the link for
    // either kind of item.
    if (!m_db->OpenFirst(m_rs, sql.arg(m_itemId)) || !m_db->Edit(m_rs.get()))
        return openStep;
    m_rs->SetFieldInt(1, alarm);
    if (!m_db->Update(m_rs.get()))
        return updateStep;
    return 0;
}

// Has to run inside write(): the acknowledgement and the deletion are two changes, and only the
// caller's transaction keeps one from staying without the other. The empty moment passed to the
// record means that the alarm was not put off.
int CAlarmDlg::deleteAlarm()
{
    // The acknowledgement is kept for the calendar programs of other devices.
    if (!CAlarmAck::record(*m_db, m_kind, m_itemId, m_storedAlarmTime, CClock::now(), QDateTime()))
        return DeleteAlarm;
    return m_db->DeleteWhere(u"tAlarme"_s, u"ID"_s, m_alarmId) ? 0 : int(DeleteAlarm);
}

// A database error takes precedence over the step code, which is shown only when the error object
// holds none.
void CAlarmDlg::reportError(int step)
{
    QString message;
    const int code = m_error.get(&message, longestMessage + 1);
    // Cleared after reading, so that a later failure without a code of its own does not show this
    // message again.
    m_error.clear();
    if (code >= 1)
        m_prompt->showMessage(u"Error %1: %2"_s.arg(code).arg(message));
    else
        m_prompt->showMessage(u"Unknown error at %1"_s.arg(step));
}
