/*
 * Sums a merchant's expenses over a period by category and currency, then shows them as a table or
 * prints them as an A4 report. A load takes its rows from the local database or from the server,
 * ajouter folds them into a BudgetDepenses, and tableau turns that into the texts used by both the
 * screen and the PDF. Loads may overlap: _generation numbers them, and a finished one replaces
 * _budget only if no later one has begun. _afficher redraws from _budget, the period and
 * _chargement, so it has to run after these change.
 */
#include "depenses/budget_depenses_screen.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/rapport_a4.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/choix_date.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString jourBudget = QStringLiteral("yyyy-MM-dd");
const QString tiret = QStringLiteral("—");

// Sums can arrive as numbers or as text. Text is trimmed and read with a dot as decimal sign: "
// 12.5 " gives 12.5, while "12,5" gives 0 and leaves the sums unchanged.
double montantBudget(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}
}

// Can be called again with more rows: the sums accumulate. Each currency put in parCategorie also
// goes into devises and totaux, which tableau relies on for its columns.
void BudgetDepenses::ajouter(const Lignes& lignes)
{
    for (const auto& l : lignes) {
        QString categorie = texteOuVide(l.value(QStringLiteral("categorie")));
        if (categorie.isEmpty()) categorie = QStringLiteral("(Sans catégorie)");
        QString devise = texteOuVide(l.value(QStringLiteral("devise")));
        if (devise.trimmed().isEmpty()) devise = tiret;
        const double m = montantBudget(l.value(QStringLiteral("total")));
        // Added rather than assigned, since several rows can reach the same cell once the
        // replacement names are in: a null currency with 10 and a blank one with 5 give 15 under
        // the dash.
        parCategorie[categorie][devise] += m;
        if (!devises.contains(devise)) devises << devise;
        totaux[devise] += m;
    }
    std::sort(devises.begin(), devises.end());
}

// Each row takes its columns from devises, so cells stay aligned where a category lacks a
// currency. With Loyer at 100 USD and 5000 CDF and Primes at 50 USD, the header is Catégorie, CDF,
// USD; Loyer holds 5000 and 100, Primes holds `vide` and 50, TOTAL holds 5000 and 150.
QList<QStringList> BudgetDepenses::tableau(const QString& vide) const
{
    QList<QStringList> t;
    QStringList entete{QStringLiteral("Catégorie")};
    entete << devises;
    t << entete;
    for (auto it = parCategorie.cbegin(); it != parCategorie.cend(); ++it) {
        QStringList rang{it.key()};
        for (const QString& d : devises) {
            const double m = it.value().value(d);
            rang << (m == 0 ? vide : nombres::montantDeuxDecimales(m));
        }
        t << rang;
    }
    QStringList total{QStringLiteral("TOTAL")};
    for (const QString& d : devises) total << nombres::montantDeuxDecimales(totaux.value(d));
    t << total;
    return t;
}

// Runs without waiting, so _load awaits database() before calling it. An empty idSuc drops the
// branch condition and sums all branches.
Lignes lignesBudgetLocales(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    QString sql = QStringLiteral("SELECT categorie, COALESCE(NULLIF(devise,''), '') AS devise, SUM(montant) AS total FROM depenses WHERE idm = ?");
    QVariantList args{idm};
    if (!idSuc.isEmpty()) {
        sql += QStringLiteral(" AND id_suc = ?");
        args << idSuc;
    }
    // The cast lets a status stored as 0 or '0' match. The upper bound is the day after fin,
    // excluded: for 31/12/2024 it is '2025-01-01', so an operation stamped 2024-12-31 18:30 still
    // counts, which <= '2024-12-31' would lose in a text comparison.
    sql += QStringLiteral(" AND CAST(status AS TEXT) = '0' AND date_operation >= ? AND date_operation < ? GROUP BY categorie, devise");
    args << debut.toString(jourBudget) << fin.addDays(1).toString(jourBudget);
    return bdd().rawQuery(sql, args);
}

// Takes its arguments by value because the coroutine can outlive the call that starts it, and
// references could dangle across the wait. Unlike the local query it sends fin itself. A failed
// reply, or one without a data array, gives an empty list and no exception.
QCoro::Task<Lignes> lignesBudgetDistantes(QString idm, QString idSuc, QDate debut, QDate fin)
{
    const ReponseApi r = co_await ApiHttp::instance().postLecture(
        QStringLiteral("/zolt/mob/api_budget_depenses.php"),
        champsDe("action", QStringLiteral("get_budget"), "idm", idm, "id_suc", idSuc, "date_debut", debut.toString(jourBudget), "date_fin",
                 fin.toString(jourBudget)),
        std::chrono::seconds(25));
    Lignes lignes;
    if (!r.succes() || !r.json.value(QStringLiteral("data")).isArray()) co_return lignes;
    for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
    co_return lignes;
}

