#include "cmainlistview.h"

#include "cquickentryfield.h"

#include "agenda/cagendamode.h"
#include "agenda/callevents.h"
#include "appstate/cappstate.h"
#include "appstate/ctimerworkpause.h"
#include "lists/clistmode.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "lists/listimages.h"
#include "log/clogmode.h"
#include "periodic/cperiodicmode.h"
#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/ceventrecord.h"
#include "store/cperiodicrecord.h"
#include "store/ctaskrow.h"
#include "core/csettings.h"
#include "store/itemends.h"
#include "core/strftime.h"
#include "todo/ctodomode.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Image numbers run from 0 to 6 and also index the table of seven tips in setButtons without a
// check, so the two must grow together.
constexpr int buttonImageCount = 7;
constexpr int modeIconSize = 32;

// Where the list starts, below the header (and the quick entry field above
// it), and the margins around it.
constexpr int listTop = 80;
constexpr int margin = 10;
// The smallest area placeControls lays out for. The pane itself may be as narrow as 200 pixels;
// its controls then run past the right edge and are clipped instead of squeezed.
constexpr int placementWidth = 620;
constexpr int placementHeight = 100;

const QString projectFilterMark = u"Projet = "_s;

/// The object of the list mode id. Every mode of the table of list modes
/// has its case here: the build warns of a missing one.
std::unique_ptr<CListMode> createListMode(ListModeId id)
{
    switch (id) {
    case ListModeId::Agenda:
        return std::make_unique<CAgendaMode>();
    case ListModeId::Todo:
        return std::make_unique<CTodoMode>();
    case ListModeId::Log:
        return std::make_unique<CLogMode>();
    case ListModeId::AllEvents:
        return std::make_unique<CAllEventsMode>();
    case ListModeId::Periodic:
        return std::make_unique<CPeriodicMode>();
    case ListModeId::None:
        break;
    }
    return nullptr;
}

/// The id of the task, event or periodic rule of a row, 0 for another row.
int itemId(const CListRow &row)
{
    // Tasks and events are kept in separate tables, so the same number can occur in both. The
    // result identifies an item only together with the list the row comes from.
    if (const auto *task = dynamic_cast<const CTaskRow *>(&row))
        return task->id;
    if (const auto *event = dynamic_cast<const CEventRecord *>(&row))
        return event->id;
    if (const auto *rule = dynamic_cast<const CPeriodicRecord *>(&row))
        return rule->id;
    return 0;
}

} // namespace

// The order matters: headerTop measures the quick entry field, and wireMode hands m_list to each
// mode, so both widgets must exist before the modes are set and the controls placed. m_modes is
// sized first because setMode stores by index into it.
CMainListView::CMainListView(QWidget *parent)
    : QWidget(parent)
    , m_modes(listModes().size())
    , m_listImages(listImages())
    , m_buttonImages(numberedIcons(u":/icons/buttons/button%1.svg"_s, buttonImageCount, 1))
{
    m_quickEntry = new CQuickEntryField(this);
    m_quickEntry->setObjectName(u"quickEntryField"_s);
    connect(m_quickEntry, &CQuickEntryField::stored, this, &CMainListView::showStoredItem);
    buildHeader();
    m_list = new CRowStyleListCtrl(this);
    connect(m_quickEntry, &CQuickEntryField::left, m_list, [this] { m_list->setFocus(Qt::OtherFocusReason); });
    m_list->setObjectName(u"list"_s);
    m_list->setImages(m_listImages);
    connect(m_list, &CRowStyleListCtrl::cellClicked, this, &CMainListView::onCellClicked);
    connect(m_list, &CRowStyleListCtrl::cellDoubleClicked, this, &CMainListView::onCellDoubleClicked);
    connect(m_list, &CRowStyleListCtrl::rowSelected, this, &CMainListView::onRowSelected);
    connect(m_list, &CRowStyleListCtrl::headerClicked, this, &CMainListView::onHeaderClicked);
    for (const ListModeRow &row : listModes())
        setMode(row.id, createListMode(row.id));

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CMainListView::OnTimer);
    // At the minimum height the list keeps 30 pixels: of the 120 below headerTop, 80 go to the
    // header area and 10 to the bottom margin.
    setMinimumSize(200, headerTop() + listTop + 40);
    placeControls();
}

