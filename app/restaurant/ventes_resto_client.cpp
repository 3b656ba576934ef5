/*
 * Order screen of a table for a device that reads its products over HTTP from a serving device on
 * the local network and writes the order lines in its own database. Before a write, avantEcriture
 * obtains the table from the serving device; the write methods then change the local lines and
 * queue stock reports in an outbox, which envoyer() and the timer's tic() empty before reading the
 * product list again. The address and key are shared by these paths, and lireCle loads the stored
 * key before the first request. Most work is asynchronous, so a QPointer to the screen is tested
 * after a wait before members are used.
 */
#include "catalogue/marqueur_produits_attente.h"
#include "comptes/admin_guard.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/son.h"
#include "components/dialogue_serveur_local.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/tables_reseau.h"
#include "restaurant/ventes_resto_screen.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/envois_serveur_local.h"
#include "synchronisation/server_api.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/ventes_serveur_barre.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include <utility>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTimer>
#include <QUrl>

namespace zolt {

using namespace restaurant;

namespace {
// Also compared word for word in avantEcriture with the text of a refusal: if the wordings drift
// apart, a refused key no longer opens the address dialog there.
const QString cleRefusee = QStringLiteral("Clé du réseau local refusée : saisissez la clé du serveur.");

// Keeps a value within one path segment: "a/b" becomes "a%2Fb" instead of adding a level to the
// route.
QString segment(const QString& v) { return QString::fromUtf8(QUrl::toPercentEncoding(v)); }
// Fixed notation, since these numbers go into a URL path: 1500000 is written "1500000.00" and not
// in exponent form.
QString nombreChemin(double v) { return QString::number(v, 'f', 2); }
}

VentesRestoClientScreen::VentesRestoClientScreen(QString iuTable, QString nomTable, QString nomServeur, QWidget* parent)
    : VentesRestoScreen(QStringLiteral("VentesRestoClientScreen"), iuTable, nomTable, nomServeur, true, parent)
{
    masquerPanierEtScanner();
    _adresse = prefs().texte(QStringLiteral("server_url"));
    apresComptes();
    // Lines and products without a currency get the user's, through the gateway.
    Panier::reparerDevises(prefs());
    // One read at a time: the next is planned once the previous one has ended.
    _minuteur = new QTimer(this);
    _minuteur->setSingleShot(true);
    _minuteur->setInterval(periodeProduitsMs);
    // The task is started without being awaited, so tic() has to deal with its own exceptions and
    // start the timer again itself.
    connect(_minuteur, &QTimer::timeout, this, [this] { tic(); });
    _minuteur->start();
}

VentesRestoClientScreen::~VentesRestoClientScreen()
{
    // The table goes back once no open line is left on it here; the coroutine holds only values.
    if (!_adresse.isEmpty()) reseau::rendreSiVideClient(_adresse, _cle, table().tableid);
}

void VentesRestoClientScreen::apresComptes()
{
    sousTitre()->setText(QString::number(nombreLignes()) + QStringLiteral(" article·s"));
}

QCoro::Task<> VentesRestoClientScreen::lireCle()
{
    // The flag, not the key's content, says that the reading was done, so a device without a
    // stored key does not query the store at each request.
    if (_cleLue) co_return;
    QPointer<VentesRestoClientScreen> moi(this);
    // No temporary inside the awaited expression (g++ 12).
    const QString nom = QString::fromLatin1(ServeurLocal::cleSecrete);
    const auto cle = co_await Secrets::lire(nom);
    if (!moi) co_return;
    // The flag is tested again because the address dialog may have supplied a key during the wait;
    // the stored one must not overwrite it.
    if (!_cleLue) _cle = cle.value_or(QString());
    _cleLue = true;
}

QCoro::Task<Lignes> VentesRestoClientScreen::lirePage(TableCommande, int numero)
{
    QPointer<VentesRestoClientScreen> moi(this);
    co_await lireCle();
    // The serving device gives the whole list at once, so it all goes into page 0 and later pages
    // are empty. A failed read also gives an empty page, the reason having been shown or logged by
    // lireProduits.
    if (!moi || numero > 0) co_return Lignes{};
    if (_adresse.isEmpty()) {
        _showServerUrlDialog();
        co_return Lignes{};
    }
    const std::optional<Lignes> l = co_await lireProduits();
    if (!moi || !l) co_return Lignes{};
    co_return *l;
}

// The search runs on the last list received, by name or barcode, whatever the case.
QCoro::Task<Lignes> VentesRestoClientScreen::chercher(TableCommande, QString texte)
{
    // Works in memory without a request, so it still answers while the serving device is away. An
    // empty search text is contained in every name and therefore returns the whole list.
    const QString t = texte.toLower();
    Lignes r;
    for (const auto& p : tousLesProduits())
        if (texteOuVide(p.value(QStringLiteral("produit"))).toLower().contains(t) || texteOuVide(p.value(QStringLiteral("barcode"))).toLower().contains(t))
            r << p;
    co_return r;
}

// Returns nullopt when the list could not be read and an empty list when the serving device has no
// products. Callers need the difference: fetchProduits leaves the shown products in place on
// nullopt but would replace them with an empty list.
QCoro::Task<std::optional<Lignes>> VentesRestoClientScreen::lireProduits()
{
    QPointer<VentesRestoClientScreen> moi(this);
    const auto& p = prefs();
    const QString chemin = QStringLiteral("/produits/%1/%2").arg(segment(p.texte(QStringLiteral("idm"))), segment(p.texte(QStringLiteral("idsuc"))));
    // Copied before the wait, because the dialog can change the address and key, or the screen can
    // be destroyed, while the request is under way.
    const QString adresse = _adresse, cle = _cle;
    ++_lectures;
    const reseau::ReponseReseau r = co_await reseau::lire(adresse, cle, chemin);
    if (!moi) co_return std::nullopt;
    const QString prefixe = QStringLiteral("Erreur lors de la récupération des produits : ");
    // Tested ahead of status 0, since a timeout can carry that status too, as ecrireModification
    // shows, and would otherwise be announced as a missing connection.
    if (r.delai) {
        message(QStringLiteral("Timeout - Serveur non joignable"));
        co_return std::nullopt;
    }
    if (r.statut == 0) {
        journal(QStringLiteral("Pas de connexion au serveur"));
        journal(prefixe + r.erreur);
        message(QStringLiteral("Pas de connexion au serveur"));
        co_return std::nullopt;
    }
    if (r.statut == 401) {
        message(cleRefusee);
        if (!_dialogue) _showServerUrlDialog();
        co_return std::nullopt;
    }
    // Other statuses go to the log without a message on screen, unlike the three cases above.
    if (r.statut != 200) {
        journal(prefixe + QStringLiteral("Erreur serveur: ") + QString::number(r.statut));
        co_return std::nullopt;
    }
    const QJsonValue liste = QJsonDocument::fromJson(r.corps).object().value(QStringLiteral("produits"));
    // A body that is not JSON ends here too: it parses to an empty document, whose missing key is
    // not an array. An empty array passes and is a valid answer.
    if (!liste.isArray()) {
        journal(prefixe + QStringLiteral("réponse sans liste de produits"));
        co_return std::nullopt;
    }
    Lignes produits;
    for (const auto& v : liste.toArray()) produits << commande::normaliser(v.toObject().toVariantMap());
    co_return produits;
}

QCoro::Task<> VentesRestoClientScreen::fetchProduits()
{
    if (_adresse.isEmpty()) co_return;
    QPointer<VentesRestoClientScreen> moi(this);
    co_await lireCle();
    if (!moi) co_return;
    const std::optional<Lignes> l = co_await lireProduits();
    if (!moi || !l) co_return;
    // Reached only with a list in hand, so a failed periodic read leaves the products already
    // shown.
    co_await remplacerProduits(*l);
}

// One round of the periodic work. The outbox goes first so that the list read afterwards can
// reflect the stock reports just delivered; the other way round, the screen would show quantities
// from before them until the next round.
QCoro::Task<> VentesRestoClientScreen::tic()
{
    QPointer<VentesRestoClientScreen> moi(this);
    try {
        // What waits in the outbox leaves as soon as the serving device answers again.
        if (!_adresse.isEmpty() && EnvoisServeurLocal::nombreEnAttente() > 0) {
            const QString adresse = _adresse, cle = _cle;
            co_await EnvoisServeurLocal::instance().envoyer(adresse, cle);
            if (!moi) co_return;
        }
        co_await fetchProduits();
    } catch (const std::exception& e) {
        // Caught here so that the timer below is started again after a failed round.
        journal(QStringLiteral("Erreur lors de la récupération des produits : ") + QString::fromUtf8(e.what()));
    }
    // The timer is single-shot: without this call the polling would end after one round. It
    // belongs to the screen, hence the test.
    if (moi) _minuteur->start();
}

// Probes an address with a plain read. The outcome goes to the log, and a success also refreshes
// the products; the screen is tested only in that branch because the others use no member.
QCoro::Task<> VentesRestoClientScreen::checkServer(QString adresse)
{
    QPointer<VentesRestoClientScreen> moi(this);
    co_await lireCle();
    if (!moi) co_return;
    const QString cle = _cle;
    const QString chemin = QStringLiteral("/utilisateurs");
    const reseau::ReponseReseau r = co_await reseau::lire(adresse, cle, chemin);
    if (r.statut == 200) {
        journal(QStringLiteral("✅ Connexion réussie au serveur."));
        if (moi) co_await fetchProduits();
    } else if (r.delai) {
        journal(QStringLiteral("⏱️ Le serveur a mis trop de temps à répondre."));
    } else if (r.statut == 0) {
        journal(QStringLiteral("⚠️ Erreur lors de la connexion : ") + r.erreur);
    } else {
        journal(QStringLiteral("❌ Réponse du serveur non valide : ") + QString::number(r.statut));
    }
}

void VentesRestoClientScreen::_showServerUrlDialog()
{
    // Several paths can ask for the dialog at once, such as a poll and a write both refused for
    // their key; the one already open is kept.
    if (_dialogue) return;
    QPointer<VentesRestoClientScreen> moi(this);
    _dialogue = ouvrirDialogueServeurLocal(this, QStringLiteral("dialogueServeur"), _cle, [moi](const QString& adresse, const QString& cle) {
        if (!moi) return;
        moi->_adresse = adresse;
        // An empty field keeps the key in use and the stored one, so the address can be changed
        // alone.
        if (!cle.isEmpty()) {
            moi->_cle = cle;
            // Prevents a reading of the store still under way in lireCle from replacing the key
            // just typed.
            moi->_cleLue = true;
            Secrets::ecrire(QString::fromLatin1(ServeurLocal::cleSecrete), cle);
        }
        moi->checkServer(adresse);
        // Sends what was queued while the address or key was wrong, using the values set just
        // above.
        moi->envoyer();
    });
}

void VentesRestoClientScreen::remplirMenu(QMenu* m)
{
    VentesRestoScreen::remplirMenu(m);
    barreTill::Entrees e(m, this);
    e.ajouter(QStringLiteral("Configurer Serveur"), QStringLiteral("Configurer Serveur"), QStringLiteral("settings"), [this] { _showServerUrlDialog(); });
}

// Before the first line here the serving device must give this device the table; a table it
// confirmed stays writable while the serving device is away.
QCoro::Task<bool> VentesRestoClientScreen::autoriserEdition()
{
    // Asks for the administrator password before an edit, unless the preference does not require
    // it. The result is false when the dialog is cancelled or when the screen disappears in the
    // meantime.
    QPointer<VentesRestoClientScreen> moi(this);
    if (prefs().texte(QString::fromLatin1(AdminGuard::cleExiger)) != QLatin1String("oui")) co_return true;
    const QString mdpAdmin = co_await AdminGuard::mdpDepuis(prefs());
    // The password is read asynchronously, so the user may have left the screen; opening the
    // dialog then would put it over another page.
    if (!moi || !ecranToujoursAffiche(moi.data())) co_return false;

    // Attached to the window rather than to the screen, so the dialog the coroutine is waiting on
    // survives if only the screen is destroyed.
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("dialogueVerification"));
    d->setWindowTitle(QStringLiteral("Vérification"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("Veuillez entrer le mot de passe :"), d));
    auto* etiquette = new QLabel(QStringLiteral("Mot de passe"), d);
    auto* champ = new QLineEdit(d);
    champ->setObjectName(QStringLiteral("motDePasse"));
    champ->setEchoMode(QLineEdit::Password);
    champ->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    champ->setAccessibleName(etiquette->text());
    etiquette->setBuddy(champ);
    l->addWidget(etiquette);
    l->addWidget(champ);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    for (const auto& [nom, texte] : {std::pair{"annuler", "Annuler"}, std::pair{"valider", "Valider"}}) {
        auto* b = new QPushButton(QString::fromUtf8(texte), d);
        b->setObjectName(QString::fromLatin1(nom));
        // QDialog presses an auto-default button when Enter is typed in a field; with this off for
        // both buttons, Enter neither confirms nor cancels.
        b->setAutoDefault(false);
        boutons->addWidget(b);
        if (qstrcmp(nom, "annuler") == 0) {
            connect(b, &QPushButton::clicked, d, &QDialog::reject);
            continue;
        }
        // No administrator password set: nothing is accepted.
        connect(b, &QPushButton::clicked, d, [d, champ, mdpAdmin, moi] {
            // A wrong password leaves the dialog open for another try; accept() is what ends the
            // wait below with a positive result.
            if (AdminGuard::_correspond(champ->text(), mdpAdmin, QString())) {
                d->accept();
                return;
            }
            BarreMessage::afficher(moi ? static_cast<QWidget*>(moi.data()) : d, QStringLiteral("Mot de passe incorrect"), BarreMessage::rouge(), 4000);
        });
    }
    l->addLayout(boutons);
    d->setModal(true);
    d->open();
    champ->setFocus();
    // Suspends until the dialog closes by either button or otherwise, without a nested event loop,
    // so timers and requests go on meanwhile. Deletion comes after, since the awaited signal
    // belongs to the dialog.
    const int resultat = co_await qCoro(d, &QDialog::finished);
    d->deleteLater();
    const bool accepte = resultat == QDialog::Accepted;
    if (accepte && moi) jouerSon(moi.data(), QStringLiteral("audio/click.mp3"));
    co_return accepte && moi;
}

