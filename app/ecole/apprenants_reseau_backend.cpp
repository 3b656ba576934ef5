/*
 * Gives the learners screens one interface over two registers: calls go either straight to the
 * apprenants_reseau functions on this device's database, or out as HTTP requests to the serving
 * device. A search returns a page as a shared list, which holds either ids, whose rows are read in
 * blocks when shown, or the JSON rows received. A page shorter than pageListe marks the search as
 * complete; otherwise the caller asks for the next one and appends it. Failed requests and
 * unreadable lists are thrown as ErreurEcole.
 */
#include "ecole/apprenants_reseau_backend.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/ecole_data_service.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/texte_valeur.h"
#include "synchronisation/client_serveur_local.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt {
namespace {

QString champBackend(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }

// Rows of the serving device's table are read this many at a time, about a screenful.
constexpr int blocApprenants = 64;

// Nothing here waits: a QCoro task starts at once, so the database work is done in the calling
// thread before the call returns, and an exception reaches the caller at its co_await.
class BackendLocal final : public LearnerBackend {
public:
    bool distant() const override { return false; }
    QCoro::Task<ApprenantsTrouves> liste(QString idm, QString idsuc, QString texte, int depart) override
    {
        // A page of exactly pageListe ids counts as unfinished even when nothing follows; the next
        // page then comes back empty and completes the list.
        const QList<qint64> ids = apprenants_reseau::rechercherIds(idm, idsuc, texte, depart, apprenants_reseau::pageListe);
        co_return ApprenantsTrouves::depuisIds(ids, ids.size() < apprenants_reseau::pageListe);
    }
    QCoro::Task<bool> nomsPris(QVariantMap r) override
    {
        // The query excludes no id, so for a learner already saved his own row counts as a match.
        co_return !apprenants_reseau::memesNoms(champBackend(r, "nom"), champBackend(r, "postnom"), champBackend(r, "prenom"),
                                                champBackend(r, "idm"), champBackend(r, "id_suc"))
                       .isEmpty();
    }
    QCoro::Task<bool> codePris(QVariantMap r) override
    {
        // A record without an id gives 0 here, which is no learner's row number, so nobody is left
        // out of the check.
        co_return !apprenants_reseau::autresAvecCode(champBackend(r, "code"), champBackend(r, "idm"), champBackend(r, "id_suc"),
                                                     r.value(QStringLiteral("id")).toLongLong())
                       .isEmpty();
    }
    // The action's key is not used: no request can be repeated on the way, and a record sent twice
    // is recognised by its iu in apprenants_reseau::inserer.
    QCoro::Task<> inserer(QVariantMap r, QByteArray) override
    {
        apprenants_reseau::inserer(r);
        co_return;
    }
    QCoro::Task<> modifier(qint64 id, QVariantMap r) override
    {
        // Zero covers both a learner not found and one already deleted here, so the two give the
        // same message.
        if (apprenants_reseau::modifier(id, r) == 0) throw ErreurEcole(QStringLiteral("Apprenant introuvable"));
        co_return;
    }
    QCoro::Task<> supprimer(qint64 id) override
    {
        // The row stays in the table with status 1, which the searches leave out. An id without a
        // row raises no error.
        apprenants_reseau::supprimer(id);
        co_return;
    }
    QCoro::Task<Lignes> historique(QString code, QString idm, QString idsuc) override { co_return apprenants_reseau::historique(code, idm, idsuc); }
    // The facture and iu of the given row are replaced while recording, so callers must go on with
    // the returned row.
    QCoro::Task<QVariantMap> enregistrerPaiement(QVariantMap ligne, QByteArray) override { co_return apprenants_reseau::enregistrerPaiement(ligne); }
};

// Every request goes through appel, which throws unless the answer is a success, so the code after
// each co_await handles accepted requests only. Parameters are taken by value because a reference
// could dangle once the coroutine is suspended.
class BackendReseau final : public LearnerBackend {
public:
    BackendReseau(QString adresse, QString cle) : _adresse(std::move(adresse)), _cle(std::move(cle)) {}
    bool distant() const override { return true; }

