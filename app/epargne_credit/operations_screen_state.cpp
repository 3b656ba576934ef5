#include "epargne_credit/operations_screen_state.h"
#include "epargne_credit/rapports_epargne.h"
#include "components/barre_message.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/cache_agrandi.h"
#include "services/cle_horloge.h"
#include "services/database_service.h"
#include "services/envoi_par_lots.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/schema/totaux_comptes.h"
#include "services/schema/version_v75.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <functional>
#include <sqlite3.h>

namespace zolt {

namespace {
const QString scriptEpargne = QStringLiteral("/zolt/mob/api_epargne_credit_mobile.php");
const QString scriptEnvoi = QStringLiteral("/zolt/mob/sync_operationsFinances.php");
const QString scriptReception = QStringLiteral("/zolt/mob/recuperer_operations.php");

// A number of a row or an answer: numbers stay, texts are parsed, anything else is 0.
double nombre(const QVariant& v) { return nombres::lireDecimal(v); }

QString pref(const QString& cle, const QString& repli = {}) { return prefs().texte(cle, repli); }

bool typeCompteEpargne(const QString& type) { return type == QLatin1String("Epargne") || type == QLatin1String("Cotisation"); }

// Amounts in the recording's messages: the shortest decimal form, at least one decimal.
QString reel(double v) { return nombres::reelCourt(v); }

// The live account row of a member's number, product and currency, found by the accounts' index.
const QString conditionCompte = QStringLiteral("iu_membre = ? AND numero_compte = ? AND iu_produit = ? AND devise = ? AND status = '0'");

// The figures the database keeps for one account (the triggers move them with each of its
// operations): `colonnes` of its live row, nothing when the account has no row here.
QVariantMap chiffresTenus(SqliteDb& db, const QString& table, const QString& colonnes, const QVariantList& cle)
{
    const Lignes l = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(colonnes, table, conditionCompte), cle);
    return l.isEmpty() ? QVariantMap{} : l.first();
}

QString numeroEpargneDe(SqliteDb& db, const QString& membre)
{
    const Lignes l = db.query(QStringLiteral("SELECT numero_compte FROM comptes_epargne WHERE iu_membre = ? AND status = '0' LIMIT 1"), {membre});
    return l.isEmpty() ? QString() : texteOuVide(l.first().value(QStringLiteral("numero_compte")));
}

// A product of the merchant's catalogue (the one the page lists), found by its key.
QString produitNomme(SqliteDb& db, const QString& table, const QString& iu)
{
    const Lignes l = db.query(QStringLiteral("SELECT produit FROM %1 WHERE idm = ? AND iu = ? LIMIT 1").arg(table), {pref(QStringLiteral("idm")), iu});
    const QString n = l.isEmpty() ? QString() : texteOuVide(l.first().value(QStringLiteral("produit")));
    return n.isEmpty() ? QStringLiteral(" ") : n;
}

bool numeroPris(SqliteDb& db, const QString& numero)
{
    return db.scalaire(QStringLiteral("SELECT (SELECT COUNT(*) FROM comptes_epargne WHERE numero_compte = ?) + "
                                      "(SELECT COUNT(*) FROM comptes_credit WHERE numero_compte = ?)"),
                       {numero, numero})
               .toInt() > 0;
}

// An account table made again: its indexes, and the triggers that keep its totals with its
// operations, made with it.
void retenirComptes(SqliteDb& db, const QString& table)
{
    index_ecriture::creer(db, table);
    totaux_comptes::tenir(db);
}

// A recording the form's rules refuse (a product row gone, a balance short): thrown inside the
// recording's transaction, so that what it wrote before the refusal (the account it opened for
// the operation) goes with it.
struct Refus {
    QString message;
};

// The mark of an operation still to send ("no"; "ok" once the server has it as it is here): this
// device's own, never sent.
const QString marqueEnvoi = QStringLiteral("etat");

QJsonArray tableauJson(const Lignes& lignes)
{
    QJsonArray a;
    for (QVariantMap l : lignes) {
        l.remove(marqueEnvoi);
        a.append(QJsonObject::fromVariantMap(l));
    }
    return a;
}
}

void ControleurTexte::setText(const QString& t)
{
    if (t == _texte) return;
    _texte = t;
    emit textChanged(t);
}

QString numeroCompteEpargne(const QString& devise)
{
    const QString chiffre = devise == QLatin1String("USD") ? QStringLiteral("2") : devise == QLatin1String("FC") ? QStringLiteral("1") : QStringLiteral("3");
    return chiffre + Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(99), 2, 10, QLatin1Char('0'));
}

OperationsScreenState::OperationsScreenState(MembreOperations m, QObject* parent)
    : QObject(parent), membreIu(m.membreIu), membreTelephone(m.membreTelephone), membreNomComplet(m.membreNomComplet), membreType(m.membreType),
      secteurCompte(m.secteurCompte), membreIdSuc(m.membreIdSuc), membreSuccursale(m.membreSuccursale), _db(DatabaseService::instance()),
      _montantController(new ControleurTexte({}, this))
{
}

void OperationsScreenState::initState()
{
    _typeOperation = secteurCompte == QLatin1String("ONG") ? QStringLiteral("Cotisation") : QStringLiteral("Epargne");
    _initialiseControllers();
    _initApp();
}

QString OperationsScreenState::libelleOperation(const QString& code)
{
    if (code == QLatin1String("depot")) return QStringLiteral("Dépôt");
    if (code == QLatin1String("retrait")) return QStringLiteral("Retrait");
    if (code == QLatin1String("octroi")) return QStringLiteral("Octroi de crédit");
    if (code == QLatin1String("rembours")) return QStringLiteral("Remboursement");
    return code;
}

void OperationsScreenState::_initialiseControllers()
{
    _typeOperationController = new ControleurTexte(_typeOperation, this);
    _compteEpargneController = new ControleurTexte(_compteEpargne, this);
    _compteCreditController = new ControleurTexte(_compteCredit, this);
    _produitController = new ControleurTexte(_nomProduit, this);
    _operationController = new ControleurTexte(libelleOperation(_operation), this);
    _deviseController = new ControleurTexte(_devise, this);
    _paymentController = new ControleurTexte(QStringLiteral("Cash"), this);
}

void OperationsScreenState::mettreAJourChamps()
{
    if (!_typeOperationController) return;
    _typeOperationController->setText(_typeOperation);
    _compteEpargneController->setText(_compteEpargne);
    _compteCreditController->setText(_compteCredit);
    _produitController->setText(_nomProduit);
    _operationController->setText(libelleOperation(_operation));
    _deviseController->setText(_devise);
    emit redessiner();
}

void OperationsScreenState::afficher(const QString& texte, const QColor& fond) { emit message(texte, fond); }

QCoro::Task<> OperationsScreenState::_initApp()
{
    QPointer<OperationsScreenState> moi(this);
    _enLigne = pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    co_await _db.init();
    if (!moi) co_return;
    co_await checkAndCreateCompteEpargneTable();
    if (!moi) co_return;
    co_await checkAndCreateCompteCreditTable();
    if (!moi) co_return;
    co_await _loadProduits();
    if (!moi) co_return;
    co_await _chargerComptesMembre();
    if (!moi) co_return;
    co_await _chargerStatistiques();
    if (!moi) co_return;
    if (!_enLigne) _lierComptesCredit();
    co_await _loadPaymentModes();
}

