#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace zolt {

class SqliteDb;

namespace proforma {

// One statement read row by row straight from SQLite, for the long lists (tens of thousands of
// rows) whose rows would cost more as maps than the query itself. Values read as the gateway
// reads them: a text as stored, a number by the shared number rule, null as empty.
class LectureDirecte {
public:
    // Throws SqliteErreur when the statement does not prepare.
    LectureDirecte(SqliteDb& db, const QString& sql, const QVariantList& args = {});
    ~LectureDirecte();
    LectureDirecte(const LectureDirecte&) = delete;
    LectureDirecte& operator=(const LectureDirecte&) = delete;

    // The next row; false after the last. Throws SqliteErreur on a failed step.
    bool suivante();
    bool estNul(int colonne) const;
    QString texte(int colonne) const;
    double nombre(int colonne) const;
    // The value with its stored type: qint64, double, QString, or a null QVariant.
    QVariant valeur(int colonne) const;

private:
    [[noreturn]] void echouer() const;
    sqlite3* _h = nullptr;
    sqlite3_stmt* _st = nullptr;
};
}
}
