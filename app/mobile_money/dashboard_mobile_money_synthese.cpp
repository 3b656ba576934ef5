// The home's synthesis of a period, one row per currency: the agent's deposits and withdrawals,
// the exchange desk's amounts received and given back, and for an administrator the profit.
#include "components/vider_disposition.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "mobile_money/dashboard_mobile_money.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "synchronisation/choix_date.h"
#include "utilisateurs/succursale_picker.h"
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <optional>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Both readers add through here, _rowsToMap for database rows and _listToMap for service replies,
// so the two modes treat a missing currency alike. An empty currency with 0 is dropped, an empty
// one with 500 adds 500 to FC, and USD with 0 still gets its own row.
void ajouterSommeSyn(SommesParDevise& m, const QString& devise, double valeur)
{
    // A row without currency and without amount is no row; with an amount it counts as francs.
    if (devise.isEmpty() && valeur == 0) return;
    m.ajouter(devise.isEmpty() ? QStringLiteral("FC") : devise, valeur);
}

// Shown at once, not on the next turn of the event loop: a redraw is complete when it returns.
void montrerZoneSyn(QLayout* l)
{
    // Items without a widget, such as nested layouts, are skipped. The parent test matters because
    // showing a widget that has no parent would open it as a separate window.
    for (int i = 0; i < l->count(); ++i)
        if (QWidget* w = l->itemAt(i)->widget(); w && w->parentWidget() && w->parentWidget()->isVisible()) w->show();
}

}

