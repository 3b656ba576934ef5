/*
 * Loads the paid sales of a period, sums them per category and currency, and shows them in a sheet
 * that can export them as an A4 PDF. A change of period or branch ends in refreshData, which calls
 * fetchData; rows from the device's database and from the server script both pass through grouper.
 * The result is kept in _donnees, which feeds the table in rafraichir and the document in
 * exporter. rafraichir redraws the widgets from the members, so the members are set first. Fetches
 * can overlap, and _generation decides which answer is kept.
 */
#include "historique/report_service.h"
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
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/pdf/rapport_a4.h"
#include "services/service_locator.h"
#include "utilisateurs/succursale_picker.h"
#include <QButtonGroup>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <set>
#include <stdexcept>

namespace zolt {

using elements_rapport::pref;

// Adds up each currency across the categories, without ever mixing two currencies. With USD 10 and
// FC 5000 in one category and USD 3 in another, it gives USD 13 and FC 5000.
QMap<QString, double> DonneesCategories::totaux() const
{
    QMap<QString, double> t;
    for (const auto& [nom, montants] : categories)
        for (auto it = montants.cbegin(); it != montants.cend(); ++it) t[it.key()] += it.value();
    return t;
}

DonneesCategories ReportService::grouper(const QList<QVariantMap>& lignes)
{
    DonneesCategories d;
    // Holds positions in d.categories rather than pointers to its elements, because an append may
    // move them.
    QHash<QString, int> indice;
    // The set drops duplicates and sorts. The columns of the table and the document follow its
    // order, so FC comes before USD even when a USD line is read first.
    std::set<QString> devises;
    for (const auto& l : lignes) {
        const QVariant c = l.value(QStringLiteral("categorie_nom"));
        // Only a missing or null category takes this label; an empty name keeps a group of its
        // own.
        const QString cat = c.isNull() || !c.isValid() ? QStringLiteral("Catégorie inconnue") : c.toString();
        const QString devise = l.value(QStringLiteral("devise")).isNull() ? QString() : l.value(QStringLiteral("devise")).toString();
        auto it = indice.find(cat);
        if (it == indice.end()) {
            it = indice.insert(cat, int(d.categories.size()));
            d.categories.append({cat, {}});
        }
        // A currency not yet met in the category starts at 0, and rows sharing category and
        // currency are merged here.
        d.categories[*it].second[devise] += nombres::lireNombreStrict(l.value(QStringLiteral("total")));
        if (!devise.isEmpty()) devises.insert(devise);
    }
    for (const auto& x : devises) d.devises << x;
    return d;
}

// The texts are taken by value: the coroutine is suspended during the read, and its caller's
// strings may have changed or gone by then.
QCoro::Task<DonneesCategories> ReportService::fetchData(QString idm, QString idSuc, bool enLigne, QDate debut, QDate fin)
{
    const QString d = debut.toString(QStringLiteral("yyyy-MM-dd")), f = fin.toString(QStringLiteral("yyyy-MM-dd"));
    if (!enLigne) {
        DatabaseService& db = ServiceLocator().databaseService();
        co_await db.init();
        const RequeteSql q = requeteCategories(idm, idSuc, d, f);
        co_return grouper(db.rawQuery(q.sql, q.args));
    }
    const ReponseApi r = co_await ApiHttp::instance().postLecture(
        QStringLiteral("/zolt/mob/api_rapport_categorie.php"),
        champsDe("action", "get_categorie", "idm", idm, "id_suc", idSuc, "date_debut", d, "date_fin", f), std::chrono::seconds(20));
    // The checks go from the transport to the content, so the message names the first thing that
    // failed. toStdString writes UTF-8 and refreshData reads what() back as UTF-8, which keeps the
    // accents.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (!r.jsonValide) throw std::runtime_error("Réponse illisible du serveur");
    if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur API catégorie") : r.message()).toStdString());
    // Without this check a missing "data" would read as an empty array, and a faulty answer would
    // look like a period without sales.
    if (!r.json.value(QStringLiteral("data")).isArray()) throw std::runtime_error("Réponse sans données");
    QList<QVariantMap> lignes;
    for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
    co_return grouper(lignes);
}

QByteArray ReportService::document(const DonneesCategories& d, QDate debut, QDate fin, const QString& succursale)
{
    const QString jj = QStringLiteral("dd/MM/yyyy");
    DocumentPdf doc = rapport_a4::document();
    rapport_a4::bandeauTitre(doc, pref(QStringLiteral("entreprise")), pref(QStringLiteral("nomsuccursale")),
                             QStringLiteral("Rapport par catégorie et devise"));
    rapport_a4::blocInfos(doc, {{QStringLiteral("Adresse"), pref(QStringLiteral("adresse"))},
                                {QStringLiteral("Tél"), pref(QStringLiteral("telephone"))},
                                {QStringLiteral("Agent"), pref(QStringLiteral("nom"))},
                                {QStringLiteral("Date"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                                {QStringLiteral("Période"), debut.toString(jj) + QStringLiteral(" - ") + fin.toString(jj)},
                                {QStringLiteral("Succursale"), succursale.isEmpty() ? QStringLiteral("Toutes les succursales") : succursale},
                                {QStringLiteral("Catégories"), QString::number(d.categories.size())}});
    QList<ColonneTableau> colonnes{{QStringLiteral("Catégorie"), 2, Qt::AlignLeft}};
    for (const auto& x : d.devises) colonnes.append({x, 1, Qt::AlignRight});
    QList<QStringList> lignes;
    // Each row is filled in the order of d.devises, the order of the columns above. value() gives
    // 0 for a currency the category lacks, so every row has one cell per column.
    for (const auto& [nom, montants] : d.categories) {
        QStringList l{nom};
        for (const auto& x : d.devises) l << nombres::montantSymbolesParDefaut(montants.value(x));
        lignes << l;
    }
    const auto tot = d.totaux();
    QStringList total{QStringLiteral("TOTAL")};
    for (const auto& x : d.devises) total << nombres::montantSymbolesParDefaut(tot.value(x));
    lignes << total;
    doc.tableau(rapport_a4::tableau(colonnes, lignes));
    rapport_a4::Paires paires;
    // The totals of the last table row are repeated below the table, each followed by its
    // currency.
    for (const auto& x : d.devises) paires.append({x, nombres::montantSymbolesParDefaut(tot.value(x)) + QLatin1Char(' ') + x});
    rapport_a4::totaux(doc, paires);
    return doc.construire(QStringLiteral("Rapport par catégorie et devise"));
}

QCoro::Task<> ReportService::showReportModal(QWidget* context)
{
    auto* feuille = new FeuilleBas(context, 0.9, QStringLiteral("FeuilleRapportCategorie"));
    // The pointer is not kept: the report makes itself a child of the sheet's panel, and Qt
    // deletes it with that parent. It is built before the sheet opens.
    new FeuilleRapportCategorie(feuille);
    feuille->ouvrir();
    co_await FeuilleBas::attendreFermeture(feuille);
}

FeuilleRapportCategorie::FeuilleRapportCategorie(FeuilleBas* feuille)
    : QWidget(feuille->panneau()), _feuille(feuille), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("RapportCategorie"));
    _idm = pref(QStringLiteral("idm"));
    _role = pref(QStringLiteral("role"));
    _enLigne = pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    _idSuc = pref(QStringLiteral("idsuc"));
    _nomSuc = pref(QStringLiteral("nomsuccursale"));
    const QDate aujourdhui = Horloge::maintenant().date();
    // The first of the month up to today, which matches the "month" that _rapide starts with, so
    // the right button is checked at once.
    _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = aujourdhui;

    auto* lp = new QVBoxLayout(feuille->panneau());
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(this);
    auto* l = new QVBoxLayout(this);
    elements_rapport::entete(feuille, l, QStringLiteral("pie_chart"), QStringLiteral("Rapport par catégorie et devise"));
    std::tie(_boutonDebut, _boutonFin) = elements_rapport::ligneDates(this, l, {QStringLiteral("Début"), QStringLiteral("Fin")},
                                                                      {QStringLiteral("dateDebut"), QStringLiteral("dateFin")},
                                                                      [this](bool d) { choisirDateDansCalendrier(d); });
    auto* puces = new QHBoxLayout;
    _puces = new QButtonGroup(this);
    _puces->setExclusive(true);
    const QList<QPair<QString, QString>> choix = {{QStringLiteral("Aujourd'hui"), QStringLiteral("today")},
                                                  {QStringLiteral("Semaine"), QStringLiteral("week")},
                                                  {QStringLiteral("Mois"), QStringLiteral("month")},
                                                  {QStringLiteral("Année"), QStringLiteral("year")}};
    for (const auto& [texte, cle] : choix) {
        auto* b = new QPushButton(texte, this);
        b->setObjectName(QStringLiteral("puce_") + cle);
        b->setAccessibleName(texte);
        b->setCheckable(true);
        // rafraichir compares this property with _rapide to find the button to check.
        b->setProperty("cle", cle);
        b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #B0BEC5;border-radius:14px;padding:4px 12px;}"
                                        "QPushButton:checked{background:#002060;color:white;border-color:#002060;}"));
        _puces->addButton(b);
        puces->addWidget(b);
        // The key is copied into the lambda, since the connection outlives the local list it comes
        // from.
        connect(b, &QPushButton::clicked, this, [this, c = cle] { applyQuick(c); });
    }
    puces->addStretch();
    l->addLayout(puces);
    // Other roles get no button and stay on the branch read from the preferences. _succursale is
    // then null, which rafraichir tests before using it.
    if (_role == QLatin1String("Admin")) {
        _succursale = new QPushButton(this);
        _succursale->setObjectName(QStringLiteral("choixSuccursale"));
        _succursale->setAccessibleName(QStringLiteral("Succursale"));
        poserIcone(_succursale, QStringLiteral("store"));
        _succursale->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:6px;border:1px solid #B0BEC5;border-radius:8px;}"));
        connect(_succursale, &QPushButton::clicked, this, [this] { chooseSuccursale(); });
        l->addWidget(_succursale);
    }
    _barre = new QProgressBar(this);
    _barre->setObjectName(QStringLiteral("chargementCategories"));
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    _barre->setRange(0, 0);
    _barre->setMaximumHeight(4);
    _barre->setTextVisible(false);
    l->addWidget(_barre);
    _table = new QTableWidget(this);
    _table->setObjectName(QStringLiteral("tableCategories"));
    _table->setAccessibleName(QStringLiteral("Ventes par catégorie"));
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->verticalHeader()->hide();
    l->addWidget(_table, 1);
    auto* bas = new QHBoxLayout;
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), this);
    fermer->setObjectName(QStringLiteral("fermerRapportCategorie"));
    connect(fermer, &QPushButton::clicked, feuille, &FeuilleBas::fermer);
    _exporter = new QPushButton(QStringLiteral("Exporter en PDF"), this);
    _exporter->setObjectName(QStringLiteral("exporterCategories"));
    poserIcone(_exporter, QStringLiteral("picture_as_pdf"));
    connect(_exporter, &QPushButton::clicked, this, [this] { exporter(); });
    bas->addWidget(fermer);
    bas->addWidget(_exporter, 1);
    l->addLayout(bas);
    // Has to come after all the widgets are created, as it touches the table, the bar and the
    // export button. _chargement is true from the start, so the sheet opens busy and with the
    // export disabled.
    rafraichir();
    // The first fetch once the sheet has been drawn.
    QTimer::singleShot(0, this, [this] { refreshData(); });
}

