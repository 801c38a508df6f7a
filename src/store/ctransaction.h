#pragma once

#include <functional>

class CGenDatabase;

/// One write transaction (BEGIN IMMEDIATE), rolled back when destroyed
/// uncommitted. Inside an enclosing transaction it does nothing, so that
/// operations can be composed.
class CTransaction
{
public:
    explicit CTransaction(CGenDatabase &db);
    ~CTransaction();

    CTransaction(const CTransaction &) = delete;
    CTransaction &operator=(const CTransaction &) = delete;

    bool isActive() const { return m_active || m_nested; }
    bool isNested() const { return m_nested; }
    [[nodiscard]] bool commit();
    void rollback();

private:
    CGenDatabase &m_db;
    bool m_active = false;
    bool m_nested = false;
};

/// Runs work in one write transaction: all of it is stored or none. When the
/// file was busy because another program wrote it, the whole transaction is
/// tried again a few times. work returns false on failure.
[[nodiscard]] bool runInTransaction(CGenDatabase &db, const std::function<bool()> &work);
