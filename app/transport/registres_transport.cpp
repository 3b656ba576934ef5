/*
 * Runs one register screen (list, search, inline form, details sheet, exchange with the server)
 * from a DefRegistre that supplies the table, columns and texts; the page classes at the end pass
 * in different definitions. Loading fills _lignes, filtering derives _affichees, and afficherListe
 * rebuilds the widgets from that, so a successful write ends with a new load. _chargement switches
 * the screen between waiting and usable, and _enLigne, reread at each load, sends writes to the
 * server or to the local database. Local writes set the send flag to 'no' for the upload, while
 * imported rows are stored with 'ok'. The coroutines may outlive the page, so they watch it
 * through a QPointer.
 */
#include "transport/registres_transport.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/transport_api.h"
#include "transport/transport_service.h"
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace zolt {

using transport::texte;

// The first entry is the default: resetting the form selects index 0, and a stored currency that
// is not in this list also falls back to it.
const QStringList RegistreTransport::devises = {"USD", "FC", "EURO", "FCFA"};
// These exact texts are stored in the etat column. _getEtatIcon and _getEtatColor compare them in
// lower case, so a state added here also needs a case there, or it gets the help icon and grey.
const QStringList RegistreTransport::etats = {"Disponible", "Occupé", "Maintenance", "Hors service"};

namespace registres {
// Drivers are read, added, changed and deleted online through this script, where the other
// registers go through TransportApi. The manual import and export use scripts named after the
// table instead, for drivers too.
const QString scriptChauffeurs = QStringLiteral("/zolt/mob/api_chauffeurs.php");

// Turns an exception into text for the journal and the message bar. An ErreurTransport gives its
// own message after "Exception: "; the others give what(), read as UTF-8. The callers catch
// SqliteErreur before coming here.
QString erreurDe(const std::exception& e)
{
    if (const auto* t = dynamic_cast<const ErreurTransport*>(&e)) return QStringLiteral("Exception: ") + t->message();
    return QString::fromUtf8(e.what());
}

// The drivers' own script: the answer when its status is "success", else its message.
QCoro::Task<QJsonObject> posterChauffeurs(ChampsFormulaire champs, bool lecture)
{
    const ReponseApi r = co_await ApiHttp::postUnique(scriptChauffeurs, champs, std::chrono::seconds(20));
    // The checks go from the network inwards: the HTTP code is looked at once an answer has come,
    // the JSON once the code is 200, and the status field once the JSON is valid. Each failure
    // leaves by an exception, so a caller that gets an object back has a confirmed success.
    if (!r.ok) throw ErreurTransport(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    if (r.statutHttp != 200) {
        // A failed read shows the code, so a 500 gives "Erreur serveur (500)"; a failed write
        // gives the text alone.
        if (lecture) throw ErreurTransport(QStringLiteral("Erreur serveur (%1)").arg(r.statutHttp));
        throw ErreurTransport(QStringLiteral("Erreur serveur"));
    }
    if (!r.jsonValide) throw ErreurTransport(QStringLiteral("Réponse illisible : ") + r.erreurJson);
    if (r.status() == QLatin1String("success")) co_return r.json;
    throw ErreurTransport(r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message());
}

// Gives true only when the "Supprimer" button was clicked. Cancelling, closing the box, or losing
// it along with its parent all give false, so an unclear outcome deletes nothing.
QCoro::Task<bool> confirmerSuppression(QWidget* parent, QString titre, QString question)
{
    // The parent owns the box and may be destroyed during the wait. The QPointer then becomes
    // null, which is why it is tested again after the co_await.
    QPointer<QMessageBox> d = new QMessageBox(parent);
    d->setObjectName(QStringLiteral("confirmationSuppression"));
    d->setWindowTitle(titre);
    d->setText(question);
    d->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    auto* oui = d->addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
    oui->setObjectName(QStringLiteral("Supprimer"));
    oui->setStyleSheet(QStringLiteral("color:#C62828;font-weight:bold;"));
    co_await executerDialogue(d);
    // The button pointer is only compared here, not dereferenced, and only while the box still
    // exists.
    const bool confirme = d && d->clickedButton() == oui;
    if (d) d->deleteLater();
    co_return confirme;
}

// A modal wait that the user cannot dismiss, closed exactly once.
class AttenteModale {
public:
    // Shows the wait as soon as it is built. The dialog is a child of the parent, so it can
    // disappear before this object does; the QPointer notices and fermer then has nothing to do.
    explicit AttenteModale(QWidget* parent)
    {
        _d = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint);
        _d->setObjectName(QStringLiteral("AttenteRegistre"));
        _d->setModal(true);
        auto* l = new QVBoxLayout(_d);
        auto* p = new QProgressBar(_d);
        // An equal minimum and maximum turn the bar into a busy indicator, as the length of an
        // exchange is not known.
        p->setRange(0, 0);
        l->addWidget(p);
        // The filter is a child of the dialog it watches and is freed with it.
        _d->installEventFilter(new FiltreSansFermeture(_d));
        _d->show();
    }
    // Covers the exits that do not call fermer themselves, such as an early co_return or an
    // exception.
    ~AttenteModale() { fermer(); }
    // Can be called several times: the pointer is cleared after the first call. The exchange
    // methods rely on this, closing the wait once the answer is there and again in their catch
    // blocks.
    void fermer()
    {
        if (_d) _d->deleteLater();
        _d.clear();
    }

private:
    class FiltreSansFermeture : public QObject {
    public:
        using QObject::QObject;
        // Returning true swallows the event, so neither a close request nor Escape reaches the
        // dialog. fermer still works because it goes through deleteLater, which needs no close
        // event.
        bool eventFilter(QObject*, QEvent* e) override
        {
            return e->type() == QEvent::Close || (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape);
        }
    };
    QPointer<QDialog> _d;
};
}

using namespace registres;

// Builds all the widgets first, then puts the form in its "add" state and starts the first load.
// That order matters: charger runs straight into afficherListe, which touches the state label, the
// list, the row buttons, the empty panel and the submit button. The definition is moved into _def,
// so the body must read _def and not the emptied parameter.
RegistreTransport::RegistreTransport(DefRegistre def, QWidget* parent) : QWidget(parent), _def(std::move(def))
{
    setObjectName(_def.classe);
    // A screen reader names the register by the title it shows, never by its class.
    setAccessibleName(_def.titre);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    // Leaving the screen replaces it with the transport dashboard; without a navigator around the
    // page, the click does nothing.
    const BandeauEcran barre = bandeauEcran(this, _def.titre, [this] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(QStringLiteral("TransportLogistiqueDashboard")));
    });
    QMenu* menu = menuBandeau(barre);
    // The tasks returned by recevoir and envoyer are dropped here, as are those of the other
    // handlers: each coroutine goes on by itself, reports its own errors and checks that the page
    // still exists.
    menu->addAction(QStringLiteral("Importer"), this, [this] { recevoir(); })->setObjectName(QStringLiteral("Importer"));
    menu->addAction(QStringLiteral("Exporter"), this, [this] { envoyer(); })->setObjectName(QStringLiteral("Exporter"));
    l->addWidget(barre.barre);

    auto* corps = new QWidget(this);
    auto* lc = new QVBoxLayout(corps);
    lc->setContentsMargins(9, 9, 9, 76);   // room for the floating add button
    _champRecherche = champRecherche(corps, _def.indiceRecherche);
    // Each change of the text filters the rows already in memory; nothing is read again from the
    // database or the server.
    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _recherche = t;
        filtrer();
    });
    lc->addWidget(_champRecherche);

    // The inline form.
    _formulaire = new QFrame(corps);
    _formulaire->setObjectName(QStringLiteral("formulaireRegistre"));
    _formulaire->setStyleSheet(QStringLiteral("#formulaireRegistre{border:1px solid #BDBDBD;border-radius:10px;}"));
    auto* lf = new QVBoxLayout(_formulaire);
    auto* tete = new QHBoxLayout;
    _titreFormulaire = new QLabel(_formulaire);
    _titreFormulaire->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    tete->addWidget(_titreFormulaire, 1);
    auto* fermer = new QToolButton(_formulaire);
    fermer->setObjectName(QStringLiteral("Fermer le formulaire"));
    fermer->setAccessibleName(QStringLiteral("Fermer le formulaire"));
    poserIcone(fermer, QStringLiteral("close"));
    tete->addWidget(fermer);
    lf->addLayout(tete);
    auto* form = new QFormLayout;
    // Adds a labelled line to the form. The label text is also the field's object name and
    // accessible name, so changing a label changes the name by which the widget is found.
    const auto champTexte = [this, form](const QString& libelle) {
        auto* c = new QLineEdit(_formulaire);
        c->setObjectName(libelle);
        c->setAccessibleName(libelle);
        auto* e = new QLabel(libelle, _formulaire);
        e->setBuddy(c);
        form->addRow(e, c);
        return c;
    };
    _nom = champTexte(_def.libelleNom);
    // The amount exists for destinations only, and the choice list for destinations and seats. The
    // methods that reset and fill the form test these pointers, while valeursFormulaire relies on
    // the kind, so the conditions here and its switch must agree.
    if (_def.genre == DefRegistre::Genre::Destination) {
        _montant = champTexte(QStringLiteral("Montant *"));
        _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    if (_def.genre != DefRegistre::Genre::Chauffeur) {
        const bool destination = _def.genre == DefRegistre::Genre::Destination;
        const QString libelle = destination ? QStringLiteral("Devise *") : QStringLiteral("État");
        _choix = new QComboBox(_formulaire);
        _choix->setObjectName(libelle);
        _choix->setAccessibleName(libelle);
        // The entries are added in the order of the static lists, with the text exactly as stored,
        // so that afficherFormulaire can find a row's value again with findText.
        for (const QString& c : destination ? devises : etats) {
            if (destination) _choix->addItem(c);
            else _choix->addItem(icone(_getEtatIcon(c), _getEtatColor(c)), c);
        }
        auto* e = new QLabel(libelle, _formulaire);
        e->setBuddy(_choix);
        form->addRow(e, _choix);
    }
    lf->addLayout(form);
    auto* boutons = new QHBoxLayout;
    _valider = new QPushButton(_formulaire);
    _valider->setObjectName(QStringLiteral("validerRegistre"));
    auto* annuler = new QPushButton(QStringLiteral("ANNULER"), _formulaire);
    annuler->setObjectName(QStringLiteral("ANNULER"));
    boutons->addWidget(_valider);
    boutons->addWidget(annuler);
    lf->addLayout(boutons);
    // Shared by the cross and by "ANNULER". The reset also forgets the edited row, so the form
    // does not stay tied to it once closed.
    const auto cacher = [this] {
        _formulaire->hide();
        _ajouter->show();
        reinitialiserFormulaire();
    };
    connect(fermer, &QToolButton::clicked, this, cacher);
    connect(annuler, &QPushButton::clicked, this, cacher);
    connect(_valider, &QPushButton::clicked, this, [this] { enregistrer(); });
    _formulaire->hide();
    lc->addWidget(_formulaire);

    _etat = new QLabel(QStringLiteral("Chargement..."), corps);
    _etat->setAlignment(Qt::AlignCenter);
    lc->addWidget(_etat);
    _liste = new QListWidget;
    _liste->setObjectName(QStringLiteral("listeRegistre"));
    _liste->setAccessibleName(_def.titre);
    _liste->setSpacing(4);
    // With this policy the context menu is made of the list's own actions, those added in the loop
    // below.
    _liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each item carries its complete row, so the sheet opens from that map without another read.
    connect(_liste, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { afficherDetails(i->data(Qt::UserRole).toMap()); });
    auto* responsive = new ListeResponsive(_liste, corps);
    lc->addWidget(responsive, 1);
    // A row's actions: the context menu and the buttons under the list, on the selected row.
    _actionsLigne = new QWidget(corps);
    auto* actions = new QHBoxLayout(_actionsLigne);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch();
    const QList<QPair<QString, QString>> defs = {{QStringLiteral("Modifier"), QStringLiteral("edit")},
                                                 {QStringLiteral("Supprimer"), QStringLiteral("delete")}};
    // Each pass makes a button and a menu action with the same label and icon, both connected to
    // the same handler so that they cannot drift apart.
    for (const auto& [texteAction, nomIcone] : defs) {
        auto* b = new QPushButton(icone(nomIcone), texteAction, _actionsLigne);
        b->setObjectName(texteAction);
        // Disabled until a row becomes current; the connection below enables it when the row
        // number is 0 or more, -1 meaning no current row.
        b->setEnabled(false);
        auto* a = new QAction(b->icon(), texteAction, _liste);
        _liste->addAction(a);
        // The handler is chosen by comparing the label, so a change to "Modifier" in the table
        // above must be repeated here, or the button would delete.
        const bool modifier = texteAction == QLatin1String("Modifier");
        const auto agir = [this, modifier] {
            auto* i = _liste->currentItem();
            // The menu action is not disabled with the button, so it can be triggered with no
            // current row.
            if (!i) return;
            const QVariantMap ligne = i->data(Qt::UserRole).toMap();
            if (modifier) afficherFormulaire(ligne);
            else supprimer(ligne.value(QStringLiteral("id")));
        };
        connect(b, &QPushButton::clicked, this, agir);
        connect(a, &QAction::triggered, this, agir);
        connect(_liste, &QListWidget::currentRowChanged, b, [b](int r) { b->setEnabled(r >= 0); });
        actions->addWidget(b);
    }
    lc->addWidget(_actionsLigne);

    _vide = new QWidget(corps);
    auto* lv = new QVBoxLayout(_vide);
    auto* iconeVide = new QLabel(_vide);
    poserIcone(iconeVide, _def.iconeVide, 72, QColor(0x9E, 0x9E, 0x9E));
    iconeVide->setAlignment(Qt::AlignCenter);
    lv->addWidget(iconeVide);
    auto* texteVide = new QLabel(_vide);
    texteVide->setObjectName(QStringLiteral("texteVide"));
    texteVide->setAlignment(Qt::AlignCenter);
    lv->addWidget(texteVide);
    _effacer = new QPushButton(QStringLiteral("Effacer la recherche"), _vide);
    _effacer->setObjectName(QStringLiteral("Effacer la recherche"));
    // Clearing the field emits textChanged, which empties _recherche and filters again; no direct
    // call to filtrer is needed.
    connect(_effacer, &QPushButton::clicked, this, [this] { _champRecherche->clear(); });
    lv->addWidget(_effacer, 0, Qt::AlignHCenter);
    lv->addStretch();
    lc->addWidget(_vide, 1);
    l->addWidget(corps, 1);

    // A child of the page itself and in no layout, so that it floats above the list. resizeEvent
    // gives it its place.
    _ajouter = new QPushButton(icone(QStringLiteral("add"), Qt::white), _def.titreAjout, this);
    _ajouter->setObjectName(_def.titreAjout);
    _ajouter->setMinimumHeight(48);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;font-weight:bold;border-radius:24px;padding:0 20px;}"));
    connect(_ajouter, &QPushButton::clicked, this, [this] { afficherFormulaire(); });

    // The title and the submit button have no text before this call.
    reinitialiserFormulaire();
    afficherListe();
    charger();
}

