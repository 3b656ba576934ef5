#pragma once
#include "components/ecran_module.h"
#include "tableau_de_bord/accueil_secteur.h"
#include <qcoro/qcorotask.h>

class QFrame;

namespace zolt {

// The home of the sector "CHANGE ET MOBILE MONEY": the exchange desk's tiles "Changes" and
// "Devises" (each replaces the home), and the card "Solde de caisse" over the cash ledger (pushed
// on top), shown while the ledger is in use.
class DashboardMobileMoney : public AccueilSecteur {
    Q_OBJECT
public:
    explicit DashboardMobileMoney(QWidget* parent = nullptr);

    // Stores "oui" for the ledger switch when it was never set.
    static void _loadUserData();
    QCoro::Task<> checkAndDownloadLogo();

private:
    void ouvrirAPlace(const QString& ecran);
    QFrame* _carteSolde = nullptr;
};

}