void FeuilleRapportCategorie::rafraichir()
{
    elements_rapport::montrerDate(_boutonDebut, _debut);
    elements_rapport::montrerDate(_boutonFin, _fin);
    // The group is exclusive: checking the button that matches _rapide unchecks the previous one.
    for (auto* b : _puces->buttons()) b->setChecked(b->property("cle").toString() == _rapide);
    if (_succursale) _succursale->setText(_idSuc.isEmpty() ? QStringLiteral("Toutes les succursales") : _nomSuc);
    _barre->setVisible(_chargement);
    // clear() removes the header texts along with the cells but keeps the dimensions, so the
    // counts and the labels are set again below.
    _table->clear();
    _table->setColumnCount(1 + int(_donnees.devises.size()));
    QStringList titres{QStringLiteral("Catégorie")};
    titres << _donnees.devises;
    _table->setHorizontalHeaderLabels(titres);
    // One more row than there are categories, for TOTAL. After the loop r equals the number of
    // categories and points to that row; without data TOTAL is the only one.
    _table->setRowCount(int(_donnees.categories.size()) + 1);
    const auto cellule = [&](int r, int c, const QString& t, bool gras) {
        auto* it = new QTableWidgetItem(t);
        if (c > 0) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (gras) {
            QFont f = it->font();
            f.setBold(true);
            it->setFont(f);
        }
        // The table takes ownership of the item and deletes it at the next clear().
        _table->setItem(r, c, it);
    };
    int r = 0;
    for (const auto& [nom, montants] : _donnees.categories) {
        cellule(r, 0, nom, false);
        for (int i = 0; i < _donnees.devises.size(); ++i) cellule(r, i + 1, nombres::montantSymbolesParDefaut(montants.value(_donnees.devises[i])), false);
        ++r;
    }
    const auto tot = _donnees.totaux();
    cellule(r, 0, QStringLiteral("TOTAL"), true);
    for (int i = 0; i < _donnees.devises.size(); ++i) cellule(r, i + 1, nombres::montantSymbolesParDefaut(tot.value(_donnees.devises[i])), true);
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The export stays disabled while a fetch runs, since the figures shown may still belong to
    // the former period.
    _exporter->setEnabled(!_chargement && !_donnees.categories.isEmpty());
}

