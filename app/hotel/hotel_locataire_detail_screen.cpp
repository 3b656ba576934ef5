/*
 * Shows one tenant's sheet: a summary, the unpaid months, the rent history and the deposit
 * movements, with forms that collect rent, move the deposit, settle past months, cancel entries
 * and print. _load reads the database into locals, copies them to the members in one go and calls
 * dessiner, which builds the widgets from those members alone. The actions that write follow one
 * path: form, checks, write through the service, then _load again, so that the figures and any
 * receipt come from reloaded data. These methods are coroutines, and the screen may be destroyed
 * while one is suspended, so a QPointer is tested before members are touched again. The Occupation
 * counter marks the screen busy for the length of each coroutine that declares one.
 */
#include "hotel/hotel_locataire_detail_screen.h"
#include "components/vider_disposition.h"
#include "ecrans_secteur/pages_chargement.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "hotel/locataires_mois.h"
#include "hotel/outils_ecrans_hotel.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/mode_paiement_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

using hotel::LigneRecu;
using hotel::montantFr;
using hotel::reel;
using hotel::texteOu;

namespace {
QString texteDet(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// An amount of the rent sheet as typed, in the tenant's currency: 0 or more, an empty field
// reading 0. A refused text reads 0 in the live figures; saving refuses it with its reason.
const nombres::ReglesSaisie reglesLoyer{.videVautZero = true};
double saisieDet(const QLineEdit* champ, const QString& devise) { return nombres::lireSaisieMontant(champ->text(), devise, reglesLoyer).valeur; }

// Counts an operation in progress on the screen for as long as it lives (the screen may be gone
// by the time the operation ends).
struct Occupation {
    // Becomes null by itself when the screen is destroyed, which is what lets the destructor skip
    // a screen that is gone.
    QPointer<HotelLocataireDetailScreen> ecran;
    explicit Occupation(HotelLocataireDetailScreen* e) : ecran(e) { e->ajusterOccupe(1); }
    // As a local of a coroutine it runs on every way out: normal end, early co_return or
    // exception. Occupations nest: collecting rent holds one while the _load it awaits holds
    // another, so the adjustments add up to 2 and come back to 0.
    ~Occupation()
    {
        if (ecran) ecran->ajusterOccupe(-1);
    }
    // A copy would take 1 off twice for a single 1 added, and the screen would look idle while
    // work is still going on.
    Occupation(const Occupation&) = delete;
    Occupation& operator=(const Occupation&) = delete;
};

// The label wraps, so long text grows downwards instead of widening the column. An empty name or
// style leaves the widget's default in place.
QLabel* etiquetteDet(const QString& texte, QWidget* parent, const QString& nom = {}, const QString& style = {})
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    if (!nom.isEmpty()) l->setObjectName(nom);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

QFrame* separation(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
    return f;
}

// Builds one line of the live summary: the caption takes the spare width and the value keeps to
// the right. The name goes to the value label, so that the figure itself can be found by object
// name.
QWidget* ligneRecap(QWidget* parent, const QString& libelle, const QString& valeur, const QString& nom, bool fort = false)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(etiquetteDet(libelle, w, {}, QStringLiteral("font-size:13px;")), 1);
    auto* v = new QLabel(valeur, w);
    v->setObjectName(nom);
    v->setStyleSheet(fort ? QStringLiteral("font-size:13.5px;font-weight:bold;color:#00695C;") : QStringLiteral("font-size:13.5px;font-weight:500;"));
    h->addWidget(v);
    return w;
}

// Turns a date into the month key used by the rent rows, dropping the day: 15 March 2024 gives
// 2024-03. With four digits for the year and two for the month, such keys sort as text in date
// order.
QString periodeDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM")); }
}

// Builds the fixed frame once: title bar, loading and error pages, and the scrolling page. The
// content that depends on data is left to dessiner, so nothing of the tenant but the name shows
// before the first load is done.
HotelLocataireDetailScreen::HotelLocataireDetailScreen(QVariantMap locataire, QWidget* parent)
    : QWidget(parent), _locataire(std::move(locataire))
{
    setObjectName(QStringLiteral("HotelLocataireDetailScreen"));
    BarreEcran* barre = nullptr;
    QVBoxLayout* colonne = pages_chargement::colonneAvecBarre(this, texteDet(_locataire.value(QStringLiteral("nom"))), &barre);
    _pdf = boutonIcone(QStringLiteral("picture_as_pdf"), QStringLiteral("Situation du locataire (PDF)"), barre, QStringLiteral("situationPdf"));
    _pdf->setAccessibleName(QStringLiteral("Situation du locataire (PDF)"));
    _pdf->setAutoRaise(true);
    poserIcone(_pdf, QStringLiteral("picture_as_pdf"), Qt::white);
    // The report is made from members that are still empty here, so the button waits for _load to
    // enable it.
    _pdf->setEnabled(false);
    barre->ajouterAction(_pdf);
    connect(_pdf, &QToolButton::clicked, this, [this] { _situationClientPdf(); });
    // The callback handed to the loading pages starts a whole new _load, with its own generation
    // number.
    const auto p = pages_chargement::creerPagesChargement(this, [this] { _load(); });
    _pages = p.pages;
    _erreur = p.erreur;
    colonne->addWidget(_pages, 1);
    auto* defil = new QScrollArea(_pages);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _contenu = new QWidget(defil);
    _contenu->setObjectName(QStringLiteral("detailLocataire"));
    auto* racine = new QVBoxLayout(_contenu);
    racine->setContentsMargins(0, 0, 0, 0);
    // This stretch stays for the life of the screen. dessiner inserts its column at index 0, above
    // it, so a short sheet is held at the top.
    racine->addStretch(1);
    defil->setWidget(_contenu);
    // _load shows this page by its number, 2, so it has to be the third one of the stack. Adding a
    // page before it means changing that number too.
    _pages->addWidget(defil);
    // A QCoro task starts at once and runs up to its first real suspension inside this
    // constructor, so the members _load uses (_pdf, _pages, _erreur, _contenu) must be set before
    // this call. The task is dropped, and the coroutine carries on without it.
    _load();
}

QString HotelLocataireDetailScreen::devise() const { return hotel::deviseLocataire(_locataire); }

// Expresses the deposit as a number of rental units. With a room tariff the unit is the one of its
// mode; without one, the monthly rent is the price and the unit is a month. A balance of 600 with
// no tariff and a rent of 300 is thus measured at 300 per month. An empty answer stays empty, with
// no sign in front, and dessiner then leaves the line out.
QString HotelLocataireDetailScreen::_garantieEquiv() const
{
    const double loyer = reel(_locataire.value(QStringLiteral("loyer_mensuel")));
    // _prixUnite stays 0 when no tariff was found or its reading failed, so 0 stands for no tariff
    // and not for a free room.
    const bool duTarif = _prixUnite > 0;
    const double pu = duTarif ? _prixUnite : loyer;
    const QString q = hotel::garantieEnUnites(_solde, pu, duTarif ? hotel::uniteDuMode(_mode) : QStringLiteral("mois"));
    return q.isEmpty() ? QString() : QStringLiteral("≈ ") + q;
}

Lignes HotelLocataireDetailScreen::_moisImpayes() const { return hotel::moisImpayesReels(_locataire, _loyers); }

