#pragma once
// A device of the shop working online for a while: the setting's switch as it acts (what waits is
// sent first, the device still local; back offline, the stock is marked for a comparison and the
// last seven days are imported), and a movement typed in the movement dialog, which the server
// records (a « Transfert » names the branch it goes to).
#include "pilotage_ecrans.h"
#include "saisie_mouvement.h"
#include "services/auto_sync_service.h"
#include "services/dashboard_import_service.h"
#include <QComboBox>

namespace zolt::test::en_ligne {

// The fixture's waits, which turn the event loop.
struct Attente : ZoltTest {
    using ZoltTest::attendre;
};

// Switched on: the waiting rows go up first, through the same pass as the setting's send dialog.
inline void passerEnLigne(PreferencesStore& p)
{
    Attente::attendre(AutoSyncService::instance().syncNow(true, true));
    p.setString(QStringLiteral("internet_only"), QStringLiteral("oui"));
}

// Switched off: the next background pass compares the stock with the server's, and the last
// seven days come back at once.
inline bool repasserHorsLigne(PreferencesStore& p)
{
    p.setString(QStringLiteral("internet_only"), QStringLiteral("non"));
    p.setBool(QStringLiteral("stock_rebase_requis"), true);
    const QDate fin = Horloge::maintenant().date();
    return Attente::attendre(DashboardImportService().importAllSilencieux(fin.addDays(-7), fin, {}, p.texte(QStringLiteral("secteur"))));
}

// The movement typed in the dialog of the product of that barcode; for a « Transfert », the
// branch it goes to, by its name. The result dialog's message.
inline QString saisir(const QString& barcode, const QString& operation, double q, const QString& destination = {})
{
    SaisieMouvement saisie;
    DialogueMouvementStock* d = saisie.ouvrir(barcode);
    if (d && !destination.isEmpty()) {
        choisir(d, QStringLiteral("operation"), operation);
        choisir(d, QStringLiteral("destination"), destination);
    }
    const QString message = SaisieMouvement::enregistrer(d, operation, QString::number(q));
    saisie.fermer();
    return message;
}
}
