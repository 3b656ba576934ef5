#include "restaurant/rapport_ventes_serveur.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "historique/elements_rapport.h"
#include "impression/options_rapport.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/rapport_a4.h"
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <stdexcept>

namespace zolt {

using elements_rapport::pref;

namespace {
QString texteRapport(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }
QString fmtRapport(double v) { return nombres::montantDeuxDecimales(v); }
QDate dateRapport(const QVariant& v) { return QDate::fromString(texteRapport(v).trimmed().left(10), QStringLiteral("yyyy-MM-dd")); }
double quantiteVendue(const QVariantMap& l)
{
    const double qv = RapportVentesServeur::_d(l.value(QStringLiteral("qte_vente")));
    return qv != 0 ? qv : RapportVentesServeur::_d(l.value(QStringLiteral("qte")));
}
}

double RapportVentesServeur::_d(const QVariant& v) { return nombres::lireNombreStrict(v); }

double RapportVentesServeur::montantLigne(const QVariantMap& l) { return quantiteVendue(l) * _d(l.value(QStringLiteral("pv"))) - _d(l.value(QStringLiteral("remise"))); }

Lignes RapportVentesServeur::synthese(const Lignes& ventes)
{
    QMap<QPair<QString, QString>, QPair<double, double>> groupes;
    for (const auto& l : ventes) {
        const QString s = texteRapport(l.value(QStringLiteral("serveur")));
        if (s.isEmpty() || s == QLatin1String("no")) continue;
        auto& g = groupes[{s, texteRapport(l.value(QStringLiteral("devise")))}];
        g.first += 1;
        g.second += montantLigne(l);
    }
    Lignes r;
    for (auto it = groupes.cbegin(); it != groupes.cend(); ++it)
        r << QVariantMap{{QStringLiteral("serveur"), it.key().first}, {QStringLiteral("devise"), it.key().second}, {QStringLiteral("nb"), it.value().first},
                         {QStringLiteral("total"), it.value().second}};
    return r;
}

Lignes RapportVentesServeur::detail(const Lignes& ventes, const QString& serveur)
{
    Lignes r;
    for (const auto& l : ventes) {
        if (texteRapport(l.value(QStringLiteral("serveur"))) != serveur) continue;
        r << QVariantMap{{QStringLiteral("produit"), l.value(QStringLiteral("produit"))}, {QStringLiteral("qte"), quantiteVendue(l)},
                         {QStringLiteral("pv"), _d(l.value(QStringLiteral("pv")))},       {QStringLiteral("remise"), _d(l.value(QStringLiteral("remise")))},
                         {QStringLiteral("total_pv"), montantLigne(l)},                  {QStringLiteral("devise"), l.value(QStringLiteral("devise"))},
                         {QStringLiteral("date_operation"), l.value(QStringLiteral("date_operation"))}};
    }
    std::stable_sort(r.begin(), r.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return texteRapport(a.value(QStringLiteral("date_operation"))) > texteRapport(b.value(QStringLiteral("date_operation")));
    });
    return r;
}

QCoro::Task<> RapportVentesServeur::show(QWidget* context)
{
    auto* feuille = new FeuilleBas(context, 0.92, QStringLiteral("FeuilleRapportVentesServeur"));
    auto* r = new RapportVentesServeur(feuille);
    feuille->ouvrir();
    r->_loadServeurs();
    co_await FeuilleBas::attendreFermeture(feuille);
}

