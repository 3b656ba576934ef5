#include "ecole/inscription_ecole_service.h"
#include "ecole/ecole_data_service.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace zolt {

namespace {
QString pref(const char* cle, const QString& repli = {})
{
    return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(repli);
}

QString texteDe(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }

// "INS" and the last 12 digits of the clock in microseconds.
QString cleInscription() { return QStringLiteral("INS") + QString::number(Horloge::msDepuisEpoque() * 1000).right(12); }
}

InscriptionEcoleService::InscriptionEcoleService() : _donnees(std::make_unique<EcoleDataService>()) {}
InscriptionEcoleService::~InscriptionEcoleService() = default;

void InscriptionEcoleService::refresh()
{
    _idm = pref("idm");
    _idSuc = pref("idsuc");
    _online = pref("internet_only", QStringLiteral("non"));
    _annee = pref("annee");
    _nom = pref("nom");
    _donnees->refresh();
    _charge = true;
}

void InscriptionEcoleService::_ensure()
{
    if (!_charge) refresh();
}

QCoro::Task<Lignes> InscriptionEcoleService::getInscriptions(QString annee, QString matricule, QString classe, QString section,
                                                             QString optiona)
{
    _ensure();
    const QList<QPair<QString, QString>> groupes{{QStringLiteral("classe"), classe}, {QStringLiteral("section"), section}, {QStringLiteral("optiona"), optiona}};
    if (_online == QLatin1String("oui")) {
        ChampsFormulaire c = champsDe("action", "get_inscriptions", "idm", _idm, "id_suc", _idSuc);
        if (!annee.isEmpty()) c.append(qMakePair(QStringLiteral("annee_scolaire"), annee));
        if (!matricule.isEmpty()) c.append(qMakePair(QStringLiteral("matricule"), matricule));
        for (const auto& g : groupes)
            if (!g.second.isEmpty()) c.append(g);
        const QJsonObject r = co_await _donnees->postRaw(std::move(c));
        Lignes l;
        for (const QJsonValue& v : r.value(QStringLiteral("data")).toArray()) l << v.toObject().toVariantMap();
        co_return l;
    }
    co_await bdd().database();
    // Enrolments are looked up by learner and year, one per learner at each import or payment.
    if (!_indexInscriptions) {
        bdd().db().exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inscriptions_matricule ON inscriptions_ecole (idm, id_suc, matricule, annee_scolaire)"));
        _indexInscriptions = true;
    }
    QString where = QStringLiteral("idm=? AND id_suc=? AND status='0'");
    QVariantList args;
    args << _idm << _idSuc;
    if (!annee.isEmpty()) where += QStringLiteral(" AND annee_scolaire=?"), args << annee;
    if (!matricule.isEmpty()) where += QStringLiteral(" AND matricule=?"), args << matricule;
    for (const auto& g : groupes)
        if (!g.second.isEmpty()) where += QStringLiteral(" AND ") + g.first + QStringLiteral("=?"), args << g.second;
    co_return bdd().rawQuery(QStringLiteral("SELECT * FROM inscriptions_ecole WHERE ") + where
                                 + QStringLiteral(" ORDER BY annee_scolaire DESC, nom_complet COLLATE NOCASE"),
                             args);
}

QCoro::Task<std::optional<QVariantMap>> InscriptionEcoleService::getInscription(QString annee, QString matricule)
{
    if (matricule.isEmpty()) co_return std::nullopt;
    const Lignes l = co_await getInscriptions(annee, matricule);
    if (l.isEmpty()) co_return std::nullopt;
    co_return l.first();
}

