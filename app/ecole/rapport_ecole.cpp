/*
 * Provides the shared building blocks of the school reports, as thin layers over the rapport_a4
 * helpers and the page layout classes. A caller shows the waiting dialog, fills a document with
 * title, information and tables, closes the dialog and then offers the finished bytes. Nothing is
 * kept between calls, so the header texts are read from the preferences anew each time.
 */
#include "ecole/rapport_ecole.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "services/pdf/rapport_a4.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zolt {

QString texteEcole(const QVariantMap& ligne, const char* colonne)
{
    const QString t = texteOuVide(ligne.value(QString::fromLatin1(colonne)));
    return t == QLatin1String("no") ? QString() : t;
}

QLabel* titreDialogueEcole(const QString& texte, QWidget* parent)
{
    auto* t = new QLabel(texte, parent);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    t->setFont(f);
    t->setWordWrap(true);
    return t;
}

QString montantEcole(double v) { return QString::number(v, 'f', 2); }

QString heureRapportEcole() { return Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s")); }

EnteteRapportEcole EnteteRapportEcole::lire()
{
    auto p = [](const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); };
    // The texts fill the struct by position, so this order must stay that of its fields: agent
    // first, branch last.
    return {p("nom"), p("entreprise"), p("adresse"), p("telephone"), p("nomsuccursale")};
}

DocumentPdf documentRapportEcole(bool paysage)
{
    DocumentPdf d((paysage ? FormatPdf::a4Paysage() : FormatPdf::a4()).avecMarges(20));
    d.setPiedDePage(QStringLiteral("ZOLT par Norvanta  -  Page {page}/{pages}"), 8);
    return d;
}

void _pdfTitleBar(ColonnePdf& c, const QString& entreprise, const QString& succursale, const QString& titre)
{
    rapport_a4::bandeauTitre(c, entreprise, succursale, titre);
}

void _pdfInfoBlock(ColonnePdf& c, const PairesRapport& entrees) { rapport_a4::blocInfos(c, entrees); }

void _pdfTable(ColonnePdf& c, const QList<QStringList>& lignes, const QStringList& entetes, double taille,
               const QHash<int, Qt::Alignment>& alignements, const QList<double>& poids)
{
    QList<ColonneTableau> colonnes;
    // A column past the end of poids weighs 1.0: three headers with {2.0} get 2, 1 and 1.
    for (int i = 0; i < entetes.size(); ++i)
        colonnes.append({entetes[i], i < poids.size() ? poids[i] : 1.0, alignements.value(i, Qt::AlignLeft)});
    TableauPdf t = rapport_a4::tableau(colonnes, lignes);
    // Set again after the helper has run, so the caller's choice, or left, wins for the first
    // column whatever tableau() put there.
    if (!t.colonnes.isEmpty()) t.colonnes[0].alignement = alignements.value(0, Qt::AlignLeft);
    t.entete.taille = taille;
    t.corps.taille = taille;
    c.tableau(t);
}

void _pdfTotals(ColonnePdf& c, const PairesRapport& paires) { rapport_a4::totaux(c, paires); }

void titreTotauxParDevise(ColonnePdf& c)
{
    c.espace(8);
    StyleTexte s;
    s.taille = 10;
    s.gras = true;
    c.texte(QStringLiteral("Totaux par devise"), s);
    c.espace(4);
}

void TotauxParDevise::ajouter(const QString& devise, const QList<double>& valeurs)
{
    // The first list of a currency fixes how many sums it has: after {10, 5}, adding {1, 2, 3}
    // gives 11 and 7 and drops the 3.
    if (!sommes.contains(devise)) {
        devises << devise;
        sommes.insert(devise, QList<double>(valeurs.size(), 0.0));
    }
    QList<double>& s = sommes[devise];
    for (int i = 0; i < valeurs.size() && i < s.size(); ++i) s[i] += valeurs[i];
}

QPointer<QDialog> _showPdfLoader(QWidget* ecran)
{
    auto* d = new QDialog(ecran);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("chargeurRapport"));
    d->setWindowTitle(QStringLiteral("Génération du document en cours..."));
    d->setAccessibleName(d->windowTitle());
    d->setModal(true);
    auto* l = new QVBoxLayout(d);
    auto* barre = new QProgressBar(d);
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    l->addWidget(barre);
    l->addWidget(new QLabel(d->windowTitle(), d));
    // open() returns at once, unlike exec(), so the caller can go on building the report.
    d->open();
    return d;
}

void fermerChargeur(const QPointer<QDialog>& chargeur)
{
    // The dialog deletes itself on closing, so the pointer is null if the user dismissed it first.
    if (chargeur) chargeur->close();
}

QCoro::Task<> _showPdfOptions(QWidget* ecran, QByteArray pdf, QString prefixe)
{
    co_await proposerRapportPdf(ecran, std::move(pdf), std::move(prefixe));
}
}
