/*
 * Builds the bus hire home screen: five cards with the counts and the month's money, a menu that
 * depends on the role, and a form that records a new operation. The screen keeps its figures and
 * loading flags as members; the loaders write them, then one redraw copies them all to the cards.
 * Loads and saves are coroutines that may outlive the widget that started them, so they hold a
 * QPointer to it and test it after a wait before touching a member. The form reports a successful
 * save through a callback, which closes its sheet and reloads the figures. Preferences must be
 * read before the first load, since a load with an empty idm stops at once.
 */
#include "transport/dashboard_bus_screen.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/theme_provider.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "notifications/notification_bell.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/transport_api.h"
#include "stock/stock_ecarts_screen.h"
#include "transport/factures_bus.h"
#include "utilisateurs/succursale_switcher.h"
#include <QAction>
#include <QCompleter>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using transport::texte;

// A clickable card with an icon, a title, a figure and a smaller line under it. While its loading
// flag is up, "..." stands in for both texts. It emits clicked() for mouse and keyboard alike and
// leaves the action to the screen.
CarteBus::CarteBus(const QString& titre, const QString& icone, const QColor& couleur, QWidget* parent) : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Its own keys open it; the kit shows its focus.
    accueil::carteAuClavier(this);
    // Style sheet names are plain ASCII.
    static int numero = 0;
    // The counter gives each card its own object name, such as carteBus1 then carteBus2, so the
    // #name selector below styles that card alone. A selector by type would also reach the labels
    // inside, because QLabel is itself a QFrame.
    const QString id = QStringLiteral("carteBus%1").arg(++numero);
    setObjectName(id);
    setStyleSheet(QStringLiteral("#%1{border:1px solid %2;border-radius:12px;background:palette(base);}").arg(id, couleur.name()));
    setMinimumHeight(110);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* l = new QVBoxLayout(this);
    auto* tete = new QHBoxLayout;
    auto* ic = new QLabel(this);
    poserIcone(ic, icone, 24, couleur);
    tete->addWidget(ic);
    _titre = new QLabel(titre, this);
    _titre->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(couleur.name()));
    tete->addWidget(_titre, 1);
    l->addLayout(tete);
    auto* ligne = new QHBoxLayout;
    _valeur = new QLabel(this);
    _valeur->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    _attente = new QLabel(QStringLiteral("..."), this);
    ligne->addWidget(_valeur);
    ligne->addWidget(_attente);
    ligne->addStretch();
    l->addLayout(ligne);
    _sousTitre = new QLabel(this);
    _sousTitre->setWordWrap(true);
    _sousTitre->setStyleSheet(QStringLiteral("color:#616161;font-size:12px;"));
    l->addWidget(_sousTitre);
    l->addStretch();
    // The card starts in the loading state. This must come last, since setValeur uses all four
    // labels built above.
    setValeur({}, {}, true);
}

// Sets the whole state of the card in one call. Loading wins over any text passed with it, and an
// empty figure or subtitle hides its label so that it takes no room; a count of zero arrives as
// "0" and is shown.
void CarteBus::setValeur(const QString& valeur, const QString& sousTitre, bool chargement)
{
    _chargement = chargement;
    _valeur->setText(chargement ? QString() : valeur);
    _valeur->setVisible(!chargement && !valeur.isEmpty());
    _attente->setVisible(chargement);
    _sousTitre->setText(chargement ? QString() : sousTitre);
    _sousTitre->setVisible(!chargement && !sousTitre.isEmpty());
    // Heard as it is seen: the title, then the figure and the line under it.
    accueil::nommerCarte(this, {_titre->text(), chargement ? QStringLiteral("...") : valeur, chargement ? QString() : sousTitre});
}

QString CarteBus::titre() const { return _titre->text(); }
// Both getters answer from the loading flag first, so they give what the card shows: "..." for the
// figure and nothing for the subtitle until a value is set.
QString CarteBus::valeur() const { return _chargement ? QStringLiteral("...") : _valeur->text(); }
QString CarteBus::sousTitre() const { return _chargement ? QString() : _sousTitre->text(); }

void CarteBus::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    // Qt sends the release to the widget that got the press, even when the pointer has left it.
    // Testing the position lets the user cancel a click by dragging off the card.
    if (rect().contains(e->position().toPoint())) emit clicked();
}

void CarteBus::keyPressEvent(QKeyEvent* e)
{
    // Other keys go to the base class, which ignores them, so they climb to the parents. That is
    // how F5 still reaches the screen's reload when a card has the focus.
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) emit clicked();
    else QFrame::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

