/*
 * Finds a tax receipt from its scanned QR code and offers to print it again. A click runs the
 * scanner, then the search, which asks the server or the local database depending on the
 * internet_only setting; both ways yield one map of fields for the result sheet, and failures end
 * in an error dialog. The search flag and the last scanned code drive what the screen shows, so
 * montrer must run after each change to them. The work is done in coroutines that may outlive the
 * widget, hence the check of a guarded pointer after each wait.
 */
#include "taxes/chercher_recu_taxes.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "historique/scanner_screen.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "taxes/imprimer_recu_taxes.h"
#include "taxes/outils_taxes.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

ChercherRecuTaxesScreen::ChercherRecuTaxesScreen(QWidget* parent) : EcranModule(QStringLiteral("ChercherRecuTaxesScreen"), QStringLiteral("Chercher un reçu"), parent)
{
    // Read once when the screen is built, so one instance keeps to the same source for its
    // searches.
    _enLigne = prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QStringLiteral("oui");
    _idm = prefs().texte(QStringLiteral("idm"));
    ajouterAction(new Logo(32));
    QVBoxLayout* c = corps();
    while (c->count() > 0) delete c->takeAt(0);
    c->addStretch(1);
    c->addWidget(etiquetteIcone(QStringLiteral("qr_code_scanner"), 96, QColor(0x00, 0x20, 0x60), this), 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Scanner le QR code\nd'un reçu de taxe"), this);
    titre->setObjectName(QStringLiteral("titreScan"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;color:#002060;"));
    c->addWidget(titre);
    auto* aide = new QLabel(QStringLiteral("Pointez la caméra vers le QR code\ndu reçu pour le retrouver et réimprimer."), this);
    aide->setAlignment(Qt::AlignCenter);
    aide->setStyleSheet(QStringLiteral("color:#616161;"));
    c->addWidget(aide);
    _dernierScan = new QLabel(this);
    _dernierScan->setObjectName(QStringLiteral("dernierScan"));
    _dernierScan->setAlignment(Qt::AlignCenter);
    c->addWidget(_dernierScan);
    _scanner = new QPushButton(QStringLiteral("Scanner le QR code"), this);
    _scanner->setObjectName(QStringLiteral("boutonScanner"));
    poserIcone(_scanner, QStringLiteral("qr_code_scanner"), Qt::white);
    _scanner->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:12px 24px;border-radius:8px;font-weight:bold;}"));
    c->addWidget(_scanner, 0, Qt::AlignHCenter);
    _attente = taxes::barreAttente(this, QStringLiteral("rechercheEnCours"));
    _attente->setMaximumWidth(240);
    c->addWidget(_attente, 0, Qt::AlignHCenter);
    // With 1 above and 2 below, the content sits above the middle: 300 spare pixels split into 100
    // and 200.
    c->addStretch(2);
    // The returned task is dropped. The coroutine starts at once and goes on by itself after its
    // first wait, so nobody is there to handle its result or its errors.
    connect(_scanner, &QPushButton::clicked, this, [this] { _openScanner(); });
    // Comes last because montrer uses the label, the button and the progress bar created above.
    montrer();
}

void ChercherRecuTaxesScreen::montrer()
{
    // The button and the progress bar take turns, so no new scan can be started from the button
    // during a search. The last scan stays hidden until there is one.
    _dernierScan->setVisible(_dernier.has_value());
    if (_dernier) _dernierScan->setText(QStringLiteral("Dernier scan : ") + *_dernier);
    _scanner->setVisible(!_recherche);
    _attente->setVisible(_recherche);
}

QCoro::Task<> ChercherRecuTaxesScreen::_openScanner()
{
    // The screen can be closed while the scanner or the search is waiting. The guard becomes null
    // when the widget is destroyed, and members may only be touched after testing it.
    QPointer<ChercherRecuTaxesScreen> moi(this);
    if (_recherche) co_return;
    const std::optional<QString> code = co_await ScannerScreen::scanner(this);
    // No code or an empty one leaves the screen as it was, with the earlier scan still shown.
    if (!moi || !code || code->isEmpty()) co_return;
    // Kept as scanned for display, while the search gets it trimmed: " T-15 " is searched as
    // "T-15". A code of blanks only ends the search at once without a message.
    _dernier = *code;
    _recherche = true;
    montrer();
    co_await _searchRecu(code->trimmed());
    if (!moi) co_return;
    // Reached after a failed search too, because _searchRecu turns standard exceptions into a
    // dialog instead of passing them on; otherwise the button would stay hidden.
    _recherche = false;
    montrer();
}

// Looks up one receipt and shows either the result sheet or the error dialog. The code is taken by
// value, so the coroutine owns its text through the waits.
QCoro::Task<> ChercherRecuTaxesScreen::_searchRecu(QString code)
{
    QPointer<ChercherRecuTaxesScreen> moi(this);
    if (code.isEmpty()) co_return;
    const bool enLigne = _enLigne;
    // A local copy, since the database query below reads it after a wait.
    const QString idm = _idm;
    try {
        QVariantMap operation;
        if (enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_recu"), "idm", idm, "iu", code);
            taxes::Cadre cadre;
            cadre.examinerHttp = false;
            cadre.refusEstEchec = false;
            const QJsonObject r = co_await taxes::poster(champs, cadre);
            if (!moi) co_return;
            // A refusal is handled here, not as an exception, so that the server's message appears
            // without the "Erreur: " prefix of the last handler. A reply without a status counts
            // as a refusal, and one without a message reads "Reçu introuvable".
            if (r.value(QStringLiteral("status")).toString() != QStringLiteral("success")) {
                const QString m = r.value(QStringLiteral("message")).toString();
                _showError(taxes::selon(m.isEmpty(), QStringLiteral("Reçu introuvable"), m));
                co_return;
            }
            // Success without an object under "data" can't fill the sheet; the exception goes to
            // the last handler, which shows it as an error.
            if (!r.value(QStringLiteral("data")).isObject()) throw std::runtime_error("data n'est pas un objet");
            operation = r.value(QStringLiteral("data")).toObject().toVariantMap();
        } else {
            // Waits until the database is available, because rawQuery below is a plain call that
            // does not wait.
            co_await bdd().database();
            if (!moi) co_return;
            // Only a payment with status '0' is found; any other status gives the same message as
            // an unknown code. The subquery takes at most one service name and gives an empty text
            // when there is none, in which case the sheet leaves out the service line.
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT o.*, COALESCE((SELECT s.nom_service FROM services_taxes s WHERE s.iu = o.iu_service_taxes LIMIT 1), '') "
                                                           "AS service_actuel FROM operations_paiement_taxes o WHERE o.iu = ? AND o.idm = ? AND o.status = '0' LIMIT 1"),
                                            {code, idm});
            if (l.isEmpty()) {
                _showError(QStringLiteral("Reçu introuvable"));
                co_return;
            }
            operation = l.first();
            // The service's current name takes the place of the one stored with the payment.
            operation.insert(QStringLiteral("nom_service"), operation.take(QStringLiteral("service_actuel")));
        }
        _showResult(operation);
    } catch (const SqliteErreur& e) {
        // Database errors have a handler of their own ahead of the general one, so they get a
        // message made for them. The guard is tested here too, since the exception may come out of
        // a wait.
        if (!moi) co_return;
        _showError(messageEchecBase(e, QStringLiteral("Le reçu n'a pas pu être cherché.")));
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _showError(QStringLiteral("Erreur: ") + taxes::messageDe(e));
    }
}

