/*
 * Builds the sale preview screen: it loads the cart, lists its lines with totals per currency, and
 * leads to the payment sheet and then to printing. The constructor lays out the pages and starts
 * three coroutines, for cart data, invoice number and payment modes, whose results land in members
 * that rafraichir and the sheet's steps read. The internet_only preference decides whether data
 * comes from the server or the local database, and the business sector decides whether a cart
 * belongs to a user or to a table. Since the screen can be destroyed while a coroutine is
 * suspended, members are reached after a wait through a QPointer.
 */
#include "ventes/appercu_ventes.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "components/theme_provider.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/conversion_devise.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/mode_paiement_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/fidelite_service.h"
#include "ventes/paiement_sheet.h"
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace appercu {
// Turns a database or JSON value into a finite number, with 0 standing for anything absent,
// unreadable, NaN or infinite, so sums over cart lines cannot be spoiled by one bad field. Text is
// trimmed first: " 12.5 " gives 12.5, while "abc" gives 0.
double toDouble(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double d = v.toDouble();
        return std::isfinite(d) ? d : 0;
    }
    case QMetaType::QString: case QMetaType::QByteArray: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0;
    }
    default:
        return 0;
    }
}

// Fractions held as numbers are cut towards zero, so 3.9 gives 3 and -3.9 gives -3. Text must be a
// whole integer once trimmed: "12" gives 12 but "3.9" gives 0.
int toInt(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return v.toInt();
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        return std::isfinite(d) ? int(std::trunc(d)) : 0;
    }
    case QMetaType::QString: case QMetaType::QByteArray: {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        return ok ? i : 0;
    }
    default:
        return 0;
    }
}

}

namespace {
// Uses a dot and no grouping (1234.5 becomes "1234.50"), whereas apvMontant below follows French
// conventions with a decimal comma and grouped thousands. Cart lines use the first form, the
// totals block the second.
QString apvDeuxDecimales(double v) { return QString::number(v, 'f', 2); }
QString apvMontant(double v) { return QLocale(QLocale::French).toString(v, 'f', 2); }

// In these sectors a cart is looked up by table instead of by user. The comparison is exact,
// including case and spaces.
bool apvSecteurTable(const QString& s)
{
    return s == QLatin1String("RESTAURANT") || s == QLatin1String("SALON DE COIFFURE MIXTE");
}

// A cart line as the screen shows it: the quantity in the unit sold when there is one.
QVariantMap apvLigne(QVariantMap v)
{
    // With qte_vente at 3 and qte at 0.25, the line shows 3. A missing, zero or negative qte_vente
    // leaves qte in place, normalised to a double.
    const double qv = toDouble(v.value(QStringLiteral("qte_vente")));
    v[QStringLiteral("qte")] = qv > 0 ? qv : toDouble(v.value(QStringLiteral("qte")));
    return v;
}
}

// Both parameters live in the coroutine's own frame, so the guard stays readable after the
// constructor has returned and even after the screen is gone. In that last case the step is simply
// not counted.
static QCoro::Task<> apvSuivre(QPointer<AppercuVentes> moi, QCoro::Task<> t)
{
    co_await t;
    if (moi) moi->etapeFinie();
}

AppercuVentes::AppercuVentes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppercuVentes"));
    // The widgets must exist before the tasks start: a QCoro task runs at once up to its first
    // suspension, and _initDatabaseAndData calls rafraichir, which uses _pages, before it waits
    // for anything.
    construire();
    // The three start-up tasks run side by side; each step checks the screen is still there.
    apvSuivre(this, _initDatabaseAndData());
    apvSuivre(this, genererNumeroFacture());
    apvSuivre(this, initiate());
}

AppercuVentes::~AppercuVentes()
{
    // The sheet was created for this screen, so it is closed before the screen's members
    // disappear.
    if (_feuille) _feuille->fermer();
}

