#include "historique/rapport_ventes_client.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "historique/elements_rapport.h"
#include "historique/requetes_rapports.h"
#include "impression/options_rapport.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/rapport_a4.h"
#include "services/service_locator.h"
#include <QCompleter>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>
#include <set>
#include <stdexcept>

namespace zolt {

using elements_rapport::pref;

namespace {
QString s_(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }
QString fmt(double v) { return nombres::montantDeuxDecimales(v); }
QDate dateDe(const QVariant& v)
{
    const QString t = s_(v).trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}
}

double RapportVentesClient::_d(const QVariant& v) { return nombres::lireNombreStrict(v); }

QCoro::Task<> RapportVentesClient::show(QWidget* context)
{
    auto* feuille = new FeuilleBas(context, 0.92, QStringLiteral("FeuilleRapportVentesClient"));
    auto* r = new RapportVentesClient(feuille);
    feuille->ouvrir();
    r->_loadClients();
    co_await FeuilleBas::attendreFermeture(feuille);
}

RapportVentesClient::RapportVentesClient(FeuilleBas* feuille) : QWidget(feuille->panneau()), _feuille(feuille)
{
    setObjectName(QStringLiteral("RapportVentesClient"));
    const QDate aujourdhui = Horloge::maintenant().date();
    _startDate = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _endDate = aujourdhui;
    _idm = pref(QStringLiteral("idm"));
    _idSuc = pref(QStringLiteral("idsuc"));
    _role = pref(QStringLiteral("role"));
    _enLigne = pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    _devise = pref(QStringLiteral("devise"), QStringLiteral("FC"));

    auto* lp = new QVBoxLayout(feuille->panneau());
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(this);
    auto* l = new QVBoxLayout(this);
    elements_rapport::entete(feuille, l, QStringLiteral("person"), QStringLiteral("Rapport des ventes par client"));
    std::tie(_du, _au) = elements_rapport::ligneDates(this, l, {QStringLiteral("Du"), QStringLiteral("Au")},
                                                      {QStringLiteral("dateDu"), QStringLiteral("dateAu")},
                                                      [this](bool d) { choisirDateDansCalendrier(d); });
    auto* labClient = new QLabel(QStringLiteral("Client"), this);
    _client = new QLineEdit(this);
    _client->setObjectName(QStringLiteral("champClient"));
    _client->setAccessibleName(QStringLiteral("Client"));
    _client->setPlaceholderText(QStringLiteral("Rechercher un client..."));
    _client->addAction(icone(QStringLiteral("person_search")), QLineEdit::LeadingPosition);
    labClient->setBuddy(_client);
    _suggestions = new QStringListModel(this);
    auto* completion = new QCompleter(_suggestions, this);
    completion->setCaseSensitivity(Qt::CaseInsensitive);
    completion->setFilterMode(Qt::MatchContains);
    _client->setCompleter(completion);
    l->addWidget(labClient);
    l->addWidget(_client);
    _generer = new QPushButton(QStringLiteral("Générer"), this);
    _generer->setObjectName(QStringLiteral("genererRapportClient"));
    poserIcone(_generer, QStringLiteral("search"));
    connect(_generer, &QPushButton::clicked, this, [this] { _generate(); });
    l->addWidget(_generer);
    _attente = new QProgressBar(this);
    _attente->setObjectName(QStringLiteral("attenteRapportClient"));
    _attente->setRange(0, 0);
    _attente->setTextVisible(false);
    _attente->setMaximumHeight(6);
    l->addWidget(_attente);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("nombreVentes"));
    l->addWidget(_compte);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listeVentesClient"));
    _liste->setAccessibleName(QStringLiteral("Ventes du client"));
    _liste->setWordWrap(true);
    l->addWidget(_liste, 1);
    std::tie(_pied, _lignesTotaux) = elements_rapport::piedExport(this, l, QStringLiteral("Client"), [this] { _exportPdf(); });
    rafraichir();
}

