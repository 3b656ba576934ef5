/*
 * Builds the PDF documents of the rental side (rent and guarantee receipts, rent history, one
 * tenant's situation, the list of all tenants) and offers the user what to do with a finished one.
 * The builders return plain bytes and open no window; the receipt builders print label and value
 * rows prepared beforehand by the lignesRecu functions. _showRecuOptions then takes such bytes,
 * writes them to a temporary file, asks for an action and carries it out. The dialogs are
 * coroutines, so a screen can disappear while one waits, and the code after each wait checks for
 * that.
 */
#include "hotel/documents_locataire.h"
#include "components/navigateur.h"
#include "hotel/hotel_service.h"
#include "hotel/locataires_mois.h"
#include "impression/impression_routee.h"
#include "impression/largeur_ticket.h"
#include "impression/lire_pdf.h"
#include "impression/police_recu.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include <memory>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace zolt::hotel {

namespace {
const QColor bleuFonce(0x0D, 0x47, 0xA1);

// An unset preference reads as an empty string, which lets the headers leave out the branch line
// with a plain isEmpty test.
QString prefDocument(const char* cle) { return prefs().getString(QString::fromLatin1(cle)).value_or(QString()); }

QString texteDe(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

QString montantDevise(double v, const QString& devise) { return montantFr(v) + QLatin1Char(' ') + devise; }

QString editeLe() { return QStringLiteral("Édité le ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

// Scales a size for the documents built on DocumentPdf. The thermal receipt passes unscaled sizes
// instead, because its ticket is given the scaling function itself.
double a(double taille) { return PoliceRecu::auto_(taille); }

StyleTexte style(double taille, bool gras = false, Qt::Alignment al = Qt::AlignLeft, QColor c = Qt::black, bool italique = false)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.alignement = al;
    s.couleur = c;
    s.italique = italique;
    return s;
}

constexpr double largeurA4 = 595.28;
constexpr double hauteurA4 = 841.89;

TableauPdf tableau(const QStringList& titres, const QList<QStringList>& lignes)
{
    TableauPdf t;
    for (const QString& titre : titres) t.colonnes << ColonneTableau{titre};
    t.lignes = lignes;
    t.entete = style(a(9), true);
    t.corps = style(a(9));
    t.traits = TableauPdf::Traits::Grille;
    t.repeterEntete = true;
    return t;
}

// The tenant's arrears without its currency (given beside it), other currencies after it.
QString arrieresCellule(const MontantsParDevise& m, const QString& devise)
{
    // The full text is expected to begin with the tenant's own amount, one separator and the
    // currency code. The cut skips exactly that: for "300" and "USD" it drops 3 + 1 + 3
    // characters, and whatever follows for other currencies is put back after the bare amount.
    // When nothing follows, mid gives an empty string and the cell is just "300". A change in the
    // format of texteParDevise would break this.
    const QString tout = texteParDevise(m, devise);
    const QString propre = montantFr(m.valeur(devise));
    return propre + tout.mid(propre.size() + 1 + devise.size());
}

// Only the value turns bold with `gras`; the label stays plain.
void kvRecu(ColonnePdf& doc, const LigneRecu& l)
{
    doc.espace(2);
    doc.ligne(l.libelle, l.valeur, style(a(11)), style(a(11), l.gras));
    doc.espace(2);
}
}

// Joins the company and branch from the preferences with the tenant's name, property and phone
// from the row. A key missing from the row gives an empty string, and the headers then skip the
// property or phone line.
EnteteLocataire EnteteLocataire::depuis(const QVariantMap& locataire)
{
    return {prefDocument("entreprise"), prefDocument("nomsuccursale"), texteDe(locataire.value(QStringLiteral("nom"))),
            texteDe(locataire.value(QStringLiteral("bien"))), texteDe(locataire.value(QStringLiteral("tel")))};
}

// Arranges figures the caller has already worked out; nothing is recomputed here, so `paye` and
// `reste` must already include the payment of the day. With a due amount of 300, a cumulative 200
// and a `tranche` of 50, the receipt shows 50 as the payment of the day, 200 as "Total payé
// (cumul)" and the `reste` it was given. Without a `tranche`, the 200 appears alone as "Montant
// payé".
QList<LigneRecu> lignesRecuLoyer(const QString& datePaiement, const QString& periode, const QString& statut, double deduction, double du,
                                 double paye, double reste, std::optional<double> tranche, double soldeGarantie, const QString& devise)
{
    QList<LigneRecu> l{{QStringLiteral("Période"), periode}, {QStringLiteral("Montant dû"), montantDevise(du, devise)}};
    if (tranche) l << LigneRecu{QStringLiteral("Versement de ce jour"), montantDevise(*tranche, devise), true};
    l << LigneRecu{tranche ? QStringLiteral("Total payé (cumul)") : QStringLiteral("Montant payé"), montantDevise(paye, devise), true};
    l << LigneRecu{QStringLiteral("Reste à payer"), montantDevise(reste, devise), true};
    const QString date = HotelService::fmtDateConso(datePaiement);
    // The date needs both a payment above 0 and a date that fmtDateConso could turn into text, so
    // a wholly unpaid month carries no payment date.
    if (paye > 0 && !date.isEmpty()) l << LigneRecu{QStringLiteral("Date de paiement"), date};
    if (deduction > 0) l << LigneRecu{QStringLiteral("Déduit de la garantie"), montantDevise(deduction, devise)};
    l << LigneRecu{QStringLiteral("Statut"), statut};
    l << LigneRecu{QStringLiteral("Solde de garantie après"), montantDevise(soldeGarantie, devise)};
    return l;
}

QList<LigneRecu> lignesRecuGarantie(const QString& motif, const QString& type, double montant, double soldeGarantie, const QString& devise)
{
    // Any type other than "depot" and "restitution" prints as "Déduction", so a new kind of
    // movement needs its own branch here.
    const QString mot = type == QLatin1String("depot")         ? QStringLiteral("Dépôt")
                        : type == QLatin1String("restitution") ? QStringLiteral("Restitution")
                                                               : QStringLiteral("Déduction");
    QList<LigneRecu> l{{QStringLiteral("Type de mouvement"), mot}, {QStringLiteral("Montant"), montantDevise(montant, devise), true}};
    if (!motif.isEmpty()) l << LigneRecu{QStringLiteral("Motif"), motif};
    l << LigneRecu{QStringLiteral("Nouveau solde de garantie"), montantDevise(soldeGarantie, devise), true};
    return l;
}

QByteArray recuThermique(const EnteteLocataire& e, const QString& titre, const QList<LigneRecu>& lignes)
{
    TicketPdf t(LargeurTicket::largeurPdfOu(164.40944881889766), 11.338582677165356);
    // The ticket receives the scaling function, so the sizes below stay unscaled. Wrapping them in
    // a() as well would scale them twice.
    t.setEchellePolices([](double x) { return PoliceRecu::auto_(x); });
    t.texte(e.entreprise.toUpper(), style(10, true, Qt::AlignHCenter));
    if (!e.succursale.isEmpty()) t.texte(e.succursale, style(7, false, Qt::AlignHCenter));
    t.espace(2);
    t.texte(titre, style(9, true, Qt::AlignHCenter));
    t.texte(editeLe(), style(6, false, Qt::AlignHCenter));
    t.separateur(0.5, 3);
    t.texte(QStringLiteral("Locataire : ") + e.nom, style(8));
    if (!e.bien.isEmpty()) t.texte(QStringLiteral("Bien : ") + e.bien, style(7));
    if (!e.tel.isEmpty()) t.texte(QStringLiteral("Tel : ") + e.tel, style(7));
    t.separateur(0.5, 3);
    for (const auto& l : lignes) {
        t.espace(1);
        t.ligne(l.libelle, l.valeur, style(8), style(8, l.gras));
        t.espace(1);
    }
    t.espace(8);
    t.texte(QStringLiteral("Merci de votre confiance."), style(7, false, Qt::AlignHCenter, Qt::black, true));
    return t.construire(titre);
}

// Common head of the A4 receipt, the rent history and the tenant's situation: company and branch
// on the left, a framed box with the title and the time of issue on the right, then the tenant's
// details. A change here shows in all three documents.
void _enteteRecu(ColonnePdf& doc, const EnteteLocataire& e, const QString& titre)
{
    ColonnePdf gauche;
    gauche.texte(e.entreprise.toUpper(), style(a(15), true, Qt::AlignLeft, bleuFonce));
    if (!e.succursale.isEmpty()) gauche.texte(e.succursale, style(a(10)));
    ColonnePdf boite;
    boite.texte(titre, style(a(12), true, Qt::AlignRight));
    boite.texte(editeLe(), style(a(8), false, Qt::AlignRight));
    StyleCadre cadre;
    cadre.trait = QColor(0x19, 0x76, 0xD2);
    cadre.fond = QColor(0xE3, 0xF2, 0xFD);
    cadre.rayon = 4;
    cadre.marge = 8;
    ColonnePdf droite;
    droite.cadre(boite, cadre);
    doc.colonnes({PartieColonnes{gauche, 1}, PartieColonnes{droite, 1}}, 12);
    doc.espace(8);
    doc.texte(QStringLiteral("Locataire : ") + e.nom, style(a(11)));
    if (!e.bien.isEmpty()) doc.texte(QStringLiteral("Bien : ") + e.bien, style(a(10)));
    if (!e.tel.isEmpty()) doc.texte(QStringLiteral("Tél : ") + e.tel, style(a(10)));
}

// Takes the same rows as recuThermique, so the two formats of a receipt carry the same content.
QByteArray recuA4(const EnteteLocataire& e, const QString& titre, const QList<LigneRecu>& lignes)
{
    DocumentPdf doc(FormatPdf::points(largeurA4, hauteurA4, 24));
    _enteteRecu(doc, e, titre);
    doc.separateur(0.5, 6);
    for (const auto& l : lignes) kvRecu(doc, l);
    doc.espace(20);
    doc.texte(QStringLiteral("Merci de votre confiance."), style(a(10), false, Qt::AlignHCenter, Qt::black, true));
    return doc.construire(titre);
}

// Keeps the rents whose period lies between the two bounds, both included, then prints them with
// their totals. Rows without a period are left out. Periods are compared as text, which follows
// the calendar only for year-first, zero-padded values: "2024-02" comes before "2024-10".
QByteArray historiqueLoyers(const EnteteLocataire& e, const QString& devise, const Lignes& loyers, QString de, QString a_)
{
    // Accepts the bounds in either order. Without the swap, a range from "2024-06" to "2024-01"
    // would match nothing.
    if (de > a_) std::swap(de, a_);
    Lignes retenus;
    for (const auto& l : loyers) {
        const QString p = texteDe(l.value(QStringLiteral("periode")));
        if (!p.isEmpty() && p >= de && p <= a_) retenus << l;
    }
    // The sort is stable, so several rows of one period keep the order they arrived in.
    std::stable_sort(retenus.begin(), retenus.end(), [](const QVariantMap& x, const QVariantMap& y) {
        return x.value(QStringLiteral("periode")).toString() < y.value(QStringLiteral("periode")).toString();
    });
    double du = 0, paye = 0;
    QList<QStringList> rangs;
    for (const auto& l : retenus) {
        du += reel(l.value(QStringLiteral("montant_du")));
        paye += reel(l.value(QStringLiteral("montant_paye")));
        rangs << QStringList{texteDe(l.value(QStringLiteral("periode"))), montantFr(reel(l.value(QStringLiteral("montant_du")))),
                             montantFr(reel(l.value(QStringLiteral("montant_paye")))),
                             montantFr(reel(l.value(QStringLiteral("deduit_garantie")))),
                             texteDe(l.value(QStringLiteral("date_paiement"))).section(QLatin1Char('T'), 0, 0),
                             texteDe(l.value(QStringLiteral("statut")))};
    }
    DocumentPdf doc(FormatPdf::points(largeurA4, hauteurA4, 22));
    _enteteRecu(doc, e, QStringLiteral("HISTORIQUE DES LOYERS"));
    doc.espace(6);
    kvRecu(doc, {QStringLiteral("Période"), de + QStringLiteral(" → ") + a_});
    doc.espace(8);
    doc.tableau(tableau({QStringLiteral("Période"), QStringLiteral("Dû"), QStringLiteral("Payé"), QStringLiteral("Dont garantie"),
                         QStringLiteral("Date paiement"), QStringLiteral("Statut")},
                        rangs));
    doc.espace(8);
    kvRecu(doc, {QStringLiteral("Total dû"), montantDevise(du, devise), true});
    kvRecu(doc, {QStringLiteral("Total payé"), montantDevise(paye, devise), true});
    // The remainder comes from the summed columns, not month by month, so an excess in one month
    // offsets a shortfall in another: 300 due with 350 paid, then 300 due with 200 paid, leaves
    // 600 - 550 = 50. It stops at 0, so an overpaid range never shows a negative amount.
    kvRecu(doc, {QStringLiteral("Reste"), montantDevise(std::max(0.0, du - paye), devise), true});
    return doc.construire(QStringLiteral("Historique des loyers"));
}

// Prints the tenant's summary, the unpaid months, the rents and the guarantee movements. The
// guarantee balance and its `equivalent` come from the caller and are not checked against
// `garanties`.
QByteArray situationLocataire(const EnteteLocataire& e, const QVariantMap& locataire, const Lignes& loyers, const Lignes& garanties,
                              double soldeGarantie, const QString& equivalent)
{
    const QString devise = deviseLocataire(locataire);
    // The count of unpaid months, the arrears and the detail table all use this one list, so they
    // cannot disagree within the document.
    const Lignes impayes = moisImpayesReels(locataire, loyers);
    DocumentPdf doc(FormatPdf::points(largeurA4, hauteurA4, 22));
    _enteteRecu(doc, e, QStringLiteral("SITUATION DU LOCATAIRE"));
    doc.espace(8);
    kvRecu(doc, {QStringLiteral("Loyer mensuel"), montantDevise(reel(locataire.value(QStringLiteral("loyer_mensuel"))), devise)});
    const QString debut = moisDebutLoc(locataire, loyers);
    if (!debut.isEmpty()) kvRecu(doc, {QStringLiteral("Début de paiement"), debut});
    kvRecu(doc, {QStringLiteral("Jour d'échéance"), texteDe(locataire.value(QStringLiteral("jour_echeance")))});
    kvRecu(doc, {QStringLiteral("Solde de garantie"), montantDevise(soldeGarantie, devise), true});
    if (!equivalent.isEmpty()) kvRecu(doc, {QStringLiteral("Équivalent garantie"), equivalent});
    kvRecu(doc, {QStringLiteral("Mois impayés"), QString::number(impayes.size()), true});
    // Arrears stay split by currency, since months may be billed in a currency other than the
    // tenant's.
    kvRecu(doc, {QStringLiteral("Arriérés de loyer"), texteParDevise(arrieres(locataire, impayes), devise), true});
    const auto titreSection = [&](const QString& t, QColor c) { doc.texte(t, style(a(13), true, Qt::AlignLeft, c)); };
    // This section disappears when no month is unpaid. The two sections after it are always drawn,
    // even with no rows.
    if (!impayes.isEmpty()) {
        doc.espace(12);
        titreSection(QStringLiteral("Détail des mois impayés"), QColor(0xC6, 0x28, 0x28));
        doc.espace(4);
        QList<QStringList> rangs;
        // The remainder carries the month's own currency, falling back to the tenant's. The due
        // and paid columns show bare numbers.
        for (const auto& m : impayes)
            rangs << QStringList{m.value(QStringLiteral("periode")).toString(), montantFr(reel(m.value(QStringLiteral("montant_du")))),
                                 montantFr(reel(m.value(QStringLiteral("montant_paye"))) + reel(m.value(QStringLiteral("deduit_garantie")))),
                                 montantFr(resteDuMois(m)) + QLatin1Char(' ') + texteOu(m.value(QStringLiteral("devise")), devise)};
        doc.tableau(tableau({QStringLiteral("Période"), QStringLiteral("Dû"), QStringLiteral("Payé"), QStringLiteral("Reste")}, rangs));
    }
    doc.espace(14);
    titreSection(QStringLiteral("Historique des loyers"), Qt::black);
    doc.espace(4);
    QList<QStringList> hist;
    // Lists the rents exactly as received, with no filter and no sort, unlike historiqueLoyers.
    // The caller's order is the printed order.
    for (const auto& l : loyers)
        hist << QStringList{texteDe(l.value(QStringLiteral("periode"))), montantFr(reel(l.value(QStringLiteral("montant_du")))),
                            montantFr(reel(l.value(QStringLiteral("montant_paye")))),
                            montantFr(reel(l.value(QStringLiteral("deduit_garantie")))), texteDe(l.value(QStringLiteral("statut")))};
    doc.tableau(tableau({QStringLiteral("Période"), QStringLiteral("Dû"), QStringLiteral("Payé"), QStringLiteral("Dont garantie"),
                         QStringLiteral("Statut")},
                        hist));
    doc.espace(14);
    titreSection(QStringLiteral("Mouvements de garantie"), Qt::black);
    doc.espace(4);
    QList<QStringList> mouv;
    for (const auto& g : garanties)
        mouv << QStringList{texteDe(g.value(QStringLiteral("type"))), montantFr(reel(g.value(QStringLiteral("montant")))),
                            texteDe(g.value(QStringLiteral("motif")))};
    doc.tableau(tableau({QStringLiteral("Type"), QStringLiteral("Montant"), QStringLiteral("Motif")}, mouv));
    return doc.construire(QStringLiteral("Situation du locataire"));
}

// One row per tenant, numbered from 1 in the order received. Unpaid months are worked out again
// for each tenant from its row, and no total is drawn.
QByteArray situationLocataires(const QString& entreprise, const Lignes& locataires)
{
    DocumentPdf doc(FormatPdf::points(largeurA4, hauteurA4, 20));
    doc.texte(QStringLiteral("Situation des locataires - ") + entreprise, style(15, true));
    doc.texte(QStringLiteral("Édité le ") + Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm")), style(10));
    doc.espace(10);
    QList<QStringList> rangs;
    int n = 0;
    for (const auto& l : locataires) {
        const Lignes impayes = impayesDuLocataire(l);
        const QString devise = deviseLocataire(l);
        // The nine cells must stay in step with the nine titles below. The currency has its own
        // last column, which is why arrieresCellule strips it from the arrears.
        rangs << QStringList{QString::number(++n), texteDe(l.value(QStringLiteral("nom"))),
                             texteOu(l.value(QStringLiteral("bien")), QStringLiteral("-")),
                             montantFr(reel(l.value(QStringLiteral("loyer_mensuel")))),
                             montantFr(reel(l.value(QStringLiteral("solde_garantie")))), QString::number(impayes.size()),
                             arrieresCellule(arrieres(l, impayes), devise),
                             texteDe(l.value(QStringLiteral("statut"))), devise};
    }
    TableauPdf t = tableau({QStringLiteral("#"), QStringLiteral("Locataire"), QStringLiteral("Bien"), QStringLiteral("Loyer"),
                            QStringLiteral("Garantie"), QStringLiteral("Mois impayés"), QStringLiteral("Arriérés"),
                            QStringLiteral("Statut"), QStringLiteral("Dev.")},
                           rangs);
    // Replaces the scaled styles set by tableau() with fixed sizes, in line with the two heading
    // lines of this document, which are not scaled either.
    t.entete = style(9, true);
    t.corps = style(9);
    // The weights go by position: 0 is the number, 1 the tenant, 6 the arrears, 8 the currency.
    // Adding or moving a column means moving these indexes too. The other columns keep their
    // default weight.
    t.colonnes[0].poids = 0.4;
    t.colonnes[1].poids = 2;
    t.colonnes[6].poids = 1.6;
    t.colonnes[8].poids = 0.6;
    doc.tableau(t);
    return doc.construire(QStringLiteral("Situation des locataires"));
}

// Shows one button per pair (label, object name) and returns the index of the one clicked, or -1
// when the dialog is closed any other way. Arguments are taken by value because the coroutine
// outlives the calling expression while it waits, and references to temporaries would dangle.
QCoro::Task<int> choixParBoutons(QWidget* ecran, QString nom, QString titre, QString texte, QList<QPair<QString, QString>> boutons)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(texte, d));
    // The choice is shared with the buttons: the dialog is freed later than this frame may end.
    const auto choix = std::make_shared<int>(-1);
    for (int i = 0; i < boutons.size(); ++i) {
        auto* b = new QPushButton(boutons[i].first, d);
        b->setObjectName(boutons[i].second);
        // The index is stored before accept(), because accepting ends the wait and the result is
        // read afterwards. Using the dialog as context drops the connection together with it.
        QObject::connect(b, &QPushButton::clicked, d, [d, i, choix] {
            *choix = i;
            d->accept();
        });
        l->addWidget(b);
    }
    // The dialog is a child of `ecran` and is destroyed with it, possibly during the wait. The
    // QPointer then turns null and deleteLater is not called on a dead object.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    co_return r == QDialog::Accepted ? *choix : -1;
}

// Returns true for thermal, false for A4 and nothing when the user cancels or closes the dialog.
// Callers must test that a value is present before reading it, as an A4 choice is a present false.
QCoro::Task<std::optional<bool>> choisirFormatRecu(QWidget* ecran)
{
    const QList<QPair<QString, QString>> boutons{{QStringLiteral("Thermique 58 mm"), QStringLiteral("formatThermique")},
                                                 {QStringLiteral("A4"), QStringLiteral("formatA4")},
                                                 {QStringLiteral("Annuler"), QStringLiteral("formatAnnuler")}};
    const QString nom = QStringLiteral("DialogueFormatRecu");
    const QString titre = QStringLiteral("Format du reçu");
    const QString texte = QStringLiteral("Choisissez le format d'impression.");
    const int choix = co_await choixParBoutons(ecran, nom, titre, texte, boutons);
    // Index 2 is the "Annuler" button and a negative index is a closed dialog. Clicking "A4" gives
    // 1, passes this test and returns false below. Reordering the buttons would change these
    // meanings.
    if (choix < 0 || choix == 2) co_return std::nullopt;
    co_return choix == 0;
}

namespace {
// The values double as button indexes in demanderActionDocument, so both lists must change
// together.
enum class ActionDoc { Imprimer, Afficher, Partager, Sauvegarder, Fermer };

QCoro::Task<ActionDoc> demanderActionDocument(QWidget* ecran)
{
    // In the order of ActionDoc.
    const QList<QPair<QString, QString>> boutons{{QStringLiteral("Imprimer"), QStringLiteral("docImprimer")},
                                                 {QStringLiteral("Afficher"), QStringLiteral("docAfficher")},
                                                 {QStringLiteral("Partager"), QStringLiteral("docPartager")},
                                                 {QStringLiteral("Sauvegarder"), QStringLiteral("docSauvegarder")},
                                                 {QStringLiteral("Fermer"), QStringLiteral("docFermer")}};
    const QString nom = QStringLiteral("DialogueDocumentGenere");
    const QString titre = QStringLiteral("Document généré");
    const QString texte = QStringLiteral("Choisissez une action");
    const int choix = co_await choixParBoutons(ecran, nom, titre, texte, boutons);
    // Closing the dialog counts as "Fermer". Otherwise the index is cast directly: 2 becomes
    // Partager.
    co_return choix < 0 ? ActionDoc::Fermer : ActionDoc(choix);
}

}

// Does nothing when the screen has no navigator above it.
void ouvrirDocument(QWidget* ecran, const QString& chemin)
{
    if (auto* nav = navigateurDe(ecran)) nav->push(new LirePDF(chemin));
}

// Writes the whole document or throws std::runtime_error with the file's error text, so callers
// need a catch.
void ecrireDocument(const QString& chemin, const QByteArray& pdf)
{
    // QSaveFile writes beside the target and replaces it only on commit(), so a failure midway
    // leaves any earlier file at that path intact.
    QSaveFile f(chemin);
    // The tests run in this order and stop at the first failure: a short write is never committed.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) throw std::runtime_error(f.errorString().toStdString());
}

// Returns the path of the temporary copy whatever action is chosen, even if that action fails, and
// an empty string only when this copy could not be written. The bytes are held by value so they
// remain valid across the waits.
QCoro::Task<QString> _showRecuOptions(QWidget* ecran, QByteArray pdf, QString prefixe)
{
    QPointer<QWidget> moi(ecran);
    // The file is written before the question is asked, because showing and sharing both need a
    // path. The millisecond stamp keeps successive documents with the same prefix apart.
    const QString temporaire = Dossiers::assurer(Dossiers::temporaire()) + QLatin1Char('/') + prefixe + QLatin1Char('_') +
                               QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    try {
        ecrireDocument(temporaire, pdf);
    } catch (const std::exception& e) {
        journal(QStringLiteral("📄 [Locataires] document non écrit : ") + QString::fromUtf8(e.what()));
        co_return QString();
    }
    // With a null `ecran` the file still gets written, but no dialog opens.
    if (!moi) co_return temporaire;
    const ActionDoc action = co_await demanderActionDocument(moi);
    // The screen may have been destroyed while the dialog was waiting. The actions below need it,
    // so the function stops here and still hands back the path.
    if (!moi) co_return temporaire;
    switch (action) {
    case ActionDoc::Imprimer:
        try {
            // Printing works from the bytes in memory, not from the temporary file. A failure is
            // logged and does not reach the caller.
            const ConstructeurPdf constructeur = constructeurFixe(pdf);
            co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document);
        } catch (const std::exception& e) {
            journal(QStringLiteral("📄 [Locataires] impression : ") + QString::fromUtf8(e.what()));
        }
        break;
    case ActionDoc::Afficher:
        ouvrirDocument(moi, temporaire);
        break;
    case ActionDoc::Partager:
        // A returned value is the error message; an empty optional means there is nothing to log.
        if (const auto e = partagerFichier(temporaire, QString())) journal(QStringLiteral("📄 [Locataires] partage : ") + *e);
        break;
    case ActionDoc::Sauvegarder:
        try {
            // The lasting copy gets a readable time stamp to the second, such as 240305_141530, in
            // place of the milliseconds of the temporary name.
            const QString cible = Dossiers::assurer(Dossiers::norvanta()) + QLatin1Char('/') + prefixe + QLatin1Char('_') +
                                  Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
            ecrireDocument(cible, pdf);
            // Opens the saved copy, not the temporary one, and only after the write succeeded,
            // since ecrireDocument throws otherwise.
            if (moi) ouvrirDocument(moi, cible);
        } catch (const std::exception& e) {
            journal(QStringLiteral("📄 [Locataires] sauvegarde : ") + QString::fromUtf8(e.what()));
        }
        break;
    case ActionDoc::Fermer:
        break;
    }
    // After "Sauvegarder" this is still the temporary path; the location of the saved copy is not
    // reported.
    co_return temporaire;
}
}
