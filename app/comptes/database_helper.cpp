#include "comptes/database_helper.h"
#include "plateforme/journal.h"
#include "services/database_service.h"

namespace zolt {
QStringList DatabaseHelper::getEmails(const QString& texte)
{
    QStringList r;
    try {
        if (!bdd().estOuverte()) return r;
        const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT email FROM login WHERE email LIKE ? ORDER BY rowid"),
                                             {QStringLiteral("%") + texte + QStringLiteral("%")});
        for (const auto& l : lignes) r.append(l.value(QStringLiteral("email")).toString());
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Connexion] suggestions indisponibles : ") + QString::fromUtf8(e.what()));
    }
    return r;
}
}
