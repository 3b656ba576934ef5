/*
 * Shows the catalogue of extra services sold on top of a seat, and lets the user add, edit and
 * withdraw them. The constructor builds a stack of pages and starts the loading, which fills the
 * service list and picks the page to show. The form and the withdrawal write to the server or to
 * the local table, as the context read at that moment says, then load again so that the screen
 * shows what was stored. The coroutines can resume after the screen is gone, so they hold a
 * guarded pointer and test it before touching a member.
 */
#include "transport/services_transport_screen.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/transport_api.h"
#include "transport/outils_ecrans_transport.h"
#include "transport/transport_service.h"
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace transport;

namespace {
// The server calls, the local writes and the synchronisation notice share this name. The SELECT in
// _enregistrer spells the table out itself, so a rename has to change both.
const QString tableServices = QStringLiteral("services_transport");

}

// This text also fills the form's price field and is read back on saving, so its format must stay
// one that lireSaisieMontant accepts.
QString ServicesTransportScreen::texteMontant(double v) { return montantCourt(v); }

ServicesTransportScreen::ServicesTransportScreen(QWidget* parent)
    : EcranModule(QStringLiteral("ServicesTransportScreen"), QStringLiteral("Services supplémentaires"), parent)
{
    ajouterAction(new Logo(32, this));
    _pile = new QStackedWidget(this);
    // The order of the addWidget calls on the stack fixes the page numbers used by _charger and
    // afficher: 0 waiting, 1 empty catalogue, 2 list. A page inserted between them would shift
    // those numbers.
    _pile->addWidget(pageAttente(_pile));
    auto* vide = new QWidget(_pile);
    vide->setObjectName(QStringLiteral("catalogueVide"));
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch();
    auto* image = new QLabel(vide);
    poserIcone(image, QStringLiteral("luggage"), 72, QColor(0x9E, 0x9E, 0x9E));
    image->setAlignment(Qt::AlignCenter);
    lv->addWidget(image);
    auto* titre = new QLabel(QStringLiteral("Aucun service supplémentaire"), vide);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;"));
    titre->setAlignment(Qt::AlignCenter);
    lv->addWidget(titre);
    auto* texte = new QLabel(QStringLiteral("Déclarez ici ce que vous facturez en plus du siège : bagage au-delà d'un poids, colis, place cabine. "
                                            "Ils seront proposés à cocher au moment de vendre la place, et le total du billet se fera tout seul."),
                             vide);
    texte->setWordWrap(true);
    texte->setAlignment(Qt::AlignCenter);
    texte->setMaximumWidth(520);
    lv->addWidget(texte, 0, Qt::AlignHCenter);
    lv->addStretch();
    _pile->addWidget(vide);
    _liste = new ListeAdaptative(820, QStringLiteral("listeServices"), _pile);
    _liste->setAppretTable([](QWidget* table) { table->setMinimumWidth(820); });
    _liste->setMargeBas(80);
    _pile->addWidget(_liste);
    corps()->addWidget(_pile, 1);

    // The button belongs to the screen and to no layout, so nothing positions it but
    // placerAjouter.
    _ajouter = new QPushButton(QStringLiteral("Ajouter"), this);
    _ajouter->setObjectName(QStringLiteral("Ajouter"));
    poserIcone(_ajouter, QStringLiteral("add"), Qt::white);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;font-weight:bold;border-radius:22px;padding:10px 18px;}"));
    connect(_ajouter, &QPushButton::clicked, this, [this] { _formulaire()->open(); });
    _ajouter->raise();
    // The task starts at once and is not awaited. It may reach afficher before the constructor
    // ends, so the stack, the list and the button must all exist by now.
    _charger();
}

void ServicesTransportScreen::_dire(const QString& message, bool erreur)
{
    BarreMessage::afficher(this, message, erreur ? BarreMessage::rouge() : BarreMessage::neutre(), 5000);
}