CMainListView::~CMainListView() = default;

// Builds the header widgets once for all modes. Later calls change just their texts, images,
// visibility and enabled state, so the widgets must not depend on the mode shown.
void CMainListView::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(u"listHeader"_s);

    m_icon = new QLabel(m_header);
    m_icon->setObjectName(u"modeIcon"_s);
    m_icon->setFixedSize(modeIconSize, modeIconSize);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        auto *button = new QToolButton(m_header);
        button->setObjectName(u"modeButton%1"_s.arg(i + 1));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(false);
        button->setFixedSize(26, 24);
        button->hide();
        // The handler gets the button's position, not its image; onButton works out the meaning
        // from the current mode, so one connection serves both sets of buttons.
        connect(button, &QToolButton::clicked, this, [this, i] { onButton(int(i)); });
        buttons->addWidget(button);
        m_buttons[i] = button;
    }

    m_userCaption = new QLabel(u"User"_s, m_header);
    m_userCaption->setObjectName(u"userCaption"_s);
    m_userCombo = new QComboBox(m_header);
    m_userCombo->setObjectName(u"userFilter"_s);
    // A nickname is at most 10 characters.
    m_userCombo->setMinimumContentsLength(10);
    m_userCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_userCaption->setBuddy(m_userCombo);
    // QComboBox emits activated for a choice by the user but not for setCurrentIndex. Code that
    // changes the entry itself must call onUserChosen, as showStoredItem does.
    connect(m_userCombo, &QComboBox::activated, this, &CMainListView::onUserChosen);

    m_progress = new QProgressBar(m_header);
    m_progress->setObjectName(u"doneProgress"_s);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // The bar gives way first when the header is short of room; the count never does.
    m_progress->setMinimumWidth(40);
    m_progress->setMaximumWidth(140);
    m_countText = new QLabel(u"Done Task"_s, m_header);
    m_countText->setObjectName(u"countText"_s);
    // Reserves room for counts of four digits, so the header does not shift as the numbers change.
    m_countText->setMinimumWidth(m_countText->fontMetrics().horizontalAdvance(u"Task(s): 0000 / Done: 0000  (100%)"_s));

    m_projectCaption = new QLabel(u"Project"_s, m_header);
    m_projectCaption->setObjectName(u"projectCaption"_s);
    m_projectLine = new QLineEdit(m_header);
    m_projectLine->setObjectName(u"projectLine"_s);
    m_projectLine->setReadOnly(true);
    m_projectCaption->setBuddy(m_projectLine);
    // The lists that hide the counts or the project line keep their room, so
    // that the user filter stays in its place from one list to the next.
    for (QWidget *hidden : {static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_projectLine)}) {
        QSizePolicy policy = hidden->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        hidden->setSizePolicy(policy);
    }

    auto *topRow = new QHBoxLayout;
    topRow->addLayout(buttons);
    topRow->addSpacing(16);
    topRow->addWidget(m_userCaption);
    topRow->addWidget(m_userCombo);
    topRow->addSpacing(16);
    topRow->addWidget(m_progress);
    topRow->addWidget(m_countText);
    topRow->addStretch(1);

    auto *bottomRow = new QHBoxLayout;
    bottomRow->addWidget(m_projectCaption);
    bottomRow->addWidget(m_projectLine, 1);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(6);
    rows->addLayout(topRow);
    rows->addLayout(bottomRow);

    auto *layout = new QHBoxLayout(m_header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addLayout(rows, 1);
}

// Stores the tree and the description before wiring, because wireMode passes m_description on to
// every mode. Each call with a tree adds another connection for renames, so one call per tree is
// enough.
void CMainListView::Attach(CProjectTree *tree, CDataClient *description)
{
    m_tree = tree;
    m_description = description;
    m_list->setImages(m_listImages);
    for (const ListModeRow &row : listModes())
        wireMode(row.id);
    if (tree) {
        tree->Init(u"tProjet"_s, u"Nom"_s, u"UpProjet"_s, u"Nom"_s);
        // These functions keep the bare tree pointer, so the tree must outlive the link or the
        // link must be replaced first.
        setProjectTreeLink({&tree->client(), [tree](long id) { return tree->PathText(int(id)); },
                            [tree] { return tree->EnsureBuilt(); },
                            [tree] { return tree->LoadWithFilter(QString()); }});
        // The project line shows the path of the projects listed, which a
        // rename changes.
        connect(tree, &CProjectTree::projectRenamed, this, [this] {
            if (CListMode *todo = m_mode == ListModeId::Todo ? currentMode() : nullptr)
                UpdateHeader(todo->kind(), todo->filter());
        });
    }
}