EntreeFormBus::EntreeFormBus(bool enLigne, std::function<void()> surEnregistre, QWidget* parent)
    : QWidget(parent), _contexte(transport::Contexte::lire()), _surEnregistre(std::move(surEnregistre))
{
    setObjectName(QStringLiteral("EntreeFormBus"));
    // The caller's online state replaces the one just read, and the requests made by this form
    // copy this context.
    _contexte.enLigne = enLigne;
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    l->addLayout(form);
    // Adds one row: the field and its optional error label share a block, so the message sits
    // right under the field. The label's buddy is set by hand to the field, because the widget
    // given to the row is the block around it.
    const auto ajouter = [&](const QString& libelle, QWidget* w, QLabel* erreur = nullptr) {
        auto* bloc = new QWidget(this);
        auto* lb = new QVBoxLayout(bloc);
        lb->setContentsMargins(0, 0, 0, 0);
        lb->setSpacing(2);
        lb->addWidget(w);
        if (erreur) lb->addWidget(erreur);
        auto* etiquette = new QLabel(libelle, this);
        etiquette->setBuddy(w);
        form->addRow(etiquette, bloc);
    };
    // Read-only fields are not typed into: the event filter installed at the end of this
    // constructor opens a list to fill the course, the bus and the currency.
    _course = champ(QStringLiteral("Course / Service *"), QStringLiteral("Cliquez pour sélectionner"), true);
    ajouter(QStringLiteral("Course / Service *"), _course, erreurSous(_course));
    _bus = champ(QStringLiteral("Bus"), QStringLiteral("Cliquez pour sélectionner un bus"), true);
    // The bus has no error label because it is optional: _submit does not check it.
    ajouter(QStringLiteral("Bus"), _bus);
    _client = champ(QStringLiteral("Client *"), QStringLiteral("Rechercher un client"), false);
    // The completer reads this model, which _searchClients refills with the names found. It then
    // matches the typed text anywhere in a name, whatever the case.
    _suggestions = new QStringListModel(this);
    auto* completer = new QCompleter(_suggestions, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    _client->setCompleter(completer);
    ajouter(QStringLiteral("Client *"), _client, erreurSous(_client));
    _clientIu = champ(QStringLiteral("N° client (IU)"), QStringLiteral("Sera rempli automatiquement"), true);
    ajouter(QStringLiteral("N° client (IU)"), _clientIu);
    _devise = champ(QStringLiteral("Devise *"), QStringLiteral("Cliquez pour choisir"), true);
    ajouter(QStringLiteral("Devise *"), _devise, erreurSous(_devise));
    _montant = champ(QStringLiteral("Montant *"), QString(), false);
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ajouter(QStringLiteral("Montant *"), _montant, erreurSous(_montant));
    _date = new QDateEdit(Horloge::maintenant().date(), this);
    _date->setObjectName(QStringLiteral("Date de l'opération"));
    _date->setAccessibleName(QStringLiteral("Date de l'opération"));
    _date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    _date->setCalendarPopup(true);
    _date->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
    ajouter(QStringLiteral("Date de l'opération"), _date);
    _heure = new QTimeEdit(Horloge::maintenant().time(), this);
    _heure->setObjectName(QStringLiteral("Heure"));
    _heure->setAccessibleName(QStringLiteral("Heure"));
    _heure->setDisplayFormat(QStringLiteral("HH:mm"));
    ajouter(QStringLiteral("Heure"), _heure);
    _enregistrer = new QPushButton(QStringLiteral("Enregistrer l'entrée"), this);
    _enregistrer->setObjectName(QStringLiteral("Enregistrer l'entrée"));
    _enregistrer->setMinimumHeight(44);
    _enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;font-weight:bold;border-radius:8px;}"
                                               "QPushButton:disabled{background:#90A4AE;}"));
    l->addWidget(_enregistrer);
    l->addStretch();

    connect(_enregistrer, &QPushButton::clicked, this, [this] { _submit(); });
    // textEdited fires for the user's typing and not for setText, so the name written by
    // _onClientSelected does not start another search.
    connect(_client, &QLineEdit::textEdited, this, [this](const QString& t) { _searchClients(t); });
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& t) { _onClientSelected(t); });
    for (QLineEdit* c : {_course, _bus, _devise}) c->installEventFilter(this);
}

// The label doubles as the object name, and erreurSous builds the error label's name from it, so
// the name must be set here before erreurSous is called.
QLineEdit* EntreeFormBus::champ(const QString& libelle, const QString& indice, bool lectureSeule)
{
    auto* c = new QLineEdit(this);
    c->setObjectName(libelle);
    c->setAccessibleName(libelle);
    c->setPlaceholderText(indice);
    c->setReadOnly(lectureSeule);
    if (lectureSeule) c->setCursor(Qt::PointingHandCursor);
    return c;
}

// Creates the hidden message label of a field and files it under that field. _submit looks the
// label up and uses it without a null test, so a field added to its checks must get a label here
// first.
QLabel* EntreeFormBus::erreurSous(QLineEdit* c)
{
    auto* e = new QLabel(this);
    e->setObjectName(QStringLiteral("erreur_") + c->objectName());
    e->setStyleSheet(QStringLiteral("color:#C62828;font-size:12px;"));
    e->hide();
    _erreurs.insert(c, e);
    return e;
}