void AppercuVentes::etapeFinie()
{
    // The 3 must match the number of apvSuivre calls in the constructor. The tasks may finish in
    // any order, and testing for equality makes the signal fire once.
    if (++_etapesFinies == 3) emit chargementFini();
}

void AppercuVentes::construire()
{
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Aperçu de la vente"), this);
    barre->ajouterRetour(this);
    racine->addWidget(barre);
    // The order in which pages are added fixes their index: 0 loading, 1 empty cart, 2 content.
    // rafraichir selects them by these numbers.
    _pages = new QStackedWidget(this);
    racine->addWidget(_pages, 1);

    auto* chargement = new QWidget;
    auto* lc = new QVBoxLayout(chargement);
    auto* roue = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    roue->setRange(0, 0);
    roue->setMaximumWidth(220);
    roue->setTextVisible(false);
    roue->setAccessibleName(QStringLiteral("Chargement"));
    lc->addStretch(1);
    lc->addWidget(roue, 0, Qt::AlignCenter);
    lc->addStretch(1);
    _pages->addWidget(chargement);

    auto* vide = new QLabel(QStringLiteral("Aucune vente trouvée."));
    vide->setObjectName(QStringLiteral("aucuneVente"));
    vide->setAlignment(Qt::AlignCenter);
    _pages->addWidget(vide);

    auto* contenu = new QWidget;
    auto* lv = new QVBoxLayout(contenu);
    lv->setContentsMargins(0, 0, 0, 0);
    auto* defile = new QScrollArea;
    defile->setObjectName(QStringLiteral("listeVentes"));
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* interieur = new QWidget;
    _liste = new QVBoxLayout(interieur);
    _liste->setContentsMargins(16, 12, 16, 12);
    _liste->setSpacing(8);
    // This stretch must remain the last item of the list. It keeps the cards at the top, and
    // rafraichir relies on it when it empties the list and inserts cards.
    _liste->addStretch(1);
    defile->setWidget(interieur);
    lv->addWidget(defile, 1);
    auto* bas = new QFrame;
    bas->setObjectName(QStringLiteral("blocTotaux"));
    bas->setFrameShape(QFrame::StyledPanel);
    auto* lb = new QVBoxLayout(bas);
    lb->setContentsMargins(16, 10, 16, 12);
    _totaux = new QVBoxLayout;
    lb->addLayout(_totaux);
    _terminer = new QPushButton(QStringLiteral("Terminer"));
    _terminer->setObjectName(QStringLiteral("Terminer"));
    _terminer->setAccessibleName(QStringLiteral("Terminer"));
    _terminer->setMinimumHeight(44);
    _terminer->setStyleSheet(styleBoutonPrincipal());
    connect(_terminer, &QPushButton::clicked, this, [this] { _showModal(); });
    lb->addWidget(_terminer);
    lv->addWidget(bas);
    _pages->addWidget(contenu);
    _pages->setCurrentIndex(1);
}

// Disables the finish button while work is under way so that it cannot be clicked twice. Returning
// early when nothing changes means processingChange is emitted on real transitions only.
void AppercuVentes::_setProcessing(bool v)
{
    if (_processing == v) return;
    _processing = v;
    if (_terminer) {
        _terminer->setEnabled(!v);
        _terminer->setText(v ? QStringLiteral("…") : QStringLiteral("Terminer"));
    }
    emit processingChange(v);
}

