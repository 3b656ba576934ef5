#include "components/vue_web.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"

namespace zolt {
namespace {
FabriqueVueWeb& fabriqueCourante()
{
    static FabriqueVueWeb f;
    return f;
}
}

void enregistrerFabriqueVueWeb(FabriqueVueWeb fabrique) { fabriqueCourante() = std::move(fabrique); }
bool vuesWebDisponibles() { return bool(fabriqueCourante()); }

QWidget* creerVueWeb(const QString& adresse)
{
    if (!fabriqueCourante()) return nullptr;
    return fabriqueCourante()(adresse);
}

bool ouvrirVueWeb(QWidget* ecran, const QString& adresse)
{
    auto* nav = navigateurDe(ecran);
    QWidget* page = nav ? creerVueWeb(adresse) : nullptr;
    if (!page) {
        journal(QStringLiteral("⚠️ [Web] pages intégrées indisponibles : ") + adresse);
        BarreMessage::afficher(ecran, QStringLiteral("Affichage des pages web indisponible sur cet appareil."),
                               BarreMessage::orange());
        return false;
    }
    nav->push(page);
    return true;
}
}
