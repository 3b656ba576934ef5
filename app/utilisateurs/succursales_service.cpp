/*
 * Keeps the branch list in step between the server, the local `succursal` table and the screen. At
 * opening, the mode and merchant id come from the preferences; the list is then loaded from the
 * server in online mode, which also fills the table, or from the table otherwise. Creation and
 * edition go to the server first and touch the table after it reports success, then the list is
 * reloaded. Loading, saving and copying are coroutines that report through `change` and `message`
 * and stop quietly if the object is destroyed during a wait. Switching branch rewrites
 * preferences, and copying products works on the local `produits` table.
 */
#include "utilisateurs/succursales_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/travail_pour.h"
#include <QPointer>
#include <QSet>
#include <stdexcept>

namespace zolt {

namespace {
using namespace std::chrono_literals;

// The bytes are read as UTF-8 because exigerReponse builds its exceptions with toStdString, which
// yields UTF-8; another decoding would garble the accents shown to the user.
QString quoi(const std::exception& e) { return QString::fromUtf8(e.what()); }

// An exchange without a readable answer is a connection failure for this screen.
void exigerReponse(const ReponseApi& r)
{
    // Throwing sends the caller to its std::exception handler. An HTTP status other than 200 is
    // not an error here, so callers still test statutHttp themselves.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp == 200 && !r.jsonValide) throw std::runtime_error("Réponse du serveur illisible");
}

QString messageOu(const ReponseApi& r, const QString& repli)
{
    // The fallback serves for an absent or null `message`; an empty string sent by the server is
    // kept as it is. Going through QVariant also turns a number into text, where
    // QJsonValue::toString would give an empty string.
    const QJsonValue m = r.json.value(QStringLiteral("message"));
    return m.isUndefined() || m.isNull() ? repli : m.toVariant().toString();
}
}

SuccursalPageState::SuccursalPageState(QObject* parent) : QObject(parent) {}

const QStringList& SuccursalPageState::secteurs()
{
    // Built at the first call and shared afterwards, so the returned reference stays valid until
    // the program ends.
    static const QStringList s = {
        "VENTE EN GROS ET DETAIL", "SALON DE BEAUTE", "SALON DE COIFFURE MIXTE", "SUPERMARCHE", "PRESSING", "PHARMACIE",
        "HOPITAL", "CLINIQUE", "CENTRE DE SANTE", "CABINET MEDICAL", "FAST-FOOD", "RESTAURANT", "HOTEL", "APPARTEMENTS",
        "BAR ET TERASSE", "LOCATION DES BIENS", "IMPRIMERIE", "ECOLE", "SALLE DE JEUX", "CYBERCAFE ET BUREAUTIQUE",
        "CENTRE DE FORMATION", "PHOTOGRAPHIE", "AGENCE DE VOYAGE", "PME", "BOULANGERIE / PATISSERIE", "EPARGNE ET CREDIT", "ONG",
        "TRANSPORT ET LOGISTIQUE", "COLLECTE DES TAXES / PAIEMENTS", "AGENCE DE FRET", "CHANGE ET MOBILE MONEY",
        "LOCATION BUS AUX ENTREPRISES", "STATION SERVICE", "SERVICE ABONNEMENT", "SALLE DE SPORT", "UNIVERSITE",
        "EPARGNE A LA CARTE", "PARKING"};
    return s;
}

void SuccursalPageState::setBusy(bool b)
{
    // A plain flag, not a count: when a nested load ends, it is false for the outer operation too.
    // The signal goes out even if the value has not changed, and loading relies on it to announce
    // its new list.
    busy = b;
    emit change();
}

void SuccursalPageState::initState()
{
    // Both run at once; each awaits the shared database open itself.
    _initializeData();
    // Neither task is awaited, so initState returns while the list may still be empty; listeners
    // learn of the result through `change`.
    _cleanInvalidSuccursals();
}

QCoro::Task<> SuccursalPageState::_initializeData()
{
    QPointer<SuccursalPageState> moi(this);
    try {
        _loadSettings();
        _loadUserInfo();
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Succursales] préférences: ") + quoi(e));
    }
    // Comes after both preference reads, because loading chooses its source by `mode` and its rows
    // by `idm`. It also runs when those reads failed: with `idm` still empty it returns at once.
    co_await _loadSuccursals();
}

void SuccursalPageState::_loadSettings()
{
    // Without a stored value the screen works on the local table, since enLigne accepts nothing
    // but "oui".
    mode = prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    journal(QStringLiteral("Mode internet_only : ") + mode);
}