// Rebuilds the visible page from the members. Loading takes precedence over an empty cart, so
// "Aucune vente trouvée." does not appear before the fetch has ended. Cards and totals are rebuilt
// only when there are lines to show.
void AppercuVentes::rafraichir()
{
    if (_isLoading) {
        _pages->setCurrentIndex(0);
        return;
    }
    if (_ventes.isEmpty()) {
        _pages->setCurrentIndex(1);
        return;
    }
    _pages->setCurrentIndex(2);
    // Stops at one item to spare the trailing stretch. takeAt hands the layout item over to the
    // caller, hence the delete, while its widget is disposed of separately through
    // retirerPlusTard.
    while (_liste->count() > 1) {
        QLayoutItem* it = _liste->takeAt(0);
        retirerPlusTard(it->widget());
        delete it;
    }
    for (const QVariantMap& v : std::as_const(_ventes)) {
        auto* carte = new QFrame;
        carte->setObjectName(QStringLiteral("ligneVente"));
        carte->setFrameShape(QFrame::StyledPanel);
        auto* g = new QVBoxLayout(carte);
        g->setContentsMargins(12, 8, 12, 8);
        // The fallback name covers an absent or null product; an empty text is not null and is
        // shown as it is.
        const QString nom = v.value(QStringLiteral("produit")).isNull() ? QStringLiteral("Sans nom") : v.value(QStringLiteral("produit")).toString();
        auto* l1 = new QHBoxLayout;
        auto* produit = new QLabel;
        QFont f = produit->font();
        f.setBold(true);
        produit->setFont(f);
        // The text is shortened to 420 pixels using the label's metrics, so the bold font has to
        // be set beforehand. The tooltip keeps the full name.
        produit->setText(produit->fontMetrics().elidedText(nom, Qt::ElideRight, 420));
        produit->setToolTip(nom);
        l1->addWidget(produit, 1);
        l1->addWidget(new QLabel(QStringLiteral("Quantité: ") + apvDeuxDecimales(toDouble(v.value(QStringLiteral("qte"))))));
        auto* l2 = new QHBoxLayout;
        l2->addWidget(new QLabel(QStringLiteral("Prix: ") + apvDeuxDecimales(toDouble(v.value(QStringLiteral("pv"))))), 1);
        l2->addWidget(new QLabel(QStringLiteral("Remise: ") + apvDeuxDecimales(toDouble(v.value(QStringLiteral("remise"))))));
        auto* l3 = new QHBoxLayout;
        const double tva = toDouble(v.value(QStringLiteral("tva")));
        // Tax is added and the discount removed: 100 + 16 - 10 gives 106. _calculateTotalGeneral
        // and the SQL in getTotalsWithConversion apply the same formula, and the three must stay
        // in step for the lines to agree with the totals.
        const double total = toDouble(v.value(QStringLiteral("tot_pv"))) + tva - toDouble(v.value(QStringLiteral("remise")));
        l3->addWidget(new QLabel(QStringLiteral("TVA: ") + apvDeuxDecimales(tva)), 1);
        l3->addWidget(new QLabel(QStringLiteral("Total: ") + apvDeuxDecimales(total) + v.value(QStringLiteral("devise")).toString()));
        g->addLayout(l1);
        g->addLayout(l2);
        g->addLayout(l3);
        // Inserting just before the stretch keeps the cards in the order of _ventes.
        _liste->insertWidget(_liste->count() - 1, carte);
    }
    viderDisposition(_totaux);
    auto ligne = [this](const QString& gauche, const QString& droite, const QString& nom) {
        auto* h = new QHBoxLayout;
        auto* a = new QLabel(gauche);
        auto* b = new QLabel(droite);
        b->setObjectName(nom);
        b->setAccessibleName(gauche);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        h->addWidget(a, 1);
        h->addWidget(b);
        _totaux->addLayout(h);
    };
    for (auto it = _totalsByCurrency.cbegin(); it != _totalsByCurrency.cend(); ++it)
        ligne(QStringLiteral("Total ") + it.key() + QStringLiteral(":"), apvMontant(it.value()) + QLatin1Char(' ') + it.key(),
              QStringLiteral("total_") + it.key());
    // Guarantees a usable divisor for the conversion below even if _taux has not been set.
    const double r = _taux > 0 ? _taux : nombres::tauxParDefaut;
    // As soon as FC is present the converted line is in USD: 10 USD and 5000 FC at a rate of 2500
    // give 10 + 2 = 12 USD. With USD but no FC it goes the other way, 10 USD giving 25000 FC. With
    // neither currency there is no converted line.
    const bool u = _totalsByCurrency.contains(QStringLiteral("USD")), fc = _totalsByCurrency.contains(QStringLiteral("FC"));
    const double U = _totalsByCurrency.value(QStringLiteral("USD")), F = _totalsByCurrency.value(QStringLiteral("FC"));
    if (fc) ligne(QStringLiteral("Total converti (USD) :"), apvMontant(U + F / r) + QStringLiteral(" USD"), QStringLiteral("totalConverti"));
    else if (u) ligne(QStringLiteral("Total converti (FC) :"), apvMontant(U * r) + QStringLiteral(" FC"), QStringLiteral("totalConverti"));
}

