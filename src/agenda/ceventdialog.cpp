/*
 * Edits one event record in a modal dialog, together with its optional end and alarm. The
 * constructor builds the controls and fills them from the record; while the dialog is open the
 * controls hold the state, and the handlers keep start, end and the two ways of giving an alarm in
 * step. OK checks the input, copies it into the record and only plans the alarm write. The caller
 * then stores the record, calling writeAlarm inside its own recorded step or using storeNew for a
 * new event. Delete is the exception: it removes the row at once and closes the dialog as Cancel
 * does.
 */
#include "ceventdialog.h"

#include "appstate/cappstate.h"
#include "lists/cpriorityupdown.h"
#include "lists/ctimetyping.h"
#include "lists/cusercombo.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/crecordedchange.h"
#include "core/csettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The settings where onOk leaves the last user and alarm interval, and from which loadRecord fills
// in an event that has none of its own.
const QString lastSection = u"LAST"_s;
const QString whoKey = u"WHO"_s;
const QString beforeUnitKey = u"BEFORE_TYP"_s;
const QString beforeAmountKey = u"BEFORE"_s;
const QString alarmIconPath = u":/icons/alarm.svg"_s;

constexpr int iconSize = 16;
constexpr int minutesPerDay = 24 * 60;

/// A date format of the locale's short form with the year in full.
QString dateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // The test has to come first: replacing "yy" in a format that already has "yyyy" would double
    // the year to eight letters. "dd/MM/yy" becomes "dd/MM/yyyy".
    if (!format.contains(u"yyyy"_s))
        format.replace(u"yy"_s, u"yyyy"_s);
    return format;
}

QDateEdit *makeDateEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(dateFormat());
    return edit;
}

QTimeEdit *makeTimeEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(u"HH:mm"_s);
    takeTypedTimes(edit);
    return edit;
}

/// A day at the hour and minute of a clock time, seconds dropped.
QDateTime atMinute(const QDate &day, const QTime &time)
{
    // Times read from the controls pass through here, so two moments that look the same in the
    // dialog also compare equal.
    return QDateTime(day, QTime(time.hour(), time.minute()));
}

/// The moment amount units before start: the whole days are taken as
/// calendar days (the same clock time on the earlier day), the rest as seconds.
QDateTime momentBefore(const QDateTime &start, int amount, int unit)
{
    // 1500 minutes before 10 May 12:00 splits into 1 day and 60 minutes, which gives 9 May 11:00.
    // Taking the days by calendar keeps the clock time when the clocks change in between. An
    // unknown unit leaves both parts 0 and returns the start itself.
    qint64 days = 0;
    qint64 seconds = 0;
    switch (unit) {
    case CEventDialog::Minutes:
        days = amount / minutesPerDay;
        seconds = qint64(amount % minutesPerDay) * 60;
        break;
    case CEventDialog::Hours:
        days = amount / 24;
        seconds = qint64(amount % 24) * 3600;
        break;
    case CEventDialog::Days:
        days = amount;
        break;
    case CEventDialog::Weeks:
        // Widened before the multiplication, so that a large number of weeks cannot overflow an
        // int.
        days = 7 * qint64(amount);
        break;
    default:
        break;
    }
    return start.addDays(-days).addSecs(-seconds);
}

// An amount with its unit, as the two interval controls show it. The default is 0 minutes.
struct BeforeInterval {
    int amount = 0;
    int unit = CEventDialog::Minutes;
};