// Returns the first row of that month, or an empty map when there is none; amounts read from the
// empty map then count as 0.
QVariantMap HotelLocataireDetailScreen::_loyerDe(const QString& periode) const
{
    for (const auto& l : _loyers)
        if (texteDet(l.value(QStringLiteral("periode"))) == periode) return l;
    return {};
}

// Reads all the sheet needs, then publishes it in one step. Balance, deposit movements and rents
// are required: if one fails, the error page is shown. The room's tariff is optional, and its
// failure merely costs the equivalent in tariff units.
QCoro::Task<> HotelLocataireDetailScreen::_load()
{
    QPointer<HotelLocataireDetailScreen> moi(this);
    Occupation occ(this);
    // Numbers this load so that a newer one can overtake it. If load 1 is suspended when load 2
    // starts, _generation becomes 2, and load 1 finds 1 != 2 on waking and leaves without touching
    // the screen.
    const int generation = ++_generation;
    // The service, the tenant and the identifier are copied into the coroutine's frame, since the
    // members vanish with the screen while a read is pending.
    HotelService service = _service;
    const QString iu = texteDet(_locataire.value(QStringLiteral("iu")));
    const QVariantMap locataire = _locataire;
    _loading = true;
    _pdf->setEnabled(false);
    // Results gather in locals until the last check below. Writing them straight to the members
    // would let dessiner or a report mix old and new figures between two reads.
    double solde = 0;
    Lignes garanties, loyers;
    QString mode = QStringLiteral("mois");
    double prix = 0;
    QStringList modes;
    try {
        solde = co_await service.soldeGarantie(iu);
        garanties = co_await service.getGaranties(iu);
        loyers = co_await service.getLoyers(iu);
    } catch (const SqliteErreur& e) {
        // The order of the two tests matters: _generation belongs to the screen, so it may be read
        // only once moi is known to be alive. An overtaken load also leaves _loading alone, as
        // that flag now speaks for the newer load.
        if (!moi || generation != _generation) co_return;
        _loading = false;
        pages_chargement::afficherEchecChargement({_pages, _erreur}, messageEchecBase(e, QStringLiteral("La fiche du locataire n'a pas pu être chargée.")));
        co_return;
    } catch (const std::exception& e) {
        if (!moi || generation != _generation) co_return;
        _loading = false;
        pages_chargement::afficherEchecChargement({_pages, _erreur}, QString::fromUtf8(e.what()));
        co_return;
    }
    // A separate block keeps a tariff failure from hiding the sheet. It is written to the journal,
    // and mode and price keep their defaults, mois and 0, which sends _garantieEquiv back to the
    // monthly rent.
    try {
        const Lignes chambres = co_await service.getChambres();
        const Lignes tarifs = co_await service.getTarifs();
        const QVariantMap c = hotel::chambreDuLocataire(locataire, chambres);
        // No room, or no tariff for it, is an ordinary case and leaves the same defaults as a
        // failure.
        if (!c.isEmpty()) {
            const QVariantMap t = hotel::_tarifDe(c, tarifs);
            if (!t.isEmpty()) {
                mode = texteOu(t.value(QStringLiteral("mode")), QStringLiteral("mois"));
                prix = reel(t.value(QStringLiteral("prix")));
            }
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("🏨 [Locataires] tarif de la chambre : ") + QString::fromUtf8(e.what()));
    }
    // A preference that was not set reads as non, so the online-only choice of payment modes needs
    // an explicit oui.
    const bool enLigne = prefs().getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non")) == QLatin1String("oui");
    modes = co_await PaymentModeService::instance().getPaymentModes(enLigne);
    // Last check before the results are published. No co_await follows it in this method, so
    // nothing can slip in between the assignments, the drawing and the page change.
    if (!moi || generation != _generation) co_return;
    _role = prefs().getString(QStringLiteral("role")).value_or(QString());
    // The list is kept non-empty, so the mode boxes of the rent and deposit forms have at least
    // Cash to offer.
    _modes = modes.isEmpty() ? QStringList{QStringLiteral("Cash")} : modes;
    _solde = solde;
    _garanties = garanties;
    _loyers = loyers;
    _mode = mode;
    _prixUnite = prix;
    _loading = false;
    _pdf->setEnabled(true);
    // The column is drawn before its page is shown, so the previous content does not flash up
    // first.
    dessiner();
    _pages->setCurrentIndex(2);
}