// Adds the lines without looking at their currency, so the result is an amount to pay only when
// the cart holds a single one.
double AppercuVentes::_calculateTotalGeneral() const
{
    double t = 0;
    for (const auto& v : _ventes)
        t += toDouble(v.value(QStringLiteral("tot_pv"))) - toDouble(v.value(QStringLiteral("remise"))) + toDouble(v.value(QStringLiteral("tva")));
    return t;
}

// A cart in one currency needs no rate and is summed directly from its lines. From two currencies
// on, the total already converted by getTotalsWithConversion is used instead.
double AppercuVentes::totalAPayer() const { return _totalsByCurrency.size() < 2 ? _calculateTotalGeneral() : _convertedTotal; }

// A cart in a single currency is shown in that currency whatever the preference says. A mixed or
// empty cart uses the preferred currency, or USD if none is set.
QString AppercuVentes::_deviseAffichageTotal() const
{
    if (_totalsByCurrency.size() == 1) return _totalsByCurrency.firstKey();
    return _devise.isEmpty() ? QStringLiteral("USD") : _devise;
}

bool AppercuVentes::_perUserCart() const { return !apvSecteurTable(_secteur); }

// An empty field reads as zero. The currency of the amount paid is resolved from the one chosen,
// the one displayed and the sector, whereas lireRemise takes the chosen discount currency
// directly.
nombres::Saisie AppercuVentes::lireMontantPaye() const
{
    return nombres::lireSaisieMontant(_saisie.montant, deviseSaisieEffective(_saisie.deviseMontant, _deviseAffichageTotal(), _secteur),
                                      {.videVautZero = true});
}

nombres::Saisie AppercuVentes::lireRemise() const
{
    return nombres::lireSaisieMontant(_saisie.remise, _saisie.deviseRemise, {.videVautZero = true});
}

// Brings a discount into the displayed currency: at a rate of 2500, 5 USD become 12500 FC and 5000
// FC become 2 USD. Identical currencies and pairs other than USD and FC return the amount
// unchanged. A rate of 1 or less is treated as unset and replaced by the default.
double AppercuVentes::_convertirRemisePourAffichage(const QString& devise, double montant) const
{
    const QString d = _deviseAffichageTotal();
    const double r = _taux <= 1 ? nombres::tauxParDefaut : _taux;
    if (devise == d) return montant;
    if (devise == QLatin1String("USD") && d == QLatin1String("FC")) return montant * r;
    if (devise == QLatin1String("FC") && d == QLatin1String("USD")) return montant / r;
    return montant;
}

// The text is returned whether or not the bar was shown, so a caller can still use it when the
// screen is no longer displayed.
QString AppercuVentes::message(const QString& texte, bool erreur)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, erreur ? BarreMessage::rouge() : BarreMessage::neutre());
    return texte;
}