bool CMainListView::CreateTutorialTask(int n)
{
    auto *todo = dynamic_cast<CTodoMode *>(mode(ListModeId::Todo));
    return todo && todo->CreateTutorialTask(n);
}

void CMainListView::setProjectTreeLink(const ProjectTreeLink &link)
{
    m_treeLink = link;
    if (m_treeLink.client) {
        m_treeLink.client->setNextClient(treeMode());
        m_treeLink.client->setDatabase(m_db);
    }
}

void CMainListView::setMode(ListModeId id, std::unique_ptr<CListMode> mode)
{
    if (!findListMode(id))
        return;
    // Replacing the shown mode leaves no mode current, so the next ShowMode activates the new
    // object instead of returning early because the id is unchanged.
    if (id == m_mode)
        m_mode = ListModeId::None;
    m_modes[std::size_t(id)] = std::move(mode);
    wireMode(id);
    // The assignment above destroyed the former mode, so the tree's client must be pointed at its
    // replacement.
    if (findListMode(id)->followsProjectTree && m_treeLink.client)
        m_treeLink.client->setNextClient(treeMode());
}

CListMode *CMainListView::treeMode() const
{
    const auto rows = listModes();
    const auto follower = std::ranges::find_if(rows, &ListModeRow::followsProjectTree);
    return follower == rows.end() ? nullptr : mode(follower->id);
}

// Gives a mode all it shares with the pane. It runs when the mode is set and again from Attach,
// when the description becomes known; an empty slot is skipped.
void CMainListView::wireMode(ListModeId id)
{
    CListMode *mode = this->mode(id);
    if (!mode)
        return;
    mode->setQueryFormat(u"%s"_s);
    mode->setNextClient(m_description);
    mode->setListControl(m_list);
    mode->setOwner(this);
    // The kind is the number of a ListHeaderKind, which UpdateHeader casts back to choose the
    // header.
    mode->setKind(int(findListMode(id)->header));
    mode->setHost(this);
    mode->setDatabase(m_db);
}

// Drops the pane's recordset first, since it belongs to the previous connection, then hands the
// new one to the entry field, the description, the tree and all modes. The pointer may be null;
// the methods that read data check for that.
void CMainListView::SetDatabase(CGenDatabase *db)
{
    m_db = db;
    m_rs.reset();
    m_quickEntry->setDatabase(db);
    if (m_description)
        m_description->setDatabase(db);
    if (m_treeLink.client)
        m_treeLink.client->setDatabase(db);
    for (auto &mode : m_modes) {
        if (mode)
            mode->setDatabase(db);
    }
    // Without this, ShowMode would take the same list as already shown and leave the rows of the
    // previous file standing.
    m_mode = ListModeId::None;
    emit modeChanged();
}

// Refills the filter from the user table with signals blocked, so that filling does not look like
// a change. The combo is cleared before the query, so a failed query leaves it empty. A filtered
// user who is no longer listed gives index -1, which selects no entry.
void CMainListView::FillUserCombo()
{
    if (!m_db || !m_db->IsOpen())
        return;
    const QSignalBlocker blocker(m_userCombo);
    m_userCombo->clear();
    if (!m_db->OpenRecordset(m_rs,
                             u"SELECT tCollaborateur.[ID], tCollaborateur.[Initiales] FROM tCollaborateur "
                             "ORDER BY tCollaborateur.[Initiales]"_s))
        return;
    // Each entry carries its user's ID: a nickname shown is not always the
    // stored text (a NUL, bytes that are not UTF-8), so it is never looked up.
    m_userCombo->addItem(u"All"_s, 0);
    while (m_db->Next(m_rs.get()))
        m_userCombo->addItem(m_rs->GetField(1), m_rs->GetFieldInt(0));
    const int user = appState().userFilter;
    m_userCombo->setCurrentIndex(user == 0 ? 0 : m_userCombo->findData(user));
}

