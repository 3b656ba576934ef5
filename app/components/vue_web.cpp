/*
 * Makes web views from the registered factory if there is one, otherwise from a module loaded on
 * first need. ouvrirVueWeb pushes such a view on the navigator that holds the calling screen, or
 * logs and shows a message when it has none to push.
 */
#include "components/vue_web.h"
#include "components/barre_message.h"
#include "plateforme/modules.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"

namespace zolt {
namespace {
FabriqueVueWebParGenre& fabriqueDonnee()
{
    static FabriqueVueWebParGenre f;
    return f;
}

// Loaded once for the run: a module that failed to load is not looked for again.
ModuleVuesWeb* module()
{
    static ModuleVuesWeb* charge =
        chargerInterface<ModuleVuesWeb>(QStringLiteral("zolt_vues_web"), QStringLiteral("⚠️ [Web] module des pages web introuvable : "));
    return charge;
}
}

void enregistrerFabriqueVueWeb(FabriqueVueWeb fabrique)
{
    // An empty function must clear the slot: wrapped in the lambda below, it would count as a
    // factory and be called.
    if (!fabrique) {
        fabriqueDonnee() = {};
        return;
    }
    fabriqueDonnee() = [f = std::move(fabrique)](GenreVueWeb, const QString& adresse) { return f(adresse); };
}
void enregistrerFabriqueVueWebParGenre(FabriqueVueWebParGenre fabrique) { fabriqueDonnee() = std::move(fabrique); }
// With a factory set, the test stops there and the module is not loaded.
bool vuesWebDisponibles() { return fabriqueDonnee() || module(); }

QWidget* creerVueWeb(const QString& adresse, GenreVueWeb genre)
{
    if (fabriqueDonnee()) return fabriqueDonnee()(genre, adresse);
    ModuleVuesWeb* m = module();
    if (!m) return nullptr;
    return genre == GenreVueWeb::Simple ? m->creerVueWebSimple(adresse) : m->creerVueWeb(adresse);
}

bool ouvrirVueWeb(QWidget* ecran, const QString& adresse, GenreVueWeb genre)
{
    auto* nav = navigateurDe(ecran);
    // Without a navigator no view is made, since nothing would own it; both failures end in the
    // same message.
    QWidget* page = nav ? creerVueWeb(adresse, genre) : nullptr;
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
