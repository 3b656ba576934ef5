/*
 * Lists the client merchants page by page under a set of filters and opens the sheets that notify
 * them or change their options. The filters live in _f; a change goes through _onFilterChanged(),
 * which asks for the first page and the target count in two requests. afficher() then redraws the
 * screen from the rows, the two totals and the loading flags. A filter change sends nothing until
 * demarrer() has read the operator's token and set _pret. The coroutines check a QPointer after
 * each wait, because the screen may have been closed meanwhile.
 */
#include "console_operateur/saas_notifications_screen.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/interrupteur.h"
#include "components/navigateur.h"
#include "console_operateur/console_api.h"
#include "console_operateur/feuilles_envoi_console.h"
#include "plateforme/horloge.h"
#include "services/jeton_operateur.h"
#include "services/options_tenant.h"
#include "services/reglages_installation.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString champConsole(const QVariantMap& l, const char* cle) { return l.value(QLatin1String(cle)).toString(); }

// A merchant whose nb_ventes is missing or blank shows 0 sales; any other value is shown as the
// server wrote it.
QString ventesConsole(const QVariantMap& l)
{
    const QString v = champConsole(l, "nb_ventes").trimmed();
    return v.isEmpty() ? QStringLiteral("0") : v;
}

// A card that opens the merchant's detail when tapped outside its buttons.
class CarteAbonneConsole : public QFrame {
public:
    CarteAbonneConsole(std::function<void()> ouvrir, QWidget* parent) : QFrame(parent), _ouvrir(std::move(ouvrir)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The release must fall inside the card, so a press dragged off it opens nothing. The
        // buttons on the card accept their own clicks, which therefore do not arrive here.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) _ouvrir();
        QFrame::mouseReleaseEvent(e);
    }

private:
    std::function<void()> _ouvrir;
};

// Each pair is a label and the key that datesPresetSys() understands. The empty key gives two
// empty dates, that is, no date filter, and must stay first: index 0 is where the list returns
// after a date picked by hand.
const char* const presetsConsole[][2] = {{"Toutes dates", ""},     {"Aujourd'hui", "today"},   {"Hier", "yesterday"},
                                         {"Il y a 2 jours", "2days"}, {"7 derniers jours", "7days"}, {"Cette semaine", "week"},
                                         {"Ce mois", "month"}};

QStringList textesConsole(const QJsonValue& v)
{
    QStringList r;
    // A value that is not text, such as a number, is converted through QVariant instead of being
    // lost. Anything but an array gives an empty list.
    for (const QJsonValue& e : v.toArray()) r << (e.isString() ? e.toString() : e.toVariant().toString());
    return r;
}
}