void CMainListView::onUserChosen(int index)
{
    if (!m_db || !m_db->IsOpen() || index < 0)
        return;
    int user = m_userCombo->itemData(index).toInt();
    // A user removed since the combo was filled leaves the filter off.
    if (user != 0
        && m_db->Exists(u"SELECT tCollaborateur.[ID] FROM tCollaborateur WHERE tCollaborateur.[ID] = ?"_s, {user}) != 1)
        user = 0;
    // The filter must be stored before the refresh, because the agenda header reads it from the
    // application state when it builds its query.
    appState().userFilter = user;
    CSettings::writeInt(u"Options"_s, u"Qui"_s, user);
    if (CListMode *mode = currentMode())
        mode->Refresh(true);
    refreshCompanion();
}

// Switches the list in two stages. Up to the tree check a failure returns false with the former
// mode still current; after that the new mode stays current even if setting its index or
// activating it fails. The outgoing column layout is saved first, even when the call then finds
// the list already shown.
bool CMainListView::ShowMode(ListModeId mode, int index)
{
    if (m_mode != ListModeId::None)
        saveCurrentLayout();
    const ListModeRow *row = findListMode(mode);
    if (!row)
        return false;
    const bool hasIndex = row->hasIndex();
    if (mode == m_mode && (!hasIndex || index == m_index))
        return true;
    if (hasIndex && !findListView({mode, index}))
        return false;
    CListMode *shown = this->mode(mode);
    if (!shown)
        return false;
    if (row->followsProjectTree && m_treeLink.ensureBuilt && !m_treeLink.ensureBuilt())
        return false;

    // Set before the activation, because setModeIcon and updateAgendaHeader read the current mode
    // and index while the header is being filled.
    m_mode = mode;
    m_index = hasIndex ? index : 0;
    emit modeChanged();
    if (m_description)
        m_description->setQueryFormat(QString::fromUtf16(row->descriptionQuery));
    emit descriptionEditable(row->descriptionEditable);
    emit projectTreeEnabled(row->followsProjectTree);
    if (hasIndex && !shown->setModeIndex(m_index))
        return false;
    const bool activated = shown->Activate();
    applyLineOption();
    return activated;
}

void CMainListView::applyLineOption()
{
    const CListMode *shown = currentMode();
    if (!shown)
        return;
    const QString name = shown->Name();
    if (name == u"TODO"_s || name == u"LOG"_s)
        m_list->setGridLines(appState().options.line != 0);
}

CListMode *CMainListView::currentMode() const
{
    return mode(m_mode);
}

// An id outside the table gives null instead of an access past the vector. The index is the id
// itself, so the ids in the table must count up from 0 without gaps.
CListMode *CMainListView::mode(ListModeId id) const
{
    return findListMode(id) ? m_modes[std::size_t(id)].get() : nullptr;
}

void CMainListView::saveCurrentLayout()
{
    if (CListMode *mode = currentMode())
        mode->saveColumnLayout();
}

bool CMainListView::UpdateHeader(int kind, const QString &text)
{
    // The log has no counts and no project line: empty boxes would only
    // look like something failed to load.
    const auto header = ListHeaderKind(kind);
    // Counts held back belong to a todo header shown before.
    if (header != ListHeaderKind::Todo)
        m_heldCounts.reset();
    m_progress->setVisible(header != ListHeaderKind::Log);
    m_projectLine->setVisible(header != ListHeaderKind::Log);
    bool done = true;
    switch (header) {
    case ListHeaderKind::Todo:
        done = updateTodoHeader(text);
        break;
    case ListHeaderKind::Log:
        setModeIcon(header);
        setButtons({0, 0, 0}, false);
        m_progress->setValue(0);
        m_countText->clear();
        m_projectLine->clear();
        m_projectCaption->clear();
        m_userCombo->setEnabled(false);
        break;
    case ListHeaderKind::Agenda:
    case ListHeaderKind::AllEvents:
        setModeIcon(header);
        done = updateAgendaHeader();
        break;
    case ListHeaderKind::Periodic:
        setModeIcon(header);
        setButtons({0, 0, 0}, false);
        m_progress->setValue(0);
        m_countText->clear();
        m_projectLine->clear();
        m_projectCaption->clear();
        m_userCombo->setEnabled(true);
        break;
    default:
        return false;
    }
    return done;
}