// Builds the sheet for one payment, given as field names and values whether it came from the
// server or the database. The whole map also goes on to the print screen.
void ChercherRecuTaxesScreen::_showResult(const QVariantMap& op)
{
    // A sheet left from an earlier search is closed first, so that one result shows at a time.
    if (_feuille) _feuille->fermer();
    _feuille = new FeuilleBas(this, 0.7, QStringLiteral("feuilleRecuTrouve"));
    auto* v = new QVBoxLayout(_feuille->panneau());
    v->addWidget(taxes::poignee(_feuille->panneau()), 0, Qt::AlignHCenter);
    auto* entete = new QHBoxLayout;
    entete->addWidget(etiquetteIcone(QStringLiteral("check_circle"), 36, QColor(0x2E, 0x7D, 0x32), _feuille->panneau()));
    auto* titres = new QVBoxLayout;
    auto* trouve = new QLabel(QStringLiteral("Reçu trouvé"), _feuille->panneau());
    trouve->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    titres->addWidget(trouve);
    auto* numero = new QLabel(QStringLiteral("N° ") + taxes::texte(op.value(QStringLiteral("iu"))), _feuille->panneau());
    numero->setObjectName(QStringLiteral("numeroRecu"));
    titres->addWidget(numero);
    entete->addLayout(titres, 1);
    v->addLayout(entete);
    auto* trait = new QFrame(_feuille->panneau());
    trait->setFrameShape(QFrame::HLine);
    v->addWidget(trait);
    const auto texte = [&op](const char* c) { return taxes::texte(op.value(QLatin1String(c))); };
    QList<std::tuple<QString, QString, QString>> lignes{{QStringLiteral("label"), QStringLiteral("Libellé"), texte("libelle_taxes")}};
    // Service and taxpayer lines appear only when filled. Label, date and mode are always listed,
    // with a dash when empty.
    if (!texte("nom_service").isEmpty()) lignes.append({QStringLiteral("receipt"), QStringLiteral("Service"), texte("nom_service")});
    if (!texte("nom_contribuable").isEmpty()) lignes.append({QStringLiteral("person"), QStringLiteral("Contribuable"), texte("nom_contribuable")});
    // Trimming removes the joining blank when one part is missing: an empty date with "14:30"
    // gives "14:30".
    lignes.append({QStringLiteral("event"), QStringLiteral("Date"), (texte("date_operation") + QLatin1Char(' ') + texte("heure")).trimmed()});
    lignes.append({QStringLiteral("payments"), QStringLiteral("Mode"), texte("mode_paiement")});
    for (const auto& [ic, libelle, valeur] : lignes) {
        auto* h = new QHBoxLayout;
        h->addWidget(etiquetteIcone(ic, 18, QColor(0x61, 0x61, 0x61), _feuille->panneau()));
        h->addWidget(new QLabel(libelle + QStringLiteral(" : "), _feuille->panneau()));
        auto* val = new QLabel(valeur.isEmpty() ? QStringLiteral("—") : valeur, _feuille->panneau());
        // The name contains the label, as in "valeur_Date", so each value can be found on its own.
        val->setObjectName(QStringLiteral("valeur_") + libelle);
        val->setWordWrap(true);
        h->addWidget(val, 1);
        v->addLayout(h);
    }
    auto* cadre = new QFrame(_feuille->panneau());
    cadre->setObjectName(QStringLiteral("cadreMontant"));
    // The rule names this one frame because QLabel is a QFrame too: a rule on plain QFrame would
    // also draw the border around both labels inside.
    cadre->setStyleSheet(QStringLiteral("QFrame#cadreMontant{border:1px solid #002060;border-radius:8px;}"));
    auto* hm = new QHBoxLayout(cadre);
    hm->addWidget(new QLabel(QStringLiteral("Montant"), cadre));
    // Two decimals with a point and no grouping, whatever the system language: 1500 shows as
    // 1500.00, followed by the currency.
    auto* montant = new QLabel(QString::number(taxes::nombre(op.value(QStringLiteral("montant"))), 'f', 2) + QLatin1Char(' ') +
                                   taxes::devise(op.value(QStringLiteral("devise"))),
                               cadre);
    montant->setObjectName(QStringLiteral("montantRecu"));
    montant->setStyleSheet(QStringLiteral("font-weight:bold;color:#002060;"));
    hm->addWidget(montant, 0, Qt::AlignRight);
    v->addWidget(cadre);
    v->addStretch(1);
    auto* reimprimer = new QPushButton(QStringLiteral("Réimprimer le reçu"), _feuille->panneau());
    reimprimer->setObjectName(QStringLiteral("reimprimerRecu"));
    poserIcone(reimprimer, QStringLiteral("print"), Qt::white);
    reimprimer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:12px;border-radius:8px;font-weight:bold;}"));
    v->addWidget(reimprimer);
    // op is captured by value: it is a reference parameter, and the click comes long after this
    // method has returned. The sheet is closed before the print screen is pushed, and without a
    // navigator nothing opens.
    connect(reimprimer, &QPushButton::clicked, this, [this, op] {
        if (_feuille) _feuille->fermer();
        if (Navigateur* n = navigateurDe(this)) n->push(new ImprimerRecuTaxesScreen(op));
    });
    _feuille->ouvrir();
}

