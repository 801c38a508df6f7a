#include "cperiodicdialog.h"

#include "appstate/cappstate.h"
#include "lists/cpriorityupdown.h"
#include "lists/cprojecttree.h"
#include "lists/ctimetyping.h"
#include "lists/cusercombo.h"
#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "store/cperiodicrecord.h"
#include "store/cprompt.h"
#include "store/crecordedchange.h"
#include "core/csettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int iconSize = 16;
constexpr int timeLength = 5; // "%H:%M"

const QString userQuery = u"SELECT tCollaborateur.[Initiales] FROM tCollaborateur"_s;
const QString noProjectMessage = u"Please choose a project for your todo!"_s;
const QString invalidDateMessage = u"Please choose a valid date!"_s;
const QString monthlyDayMessage = u"For monthly todo/event, day must be between 1 and 28!"_s;

/// The icon of path; faded, it stands for a setting that is off.
QPixmap iconPixmap(const QString &path, bool faded = false)
{
    // May hold more than 16 x 16 pixels on a screen with a higher device pixel ratio.
    const QPixmap icon = QIcon(path).pixmap(iconSize, iconSize);
    if (!faded)
        return icon;
    QPixmap pale(icon.size());
    // The size above is in device pixels: without the same ratio, the pale copy of a 32-pixel icon
    // of ratio 2 would show twice as large as the original.
    pale.setDevicePixelRatio(icon.devicePixelRatio());
    // A new pixmap has undefined contents, so it is cleared before the icon is painted over it.
    pale.fill(Qt::transparent);
    QPainter painter(&pale);
    painter.setOpacity(0.3);
    painter.drawPixmap(0, 0, icon);
    return pale;
}

/// The days of a month (0 = January) that a yearly rule may fall on: a
/// rule on 29 February would come only every four years.
int daysInMonth(int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // April (3) gives 30 and February (1) gives 28. A month outside 0 to 11 gives 0, which no day
    // number fits, so callers check the month first.
    return month >= 0 && month < int(days.size()) ? days[std::size_t(month)] : 0;
}

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The two project members are set before the tree is built and loaded, so that done can restore
// the values from before the dialog.
CPeriodicDialog::CPeriodicDialog(CPeriodicRecord *record, CGenDatabase *db, QWidget *parent)
    : QDialog(parent)
    , m_record(record)
    , m_db(db)
    , m_savedProject(appState().currentProject)
    , m_savedTopProject(appState().currentParentProject)
{
    setObjectName(u"periodicDialog"_s);
    setWindowTitle(u"Periodic event or todo..."_s);
    buildControls();
    loadRecord();

    // The clicked signals come from the user's actions and not from setChecked, which is why
    // loadRecord calls the rule methods itself.
    connect(m_todo, &QRadioButton::clicked, this, &CPeriodicDialog::applyKindRules);
    connect(m_event, &QRadioButton::clicked, this, &CPeriodicDialog::applyKindRules);
    connect(m_allDay, &QCheckBox::clicked, this, &CPeriodicDialog::applyKindRules);
    // Changing the periodicity toggles two buttons, the old one off and the new one on; only the
    // one switched on is acted upon.
    connect(m_periodicityGroup, &QButtonGroup::idToggled, this, [this](int periodicity, bool checked) {
        if (checked)
            onPeriodicityClicked(periodicity);
    });
    connect(m_alarm, &QCheckBox::clicked, this, &CPeriodicDialog::updateAlarmIcon);
    connect(m_ok, &QPushButton::clicked, this, &CPeriodicDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &CPeriodicDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &CPeriodicDialog::onDelete);
}

CPeriodicDialog::~CPeriodicDialog() = default;