void SuccursalPageState::_loadUserInfo()
{
    idm = prefs().texte(QStringLiteral("idm"));
    idsucCourant = prefs().texte(QStringLiteral("idsuc"));
    journal(QStringLiteral("idm: ") + idm + QStringLiteral(", idsuco: ") + idsucCourant);
}

QCoro::Task<> SuccursalPageState::_cleanInvalidSuccursals()
{
    try {
        co_await bdd().init();
        // NULL needs its own test, because in SQL a NULL compared with a list by IN does not come
        // out true. No member is used after the wait, so this coroutine needs no guard on the
        // object's life.
        bdd().remove(QStringLiteral("succursal"), QStringLiteral("id_suc IS NULL OR id_suc IN ('', '0', 'null')"));
        journal(QStringLiteral("Succursales invalides supprimées"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du nettoyage: ") + quoi(e));
    }
}

void SuccursalPageState::mirroir(const QString& idSuc, const QVariant& nom, const QVariant& secteur, const QString& idm)
{
    // The same branch id under another merchant counts as a different row. The test and the write
    // follow each other without a co_await, so no other coroutine of this thread can insert the
    // same pair in between. Nothing is deleted here: a branch absent from a server answer keeps
    // its row.
    const bool existe =
        !bdd().rawQuery(QStringLiteral("SELECT id FROM succursal WHERE id_suc = ? AND idm = ? LIMIT 1"), {idSuc, idm}).isEmpty();
    if (existe)
        bdd().update(QStringLiteral("succursal"), {{"nom_succursal", nom}, {"secteur", secteur}}, QStringLiteral("id_suc = ? AND idm = ?"),
                     {idSuc, idm});
    else
        bdd().insert(QStringLiteral("succursal"), {{"nom_succursal", nom}, {"secteur", secteur}, {"idm", idm}, {"id_suc", idSuc}});
}

QCoro::Task<> SuccursalPageState::_loadSuccursals()
{
    // The object can be destroyed while a co_await is pending. This pointer lives in the
    // coroutine's own frame and becomes null in that case, so it must be tested after each wait,
    // and in the handlers, before a member is read or a signal sent.
    QPointer<SuccursalPageState> moi(this);
    // Leaves before busy is set, so there is nothing to put back.
    if (idm.isEmpty()) co_return;
    setBusy(true);
    try {
        co_await bdd().init();
        if (!moi) co_return;
        // Filled apart from `succursales`, so a failure on the way leaves the list already shown
        // untouched.
        QList<QVariantMap> liste;
        if (enLigne()) {
            const ChampsFormulaire champs1 = {{"action", "get"}, {"idm", idm}};
            const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs1, 10s);
            if (!moi) co_return;
            journal(QStringLiteral("Réponse serveur get: ") + QString::fromUtf8(r.corps));
            exigerReponse(r);
            if (r.statutHttp == 200 && r.status() == QLatin1String("success")) {
                for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) {
                    QVariantMap s = v.toObject().toVariantMap();
                    const QVariant id = s.value(QStringLiteral("id"));
                    // Server rows carry the branch id as `id`, rows of the local table as
                    // `id_suc`. Copying it gives both sources the same key for the rest of the
                    // screen. The table's own `id` is another number, which mirroir does not set.
                    s.insert(QStringLiteral("id_suc"), texteOuVide(id));
                    liste.append(s);
                }
                for (const auto& s : liste)
                    mirroir(s.value(QStringLiteral("id_suc")).toString(), s.value(QStringLiteral("nom_succursal")),
                            s.value(QStringLiteral("secteur")), idm);
            } else if (r.statutHttp == 200) {
                journal(QStringLiteral("Erreur API: ") + messageOu(r, QString()));
            }
        } else {
            // The local list is sorted by name; in online mode the server's order is kept.
            liste = bdd().rawQuery(QStringLiteral("SELECT * FROM succursal WHERE idm = ? ORDER BY nom_succursal"), {idm});
        }
        succursales = liste;
        // The filtered list is a copy, so it must be rebuilt whenever `succursales` is replaced; a
        // search text already typed then stays applied to the new rows.
        _filterSuccursals();
        journal(QStringLiteral("Succursales chargées: ") + QString::number(liste.size()));
    } catch (const SqliteErreur& e) {
        // Handlers are tried in order, so this one stands before the general one to give database
        // failures their own message.
        if (moi) toast(messageEchecBase(e, QStringLiteral("Les succursales n'ont pas pu être chargées.")));
    } catch (const std::exception& e) {
        if (moi) {
            journal(QStringLiteral("Erreur chargement succursales: ") + quoi(e));
            toast(QStringLiteral("Erreur de chargement: ") + quoi(e));
        }
    }
    // Reached after success and after a caught exception alike; its `change` is what makes the
    // screen show the new list.
    if (moi) setBusy(false);
}