QByteArray pdfBudget(const BudgetDepenses& b, const QString& entreprise, const QString& succursale, const QDate& debut, const QDate& fin)
{
    DocumentPdf doc = rapport_a4::document();
    ColonnePdf bande;
    StyleTexte titre;
    titre.taille = 15;
    titre.gras = true;
    titre.couleur = Qt::white;
    bande.texte(entreprise, titre);
    StyleTexte sous;
    sous.taille = 11;
    sous.couleur = Qt::white;
    bande.texte(QStringLiteral("Budget des dépenses"), sous);
    StyleCadre cadre;
    cadre.trait = QColor();
    cadre.fond = rapport_a4::bleuFonce;
    cadre.marge = 10;
    doc.cadre(bande, cadre);
    doc.espace(8);
    StyleTexte info;
    info.taille = 10;
    doc.texte(QStringLiteral("Succursale : ") + (succursale.isEmpty() ? QStringLiteral("Toutes") : succursale) + QStringLiteral("    Période : ") +
                  debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" → ") + fin.toString(QStringLiteral("dd/MM/yyyy")),
              info);
    info.taille = 9;
    doc.texte(QStringLiteral("Édité le ") + Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm")), info);
    doc.espace(8);
    QList<QStringList> t = b.tableau(QStringLiteral("-"));
    QList<ColonneTableau> colonnes;
    // takeFirst removes the header from t and leaves the body rows for the table. colonnes is
    // empty only while the first column is built, so the category column gets 2.0 and left
    // alignment, the currencies 1.0 and right alignment.
    for (const QString& entete : t.takeFirst())
        colonnes << ColonneTableau{entete, colonnes.isEmpty() ? 2.0 : 1.0, colonnes.isEmpty() ? Qt::AlignLeft : Qt::AlignRight};
    TableauPdf tab = rapport_a4::tableau(colonnes, t);
    // With the header gone, the last index is the TOTAL row, which is there even for an empty
    // budget.
    tab.stylesLignes.insert(int(t.size()) - 1, StyleRangee{QColor(), true});
    doc.tableau(tab);
    return doc.construire(QStringLiteral("Budget des dépenses"));
}