bool EntreeFormBus::eventFilter(QObject* o, QEvent* e)
{
    // The mouse release is used rather than the press, so the click is over before a sheet opens
    // on top of the field.
    const bool tape = e->type() == QEvent::MouseButtonRelease ||
                      (e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space));
    if (tape) {
        // The first two calls are coroutines started without waiting: they run up to their first
        // wait and then go on by themselves, so the filter returns at once.
        if (o == _course) _showProductSelector();
        else if (o == _bus) _showBusSelector();
        else if (o == _devise) _showDeviseSelector();
    }
    // The event is passed on rather than swallowed, so the field keeps its normal focus and key
    // handling.
    return QWidget::eventFilter(o, e);
}

QStringList EntreeFormBus::suggestions() const { return _suggestions->stringList(); }

// Shared picker for courses, buses and currencies. ligneTexte turns a row into its visible text
// and choix receives the row picked; choix is copied into the handler because the sheet stays open
// after this method returns.
void EntreeFormBus::feuilleChoix(const QString& titre, const QVariantList& lignes, const std::function<QString(const QVariantMap&)>& ligneTexte,
                                 const std::function<void(const QVariantMap&)>& choix)
{
    QWidget* fenetre = window();
    auto* f = new FeuilleBas(fenetre, 0.7, QStringLiteral("FeuilleChoixBus"));
    QListWidget* liste = f->listeTitree(titre, titre);
    for (const QVariant& v : lignes) {
        auto* item = new QListWidgetItem(ligneTexte(v.toMap()), liste);
        // The whole row travels with its item, so the choice is read from the data and never
        // parsed back from the text shown.
        item->setData(Qt::UserRole, v);
    }
    // The choice runs first and could end up destroying the sheet, so the guard is tested before
    // closing it.
    QPointer<FeuilleBas> garde(f);
    connect(liste, &QListWidget::itemActivated, f, [garde, choix](QListWidgetItem* item) {
        choix(item->data(Qt::UserRole).toMap());
        if (garde) garde->fermer();
    });
    // A click is relayed as an activation, so mouse and keyboard go through the same handler.
    connect(liste, &QListWidget::itemClicked, liste, &QListWidget::itemActivated);
    f->ouvrir();
}

// Fills three fields from the course. A row with produit "Navette", devise "USD" and pv "50" gives
// Navette, USD and 50. The amount stays editable and is the one saved; changing the currency
// afterwards does not convert it. The full row is kept for the operation.
void EntreeFormBus::choisirCourse(const QVariantMap& c)
{
    _course->setText(texte(c.value(QStringLiteral("produit"))));
    _devise->setText(texte(c.value(QStringLiteral("devise"))));
    _montant->setText(texte(c.value(QStringLiteral("pv"))));
    _courseChoisie = c;
}

// The field shows the plate, while the whole row is kept to be sent with the operation.
void EntreeFormBus::choisirBus(const QVariantMap& b)
{
    _bus->setText(texte(b.value(QStringLiteral("immatriculation"))));
    _busChoisi = b;
}

void EntreeFormBus::choisirDevise(const QString& d) { _devise->setText(d); }