bool CMainListView::updateTodoHeader(const QString &text)
{
    setModeIcon(ListHeaderKind::Todo);
    setButtons({1, 2, 6}, true);
    m_userCombo->setEnabled(true);
    if (!m_db)
        return false;
    if (m_holdCounts) {
        // Read once the list is drawn (showHeldCounts).
        m_heldCounts = text;
        m_progress->setValue(0);
        m_countText->clear();
    } else if (!showTodoCounts(text)) {
        return false;
    }
    m_projectCaption->setText(u"Project"_s);
    const CListMode *todo = mode(ListModeId::Todo);
    // While a search is active the line tells the number of rows found, as the hits can come from
    // several projects and no single path would fit.
    if (todo && !todo->findText().isEmpty())
        m_projectLine->setText(u"Found: %1"_s.arg(todo->rows().size()));
    else
        m_projectLine->setText(projectLineFor(text));
    return true;
}

// Reads the open and done tasks for the filter and shows them. With 3 open and 1 done the bar runs
// to 4 and stands at 1, and the text reads "Task(s): 4 / Done: 1  (25%)". The division rounds
// down, so 199 of 200 gives 99%, and 100% appears when no task is open.
bool CMainListView::showTodoCounts(const QString &text)
{
    int open = 0;
    int done = 0;
    if (!m_taskCounts.read(*m_db, text, open, done))
        return false;
    const int total = open + done;
    // An empty range would draw as a busy indicator: no task shows an empty bar.
    m_progress->setRange(0, total > 0 ? total : 1);
    // Follows the range because QProgressBar ignores a value outside the range it has at that
    // moment.
    m_progress->setValue(done);
    m_countText->setText(total == 0 ? u"No task"_s
                                    : u"Task(s): %1 / Done: %2  (%3%)"_s.arg(total).arg(done).arg(done * 100 / total));
    return true;
}

void CMainListView::holdCounts()
{
    m_holdCounts = true;
    m_heldCounts.reset();
}

void CMainListView::showHeldCounts()
{
    m_holdCounts = false;
    // The text is taken out before the counts are read, so a second call shows nothing again. If
    // another kind of header came in between, UpdateHeader has dropped the text and the header is
    // left alone.
    if (const std::optional<QString> text = std::exchange(m_heldCounts, std::nullopt); text && m_db)
        showTodoCounts(*text);
}

// Turns a filter into the project line. For "Projet = 12" the mark is found at 0 and is 9
// characters long, so the rest, "12", is looked up as a path. A filter without the mark covers all
// projects; without a path function the line shows a dash.
QString CMainListView::projectLineFor(const QString &text) const
{
    const qsizetype mark = text.indexOf(projectFilterMark);
    if (mark < 0)
        return u"All"_s;
    if (!m_treeLink.pathText)
        return u"-"_s;
    return m_treeLink.pathText(CGenRecordSet::toInt(text.mid(mark + projectFilterMark.size())));
}