// Creates the controls and their layouts without values; loadRecord relies on every one of them
// being there.
void CPeriodicDialog::buildControls()
{
    m_todo = new QRadioButton(u"Todo"_s, this);
    m_todo->setObjectName(u"kindTodo"_s);
    m_event = new QRadioButton(u"Event"_s, this);
    m_event->setObjectName(u"kindEvent"_s);
    auto *kindGroup = new QButtonGroup(this);
    kindGroup->addButton(m_todo, CPeriodicRecord::Todo);
    kindGroup->addButton(m_event, CPeriodicRecord::Event);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(m_todo);
    kindRow->addWidget(m_event);
    kindRow->addStretch(1);

    // Periodicity, its day and the copy window.
    auto *periodicityBox = new QGroupBox(u"Periodicity"_s, this);
    m_periodicityGroup = new QButtonGroup(this);
    auto *periodicityRow = new QHBoxLayout;
    const std::array<QString, 4> periodicityCaptions = {u"Day"_s, u"Week"_s, u"Month"_s, u"Year"_s};
    const std::array<QString, 4> periodicityNames = {u"periodicityDay"_s, u"periodicityWeek"_s, u"periodicityMonth"_s,
                                                     u"periodicityYear"_s};
    for (std::size_t i = 0; i < m_periodicity.size(); ++i) {
        auto *button = new QRadioButton(periodicityCaptions[i], periodicityBox);
        button->setObjectName(periodicityNames[i]);
        // The index is also the periodicity value: shownPeriodicity returns the checked id and
        // loadRecord finds the button by it. The captions must therefore keep the order of the
        // CPeriodicRecord constants.
        m_periodicityGroup->addButton(button, int(i));
        periodicityRow->addWidget(button);
        m_periodicity[i] = button;
    }
    periodicityRow->addStretch(1);

    m_dayNumber = new QLineEdit(periodicityBox);
    m_dayNumber->setObjectName(u"dayNumber"_s);
    m_dayNumber->setMaxLength(4);
    m_dayNumber->setFixedWidth(fontMetrics().horizontalAdvance(u"0000"_s) + 16);
    m_dayLabel = new QLabel(periodicityBox);
    m_dayLabel->setObjectName(u"dayLabel"_s);
    // Both labels change their text with the periodicity and may be empty; the widths are reserved
    // for the longest caption so that the fields beside them stay in place.
    m_dayLabel->setMinimumWidth(fontMetrics().horizontalAdvance(u"Day"_s));
    m_listLabel = new QLabel(periodicityBox);
    m_listLabel->setObjectName(u"listLabel"_s);
    m_listLabel->setMinimumWidth(fontMetrics().horizontalAdvance(u"Day of week"_s));
    m_list = new QComboBox(periodicityBox);
    m_list->setObjectName(u"periodicityList"_s);
    m_list->setMinimumContentsLength(10);
    m_listLabel->setBuddy(m_list);
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(caption(u"Every..."_s, m_dayNumber, periodicityBox));
    dayRow->addWidget(m_dayNumber);
    dayRow->addWidget(m_dayLabel);
    dayRow->addSpacing(16);
    dayRow->addWidget(m_listLabel);
    dayRow->addWidget(m_list);
    dayRow->addStretch(1);

    m_daysBefore = new QLineEdit(periodicityBox);
    m_daysBefore->setObjectName(u"daysBefore"_s);
    m_daysBefore->setMaxLength(6);
    m_daysBefore->setFixedWidth(fontMetrics().horizontalAdvance(u"000000"_s) + 16);
    auto *daysBeforeRow = new QHBoxLayout;
    daysBeforeRow->addWidget(caption(u"Add a task (event) in the task (event) list "_s, m_daysBefore, periodicityBox));
    daysBeforeRow->addWidget(m_daysBefore);
    daysBeforeRow->addWidget(new QLabel(u"day(s) before due date (event date)"_s, periodicityBox));
    daysBeforeRow->addStretch(1);

    // A todo's next occurrence: on its due date, or once the last is done.
    m_fromDueDate = new QRadioButton(u"Repeat from the d&ue date"_s, periodicityBox);
    m_fromDueDate->setObjectName(u"repeatFromDueDate"_s);
    m_fromCompletion = new QRadioButton(u"Repeat from com&pletion"_s, periodicityBox);
    m_fromCompletion->setObjectName(u"repeatFromCompletion"_s);
    m_fromCompletion->setToolTip(u"The next task is added when the last one is done; occurrences that came while it "
                                 "was open are not added"_s);
    // Radio buttons with the same parent form a single choice unless they are grouped. The
    // periodicity and repeat buttons share periodicityBox, so each set has its own group.
    auto *repeatGroup = new QButtonGroup(this);
    repeatGroup->addButton(m_fromDueDate);
    repeatGroup->addButton(m_fromCompletion);
    auto *repeatRow = new QHBoxLayout;
    repeatRow->addWidget(m_fromDueDate);
    repeatRow->addWidget(m_fromCompletion);
    repeatRow->addStretch(1);

    auto *periodicityLayout = new QVBoxLayout(periodicityBox);
    periodicityLayout->addLayout(periodicityRow);
    periodicityLayout->addLayout(dayRow);
    periodicityLayout->addLayout(daysBeforeRow);
    periodicityLayout->addLayout(repeatRow);

    // What each occurrence becomes.
    auto *itemBox = new QGroupBox(u"Todo or event"_s, this);
    m_tree = new CProjectTree(itemBox);
    m_tree->setObjectName(u"projectTree"_s);
    m_tree->setMinimumSize(200, 140);
    m_allDay = new QCheckBox(u"All day"_s, itemBox);
    m_allDay->setObjectName(u"allDay"_s);
    m_time = new QTimeEdit(itemBox);
    m_time->setObjectName(u"time"_s);
    m_time->setDisplayFormat(u"HH:mm"_s);
    takeTypedTimes(m_time);

    m_priority = new CPriorityUpDown(itemBox);
    m_priority->setObjectName(u"priorityUpDown"_s);
    m_priority->setAccessibleName(u"Priority"_s);

    m_alarm = new QCheckBox(u"Alarm"_s, itemBox);
    m_alarm->setObjectName(u"alarm"_s);
    m_alarmIcon = new QLabel(itemBox);
    m_alarmIcon->setObjectName(u"alarmIcon"_s);
    m_alarmIcon->setFixedSize(iconSize, iconSize);
    auto *alarmRow = new QHBoxLayout;
    alarmRow->addWidget(m_alarm);
    alarmRow->addWidget(m_alarmIcon);
    alarmRow->addStretch(1);

    auto *side = new QGridLayout;
    side->addWidget(m_allDay, 0, 0, 1, 2);
    side->addWidget(caption(u"Time"_s, m_time, itemBox), 1, 0);
    side->addWidget(m_time, 1, 1);
    side->addWidget(caption(u"Priority"_s, m_priority, itemBox), 2, 0);
    side->addWidget(m_priority, 2, 1, Qt::AlignLeft);
    side->addLayout(alarmRow, 3, 0, 1, 2);
    side->setRowStretch(4, 1);

    m_text = new QLineEdit(itemBox);
    m_text->setObjectName(u"text"_s);
    // A line edit can limit its own length; the description field has no such limit and is checked
    // in onOk.
    m_text->setMaxLength(textLength);
    m_user = new CUserCombo(itemBox);
    m_user->setObjectName(u"user"_s);
    m_user->setMinimumContentsLength(10);
    m_description = new QPlainTextEdit(itemBox);
    m_description->setObjectName(u"description"_s);
    // Tab moves on to the next control instead of being typed into the text.
    m_description->setTabChangesFocus(true);
    // Room for the 250 characters a description may have.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 5 + 12);

    auto *itemLayout = new QGridLayout(itemBox);
    itemLayout->addWidget(caption(u"Project"_s, m_tree, itemBox), 0, 0, 1, 2);
    itemLayout->addWidget(m_tree, 1, 0, 1, 2);
    itemLayout->addLayout(side, 1, 2);
    itemLayout->addWidget(caption(u"Todo (event)"_s, m_text, itemBox), 2, 0);
    itemLayout->addWidget(m_text, 2, 1, 1, 2);
    itemLayout->addWidget(caption(u"User"_s, m_user, itemBox), 3, 0);
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(m_user);
    userRow->addStretch(1);
    itemLayout->addLayout(userRow, 3, 1, 1, 2);
    itemLayout->addWidget(caption(u"Description"_s, m_description, itemBox), 4, 0, Qt::AlignTop);
    itemLayout->addWidget(m_description, 4, 1, 1, 2);
    itemLayout->setColumnStretch(1, 1);
    itemLayout->setRowStretch(1, 1);

    m_ok = new QPushButton(u"&OK"_s, this);
    m_ok->setObjectName(u"ok"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"&Cancel"_s, this);
    m_cancel->setObjectName(u"cancel"_s);
    m_delete = new QPushButton(u"&Delete"_s, this);
    m_delete->setObjectName(u"delete"_s);
    // "&Delete" stands apart from the buttons that only close the dialog.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(kindRow);
    layout->addWidget(periodicityBox);
    layout->addWidget(itemBox, 1);
    layout->addLayout(buttons);
}

