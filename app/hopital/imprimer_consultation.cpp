/*
 * Builds the consultation sheet as a PDF and sends it to the printing layer, from a screen whose
 * constructor starts the first print itself. Each print hands over a builder that calls
 * ficheConsultation, which takes no consultation as argument: it reads the key from the preference
 * `facture`, then the consultation and its patient from the database. That preference must
 * therefore be set before the screen is created. An exception that reaches _openPrintDialog ends
 * as a log line.
 */
#include "hopital/imprimer_consultation.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "hopital/hopital_commun.h"
#include "hopital/pdf_hopital.h"
#include "impression/impression_routee.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

using hopital::montant;
using hopital::pref;

namespace {
// A missing column and a null one both give empty text, so the label is still printed with nothing
// beside it.
QString champFiche(const QVariantMap& ligne, const char* cle)
{
    const QVariant v = ligne.value(QString::fromLatin1(cle));
    return v.isNull() ? QString() : v.toString();
}

// A real as the sheet writes it: its plain form with at least one decimal (15000 reads 15000.0).
QString reelFiche(double v)
{
    // Fifteen significant digits hide binary residue, so 0.1 + 0.2 reads 0.3. 12.5 stays as it is,
    // and 1e+15 is left alone because ".0" after an exponent would not be a number.
    QString t = QString::number(v, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}
}

ImprimerConsultationScreen::ImprimerConsultationScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImprimerConsultationScreen"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new BarreEcran(QStringLiteral("Impression Pro Forma"), this));
    auto* texte = new QLabel(QStringLiteral("Vous pouvez réimprimer autant de fois en cliquant sur le bouton Imprimer"), this);
    texte->setObjectName(QStringLiteral("texteReimpression"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    v->addWidget(texte, 1);
    auto* imprimer = new QPushButton(QStringLiteral("Imprimer"), this);
    imprimer->setObjectName(QStringLiteral("imprimer"));
    imprimer->setMinimumHeight(44);
    imprimer->setStyleSheet(QStringLiteral("background:#C62828;color:white;font-weight:bold;"));
    auto* retour = new QPushButton(QStringLiteral("Retour"), this);
    retour->setObjectName(QStringLiteral("retour"));
    retour->setMinimumHeight(44);
    retour->setStyleSheet(QStringLiteral("background:#9E9E9E;color:white;"));
    auto* bas = new QVBoxLayout;
    bas->setContentsMargins(16, 8, 16, 16);
    bas->addWidget(imprimer);
    bas->addWidget(retour);
    v->addLayout(bas);
    connect(imprimer, &QPushButton::clicked, this, [this] { _openPrintDialog(); });
    // PatientsScreen replaces the whole stack, so there is no screen left to go back to. Without a
    // navigator the click does nothing.
    connect(retour, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->pushAndRemoveAll(creerEcran(QStringLiteral("PatientsScreen")));
    });
    // Comes last because the coroutine starts running at once, inside the constructor, up to its
    // first suspension.
    _openPrintDialog();
}

QByteArray ImprimerConsultationScreen::ficheConsultation(const FormatPdf& format)
{
    // The empty fallbacks make an absent preference print as a blank in the header, where pref's
    // default would print "no".
    const QString facture = pref(QStringLiteral("facture"), {});
    const QString m = pref(QStringLiteral("idm"), {}), s = pref(QStringLiteral("idsuc"), {});
    const QString entreprise = pref(QStringLiteral("entreprise"), {});
    const QString succursale = pref(QStringLiteral("nomsuccursale"), {});
    // Hours, minutes and seconds are not padded: 09:05:03 prints as 9:5:3.
    const QString date = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s"));
    const Lignes c = bdd().rawQuery(QStringLiteral("SELECT * FROM consultations WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"), {facture, m, s});
    if (c.isEmpty()) throw std::runtime_error("consultation introuvable : " + facture.toStdString());
    const QVariantMap k = c.first();
    const Lignes p = bdd().rawQuery(QStringLiteral("SELECT * FROM patients WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                    {k.value(QStringLiteral("id_patient")), m, s});
    if (p.isEmpty()) throw std::runtime_error("patient introuvable : " + champFiche(k, "id_patient").toStdString());
    const QVariantMap pa = p.first();
    double cout = montant(k.value(QStringLiteral("cout_consultation")));
    double paye = montant(k.value(QStringLiteral("montant_paye")));
    // Taken before the conversion and scaled with the other two, so the printed figures agree: a
    // cost of 50 with 20 paid, at a rate of 2800, gives 140000.0, 56000.0 and 84000.0 FC. An
    // overpaid consultation shows a negative rest.
    double reste = cout - paye;
    const hopital::ConversionFc conv = hopital::conversionFc();
    QString devise = pref(QStringLiteral("devise"), {});
    if (conv.active) {
        cout *= conv.taux;
        paye *= conv.taux;
        reste *= conv.taux;
        devise = QStringLiteral("FC");
    }
    DocumentPdf doc(format.avecMarges(10));
    doc.texte(entreprise, {18, true, Qt::AlignHCenter});
    // The branch line is left out when it would only repeat the company's name.
    if (succursale != entreprise) doc.texte(QStringLiteral("Succursale : ") + succursale, {16, true, Qt::AlignHCenter});
    doc.texte(QStringLiteral("Fiche de Consultation"), {14, true, Qt::AlignHCenter});
    doc.separateur();
    doc.texte(pref(QStringLiteral("info"), {}), {15});
    doc.texte(QStringLiteral("Adresse : ") + pref(QStringLiteral("adresse"), {}), {15});
    doc.texte(QStringLiteral("Téléphone : ") + pref(QStringLiteral("telephone"), {}), {15});
    doc.texte(QStringLiteral("Agent : ") + pref(QStringLiteral("nom"), {}), {15});
    doc.texte(QStringLiteral("Date : ") + date, {15});
    doc.texte(QStringLiteral("Numéro : ") + facture, {15});
    doc.espace(10);
    // This order is the order on paper. The patient's name has to stay first, because the table
    // takes that row as its head, and each row needs two cells for the two columns.
    const QList<QStringList> rangs{
        {QStringLiteral("Patient(e) : "), champFiche(pa, "nom") + QLatin1Char(' ') + champFiche(pa, "prenom")},
        {QStringLiteral("Civilité : "), champFiche(pa, "genre")},
        {QStringLiteral("Date de naissance : "), champFiche(pa, "date_naissance")},
        {QStringLiteral("Téléphone : "), champFiche(pa, "telephone")},
        {QStringLiteral("Date de la Consultation: "), champFiche(k, "date_consultation")},
        {QStringLiteral("Motif de la Consultation : "), champFiche(k, "motif_consultation")},
        {QStringLiteral("Antécédents Médicaux : "), champFiche(k, "antecedents")},
        {QStringLiteral("Symptômes Actuels: "), champFiche(k, "symptomes")},
        {QStringLiteral("Examens Cliniques"), champFiche(k, "examens_cliniques")},
        {QStringLiteral("Examens Physique"), champFiche(k, "examens_physique")},
        {QStringLiteral("Diagnostic"), champFiche(k, "diagnostic")},
        {QStringLiteral("Traitement proposé"), champFiche(k, "traitement")},
        {QStringLiteral("Examens Complémentaires"), champFiche(k, "examens_complementaires")},
        {QStringLiteral("Type de Consultation"), champFiche(k, "type_consultation")},
        {QStringLiteral("Observations"), champFiche(k, "observations")},
        {QStringLiteral("Date de Prochaine Consultation"), champFiche(k, "prochaine_consultation")},
        {QStringLiteral("Heure de Prochain RDV"), champFiche(k, "heure_prochain")},
        {QStringLiteral("Coût de consultation "), reelFiche(cout) + QLatin1Char(' ') + devise},
        {QStringLiteral("Total payé "), reelFiche(paye) + QLatin1Char(' ') + devise},
        {QStringLiteral("Reste à payer "), reelFiche(reste) + QLatin1Char(' ') + devise},
        {QStringLiteral("Statut de Paiement"), champFiche(k, "statut_paiement")},
        {QStringLiteral("Mode de Paiement"), champFiche(k, "mode_paiement")},
    };
    // The first row stands as the table's head, in bold.
    TableauPdf t;
    t.colonnes = {ColonneTableau{rangs.first().at(0), 1}, ColonneTableau{rangs.first().at(1), 2}};
    // The first row is already the head; leaving it in the body would print the name twice.
    t.lignes = rangs.mid(1);
    t.entete = {11, true};
    t.corps = {11};
    t.fondEntete = QColor();
    t.traits = TableauPdf::Traits::Grille;
    t.marge = 5;
    // The head is a row of data, not column titles, so it is not repeated on a following page.
    t.repeterEntete = false;
    doc.tableau(t);
    doc.espace(10);
    doc.texte(QStringLiteral("Signature du Médecin"), {15, false, Qt::AlignHCenter});
    doc.texte(champFiche(k, "medecin"), {15, false, Qt::AlignHCenter});
    doc.espace(20);
    hopital::piedZolt(doc);
    return doc.construire(QStringLiteral("Fiche de Consultation"));
}

// The count comes down after success and failure alike, since the catch lets the function
// continue. The screen may be destroyed while the print is awaited, so `moi` is tested before the
// member is touched.
QCoro::Task<> ImprimerConsultationScreen::_openPrintDialog()
{
    QPointer<ImprimerConsultationScreen> moi(this);
    ++_impressions;
    try {
        // Captures nothing, so it does not depend on the screen. The sheet is built each time the
        // builder is called, so a reprint reads the database and `facture` afresh.
        const ConstructeurPdf constructeur = [](FormatPdf f) -> QCoro::Task<QByteArray> { co_return ficheConsultation(f); };
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document);
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Fiche de consultation : ") + QString::fromUtf8(e.what()));
    }
    if (moi) --_impressions;
}
}