QCoro::Task<bool> VentesRestoClientScreen::avantEcriture()
{
    QPointer<VentesRestoClientScreen> moi(this);
    co_await lireCle();
    if (!moi) co_return false;
    const QString adresse = _adresse, cle = _cle, iu = table().tableid;
    // A table already confirmed needs no request, so this test comes before the address check and
    // before any network access.
    if (reseau::tenueConfirmee(iu)) co_return true;
    if (adresse.isEmpty()) throw RefusResto("Adresse du serveur local non configurée.");
    try {
        co_await reseau::tenirTable(adresse, cle, iu);
    } catch (const RefusResto& r) {
        // A table served elsewhere is an ordinary answer, returned as false; the other refusals
        // are rethrown for the caller to report. The dialog opens for a refused key before the
        // exception goes on.
        if (r.texte() == reseau::messageTableServie) co_return false;
        if (moi && r.texte() == cleRefusee) _showServerUrlDialog();
        throw;
    }
    co_return true;
}

// A stocked product's report to the serving device leaves through the outbox before the line is
// written here; the serving device rebuilds the stock from its own records, so a resent report
// changes nothing more.
QCoro::Task<std::optional<double>> VentesRestoClientScreen::ecrireAjout(TableCommande t, QVariantMap produit)
{
    QPointer<VentesRestoClientScreen> moi(this);
    if (texteOuVide(produit.value(QStringLiteral("nature"))) == QLatin1String("Produit")) {
        // With 12 pieces shown, 11 is reported, and the report's cost and sale values are computed
        // on those 11. Products whose `nature` is not "Produit" send no stock report.
        co_await signalerStock(QStringLiteral("/produits/updateStock"), commande::pid(produit.value(QStringLiteral("id"))),
                               commande::nombre(produit.value(QStringLiteral("qte"))) - 1, commande::nombre(produit.value(QStringLiteral("pa"))),
                               commande::nombre(produit.value(QStringLiteral("pv"))));
    }
    co_await commande::ajouter(t, produit);
    // By now the line is written and the report queued; a closed screen only skips the immediate
    // sending, and the report stays in the outbox for a later one.
    if (!moi) co_return std::nullopt;
    envoyer();
    // The product is marked as sold today on this device (only logged).
    const QString code = texteOuVide(produit.value(QStringLiteral("barcode")));
    const bool marque = co_await serviceProduitEnAttente().fonctionVerification(code);
    journal(marque ? QStringLiteral("Barcode inséré avec succès") : QStringLiteral("Barcode existe déjà ou erreur"));
    if (!moi) co_return std::nullopt;
    // The stock shown comes from the serving device's next list.
    co_return std::nullopt;
}

