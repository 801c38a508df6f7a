/*
 * Lists the due alarms of a data file in one window and answers them singly or together.
 * takeDueAlarms() reads them, sets the links of their items to 0 and adds them to m_alarms, from
 * which showList() rebuilds the table. The buttons lead to run(), which applies runOne() to the
 * chosen alarms in one transaction, drops them from m_alarms and closes the window when none is
 * left. Table rows and m_alarms share their order, so the list is redrawn after each change to it.
 */
#include "calarmlistdlg.h"

#include "calarmdlg.h"

#include "alarmwidgets.h"
#include "bellicon.h"
#include "core/cclock.h"
#include "store/alarmlistmarker.h"
#include "store/calarmack.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/ctransaction.h"
#include "core/strftime.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int longestMessage = 1999;

// The columns of the list.
enum Column { TimeColumn, KindColumn, TitleColumn, ActionColumn, ColumnCount };

// The alarms of open tasks and of events, through the indexes on their
// alarm columns; which of them are due is decided on the parsed moment.
const QString taskAlarms = u"SELECT tAlarme.ID, tAlarme.DateAlarme, tTache.ID, tTache.Tache, tTache.Description "
                           "FROM tTache INNER JOIN tAlarme ON tAlarme.ID = tTache.Alarme "
                           "WHERE tTache.Status = 1 AND tTache.Alarme > 0"_s;
// The five columns stand in the same order as in the task query, because readDue() reads both by
// position.
const QString eventAlarms = u"SELECT tAlarme.ID, tAlarme.DateAlarme, tEvent.ID, tEvent.Event, tEvent.Description "
                            "FROM tEvent INNER JOIN tAlarme ON tAlarme.ID = tEvent.Alarme WHERE tEvent.Alarme > 0"_s;

// A table's name cannot be bound to a placeholder, so it is put into the statement's text; it is
// one of these two constants, never input.
QString itemTable(bool task)
{
    return task ? u"tTache"_s : u"tEvent"_s;
}

} // namespace

CAlarmListDlg::CAlarmListDlg(CPrompt *prompt, QWidget *parent)
    : QDialog(parent)
    , m_prompt(prompt)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(u"Alarms"_s);
    setWindowIcon(bellIcon());
    buildControls();
}

// Defined where CGenDatabase is complete, as the destructor of a smart pointer to it requires.
CAlarmListDlg::~CAlarmListDlg() = default;