// Shows the record in the controls. The order matters: kind, all-day box and periodicity are set
// first, because the rule methods read them, and the day number and list entry last, because
// applyPeriodicityRules refills the list.
void CPeriodicDialog::loadRecord()
{
    const CPeriodicRecord &record = *m_record;
    // Deletion goes by the record's ID, so a record with ID 0 has nothing to delete.
    if (record.id == 0)
        m_delete->hide();

    m_tree->Init(u"tProjet"_s, u"Nom"_s, u"UpProjet"_s, u"Nom"_s);
    // The database has to be set before the load, and the projects loaded before one of them is
    // selected further down.
    m_tree->setDatabase(m_db);
    m_tree->LoadWithFilter(QString());
    m_user->setDatabase(m_db);
    m_user->load(userQuery);

    const bool todo = record.kind == CPeriodicRecord::Todo;
    (todo ? m_todo : m_event)->setChecked(true);
    if (todo)
        m_tree->SelectProject(record.projectId);

    m_priority->setPriority(record.priority);
    m_text->setText(record.text);
    m_description->setPlainText(record.description);
    // A time shorter than "HH:mm", such as an empty one, means all day; "09:30" has 5 characters
    // and is a set time.
    const bool allDay = record.time.size() < timeLength;
    m_allDay->setChecked(allDay);
    const QTime now = CClock::now().time();
    // The current hour and minute are what an all-day rule shows in its disabled time field, and
    // so the starting value once "All day" is unticked.
    QTime shown(now.hour(), now.minute());
    if (!allDay) {
        // Reads the digits on either side of the separator: "09:30" gives 9 and 30. An impossible
        // time such as "25:00" is invalid and leaves the current time shown.
        const QTime given(record.time.mid(0, 2).toInt(), record.time.mid(3, 2).toInt());
        if (given.isValid())
            shown = given;
    }
    m_time->setTime(shown);

    m_alarm->setChecked(record.alarmFlag != 0);
    // A periodicity without a button is shown as daily, and the switch below then gives it the day
    // number 1.
    if (QAbstractButton *button = m_periodicityGroup->button(record.periodicity))
        button->setChecked(true);
    else
        m_periodicity[CPeriodicRecord::Daily]->setChecked(true);
    m_daysBefore->setText(QString::number(record.daysBefore));
    (record.fromCompletion ? m_fromCompletion : m_fromDueDate)->setChecked(true);
    applyKindRules();
    updateAlarmIcon();
    // Has to come before the switch: it empties the list and selects the first entry, which would
    // undo a weekday or month set earlier.
    applyPeriodicityRules();

    // The meaning of the parameters depends on the periodicity: weekly keeps the weekday's index
    // in param1, monthly the day in param1, yearly the day in param1 and the month's index in
    // param2. A yearly rule with 15 and 2 falls on 15 March. onOk writes them in the same way.
    switch (record.periodicity) {
    case CPeriodicRecord::Weekly:
        m_dayNumber->setText(u"1"_s);
        m_list->setCurrentIndex(record.param1);
        break;
    case CPeriodicRecord::Monthly:
        m_dayNumber->setText(QString::number(record.param1));
        break;
    case CPeriodicRecord::Yearly:
        m_dayNumber->setText(QString::number(record.param1));
        m_list->setCurrentIndex(record.param2);
        break;
    default:
        m_dayNumber->setText(u"1"_s);
        break;
    }
    selectUser(record.nickname);
}

