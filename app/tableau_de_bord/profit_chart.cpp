/*
 * Shows the profits of a period and a branch: one card per day under a summary of gross profit,
 * charges and net per currency. The user's choices are stored in members, then _loadSalesData
 * reads from the server or the local database, as _enLigne says, and fills _donnees. redessiner
 * rebuilds the view from these members, and the PDF report is made from them too, without a new
 * query. The loads are coroutines that the widget may not outlive, so the QPointer moi is tested
 * after a suspension before members are touched.
 */
#include "tableau_de_bord/profit_chart.h"
#include "components/registre_ecrans.h"
#include "components/barre_message.h"
#include "components/ecran_module.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "services/texte_valeur.h"
#include "synchronisation/choix_date.h"
#include "tableau_de_bord/rapport_benefices.h"
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
using namespace std::chrono_literals;

const QColor navyProfit{0x00, 0x20, 0x60};
const QColor vertProfit{0x2e, 0x7d, 0x32};
const QColor rougeProfit{0xc6, 0x28, 0x28};
// Carries a day's currency lines from redessiner to DelegueJour. Each line is a list of three
// strings read by position: label, formatted amount, then "-" or "+".
constexpr int roleLignesJour = Qt::UserRole + 1;

// One day card: the French date, a rule, then one line per currency with its profit at the right.
class DelegueJour : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The 52 pixels are 12 of outer margin and 40 for the date and its rule, then each currency
    // takes 24. Two currencies give 100 pixels. These figures must change together with the
    // offsets in paint, or the last lines would leave the card.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const int n = int(i.data(roleLignesJour).toList().size());
        return QSize(o.rect.width(), 52 + n * 24);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // The view paints its items with one shared painter, so the pen, brush, font and
        // antialiasing set here are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = o.rect.adjusted(12, 6, -12, -6);
        p->setPen(QColor(0xdd, 0xe3, 0xea));
        p->setBrush(o.palette.base());
        p->drawRoundedRect(r, 10, 10);
        QFont f = o.font;
        f.setBold(true);
        p->setFont(f);
        p->setPen(o.palette.text().color());
        p->drawPixmap(r.left() + 12, r.top() + 7, pixmapIcone(QStringLiteral("calendar_today"), 18, o.palette.text().color()));
        p->drawText(r.adjusted(38, 8, -14, 0), Qt::AlignLeft | Qt::AlignTop, i.data(Qt::DisplayRole).toString());
        p->setPen(QColor(0xe0, 0xe0, 0xe0));
        p->drawLine(r.left() + 14, r.top() + 34, r.right() - 14, r.top() + 34);
        // The lines start 40 pixels below the top of the card and step by 24. With two currencies
        // they sit at 40 and 64, and the second ends at 86 in a card 88 pixels high.
        int y = r.top() + 40;
        for (const QVariant& v : i.data(roleLignesJour).toList()) {
            const QStringList l = v.toStringList();
            QFont fl = o.font;
            p->setFont(fl);
            p->setPen(o.palette.text().color());
            p->drawText(QRect(r.left() + 14, y, r.width() - 28, 22), Qt::AlignLeft | Qt::AlignVCenter, l.value(0));
            fl.setBold(true);
            p->setFont(fl);
            // The colour follows the sign string prepared by redessiner, since the amount is
            // already formatted text here. value() gives an empty string when the list is too
            // short, which paints green.
            p->setPen(l.value(2) == QLatin1String("-") ? rougeProfit : vertProfit);
            p->drawText(QRect(r.left() + 14, y, r.width() - 28, 22), Qt::AlignRight | Qt::AlignVCenter, l.value(1));
            y += 24;
        }
        p->restore();
    }
};

// The button shows an icon alone, so the tooltip text also serves as its accessible name.
QToolButton* actionBarreProfit(QWidget* parent, const QString& nom, const QString& bulle, const QString& nomIcone)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setAccessibleName(bulle);
    b->setToolTip(bulle);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(24, 24));
    poserIcone(b, nomIcone, Qt::white);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:4px 6px;}"));
    return b;
}

