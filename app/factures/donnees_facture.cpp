#include "factures/donnees_facture.h"
#include "services/credit_service.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"

namespace zolt {

DevisesFacture DevisesFacture::de(const QList<QVariantMap>& lignes, const char* cleTotal)
{
    DevisesFacture d;
    for (const auto& l : lignes) {
        const QString code = texteOuVide(l.value(QStringLiteral("devise"))).toUpper();
        if (!code.isEmpty() && !d.devises.contains(code)) d.devises << code;
        auto it = std::find_if(d.sommes.begin(), d.sommes.end(), [&](const auto& x) { return x.first == code; });
        if (it == d.sommes.end()) {
            d.sommes.append({code, {}});
            it = d.sommes.end() - 1;
        }
        it->second.ht += nombres::lireMontant(l.value(QLatin1String(cleTotal)));
        it->second.remise += nombres::lireMontant(l.value(QStringLiteral("remise")));
        it->second.tva += nombres::lireMontant(l.value(QStringLiteral("tva")));
    }
    return d;
}

QString DonneesFacture::p(const char* cle, const QString& defaut) const
{
    const auto it = preferences.constFind(QLatin1String(cle));
    return it == preferences.cend() ? defaut : it->toString();
}

double DonneesFacture::taille(const char* cle, double defaut) const
{
    bool ok = false;
    const double v = p(cle).trimmed().toDouble(&ok);
    return ok && v > 0 ? v : defaut;
}

QString DonneesFacture::deviseAffichage() const
{
    if (devises.plusieurs()) return {};
    if (convertir) return QStringLiteral("FC");
    const QString premiere = devises.devises.isEmpty() ? p("devise") : devises.devises.first();
    return premiere == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("FC");
}

QString DonneesFacture::marqueLigne(const QString& code) const
{
    return code == QLatin1String("USD") && !convertir ? QStringLiteral("$") : QStringLiteral("FC");
}

QString DonneesFacture::motEtudiant() const
{
    return secteur().toUpper() == QLatin1String("UNIVERSITE") ? QStringLiteral("Étudiant") : QStringLiteral("Apprenant");
}

QString DonneesFacture::motClasse() const
{
    return secteur().toUpper() == QLatin1String("UNIVERSITE") ? QStringLiteral("Promotion") : QStringLiteral("Classe");
}

QCoro::Task<FactureContext> chargerContexteFacture(DatabaseService& db, bool enLigne)
{
    auto& s = prefs();
    CleFacture cle{s.texte(QStringLiteral("client")), s.texte(QStringLiteral("facture")), s.texte(QStringLiteral("idm")),
                   s.texte(QStringLiteral("iup")),    s.texte(QStringLiteral("idsuc")),   s.texte(QStringLiteral("secteur")),
                   s.texte(QStringLiteral("tot_ca"), QStringLiteral("non"))};
    if (enLigne) co_return co_await chargerContexteEnLigne(cle);
    co_return co_await chargerContexteLocal(db, cle);
}

QCoro::Task<DonneesFacture> chargerDonneesFacture(DatabaseService& db, bool enLigne, QImage logo)
{
    DonneesFacture d;
    auto& s = prefs();
    for (const QString& k : s.cles())
        if (const auto v = s.getString(k)) d.preferences.insert(k, *v);
    d.logo = std::move(logo);
    d.maintenant = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s"));
    d.contexte = co_await chargerContexteFacture(db, enLigne);
    d.taux = nombres::lireTaux(d.p("taux", QStringLiteral("0")));
    d.devises = DevisesFacture::de(d.contexte.produits);
    d.convertir = d.oui("convertir_enfc") && d.devises.contient(QStringLiteral("USD")) && !d.devises.plusieurs();

    const QString client = d.p("client");
    if (!client.trimmed().isEmpty()) {
        try {
            CreditService credit;
            d.impayes = co_await credit.facturesNonSoldees(client);
            for (const auto& f : d.impayes) {
                const QString code = texteOuVide(f.value(QStringLiteral("devise")));
                auto it = std::find_if(d.sommesImpayes.begin(), d.sommesImpayes.end(), [&](const auto& x) { return x.first == code; });
                if (it == d.sommesImpayes.end()) {
                    d.sommesImpayes.append({code, {0, 0, 0}});
                    it = d.sommesImpayes.end() - 1;
                }
                it->second[0] += nombres::lireMontant(f.value(QStringLiteral("total")));
                it->second[1] += nombres::lireMontant(f.value(QStringLiteral("paye")));
                it->second[2] += nombres::lireMontant(f.value(QStringLiteral("reste")));
            }
        } catch (const std::exception&) {
            // The receipt prints without the credit situation.
        }
    }
    co_return d;
}
}
