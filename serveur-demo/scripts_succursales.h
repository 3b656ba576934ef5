#pragma once
#include <QString>

namespace zolt { class SqliteDb; }

namespace demo {
class ServeurDemo;

// The merchants' branches as the branch scripts keep them: every branch a registration made,
// and those added here.
namespace succursales {
zolt::SqliteDb& base(ServeurDemo& s);
// The name of the branch, or an empty text.
QString nomDe(ServeurDemo& s, const QString& idSuc);
// Tests and demos: the date and time of the branch's last recorded sale ("" for none).
void definirDerniereVente(ServeurDemo& s, const QString& idSuc, const QString& lastSys);
// Creates a branch of the merchant and returns its identifier.
QString ajouter(ServeurDemo& s, const QString& idm, const QString& nom, const QString& secteur);
}
}
