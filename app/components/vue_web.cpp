#include "components/vue_web.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"
#include <QCoreApplication>
#include <QPluginLoader>

namespace zolt {
namespace {
FabriqueVueWebParGenre& fabriqueDonnee()
{
    static FabriqueVueWebParGenre f;
    return f;
}

// The module sits beside the program; a build tree also has it where the build puts it.
QStringList dossiersDuModule()
{
    QStringList d = {QCoreApplication::applicationDirPath()};
#ifdef ZOLT_DOSSIER_MODULES
    d << QStringLiteral(ZOLT_DOSSIER_MODULES);
#endif
    return d;
}

// Loaded once for the run: a module that failed to load is not looked for again.
ModuleVuesWeb* module()
{
    static ModuleVuesWeb* charge = nullptr;
    static bool essaye = false;
    if (essaye) return charge;
    essaye = true;
    QStringList erreurs;
    for (const QString& dossier : dossiersDuModule()) {
        QPluginLoader chargeur(dossier + QStringLiteral("/zolt_vues_web"));
        if (QObject* o = chargeur.instance()) {
            charge = qobject_cast<ModuleVuesWeb*>(o);
            if (charge) return charge;
        }
        erreurs << chargeur.errorString();
    }
    journal(QStringLiteral("⚠️ [Web] module des pages web introuvable : ") + erreurs.join(QStringLiteral(" ; ")));
    return nullptr;
}
}

void enregistrerFabriqueVueWeb(FabriqueVueWeb fabrique)
{
    if (!fabrique) {
        fabriqueDonnee() = {};
        return;
    }
    fabriqueDonnee() = [f = std::move(fabrique)](GenreVueWeb, const QString& adresse) { return f(adresse); };
}
void enregistrerFabriqueVueWebParGenre(FabriqueVueWebParGenre fabrique) { fabriqueDonnee() = std::move(fabrique); }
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