// Whatever the outcome, the waiting page is left through afficher as long as the screen lives.
// After a failure the local list is still empty, so the empty page appears under the error
// message.
QCoro::Task<> ServicesTransportScreen::_charger()
{
    QPointer<ServicesTransportScreen> moi(this);
    _chargement = true;
    _pile->setCurrentIndex(0);
    QList<QVariantMap> l;
    try {
        const Contexte c = Contexte::lire();
        const QVariantList lignes = co_await servicesSupplementaires(c);
        for (const QVariant& v : lignes) l << v.toMap();
    } catch (const SqliteErreur& e) {
        if (moi) _dire(messageEchecBase(e, QStringLiteral("Les services n'ont pas pu être chargés.")), true);
    } catch (const std::exception& e) {
        if (moi) _dire(QStringLiteral("Chargement impossible : ") + QString::fromUtf8(e.what()), true);
    }
    // The wait above may have outlived the screen. From here on there is no further suspension, so
    // one test covers the member accesses that follow.
    if (!moi) co_return;
    _services = l;
    _chargement = false;
    afficher();
}

void ServicesTransportScreen::afficher()
{
    if (_services.isEmpty()) {
        _pile->setCurrentIndex(1);
    } else {
        // The list builds its rows as it scrolls: the builders keep their own copy of the services.
        const auto services = _services;
        // Cards and table rows share this builder. Each button keeps its own copy of the service,
        // so a click acts on the row that was drawn even if _services has been replaced since.
        const auto actions = [this, services](int i, QWidget* parent) {
            auto* w = new QWidget(parent);
            auto* l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            const QVariantMap s = services.at(i);
            auto* modifier = boutonOutil(w, QStringLiteral("Modifier ") + texte(s.value(QStringLiteral("libelle"))), QStringLiteral("edit"), QColor(0x15, 0x65, 0xC0));
            auto* retirer = boutonOutil(w, QStringLiteral("Retirer ") + texte(s.value(QStringLiteral("libelle"))), QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28));
            connect(modifier, &QToolButton::clicked, this, [this, s] { _formulaire(s)->open(); });
            connect(retirer, &QToolButton::clicked, this, [this, s] { _supprimer(s); });
            l->addWidget(modifier);
            l->addWidget(retirer);
            return w;
        };
        // One call supplies both presentations: a card builder, then the column headings with a
        // row builder. Both use the index i into the same copied list, whose size is the count
        // given here.
        _liste->remplir(
            int(services.size()),
            [this, actions, services](int i, QWidget* parent) -> QWidget* {
                const QVariantMap s = services.at(i);
                auto* carte = new QFrame(parent);
                carte->setObjectName(QStringLiteral("carteService"));
                carte->setStyleSheet(QStringLiteral("#carteService{border:1px solid #E0E0E0;border-radius:10px;}"));
                auto* l = new QHBoxLayout(carte);
                auto* image = new QLabel(carte);
                poserIcone(image, QStringLiteral("luggage"), 32, QColor(0x0D, 0x47, 0xA1));
                l->addWidget(image);
                auto* textes = new QVBoxLayout;
                auto* nom = new QLabel(texte(s.value(QStringLiteral("libelle"))), carte);
                nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
                textes->addWidget(nom);
                // The detail line is the amount, a space and the currency, then the description
                // after a dot when there is one: in USD with « Au-delà de 20 kg », it ends in "USD
                // ·  Au-delà de 20 kg"; without a description it stops at the currency.
                QString ligne = texteMontant(nombre(s.value(QStringLiteral("montant")))) + QLatin1Char(' ') + texte(s.value(QStringLiteral("devise")));
                const QString description = texte(s.value(QStringLiteral("description")));
                if (!description.isEmpty()) ligne += QStringLiteral("  ·  ") + description;
                auto* detail = new QLabel(ligne, carte);
                detail->setObjectName(QStringLiteral("detailService"));
                textes->addWidget(detail);
                l->addLayout(textes, 1);
                l->addWidget(actions(i, carte));
                return carte;
            },
            {QStringLiteral("Libellé"), QStringLiteral("Prix"), QStringLiteral("Devise"), QStringLiteral("Précision"), QStringLiteral("Actions")},
            [this, actions, services](int i, QWidget* parent) -> QList<QWidget*> {
                const QVariantMap s = services.at(i);
                auto* prix = new QLabel(texteMontant(nombre(s.value(QStringLiteral("montant")))), parent);
                prix->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The cells must follow the order of the headings above: label, price, currency,
                // description, actions.
                return {new QLabel(texte(s.value(QStringLiteral("libelle"))), parent), prix, new QLabel(texte(s.value(QStringLiteral("devise"))), parent),
                        new QLabel(texte(s.value(QStringLiteral("description"))), parent), actions(i, parent)};
            });
        _pile->setCurrentIndex(2);
    }
    placerAjouter();
}

