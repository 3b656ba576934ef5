/*
 * Builds two report screens, one for the members' savings and credit situation and one for cash
 * over a date range, and turns the user's choices into a PDF. Preferences decide whether lists
 * come from the server, through one shared POST helper, or from the device's SQLite tables; both
 * paths end in the same member lists, which afficher() copies into the combos. The loads and the
 * report runs are coroutines, so after a suspension they test a QPointer to the screen before they
 * touch it again. A report run takes its inputs first, blocks a second run with _enCours, hands
 * gathering and drawing to the situation_membres or caisse_epargne functions, then offers the
 * result through proposerRapportPdf.
 */
#include "epargne_credit/rapports_epargne.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "epargne_credit/operations_screen_state.h"
#include "epargne_credit/operations_screen.h"
#include "epargne_credit/rapport_caisse_epargne.h"
#include "epargne_credit/situation_membres.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "synchronisation/choix_date.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QComboBox>
#include <QDialog>
#include <qcoro/qcorosignal.h>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QToolButton>

namespace zolt {

namespace {
// The one endpoint for the requests made here; the "action" field of each request selects what it
// returns.
const QString scriptRapports = QStringLiteral("/zolt/mob/api_epargne_credit_mobile.php");

QString preference(const char* cle, const QString& repli = {}) { return prefs().texte(QString::fromLatin1(cle), repli); }


// The object name lets the combo be found by name, and the accessible name repeats the row label
// for screen readers. The combo starts empty; an afficher() fills it.
QComboBox* filtre(QWidget* parent, const QString& nom, const QString& libelle, QFormLayout* f)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    f->addRow(libelle, c);
    return c;
}
}

// Returns the whole answer as a map, so callers pick "data" themselves. Throws ErreurEpargne
// unless three checks pass in turn: the request succeeded, the body is valid JSON, and its status
// is exactly "success". A refusal without a message is reported as "Erreur serveur". The fields
// are taken by value because the coroutine can outlive the caller's temporaries.
QCoro::Task<QVariantMap> apiEpargnePost(QList<QPair<QString, QString>> champs, int delaiSecondes)
{
    const ReponseApi r = co_await ApiHttp::instance().post(scriptRapports, champs, std::chrono::seconds(delaiSecondes));
    if (!r.ok) throw ErreurEpargne(r.erreur);
    if (!r.jsonValide) throw ErreurEpargne(QStringLiteral("Réponse invalide"));
    if (r.status() != QLatin1String("success")) throw ErreurEpargne(r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message());
    co_return r.json.toVariantMap();
}

// Redirects the header's back button to a fresh dashboard, which replaces this screen. The button
// is found by its object name, so the base class must have built it first; without one, nothing
// happens.
void retourAccueilEpargne(QWidget* ecran)
{
    if (auto* retour = ecran->findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Its clicks only: a cut of every connection would also cut the one through which the
        // screen reader's cache forgets the button once it is freed.
        QObject::disconnect(retour, &QAbstractButton::clicked, nullptr, nullptr);
        // The navigator is looked up at the click, not here, since this runs from the screens'
        // constructors. With the screen as context, the connection ends when the screen is
        // destroyed.
        QObject::connect(retour, &QToolButton::clicked, ecran, [ecran] {
            if (auto* nav = navigateurDe(ecran)) nav->replaceScreen(ecran, creerEcran(QStringLiteral("DashboardPage")));
        });
    }
}