QCoro::Task<> FeuilleRapportCategorie::refreshData()
{
    // The sheet can be closed during the wait. The pointer turns null when the widget is
    // destroyed, and it is tested before any member is read again.
    QPointer<FeuilleRapportCategorie> moi = this;
    // Each fetch takes a number. If "Semaine" is clicked while fetch 4 runs, fetch 5 starts; the
    // answer of 4 finds 4 != 5 and leaves everything alone, including _chargement, so the bar
    // stays until 5 is done.
    const quint64 ma = ++_generation;
    _chargement = true;
    rafraichir();
    QString erreur;
    DonneesCategories d;
    try {
        // The result goes to a local, so _donnees is untouched until the answer is known to be the
        // latest.
        d = co_await ReportService::fetchData(_idm, _idSuc, _enLigne, _debut, _fin);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les ventes par catégorie n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur rafraîchissement : ") + QString::fromUtf8(e.what()));
        erreur = QStringLiteral("Erreur de chargement: ") + QString::fromUtf8(e.what());
    }
    // A later fetch has started: its answer is the one to show.
    if (!moi || ma != _generation) co_return;
    // A failed fetch leaves no figures of another period on screen to be exported as this one.
    _donnees = erreur.isEmpty() ? d : DonneesCategories{};
    _chargement = false;
    rafraichir();
    if (!erreur.isEmpty()) BarreMessage::afficher(_feuille, erreur, BarreMessage::rouge());
}