// An empty service means a creation, any other an edit. The dialog is returned unopened, for the
// caller to open, and deletes itself on closing, so nobody should keep the bare pointer.
QDialog* ServicesTransportScreen::_formulaire(const QVariantMap& service)
{
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("formulaireService"));
    const QString titre = service.isEmpty() ? QStringLiteral("Nouveau service") : QStringLiteral("Modifier le service");
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(t);
    auto* form = new QFormLayout;
    auto* libelle = new QLineEdit(d);
    libelle->setObjectName(QStringLiteral("Libellé"));
    libelle->setAccessibleName(QStringLiteral("Libellé"));
    libelle->setPlaceholderText(QStringLiteral("Bagage, colis, place cabine…"));
    form->addRow(QStringLiteral("Libellé"), libelle);
    auto* ligne = new QHBoxLayout;
    auto* prix = new QLineEdit(d);
    prix->setObjectName(QStringLiteral("Prix"));
    prix->setAccessibleName(QStringLiteral("Prix"));
    prix->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* devise = new QLineEdit(d);
    devise->setObjectName(QStringLiteral("Devise"));
    devise->setAccessibleName(QStringLiteral("Devise"));
    // textEdited fires for the user's typing only, so the setText below does not call this handler
    // again. setText also sends the cursor to the end, hence the restore: typing "s" inside "UD"
    // gives "UsD" with the cursor at 2, and "USD" must keep it at 2.
    connect(devise, &QLineEdit::textEdited, devise, [devise](const QString& s) {
        const int c = devise->cursorPosition();
        devise->setText(s.toUpper());
        devise->setCursorPosition(c);
    });
    ligne->addWidget(prix, 2);
    ligne->addWidget(new QLabel(QStringLiteral("Devise"), d));
    ligne->addWidget(devise, 1);
    form->addRow(QStringLiteral("Prix"), ligne);
    auto* precision = new QPlainTextEdit(d);
    precision->setObjectName(QStringLiteral("Précision (facultatif)"));
    precision->setAccessibleName(QStringLiteral("Précision (facultatif)"));
    precision->setPlaceholderText(QStringLiteral("Au-delà de 20 kg"));
    // Room for two lines of text plus 16 pixels: with a line spacing of 18, the height is 18 × 2 +
    // 16 = 52.
    precision->setFixedHeight(precision->fontMetrics().lineSpacing() * 2 + 16);
    form->addRow(QStringLiteral("Précision (facultatif)"), precision);
    l->addLayout(form);
    const QString deviseDefaut = prefs().texte(QStringLiteral("devise"));
    if (!service.isEmpty()) {
        libelle->setText(texte(service.value(QStringLiteral("libelle"))));
        prix->setText(texteMontant(nombre(service.value(QStringLiteral("montant")))));
        precision->setPlainText(texte(service.value(QStringLiteral("description"))));
    }
    const QString deviseLigne = texte(service.value(QStringLiteral("devise")));
    // A service keeps its own currency. The preference serves a new one, or a row stored without a
    // currency.
    devise->setText(deviseLigne.isEmpty() ? deviseDefaut : deviseLigne);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), d);
    enregistrer->setObjectName(QStringLiteral("Enregistrer"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<ServicesTransportScreen> moi(this);
    // Only the label is checked here; the price is checked in _enregistrer, which knows the final
    // currency. In both cases a refusal leaves the dialog open with what was typed.
    connect(enregistrer, &QPushButton::clicked, d, [=, this] {
        if (libelle->text().trimmed().isEmpty()) return _dire(QStringLiteral("Le libellé est obligatoire"), true);
        // The buttons stay disabled during the save. A new service receives its key in
        // _enregistrer, so a second click would create a second service under another key.
        annuler->setEnabled(false);
        enregistrer->setEnabled(false);
        enregistrer->setText(QStringLiteral("…"));
        // The lambda captures nothing and takes everything as parameters, because a coroutine
        // keeps its parameters in its frame, while captures would die with this temporary closure
        // at the first suspension.
        [](QPointer<ServicesTransportScreen> moi, QPointer<QDialog> d, QPushButton* annuler, QPushButton* enregistrer, QString l, QString p, QString dv,
           QString pr, QVariantMap s) -> QCoro::Task<> {
            if (!moi) co_return;
            const bool ok = co_await moi->_enregistrer(l, p, dv, pr, s);
            // The dialog can be closed during the save. The two buttons are its children, so
            // testing the dialog alone covers their plain pointers.
            if (!d) co_return;
            annuler->setEnabled(true);
            enregistrer->setEnabled(true);
            enregistrer->setText(QStringLiteral("Enregistrer"));
            if (ok) d->accept();
        }(moi, d, annuler, enregistrer, libelle->text(), prix->text(), devise->text(), precision->toPlainText(), service);
    });
    libelle->setFocus();
    return d;
}

// Gives true once the row is written, false when the price is refused or the write fails; the
// message has then been shown if the screen is still there. The parameters are taken by value
// because they are used across suspensions.
QCoro::Task<bool> ServicesTransportScreen::_enregistrer(QString libelle, QString montant, QString devise, QString description, QVariantMap service)
{
    QPointer<ServicesTransportScreen> moi(this);
    const Contexte c = Contexte::lire();
    const QString existant = texte(service.value(QStringLiteral("iu")));
    // An edit keeps the row's key, so the write lands on the same service; only a service without
    // one gets a new key.
    const QString iu = existant.isEmpty() ? newIu(prefs().texte(QStringLiteral("id"))) : existant;
    // The currency is settled before the price is read, since the reading depends on it: " usd "
    // becomes "USD", and a blank one takes the preference.
    devise = devise.trimmed().toUpper();
    if (devise.isEmpty()) devise = prefs().texte(QStringLiteral("devise"));
    // The price is money of the service's currency; an empty price is a free service. A typing
    // slip is refused with the form left open, rather than stored as some other price.
    const nombres::Saisie prix = nombres::lireSaisieMontant(montant, devise, {.videVautZero = true});
    if (!prix) {
        _dire(prix.erreur, true);
        co_return false;
    }
    // The whole row is written each time, with the merchant and branch of the current context.
    // Status "0" is the opposite of the "1" that retirer sets.
    const QVariantMap ligne{{"iu", iu},
                            {"libelle", libelle.trimmed()},
                            {"montant", prix.valeur},
                            {"devise", devise},
                            {"description", description.trimmed()},
                            {"idm", c.idm},
                            {"id_suc", c.idsuc},
                            {"status", QStringLiteral("0")}};
    try {
        if (c.enLigne) {
            co_await TransportApi::upsert(c.idm, ligne, tableServices);
        } else {
            co_await DatabaseService::instance().init();
            // The row is looked up by merchant and key, then updated by its local id. An edited
            // service that the local table does not hold is inserted.
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT id FROM services_transport WHERE idm = ? AND iu = ? LIMIT 1"), {c.idm, iu});
            if (l.isEmpty()) bdd().insert(tableServices, ligne);
            else bdd().update(tableServices, ligne, QStringLiteral("id = ?"), {l.first().value(QStringLiteral("id"))});
            // The notice follows the write, so a failed write, which throws, announces nothing.
            AutoSyncService::instance().notifyWrite(tableServices);
        }
    } catch (const SqliteErreur& e) {
        if (moi) _dire(messageEchecBase(e, QStringLiteral("Le service n'a pas été enregistré.")), true);
        co_return false;
    } catch (const std::exception& e) {
        if (moi) _dire(QStringLiteral("Enregistrement impossible : ") + QString::fromUtf8(e.what()), true);
        co_return false;
    }
    // The row is already stored, so the result is true even when no screen is left to refresh.
    if (!moi) co_return true;
    co_await _charger();
    // The wording depends on whether the service came with a key, not on whether the local write
    // was an insert or an update.
    if (moi) _dire(existant.isEmpty() ? QStringLiteral("Service ajouté") : QStringLiteral("Service modifié"));
    co_return true;
}

QCoro::Task<> ServicesTransportScreen::_supprimer(QVariantMap service)
{
    QPointer<ServicesTransportScreen> moi(this);
    // The box is a child of the screen and would be destroyed with it while the question is open,
    // hence the guarded pointer.
    QPointer<QMessageBox> d = new QMessageBox(this);
    d->setObjectName(QStringLiteral("confirmationRetrait"));
    d->setWindowTitle(QStringLiteral("Retirer ce service ?"));
    d->setText(QStringLiteral("Retirer ce service ?"));
    d->setInformativeText(QStringLiteral("« ") + texte(service.value(QStringLiteral("libelle"))) +
                          QStringLiteral(" » ne sera plus proposé à la vente. Les billets déjà émis ne changent pas."));
    auto* annuler = d->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* retirerB = d->addButton(QStringLiteral("Retirer"), QMessageBox::DestructiveRole);
    retirerB->setObjectName(QStringLiteral("Retirer"));
    retirerB->setStyleSheet(QStringLiteral("color:#C62828;font-weight:bold;"));
    co_await executerDialogue(d);
    // Only a click on « Retirer » counts as a yes. « Annuler », closing the box by other means, or
    // its disappearance all mean no.
    const bool oui = d && d->clickedButton() == retirerB;
    if (d) d->deleteLater();
    if (!oui || !moi) co_return;
    co_await retirer(service);
}

// Withdraws without asking; the question belongs to _supprimer. The row is kept and only its
// status changes, so its label, price and currency stay in place.
QCoro::Task<> ServicesTransportScreen::retirer(QVariantMap service)
{
    QPointer<ServicesTransportScreen> moi(this);
    const Contexte c = Contexte::lire();
    const QString iu = texte(service.value(QStringLiteral("iu")));
    QVariantMap retrait;
    retrait.insert(QStringLiteral("status"), QStringLiteral("1"));
    const QString aucun;
    try {
        if (c.enLigne) {
            co_await TransportApi::updateChamps(retrait, c.idm, tableServices, aucun, iu);
        } else {
            co_await DatabaseService::instance().init();
            // The same merchant and key pair that _enregistrer searches by, in the order of the
            // two placeholders below.
            const QVariantList cle{c.idm, iu};
            bdd().update(tableServices, retrait, QStringLiteral("idm = ? AND iu = ?"), cle);
            AutoSyncService::instance().notifyWrite(tableServices);
        }
    } catch (const SqliteErreur& e) {
        if (moi) _dire(messageEchecBase(e, QStringLiteral("Le service n'a pas été supprimé.")), true);
        co_return;
    } catch (const std::exception& e) {
        if (moi) _dire(QStringLiteral("Suppression impossible : ") + QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!moi) co_return;
    // This stands after the try block because co_await is not allowed inside a catch handler, and
    // because a failed withdrawal returns before it, leaving the list as it was.
    co_await _charger();
    if (moi) _dire(QStringLiteral("Service retiré"));
}

void ServicesTransportScreen::placerAjouter()
{
    // The floating button stays in the bottom right corner over the list.
    _ajouter->adjustSize();
    // adjustSize must come first, since the button's size enters the sum. On an 800 × 600 screen,
    // a 120 × 40 button goes to x = 800 - 120 - 20 = 660 and y = 600 - 40 - 20 = 540.
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 20);
    _ajouter->raise();
}

// With no layout to move it, the button would stay at its old spot after a resize, so its place is
// computed again each time.
void ServicesTransportScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    placerAjouter();
}
}