// Builds the sheet from the members alone, without reading the database, so it has to follow the
// assignments in _load. All the widgets of the column hang under _corps, and replacing that one
// widget replaces the lot.
void HotelLocataireDetailScreen::dessiner()
{
    // The whole column is built anew: the old one leaves the screen at once and is deleted once
    // the event that may have started this drawing (a button of it) is over.
    if (_corps) {
        _corps->hide();
        _corps->setParent(nullptr);
        _corps->deleteLater();
    }
    _corps = new QWidget(_contenu);
    _colonne = new QVBoxLayout(_corps);
    _colonne->setContentsMargins(16, 12, 16, 24);
    // Index 0 places the new column above the permanent stretch; appending it would put it
    // underneath.
    static_cast<QVBoxLayout*>(_contenu->layout())->insertWidget(0, _corps);
    const QString dev = devise();
    // The role is compared in lower case, so Admin and ADMIN count alike. It decides whether the
    // cancel buttons of the rent and deposit rows are created.
    const bool admin = _role.toLower() == QLatin1String("admin");
    auto* resume = new QFrame(_corps);
    resume->setObjectName(QStringLiteral("resumeLocataire"));
    resume->setStyleSheet(QStringLiteral("#resumeLocataire{background:#E0F2F1;border-radius:10px;}"));
    auto* vr = new QVBoxLayout(resume);
    const QString bien = texteDet(_locataire.value(QStringLiteral("bien")));
    vr->addWidget(etiquetteDet(bien.isEmpty() ? QStringLiteral("Bien non précisé") : bien, resume, QStringLiteral("bienResume"),
                               QStringLiteral("font-weight:bold;font-size:15px;")));
    vr->addWidget(etiquetteDet(QStringLiteral("Tél : ") + texteOu(_locataire.value(QStringLiteral("tel")), QStringLiteral("-")), resume));
    vr->addWidget(etiquetteDet(QStringLiteral("Loyer mensuel : ") + montantFr(reel(_locataire.value(QStringLiteral("loyer_mensuel")))) +
                                   QLatin1Char(' ') + dev,
                               resume, QStringLiteral("loyerResume")));
    vr->addWidget(etiquetteDet(QStringLiteral("Jour d'échéance : ") + texteDet(_locataire.value(QStringLiteral("jour_echeance"))), resume));
    // Green needs a balance above 0; an exhausted deposit, at exactly 0, is already red, like a
    // negative one.
    vr->addWidget(etiquetteDet(QStringLiteral("Solde garantie : ") + montantFr(_solde) + QLatin1Char(' ') + dev, resume,
                               QStringLiteral("soldeGarantie"),
                               _solde > 0 ? QStringLiteral("font-weight:bold;color:#1B5E20;") : QStringLiteral("font-weight:bold;color:#C62828;")));
    const QString equiv = _garantieEquiv();
    if (!equiv.isEmpty())
        vr->addWidget(etiquetteDet(QStringLiteral("Équivalent garantie : ") + equiv, resume, QStringLiteral("equivalentGarantie"),
                                   QStringLiteral("color:#00897B;")));
    // Worked out once and used twice, for the warning in the summary and for the detailed list
    // further down, so their counts agree.
    const Lignes impayes = _moisImpayes();
    if (!impayes.isEmpty())
        vr->addWidget(etiquetteDet(QStringLiteral("⚠ ") + QString::number(impayes.size()) + QStringLiteral(" mois impayé(s)"), resume,
                                   QStringLiteral("alerteImpayes"), QStringLiteral("font-weight:bold;color:#C62828;")));
    _colonne->addWidget(resume);

    auto* rangee = new QHBoxLayout;
    auto* loyer = new QPushButton(icone(QStringLiteral("payments")), QStringLiteral("Loyer"), _corps);
    loyer->setObjectName(QStringLiteral("boutonLoyer"));
    loyer->setStyleSheet(QStringLiteral("background:#2E7D32;color:white;padding:8px;border-radius:6px;"));
    auto* garantie = new QPushButton(icone(QStringLiteral("savings")), QStringLiteral("Garantie"), _corps);
    garantie->setObjectName(QStringLiteral("boutonGarantie"));
    rangee->addWidget(loyer, 1);
    rangee->addWidget(garantie, 1);
    _colonne->addLayout(rangee);
    auto* regul = new QPushButton(QStringLiteral("Régulariser (cocher les mois payés)"), _corps);
    regul->setObjectName(QStringLiteral("boutonRegulariser"));
    _colonne->addWidget(regul);
    // The tasks returned by these three actions are dropped, and each coroutine keeps running on
    // its own. Errors must therefore be dealt with inside the action, as no caller is there to
    // receive them.
    connect(loyer, &QPushButton::clicked, this, [this] { _encaisserLoyer(); });
    connect(garantie, &QPushButton::clicked, this, [this] { _mouvementGarantie(); });
    connect(regul, &QPushButton::clicked, this, [this] { _regulariserMois(); });

    if (!impayes.isEmpty()) {
        _colonne->addWidget(separation(_corps));
        _colonne->addWidget(etiquetteDet(QStringLiteral("⚠ Mois impayés (") + QString::number(impayes.size()) + QLatin1Char(')'), _corps,
                                         QStringLiteral("titreImpayes"), QStringLiteral("font-weight:bold;color:#C62828;")));
        for (const auto& m : impayes) {
            auto* w = new QWidget(_corps);
            w->setObjectName(QStringLiteral("ligneImpaye"));
            auto* h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(etiquetteDet(QStringLiteral("📅 ") + m.value(QStringLiteral("periode")).toString(), w), 1);
            // The month's own currency comes first; the tenant's stands in when the row has none.
            h->addWidget(etiquetteDet(QStringLiteral("Reste ") + montantFr(hotel::resteDuMois(m)) + QLatin1Char(' ') +
                                          texteOu(m.value(QStringLiteral("devise")), dev),
                                      w, QStringLiteral("resteImpaye"), QStringLiteral("color:#C62828;")));
            _colonne->addWidget(w);
        }
    }

    _colonne->addWidget(separation(_corps));
    auto* entete = new QHBoxLayout;
    entete->addWidget(etiquetteDet(QStringLiteral("Historique des loyers"), _corps, {}, QStringLiteral("font-weight:bold;")), 1);
    auto* filtrer = new QPushButton(QStringLiteral("Filtrer / PDF"), _corps);
    filtrer->setObjectName(QStringLiteral("boutonHistorique"));
    filtrer->setFlat(true);
    connect(filtrer, &QPushButton::clicked, this, [this] { _historiqueLoyersDates(); });
    entete->addWidget(filtrer);
    _colonne->addLayout(entete);
    if (_loyers.isEmpty()) _colonne->addWidget(etiquetteDet(QStringLiteral("Aucune échéance enregistrée."), _corps, QStringLiteral("aucuneEcheance"), QStringLiteral("color:#757575;")));
    for (const auto& l : _loyers) {
        const double du = reel(l.value(QStringLiteral("montant_du")));
        const double paye = reel(l.value(QStringLiteral("montant_paye")));
        // An overpaid month shows no remainder rather than a negative one: due 300 and paid 320
        // give 0, not -20.
        const double reste = std::max(0.0, du - paye);
        const int n = int(hotel::tranchesDuMois(l).size());
        const QString statut = texteDet(l.value(QStringLiteral("statut")));
        const QString d = texteDet(l.value(QStringLiteral("devise")));
        // Red is the fallback, so an empty or unknown status looks unpaid instead of passing for
        // settled.
        const QString couleur = statut == QLatin1String("paye") ? QStringLiteral("#2E7D32")
                                : statut == QLatin1String("partiel") ? QStringLiteral("#EF6C00")
                                                                     : QStringLiteral("#C62828");
        auto* w = new QFrame(_corps);
        w->setObjectName(QStringLiteral("ligneLoyer"));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 4, 0, 4);
        auto* ic = new QLabel(w);
        ic->setPixmap(icone(QStringLiteral("receipt"), QColor(couleur)).pixmap(22, 22));
        h->addWidget(ic);
        auto* textes = new QVBoxLayout;
        textes->addWidget(etiquetteDet(texteDet(l.value(QStringLiteral("periode"))) + QStringLiteral("  ·  ") + statut, w, QStringLiteral("titreLoyer"),
                                       QStringLiteral("font-weight:bold;")));
        QString sous = QStringLiteral("Dû ") + montantFr(du) + QStringLiteral(" · Payé ") + montantFr(paye) + QLatin1Char(' ') + d;
        const double deduit = reel(l.value(QStringLiteral("deduit_garantie")));
        if (deduit > 0) sous += QStringLiteral(" · dont garantie ") + montantFr(deduit);
        // Collects the parts that apply, so the separators come out right whatever is missing. Due
        // 300, paid 100 in two instalments with a readable date gives the last payment, the
        // remainder of 200 and the count of 2; with no part at all, no second line is added.
        QStringList details;
        const QString date = HotelService::fmtDateConso(l.value(QStringLiteral("date_paiement")));
        // The date is shown when money was received, so a date on a month with nothing paid is not
        // presented as a payment.
        if (paye > 0 && !date.isEmpty()) details << QStringLiteral("Dernier versement ") + date;
        if (reste > 0) details << QStringLiteral("Reste ") + montantFr(reste) + QLatin1Char(' ') + d;
        if (n > 1) details << QString::number(n) + QStringLiteral(" versements");
        if (!details.isEmpty()) sous += QLatin1Char('\n') + details.join(QStringLiteral(" · "));
        textes->addWidget(etiquetteDet(sous, w, QStringLiteral("sousTitreLoyer"), QStringLiteral("color:#616161;")));
        h->addLayout(textes, 1);
        if (n >= 1) {
            auto* voir = boutonIcone(QStringLiteral("chevron_right"), QStringLiteral("Versements"), w, QStringLiteral("detailMois"));
            voir->setAccessibleName(QStringLiteral("Versements ") + texteDet(l.value(QStringLiteral("periode"))));
            // The row is captured by value. The reload that follows an action replaces _loyers,
            // and a reference into it would dangle while this button waits to be deleted.
            connect(voir, &QToolButton::clicked, this, [this, l] { _detailTranches(l); });
            h->addWidget(voir);
        }
        if (admin) {
            auto* annuler = boutonIcone(QStringLiteral("delete"), QStringLiteral("Annuler cette échéance"), w, QStringLiteral("annulerLoyer"));
            annuler->setIcon(icone(QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28)));
            const QString iu = texteDet(l.value(QStringLiteral("iu")));
            const QString mots = QStringLiteral("le loyer ") + texteDet(l.value(QStringLiteral("periode")));
            // The identifier and the wording are copied for the same reason as the row above. The
            // value true sends _annulerLigne to the cancellation of a rent; the deposit rows pass
            // false.
            connect(annuler, &QToolButton::clicked, this, [this, iu, mots] { _annulerLigne(iu, true, mots); });
            h->addWidget(annuler);
        }
        _colonne->addWidget(w);
    }

    _colonne->addWidget(separation(_corps));
    _colonne->addWidget(etiquetteDet(QStringLiteral("Mouvements de garantie"), _corps, {}, QStringLiteral("font-weight:bold;")));
    if (_garanties.isEmpty()) _colonne->addWidget(etiquetteDet(QStringLiteral("Aucun mouvement."), _corps, QStringLiteral("aucunMouvement"), QStringLiteral("color:#757575;")));
    for (const auto& g : _garanties) {
        const QString type = texteDet(g.value(QStringLiteral("type")));
        auto* w = new QFrame(_corps);
        w->setObjectName(QStringLiteral("ligneMouvement"));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 4, 0, 4);
        auto* ic = new QLabel(w);
        // Whatever is not depot is drawn as money leaving the deposit, which covers deduction and
        // restitution alike.
        const bool depot = type == QLatin1String("depot");
        ic->setPixmap(icone(depot ? QStringLiteral("add_circle") : QStringLiteral("remove_circle"),
                            depot ? QColor(0x2E, 0x7D, 0x32) : QColor(0xC6, 0x28, 0x28))
                          .pixmap(22, 22));
        h->addWidget(ic);
        auto* textes = new QVBoxLayout;
        textes->addWidget(etiquetteDet(type + QStringLiteral("  ·  ") + montantFr(reel(g.value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                                           texteDet(g.value(QStringLiteral("devise"))),
                                       w, QStringLiteral("titreMouvement"), QStringLiteral("font-weight:bold;")));
        textes->addWidget(etiquetteDet(texteDet(g.value(QStringLiteral("motif"))), w, QStringLiteral("motifMouvement"), QStringLiteral("color:#616161;")));
        h->addLayout(textes, 1);
        if (admin) {
            auto* annuler = boutonIcone(QStringLiteral("delete"), QStringLiteral("Annuler ce mouvement"), w, QStringLiteral("annulerMouvement"));
            annuler->setIcon(icone(QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28)));
            const QString iu = texteDet(g.value(QStringLiteral("iu")));
            const QString mots = QStringLiteral("le mouvement de garantie (") + type + QLatin1Char(')');
            connect(annuler, &QToolButton::clicked, this, [this, iu, mots] { _annulerLigne(iu, false, mots); });
            h->addWidget(annuler);
        }
        _colonne->addWidget(w);
    }
    _colonne->addStretch(1);
}