// F5 reloads the register; other keys keep the default handling, without which they would stop at
// this page.
void RegistreTransport::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) charger();
    else QWidget::keyPressEvent(e);
}

void RegistreTransport::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The width depends on the register's own label, so the button is sized before it is placed.
    // On a page 400 wide, a button 180 wide goes to x = 400 - 180 - 20 = 200, leaving 20 pixels to
    // the right and below.
    _ajouter->adjustSize();
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 20);
    // The button shares its parent with the body of the page and overlaps it, so it is brought to
    // the front.
    _ajouter->raise();
}

// isVisibleTo tells whether the form would show if the page did, so the answer is right even
// before the page itself is on screen.
bool RegistreTransport::formulaireVisible() const { return _formulaire->isVisibleTo(this); }

void RegistreTransport::message(const QString& texteMessage, const QColor& couleur) { BarreMessage::afficher(this, texteMessage, couleur, 4000); }

// Tries the database's format first, then ISO with and without milliseconds. Seconds are dropped,
// so 14:07:09 shows as 14:07. A null value gives an empty text, and a text that no format fits is
// returned unchanged rather than hidden.
QString RegistreTransport::_formatDate(const QVariant& sys)
{
    if (sys.isNull() || !sys.isValid()) return {};
    const QString t = sys.toString();
    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid()) return t;
    return d.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Puts the symbol before the amount: "$" for USD, "€" for EURO. FC and FCFA share the symbol "FC",