QCoro::Task<> EntreeFormBus::_showProductSelector()
{
    // The form can be destroyed while the query runs. The guard tells whether it still exists, and
    // the copied context lives in the coroutine's own frame, so the query does not depend on the
    // form.
    QPointer<EntreeFormBus> moi(this);
    const transport::Contexte c = _contexte;
    QVariantList lignes;
    try {
        // Handlers are tried in order: the database error has its own wording and comes before the
        // general one. Either way no sheet opens and the fields keep their content.
        lignes = co_await locationbus::courses(c);
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Les courses n'ont pas pu être chargées.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur chargement produits: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    // From here on members are used again, so a form that has gone ends the coroutine.
    if (!moi) co_return;
    if (lignes.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun produit disponible"));
        co_return;
    }
    feuilleChoix(QStringLiteral("Sélectionner une course ou un service"), lignes,
                 [](const QVariantMap& l) {
                     // Two lines per row, such as "Navette" above "50 USD". A nameless product
                     // still gets a readable first line.
                     const QString nom = texte(l.value(QStringLiteral("produit")));
                     return (nom.isEmpty() ? QStringLiteral("Sans nom") : nom) + QLatin1Char('\n') + texte(l.value(QStringLiteral("pv"))) + QLatin1Char(' ') +
                            texte(l.value(QStringLiteral("devise")));
                 },
                 [moi](const QVariantMap& l) {
                     // The sheet belongs to the window and not to the form, so it may still be
                     // open when the form has gone.
                     if (moi) moi->choisirCourse(l);
                 });
}

// Follows the same steps as _showProductSelector, with the available buses: guard and copy, wait,
// test the guard, then open the list or say that it is empty.
QCoro::Task<> EntreeFormBus::_showBusSelector()
{
    QPointer<EntreeFormBus> moi(this);
    const transport::Contexte c = _contexte;
    QVariantList lignes;
    try {
        lignes = co_await locationbus::busDisponibles(c);
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Les bus disponibles n'ont pas pu être chargés.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur chargement bus: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    if (lignes.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun bus disponible"));
        co_return;
    }
    feuilleChoix(QStringLiteral("Sélectionner un bus"), lignes,
                 [](const QVariantMap& l) {
                     const QString immat = texte(l.value(QStringLiteral("immatriculation")));
                     // The plate comes first, then make and model. The trim applies to the second
                     // line alone and removes the joining space when either one is missing.
                     return (immat.isEmpty() ? QStringLiteral("N/A") : immat) + QLatin1Char('\n') +
                            (texte(l.value(QStringLiteral("marque"))) + QLatin1Char(' ') + texte(l.value(QStringLiteral("modele")))).trimmed();
                 },
                 [moi](const QVariantMap& l) {
                     if (moi) moi->choisirBus(l);
                 });
}

void EntreeFormBus::_showDeviseSelector()
{
    QVariantList devises;
    // The fixed codes are wrapped as one-key rows to fit the shared picker. There is nothing to
    // wait for here, so this method is not a coroutine.
    for (const char* d : {"USD", "EURO", "FC", "FCFA"}) devises << QVariantMap{{QStringLiteral("devise"), QString::fromLatin1(d)}};
    QPointer<EntreeFormBus> moi(this);
    feuilleChoix(QStringLiteral("Devise"), devises, [](const QVariantMap& l) { return texte(l.value(QStringLiteral("devise"))); },
                 [moi](const QVariantMap& l) {
                     if (moi) moi->choisirDevise(texte(l.value(QStringLiteral("devise"))));
                 });
}

// Runs at each edit of the client field. The text is taken by value because the coroutine needs it
// after the wait, when the signal's argument is gone. A failed search is only logged: an error bar
// at each keystroke would get in the way, and the previous suggestions stay.
QCoro::Task<> EntreeFormBus::_searchClients(QString t)
{
    QPointer<EntreeFormBus> moi(this);
    const transport::Contexte c = _contexte;
    QStringList noms;
    try {
        noms = co_await locationbus::chercherClients(c, t);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur recherche clients: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // If "ma" is typed, then "mar", the answer for "ma" may come last; the field then reads "mar",
    // so that answer is dropped and the newer suggestions stay.
    if (!moi || _client->text() != t) co_return;   // a later keystroke's search stands
    _suggestions->setStringList(noms);
}

// Looks up the number of the client picked in the completer, then writes name and number together.
// If the lookup fails, neither is written here and the error goes to the log.
QCoro::Task<> EntreeFormBus::_onClientSelected(QString nom)
{
    QPointer<EntreeFormBus> moi(this);
    const transport::Contexte c = _contexte;
    QString iu;
    try {
        iu = co_await locationbus::iuClient(c, nom);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur recherche client: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    _client->setText(nom);
    _clientIu->setText(iu);
}

// Checks the fields, copies them into an operation, saves it, then reports. The checks end before
// anything is locked, so a refused form can be corrected and sent again straight away.
QCoro::Task<> EntreeFormBus::_submit()
{
    // Ignores a second call while a save is waiting, so one operation is not recorded twice; the
    // disabled button covers the same case for clicks.
    if (_enregistrement) co_return;
    const QList<QPair<QLineEdit*, const char*>> verifs = {{_course, "Course ou service requis"}, {_client, "Client requis"},
                                                          {_devise, "Devise requise"}, {_montant, "Montant requis"}};
    bool valide = true;
    // The loop goes through all the fields rather than stopping at the first empty one, so every
    // missing entry is marked in one pass. It also clears the message of a field filled since the
    // last try.
    for (const auto& [c, message] : verifs) {
        QLabel* e = _erreurs.value(c);
        const bool vide = c->text().isEmpty();
        e->setText(vide ? QString::fromUtf8(message) : QString());
        e->setVisible(vide);
        valide = valide && !vide;
    }
    // An amount that is not money of the chosen currency is refused here rather than recorded.
    if (const nombres::Saisie lu = locationbus::montantSaisi(_montant->text(), _devise->text()); valide && !lu) {
        // The amount's label is free here: this branch needs all required fields filled, so the
        // loop has just emptied and hidden it.
        QLabel* e = _erreurs.value(_montant);
        e->setText(nombres::refusAvecRaison(QStringLiteral("Montant invalide"), lu));
        e->show();
        valide = false;
    }
    if (!valide) co_return;
    QPointer<EntreeFormBus> moi(this);
    _enregistrement = true;
    _enregistrer->setEnabled(false);
    _enregistrer->setText(QStringLiteral("Enregistrement..."));
    // All values are copied before the wait, so the operation stays as it was at the click even if
    // the form is edited or destroyed meanwhile.
    locationbus::Operation o;
    o.produit = _course->text();
    o.client = _client->text();
    o.clientIu = _clientIu->text();
    o.devise = _devise->text();
    o.montant = _montant->text();
    o.date = _date->date().toString(QStringLiteral("yyyy-MM-dd"));
    o.heure = _heure->time().toString(QStringLiteral("HH:mm"));
    o.course = _courseChoisie;
    // Empty when no bus was picked, since the bus is optional.
    o.bus = _busChoisi;
    const transport::Contexte c = _contexte;
    // The callback is copied too: it must still run after a successful save when the form has
    // gone.
    const auto rappel = _surEnregistre;
    QString erreur;
    bool ok = false;
    try {
        // The flag is raised after the wait, so it is true only when the save returned without
        // throwing. Each handler then just prepares the message shown below.
        co_await locationbus::enregistrerOperation(c, o);
        ok = true;
    } catch (const ErreurTransport& e) {
        erreur = QStringLiteral("Erreur: ") + e.message();
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("L'opération n'a pas été enregistrée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    // Chosen before the callback, which may close the sheet holding the form. The message goes to
    // the window and not to the form, so it stays visible; without a form the navigator's root is
    // used, and with neither there is no message.
    QWidget* cible = moi ? moi->window() : Navigateur::racine();
    if (ok) {
        if (rappel) rappel();
        if (cible) BarreMessage::afficher(cible, QStringLiteral("Enregistrée avec succès"), BarreMessage::vert());
    } else if (cible) {
        BarreMessage::afficher(cible, erreur, BarreMessage::rouge());
    }
    // Tested again because the callback itself may have destroyed the form.
    if (!moi) co_return;
    // Reached after success and failure alike. After a failure the fields still hold their text,
    // so the user can try again.
    _enregistrement = false;
    _enregistrer->setEnabled(true);
    _enregistrer->setText(QStringLiteral("Enregistrer l'entrée"));
}

// ---------------------------------------------------------------------------------------------

namespace {
// Fixed description of one card. The colour is written without an alpha byte; QColor::fromRgb
// ignores alpha, so the card's colour is opaque.
struct DefCarteBus {
    const char* titre;
    const char* icone;
    QRgb couleur;
};
// The order is a contract: the click connections and afficher() address the cards by position, 0
// for Services up to 4 for Flux du mois. Moving or inserting a row means changing both.
const DefCarteBus defsCartesBus[] = {
    {"Services", "room_service", 0x1565C0}, {"Bus", "directions_bus", 0x2E7D32}, {"Total facturé", "receipt_long", 0xC62828},
    {"Clients", "people", 0x6A1B9A},        {"Flux du mois", "swap_vert", 0xEF6C00},
};

// One menu entry. An empty screen name means logging out, and admin marks an entry hidden from the
// other roles.
struct DefMenuBus {
    const char* libelle;
    const char* ecran;
    bool admin;
};
const DefMenuBus defsMenuBus[] = {
    {"Profil", "ProfileScreen", false},
    {"Succursales", "SuccursalPage", true},
    {"Dépenses", "DepensesScreen", false},
    {"Travailleurs", "GestionPersonnel", false},
    {"Comptes de Trésorerie", "GestionCompteScreen", false},
    {"Entrées / Sorties Stock", "EntreesScreen", false},
    {"Transactions Mobile Money", "TransactionMobileMoneyScreen", true},
    {"Annonces", "AnnoncesScreen", false},
    {"Fichiers Sauvegardés", "MesFichiers", false},
    {"Nous contacter", "ContactPage", false},
    {"Déconnexion", "", false},
};
}

DashboardBusScreen::DashboardBusScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardBusScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Tableau de bord"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    const BandeauEcran barre = bandeauEcran(this, QString(), {}, QStringLiteral("Tableau de bord"));
    // The bar is created with an empty title; its label is kept so that the company name can be
    // put there once the preferences are read.
    _entreprise = barre.barre->findChild<QLabel*>(QStringLiteral("titreEcran"));
    QPointer<DashboardBusScreen> moi(this);
    barre.avantLogo->addWidget(new SuccursaleSwitcher([moi](const QString&, const QString&) {
        if (moi) moi->_loadAllData();
    }, barre.barre));
    barre.avantLogo->addWidget(new NotificationBell(Qt::white, barre.barre));
    _theme = boutonBarre(barre.barre, QStringLiteral("Basculer le thème"), QStringLiteral("dark_mode"));
    // The icon shows the theme a click leads to: a sun while dark, a moon while light. It is
    // refreshed from the provider's signal rather than from the click, so it also follows a change
    // made elsewhere.
    const auto iconeTheme = [this] {
        poserIcone(_theme, ThemeProvider::instance().estSombre() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), Qt::white);
    };
    iconeTheme();
    connect(_theme, &QToolButton::clicked, this, [] { ThemeProvider::instance().toggleTheme(); });
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, iconeTheme);
    barre.avantLogo->addWidget(_theme);
    _menu = menuBandeau(barre);
    _menu->setObjectName(QStringLiteral("menuBusListe"));
    // The entries are rebuilt at each opening, so the menu needs no filling here, where the role
    // is not read yet.
    connect(_menu, &QMenu::aboutToShow, this, &DashboardBusScreen::reconstruireMenu);
    l->addWidget(barre.barre);

    auto* defil = new QScrollArea(this);
    // The controls inside are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* lp = new QVBoxLayout(page);
    // The bottom margin leaves room for the floating button: at its minimum height of 48 and 20
    // from the edge it covers 68, less than 80, so the last card can scroll clear of it.
    lp->setContentsMargins(16, 16, 16, 80);
    lp->setSpacing(12);
    auto* titre = new QLabel(QStringLiteral("Location de bus"), page);
    titre->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    lp->addWidget(titre);
    auto* grille = new QWidget(page);
    _grille = new QGridLayout(grille);
    _grille->setContentsMargins(0, 0, 0, 0);
    _grille->setSpacing(12);
    // The cards are created here but enter the grid in placerCartes, which knows the number of
    // columns.
    for (const auto& d : defsCartesBus) {
        auto* c = new CarteBus(QString::fromUtf8(d.titre), QString::fromLatin1(d.icone), QColor::fromRgb(d.couleur), grille);
        _cartes << c;
    }
    connect(_cartes.at(0), &CarteBus::clicked, this, [this] { ouvrir(QStringLiteral("ProduitsScreen")); });
    connect(_cartes.at(1), &CarteBus::clicked, this, [this] { ouvrir(QStringLiteral("BusScreen")); });
    connect(_cartes.at(2), &CarteBus::clicked, this, &DashboardBusScreen::_showFacturesBottomSheet);
    connect(_cartes.at(3), &CarteBus::clicked, this, [this] { ouvrir(QStringLiteral("GestionClients")); });
    connect(_cartes.at(4), &CarteBus::clicked, this, &DashboardBusScreen::_showFluxDetailDialog);
    lp->addWidget(grille);
    lp->addStretch();
    defil->setWidget(page);
    l->addWidget(defil, 1);

    // This button is in no layout: it floats over the scroll area, and resizeEvent gives it its
    // place.
    _nouvelle = new QPushButton(icone(QStringLiteral("add"), Qt::white), QStringLiteral("Nouvelle opération"), this);
    _nouvelle->setObjectName(QStringLiteral("Nouvelle opération"));
    _nouvelle->setMinimumHeight(48);
    _nouvelle->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;font-weight:bold;border-radius:24px;padding:0 20px;}"));
    _nouvelle->adjustSize();
    connect(_nouvelle, &QPushButton::clicked, this, &DashboardBusScreen::_showNewOperationSheet);

    placerCartes();
    afficher();

    // Start: none of these steps waits for another.
    AutoSyncService::instance().kick();
    // Queued, so these checks run once control is back in the event loop and the constructor has
    // finished.
    QMetaObject::invokeMethod(this, [moi] {
        if (!moi) return;
        EmailVerificationService::check(moi);
        proposerEcartsStock(moi);
    }, Qt::QueuedConnection);
    // These reads must stay ahead of the load below: with _idm still empty, _loadAllData would
    // return without loading anything.
    auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"));
    _idsuc = p.texte(QStringLiteral("idsuc"));
    _role = p.texte(QStringLiteral("role"), QStringLiteral("User"));
    _entreprise->setText(p.texte(QStringLiteral("entreprise"), QStringLiteral("Location de bus")));
    _loadAllData();
}

void DashboardBusScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placerCartes();
    _nouvelle->adjustSize();
    // Keeps the button 20 pixels from the right and bottom edges: in a window 800 wide, a button
    // of 200 starts at 580. Raising it keeps it above the scroll area.
    _nouvelle->move(width() - _nouvelle->width() - 20, height() - _nouvelle->height() - 20);
    _nouvelle->raise();
}