    QCoro::Task<ApprenantsTrouves> liste(QString idm, QString idsuc, QString texte, int depart) override
    {
        namespace c = client_serveur_local;
        const QString chemin = QStringLiteral("/apprenants/") + c::segment(idm) + QLatin1Char('/') + c::segment(idsuc) + QLatin1Char('/') + c::segment(texte)
                               + QLatin1Char('/') + QString::number(depart);
        const ReponseServeurLocal r = co_await appel("GET", chemin, aucunCorps());
        QJsonParseError e{};
        const QJsonDocument d = QJsonDocument::fromJson(r.corps, &e);
        // A missing "apprenants" key is refused too, so that a wrong answer is not shown as a
        // branch without learners.
        if (e.error != QJsonParseError::NoError || !d.isObject() || !d.object().value(QStringLiteral("apprenants")).isArray())
            throw ErreurEcole(QStringLiteral("Erreur: Réponse du serveur illisible"));
        const QJsonArray rangs = d.object().value(QStringLiteral("apprenants")).toArray();
        // This holds only while both devices use the same page size: shorter pages from the
        // serving device would end the list after the first.
        co_return ApprenantsTrouves::depuisJson(rangs, rangs.size() < apprenants_reseau::pageListe);
    }
    QCoro::Task<bool> nomsPris(QVariantMap r) override
    {
        QStringList v;
        v << champBackend(r, "nom") << champBackend(r, "postnom") << champBackend(r, "prenom") << champBackend(r, "idm") << champBackend(r, "id_suc");
        const QString chemin = chemins("existsApprennat", v);
        const ReponseServeurLocal rep = co_await appel("GET", chemin, aucunCorps());
        journal(QString::fromUtf8(rep.corps));
        // The answer lists the matching learners. One that is not an array throws in tableau, so
        // it never passes for names that are free.
        co_return !tableau(rep).isEmpty();
    }
    QCoro::Task<bool> codePris(QVariantMap r) override
    {
        journal(QStringLiteral("Existing code Query"));
        QStringList v;
        v << champBackend(r, "code") << champBackend(r, "idm") << champBackend(r, "id_suc") << QString::number(r.value(QStringLiteral("id")).toLongLong());
        const QString chemin = chemins("existsCode", v);
        const ReponseServeurLocal rep = co_await appel("GET", chemin, aucunCorps());
        journal(QString::fromUtf8(rep.corps));
        co_return !tableau(rep).isEmpty();
    }
    QCoro::Task<> inserer(QVariantMap r, QByteArray cleDemande) override
    {
        const QString chemin = QStringLiteral("/insertApprenant");
        const QByteArray corps = json(r);
        const ReponseServeurLocal rep = co_await appel("POST", chemin, corps, cleDemande);
        // The answer is only logged, so the matricule given over there is not returned to the
        // caller.
        journal(QStringLiteral("Insert Job ") + QString::number(rep.statut) + QLatin1Char(' ') + QString::fromUtf8(rep.corps));
    }
    QCoro::Task<> modifier(qint64 id, QVariantMap r) override
    {
        const QString chemin = QStringLiteral("/updateApprenant/") + QString::number(id);
        const QByteArray corps = json(r);
        const ReponseServeurLocal rep = co_await appel("PUT", chemin, corps);
        journal(QStringLiteral("Update OK: ") + QString::fromUtf8(rep.corps));
    }
    QCoro::Task<> supprimer(qint64 id) override
    {
        const QString chemin = QStringLiteral("/apprenants/") + QString::number(id);
        co_await appel("DELETE", chemin, aucunCorps());
    }
    QCoro::Task<Lignes> historique(QString code, QString idm, QString idsuc) override
    {
        QStringList v;
        v << code << idm << idsuc;
        const QString chemin = chemins("ventes", v);
        const ReponseServeurLocal rep = co_await appel("GET", chemin, aucunCorps());
        co_return lignesDe(tableau(rep));
    }
    QCoro::Task<QVariantMap> enregistrerPaiement(QVariantMap ligne, QByteArray cleDemande) override
    {
        const QString chemin = QStringLiteral("/ventes");
        const QByteArray corps = json(ligne);
        const ReponseServeurLocal rep = co_await appel("POST", chemin, corps, cleDemande);
        journal(QStringLiteral("✅ Vente insérée: ") + QString::fromUtf8(rep.corps));
        // A body that is not a JSON object gives an empty one here instead of an error: the
        // request has already succeeded, and ligne then keeps the number and key it was sent with.
        const QJsonObject o = QJsonDocument::fromJson(rep.corps).object();
        // The serving device may have moved the invoice number to a free second: the copy kept
        // here carries its number and key, and is its upload, not this device's.
        for (const char* c : {"facture", "iu"})
            if (const QString v = texteValeur(o.value(QLatin1String(c))); !v.isEmpty()) ligne.insert(QString::fromLatin1(c), v);
        // Reached only after a successful answer, so a refused payment leaves no row here.
        garderCopie(ligne);
        co_return ligne;
    }

private:
    // The payment as the serving device wrote it, kept here as received through the receiving
    // calls, found by its key: the same payment answered again (an action sent twice) is one row,
    // and one this device changed or deleted and has not sent keeps its change.
    static void garderCopie(const QVariantMap& ligne)
    {
        bdd().transaction([&](Transaction& t) {
            FusionLignes f(t.db(), QStringLiteral("ventes"));
            // The id is left out because it numbers a row of the serving device's table, not of
            // this one.
            const QVariantMap valeurs = f.valeurs(ligne, {QStringLiteral("id")}, {{QStringLiteral("etat"), QStringLiteral("ok")}});
            const QString iu = texteOuVide(ligne.value(QStringLiteral("iu"))).trimmed();
            // Without a usable key no earlier copy can be looked up, so the row is simply added.
            if (cleImportAbsente(iu)) {
                f.inserer(valeurs);
                return;
            }
            f.fusionner({{QStringLiteral("iu"), iu}, {QStringLiteral("idm"), texteOuVide(ligne.value(QStringLiteral("idm")))},
                         {QStringLiteral("id_suc"), texteOuVide(ligne.value(QStringLiteral("id_suc")))}},
                        valeurs);
        });
    }
    static const QByteArray& aucunCorps()
    {
        static const QByteArray v;
        return v;
    }
    QCoro::Task<ReponseServeurLocal> appel(const char* nomMethode, QString chemin, QByteArray corps, QByteArray cleDemande = {})
    {
        const QByteArray methode(nomMethode);
        // Copied before the wait: nothing reads this object's members afterwards, so the backend
        // may be destroyed while a request is under way.
        const QString adresse = _adresse, cle = _cle;
        const ReponseServeurLocal r =
            co_await client_serveur_local::appeler(adresse, cle, methode, chemin, corps, client_serveur_local::delaiParDefautMs, cleDemande);
        if (!r.ok()) {
            journal(QStringLiteral("❌ ") + QString::fromLatin1(methode) + QLatin1Char(' ') + chemin + QStringLiteral(" : ") + r.texteEchec());
            throw ErreurEcole(r.texteEchec());
        }
        co_return r;
    }
    // The values are told apart by position alone, so their order is part of the route: "ventes"
    // with A1, M and S gives /ventes/A1/M/S.
    static QString chemins(const char* route, const QStringList& valeurs)
    {
        QString c = QLatin1Char('/') + QString::fromLatin1(route);
        for (const QString& v : valeurs) c += QLatin1Char('/') + client_serveur_local::segment(v);
        return c;
    }
    // An empty array is a valid "none found", whereas an empty body is a parse error and throws.
    static QJsonArray tableau(const ReponseServeurLocal& r)
    {
        QJsonParseError e{};
        const QJsonDocument d = QJsonDocument::fromJson(r.corps, &e);
        if (e.error != QJsonParseError::NoError || !d.isArray()) throw ErreurEcole(QStringLiteral("Erreur: Réponse du serveur illisible"));
        return d.array();
    }
    static Lignes lignesDe(const QJsonArray& a)
    {
        Lignes l;
        l.reserve(a.size());
        for (const QJsonValue& v : a) l << v.toObject().toVariantMap();
        return l;
    }
    static QByteArray json(const QVariantMap& m) { return QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(QJsonDocument::Compact); }