void CAlarmListDlg::buildControls()
{
    QLabel *icon = bellLabel(this);

    m_count = headingLabel(u"alarmCount"_s, this);

    // The table starts without rows; showList() creates them together with their buttons.
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(u"alarms"_s);
    m_table->setHorizontalHeaderLabels({u"Alarm"_s, u"Kind"_s, u"Task or event"_s, QString()});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // Every row holds a line of buttons.
    m_table->verticalHeader()->setDefaultSectionSize(QPushButton(u"Alarm Ok"_s).sizeHint().height() + 4);
    m_table->horizontalHeader()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(ActionColumn, QHeaderView::ResizeToContents);
    m_table->setColumnWidth(TimeColumn, 140);
    m_table->setColumnWidth(KindColumn, 60);

    m_description = descriptionView(this);
    m_description->setMaximumHeight(80);

    m_laterDate = laterDateEdit(this);
    m_laterTime = laterTimeEdit(this);
    auto *newMoment = new QLabel(u"New date/time"_s, this);
    newMoment->setBuddy(m_laterDate);
    const QDateTime now = CClock::now();
    m_laterDate->setDate(now.date());
    m_laterTime->setTime(now.time());

    auto *allAlarmOk = makeButton(u"All &alarms Ok"_s, u"allAlarmOk"_s, this);
    allAlarmOk->setDefault(true);
    // A member, unlike the two buttons beside it, because showList() hides it while no task is
    // listed.
    m_allTodoOk = makeButton(u"All &todos Ok"_s, u"allTodoOk"_s, this);
    auto *allLater = makeButton(u"&Set all later"_s, u"allLater"_s, this);

    auto *later = new QGroupBox(u"Later ..."_s, this);
    later->setObjectName(u"later"_s);
    auto *laterRow = new QHBoxLayout(later);
    laterRow->addWidget(newMoment);
    laterRow->addWidget(m_laterDate);
    laterRow->addWidget(m_laterTime);
    // The quick choices fill the fields that the Set later buttons read.
    for (const CAlarmDlg::QuickLater &choice : CAlarmDlg::quickLaterChoices()) {
        QPushButton *button = makeButton(QString::fromUtf16(choice.text), QString::fromUtf16(choice.objectName), this);
        button->setToolTip(u"Choose this moment for Set later"_s);
        connect(button, &QPushButton::clicked, this, [this, choice] {
            const QDateTime moment = CAlarmDlg::quickLaterMoment(choice, CClock::now());
            m_laterDate->setDate(moment.date());
            m_laterTime->setTime(moment.time());
        });
        laterRow->addWidget(button);
    }
    laterRow->addStretch();

    auto *allRow = new QHBoxLayout;
    allRow->addStretch();
    allRow->addWidget(allAlarmOk);
    allRow->addWidget(m_allTodoOk);
    allRow->addWidget(allLater);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(m_count, 1);

    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(m_table, 1);
    column->addWidget(m_description);
    column->addWidget(later);
    column->addLayout(allRow);
    resize(720, 480);

    connect(allAlarmOk, &QPushButton::clicked, this, [this] { runForAll(Action::AlarmOk); });
    connect(m_allTodoOk, &QPushButton::clicked, this, [this] { runForAll(Action::TodoOk); });
    connect(allLater, &QPushButton::clicked, this, [this] { runForAll(Action::Later); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CAlarmListDlg::showDescription);
    allAlarmOk->setFocus();
}

// False covers two cases: a failure, which has been shown, and an empty list, which ends without a
// word. Once it returns true, the listed alarms are off their items and this window has to answer
// them.
bool CAlarmListDlg::initialize(const QString &path)
{
    m_db = std::make_unique<CGenDatabase>(&m_error);
    if (!m_db->OpenDatabase(path)) {
        QString message;
        const int code = m_error.get(&message, longestMessage + 1);
        m_prompt->showMessage(u"Error %1: cannot open database %2 (%3)"_s.arg(code).arg(path, message));
        return false;
    }
    // Nothing due: the alarms were taken by other windows meanwhile.
    return takeDueAlarms() && !m_alarms.isEmpty();
}

// Appends the due alarms that sql finds to found, leaving what is already there, so that tasks and
// events can be collected in one list. Finding none is a success; false means that the query could
// not be opened.
bool CAlarmListDlg::readDue(const QString &sql, bool task, const QDateTime &now, QList<Alarm> &found)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!m_db->OpenRecordset(rs, sql))
        return false;
    const CDateCalc dates;
    while (m_db->Next(rs.get())) {
        Alarm alarm;
        alarm.alarmId = rs->GetFieldInt(0);
        alarm.alarmTime = rs->GetField(1);
        // The order of the tests matters: ParseDateText() fills the moment that the last test
        // compares. An alarm set for exactly now counts as due. A row passed over here is not
        // taken, so it keeps its link and can be found again later.
        if (alarm.alarmTime.size() < 8 || !dates.ParseDateText(alarm.alarmTime, alarm.moment) || alarm.moment > now)
            continue;
        // Decided once, when the alarm is taken: an alarm that was on time does not turn into a
        // missed one while the window stays open.
        alarm.missed = alarm.moment < now.addSecs(-missedAlarmSeconds);
        alarm.task = task;
        alarm.itemId = rs->GetFieldInt(2);
        alarm.title = rs->GetField(3);
        alarm.description = rs->GetField(4);
        found.append(alarm);
    }
    return true;
}

// Adds to the alarms already listed and does not replace them, so it can run again while the
// window is open. A taken alarm has no link any more, and the queries ask for a link above 0, so a
// second run does not list it twice.
bool CAlarmListDlg::takeDueAlarms()
{
    // One reading of the clock serves both queries, so tasks and events are measured against the
    // same moment.
    const QDateTime now = CClock::now();
    QList<Alarm> taken;
    // Read and taken off their items in one transaction, so that no other
    // window takes one of them meanwhile.
    const bool done = runInTransaction(*m_db, [&] {
        // The steps begin with an empty list, so what they collect belongs to this run alone.
        taken.clear();
        if (!readDue(taskAlarms, true, now, taken) || !readDue(eventAlarms, false, now, taken))
            return false;
        for (const Alarm &alarm : taken) {
            // The second condition leaves an item alone whose link no longer names this alarm.
            if (!m_db->Execute(u"UPDATE "_s + itemTable(alarm.task) + u" SET Alarme = 0 WHERE ID = ? AND Alarme = ?"_s,
                               {alarm.itemId, alarm.alarmId}))
                return false;
        }
        return true;
    });
    if (!done) {
        reportError();
        return false;
    }
    // The window's list changes only after the transaction has succeeded; after a failure it still
    // shows what it held before.
    m_alarms += taken;
    // Alarms of the same moment keep their order: those listed earlier come before those just
    // taken, and of these the tasks come before the events.
    std::stable_sort(m_alarms.begin(), m_alarms.end(),
                     [](const Alarm &a, const Alarm &b) { return a.moment < b.moment; });
    showList();
    return true;
}

