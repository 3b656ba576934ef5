#include "mobile_money/rapports_mobile_money.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QAction>
#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace zolt::mobile_money {

QString ecrireRapportTemporaire(const QByteArray& pdf, const QString& prefixe)
{
    const QString chemin = Dossiers::temporaire() + QLatin1Char('/') + prefixe + QLatin1Char('_') + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit())
        throw std::runtime_error((QStringLiteral("fichier temporaire impossible à écrire (") + f.errorString() + QLatin1Char(')')).toStdString());
    return chemin;
}

QString sauvegarderRapport(const QString& temporaire, const QString& dossier, const QString& prefixe)
{
    const QString cible = Dossiers::assurer(dossier) + QLatin1Char('/') + prefixe + QLatin1Char('_') +
                          Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
    QFile::remove(cible);
    if (!QFile::copy(temporaire, cible)) throw std::runtime_error((QStringLiteral("copie impossible vers ") + cible).toStdString());
    return cible;
}

void montrerRapport(QWidget* ecran, const QString& chemin)
{
    if (auto* nav = navigateurDe(ecran)) nav->push(new LirePDF(chemin));
}

QAction* nommerAction(QAction* action)
{
    action->setObjectName(action->text());
    return action;
}
}