void ChercherRecuTaxesScreen::_showError(const QString& message)
{
    // Replaces an error dialog that is still open, so that messages don't pile up.
    if (_erreur) _erreur->close();
    _erreur = new QDialog(this);
    _erreur->setObjectName(QStringLiteral("erreurRecu"));
    _erreur->setWindowTitle(QStringLiteral("Reçu introuvable"));
    // The dialog is deleted once closed; a new one is built for each message.
    _erreur->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(_erreur);
    auto* h = new QHBoxLayout;
    h->addWidget(etiquetteIcone(QStringLiteral("error"), 28, QColor(0xC6, 0x28, 0x28), _erreur));
    auto* titre = new QLabel(QStringLiteral("Reçu introuvable"), _erreur);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    h->addWidget(titre, 1);
    v->addLayout(h);
    auto* texte = new QLabel(message, _erreur);
    texte->setObjectName(QStringLiteral("messageErreur"));
    texte->setWordWrap(true);
    v->addWidget(texte);
    auto* ok = new QPushButton(QStringLiteral("OK"), _erreur);
    ok->setObjectName(QStringLiteral("OK"));
    v->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, _erreur, &QDialog::accept);
    // open returns at once, unlike exec, so the calling search can finish and bring the scan
    // button back while the message is still showing.
    _erreur->open();
}
}