void CPeriodicDialog::selectUser(const QString &nickname)
{
    if (nickname.isEmpty()) {
        // A rule without a user starts with the entry whose index the settings hold, or the first
        // one when that index is no longer in the list.
        m_user->selectIndexOrFirst(CSettings::readInt(u"LAST"_s, u"WHO"_s, 0));
        return;
    }
    // The rule's own user first: looking only for an entry that begins with
    // the nickname would give a rule of "AB" to "ABC" when that comes first.
    int found = m_user->findText(nickname, Qt::MatchFixedString);
    const int count = m_user->count();
    // Without an exact match, takes the first entry that begins with the nickname, looking at
    // entry 0 last: 3 entries are tried as 1, 2, 0. An empty list never enters the loop, so there
    // is no division by zero.
    for (int step = 1; found < 0 && step <= count; ++step) {
        const int entry = step % count;
        if (m_user->itemText(entry).startsWith(nickname, Qt::CaseInsensitive))
            found = entry;
    }
    // Still -1 when nothing matched: the box then shows no user, and onOk stores "?" unless one is
    // chosen.
    m_user->setCurrentIndex(found);
}

int CPeriodicDialog::shownKind() const
{
    return m_event->isChecked() ? CPeriodicRecord::Event : CPeriodicRecord::Todo;
}

