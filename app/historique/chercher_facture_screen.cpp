/*
 * Reads the QR code of a receipt, looks up the invoice it names and shows either its client, date
 * and totals with a reprint button, or an error. ouvrirScanner passes the scanned text to
 * chercher, which extracts the number and awaits trouver. trouver asks the server or the local
 * database, according to a preference, and reports failure by exceptions that chercher turns into
 * messages. During a search the scan button gives way to a progress bar. The result and the error
 * open without blocking, and _feuille points to the latest of them while it exists.
 */
#include "historique/chercher_facture_screen.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "historique/scanner_screen.h"
#include "impression/ui_impression.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
// Thrown for an invoice that is not there: its message is shown alone.
struct Introuvable : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}

ChercherFactureScreen::ChercherFactureScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("ChercherFactureScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Chercher une facture"), this);
    // The next line looks up the back button by name and uses it, so the button must have been
    // added by then.
    barre->ajouterRetour(this);
    barre->findChild<QToolButton*>(QStringLiteral("boutonRetour"))->setAutoRaise(true);   // on the bar's own colour
    racine->addWidget(barre);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(40, 30, 40, 30);
    corps->addStretch(1);
    auto* icone = new QLabel(this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(72, 72));
    icone->setAlignment(Qt::AlignCenter);
    corps->addWidget(icone);
    auto* titre = new QLabel(QStringLiteral("Scanner le QR code\nd'une facture"), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titre->setFont(f);
    titre->setAlignment(Qt::AlignCenter);
    corps->addWidget(titre);
    auto* consigne = new QLabel(QStringLiteral("Pointez la caméra vers le code QR\nde la facture pour vérifier et réimprimer."), this);
    consigne->setAlignment(Qt::AlignCenter);
    corps->addWidget(consigne);
    _dernierScan = new QLabel(this);
    _dernierScan->setObjectName(QStringLiteral("dernierScan"));
    _dernierScan->setAlignment(Qt::AlignCenter);
    _dernierScan->setStyleSheet(QStringLiteral("color: #616161; background: #eeeeee; padding: 6px; border-radius: 6px;"));
    _dernierScan->hide();
    corps->addWidget(_dernierScan, 0, Qt::AlignHCenter);
    _progres = new QProgressBar(this);
    // The length of a search is unknown, so the bar has an empty range and just moves.
    _progres->setRange(0, 0);
    _progres->setAccessibleName(QStringLiteral("Recherche en cours"));
    _progres->hide();
    corps->addWidget(_progres);
    _scanner = bouton(QStringLiteral("Scanner le QR code"), this, QStringLiteral("boutonScanner"));
    _scanner->setMinimumHeight(48);
    corps->addWidget(_scanner);
    corps->addStretch(1);
    racine->addLayout(corps, 1);
    connect(_scanner, &QPushButton::clicked, this, [this] { ouvrirScanner(); });
}

QString ChercherFactureScreen::numeroDuCode(const QString& texte)
{
    // The first separator counts, and it needs its spaces: "F-102 -- Dupont" gives i = 5 and
    // "F-102", while "12--3" is kept whole.
    const qsizetype i = texte.indexOf(QStringLiteral(" -- "));
    return (i < 0 ? texte : texte.left(i)).trimmed();
}

QCoro::Task<> ChercherFactureScreen::ouvrirScanner()
{
    QPointer<ChercherFactureScreen> moi = this;
    const auto texte = co_await ScannerScreen::scanner(this);
    // The screen may be gone after the scan. A scan that ends without text is dropped silently and
    // leaves the display as it was.
    if (!moi || !texte || texte->isEmpty()) co_return;
    co_await chercher(*texte);
}