// Shows the first event later than now in the project line. At 14:05 an event of today at 14:05 is
// past and one at 14:06 counts, as does any of a later day. An event of today without a time is
// not found, since an empty time does not compare as later.
bool CMainListView::updateAgendaHeader()
{
    if (m_mode == ListModeId::Agenda)
        setButtons({3, 4, 5}, true);
    else
        setButtons({0, 0, 0}, false);
    if (!m_db)
        return false;
    const QDateTime now = CClock::now();
    const QString today = now.date().toString(u"yyyy-MM-dd"_s);
    const int user = appState().userFilter;
    // The inner join leaves out events whose user does not exist, while the left join keeps those
    // without an end. Parameter 1 serves twice, so the date and time fill three places and the
    // user becomes parameter 3.
    QString sql = u"SELECT tEvent.[Quand], tEvent.[Temps], tCollaborateur.[Initiales], tEvent.[Event], "
                  "tEventEnd.[Jour], tEventEnd.[Temps] FROM (tEvent INNER JOIN tCollaborateur ON tEvent.[Qui] = "
                  "tCollaborateur.[ID]) LEFT JOIN tEventEnd ON tEventEnd.[Event] = tEvent.[ID] WHERE "
                  "((tEvent.[Quand] > ?1) OR ((tEvent.[Quand] = ?1) AND (tEvent.[Temps] > ?2)))"_s;
    QVariantList values{today, now.toString(u"HH:mm"_s)};
    if (user != 0) {
        sql += u" AND (tCollaborateur.[ID] = ?3)"_s;
        values.append(user);
    }
    sql += u" ORDER BY tEvent.[Quand], tEvent.[Temps]"_s;
    if (!m_db->OpenRecordset(m_rs, sql, values))
        return false;
    m_progress->setValue(0);
    m_userCombo->setEnabled(true);
    m_projectCaption->setText(u"Next event"_s);
    m_countText->clear();
    if (!m_db->Next(m_rs.get())) {
        m_projectLine->setText(u"None"_s);
        return true;
    }
    const QString when = m_rs->GetField(0);
    // A date that cannot be read is shown as its stored text instead of a formatted day.
    const QDate day = CDateCalc::dayOfText(when);
    const QString date = day.isValid() ? strftimeText(u"%a, %d.%b"_s, QDateTime(day, QTime(0, 0))) : when;
    // A timed event shows its span, "10:00–11:30".
    const QString time = m_rs->GetField(1).isEmpty()
        ? QString()
        : eventSpanText(CDateCalc::dayText(day), m_rs->GetField(1), m_rs->GetField(4), m_rs->GetField(5));
    const QString event = m_rs->GetField(3);
    if (user != 0)
        m_projectLine->setText(u"( %1  %2 ): %3"_s.arg(date, time, event));
    else
        m_projectLine->setText(u"%1 ( %2  %3 ): %4"_s.arg(m_rs->GetField(2), date, time, event));
    // Released after the last field is used; the texts above are read straight from this
    // recordset.
    m_rs.reset();
    return true;
}

void CMainListView::setModeIcon(ListHeaderKind kind)
{
    const ListModeRow *row = findListMode(m_mode);
    std::size_t index = std::size_t(m_index);
    if (!row || row->header != kind) {
        const auto rows = listModes();
        const auto first = std::ranges::find(rows, kind, &ListModeRow::header);
        if (first == rows.end())
            return;
        row = &*first;
        index = 0;
    }
    const ListModeView &view = row->views[index];
    m_icon->setPixmap(resourceIcon(headerIconPath(view), modeIconSize).pixmap(modeIconSize, modeIconSize));
    m_icon->setProperty("iconName", QString::fromUtf16(view.headerIcon));
}

// Each number selects both the icon and the tip of one position: {3, 4, 5} gives previous period,
// today and next period. Numbers must stay within 0 to 6; 0 has an empty tip and goes with hidden
// buttons.
void CMainListView::setButtons(const std::array<int, 3> &images, bool shown)
{
    static const std::array<QString, 7> tips = {
        QString(), u"Todo++"_s, u"Todo all"_s, u"Previous period"_s, u"Today"_s, u"Next period"_s, u"Find"_s,
    };
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        QToolButton *button = m_buttons[i];
        const int image = images[i];
        button->setIcon(m_buttonImages.value(image));
        button->setToolTip(tips[std::size_t(image)]);
        button->setProperty("image", image);
        button->setVisible(shown);
    }
}

void CMainListView::onButton(int button)
{
    if (m_mode == ListModeId::Agenda) {
        if (button == 0)
            PreviousPeriod();
        else if (button == 1)
            Today();
        else
            NextPeriod();
        return;
    }
    if (m_mode != ListModeId::Todo)
        return;
    if (button == 2) {
        emit findRequested();
        return;
    }
    // Must be a named object: it lasts to the end of the function and so covers whichever command
    // runs, while a temporary would end at once.
    const CTimerWorkPause pause;
    if (button == 0)
        TodoPlusPlus();
    else
        TodoAll();
}

// The agenda object exists while another list is shown, so the three period commands check the
// current mode and return false unless the agenda is on screen.
bool CMainListView::PreviousPeriod()
{
    CListMode *agenda = m_mode == ListModeId::Agenda ? currentMode() : nullptr;
    return agenda && agenda->RunCommand(ListCommand::PreviousPeriod);
}