void RapportVentesClient::rafraichir()
{
    elements_rapport::montrerDate(_du, _startDate);
    elements_rapport::montrerDate(_au, _endDate);
    _generer->setEnabled(!_chargement);
    _generer->setText(_chargement ? QStringLiteral("Génération...") : QStringLiteral("Générer"));
    _attente->setVisible(_chargement);
    const bool resultats = _genere && !_chargement;
    _compte->setVisible(resultats);
    _liste->setVisible(resultats);
    _compte->setText(QString::number(_records.size()) + QStringLiteral(" vente(s)"));
    _liste->clear();
    if (resultats) {
        for (const auto& r : _records) {
            const QString devise = s_(r.value("devise")).isEmpty() ? _devise : s_(r.value("devise"));
            QString t = s_(r.value("produit")) + QStringLiteral("   —   ") + fmt(_d(r.value("total_pv"))) + QLatin1Char(' ') + devise +
                        QStringLiteral("\nQté: ") + fmt(_d(r.value("qte"))) + QStringLiteral("   •   PV: ") + fmt(_d(r.value("pv"))) +
                        QStringLiteral("   •   Remise: ") + fmt(_d(r.value("remise")));
            const QDate d = dateDe(r.value("date_operation"));
            if (d.isValid()) t += QLatin1Char('\n') + d.toString(QStringLiteral("dd/MM/yyyy"));
            _liste->addItem(t);
        }
    }
    _pied->setVisible(resultats && !_records.isEmpty());
    QStringList lignes;
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it)
        lignes << QStringLiteral("Total <b>%1</b> : %2 <b style='color:#002060'>%1</b>").arg(it.key().toHtmlEscaped(), fmt(it.value()));
    _lignesTotaux->setText(lignes.join(QStringLiteral("<br>")));
}