SaasNotificationsScreen::SaasNotificationsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SaasNotificationsScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const BandeauEcran bandeau = bandeauEcran(this, QStringLiteral("Notifications clients SaaS"), [this] {
        // Outside a navigator the back button does nothing.
        if (auto* nav = navigateurDe(this)) nav->pop();
    });
    QToolButton* parents = boutonBarre(bandeau.barre, QStringLiteral("Notifier des parents"), QStringLiteral("groups"));
    parents->setObjectName(QStringLiteral("notifierParents"));
    connect(parents, &QToolButton::clicked, this, [this] { _envoyerParents(); });
    bandeau.avantLogo->addWidget(parents);
    l->addWidget(bandeau.barre);

    auto* filtres = new QWidget(this);
    filtres->setObjectName(QStringLiteral("barreFiltres"));
    auto* lf = new QVBoxLayout(filtres);
    lf->setContentsMargins(12, 10, 12, 6);
    lf->setSpacing(6);
    _recherche = champRecherche(filtres, QStringLiteral("Rechercher entreprise, idm ou username…"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    // Typing only restarts a timer, so a word does not cost one request per letter.
    connect(_recherche, &QLineEdit::textEdited, this, [this] { _onSearchChanged(); });
    // The clear button empties the field without an edit: the filter applies at once.
    connect(_recherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The second test avoids a needless reload when the filter already holds no text.
        if (!t.isEmpty() || _f.recherche.isEmpty()) return;
        // Drops the search still waiting in the timer, which the reload below replaces.
        _minuterie->stop();
        _f.recherche.clear();
        _onFilterChanged();
    });
    lf->addWidget(_recherche);

    auto liste = [&](const QString& nom, const QString& lisible) {
        auto* c = new QComboBox(filtres);
        c->setObjectName(nom);
        c->setAccessibleName(lisible);
        c->setToolTip(lisible);
        // The width is based on six characters and not on the longest entry, so long place names
        // do not stretch the row the lists share.
        c->setMinimumContentsLength(6);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    auto* lieux = new QHBoxLayout;
    _pays = liste(QStringLiteral("filtrePays"), QStringLiteral("Pays"));
    _etat = liste(QStringLiteral("filtreEtat"), QStringLiteral("État"));
    _commune = liste(QStringLiteral("filtreCommune"), QStringLiteral("Commune"));
    for (QComboBox* c : {_pays, _etat, _commune}) {
        lieux->addWidget(c, 1);
        // Until _loadLieux() answers, the list holds its Tous entry alone.
        remplirLieux(c, {}, {});
        // activated is emitted for a choice made by the user only. remplirLieux() and
        // setCurrentIndex() can therefore change a list without starting a reload.
        connect(c, &QComboBox::activated, this, [this, c] {
            const QString v = c->currentData().toString();
            if (c == _pays) _f.pays = v;
            else if (c == _etat) _f.etat = v;
            else _f.commune = v;
            _onFilterChanged();
        });
    }
    lf->addLayout(lieux);

    auto* dates = new QHBoxLayout;
    _enregistre = liste(QStringLiteral("filtreEnregistre"), QStringLiteral("Enregistré"));
    for (const auto& p : presetsConsole) _enregistre->addItem(QString::fromUtf8(p[0]), QString::fromLatin1(p[1]));
    connect(_enregistre, &QComboBox::activated, this, [this] { _appliquerPresetSys(_enregistre->currentData().toString()); });
    dates->addWidget(_enregistre, 3);
    _du = new QPushButton(QStringLiteral("Du"), filtres);
    _du->setObjectName(QStringLiteral("boutonDu"));
    _au = new QPushButton(QStringLiteral("Au"), filtres);
    _au->setObjectName(QStringLiteral("boutonAu"));
    for (QPushButton* b : {_du, _au}) {
        b->setIcon(icone(QStringLiteral("event")));
        dates->addWidget(b, 2);
        connect(b, &QPushButton::clicked, this, [this, b] { _pickSysDate(b == _du); });
    }
    lf->addLayout(dates);
    _ligneCibles = new QLabel(filtres);
    _ligneCibles->setObjectName(QStringLiteral("ligneCibles"));
    _ligneCibles->setStyleSheet(QStringLiteral("color:#616161;"));
    lf->addWidget(_ligneCibles);
    l->addWidget(filtres);
    majDates();

    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corpsConsole"));
    _progression = new QProgressBar(_corps);
    _progression->setObjectName(QStringLiteral("progressionConsole"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    _progression->setRange(0, 0);
    _progression->setTextVisible(false);
    auto* attente = new QWidget(_corps);
    auto* la = new QVBoxLayout(attente);
    la->addStretch(1);
    la->addWidget(_progression);
    la->addStretch(1);
    // The pages of this stack are chosen by number in afficher(): 0 is the wait, 1 the list and 2
    // the empty message. They must be added in that order.
    _corps->addWidget(attente);

    auto* pageListe = new QWidget(_corps);
    auto* lp = new QVBoxLayout(pageListe);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);
    _liste = new ListeAdaptative(largeurTable, QStringLiteral("listeAbonnes"), pageListe);
    // The pages come from the server 20 at a time and the next one is asked for at the end of the
    // rows shown: every row loaded is built with its view, so that end is the end of what was loaded.
    _liste->setToutConstruire(true);
    lp->addWidget(_liste, 1);
    _pied = new QStackedWidget(pageListe);
    _pied->setObjectName(QStringLiteral("piedListe"));
    _fin = new QLabel(QStringLiteral("— fin de la liste —"), _pied);
    _fin->setObjectName(QStringLiteral("finListe"));
    _fin->setAlignment(Qt::AlignCenter);
    auto* plus = new QProgressBar(_pied);
    plus->setObjectName(QStringLiteral("progressionPlus"));
    plus->setRange(0, 0);
    plus->setTextVisible(false);
    _chargerPlus = new QPushButton(QStringLiteral("Charger plus"), _pied);
    _chargerPlus->setObjectName(QStringLiteral("chargerPlus"));
    connect(_chargerPlus, &QPushButton::clicked, this, [this] { _loadMore(); });
    // The order counts here too: afficher() reaches the progress bar as page 1, between the end
    // label and the button.
    _pied->addWidget(_fin);
    _pied->addWidget(plus);
    _pied->addWidget(_chargerPlus);
    // With a fixed height, the list above keeps its size when the foot changes page.
    _pied->setFixedHeight(44);
    lp->addWidget(_pied);
    _corps->addWidget(pageListe);
    for (const char* vue : {"vueCartes", "vueTable"}) {
        // Cards and table scroll separately, so both bars are watched. The list must already hold
        // the two areas under these names, since the result is used at once.
        auto* defil = _liste->findChild<QScrollArea*>(QLatin1String(vue));
        QScrollBar* barre = defil->verticalScrollBar();
        connect(barre, &QScrollBar::valueChanged, this, [this, barre](int v) { finDeDefilement(v, barre->maximum()); });
    }

    _vide = new QLabel(QStringLiteral("Aucun abonné pour ce filtre."), _corps);
    _vide->setObjectName(QStringLiteral("listeVide"));
    _vide->setAlignment(Qt::AlignCenter);
    _corps->addWidget(_vide);
    l->addWidget(_corps, 1);

    // The search field's connections above already refer to this timer. That works because nothing
    // changes the field's text before the constructor gets here.
    _minuterie = new QTimer(this);
    _minuterie->setSingleShot(true);
    _minuterie->setInterval(450);
    connect(_minuterie, &QTimer::timeout, this, [this] { _onFilterChanged(); });

    // The floating button stands over the list's bottom right corner.
    _notifierCibles = new QPushButton(icone(QStringLiteral("send")), QString(), this);
    _notifierCibles->setObjectName(QStringLiteral("notifierCibles"));
    _notifierCibles->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;border-radius:22px;padding:10px 18px;"
                                                  "font-weight:bold;}"));
    connect(_notifierCibles, &QPushButton::clicked, this, [this] { _envoyer(); });
    // The rows get extra room at the bottom because the button is drawn over them.
    _liste->setMargeBas(64);

    afficher();
    demarrer();
}

void SaasNotificationsScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _notifierCibles->adjustSize();
    // The button belongs to no layout and is placed by hand, 20 pixels from the right edge and 64
    // from the bottom, which clears the 44-pixel foot by 20. adjustSize() comes first because the
    // position depends on its size.
    _notifierCibles->move(width() - _notifierCibles->width() - 20, height() - _notifierCibles->height() - 64);
    _notifierCibles->raise();
}

// A search still waiting must not fire while the screen is being taken down.
SaasNotificationsScreen::~SaasNotificationsScreen() { _minuterie->stop(); }

QCoro::Task<> SaasNotificationsScreen::demarrer()
{
    QPointer<SaasNotificationsScreen> moi(this);
    const QString jeton = co_await JetonOperateur::lire();
    if (!moi) co_return;
    _jeton = jeton;
    // Filter changes made before this point have only updated _f, and the first load below reads
    // them from there.
    _pret = true;
    // The places, the first page and the count run side by side.
    _loadLieux();
    _load(true);
    _refreshCount();
}

ChampsFormulaire SaasNotificationsScreen::_params() const { return champsFiltresConsole(_f, ReglagesInstallation::idmOperateur()); }

// Asks for page _page and appends its rows to _lignes. With reset it starts again at page 1 from
// an empty list; _loadMore() moves _page on before calling it without reset.
QCoro::Task<> SaasNotificationsScreen::_load(bool reset)
{
    if (_chargement) co_return;
    QPointer<SaasNotificationsScreen> moi(this);
    _chargement = true;
    if (reset) {
        _page = 1;
        // Emptied before the request, so that afficher() shows the waiting page and not rows from
        // the previous filter.
        _lignes.clear();
    }
    afficher();
    ChampsFormulaire champs = _params();
    champs << qMakePair(QStringLiteral("action"), QStringLiteral("list")) << qMakePair(QStringLiteral("page"), QString::number(_page))
           << qMakePair(QStringLiteral("per_page"), QStringLiteral("20"));
    const ReponseApi r = co_await posterConsole(_jeton, champs, std::chrono::seconds(25));
    if (!moi) co_return;
    const bool lu = r.ok && r.jsonValide;
    // A request that failed, an answer that is not JSON and a success whose data is not an array
    // all end in the same red message.
    bool echec = !lu;
    if (lu && r.status() == QLatin1String("success")) {
        const QJsonValue data = r.json.value(QStringLiteral("data"));
        if (!data.isArray()) {
            echec = true;
        } else {
            for (const QJsonValue& v : data.toArray())
                if (v.isObject()) _lignes.append(v.toObject().toVariantMap());
            // Without a readable total, the number of rows held stands in for it. The list then
            // counts as complete, and no further page is asked for.
            _total = entierServeur(r.json.value(QStringLiteral("total"))).value_or(int(_lignes.size()));
        }
    }
    if (echec) BarreMessage::afficher(this, QStringLiteral("Chargement impossible."), BarreMessage::rouge());
    // Cleared before the redraw: with the flag still set, an empty result would show the waiting
    // page instead of the empty message.
    _chargement = false;
    afficher();
}