// ---- Rent collection

QCoro::Task<> HotelLocataireDetailScreen::_encaisserLoyer()
{
    // Collects one instalment of a month's rent. The form shows live figures from the loaded
    // rents, the service records the instalment, and _load refreshes the sheet before the receipt
    // is made. Giving up the form, a failed write or a destroyed screen ends the method with no
    // receipt.
    QPointer<HotelLocataireDetailScreen> moi(this);
    Occupation occ(this);
    HotelService service = _service;
    const QString dev = devise();
    const double loyerMensuel = reel(_locataire.value(QStringLiteral("loyer_mensuel")));
    const Lignes loyers = _loyers;
    // Looks up a month in a copy of the rents taken when the form opens. It repeats _loyerDe
    // without needing the screen, so the form's handlers hold no pointer to it.
    const auto loyerDe = [loyers](const QString& p) {
        for (const auto& l : loyers)
            if (texteDet(l.value(QStringLiteral("periode"))) == p) return l;
        return QVariantMap();
    };
    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Encaisser un loyer (par tranche)"), QStringLiteral("formulaireLoyer"),
                                         QStringLiteral("enregistrerVersement"));
    f->enregistrer()->setText(QStringLiteral("Enregistrer ce versement"));
    f->activerDefilement();
    f->champs()->addWidget(etiquetteDet(QStringLiteral("Vous pouvez encaisser en plusieurs fois sur le même mois : saisissez le montant de CE "
                                                       "versement. Chaque tranche est conservée dans l'historique. (Situation initiale : "
                                                       "période passée + versement déjà reçu, 0 si impayé.)"),
                                        f->panneau(), {}, QStringLiteral("color:#757575;font-size:11px;")));
    QLineEdit* periode = f->ligne(QStringLiteral("Période (AAAA-MM) *"), QStringLiteral("periodeLoyer"), periodeDate(Horloge::maintenant().date()));
    auto* rangee = new QWidget(f->panneau());
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    QWidget* g = f->colonne(rangee);
    QWidget* d = f->colonne(rangee);
    lr->addWidget(g, 1);
    lr->addWidget(d, 1);
    QLineEdit* du = f->ligne(QStringLiteral("Montant dû (mois)"), QStringLiteral("montantDu"), nombres::reelCourt(loyerMensuel), g);
    // Both amounts start at the full monthly rent. For a month already paid in part, the button
    // below replaces this one with what is left.
    QLineEdit* tranche = f->ligne(QStringLiteral("Ce versement"), QStringLiteral("ceVersement"), nombres::reelCourt(loyerMensuel), d);
    f->champs()->addWidget(rangee);
    auto* solder = new QPushButton(f->panneau());
    solder->setObjectName(QStringLiteral("solderReste"));
    f->champs()->addWidget(solder, 0, Qt::AlignRight);
    auto* recap = new QFrame(f->panneau());
    recap->setObjectName(QStringLiteral("recapLoyer"));
    recap->setStyleSheet(QStringLiteral("#recapLoyer{border:1px solid #BDBDBD;border-radius:6px;}"));
    auto* vr = new QVBoxLayout(recap);
    f->champs()->addWidget(recap);
    QLineEdit* deduction = f->ligne(QStringLiteral("Déduire de la garantie (retard)"), QStringLiteral("deductionGarantie"), QStringLiteral("0"));
    f->champs()->addWidget(etiquetteDet(QStringLiteral("Solde garantie actuel : ") + montantFr(_solde) + QLatin1Char(' ') + dev, f->panneau(),
                                        QStringLiteral("soldeActuel"), QStringLiteral("color:#616161;")));
    // Cash is preselected when offered, otherwise the first mode. value() with a default returns
    // Cash on an empty list, where an index of 0 would be out of range.
    const QString modeDepart = _modes.contains(QStringLiteral("Cash")) ? QStringLiteral("Cash") : _modes.value(0, QStringLiteral("Cash"));
    QComboBox* mode = f->choix(QStringLiteral("Mode de paiement (entrée caisse)"), QStringLiteral("modeLoyer"), _modes, modeDepart);
    auto* tranches = new QWidget(f->panneau());
    auto* vt = new QVBoxLayout(tranches);
    vt->setContentsMargins(0, 0, 0, 0);
    f->champs()->addWidget(tranches);
    // Recomputes the figures for the typed month and amounts, at opening and after every change.
    // The lambda captures by value, so the pointers and the copied rents stay usable after this
    // method has suspended.
    const auto rafraichir = [=] {
        const QVariantMap rec = loyerDe(periode->text().trimmed());
        const double paye = reel(rec.value(QStringLiteral("montant_paye")));
        const double montantDu = saisieDet(du, dev);
        const double t = saisieDet(tranche, dev);
        // With 300 due and 100 paid, typing 150 gives 200 before and 50 after. Typing 250 would
        // give -50 after, which is brought up to 0.
        const double avant = std::max(0.0, montantDu - paye);
        const double apres = std::max(0.0, montantDu - paye - t);
        solder->setText(QStringLiteral("Solder le reste (") + montantFr(avant) + QLatin1Char(')'));
        solder->setEnabled(avant > 0);
        // The plain number travels with the button, so the click need not read it back from the
        // formatted caption.
        solder->setProperty("reste", avant);
        // The summary rows are emptied first, otherwise each keystroke would add three more under
        // the old ones. The instalment list below is cleared for the same reason.
        viderDisposition(vr);
        vr->addWidget(ligneRecap(recap, QStringLiteral("Déjà payé ce mois"), montantFr(paye) + QLatin1Char(' ') + dev, QStringLiteral("dejaPaye")));
        vr->addWidget(ligneRecap(recap, QStringLiteral("Reste avant ce versement"), montantFr(avant) + QLatin1Char(' ') + dev, QStringLiteral("resteAvant")));
        vr->addWidget(ligneRecap(recap, QStringLiteral("Reste après ce versement"), montantFr(apres) + QLatin1Char(' ') + dev, QStringLiteral("resteApres"), true));
        viderDisposition(vt);
        QVariantList liste = hotel::tranchesDuMois(rec);
        if (!liste.isEmpty()) {
            vt->addWidget(etiquetteDet(QStringLiteral("Tranches déjà versées (") + QString::number(liste.size()) + QLatin1Char(')'), tranches,
                                       QStringLiteral("titreTranches"), QStringLiteral("font-weight:bold;")));
            // Walks the list backwards, so the instalment stored last is on top.
            for (auto it = liste.crbegin(); it != liste.crend(); ++it) {
                const QVariantMap e = it->toMap();
                auto* w = new QWidget(tranches);
                auto* h = new QHBoxLayout(w);
                h->setContentsMargins(0, 0, 0, 0);
                h->addWidget(etiquetteDet(QStringLiteral("• ") + montantFr(reel(e.value(QStringLiteral("montant")))) + QLatin1Char(' ') + dev, w,
                                          QStringLiteral("trancheVersee")),
                             1);
                h->addWidget(new QLabel(HotelService::fmtDateConso(e.value(QStringLiteral("date"))), w));
                vt->addWidget(w);
            }
        }
    };
    // Needed once by hand: the fields were filled before the signals were connected, and the
    // settle button has no caption until this runs.
    rafraichir();
    // The form is the context object, so these connections end with it and the handler cannot run
    // on deleted fields.
    for (QLineEdit* e : {periode, du, tranche}) connect(e, &QLineEdit::textChanged, f, rafraichir);
    // Writing the text fires textChanged, which refreshes the summary. With 200 left, the field
    // receives 200.00 and the remainder after payment falls to 0.
    connect(solder, &QPushButton::clicked, f, [solder, tranche] { tranche->setText(QString::number(solder->property("reste").toDouble(), 'f', 2)); });
    // Accepts the form when the month is not blank and the three amounts can be read. The loop
    // stops at the first refused field. An empty amount passes, as reglesLoyer reads it as 0.
    f->valide = [f, periode, du, tranche, deduction, dev] {
        if (periode->text().trimmed().isEmpty()) return false;
        for (const QLineEdit* e : {du, tranche, deduction})
            if (!f->montant(e, dev, reglesLoyer)) return false;
        return true;
    };
    const bool confirme = co_await f->executer();
    // The fields are read after this point, so both an accepted form and a live screen are
    // required first.
    if (!confirme || !moi) co_return;
    const double montantDu = saisieDet(du, dev);
    const double t = saisieDet(tranche, dev);
    const double ded = saisieDet(deduction, dev);
    const QString p = periode->text().trimmed();
    const QString m = mode->currentText();
    // Taken from the rents as they were before the write; it is needed below if the service does
    // not return the new total.
    const double payeAvant = reel(loyerDe(p).value(QStringLiteral("montant_paye")));
    const QString nom = texteDet(_locataire.value(QStringLiteral("nom")));
    const QString tel = texteDet(_locataire.value(QStringLiteral("tel")));
    const QString iu = texteDet(_locataire.value(QStringLiteral("iu")));
    QVariantMap r;
    // Database errors and other exceptions part ways here: the first go to the message with a
    // sentence of context, the others are also put in the journal. The method stops in both cases,
    // so no receipt is issued for an unrecorded payment.
    try {
        r = co_await service.ajouterTrancheLoyer(nom, tel, dev, iu, m, ded, montantDu, t, p);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le versement n'a pas été enregistré."));
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("🏨 [Locataires] versement non enregistré : ") + QString::fromUtf8(e.what()));
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    // The reload comes before the receipt because _recuLoyer prints _solde, which a deduction has
    // just changed, and because the date below may be taken from the reloaded row.
    co_await _load();
    if (!moi) co_return;
    // The total returned by the service wins. Otherwise it is rebuilt from the earlier amount plus
    // this instalment: 100 already paid and 150 now give 250.
    const double total = r.contains(QStringLiteral("montant_paye")) ? reel(r.value(QStringLiteral("montant_paye"))) : payeAvant + t;
    const QString s = r.value(QStringLiteral("statut")).toString();
    QString libelle;
    // The status returned by the service is used when it is paye or partiel. For other values it
    // is worked out: 250 of 300 is partial, 300 of 300 is paid, 0 is unpaid. The test on montantDu
    // keeps a month with nothing due from being called paid, since 0 <= 0 would otherwise pass.
    if (s == QLatin1String("paye")) libelle = QStringLiteral("payé");
    else if (s == QLatin1String("partiel")) libelle = QStringLiteral("partiel");
    else libelle = (montantDu <= total && montantDu > 0) ? QStringLiteral("payé") : total > 0 ? QStringLiteral("partiel") : QStringLiteral("impayé");
    QString date = texteDet(r.value(QStringLiteral("date_paiement")));
    if (date.isEmpty()) date = texteDet(_loyerDe(p).value(QStringLiteral("date_paiement")));
    const double reste = std::max(0.0, montantDu - total);
    // Wrapped in an optional so that the receipt can tell this instalment, even one of 0, from the
    // cumulative receipt of _detailTranches, which passes none.
    const std::optional<double> duJour = t;
    co_await _recuLoyer(date, p, libelle, ded, montantDu, total, reste, duJour);
}