QCoro::Task<> FeuilleRapportCategorie::applyQuick(QString cle)
{
    const QDateTime maintenant = Horloge::maintenant();
    const QDate aujourdhui = maintenant.date();
    // Each shortcut sets only the start; the end is today. For the week, dayOfWeek() is 1 on
    // Monday and 7 on Sunday: on Wednesday the 15th, 3 - 1 = 2 days are taken off, which gives
    // Monday the 13th. A key other than the three tested means the month.
    if (cle == QLatin1String("today")) _debut = aujourdhui;
    else if (cle == QLatin1String("week")) _debut = aujourdhui.addDays(-(aujourdhui.dayOfWeek() - 1));
    else if (cle == QLatin1String("year")) _debut = QDate(aujourdhui.year(), 1, 1);
    else _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = aujourdhui;
    _rapide = cle;
    rafraichir();
    co_await refreshData();
}

QCoro::Task<> FeuilleRapportCategorie::changerDate(bool debut, QDate d)
{
    // An invalid day, or the one already set, does not start a new fetch.
    if (!d.isValid() || d == (debut ? _debut : _fin)) co_return;
    if (debut) {
        _debut = d;
        // The other end follows to keep _debut <= _fin. With a period from the 1st to the 10th,
        // picking the 15th as start moves the end to the 15th, a period of one day.
        if (_fin < _debut) _fin = _debut;
    } else {
        _fin = d;
        if (_debut > _fin) _debut = _fin;
    }
    rafraichir();
    co_await refreshData();
}

QCoro::Task<> FeuilleRapportCategorie::choisirDateDansCalendrier(bool debut)
{
    QPointer<FeuilleRapportCategorie> moi = this;
    const auto d = co_await elements_rapport::choisirDate(_feuille, debut ? _debut : _fin);
    // Without a picked day, or once the report is gone, nothing changes.
    if (moi && d) co_await changerDate(debut, *d);
}

QCoro::Task<> FeuilleRapportCategorie::chooseSuccursale()
{
    QPointer<FeuilleRapportCategorie> moi = this;
    const auto c = co_await showSuccursalePicker(_feuille, _db, _idm, _enLigne);
    if (!moi || !c) co_return;
    // An empty id stands for all branches: fetchData passes it on as it is, and rafraichir then
    // shows "Toutes les succursales" instead of the name.
    _idSuc = c->id;
    _nomSuc = c->nom;
    rafraichir();
    co_await refreshData();
}

QCoro::Task<> FeuilleRapportCategorie::exporter()
{
    // The same condition as the button's, for a call that does not come through it.
    if (_chargement || _donnees.categories.isEmpty()) co_return;
    // Built before the wait below, so the document, its period and its branch belong to the same
    // figures even if the sheet is refreshed meanwhile.
    const QByteArray pdf = ReportService::document(_donnees, _debut, _fin, _idSuc.isEmpty() ? QString() : _nomSuc);
    co_await proposerRapportPdf(_feuille, pdf, QStringLiteral("rapportCategorie"), Dossiers::documents() + QStringLiteral("/Norvanta"));
}
}
