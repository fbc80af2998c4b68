/*
 * Keeps snapshots in a list with a running byte total, dropping the oldest once the total passes
 * the budget.
 */
#include "browser/tools/undo_history.h"

TUndoHistory::TUndoHistory(qint64 budgetBytes) : m_budget(budgetBytes)
{
}

void TUndoHistory::Push(const QImage &picture)
{
    m_pictures.append(picture);
    m_bytes += picture.sizeInBytes();
    // Stops at one picture, so the newest stays even when it alone exceeds the budget.
    while (m_bytes > m_budget && m_pictures.size() > 1)
        m_bytes -= m_pictures.takeFirst().sizeInBytes();
}

QImage TUndoHistory::Undo()
{
    if (m_pictures.size() > 1)
        m_bytes -= m_pictures.takeLast().sizeInBytes();
    return m_pictures.isEmpty() ? QImage() : m_pictures.last();
}
