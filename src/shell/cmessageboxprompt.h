/*
 * Declares the prompt that asks through message boxes, all opened over one replaceable parent
 * widget.
 */
#pragma once

#include "store/cprompt.h"

class QWidget;

/// Questions and messages as message boxes titled "Plenvo".
class CMessageBoxPrompt : public CPrompt
{
public:
    explicit CMessageBoxPrompt(QWidget *parent = nullptr);

    bool askYesNo(const QString &text) override;
    void showMessage(const QString &text) override;
    bool askYesNoWithDetails(const QString &text, const QString &details) override;
    void showMessageWithDetails(const QString &text, const QString &details) override;

    // Affects the boxes opened from now on. The widget is not owned and must outlive its use here.
    void setParent(QWidget *parent) { m_parent = parent; }

private:
    QWidget *m_parent;
};
