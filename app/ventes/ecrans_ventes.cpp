#include "ventes/ecrans_ventes.h"

#include "components/icone.h"
#include "components/navigateur.h"
#include "historique/chercher_facture_screen.h"
#include "historique/historique_facture_screen.h"
#include "historique/historique_ventes.h"
#include "historique/rapport_ventes_client.h"
#include "historique/report_service.h"
#include "historique/sales_report_service.h"
#include "services/preferences_service.h"
#include "synchronisation/sync_stats_screen.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace zolt {

VentesScreen::VentesScreen(QWidget* parent)
    : EcranModule(QStringLiteral("VentesScreen"), QStringLiteral("Ventes"), parent)
{
    _menu = new QToolButton;
    _menu->setObjectName(QStringLiteral("menuVentes"));
    _menu->setAccessibleName(QStringLiteral("Menu"));
    _menu->setAutoRaise(true);
    _menu->setIconSize(QSize(24, 24));
    poserIcone(_menu, QStringLiteral("more_vert"), Qt::white);
    ouvrirMenuAuClic(_menu);
    _menu->setMenu(new QMenu(_menu));
    // The entries depend on preferences that other screens change: read them at each opening.
    connect(_menu->menu(), &QMenu::aboutToShow, this, [this] { remplirMenu(); });
    ajouterAction(_menu);
    remplirMenu();
}

void VentesScreen::remplirMenu()
{
    QMenu* m = _menu->menu();
    m->clear();
    auto& p = prefs();
    const bool payant = p.texte(QStringLiteral("mode")) == QStringLiteral("payant");
    const bool rapports = p.texte(QStringLiteral("voir_rapport_vente")) == QStringLiteral("oui");
    QPointer<VentesScreen> self(this);
    auto ouvrir = [self](auto fabrique) {
        return [self, fabrique] {
            if (!self) return;
            if (Navigateur* n = navigateurDe(self)) n->push(fabrique());
        };
    };
    auto entree = [m](const QString& valeur, const QString& libelle, const QString& icone_, auto effet) {
        QAction* a = m->addAction(icone(icone_), libelle);
        a->setObjectName(valeur);
        QObject::connect(a, &QAction::triggered, m, effet);
    };
    if (payant) {
        entree(QStringLiteral("option1"), QStringLiteral("Importer les ventes"), QStringLiteral("cloud_download"),
               ouvrir([] { return new SyncStatsScreen(1); }));
        entree(QStringLiteral("option2"), QStringLiteral("Exporter les ventes"), QStringLiteral("cloud_upload"),
               ouvrir([] { return new SyncStatsScreen(0); }));
    }
    if (rapports) {
        entree(QStringLiteral("Historique des Ventes"), QStringLiteral("Historique des Ventes - Recettes"), QStringLiteral("history"),
               ouvrir([] { return new HistoriqueVentes; }));
        entree(QStringLiteral("Rapport des Ventes"), QStringLiteral("Rapport des Ventes - Recettes"), QStringLiteral("assessment"),
               [self] { if (self) SalesReportService::generateSalesReport(self); });
        entree(QStringLiteral("rapport_client"), QStringLiteral("Rapport des Ventes par Client"), QStringLiteral("person_search"),
               [self] { if (self) RapportVentesClient::show(self); });
    }
    entree(QStringLiteral("Factures"), QStringLiteral("Factures"), QStringLiteral("receipt"), ouvrir([] { return new HistoriqueFactureScreen; }));
    entree(QStringLiteral("category"), QStringLiteral("Ventes par Catégorie"), QStringLiteral("category"),
           [self] { if (self) ReportService::showReportModal(self); });
    entree(QStringLiteral("chercher_facture"), QStringLiteral("Chercher une facture"), QStringLiteral("qr_code_scanner"),
           ouvrir([] { return new ChercherFactureScreen; }));
}
}