// The edit reads the product's record from the serving device first; the line is then rewritten
// here as the serving device would (the units already sent stay sent), and the product's new stock
// is reported through the outbox.
QCoro::Task<std::optional<double>> VentesRestoClientScreen::ecrireModification(TableCommande t, QVariantMap produit, Panier::Modification m)
{
    QPointer<VentesRestoClientScreen> moi(this);
    const qint64 id = commande::pid(produit.value(QStringLiteral("id")));
    const QString adresse = _adresse, cle = _cle;
    const QString chemin = QStringLiteral("/searchProduits/%1").arg(id);
    // Read before anything is written, so an unreachable serving device, a refused key or an
    // unknown product throws with the line unchanged.
    const reseau::ReponseReseau r = co_await reseau::lire(adresse, cle, chemin);
    if (r.statut == 0) throw RefusResto(r.delai ? "Timeout - Serveur non joignable" : "Pas de connexion au serveur");
    if (r.statut == 401) throw RefusResto(cleRefusee.toStdString());
    if (r.statut != 200) throw RefusResto(QStringLiteral("Erreur serveur: %1").arg(r.statut).toStdString());
    const QJsonArray fiches = QJsonDocument::fromJson(r.corps).array();
    // A body that is not a JSON array gives an empty one and is refused in the same way as a
    // product that was not found.
    if (fiches.isEmpty()) throw RefusResto("Produit non trouvé.");
    const QVariantMap fiche = commande::normaliser(fiches.first().toObject().toVariantMap());
    const QString nature = texteOuVide(fiche.value(QStringLiteral("nature")));
    const ContextePanier c = contexteTable(t.tableid, t.serveur);
    // Pieces of this product already on the table. The sum must be taken before Panier::modifier
    // rewrites the line, otherwise the report below would count the new quantity twice.
    const double auPanier = commande::nombre(bdd().db().scalaire(QStringLiteral("SELECT COALESCE(SUM(qte), 0) FROM ventes WHERE id_produit = ? AND status = '3' "
                                                                                  "AND tableid = ? AND idm = ? AND id_suc = ?"),
                                                                   {id, t.tableid, c.idm, c.idSuc}));
    const double stockAffiche = commande::nombre(produit.value(QStringLiteral("qte")));
    const Panier::ResultatModification res = Panier::modifier(fiche, id, nature, m, stockAffiche, c, DroitsVente::depuis(prefs()));
    if (nature == QLatin1String("Produit")) {
        // The pieces on the table return to the shown stock before the new quantity leaves it:
        // with 10 shown, 3 on the table and 5 after the edit, 10 + 3 - 5 = 8 is reported.
        co_await signalerStock(QStringLiteral("/actualiserStock"), id, stockAffiche + auPanier - res.pieces, commande::nombre(fiche.value(QStringLiteral("pa"))),
                               commande::nombre(fiche.value(QStringLiteral("pv"))));
    }
    if (moi) envoyer();
    co_return std::nullopt;
}

