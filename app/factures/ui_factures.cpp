/*
 * Builds small widgets that screens add to their bar or lay over themselves, and prepares and
 * writes files for saving. Qt parents own the widgets, so callers keep plain pointers. The veil is
 * created hidden by voileOccupe() and must be shown through montrerVoile(), which gives it its
 * size.
 */
#include "factures/ui_factures.h"
#include "impression/ui_impression.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

QLabel* titreSurDeuxLignes(BarreEcran* barre, const QString& sousTitre, bool centre)
{
    auto* titres = new QWidget(barre);
    auto* v = new QVBoxLayout(titres);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The layout hands back the title's old item, which it no longer owns.
    delete barre->ligne()->replaceWidget(barre->titre(), titres);
    barre->titre()->setParent(titres);
    if (centre) barre->titre()->setAlignment(Qt::AlignCenter);
    v->addWidget(barre->titre());
    auto* sous = new QLabel(sousTitre, titres);
    sous->setObjectName(QStringLiteral("sousTitre"));
    if (centre) sous->setAlignment(Qt::AlignCenter);
    sous->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    v->addWidget(sous);
    barre->ligne()->setStretchFactor(titres, 1);
    return sous;
}

QToolButton* flecheRetour(BarreEcran* barre, const QString& bulle, const QString& nomObjet)
{
    auto* f = boutonIcone(QStringLiteral("arrow_back"), bulle, barre, nomObjet);
    f->setAutoRaise(true);
    barre->ligne()->insertWidget(0, f);
    return f;
}

QWidget* voileOccupe(QWidget* ecran, const QString& nomAccessible)
{
    auto* voile = new QWidget(ecran);
    voile->setObjectName(QStringLiteral("indicateurOccupe"));
    // Clicks pass through the veil, so it does not stop a second action: the screen must guard
    // against that itself.
    voile->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* v = new QVBoxLayout(voile);
    auto* p = new QProgressBar(voile);
    // An empty range makes Qt show an endless animation instead of a percentage.
    p->setRange(0, 0);
    p->setTextVisible(false);
    p->setFixedWidth(160);
    p->setAccessibleName(nomAccessible);
    v->addWidget(p, 0, Qt::AlignCenter);
    voile->hide();
    return voile;
}

void montrerVoile(QWidget* voile, bool visible)
{
    voile->setVisible(visible);
    if (!visible) return;
    // The veil is in no layout, so its size is taken from the parent at each showing; raising it
    // puts it above widgets added later.
    voile->setGeometry(voile->parentWidget()->rect());
    voile->raise();
}

QString nomFichierSur(QString nom)
{
    // For example, "A/12\3" becomes "A_12_3".
    for (QChar& c : nom)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) c = QLatin1Char('_');
    return nom;
}

void ecrireFichier(const QString& chemin, const QByteArray& octets)
{
    QSaveFile f(chemin);
    // A short write counts as a failure. Without a successful commit, QSaveFile drops its
    // temporary file and leaves an existing target untouched.
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("écriture de %1 impossible : %2").arg(chemin, f.errorString()).toStdString());
}
}
