/*
 * Builds the parking's two roll documents as PDF bytes, the entry ticket and the payment receipt,
 * then offers a sheet to print, save or share such bytes. Both generators read the company header
 * from the preferences, start a fresh roll and fill it from top to bottom, so the order of the
 * calls is the order on paper. The sheet takes finished bytes and a file prefix, and knows nothing
 * of the document's kind. Its three buttons lead to separate actions that report failures
 * themselves, on the screen or in the journal, since no caller waits for their result.
 */
#include "parking/parking_pdf.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "impression/dialogue_impression.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/nombres.h"
#include "services/parking_service.h"
#include "services/pdf/fichier_pdf.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/pdf/rendu_pdf.h"
#include "services/preferences_service.h"
#include <QFile>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
StyleTexte ppStyle(double taille, bool gras = false, Qt::Alignment a = Qt::AlignLeft) { return StyleTexte{taille, gras, a}; }

// Width and margin are kept in millimetres and converted to points here, so both documents get the
// same page geometry.
TicketPdf ppRouleau() { return TicketPdf(ParkingPdf::largeurMm * FormatPdf::ptParMm, ParkingPdf::margeMm * FormatPdf::ptParMm); }

// A key missing from a map yields an invalid QVariant, which also counts as null, so missing and
// null values both become an empty string and callers need only test isEmpty().
QString ppTexte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
}

// Read again for each document, so a changed preference shows on the next one. The default name
// applies only when the key is absent: a name stored as empty stays empty. The branch is stored
// under "nomsuccursale" but handed on as "succursale".
QVariantMap ParkingPdf::_entete()
{
    auto& p = prefs();
    QVariantMap e;
    e.insert(QStringLiteral("entreprise"), p.contient(QStringLiteral("entreprise")) ? p.texte(QStringLiteral("entreprise")) : QStringLiteral("PARKING"));
    e.insert(QStringLiteral("adresse"), p.texte(QStringLiteral("adresse")));
    e.insert(QStringLiteral("telephone"), p.texte(QStringLiteral("telephone")));
    e.insert(QStringLiteral("succursale"), p.texte(QStringLiteral("nomsuccursale")));
    return e;
}

// One row, plain label on the left and bold value on the right. The spacing is added both above
// and below, so two successive rows are 3 units apart.
void ParkingPdf::_kv(ColonnePdf& c, const QString& libelle, const QString& valeur)
{
    c.espace(1.5);
    c.ligne(libelle + QLatin1Char(' '), valeur, ppStyle(8), ppStyle(8, true, Qt::AlignRight));
    c.espace(1.5);
}

// Whole hours come from the integer division and the remainder is padded to two digits: 45 gives
// "45 min", 60 gives "1h 00" and 125 gives "2h 05".
QString ParkingPdf::_formatDuree(int minutes)
{
    const int heures = minutes / 60;
    const int reste = qAbs(minutes % 60);
    if (heures == 0) return QString::number(reste) + QStringLiteral(" min");
    return QString::number(heures) + QStringLiteral("h ") + QStringLiteral("%1").arg(reste, 2, 10, QLatin1Char('0'));
}