// Queues a stock report as a GET path made of product, stock, cost value and sale value. Product 7
// with 8 in stock, bought at 2 and sold at 3, gives "/actualiserStock/7/8.00/16.00/24.00".
// Absolute quantities are sent rather than differences.
QCoro::Task<> VentesRestoClientScreen::signalerStock(QString route, qint64 id, double stock, double pa, double pv)
{
    // Static: the report is queued even when the screen closed during the wait before it.
    const QString chemin = route + QStringLiteral("/%1/%2/%3/%4").arg(id).arg(nombreChemin(stock), nombreChemin(pa * stock), nombreChemin(pv * stock));
    // Only records the request locally, so it works while the serving device is away; envoyer() or
    // tic() delivers it.
    co_await EcrituresVentes::ecrire(EnvoisServeurLocal::genreEnAttente(), EnvoisServeurLocal::donneesEnAttente(QStringLiteral("GET"), chemin));
}

// A line taken off the table gives its pieces back to the product's stock on the serving device.
QCoro::Task<> VentesRestoClientScreen::ecrireSuppression(TableCommande t, QVariantMap ligne)
{
    QPointer<VentesRestoClientScreen> moi(this);
    co_await commande::supprimer(t, ligne);
    // The local line is gone at this point. The stock is looked up in the screen's product list,
    // which cannot be read once the screen is destroyed.
    if (!moi) co_return;
    if (texteOuVide(ligne.value(QStringLiteral("nature"))) == QLatin1String("Produit")) {
        const qint64 id = commande::pid(ligne.value(QStringLiteral("id_produit")));
        double stock = 0;
        for (const auto& p : tousLesProduits())
            if (commande::pid(p.value(QStringLiteral("id"))) == id) stock = commande::nombre(p.value(QStringLiteral("qte")));
        // The shown stock plus the line's pieces: 4 shown and 3 on the removed line give 7. The
        // values use the prices kept on the line, not those of the product list.
        co_await signalerStock(QStringLiteral("/actualiserStock"), id, stock + commande::nombre(ligne.value(QStringLiteral("qte"))),
                               commande::nombre(ligne.value(QStringLiteral("pa"))), commande::nombre(ligne.value(QStringLiteral("pv"))));
    }
    if (moi) envoyer();
}

// Starts the delivery and returns at once, so the write methods do not wait for the network.
// Without an address nothing leaves and the queue stays as it is.
void VentesRestoClientScreen::envoyer()
{
    if (_adresse.isEmpty()) return;
    QPointer<VentesRestoClientScreen> moi(this);
    const QString adresse = _adresse, cle = _cle;
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    [](QPointer<VentesRestoClientScreen> moi, QString adresse, QString cle) -> QCoro::Task<> {
        co_await EnvoisServeurLocal::instance().envoyer(adresse, cle);
        // The list is read again after the delivery, so that the stock shown can take in the
        // reports just sent.
        if (moi) co_await moi->fetchProduits();
    }(moi, adresse, cle);
}

void VentesRestoClientScreen::avantValidation() { commande::purger(table()); }
}
