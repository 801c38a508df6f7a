#include "ctexteditview.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/crecordedchange.h"

#include <QKeyEvent>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace {

constexpr int descriptionColumn = 1;

/// The first length characters of text; a character outside the basic
/// plane is not split in two.
QString cutText(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

CTextEditView::CTextEditView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(u"descriptionPane"_s);
    setAccessibleName(u"Description"_s);
    setTabChangesFocus(true);
    updateReadOnly();
}

CTextEditView::~CTextEditView() = default;

bool CTextEditView::Client::LoadWithFilter(const QString &query)
{
    return m_view.load(query);
}

void CTextEditView::Client::setDatabase(CGenDatabase *db)
{
    // The item shown belongs to the file of the previous connection.
    CDataClient::setDatabase(db);
    m_rs.reset();
    m_view.showItem(QString(), QString());
}

void CTextEditView::setEditable(bool editable)
{
    storeDescription();
    m_editable = editable;
    updateReadOnly();
}

bool CTextEditView::load(const QString &query)
{
    // What the user changed goes into the item it was changed in, also when
    // the list reloads or another item is chosen without the pane losing
    // the focus first.
    storeDescription();
    m_query.clear();
    CGenDatabase *db = m_client.database();
    std::unique_ptr<CGenRecordSet> &rs = m_client.recordset();
    if (!db || db->OpenFirst(rs, query) != 1) {
        rs.reset();
        showItem(QString(), QString());
        return false;
    }
    const QString text = rs->GetField(descriptionColumn);
    rs.reset();
    showItem(query, text);
    return true;
}

void CTextEditView::showItem(const QString &query, const QString &text)
{
    m_query = query;
    setPlainText(text);
    document()->setModified(false);
    updateReadOnly();
}

bool CTextEditView::storeDescription()
{
    if (m_query.isEmpty() || !document()->isModified())
        return false;
    CGenDatabase *db = m_client.database();
    if (!db || !db->IsOpen())
        return false;
    const QString typed = toPlainText();
    const QString text = cutText(typed, descriptionLength);
    std::unique_ptr<CGenRecordSet> &rs = m_client.recordset();
    // What is typed into one item, stored each time the pane lets it go,
    // is undone as one step.
    const CRecordedChange step(*db, u"Edit description"_s, m_query);
    // The item may have been removed meanwhile: then nothing is stored.
    bool stored = db->OpenFirst(rs, m_query) == 1 && db->Edit(rs.get());
    if (stored) {
        rs->SetField(descriptionColumn, text);
        stored = db->Update(rs.get());
    }
    rs.reset();
    if (!stored)
        return false;
    if (text.size() != typed.size()) {
        setPlainText(text);
        moveCursor(QTextCursor::End);
    }
    document()->setModified(false);
    return true;
}

void CTextEditView::updateReadOnly()
{
    const bool readOnly = !m_editable || m_query.isEmpty();
    setReadOnly(readOnly);
    // A pane that takes no typing looks like one.
    viewport()->setBackgroundRole(readOnly ? QPalette::Window : QPalette::Base);
}

bool CTextEditView::event(QEvent *event)
{
    // Page Up and Page Down are also the agenda's keys for the period before
    // and after; typed here they scroll the text.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if ((key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) && modifiers == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void CTextEditView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    storeDescription();
}