    QString _adresse, _cle;
};
}

// Either ids or rangs is filled, and parIds says which one counts. Adding a page does not change
// parIds, so a list and its pages must come from the same kind of search.
struct ApprenantsTrouves::Donnees {
    QList<qint64> ids;
    QJsonArray rangs;
    bool parIds = false, complet = true;
    // Blocks of rows read from the table, by block number.
    QHash<int, Lignes> blocs;
};

ApprenantsTrouves::ApprenantsTrouves() : _d(std::make_shared<Donnees>()) {}

ApprenantsTrouves ApprenantsTrouves::depuisIds(QList<qint64> ids, bool complet)
{
    ApprenantsTrouves t;
    t._d->ids = std::move(ids);
    t._d->parIds = true;
    t._d->complet = complet;
    return t;
}

ApprenantsTrouves ApprenantsTrouves::depuisJson(QJsonArray rangs, bool complet)
{
    ApprenantsTrouves t;
    t._d->rangs = std::move(rangs);
    t._d->complet = complet;
    return t;
}

bool ApprenantsTrouves::complet() const { return _d->complet; }

// The page must start where this list ends. The block to drop is worked out from the size before
// the ids are added: with 100 ids, 100 % 64 is 36, so block 1, holding places 64 to 99, goes; with
// 128 every block is full and stays.
void ApprenantsTrouves::ajouter(const ApprenantsTrouves& page)
{
    for (const QJsonValue& v : std::as_const(page._d->rangs)) _d->rangs.append(v);
    // A block read before the page came, short of its last rows, is read again when next shown.
    if (_d->ids.size() % blocApprenants) _d->blocs.remove(int(_d->ids.size() / blocApprenants));
    _d->ids += page._d->ids;
    _d->complet = page._d->complet;
}