// Rebuilds the whole table from m_alarms, so row n shows m_alarms[n]. showDescription() relies on
// that.
void CAlarmListDlg::showList()
{
    // Going through 0 rows removes the old items and button widgets, and with them the current
    // row, so the first alarm is selected again below.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_alarms.size()));
    bool anyTask = false;
    for (int row = 0; row < m_alarms.size(); ++row) {
        const Alarm &alarm = m_alarms[row];
        anyTask = anyTask || alarm.task;
        m_table->setItem(row, TimeColumn, new QTableWidgetItem(alarm.alarmTime));
        m_table->setItem(row, KindColumn, new QTableWidgetItem(alarm.task ? u"Task"_s : u"Event"_s));
        m_table->setItem(row, TitleColumn, new QTableWidgetItem(alarm.title));

        auto *actions = new QWidget(m_table);
        auto *layout = new QHBoxLayout(actions);
        layout->setContentsMargins(2, 0, 2, 0);
        const QString id = QString::number(alarm.alarmId);
        auto *ok = makeButton(u"Alarm Ok"_s, u"alarmOk_"_s + id, actions);
        auto *todo = makeButton(u"Todo Ok"_s, u"todoOk_"_s + id, actions);
        auto *later = makeButton(u"Set later"_s, u"setLater_"_s + id, actions);
        // An event's row keeps the place of Todo Ok, so that the buttons line up.
        QSizePolicy keepPlace = todo->sizePolicy();
        keepPlace.setRetainSizeWhenHidden(true);
        todo->setSizePolicy(keepPlace);
        todo->setVisible(alarm.task);
        layout->addWidget(ok);
        layout->addWidget(todo);
        layout->addWidget(later);
        // The buttons hold the identifier and not the row or the reference, since rows move and
        // m_alarms changes when alarms are answered or added.
        const int alarmId = alarm.alarmId;
        connect(ok, &QPushButton::clicked, this, [this, alarmId] { run(Action::AlarmOk, {alarmId}); });
        connect(todo, &QPushButton::clicked, this, [this, alarmId] { run(Action::TodoOk, {alarmId}); });
        connect(later, &QPushButton::clicked, this, [this, alarmId] { run(Action::Later, {alarmId}); });
        m_table->setCellWidget(row, ActionColumn, actions);
    }
    m_allTodoOk->setVisible(anyTask);
    const QString count = countText();
    m_count->setText(count);
    setWindowTitle(u"Alarms: "_s + count);
    if (!m_alarms.isEmpty() && m_table->currentRow() < 0)
        m_table->selectRow(0);
    showDescription();
}

// Words the count for the heading and the title bar. Three alarms with one missed give "3 alarms
// are due, 1 of them missed"; two that were both missed give "2 alarms were missed".
QString CAlarmListDlg::countText() const
{
    const qsizetype due = m_alarms.size();
    const qsizetype missed =
        std::count_if(m_alarms.cbegin(), m_alarms.cend(), [](const Alarm &alarm) { return alarm.missed; });
    if (missed == due)
        return due == 1 ? u"1 alarm was missed"_s : u"%1 alarms were missed"_s.arg(due);
    const QString dueText = due == 1 ? u"1 alarm is due"_s : u"%1 alarms are due"_s.arg(due);
    return missed == 0 ? dueText : u"%1, %2 of them missed"_s.arg(dueText).arg(missed);
}

void CAlarmListDlg::showDescription()
{
    // The row is checked at both ends: it is -1 when nothing is selected, and a change of
    // selection can arrive while the table and m_alarms differ in length.
    const int row = m_table->currentRow();
    m_description->setPlainText(row >= 0 && row < m_alarms.size() ? m_alarms[row].description : QString());
}

