/*
 * Finds the product rows that changed and folds them into lists already held by a caller. The
 * barcodes gathered from those lists narrow the online read; the changed rows that come back are
 * then written into the same lists in place. Every barcode of a list or changed row is compared
 * through StockService::bcStr, so both sides must keep going through it for rows to meet.
 */
#include "services/delta_produits.h"
#include "services/database_service.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QHash>
#include <algorithm>

namespace zolt::deltaProduits {

QCoro::Task<Lignes> lire(bool enLigne, bool force, QSet<QString> montres)
{
    if (enLigne) {
        const Lignes frais = co_await MirrorService::instance().importProduitsDelta(force, std::move(montres));
        co_return frais;
    }
    // The local branch does not use `montres`: it may return products no list shows, and patcher
    // passes over them.
    const QStringList codes = co_await JournalPullService::instance().pullDelta(force);
    if (codes.isEmpty()) co_return Lignes{};
    // Read after the pull: the preferences may have been replaced while it ran.
    QStringList marques;
    // The arguments follow the marks of the query: merchant, branch, then one per code. Two codes
    // give `IN (?,?)` and four arguments.
    QVariantList args{prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc"))};
    for (const QString& bc : codes) {
        marques << QStringLiteral("?");
        args << bc;
    }
    co_return bdd().rawQuery(QStringLiteral("SELECT barcode, qte, pv, pa, produit, status FROM produits WHERE idm = ? AND id_suc = ? AND barcode IN (%1)")
                                 .arg(marques.join(QLatin1Char(','))),
                             args);
}

QSet<QString> codesDe(std::initializer_list<const Lignes*> listes)
{
    QSet<QString> codes;
    for (const Lignes* liste : listes)
        for (const QVariantMap& l : *liste)
            if (QString bc = StockService::bcStr(l.value(QStringLiteral("barcode"))); !bc.isEmpty()) codes.insert(std::move(bc));
    return codes;
}

bool patcher(const Lignes& frais, std::initializer_list<Lignes*> listes)
{
    QHash<QString, QVariantMap> index;
    for (const auto& f : frais) {
        const QString bc = StockService::bcStr(f.value(QStringLiteral("barcode")));
        if (!bc.isEmpty()) index.insert(bc, f);
    }
    if (index.isEmpty()) return false;
    // A missing or empty status keeps the product, as "0" does; "1" removes it.
    const auto retire = [&index](const QVariantMap& l) {
        const auto it = index.constFind(StockService::bcStr(l.value(QStringLiteral("barcode"))));
        if (it == index.constEnd()) return false;
        const QString s = texteOuVide(it->value(QStringLiteral("status")));
        return !s.isEmpty() && s != QLatin1String("0");
    };
    bool change = false;
    for (Lignes* liste : listes) {
        for (QVariantMap& l : *liste) {
            const auto it = index.constFind(StockService::bcStr(l.value(QStringLiteral("barcode"))));
            if (it == index.constEnd()) continue;
            for (const QString& col : {QStringLiteral("qte"), QStringLiteral("pv"), QStringLiteral("pa")})
                l.insert(col, nombres::lireDecimal(it->value(col)));
            if (const QString nom = texteOuVide(it->value(QStringLiteral("produit"))); !nom.isEmpty()) l.insert(QStringLiteral("produit"), nom);
            // A match counts as a change even when the figures written equal the old ones.
            change = true;
        }
        const auto avant = liste->size();
        liste->erase(std::remove_if(liste->begin(), liste->end(), retire), liste->end());
        change = change || liste->size() != avant;
    }
    return change;
}
}