// so the card and the details sheet also print the currency code itself. An unknown code serves as
// its own symbol.
QString RegistreTransport::_formatCurrency(const QString& devise, double montant)
{
    QString symbole = devise;
    if (devise == QLatin1String("USD")) symbole = QStringLiteral("$");
    else if (devise == QLatin1String("FC") || devise == QLatin1String("FCFA")) symbole = QStringLiteral("FC");
    else if (devise == QLatin1String("EURO")) symbole = QStringLiteral("€");
    return symbole + QLatin1Char(' ') + nombres::montantDeuxDecimales(montant);
}

// The match is exact and case-sensitive, unlike the one for states: "usd" would get the grey of
// unknown currencies.
QColor RegistreTransport::_getDeviseColor(const QString& d)
{
    if (d == QLatin1String("USD")) return QColor(0x2E, 0x7D, 0x32);
    if (d == QLatin1String("FC")) return QColor(0x15, 0x65, 0xC0);
    if (d == QLatin1String("EURO")) return QColor(0xEF, 0x6C, 0x00);
    if (d == QLatin1String("FCFA")) return QColor(0x6A, 0x1B, 0x9A);
    return QColor(0x75, 0x75, 0x75);
}

// Compares in lower case, so "Hors service" and "HORS SERVICE" give the same icon. The keys must
// stay the same as those of _getEtatColor.
QString RegistreTransport::_getEtatIcon(const QString& etat)
{
    const QString e = etat.toLower();
    if (e == QStringLiteral("disponible")) return QStringLiteral("check_circle");
    if (e == QStringLiteral("occupé")) return QStringLiteral("person");
    if (e == QStringLiteral("maintenance")) return QStringLiteral("build");
    if (e == QStringLiteral("hors service")) return QStringLiteral("warning");
    return QStringLiteral("help");
}

// Grey is both the colour of an unknown state and that of an empty one.
QColor RegistreTransport::_getEtatColor(const QString& etat)
{
    const QString e = etat.toLower();
    if (e == QStringLiteral("disponible")) return QColor(0x2E, 0x7D, 0x32);
    if (e == QStringLiteral("occupé")) return QColor(0x15, 0x65, 0xC0);
    if (e == QStringLiteral("maintenance")) return QColor(0xEF, 0x6C, 0x00);
    if (e == QStringLiteral("hors service")) return QColor(0xC6, 0x28, 0x28);
    return QColor(0x75, 0x75, 0x75);
}

// Fourteen digits of date and time down to the second, followed by the result of rand4, which
// tells apart rows created within the same second. The key is made once, when a row is added; an
// edit leaves it alone, since imports match rows on it.
QString RegistreTransport::_generateIU() { return Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + rand4(); }

// Builds the several lines of text of a list item: the name, one or two lines that depend on the
// kind, then the creation date. Empty columns get a fallback text, so a card keeps its shape; a
// seat's occupant is the exception and has no line when empty.
QString RegistreTransport::texteCarte(const QVariantMap& l) const
{
    const QString nom = texte(l.value(_def.colonneNom));
    QString t;
    switch (_def.genre) {
    case DefRegistre::Genre::Destination: {
        const QString devise = texte(l.value(QStringLiteral("devise")));
        // The code follows the formatted amount because the symbol alone does not tell FC from
        // FCFA.
        t = (nom.isEmpty() ? QStringLiteral("Sans libellé") : nom) + QLatin1Char('\n') +
            _formatCurrency(devise, TransportApi::nombre(l.value(QStringLiteral("montant")))) + QStringLiteral("  ·  ") +
            (devise.isEmpty() ? QStringLiteral("USD") : devise);
        break;
    }
    case DefRegistre::Genre::Siege: {
        const QString etat = texte(l.value(QStringLiteral("etat"))), occupant = texte(l.value(QStringLiteral("occupant")));
        t = (nom.isEmpty() ? QStringLiteral("Sans nom") : nom) + QLatin1Char('\n') + (etat.isEmpty() ? QStringLiteral("Non défini") : etat);
        if (!occupant.isEmpty()) t += QStringLiteral("\nOccupant: ") + occupant;
        break;
    }
    case DefRegistre::Genre::Chauffeur: {
        const QString iu = texte(l.value(QStringLiteral("iu")));
        t = (nom.isEmpty() ? QStringLiteral("Sans nom") : nom) + QStringLiteral("\nIU: ") + (iu.isEmpty() ? QStringLiteral("N/A") : iu);
        break;
    }
    }
    return t + QStringLiteral("\nAjouté le: ") + _formatDate(l.value(QStringLiteral("sys")));
}

// Rebuilds the items from _affichees and shows one of three states: loading, list or empty. It
// must run after each change of _chargement, since nothing else updates the visibility. The items
// are made anew, so the selection does not survive a call.
void RegistreTransport::afficherListe()
{
    _liste->clear();
    for (const QVariant& v : _affichees) {
        const QVariantMap l = v.toMap();
        QString nomIcone = QStringLiteral("badge");
        QColor couleur(0x15, 0x65, 0xC0);
        if (_def.genre == DefRegistre::Genre::Destination) {
            nomIcone = QStringLiteral("place");
            couleur = _getDeviseColor(texte(l.value(QStringLiteral("devise"))));
        } else if (_def.genre == DefRegistre::Genre::Siege) {
            nomIcone = QStringLiteral("airline_seat_recline_normal");
            couleur = _getEtatColor(texte(l.value(QStringLiteral("etat"))));
        }
        // Giving the list to the constructor appends the item to it and hands over its ownership.
        auto* item = new QListWidgetItem(icone(nomIcone, couleur), texteCarte(l), _liste);
        // The row travels with its item, so the handlers need no index into _affichees, which a
        // filter may have changed meanwhile.
        item->setData(Qt::UserRole, l);
    }
    // While loading, zero rows show "Chargement..." and not the empty panel. Once loading is over,
    // zero rows show the panel, and three rows show the list with its buttons.
    const bool vide = !_chargement && _affichees.isEmpty();
    _etat->setVisible(_chargement);
    // The list's parent is hidden, not the list alone, so that the container around it does not
    // keep its place in the layout beside the empty panel.
    _liste->parentWidget()->setVisible(!_chargement && !vide);
    _actionsLigne->setVisible(!_chargement && !vide);
    _vide->setVisible(vide);
    if (vide) {
        // Found by the object name given in the constructor; the two must stay the same, as the
        // result is used without a test.
        _vide->findChild<QLabel*>(QStringLiteral("texteVide"))
            ->setText(_recherche.isEmpty() ? _def.texteVide : QStringLiteral("Aucun résultat pour \"%1\"").arg(_recherche));
        // Offered only when a search explains the empty list; in a register without rows there is
        // nothing to clear.
        _effacer->setVisible(!_recherche.isEmpty());
    }
    // Keeps a second click from submitting the form while a load or a write is under way.
    _valider->setEnabled(!_chargement);
}