QCoro::Task<> OperationsScreenState::_loadPaymentModes()
{
    try {
        _idm = pref(QStringLiteral("idm"));
        _role = pref(QStringLiteral("role"));
        QStringList modes;
        for (const auto& l : _db.rawQuery(QStringLiteral("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = ?"), {_idm, QStringLiteral("0")}))
            modes << texteOuVide(l.value(QStringLiteral("compte")));
        _modesPaiement = modes.isEmpty() ? QStringList{QStringLiteral("Cash")} : modes;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement modes paiement: ") + QString::fromUtf8(e.what()));
    }
    emit redessiner();
    co_return;
}

QCoro::Task<> OperationsScreenState::_loadProduits()
{
    QPointer<OperationsScreenState> moi(this);
    _idm = pref(QStringLiteral("idm"));
    try {
        if (_enLigne) {
            const QString suc = pref(QStringLiteral("idsuc"));
            const QVariantMap e = co_await _apiEpargnePost(champsDe("action", QStringLiteral("get_produits"), "idm", _idm, "id_suc", suc, "type", QStringLiteral("epargne")));
            if (!moi) co_return;
            _produitsEpargne = _apiListe(e.value(QStringLiteral("data")));
            const QVariantMap c = co_await _apiEpargnePost(champsDe("action", QStringLiteral("get_produits"), "idm", _idm, "id_suc", suc, "type", QStringLiteral("credit")));
            if (!moi) co_return;
            _produitsCredit = _apiListe(c.value(QStringLiteral("data")));
        } else {
            _produitsEpargne = _db.rawQuery(QStringLiteral("SELECT * FROM produit_epargne WHERE status = ? AND idm = ?"), {QStringLiteral("0"), _idm});
            _produitsCredit = _db.rawQuery(QStringLiteral("SELECT * FROM produit_credit WHERE status = ? AND idm = ?"), {QStringLiteral("0"), _idm});
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        journal(QStringLiteral("Erreur chargement produits: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> OperationsScreenState::_chargerComptesMembre()
{
    QPointer<OperationsScreenState> moi(this);
    _comptesEpargne.clear();
    _comptesCredit.clear();
    try {
        Lignes epargne, credit;
        if (_enLigne) {
            const QVariantMap r = co_await _apiEpargnePost(champsDe("action", QStringLiteral("get_situation_membre"), "idm", pref(QStringLiteral("idm")), "iu_membre", membreIu));
            if (!moi) co_return;
            epargne = _apiListe(r.value(QStringLiteral("comptes_epargne")));
            credit = _apiListe(r.value(QStringLiteral("comptes_credit")));
        } else {
            epargne = _db.rawQuery(QStringLiteral("SELECT * FROM comptes_epargne WHERE iu_membre = ? AND status = ? ORDER BY id ASC"), {membreIu, QStringLiteral("0")});
            credit = _db.rawQuery(QStringLiteral("SELECT * FROM comptes_credit WHERE iu_membre = ? AND status = ? ORDER BY id DESC"), {membreIu, QStringLiteral("0")});
        }
        _comptesEpargne = epargne;
        _comptesCredit = credit;
        _compteEpargne = epargne.isEmpty() ? _genererNumeroCompte() : texteOuVide(epargne.first().value(QStringLiteral("numero_compte")));
        _compteCredit = credit.isEmpty() ? _genererNumeroCompte() : texteOuVide(credit.first().value(QStringLiteral("numero_compte")));
    } catch (const std::exception& e) {
        if (!moi) co_return;
        journal(QStringLiteral("Erreur lors du chargement des comptes: ") + QString::fromUtf8(e.what()));
    }
    mettreAJourChamps();
}

QString OperationsScreenState::_genererNumeroCompte() const { return numeroCompteEpargne(_devise); }

QCoro::Task<> OperationsScreenState::checkAndCreateCompteEpargneTable()
{
    // The schema creates both tables; a database that lost one gets it back, never altered.
    try {
        if (!_db.db().tableExiste(QStringLiteral("comptes_epargne"))) {
            _db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS comptes_epargne (id INTEGER PRIMARY KEY AUTOINCREMENT, iu_membre TEXT, iu_produit TEXT, "
                                       "nom_produit TEXT, numero_compte TEXT, devise TEXT, entree REAL, sortie REAL, interet REAL, sys TEXT, idm TEXT, "
                                       "id_suc TEXT, status TEXT)"));
            retenirComptes(_db.db(), QStringLiteral("comptes_epargne"));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'comptes_epargne': ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

QCoro::Task<> OperationsScreenState::checkAndCreateCompteCreditTable()
{
    try {
        if (!_db.db().tableExiste(QStringLiteral("comptes_credit"))) {
            _db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS comptes_credit (id INTEGER PRIMARY KEY AUTOINCREMENT, iu_membre TEXT, iu_produit TEXT, "
                                       "nom_produit TEXT, numero_compte TEXT, numero_epargne TEXT, devise TEXT, octroi REAL, rembours REAL, penalite REAL, "
                                       "taux REAL DEFAULT 0, taux_interet REAL DEFAULT 0, sys TEXT, idm TEXT, id_suc TEXT, status TEXT)"));
            retenirComptes(_db.db(), QStringLiteral("comptes_credit"));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'comptes_credit': ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

QCoro::Task<> OperationsScreenState::_chargerStatistiques()
{
    QPointer<OperationsScreenState> moi(this);
    _chargement = true;
    emit redessiner();
    try {
        if (_enLigne) {
            const QVariantMap r = co_await _apiEpargnePost(champsDe("action", QStringLiteral("get_stats_membre"), "idm", pref(QStringLiteral("idm")), "iu_membre", membreIu));
            if (!moi) co_return;
            QMap<QString, StatsEpargne> e;
            QMap<QString, StatsCredit> c;
            for (const auto& l : _apiListe(r.value(QStringLiteral("epargne"))))
                e.insert(texteOuVide(l.value(QStringLiteral("devise"))), {nombre(l.value(QStringLiteral("total_depot"))), nombre(l.value(QStringLiteral("total_retrait"))),
                                                                          nombre(l.value(QStringLiteral("solde")))});
            for (const auto& l : _apiListe(r.value(QStringLiteral("credit"))))
                c.insert(texteOuVide(l.value(QStringLiteral("devise"))),
                         {nombre(l.value(QStringLiteral("total_octroi"))), nombre(l.value(QStringLiteral("total_rembours"))),
                          nombre(l.value(QStringLiteral("total_penalite"))), nombre(l.value(QStringLiteral("solde")))});
            _statsEpargne = e;
            _statsCredit = c;
        } else {
            // The member's live operations of each currency, of every type and account, as the
            // database keeps them (moved by each operation written, deleted or received): one read
            // of his few currencies, whatever the length of his history. Every currency in which
            // he has a live operation shows both kinds, zeros where he has none of one.
            QMap<QString, StatsEpargne> e;
            QMap<QString, StatsCredit> c;
            _db.db().parcourir(QStringLiteral("SELECT devise, depots, retraits, octrois, rembours, penalites FROM operations_membres WHERE iu_membre = ?"),
                               {membreIu}, [&](sqlite3_stmt* st) {
                                   const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                                   const QString devise = t ? QString::fromUtf8(t, sqlite3_column_bytes(st, 0)) : QString();
                                   const double depots = sqlite3_column_double(st, 1), retraits = sqlite3_column_double(st, 2);
                                   const double octrois = sqlite3_column_double(st, 3), rembours = sqlite3_column_double(st, 4),
                                                penalites = sqlite3_column_double(st, 5);
                                   e.insert(devise, {depots, retraits, depots - retraits});
                                   c.insert(devise, {octrois, rembours, penalites, octrois - (rembours + penalites)});
                               });
            _statsEpargne = e;
            _statsCredit = c;
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        journal(QStringLiteral("Erreur lors du chargement des statistiques: ") + QString::fromUtf8(e.what()));
    }
    _chargement = false;
    emit redessiner();
}

QCoro::Task<QVariantMap> OperationsScreenState::_apiEpargnePost(QList<QPair<QString, QString>> champs)
{
    const QVariantMap r = co_await apiEpargnePost(champs, 25);
    co_return r;
}

Lignes OperationsScreenState::_apiListe(const QVariant& valeur)
{
    Lignes l;
    for (const QVariant& e : valeur.toList())
        if (e.typeId() == QMetaType::QVariantMap) l << e.toMap();
    return l;
}

QString OperationsScreenState::_formatMontant(double v)
{
    QString t = QString::number(v, 'f', 2);
    const bool negatif = t.startsWith(QLatin1Char('-'));
    if (negatif) t.remove(0, 1);
    const int point = int(t.indexOf(QLatin1Char('.')));
    QString entier = t.left(point);
    for (int i = int(entier.size()) - 3; i > 0; i -= 3) entier.insert(i, QLatin1Char(' '));
    return (negatif ? QStringLiteral("-") : QString()) + entier + t.mid(point);
}

void OperationsScreenState::_onTypeOperationChange(const QString& type)
{
    _typeOperation = type;
    _nomProduit.clear();
    _operation.clear();
    _produitSelectionne.clear();
    mettreAJourChamps();
    _chargerComptesMembre();
}

void OperationsScreenState::choisirProduit(const QVariantMap& produit)
{
    _nomProduit = texteOuVide(produit.value(QStringLiteral("produit")));
    _produitSelectionne = produit;
    _operation = operationsDuType().first();
    mettreAJourChamps();
}

void OperationsScreenState::choisirOperation(const QString& code)
{
    _operation = code;
    mettreAJourChamps();
}

void OperationsScreenState::choisirDevise(const QString& devise)
{
    _devise = devise;
    mettreAJourChamps();
}

void OperationsScreenState::choisirCompteEpargne(const QString& numero)
{
    _compteEpargne = numero;
    mettreAJourChamps();
}

void OperationsScreenState::choisirCompteCredit(const QString& numero)
{
    _compteCredit = numero;
    mettreAJourChamps();
}

void OperationsScreenState::choisirModePaiement(const QString& mode) { _paymentController->setText(mode); }

QCoro::Task<> OperationsScreenState::_enregistrerOperation()
{
    if (_enregistrementEnCours) co_return;
    const QString texte = _montantController->text().trimmed();
    if (_typeOperation.isEmpty() || _nomProduit.isEmpty() || _operation.isEmpty() || _devise.isEmpty() || _produitSelectionne.isEmpty() || texte.isEmpty()) {
        afficher(QStringLiteral("Veuillez remplir tous les champs !"), BarreMessage::rouge());
        co_return;
    }
    // An amount of the chosen currency, to its cents: « inf », « nan », an exponent or a sign is
    // refused here with the reason, before any row or total is touched.
    const nombres::Saisie lu = nombres::lireSaisieMontant(texte, _devise);
    if (!lu) {
        afficher(QStringLiteral("Montant invalide ! ") + lu.erreur, BarreMessage::rouge());
        co_return;
    }
    const double montant = lu.valeur;
    if (!(montant > 0)) {
        afficher(QStringLiteral("Montant invalide !"), BarreMessage::rouge());
        co_return;
    }
    // One recording at a time in both modes: the button stays disabled until this one ends.
    QPointer<OperationsScreenState> moi(this);
    _enregistrementEnCours = true;
    emit redessiner();
    if (_enLigne)
        co_await _enregistrerOperationEnLigne(montant);
    else
        co_await enregistrerLocal(montant);
    if (!moi) co_return;
    _enregistrementEnCours = false;
    emit redessiner();
}

QCoro::Task<> OperationsScreenState::enregistrerLocal(double montant)
{
    QPointer<OperationsScreenState> moi(this);
    struct Bilan {
        QString numero, messageFrais;
        double frais = 0;
    };
    const CleHorloge cle = CleHorloge::maintenant();
    const QString idm = pref(QStringLiteral("idm"), QStringLiteral("no"));
    const QString idUser = pref(QStringLiteral("email"), QStringLiteral("no"));
    const QString sys = cle.instant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString refC = cle.cle(QStringLiteral("C"));
    const QString iuProduit = texteOuVide(_produitSelectionne.value(QStringLiteral("iu")));
    // The products the page lists are the merchant's: their rates are found by his key and theirs.
    const QString idmCatalogue = pref(QStringLiteral("idm"));
    const QString type = _typeOperation, operation = _operation, devise = _devise, nomProduit = _nomProduit;
    const QString mode = _paymentController->text();
    Bilan bilan;
    try {
        // The account, the operation, its fee or interest and the account's totals: all or nothing,
        // a refusal included.
        bilan = _db.transaction([&](Transaction& t) {
            Bilan i;
            SqliteDb& db = t.db();
            const auto resoudre = [&](const QString& table, const Lignes& comptes, const QString& choisi, bool credit) {
                if (!comptes.isEmpty() && !choisi.isEmpty()) return choisi;
                QString numero = _genererNumeroCompte();
                while (numeroPris(db, numero)) numero = _genererNumeroCompte();
                const Lignes l = db.query(QStringLiteral("SELECT numero_compte FROM %1 WHERE iu_membre = ? AND devise = ? AND iu_produit = ? AND status = '0' LIMIT 1")
                                              .arg(table),
                                          {membreIu, devise, iuProduit});
                if (!l.isEmpty()) return texteOuVide(l.first().value(QStringLiteral("numero_compte")));
                QVariantMap compte{{"iu_membre", membreIu}, {"iu_produit", iuProduit}, {"nom_produit", nomProduit}, {"numero_compte", numero},
                                   {"devise", devise},      {"sys", sys},              {"idm", idm},                {"id_suc", membreIdSuc},
                                   {"status", "0"}};
                if (credit) {
                    compte.insert({{"numero_epargne", numeroEpargneDe(db, membreIu)}, {"octroi", 0.0}, {"rembours", 0.0}, {"penalite", 0.0}});
                } else {
                    compte.insert({{"entree", 0.0}, {"sortie", 0.0}, {"interet", 0.0}});
                }
                t.insert(table, compte, Conflit::Remplacer);
                return numero;
            };
            if (typeCompteEpargne(type)) i.numero = resoudre(QStringLiteral("comptes_epargne"), _comptesEpargne, _compteEpargne, false);
            else if (type == QLatin1String("Credit")) i.numero = resoudre(QStringLiteral("comptes_credit"), _comptesCredit, _compteCredit, true);
            const QVariantMap ligne{{"iu_membre", membreIu},     {"iu_produit", iuProduit}, {"nom_produit", nomProduit},  {"numero_compte", i.numero},
                                    {"type", type},              {"montant", montant},      {"devise", devise},           {"operation", operation},
                                    {"sys", sys},                {"id_user", idUser},       {"date_operation", cle.instant().toString(QStringLiteral("yyyy-MM-dd"))},
                                    {"telephone", membreTelephone}, {"depose_par", membreNomComplet}, {"idm", idm},       {"id_suc", membreIdSuc},
                                    {"iu", refC},                {"mode_paiement", mode},   {"status", "0"}};
            // A companion row: the same operation, its own amount, code and key.
            const auto compagnon = [&](double v, const QString& code, const QString& prefixe) {
                QVariantMap c = ligne;
                c.insert({{"montant", v}, {"operation", code}, {"iu", cle.cleCompagnon(prefixe)}});
                t.insert(QStringLiteral("operations"), c);
            };
            if (type == QLatin1String("Epargne") && operation == QLatin1String("retrait")) {
                const Lignes p = db.query(QStringLiteral("SELECT pourcentage_retrait FROM produit_epargne WHERE idm = ? AND iu = ? LIMIT 1"), {idmCatalogue, iuProduit});
                if (p.isEmpty()) throw Refus{QStringLiteral("Informations produit non trouvées !")};
                const double frais = nombre(p.first().value(QStringLiteral("pourcentage_retrait"))) * montant / 100;
                // The balance the account keeps (an account not here yet holds nothing).
                const QVariantMap tenu = chiffresTenus(db, QStringLiteral("comptes_epargne"), QStringLiteral("entree, sortie"), {membreIu, i.numero, iuProduit, devise});
                const double solde = nombre(tenu.value(QStringLiteral("entree"))) - nombre(tenu.value(QStringLiteral("sortie")));
                if (!nombres::couvre(solde, montant + frais, devise))
                    throw Refus{QStringLiteral("Solde insuffisant ! Solde actuel: ") + reel(solde) + QLatin1Char(' ') + devise + QStringLiteral(", Total requis: ") +
                                reel(montant + frais) + QLatin1Char(' ') + devise + QStringLiteral(" (Montant: ") + reel(montant) + QStringLiteral(" + Frais: ") +
                                reel(frais) + QLatin1Char(')')};
                t.insert(QStringLiteral("operations"), ligne);
                if (frais > 0) {
                    compagnon(frais, QStringLiteral("frais"), QStringLiteral("F"));
                    i.frais = frais;
                    i.messageFrais = QStringLiteral("Frais de retrait appliqués: ") + reel(frais) + QLatin1Char(' ') + devise;
                }
            } else if (type == QLatin1String("Credit") && operation == QLatin1String("octroi")) {
                const Lignes p = db.query(QStringLiteral("SELECT taux FROM produit_credit WHERE idm = ? AND iu = ? LIMIT 1"), {idmCatalogue, iuProduit});
                if (p.isEmpty()) throw Refus{QStringLiteral("Informations produit non trouvées !")};
                const double interet = montant * nombre(p.first().value(QStringLiteral("taux"))) / 100;
                t.insert(QStringLiteral("operations"), ligne);
                if (interet > 0) {
                    compagnon(interet, QStringLiteral("Taux interet"), QStringLiteral("I"));
                    i.frais = interet;
                    i.messageFrais = QStringLiteral("Intérêts appliqués: ") + reel(interet) + QLatin1Char(' ') + devise;
                }
            } else {
                t.insert(QStringLiteral("operations"), ligne);
            }
            if (typeCompteEpargne(type)) _mettreAJourCompteEpargne(t, membreIu, i.numero, iuProduit, devise);
            else if (type == QLatin1String("Credit")) _mettreAJourCompteCredit(t, membreIu, i.numero, iuProduit, devise);
            return i;
        });
    } catch (const Refus& r) {
        afficher(r.message, BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur détaillée: ") + QString::fromUtf8(e.what()));
        afficher(QStringLiteral("Erreur lors de l'enregistrement: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    if (!bilan.messageFrais.isEmpty()) afficher(bilan.messageFrais, BarreMessage::orange());
    co_await _chargerStatistiques();
    if (!moi) co_return;
    emit recuDemande(QVariantMap{{"type", type},
                                 {"produit", nomProduit},
                                 {"operation", operation},
                                 {"montant", montant},
                                 {"devise", devise},
                                 {"client", membreNomComplet},
                                 {"type_client", membreType},
                                 {"numero_compte", bilan.numero},
                                 {"frais", bilan.frais},
                                 {"mode_paiement", mode},
                                 {"succursaleNom", membreSuccursale},
                                 {"date", sys},
                                 {"iu", refC},
                                 {"produit_details", _produitSelectionne}});
    if (!moi) co_return;
    _chargerComptesMembre();
    afficher(QStringLiteral("Opération enregistrée avec succès !"), BarreMessage::vert());
}

QCoro::Task<> OperationsScreenState::_enregistrerOperationEnLigne(double montant)
{
    QPointer<OperationsScreenState> moi(this);
    const bool credit = _typeOperation == QLatin1String("Credit");
    const bool retrait = _typeOperation == QLatin1String("Epargne") && _operation == QLatin1String("retrait");
    const bool octroi = credit && _operation == QLatin1String("octroi");
    const QString iuProduit = texteOuVide(_produitSelectionne.value(QStringLiteral("iu")));
    // Only a withdrawal's fee and a grant's interest need the product's rates.
    QVariantMap produit;
    if (retrait || octroi) {
        for (const auto& p : retrait ? _produitsEpargne : _produitsCredit)
            if (produit.isEmpty() && texteOuVide(p.value(QStringLiteral("iu"))) == iuProduit) produit = p;
        if (produit.isEmpty()) {
            afficher(QStringLiteral("Informations produit non trouvées !"), BarreMessage::rouge());
            co_return;
        }
    }
    // The form as it stands: a retry of the same form after an unknown outcome reuses the keys,
    // the time and the account number of the first try, so the server applies it once.
    const QString mode = _paymentController->text();
    const QString choixSaisis = QStringList{_typeOperation, iuProduit, _nomProduit, _operation, reel(montant), _devise, mode,
                                            credit ? _compteCredit : _compteEpargne}
                                    .join(QChar(0x1F));
    if (_essaiEnAttente.formulaire != choixSaisis) {
        _essaiEnAttente = {};
        _essaiEnAttente.formulaire = choixSaisis;
        _essaiEnAttente.cle = std::make_shared<CleHorloge>(CleHorloge::maintenant());
        if (typeCompteEpargne(_typeOperation)) _essaiEnAttente.numero = !_comptesEpargne.isEmpty() && !_compteEpargne.isEmpty() ? _compteEpargne : _genererNumeroCompte();
        else if (credit) _essaiEnAttente.numero = !_comptesCredit.isEmpty() && !_compteCredit.isEmpty() ? _compteCredit : _genererNumeroCompte();
    }
    const CleHorloge cle = *_essaiEnAttente.cle;
    const QString numero = _essaiEnAttente.numero;
    const QString sys = cle.instant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    double frais = 0;
    QString codeFrais, iuFrais;
    if (retrait) {
        frais = nombre(produit.value(QStringLiteral("pourcentage_retrait"))) * montant / 100;
        codeFrais = QStringLiteral("frais");
        iuFrais = cle.cleCompagnon(QStringLiteral("F"));
    } else if (octroi) {
        frais = nombre(produit.value(QStringLiteral("taux"))) * montant / 100;
        codeFrais = QStringLiteral("Taux interet");
        iuFrais = cle.cleCompagnon(QStringLiteral("I"));
    }
    const QString refC = cle.cle(QStringLiteral("C"));
    const ChampsFormulaire champs{{"action", "save_operation"},
                                  {"idm", pref(QStringLiteral("idm"), QStringLiteral("no"))},
                                  {"id_suc", membreIdSuc},
                                  {"iu", refC},
                                  {"iu_membre", membreIu},
                                  {"iu_produit", iuProduit},
                                  {"nom_produit", _nomProduit},
                                  {"numero_compte", numero},
                                  {"type", _typeOperation},
                                  {"montant", reel(montant)},
                                  {"devise", _devise},
                                  {"operation", _operation},
                                  {"sys", sys},
                                  {"id_user", pref(QStringLiteral("email"), QStringLiteral("no"))},
                                  {"date_operation", cle.instant().toString(QStringLiteral("yyyy-MM-dd"))},
                                  {"telephone", membreTelephone},
                                  {"depose_par", membreNomComplet},
                                  {"mode_paiement", mode},
                                  {"frais_montant", reel(frais)},
                                  {"frais_operation", frais > 0 ? codeFrais : QString()},
                                  {"frais_iu", frais > 0 ? iuFrais : QString()},
                                  {"verifier_solde", retrait ? QStringLiteral("1") : QStringLiteral("0")}};
    const QVariantMap transaction{{"type", _typeOperation}, {"produit", _nomProduit}, {"operation", _operation}, {"montant", montant},
                                  {"devise", _devise},      {"client", membreNomComplet}, {"type_client", membreType}, {"numero_compte", numero},
                                  {"frais", frais},         {"mode_paiement", mode},  {"succursaleNom", membreSuccursale}, {"date", sys},
                                  {"iu", refC},             {"produit_details", _produitSelectionne}};
    const QString devise = _devise;
    // A recording is never sent twice by the client: an answer that did not come means nothing
    // is known, and the user's retry carries the same keys.
    const ReponseApi r = co_await ApiHttp::postUnique(scriptEpargne, champs, std::chrono::seconds(30));
    if (!moi) co_return;
    if (r.ok && r.jsonValide && r.status() == QLatin1String("success")) {
        _essaiEnAttente = {};
        if (frais > 0)
            afficher((retrait ? QStringLiteral("Frais de retrait appliqués: ") : QStringLiteral("Intérêts appliqués: ")) + reel(frais) + QLatin1Char(' ') + devise,
                     BarreMessage::orange());
        co_await _chargerStatistiques();
        if (!moi) co_return;
        emit recuDemande(transaction);
        if (!moi) co_return;
        co_await _chargerComptesMembre();
        if (!moi) co_return;
        afficher(QStringLiteral("Opération enregistrée avec succès !"), BarreMessage::vert());
        co_return;
    }
    if (r.ok && r.jsonValide && r.json.value(QStringLiteral("code")).toString() == QLatin1String("solde_insuffisant")) {
        _essaiEnAttente = {};
        const double solde = nombre(r.json.value(QStringLiteral("solde")).toVariant());
        afficher(QStringLiteral("Solde insuffisant ! Solde actuel: ") + reel(solde) + QLatin1Char(' ') + devise + QStringLiteral(", Total requis: ") + reel(montant + frais) +
                     QLatin1Char(' ') + devise + QStringLiteral(" (Montant: ") + reel(montant) + QStringLiteral(" + Frais: ") + reel(frais) + QLatin1Char(')'),
                 BarreMessage::rouge());
        co_return;
    }
    if (r.ok && r.statutHttp == 200 && r.jsonValide) {
        // The server read the operation and refused it: nothing was recorded.
        _essaiEnAttente = {};
        journal(QStringLiteral("Erreur save_operation: ") + (r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message()));
        afficher(QStringLiteral("Échec de l'enregistrement (réseau/serveur) — RIEN n'a été enregistré. Vérifiez la connexion puis réessayez."), BarreMessage::rouge());
        co_return;
    }
    // A time-out, a cut or an unreadable answer: the server may have recorded it.
    journal(QStringLiteral("Erreur save_operation: ") + (r.ok ? (r.jsonValide ? QStringLiteral("Erreur serveur") : QStringLiteral("Réponse invalide")) : r.erreur));
    afficher(QStringLiteral("Résultat inconnu : l'opération a peut-être été enregistrée. Réessayez, elle ne sera pas comptée deux fois."), BarreMessage::rouge());
}

void OperationsScreenState::_mettreAJourCompteEpargne(Transaction& t, const QString& membre, const QString& numero, const QString& produit, const QString& devise)
{
    try {
        SqliteDb& db = t.db();
        const QVariantList cle{membre, numero, produit, devise};
        const QString colonnes = QStringLiteral("entree, sortie, interet");
        // The operation already moved its account. An account not here yet is written empty, and
        // takes its operations' sums as it arrives.
        QVariantMap s = chiffresTenus(db, QStringLiteral("comptes_epargne"), colonnes, cle);
        if (s.isEmpty()) {
            t.insert(QStringLiteral("comptes_epargne"),
                     {{"iu_membre", membre}, {"iu_produit", produit}, {"nom_produit", produitNomme(db, QStringLiteral("produit_epargne"), produit)},
                      {"numero_compte", numero}, {"devise", devise}, {"entree", 0.0}, {"sortie", 0.0}, {"interet", 0.0},
                      {"sys", Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}, {"idm", pref(QStringLiteral("idm"), QStringLiteral("no"))},
                      {"id_suc", membreIdSuc}, {"status", "0"}},
                     Conflit::Remplacer);
            s = chiffresTenus(db, QStringLiteral("comptes_epargne"), colonnes, cle);
        }
        journal(QStringLiteral("Compte épargne mis à jour: Entrée=%1, Sortie=%2, Interet=%3")
                    .arg(nombre(s.value(QStringLiteral("entree"))))
                    .arg(nombre(s.value(QStringLiteral("sortie"))))
                    .arg(nombre(s.value(QStringLiteral("interet")))));
    } catch (const ErreurEpargne&) {
        throw;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la mise à jour du compte épargne: ") + QString::fromUtf8(e.what()));
        throw ErreurEpargne(QStringLiteral("Erreur mise à jour compte épargne: ") + QString::fromUtf8(e.what()));
    }
}

void OperationsScreenState::_mettreAJourCompteCredit(Transaction& t, const QString& membre, const QString& numero, const QString& produit, const QString& devise)
{
    try {
        SqliteDb& db = t.db();
        const QString sys = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString idm = pref(QStringLiteral("idm"), QStringLiteral("no")), suc = pref(QStringLiteral("idsuc"), QStringLiteral("no"));
        const QString epargne = numeroEpargneDe(db, membre);
        const QVariantList cle{membre, numero, produit, devise};
        // The operation already moved its account; the account names the member's savings
        // account it draws on. An account not here yet is written empty, and takes its
        // operations' sums as it arrives.
        const int n = t.update(QStringLiteral("comptes_credit"), {{"numero_epargne", epargne}, {"sys", sys}, {"idm", idm}, {"id_suc", suc}}, conditionCompte, cle);
        if (n == 0) {
            t.insert(QStringLiteral("comptes_credit"),
                     {{"iu_membre", membre}, {"iu_produit", produit}, {"nom_produit", produitNomme(db, QStringLiteral("produit_credit"), produit)},
                      {"numero_compte", numero}, {"numero_epargne", epargne}, {"devise", devise}, {"octroi", 0.0}, {"rembours", 0.0},
                      {"penalite", 0.0}, {"taux", 0.0}, {"sys", sys}, {"idm", idm}, {"id_suc", membreIdSuc}, {"status", "0"}},
                     Conflit::Remplacer);
        }
        const QVariantMap s = chiffresTenus(db, QStringLiteral("comptes_credit"), QStringLiteral("octroi, rembours, penalite"), cle);
        journal(QStringLiteral("Compte crédit mis à jour: Octroi=%1, Rembours=%2, Pénalité=%3")
                    .arg(nombre(s.value(QStringLiteral("octroi"))))
                    .arg(nombre(s.value(QStringLiteral("rembours"))))
                    .arg(nombre(s.value(QStringLiteral("penalite")))));
    } catch (const ErreurEpargne&) {
        throw;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la mise à jour du compte crédit: ") + QString::fromUtf8(e.what()));
        throw ErreurEpargne(QStringLiteral("Erreur mise à jour compte crédit: ") + QString::fromUtf8(e.what()));
    }
}

void OperationsScreenState::_lierComptesCredit()
{
    // A credit account names the member's savings account it draws on: one opened after it is
    // named when the page opens (each credit operation names it for its own account). An account none of whose operations is here keeps what it came with.
    try {
        _db.transaction([&](Transaction& t) {
            const QString epargne = numeroEpargneDe(t.db(), membreIu);
            const QString sys = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            t.update(QStringLiteral("comptes_credit"),
                     {{"numero_epargne", epargne}, {"sys", sys}, {"idm", pref(QStringLiteral("idm"), QStringLiteral("no"))},
                      {"id_suc", pref(QStringLiteral("idsuc"), QStringLiteral("no"))}},
                     QStringLiteral("iu_membre = ? AND status = '0' AND numero_epargne IS NOT ? AND ") + totaux_comptes::iciCredit(QStringLiteral("comptes_credit")),
                     {membreIu, epargne});
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la mise à jour globale des comptes crédit: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> OperationsScreenState::creerCompte(QString type, QString numero, QVariantMap produit, QString devise)
{
    QPointer<OperationsScreenState> moi(this);
    const bool credit = type == QLatin1String("Credit");
    const QString iuProduit = texteOuVide(produit.value(QStringLiteral("iu")));
    // A product counts as chosen once a row was picked, even one without a name.
    if (produit.isEmpty() || devise.isEmpty()) {
        afficher(QStringLiteral("Veuillez sélectionner un produit et une devise !"), BarreMessage::rouge());
        co_return false;
    }
    // The number is kept as typed: blanks count as filled.
    if (numero.isEmpty()) {
        afficher(QStringLiteral("Le numéro de compte est requis !"), BarreMessage::rouge());
        co_return false;
    }
    const QString table = credit ? QStringLiteral("comptes_credit") : QStringLiteral("comptes_epargne");
    const Lignes& existants = credit ? _comptesCredit : _comptesEpargne;
    bool existe = false;
    for (const auto& c : existants)
        existe = existe || (texteOuVide(c.value(QStringLiteral("iu_produit"))) == iuProduit && texteOuVide(c.value(QStringLiteral("devise"))) == devise);
    try {
        if (!_enLigne) {
            existe = existe || _db.db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE iu_membre = ? AND iu_produit = ? AND devise = ? AND status = '0'").arg(table),
                                                 {membreIu, iuProduit, devise})
                                       .toInt() > 0;
        }
        if (existe) {
            afficher(QStringLiteral("Un compte existe déjà pour ce produit et cette devise !"), BarreMessage::rouge());
            co_return false;
        }
        const QString nom = texteOuVide(produit.value(QStringLiteral("produit")));
        QVariantMap compte{{"iu_membre", membreIu}, {"iu_produit", iuProduit}, {"nom_produit", nom}, {"numero_compte", numero}, {"devise", devise},
                           {"sys", Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}, {"idm", pref(QStringLiteral("idm"))},
                           {"id_suc", membreIdSuc}, {"status", "0"}};
        if (credit) compte.insert({{"numero_epargne", numeroEpargneDe(_db.db(), membreIu)}, {"octroi", 0.0}, {"rembours", 0.0}, {"penalite", 0.0}});
        else compte.insert({{"entree", 0.0}, {"sortie", 0.0}, {"interet", 0.0}});
        // Online, the account lives in the page's list until its first operation reaches the server.
        if (_enLigne)
            (credit ? _comptesCredit : _comptesEpargne)
                .append(QVariantMap{{"numero_compte", numero}, {"nom_produit", nom}, {"iu_produit", iuProduit}, {"devise", devise}});
        else _db.insert(table, compte);
        if (credit) _compteCredit = numero;
        else _compteEpargne = numero;
        _nomProduit = nom;
        _devise = devise;
        // The form takes the sheet's whole product row, so recording reads its key and rates.
        _produitSelectionne = produit;
        mettreAJourChamps();
        if (!_enLigne) {
            // The reload chooses again the first savings account (oldest) and credit account
            // (newest): a new credit account is chosen, a new savings account only when first.
            co_await _chargerComptesMembre();
            if (!moi) co_return false;
            mettreAJourChamps();
        }
        afficher(QStringLiteral("Compte ") + type + QStringLiteral(" créé avec succès !"), BarreMessage::vert());
        co_return true;
    } catch (const std::exception& e) {
        if (moi) afficher(QStringLiteral("Erreur lors de la création du compte: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return false;
    }
}

namespace envoi_operations {
namespace {
// The reference a row without one takes, as a recording makes it: its letter (a fee's "F", an
// interest's "I", any other operation's "C"), the time it was recorded when it reads, else the
// clock's, and a suffix of its own, so that two such rows of one second never share it.
QString referenceDe(const QVariantMap& ligne)
{
    const QString operation = texteOuVide(ligne.value(QStringLiteral("operation")));
    const QString lettre = operation == QLatin1String("frais")          ? QStringLiteral("F")
                           : operation == QLatin1String("Taux interet") ? QStringLiteral("I")
                                                                        : QStringLiteral("C");
    const QDateTime enregistree = QDateTime::fromString(texteOuVide(ligne.value(QStringLiteral("sys"))), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const CleHorloge cle = enregistree.isValid() ? CleHorloge(enregistree, CleHorloge::maintenant().suffixe()) : CleHorloge::maintenant();
    return cle.cle(lettre);
}

// Gives each row of `lignes` without a reference its own, here and in the table.
void donnerCles(DatabaseService& db, Lignes& lignes)
{
    QList<qsizetype> sansCle;
    for (qsizetype i = 0; i < lignes.size(); ++i)
        if (texteOuVide(lignes[i].value(QStringLiteral("iu"))).isEmpty()) sansCle << i;
    if (sansCle.isEmpty()) return;
    // Written before the row leaves, in one transaction: a failed upload sends the same key again,
    // and the server keeps the row once under it.
    db.transaction([&](Transaction& t) {
        for (const qsizetype i : sansCle) {
            const QVariant id = lignes[i].value(QStringLiteral("id"));
            QString iu = referenceDe(lignes[i]);
            if (t.update(QStringLiteral("operations"), {{"iu", iu}}, QStringLiteral("id = ? AND IFNULL(iu, '') = ''"), {id}) == 0)
                iu = texteOuVide(t.db().scalaire(QStringLiteral("SELECT iu FROM operations WHERE id = ?"), {id}));
            lignes[i].insert(QStringLiteral("iu"), iu);
        }
    });
}
}

QCoro::Task<int> envoyer(QString condition, QVariantList arguments)
{
    // Within the operations' turn of the uploads, through the one upload of a table's waiting
    // rows: the rows are read when this upload's turn comes, so the later upload sends the newer
    // rows and none that an earlier one sent and marked. The turn goes to the next upload however
    // this one ends.
    EnvoiEnAttente envoi;
    envoi.table = QStringLiteral("operations");
    envoi.condition = condition;
    envoi.arguments = arguments;
    const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [](Lignes& lignes) -> QCoro::Task<QString> {
        DatabaseService& db = DatabaseService::instance();
        donnerCles(db, lignes);
        const ChampsFormulaire champs{{"operations", QString::fromUtf8(QJsonDocument(tableauJson(lignes)).toJson(QJsonDocument::Compact))},
                                      {"idm", pref(QStringLiteral("idm"))},
                                      {"idsuc", pref(QStringLiteral("idsuc"))}};
        const ReponseApi rep = co_await ApiHttp::postUnique(scriptEnvoi, champs, std::chrono::milliseconds(delaiMs));
        if (!rep.ok) throw ErreurEpargne(rep.erreur);
        if (rep.statutHttp != 200) throw ErreurEpargne(QStringLiteral("Erreur serveur : ") + QString::number(rep.statutHttp));
        if (!rep.jsonValide) throw ErreurEpargne(rep.erreurJson.isEmpty() ? QStringLiteral("Réponse invalide") : rep.erreurJson);
        if (rep.status() != QLatin1String("success")) throw ErreurEpargne(rep.message());
        // The rows the server took, each by its key: the server keeps no row without one, and an
        // answer that names the keys it took leaves the others waiting. An answer that names none
        // took every keyed row it was sent. Those the server took are marked sent unless they
        // changed meanwhile (a deletion made while the upload ran): those are sent again by the
        // next upload.
        const QJsonValue prises = rep.json.value(QStringLiteral("iu_recus"));
        QSet<QString> cles;
        for (const auto& v : prises.toArray()) cles.insert(v.toString());
        lignes.removeIf([&](const QVariantMap& l) {
            const QString iu = texteOuVide(l.value(QStringLiteral("iu")));
            return iu.isEmpty() || (prises.isArray() && !cles.contains(iu));
        });
        co_return QString();
    });
    if (r.lignes == 0) throw ErreurEpargne(QStringLiteral("Aucune donnée à synchroniser !"));
    co_return r.lignes;
}
}

QCoro::Task<> OperationsScreenState::envoiOperations()
{
    QPointer<OperationsScreenState> moi(this);
    _chargement = true;
    emit redessiner();
    try {
        // The member's rows for this merchant, whatever branch recorded them, that the server
        // does not have as they are here: those recorded or deleted here and not sent yet, a
        // failed upload's included.
        const QVariantList args = QVariantList() << pref(QStringLiteral("idm")) << membreIu;
        co_await envoi_operations::envoyer(QStringLiteral("+idm = ? AND iu_membre = ?"), args);
        if (moi) afficher(QStringLiteral("opérations synchronisés en ligne avec succès !"), BarreMessage::vert());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur envoi opérations: ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _chargement = false;
    emit redessiner();
}

FusionOperations fusionnerOperations(DatabaseService& db, const Lignes& recues, const QString& idm, const QString& suc)
{
    FusionOperations f;
    // Thousands of rows spread over the whole table and its indexes: with the connection's usual
    // page cache each leaf would be read again from the file at each row that comes back to it,
    // and the merge would slow down as the file grows.
    const CacheAgrandi cache(db.db(), 128 * 1024);
    db.transaction([&](Transaction& t) {
        // Local statuses of the received keys, read in chunks under SQLite's parameter limit.
        QHash<QString, QString> locaux;
        // The statuses to give to known keys.
        QHash<QString, QString> statuts;
        // Keys deleted here that the server still holds live: their deletion is sent again.
        QJsonArray aRenvoyer;
        constexpr int parLot = 500;
        for (int debut = 0; debut < recues.size(); debut += parLot) {
            QStringList marques;
            QVariantList args;
            for (int i = debut; i < std::min<int>(int(recues.size()), debut + parLot); ++i) {
                marques << QStringLiteral("?");
                args << recues[i].value(QStringLiteral("iu")).toString();
            }
            args << idm;
            // A member's rows come back from every branch that recorded them: their keys
            // are looked up for the merchant, whatever the branch.
            for (const auto& l : t.rawQuery(QStringLiteral("SELECT iu, status FROM operations WHERE iu IN (%1) AND idm = ?")
                                                .arg(marques.join(QLatin1Char(','))),
                                            args))
                locaux.insert(l.value(QStringLiteral("iu")).toString(), texteOuVide(l.value(QStringLiteral("status"))));
        }
        // The rows this download adds are those past the last row id before it.
        const qint64 avant = t.rawQuery(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) AS r FROM operations")).value(0).value(QStringLiteral("r")).toLongLong();
        // Thousands of rows at once: the rows added move their accounts in one statement at the
        // end, and the statuses change in one statement that moves theirs by their difference.
        // The columns a new row takes, in this order: one statement for every row.
        static const QStringList colonnesAjout{"iu_membre", "iu_produit", "nom_produit", "numero_compte", "type", "montant", "operation", "sys", "id_user",
                                               "date_operation", "telephone", "depose_par", "mode_paiement", "devise", "idm", "id_suc", "iu", "status",
                                               "etat"};
        static const InsertionEnOrdre ajout(QStringLiteral("operations"), colonnesAjout);
        constexpr int recopiees = 13;   // the received row's own values, the others worked out
        totaux_comptes::enBloc(t.db(), [&] {
            QList<std::pair<QString, QVariantList>> ajouts;
            for (const auto& l : recues) {
                const QString iu = texteOuVide(l.value(QStringLiteral("iu")));
                const QString m = valeurVide(l.value(QStringLiteral("idm"))) ? idm : texteOuVide(l.value(QStringLiteral("idm")));
                const QString s = valeurVide(l.value(QStringLiteral("id_suc"))) ? suc : texteOuVide(l.value(QStringLiteral("id_suc")));
                const QString statut = l.contains(QStringLiteral("status")) && !l.value(QStringLiteral("status")).isNull()
                                           ? texteOuVide(l.value(QStringLiteral("status")))
                                           : QStringLiteral("0");
                const auto local = locaux.constFind(iu);
                if (local != locaux.constEnd() && *local == statut) {
                    ++f.inchangees;
                } else if (local != locaux.constEnd() && *local == QLatin1String("1")) {
                    // A deletion is final: no copy brings the operation back, here or, once the
                    // deletion is sent, anywhere.
                    aRenvoyer.append(iu);
                    ++f.inchangees;
                } else if (local != locaux.constEnd()) {
                    statuts.insert(iu, statut);
                    locaux.insert(iu, statut);
                    ++f.modifiees;
                } else {
                    QVariantList valeurs;
                    valeurs.reserve(colonnesAjout.size());
                    for (int i = 0; i < recopiees; ++i) valeurs << l.value(colonnesAjout[i]);
                    const QString devise = texteOuVide(l.value(QStringLiteral("devise")));
                    // The server has it as it comes: nothing of it waits to be sent.
                    valeurs << (devise.isEmpty() ? QStringLiteral("USD") : devise) << m << s << iu << statut << QStringLiteral("ok");
                    ajouts.push_back({texteOuVide(valeurs.first()), valeurs});
                    locaux.insert(iu, statut);
                    ++f.nouvelles;
                }
            }
            // Member by member, each member's rows in the order received (his history shows them
            // so): the indexes that lead with the member then take them in their order, rather
            // than one leaf per row of a download that spans a branch's members.
            std::stable_sort(ajouts.begin(), ajouts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            // Never the server's id: the row takes a local one. The table has no other unique
            // column, so a plain insert always adds it (a replacing one would make each row's
            // statement keep an undo journal for a conflict that cannot occur).
            for (const auto& a : ajouts) ajout.inserer(t.db(), a.second);
        });
        totaux_comptes::changerStatuts(t.db(), idm, statuts);
        // Each key's rows found from the list through the key's index: joined the other way, the
        // planner may walk every operation of the merchant for each key.
        if (!aRenvoyer.isEmpty())
            t.db().execute(QStringLiteral("UPDATE operations SET etat = 'no' WHERE rowid IN (SELECT o.rowid FROM json_each(?1) j CROSS JOIN operations o "
                                          "ON o.iu = j.value AND o.idm = ?2 WHERE o.status = '1' AND o.etat IS NOT 'no')"),
                           {QString::fromUtf8(QJsonDocument(aRenvoyer).toJson(QJsonDocument::Compact)), idm});
        // A member's accounts are not synchronised: those his received operations name and this
        // device has not opened are opened now, with those operations' sums, so that his page
        // shows them and a withdrawal finds their balance.
        totaux_comptes::ouvrirManquants(t.db(), avant, Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    });
    return f;
}

QCoro::Task<> OperationsScreenState::recevoirOperations()
{
    QPointer<OperationsScreenState> moi(this);
    _chargement = true;
    emit redessiner();
    try {
        const QString idm = pref(QStringLiteral("idm")), suc = pref(QStringLiteral("idsuc"));
        _idm = idm;
        if (idm.isEmpty() || suc.isEmpty()) {
            afficher(QStringLiteral("Erreur : ID utilisateur ou succursale manquant !"), BarreMessage::rouge());
        } else {
            const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", suc, "iumembre", membreIu);
            const ReponseApi r = co_await ApiHttp::instance().postLecture(scriptReception, champs, std::chrono::seconds(30));
            if (!moi) co_return;
            if (r.delaiDepasse) throw ErreurEpargne(QStringLiteral("Délai d'attente de la requête dépassé"));
            if (!r.ok) throw ErreurEpargne(r.erreur);
            if (r.statutHttp != 200) {
                afficher(QStringLiteral("Erreur serveur : %1.").arg(r.statutHttp), BarreMessage::rouge());
            } else if (!r.jsonValide) {
                throw ErreurEpargne(r.erreurJson.isEmpty() ? QStringLiteral("Réponse invalide") : r.erreurJson);
            } else if (r.status() != QLatin1String("success") || !r.json.contains(QStringLiteral("data"))) {
                afficher(r.message().isEmpty() ? QStringLiteral("Aucune opération trouvée") : r.message(), BarreMessage::orange());
            } else {
                Lignes recues;
                for (const auto& v : r.json.value(QStringLiteral("data")).toArray())
                    if (v.isObject() && !texteOuVide(v.toObject().value(QStringLiteral("iu")).toVariant()).isEmpty()) recues << v.toObject().toVariantMap();
                const FusionOperations f = fusionnerOperations(_db, recues, idm, suc);
                afficher(QStringLiteral("Opérations synchronisées : %1 nouvelles, %2 status modifiés, %3 inchangées").arg(f.nouvelles).arg(f.modifiees).arg(f.inchangees),
                         BarreMessage::vert());
                co_await _chargerStatistiques();
                if (!moi) co_return;
            }
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        afficher(QStringLiteral("Erreur lors de la synchronisation : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    if (!moi) co_return;
    _chargement = false;
    emit redessiner();
}

QCoro::Task<Lignes> OperationsScreenState::_getAllOperations()
{
    try {
        if (_enLigne) {
            const QVariantMap r = co_await _apiEpargnePost(champsDe("action", QStringLiteral("get_operations_membre"), "idm", pref(QStringLiteral("idm")), "iu_membre", membreIu));
            co_return _apiListe(r.value(QStringLiteral("data")));
        }
        co_return _db.rawQuery(QStringLiteral("SELECT * FROM operations WHERE iu_membre = ? AND status = '0' ORDER BY id DESC"), {membreIu});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du chargement des opérations: ") + QString::fromUtf8(e.what()));
    }
    co_return Lignes{};
}

QCoro::Task<QPair<Lignes, Lignes>> OperationsScreenState::_chargerSituationComptes()
{
    if (_enLigne) {
        const QVariantMap r = co_await _apiEpargnePost(champsDe("action", QStringLiteral("get_situation_membre"), "idm", pref(QStringLiteral("idm")), "iu_membre", membreIu));
        const auto coerce = [](Lignes l) {
            for (auto& ligne : l)
                for (const char* c : {"entree", "sortie", "interet", "octroi", "rembours", "penalite"}) {
                    const QString k = QString::fromLatin1(c);
                    if (!ligne.contains(k)) continue;
                    const QVariant v = ligne.value(k);
                    ligne.insert(k, v.isNull() ? 0.0 : nombre(v));
                }
            return l;
        };
        co_return qMakePair(coerce(_apiListe(r.value(QStringLiteral("comptes_epargne")))), coerce(_apiListe(r.value(QStringLiteral("comptes_credit")))));
    }
    co_return qMakePair(_db.rawQuery(QStringLiteral("SELECT * FROM comptes_epargne WHERE iu_membre = ? AND status = '0'"), {membreIu}),
                        _db.rawQuery(QStringLiteral("SELECT * FROM comptes_credit WHERE iu_membre = ? AND status = '0'"), {membreIu}));
}

QCoro::Task<> OperationsScreenState::_supprimerOperationHybride(QVariantMap ligne)
{
    QPointer<OperationsScreenState> moi(this);
    if (_enLigne) {
        const QVariantMap r = co_await _apiEpargnePost(champsDe("action", QStringLiteral("delete_operation"), "idm", pref(QStringLiteral("idm")), "id", texteOuVide(ligne.value(QStringLiteral("id"))), "iu", texteOuVide(ligne.value(QStringLiteral("iu")))));
        Q_UNUSED(r);
    } else {
        // Kept to send until the server has it (an upload that fails leaves it waiting).
        _db.update(QStringLiteral("operations"), {{"status", "1"}, {"etat", "no"}}, QStringLiteral("id = ?"), {ligne.value(QStringLiteral("id"))});
    }
    if (!moi) co_return;
    afficher(QStringLiteral("Opération supprimée avec succès"), BarreMessage::vert());
    envoiOperations();
}

QVariantMap OperationsScreenState::donneesReimpression(const QVariantMap& l)
{
    QString client, typeClient;
    const QString iuMembre = texteOuVide(l.value(QStringLiteral("iu_membre")));
    const Lignes membres = iuMembre.isEmpty() ? Lignes{} : _db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE iu = ?"), {iuMembre});
    if (!membres.isEmpty()) {
        const auto& m = membres.first();
        client = (texteOuVide(m.value(QStringLiteral("nom"))) + QLatin1Char(' ') + texteOuVide(m.value(QStringLiteral("postnom"))) + QLatin1Char(' ') +
                  texteOuVide(m.value(QStringLiteral("prenom"))))
                     .trimmed();
        typeClient = texteOuVide(m.value(QStringLiteral("type_membre")));
    } else {
        client = texteOuVide(l.value(QStringLiteral("depose_par")));
        if (client.isEmpty()) client = QStringLiteral("Client");
    }
    const QString type = texteOuVide(l.value(QStringLiteral("type"))), operation = texteOuVide(l.value(QStringLiteral("operation")));
    const QString iuProduit = texteOuVide(l.value(QStringLiteral("iu_produit")));
    QVariantMap produit;
    if (!iuProduit.isEmpty()) {
        const Lignes p = _db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu = ? LIMIT 1").arg(type == QLatin1String("Credit") ? "produit_credit" : "produit_epargne"),
                                      {iuProduit});
        if (!p.isEmpty()) produit = p.first();
    }
    const double montant = nombre(l.value(QStringLiteral("montant")));
    const double frais = operation == QLatin1String("retrait") && type == QLatin1String("Epargne")
                             ? montant * nombre(produit.value(QStringLiteral("pourcentage_retrait"))) / 100
                             : 0.0;
    return {{"type", type},
            {"produit", texteOuVide(l.value(QStringLiteral("nom_produit")))},
            {"operation", operation},
            {"montant", montant},
            {"devise", texteOuVide(l.value(QStringLiteral("devise")))},
            {"client", client},
            {"type_client", typeClient},
            {"numero_compte", texteOuVide(l.value(QStringLiteral("numero_compte")))},
            {"frais", frais},
            {"mode_paiement", texteOuVide(l.value(QStringLiteral("mode_paiement")))},
            {"date", texteOuVide(l.value(QStringLiteral("date_operation")))},
            {"iu", texteOuVide(l.value(QStringLiteral("iu")))},
            {"produit_details", produit}};
}
}