QByteArray ParkingPdf::genererTicketEntree(const QVariantMap& ticket)
{
    const QVariantMap en = _entete();
    TicketPdf t = ppRouleau();
    t.texte(en.value(QStringLiteral("entreprise")).toString(), ppStyle(12, true, Qt::AlignHCenter));
    const QString succursale = en.value(QStringLiteral("succursale")).toString();
    if (!succursale.isEmpty()) t.texte(succursale, ppStyle(8, false, Qt::AlignHCenter));
    const QString tel = en.value(QStringLiteral("telephone")).toString();
    if (!tel.isEmpty()) t.texte(QStringLiteral("Tel: ") + tel, ppStyle(8, false, Qt::AlignHCenter));
    t.espace(4);
    t.texte(QStringLiteral("TICKET DE STATIONNEMENT"), ppStyle(9, true, Qt::AlignHCenter));
    t.separateur();
    const QString code = ppTexte(ticket.value(QStringLiteral("code_ticket")));
    _kv(t, QStringLiteral("N° Ticket"), code);
    _kv(t, QStringLiteral("Plaque"), ticket.contains(QStringLiteral("plaque")) ? ppTexte(ticket.value(QStringLiteral("plaque"))) : QStringLiteral("-"));
    _kv(t, QStringLiteral("Véhicule"),
        ticket.contains(QStringLiteral("type_vehicule")) ? ppTexte(ticket.value(QStringLiteral("type_vehicule"))) : QStringLiteral("-"));
    _kv(t, QStringLiteral("Entrée"), ppTexte(ticket.value(QStringLiteral("heure_entree"))));
    const QString place = ppTexte(ticket.value(QStringLiteral("place_id")));
    if (!place.isEmpty()) _kv(t, QStringLiteral("Place"), place);
    const QString agent = ppTexte(ticket.value(QStringLiteral("agent_entree")));
    if (!agent.isEmpty()) _kv(t, QStringLiteral("Agent"), agent);
    // A positive amount means the stay was paid on entry, and the ticket then says that nothing is
    // due at the exit. With an amount of 0 the whole block is left out, so the customer is not
    // told the exit is free.
    const double paye = ParkingService::_d(ticket.value(QStringLiteral("montant_paye")));
    if (paye > 0) {
        t.separateur();
        QString valeur = nombres::reelCourt(paye) + QLatin1Char(' ') + ppTexte(ticket.value(QStringLiteral("devise")));
        const QString mode = ppTexte(ticket.value(QStringLiteral("mode_paiement")));
        // The mode is appended only when known: "Cash" makes the value end in " - Cash", otherwise
        // it stops at the currency.
        if (!mode.isEmpty()) valeur += QStringLiteral(" - ") + mode;
        _kv(t, QStringLiteral("PAYE (forfait)"), valeur);
        t.texte(QStringLiteral("Sortie libre - ne paie plus a la sortie."), ppStyle(8, true, Qt::AlignHCenter));
    }
    t.espace(8);
    // The QR code and the text under it carry the same string as the "N° Ticket" row, so a ticket
    // that won't scan can still be looked up by typing its code.
    t.code(TypeCode::QrNiveauL, code, 110, 110);
    t.espace(4);
    t.texte(code, ppStyle(10, true, Qt::AlignHCenter));
    t.espace(6);
    t.texte(QStringLiteral("Conservez ce ticket. Présentez-le à la sortie."), ppStyle(7, false, Qt::AlignHCenter));
    return t.construire(QStringLiteral("Ticket ") + code);
}

QByteArray ParkingPdf::genererRecu(const QString& devise, const QString& objet, const QString& mode, const QString& plaque, double montant,
                                   const OptionsRecuParking& o)
{
    const QVariantMap en = _entete();
    TicketPdf t = ppRouleau();
    t.texte(en.value(QStringLiteral("entreprise")).toString(), ppStyle(12, true, Qt::AlignHCenter));
    const QString succursale = en.value(QStringLiteral("succursale")).toString();
    if (!succursale.isEmpty()) t.texte(succursale, ppStyle(8, false, Qt::AlignHCenter));
    const QString adresse = en.value(QStringLiteral("adresse")).toString();
    if (!adresse.isEmpty()) t.texte(adresse, ppStyle(7, false, Qt::AlignHCenter));
    t.espace(4);
    t.texte(QStringLiteral("REÇU DE PAIEMENT"), ppStyle(9, true, Qt::AlignHCenter));
    t.separateur();
    // This is the moment the receipt is generated; generating it again for the same payment prints
    // a new time.
    _kv(t, QStringLiteral("Date"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    _kv(t, QStringLiteral("Objet"), objet);
    if (!o.codeTicket.isEmpty()) _kv(t, QStringLiteral("Ticket"), o.codeTicket);
    if (!plaque.isEmpty()) _kv(t, QStringLiteral("Plaque"), plaque);
    if (!o.client.isEmpty()) _kv(t, QStringLiteral("Client"), o.client);
    // The optional must be tested before it is dereferenced; an optional that is set but empty
    // prints no row either.
    if (o.entree && !o.entree->isEmpty()) _kv(t, QStringLiteral("Entrée"), *o.entree);
    if (o.sortie && !o.sortie->isEmpty()) _kv(t, QStringLiteral("Sortie"), *o.sortie);
    // Only the presence of a duration is tested, not its value, so a stay of 0 minutes still
    // prints "0 min".
    if (o.dureeMinutes) _kv(t, QStringLiteral("Durée"), _formatDuree(*o.dureeMinutes));
    _kv(t, QStringLiteral("Mode"), mode);
    t.separateur();
    t.ligne(QStringLiteral("TOTAL"), nombres::montantDeuxDecimales(montant) + QLatin1Char(' ') + devise, ppStyle(11, true),
            ppStyle(11, true, Qt::AlignRight));
    // The cashier is the "nom" preference at the time of printing, not a value passed by the
    // caller.
    const QString caissier = prefs().texte(QStringLiteral("nom"));
    if (!caissier.isEmpty()) {
        t.espace(6);
        t.texte(QStringLiteral("Caissier: ") + caissier, ppStyle(7));
    }
    t.espace(4);
    t.texte(QStringLiteral("Merci de votre visite"), ppStyle(8, false, Qt::AlignHCenter));
    return t.construire(QStringLiteral("Reçu ") + objet);
}

// The bytes and the prefix are taken by value because the coroutine suspends until the sheet
// closes, and references to the caller's variables could dangle by then.
QCoro::Task<> ParkingPdf::showOptions(QWidget* ecran, QByteArray pdf, QString prefixe)
{
    if (!ecran) co_return;
    // The screen may be destroyed while the sheet is open; the guarded pointer then turns null
    // instead of dangling.
    QPointer<QWidget> cible(ecran);
    auto* f = new FeuilleBas(ecran, 0.3, QStringLiteral("optionsPdfParking"));
    f->setAccessibleName(QStringLiteral("Options du document"));
    auto* l = new QVBoxLayout(f->panneau());
    // Adds one full-width button to the sheet and returns it for connecting. It captures locals by
    // reference, which holds because it is called only before the co_await below.
    const auto entree = [&](const QString& libelle, const QString& icone) {
        auto* b = new QPushButton(libelle, f->panneau());
        b->setObjectName(libelle);
        b->setAccessibleName(libelle);
        poserIcone(b, icone, QColor(0x00, 0x20, 0x60));
        b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:12px;border:none;font-size:15px;}"
                                        "QPushButton:hover{background:#F1F5F9;}"));
        l->addWidget(b);
        return b;
    };
    // The sheet is the context object of the connection, so the handler goes away with it. It
    // closes first, so that the print dialog doesn't open over it.
    QObject::connect(entree(QStringLiteral("Afficher / Imprimer"), QStringLiteral("print")), &QPushButton::clicked, f, [f, pdf, prefixe] {
        f->fermer();
        _imprimer(pdf, prefixe);
    });
    QObject::connect(entree(QStringLiteral("Sauvegarder"), QStringLiteral("save")), &QPushButton::clicked, f, [f, cible, pdf, prefixe] {
        f->fermer();
        _save(cible, pdf, prefixe);
    });
    QObject::connect(entree(QStringLiteral("Partager"), QStringLiteral("share")), &QPushButton::clicked, f, [f, pdf, prefixe] {
        f->fermer();
        _partager(pdf, prefixe);
    });
    l->addStretch();
    f->ouvrir();
    co_await FeuilleBas::attendreFermeture(f);
}