// Reads a number that may arrive as a number or as text. Text is trimmed and parsed with a decimal
// point whatever the user's locale: " 1500.50 " gives 1500.5, while "12,5", "abc", an empty text
// or a null give 0. A result of 0 therefore doesn't prove that the source held a zero.
double _apiNum(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    const double d = (v.isNull() || !v.isValid() ? QStringLiteral("0") : v.toString()).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

RecouvrementMembresScreen::RecouvrementMembresScreen(QWidget* parent)
    : EcranModule(QStringLiteral("RecouvrementMembresScreen"), QStringLiteral("Stituation des Membres"), parent)
{
    ajouterAction(new Logo(32, this));
    // Needed before the buttons are made, because the savings label depends on it. _loadDevises()
    // reads it again.
    secteur = preference("secteur");
    auto* zone = new QWidget(this);
    zone->setMaximumWidth(760);
    zone->setMinimumWidth(320);
    auto* v = new QVBoxLayout(zone);
    auto* boutons = new QHBoxLayout;
    const auto bouton = [zone, boutons](const QString& nom, const QString& ic, const QString& titre, const QString& sous, const QString& couleur) {
        auto* b = new QPushButton(titre + QLatin1Char('\n') + sous, zone);
        b->setObjectName(nom);
        // Announced as it shows: its title and what it holds.
        b->setAccessibleDescription(sous);
        poserIcone(b, ic, Qt::white);
        b->setIconSize(QSize(28, 28));
        b->setMinimumHeight(90);
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:10px;font-weight:bold;padding:8px;} QPushButton:disabled{background:#B0BEC5;}")
                             .arg(couleur));
        boutons->addWidget(b, 1);
        return b;
    };
    // The sector changes only the button's wording. The click handlers below still pass "Épargne"
    // or "Crédit", the values that later choose the product list and the report.
    const bool ong = secteur == QLatin1String("ONG");
    _epargne = bouton(QStringLiteral("boutonEpargnes"), QStringLiteral("savings"), ong ? QStringLiteral("Cotisations") : QStringLiteral("Épargnes"),
                      QStringLiteral("Dépôts, retraits et soldes"), QStringLiteral("#2E7D32"));
    _credit = bouton(QStringLiteral("boutonCredits"), QStringLiteral("credit_card"), QStringLiteral("Crédits"), QStringLiteral("Octrois, rembours et soldes"),
                     QStringLiteral("#EF6C00"));
    connect(_epargne, &QPushButton::clicked, this, [this] { _showDeviseSelectionModal(QStringLiteral("Épargne")); });
    connect(_credit, &QPushButton::clicked, this, [this] { _showDeviseSelectionModal(QStringLiteral("Crédit")); });
    v->addLayout(boutons);
    _choix = new QLabel(zone);
    _choix->setObjectName(QStringLiteral("choixRapport"));
    _choix->setStyleSheet(QStringLiteral("border:1px solid #90CAF9;border-radius:6px;padding:8px;"));
    _choix->hide();
    v->addWidget(_choix);
    // The loaded lists, for readers: the dialogs offer them.
    auto* f = new QFormLayout;
    // Both combos must exist before the loads at the end of the constructor. Offline, a load has
    // no suspension point, so it runs through to afficher() and fills them while the constructor
    // is still running.
    _devise = filtre(zone, QStringLiteral("filtreDevise"), QStringLiteral("Devise"), f);
    _produit = filtre(zone, QStringLiteral("filtreProduit"), QStringLiteral("Produit"), f);
    _devise->hide();
    _produit->hide();
    // Hiding the combos alone would leave their labels on screen; hiding the row removes both.
    for (QWidget* w : {static_cast<QWidget*>(_devise), static_cast<QWidget*>(_produit)}) f->setRowVisible(w, false);
    v->addLayout(f);
    corps()->addWidget(zone, 0, Qt::AlignHCenter);
    corps()->addStretch(1);
    retourAccueilEpargne(this);
    // Both lists load side by side when the screen opens.
    _loadDevises();
    _loadProduits();
}