RapportVentesServeur::RapportVentesServeur(FeuilleBas* feuille) : QWidget(feuille->panneau()), _feuille(feuille)
{
    setObjectName(QStringLiteral("RapportVentesServeur"));
    const QDate aujourdhui = Horloge::maintenant().date();
    _startDate = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _endDate = aujourdhui;
    _idm = pref(QStringLiteral("idm"));
    _idSuc = pref(QStringLiteral("idsuc"));
    _enLigne = pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    _devise = pref(QStringLiteral("devise"), QStringLiteral("FC"));

    auto* lp = new QVBoxLayout(feuille->panneau());
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(this);
    auto* l = new QVBoxLayout(this);
    elements_rapport::entete(feuille, l, QStringLiteral("room_service"), QStringLiteral("Rapport des ventes par serveur"));
    std::tie(_du, _au) = elements_rapport::ligneDates(this, l, {QStringLiteral("Du"), QStringLiteral("Au")},
                                                      {QStringLiteral("dateDu"), QStringLiteral("dateAu")}, [this](bool d) {
        QPointer<RapportVentesServeur> moi = this;
        [](QPointer<RapportVentesServeur> moi, bool debut, FeuilleBas* f, QDate initiale) -> QCoro::Task<> {
            const auto choisie = co_await elements_rapport::choisirDate(f, initiale);
            if (moi && choisie) moi->_pickDate(debut, *choisie);
        }(moi, d, _feuille, d ? _startDate : _endDate);
    });
    auto* labServeur = new QLabel(QStringLiteral("Serveur"), this);
    _choix = new QComboBox(this);
    _choix->setObjectName(QStringLiteral("choixServeur"));
    _choix->setAccessibleName(QStringLiteral("Serveur"));
    _choix->addItem(icone(QStringLiteral("person_search")), tous);
    labServeur->setBuddy(_choix);
    connect(_choix, &QComboBox::activated, this, [this](int i) { choisirServeur(_choix->itemText(i)); });
    l->addWidget(labServeur);
    l->addWidget(_choix);
    _generer = new QPushButton(QStringLiteral("Générer"), this);
    _generer->setObjectName(QStringLiteral("genererRapportServeur"));
    poserIcone(_generer, QStringLiteral("search"));
    connect(_generer, &QPushButton::clicked, this, [this] { _generate(); });
    l->addWidget(_generer);
    _attente = new QProgressBar(this);
    _attente->setRange(0, 0);
    _attente->setTextVisible(false);
    _attente->setMaximumHeight(6);
    l->addWidget(_attente);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("nombreVentes"));
    _compte->setStyleSheet(QStringLiteral("font-weight:bold;color:#607D8B;"));
    l->addWidget(_compte);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listeRapportServeur"));
    _liste->setAccessibleName(QStringLiteral("Ventes par serveur"));
    _liste->setWordWrap(true);
    l->addWidget(_liste, 1);
    std::tie(_pied, _lignesTotaux) = elements_rapport::piedExport(this, l, QStringLiteral("Serveur"), [this] { _exportPdf(); });
    rafraichir();
}

QString RapportVentesServeur::deviseDe(const QVariantMap& r) const
{
    const QString d = texteRapport(r.value(QStringLiteral("devise")));
    return d.trimmed().isEmpty() ? _devise : d;
}

void RapportVentesServeur::rafraichir()
{
    elements_rapport::montrerDate(_du, _startDate);
    elements_rapport::montrerDate(_au, _endDate);
    _generer->setEnabled(!_chargement);
    _generer->setText(_chargement ? QStringLiteral("Génération...") : QStringLiteral("Générer"));
    _attente->setVisible(_chargement);
    const bool resultats = _genere && !_chargement;
    const bool tousLes = _serveur == tous;
    _compte->setVisible(resultats && !tousLes);
    _compte->setText(QString::number(_records.size()) + QStringLiteral(" vente(s)"));
    _liste->setVisible(resultats);
    _liste->clear();
    if (resultats && tousLes) {
        for (auto s = _synthese.cbegin(); s != _synthese.cend(); ++s) {
            QStringList t{s.key()};
            for (auto d = s.value().cbegin(); d != s.value().cend(); ++d)
                t << fmtRapport(d.value().first) + QStringLiteral(" vente(s) — ") + d.key() + QStringLiteral("      ") + fmtRapport(d.value().second) +
                         QLatin1Char(' ') + d.key();
            _liste->addItem(new QListWidgetItem(icone(QStringLiteral("person")), t.join(QLatin1Char('\n'))));
        }
    } else if (resultats) {
        for (const auto& r : _records) {
            QString t = texteRapport(r.value(QStringLiteral("produit"))) + QStringLiteral("   —   ") + fmtRapport(_d(r.value(QStringLiteral("total_pv")))) +
                        QLatin1Char(' ') + deviseDe(r) + QStringLiteral("\nQté: ") + fmtRapport(_d(r.value(QStringLiteral("qte")))) +
                        QStringLiteral("   •   PV: ") + fmtRapport(_d(r.value(QStringLiteral("pv")))) + QStringLiteral("   •   Remise: ") +
                        fmtRapport(_d(r.value(QStringLiteral("remise"))));
            const QDate d = dateRapport(r.value(QStringLiteral("date_operation")));
            if (d.isValid()) t += QLatin1Char('\n') + d.toString(QStringLiteral("dd/MM/yyyy"));
            _liste->addItem(t);
        }
    }
    _pied->setVisible(resultats && (!_records.isEmpty() || !_synthese.isEmpty()));
    QStringList lignes;
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it)
        lignes << QStringLiteral("Total <b>%1</b> : %2 <b style='color:#002060'>%1</b>").arg(it.key().toHtmlEscaped(), fmtRapport(it.value()));
    _lignesTotaux->setText(lignes.join(QStringLiteral("<br>")));
}