// ---- Receipts

QCoro::Task<> HotelLocataireDetailScreen::_recuLoyer(QString datePaiement, QString periode, QString statut, double deduction, double du,
                                                     double paye, double reste, std::optional<double> tranche)
{
    // Balance and currency are read from the screen at this moment, not received as arguments, so
    // the caller must have reloaded first if it changed the deposit.
    const QList<LigneRecu> lignes =
        hotel::lignesRecuLoyer(datePaiement, periode, statut, deduction, du, paye, reste, tranche, _solde, devise());
    const QString titre = QStringLiteral("REÇU DE LOYER");
    const QString prefixe = QStringLiteral("recu_loyer");
    co_await _recuFormatChoisi(titre, prefixe, lignes);
}

// Counterpart of _recuLoyer for a deposit movement. It too prints the current _solde, which is why
// _mouvementGarantie reloads before calling it.
QCoro::Task<> HotelLocataireDetailScreen::_recuGarantie(QString motif, QString type, double montant)
{
    const QList<LigneRecu> lignes = hotel::lignesRecuGarantie(motif, type, montant, _solde, devise());
    const QString titre = QStringLiteral("REÇU — GARANTIE / CAUTION");
    const QString prefixe = QStringLiteral("recu_garantie");
    co_await _recuFormatChoisi(titre, prefixe, lignes);
}