// Gathers the currencies in a local list and stores it only once complete, so a failed load is
// logged and leaves the previous list in place. The mode and sector are written before the first
// suspension, when the screen is sure to exist.
QCoro::Task<> RecouvrementMembresScreen::_loadDevises()
{
    QPointer<RecouvrementMembresScreen> moi(this);
    const QString idm = preference("idm"), suc = preference("idsuc");
    secteur = preference("secteur");
    enLigne = preference("internet_only", QStringLiteral("non")) == QLatin1String("oui");
    try {
        QStringList l;
        if (enLigne) {
            const QVariantMap r = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_devises"), "idm", idm, "id_suc", suc), 30);
            for (const auto& d : OperationsScreenState::_apiListe(r.value(QStringLiteral("data")))) {
                const QString t = texteOuVide(d.value(QStringLiteral("devise")));
                if (!t.isEmpty()) l << t;
            }
        } else {
            // Offline, the choices are the currencies already used by this branch's operations.
            // Status '1' is excluded, and so is a null status, since SQL doesn't count a
            // comparison with null as true.
            for (const auto& d : DatabaseService::instance().rawQuery(
                     QStringLiteral("SELECT DISTINCT devise FROM operations WHERE idm = ? AND id_suc = ? AND status <> '1'"), {idm, suc}))
                l << texteOuVide(d.value(QStringLiteral("devise")));
        }
        if (moi) devises = l;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement devises: ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    // Counts finished loads, failed ones included: it reaches 2 once currencies and products have
    // both had their turn.
    ++_finis;
    afficher();
}

// Loads savings and credit products, and replaces both lists together: if the second request
// fails, the first answer is dropped too. Between the two requests only locals are used, so a
// screen closed meanwhile does no harm until the check before the assignment.
QCoro::Task<> RecouvrementMembresScreen::_loadProduits()
{
    QPointer<RecouvrementMembresScreen> moi(this);
    const QString idm = preference("idm"), suc = preference("idsuc");
    enLigne = preference("internet_only", QStringLiteral("non")) == QLatin1String("oui");
    try {
        Lignes e, c;
        if (enLigne) {
            const QVariantMap re = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_produits"), "type", QStringLiteral("epargne"), "idm", idm, "id_suc", suc), 30);
            e = OperationsScreenState::_apiListe(re.value(QStringLiteral("data")));
            const QVariantMap rc = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_produits"), "type", QStringLiteral("credit"), "idm", idm, "id_suc", suc), 30);
            c = OperationsScreenState::_apiListe(rc.value(QStringLiteral("data")));
        } else {
            auto& db = DatabaseService::instance();
            // A table name can't be a bound parameter, so it is inserted with arg() from the two
            // fixed names below, while the values stay bound. arg() returns a new string, which
            // leaves the template reusable for the second query.
            const QString sql = QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY produit ASC");
            e = db.rawQuery(sql.arg(QStringLiteral("produit_epargne")), {idm, suc});
            c = db.rawQuery(sql.arg(QStringLiteral("produit_credit")), {idm, suc});
        }
        if (moi) {
            produitsEpargne = e;
            produitsCredit = c;
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement produits: ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    ++_finis;
    afficher();
}

// Runs after each of the two loads, hence the clearing first: without it the second call would
// double the entries. Savings products come before credit ones, with the product's "iu" as item
// data.
void RecouvrementMembresScreen::afficher()
{
    _devise->clear();
    _devise->addItems(devises);
    _produit->clear();
    for (const auto& p : produitsEpargne + produitsCredit) _produit->addItem(texteOuVide(p.value(QStringLiteral("produit"))), p.value(QStringLiteral("iu")));
}

RapportCaisseScreenFinances::RapportCaisseScreenFinances(QWidget* parent)
    : EcranModule(QStringLiteral("RapportCaisseScreenFinances"), QStringLiteral("Rapport de Trésorerie"), parent)
{
    ajouterAction(new Logo(32, this));
    auto* zone = new QWidget(this);
    zone->setMaximumWidth(760);
    zone->setMinimumWidth(320);
    auto* f = new QFormLayout(zone);
    // Makes a read-only date field, so text enters only through setDateDebut() and setDateFin(),
    // which keep the text and the stored date in step.
    const auto champDate = [this, zone, f](const QString& nom, const QString& libelle, bool debut) {
        auto* e = new QLineEdit(zone);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setReadOnly(true);
        QAction* cal = actionChamp(e, icone(QStringLiteral("calendar_today")), BordChamp::Fin, QStringLiteral("Choisir une date"));
        connect(cal, &QAction::triggered, this, [this, debut] {
            // A lambda without captures, given its values as parameters: these are copied into the
            // coroutine's frame, whereas captures would belong to a lambda object that is gone
            // once the calendar opens and the coroutine suspends.
            [](QPointer<RapportCaisseScreenFinances> moi, bool debut) -> QCoro::Task<> {
                // The end date opens on its own value, else on the start date, else on the first
                // day of 2000. Its minimum is the start date when there is one, so the initial day
                // is within range. The start date isn't limited by the end, which is why
                // setDateDebut() has to handle a conflict.
                const QDate initiale = debut ? (moi->_dateDebut.isValid() ? moi->_dateDebut : Horloge::maintenant().date())
                                             : (moi->_dateFin.isValid() ? moi->_dateFin : moi->_dateDebut.isValid() ? moi->_dateDebut : QDate(2000, 1, 1));
                const QDate minimum = debut || !moi->_dateDebut.isValid() ? QDate(2000, 1, 1) : moi->_dateDebut;
                const std::optional<QDate> d = co_await choisirDate(moi, debut ? QStringLiteral("Date de début") : QStringLiteral("Date de fin"), initiale,
                                                                    minimum, QDate(2101, 1, 1));
                if (!moi || !d) co_return;
                if (debut) moi->setDateDebut(*d);
                else moi->setDateFin(*d);
            }(this, debut);
        });
        f->addRow(libelle, e);
        return e;
    };
    _debut = champDate(QStringLiteral("dateDebut"), QStringLiteral("Date de début"), true);
    _fin = champDate(QStringLiteral("dateFin"), QStringLiteral("Date de fin"), false);
    _mode = filtre(zone, QStringLiteral("filtreModePaiement"), QStringLiteral("Mode de paiement"), f);
    _utilisateur = filtre(zone, QStringLiteral("filtreUtilisateur"), QStringLiteral("Utilisateur"), f);
    _generer = new QPushButton(QStringLiteral("Générer le Rapport PDF"), zone);
    _generer->setObjectName(QStringLiteral("genererRapport"));
    _generer->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;padding:10px;border-radius:6px;} QPushButton:disabled{background:#90A4AE;}"));
    f->addRow(_generer);
    connect(_generer, &QPushButton::clicked, this, [this] { _generateAndShowPdf(); });
    corps()->addWidget(zone, 0, Qt::AlignHCenter);
    corps()->addStretch(1);
    retourAccueilEpargne(this);
    // Comes last because an offline load can reach afficher() before the constructor returns, and
    // that needs both combos.
    _init();
}

// Loads one list after the other, with the mode read once so both use the same source. _fini turns
// true when both attempts are over, whether or not they succeeded, since each loader handles its
// own errors.
QCoro::Task<> RapportCaisseScreenFinances::_init()
{
    QPointer<RapportCaisseScreenFinances> moi(this);
    enLigne = preference("internet_only", QStringLiteral("non")) == QLatin1String("oui");
    co_await _loadUsers();
    if (!moi) co_return;
    co_await _loadPaymentModes();
    if (!moi) co_return;
    _fini = true;
}

QCoro::Task<> RapportCaisseScreenFinances::_loadUsers()
{
    QPointer<RapportCaisseScreenFinances> moi(this);
    const QString idm = preference("idm");
    if (idm.isEmpty()) {
        journal(QStringLiteral("Identifiant marchand absent des préférences : aucun utilisateur à charger"));
        co_return;
    }
    try {
        Lignes l;
        if (enLigne) {
            const QVariantMap r = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_users"), "idm", idm), 30);
            l = OperationsScreenState::_apiListe(r.value(QStringLiteral("data")));
        } else {
            l = DatabaseService::instance().rawQuery(QStringLiteral("SELECT id, nom, email FROM login WHERE idm = ?"), {idm});
        }
        if (!moi) co_return;
        // The leading entry stands for everyone. It has id 0 and no e-mail, and afficher()
        // recognises it by exactly that pair.
        utilisateurs = Lignes{QVariantMap{{"id", 0}, {"nom", "Tous"}, {"prenom", ""}, {"username", "tous"}}} + l;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du chargement des utilisateurs: ") + QString::fromUtf8(e.what()));
    }
    if (moi) afficher();
}

QCoro::Task<> RapportCaisseScreenFinances::_loadPaymentModes()
{
    QPointer<RapportCaisseScreenFinances> moi(this);
    const QString idm = preference("idm");
    secteur = preference("secteur");
    try {
        Lignes l;
        if (enLigne) {
            const QVariantMap r = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_comptes_tresorerie"), "idm", idm), 30);
            l = OperationsScreenState::_apiListe(r.value(QStringLiteral("data")));
        } else {
            l = DatabaseService::instance().rawQuery(QStringLiteral("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = ?"), {idm, QStringLiteral("0")});
        }
        // "Tous" is put first so that the filter has a neutral choice even when no account is
        // returned.
        QStringList m{QStringLiteral("Tous")};
        for (const auto& r : l) m << texteOuVide(r.value(QStringLiteral("compte")));
        if (moi) modesPaiement = m;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement modes paiement: ") + QString::fromUtf8(e.what()));
        // Unlike the user list, a failed load here replaces the list, so the screen still offers
        // two usable modes.
        if (moi) modesPaiement = {QStringLiteral("Tous"), QStringLiteral("Cash")};
    }
    if (moi) afficher();
}

// First step of the members' report: the currency chosen leads straight to the product dialog. The
// earlier product choice is cleared, as it belonged to the previous run.
void RecouvrementMembresScreen::_showDeviseSelectionModal(const QString& type)
{
    const QString libelle = situation_membres::libelle(type, secteur);
    dialogueChoix(this, QStringLiteral("Sélectionner la devise - Rapport ") + libelle, QStringLiteral("dialogueDeviseRapport"), devises, [this, type](int i) {
        _deviseChoisie = devises.value(i);
        _produitChoisi.reset();
        _choix->setText(QStringLiteral("Devise: ") + _deviseChoisie);
        _choix->show();
        _showProduitSelectionModal(type, _deviseChoisie);
    });
}

void RecouvrementMembresScreen::_showProduitSelectionModal(const QString& type, const QString& devise)
{
    // A copy, captured by the handler below: the chosen index then refers to the list that was
    // displayed, even if a load replaces the member lists while the dialog is open.
    const Lignes produits = situation_membres::epargne(type) ? produitsEpargne : produitsCredit;
    QStringList lignes{QStringLiteral("Tous les produits")};
    for (int i = 0; i < produits.size(); ++i)
        lignes << QStringLiteral("%1. ").arg(i + 1) + texteOuVide(produits[i].value(QStringLiteral("produit"))) + QStringLiteral("\nIU: ") +
                      texteOuVide(produits[i].value(QStringLiteral("iu")));
    dialogueChoix(this, QStringLiteral("Sélectionner le produit / catégorie - Rapport ") + situation_membres::libelle(type, secteur),
                  QStringLiteral("dialogueProduitRapport"), lignes, [this, type, devise, produits](int i) {
                      // Row 0 means all products, passed as no product and an empty iu. The others
                      // are shifted by one: row 3, shown as "3. ", is produits[2].
                      if (i == 0) _generateReport(type, devise, std::nullopt, QString());
                      else
                          _generateReport(type, devise, texteOuVide(produits.value(i - 1).value(QStringLiteral("produit"))),
                                          texteOuVide(produits.value(i - 1).value(QStringLiteral("iu"))));
                  });
}

// Parameters are taken by value because they are used after suspensions; the pointers to the
// product name given below point into this coroutine's own copy. A choice made while a run is
// active is ignored. Errors are caught into a text and shown after the try block, so success and
// failure share the same release of the buttons.
QCoro::Task<> RecouvrementMembresScreen::_generateReport(QString type, QString devise, std::optional<QString> produit, QString produitIu)
{
    if (_enCours) co_return;
    QPointer<RecouvrementMembresScreen> moi(this);
    _enCours = true;
    _epargne->setEnabled(false);
    _credit->setEnabled(false);
    _produitChoisi = produit;
    _choix->setText(QStringLiteral("Devise: ") + devise + (produit ? QStringLiteral("\n") + *produit : QString()));
    _choix->show();
    const QString entreprise = preference("entreprise", QStringLiteral("Entreprise"));
    const QString adresse = preference("adresse"), telephone = preference("telephone");
    const QString libelle = situation_membres::libelle(type, secteur);
    const QString titre = situation_membres::titre(libelle, devise, produit ? &*produit : nullptr);
    QString erreur;
    QByteArray document;
    try {
        const situation_membres::Resultat r =
            co_await situation_membres::_fetchReportData(type, devise, produitIu, preference("idm"), preference("idsuc"), enLigne);
        if (!moi) co_return;
        document = situation_membres::pdf(r, type, libelle, devise, produit ? &*produit : nullptr, entreprise, adresse, telephone);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
    } else {
        // Keeps the last document and its name before offering it. _enCours and the disabled
        // buttons are released only after proposerRapportPdf has finished, so a new run can't
        // start while the document is being offered.
        _dernierPdf = document;
        _dernierFichier = situation_membres::nomFichier(type, devise, produit ? &*produit : nullptr);
        co_await proposerRapportPdf(this, document, caisse_epargne::nomFichierSur(QString(titre).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
    if (!moi) co_return;
    _enCours = false;
    _epargne->setEnabled(true);
    _credit->setEnabled(true);
}

// A new start date always wins. With an end on the 5th, choosing a start on the 10th keeps the
// 10th and empties the end, so generation is refused until a new end is picked.
void RapportCaisseScreenFinances::setDateDebut(const QDate& d)
{
    _dateDebut = d;
    _debut->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
    if (_dateFin.isValid() && _dateFin < d) {
        BarreMessage::afficher(this, QStringLiteral("La date de fin ne peut pas être avant la date de début"), BarreMessage::rouge());
        _dateFin = QDate();
        _fin->clear();
    }
}

// Here the existing start wins: an earlier end is refused and the previous end, if there was one,
// stays. The same day for both is accepted and gives a one-day report.
void RapportCaisseScreenFinances::setDateFin(const QDate& d)
{
    if (_dateDebut.isValid() && d < _dateDebut) {
        BarreMessage::afficher(this, QStringLiteral("La date de fin ne peut pas être avant la date de début"), BarreMessage::rouge());
        return;
    }
    _dateFin = d;
    _fin->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
}

// Needs both dates and a user; the payment mode may be missing and then counts as "Tous". The
// filters and company details are copied before the first suspension, so later changes on screen
// don't alter a run in progress.
QCoro::Task<> RapportCaisseScreenFinances::_generateAndShowPdf()
{
    // The user combo holds "Tous" for everyone, else the user's e-mail.
    const QString utilisateur = _utilisateur->currentIndex() < 0 ? QString() : _utilisateur->currentData().toString();
    if (_debut->text().isEmpty() || _fin->text().isEmpty() || utilisateur.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez sélectionner les dates et un utilisateur"), BarreMessage::orange(), 4000);
        co_return;
    }
    if (_enCours) co_return;
    QPointer<RapportCaisseScreenFinances> moi(this);
    _enCours = true;
    _generer->setEnabled(false);
    _generer->setText(QStringLiteral("Veuillez patienter..."));
    caisse_epargne::Filtres f;
    f.idm = preference("idm");
    f.idsuc = preference("idsuc");
    f.debut = _debut->text();
    f.fin = _fin->text();
    f.utilisateur = utilisateur;
    f.mode = _mode->currentText().isEmpty() ? QStringLiteral("Tous") : _mode->currentText();
    f.deviseDefaut = preference("devise", QStringLiteral("FC"));
    f.secteur = secteur;
    f.enLigne = enLigne;
    const QString entreprise = preference("entreprise", QStringLiteral("Entreprise"));
    const QString adresse = preference("adresse"), telephone = preference("telephone");
    // The cashier name printed on the report. Online it is searched in the loaded users by e-mail,
    // and the e-mail itself stays when there is no match or the name is empty; offline
    // nomUtilisateur() resolves it from the device.
    QString caissier = QStringLiteral("Tous les utilisateurs");
    if (!f.tous()) {
        caissier = f.utilisateur;
        if (enLigne) {
            for (const auto& u : utilisateurs)
                if (texteOuVide(u.value(QStringLiteral("email"))) == f.utilisateur && !texteOuVide(u.value(QStringLiteral("nom"))).isEmpty()) {
                    caissier = texteOuVide(u.value(QStringLiteral("nom")));
                    break;
                }
        } else {
            caissier = caisse_epargne::nomUtilisateur(f.utilisateur);
        }
    }
    QString erreur;
    QByteArray document;
    try {
        const caisse_epargne::Donnees d = co_await caisse_epargne::charger(f);
        if (!moi) co_return;
        document = caisse_epargne::pdf(f, d, entreprise, adresse, telephone, caissier);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la génération du rapport : ") + erreur, BarreMessage::rouge());
    } else {
        _dernierPdf = document;
        co_await proposerRapportPdf(this, document, caisse_epargne::nomFichierSur(QStringLiteral("rapport_caisse")));
    }
    if (!moi) co_return;
    _enCours = false;
    _generer->setEnabled(true);
    _generer->setText(QStringLiteral("Générer le Rapport PDF"));
}

// Rebuilds both combos from the loaded lists, so a selection doesn't survive a call.
void RapportCaisseScreenFinances::afficher()
{
    _utilisateur->clear();
    for (const auto& u : utilisateurs) {
        // Both conditions are required: a row whose id reads as 0 but which has an e-mail is
        // listed as an ordinary user.
        if (u.value(QStringLiteral("id")).toInt() == 0 && texteOuVide(u.value(QStringLiteral("email"))).isEmpty())
            _utilisateur->addItem(QStringLiteral("Tous les utilisateurs"), QStringLiteral("Tous"));
        else
            _utilisateur->addItem(texteOuVide(u.value(QStringLiteral("nom"))), texteOuVide(u.value(QStringLiteral("email"))));
    }
    // Qt selects the first item added to an empty combo, which would be everyone here. Going back
    // to no selection makes the user choose, and _generateAndShowPdf() refuses to run until then.
    _utilisateur->setCurrentIndex(-1);
    _mode->clear();
    _mode->addItems(modesPaiement);
    _mode->setCurrentText(QStringLiteral("Tous"));
}
}
