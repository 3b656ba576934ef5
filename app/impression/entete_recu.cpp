/*
 * Fills a receipt header from the preferences, with the source's defaults for company, address and
 * telephone, and reads the logo when asked.
 */
#include "impression/entete_recu.h"
#include "impression/logo_recu.h"
#include "services/preferences_service.h"

namespace zolt {

EnteteRecu EnteteRecu::lire(const SourceEntete& source)
{
    auto& p = prefs();
    const auto ou = [&p, &source](const QString& cle, const QString& defaut) {
        // Here the default goes to the store with the key; below, a key saved as empty text takes
        // it too.
        if (!source.defautSiVide) return p.texte(cle, defaut);
        const QString v = p.texte(cle);
        return v.isEmpty() ? defaut : v;
    };
    EnteteRecu e;
    e.entreprise = ou(QStringLiteral("entreprise"), source.entreprise);
    e.adresse = ou(QStringLiteral("adresse"), source.adresse);
    e.telephone = ou(QStringLiteral("telephone"), source.telephone);
    e.mention = p.texte(source.cleMention);
    e.zolt = p.texte(QStringLiteral("zolt"));
    e.operateur = p.texte(QStringLiteral("nom"));
    if (source.logo) e.lireLogo();
    return e;
}

void EnteteRecu::lireLogo() { logo = lireLogoRecu(); }
}