// Common end of both receipts: asks for the format, builds the PDF, then offers what to do with
// it. The arguments come by value because they must outlast the wait for the user's choice;
// references to a caller's temporaries could dangle by then.
QCoro::Task<> HotelLocataireDetailScreen::_recuFormatChoisi(QString titre, QString prefixe, QList<LigneRecu> lignes)
{
    QPointer<HotelLocataireDetailScreen> moi(this);
    Occupation occ(this);
    const hotel::EnteteLocataire entete = hotel::EnteteLocataire::depuis(_locataire);
    // Three answers are possible: no value when the user gives up, true for the thermal roll and
    // false for A4. Hence the test on roule itself before *roule is read.
    const std::optional<bool> roule = co_await hotel::choisirFormatRecu(this);
    if (!roule || !moi) co_return;
    const QByteArray pdf = *roule ? hotel::recuThermique(entete, titre, lignes) : hotel::recuA4(entete, titre, lignes);
    co_await hotel::_showRecuOptions(this, pdf, prefixe);
}

// ---- Deposit movements

QCoro::Task<> HotelLocataireDetailScreen::_mouvementGarantie()
{
    // Records a deposit, a deduction or a refund on the tenant's guarantee, reloads the sheet,
    // then issues the receipt. The type chosen decides whether the till is involved and which
    // fields the form shows.
    QPointer<HotelLocataireDetailScreen> moi(this);
    Occupation occ(this);
    HotelService service = _service;
    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Mouvement de garantie"), QStringLiteral("formulaireGarantie"),
                                         QStringLiteral("enregistrerMouvement"));
    // These captions and the codes below are matched by position: index 1 is Déduction in one and
    // deduction in the other. A type added or moved in one list must be added or moved in the
    // other.
    const QStringList libelles{QStringLiteral("Dépôt (+)"), QStringLiteral("Déduction (-)"), QStringLiteral("Restitution (-)")};
    const QStringList codes{QStringLiteral("depot"), QStringLiteral("deduction"), QStringLiteral("restitution")};
    QComboBox* type = f->choix(QStringLiteral("Type"), QStringLiteral("typeMouvement"), libelles, libelles.first());
    QLineEdit* montant = f->ligne(QStringLiteral("Montant *"), QStringLiteral("montantMouvement"), QString());
    QLineEdit* motif = f->ligne(QStringLiteral("Motif"), QStringLiteral("motifMouvement"), QString());
    auto* note = etiquetteDet(QStringLiteral("Déduction : réglée sur la garantie déjà en caisse — aucun mouvement de caisse."), f->panneau(),
                              QStringLiteral("noteDeduction"), QStringLiteral("color:#757575;"));
    f->champs()->addWidget(note);
    const QString modeDepart = _modes.contains(QStringLiteral("Cash")) ? QStringLiteral("Cash") : _modes.value(0, QStringLiteral("Cash"));
    auto* libMode = etiquetteDet(QStringLiteral("Mode de paiement (entrée caisse)"), f->panneau(), QStringLiteral("libelleModeGarantie"),
                                 QStringLiteral("color:#616161;font-size:12px;"));
    auto* mode = new QComboBox(f->panneau());
    mode->setObjectName(QStringLiteral("modeGarantie"));
    mode->addItems(_modes);
    mode->setCurrentText(modeDepart);
    libMode->setBuddy(mode);
    f->champs()->addWidget(libMode);
    f->champs()->addWidget(mode);
    // Adapts the form to the type. A deduction hides the payment mode and shows the note, since no
    // cash moves; a refund keeps the mode but words it as money leaving the till.
    const auto maj = [=] {
        const QString c = codes.value(type->currentIndex(), QStringLiteral("depot"));
        const bool deduction = c == QLatin1String("deduction");
        note->setVisible(deduction);
        libMode->setVisible(!deduction);
        mode->setVisible(!deduction);
        libMode->setText(c == QLatin1String("restitution") ? QStringLiteral("Mode de paiement (sortie caisse)")
                                                           : QStringLiteral("Mode de paiement (entrée caisse)"));
        // Follows the caption, so a screen reader announces the same direction of cash as the one
        // displayed.
        mode->setAccessibleName(libMode->text());
    };
    // The signal fires on a change of selection, not for the type already selected, so the first
    // state is set by hand. Without this call the deduction note would show on a deposit.
    maj();
    connect(type, &QComboBox::currentIndexChanged, f, maj);
    const QString devMouvement = devise();
    // Unlike the rent sheet, zero is refused here: a movement of 0 would leave a line and a
    // receipt for nothing.
    const nombres::ReglesSaisie reglesMouvement{.zeroPermis = false};
    f->valide = [f, montant, devMouvement, reglesMouvement] { return f->montant(montant, devMouvement, reglesMouvement).has_value(); };
    const bool confirme = co_await f->executer();
    if (!confirme || !moi) co_return;
    const QString c = codes.value(type->currentIndex(), QStringLiteral("depot"));
    // Read with the same currency and rules as the check above, so the value saved is the one that
    // was accepted.
    const double m = nombres::lireSaisieMontant(montant->text(), devMouvement, reglesMouvement).valeur;
    const QString raison = motif->text().trimmed();
    const QString iu = texteDet(_locataire.value(QStringLiteral("iu")));
    const QString nom = texteDet(_locataire.value(QStringLiteral("nom")));
    const QString tel = texteDet(_locataire.value(QStringLiteral("tel")));
    const QString dev = devise();
    const QString modeChoisi = mode->currentText();
    // False for a deduction, which is settled from money already held; deposits and refunds do go
    // through the till. The mode is passed in all cases, even when its box was hidden.
    const bool enCaisse = c != QLatin1String("deduction");
    try {
        co_await service.addGarantie(iu, c, dev, raison, m, nom, tel, enCaisse, modeChoisi);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le mouvement de la garantie n'a pas été enregistré."));
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("🏨 [Locataires] mouvement non enregistré : ") + QString::fromUtf8(e.what()));
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    // The receipt prints the balance, so the sheet is reloaded first to take this movement in.
    co_await _load();
    if (!moi) co_return;
    co_await _recuGarantie(raison, c, m);
}

// ---- Regularisation