QCoro::Task<> SaasNotificationsScreen::_loadMore()
{
    // The total ends the paging. With 40 rows out of 45 the third page is asked for; with 45 out
    // of 45 nothing is sent.
    if (_chargementPlus || _lignes.size() >= _total) co_return;
    QPointer<SaasNotificationsScreen> moi(this);
    _chargementPlus = true;
    ++_page;
    // This redraw puts the progress bar in the foot while the rows already loaded stay in view.
    afficher();
    // Awaited, so that _chargementPlus stays set until the new rows are in and the scroll signals
    // of that time ask for nothing more.
    co_await _load(false);
    if (!moi) co_return;
    _chargementPlus = false;
    afficher();
}

// Keeps a number apart from the list's own: _cibles is the count shown on the floating button and
// given to the sending sheet, whereas _total says how many rows the list can page through.
QCoro::Task<> SaasNotificationsScreen::_refreshCount()
{
    QPointer<SaasNotificationsScreen> moi(this);
    ChampsFormulaire champs = _params();
    champs << qMakePair(QStringLiteral("action"), QStringLiteral("count"));
    const ReponseApi r = co_await posterConsole(_jeton, champs, std::chrono::seconds(20));
    if (!moi) co_return;
    if (!r.succes()) co_return;
    // An unreadable total counts as 0, which hides the floating button.
    _cibles = entierServeur(r.json.value(QStringLiteral("total"))).value_or(0);
    afficher();
}

QCoro::Task<> SaasNotificationsScreen::_loadLieux()
{
    QPointer<SaasNotificationsScreen> moi(this);
    // The filters are left out of this request, so the places offered do not depend on what is
    // already chosen.
    const ChampsFormulaire champs =
        champsDe(QStringLiteral("action"), QStringLiteral("lieux"), QStringLiteral("idm_admin"), ReglagesInstallation::idmOperateur());
    const ReponseApi r = co_await posterConsole(_jeton, champs, std::chrono::seconds(20));
    if (!moi) co_return;
    if (!r.succes()) co_return;
    _lieuxPays = textesConsole(r.json.value(QStringLiteral("pays")));
    _lieuxEtats = textesConsole(r.json.value(QStringLiteral("etats")));
    _lieuxCommunes = textesConsole(r.json.value(QStringLiteral("communes")));
    // Refilling a list loses its selection, so the choice held in _f is passed back for each one.
    remplirLieux(_pays, _lieuxPays, _f.pays);
    remplirLieux(_etat, _lieuxEtats, _f.etat);
    remplirLieux(_commune, _lieuxCommunes, _f.commune);
}

void SaasNotificationsScreen::remplirLieux(QComboBox* c, const QStringList& valeurs, const QString& choisi)
{
    c->clear();
    // Tous carries an empty value, which the filters take as no restriction.
    c->addItem(QStringLiteral("Tous"), QString());
    for (const QString& v : valeurs) c->addItem(v, v);
    // findData() returns −1 for a value the list does not hold, and qMax turns that into 0, the
    // Tous entry.
    c->setCurrentIndex(qMax(0, c->findData(choisi)));
}

void SaasNotificationsScreen::_onFilterChanged()
{
    if (!_pret) return;
    _load(true);
    _refreshCount();
}

void SaasNotificationsScreen::_onSearchChanged()
{
    // The text is stored at once although the reload waits. Another filter changed in the meantime
    // therefore already applies it.
    _f.recherche = _recherche->text();
    _minuterie->start();
}

void SaasNotificationsScreen::_appliquerPresetSys(const QString& preset)
{
    // The range is fixed when the preset is chosen: a screen left open past midnight keeps the
    // dates worked out here.
    const auto [debut, fin] = datesPresetSys(preset, Horloge::maintenant().date());
    _f.preset = preset;
    _f.sysDebut = debut;
    _f.sysFin = fin;
    _enregistre->setCurrentIndex(qMax(0, _enregistre->findData(preset)));
    majDates();
    _onFilterChanged();
}