// Started from a click without being awaited, so it owns copies of its arguments and must handle
// its own exceptions.
QCoro::Task<> ParkingPdf::_imprimer(QByteArray pdf, QString prefixe)
{
    // The document keeps its own page: the roll's width and the length of its content.
    FormatPdf format = FormatPdf::millimetres(largeurMm, 200, 0);
    // The page size is read back from the PDF itself, as the length varies with the content. If
    // the bytes can't be opened or hold no page, the 72 by 200 mm format above stays in use.
    RenduPdf rendu;
    if (rendu.ouvrirOctets(pdf) && rendu.pages() > 0) {
        const QSizeF taille = rendu.taillePage(0);
        format = FormatPdf::points(taille.width(), taille.height());
    }
    // An exception from the awaited dialog resurfaces at the co_await, so this block catches it as
    // well as one thrown while preparing.
    try {
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        co_await DialogueImpression::ouvrir(prefixe, format, constructeur);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Parking] impression impossible : ") + QString::fromUtf8(e.what()));
    }
}

void ParkingPdf::_save(QWidget* ecran, const QByteArray& pdf, const QString& prefixe)
{
    QPointer<QWidget> cible(ecran);
    try {
        const QString chemin = FichierPdf::enregistrer(prefixe, pdf);
        // The file is written even if the screen is gone; only the message is skipped.
        if (cible) BarreMessage::afficher(cible, QStringLiteral("Enregistré : ") + chemin, BarreMessage::vert());
    } catch (const std::exception& e) {
        if (cible) BarreMessage::afficher(cible, QStringLiteral("Erreur de sauvegarde : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}

void ParkingPdf::_partager(const QByteArray& pdf, const QString& prefixe)
{
    const QString chemin = Dossiers::assurer(Dossiers::temporaire()) + QLatin1Char('/') + prefixe + QStringLiteral(".pdf");
    QFile fichier(chemin);
    // Opening for writing truncates a file left by an earlier share with the same prefix. A short
    // write counts as a failure too, so an incomplete document is not shared.
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(pdf) != pdf.size()) {
        journal(QStringLiteral("⚠️ [Parking] partage impossible : ") + fichier.errorString());
        return;
    }
    // Closing flushes the buffered bytes to disk before the file is handed over by its path.
    fichier.close();
    // A returned value is an error text and goes to the journal only, as this method has no screen
    // to show it on.
    if (const auto e = partagerFichier(chemin, prefixe + QStringLiteral(".pdf"))) journal(QStringLiteral("⚠️ [Parking] partage : ") + *e);
}
}
