#pragma once
#include <QStringList>

namespace zolt {
// Small read helpers over the local database, kept for the sign-in screens.
class DatabaseHelper {
public:
    // Addresses of the local users whose e-mail contains the text (a LIKE pattern, so "%" and
    // "_" act as wildcards), in the table's order; empty when the database is not open.
    static QStringList getEmails(const QString& texte);
};
}