// The text is taken by value, because a reference could dangle once the coroutine is suspended.
QCoro::Task<> ChercherFactureScreen::chercher(QString texte)
{
    QPointer<ChercherFactureScreen> moi = this;
    _dernierScan->setText(QStringLiteral("Dernier scan : ") + texte);
    _dernierScan->show();
    _recherche = true;
    _scanner->hide();
    _progres->show();
    std::optional<Resultat> r;
    QString erreur;
    try {
        r = co_await trouver(numeroDuCode(texte));
    } catch (const Introuvable& e) {
        erreur = QString::fromUtf8(e.what());
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La facture n'a pas pu être cherchée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    // The wait may outlast the screen, so the pointer is tested first. If the screen is no longer
    // the one displayed, no sheet is opened.
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    _recherche = false;
    _progres->hide();
    _scanner->show();
    // r is empty exactly when one of the handlers above ran, and erreur then holds its text.
    if (r) afficherResultat(*r);
    else afficherErreur(erreur);
}

// Both sources fill the same Resultat, so the display does not depend on where the invoice was
// found. A failure leaves by an exception, which the waiting coroutine receives at its co_await.
QCoro::Task<ChercherFactureScreen::Resultat> ChercherFactureScreen::trouver(QString numero)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm"));
    Resultat r;
    r.facture = numero;
    // The server is asked only if the preference is exactly "oui"; when it is not set, the local
    // database is used.
    if (p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui")) {
        ChampsFormulaire champs;
        champs << qMakePair(QStringLiteral("action"), QStringLiteral("get_facture_info")) << qMakePair(QStringLiteral("idm"), idm)
               << qMakePair(QStringLiteral("facture"), numero);
        const QString script = QStringLiteral("/zolt/mob/api_imprimer_encore.php");
        const ReponseApi rep = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(15));
        // The checks go from the transport to the content: no reply, then a reply that is not
        // JSON, then a refusal. Only the last counts as an invoice not found and shows its message
        // alone. The texts travel as UTF-8, which chercher decodes, so accents survive.
        if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
        if (!rep.jsonValide) throw std::runtime_error("Reponse serveur invalide");
        if (!rep.succes()) throw Introuvable((rep.message().isEmpty() ? QStringLiteral("Facture introuvable") : rep.message()).toStdString());
        // The fields are accepted inside "data" or at the top level: {"data":{"client":"A"}} and
        // {"client":"A"} give the same result.
        const QJsonObject o = rep.json.value(QStringLiteral("data")).isObject() ? rep.json.value(QStringLiteral("data")).toObject() : rep.json;
        r.client = texteValeur(o.value(QStringLiteral("client")));
        // A null or absent client must end up empty, so that the sheet shows a dash.
        if (o.value(QStringLiteral("client")).isNull() || o.value(QStringLiteral("client")).isUndefined()) r.client.clear();
        r.date = o.value(QStringLiteral("date_operation")).isString() ? o.value(QStringLiteral("date_operation")).toString() : QString();
        // If "totaux" is absent or not an array, the loop does not run and the totals stay empty.
        for (const QJsonValue& v : o.value(QStringLiteral("totaux")).toArray()) r.totaux << v.toObject().toVariantMap();
        co_return r;
    }
    // The database must be ready before the first query.
    co_await _db.init();
    // One matching row is enough for the client and the date. Rows with a status other than '0' do
    // not count, so an invoice that has no other rows is reported as not found. The values follow
    // the order of the question marks: number, then idm.
    const Lignes l = _db.rawQuery(QStringLiteral("SELECT client, date_operation FROM ventes WHERE facture = ? AND idm = ? AND status = '0' LIMIT 1"),
                                  {numero, idm});
    if (l.isEmpty()) throw Introuvable("Facture introuvable ou déjà annulée");
    r.client = texteOuVide(l[0].value("client"));
    r.date = texteOuVide(l[0].value("date_operation"));
    // Gives one total per currency. A qte_vente of 0 or null falls back to qte: with qte_vente 0,
    // qte 3, pv 10, remise 5 and tva 4, the row counts 3 * 10 - 5 + 4 = 29.
    for (const auto& t : _db.rawQuery(QStringLiteral("SELECT devise, SUM(COALESCE(NULLIF(qte_vente, 0), qte) * pv - remise + tva) AS total FROM ventes "
                                                     "WHERE facture = ? AND idm = ? AND status = '0' GROUP BY devise"),
                                      {numero, idm}))
        r.totaux << QVariantMap(t);
    co_return r;
}

