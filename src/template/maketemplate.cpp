// Builds the template data file from its schema script:
//   maketemplate <schema.sql> <plenvo.plh>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <schema.sql> <output>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream script;
    script << in.rdbuf();

    // sqlite3_open would open an existing file, and the script would then run into the tables
    // already there.
    std::remove(argv[2]);
    sqlite3 *db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[2], sqlite3_errmsg(db));
        // SQLite hands out a connection even when opening fails, and it must be closed as well.
        sqlite3_close(db);
        return 1;
    }
    char *error = nullptr;
    // The journal mode cannot change, nor VACUUM run, inside a transaction, so both stand outside
    // it.
    const std::string sql = "PRAGMA journal_mode=DELETE; BEGIN;" + script.str() + "COMMIT; VACUUM;";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error ? error : "error");
        sqlite3_free(error);
        sqlite3_close(db);
        // A half-built template must not pass for a finished one.
        std::remove(argv[2]);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