QCoro::Task<> SuccursalPageState::synchroniserCategories()
{
    // Imports the branches into the local table whatever the mode, as enLigne is not consulted.
    QPointer<SuccursalPageState> moi(this);
    setBusy(true);
    try {
        const ChampsFormulaire champs2 = {{"action", "get"}, {"idm", idm}};
        const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs2, 10s);
        if (!moi) co_return;
        exigerReponse(r);
        if (r.statutHttp == 200) {
            const QJsonValue data = r.json.value(QStringLiteral("data"));
            // Success alone is not enough, `data` must be an array. An empty array passes and ends
            // as a finished synchronisation with no row written.
            if (r.status() == QLatin1String("success") && data.isArray()) {
                co_await bdd().init();
                if (!moi) co_return;
                for (const auto& v : data.toArray()) {
                    const QJsonObject o = v.toObject();
                    mirroir(o.value(QStringLiteral("id")).toVariant().toString(), o.value(QStringLiteral("nom_succursal")).toVariant(),
                            o.value(QStringLiteral("secteur")).toVariant(), idm);
                }
                toast(QStringLiteral("Synchronisation terminée"));
                // In local mode this reload reads the rows just written, which is how imported
                // branches become visible; in online mode it asks the server again.
                co_await _loadSuccursals();
                if (!moi) co_return;
            } else {
                toast(messageOu(r, QStringLiteral("Aucune donnée")));
            }
        }
    } catch (const SqliteErreur& e) {
        if (moi) toast(messageEchecBase(e, QStringLiteral("Les succursales reçues n'ont pas été enregistrées.")));
    } catch (const std::exception& e) {
        if (moi) {
            journal(QStringLiteral("Erreur sync: ") + quoi(e));
            toast(QStringLiteral("Erreur de connexion"));
        }
    }
    if (moi) setBusy(false);
}

void SuccursalPageState::setRecherche(const QString& t)
{
    recherche = t;
    // Filtering comes before the signal so that listeners find `filtrees` up to date.
    // _filterSuccursals sends no signal itself, which leaves that to its callers.
    _filterSuccursals();
    emit change();
}

void SuccursalPageState::_filterSuccursals()
{
    // Both sides are lowercased: "phar" finds a branch whose sector is "PHARMACIE". Spaces are not
    // trimmed and count in the search.
    const QString q = recherche.toLower();
    if (q.isEmpty()) {
        filtrees = succursales;
        return;
    }
    filtrees.clear();
    for (const auto& s : succursales) {
        const QVariant nom = s.value(QStringLiteral("nom_succursal"));
        const QVariant sec = s.value(QStringLiteral("secteur"));
        // A match on either the name or the sector is enough. A branch with neither shows up only
        // while the search is empty.
        const bool trouve = (!nom.isNull() && nom.isValid() && nom.toString().toLower().contains(q)) ||
                            (!sec.isNull() && sec.isValid() && sec.toString().toLower().contains(q));
        if (trouve) filtrees.append(s);
    }
}

// The texts are taken by value so that the coroutine owns them across its waits, even once the
// caller's strings are gone.
QCoro::Task<> SuccursalPageState::_addSuccursal(QString nom, QString secteur)
{
    QPointer<SuccursalPageState> moi(this);
    setBusy(true);
    try {
        const ChampsFormulaire champs3 = {{"action", "add"}, {"nom_succursal", nom}, {"secteur", secteur}, {"idm", idm}};
        const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script),
                                                               champs3, 10s);
        if (!moi) co_return;
        journal(QStringLiteral("Réponse add: ") + QString::fromUtf8(r.corps));
        exigerReponse(r);
        if (r.statutHttp == 200 && r.status() == QLatin1String("success")) {
            // The new branch is not inserted from the form, since its id comes from the server;
            // the import brings it back with that id.
            co_await synchroniserCategories();
            if (!moi) co_return;
            // synchroniserCategories handles its own exceptions, so this reload and the success
            // message follow even when the import failed: by then the server has accepted the
            // branch.
            co_await _loadSuccursals();
            if (!moi) co_return;
            toast(QStringLiteral("Succursale ajoutée avec succès"));
        } else if (r.statutHttp == 200) {
            toast(messageOu(r, QStringLiteral("Erreur inconnue")));
        } else {
            toast(QStringLiteral("Erreur serveur (") + QString::number(r.statutHttp) + QLatin1Char(')'));
        }
    } catch (const std::exception& e) {
        if (moi) {
            journal(QStringLiteral("Erreur add: ") + quoi(e));
            toast(QStringLiteral("Erreur de connexion au serveur. Vérifier votre connexion internet."));
        }
    }
    if (moi) setBusy(false);
}