/// The interval by which alarm precedes start, in the largest unit that
/// expresses it exactly; none when the alarm is not before the start.
std::optional<BeforeInterval> intervalBefore(const QDateTime &start, const QDateTime &alarm)
{
    // An alarm exactly at the start counts as not before it, so the caller has to supply the 0
    // itself.
    if (start <= alarm)
        return std::nullopt;
    // Works on dates and clock readings, as momentBefore does. For a start on 10 May 09:00 and an
    // alarm on 8 May 10:30 this gives 2 days and -90 minutes; the loop borrows a day, leaving 1
    // day and 1350 minutes.
    qint64 days = alarm.date().daysTo(start.date());
    qint64 minutes = (start.time().hour() - alarm.time().hour()) * 60 + start.time().minute() - alarm.time().minute();
    while (minutes < 0) {
        --days;
        minutes += minutesPerDay;
    }
    const qint64 hours = minutes / 60;
    // The units are tried from the smallest up, and the first one with a remainder decides. The 1
    // day and 1350 minutes above leave 30 minutes over, so the result is (24 + 22) * 60 + 30 =
    // 2790 minutes. A distance of 10 days stays in days, while 14 days become 2 weeks.
    if (minutes % 60 != 0)
        return BeforeInterval{int((days * 24 + hours) * 60 + minutes % 60), CEventDialog::Minutes};
    if (hours != 0)
        return BeforeInterval{int(days * 24 + hours), CEventDialog::Hours};
    if (days % 7 != 0)
        return BeforeInterval{int(days), CEventDialog::Days};
    if (days != 0)
        return BeforeInterval{int(days / 7), CEventDialog::Weeks};
    // Reached only when the two moments lie within the same minute and differ by less than that.
    return BeforeInterval{};
}

} // namespace

// The record is kept by pointer and written by onOk, and again by writeAlarm after the dialog has
// closed, so it must stay alive until then. The controls have to exist before loadRecord fills
// them.
CEventDialog::CEventDialog(CEventRecord *record, CGenDatabase *db, QWidget *parent)
    : QDialog(parent)
    , m_record(record)
    , m_db(db)
    , m_scheduler(db)
{
    setObjectName(u"eventDialog"_s);
    setWindowTitle(u"Event..."_s);
    buildControls();
    loadRecord();
    m_eventText->setFocus();
    // Open with a description of a few lines; it grows with the dialog.
    resize(sizeHint().width(), minimumSizeHint().height());
}

CEventDialog::~CEventDialog() = default;