// Derives _affichees from _lignes and redraws. _lignes itself is left whole, so a shorter search
// text brings rows back without a reload.
void RegistreTransport::filtrer()
{
    if (_recherche.isEmpty()) {
        _affichees = _lignes;
    } else {
        // Both sides are put in lower case and compared as substrings: "us" finds a destination in
        // USD, since "usd" contains it.
        const QString q = _recherche.toLower();
        _affichees.clear();
        for (const QVariant& v : _lignes) {
            const QVariantMap l = v.toMap();
            for (const QString& c : _def.champsRecherche)
                if (texte(l.value(c)).toLower().contains(q)) {
                    // One matching column is enough; leaving the loop keeps a row that matches in
                    // several columns from being listed twice.
                    _affichees << l;
                    break;
                }
        }
    }
    afficherListe();
}

// Returns the form to the "add" state: empty fields, first choice, add texts. It neither shows nor
// hides the form.
void RegistreTransport::reinitialiserFormulaire()
{
    _nom->clear();
    if (_montant) _montant->clear();
    if (_choix) _choix->setCurrentIndex(0);
    // An invalid variant means "new row"; enregistrer tests exactly this to choose between adding
    // and changing.
    _edite = QVariant();
    _titreFormulaire->setText(_def.titreAjout);
    _valider->setText(QStringLiteral("AJOUTER"));
}

// With an empty map it opens the form to add, otherwise to change the given row. It resets first,
// so nothing typed for another row remains.
void RegistreTransport::afficherFormulaire(const QVariantMap& ligne)
{
    reinitialiserFormulaire();
    if (!ligne.isEmpty()) {
        // The row must contain its "id": without one, value() gives an invalid variant and saving
        // would add a row instead of changing it.
        _edite = ligne.value(QStringLiteral("id"));
        _nom->setText(texte(ligne.value(_def.colonneNom)));
        if (_montant) _montant->setText(texte(ligne.value(QStringLiteral("montant"))));
        if (_choix) {
            const QString colonne = _def.genre == DefRegistre::Genre::Destination ? QStringLiteral("devise") : QStringLiteral("etat");
            const int i = _choix->findText(texte(ligne.value(colonne)));
            // findText gives -1 for a text that is not in the list, and qMax turns it into 0. A
            // row with an unknown currency thus opens with USD selected, and saving it stores USD.
            _choix->setCurrentIndex(qMax(0, i));
        }
        _titreFormulaire->setText(_def.titreModif);
        _valider->setText(QStringLiteral("MODIFIER"));
    }
    _formulaire->show();
    _ajouter->hide();
    _nom->setFocus();
}

// Checks the fields in order and stops at the first refusal, with nullopt and the reason in
// messageErreur, which must not be null and is untouched on success. The result has the kind's
// columns plus the owner's; the row key is not among them, as enregistrer adds it to new rows
// only.
std::optional<QList<QPair<QString, QVariant>>> RegistreTransport::valeursFormulaire(QString* messageErreur) const
{
    const auto refus = [messageErreur](const QString& m) -> std::optional<QList<QPair<QString, QVariant>>> {
        *messageErreur = m;
        return std::nullopt;
    };
    QList<QPair<QString, QVariant>> v;
    const auto& p = prefs();
    switch (_def.genre) {
    case DefRegistre::Genre::Destination: {
        if (_nom->text().isEmpty()) return refus(QStringLiteral("Le libellé de la destination est requis"));
        if (_montant->text().isEmpty()) return refus(QStringLiteral("Le montant est requis"));
        // The fare is money of the chosen currency.
        const nombres::Saisie montant = nombres::lireSaisieMontant(_montant->text(), _choix->currentText());
        if (!montant) return refus(QStringLiteral("Veuillez entrer un montant valide"));
        // The number that was read is stored, not the typed text.
        v << qMakePair(QStringLiteral("libelle"), QVariant(_nom->text())) << qMakePair(QStringLiteral("montant"), QVariant(montant.valeur))
          << qMakePair(QStringLiteral("devise"), QVariant(_choix->currentText()));
        break;
    }
    case DefRegistre::Genre::Siege:
        if (_nom->text().isEmpty()) return refus(QStringLiteral("Le nom de l'engin est requis"));
        v << qMakePair(QStringLiteral("nom"), QVariant(_nom->text())) << qMakePair(QStringLiteral("etat"), QVariant(_choix->currentText()))
          << qMakePair(QStringLiteral("occupant"), QVariant(QString()));
        break;
    case DefRegistre::Genre::Chauffeur:
        if (_nom->text().isEmpty()) return refus(QStringLiteral("Le nom du chauffeur est requis"));
        v << qMakePair(QStringLiteral("nom"), QVariant(_nom->text()));
        break;
    }
    // Common to all kinds: the user and branch by which the rows are later selected, and status
    // "0", which marks a live row. Deleted rows have "1" and are left out by charger.
    v << qMakePair(QStringLiteral("idm"), QVariant(p.texte(QStringLiteral("idm")))) << qMakePair(QStringLiteral("id_suc"), QVariant(p.texte(QStringLiteral("idsuc"))))
      << qMakePair(QStringLiteral("status"), QVariant(QStringLiteral("0")));
    return v;
}

// Fetches the branch's rows from the server. Failures are not handled here: they go up to charger,
// which reports them.
QCoro::Task<QVariantList> RegistreTransport::lireEnLigne()
{
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    if (_def.genre == DefRegistre::Genre::Chauffeur) {
        const QJsonObject r = co_await posterChauffeurs(champsDe("action", QStringLiteral("get_chauffeurs"), "idm", idm, "id_suc", idsuc), true);
        co_return TransportApi::liste(r.value(QStringLiteral("data")).toVariant());
    }
    // The same choice as the local query makes: live rows of the branch, newest first by sys.
    const QVariantMap where{{QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("id_suc"), idsuc}};
    co_return co_await TransportApi::lister(idm, QStringLiteral("sys"), QStringLiteral("desc"), _def.table, where);
}