int CPeriodicDialog::shownPeriodicity() const
{
    const int checked = m_periodicityGroup->checkedId();
    // checkedId is -1 when no button is checked, which counts as daily.
    return checked >= 0 ? checked : CPeriodicRecord::Daily;
}

void CPeriodicDialog::applyKindRules()
{
    const bool event = shownKind() == CPeriodicRecord::Event;
    m_tree->setEnabled(!event);
    m_fromDueDate->setEnabled(!event);
    m_fromCompletion->setEnabled(!event);
    m_allDay->setEnabled(event);
    m_time->setEnabled(event && !m_allDay->isChecked());
}

// A new periodicity brings its own default lead time and replaces a number typed before.
// loadRecord calls applyPeriodicityRules directly, which leaves that field alone.
void CPeriodicDialog::onPeriodicityClicked(int periodicity)
{
    applyPeriodicityRules();
    m_daysBefore->setText(QString::number(CPeriodicRecord::defaultDaysBefore(periodicity)));
}

// Sets up the day number and the list for the chosen periodicity. An empty caption or entry list
// means the field does not apply: daily uses neither, weekly only the list, monthly only the day,
// yearly both.
void CPeriodicDialog::applyPeriodicityRules()
{
    const int periodicity = shownPeriodicity();
    m_list->clear();
    QStringList entries;
    QString dayCaption;
    QString listCaption;
    switch (periodicity) {
    case CPeriodicRecord::Weekly:
        entries = CPeriodicRecord::weekdayNames();
        listCaption = u"Day of week"_s;
        break;
    case CPeriodicRecord::Monthly:
        dayCaption = u"Day"_s;
        break;
    case CPeriodicRecord::Yearly:
        entries = CPeriodicRecord::monthNames();
        dayCaption = u"Day"_s;
        listCaption = u"Month"_s;
        break;
    default:
        break;
    }
    m_list->addItems(entries);
    m_list->setCurrentIndex(entries.isEmpty() ? -1 : 0);
    m_list->setEnabled(!entries.isEmpty());
    // More than appearance: onOk reads this state to decide whether the day number is checked at
    // all.
    m_dayNumber->setEnabled(!dayCaption.isEmpty());
    m_dayLabel->setText(dayCaption);
    m_listLabel->setText(listCaption);
}

void CPeriodicDialog::updateAlarmIcon()
{
    const bool on = m_alarm->isChecked();
    m_alarmIcon->setPixmap(iconPixmap(u":/icons/alarm.svg"_s, !on));
    m_alarmIcon->setProperty("alarm", on);
}

// Reads a whole number from first to last, both included. On failure the user has already been
// told, so the caller only has to return; value is overwritten even then and must not be used.
bool CPeriodicDialog::readInteger(QLineEdit *field, int first, int last, int &value)
{
    bool isNumber = false;
    // Spaces around the number are accepted: " 7 " gives 7. An empty field is not a number and is
    // refused.
    value = field->text().trimmed().toInt(&isNumber);
    if (!isNumber) {
        refuse(u"Please enter an integer."_s, field);
        return false;
    }
    if (value < first || value > last) {
        refuse(u"Please enter an integer between %1 and %2."_s.arg(first).arg(last), field);
        return false;
    }
    return true;
}

void CPeriodicDialog::refuse(const QString &message, QWidget *field)
{
    // The message comes first, so that the focus set afterwards ends up in the field to correct.
    appState().prompt->showMessage(message);
    field->setFocus();
    // In a line edit the text is selected too, so that typing replaces the refused entry; the tree
    // and the description only get the focus.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->selectAll();
}

