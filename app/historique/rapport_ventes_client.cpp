/*
 * Reports one client's sales over a period, from the server or the local database depending on
 * _enLigne. The base class supplies the sheet, the dates, the loading state and the result list;
 * this class adds the client field, the query and the PDF. A generation freezes its inputs, runs
 * the query inside the base's lire(), adds up totals per currency and hands both to terminer().
 * The export then works from what that generation stored, not from the fields.
 */
#include "historique/rapport_ventes_client.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "historique/elements_rapport.h"
#include "historique/requetes_rapports.h"
#include "impression/options_rapport.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/pdf/rapport_a4.h"
#include "services/service_locator.h"
#include <QCompleter>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringListModel>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

QCoro::Task<> RapportVentesClient::show(QWidget* context)
{
    auto* feuille = new FeuilleBas(context, 0.92, QStringLiteral("FeuilleRapportVentesClient"));
    auto* r = new RapportVentesClient(feuille);
    // The client names start loading once the sheet is open and are not awaited, so the sheet can
    // be used meanwhile. show() itself ends when the sheet closes.
    co_await montrer(feuille, [r] { r->_loadClients(); });
}

// The order sets the layout: the base constructor has already placed the title and dates, the
// client field follows, and poserResultats() comes last because it appends the button and results
// below.
RapportVentesClient::RapportVentesClient(FeuilleBas* feuille)
    : RapportVentesPersonne(feuille, {.nom = QStringLiteral("RapportVentesClient"),
                                      .icone = QStringLiteral("person"),
                                      .titre = QStringLiteral("Rapport des ventes par client"),
                                      .nomGenerer = QStringLiteral("genererRapportClient"),
                                      .nomAttente = QStringLiteral("attenteRapportClient"),
                                      .nomListe = QStringLiteral("listeVentesClient"),
                                      .libelleListe = QStringLiteral("Ventes du client"),
                                      .suffixePied = QStringLiteral("Client")})
{
    _role = elements_rapport::pref(QStringLiteral("role"));
    auto* labClient = new QLabel(QStringLiteral("Client"), this);
    _client = new QLineEdit(this);
    _client->setObjectName(QStringLiteral("champClient"));
    _client->setAccessibleName(QStringLiteral("Client"));
    _client->setPlaceholderText(QStringLiteral("Rechercher un client..."));
    actionChamp(_client, icone(QStringLiteral("person_search")), BordChamp::Debut, QStringLiteral("Rechercher un client"));
    labClient->setBuddy(_client);
    _suggestions = new QStringListModel(this);
    auto* completion = new QCompleter(_suggestions, this);
    completion->setCaseSensitivity(Qt::CaseInsensitive);
    // Matching anywhere in the name, whatever the case: "mar" suggests both "Marie" and "Omar".
    completion->setFilterMode(Qt::MatchContains);
    _client->setCompleter(completion);
    colonne()->addWidget(labClient);
    colonne()->addWidget(_client);
    poserResultats();
}

QCoro::Task<> RapportVentesClient::_loadClients()
{
    // The sheet may close during either await; the pointer then turns null and the members must
    // not be touched.
    QPointer<RapportVentesClient> moi = this;
    QList<QVariantMap> lignes;
    try {
        if (_enLigne) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(
                QStringLiteral("/zolt/mob/api_get_clients.php"),
                champsDe("action", "get_clients", "idm", _idm, "id_suc", _role == QLatin1String("Admin") ? QString() : _idSuc, "role", _role),
                std::chrono::seconds(15));
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            // An answer that arrives but reports no success adds no names and raises no error, so
            // the suggestions end up empty.
            if (r.succes())
                for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            DatabaseService& db = ServiceLocator().databaseService();
            co_await db.init();
            lignes = db.rawQuery(QStringLiteral("SELECT client FROM clients WHERE idm = ? AND status = ?"), {_idm, 0});
        }
    } catch (const std::exception& e) {
        // A failure is only logged: the former suggestions stay, and a name can still be typed by
        // hand.
        journal(QStringLiteral("rapport_ventes_client _loadClients: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    _clients = nomsDistincts(lignes, QStringLiteral("client"));
    _suggestions->setStringList(_clients);
}

// Both sources take the same query name and the same ordered values. The list is taken by value
// and the source is a local of the coroutine, so both last until the awaited query ends.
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
    // Copied before the await, since the date fields can change while the query runs.
    const QDate debut = _startDate, fin = _endDate;
    QStringList parametres;
    // The order is the query's contract: idm, branch, client, first day, day after the last. A
    // period of 1 to 31 March 2024 sends 2024-03-01 and 2024-04-01.
    parametres << _idm << _idSuc << client << debut.toString(QStringLiteral("yyyy-MM-dd")) << fin.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    const std::optional<Lignes> rows = co_await lire([this, parametres] { return _runQuery(parametres); });
    // No rows object means that the widget is gone or that lire() has already shown the error and
    // ended the loading state. An empty result is different and goes on.
    if (!moi || !rows) co_return;
    QMap<QString, double> totaux;
    // Lines of 10 USD, 5 USD and 2000 without a currency give USD 15 and 2000 under the default
    // currency.
    for (const auto& r : *rows) totaux[deviseDe(r)] += _d(r.value(QStringLiteral("total_pv")));
    // Set only after a successful query, together with the records, so a failed run leaves the
    // earlier result with its own client and period.
    _clientGenere = client;
    _debutGenere = debut;
    _finGenere = fin;
    terminer(*rows, totaux);
    if (rows->isEmpty()) BarreMessage::afficher(_feuille, QStringLiteral("Aucune vente pour ce client sur cette période."));
}

QByteArray RapportVentesClient::_buildPdf() const
{
    DocumentPdf doc = documentPdf(QStringLiteral("Client"), _clientGenere, _debutGenere, _finGenere, int(_records.size()));
    tableauLignes(doc);
    rapport_a4::Paires paires;
    // The map is ordered by key, so the currencies print in sorted order.
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) paires.append({it.key(), montant(it.value()) + QLatin1Char(' ') + it.key()});
    rapport_a4::totaux(doc, paires);
    return doc.construire(QStringLiteral("Rapport des ventes par client"));
}

QCoro::Task<> RapportVentesClient::_exportPdf()
{
    if (!_genere || _records.isEmpty()) co_return;
    co_await proposerRapportPdf(_feuille, _buildPdf(), QStringLiteral("rapportVentesClient"), Dossiers::norvanta());
}
}