QCoro::Task<> RapportVentesServeur::_loadServeurs()
{
    QPointer<RapportVentesServeur> moi = this;
    const QString idm = _idm, suc = _idSuc;
    Lignes lignes;
    try {
        if (_enLigne) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_caisse_resto.php"),
                                                                          champsDe("action", "get_serveurs", "idm", idm, "id_suc", suc), std::chrono::seconds(15));
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (!r.jsonValide) throw std::runtime_error("Réponse illisible du serveur");
            if (r.succes())
                for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            co_await bdd().database();
            lignes = bdd().rawQuery(QStringLiteral("SELECT nom FROM serveurs WHERE idm = ? AND id_suc = ? AND status = '0'"), {idm, suc});
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("rapport_ventes_serveur _loadServeurs: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    std::set<QString> noms;   // code-unit order, each name once
    for (const auto& l : lignes) {
        const QString n = texteRapport(l.value(QStringLiteral("nom"))).trimmed();
        if (!n.isEmpty() && n != QLatin1String("no")) noms.insert(n);
    }
    _serveurs = QStringList(noms.begin(), noms.end());
    while (_choix->count() > 1) _choix->removeItem(1);
    for (const QString& n : _serveurs) _choix->addItem(n);
}

void RapportVentesServeur::_pickDate(bool debut, QDate d)
{
    if (!d.isValid()) return;
    if (debut) {
        _startDate = d;
        if (_endDate < _startDate) _endDate = _startDate;
    } else {
        _endDate = d;
        if (_startDate > _endDate) _startDate = _endDate;
    }
    rafraichir();
}

// Another waiter asks for another report: the last one's figures are not shown under it.
void RapportVentesServeur::choisirServeur(const QString& serveur)
{
    const QString choisi = serveur.isEmpty() ? tous : serveur;
    if (choisi == _serveur) return;
    _serveur = choisi;
    _choix->setCurrentText(choisi);
    _synthese.clear();
    _records.clear();
    _totaux.clear();
    _genere = false;
    rafraichir();
}

QCoro::Task<Lignes> RapportVentesServeur::_runQuery(bool tousLesServeurs, QString debut, QString finExclue)
{
    const QString serveur = _serveur, idm = _idm, suc = _idSuc;
    if (_enLigne) {
        ChampsFormulaire c = tousLesServeurs ? champsDe("action", "get_rapport_serveurs", "idm", idm, "id_suc", suc)
                                             : champsDe("action", "get_ventes_serveur", "idm", idm, "id_suc", suc, "serveur", serveur);
        c.append({QStringLiteral("date_debut"), debut});
        c.append({QStringLiteral("date_fin"), finExclue});
        const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_rapport_ventes.php"), c, std::chrono::seconds(25));
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (!r.jsonValide) throw std::runtime_error("Réponse illisible du serveur");
        if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur requête") : r.message()).toStdString());
        Lignes rows;
        for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) rows << v.toObject().toVariantMap();
        co_return rows;
    }
    co_await bdd().database();
    const Lignes ventes = bdd().rawQuery(QStringLiteral("SELECT serveur, produit, qte, qte_vente, pv, remise, devise, date_operation FROM ventes WHERE status = '0' "
                                                        "AND idm = ? AND id_suc = ? AND date_operation >= ? AND date_operation < ? ORDER BY serveur"),
                                         {idm, suc, debut, finExclue});
    co_return tousLesServeurs ? synthese(ventes) : detail(ventes, serveur);
}