void CEventDialog::buildControls()
{
    m_date = makeDateEdit(u"date"_s, this);
    m_allDay = new QCheckBox(u"All da&y"_s, this);
    m_allDay->setObjectName(u"allDay"_s);
    m_time = makeTimeEdit(u"time"_s, this);
    m_ends = new QCheckBox(u"E&nds"_s, this);
    m_ends->setObjectName(u"ends"_s);
    m_ends->setToolTip(u"The event ends at a time, or on a later day"_s);
    m_endDate = makeDateEdit(u"endDate"_s, this);
    m_endDate->setAccessibleName(u"End date"_s);
    m_endTime = makeTimeEdit(u"endTime"_s, this);
    m_endTime->setAccessibleName(u"End time"_s);

    m_priority = new CPriorityUpDown(this);
    m_priority->setObjectName(u"priority"_s);

    m_eventText = new QLineEdit(this);
    m_eventText->setObjectName(u"eventText"_s);
    m_eventText->setMinimumWidth(m_eventText->fontMetrics().averageCharWidth() * 55);
    m_user = new CUserCombo(this);
    m_user->setObjectName(u"user"_s);
    m_user->setMinimumContentsLength(12);
    m_user->setDatabase(m_db);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(u"description"_s);
    m_description->setPlaceholderText(u"Description"_s);
    // Tab leaves the description instead of typing a tab character, so the keyboard can reach the
    // alarm controls behind it.
    m_description->setTabChangesFocus(true);
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 5);

    m_alarm = new QCheckBox(this);
    m_alarm->setObjectName(u"alarm"_s);
    m_alarm->setAccessibleName(u"Alarm"_s);
    m_alarm->setToolTip(u"Alarm on or off"_s);
    m_alarmIcon = new QLabel(this);
    m_alarmIcon->setObjectName(u"alarmIcon"_s);
    m_alarmIcon->setFixedSize(iconSize, iconSize);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(u"amount"_s);
    // Eight digits make at most 99999999, which still fits an int.
    m_amount->setMaxLength(8);
    m_amount->setAlignment(Qt::AlignRight);
    m_unit = new QComboBox(this);
    m_unit->setObjectName(u"unit"_s);
    m_beforeEvent = new QRadioButton(u"&Before event"_s, this);
    m_beforeEvent->setObjectName(u"beforeEvent"_s);
    m_atDateTime = new QRadioButton(u"Date/ti&me"_s, this);
    m_atDateTime->setObjectName(u"dateTime"_s);
    m_alarmDate = makeDateEdit(u"alarmDate"_s, this);
    m_alarmTime = makeTimeEdit(u"alarmTime"_s, this);

    auto *eventGroup = new QGroupBox(u"Event"_s, this);
    auto *eventGrid = new QGridLayout(eventGroup);
    auto *when = new QHBoxLayout;
    when->addWidget(m_date);
    when->addSpacing(12);
    when->addWidget(m_allDay);
    when->addWidget(m_time);
    when->addStretch(1);
    auto *ends = new QHBoxLayout;
    ends->addWidget(m_endDate);
    ends->addSpacing(12);
    ends->addWidget(m_endTime);
    ends->addStretch(1);
    // The buddy gives the letter marked in the label its effect: Alt with that letter moves the
    // focus to the control.
    const auto addLabel = [&](const QString &text, QWidget *buddy, int row) {
        auto *label = new QLabel(text, eventGroup);
        label->setBuddy(buddy);
        eventGrid->addWidget(label, row, 0);
    };
    addLabel(u"Da&te"_s, m_date, 0);
    eventGrid->addLayout(when, 0, 1);
    eventGrid->addWidget(m_ends, 1, 0);
    eventGrid->addLayout(ends, 1, 1);
    addLabel(u"P&riority"_s, m_priority, 2);
    eventGrid->addWidget(m_priority, 2, 1, Qt::AlignLeft);
    addLabel(u"&Event"_s, m_eventText, 3);
    eventGrid->addWidget(m_eventText, 3, 1);
    addLabel(u"&User"_s, m_user, 4);
    eventGrid->addWidget(m_user, 4, 1, Qt::AlignLeft);
    eventGrid->addWidget(m_description, 5, 0, 1, 2);
    eventGrid->setRowStretch(5, 1);
    eventGrid->setColumnStretch(1, 1);

    auto *alarmGroup = new QGroupBox(u"&Alarm"_s, this);
    auto *alarmGrid = new QGridLayout(alarmGroup);
    auto *onOff = new QHBoxLayout;
    onOff->addWidget(m_alarm);
    onOff->addWidget(m_alarmIcon);
    alarmGrid->addLayout(onOff, 0, 0, 2, 1, Qt::AlignVCenter);
    alarmGrid->setColumnMinimumWidth(1, 12);
    alarmGrid->addWidget(m_beforeEvent, 0, 2);
    alarmGrid->addWidget(m_amount, 0, 3);
    alarmGrid->addWidget(m_unit, 0, 4);
    alarmGrid->addWidget(m_atDateTime, 1, 2);
    alarmGrid->addWidget(m_alarmDate, 1, 3);
    alarmGrid->addWidget(m_alarmTime, 1, 4);
    alarmGrid->setColumnStretch(5, 1);

    // "&Delete" stands apart from OK and Cancel, on the left.
    m_delete = new QPushButton(u"&Delete"_s, this);
    m_delete->setObjectName(u"delete"_s);
    // Keeps Enter from deleting: a button with auto default would take Enter over from OK as soon
    // as it had the focus.
    m_delete->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(u"&OK"_s, QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(u"ok"_s);
    m_ok->setDefault(true);
    m_cancel = buttons->addButton(u"&Cancel"_s, QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(u"cancel"_s);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_delete);
    buttonRow->addStretch(1);
    buttonRow->addWidget(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(eventGroup, 1);
    layout->addWidget(alarmGroup);
    layout->addLayout(buttonRow);

    const QList<QWidget *> tabOrder = {m_date,      m_allDay,      m_time,      m_ends,   m_endDate,
                                       m_endTime,   m_priority,    m_eventText, m_user,   m_description,
                                       m_alarm,     m_beforeEvent, m_amount,    m_unit,   m_atDateTime,
                                       m_alarmDate, m_alarmTime,   m_ok,        m_cancel, m_delete};
    // Each call puts one control behind the one before it, so the pairs must be linked from the
    // front to the back of the list.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(m_ok, &QPushButton::clicked, this, &CEventDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &CEventDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &CEventDialog::onDelete);
    // The check boxes and radio buttons are connected by clicked, which only the user triggers, so
    // setChecked in loadRecord and elsewhere runs no handler. The date and time signals below also
    // fire when code sets a value.
    connect(m_allDay, &QCheckBox::clicked, this, &CEventDialog::onAllDayClicked);
    connect(m_ends, &QCheckBox::clicked, this, &CEventDialog::onEndsClicked);
    connect(m_date, &QDateEdit::dateChanged, this, &CEventDialog::onStartChanged);
    connect(m_time, &QTimeEdit::timeChanged, this, &CEventDialog::onStartChanged);
    connect(m_alarm, &QCheckBox::clicked, this, &CEventDialog::onAlarmClicked);
    connect(m_beforeEvent, &QRadioButton::clicked, this, [this] { onAlarmModeChosen(BeforeEvent); });
    connect(m_atDateTime, &QRadioButton::clicked, this, [this] { onAlarmModeChosen(AtDateTime); });
}

// Fills the controls in an order that matters: date, all-day and time come first, because
// eventStart reads them, and the end and the alarm are worked out from that start.
void CEventDialog::loadRecord()
{
    // A record with id 0 is not stored yet, so there is nothing to delete.
    m_delete->setVisible(m_record->id != 0);

    m_user->load(u"SELECT tCollaborateur.[Initiales] FROM tCollaborateur"_s);
    m_priority->setPriority(m_record->priority);
    m_eventText->setText(m_record->eventText);
    m_description->setPlainText(m_record->description);
    m_alarm->setChecked(m_record->alarmId != 0);

    m_unit->addItems({u"Minute(s)"_s, u"Hour(s)"_s, u"Day(s)"_s, u"Week(s)"_s});
    m_unit->setCurrentIndex(Minutes);

    m_date->setDate(m_record->date.date());
    const QString &time = m_record->time;
    // A time of day is a text of five characters such as "09:30". Any other length, the empty text
    // above all, means an all-day event.
    m_allDay->setChecked(time.size() != 5);
    QTime clock = m_record->date.time();
    if (!m_allDay->isChecked()) {
        // Hour and minute are read from the start of the text and from behind the colon. Five
        // characters that form no valid time show as 00:00.
        const QTime typed(CGenRecordSet::toInt(time), CGenRecordSet::toInt(time.mid(3)));
        clock = typed.isValid() ? typed : QTime(0, 0);
    }
    m_time->setTime(clock);

    const QDate lastDay = QDate::fromString(m_record->endDay, u"yyyy-MM-dd"_s);
    const QTime endTime = QTime::fromString(m_record->endTime, u"HH:mm"_s);
    m_ends->setChecked(lastDay.isValid());
    // Setting date and time above already ran onStartChanged, which may have moved the end. The
    // start is therefore noted afresh here, and showEnd then overwrites whatever the signals left.
    m_shownStart = eventStart();
    // Without a stored end the disabled controls still get a usable one, the same day or an hour
    // after the start, ready for when Ends is ticked. A timed event with an end day but no
    // readable end time ends at 00:00 of that day.
    showEnd(lastDay.isValid() ? QDateTime(lastDay, m_allDay->isChecked() || !endTime.isValid() ? QTime(0, 0) : endTime)
                              : m_shownStart.addSecs(m_allDay->isChecked() ? 0 : 3600));

    QDateTime alarmMoment;
    // The record can still name an alarm that has been deleted. The scheduler then returns 0, and
    // the event is shown as having no alarm.
    if (m_alarm->isChecked())
        m_alarmShown = m_scheduler.GetAlarmTime(m_record->alarmId, alarmMoment) != 0;
    m_alarm->setChecked(m_alarmShown);
    if (m_alarmShown) {
        m_alarmDate->setDate(alarmMoment.date());
        m_alarmTime->setTime(alarmMoment.time());
        // Set while this alarm is being edited; onOk and done set it back to 0.
        appState().editedAlarmId = m_record->alarmId;
        // Needs the alarm box ticked and the alarm's date and time set, since it reads all three.
        alarmMomentToBefore();
        // An alarm that the interval shown does not give back (it lies after
        // the start, or too far before it) is kept as the moment it is: in
        // "Before event" mode OK would move it.
        const int amount = CGenRecordSet::toInt(m_amount->text());
        // With a start at 09:00 and an alarm at 09:15 the amount shown is 0, which leads back to
        // 09:00 and not to 09:15, so the alarm is shown by date and time.
        if (amount > maxBeforeAmount
            || momentBefore(eventStart(), amount, m_unit->currentIndex()) != shownAlarmMoment())
            m_alarmMode = AtDateTime;
    } else {
        const int unit = CSettings::readInt(lastSection, beforeUnitKey, Minutes);
        const int amount = CSettings::readInt(lastSection, beforeAmountKey, 1);
        // The stored unit can be any number, so one outside the four entries falls back to
        // minutes. It must be selected before beforeToAlarmMoment, which reads the unit from the
        // control.
        m_unit->setCurrentIndex(unit >= Minutes && unit <= Weeks ? unit : Minutes);
        m_amount->setText(QString::number(amount));
        beforeToAlarmMoment(amount);
    }
    (m_alarmMode == BeforeEvent ? m_beforeEvent : m_atDateTime)->setChecked(true);

    m_time->setEnabled(!m_allDay->isChecked());
    updateEndControls();
    // Remembers how the existing alarm looks after the conversions above. onOk compares with these
    // three values to tell whether the user changed it.
    if (m_alarmShown) {
        m_shownMoment = shownAlarmMoment();
        m_shownUnit = m_unit->currentIndex();
        m_shownAmount = CGenRecordSet::toInt(m_amount->text());
    }

    if (m_record->nickname.isEmpty())
        m_user->selectIndexOrFirst(CSettings::readInt(lastSection, whoKey, 0));
    else
        m_user->selectNickname(m_record->nickname);

    updateAlarmControls();
}

// accept and reject both end here, and so does closing the window, so the mark on the edited alarm
// is cleared however the dialog ends.
void CEventDialog::done(int result)
{
    appState().editedAlarmId = 0;
    QDialog::done(result);
}

// Runs every check before the record is touched, so a refused input leaves the dialog open and the
// record as it was. readEnd is the last check because it writes the end into the record itself
// when it succeeds.
void CEventDialog::onOk()
{
    if (!m_user->checkHasUsers())
        return;
    int amount = 0;
    const bool alarmOn = m_alarm->isChecked();
    if (alarmOn && m_alarmMode == BeforeEvent && !readAmount(amount))
        return;
    // In date/time mode the amount is disabled and merely stored along with the alarm, so it is
    // read without the messages of readAmount.
    if (alarmOn && m_alarmMode == AtDateTime)
        amount = CGenRecordSet::toInt(m_amount->text());
    if (!readEnd())
        return;

    m_record->eventText = m_eventText->text();
    // The lists draw displayText and dateText, so both are set together with the values they come
    // from.
    m_record->displayText = m_record->eventText;
    m_record->priority = m_priority->priority();
    // The date is kept at midnight, and the time of day goes separately into the time text, which
    // is empty for an all-day event.
    m_record->date = QDateTime(m_date->date(), QTime(0, 0));
    m_record->dateText = m_date->date().toString(u"yyyy-MM-dd"_s);
    m_record->description = m_description->toPlainText();
    m_record->time = m_allDay->isChecked() ? QString() : m_time->time().toString(u"HH:mm"_s);
    if (m_user->currentIndex() >= 0)
        m_record->nickname = m_user->currentText();
    if (m_record->nickname.isEmpty())
        m_record->nickname = u"?"_s;

    const int unit = m_unit->currentIndex();
    // The event may have been moved since the alarm moment was last worked out. With an alarm 1
    // hour before, moving the start from 10 May 09:00 to 11 May 09:00 moves the alarm to 11 May
    // 08:00, which then counts as a changed alarm.
    if (alarmOn && m_alarmMode == BeforeEvent)
        beforeToAlarmMoment(amount);
    const QDateTime moment = shownAlarmMoment();
    // An alarm left as it was shown is not touched: the alarm program may
    // have rung it, moved it or deleted it since. A changed alarm is a new
    // one, and the old one goes.
    const bool alarmChanged = alarmOn != m_alarmShown
        || (alarmOn && (moment != m_shownMoment || unit != m_shownUnit || amount != m_shownAmount));
    // Only a plan: nothing reaches the database until the caller runs writeAlarm, so that the
    // alarm can share a step with the event row.
    m_alarmWrite = AlarmWrite{alarmChanged, alarmOn, moment, unit, amount};
    if (!alarmChanged && !m_alarmShown) {
        // A link to an alarm that was gone when the dialog opened is dropped.
        m_record->alarmId = 0;
    }

    appState().editedAlarmId = 0;
    CSettings::writeInt(lastSection, whoKey, m_user->currentIndex());
    // An event without an alarm leaves the remembered interval alone.
    if (alarmOn) {
        CSettings::writeInt(lastSection, beforeUnitKey, unit);
        CSettings::writeInt(lastSection, beforeAmountKey, amount);
    }
    accept();
}

// Returns the closed dialog and not just a yes, because it still holds the planned alarm write. A
// caller that drops it without calling writeAlarm or storeNew loses the alarm change.
std::unique_ptr<CEventDialog> CEventDialog::run(CEventRecord *record, CGenDatabase *db, QWidget *parent)
{
    auto dialog = std::make_unique<CEventDialog>(record, db, parent);
    if (dialog->exec() != QDialog::Accepted)
        dialog.reset();
    return dialog;
}

// The record must be the one the dialog was run on: writeAlarm puts the alarm id into that record,
// and it has to be there before SaveRow writes the row.
bool CEventDialog::storeNew(CEventRecord &record)
{
    // The alarm row belongs to the step, so that its undo takes the alarm too.
    const CRecordedChange step(*m_db, u"New event"_s);
    writeAlarm();
    bool changed = false;
    return record.SaveRow(*m_db, changed, true);
}

void CEventDialog::writeAlarm()
{
    // Clears the plan as it reads it, so a second call does nothing. The same holds after a
    // cancelled dialog or an unchanged alarm, where no write was planned.
    if (!std::exchange(m_alarmWrite.due, false))
        return;
    // A changed alarm is replaced, not updated: the old one goes and a new one is saved under id
    // 0, whose result becomes the record's link. With the alarm switched off the link becomes 0.
    if (m_alarmShown)
        m_scheduler.DeleteAlarm(m_record->alarmId);
    m_record->alarmId =
        m_alarmWrite.on ? m_scheduler.SaveAlarm(0, m_alarmWrite.moment, m_alarmWrite.unit, m_alarmWrite.amount) : 0;
}

// Deletes at once in a step of its own, then rejects, so that run returns null and the caller does
// not save the record again.
void CEventDialog::onDelete()
{
    const CRecordedChange step(*m_db, u"Delete event"_s);
    // A failure is in the database's error report; the list shows what is left.
    static_cast<void>(m_db->DeleteWhere(u"tEvent"_s, u"ID"_s, m_record->id));
    reject();
}

void CEventDialog::onAllDayClicked()
{
    m_time->setEnabled(!m_allDay->isChecked());
    // The end becomes a last day, or a time an hour after the start.
    const QDateTime start = eventStart();
    // When the event turns all-day, a later end day is kept and an earlier one is raised to the
    // start day.
    showEnd(m_allDay->isChecked() ? QDateTime(std::max(m_endDate->date(), start.date()), QTime(0, 0))
                                  : start.addSecs(3600));
    // The click itself changes what eventStart returns, say from 09:00 to 00:00, without a date or
    // time signal. If the new start were not noted here, the next change of date would shift the
    // end by those 9 hours as well.
    m_shownStart = start;
    updateEndControls();
}

void CEventDialog::onEndsClicked()
{
    // An end left from before may lie ahead of the start. It is replaced only then; an end at or
    // after the start stays as shown.
    if (m_ends->isChecked() && shownEnd() < eventStart())
        showEnd(eventStart().addSecs(m_allDay->isChecked() ? 0 : 3600));
    updateEndControls();
}

void CEventDialog::onStartChanged()
{
    const QDateTime start = eventStart();
    // Moves the end along so that the length stays the same: when an event from 09:00 to 10:30 on
    // 10 May is moved to 11 May 14:00, it ends on 11 May at 15:30. This happens with Ends unticked
    // too. The alarm moment is not moved here; onOk works it out again in "Before event" mode.
    if (m_shownStart.isValid() && start != m_shownStart)
        showEnd(shownEnd().addSecs(m_shownStart.secsTo(start)));
    m_shownStart = start;
}

void CEventDialog::updateEndControls()
{
    m_endDate->setEnabled(m_ends->isChecked());
    m_endTime->setEnabled(m_ends->isChecked() && !m_allDay->isChecked());
}

QDateTime CEventDialog::shownEnd() const
{
    // An all-day end is taken at midnight, like the all-day start, so comparing the two compares
    // days only.
    return m_allDay->isChecked() ? QDateTime(m_endDate->date(), QTime(0, 0))
                                 : atMinute(m_endDate->date(), m_endTime->time());
}

void CEventDialog::showEnd(const QDateTime &end)
{
    m_endDate->setDate(end.date());
    m_endTime->setTime(end.time());
}

bool CEventDialog::readEnd()
{
    QString lastDay;
    QString endTime;
    const QDateTime start = eventStart();
    const QDateTime end = shownEnd();
    const bool allDay = m_allDay->isChecked();
    if (m_ends->isChecked()) {
        // An all-day event may end on its first day, but a timed one needs some length: 09:00 to
        // 09:00 is refused.
        if (allDay ? end < start : end <= start) {
            appState().prompt->showMessage(allDay ? u"The last day of the event cannot be before its first day."_s
                                                  : u"The event must end after it starts."_s);
            m_endDate->setFocus();
            return false;
        }
        // An all-day event that ends on its day has no end to keep.
        if (!allDay || end.date() != start.date())
            lastDay = end.date().toString(u"yyyy-MM-dd"_s);
        if (!allDay)
            endTime = end.time().toString(u"HH:mm"_s);
    }
    // With Ends unticked both texts are empty, which clears an end stored before. A timed event
    // keeps its end day even when it ends on the day it starts, because loadRecord ticks Ends by a
    // valid end day alone.
    m_record->endDay = lastDay;
    m_record->endTime = endTime;
    return true;
}

void CEventDialog::onAlarmClicked()
{
    updateAlarmControls();
}

void CEventDialog::onAlarmModeChosen(AlarmMode mode)
{
    // Choosing the mode already shown converts nothing: the values shown
    // were typed in that mode.
    if (mode == m_alarmMode)
        return;
    // Changing to date/time needs a valid amount to convert. If it is refused, the radio button
    // goes back to "Before event" and m_alarmMode stays, so the button and the mode keep agreeing.
    if (mode == AtDateTime) {
        int amount = 0;
        if (!readAmount(amount)) {
            m_beforeEvent->setChecked(true);
            return;
        }
        beforeToAlarmMoment(amount);
    } else {
        // A moment that is not before the start becomes an amount of 0, so coming back to this
        // mode can change the alarm.
        alarmMomentToBefore();
    }
    m_alarmMode = mode;
    updateAlarmControls();
}

void CEventDialog::updateAlarmControls()
{
    // At most one pair of alarm controls is enabled, the one of the current mode, and none while
    // the alarm is off. The disabled ones keep their values.
    const bool on = m_alarm->isChecked();
    const QIcon::Mode iconMode = on ? QIcon::Normal : QIcon::Disabled;
    m_alarmIcon->setPixmap(QIcon(alarmIconPath).pixmap(QSize(iconSize, iconSize), devicePixelRatioF(), iconMode));
    m_alarmIcon->setProperty("alarmOn", on);
    m_amount->setEnabled(on && m_alarmMode == BeforeEvent);
    m_unit->setEnabled(on && m_alarmMode == BeforeEvent);
    m_alarmDate->setEnabled(on && m_alarmMode == AtDateTime);
    m_alarmTime->setEnabled(on && m_alarmMode == AtDateTime);
    m_beforeEvent->setEnabled(on);
    m_atDateTime->setEnabled(on);
}

QDateTime CEventDialog::eventStart() const
{
    // An all-day event starts at midnight, so an alarm 1 hour before one on 10 May rings on 9 May
    // at 23:00. The time control keeps its value but does not count.
    if (m_allDay->isChecked())
        return QDateTime(m_date->date(), QTime(0, 0));
    return atMinute(m_date->date(), m_time->time());
}

QDateTime CEventDialog::shownAlarmMoment() const
{
    return atMinute(m_alarmDate->date(), m_alarmTime->time());
}

void CEventDialog::beforeToAlarmMoment(int amount)
{
    // Uses the start and the unit as the controls show them now; the amount is passed in because
    // callers have already read or checked it.
    const QDateTime moment = momentBefore(eventStart(), amount, m_unit->currentIndex());
    m_alarmDate->setDate(moment.date());
    m_alarmTime->setTime(moment.time());
}

void CEventDialog::alarmMomentToBefore()
{
    if (!m_alarm->isChecked())
        return;
    const std::optional<BeforeInterval> interval = intervalBefore(eventStart(), shownAlarmMoment());
    if (!interval) {
        // The unit stays as it was, since an amount of 0 means the start itself in each of them.
        m_amount->setText(u"0"_s);
        return;
    }
    m_unit->setCurrentIndex(interval->unit);
    m_amount->setText(QString::number(interval->amount));
}

// Callers must go by the result: amount is overwritten even when the check fails, with 0 for a
// text that is no number.
bool CEventDialog::readAmount(int &amount)
{
    bool isNumber = false;
    amount = m_amount->text().trimmed().toInt(&isNumber);
    QString problem;
    if (!isNumber)
        problem = u"Please enter an integer."_s;
    else if (amount < 0 || amount > maxBeforeAmount)
        problem = u"Please enter an integer between 0 and %1."_s.arg(maxBeforeAmount);
    if (problem.isEmpty())
        return true;
    appState().prompt->showMessage(problem);
    // Puts the user back on the refused amount with its text selected, so that typing replaces it.
    m_amount->setFocus();
    m_amount->selectAll();
    return false;
}