// Runs the checks one after the other and stops at the first that fails, with the dialog still
// open. Nothing is written to the record until all have passed.
void CPeriodicDialog::onOk()
{
    const int kind = shownKind();
    const int periodicity = shownPeriodicity();
    // The day number counts only where it is asked for; elsewhere it is
    // disabled and cannot be corrected.
    int dayNumber = 1;
    if (m_dayNumber->isEnabled() && !readInteger(m_dayNumber, 1, maxDayNumber, dayNumber))
        return;
    int daysBefore = 0;
    if (!readInteger(m_daysBefore, 0, maxDaysBefore, daysBefore))
        return;
    const QString description = m_description->toPlainText();
    // The size counts UTF-16 units, so a character outside the basic plane, such as many emoji,
    // counts as two.
    if (description.size() > descriptionLength) {
        refuse(u"Please enter no more than %1 characters."_s.arg(descriptionLength), m_description);
        return;
    }
    const bool projectChosen = !m_tree->selectedItems().isEmpty();
    // An event may go without a project; it is then stored with project 0.
    if (kind == CPeriodicRecord::Todo && !projectChosen) {
        refuse(noProjectMessage, m_tree);
        return;
    }
    // checkHasUsers shows its own message and moves the focus, so nothing is added here.
    if (!m_user->checkHasUsers())
        return;
    const int listIndex = m_list->currentIndex();
    // Day 31 with April (index 3) is refused because 31 > 30. The test for a negative index comes
    // before daysInMonth, which would give 0 and so refuse every day.
    if (periodicity == CPeriodicRecord::Yearly && listIndex >= 0 && dayNumber > daysInMonth(listIndex)) {
        refuse(invalidDateMessage, m_dayNumber);
        return;
    }
    // The days 29 to 31 do not occur in every month, so a monthly rule has to stop before them.
    if (periodicity == CPeriodicRecord::Monthly && dayNumber > maxMonthlyDay) {
        refuse(monthlyDayMessage, m_dayNumber);
        return;
    }

    CPeriodicRecord &record = *m_record;
    record.projectId = projectChosen ? m_tree->currentProject() : 0;
    record.projectName = m_tree->ProjectName(record.projectId);
    record.priority = m_priority->priority();
    record.kind = kind;
    record.text = m_text->text();
    record.description = description;
    record.periodicity = periodicity;
    // Both are cleared first, so that a yearly rule of 15 March changed to daily does not keep 15
    // and 2.
    record.param1 = 0;
    record.param2 = 0;
    switch (periodicity) {
    case CPeriodicRecord::Weekly:
        // No selection (-1) is stored as the first entry, 0.
        record.param1 = std::max(listIndex, 0);
        break;
    case CPeriodicRecord::Monthly:
        record.param1 = dayNumber;
        break;
    case CPeriodicRecord::Yearly:
        record.param1 = dayNumber;
        record.param2 = std::max(listIndex, 0);
        break;
    default:
        break;
    }
    const bool timed = kind == CPeriodicRecord::Event && !m_allDay->isChecked();
    record.time = timed ? m_time->time().toString(u"HH:mm"_s) : QString();
    record.nickname = m_user->currentIndex() >= 0 ? m_user->currentText() : QString();
    // Reached when the box has entries but none is selected, as after selectUser found no match.
    if (record.nickname.isEmpty())
        record.nickname = u"?"_s;
    record.alarmFlag = m_alarm->isChecked() ? 1 : 0;
    record.daysBefore = daysBefore;
    // The completion button may still be checked, though disabled, after a switch to event, so the
    // kind is tested as well.
    record.fromCompletion = kind == CPeriodicRecord::Todo && m_fromCompletion->isChecked();
    // Called last, when the fields above have their new values.
    record.updateTexts();
    accept();
}

// Deletes the rule's row by its ID as one recorded change and closes the dialog. The record object
// itself is not altered.
void CPeriodicDialog::onDelete()
{
    // The tasks and events already made from the rule stay.
    const CRecordedChange step(*m_db, u"Delete periodic item"_s);
    // A failure is in the database's error report; the list shows what is left.
    static_cast<void>(m_db->DeleteWhere(u"tPeriodique"_s, u"ID"_s, m_record->id));
    // Ends with the same result as Cancel, so the result code alone does not tell a caller that
    // the rule was deleted.
    reject();
}

// QDialog's accept and reject both end here, so the projects are restored whichever way the dialog
// is closed. This happens before QDialog::done, whose signals then find the old values in place.
void CPeriodicDialog::done(int result)
{
    appState().currentProject = m_savedProject;
    appState().currentParentProject = m_savedTopProject;
    QDialog::done(result);
}