QCoro::Task<> HotelLocataireDetailScreen::_regulariserMois()
{
    // Lets the user tick past months that were paid but not recorded, then writes each as fully
    // paid at the current rent. Months already settled or paid in part are shown but locked. It
    // needs a first month to start the list and a rent above 0 to write.
    QPointer<HotelLocataireDetailScreen> moi(this);
    Occupation occ(this);
    HotelService service = _service;
    const double loyer = reel(_locataire.value(QStringLiteral("loyer_mensuel")));
    const QString premier = hotel::moisDebutLoc(_locataire, _loyers);
    if (premier.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Renseignez d'abord le « Mois de début de paiement » (Modifier le locataire)."));
        co_return;
    }
    if (loyer <= 0) {
        BarreMessage::afficher(this, QStringLiteral("Définissez d'abord le loyer mensuel du locataire."));
        co_return;
    }
    const QString dev = devise();
    const QStringList mois = hotel::moisJusquaCourant(premier);
    QHash<QString, QVariantMap> index;
    // Inserting in a QHash replaces an existing key, so the walk goes backwards: if a month
    // appears twice, the first row of _loyers is written last and wins, the same row _loyerDe
    // would return.
    for (auto it = _loyers.crbegin(); it != _loyers.crend(); ++it) index.insert(texteDet(it->value(QStringLiteral("periode"))), *it);
    // Settled: cash and deposit cover what is due. Part-paid: money received, not settled; its
    // instalments are never overwritten, so it cannot be ticked here.
    const auto estPaye = [&index, loyer](const QString& p) {
        if (!index.contains(p)) return false;
        QVariantMap r = index.value(p);
        // A missing amount due is taken to be the current rent, but a stored 0 stays 0. Such a
        // month fails the du > 0 test, so it is not reported as settled.
        const double du = texteDet(r.value(QStringLiteral("montant_du"))).isEmpty() ? loyer : reel(r.value(QStringLiteral("montant_du")));
        r.insert(QStringLiteral("montant_du"), du);
        return du > 0 && hotel::moisSolde(r);
    };
    // Counts cash and deposit together: nothing paid but 50 taken from the guarantee still makes
    // the month part-paid. Settled months are ruled out first, as their sum is above 0 too.
    const auto estPartiel = [&index, &estPaye](const QString& p) {
        if (!index.contains(p) || estPaye(p)) return false;
        const QVariantMap r = index.value(p);
        return reel(r.value(QStringLiteral("montant_paye"))) + reel(r.value(QStringLiteral("deduit_garantie"))) > 0;
    };
    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Régulariser les mois payés"), QStringLiteral("formulaireRegularisation"),
                                         QStringLiteral("enregistrerMoisPayes"));
    f->setFraction(0.85);
    f->enregistrer()->setText(QStringLiteral("Enregistrer les mois payés"));
    f->champs()->addWidget(etiquetteDet(QStringLiteral("Cochez les mois déjà payés (loyer ") + montantFr(loyer) + QLatin1Char(' ') + dev +
                                            QStringLiteral("). Les mois non cochés restent dus."),
                                        f->panneau(), {}, QStringLiteral("color:#757575;")));
    auto* boutons = new QHBoxLayout;
    auto* tout = new QPushButton(QStringLiteral("Tout cocher"), f->panneau());
    tout->setObjectName(QStringLiteral("toutCocher"));
    auto* decocher = new QPushButton(QStringLiteral("Décocher les non enregistrés"), f->panneau());
    decocher->setObjectName(QStringLiteral("decocherNonEnregistres"));
    boutons->addWidget(tout);
    boutons->addWidget(decocher);
    f->champs()->addLayout(boutons);
    auto* defil = new QScrollArea(f->panneau());
    defil->setWidgetResizable(true);
    defil->setMinimumHeight(200);
    auto* liste = new QWidget(defil);
    liste->setObjectName(QStringLiteral("listeMoisRegul"));
    auto* vl = new QVBoxLayout(liste);
    // Keeps the boxes in month order for the two buttons and for the final reading, with no search
    // through the widgets.
    QList<QCheckBox*> cases;
    for (const QString& p : mois) {
        auto* c = new QCheckBox(p, liste);
        c->setObjectName(QStringLiteral("mois_") + p);
        c->setChecked(estPaye(p));
        // Disabling the box is what protects a settled month. Both buttons and the final reading
        // test isEnabled, so the tick shown here is neither removed nor written again.
        if (estPaye(p)) {
            c->setEnabled(false);
            c->setText(p + QStringLiteral("  — déjà soldé"));
        } else if (estPartiel(p)) {
            c->setEnabled(false);
            c->setText(p + QStringLiteral("  — partiel"));
        }
        // The month is kept apart from the caption, which may carry a suffix such as the one for
        // part-paid months.
        c->setProperty("periode", p);
        vl->addWidget(c);
        cases << c;
    }
    vl->addStretch(1);
    defil->setWidget(liste);
    f->champs()->addWidget(defil, 1);
    connect(tout, &QPushButton::clicked, f, [cases] {
        for (auto* c : cases)
            if (c->isEnabled()) c->setChecked(true);
    });
    connect(decocher, &QPushButton::clicked, f, [cases] {
        for (auto* c : cases)
            if (c->isEnabled()) c->setChecked(false);
    });
    const bool confirme = co_await f->executer();
    if (!confirme || !moi) co_return;
    QStringList aEcrire;
    // The enabled test is needed as well as the tick: settled months are ticked but locked, and
    // would otherwise be written a second time.
    for (auto* c : cases)
        if (c->isEnabled() && c->isChecked()) aEcrire << c->property("periode").toString();
    const QString iu = texteDet(_locataire.value(QStringLiteral("iu")));
    int n = 0;
    try {
        // Writes one month after another, oldest first if mois runs forward, and n counts those
        // the service accepted. An exception leaves the loop, so later months are not attempted.
        // The loop uses nothing but locals of the coroutine, so it can go on even if the screen is
        // closed meanwhile.
        for (const QString& p : aEcrire)
            if (co_await service.enregistrerLoyer(dev, iu, p, loyer, loyer)) ++n;
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Les mois restants n'ont pas été marqués payés."));
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("🏨 [Locataires] régularisation interrompue : ") + QString::fromUtf8(e.what()));
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    co_await _load();
    if (moi) BarreMessage::afficher(this, QString::number(n) + QStringLiteral(" mois marqué(s) payé(s)."));
}

// ---- Instalments and cancellation

