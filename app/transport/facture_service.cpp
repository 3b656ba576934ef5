/*
 * Turns the lines of an invoice into PDF bytes, then lets the user share, show or save the result.
 * The bytes from generateA4 go to showPrintDialog, which writes them to a temporary file; from
 * then on the buttons work from that file's path, and saving copies it through sauvegarder. No
 * state is kept between calls: what a button needs later is captured by value in its lambda. The
 * two steps that write a file report failure with an empty optional.
 */
#include "transport/facture_service.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/montants_par_devise.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/storage_permission.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString montantFacture(double v, const QString& devise) { return QString::number(v, 'f', 2) + QLatin1Char(' ') + devise; }

// One invoice line with its amount already parsed, so that the table, the totals and the log read
// the same number.
struct LigneFacture {
    QString produit, devise, date, heure;
    double montant = 0;
};

// A missing key gives a null variant and so an empty text, which lets an incomplete line through
// without a special case.
QString texteDe(const QVariantMap& m, const char* cle)
{
    const QVariant v = m.value(QString::fromLatin1(cle));
    return v.isNull() ? QString() : v.toString();
}
}

double FactureService::_toDouble(const QVariant& v)
{
    // The type is tested first so that a boolean, a list or a null value counts as 0 instead of
    // going through QVariant's own conversions.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // " 1250,50 " is trimmed, becomes "1250.50" and is read as 1250.5. A space inside the
        // number is not removed, so "1 250,50" fails to parse and gives 0.
        const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

QByteArray FactureService::generateA4(const QString& adresseEntreprise, const QString& adresseClient, const QString& nomClient,
                                      const QString& telClient, const QDateTime& date, const QString& entreprise, const QString& numero,
                                      const QString& telEntreprise, const QVariantList& lignes)
{
    QList<LigneFacture> reduites;
    MontantsParDevise totaux;
    for (const QVariant& v : lignes) {
        const QVariantMap m = v.toMap();
        LigneFacture l{texteDe(m, "produit"), texteDe(m, "devise"), texteDe(m, "date_operation"), texteDe(m, "heure"),
                       _toDouble(m.value(QStringLiteral("tot_pv")))};
        // Totals are gathered in the same pass as the rows: lines of 100 USD, 50 USD and 2000 CDF
        // end as 150 USD and 2000 CDF, never added across currencies.
        totaux.ajouter(l.devise, l.montant);
        reduites << l;
    }
    journal(QStringLiteral("Nombre ventes PDF : ") + QString::number(reduites.size()));
    // first() must not be called on an empty list, hence the separate branch.
    if (reduites.isEmpty()) journal(QStringLiteral("Première vente PDF : null"));
    else {
        const auto& p = reduites.first();
        journal(QStringLiteral("Première vente PDF : ") +
                QString::fromUtf8(QJsonDocument(QJsonObject{{"produit", p.produit}, {"tot_pv", p.montant}, {"devise", p.devise},
                                                            {"date_operation", p.date}, {"heure", p.heure}})
                                      .toJson(QJsonDocument::Compact)));
    }

    DocumentPdf d(FormatPdf::a4().avecMarges(20));
    ColonnePdf gauche;
    gauche.texte(entreprise.toUpper(), {18, true});
    gauche.espace(4);
    gauche.texte(adresseEntreprise, {10});
    gauche.texte(QStringLiteral("Tél : ") + telEntreprise, {10});
    ColonnePdf boite;
    boite.texte(QStringLiteral("FACTURE"), {14, true, Qt::AlignRight});
    boite.texte(QStringLiteral("N° ") + numero, {10, false, Qt::AlignRight});
    boite.texte(date.toString(QStringLiteral("dd/MM/yyyy HH:mm")), {10, false, Qt::AlignRight});
    // The invoice box has a grey fill and an invalid colour for its outline, where the client
    // frame further down sets a real one.
    StyleCadre gris;
    gris.trait = QColor();
    gris.fond = QColor(0xEE, 0xEE, 0xEE);
    gris.rayon = 4;
    gris.marge = 8;
    ColonnePdf droite;
    droite.cadre(boite, gris);
    d.colonnes({{gauche, 2}, {droite, 1}}, 10);
    d.espace(10);
    d.separateur();

    ColonnePdf client;
    client.texte(QStringLiteral("INFORMATIONS CLIENT"), {10, true, Qt::AlignLeft, QColor(0x19, 0x76, 0xD2)});
    client.espace(5);
    client.texte(QStringLiteral("Nom : ") + nomClient);
    // Address and phone get a line only when they hold more than spaces; the trimming serves the
    // test, and the text is printed as received. The name line is always there.
    if (!adresseClient.trimmed().isEmpty()) client.texte(QStringLiteral("Adresse : ") + adresseClient);
    if (!telClient.trimmed().isEmpty()) client.texte(QStringLiteral("Téléphone : ") + telClient);
    StyleCadre bord;
    bord.trait = QColor(0xBD, 0xBD, 0xBD);
    bord.marge = 10;
    d.cadre(client, bord);
    d.espace(20);

    TableauPdf t;
    t.colonnes = {{QStringLiteral("Date"), 2}, {QStringLiteral("Désignation"), 3}, {QStringLiteral("Montant"), 1.5}};
    t.entete = {10, true};
    t.corps = {9};
    t.fondEntete = QColor(0xE0, 0xE0, 0xE0);
    t.traits = TableauPdf::Traits::Grille;
    t.repeterEntete = true;
    // The three cells must stay in the order of the columns declared above. Date and time share
    // the first cell, joined by a space.
    for (const auto& l : reduites) t.lignes << QStringList{l.date + QLatin1Char(' ') + l.heure, l.produit, montantFacture(l.montant, l.devise)};
    d.tableau(t);
    d.espace(20);
    // One line per currency met in the rows; with no rows there is nothing to loop over and no
    // total is printed.
    for (const auto& [devise, total] : totaux.entrees()) {
        d.ligne(QStringLiteral("Total ") + devise + QStringLiteral(" : "), montantFacture(total, devise), {10, true, Qt::AlignRight}, {10, true, Qt::AlignRight});
        d.espace(5);
    }
    d.espace(30);
    StyleTexte merci{10};
    merci.italique = true;
    d.texte(QStringLiteral("Merci de votre confiance"), merci);
    // The number of pages depends on how far the table runs, so the footer is given with
    // placeholders and not with figures.
    d.setPiedDePage(QStringLiteral("Page {page} / {pages}"), 9);
    return d.construire(QStringLiteral("Facture ") + numero);
}

std::optional<QString> FactureService::sauvegarder(const QString& copieTemporaire)
{
    const QString dossier = Dossiers::assurer(Dossiers::norvanta());
    // The name is precise to the second: a copy made at 14:07:09 ends in _140709, and a second one
    // within that same second would take the same name.
    const QString cible = QDir(dossier).filePath(QStringLiteral("facture_") + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf"));
    QFile source(copieTemporaire);
    // The source is opened before the target, so a temporary copy that has gone ends the call
    // before anything is written.
    if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
    // QSaveFile writes beside the target and renames on commit(), so a failed copy never leaves
    // half an invoice under the final name.
    QSaveFile f(cible);
    if (!f.open(QIODevice::WriteOnly)) return std::nullopt;
    f.write(source.readAll());
    // commit() also fails when an earlier write failed, which covers the unchecked write() above.
    if (!f.commit()) return std::nullopt;
    return cible;
}

std::optional<QString> FactureService::showPrintDialog(QWidget* ecran, const QByteArray& pdf)
{
    // Milliseconds in the name keep apart two invoices prepared within the same second.
    const QString chemin = QDir(Dossiers::temporaire()).filePath(QStringLiteral("facture_%1.pdf").arg(Horloge::maintenant().toMSecsSinceEpoch()));
    QSaveFile f(chemin);
    // The tests run in order and stop at the first failure; a short write counts as one. The
    // dialog is then not built, since its actions need the file.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) {
        journal(QStringLiteral("❌ Écriture de la facture impossible : ") + chemin);
        return std::nullopt;
    }
    auto* dlg = new QDialog(ecran);
    dlg->setObjectName(QStringLiteral("OptionsFacture"));
    dlg->setWindowTitle(QStringLiteral("Options de la facture"));
    // The dialog deletes itself once closed, so nothing after open() has to free it.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(dlg);
    auto* titre = new QLabel(QStringLiteral("Options de la facture"), dlg);
    titre->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    l->addWidget(titre);
    l->addWidget(new QLabel(QStringLiteral("Que souhaitez-vous faire avec ce fichier ?"), dlg));
    auto* boutons = new QHBoxLayout;
    // The actions run after this function has returned, when the screen may be gone; the guarded
    // pointer then reads as null.
    QPointer<QWidget> garde(ecran);
    const auto ouvrirLecteur = [garde](const QString& fichier) {
        if (!garde) return;
        // The viewer is pushed on the navigator found from the screen, or on the root one when
        // there is none. Without either, nothing opens.
        Navigateur* nav = navigateurDe(garde);
        if (!nav) nav = Navigateur::racine();
        if (nav) nav->push(new LirePDF(fichier));
    };
    // The label doubles as the button's object name, so changing one changes the other.
    struct Action {
        const char* texte;
        const char* icone;
        std::function<void()> faire;
    };
    const QList<Action> actions = {
        {"Partager", "share", [chemin, garde] {
             if (const auto erreur = partagerFichier(chemin, QStringLiteral("Facture")); erreur && garde)
                 BarreMessage::afficher(garde, *erreur, BarreMessage::rouge());
         }},
        {"Afficher", "visibility", [chemin, ouvrirLecteur] { ouvrirLecteur(chemin); }},
        {"Sauvegarder", "save", [chemin, garde, ouvrirLecteur] {
             // Permission is asked before the copy, because sauvegarder writes outside the
             // temporary folder.
             if (!ensureStoragePermission()) {
                 if (garde) BarreMessage::afficher(garde, QStringLiteral("Permission de stockage refusée"), BarreMessage::neutre(), 4000);
                 return;
             }
             const auto copie = sauvegarder(chemin);
             // The viewer opens the saved copy, not the temporary file.
             if (copie) ouvrirLecteur(*copie);
             else if (garde) BarreMessage::afficher(garde, QStringLiteral("Erreur : la facture n'a pas pu être sauvegardée"), BarreMessage::rouge());
         }},
        {"Annuler", "close", [] {}},
    };
    for (const Action& a : actions) {
        auto* b = new QPushButton(icone(QString::fromLatin1(a.icone)), QString::fromUtf8(a.texte), dlg);
        b->setObjectName(QString::fromUtf8(a.texte));
        // The action list is local and gone by the time of a click, so each connection keeps its
        // own copy of the function.
        const auto faire = a.faire;
        QObject::connect(b, &QPushButton::clicked, dlg, [dlg, faire] {
            // Closing comes first, so the viewer or a message does not appear under the dialog.
            // The deletion is deferred by Qt, so the function held by the connection can still
            // run. For "Annuler", whose function is empty, closing is the whole effect.
            dlg->close();
            faire();
        });
        boutons->addWidget(b);
    }
    l->addLayout(boutons);
    dlg->open();
    // The path says that the temporary copy exists, not what the user chose.
    return chemin;
}
}