// Null, invalid or unreadable values count as 0, so one bad row cannot spoil a sum. Text is
// trimmed and read with a decimal point whatever the user's locale: " 12.5 " gives 12.5, while
// "12,5" fails and gives 0.
double SommesParDevise::lire(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// _ordre keeps the order in which currencies were first met and _valeurs their sums. The test has
// to come before the addition, because the addition creates the entry and the currency would then
// never enter _ordre.
void SommesParDevise::ajouter(const QString& devise, double valeur)
{
    if (!_valeurs.contains(devise)) _ordre << devise;
    _valeurs[devise] += valeur;
}

// Each row must name its currency column "devise", which is why the exchange queries rename
// theirs. Rows that share a currency are added together.
SommesParDevise DashboardMobileMoney::_rowsToMap(const Lignes& lignes, const QString& colonneSomme)
{
    SommesParDevise m;
    for (const auto& l : lignes) ajouterSommeSyn(m, l.value(QStringLiteral("devise")).toString(), SommesParDevise::lire(l.value(colonneSomme)));
    return m;
}

// Expects an array of objects holding "devise" and "total". A field that is absent from the reply
// or is not an array gives empty sums, which the card shows as no data.
SommesParDevise DashboardMobileMoney::_listToMap(const QJsonValue& valeur)
{
    SommesParDevise m;
    if (!valeur.isArray()) return m;
    for (const QJsonValue& e : valeur.toArray()) {
        const QJsonObject o = e.toObject();
        // The total is read from its text, whether it came as a number or as text.
        const QJsonValue t = o.value(QStringLiteral("total"));
        // Seventeen significant digits are enough for a double to come back unchanged from its
        // text. A missing or null total becomes empty text, which fails to parse.
        const QString texte = t.isDouble() ? QString::number(t.toDouble(), 'g', 17) : t.toVariant().toString();
        bool ok = false;
        const double v = texte.trimmed().toDouble(&ok);
        // An unreadable total is passed on as 0, so a named currency keeps its row while a
        // nameless one is dropped.
        ajouterSommeSyn(m, o.value(QStringLiteral("devise")).toVariant().toString(), ok ? v : 0);
    }
    return m;
}

// Works on a copy of a, so its currencies come first and those found only in b follow. FC 100
// merged with FC 20 and USD 3 gives FC 120 and USD 3.
SommesParDevise DashboardMobileMoney::_mergeAdd(const SommesParDevise& a, const SommesParDevise& b)
{
    SommesParDevise r = a;
    for (const QString& d : b.devises()) r.ajouter(d, b.valeur(d));
    return r;
}

QString DashboardMobileMoney::_fmt(double v) { return nombres::montantDeuxDecimales(v); }

// Only an administrator can change the scope; other users stay on their own branch. An empty id
// lifts the branch filter in synthesesLocales.
QString DashboardMobileMoney::_effectiveSucId() const { return isAdmin() ? _sucScopeId : _idSuc; }

// Answers from the local database, which _loadSummaries waits for before calling. Both dates are
// included in the period, and an empty suc covers every branch of idm.
SynthesesAccueil DashboardMobileMoney::synthesesLocales(const QString& idm, const QString& suc, const QString& debut, const QString& fin)
{
    // The database keeps each day's sums of the live rows whose date it can read, per kind and
    // currency (agent operations) or per pair and profit currency (exchanges): a year is read
    // from a few thousand totals rather than from every operation.
    const QString filtreSuc = suc.isEmpty() ? QString() : QStringLiteral(" AND id_suc = ?");
    // The values must follow the order of the question marks in the queries: idm, branch,
    // operation, then the two dates. The branch is added under the same test as filtreSuc, or the
    // counts would differ. An agent query with a branch binds five values, an exchange query
    // without one binds three.
    const auto arguments = [&](std::optional<QString> operation) {
        QVariantList args{idm};
        if (!suc.isEmpty()) args << suc;
        if (operation) args << *operation;
        args << debut << fin;
        return args;
    };
    const auto mmSum = [&](const QString& operation) {
        // TOTAL gives 0.0 where SUM would give null, so a group holding only null amounts still
        // reads as a number.
        return _rowsToMap(bdd().rawQuery(QStringLiteral("SELECT devise, TOTAL(montant) AS total FROM operations_mobile_money_jours WHERE idm = ?") + filtreSuc +
                                                 QStringLiteral(" AND operation = ? AND jour BETWEEN ? AND ? GROUP BY devise ORDER BY MIN(premier)"),
                                         arguments(operation)));
    };
    // Column names cannot be bound as values, so they are written into the SQL text; the calls
    // below pass only literals. The chosen currency column is both returned as "devise" and used
    // for grouping.
    const auto chSum = [&](const QString& montant, const QString& devise) {
        return _rowsToMap(bdd().rawQuery(QStringLiteral("SELECT %2 AS devise, TOTAL(%1) AS total FROM operations_changes_jours WHERE idm = ?").arg(montant, devise) +
                                                 filtreSuc + QStringLiteral(" AND jour BETWEEN ? AND ? GROUP BY %1 ORDER BY MIN(premier)").arg(devise),
                                         arguments(std::nullopt)));
    };
    SynthesesAccueil r;
    r.mmDepot = mmSum(QStringLiteral("DEPOT"));
    r.mmRetrait = mmSum(QStringLiteral("RETRAIT"));
    const SommesParDevise frais = mmSum(QStringLiteral("FRAIS DE RETRAIT"));
    r.chRecu = chSum(QStringLiteral("montant_recu"), QStringLiteral("provenance"));
    r.chRestitue = chSum(QStringLiteral("montant_remis"), QStringLiteral("restituer"));
    // Profit is the exchange profit plus the withdrawal fees, currency by currency. The online
    // branch of _loadSummaries makes the same sum from the two replies.
    r.profit = _mergeAdd(chSum(QStringLiteral("profit"), QStringLiteral("devise_profit")), frais);
    return r;
}

// Draws the area twice: at once with the progress bar, then with the totals when they are in.
// Without an idm it leaves before drawing anything.
QCoro::Task<> DashboardMobileMoney::_loadSummaries()
{
    if (_idm.isEmpty()) co_return;
    // The screen can be closed while a call is pending. This pointer then becomes null, and it
    // must be tested after each wait before a member is touched.
    QPointer<DashboardMobileMoney> moi(this);
    // If load 4 is waiting when the dates change, load 5 takes the next number. Load 4 then finds
    // 5 on waking and leaves, without clearing the loading flag that now belongs to load 5.
    const int generation = ++_generationSyntheses;
    _loadingSummaries = true;
    _buildSummaryArea();
    // The period and scope are copied before the first wait, so both service calls ask for the
    // same thing even if the user changes a filter meanwhile.
    const QString debut = _dateDebut.date().toString(QStringLiteral("yyyy-MM-dd")), fin = _dateFin.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString suc = _effectiveSucId(), idm = _idm;
    // A load overtaken by a later one stores nothing: the one started last is shown.
    const auto actuelle = [&moi, generation] { return moi && moi->_generationSyntheses == generation; };
    try {
        if (_internetOnly) {
            const ChampsFormulaire champs = champsDe(QStringLiteral("action"), QStringLiteral("totaux_devise"), QStringLiteral("idm"), idm,
                                                     QStringLiteral("id_suc"), suc, QStringLiteral("date_debut"), debut,
                                                     QStringLiteral("date_fin"), fin);
            const QJsonObject mm = co_await _api(QStringLiteral("/zolt/mob/api_operations_mobile_money.php"), champs);
            // Only the screen's existence matters here, since nothing is stored yet; the full test
            // follows the second reply.
            if (!moi) co_return;
            const QJsonObject ch = co_await _api(QStringLiteral("/zolt/mob/api_operations_change.php"), champs);
            if (!actuelle()) co_return;
            // Storing starts only when both replies have arrived, so a failure of the second call
            // cannot leave new agent totals beside old exchange ones.
            _mmDepot = _listToMap(mm.value(QStringLiteral("depot")));
            _mmRetrait = _listToMap(mm.value(QStringLiteral("retrait")));
            _chRecu = _listToMap(ch.value(QStringLiteral("recu")));
            _chRestitue = _listToMap(ch.value(QStringLiteral("restitue")));
            _profit = _mergeAdd(_listToMap(ch.value(QStringLiteral("profit"))), _listToMap(mm.value(QStringLiteral("frais"))));
        } else {
            co_await bdd().database();
            // No further wait separates this test from the redraw, so it holds for the whole local
            // read.
            if (!actuelle()) co_return;
            const SynthesesAccueil sy = synthesesLocales(idm, suc, debut, fin);
            _mmDepot = sy.mmDepot;
            _mmRetrait = sy.mmRetrait;
            _chRecu = sy.chRecu;
            _chRestitue = sy.chRestitue;
            _profit = sy.profit;
        }
    } catch (const std::exception& e) {
        // The handler uses no member, because the screen may be gone by now; the test after it
        // decides whether to go on.
        journal(QStringLiteral("Erreur chargement synthèses: ") + QString::fromUtf8(e.what()));
    }
    if (!actuelle()) co_return;
    _loadingSummaries = false;
    _buildSummaryArea();
}

// Only the dates change and the times of day are kept, as the load reads dates alone. The start
// must not be after the end, or the local queries match no day; _pickDate puts them in order
// first.
QCoro::Task<> DashboardMobileMoney::choisirPeriode(QDate debut, QDate fin)
{
    _dateDebut = QDateTime(debut, _dateDebut.time());
    _dateFin = QDateTime(fin, _dateFin.time());
    co_await _loadSummaries();
}

// The texts are taken by value so that they live as long as the coroutine. They are stored before
// the load because its first redraw already shows the new label.
QCoro::Task<> DashboardMobileMoney::choisirPortee(QString id, QString libelle)
{
    _sucScopeId = id;
    _sucScopeLabel = libelle;
    co_await _loadSummaries();
}

QCoro::Task<> DashboardMobileMoney::_pickDate(bool debut)
{
    QPointer<DashboardMobileMoney> moi(this);
    const QDate actuelle = (debut ? _dateDebut : _dateFin).date();
    const std::optional<QDate> choisie = co_await choisirDate(this, debut ? QStringLiteral("Du") : QStringLiteral("Au"), actuelle, QDate(2020, 1, 1),
                                                              QDate(2100, 1, 1));
    if (!moi || !choisie) co_return;
    // The bound just picked wins and pushes the other one if they cross. With a period from the
    // 1st to the 10th, picking the 15th as start gives the 15th to the 15th.
    QDate d = _dateDebut.date(), f = _dateFin.date();
    if (debut) {
        d = *choisie;
        if (f < d) f = d;
    } else {
        f = *choisie;
        if (d > f) d = f;
    }
    co_await choisirPeriode(d, f);
}

QCoro::Task<> DashboardMobileMoney::_resetToday()
{
    // Both bounds take the same instant, so the next redraw finds equal dates and leaves out the
    // "Aujourd'hui" button.
    _dateDebut = _dateFin = Horloge::maintenant();
    co_await _loadSummaries();
}

QCoro::Task<> DashboardMobileMoney::_pickSucScope()
{
    QPointer<DashboardMobileMoney> moi(this);
    const auto choix = co_await showSuccursalePicker(this, bdd(), _idm, _internetOnly);
    // Leaving the picker without a choice keeps the current scope and starts no load.
    if (!moi || !choix) co_return;
    co_await choisirPortee(choix->id, choix->nom);
}

// Rebuilds the whole area from the members each time; nothing in it is updated in place.
// _loadSummaries calls it after changing _loadingSummaries, which decides between the progress bar
// and the cards.
void DashboardMobileMoney::_buildSummaryArea()
{
    viderDisposition(_zoneSynthese);
    auto* barre = new QFrame;
    barre->setObjectName(QStringLiteral("barreFiltresSynthese"));
    auto* lb = new QVBoxLayout(barre);
    lb->setContentsMargins(0, 0, 0, 0);
    auto* ligneTitre = new QHBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Synthèse"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;color:#002060;"));
    ligneTitre->addWidget(titre, 1);
    // These buttons show only an icon, so the tooltip also serves as the name read by screen
    // readers. Each call adds to the title line, so the order of calls is the order from left to
    // right.
    const auto boutonOutil = [&](const QString& icone_, const QString& bulle, const QString& nom) {
        auto* b = new QToolButton;
        b->setObjectName(nom);
        b->setToolTip(bulle);
        b->setAccessibleName(bulle);
        b->setAutoRaise(true);
        poserIcone(b, icone_, QColor(0x00, 0x20, 0x60));
        ligneTitre->addWidget(b);
        return b;
    };
    if (_dateDebut.date() != _dateFin.date()) {
        auto* aujourdhui = boutonOutil(QStringLiteral("today"), QStringLiteral("Aujourd'hui"), QStringLiteral("syntheseAujourdhui"));
        // The returned task is dropped and the coroutine runs on by itself, which is why the
        // loading methods guard against the screen's destruction themselves.
        connect(aujourdhui, &QToolButton::clicked, this, [this] { _resetToday(); });
    }
    auto* actualiser = boutonOutil(QStringLiteral("refresh"), QStringLiteral("Actualiser"), QStringLiteral("syntheseActualiser"));
    // Only the refresh button is blocked during a load. The dates and the scope stay usable, so a
    // newer load can overtake a running one.
    actualiser->setEnabled(!_loadingSummaries);
    connect(actualiser, &QToolButton::clicked, this, [this] { _loadSummaries(); });
    lb->addLayout(ligneTitre);

    auto* dates = new QHBoxLayout;
    const auto puce = [&](const QString& label, const QDateTime& date, const QString& nom, bool debut) {
        auto* b = new QPushButton(label + QLatin1Char('\n') + date.toString(QStringLiteral("dd/MM/yyyy")));
        b->setObjectName(nom);
        // Announced as it shows (the label and the date).
        b->setAccessibleDescription(label);
        poserIcone(b, QStringLiteral("calendar_today"), QColor(0x00, 0x20, 0x60));
        b->setMinimumHeight(48);
        b->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #CFD8DC;border-radius:10px;text-align:left;padding:4px 10px;}"));
        // The flag is captured by value because the click comes long after this helper has
        // returned.
        connect(b, &QPushButton::clicked, this, [this, debut] { _pickDate(debut); });
        dates->addWidget(b, 1);
    };
    puce(QStringLiteral("Du"), _dateDebut, QStringLiteral("syntheseDu"), true);
    puce(QStringLiteral("Au"), _dateFin, QStringLiteral("syntheseAu"), false);
    lb->addLayout(dates);
    if (isAdmin()) {
        auto* portee = new QPushButton;
        portee->setObjectName(QStringLiteral("syntheseSuccursale"));
        portee->setAccessibleDescription(QStringLiteral("Succursale"));
        // The name is cut at 600 pixels before the arrow is added, so a long name never hides the
        // arrow.
        const QString texte = QFontMetrics(portee->font()).elidedText(_sucScopeLabel, Qt::ElideRight, 600);
        portee->setText(texte + QStringLiteral("  ▾"));
        poserIcone(portee, QStringLiteral("store"), QColor(0x00, 0x20, 0x60));
        portee->setMinimumHeight(40);
        portee->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #CFD8DC;border-radius:10px;text-align:left;padding:4px 10px;}"));
        connect(portee, &QPushButton::clicked, this, [this] { _pickSucScope(); });
        lb->addWidget(portee);
    }
    _zoneSynthese->addWidget(barre);

    if (_loadingSummaries) {
        auto* roue = new QProgressBar;
        roue->setObjectName(QStringLiteral("chargementSynthese"));
        // An empty range turns the bar into a busy indicator, as the length of the load is
        // unknown.
        roue->setRange(0, 0);
        roue->setMaximumHeight(6);
        roue->setTextVisible(false);
        _zoneSynthese->addWidget(roue);
        montrerZoneSyn(_zoneSynthese);
        return;
    }
    // Titles and sums pair up by position: the first title heads the amounts of the first pointer.
    // The two lists must keep the same length and order.
    _zoneSynthese->addWidget(_buildSectionCard({QStringLiteral("Dépôt"), QStringLiteral("Retrait")}, QStringLiteral("#1565C0"),
                                               QStringLiteral("phone_android"), {&_mmDepot, &_mmRetrait}, QStringLiteral("Mobile Money")));
    _zoneSynthese->addWidget(_buildSectionCard({QStringLiteral("Reçu"), QStringLiteral("Restitué")}, QStringLiteral("#6A1B9A"),
                                               QStringLiteral("currency_exchange"), {&_chRecu, &_chRestitue}, QStringLiteral("Change")));
    // _profit is computed for every user, but its card is built for administrators only.
    if (isAdmin())
        _zoneSynthese->addWidget(
            _buildSectionCard({QStringLiteral("Profit")}, QStringLiteral("#2E7D32"), QStringLiteral("trending_up"), {&_profit}, QStringLiteral("Profit")));
    montrerZoneSyn(_zoneSynthese);
}

