#include "engine/core/Database.h"

namespace quill {

Transaction::Transaction(Database &db) : m_db(db)
{
    m_name = QStringLiteral("quill_sp%1").arg(m_db.m_savepointDepth + 1);
    m_db.exec(QStringLiteral("SAVEPOINT ") + m_name);
    ++m_db.m_savepointDepth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        if (m_db.isOpen()) {
            m_db.exec(QStringLiteral("ROLLBACK TO ") + m_name);
            m_db.exec(QStringLiteral("RELEASE ") + m_name);
        }
    } catch (...) {
        // Nothing more can be done in a destructor; the engine rolls back on close.
    }
    --m_db.m_savepointDepth;
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_db.exec(QStringLiteral("RELEASE ") + m_name);
    m_done = true;
    --m_db.m_savepointDepth;
}

} // namespace quill