void DashboardBusScreen::keyPressEvent(QKeyEvent* e)
{
    // The desktop's pull-to-refresh.
    if (e->key() == Qt::Key_F5) _loadAllData();
    else QWidget::keyPressEvent(e);
}

// Lays the cards out in rows of n and does nothing while n is unchanged, so a resize by a few
// pixels costs no relayout. removeWidget takes a card out of the grid without deleting it.
void DashboardBusScreen::placerCartes()
{
    const int n = colonnesPour(width());
    if (n == _colonnes) return;
    _colonnes = n;
    for (auto* c : std::as_const(_cartes)) _grille->removeWidget(c);
    // With two columns, card 4 goes to row 4 / 2 = 2 and column 4 % 2 = 0.
    for (int i = 0; i < _cartes.size(); ++i) _grille->addWidget(_cartes.at(i), i / n, i % n);
    // Columns no longer used get a zero stretch; otherwise going from four columns to two would
    // leave half the width empty. Four is the most this loop handles.
    for (int c = 0; c < 4; ++c) _grille->setColumnStretch(c, c < n ? 1 : 0);
}

// Finds a card by its exact title; the result is null when there is none.
CarteBus* DashboardBusScreen::carte(const QString& titre) const
{
    for (auto* c : _cartes)
        if (c->titre() == titre) return c;
    return nullptr;
}