bool CMainListView::Today()
{
    CListMode *agenda = m_mode == ListModeId::Agenda ? currentMode() : nullptr;
    return agenda && agenda->RunCommand(ListCommand::Today);
}

bool CMainListView::NextPeriod()
{
    CListMode *agenda = m_mode == ListModeId::Agenda ? currentMode() : nullptr;
    return agenda && agenda->RunCommand(ListCommand::NextPeriod);
}

bool CMainListView::TodoPlusPlus()
{
    CListMode *todo = mode(ListModeId::Todo);
    if (!todo)
        return false;
    if (m_treeLink.reload)
        m_treeLink.reload();
    return todo->Reset();
}

bool CMainListView::TodoAll()
{
    CListMode *todo = mode(ListModeId::Todo);
    return todo && todo->RunCommand(ListCommand::TodoAll);
}

bool CMainListView::FindInTodo(const QString &text)
{
    CListMode *todo = m_mode == ListModeId::Todo ? currentMode() : nullptr;
    if (!todo)
        return false;
    if (m_treeLink.reload)
        m_treeLink.reload();
    // The tasks found come from every project; the header counts what was found.
    const bool found = todo->Search(text);
    // The empty filter makes the counts cover all projects. This must follow the search, because
    // the header takes the number found from the rows and the find text of the mode.
    UpdateHeader(todo->kind(), QString());
    return found;
}

void CMainListView::RefreshCurrent()
{
    if (CListMode *mode = currentMode())
        mode->Refresh(true);
}

// Runs each second and passes false where a refresh after a command passes true. It does nothing
// while timerWork is off in the application state.
void CMainListView::OnTimer()
{
    CListMode *mode = currentMode();
    if (mode && appState().timerWork)
        mode->Refresh(false);
}

void CMainListView::refreshCompanion()
{
    if (CListHost *other = companion())
        other->RefreshCurrent();
}

// A row or column below 0 means no cell; the image is then -1 and the list is not asked.
ListHit CMainListView::hitAt(int row, int column) const
{
    return ListHit{row, column, row >= 0 && column >= 0 ? m_list->cellImage(row, column) : -1};
}

void CMainListView::onCellClicked(int row, int column)
{
    CListMode *mode = currentMode();
    if (!mode || row < 0 || column < 0)
        return;
    ListHit hit = hitAt(row, column);
    clickCell(*mode, hit);
}

// Compares the database's write stamp before and after the click. If they are equal nothing was
// written and the companion is left alone; otherwise it gets the earlier stamp, so that it can
// judge the writes since then.
void CMainListView::clickCell(CListMode &mode, ListHit &hit)
{
    const qint64 stamp = writeStamp();
    mode.OnCellClick(hit);
    // A click in the todo list writes at most the status of its task: the
    // today pane changes only when that task shows there.
    CListHost *other = companion();
    if (m_mode == ListModeId::Todo && other && writeStamp() != stamp)
        other->RefreshAfterTaskWrites(stamp);
}

// Gives 0 without an open file, so two readings are equal and clickCell sees no write.
qint64 CMainListView::writeStamp() const
{
    return m_db && m_db->IsOpen() ? m_db->writeStamp() : 0;
}

void CMainListView::onCellDoubleClicked(int row, int column)
{
    CListMode *mode = currentMode();
    if (!mode)
        return;
    // Remembered before the mode's handler runs, so the companion refresh below follows the list
    // that was double-clicked even if the handler shows another one.
    const ListModeId shownMode = m_mode;
    ListHit hit = hitAt(row, column);
    if (row < 0) {
        mode->OnEmptyDoubleClick(&hit);
    } else if (shownMode != ListModeId::Todo || column != 0) {
        mode->OnRowDoubleClick(hit);
    } else {
        // A double click on the todo list's check box is a second click on it.
        clickCell(*mode, hit);
        return;
    }
    if (shownMode == ListModeId::Agenda || shownMode == ListModeId::Todo || shownMode == ListModeId::AllEvents)
        refreshCompanion();
}

void CMainListView::onRowSelected(int row)
{
    if (CListMode *mode = currentMode()) {
        ListHit hit = hitAt(row, 0);
        mode->OnRowSelected(hit);
    }
}