QCoro::Task<> HotelLocataireDetailScreen::_detailTranches(QVariantMap mois)
{
    // Lists the instalments of one month and turns the form's save button into a request for a
    // receipt; nothing is written. The month is a copy made when its row was drawn, so the list
    // and the receipt describe the same state.
    QPointer<HotelLocataireDetailScreen> moi(this);
    Occupation occ(this);
    const QString dev = texteOu(mois.value(QStringLiteral("devise")), devise());
    const double du = reel(mois.value(QStringLiteral("montant_du")));
    const double paye = reel(mois.value(QStringLiteral("montant_paye")));
    const QString periode = texteDet(mois.value(QStringLiteral("periode")));
    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Versements — ") + periode, QStringLiteral("feuilleVersements"),
                                         QStringLiteral("recuCumul"));
    f->enregistrer()->setText(QStringLiteral("Reçu du loyer (cumul)"));
    f->champs()->addWidget(etiquetteDet(QStringLiteral("Dû ") + montantFr(du) + QStringLiteral(" · Payé ") + montantFr(paye) +
                                            QStringLiteral(" · Reste ") + montantFr(std::max(0.0, du - paye)) + QLatin1Char(' ') + dev,
                                        f->panneau(), QStringLiteral("resumeVersements"), QStringLiteral("color:#757575;")));
    f->champs()->addWidget(separation(f->panneau()));
    const QVariantList tranches = hotel::tranchesDuMois(mois);
    if (tranches.isEmpty()) f->champs()->addWidget(etiquetteDet(QStringLiteral("Aucun versement enregistré."), f->panneau()));
    for (auto it = tranches.crbegin(); it != tranches.crend(); ++it) {
        const QVariantMap e = it->toMap();
        auto* w = new QWidget(f->panneau());
        w->setObjectName(QStringLiteral("versement"));
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(etiquetteDet(QStringLiteral("💳 ") + montantFr(reel(e.value(QStringLiteral("montant")))) + QLatin1Char(' ') + dev, w,
                                  QStringLiteral("montantVersement"), QStringLiteral("font-weight:bold;")));
        // An empty entry keeps its amount line but gets no detail line. For the others, the parts
        // present are gathered first so that no stray separator shows.
        if (!e.isEmpty()) {
            QStringList parts;
            const QString date = HotelService::fmtDateConso(e.value(QStringLiteral("date")));
            if (!date.isEmpty()) parts << date;
            if (!texteDet(e.value(QStringLiteral("mode"))).isEmpty()) parts << texteDet(e.value(QStringLiteral("mode")));
            if (reel(e.value(QStringLiteral("deduit_garantie"))) > 0)
                parts << QStringLiteral("dont garantie ") + montantFr(reel(e.value(QStringLiteral("deduit_garantie"))));
            if (!texteDet(e.value(QStringLiteral("note"))).isEmpty()) parts << texteDet(e.value(QStringLiteral("note")));
            if (!parts.isEmpty()) v->addWidget(etiquetteDet(parts.join(QStringLiteral(" · ")), w, QStringLiteral("detailVersement"), QStringLiteral("color:#616161;")));
        }
        f->champs()->addWidget(w);
    }
    // Confirming here means asking for the receipt; closing the form ends the method.
    const bool confirme = co_await f->executer();
    if (!confirme || !moi) co_return;
    const QString date = texteDet(mois.value(QStringLiteral("date_paiement")));
    const QString statut = texteDet(mois.value(QStringLiteral("statut")));
    const double deduit = reel(mois.value(QStringLiteral("deduit_garantie")));
    const double reste = std::max(0.0, du - paye);
    // The instalment argument is left out, because this receipt covers the whole month and not a
    // single payment.
    co_await _recuLoyer(date, periode, statut, deduit, du, paye, reste);
}

// Cancels one rent row or one deposit movement after confirmation. loyer chooses which of the two
// the identifier belongs to, and mots completes the question put to the user. The arguments are
// values, as the button that supplied them may be gone by the time the answer comes.
QCoro::Task<> HotelLocataireDetailScreen::_annulerLigne(QString iu, bool loyer, QString mots)
{
    QPointer<HotelLocataireDetailScreen> moi(this);
    Occupation occ(this);
    HotelService service = _service;
    const QString titre = QStringLiteral("Annuler l'opération");
    const QString texte = QStringLiteral("Annuler ") + mots + QStringLiteral(" ? (Action réservée à l'Admin.)");
    const QString non = QStringLiteral("Non");
    const QString oui = QStringLiteral("Oui, annuler");
    const bool confirme = co_await hotel::confirmerHotel(this, titre, texte, non, oui);
    if (!confirme || !moi) co_return;
    try {
        if (loyer) co_await service.annulerLoyer(iu);
        else co_await service.annulerGarantie(iu);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("L'opération n'a pas été annulée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    BarreMessage::afficher(this, QStringLiteral("Opération annulée."));
    co_await _load();
}

// ---- Reports

QCoro::Task<> HotelLocataireDetailScreen::_historiqueLoyersDates()
{
    // Asks for a first and a last month, then builds the history from the rents already loaded,
    // without another database read.
    QPointer<HotelLocataireDetailScreen> moi(this);
    Occupation occ(this);
    const QDate aujourdhui = Horloge::maintenant().date();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueHistoriqueLoyers"));
    d->setWindowTitle(QStringLiteral("Historique loyers — période"));
    auto* v = new QVBoxLayout(d);
    QDateEdit* bornes[2];
    const QStringList libelles{QStringLiteral("Du"), QStringLiteral("Au")};
    // Starts with the current year so far: opened on 20 May 2024, it offers January 2024 to May
    // 2024.
    const QList<QDate> departs{QDate(aujourdhui.year(), 1, 1), aujourdhui};
    for (int i = 0; i < 2; ++i) {
        auto* h = new QHBoxLayout;
        auto* l = new QLabel(libelles[i], d);
        auto* e = new QDateEdit(departs[i], d);
        e->setObjectName(i == 0 ? QStringLiteral("historiqueDu") : QStringLiteral("historiqueAu"));
        e->setAccessibleName(libelles[i]);
        // Only month and year are shown, and periodeDate drops the day, so the differing days of
        // the two starting dates have no effect.
        e->setDisplayFormat(QStringLiteral("MM/yyyy"));
        e->setDateRange(QDate(2018, 1, 1), QDate(2100, 1, 1));
        l->setBuddy(e);
        h->addWidget(l);
        h->addWidget(e, 1);
        v->addLayout(h);
        bornes[i] = e;
    }
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerHistorique"));
    b->addButton(QStringLiteral("Générer"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("genererHistorique"));
    connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(b);
    // The dialog is a child of the screen and is destroyed with it, so a plain pointer could
    // dangle once the wait is over.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    // Covers a dialog already gone, a screen gone and a cancelled choice. In the last case the
    // dialog still exists and has to be released here.
    if (!garde || !moi || r != QDialog::Accepted) {
        if (garde) garde->deleteLater();
        co_return;
    }
    // The dates are read before the dialog is released. May 2024 becomes 2024-05, the form in
    // which rent periods are written.
    const QString de = periodeDate(bornes[0]->date());
    const QString a = periodeDate(bornes[1]->date());
    garde->deleteLater();
    const QByteArray pdf = hotel::historiqueLoyers(hotel::EnteteLocataire::depuis(_locataire), devise(), _loyers, de, a);
    const QString prefixe = QStringLiteral("historique_loyers");
    co_await hotel::_showRecuOptions(this, pdf, prefixe);
}

// Builds the tenant's full statement from the loaded members, which is why its button stays
// disabled during a load. No QPointer is needed here: the PDF is built before the only wait,
// nothing of the screen is used after it, and occ checks its own pointer.
QCoro::Task<> HotelLocataireDetailScreen::_situationClientPdf()
{
    Occupation occ(this);
    const QByteArray pdf = hotel::situationLocataire(hotel::EnteteLocataire::depuis(_locataire), _locataire, _loyers, _garanties, _solde,
                                                     _garantieEquiv());
    const QString prefixe = QStringLiteral("situation_locataire");
    co_await hotel::_showRecuOptions(this, pdf, prefixe);
}
}