// Loads the rows from the server or the local database, then filters and shows them. It runs at
// opening, on F5 and after a successful save or deletion. On failure _lignes keeps its earlier
// content, which afficherListe shows again under the error message.
QCoro::Task<> RegistreTransport::charger()
{
    QPointer<RegistreTransport> moi(this);
    _chargement = true;
    afficherListe();
    const auto& p = prefs();
    // Read at each load, so a change of the setting takes effect here; saving and deleting follow
    // the mode of the latest load.
    _enLigne = p.texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    // Copied before any wait, because the journal line in the catch block is written even if the
    // page is gone, when _def no longer exists.
    const QString erreurChargement = _def.erreurChargement;
    try {
        QVariantList l;
        if (_enLigne) {
            l = co_await lireEnLigne();
        } else {
            // The database must be ready before bdd() is queried. This wait, like the others,
            // gives control back to the event loop, during which the page can be closed.
            co_await DatabaseService::instance().init();
            // A table name cannot be a bound parameter, so it comes from the definition; the user
            // and branch are bound. The id settles the order of rows with the same sys.
            for (const auto& r : bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY sys DESC, id DESC").arg(_def.table),
                                                {idm, idsuc}))
                l << r;
        }
        // From here on the members are used, so the page must still exist; the rows wait in a
        // local list until this is known.
        if (!moi) co_return;
        _lignes = l;
        // Cleared before filtrer, which ends in afficherListe: with the flag still set, the new
        // rows would stay hidden behind the loading text.
        _chargement = false;
        filtrer();
    } catch (const SqliteErreur& e) {
        // The database failure has its own branch, which lets messageEchecBase word it; the
        // general one below also writes to the journal.
        if (!moi) co_return;
        _chargement = false;
        afficherListe();
        message(messageEchecBase(e, QStringLiteral("La liste n'a pas pu être chargée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        const QString m = erreurDe(e);
        journal(erreurChargement + m);
        if (!moi) co_return;
        _chargement = false;
        afficherListe();
        message(QStringLiteral("Erreur de chargement: ") + m, BarreMessage::rouge());
    }
}

// Sends one row to the server, as a new one or as a change of the row with this id. It returns
// nothing: a failure arrives in enregistrer as an exception.
QCoro::Task<> RegistreTransport::ecrireEnLigne(QList<QPair<QString, QVariant>> valeurs, QVariant id, bool ajout)
{
    const QString idm = prefs().texte(QStringLiteral("idm"));
    QVariantMap m;
    for (const auto& [c, v] : valeurs) m.insert(c, v);
    if (_def.genre == DefRegistre::Genre::Chauffeur) {
        // The drivers' script takes named fields, so they are picked from the map one by one. The
        // key goes along with an addition only; a change is addressed by the id.
        const QString nom = m.value(QStringLiteral("nom")).toString(), idsuc = m.value(QStringLiteral("id_suc")).toString();
        if (ajout)
            co_await posterChauffeurs(champsDe("action", QStringLiteral("add_chauffeur"), "nom", nom, "idm", idm, "id_suc", idsuc, "status", QStringLiteral("0"),
                                               "iu", m.value(QStringLiteral("iu")).toString()),
                                      false);
        else
            co_await posterChauffeurs(champsDe("action", QStringLiteral("update_chauffeur"), "id", id.toString(), "nom", nom, "idm", idm, "id_suc", idsuc,
                                               "status", QStringLiteral("0")),
                                      false);
        co_return;
    }
    if (ajout) co_await TransportApi::upsert(idm, m, _def.table);
    else co_await TransportApi::updateChamps(m, idm, _def.table, id.toString());
}

// Saves the form: check, write online or locally, then reload. A refusal or a failure leaves the
// form open with its input, so the user can correct it and try again; only a success closes it.
QCoro::Task<> RegistreTransport::enregistrer()
{
    QString refus;
    auto valeurs = valeursFormulaire(&refus);
    // Refused before _chargement is set, so there is nothing to undo.
    if (!valeurs) {
        message(refus, BarreMessage::orange());
        co_return;
    }
    QPointer<RegistreTransport> moi(this);
    // What the write needs is copied before the first wait: the form's cancel buttons stay active
    // and would clear _edite meanwhile, turning a change into an addition.
    const bool ajout = !_edite.isValid();
    const QVariant id = _edite;
    const DefRegistre def = _def;
    _chargement = true;
    afficherListe();
    try {
        // Only a new row receives a key. A change leaves the column out, and the stored key stays
        // as it is.
        if (ajout) valeurs->append(qMakePair(QStringLiteral("iu"), QVariant(_generateIU())));
        if (_enLigne) {
            co_await ecrireEnLigne(*valeurs, id, ajout);
        } else {
            co_await DatabaseService::instance().init();
            QVariantMap m;
            for (const auto& [c, v] : *valeurs) m.insert(c, v);
            // A change of this device: marked to go up, by the export or the background pass.
            m.insert(def.drapeauEnvoi, QStringLiteral("no"));
            if (ajout) bdd().insert(def.table, m, Conflit::Remplacer);
            // A row deleted meanwhile (by an import while the form was open) stays deleted.
            else bdd().update(def.table, m, QStringLiteral("id = ? AND status IS NOT '1'"), {id});
        }
    } catch (const SqliteErreur& e) {
        // The loading state is undone in each catch block, or the list would stay hidden and the
        // submit button disabled.
        if (!moi) co_return;
        _chargement = false;
        afficherListe();
        message(messageEchecBase(e, ajout ? QStringLiteral("L'ajout n'a pas été enregistré.") : QStringLiteral("La modification n'a pas été enregistrée.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        const QString m = erreurDe(e);
        journal(QStringLiteral("Erreur lors de la sauvegarde: ") + m);
        if (!moi) co_return;
        _chargement = false;
        afficherListe();
        message(QStringLiteral("Erreur lors de la sauvegarde: ") + m, BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    // The texts come from the copied definition: green for an addition, blue for a change.
    message(ajout ? def.ajoute : def.modifie, ajout ? BarreMessage::vert() : QColor(0x15, 0x65, 0xC0));
    _formulaire->hide();
    _ajouter->show();
    reinitialiserFormulaire();
    // The list is read again rather than patched, so the new row appears in its sorted place.
    // charger also ends the loading state, which is still set at this point.
    co_await charger();
}

// An online deletion writes status "1" and keeps the row on the server. Drivers have an action of
// their own for it; the other registers change the one column, since the map holds nothing else.
QCoro::Task<> RegistreTransport::supprimerEnLigne(QVariant id)
{
    if (_def.genre == DefRegistre::Genre::Chauffeur) {
        co_await posterChauffeurs(champsDe("action", QStringLiteral("update_status"), "id", id.toString(), "status", QStringLiteral("1")), false);
        co_return;
    }
    QVariantMap champs;
    champs.insert(QStringLiteral("status"), QStringLiteral("1"));
    co_await TransportApi::updateChamps(champs, prefs().texte(QStringLiteral("idm")), _def.table, id.toString());
}

// Asks first, then marks the row as deleted on the server or locally and reloads. Both the row
// buttons and the details sheet come through here, so neither asks by itself.
QCoro::Task<> RegistreTransport::supprimer(QVariant id)
{
    QPointer<RegistreTransport> moi(this);
    const bool confirme = co_await confirmerSuppression(this, QStringLiteral("Confirmer la suppression"), _def.confirmation);
    // The page may have been closed while the question was open, so its existence is checked as
    // well as the answer.
    if (!confirme || !moi) co_return;
    const DefRegistre def = _def;
    _chargement = true;
    afficherListe();
    try {
        if (_enLigne) {
            co_await supprimerEnLigne(id);
        } else {
            // A local deletion is an update too: the row stays, with status '1', and disappears
            // from the list because charger selects status '0'.
            co_await DatabaseService::instance().init();
            // Marked to go up, so that the server learns of the deletion too.
            bdd().update(def.table, {{QStringLiteral("status"), QStringLiteral("1")}, {def.drapeauEnvoi, QStringLiteral("no")}}, QStringLiteral("id = ?"), {id});
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        _chargement = false;
        afficherListe();
        message(messageEchecBase(e, QStringLiteral("La suppression n'a pas été faite.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        const QString m = erreurDe(e);
        journal(QStringLiteral("Erreur lors de la suppression: ") + m);
        if (!moi) co_return;
        _chargement = false;
        afficherListe();
        message(QStringLiteral("Erreur lors de la suppression: ") + m, BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    message(def.supprime, BarreMessage::vert());
    co_await charger();
}

// Opens a sheet over the window with the columns of one row and the buttons to change or delete
// it. It shows the map it was given and does not follow later changes of the row.
void RegistreTransport::afficherDetails(const QVariantMap& ligne)
{
    auto* f = new FeuilleBas(window(), 0.6, QStringLiteral("DetailsRegistre"));
    auto* l = new QVBoxLayout(f->panneau());
    const QString nom = texte(ligne.value(_def.colonneNom));
    auto* titre = new QLabel(nom.isEmpty() ? _def.titreDetails : nom, f->panneau());
    titre->setObjectName(QStringLiteral("titreDetails"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    const auto ouNonRenseigne = [&ligne](const char* c) {
        const QString t = texte(ligne.value(QString::fromLatin1(c)));
        return t.isEmpty() ? QStringLiteral("Non renseigné") : t;
    };
    QList<QPair<QString, QString>> rangees;
    // Like the lambda above, but with a fallback chosen for each column. Both hold the row by
    // reference, which works because they run before this method returns.
    const auto ou = [&ligne](const char* c, const QString& repli) {
        const QString t = texte(ligne.value(QString::fromLatin1(c)));
        return t.isEmpty() ? repli : t;
    };
    switch (_def.genre) {
    case DefRegistre::Genre::Destination:
        rangees << qMakePair(QStringLiteral("Libellé"), ou("libelle", QStringLiteral("Non défini")))
                << qMakePair(QStringLiteral("Montant"), _formatCurrency(texte(ligne.value(QStringLiteral("devise"))), TransportApi::nombre(ligne.value(QStringLiteral("montant")))))
                << qMakePair(QStringLiteral("Devise"), ou("devise", QStringLiteral("USD")));
        break;
    case DefRegistre::Genre::Siege:
        rangees << qMakePair(QStringLiteral("État"), ou("etat", QStringLiteral("Non défini"))) << qMakePair(QStringLiteral("Occupant"), ou("occupant", QStringLiteral("Aucun")));
        break;
    case DefRegistre::Genre::Chauffeur:
        rangees << qMakePair(QStringLiteral("Nom"), ou("nom", QStringLiteral("Non défini"))) << qMakePair(QStringLiteral("IU"), ouNonRenseigne("iu"));
        break;
    }
    rangees << qMakePair(QStringLiteral("IDM"), ouNonRenseigne("idm")) << qMakePair(QStringLiteral("ID Succursale"), ouNonRenseigne("id_suc"));
    // Drivers already have this line next to their name, so it is added here for the other kinds
    // only.
    if (_def.genre != DefRegistre::Genre::Chauffeur) rangees << qMakePair(QStringLiteral("IU"), ouNonRenseigne("iu"));
    rangees << qMakePair(QStringLiteral("Date création"), _formatDate(ligne.value(QStringLiteral("sys"))));
    auto* form = new QFormLayout;
    for (const auto& [libelle, valeur] : rangees) {
        auto* e = new QLabel(libelle, f->panneau());
        e->setFixedWidth(120);
        auto* v = new QLabel(valeur, f->panneau());
        // Each value can be found by its label, for example "detail_Montant".
        v->setObjectName(QStringLiteral("detail_") + libelle);
        v->setWordWrap(true);
        form->addRow(e, v);
    }
    l->addLayout(form);
    auto* boutons = new QHBoxLayout;
    auto* modifier = new QPushButton(QStringLiteral("MODIFIER"), f->panneau());
    modifier->setObjectName(QStringLiteral("MODIFIER"));
    auto* supprimerBouton = new QPushButton(QStringLiteral("SUPPRIMER"), f->panneau());
    supprimerBouton->setObjectName(QStringLiteral("SUPPRIMER"));
    supprimerBouton->setStyleSheet(QStringLiteral("color:#C62828;font-weight:bold;"));
    boutons->addWidget(modifier);
    boutons->addWidget(supprimerBouton);
    l->addLayout(boutons);
    l->addStretch();
    // The sheet is opened on the window, not on the page, so either may go before the other. The
    // handlers therefore check both, and they copy the row, since they run after this method has
    // returned.
    QPointer<RegistreTransport> moi(this);
    QPointer<FeuilleBas> garde(f);
    connect(modifier, &QPushButton::clicked, f, [moi, garde, ligne] {
        // The sheet closes before the form opens or the question is asked, so that it does not
        // cover them.
        if (garde) garde->fermer();
        if (moi) moi->afficherFormulaire(ligne);
    });
    connect(supprimerBouton, &QPushButton::clicked, f, [moi, garde, ligne] {
        if (garde) garde->fermer();
        if (moi) moi->supprimer(ligne.value(QStringLiteral("id")));
    });
    f->ouvrir();
}

// Uploads the pending rows of this user and branch behind a modal wait. The shared
// registres::envoyer goes through the rows; the function given to it posts one batch and reports a
// refusal by throwing.
QCoro::Task<> RegistreTransport::envoyer()
{
    QPointer<RegistreTransport> moi(this);
    const DefRegistre def = _def;
    // Owned by the coroutine, so the wait also closes if the method is left without an explicit
    // fermer.
    auto attente = std::make_unique<AttenteModale>(this);
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    QString resultat;
    try {
        co_await DatabaseService::instance().init();
        // Only the rows changed here that the server does not have yet: a row received, or
        // sent and taken, is this device's older copy, which would undo another device's change.
        const ResultatEnAttente fait = co_await registres::envoyer(
            def, idm, idsuc, [script = QStringLiteral("/zolt/mob/sync_%1.php").arg(def.table), champ = def.champJson, idm, idsuc](const Lignes& l) -> QCoro::Task<QString> {
            // The rows travel as one JSON array inside a form field, whose name is the
            // definition's champJson. All that this coroutine uses apart from the rows is captured
            // by copy, so it does not depend on the page.
            QJsonArray a;
            for (const auto& r : l) a.append(QJsonObject::fromVariantMap(r));
            const QString json = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
            const ReponseApi r = co_await ApiHttp::postUnique(script, champsDe(champ, json, "idm", idm, "idsuc", idsuc), std::chrono::seconds(10));
            // Every answer other than a valid JSON with status "success" throws, so a batch the
            // server did not confirm is not reported as sent.
            if (!r.ok) throw ErreurTransport(r.erreur);
            if (r.statutHttp != 200) throw ErreurTransport(QStringLiteral("Erreur serveur : %1").arg(r.statutHttp));
            if (!r.jsonValide) throw ErreurTransport(QStringLiteral("Réponse illisible : ") + r.erreurJson);
            if (r.status() != QLatin1String("success")) throw ErreurTransport(r.message());
            co_return QString();
        });
        attente->fermer();
        // No row was pending; this gets its own text instead of the success message.
        if (fait.lignes == 0) {
            if (moi) message(def.rienAEnvoyer, BarreMessage::neutre());
            co_return;
        }
        resultat = def.envoiReussi;
    } catch (const SqliteErreur& e) {
        attente->fermer();
        resultat = messageEchecBase(e, QStringLiteral("L'envoi n'a pas abouti."));
    } catch (const std::exception& e) {
        attente->fermer();
        resultat = QStringLiteral("Erreur : ") + erreurDe(e);
    }
    if (moi) message(resultat, BarreMessage::neutre());
}

// Downloads the table's rows and merges them one by one into the local database, whatever the
// current mode. The screen's own list is not touched here: merged rows show once charger runs
// again, for example with F5.
QCoro::Task<> RegistreTransport::recevoir()
{
    QPointer<RegistreTransport> moi(this);
    const DefRegistre def = _def;
    auto attente = std::make_unique<AttenteModale>(this);
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    // Both identifiers go into the request. No wait has taken place yet, so the page can be used
    // without checking moi.
    if (idm.isEmpty() || idsuc.isEmpty()) {
        attente->fermer();
        message(QStringLiteral("ID utilisateur ou succursale manquant !"), BarreMessage::neutre());
        co_return;
    }
    QString resultat;
    try {
        const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/recuperer_%1.php").arg(def.table),
                                                                      champsDe("idm", idm, "id_suc", idsuc), std::chrono::seconds(20));
        // Closed as soon as the answer is there; the merge runs without the modal wait.
        attente->fermer();
        if (!r.ok) throw ErreurTransport(r.erreur);
        if (r.statutHttp != 200) {
            resultat = QStringLiteral("Erreur serveur : %1").arg(r.statutHttp);
        } else {
            if (!r.jsonValide) throw ErreurTransport(QStringLiteral("Réponse illisible : ") + r.erreurJson);
            // An answer with status "success" but without "data" is not merged: it ends with the
            // server's message, or "Aucune donnée" when that is empty.
            if (r.status() == QLatin1String("success") && r.json.contains(QStringLiteral("data"))) {
                co_await DatabaseService::instance().init();
                for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) {
                    QVariantMap recu = v.toObject().toVariantMap();
                    // The user and branch are taken from the received row, not from the
                    // preferences, and are then used to look for its local copy.
                    const QString iu = texte(recu.value(QStringLiteral("iu"))), rIdm = texte(recu.value(QStringLiteral("idm"))),
                                  rSuc = texte(recu.value(QStringLiteral("id_suc")));
                    // An exception here ends the loop and goes to the catch blocks; the rows after
                    // it wait for another import.
                    registres::fusionner(def, recu, iu, rIdm, rSuc);
                }
                resultat = def.receptionReussie;
            } else {
                resultat = r.message().isEmpty() ? QStringLiteral("Aucune donnée") : r.message();
            }
        }
    } catch (const SqliteErreur& e) {
        attente->fermer();
        resultat = messageEchecBase(e, QStringLiteral("La réception n'a pas abouti."));
    } catch (const std::exception& e) {
        attente->fermer();
        resultat = QStringLiteral("Erreur : ") + erreurDe(e);
    }
    if (moi) message(resultat, BarreMessage::neutre());
}

// ---------------------------------------------------------------------------------------------

namespace registres {

// Lists the rows of a user and branch whose send flag is 'no', in the order of their ids. Status
// is not tested, so deleted rows are listed too and the server can learn of them. The names go
// through identifiant because they cannot be bound.
Lignes aEnvoyer(const EchangeRegistre& e, const QString& idm, const QString& idsuc)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND id_suc = ? AND %2 = 'no' ORDER BY id")
                              .arg(identifiant(e.table), identifiant(e.drapeauEnvoi)),
                          {idm, idsuc});
}

// Describes the pending rows of a register for the common sender. The flag's column is passed
// separately from the condition, which covers only the owner. The parameters are taken by value
// because the coroutine outlives the call expression that started it.
QCoro::Task<ResultatEnAttente> envoyer(EchangeRegistre e, QString idm, QString idsuc, std::function<QCoro::Task<QString>(const Lignes&)> poster)
{
    EnvoiEnAttente envoi;
    envoi.table = e.table;
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = {idm, idsuc};
    envoi.drapeau = e.drapeauEnvoi;
    co_return co_await envoyerEnAttente(envoi, std::move(poster));
}

// Brings one received row into the local table. Unknown rows are inserted. Known ones have their
// refreshed columns updated, except where a change made here is still waiting to go up or where
// the row was deleted here. For example, a local row with flag 'ok' and status '0' takes a
// received status '1' and so becomes deleted.
void fusionner(const EchangeRegistre& e, QVariantMap recu, const QString& iu, const QString& idm, const QString& idsuc)
{
    // A row without its key is none a later change could find: each import would add it anew.
    const QString cle = iu.trimmed();
    // The trimmed key is tested, so one made of spaces counts as empty.
    if (cleImportAbsente(cle)) return;
    // Each received row in its own short transaction: those merged before a failure stay merged.
    bdd().transaction([&](Transaction& t) {
        FusionLignes f(t.db(), e.table);
        // The start of both look-ups. The flag's column differs between tables, so it is read
        // under the common name "drapeau", which the loop at the end uses.
        const QString lecture = QStringLiteral("SELECT id, status, %2 AS drapeau FROM %1 WHERE ").arg(identifiant(e.table), identifiant(e.drapeauEnvoi));
        // Every local row of the key, through the index of the keys (the first look-up makes it):
        // two rows an earlier program gave one key within the same second are both that row.
        Lignes locales;
        // In SQLite a leading + keeps a term from using an index, so the marks on idm, id_suc and
        // id steer the query to the index on iu. When chercher finds nothing, the query is skipped
        // and the list stays empty.
        if (f.chercher({{QStringLiteral("iu"), cle}, {QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), idsuc}}))
            locales = t.db().query(lecture + QStringLiteral("iu = ? AND +idm = ? AND +id_suc = ? ORDER BY +id"), {cle, idm, idsuc});
        // A row an earlier program left without a key is told by its own column, through the
        // index of that column; it takes the key.
        if (locales.isEmpty() && !e.colonneSansCle.isEmpty() && recu.contains(e.colonneSansCle)) {
            // Tried only when the key found nothing, the definition names such a column and the
            // received row has it. With the bus definition below, a row without a key is
            // recognised by its immatriculation.
            const QVariant valeur = recu.value(e.colonneSansCle);
            if (f.chercher({{e.colonneSansCle, valeur}, {QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), idsuc}})) {
                // The texts '', 'no', '0' and 'null' count as no key. The limit of one keeps
                // several rows with the same value from all taking the one key.
                locales = t.db().query(lecture + QStringLiteral("%1 = ? AND +idm = ? AND +id_suc = ? AND (iu IS NULL OR TRIM(iu) IN ('', 'no', '0', 'null')) "
                                                                "ORDER BY +id LIMIT 1")
                                                     .arg(identifiant(e.colonneSansCle)),
                                       {valeur, idm, idsuc});
                // Once it has the key, the row goes through the same rules as one found by key,
                // and the next import finds it directly.
                if (!locales.isEmpty()) f.prendreCle(locales.first().value(QStringLiteral("id")).toLongLong(), cle);
            }
        }
        if (locales.isEmpty()) {
            // A row received is the server's: neither upload sends it back. Its number belongs to
            // the server's store.
            recu.insert(QStringLiteral("iu"), cle);
            // Stored exactly as used for the look-up, so that the next import of this row finds it
            // instead of inserting it again.
            recu.insert(QStringLiteral("idm"), idm);
            recu.insert(QStringLiteral("id_suc"), idsuc);
            f.inserer(f.valeurs(recu, {QStringLiteral("id")}, {{e.drapeauEnvoi, QStringLiteral("ok")}}));
            return;
        }
        // The server's copy of the refreshed columns, marked as received: never sent back as a
        // change of this device.
        QVariantMap m;
        // A column that is missing from the received row or from the local table is left out, so
        // the local value stays instead of becoming empty. A driver received without "status"
        // changes only his name.
        for (const QString& c : e.champsRafraichis)
            if (recu.contains(c) && f.aColonne(c)) m.insert(c, recu.value(c));
        m.insert(e.drapeauEnvoi, QStringLiteral("ok"));
        // Status "1" is a deletion. It is the one case in which a row already deleted here is
        // still updated.
        const bool recueSupprimee = texte(recu.value(QStringLiteral("status"))) == QLatin1String("1");
        for (const auto& l : locales) {
            // A row changed here and not sent yet keeps its values: it goes up first.
            if (texte(l.value(QStringLiteral("drapeau"))) == QLatin1String("no")) continue;
            // A deletion is final: a live copy received leaves a row deleted here as it is.
            if (!recueSupprimee && texte(l.value(QStringLiteral("status"))) == QLatin1String("1")) continue;
            // All the rows that share the key receive the same values, so duplicates stay alike.
            f.mettreAJour(l.value(QStringLiteral("id")).toLongLong(), m);
        }
    });
    // Called after the transaction, once the row's outcome is stored. It also runs when every
    // local copy was left as it was, but not for a row refused for lack of a key.
    AutoSyncService::instance().notifyWrite(e.table);
}

// Buses have no page here; only their exchange rules are defined. The object is built on the first
// call and lives until the program ends, so the reference can be kept.
const EchangeRegistre& bus()
{
    // Matched on the key, as the background synchronisation's pull matches it, so that a plate
    // changed on another device renames the bus here instead of adding a second one.
    static const EchangeRegistre e{QStringLiteral("bus"), QStringLiteral("etat"),
                                   {QStringLiteral("immatriculation"), QStringLiteral("marque"), QStringLiteral("modele"), QStringLiteral("nb_places"),
                                    QStringLiteral("status"), QStringLiteral("iu")},
                                   QStringLiteral("immatriculation")};
    return e;
}

// The register of destinations with their fares. A definition must agree with the code that uses
// it: colonneNom is the column valeursFormulaire writes for this kind, and the columns named here
// must exist in the table.
DefRegistre destinations()
{
    DefRegistre d;
    d.classe = QStringLiteral("DestinationsPage");
    // This name is also part of the script names: envoyer posts to sync_destination_libelle.php
    // and recevoir to recuperer_destination_libelle.php.
    d.table = QStringLiteral("destination_libelle");
    d.titre = QStringLiteral("Destinations");
    d.indiceRecherche = QStringLiteral("Rechercher une destination...");
    d.texteVide = QStringLiteral("Aucune destination trouvée");
    d.iconeVide = QStringLiteral("location_off");
    d.titreAjout = QStringLiteral("Ajouter une destination");
    d.titreModif = QStringLiteral("Modifier la destination");
    d.titreDetails = QStringLiteral("Détails de la destination");
    // The amount is searched as text, so "15" finds 15 and also 150.
    d.champsRecherche = {QStringLiteral("libelle"), QStringLiteral("devise"), QStringLiteral("montant")};
    d.libelleNom = QStringLiteral("Libellé de la destination *");
    d.colonneNom = QStringLiteral("libelle");
    // The kind decides which fields the form has, what a card and the details show, and whether
    // online calls go through TransportApi.
    d.genre = DefRegistre::Genre::Destination;
    d.ajoute = QStringLiteral("Destination ajoutée avec succès");
    d.modifie = QStringLiteral("Destination modifiée avec succès");
    d.supprime = QStringLiteral("Destination supprimée avec succès");
    d.confirmation = QStringLiteral("Voulez-vous vraiment supprimer cette destination ?");
    d.erreurChargement = QStringLiteral("Erreur lors du chargement des destinations: ");
    d.champJson = QStringLiteral("destinations");
    d.rienAEnvoyer = QStringLiteral("Aucune destination à synchroniser");
    d.envoiReussi = QStringLiteral("Destinations synchronisées avec succès !");
    d.receptionReussie = QStringLiteral("Destinations importées avec succès !");
    // An import overwrites these columns only; the others of a known row keep their local values.
    d.champsRafraichis = {QStringLiteral("libelle"), QStringLiteral("montant"), QStringLiteral("devise"), QStringLiteral("status")};
    d.drapeauEnvoi = QStringLiteral("etat");
    return d;
}

// The register of seats, whose form offers a state instead of an amount and a currency.
DefRegistre sieges()
{
    DefRegistre d;
    d.classe = QStringLiteral("EnginsPage");
    d.table = QStringLiteral("sieges_engins");
    d.titre = QStringLiteral("Sièges Passagers");
    d.indiceRecherche = QStringLiteral("Rechercher un siège...");
    d.texteVide = QStringLiteral("Aucun engin trouvé");
    d.iconeVide = QStringLiteral("no_accounts");
    d.titreAjout = QStringLiteral("Ajouter un siège");
    d.titreModif = QStringLiteral("Modifier le siège");
    d.titreDetails = QStringLiteral("Détails de l'engin");
    // The occupant has no field in the form but can be searched, as it may come with an import.
    d.champsRecherche = {QStringLiteral("nom"), QStringLiteral("etat"), QStringLiteral("occupant")};
    d.libelleNom = QStringLiteral("Nom du siège *");
    d.colonneNom = QStringLiteral("nom");
    d.genre = DefRegistre::Genre::Siege;
    d.ajoute = QStringLiteral("Engin ajouté avec succès");
    d.modifie = QStringLiteral("Engin modifié avec succès");
    d.supprime = QStringLiteral("Engin supprimé avec succès");
    d.confirmation = QStringLiteral("Voulez-vous vraiment supprimer cet engin ?");
    d.erreurChargement = QStringLiteral("Erreur lors du chargement des engins: ");
    d.champJson = QStringLiteral("sieges_engins");
    d.rienAEnvoyer = QStringLiteral("Aucun siège à synchroniser");
    d.envoiReussi = QStringLiteral("Sièges engins synchronisés avec succès !");
    d.receptionReussie = QStringLiteral("Sièges engins importés avec succès !");
    d.champsRafraichis = {QStringLiteral("nom"), QStringLiteral("etat"), QStringLiteral("occupant"), QStringLiteral("status")};
    // In this table "etat" holds the seat's state, such as "Occupé", so the send flag needs a
    // column of its own. With "etat" here, each save would replace the state by 'no'.
    d.drapeauEnvoi = QStringLiteral("etat_sync");
    return d;
}

// The register of drivers, with the name as its only field in the form. Its kind sends online
// reads and writes to scriptChauffeurs.
DefRegistre chauffeurs()
{
    DefRegistre d;
    d.classe = QStringLiteral("ChauffeursPage");
    d.table = QStringLiteral("chauffeurs");
    d.titre = QStringLiteral("Chauffeurs");
    d.indiceRecherche = QStringLiteral("Rechercher un chauffeur...");
    d.texteVide = QStringLiteral("Aucun chauffeur trouvé");
    d.iconeVide = QStringLiteral("person_off");
    d.titreAjout = QStringLiteral("Ajouter un chauffeur");
    d.titreModif = QStringLiteral("Modifier le chauffeur");
    d.titreDetails = QStringLiteral("Détails du chauffeur");
    // The key can be searched because the driver's card shows it.
    d.champsRecherche = {QStringLiteral("nom"), QStringLiteral("iu")};
    d.libelleNom = QStringLiteral("Nom du chauffeur *");
    d.colonneNom = QStringLiteral("nom");
    d.genre = DefRegistre::Genre::Chauffeur;
    d.ajoute = QStringLiteral("Chauffeur ajouté avec succès");
    d.modifie = QStringLiteral("Chauffeur modifié avec succès");
    d.supprime = QStringLiteral("Chauffeur supprimé avec succès");
    d.confirmation = QStringLiteral("Voulez-vous vraiment supprimer ce chauffeur ?");
    d.erreurChargement = QStringLiteral("Erreur lors du chargement des chauffeurs: ");
    d.champJson = QStringLiteral("chauffeurs");
    d.rienAEnvoyer = QStringLiteral("Aucun chauffeur à synchroniser");
    d.envoiReussi = QStringLiteral("Chauffeurs synchronisés avec succès !");
    d.receptionReussie = QStringLiteral("Chauffeurs importés avec succès !");
    // The name is all the form can change, and the status carries deletions.
    d.champsRafraichis = {QStringLiteral("nom"), QStringLiteral("status")};
    d.drapeauEnvoi = QStringLiteral("etat");
    return d;
}
}

// The pages differ only in the definition they pass on. It must be complete at this point, because
// the base constructor builds the widgets from it and starts loading at once.
DestinationsPage::DestinationsPage(QWidget* parent) : RegistreTransport(registres::destinations(), parent) {}
EnginsPage::EnginsPage(QWidget* parent) : RegistreTransport(registres::sieges(), parent) {}
ChauffeursPage::ChauffeursPage(QWidget* parent) : RegistreTransport(registres::chauffeurs(), parent) {}
}