QCoro::Task<> RapportVentesServeur::_generate()
{
    if (_chargement) co_return;
    QPointer<RapportVentesServeur> moi = this;
    _chargement = true;
    rafraichir();
    const bool tousLes = _serveur == tous;
    try {
        const Lignes rows = co_await _runQuery(tousLes, _startDate.toString(QStringLiteral("yyyy-MM-dd")),
                                               _endDate.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
        if (!moi) co_return;
        QMap<QString, QMap<QString, QPair<double, double>>> synth;
        QMap<QString, double> totaux;
        for (const auto& r : rows) {
            const QString devise = deviseDe(r);
            if (tousLes) {
                // Rows that fall on one waiter and currency (blanks, an empty currency) add up.
                auto& e = synth[texteRapport(r.value(QStringLiteral("serveur"))).trimmed()][devise];
                e.first += _d(r.value(QStringLiteral("nb")));
                e.second += _d(r.value(QStringLiteral("total")));
                totaux[devise] += _d(r.value(QStringLiteral("total")));
            } else {
                totaux[devise] += _d(r.value(QStringLiteral("total_pv")));
            }
        }
        _synthese = synth;
        _records = tousLes ? Lignes() : rows;
        _totaux = totaux;
        _genere = true;
        _chargement = false;
        rafraichir();
        if (tousLes && synth.isEmpty()) BarreMessage::afficher(_feuille, QStringLiteral("Aucune vente avec serveur sur cette période."));
        if (!tousLes && rows.isEmpty()) BarreMessage::afficher(_feuille, QStringLiteral("Aucune vente pour ce serveur sur cette période."));
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _chargement = false;
        rafraichir();
        BarreMessage::afficher(_feuille, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}

QByteArray RapportVentesServeur::_buildPdf() const
{
    const QString jj = QStringLiteral("dd/MM/yyyy");
    const bool tousLes = _serveur == tous;
    DocumentPdf doc = rapport_a4::document();
    rapport_a4::bandeauTitre(doc, pref(QStringLiteral("entreprise")), pref(QStringLiteral("nomsuccursale")), QStringLiteral("Rapport des ventes par serveur"));
    rapport_a4::Paires infos{{QStringLiteral("Adresse"), pref(QStringLiteral("adresse"))},
                             {QStringLiteral("Tél"), pref(QStringLiteral("telephone"))},
                             {QStringLiteral("Agent"), pref(QStringLiteral("nom"))},
                             {QStringLiteral("Date"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                             {QStringLiteral("Serveur"), _serveur},
                             {QStringLiteral("Période"), _startDate.toString(jj) + QStringLiteral("  →  ") + _endDate.toString(jj)}};
    if (!tousLes) infos.append({QStringLiteral("Ventes"), QString::number(_records.size())});
    rapport_a4::blocInfos(doc, infos);
    QList<ColonneTableau> colonnes;
    QList<QStringList> lignes;
    if (tousLes) {
        colonnes = {{QStringLiteral("Serveur"), 3, Qt::AlignLeft}, {QStringLiteral("Devise"), 1, Qt::AlignLeft},
                    {QStringLiteral("Nb ventes"), 1.5, Qt::AlignRight}, {QStringLiteral("Total"), 2, Qt::AlignRight}};
        for (auto s = _synthese.cbegin(); s != _synthese.cend(); ++s)
            for (auto d = s.value().cbegin(); d != s.value().cend(); ++d)
                lignes << QStringList{s.key(), d.key(), fmtRapport(d.value().first), fmtRapport(d.value().second) + QLatin1Char(' ') + d.key()};
    } else {
        colonnes = {{QStringLiteral("#"), 0.6, Qt::AlignLeft},      {QStringLiteral("Produit"), 3, Qt::AlignLeft},  {QStringLiteral("Qté"), 1.2, Qt::AlignRight},
                    {QStringLiteral("PV"), 1.5, Qt::AlignRight},    {QStringLiteral("Remise"), 1.3, Qt::AlignRight}, {QStringLiteral("Total"), 1.6, Qt::AlignRight},
                    {QStringLiteral("Devise"), 1, Qt::AlignLeft},   {QStringLiteral("Date"), 1.5, Qt::AlignLeft}};
        int i = 0;
        for (const auto& r : _records) {
            const QDate d = dateRapport(r.value(QStringLiteral("date_operation")));
            const QString devise = texteRapport(r.value(QStringLiteral("devise"))).isEmpty() ? _devise : texteRapport(r.value(QStringLiteral("devise")));
            lignes << QStringList{QString::number(++i), texteRapport(r.value(QStringLiteral("produit"))), fmtRapport(_d(r.value(QStringLiteral("qte")))),
                                  fmtRapport(_d(r.value(QStringLiteral("pv")))), fmtRapport(_d(r.value(QStringLiteral("remise")))),
                                  fmtRapport(_d(r.value(QStringLiteral("total_pv")))), devise,
                                  d.isValid() ? d.toString(jj) : texteRapport(r.value(QStringLiteral("date_operation")))};
        }
    }
    doc.tableau(rapport_a4::tableau(colonnes, lignes));
    rapport_a4::Paires paires;
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) paires.append({QStringLiteral("Total ") + it.key(), fmtRapport(it.value()) + QLatin1Char(' ') + it.key()});
    if (paires.isEmpty()) paires.append({QStringLiteral("Total"), QStringLiteral("0.00")});
    rapport_a4::totaux(doc, paires);
    return doc.construire(QStringLiteral("Rapport des ventes par serveur"));
}

QCoro::Task<> RapportVentesServeur::_exportPdf()
{
    if (_records.isEmpty() && _synthese.isEmpty()) {
        BarreMessage::afficher(_feuille, QStringLiteral("Aucune donnée à exporter."));
        co_return;
    }
    const QByteArray pdf = _buildPdf();
    co_await proposerRapportPdf(_feuille, pdf, QStringLiteral("rapportVentesServeur"), Dossiers::norvanta());
}
}
