/*
 * Writes a finished report to a temporary file, asks the user what to do with it, then shares it,
 * shows it or copies it to a lasting place. The temporary file comes first because all three
 * actions start from it. The screen may vanish while the dialog is open, so it is tracked by a
 * QPointer. Only a successful copy yields a non-empty path.
 */
#include "impression/options_rapport.h"
#include "components/dialogue_rapport_genere.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/storage_permission.h"
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace zolt {

namespace {
// The viewer is created only once a navigator is found; without one, nothing is shown.
void montrerPdf(QWidget* ecran, const QString& chemin)
{
    if (auto* nav = navigateurDe(ecran)) nav->push(new LirePDF(chemin));
}
}

QCoro::Task<QString> proposerRapportPdf(QWidget* ecran, QByteArray pdf, QString prefixe, QString dossier, QString invite, QString textePartage, QString titre,
                                        std::function<void(QString)> surEchec)
{
    QPointer<QWidget> moi(ecran);
    QString temporaire;
    try {
        temporaire = Dossiers::temporaire() + QLatin1Char('/') + prefixe + QLatin1Char('_') + QString::number(Horloge::msDepuisEpoque()) +
                     QStringLiteral(".pdf");
        QSaveFile f(temporaire);
        // QSaveFile puts the data under the final name only at commit(), so a short or failed
        // write leaves no truncated report there.
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) throw std::runtime_error(f.errorString().toStdString());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Rapport PDF: ") + QString::fromUtf8(e.what()));
        if (surEchec) surEchec(QStringLiteral("Erreur : fichier du rapport non écrit (") + QString::fromUtf8(e.what()) + QLatin1Char(')'));
        co_return QString();
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return QString();
    const ChoixRapport choix = co_await demanderActionRapport(moi, invite, titre);
    // The wait may have outlived the screen; in that case the choice is dropped, even a save.
    if (!moi) co_return QString();
    switch (choix) {
    case ChoixRapport::Partager:
        if (const auto erreur = partagerFichier(temporaire, textePartage)) journal(QStringLiteral("Rapport PDF: ") + *erreur);
        break;
    case ChoixRapport::Afficher:
        montrerPdf(moi, temporaire);
        break;
    case ChoixRapport::Sauvegarder: {
        if (!ensureStoragePermission()) break;
        const QString cible = Dossiers::assurer(dossier.isEmpty() ? Dossiers::norvanta() : dossier) + QLatin1Char('/') + prefixe + QLatin1Char('_') +
                              Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
        // Two saves within the same second share a name: the later copy replaces the earlier.
        QFile::remove(cible);
        // QFile::copy() refuses to overwrite, so an existing target must be removed first.
        if (!QFile::copy(temporaire, cible)) {
            journal(QStringLiteral("Rapport PDF: copie impossible vers ") + cible);
            if (surEchec) surEchec(QStringLiteral("Erreur sauvegarde: copie impossible vers ") + cible);
            break;
        }
        if (moi && ecranToujoursAffiche(moi)) montrerPdf(moi, cible);
        // The path is returned even when the screen is no longer displayed, because the copy
        // exists all the same.
        co_return cible;
    }
    case ChoixRapport::Aucun:
        break;
    }
    co_return QString();
}
}
