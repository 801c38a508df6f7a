/*
 * Reads a line typed by the user as a task or event while it is being typed, and stores it on
 * Enter. Each change of the text runs reparse(), which renews m_parse, the preview below the line
 * and the colours, so these three belong to the same reading. reload() first fetches the projects
 * and users from an open data file and then does the same. store() reads the line once more and
 * writes only what the preview had already shown.
 */
#include "cquickentryfield.h"

#include "appstate/cappstate.h"
#include "appstate/ctimerworkpause.h"
#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "store/cprompt.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTextCharFormat>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Parts of a related kind share a colour: date with time, and alarm with repeat. The invalid
// colour at the end is only for a value outside the enumeration.
QColor partColour(QuickEntryPart part)
{
    switch (part) {
    case QuickEntryPart::Date:
    case QuickEntryPart::Time:
        return QColor(0x1a, 0x5f, 0xb4);
    case QuickEntryPart::Project:
        return QColor(0x26, 0xa2, 0x69);
    case QuickEntryPart::User:
        return QColor(0x81, 0x3d, 0x9c);
    case QuickEntryPart::Priority:
        return QColor(0xc0, 0x1c, 0x28);
    case QuickEntryPart::Alarm:
    case QuickEntryPart::Repeat:
        return QColor(0xb5, 0x83, 0x5a);
    }
    return QColor();
}

} // namespace

CQuickEntryField::CQuickEntryField(QWidget *parent)
    : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(u"quickEntry"_s);
    m_edit->setPlaceholderText(u"Quick entry: Fix the tap fri #Home !1 remind 7:30 (Ctrl+Shift+N)"_s);
    m_edit->setClearButtonEnabled(true);
    m_edit->setAccessibleName(u"Quick entry"_s);
    m_edit->setToolTip(u"Type a task or an event in one line and press Enter; Esc leaves the field"_s);
    // The filter sees the line's events before the line does, which lets it take Esc and notice
    // the focus arriving.
    m_edit->installEventFilter(this);
    m_preview = new QLabel(this);
    m_preview->setObjectName(u"quickEntryPreview"_s);
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setAccessibleName(u"What the quick entry stores"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_preview);

    // textChanged also comes when code sets or clears the text, so no such place has to call
    // reparse() itself.
    connect(m_edit, &QLineEdit::textChanged, this, &CQuickEntryField::reparse);
    connect(m_edit, &QLineEdit::returnPressed, this, &CQuickEntryField::store);
}

void CQuickEntryField::setDatabase(CGenDatabase *db)
{
    m_db = db;
    reload();
}

void CQuickEntryField::activate()
{
    // Done here as well as on FocusIn, because a line that already has the focus gets no such
    // event.
    reload();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

QString CQuickEntryField::previewText() const
{
    return m_preview->text();
}

bool CQuickEntryField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::FocusIn)
        reload();
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        emit left();
        // Esc is consumed, so neither the line nor a parent widget acts on it. FocusIn is passed
        // on, as the line needs it to show its cursor.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

/// The projects and users may have changed since the last line: the tree
/// and the user list write them.
void CQuickEntryField::reload()
{
    // Without an open file the parser keeps what it loaded last, and the line is just read again.
    if (m_db && m_db->IsOpen())
        m_parser.load(*m_db);
    reparse();
}

void CQuickEntryField::reparse()
{
    // The current project can change between two keystrokes, so it is handed over before every
    // parse.
    m_parser.setDefaultProject(appState().currentProject);
    if (m_edit->text().trimmed().isEmpty()) {
        // An empty parse has no spans, so highlight() below also removes the old colours.
        m_parse = QuickEntryParse();
        m_preview->clear();
    } else {
        m_parse = m_parser.parse(m_edit->text(), CClock::now());
        // The normal colour is taken from the application's palette: the label's own may still
        // hold the red of an earlier refusal.
        QPalette palette = m_preview->palette();
        palette.setColor(QPalette::WindowText,
                         m_parse.ok() ? QApplication::palette().color(QPalette::WindowText) : QColor(0xc0, 0x1c, 0x28));
        m_preview->setPalette(palette);
        m_preview->setText(m_parse.ok() ? m_parse.summary : m_parse.refusal);
    }
    highlight();
}

/// Colours the recognised parts through the line's input method formats,
/// which a QLineEdit draws over its text without changing it.
void CQuickEntryField::highlight()
{
    QList<QInputMethodEvent::Attribute> formats;
    const int cursor = m_edit->cursorPosition();
    for (const QuickEntrySpan &span : m_parse.spans) {
        QTextCharFormat format;
        format.setForeground(partColour(span.part));
        format.setFontWeight(QFont::DemiBold);
        // The line edit counts a format's start from its cursor. With the cursor at 20, a part
        // starting at 12 is sent as -8.
        formats.append({QInputMethodEvent::TextFormat, span.start - cursor, span.length, format});
    }
    // An event with no preedit and no commit text leaves the line as typed. Its formats replace
    // the earlier ones, so an empty list clears them.
    QInputMethodEvent event(QString(), formats);
    QCoreApplication::sendEvent(m_edit, &event);
}

void CQuickEntryField::store()
{
    if (!m_db || !m_db->IsOpen() || m_edit->text().trimmed().isEmpty())
        return;
    // The line is read again against the file as it is now; what it would
    // store must be what the field showed, or the field shows the new
    // reading and stores nothing yet.
    const QString shown = m_preview->text();
    // This rewrites both m_parse and the preview, which is why the shown text was copied before.
    // After a changed reading, a second Enter stores the item if nothing has changed again.
    reload();
    if (!m_parse.ok() || m_parse.summary != shown)
        return;
    // A copy, since m_parse can be replaced while the question below is open: the focus coming
    // back to the line reloads it.
    const QuickEntryDraft draft = m_parse.draft;
    // Lives to the end of the function and so spans both the question and the write.
    const CTimerWorkPause pause;
    // With no prompt to ask, a new project counts as declined. The line stays as typed in either
    // case.
    if (draft.newProject
        && (!appState().prompt
            || !appState().prompt->askYesNo(
                u"There is no project \"%1\". Make it and store \"%2\" in it?"_s.arg(draft.projectPath, draft.text))))
        return;
    const QuickEntryStored item = storeQuickEntry(*m_db, draft, CClock::now());
    // An id of 0 means that nothing was stored; the text is kept so that the user can try again.
    if (item.id == 0) {
        m_preview->setText(u"Cannot store \"%1\": %2"_s.arg(draft.text, m_db->error()->message()));
        return;
    }
    // Clearing resets the parse and the preview through textChanged, so receivers of stored() find
    // an empty field.
    m_edit->clear();
    emit stored(item);
}