// Carries out one action for one alarm and returns false at the first statement that fails, since
// && skips the rest. It relies on the transaction of run() to undo what was already written.
bool CAlarmListDlg::runOne(Action action, const Alarm &alarm, const QString &laterText)
{
    const auto deleteAlarm = [&] { return m_db->Execute(u"DELETE FROM tAlarme WHERE ID = ?"_s, {alarm.alarmId}); };
    // The acknowledgement is kept for the calendar programs of other devices.
    const auto acknowledge = [&](const QDateTime &putOffTo) {
        return CAlarmAck::record(*m_db, alarm.task ? CAlarmAck::Task : CAlarmAck::Event, alarm.itemId, alarm.alarmTime,
                                 CClock::now(), putOffTo);
    };
    switch (action) {
    case Action::AlarmOk:
        return acknowledge(QDateTime()) && deleteAlarm();
    case Action::TodoOk:
        // The task queries ask for Status 1, so a task set to 2 is no longer looked at for alarms.
        return m_db->Execute(u"UPDATE tTache SET Status = 2 WHERE ID = ?"_s, {alarm.itemId}) && acknowledge(QDateTime())
            && deleteAlarm();
    case Action::Later:
        // The row gets its new moment, the put-off is recorded, and the item is linked again,
        // because takeDueAlarms() had set its link to 0. The recorded moment is read back from
        // laterText, so it equals what the row holds.
        return m_db->Execute(u"UPDATE tAlarme SET DateAlarme = ? WHERE ID = ?"_s, {laterText, alarm.alarmId})
            && acknowledge(CAlarmAck::momentOf(laterText))
            && m_db->Execute(u"UPDATE "_s + itemTable(alarm.task) + u" SET Alarme = ? WHERE ID = ?"_s,
                             {alarm.alarmId, alarm.itemId});
    }
    return false;
}

// Answers the alarms with the given identifiers, or none of them: one failure undoes the whole
// batch and leaves the list as it was. Identifiers that are not listed are ignored.
bool CAlarmListDlg::run(Action action, const QList<int> &alarmIds)
{
    // Read once before the transaction, so the whole batch moves to the same moment. The other
    // actions do not use it.
    const QDateTime later(m_laterDate->date(), m_laterTime->time());
    const QString laterText = strftimeText(u"%Y-%m-%d %H:%M:00"_s, later);
    const bool done = runInTransaction(*m_db, [&] {
        for (const Alarm &alarm : std::as_const(m_alarms)) {
            if (alarmIds.contains(alarm.alarmId) && !runOne(action, alarm, laterText))
                return false;
        }
        return true;
    });
    if (!done) {
        reportError();
        return false;
    }
    // Removed only now that the data file holds the change, so a failed alarm can be tried again
    // from its row.
    m_alarms.removeIf([&](const Alarm &alarm) { return alarmIds.contains(alarm.alarmId); });
    if (m_alarms.isEmpty()) {
        // The base class's accept() is called because reject() of this class would run the
        // acknowledgement again.
        QDialog::accept();
        return true;
    }
    showList();
    return true;
}

void CAlarmListDlg::runForAll(Action action)
{
    QList<int> ids;
    for (const Alarm &alarm : std::as_const(m_alarms)) {
        // Only tasks can be done; the events stay listed.
        if (action != Action::TodoOk || alarm.task)
            ids.append(alarm.alarmId);
    }
    run(action, ids);
}

// The fields are set first because run() takes the moment from them.
void CAlarmListDlg::setAllLaterAt(const QDateTime &moment)
{
    m_laterDate->setDate(moment.date());
    m_laterTime->setTime(moment.time());
    runForAll(Action::Later);
}

// Esc and the close button acknowledge the listed alarms instead of merely closing.
// QDialog::reject() is not called: run() closes the window through accept() on success, and on
// failure the window stays with its list.
void CAlarmListDlg::reject()
{
    // The window closes once its list is empty.
    runForAll(Action::AlarmOk);
}

void CAlarmListDlg::reportError()
{
    QString message;
    const int code = m_error.get(&message, longestMessage + 1);
    // Emptied once read, so the next message does not repeat this error.
    m_error.clear();
    m_prompt->showMessage(u"Error %1: %2"_s.arg(code).arg(message));
}
