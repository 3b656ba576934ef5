// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "cartes/carte_designer_screen.h"
#include "personnel/gestion_personnel.h"
#include "personnel/horaires_service_screen.h"
#include "personnel/presence_qr_dashboard_screen.h"
#include "personnel/presence_scan_travailleur_screen.h"
#include "personnel/presences_travailleur_screen.h"
#include "personnel/sorties_travailleur_screen.h"

namespace zolt {
namespace {

// The list a card designer prints: the named list, else the openers' older name for it.
QVariantList listeDe(const QVariantMap& a, const char* nom, const char* ancien)
{
    // The key's presence decides, not its content: a list passed under the first name is used even
    // when empty. With neither key, the invalid QVariant converts to an empty list.
    const QString cle = QString::fromLatin1(nom);
    return a.contains(cle) ? a.value(cle).toList() : a.value(QString::fromLatin1(ancien)).toList();
}

// Openers find a screen by these exact strings, for example "SortiesTravailleurScreen" from the
// staff menu, so renaming an entry means renaming it in its callers too.
const EcransDuDomaine ecransPersonnel{
    ecran<PresenceQrScreen>("PresenceQrScreen"),
    ecran<GestionPersonnel>("GestionPersonnel"),
    ecran<HorairesServiceScreen>("HorairesServiceScreen"),
    ecran<PresenceScanTravailleurScreen>("PresenceScanTravailleurScreen"),
    DeclarationEcran{QStringLiteral("PresencesTravailleurScreen"),
                     [](const QVariantMap& a) -> QWidget* {
                         // The last argument tells whether a branch was named at all: an empty
                         // id_suc that is present, as the workers' screen sends for all branches,
                         // is not the same as an absent one.
                         return new PresencesTravailleurScreen(a.value(QStringLiteral("id_suc")).toString(), a.value(QStringLiteral("nom_succursale")).toString(),
                                                               a.contains(QStringLiteral("id_suc")));
                     }},
    DeclarationEcran{QStringLiteral("SortiesTravailleurScreen"),
                     [](const QVariantMap& a) -> QWidget* {
                         return new SortiesTravailleurScreen(a.value(QStringLiteral("id_suc")).toString(), a.value(QStringLiteral("nom_succursale")).toString(),
                                                             a.contains(QStringLiteral("id_suc")));
                     }},
    DeclarationEcran{QStringLiteral("CarteTravailleurScreen"),
                     [](const QVariantMap& a) -> QWidget* {
                         // Opened for one worker, the designer receives an empty list, and its
                         // mass mode stays off because that needs more than one holder.
                         return new CarteTravailleurScreen(a.value(QStringLiteral("travailleur")).toMap(), listeDe(a, "listeTravailleurs", "travailleurs"));
                     }},
    DeclarationEcran{QStringLiteral("CarteAbonneScreen"),
                     [](const QVariantMap& a) -> QWidget* {
                         return new CarteAbonneScreen(a.value(QStringLiteral("abonne")).toMap(), listeDe(a, "listeAbonnes", "abonnes"));
                     }},
};
}
}
