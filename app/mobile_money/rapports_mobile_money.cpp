/*
 * Moves report PDFs from memory to disk and into the viewer, and builds small pieces of interface
 * for the area's screens. A report is first written to a temporary file, whose path can then be
 * shown or copied under a dated name into a lasting folder. File failures are thrown, so callers
 * need to catch them.
 */
#include "mobile_money/rapports_mobile_money.h"
#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QAction>
#include <QFile>
#include <QFrame>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt::mobile_money {

QString ecrireRapportTemporaire(const QByteArray& pdf, const QString& prefixe)
{
    const QString chemin = Dossiers::temporaire() + QLatin1Char('/') + prefixe + QLatin1Char('_') + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    // QSaveFile puts the file at its final path only on commit, so a failed or short write leaves
    // no partial PDF there.
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit())
        throw std::runtime_error((QStringLiteral("fichier temporaire impossible à écrire (") + f.errorString() + QLatin1Char(')')).toStdString());
    return chemin;
}

QString sauvegarderRapport(const QString& temporaire, const QString& dossier, const QString& prefixe)
{
    const QString cible = Dossiers::assurer(dossier) + QLatin1Char('/') + prefixe + QLatin1Char('_') +
                          Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
    // QFile::copy refuses to overwrite, so a copy of the same second must go first. If the removal
    // fails, the copy fails too and throws.
    QFile::remove(cible);
    if (!QFile::copy(temporaire, cible)) throw std::runtime_error((QStringLiteral("copie impossible vers ") + cible).toStdString());
    return cible;
}

void montrerRapport(QWidget* ecran, const QString& chemin)
{
    // Without a navigator around the screen, nothing is shown and no error is raised.
    if (auto* nav = navigateurDe(ecran)) nav->push(new LirePDF(chemin));
}

QAction* nommerAction(QAction* action)
{
    action->setObjectName(action->text());
    return action;
}

QVBoxLayout* contenuDefilant(FeuilleBas* feuille)
{
    auto* externe = new QVBoxLayout(feuille->panneau());
    // The scroll area owns the content widget; callers reach it through parentWidget() of the
    // returned layout.
    auto* defile = new QScrollArea(feuille->panneau());
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenu = new QWidget(defile);
    defile->setWidget(contenu);
    externe->addWidget(defile);
    return new QVBoxLayout(contenu);
}

void poigneeFeuille(QVBoxLayout* l, QWidget* parent)
{
    auto* poignee = new QFrame(parent);
    poignee->setFixedSize(40, 4);
    poignee->setStyleSheet(QStringLiteral("background:#BDBDBD;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
}
}