QCoro::Task<> RapportVentesClient::_loadClients()
{
    QPointer<RapportVentesClient> moi = this;
    QList<QVariantMap> lignes;
    try {
        if (_enLigne) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(
                QStringLiteral("/zolt/mob/api_get_clients.php"),
                champsDe("action", "get_clients", "idm", _idm, "id_suc", _role == QLatin1String("Admin") ? QString() : _idSuc, "role", _role),
                std::chrono::seconds(15));
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (r.succes())
                for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            DatabaseService& db = ServiceLocator().databaseService();
            co_await db.init();
            lignes = db.rawQuery(QStringLiteral("SELECT client FROM clients WHERE idm = ? AND status = ?"), {_idm, 0});
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("rapport_ventes_client _loadClients: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    std::set<QString> noms;
    for (const auto& l : lignes) {
        const QString n = s_(l.value("client")).trimmed();
        if (!n.isEmpty()) noms.insert(n);
    }
    if (!moi) co_return;
    _clients.clear();
    for (const auto& n : noms) _clients << n;
    _suggestions->setStringList(_clients);
}

void RapportVentesClient::_pickDate(bool debut, QDate d)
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

QCoro::Task<> RapportVentesClient::choisirDateDansCalendrier(bool debut)
{
    QPointer<RapportVentesClient> moi = this;
    const auto d = co_await elements_rapport::choisirDate(_feuille, debut ? _startDate : _endDate);
    if (moi && d) _pickDate(debut, *d);
}

QCoro::Task<Lignes> RapportVentesClient::_runQuery(QStringList parametres)
{
    if (_enLigne) {
        SourceRapportsServeur serveur(QStringLiteral("Erreur requête"));
        co_return co_await serveur.requete(QStringLiteral("ventes_client"), parametres);
    }
    SourceRapportsLocale locale(ServiceLocator().databaseService());
    co_return co_await locale.requete(QStringLiteral("ventes_client"), parametres);
}

QCoro::Task<> RapportVentesClient::_generate()
{
    const QString client = _client->text().trimmed();
    if (client.isEmpty()) {
        BarreMessage::afficher(_feuille, QStringLiteral("Veuillez choisir un client."));
        co_return;
    }
    QPointer<RapportVentesClient> moi = this;
    _chargement = true;
    rafraichir();
    const QDate debut = _startDate, fin = _endDate;
    try {
        QStringList parametres;
        parametres << _idm << _idSuc << client << debut.toString(QStringLiteral("yyyy-MM-dd")) << fin.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        const Lignes rows = co_await _runQuery(parametres);
        QMap<QString, double> totaux;
        for (const auto& r : rows) {
            const QString d = s_(r.value("devise")).trimmed();
            totaux[d.isEmpty() ? _devise : s_(r.value("devise"))] += _d(r.value("total_pv"));
        }
        if (!moi) co_return;
        _records = rows;
        _totaux = totaux;
        _clientGenere = client;
        _debutGenere = debut;
        _finGenere = fin;
        _genere = true;
        _chargement = false;
        rafraichir();
        if (rows.isEmpty()) BarreMessage::afficher(_feuille, QStringLiteral("Aucune vente pour ce client sur cette période."));
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _chargement = false;
        rafraichir();
        BarreMessage::afficher(_feuille, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}

QByteArray RapportVentesClient::_buildPdf() const
{
    const QString jj = QStringLiteral("dd/MM/yyyy");
    DocumentPdf doc = rapport_a4::document();
    rapport_a4::bandeauTitre(doc, pref(QStringLiteral("entreprise")), pref(QStringLiteral("nomsuccursale")),
                             QStringLiteral("Rapport des ventes par client"));
    rapport_a4::blocInfos(doc, {{QStringLiteral("Adresse"), pref(QStringLiteral("adresse"))},
                                {QStringLiteral("Tél"), pref(QStringLiteral("telephone"))},
                                {QStringLiteral("Agent"), pref(QStringLiteral("nom"))},
                                {QStringLiteral("Date"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                                {QStringLiteral("Client"), _clientGenere},
                                {QStringLiteral("Période"), _debutGenere.toString(jj) + QStringLiteral("  →  ") + _finGenere.toString(jj)},
                                {QStringLiteral("Ventes"), QString::number(_records.size())}});
    QList<ColonneTableau> colonnes{{QStringLiteral("#"), 0.6, Qt::AlignLeft},     {QStringLiteral("Produit"), 3, Qt::AlignLeft},
                                   {QStringLiteral("Qté"), 1.2, Qt::AlignRight},  {QStringLiteral("PV"), 1.5, Qt::AlignRight},
                                   {QStringLiteral("Remise"), 1.3, Qt::AlignRight}, {QStringLiteral("Total"), 1.6, Qt::AlignRight},
                                   {QStringLiteral("Devise"), 1, Qt::AlignLeft},  {QStringLiteral("Date"), 1.5, Qt::AlignLeft}};
    QList<QStringList> lignes;
    int i = 0;
    for (const auto& r : _records) {
        const QDate d = dateDe(r.value("date_operation"));
        lignes << QStringList{QString::number(++i), s_(r.value("produit")), fmt(_d(r.value("qte"))), fmt(_d(r.value("pv"))),
                              fmt(_d(r.value("remise"))), fmt(_d(r.value("total_pv"))),
                              s_(r.value("devise")).isEmpty() ? _devise : s_(r.value("devise")),
                              d.isValid() ? d.toString(jj) : s_(r.value("date_operation"))};
    }
    doc.tableau(rapport_a4::tableau(colonnes, lignes));
    rapport_a4::Paires paires;
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) paires.append({it.key(), fmt(it.value()) + QLatin1Char(' ') + it.key()});
    rapport_a4::totaux(doc, paires);
    return doc.construire(QStringLiteral("Rapport des ventes par client"));
}

QCoro::Task<> RapportVentesClient::_exportPdf()
{
    if (!_genere || _records.isEmpty()) co_return;
    co_await proposerRapportPdf(_feuille, _buildPdf(), QStringLiteral("rapportVentesClient"), Dossiers::norvanta());
}
}
