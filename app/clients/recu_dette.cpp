/*
 * Lays out the receipt of a debt payment as a PDF, asks what to do with it and carries out the
 * answer. The unpaid rows feed both the sums per currency and the invoice list below them. The
 * dialog's answer is the value the last function switches on. Viewing and sharing work from the
 * temporary file's path, printing and saving from the bytes, so a caller must pass the same
 * document in both forms, with the file already written.
 */
#include "clients/recu_dette.h"
#include "components/navigateur.h"
#include "components/icone.h"
#include "components/etat_ecran.h"
#include "impression/dialogue_impression.h"
#include "impression/largeur_ticket.h"
#include "impression/lire_pdf.h"
#include "impression/police_recu.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "services/nombres.h"
#include "services/pdf/fichier_pdf.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace zolt {

// Rows in USD of 100/40/60, then CDF of 5000/0/5000, then USD of 50/50/0 give two entries: USD
// {150, 90, 60}, then CDF {5000, 0, 5000}.
QList<TotauxDevise> totauxParDevise(const QList<QVariantMap>& lignes)
{
    QList<TotauxDevise> r;
    for (const QVariantMap& l : lignes) {
        const QString code = texteOuVide(l.value(QStringLiteral("devise")));
        auto it = std::find_if(r.begin(), r.end(), [&](const TotauxDevise& t) { return t.devise == code; });
        if (it == r.end()) {
            r.append({code, {0, 0, 0}});
            // Appending can move the list's storage, so the iterator from the search is taken
            // again, on the new last entry.
            it = r.end() - 1;
        }
        // The receipt reads these sums by position. What remains is added up from the rows' own
        // "reste", not worked out as total less paid.
        it->sommes[0] += nombres::lireMontant(l.value(QStringLiteral("total")));
        it->sommes[1] += nombres::lireMontant(l.value(QStringLiteral("paye")));
        it->sommes[2] += nombres::lireMontant(l.value(QStringLiteral("reste")));
    }
    return r;
}

QByteArray construireRecuDette(const DonneesRecuDette& d)
{
    // The print case of executerActionRecu repeats this width and this 6 for its format: change
    // them together.
    TicketPdf t(LargeurTicket::largeurPdfOu(largeurRecuDetteParDefaut), 6);
    t.setEchellePolices([](double taille) { return PoliceRecu::auto_(taille); });
    const auto f = [](const double v) { return nombres::montantDeuxDecimales(v); };
    const StyleTexte corps{8};
    const StyleTexte gras{8, true};
    const StyleTexte centre{8, false, Qt::AlignHCenter};

    t.texte(d.entreprise, {11, true, Qt::AlignHCenter});
    if (!d.succursale.isEmpty()) t.texte(d.succursale, centre);
    t.espace(3);
    t.texte(QStringLiteral("RECU DE PAIEMENT DE DETTE"), {9, true, Qt::AlignHCenter});
    t.espace(3);
    t.texte(QStringLiteral("Client : ") + d.client, corps);
    t.texte(QStringLiteral("Date : ") + d.date, corps);
    t.texte(QStringLiteral("Agent : ") + d.agent, corps);
    t.separateur();
    // The rows already count this payment, so it is printed in its own currency and not taken off
    // the sums below.
    t.ligne(QStringLiteral("Paye aujourd'hui :"), f(d.montant) + QLatin1Char(' ') + d.devise, StyleTexte{9, true}, StyleTexte{9, true});
    t.texte(QStringLiteral("Mode : ") + d.mode, corps);
    t.separateur();
    t.texte(QStringLiteral("Situation par devise"), gras);
    // With no unpaid row this loop prints nothing, and the "Aucune" line further down tells the
    // customer why.
    for (const TotauxDevise& td : totauxParDevise(d.factures)) {
        t.espace(2);
        t.ligne(QStringLiteral("Total du (") + td.devise + QLatin1Char(')'), f(td.sommes[0]), corps, corps);
        t.ligne(QStringLiteral("Total paye (") + td.devise + QLatin1Char(')'), f(td.sommes[1]), corps, corps);
        t.ligne(QStringLiteral("Reste (") + td.devise + QLatin1Char(')'), f(td.sommes[2]), gras, gras);
    }
    t.separateur();
    t.texte(QStringLiteral("Factures non soldees"), gras);
    if (d.factures.isEmpty()) t.texte(QStringLiteral("Aucune (dette soldee)."), corps);
    for (const QVariantMap& l : d.factures) {
        t.espace(2);
        t.texte(QStringLiteral("No ") + l.value(QStringLiteral("facture")).toString(), {8, true, Qt::AlignHCenter});
        const QString devise = l.value(QStringLiteral("devise")).toString();
        PartieColonnes a, b, c;
        const StyleTexte petit{7};
        a.contenu.texte(QStringLiteral("T ") + f(nombres::lireMontant(l.value(QStringLiteral("total")))), petit);
        b.contenu.texte(QStringLiteral("P ") + f(nombres::lireMontant(l.value(QStringLiteral("paye")))), {7, false, Qt::AlignHCenter});
        c.contenu.texte(QStringLiteral("R ") + f(nombres::lireMontant(l.value(QStringLiteral("reste")))) + QLatin1Char(' ') + devise,
                        {7, false, Qt::AlignRight});
        t.colonnes({a, b, c});
    }
    t.espace(6);
    t.texte(QStringLiteral("Merci"), centre);

    // One page as long as the receipt, unless that is past what a PDF page may measure.
    EcriturePdf mesure;
    // Measuring must follow the last piece of content, or the height would miss what is added
    // later. A height of 15000 is cut to pages of 14400; one of 3000 is left as it is.
    if (t.format(mesure).hauteur > hauteurMaxPagePdf) t.setHauteurPage(hauteurMaxPagePdf);
    return t.construire(QStringLiteral("Reçu de paiement de dette"));
}