// Builds one card with a coloured band, a header and a row per currency. The sums are read during
// the call and their pointers are not kept.
QWidget* DashboardMobileMoney::_buildSectionCard(const QStringList& colonnes, const QString& couleur, const QString& icone_,
                                                 const QList<const SommesParDevise*>& sommes, const QString& titre)
{
    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("sectionSynthese"));
    // lignesSection finds a card by this property, so the title given here is also its search key.
    carte->setProperty("titre", titre);
    // The selector names the card because QLabel is itself a QFrame: a plain QFrame rule would
    // draw the border around every label inside.
    carte->setStyleSheet(QStringLiteral("QFrame#sectionSynthese{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* l = new QVBoxLayout(carte);
    l->setContentsMargins(0, 0, 0, 8);
    auto* bande = new QFrame;
    bande->setObjectName(QStringLiteral("bandeSection"));
    bande->setStyleSheet(QStringLiteral("QFrame#bandeSection{background:%1;border-top-left-radius:12px;border-top-right-radius:12px;}"
                                        "QFrame#bandeSection QLabel{color:white;font-weight:bold;}")
                             .arg(couleur));
    auto* lb = new QHBoxLayout(bande);
    lb->addWidget(etiquetteIcone(icone_, 20, Qt::white, bande));
    lb->addWidget(new QLabel(titre), 1);
    l->addWidget(bande);

    // A currency present in just one of the sums still gets a row. Deposits in USD and FC with
    // withdrawals in EUR give the rows EUR, FC and USD, sorted by name rather than in order of
    // arrival.
    QStringList devises;
    for (const SommesParDevise* m : sommes)
        for (const QString& d : m->devises())
            if (!devises.contains(d)) devises << d;
    devises.sort();
    if (devises.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucune donnée pour la période"));
        vide->setObjectName(QStringLiteral("aucuneDonnee"));
        vide->setStyleSheet(QStringLiteral("color:grey;padding:8px;"));
        l->addWidget(vide);
        return carte;
    }
    // Header and rows share the same margins and stretch factors, 3 for the currency and 4 for
    // each amount, to keep the columns in line. The separate object names let lignesSection leave
    // the header out.
    const auto rangee = [&](const QString& premiere, const QStringList& valeurs, bool entete) {
        auto* r = new QWidget;
        r->setObjectName(entete ? QStringLiteral("enteteSynthese") : QStringLiteral("ligneSynthese"));
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(12, 2, 12, 2);
        const QString style = entete ? QStringLiteral("color:grey;font-size:11px;font-weight:bold;") : QString();
        auto* p = new QLabel(premiere);
        p->setStyleSheet(style);
        h->addWidget(p, 3);
        for (const QString& v : valeurs) {
            auto* c = new QLabel(v);
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            c->setStyleSheet(style);
            h->addWidget(c, 4);
        }
        l->addWidget(r);
    };
    rangee(QStringLiteral("Devise"), colonnes, true);
    auto* regle = new QFrame;
    regle->setFrameShape(QFrame::HLine);
    regle->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
    l->addWidget(regle);
    for (const QString& d : devises) {
        QStringList valeurs;
        for (const SommesParDevise* m : sommes) valeurs << _fmt(m->valeur(d));
        rangee(d, valeurs, false);
    }
    return carte;
}

// Reads a card back from the screen as text, one line per currency with its cells joined by a bar,
// currency first. An empty card gives its message as the single line. A missing card gives an
// empty list, as during a load, when no card is built.
QStringList DashboardMobileMoney::lignesSection(const QString& titre) const
{
    for (QFrame* carte : findChildren<QFrame*>(QStringLiteral("sectionSynthese"))) {
        if (carte->property("titre").toString() != titre || carte->parent() == nullptr) continue;
        QStringList r;
        if (auto* vide = carte->findChild<QLabel*>(QStringLiteral("aucuneDonnee"))) return {vide->text()};
        for (QWidget* ligne : carte->findChildren<QWidget*>(QStringLiteral("ligneSynthese"))) {
            QStringList cellules;
            for (QLabel* c : ligne->findChildren<QLabel*>()) cellules << c->text();
            r << cellules.join(QLatin1Char('|'));
        }
        return r;
    }
    return {};
}
}