QCoro::Task<> SuccursalPageState::_updateSuccursal(QString id, QString nom, QString secteur)
{
    QPointer<SuccursalPageState> moi(this);
    setBusy(true);
    try {
        const ChampsFormulaire champs4 = {{"action", "update"}, {"id", id}, {"nom_succursal", nom}, {"secteur", secteur}};
        const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script),
                                                               champs4, 10s);
        if (!moi) co_return;
        journal(QStringLiteral("Réponse update: ") + QString::fromUtf8(r.corps));
        exigerReponse(r);
        if (r.statutHttp == 200 && r.status() == QLatin1String("success")) {
            co_await bdd().init();
            if (!moi) co_return;
            // Written after the server's agreement, so a refused edit leaves the local row as it
            // was, and before the reload, which in local mode reads this table.
            bdd().update(QStringLiteral("succursal"), {{"nom_succursal", nom}, {"secteur", secteur}}, QStringLiteral("id_suc = ?"), {id});
            // The preferences hold a copy of the current branch's name and sector, which would go
            // stale after an edit. Its id does not change, so `idsuc` is not rewritten.
            if (id == idsucCourant) {
                QList<QPair<QString, QString>> valeurs;
                valeurs.append(qMakePair(QStringLiteral("nomsuccursale"), nom));
                valeurs.append(qMakePair(QStringLiteral("secteur"), secteur));
                prefs().setStrings(valeurs);
            }
            journal(QStringLiteral("Succursale modifiée"));
            toast(QStringLiteral("Succursale modifiée"));
            co_await _loadSuccursals();
            if (!moi) co_return;
        } else if (r.statutHttp == 200) {
            const QString m = messageOu(r, QStringLiteral("Erreur mise à jour"));
            journal(m);
            toast(m);
        } else {
            const QString m = QStringLiteral("Erreur serveur (") + QString::number(r.statutHttp) + QLatin1Char(')');
            journal(m);
            toast(m);
        }
    } catch (const SqliteErreur& e) {
        // The database is used here only after the server's success, hence a message saying that
        // the change exists there but not on this device.
        if (moi) toast(messageEchecBase(e, QStringLiteral("La succursale modifiée sur le serveur n'a pas été enregistrée sur cet appareil.")));
    } catch (const std::exception& e) {
        if (moi) {
            journal(QStringLiteral("Erreur update: ") + quoi(e));
            toast(QStringLiteral("Erreur de connexion au serveur"));
        }
    }
    if (moi) setBusy(false);
}

void SuccursalPageState::basculer(const QVariantMap& s)
{
    // This id is compared with the stored preference, so confirming the branch already in use does
    // not end its works, though the preferences are written again and the signals sent.
    const QString id = texteOuVide(s.value(QStringLiteral("id_suc")));
    // The works of the branch left end first: none writes the branch left once it is left.
    if (prefs().texte(QStringLiteral("idsuc")) != id) TravailPour::changerDeCompte();
    prefs().setStrings({{QStringLiteral("idsuc"), id},
                        {QStringLiteral("nomsuccursale"), texteOuVide(s.value(QStringLiteral("nom_succursal")))},
                        {QStringLiteral("secteur"), texteOuVide(s.value(QStringLiteral("secteur")))}});
    // Set before the signal, so that listeners redraw with the new current branch.
    idsucCourant = id;
    toast(QStringLiteral("Succursale changée"));
    emit change();
}

bool SuccursalPageState::aUnCodeBarre(const QVariantMap& produit)
{
    // A barcode that is null, empty or made of spaces counts as none. Trimming serves this test
    // alone; the copy compares barcodes as they are stored.
    return !texteOuVide(produit.value(QStringLiteral("barcode"))).trimmed().isEmpty();
}