int ApprenantsTrouves::taille() const { return int(_d->parIds ? _d->ids.size() : _d->rangs.size()); }

// Although const, this fills the block store shared by all copies, so a list and its copies must
// not be read from two threads at once.
QVariantMap ApprenantsTrouves::ligne(int i) const
{
    if (i < 0 || i >= taille()) return {};
    if (!_d->parIds) return _d->rangs.at(i).toObject().toVariantMap();
    // Place 150 falls in block 2, which covers places 128 to 191, at position 22.
    const int b = i / blocApprenants;
    auto it = _d->blocs.find(b);
    if (it == _d->blocs.end()) {
        const Lignes lues = apprenants_reseau::lignesParIds(_d->ids.mid(qsizetype(b) * blocApprenants, blocApprenants));
        // A row gone since the search leaves its place empty rather than shift the others.
        QHash<qint64, QVariantMap> parId;
        for (const auto& l : lues) parId.insert(l.value(QStringLiteral("id")).toLongLong(), l);
        Lignes bloc;
        // The block gets one entry per id, empty maps included, so the position computed at the
        // end is always within it.
        for (qsizetype k = qsizetype(b) * blocApprenants; k < std::min<qsizetype>(_d->ids.size(), qsizetype(b + 1) * blocApprenants); ++k)
            bloc << parId.value(_d->ids[k]);
        it = _d->blocs.insert(b, bloc);
    }
    // A block already read is served again as it was, so a learner changed since then shows his
    // old fields until a new search.
    return it->value(i % blocApprenants);
}

// Covers only the pages received so far, so check complet() first when the whole result is needed.
// By ids, 1000 learners take at most 16 queries, one per block.
Lignes ApprenantsTrouves::toutes() const
{
    Lignes l;
    l.reserve(taille());
    for (int i = 0; i < taille(); ++i) l << ligne(i);
    return l;
}

std::unique_ptr<LearnerBackend> backendLocalEcole() { return std::make_unique<BackendLocal>(); }
// Nothing is contacted here; a wrong address or key shows at the first call.
std::unique_ptr<LearnerBackend> backendReseauEcole(QString adresse, QString cle) { return std::make_unique<BackendReseau>(std::move(adresse), std::move(cle)); }
}