BudgetDepensesScreen::BudgetDepensesScreen(QWidget* parent)
    : EcranModule(QStringLiteral("BudgetDepensesScreen"), QStringLiteral("Budget des dépenses"), parent)
{
    _pdf = boutonOutil(this, QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("picture_as_pdf"));
    _pdf->setToolTip(QStringLiteral("PDF"));
    connect(_pdf, &QToolButton::clicked, this, [this] { _showPdfOptions(); });
    ajouterAction(_pdf);
    ajouterAction(new Logo(32));
    QVBoxLayout* c = corps();
    delete c->takeAt(0);
    auto* dates = new QHBoxLayout;
    _du = new QPushButton(this);
    _du->setObjectName(QStringLiteral("du"));
    _au = new QPushButton(this);
    _au->setObjectName(QStringLiteral("au"));
    for (auto* b : {_du, _au}) {
        poserIcone(b, QStringLiteral("calendar_today"));
        dates->addWidget(b);
    }
    dates->addStretch(1);
    connect(_du, &QPushButton::clicked, this, [this] { _pickDate(true); });
    connect(_au, &QPushButton::clicked, this, [this] { _pickDate(false); });
    c->addLayout(dates);
    _barre = new QProgressBar(this);
    _barre->setRange(0, 0);
    _barre->setTextVisible(false);
    _barre->setMaximumHeight(4);
    _barre->setAccessibleName(QStringLiteral("Chargement"));
    c->addWidget(_barre);
    _pile = new QStackedWidget(this);
    _vide = new QLabel(_pile);
    _vide->setObjectName(QStringLiteral("texteVide"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:#757575;"));
    _table = new QTableWidget(_pile);
    _table->setObjectName(QStringLiteral("tableBudget"));
    _table->setAccessibleName(QStringLiteral("Budget des dépenses"));
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->verticalHeader()->hide();
    _pile->addWidget(_vide);
    _pile->addWidget(_table);
    c->addWidget(_pile, 1);

    const QDate jour = Horloge::maintenant().date();
    _start = QDate(jour.year(), 1, 1);
    _end = QDate(jour.year(), 12, 31);
    const auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"));
    _idsuc = p.texte(QStringLiteral("idsuc"));
    _enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    _entreprise = p.texte(QStringLiteral("entreprise"));
    _nomsuccursale = p.texte(QStringLiteral("nomsuccursale"));
    // The widgets that _afficher touches exist by now. The load waits for the event loop, so it
    // starts on a finished object, and the timer does not fire if the screen is destroyed first.
    _afficher();
    QTimer::singleShot(0, this, [this] { _load(); });
}

void BudgetDepensesScreen::setPeriode(const QDate& debut, const QDate& fin)
{
    _start = debut;
    _end = fin;
    _load();
}

QCoro::Task<> BudgetDepensesScreen::_load()
{
    QPointer<BudgetDepensesScreen> moi(this);
    if (!ecranToujoursAffiche(this)) co_return;
    // If the load for 2024 is number 1 and the period changes to 2025, the new load is number 2;
    // when number 1 comes back it finds 2 and leaves _budget and _chargement to the later one.
    const quint64 generation = ++_generation;
    _chargement = true;
    _afficher();
    BudgetDepenses b;
    try {
        Lignes lignes;
        if (_enLigne) {
            lignes = co_await lignesBudgetDistantes(_idm, _idsuc, _start, _end);
        } else {
            co_await bdd().database();
            lignes = lignesBudgetLocales(_idm, _idsuc, _start, _end);
        }
        b.ajouter(lignes);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur budget dépenses: ") + QString::fromUtf8(e.what()));
    }
    // Only the latest load publishes.
    if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
    _budget = b;
    _chargement = false;
    _afficher();
}

// Old figures stay visible under the progress bar during a reload, because _budget is replaced
// only at the end of a load. With nothing to show, the label is blank while loading and gives its
// message afterwards.
void BudgetDepensesScreen::_afficher()
{
    _du->setText(QStringLiteral("Du ") + _start.toString(QStringLiteral("dd/MM/yyyy")));
    _au->setText(QStringLiteral("Au ") + _end.toString(QStringLiteral("dd/MM/yyyy")));
    _du->setAccessibleName(_du->text());
    _au->setAccessibleName(_au->text());
    _barre->setVisible(_chargement);
    _pdf->setEnabled(!_budget.parCategorie.isEmpty());
    if (_budget.parCategorie.isEmpty()) {
        _vide->setText(_chargement ? QString() : QStringLiteral("Aucune dépense sur cette période"));
        _pile->setCurrentWidget(_vide);
        return;
    }
    const QList<QStringList> t = _budget.tableau(tiret);
    // clear() also removes the header labels, so they are set again below. The first entry of t is
    // the header: with two categories t has 4 entries and the table 3 rows; entry r goes to row r
    // - 1, which puts TOTAL on row 2.
    _table->clear();
    _table->setColumnCount(int(t.first().size()));
    _table->setRowCount(int(t.size()) - 1);
    _table->setHorizontalHeaderLabels(t.first());
    QFont gras = _table->font();
    gras.setBold(true);
    for (int r = 1; r < t.size(); ++r)
        for (int col = 0; col < t.at(r).size(); ++col) {
            auto* it = new QTableWidgetItem(t.at(r).at(col));
            it->setTextAlignment(col == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            if (col == 0 || r == t.size() - 1) it->setFont(gras);
            if (r == t.size() - 1) it->setBackground(QColor(0xEA, 0xF0, 0xF2));
            _table->setItem(r - 1, col, it);
        }
    // The resize mode needs an existing column, hence its place after setColumnCount and not in
    // the constructor.
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _pile->setCurrentWidget(_table);
}

QCoro::Task<> BudgetDepensesScreen::_pickDate(bool debut)
{
    QPointer<BudgetDepensesScreen> moi(this);
    const auto d = co_await choisirDate(this, debut ? QStringLiteral("Du") : QStringLiteral("Au"), debut ? _start : _end, QDate(2015, 1, 1),
                                        QDate(2100, 1, 1));
    // A cancelled dialog gives no date: the period stays and nothing is reloaded. moi is tested
    // because the screen may be gone by the time the dialog closes.
    if (!moi || !d) co_return;
    (debut ? _start : _end) = *d;
    co_await _load();
}

QCoro::Task<> BudgetDepensesScreen::_showPdfOptions()
{
    // Built before any wait, from the budget held at the click. Without a branch id the name is
    // passed empty, which the report prints as "Toutes".
    const QByteArray pdf = pdfBudget(_budget, _entreprise, _idsuc.isEmpty() ? QString() : _nomsuccursale, _start, _end);
    co_await proposerRapportPdf(this, pdf, QStringLiteral("budget_depenses"));
}
}
