/*
 * Looks up SQLite's session functions by name in the running process and gathers them in one table
 * of pointers. The table also carries a reason text, which stays empty only when both build
 * options are reported and every function was found. The text is therefore what tells callers
 * whether the pointers may be used. The table is built at the first call of get() and shared from
 * then on.
 */
#include "csessionapi.h"

#include <QStringList>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

// Function is deduced from the table's member, so the symbol gets the signature declared in
// sqlite3.h. A name that is not found leaves the member null and joins missing.
template<typename Function>
bool lookUp(Function &function, const char *name, QStringList &missing)
{
    // reinterpret_cast is the only way from dlsym's void pointer to a function.
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    if (!function)
        missing << QString::fromLatin1(name);
    return function != nullptr;
}

} // namespace

CSessionApi lookUpSessionApi()
{
    CSessionApi api;
    QStringList missing;
    lookUp(api.create, "sqlite3session_create", missing);
    lookUp(api.destroy, "sqlite3session_delete", missing);
    lookUp(api.attach, "sqlite3session_attach", missing);
    lookUp(api.tableFilter, "sqlite3session_table_filter", missing);
    lookUp(api.changeset, "sqlite3session_changeset", missing);
    lookUp(api.isEmpty, "sqlite3session_isempty", missing);
    lookUp(api.invert, "sqlite3changeset_invert", missing);
    lookUp(api.concat, "sqlite3changeset_concat", missing);
    lookUp(api.apply, "sqlite3changeset_apply_v2", missing);
    lookUp(api.op, "sqlite3changeset_op", missing);
    lookUp(api.pk, "sqlite3changeset_pk", missing);
    lookUp(api.oldValue, "sqlite3changeset_old", missing);
    lookUp(api.newValue, "sqlite3changeset_new", missing);

    QStringList options;
    for (const char *option : {"ENABLE_SESSION", "ENABLE_PREUPDATE_HOOK"}) {
        if (!sqlite3_compileoption_used(option))
            options << u"SQLITE_"_s + QString::fromLatin1(option);
    }
    // Options come first: when one is absent, the text names it and leaves out the functions that
    // were not found.
    if (!options.isEmpty()) {
        api.m_reason =
            u"The SQLite library %1 in use was built without %2."_s.arg(QString::fromLatin1(sqlite3_libversion()),
                                                                        options.join(u" and "_s));
    } else if (!missing.isEmpty()) {
        api.m_reason = u"The SQLite library %1 in use lacks %2."_s.arg(QString::fromLatin1(sqlite3_libversion()),
                                                                       missing.join(u", "_s));
    }
    return api;
}

const CSessionApi &CSessionApi::get()
{
    // A local static is initialized once, even when several threads make the first call together.
    static const CSessionApi api = lookUpSessionApi();
    return api;
}