// Opens the calendar for one end of the registration range, the start when du is true. It does not
// wait for the answer: the dialog is returned while still on screen, and the date arrives later
// through _choisirDateSys().
QWidget* SaasNotificationsScreen::_pickSysDate(bool du)
{
    const QDate aujourdhui = Horloge::maintenant().date();
    const QDate actuel = QDate::fromString(du ? _f.sysDebut : _f.sysFin, QStringLiteral("yyyy-MM-dd"));
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("choixDateSys"));
    d->setWindowTitle(du ? QStringLiteral("Du") : QStringLiteral("Au"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrierSys"));
    cal->setLocale(QLocale(QLocale::French));
    cal->setMinimumDate(QDate(2018, 1, 1));
    cal->setMaximumDate(QDate(aujourdhui.year() + 1, 12, 31));
    // An empty date parses as invalid, and the calendar then opens on today.
    cal->setSelectedDate(actuel.isValid() ? actuel : aujourdhui);
    l->addWidget(cal);
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerDate"));
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerDate"));
    connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    QPointer<SaasNotificationsScreen> moi(this);
    // Deletion on close is deferred to the event loop, so the calendar still exists when accepted
    // is emitted and its date can be read.
    connect(d, &QDialog::accepted, this, [moi, cal, du] {
        if (moi) moi->_choisirDateSys(du, cal->selectedDate());
    });
    d->open();
    return d;
}

void SaasNotificationsScreen::_choisirDateSys(bool du, const QDate& jour)
{
    // A date picked by hand no longer matches a preset, so the preset's name is dropped. The other
    // end of the range stays as it was.
    _f.preset.clear();
    (du ? _f.sysDebut : _f.sysFin) = fmtSys(jour);
    _enregistre->setCurrentIndex(0);
    majDates();
    _onFilterChanged();
}

void SaasNotificationsScreen::majDates()
{
    _du->setText(_f.sysDebut.isEmpty() ? QStringLiteral("Du") : _f.sysDebut);
    _au->setText(_f.sysFin.isEmpty() ? QStringLiteral("Au") : _f.sysFin);
    // The visible text may become a date, so the accessible name keeps saying which end of the
    // range the button sets.
    _du->setAccessibleName(QStringLiteral("Du"));
    _au->setAccessibleName(QStringLiteral("Au"));
}

// Works from the stored state alone, so it can be called after any change, before a request as
// well as after it.
void SaasNotificationsScreen::afficher()
{
    _notifierCibles->setText(QStringLiteral("Notifier ") + QString::number(_cibles) + QStringLiteral(" cible(s)"));
    _notifierCibles->setAccessibleName(_notifierCibles->text());
    // Without a target there is nobody to notify, so the button disappears.
    _notifierCibles->setVisible(_cibles >= 1);
    // The count changes the width of the text, so the button is measured and placed again exactly
    // as resizeEvent() does.
    _notifierCibles->adjustSize();
    _notifierCibles->move(width() - _notifierCibles->width() - 20, height() - _notifierCibles->height() - 64);
    _notifierCibles->raise();
    _ligneCibles->setText(QString::number(_cibles) + QStringLiteral(" cible(s) · ") + QString::number(_total) +
                          QStringLiteral(" affichable(s)"));
    // The waiting page is for a load that starts from an empty list. When a further page is
    // loading, the rows stay visible and the foot shows the progress.
    if (_chargement && _lignes.isEmpty()) _corps->setCurrentIndex(0);
    else if (_lignes.isEmpty()) _corps->setCurrentIndex(2);
    else _corps->setCurrentIndex(1);
    if (_lignes.size() >= _total) _pied->setCurrentWidget(_fin);
    else if (_chargementPlus) _pied->setCurrentIndex(1);
    else _pied->setCurrentWidget(_chargerPlus);
    // Rebuilding the rows can move the scroll bars, and their signals would look like the operator
    // reaching the end. finDeDefilement() ignores them while this flag is set.
    _remplissage = true;
    // The list receives one builder for cards and one for table cells, so it can show a row in
    // either layout.
    _liste->remplir(int(_lignes.size()), [this](int i, QWidget* p) { return carte(i, p); },
                    {QStringLiteral("Entreprise"), QStringLiteral("idm"), QStringLiteral("Ventes"), QStringLiteral("Pays"),
                     QStringLiteral("Actions")},
                    [this](int i, QWidget* p) { return cellules(i, p); });
    _remplissage = false;
}

QWidget* SaasNotificationsScreen::carte(int i, QWidget* parent)
{
    const QVariantMap ligne = _lignes.at(i);
    QPointer<SaasNotificationsScreen> moi(this);
    // The row is captured by value. _lignes is emptied on a reset, so an index kept in the card
    // could later mean another merchant or nothing.
    auto* c = new CarteAbonneConsole([moi, ligne] { if (moi) moi->_detail(ligne); }, parent);
    c->setObjectName(QStringLiteral("carteAbonne"));
    c->setStyleSheet(QStringLiteral("#carteAbonne{border:1px solid #E0E0E0;border-radius:10px;background:palette(base);}"));
    auto* l = new QVBoxLayout(c);
    const QString entreprise = champConsole(ligne, "entreprise");
    // A merchant without a company name is titled by its idm, so the card never has a blank
    // heading.
    auto* titre = new QLabel(entreprise.isEmpty() ? QStringLiteral("idm ") + champConsole(ligne, "idm") : entreprise, c);
    titre->setObjectName(QStringLiteral("titreCarte"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(titre);
    auto* lieu = new QLabel(QStringLiteral("idm ") + champConsole(ligne, "idm") + QStringLiteral(" · ") + champConsole(ligne, "pays") +
                                QLatin1Char(' ') + champConsole(ligne, "commune"),
                            c);
    lieu->setObjectName(QStringLiteral("lieuCarte"));
    l->addWidget(lieu);
    auto* ventes = new QLabel(ventesConsole(ligne) + QStringLiteral(" vente(s)"), c);
    ventes->setObjectName(QStringLiteral("ventesCarte"));
    l->addWidget(ventes);
    l->addWidget(boutonsLigne(ligne, c, false));
    return c;
}

QList<QWidget*> SaasNotificationsScreen::cellules(int i, QWidget* parent)
{
    const QVariantMap ligne = _lignes.at(i);
    QPointer<SaasNotificationsScreen> moi(this);
    auto* entreprise = new QPushButton(champConsole(ligne, "entreprise"), parent);
    entreprise->setObjectName(QStringLiteral("celluleEntreprise"));
    entreprise->setFlat(true);
    // Gives the button a name to be read aloud even when the company name, its visible text, is
    // empty.
    entreprise->setAccessibleName(QStringLiteral("Entreprise ") + champConsole(ligne, "idm"));
    connect(entreprise, &QPushButton::clicked, this, [moi, ligne] { if (moi) moi->_detail(ligne); });
    auto texte = [parent](const QString& t, const char* nom) {
        auto* lb = new QLabel(t, parent);
        lb->setObjectName(QLatin1String(nom));
        return lb;
    };
    QWidget* actions = boutonsLigne(ligne, parent, true);
    // The five widgets must follow the order of the column titles given to remplir() in
    // afficher(); a column added to one has to be added to the other.
    return {entreprise, texte(champConsole(ligne, "idm"), "celluleIdm"), texte(ventesConsole(ligne), "celluleVentes"),
            texte(champConsole(ligne, "pays"), "cellulePays"), actions};
}

// Builds a merchant's actions for both layouts: icons with a tooltip in the table, buttons with
// their text on the card. Both kinds get the same object names and accessible names.
QWidget* SaasNotificationsScreen::boutonsLigne(const QVariantMap& ligne, QWidget* parent, bool icones)
{
    QPointer<SaasNotificationsScreen> moi(this);
    const QString idm = champConsole(ligne, "idm"), entreprise = champConsole(ligne, "entreprise");
    auto* actions = new QWidget(parent);
    auto* la = new QHBoxLayout(actions);
    la->setContentsMargins(0, 0, 0, 0);
    auto bouton = [&](const QString& texte, const QString& nom, const QString& nomIcone) -> QAbstractButton* {
        QAbstractButton* b = nullptr;
        if (icones) {
            b = new QToolButton(actions);
            b->setIcon(icone(nomIcone));
            b->setToolTip(texte);
        } else {
            b = new QPushButton(icone(nomIcone), texte, actions);
        }
        b->setObjectName(nom);
        b->setAccessibleName(texte);
        la->addWidget(b);
        return b;
    };
    // A card opens the detail when tapped, so only the table needs a button for it.
    if (icones) {
        connect(bouton(QStringLiteral("Détail"), QStringLiteral("actionDetail"), QStringLiteral("info")), &QAbstractButton::clicked, this,
                [moi, ligne] { if (moi) moi->_detail(ligne); });
    }
    connect(bouton(QStringLiteral("Notifier"), QStringLiteral("actionNotifier"), QStringLiteral("send")), &QAbstractButton::clicked, this,
            [moi, idm, entreprise] { if (moi) moi->_envoyer(idm, entreprise); });
    connect(bouton(QStringLiteral("Options réservées"), QStringLiteral("actionOptions"), QStringLiteral("tune")), &QAbstractButton::clicked,
            this, [moi, idm, entreprise] { if (moi) moi->_optionsReservees(idm, entreprise); });
    if (!icones) la->addStretch(1);
    return actions;
}

// The floating button passes no merchant, and the empty idm makes the sheet target the group the
// filters select. A row or the detail sheet passes one merchant. The sheet gets the token, filters
// and count as they stand at this moment.
FeuilleBas* SaasNotificationsScreen::_envoyer(const QString& idm, const QString& entreprise)
{
    auto* f = new FeuilleEnvoiMarchands(this, _jeton, _params(), _cibles, idm, entreprise);
    f->ouvrir();
    return f;
}

FeuilleBas* SaasNotificationsScreen::_envoyerParents()
{
    auto* f = new FeuilleEnvoiParents(this, _jeton);
    f->ouvrir();
    return f;
}

namespace {
// A wait the operator cannot dismiss.
class AttenteConsole : public QDialog {
public:
    // CustomizeWindowHint removes the default buttons of the title bar, so the window offers no
    // way to close it.
    explicit AttenteConsole(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint)
    {
        setObjectName(QStringLiteral("attenteOptions"));
        setModal(true);
        auto* l = new QVBoxLayout(this);
        auto* p = new QProgressBar(this);
        p->setRange(0, 0);
        p->setTextVisible(false);
        l->addWidget(p);
    }
    // Escape and a close request reach a QDialog through reject(). With an empty body they do
    // nothing, and the dialog stays until _optionsReservees() deletes it.
    void reject() override {}
};
}

QCoro::Task<> SaasNotificationsScreen::_optionsReservees(QString idm, QString entreprise)
{
    QPointer<SaasNotificationsScreen> moi(this);
    // The wait is a child of the screen and disappears with it, which is why the early return
    // below has nothing to clean up.
    QPointer<AttenteConsole> attente(new AttenteConsole(this));
    attente->open();
    const bool ouverte = co_await OptionsTenant::lireAutorisation(idm);
    if (!moi) co_return;
    if (attente) attente->deleteLater();
    auto* f = new FeuilleBas(this, 0.5, QStringLiteral("optionsReservees"));
    auto* l = new QVBoxLayout(f->panneau());
    l->setContentsMargins(20, 16, 20, 16);
    auto* titre = new QLabel(QStringLiteral("Options réservées"), f->panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    QString nomMarchand = QStringLiteral("idm ") + idm;
    // Gives « Nom · idm 12 », or « idm 12 » alone when the name is empty.
    if (!entreprise.isEmpty()) nomMarchand.prepend(entreprise + QStringLiteral(" · "));
    auto* qui = new QLabel(nomMarchand, f->panneau());
    qui->setObjectName(QStringLiteral("marchandOptions"));
    qui->setStyleSheet(QStringLiteral("color:#757575;"));
    l->addWidget(qui);
    auto* ligneDime = new QHBoxLayout;
    auto* textes = new QVBoxLayout;
    auto* nomDime = new QLabel(QStringLiteral("Dîme (1/10, part de Dieu)"), f->panneau());
    nomDime->setStyleSheet(QStringLiteral("font-weight:bold;"));
    textes->addWidget(nomDime);
    auto* aide = new QLabel(QStringLiteral("Ouvre le réglage dans le Profil de ce client. À lui de l'allumer ensuite : la colonne apparaît alors "
                                           "dans son rapport de profit, par devise."),
                            f->panneau());
    aide->setWordWrap(true);
    aide->setStyleSheet(QStringLiteral("color:#616161;"));
    textes->addWidget(aide);
    ligneDime->addLayout(textes, 1);
    auto* inter = new Interrupteur(f->panneau());
    inter->setObjectName(QStringLiteral("interrupteurDime"));
    inter->setAccessibleName(QStringLiteral("Dîme (1/10, part de Dieu)"));
    // The switch starts from the permission just read, so saving without touching it sends the
    // same value back.
    inter->setChecked(ouverte);
    ligneDime->addWidget(inter, 0, Qt::AlignTop);
    l->addLayout(ligneDime);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), f->panneau());
    annuler->setObjectName(QStringLiteral("annulerOptions"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), f->panneau());
    enregistrer->setObjectName(QStringLiteral("enregistrerOptions"));
    boutons->addWidget(annuler);
    boutons->addStretch(1);
    boutons->addWidget(enregistrer);
    l->addLayout(boutons);
    l->addStretch(1);
    connect(annuler, &QPushButton::clicked, f, &FeuilleBas::fermer);
    connect(enregistrer, &QPushButton::clicked, this, [moi, f, inter, idm] {
        // The switch belongs to the sheet, so its state is read before the sheet closes.
        const bool on = inter->isChecked();
        f->fermer();
        if (moi) moi->enregistrerDime(on, idm);
    });
    f->ouvrir();
}

QCoro::Task<> SaasNotificationsScreen::enregistrerDime(bool ouverte, QString idm)
{
    QPointer<SaasNotificationsScreen> moi(this);
    // A value here is the error text to show; no value means the change was accepted.
    const std::optional<QString> erreur = co_await OptionsTenant::autoriserDime(ouverte, idm);
    if (!moi) co_return;
    if (erreur) {
        BarreMessage::afficher(this, *erreur, BarreMessage::rouge());
        co_return;
    }
    QString texte = QStringLiteral("Dîme refermée chez ce client.");
    // The confirmation tells the operator that the merchant sees the option only after signing in
    // again.
    if (ouverte) texte = QStringLiteral("Dîme ouverte. Elle apparaîtra dans son Profil à sa prochaine connexion.");
    BarreMessage::afficher(this, texte, BarreMessage::vert());
}

void SaasNotificationsScreen::finDeDefilement(int valeur, int maximum)
{
    // A maximum of 0 means that all rows fit without scrolling; the Charger plus button is then
    // the way to the next page.
    if (_remplissage || maximum <= 0) return;
    // The next page is asked for 200 pixels before the end: with a maximum of 1000, from 800 on.
    // The signals that follow are stopped in _loadMore() by its flag.
    if (valeur >= maximum - 200) _loadMore();
}

FeuilleBas* SaasNotificationsScreen::_detail(const QVariantMap& ligne)
{
    auto* f = new FeuilleBas(this, 0.7, QStringLiteral("detailAbonne"));
    auto* l = new QVBoxLayout(f->panneau());
    l->setContentsMargins(20, 16, 20, 16);
    const QString entreprise = champConsole(ligne, "entreprise").trimmed();
    auto* titre = new QLabel(entreprise.isEmpty() ? QStringLiteral("Entreprise") : entreprise, f->panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* g = new QGridLayout;
    // Each pair is the label shown and the key in the merchant's row. The key also forms the
    // object name of the value, such as valeur_nb_ventes, so changing it changes both.
    const char* const kv[][2] = {{"idm", "idm"},
                                 {"Nom", "nom"},
                                 {"Téléphone", "telephone"},
                                 {"Username", "username"},
                                 {"Pays", "pays"},
                                 {"État", "etat"},
                                 {"Commune", "commune"},
                                 {"Dernière localisation", "date_derniere_localisation"},
                                 {"Nombre de ventes", "nb_ventes"},
                                 {"Dernière vente", "derniere_vente"}};
    int rang = 0;
    for (const auto& e : kv) {
        const QString valeur = champConsole(ligne, e[1]);
        auto* cle = new QLabel(QString::fromUtf8(e[0]), f->panneau());
        cle->setStyleSheet(QStringLiteral("color:#616161;"));
        // A blank value is shown as a dash, so the line does not look unfinished.
        auto* v = new QLabel(valeur.trimmed().isEmpty() ? QStringLiteral("—") : valeur, f->panneau());
        v->setObjectName(QStringLiteral("valeur_") + QLatin1String(e[1]));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cle->setBuddy(v);
        g->addWidget(cle, rang, 0);
        g->addWidget(v, rang, 1);
        ++rang;
    }
    l->addLayout(g);
    auto* notifier = new QPushButton(icone(QStringLiteral("send")), QStringLiteral("Notifier"), f->panneau());
    notifier->setObjectName(QStringLiteral("notifierDetail"));
    QPointer<SaasNotificationsScreen> moi(this);
    const QString idm = champConsole(ligne, "idm");
    // The name captured is the trimmed one, empty when the merchant has none, and not the word
    // Entreprise used as the title. The sending sheet then falls back to the idm.
    connect(notifier, &QPushButton::clicked, this, [moi, f, idm, entreprise] {
        // The detail closes before the sending sheet opens, so the two are not stacked.
        f->fermer();
        if (moi) moi->_envoyer(idm, entreprise);
    });
    l->addWidget(notifier);
    l->addStretch(1);
    f->ouvrir();
    return f;
}
}