// Redraws all the cards from the members, whichever load has just changed. It can be called at any
// time, since a card whose flag is up shows "..." instead of its figure.
void DashboardBusScreen::afficher()
{
    _cartes.at(0)->setValeur(QString::number(_services), {}, _chServices);
    _cartes.at(1)->setValeur(QString::number(_bus), {}, _chBus);
    _cartes.at(2)->setValeur({}, locationbus::sousTitreImpayes(_impayes), _chRevenus);
    _cartes.at(3)->setValeur(QString::number(_clients), {}, _chClients);
    _cartes.at(4)->setValeur({},
                             QStringLiteral("Entrées: ") + locationbus::formatMontants(_entrees) + QStringLiteral("\nSorties: ") +
                                 locationbus::formatMontants(_sorties) + QStringLiteral("\nSolde: ") + locationbus::formatMontants(_solde),
                             _chRevenus || _chDepenses);
}

// Loads one count for a card. cible and drapeau point into the screen itself, so they are valid
// only while it exists; this is why the guard is tested before each write that follows the wait.
// The texts are taken by value, to outlive the call.
QCoro::Task<> DashboardBusScreen::chargerCompte(QString quoi, int* cible, bool* drapeau, QString prefixeErreur)
{
    QPointer<DashboardBusScreen> moi(this);
    transport::Contexte c = transport::Contexte::lire();
    c.idm = _idm;
    c.idsuc = _idsuc;
    *drapeau = true;
    afficher();
    try {
        const int n = co_await locationbus::compter(c, quoi);
        if (!moi) co_return;
        *cible = n;
    } catch (const std::exception& e) {
        // Logging uses the coroutine's own copy of the prefix, so it is done even when the screen
        // has gone. The previous count is kept, and the flag is lowered below so the card does not
        // stay on "...".
        journal(prefixeErreur + QString::fromUtf8(e.what()));
        if (!moi) co_return;
    }
    *drapeau = false;
    afficher();
}