// Reads a JSON field as text. The fallback replaces a missing or null field only: an empty string
// is returned as it is, and a value of another type goes through texteValeur.
QString texteChamp(const QJsonObject& o, const char* cle, const QString& repli)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    if (v.isUndefined() || v.isNull()) return repli;
    return v.isString() ? v.toString() : texteValeur(v);
}
}

// The period starts as the first of the current month up to today. The widgets are all created
// before redessiner runs, because it writes to them without testing the pointers. _init comes
// last: it reads the settings and starts the first load, and dropping the task it returns does not
// stop it.
ProfitChart::ProfitChart(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("ProfitChart"));
    const QDate aujourdhui = Horloge::maintenant().date();
    _startDate = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _endDate = aujourdhui;

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* barre = new QFrame(this);
    barre->setObjectName(QStringLiteral("barreProfit"));
    barre->setStyleSheet(QStringLiteral("QFrame#barreProfit{background:#002060;}"));
    barre->setFixedHeight(64);
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(8, 4, 8, 4);
    auto* retour = actionBarreProfit(barre, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    // Whichever way it was opened, back builds a new home.
    connect(retour, &QToolButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this))
            if (QWidget* accueil = nouvelAccueil()) nav->replace(accueil);
    });
    lb->addWidget(retour);
    auto* colTitre = new QVBoxLayout;
    colTitre->setSpacing(0);
    auto* titre = new QLabel(QStringLiteral("Bénéfices"), barre);
    titre->setStyleSheet(QStringLiteral("color:white;font-weight:bold;font-size:18px;"));
    colTitre->addWidget(titre);
    _sousTitre = new QLabel(barre);
    _sousTitre->setObjectName(QStringLiteral("sousTitreProfit"));
    _sousTitre->setStyleSheet(QStringLiteral("color:#B0BEC5;font-size:12px;"));
    colTitre->addWidget(_sousTitre);
    lb->addLayout(colTitre, 1);
    auto* suc = actionBarreProfit(barre, QStringLiteral("choisirSuccursale"), QStringLiteral("Choisir une succursale"), QStringLiteral("store"));
    connect(suc, &QToolButton::clicked, this, [this] { _chooseSuccursale(); });
    auto* mois = actionBarreProfit(barre, QStringLiteral("moisEnCours"), QStringLiteral("Mois en cours"), QStringLiteral("refresh"));
    connect(mois, &QToolButton::clicked, this, &ProfitChart::_resetToCurrentMonth);
    auto* pdf = actionBarreProfit(barre, QStringLiteral("rapportPdf"), QStringLiteral("Rapport PDF"), QStringLiteral("picture_as_pdf"));
    connect(pdf, &QToolButton::clicked, this, [this] { _openProfitReport(); });
    lb->addWidget(suc);
    lb->addWidget(mois);
    lb->addWidget(pdf);
    lb->addWidget(new Logo(40, barre));
    l->addWidget(barre);

    auto* contenu = new QVBoxLayout;
    contenu->setContentsMargins(16, 12, 16, 0);
    contenu->setSpacing(10);
    auto* periode = new QHBoxLayout;
    // Makes the two date buttons alike. Their visible text is left to redessiner, which writes the
    // label and the current date on two lines.
    auto champ = [this](const QString& nom, const QString& libelle) {
        auto* b = new QPushButton(this);
        b->setObjectName(nom);
        // Announced as it shows (the label and the date).
        b->setAccessibleDescription(libelle);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(54);
        b->setIconSize(QSize(20, 20));
        poserIcone(b, QStringLiteral("calendar_today"), QColor(0x00, 0x20, 0x60));
        b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:6px 12px;border:1px solid #CFD8DC;border-radius:10px;background:palette(base);}"));
        return b;
    };
    _du = champ(QStringLiteral("champDu"), QStringLiteral("Du"));
    _au = champ(QStringLiteral("champAu"), QStringLiteral("Au"));
    connect(_du, &QPushButton::clicked, this, [this] { _pickDate(true); });
    connect(_au, &QPushButton::clicked, this, [this] { _pickDate(false); });
    periode->addWidget(_du, 1);
    periode->addWidget(_au, 1);
    contenu->addLayout(periode);
    _resume = new QFrame(this);
    _resume->setObjectName(QStringLiteral("resumeBenefices"));
    _resume->setStyleSheet(QStringLiteral("QFrame#resumeBenefices{background:#002060;border-radius:12px;} QLabel{color:white;}"));
    _resumeLignes = new QVBoxLayout(_resume);
    _resume->hide();
    contenu->addWidget(_resume);
    l->addLayout(contenu);
    _progres = new QProgressBar(this);
    _progres->setObjectName(QStringLiteral("chargementProfit"));
    // A range of 0 to 0 puts the bar in its busy state, as the progress of a load is not known.
    _progres->setRange(0, 0);
    _progres->setFixedHeight(2);
    _progres->setTextVisible(false);
    _progres->hide();
    l->addWidget(_progres);
    _vide = new QLabel(this);
    _vide->setObjectName(QStringLiteral("aucunBenefice"));
    _vide->setTextFormat(Qt::RichText);
    _vide->setText(QStringLiteral("<div align=\"center\">") + htmlIcone(QStringLiteral("bar_chart"), 56) +
                   QStringLiteral("<br>Aucun bénéfice sur cette période</div>"));
    // The visible text is HTML with an icon in it, so the plain sentence is given separately for
    // screen readers.
    _vide->setAccessibleName(QStringLiteral("Aucun bénéfice sur cette période"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:#9E9E9E;font-size:15px;"));
    l->addWidget(_vide, 1);
    _modele = new QStandardItemModel(this);
    _jours = new QListView(this);
    _jours->setObjectName(QStringLiteral("listeJours"));
    _jours->setAccessibleName(QStringLiteral("Bénéfices par jour"));
    _jours->setModel(_modele);
    // The view does not take ownership of its delegate, so the delegate gets the view as parent to
    // be destroyed with it.
    _jours->setItemDelegate(new DelegueJour(_jours));
    _jours->setFrameShape(QFrame::NoFrame);
    _jours->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _jours->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    l->addWidget(_jours, 1);
    redessiner();
    _init();
}

// The US locale is fixed whatever the system's: 1234.5 gives "1,234.50", with a comma between
// thousands and two decimals.
QString ProfitChart::_fmt(double x) const { return QLocale(QLocale::English, QLocale::UnitedStates).toString(x, 'f', 2); }

// Reads the settings before the first load, which needs the merchant, branch, default currency and
// source. An absent setting has a fallback: "USD" for the currency and "non" for internet_only,
// which selects the local database. An empty branch name shows as all branches.
QCoro::Task<> ProfitChart::_init()
{
    QPointer<ProfitChart> moi(this);
    auto& p = PreferencesService::instance();
    _idm = p.getString(QStringLiteral("idm")).value_or(QString());
    _idSuc = p.getString(QStringLiteral("idsuc")).value_or(QString());
    _libelleSuc = p.getString(QStringLiteral("nomsuccursale")).value_or(QString());
    _devise = p.getString(QStringLiteral("devise")).value_or(QStringLiteral("USD"));
    _enLigne = p.getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non"));
    redessiner();
    co_await _loadSalesData();
}

// Stores the period and redraws, but loads nothing and does not check that the start comes before
// the end. The caller must then call _loadSalesData, as _resetToCurrentMonth does; until then the
// day cards are still those of the former period.
void ProfitChart::definirPeriode(QDate debut, QDate fin)
{
    _startDate = debut;
    _endDate = fin;
    redessiner();
}

// Like definirPeriode, this leaves the loading to the caller. The branch list passes an empty id
// when the user picks all branches.
void ProfitChart::definirSuccursale(const QString& id, const QString& libelle)
{
    _idSuc = id;
    _libelleSuc = libelle;
    redessiner();
}

// Loads the days, the profit totals and the charges for the current period and branch. The outcome
// goes to _donnees in one assignment after the charges have arrived, so an exception before that
// leaves the previous figures on screen.
QCoro::Task<> ProfitChart::_loadSalesData()
{
    // The user can leave the screen during a suspension and destroy the widget. The QPointer then
    // becomes null, whereas this would dangle.
    QPointer<ProfitChart> moi(this);
    if (!ecranToujoursAffiche(this)) co_return;
    _chargement = true;
    redessiner();
    const QString debut = _startDate.toString(QStringLiteral("yyyy-MM-dd"));
    const QString fin = _endDate.toString(QStringLiteral("yyyy-MM-dd"));
    // Two forms of the end date are needed: the server receives the chosen last day itself, while
    // the local queries receive the excluded bound that finExclue derives from it.
    const QString finSuivante = profit::finExclue(_endDate);
    // Local copies keep the values available after a suspension, even when the widget is gone.
    const QString devise = _devise;
    try {
        Lignes lignes;
        if (_enLigne == QLatin1String("oui")) {
            const ChampsFormulaire champs{{QStringLiteral("action"), QStringLiteral("get_profit")}, {QStringLiteral("idm"), _idm},
                                          {QStringLiteral("id_suc"), _idSuc},                      {QStringLiteral("date_debut"), debut},
                                          {QStringLiteral("date_fin"), fin}};
            const ReponseApi rep = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_chartprofit.php"), champs, 20s);
            if (!moi) co_return;
            // Each test throws, so the different server failures end in the same message below,
            // with their own text after the prefix.
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (!rep.jsonValide) throw std::runtime_error("réponse du serveur illisible");
            if (rep.status() != QLatin1String("success")) throw std::runtime_error(rep.message().toStdString());
            // Without this test toArray would return an empty array, and a reply lacking its data
            // would pass for a period without profit.
            if (!rep.json.value(QStringLiteral("data")).isArray()) throw std::runtime_error("réponse sans données");
            for (const auto& v : rep.json.value(QStringLiteral("data")).toArray()) {
                const QJsonObject o = v.toObject();
                // The server's rows take the keys jour, devise and profit so that agreger can
                // handle both sources. A row without a currency gets the default one.
                lignes.append({{QStringLiteral("jour"), texteChamp(o, "jour", QString())},
                               {QStringLiteral("devise"), texteChamp(o, "devise", devise)},
                               {QStringLiteral("profit"), o.value(QStringLiteral("profit")).toVariant()}});
            }
        } else {
            co_await _db.init();
            if (!moi) co_return;
            DatabaseService* db = &_db;
            lignes = profit::requeteProfit([db](const QString& sql, const QVariantList& a) { return db->rawQuery(sql, a); }, _idm, _idSuc, debut,
                                           finSuivante, devise);
        }
        DonneesProfit d;
        // One call returns the days and fills d.profit, the totals by currency that the summary
        // reads.
        d.jours = profit::agreger(lignes, devise, d.profit);
        if (!moi) co_return;
        d.charges = co_await _loadChargesByCurrency(debut, finSuivante, fin);
        if (moi && ecranToujoursAffiche(moi)) {
            moi->_donnees = d;
        }
    } catch (const SqliteErreur& e) {
        // A database failure is worded by messageEchecBase, while the handler below shows the
        // exception's own text. Neither shows anything once the screen has been left.
        if (moi && ecranToujoursAffiche(moi))
            BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Les bénéfices n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi && ecranToujoursAffiche(moi))
            BarreMessage::afficher(moi, QStringLiteral("Erreur chargement bénéfices: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    // Reached after success and failure alike, so the busy bar is taken down in both cases. The
    // counter therefore counts finished loads, not successful ones.
    if (moi) {
        moi->_chargement = false;
        ++moi->_chargementsTermines;
        moi->redessiner();
    }
}

// Sums the charges by currency for the same period as the profits. The strings are taken by value
// because the coroutine keeps its own copies across the suspension, where references could dangle.
// The server branch uses fin and the local one finExclue.
QCoro::Task<QMap<QString, double>> ProfitChart::_loadChargesByCurrency(QString debut, QString finExclue, QString fin)
{
    QMap<QString, double> r;
    const QString devise = _devise;
    try {
        if (_enLigne == QLatin1String("oui")) {
            const ChampsFormulaire champs{{QStringLiteral("action"), QStringLiteral("get_charges")}, {QStringLiteral("idm"), _idm},
                                          {QStringLiteral("id_suc"), _idSuc},                       {QStringLiteral("date_debut"), debut},
                                          {QStringLiteral("date_fin"), fin}};
            const ReponseApi rep = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_chartprofit.php"), champs, 20s);
            // A reply that is not a success adds nothing and raises no error here, so the map
            // stays empty and the profits can still be shown.
            if (rep.succes() && rep.json.value(QStringLiteral("data")).isArray())
                for (const auto& v : rep.json.value(QStringLiteral("data")).toArray()) {
                    const QJsonObject o = v.toObject();
                    const QJsonValue dv = o.value(QStringLiteral("devise"));
                    // The addition merges rows that cleDevise maps to the same currency: 10 and
                    // then 5 give 15. A new key starts at 0. A null currency is passed on with the
                    // default one for cleDevise to settle.
                    r[profit::cleDevise(dv.isUndefined() || dv.isNull() ? QVariant() : dv.toVariant(), devise)] +=
                        profit::nombre(o.value(QStringLiteral("total")).toVariant());
                }
        } else {
            DatabaseService* db = &_db;
            for (const auto& l : profit::requeteCharges([db](const QString& sql, const QVariantList& a) { return db->rawQuery(sql, a); }, _idm,
                                                        _idSuc, debut, finExclue, devise))
                r[profit::cleDevise(l.value(QStringLiteral("devise")), devise)] += profit::nombre(l.value(QStringLiteral("total")));
        }
    } catch (const std::exception&) {
    }
    // An exception stops the summing but does not reach _loadSalesData. A currency absent from the
    // map counts as 0 in the summary.
    co_return r;
}

// Fetches the branches, shows them in a bottom sheet, waits for it to close, then applies the
// choice and reloads. If the fetch fails, the message appears and the sheet still opens, so that
// all branches can be chosen in any case.
QCoro::Task<> ProfitChart::_chooseSuccursale()
{
    QPointer<ProfitChart> moi(this);
    QList<QPair<QString, QString>> liste;
    try {
        if (_enLigne == QLatin1String("oui")) {
            const ChampsFormulaire champs{{QStringLiteral("action"), QStringLiteral("get")}, {QStringLiteral("idm"), _idm}};
            const ReponseApi rep = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_liste_succursale.php"), champs, 12s);
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (rep.succes())
                for (const auto& v : rep.json.value(QStringLiteral("data")).toArray()) {
                    const QJsonObject o = v.toObject();
                    // The reply may use id_suc or id, and nom_succursal or succursal. The choice
                    // depends on the key being present, not on its value: a nom_succursal that is
                    // null gives "Sans nom" without trying succursal.
                    const QString id = o.contains(QStringLiteral("id_suc")) ? texteChamp(o, "id_suc", QString()) : texteChamp(o, "id", QString());
                    const QString nom = o.contains(QStringLiteral("nom_succursal")) ? texteChamp(o, "nom_succursal", QStringLiteral("Sans nom"))
                                                                                    : texteChamp(o, "succursal", QStringLiteral("Sans nom"));
                    liste.append({id, nom});
                }
        } else {
            co_await _db.init();
            if (!moi) co_return;
            RequeteOptions o;
            o.columns = {QStringLiteral("nom_succursal"), QStringLiteral("id_suc")};
            o.where = QStringLiteral("idm=?");
            o.whereArgs = {_idm};
            o.orderBy = QStringLiteral("nom_succursal COLLATE NOCASE");
            for (const auto& l : _db.query(QStringLiteral("succursal"), o)) {
                const QVariant nom = l.value(QStringLiteral("nom_succursal"));
                liste.append({texteOuVide(l.value(QStringLiteral("id_suc"))), nom.isNull() ? QStringLiteral("Sans nom") : nom.toString()});
            }
        }
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Les succursales n'ont pas pu être chargées.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur chargement succursales: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    // Keeps the names by id, for the subtitle once the choice is made. It is emptied first so that
    // names from an earlier list do not remain.
    _nomsSuccursales.clear();
    for (const auto& [id, nom] : liste) _nomsSuccursales.insert(id, nom);
    auto* feuille = new FeuilleBas(this, 0.9, QStringLiteral("FeuilleSuccursalesProfit"));
    auto* vue = feuille->listeTitree(QStringLiteral("Choisir une succursale"), QStringLiteral("listeSuccursales"));
    auto* toutes = new QListWidgetItem(icone(QStringLiteral("public")), QStringLiteral("Toutes les succursales"), vue);
    QFont gras = vue->font();
    gras.setBold(true);
    toutes->setFont(gras);
    // The empty id stands for all branches. It is still a choice, unlike closing the sheet without
    // clicking, which leaves the optional without a value.
    toutes->setData(Qt::UserRole, QString());
    auto* separation = new QListWidgetItem(vue);
    // Without flags this thin row cannot be selected or enabled, so it serves as a separator. The
    // click handler also tests the enabled flag.
    separation->setFlags(Qt::NoItemFlags);
    separation->setSizeHint(QSize(10, 6));
    for (const auto& [id, nom] : liste) {
        // Showing the id under the name tells apart two branches that have the same name.
        auto* item = new QListWidgetItem(icone(QStringLiteral("store")), nom + QStringLiteral("\nID: ") + id, vue);
        item->setData(Qt::UserRole, id);
    }
    // The sheet grows with the list, at 56 pixels per branch on top of 140. Five branches in a
    // window 800 pixels high give 420 / 800 = 0.525. An empty list would give 0.175 and is raised
    // to 0.3, and a long one stops at 0.9. qMax avoids a division by zero.
    feuille->setFraction(qBound(0.3, (140.0 + 56.0 * liste.size()) / qMax(1, window()->height()), 0.9));
    // The click handler writes the choice and the coroutine reads it after the sheet has closed.
    // Shared ownership keeps it alive for both, whichever ends first.
    auto choisi = std::make_shared<std::optional<QString>>();
    connect(vue, &QListWidget::itemClicked, feuille, [feuille, choisi](QListWidgetItem* item) {
        if (!(item->flags() & Qt::ItemIsEnabled)) return;
        *choisi = item->data(Qt::UserRole).toString();
        feuille->fermer();
    });
    feuille->ouvrir();
    co_await FeuilleBas::attendreFermeture(feuille);
    // Nothing is reloaded when the sheet was closed without a choice or the screen has gone.
    if (!moi || !*choisi || !ecranToujoursAffiche(moi)) co_return;
    const QString id = **choisi;
    // An id missing from the map is shown in place of its name. The branch must be set before the
    // load, which reads _idSuc.
    moi->definirSuccursale(id, id.isEmpty() ? QStringLiteral("Toutes les succursales") : moi->_nomsSuccursales.value(id, id));
    co_await moi->_loadSalesData();
}

// Changes one end of the period and reloads. Without a date from the picker, the period stays as
// it was and no load starts.
QCoro::Task<> ProfitChart::_pickDate(bool isStart)
{
    QPointer<ProfitChart> moi(this);
    const QDate initiale = isStart ? _startDate : _endDate;
    const auto date = co_await choisirDate(this, isStart ? QStringLiteral("Du") : QStringLiteral("Au"), initiale, QDate(2020, 1, 1), QDate(2100, 1, 1));
    if (!moi || !date) co_return;
    if (isStart) {
        _startDate = *date;
        // Moves the other end along so that the start never passes the end. For a period from the
        // 10th to the 20th, choosing the 25th as start gives the 25th for both; choosing the 5th
        // as end would bring the start back to the 5th.
        if (_endDate < _startDate) _endDate = _startDate;
    } else {
        _endDate = *date;
        if (_startDate > _endDate) _startDate = _endDate;
    }
    redessiner();
    co_await _loadSalesData();
}

// Goes back to the constructor's default period, computed again from today's date, and keeps the
// chosen branch.
void ProfitChart::_resetToCurrentMonth()
{
    const QDate aujourdhui = Horloge::maintenant().date();
    definirPeriode(QDate(aujourdhui.year(), aujourdhui.month(), 1), aujourdhui);
    _loadSalesData();
}

// Rewrites the texts, the summary and the day list from the members, replacing what was there. It
// can be called after any change of state, and it neither loads data nor alters the period or the
// branch.
void ProfitChart::redessiner()
{
    _sousTitre->setText(_libelleSuc.isEmpty() ? QStringLiteral("Toutes les succursales") : _libelleSuc);
    _du->setText(QStringLiteral("Du\n") + _startDate.toString(QStringLiteral("dd/MM/yyyy")));
    _au->setText(QStringLiteral("Au\n") + _endDate.toString(QStringLiteral("dd/MM/yyyy")));
    _progres->setVisible(_chargement);

    // Summary: one block per currency of the profits and the charges, in text order.
    while (QLayoutItem* it = _resumeLignes->takeAt(0)) {
        // Deleting a layout item does not delete its widget, which would remain in the frame as a
        // child. deleteLater leaves the destruction to the event loop.
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    // The summary depends on the profits: charges alone do not make it appear.
    _resume->setVisible(!_donnees.profit.isEmpty());
    if (!_donnees.profit.isEmpty()) {
        auto* entete = new QLabel(QStringLiteral("Bénéfices (") + _startDate.toString(QStringLiteral("dd/MM")) + QStringLiteral(" - ") +
                                      _endDate.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")"),
                                  _resume);
        entete->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
        _resumeLignes->addWidget(entete);
        // Currencies found only in the charges are added, so their expense is not lost from the
        // summary. With profits in USD and charges of 30 in CDF, the CDF block shows a gross of
        // 0.00 and a net of -30.00.
        QStringList devises = _donnees.profit.keys();
        for (const auto& d : _donnees.charges.keys())
            if (!devises.contains(d)) devises.append(d);
        std::sort(devises.begin(), devises.end());
        // The object name combines the label and the currency, which makes each line of the
        // summary findable on its own.
        auto ligne = [this](const QString& libelle, const QString& devise, const QString& couleur, double valeur, bool gras) {
            auto* w = new QWidget(_resume);
            w->setObjectName(QStringLiteral("ligne_") + libelle + QLatin1Char('_') + devise);
            auto* h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            auto* g = new QLabel(libelle, w);
            auto* v = new QLabel(_fmt(valeur) + QLatin1Char(' ') + devise, w);
            v->setObjectName(QStringLiteral("valeur"));
            const QString style = QStringLiteral("color:%1;%2").arg(couleur, gras ? QStringLiteral("font-weight:bold;font-size:15px;") : QString());
            g->setStyleSheet(style);
            v->setStyleSheet(style);
            h->addWidget(g, 1);
            h->addWidget(v);
            _resumeLignes->addWidget(w);
        };
        for (const auto& d : devises) {
            auto* code = new QLabel(d, _resume);
            code->setStyleSheet(QStringLiteral("font-weight:bold;font-size:11px;color:#B0BEC5;"));
            _resumeLignes->addWidget(code);
            // value() gives 0 for a currency missing on one side. Charges are held as positive
            // amounts and shown negated: a gross of 100 with charges of 30 gives -30.00 and a net
            // of 70.00.
            const double brut = _donnees.profit.value(d);
            const double charges = _donnees.charges.value(d);
            ligne(QStringLiteral("Bénéfice brut"), d, QStringLiteral("white"), brut, false);
            ligne(QStringLiteral("Charges"), d, QStringLiteral("#FFB74D"), -charges, false);
            auto* trait = new QFrame(_resume);
            trait->setFixedHeight(1);
            trait->setStyleSheet(QStringLiteral("background:#3A5A9A;"));
            _resumeLignes->addWidget(trait);
            const double net = brut - charges;
            // A net of exactly zero takes the green of a gain.
            ligne(QStringLiteral("Bénéfice net"), d, net >= 0 ? QStringLiteral("#81C784") : QStringLiteral("#E57373"), net, true);
        }
    }

    _modele->clear();
    const QLocale fr(QLocale::French);
    for (const auto& j : _donnees.jours) {
        QDate date = QDate::fromString(j.date, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) date = Horloge::maintenant().date();
        auto* item = new QStandardItem(fr.toString(date, QStringLiteral("dddd dd/MM/yyyy")));
        QVariantList lignes;
        QStringList accessible{item->text()};
        for (auto it = j.totaux.cbegin(); it != j.totaux.cend(); ++it) {
            const QString montant = _fmt(it.value()) + QLatin1Char(' ') + it.key();
            // The order of these three strings is the one DelegueJour::paint expects. A zero
            // profit gets "+".
            lignes.append(QStringList{QStringLiteral("Bénéfice (") + it.key() + QLatin1Char(')'), montant,
                                      it.value() < 0 ? QStringLiteral("-") : QStringLiteral("+")});
            accessible.append(QStringLiteral("Bénéfice (") + it.key() + QStringLiteral(") ") + montant);
        }
        item->setData(lignes, roleLignesJour);
        // The amounts are painted by the delegate and are not in the item's display text, so the
        // accessible text repeats the date followed by each currency line.
        item->setData(accessible.join(QLatin1Char('\n')), Qt::AccessibleTextRole);
        _modele->appendRow(item);
    }
    // While a load is running the list stays visible, even if empty, so the message does not
    // announce an absence of profit before the answer is known.
    const bool vide = !_chargement && _donnees.jours.isEmpty();
    _vide->setVisible(vide);
    _jours->setVisible(!vide);
}

// Gathers the loaded figures, the period, the branch and the company settings for
// construireRapportBenefices. libelleSuc is the branch chosen on this screen, while
// succursaleUtilisateur comes from the settings; the two can differ. An absent setting becomes an
// empty string.
QByteArray ProfitChart::_generateProfitPdf() const
{
    auto& p = PreferencesService::instance();
    auto lire = [&p](const char* cle) { return p.getString(QLatin1String(cle)).value_or(QString()); };
    DonneesRapportBenefices d;
    d.donnees = _donnees;
    d.debut = _startDate;
    d.fin = _endDate;
    d.idSuc = _idSuc;
    d.libelleSuc = _libelleSuc;
    d.entreprise = lire("entreprise");
    d.succursaleUtilisateur = lire("nomsuccursale");
    d.adresse = lire("adresse");
    d.telephone = lire("telephone");
    d.agent = lire("nom");
    d.generation = Horloge::maintenant();
    return construireRapportBenefices(d);
}

QCoro::Task<> ProfitChart::_openProfitReport()
{
    QPointer<ProfitChart> moi(this);
    // The test is on the days in memory, so the period needs a completed load before a report can
    // be made.
    if (_donnees.jours.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune donnée à exporter sur cette période."), BarreMessage::neutre(), 4000);
        co_return;
    }
    QByteArray pdf;
    try {
        // The report is built without any suspension since the test above, so the figures cannot
        // change in between.
        pdf = _generateProfitPdf();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Rapport des bénéfices: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    co_await proposerRapportPdf(moi, pdf, QStringLiteral("rapportBenefices"));
}
}