void CMainListView::onHeaderClicked(int column)
{
    if (CListMode *mode = currentMode())
        mode->OnHeaderClick(column);
}

// The state of the user combo lasts until the next UpdateHeader, which enables or disables it for
// its own header.
void CMainListView::setPaneEnabled(bool enabled)
{
    m_userCombo->setEnabled(enabled);
    m_list->setEnabled(enabled);
    m_quickEntry->setEnabled(enabled);
}

void CMainListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void CMainListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeControls();
    // The check keeps a repeated showing from restarting the interval of a running timer.
    if (!m_timer.isActive())
        m_timer.start();
}

// 6 pixels above the quick entry field and 4 below it: a field 24 high puts the header at 34. The
// minimum size and placeControls both build on this.
int CMainListView::headerTop() const
{
    return 6 + m_quickEntry->sizeHint().height() + 4;
}

// With a width of 500 the controls are laid out for 620 and are 600 wide. With a height of 400 and
// the header at 34, the list starts at 114 and is 276 high, ending 10 above the bottom edge.
void CMainListView::placeControls()
{
    const int w = std::max(width(), placementWidth);
    const int top = headerTop();
    const int h = std::max(height(), placementHeight + top);
    m_quickEntry->setGeometry(margin, 6, w - 2 * margin, m_quickEntry->sizeHint().height());
    m_header->setGeometry(margin, top, w - 2 * margin, listTop - 12);
    m_list->setGeometry(margin, top + listTop, w - 2 * margin, h - top - listTop - margin);
}

void CMainListView::focusQuickEntry()
{
    m_quickEntry->activate();
}

void CMainListView::showStoredItem(const QuickEntryStored &item)
{
    if (!m_db || !m_db->IsOpen())
        return;
    bool shown = false;
    if (item.kind == QuickEntryDraft::Task) {
        // The task may be in a project made for it, or in one the list does not show.
        std::unique_ptr<CGenRecordSet> rs;
        const int project =
            m_db->OpenFirst(rs, u"SELECT Projet FROM tTache WHERE ID = ?"_s, {item.id}) ? rs->GetFieldInt(0) : 0;
        // A project made along with the task must be in the tree before SelectProject can find it.
        if (m_treeLink.reload)
            m_treeLink.reload();
        if (!showList(ListModeId::Todo, 0))
            return;
        // Needed even after showList succeeded, since that does nothing when the list is already
        // shown and the new row would be missing.
        currentMode()->Refresh(true);
        shown = selectItem(item.id);
        if (!shown && m_tree && m_tree->SelectProject(project))
            shown = selectItem(item.id);
        if (!shown && TodoAll())
            shown = selectItem(item.id);
    } else {
        const bool event = item.kind == QuickEntryDraft::Event;
        const ListModeId mode = event ? ListModeId::AllEvents : ListModeId::Periodic;
        if (!showList(mode, item.kind == QuickEntryDraft::PeriodicEvent ? 1 : 0))
            return;
        currentMode()->Refresh(true);
        shown = selectItem(item.id);
        if (!shown && currentMode()->Reset())
            shown = selectItem(item.id);
    }
    // An item of another user than the one the list is filtered on: the
    // filter goes, so that the item is seen.
    if (!shown && appState().userFilter != 0) {
        m_userCombo->setCurrentIndex(0);
        // Called directly because setting the index does not emit activated. It stores the cleared
        // filter and refreshes the list, so the selection must come afterwards.
        onUserChosen(0);
        selectItem(item.id);
    }
    refreshCompanion();
}

bool CMainListView::showList(ListModeId mode, int index)
{
    // Showing the list shown already would store its column layout in the
    // settings file for nothing.
    if (m_mode == mode && m_index == index && currentMode())
        return true;
    return ShowMode(mode, index);
}

// Compares the id with the rows loaded in the current mode and selects the first match by the
// row's own list index. The id must not be 0, which itemId returns for rows that are no item.
bool CMainListView::selectItem(int id)
{
    const CListMode *shown = currentMode();
    if (!shown)
        return false;
    for (const auto &row : shown->rows()) {
        if (row && itemId(*row) == id) {
            m_list->selectRow(row->index());
            m_list->scrollTo(m_list->currentIndex());
            return true;
        }
    }
    return false;
}