QCoro::Task<> DashboardBusScreen::chargerRevenus(std::shared_ptr<bool>)
{
    QPointer<DashboardBusScreen> moi(this);
    transport::Contexte c = transport::Contexte::lire();
    c.idm = _idm;
    c.idsuc = _idsuc;
    // The month comes from the application's clock when the load starts, so it stays the same
    // through the wait.
    const auto mois = locationbus::FenetreMois::de(Horloge::maintenant().date());
    _chRevenus = true;
    afficher();
    try {
        // Income and unpaid invoices come from the same answer and are written together, with no
        // wait between them. If the load fails, both keep their previous values.
        const locationbus::Revenus r = co_await locationbus::chargerRevenus(c, mois);
        if (!moi) co_return;
        _entrees = r.entrees;
        _impayes = r.impayes;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement ventes: ") + QString::fromUtf8(e.what()));
        if (!moi) co_return;
    }
    _chRevenus = false;
    afficher();
}

// Loads the month's expenses and reports success through the shared flag. On success it leaves
// _chDepenses up on purpose: the flow card stays on "..." until _loadAllData has worked out the
// balance, so new expenses never appear beside an old balance.
QCoro::Task<> DashboardBusScreen::chargerDepenses(std::shared_ptr<bool> ok)
{
    QPointer<DashboardBusScreen> moi(this);
    transport::Contexte c = transport::Contexte::lire();
    c.idm = _idm;
    c.idsuc = _idsuc;
    const auto mois = locationbus::FenetreMois::de(Horloge::maintenant().date());
    _chDepenses = true;
    afficher();
    try {
        const MontantsParDevise d = co_await locationbus::chargerDepenses(c, mois);
        if (!moi) co_return;
        _sorties = d;
        *ok = true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement dépenses: ") + QString::fromUtf8(e.what()));
        if (!moi) co_return;
        // The balance stays as it was.
        _chDepenses = false;
        afficher();
    }
}

QCoro::Task<> DashboardBusScreen::_loadAllData()
{
    // Without an idm no load is started and no flag is changed.
    if (_idm.isEmpty()) co_return;
    QPointer<DashboardBusScreen> moi(this);
    // Shared ownership keeps the flag valid for both coroutines, whichever ends first.
    auto depensesLues = std::make_shared<bool>(false);
    // The loads start at once and overlap; each writes only its own figure and flag.
    auto services = chargerCompte(QStringLiteral("services"), &_services, &_chServices, QStringLiteral("Erreur comptage services: "));
    auto bus = chargerCompte(QStringLiteral("bus"), &_bus, &_chBus, QStringLiteral("Erreur comptage bus: "));
    auto revenus = chargerRevenus(nullptr);
    auto clients = chargerCompte(QStringLiteral("clients"), &_clients, &_chClients, QStringLiteral("Erreur comptage clients: "));
    auto depenses = chargerDepenses(depensesLues);
    // The waits follow one another, but the loads are already running, so the total time is about
    // that of the slowest. Each load catches its own standard exceptions, so one that fails does
    // not stop the others from being awaited.
    co_await std::move(services);
    co_await std::move(bus);
    co_await std::move(revenus);
    co_await std::move(clients);
    co_await std::move(depenses);
    // The loads return quietly when the screen has gone, so the test is needed again before
    // reading its members.
    if (!moi) co_return;
    // The balance needs this reload's expenses and its revenue load ended (its figure, or the
    // previous one when it failed).
    if (*depensesLues) {
        _solde = locationbus::solde(_entrees, _sorties);
        _chDepenses = false;
        afficher();
    }
}

QStringList DashboardBusScreen::entreesMenu()
{
    // Rebuilds first, so the labels returned match the current role even if the menu was never
    // opened.
    reconstruireMenu();
    QStringList l;
    for (QAction* a : _menu->actions()) l << a->text();
    return l;
}