QCoro::Task<> AppercuVentes::_initDatabaseAndData()
{
    // Must be captured before the first wait. After a co_await the screen may have been destroyed,
    // and moi is then the way to find out before touching a member.
    QPointer<AppercuVentes> moi(this);
    _isLoading = true;
    rafraichir();
    try {
        auto& p = prefs();
        _idUtilisateur = p.texte(QStringLiteral("id"));
        _devise = p.texte(QStringLiteral("devise"));
        _secteur = p.texte(QStringLiteral("secteur"));
        _iuTable = p.texte(QStringLiteral("iu"));
        _idSuc = p.texte(QStringLiteral("idsuc"));
        _idm = p.texte(QStringLiteral("idm"));
        _ventesCreditActif = p.texte(QStringLiteral("ventes_credit_actif"));
        bool ok = false;
        _taux = p.texte(QStringLiteral("taux"), QStringLiteral("0")).trimmed().toDouble(&ok);
        // Text that is not a finite number becomes 0 here, and the test on 1 or less below then
        // replaces it with the default rate.
        if (!ok || !std::isfinite(_taux)) _taux = 0;
        _internetOnly = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
        _fideliteActive = p.texte(QStringLiteral("fidelite_client")) == QLatin1String("oui");
        if (_taux <= 1) _taux = nombres::tauxParDefaut;
        // A first choice for the input fields. _loadTotals may replace it once the currencies
        // actually in the cart are known.
        _saisie.deviseRemise = _saisie.deviseMontant = _devise.isEmpty() ? QStringLiteral("USD") : _devise;
        if (!_idUtilisateur.isEmpty()) {
            // The local queries made by the two fetches run synchronously, so the database is
            // opened first. Online mode has no need of it.
            if (_internetOnly != QLatin1String("oui")) {
                co_await DatabaseService::instance().database();
            }
            if (!moi) co_return;
            // The cart and its totals are fetched side by side.
            auto ventes = _fetchVentes();
            auto totaux = _loadTotals();
            co_await ventes;
            co_await totaux;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Erreur _initDatabaseAndData: ") + QString::fromUtf8(e.what());
        if (moi) moi->message(QStringLiteral("Erreur de chargement : ") + texteEchec(e, QStringLiteral("Le panier n'a pas pu être lu.")), true);
    }
    if (!moi) co_return;
    // Reached on success and on failure alike, so an error does not leave the screen stuck on the
    // loading page.
    _isLoading = false;
    rafraichir();
}

// Refuses to reach the server unless online mode is on. The refusal is an exception, which
// _fetchVentes and _loadTotals handle in their own catch blocks.
QCoro::Task<QJsonValue> AppercuVentes::_callApi(QString action, QList<QPair<QString, QString>> champs)
{
    if (_internetOnly != QLatin1String("oui")) throw std::runtime_error("Mode hors ligne");
    co_return co_await FideliteService::appeler(action, champs, false);
}

// Gathers the lines in a local list and assigns _ventes only at the end, so a failure midway
// leaves the previous cart intact. Errors are reported here and do not propagate to
// _initDatabaseAndData.
QCoro::Task<> AppercuVentes::_fetchVentes()
{
    QPointer<AppercuVentes> moi(this);
    try {
        QList<QVariantMap> lignes;
        if (_internetOnly == QLatin1String("oui")) {
            const bool parUtilisateur = _perUserCart();
            const QString action = parUtilisateur ? QStringLiteral("get_ventes") : QStringLiteral("get_ventes_table");
            const ChampsFormulaire champs = champsDe(QStringLiteral("idm"), _idm, QStringLiteral("idsuc"), _idSuc,
                                                     parUtilisateur ? QStringLiteral("facture") : QStringLiteral("tableid"),
                                                     parUtilisateur ? _idUtilisateur : _iuTable);
            const QJsonValue r = co_await _callApi(action, champs);
            if (!moi) co_return;
            // A reply that is not an array yields no lines, and the cart is then treated as empty.
            if (r.isArray())
                for (const QJsonValue& v : r.toArray()) lignes.append(apvLigne(v.toObject().toVariantMap()));
        } else {
            RequeteOptions o;
            // Status '3' marks lines still in a cart. While they have it, the facture column holds
            // the user's id for a per-user cart, not an invoice number. The arguments below must
            // follow the order of the placeholders.
            o.where = _perUserCart() ? QStringLiteral("status = '3' AND idm = ? AND id_suc = ? AND facture = ?")
                                     : QStringLiteral("status = '3' AND idm = ? AND id_suc = ? AND tableid = ?");
            o.whereArgs = {_idm, _idSuc, _perUserCart() ? _idUtilisateur : _iuTable};
            for (const auto& v : DatabaseService::instance().query(QStringLiteral("ventes"), o)) lignes.append(apvLigne(v));
        }
        _ventes = lignes;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Erreur _fetchVentes: ") + QString::fromUtf8(e.what());
        if (moi) moi->message(QStringLiteral("Erreur lors du chargement des ventes : ") + texteEchec(e, QStringLiteral("Le panier n'a pas pu être lu.")), true);
    }
}

// Returns totals per currency plus one converted total without changing the screen; _loadTotals
// stores them. The server sends the sums ready made, while offline the database groups the cart
// lines by currency.
QCoro::Task<TotauxPanier> AppercuVentes::getTotalsWithConversion()
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm"), QStringLiteral("no")), suc = p.texte(QStringLiteral("idsuc"), QStringLiteral("no"));
    const QString cible = p.texte(QStringLiteral("devise"), QStringLiteral("FC"));
    QList<QPair<QString, QVariant>> lignes;
    if (_internetOnly == QLatin1String("oui")) {
        ChampsFormulaire c = champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), suc);
        if (_perUserCart()) c += champsDe(QStringLiteral("facture"), _idUtilisateur);
        const QJsonValue r = co_await _callApi(QStringLiteral("get_totals_by_devise"), c);
        const QJsonObject t = r.toObject().value(QStringLiteral("totals")).toObject();
        for (auto it = t.begin(); it != t.end(); ++it) lignes.append({it.key(), it.value().toVariant()});
    } else {
        const Lignes g = DatabaseService::instance().rawQuery(
                QStringLiteral("SELECT devise, SUM(tot_pv + tva - remise) AS total FROM ventes WHERE status = '3' AND idm = ? AND id_suc = ? AND ")
                        + (_perUserCart() ? QStringLiteral("facture = ?") : QStringLiteral("tableid = ?")) + QStringLiteral(" GROUP BY devise"),
                {idm, suc, _perUserCart() ? _idUtilisateur : _iuTable});
        for (const auto& l : g) lignes.append({l.value(QStringLiteral("devise")).toString(), l.value(QStringLiteral("total"))});
    }
    TotauxPanier r;
    for (const auto& [code, total] : lignes) r.totalsByCurrency[code] = toDouble(total);
    // A currency missing from the cart counts as 0. For 5000 FC and 10 USD at a rate of 2500, the
    // converted total is 30000 when the target is FC and 12 otherwise. Other currencies stay in
    // the map but do not enter this figure.
    const double fc = r.totalsByCurrency.value(QStringLiteral("FC")), usd = r.totalsByCurrency.value(QStringLiteral("USD"));
    if (cible == QLatin1String("FC")) r.convertedTotal = fc + usd * _taux;
    else r.convertedTotal = usd + (_taux > 0 ? fc / _taux : 0);
    r.defaultCurrency = cible;
    co_return r;
}

