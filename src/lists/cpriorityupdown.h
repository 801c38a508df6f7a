#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

/// The priority of a task, an event or a periodic item (1 high, 2 normal,
/// 3 low) as a pair of arrows with the priority's icon beside them. The up
/// arrow and the Up key move towards high priority, the down arrow and the
/// Down key towards low; a step never leaves 1 to 3.
class CPriorityUpDown : public QWidget
{
    Q_OBJECT

public:
    static constexpr int highest = 1;
    static constexpr int lowest = 3;

    explicit CPriorityUpDown(QWidget *parent = nullptr);

    int priority() const { return m_priority; }
    /// Shows priority as it is; a value outside 1 to 3 shows the normal
    /// icon and is brought within bounds by the first step.
    void setPriority(int priority);
    /// Adds change (-1 for the up arrow, +1 for the down arrow) and keeps
    /// the result within 1 to 3.
    void stepBy(int change);

    /// The icon resource of a priority: high, low, or normal for any other value.
    static QString iconPath(int priority);

signals:
    void priorityChanged(int priority);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *makeArrow(Qt::ArrowType arrow, const QString &name, int change);
    void updateIcon();

    int m_priority = 2;
    QLabel *m_icon;
};