QCoro::Task<> InscriptionEcoleService::assurerInscriptionCourante(QVariantMap a)
{
    _ensure();
    const QString code = texteDe(a, "code");
    if (_annee.isEmpty() || _annee == QLatin1String("annee") || code.isEmpty()) co_return;
    const auto existante = co_await getInscription(_annee, code);
    if (existante) co_return;

    // New when the learner entered this year, named or by its code.
    const QString entree = texteDe(a, "annee_entree");
    bool nouveau = !entree.isEmpty() && entree == _annee;
    if (!nouveau && !entree.isEmpty()) {
        const Lignes annees = co_await _donnees->getAnnees();
        for (const auto& y : annees)
            if (texteDe(y, "nom") == _annee && texteDe(y, "code") == entree) nouveau = true;
    }
    QStringList noms;
    for (const char* c : {"nom", "postnom", "prenom"})
        if (const QString n = texteDe(a, c).trimmed(); !n.isEmpty()) noms << n;
    QVariantMap i;
    i.insert(QStringLiteral("iu"), cleInscription());
    i.insert(QStringLiteral("matricule"), code);
    i.insert(QStringLiteral("nom_complet"), noms.join(QLatin1Char(' ')));
    i.insert(QStringLiteral("sexe"), texteDe(a, "sexe"));
    i.insert(QStringLiteral("annee_scolaire"), _annee);
    i.insert(QStringLiteral("classe"), texteDe(a, "classe"));
    i.insert(QStringLiteral("section"), texteDe(a, "section"));
    i.insert(QStringLiteral("optiona"), texteDe(a, "optiona"));
    i.insert(QStringLiteral("statut"), QStringLiteral("inscrit"));
    i.insert(QStringLiteral("type_inscription"), nouveau ? QStringLiteral("nouveau") : QStringLiteral("reinscription"));
    i.insert(QStringLiteral("date_inscription"), Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")));
    i.insert(QStringLiteral("frais_total"), nombres::lireNombreStrict(a.value(QStringLiteral("tot_frais"))));
    i.insert(QStringLiteral("montant_paye"), nombres::lireNombreStrict(a.value(QStringLiteral("paye"))));
    i.insert(QStringLiteral("devise"), QString());
    i.insert(QStringLiteral("observation"), QString());
    i.insert(QStringLiteral("user"), _nom);
    i.insert(QStringLiteral("source"), QStringLiteral("saisie"));
    i.insert(QStringLiteral("idm"), _idm);
    i.insert(QStringLiteral("id_suc"), _idSuc);
    i.insert(QStringLiteral("status"), QStringLiteral("0"));
    if (_online == QLatin1String("oui")) {
        ChampsFormulaire c = champsDe("action", "upsert_inscription", "idm", _idm, "id_suc", _idSuc);
        c.append(EcoleDataService::champsDeLigne(i));
        co_await _donnees->postRaw(std::move(c));
        co_return;
    }
    i.insert(QStringLiteral("etat"), QStringLiteral("no"));
    i.insert(QStringLiteral("id_enligne"), 0);
    i.insert(QStringLiteral("date_creation"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    bdd().insert(QStringLiteral("inscriptions_ecole"), i, Conflit::Remplacer);
}

QCoro::Task<> InscriptionEcoleService::majMontantPaye(QString annee, QString matricule, double total)
{
    _ensure();
    if (matricule.isEmpty() || annee.isEmpty()) co_return;
    try {
        const auto existante = co_await getInscription(annee, matricule);
        if (_online == QLatin1String("oui")) {
            ChampsFormulaire c = champsDe("action", "upsert_inscription", "idm", _idm, "id_suc", _idSuc, "matricule", matricule,
                                          "annee_scolaire", annee, "montant_paye", nombres::reelCourt(total), "user", _nom, "source",
                                          "paiement");
            if (!existante) {
                c.append(qMakePair(QStringLiteral("iu"), cleInscription()));
                c.append(qMakePair(QStringLiteral("statut"), QStringLiteral("inscrit")));
                c.append(qMakePair(QStringLiteral("type_inscription"), QStringLiteral("reinscription")));
                c.append(qMakePair(QStringLiteral("date_inscription"), Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))));
                c.append(qMakePair(QStringLiteral("frais_total"), QStringLiteral("0")));
            }
            co_await _donnees->postRaw(std::move(c));
            co_return;
        }
        if (existante) {
            QVariantMap v;
            v.insert(QStringLiteral("montant_paye"), total);
            v.insert(QStringLiteral("user"), _nom);
            if (texteDe(*existante, "source").isEmpty()) v.insert(QStringLiteral("source"), QStringLiteral("paiement"));
            bdd().update(QStringLiteral("inscriptions_ecole"), v, QStringLiteral("idm=? AND id_suc=? AND matricule=? AND annee_scolaire=? AND status='0'"),
                         {_idm, _idSuc, matricule, annee});
            co_return;
        }
        QVariantMap i;
        i.insert(QStringLiteral("iu"), cleInscription());
        i.insert(QStringLiteral("matricule"), matricule);
        i.insert(QStringLiteral("annee_scolaire"), annee);
        i.insert(QStringLiteral("classe"), QString());
        i.insert(QStringLiteral("section"), QString());
        i.insert(QStringLiteral("optiona"), QString());
        i.insert(QStringLiteral("statut"), QStringLiteral("inscrit"));
        i.insert(QStringLiteral("type_inscription"), QStringLiteral("reinscription"));
        i.insert(QStringLiteral("date_inscription"), Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")));
        i.insert(QStringLiteral("frais_total"), 0.0);
        i.insert(QStringLiteral("montant_paye"), total);
        i.insert(QStringLiteral("source"), QStringLiteral("paiement"));
        i.insert(QStringLiteral("user"), _nom);
        i.insert(QStringLiteral("idm"), _idm);
        i.insert(QStringLiteral("id_suc"), _idSuc);
        i.insert(QStringLiteral("status"), QStringLiteral("0"));
        i.insert(QStringLiteral("date_creation"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        bdd().insert(QStringLiteral("inscriptions_ecole"), i);
    } catch (const std::exception&) {
        // The payment is written already; its total on the enrolment follows at the next payment.
    }
}

QVariantList InscriptionEcoleService::decoderBareme(const QString& fraisDetail)
{
    QVariantList r;
    if (fraisDetail.isEmpty() || fraisDetail == QLatin1String("no")) return r;
    const QJsonDocument doc = QJsonDocument::fromJson(fraisDetail.toUtf8());
    if (!doc.isArray()) return r;
    for (const QJsonValue& v : doc.array())
        if (v.isObject()) r << v.toObject().toVariantMap();
    return r;
}

std::optional<double> InscriptionEcoleService::netDansBareme(const QVariantList& lignes, const QString& code)
{
    for (const QVariant& l : lignes) {
        const QVariantMap m = l.toMap();
        if (texteDe(m, "code") == code) return EcoleDataService::_d(m.value(QStringLiteral("montant")));
    }
    return std::nullopt;
}

double InscriptionEcoleService::netApresRemise(const QString& type, double plein, double valeur)
{
    double net = plein;
    if (type == QLatin1String("gratuit"))
        net = 0;
    else if (type == QLatin1String("pct"))
        net = plein * (1 - std::clamp(valeur, 0.0, 100.0) / 100);
    else if (type == QLatin1String("montant"))
        net = plein - valeur;
    return std::round(std::max(0.0, net) * 100) / 100;
}

QString InscriptionEcoleService::libelleRemise(const QVariantMap& ligne)
{
    const QString type = texteDe(ligne, "remise_type");
    const double v = EcoleDataService::_d(ligne.value(QStringLiteral("remise_val")));
    if (type == QLatin1String("gratuit")) return QStringLiteral("Gratuité");
    if (type == QLatin1String("pct"))
        return QStringLiteral("Bourse ") + (v == std::floor(v) ? QString::number(qint64(v)) : QString::number(v, 'f', 1)) + QStringLiteral(" %");
    if (type == QLatin1String("montant")) return QStringLiteral("Réduction ") + QString::number(v, 'f', 2) + texteDe(ligne, "devise");
    return {};
}

QCoro::Task<std::optional<QVariantList>> InscriptionEcoleService::appliquerRemiseLigne(QString annee, QVariantList baremeAffiche, QString code,
                                                                                        QString matricule, QString motif, double valeur,
                                                                                        std::optional<QString> type)
{
    _ensure();
    const auto ins = co_await getInscription(annee, matricule);
    if (!ins) co_return std::nullopt;
    QVariantList bareme = decoderBareme(texteDe(*ins, "frais_detail"));
    if (bareme.isEmpty()) bareme = baremeAffiche;
    int rang = -1;
    for (int i = 0; i < bareme.size() && rang < 0; ++i)
        if (texteDe(bareme[i].toMap(), "code") == code) rang = i;
    if (rang < 0) co_return std::nullopt;
    QVariantMap ligne = bareme[rang].toMap();
    // The full price is taken once: a later discount starts again from it.
    const double plein = EcoleDataService::_d(ligne.contains(QStringLiteral("plein")) ? ligne.value(QStringLiteral("plein"))
                                                                                        : ligne.value(QStringLiteral("montant")));
    if (!type) {
        ligne.insert(QStringLiteral("montant"), plein);
        for (const char* c : {"plein", "remise_type", "remise_val", "motif"}) ligne.remove(QString::fromLatin1(c));
    } else {
        ligne.insert(QStringLiteral("plein"), plein);
        ligne.insert(QStringLiteral("remise_type"), *type);
        ligne.insert(QStringLiteral("remise_val"), valeur);
        ligne.insert(QStringLiteral("motif"), motif);
        ligne.insert(QStringLiteral("montant"), netApresRemise(*type, plein, valeur));
    }
    bareme[rang] = ligne;
    const QString source = texteDe(*ins, "source").isEmpty() ? QStringLiteral("remise") : texteDe(*ins, "source");
    const double net = EcoleDataService::_d(ligne.value(QStringLiteral("montant")));
    co_await stockerBareme(annee, matricule, bareme, source);
    if (code == QLatin1String("FRSC")) {
        try {
            if (_online == QLatin1String("oui")) {
                ChampsFormulaire c = champsDe("tot_frais", nombres::reelCourt(net));
                co_await _donnees->updateApprenantOnline(matricule, c);
            } else {
                QVariantMap t;
                t.insert(QStringLiteral("tot_frais"), net);
                bdd().update(QStringLiteral("apprenants"), t, QStringLiteral("code=? AND idm=? AND id_suc=?"), {matricule, _idm, _idSuc});
            }
        } catch (const std::exception&) {
        }
    }
    if (_online == QLatin1String("oui")) co_return bareme;
    AutoSyncService::instance().kick();
    co_return bareme;
}

QCoro::Task<> InscriptionEcoleService::stockerBareme(QString annee, QString matricule, QVariantList bareme, QString source)
{
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(bareme)).toJson(QJsonDocument::Compact));
    if (_online == QLatin1String("oui")) {
        co_await _donnees->postRaw(champsDe("action", "upsert_inscription", "idm", _idm, "id_suc", _idSuc, "matricule", matricule,
                                            "annee_scolaire", annee, "frais_detail", json, "source", source, "user", _nom));
        co_return;
    }
    QVariantMap v;
    v.insert(QStringLiteral("frais_detail"), json);
    v.insert(QStringLiteral("source"), source);
    v.insert(QStringLiteral("user"), _nom);
    bdd().update(QStringLiteral("inscriptions_ecole"), v, QStringLiteral("idm=? AND id_suc=? AND matricule=? AND annee_scolaire=? AND status='0'"),
                 {_idm, _idSuc, matricule, annee});
}

QString InscriptionEcoleService::encoderBaremeOrdonne(const QVariantList& lignes)
{
    // A scale line's keys keep the order people read them in; other keys follow by name.
    static const QStringList ordre{QStringLiteral("code"), QStringLiteral("libelle"), QStringLiteral("montant"), QStringLiteral("devise"),
                                   QStringLiteral("plein"), QStringLiteral("remise_type"), QStringLiteral("remise_val"), QStringLiteral("motif")};
    auto valeur = [](const QVariant& v) {
        const QByteArray t = QJsonDocument(QJsonArray{QJsonValue::fromVariant(v)}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(t.mid(1, t.size() - 2));
    };
    QStringList objets;
    for (const QVariant& v : lignes) {
        const QVariantMap m = v.toMap();
        QStringList cles;
        for (const QString& c : ordre)
            if (m.contains(c)) cles << c;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (!ordre.contains(it.key())) cles << it.key();
        QStringList paires;
        for (const QString& c : std::as_const(cles)) paires << valeur(c) + QLatin1Char(':') + valeur(m.value(c));
        objets << QLatin1Char('{') + paires.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return QLatin1Char('[') + objets.join(QLatin1Char(',')) + QLatin1Char(']');
}

QCoro::Task<int> InscriptionEcoleService::appliquerBareme(QString annee, QString classe, bool ecraser, QVariantList lignes)
{
    _ensure();
    if (annee.isEmpty()) co_return 0;
    const QString json = encoderBaremeOrdonne(lignes);
    if (_online == QLatin1String("oui")) {
        const QJsonObject r = co_await _donnees->postRaw(champsDe("action", "apply_bareme", "idm", _idm, "id_suc", _idSuc, "annee_scolaire", annee,
                                                                  "classe", classe, "frais_detail", json, "ecraser",
                                                                  ecraser ? QStringLiteral("1") : QStringLiteral("0")));
        bool ok = false;
        const QJsonValue t = r.value(QStringLiteral("touches"));
        const int n = t.isDouble() ? t.toInt() : t.toString().trimmed().toInt(&ok);
        co_return t.isDouble() || ok ? n : 0;
    }
    co_await bdd().database();
    QString where = QStringLiteral("idm=? AND id_suc=? AND annee_scolaire=? AND status='0'");
    QVariantList args{_idm, _idSuc, annee};
    if (!classe.isEmpty()) where += QStringLiteral(" AND classe=?"), args << classe;
    if (!ecraser) where += QStringLiteral(" AND (frais_detail IS NULL OR TRIM(frais_detail)='' OR frais_detail='no')");
    co_return bdd().update(QStringLiteral("inscriptions_ecole"), {{QStringLiteral("frais_detail"), json}}, where, args);
}

QCoro::Task<QSet<QString>> InscriptionEcoleService::aliasClasse(QString classe)
{
    _ensure();
    QSet<QString> noms;
    const QString v = classe.trimmed();
    if (v.isEmpty()) co_return noms;
    noms.insert(v);
    try {
        const Lignes classes = co_await _donnees->getClasses();
        for (const auto& c : classes) {
            const QString code = texteDe(c, "code").trimmed(), nom = texteDe(c, "nom").trimmed();
            if (code != v && nom != v && nom.compare(v, Qt::CaseInsensitive) != 0) continue;
            if (!code.isEmpty()) noms.insert(code);
            if (!nom.isEmpty()) noms.insert(nom);
        }
    } catch (const std::exception&) {
        // Without the classes the value names itself alone.
    }
    co_return noms;
}

bool InscriptionEcoleService::fraisConcerne(const QVariantMap& type, const QSet<QString>& noms, const QString& classe, bool nouveau, bool strict)
{
    const QString publicCible = texteDe(type, "public_cible").trimmed().toLower();
    if (publicCible == QLatin1String("nouveaux") && !nouveau) return false;
    if (publicCible == QLatin1String("anciens") && nouveau) return false;
    const QString portee = texteDe(type, "portee_classes").trimmed();
    if (portee.isEmpty()) return true;
    const QString c = classe.trimmed();
    if (c.isEmpty() || c.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0) return !strict;
    QStringList parties;
    for (const QString& p : portee.split(QLatin1Char(',')))
        if (!p.trimmed().isEmpty()) parties << p.trimmed();
    if (parties.isEmpty()) return true;
    for (const QString& p : std::as_const(parties))
        if (p == c || noms.contains(p)) return true;
    return false;
}

QVariantList InscriptionEcoleService::filtrerBaremeAffichage(const QVariantList& bareme, const QSet<QString>& noms, const QString& classe,
                                                             const Lignes& types, bool nouveau, const QHash<QString, double>& payes, bool strict)
{
    QHash<QString, QVariantMap> parCode;
    for (const auto& t : types)
        if (const QString c = texteDe(t, "code"); !c.isEmpty() && !parCode.contains(c)) parCode.insert(c, t);
    QVariantList r;
    for (const QVariant& v : bareme) {
        const QVariantMap l = v.toMap();
        const QString code = texteDe(l, "code");
        if (code.isEmpty()) continue;
        bool garde;
        if (code == QLatin1String("FRSC") || payes.value(code) > 0)
            garde = true;
        else if (!parCode.contains(code))
            garde = !strict;
        else
            garde = fraisConcerne(parCode.value(code), noms, classe, nouveau);
        if (garde) r << l;
    }
    return r;
}

QCoro::Task<QVariantList> InscriptionEcoleService::baremeAnnee(QString annee, Lignes typesFrais, QString matricule, double totFrais)
{
    _ensure();
    const auto ins = co_await getInscription(annee, matricule);
    const QVariantList stocke = ins ? decoderBareme(texteDe(*ins, "frais_detail")) : QVariantList();
    if (annee != _annee || typesFrais.isEmpty()) co_return stocke;
    const QString classe = ins ? texteDe(*ins, "classe") : QString();
    const QSet<QString> noms = co_await aliasClasse(classe);
    const bool nouveau = ins && texteDe(*ins, "type_inscription") == QLatin1String("nouveau");
    QVariantList candidats;
    if (totFrais > 0)
        candidats << QVariantMap{{QStringLiteral("code"), QStringLiteral("FRSC")}, {QStringLiteral("libelle"), QStringLiteral("Frais scolaire")},
                                 {QStringLiteral("montant"), totFrais}, {QStringLiteral("devise"), ins ? texteDe(*ins, "devise") : QString()}};
    for (const auto& t : typesFrais)
        if (fraisConcerne(t, noms, classe, nouveau))
            candidats << QVariantMap{{QStringLiteral("code"), texteDe(t, "code")}, {QStringLiteral("libelle"), texteDe(t, "nom")},
                                     {QStringLiteral("montant"), EcoleDataService::_d(t.value(QStringLiteral("montant")))},
                                     {QStringLiteral("devise"), texteDe(t, "devise")}};
    QVariantList fusion = stocke;
    QSet<QString> codes;
    for (const QVariant& v : stocke) codes.insert(texteDe(v.toMap(), "code"));
    for (const QVariant& v : std::as_const(candidats)) {
        const QString code = texteDe(v.toMap(), "code");
        if (code.isEmpty() || codes.contains(code)) continue;
        codes.insert(code);
        fusion << v;
    }
    if (fusion.size() > stocke.size() && ins) co_await stockerBareme(annee, matricule, fusion, texteDe(*ins, "source"));
    co_return fusion;
}
}