// A failure is only logged: the totals held before stay in place and the cart lines can still be
// shown.
QCoro::Task<> AppercuVentes::_loadTotals()
{
    QPointer<AppercuVentes> moi(this);
    try {
        const TotauxPanier t = co_await getTotalsWithConversion();
        if (!moi) co_return;
        _totalsByCurrency = t.totalsByCurrency;
        _convertedTotal = t.convertedTotal;
        const QString d = _deviseAffichageTotal();
        // Only these four codes are carried over to the amount and discount fields; with another
        // one the earlier choice stands.
        if (d == QLatin1String("USD") || d == QLatin1String("FC") || d == QLatin1String("FCFA") || d == QLatin1String("EURO"))
            _saisie.deviseMontant = _saisie.deviseRemise = d;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Erreur _loadTotals: ") + QString::fromUtf8(e.what());
    }
}

// Reads its settings from the preferences instead of the members, so it does not depend on how far
// the data load has got.
QCoro::Task<> AppercuVentes::genererNumeroFacture()
{
    QPointer<AppercuVentes> moi(this);
    const QDateTime maintenant = Horloge::maintenant();
    const QString prefixe = prefs().texte(QStringLiteral("valeur_initial_facture")).trimmed();
    const QString idm = prefs().texte(QStringLiteral("idm")), suc = prefs().texte(QStringLiteral("idsuc"));
    const bool enLigne = prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    // This timestamp number, F followed by fourteen digits, is also the fallback: if a query or
    // server call below throws before a new number is assigned, it is the one kept.
    QString numero = QStringLiteral("F") + maintenant.toString(QStringLiteral("yyyyMMddHHmmss"));
    try {
        if (!enLigne) co_await DatabaseService::instance().database();
        if (!moi) co_return;
        // A number already borne by an invoice of the branch gives way to the next free one.
        auto dejaPris = [&](const QString& n) {
            // Online, no number is looked up, so the one derived from the server's count or from
            // the clock is taken as it stands.
            if (enLigne) return false;
            return !DatabaseService::instance()
                            .rawQuery(QStringLiteral("SELECT 1 FROM ventes WHERE idm = ? AND id_suc = ? AND facture = ? AND status <> '3' LIMIT 1"), {idm, suc, n})
                            .isEmpty();
        };
        if (!prefixe.isEmpty()) {
            qint64 compte = 0;
            if (enLigne) {
                const QJsonValue r = co_await FideliteService::appeler(QStringLiteral("get_count_factures"),
                                                                       champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), suc), false);
                compte = toInt(r.toObject().value(QStringLiteral("count")).toVariant());
            } else {
                const Lignes l = DatabaseService::instance().rawQuery(
                        QStringLiteral("SELECT COUNT(DISTINCT facture) AS n FROM ventes WHERE idm = ? AND id_suc = ? AND status <> '3'"), {idm, suc});
                compte = l.isEmpty() ? 0 : l.first().value(QStringLiteral("n")).toLongLong();
            }
            // With 41 invoices the first candidate is the prefix followed by 000042; if it is
            // taken, 000043 is tried, and so on. Padding does not truncate, so beyond 999999 the
            // number simply grows to seven digits.
            qint64 n = compte + 1;
            while (dejaPris(prefixe + QString::number(n).rightJustified(6, QLatin1Char('0')))) ++n;
            numero = prefixe + QString::number(n).rightJustified(6, QLatin1Char('0'));
        } else {
            // Moving forward one second at a time keeps the timestamp form while looking for a
            // free number.
            QDateTime t = maintenant;
            while (dejaPris(numero)) {
                t = t.addSecs(1);
                numero = QStringLiteral("F") + t.toString(QStringLiteral("yyyyMMddHHmmss"));
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Erreur numéro de facture: ") + QString::fromUtf8(e.what());
    }
    if (moi) _numeroFacture = numero;
}