void ChercherFactureScreen::afficherResultat(const Resultat& r)
{
    auto* d = new QDialog(this);
    _feuille = d;
    d->setObjectName(QStringLiteral("resultatFacture"));
    d->setWindowTitle(QStringLiteral("Facture trouvée"));
    // The sheet deletes itself when closed, and _feuille, a QPointer, then becomes null by itself.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Facture trouvée"), d);
    titre->setStyleSheet(QStringLiteral("color: #2e7d32; font-weight: bold;"));
    v->addWidget(titre);
    v->addWidget(new QLabel(QStringLiteral("N° ") + r.facture, d));
    // An empty value is shown as a dash, so the line still appears. The lambda captures by
    // reference and is used only within this function.
    const auto ligne = [&](const QString& libelle, const QString& valeur, const QString& nom) {
        auto* l = new QLabel(libelle + QStringLiteral(" : ") + (valeur.isEmpty() ? QStringLiteral("—") : valeur), d);
        l->setObjectName(nom);
        v->addWidget(l);
    };
    ligne(QStringLiteral("Client"), r.client, QStringLiteral("clientTrouve"));
    ligne(QStringLiteral("Date"), r.date, QStringLiteral("dateTrouvee"));
    auto* total = new QLabel(QStringLiteral("Total"), d);
    total->setStyleSheet(QStringLiteral("font-weight: bold;"));
    v->addWidget(total);
    int i = 0;
    for (const auto& t : r.totaux) {
        auto* cadre = new QFrame(d);
        cadre->setFrameShape(QFrame::StyledPanel);
        auto* h = new QHBoxLayout(cadre);
        h->addWidget(new QLabel(texteOuVide(t.value("devise")), cadre));
        h->addStretch(1);
        // A total can be a number or a string depending on its source, so it goes through text
        // before being read as an amount and written with two decimals.
        auto* montant = new QLabel(QString::number(nombres::lireMontant(QVariant(texteValeur(t.value("total")))), 'f', 2), cadre);
        // Names run total_0, total_1 and so on, in the order of the totals.
        montant->setObjectName(QStringLiteral("total_%1").arg(i++));
        h->addWidget(montant);
        v->addWidget(cadre);
    }
    auto* reimprimer = bouton(QStringLiteral("Réimprimer la facture"), d, QStringLiteral("boutonReimprimer"));
    v->addWidget(reimprimer);
    QPointer<ChercherFactureScreen> moi = this;
    // The result is copied, because the sheet stays open after this function has returned. close()
    // only schedules the deletion of the sheet, so the handler and its copy last until the new
    // screen is pushed.
    connect(reimprimer, &QPushButton::clicked, d, [d, moi, r] {
        d->close();
        if (!moi) return;
        if (auto* n = navigateurDe(moi)) n->push(new ImprimerVentesEncoreScreen(r.facture, r.date, r.client));
    });
    // open() returns at once, so the code that called chercher is not held up while the sheet is
    // displayed.
    d->open();
}

void ChercherFactureScreen::afficherErreur(const QString& message)
{
    // The title is the same for each kind of failure; the message tells them apart.
    auto* m = new QMessageBox(QMessageBox::Critical, QStringLiteral("Facture introuvable"), message, QMessageBox::NoButton, this);
    m->setObjectName(QStringLiteral("erreurFacture"));
    m->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    m->setAttribute(Qt::WA_DeleteOnClose);
    _feuille = m;
    m->open();
}
}
