/*
 * Supplies the common parts of the hospital's PDF documents: a heading and a footer driven by the
 * preferences, a ruled table, and the hand-over of finished bytes to printing. The first three add
 * to a column the caller is building; the last takes the completed PDF.
 */
#include "hopital/pdf_hopital.h"
#include "hopital/hopital_commun.h"
#include "impression/impression_routee.h"
#include "plateforme/journal.h"

namespace zolt::hopital {

// A preference that is not set prints as empty text, but its label line stays.
void enteteDocument(ColonnePdf& c, const QString& titre, const QString& date)
{
    c.texte(pref(QStringLiteral("entreprise"), {}), {18, true, Qt::AlignHCenter});
    c.texte(titre, {16, true, Qt::AlignHCenter});
    c.texte(QStringLiteral("Adresse : ") + pref(QStringLiteral("adresse"), {}), {10, false, Qt::AlignHCenter});
    c.texte(QStringLiteral("Téléphone : ") + pref(QStringLiteral("telephone"), {}), {10, false, Qt::AlignHCenter});
    c.texte(QStringLiteral("Date : ") + date, {10, false, Qt::AlignHCenter});
    c.separateur();
}

void tableauRegle(ColonnePdf& c, const QList<ColonneTableau>& colonnes, const QList<QStringList>& lignes, double taille)
{
    TableauPdf t;
    t.colonnes = colonnes;
    t.lignes = lignes;
    // Header and body share one size; the header differs by being bold.
    t.entete = {taille, true};
    t.corps = {taille};
    t.fondEntete = QColor();
    t.traits = TableauPdf::Traits::Grille;
    t.repeterEntete = true;
    c.tableau(t);
}

void piedZolt(ColonnePdf& c)
{
    // Printed only when the preference is exactly "oui", so an unset one gives no footer.
    if (pref(QStringLiteral("zolt"), {}) != QLatin1String("oui")) return;
    c.separateur();
    c.texte(QStringLiteral("Application: ZOLT"), {12, false, Qt::AlignHCenter});
    c.texte(QStringLiteral("par Norvanta"), {10, false, Qt::AlignHCenter});
}

// Takes its arguments by value because they must outlive the suspension. A printing failure is
// logged under the document's name and not passed on, so the caller cannot tell it from success.
QCoro::Task<> imprimerDocument(QByteArray pdf, QString nom)
{
    ConstructeurPdf constructeur = constructeurFixe(pdf);
    OptionsImpression options;
    options.name = nom;
    try {
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document, options);
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ ") + nom + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
    }
}
}