QCoro::Task<> AppercuVentes::initiate()
{
    QPointer<AppercuVentes> moi(this);
    // The loyalty points need the cart's keys read by the data load.
    auto modes = _loadPaymentModes();
    co_await modes;
    if (!moi) co_return;
    if (FideliteService::active()) {
        // Points computed offline need the local database, so it is opened before the calculation
        // starts.
        if (FideliteService::enLigne() == false) co_await DatabaseService::instance().database();
        if (!moi) co_return;
        co_await calculerSommePointsVentesOptimise();
    }
}

QCoro::Task<> AppercuVentes::_loadPaymentModes()
{
    QPointer<AppercuVentes> moi(this);
    try {
        const bool enLigne = prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
        QStringList modes = co_await PaymentModeService::instance().getPaymentModes(enLigne);
        if (!moi) co_return;
        // The list is never left empty here, which the call to first() on the next line requires.
        // A mode already chosen is kept as long as it is still offered.
        _modesPaiement = modes.isEmpty() ? QStringList{QStringLiteral("Cash")} : modes;
        if (!_modesPaiement.contains(_saisie.modePaiement)) _saisie.modePaiement = _modesPaiement.first();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Erreur chargement modes paiement: ") + QString::fromUtf8(e.what());
    }
}

// Fills a snapshot of the cart's keys, converted total and discount before waiting, so later
// changes on the screen do not affect a calculation in progress. The points are returned even if
// the screen has gone; only the member update is skipped.
QCoro::Task<double> AppercuVentes::calculerSommePointsVentesOptimise()
{
    QPointer<AppercuVentes> moi(this);
    PanierFidelite p;
    p.facture = prefs().texte(QStringLiteral("id"));
    p.parTable = apvSecteurTable(prefs().texte(QStringLiteral("secteur")));
    p.tableid = prefs().texte(QStringLiteral("iu"));
    p.taux = prefs().texte(QStringLiteral("taux")).trimmed().toDouble();
    p.totalConverti = _convertedTotal;
    p.remise = lireRemise().valeur;
    p.deviseRemise = _saisie.deviseRemise;
    const double pts = co_await FideliteService::instance().calculerSommePointsVentesOptimise(p);
    if (moi) _pointsAchat = pts;
    co_return pts;
}