QString SuccursalPageState::cleCopie(const QVariantMap& produit, const QString& cible, qint64 secondes)
{
    // This key holds the time and random characters, so it differs from one copy to the next; a
    // repeated copy is recognised by the barcode instead.
    if (aUnCodeBarre(produit)) return cleCopieProduit(texteOuVide(produit.value(QStringLiteral("barcode"))), cible, secondes);
    QString source = texteOuVide(produit.value(QStringLiteral("iu")));
    if (source.isEmpty()) source = QStringLiteral("ID") + texteOuVide(produit.value(QStringLiteral("id")));
    // Nothing here depends on the time, so the same product and target give the same key again.
    // With target "3", a product whose `iu` is "P7" gives "CP_3_P7", and one without `iu` whose id
    // is 42 gives "CP_3_ID42". The "CP" start must stay: the copy finds the existing keys by it.
    return QStringLiteral("CP_") + cible + QLatin1Char('_') + source;
}

QCoro::Task<> SuccursalPageState::_copyProductsBetweenSuccursals(QString source, QString cible)
{
    QPointer<SuccursalPageState> moi(this);
    // Separate from `busy`, so a list load that ends meanwhile does not signal the end of the
    // copy.
    copyBusy = true;
    emit change();
    try {
        // No early return here: the refusal runs on to the end of the method, where copyBusy is
        // put back to false.
        if (source == cible) {
            toast(QStringLiteral("Les succursales doivent être différentes"));
        } else {
            co_await bdd().init();
            if (!moi) co_return;
            const Lignes produits = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id_suc = ?"), {source});
            if (produits.isEmpty()) {
                toast(QStringLiteral("Aucun produit trouvé dans la source"));
            } else {
                int copies = 0, ignores = 0;
                // Taken once, so the barcode keys of one run share the same time.
                const qint64 secondes = Horloge::msDepuisEpoque() / 1000;
                // Read once rather than per product (the row key has no index): the target's
                // barcodes and the copy keys already given, all of which begin with "CP".
                QSet<QString> codesCible, clesCopie;
                for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT barcode FROM produits WHERE id_suc = ? AND barcode IS NOT NULL"), {cible}))
                    codesCible.insert(texteOuVide(l.value(QStringLiteral("barcode"))));
                for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT iu FROM produits WHERE substr(iu, 1, 2) = 'CP'")))
                    clesCopie.insert(texteOuVide(l.value(QStringLiteral("iu"))));
                for (const auto& p : produits) {
                    const QString cle = cleCopie(p, cible, secondes);
                    const QString code = texteOuVide(p.value(QStringLiteral("barcode")));
                    // A product is already in the target when a row of its barcode is there; one
                    // without a barcode when the row of its copy key is. No two rows ever share a key.
                    const bool present = (aUnCodeBarre(p) && codesCible.contains(code)) || clesCopie.contains(cle);
                    if (present) {
                        ++ignores;
                        continue;
                    }
                    QVariantMap copie = p;
                    // Without its `id`, the copy receives one of its own from the database instead
                    // of claiming the source row's.
                    copie.remove(QStringLiteral("id"));
                    copie.insert(QStringLiteral("id_suc"), cible);
                    // The quantity and both totals restart at zero: the copy brings the product's
                    // description into the target, not the source's stock.
                    copie.insert(QStringLiteral("qte"), 0);
                    copie.insert(QStringLiteral("tot_pa"), 0);
                    copie.insert(QStringLiteral("tot_pv"), 0);
                    copie.insert(QStringLiteral("iu"), cle);
                    copie.insert(QStringLiteral("etat"), QStringLiteral("no"));
                    bdd().insert(QStringLiteral("produits"), copie);
                    // The sets follow the inserts, so duplicates within the source are caught too.
                    // Two products with barcode 111 and one without, copied into an empty branch,
                    // give 2 copies and 1 ignored.
                    if (aUnCodeBarre(p)) codesCible.insert(code);
                    clesCopie.insert(cle);
                    ++copies;
                }
                toast(QStringLiteral("Copie terminée: ") + QString::number(copies) + QStringLiteral(" copiés, ") + QString::number(ignores) +
                      QStringLiteral(" ignorés"));
            }
        }
    } catch (const SqliteErreur& e) {
        // Rows inserted before the failure are found by the two sets at the next run, which counts
        // them as ignored and goes on with the others.
        if (moi) toast(messageEchecBase(e, QStringLiteral("Les produits n'ont pas tous été copiés.")));
    } catch (const std::exception& e) {
        if (moi) {
            journal(QStringLiteral("Erreur copy: ") + quoi(e));
            toast(QStringLiteral("Erreur: ") + quoi(e));
        }
    }
    if (!moi) co_return;
    // Common end of the successful, refused, empty and failed copies, so the flag does not stay
    // raised after any of them.
    copyBusy = false;
    emit change();
}
}
