// The received transactions' report: what the screen shows (the last load's rows and totals, in
// its order) as a landscape A4 document, then share, view or save.
#include "mobile_money/transaction_mobile_money.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/dialogue_rapport_genere.h"
#include "components/etat_ecran.h"
#include "impression/lire_pdf.h"
#include "mobile_money/rapports_mobile_money.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/pdf/rapport_a4.h"
#include "services/preferences_service.h"
#include "services/storage_permission.h"

namespace zolt {

// Builds the whole document in memory and returns its bytes; writing a file is left to
// _openReport. It reads the members without suspending, so the heading, the rows and the totals
// all describe the same moment. It is public and does not check for rows itself: called with none,
// it still produces the heading, a table without lines and a total.
QByteArray TransactionMobileMoneyScreen::_generatePdf() const
{
    // Merchant details are read from the preferences at each generation, so a changed address or
    // agent name appears in the next report without reloading the screen.
    const auto pref = [](const char* cle) { return prefs().texte(QString::fromLatin1(cle)); };
    const QString format = QStringLiteral("dd/MM/yyyy");
    DocumentPdf d(FormatPdf::a4Paysage().avecMarges(20));
    d.setPiedDePage(QStringLiteral("ZOLT par Norvanta  •  Page {page}/{pages}"), 8);
    rapport_a4::bandeauTitre(d, pref("entreprise"), QString(), QStringLiteral("Transactions Mobile Money"));
    // An empty filter means no restriction and is printed as "Toutes" or "Tous". The branch is
    // tested on _succursale, not on its label, because the label holds a text even when no branch
    // is chosen. The last entry counts the rows printed below.
    rapport_a4::blocInfos(d, {{QStringLiteral("Adresse"), pref("adresse")},
                              {QStringLiteral("Tél"), pref("telephone")},
                              {QStringLiteral("Agent"), pref("nom")},
                              {QStringLiteral("Date"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                              {QStringLiteral("Période"), _startDate.toString(format) + QStringLiteral("  →  ") + _endDate.toString(format)},
                              {QStringLiteral("Succursale"), _succursale.isEmpty() ? QStringLiteral("Toutes") : _libelleSuccursale},
                              {QStringLiteral("Statut"), _statut.isEmpty() ? QStringLiteral("Tous") : _statutLabel(_statut)},
                              {QStringLiteral("Devise"), _devise.isEmpty() ? QStringLiteral("Toutes") : _devise},
                              {QStringLiteral("Transactions"), QString::number(_transactions.size())}});
    // Each row holds nine texts in the order of the nine column headings declared further down;
    // adding, removing or moving a cell means changing both lists together. The first cell is the
    // position in the list counted from 1, not an identifier from the server.
    QList<QStringList> lignes;
    for (int i = 0; i < _transactions.size(); ++i) {
        const QVariantMap& t = _transactions.at(i);
        lignes << QStringList{QString::number(i + 1),
                              _dt(t.value(QStringLiteral("sys"))),
                              _s(t.value(QStringLiteral("entreprise"))),
                              _s(t.value(QStringLiteral("libelle"))),
                              _s(t.value(QStringLiteral("telephone"))),
                              reseauDe(t),
                              _fmt(_d(t.value(QStringLiteral("montant")))),
                              _s(t.value(QStringLiteral("devise"))),
                              _statutLabel(t.value(QStringLiteral("code")))};
    }
    TableauPdf tab = rapport_a4::tableau({{QStringLiteral("N°"), 0.5},
                                          {QStringLiteral("Date & heure"), 2.2},
                                          {QStringLiteral("Client"), 2.0},
                                          {QStringLiteral("Libellé"), 2.2},
                                          {QStringLiteral("Tél"), 1.6},
                                          {QStringLiteral("Réseau"), 1.4},
                                          {QStringLiteral("Montant"), 1.4, Qt::AlignRight},
                                          {QStringLiteral("Devise"), 1.0},
                                          {QStringLiteral("Statut"), 1.2}},
                                         lignes);
    tab.entete.taille = 8.5;
    tab.corps.taille = 8.5;
    tab.traits = TableauPdf::Traits::Aucun;
    d.tableau(tab);
    rapport_a4::Paires totaux;
    // One line per currency, since amounts in different currencies can't be added up. QMap
    // iterates by key, so the lines come out sorted by currency code: a total of 20 under "USD"
    // gives the label "USD" and the value "20 USD".
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) totaux.append({it.key(), _fmt(it.value()) + QLatin1Char(' ') + it.key()});
    // Keeps the totals block from being empty when the map holds no currency; the zero then
    // carries no currency code.
    if (totaux.isEmpty()) totaux.append({QStringLiteral("Total"), QStringLiteral("0")});
    rapport_a4::totaux(d, totaux);
    return d.construire(QStringLiteral("Transactions Mobile Money"));
}

// Runs in order: refuse an empty list, write a temporary file, ask what to do with it, then act on
// that file. The user's choice comes after generation, so all three actions work from the same
// bytes.
QCoro::Task<> TransactionMobileMoneyScreen::_openReport()
{
    // The screen can be destroyed while the coroutine waits for the dialog. The QPointer lives in
    // the coroutine frame and turns null in that case, which a plain this would not reveal.
    QPointer<TransactionMobileMoneyScreen> moi(this);
    if (_transactions.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune donnée à exporter sur cette période."), BarreMessage::orange(), 4000);
        co_return;
    }
    // Declared outside the try block because the path is needed after it, by whichever action is
    // chosen.
    QString temporaire;
    try {
        temporaire = mobile_money::ecrireRapportTemporaire(_generatePdf(), QStringLiteral("transactionsMobileMoney"));
    } catch (const std::exception& e) {
        guichet::_showSnackbar(this, QStringLiteral("Erreur rapport : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    if (!ecranToujoursAffiche(this)) co_return;
    const ChoixRapport choix = co_await demanderActionRapport(this);
    // Must stay directly after the co_await: everything below uses this as a parent or for
    // messages.
    if (!moi) co_return;
    if (choix == ChoixRapport::Partager) {
        if (const auto erreur = partagerFichier(temporaire, QString())) journal(QStringLiteral("Rapport transactions: ") + *erreur);
    } else if (choix == ChoixRapport::Afficher) {
        mobile_money::montrerRapport(this, temporaire);
    } else if (choix == ChoixRapport::Sauvegarder && ensureStoragePermission()) {
        // Storage permission is requested only once saving is chosen, as the && stops earlier for
        // other answers. A refusal, or an answer matching none of the three choices, ends the
        // coroutine with nothing more done.
        try {
            const QString copie = mobile_money::sauvegarderRapport(temporaire, Dossiers::norvanta(), QStringLiteral("transactionsMobileMoney"));
            // Only the display depends on the screen still being shown; the copy has already been
            // written by then and stays in place.
            if (ecranToujoursAffiche(this)) mobile_money::montrerRapport(this, copie);
        } catch (const std::exception& e) {
            guichet::_showSnackbar(this, QStringLiteral("Erreur rapport : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        }
    }
}
}