// Points and reward value are stored together after the wait, so both describe the same client.
QCoro::Task<> AppercuVentes::calculerSoldeClient(QString client)
{
    QPointer<AppercuVentes> moi(this);
    const SoldeFidelite s = co_await FideliteService::instance().calculerSoldeClient(client, false);
    if (!moi) co_return;
    _soldePoints = s.points;
    _valeurRecompense = s.valeur;
}

FeuillePaiement* AppercuVentes::feuille() const { return _feuille.data(); }

void AppercuVentes::_showModal()
{
    // Allows one sheet at a time. _feuille clears itself when the sheet is destroyed, after which
    // a new one can be opened.
    if (_feuille) return;
    _feuille = new FeuillePaiement(this);
    _feuille->ouvrir();
}

void AppercuVentes::ouvrirImpression()
{
    // The sheet is closed before the visibility test, so it goes away even when no print screen
    // follows.
    if (_feuille) _feuille->fermer();
    if (!ecranToujoursAffiche(this)) return;
    if (Navigateur* n = navigateurDe(this)) {
        // The print screen takes the sheet's place; the checkout stays beneath it.
        if (n->courant() == this) n->push(new ImprimerScreen);
        else n->replace(new ImprimerScreen);
    }
}

// Records the sale once a mobile payment has gone through, and reports failure by throwing since
// it returns no value. The screen is received as a guarded pointer because it may have been closed
// in the meantime.
QCoro::Task<> AppercuVentes::finaliserPaiementMobile(QPointer<AppercuVentes> ecran, QString client, QString telephone)
{
    if (!ecran) throw std::runtime_error("La vente n'est plus ouverte.");
    // The whole total is entered as the amount paid, with a dot and two decimals, before
    // _handleSave runs.
    ecran->_saisie.montant = QString::number(ecran->totalAPayer(), 'f', 2);
    const bool fait = co_await ecran->_handleSave(client, telephone);
    if (!fait) throw std::runtime_error("La vente n'a pas été enregistrée.");
}

// Gives the cart an identity that can be compared: sorting makes two lists equal when they hold
// the same lines in a different order. A line without iu uses its id behind a "#", which sets it
// apart from a plain iu; lines with iu "b7" and with id 12 alone give "#12", "b7".
QStringList AppercuVentes::clesLignes() const
{
    QStringList cles;
    for (const auto& v : _ventes) {
        const QString iu = v.value(QStringLiteral("iu")).toString();
        cles << (iu.isEmpty() ? QStringLiteral("#") + v.value(QStringLiteral("id")).toString() : iu);
    }
    cles.sort();
    return cles;
}
}
