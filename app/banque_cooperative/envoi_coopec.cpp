/*
 * Uploads one transaction in two stages, operation rows then ledger rows, and reports progress
 * through an optional callback and through messages on the calling screen. A guarded pointer
 * follows that screen, which may be destroyed while an upload is awaited.
 */
#include "banque_cooperative/envoi_coopec.h"
#include "banque_cooperative/coopec_donnees.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include <QPointer>
#include <QWidget>

namespace zolt::coopec {

namespace {
void montrer(const QPointer<QWidget>& ecran, const QString& texte, const QColor& fond)
{
    if (ecran && ecranToujoursAffiche(ecran)) BarreMessage::afficher(ecran, texte, fond);
}
}

QCoro::Task<> envoyerTransaction(QWidget* ecran, QString idtrans, Statut statut)
{
    QPointer<QWidget> moi(ecran);
    // The callback writes into the screen: used only while the screen lives.
    const auto ecrire = [&moi, &statut](const QString& t) {
        // Calling an empty std::function throws, so the default `statut` has to be tested as well
        // as the screen.
        if (moi && statut) statut(t);
    };
    ecrire(QStringLiteral("Synchronisation des opérations en cours..."));
    try {
        co_await envoyerOperations(idtrans);
        ecrire(QStringLiteral("Opérations exportées avec succès"));
        montrer(moi, QString::fromUtf8(textesOperations.succes), BarreMessage::vert());
    } catch (const ErreurCoopec& e) {
        // There is no return here: a failed operations upload still goes on to the ledger rows
        // below.
        ecrire(QStringLiteral("Erreur ! Vérifier votre connexion internet, puis réessayez"));
        montrer(moi, QStringLiteral("Erreur : ") + e.message(), BarreMessage::rouge());
    }
    ecrire(QStringLiteral("Synchronisation des données comptables en cours ..."));
    try {
        co_await envoyerLivre(idtrans);
        ecrire(QStringLiteral("Données comptables envoyées avec succès ..."));
        montrer(moi, QString::fromUtf8(textesLivre.succes), BarreMessage::vert());
    } catch (const ErreurCoopec& e) {
        montrer(moi, QStringLiteral("Erreur : ") + e.message(), BarreMessage::rouge());
    }
}
}