QCoro::Task<ChoixRecu> demanderActionRecu(QWidget* ecran)
{
    // The screen owns the dialog and can be destroyed during the wait below, taking the dialog
    // with it; the guarded pointer then turns null.
    QPointer<QDialog> d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("DialogueRecuGenere"));
    d->setWindowTitle(QStringLiteral("Reçu généré"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Reçu généré"), d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    l->addWidget(titre);
    l->addWidget(new QLabel(QStringLiteral("Que voulez-vous faire ?"), d));
    auto* rang = new QHBoxLayout;
    struct Action {
        const char* libelle;
        const char* nom;
        const char* icone;
        ChoixRecu choix;
    };
    // The choices double as dialog result codes, 1 to 4. Aucun must stay 0, the code of a rejected
    // dialog, or closing it would count as a choice.
    const Action actions[] = {{"Afficher", "afficher", "visibility", ChoixRecu::Afficher},
                              {"Imprimer", "imprimer", "print", ChoixRecu::Imprimer},
                              {"Partager", "partager", "share", ChoixRecu::Partager},
                              {"Sauvegarder", "sauvegarder", "save", ChoixRecu::Sauvegarder}};
    for (const Action& a : actions) {
        auto* b = new QPushButton(QString::fromUtf8(a.libelle), d);
        b->setObjectName(QString::fromUtf8(a.nom));
        b->setAccessibleName(QString::fromUtf8(a.libelle));
        poserIcone(b, QString::fromUtf8(a.icone));
        // Copied to an int because the click comes after this turn of the loop has ended.
        const int code = int(a.choix);
        QObject::connect(b, &QPushButton::clicked, d, [d, code] { d->done(code); });
        rang->addWidget(b);
    }
    l->addLayout(rang);
    const int r = co_await executerDialogue(d);
    if (d) d->deleteLater();
    // The test relies on the enum's order: a new choice has to stand between these two bounds to
    // be recognised.
    if (r >= int(ChoixRecu::Afficher) && r <= int(ChoixRecu::Sauvegarder)) co_return ChoixRecu(r);
    co_return ChoixRecu::Aucun;
}

// The path and the bytes are taken by value so that the coroutine still holds them after it has
// been suspended.
QCoro::Task<> executerActionRecu(QWidget* ecran, ChoixRecu choix, QString temporaire, QByteArray pdf)
{
    QPointer<QWidget> moi(ecran);
    try {
        switch (choix) {
        case ChoixRecu::Aucun: break;
        case ChoixRecu::Afficher:
            // A screen that is gone or no longer shown, or that has no navigator, means no viewer
            // opens, and nothing is logged.
            if (moi && ecranToujoursAffiche(moi))
                if (auto* n = navigateurDe(moi)) n->push(new LirePDF(temporaire));
            break;
        case ChoixRecu::Imprimer: {
            // The receipt's own page: the system dialog may then change printer and paper.
            const double largeur = LargeurTicket::largeurPdfOu(largeurRecuDetteParDefaut);
            // The height is twice the width, about 328.8 for the default 164.4, whatever the
            // receipt's real length.
            const FormatPdf format = FormatPdf::points(largeur, std::min(hauteurMaxPagePdf, 2 * largeur), 6);
            co_await DialogueImpression::ouvrir(QStringLiteral("recu_dette"), format, constructeurFixe(pdf));
            break;
        }
        case ChoixRecu::Partager:
            // A returned value is the error's text; an empty result means there is nothing to log.
            if (const auto e = partagerFichier(temporaire, QStringLiteral("Reçu de paiement de dette")))
                journal(QStringLiteral("⚠️ [Reçu dette] partage : ") + *e);
            break;
        case ChoixRecu::Sauvegarder: {
            // The copy is saved before the screen is checked, so it exists even when it can't be
            // shown.
            const QString chemin = FichierPdf::enregistrer(QStringLiteral("recu_dette"), pdf);
            if (moi && ecranToujoursAffiche(moi))
                if (auto* n = navigateurDe(moi)) n->push(new LirePDF(chemin));
            break;
        }
        }
    } catch (const std::exception& e) {
        // The coroutine then ends normally: its caller can't tell a failed action from a finished
        // one.
        journal(QStringLiteral("⚠️ [Reçu dette] ") + QString::fromUtf8(e.what()));
    }
}
}
