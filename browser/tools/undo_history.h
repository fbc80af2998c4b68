#pragma once

#include <QImage>
#include <QList>

// Pictures of the work after each step, newest last, kept within a byte budget: beyond it the
// oldest go, so undo reaches back as far as the budget allows. The newest always stays.
class TUndoHistory
{
public:
    // Enough for four full-screen steps on a 4K screen, many more of a usual selection.
    static constexpr qint64 DefaultBudget = qint64(128) << 20;

    explicit TUndoHistory(qint64 budgetBytes = DefaultBudget);

    void Push(const QImage &picture);
    // Drops the newest picture unless it is the only one; returns the newest left (a null
    // image when there is none).
    QImage Undo();
    bool IsEmpty() const { return m_pictures.isEmpty(); }
    int Count() const { return m_pictures.size(); }
    qint64 Bytes() const { return m_bytes; }
    qint64 Budget() const { return m_budget; }

private:
    qint64 m_budget;
    qint64 m_bytes = 0;
    QList<QImage> m_pictures;
};