void DashboardBusScreen::reconstruireMenu()
{
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // repeated openings do not pile up handlers.
    _menu->clear();
    // Case does not matter: "Admin" and "admin" both count. Any other role gets nine of the eleven
    // entries, without Succursales and Transactions Mobile Money.
    const bool admin = _role.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
    for (const auto& d : defsMenuBus) {
        if (d.admin && !admin) continue;
        const QString libelle = QString::fromUtf8(d.libelle), ecran = QString::fromLatin1(d.ecran);
        QAction* a = _menu->addAction(libelle);
        a->setObjectName(ecran.isEmpty() ? QStringLiteral("Deconnexion") : ecran);
        connect(a, &QAction::triggered, this, [this, ecran] {
            if (ecran.isEmpty()) LogoutService::logout(this);
            else ouvrir(ecran);
        });
    }
}

void DashboardBusScreen::ouvrir(const QString& ecran)
{
    // The screen is created only once a navigator is found; without one, the request does nothing.
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(ecran));
}

void DashboardBusScreen::_showNewOperationSheet()
{
    auto* f = new FeuilleBas(window(), 0.85, QStringLiteral("FeuilleNouvelleOperation"));
    auto* l = new QVBoxLayout(f->panneau());
    auto* poignee = new QFrame(f->panneau());
    poignee->setFixedSize(40, 4);
    poignee->setStyleSheet(QStringLiteral("background:#BDBDBD;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Nouvelle opération"), f->panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    QPointer<DashboardBusScreen> moi(this);
    QPointer<FeuilleBas> garde(f);
    auto* defil = new QScrollArea(f->panneau());
    // The controls inside are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    // After a save the sheet closes first, then the figures reload. Both are guarded because a
    // save can end after either has gone. The scroll area takes ownership of the form, so the form
    // goes with the sheet.
    defil->setWidget(new EntreeFormBus(transport::Contexte::lire().enLigne, [moi, garde] {
        if (garde) garde->fermer();
        if (moi) moi->_loadAllData();
    }));
    l->addWidget(defil, 1);
    f->ouvrir();
}

void DashboardBusScreen::_showFacturesBottomSheet()
{
    QPointer<DashboardBusScreen> moi(this);
    // The invoice sheet gets a callback that reloads the whole screen, not just the invoiced
    // total, because income and balance come from the same loads.
    auto* f = new FeuillesFacturesBus(window(), [moi] {
        if (moi) moi->_loadAllData();
    });
    f->ouvrir();
}

void DashboardBusScreen::_showFluxDetailDialog()
{
    auto* dlg = new QDialog(this);
    dlg->setObjectName(QStringLiteral("DetailFluxBus"));
    dlg->setWindowTitle(QStringLiteral("Détail des flux du mois"));
    // The dialog is built anew at each opening and frees itself when closed, so its figures are
    // those of the moment it opened; a later reload does not change them.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(dlg);
    auto* titre = new QLabel(QStringLiteral("Détail des flux du mois"), dlg);
    titre->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    l->addWidget(titre);
    // The pointers refer to the screen's members and are read in the loop just below, before any
    // event can change them.
    const QList<QPair<QString, const MontantsParDevise*>> blocs = {
        {QStringLiteral("Entrées par devise:"), &_entrees}, {QStringLiteral("Sorties par devise:"), &_sorties}, {QStringLiteral("Solde par devise:"), &_solde}};
    for (const auto& [entete, m] : blocs) {
        auto* e = new QLabel(entete, dlg);
        e->setStyleSheet(QStringLiteral("font-weight:bold;"));
        l->addWidget(e);
        l->addWidget(new QLabel(locationbus::formatMontants(*m), dlg));
    }
    auto* boutons = new QHBoxLayout;
    QPointer<DashboardBusScreen> moi(this);
    // An empty screen name means the button only closes the dialog.
    const QList<QPair<QString, QString>> actions = {{QStringLiteral("Fermer"), {}},
                                                    {QStringLiteral("Gérer Solde"), QStringLiteral("ApprovisionCaissePage")},
                                                    {QStringLiteral("Rapport de Trésorerie"), QStringLiteral("RapportCaisseScreen")}};
    for (const auto& [texteBouton, ecran] : actions) {
        auto* b = new QPushButton(texteBouton, dlg);
        b->setObjectName(texteBouton);
        // The name is captured through an initialiser because, before C++20, a lambda could not
        // capture a structured binding directly.
        connect(b, &QPushButton::clicked, dlg, [dlg, moi, ecran = ecran] {
            // Closing first keeps the dialog from staying above the new screen. The deletion it
            // triggers is deferred to the event loop, so this handler can finish.
            dlg->close();
            if (moi && !ecran.isEmpty()) moi->ouvrir(ecran);
        });
        boutons->addWidget(b);
    }
    l->addLayout(boutons);
    // open() shows the dialog as modal to its window and returns at once, so running loads and the
    // event loop are not held up.
    dlg->open();
}
}
