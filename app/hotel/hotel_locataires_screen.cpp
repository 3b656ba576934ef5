/*
 * Lists the tenants with their rent, deposit balance and unpaid months, and starts the actions on
 * one of them: open, add, edit, delete, and the situation report. _load() is the hub: it reads the
 * tenants, fills _soldes and _impayes by "iu", then has remplir() hand row builders to the list,
 * which read those maps when a row is built. Saving, deleting and closing the detail screen all
 * end in a new _load(). Methods that wait hold a QPointer to the screen and test it after the wait
 * before using members, because the screen can be destroyed meanwhile.
 */
#include "hotel/hotel_locataires_screen.h"
#include "ecrans_secteur/pages_chargement.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/navigateur.h"
#include "hotel/documents_locataire.h"
#include "hotel/hotel_locataire_detail_screen.h"
#include "hotel/locataires_mois.h"
#include "hotel/outils_ecrans_hotel.h"
#include "impression/options_rapport.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "components/feuille_bas.h"
#include "services/sqlite_db.h"
#include <memory>
#include <optional>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::montantFr;
using hotel::reel;
using hotel::texteOu;

namespace {
// A null value gives an empty string, so callers can test isEmpty() for a missing column; a number
// comes out as its digits.
QString texteLoc(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

QLabel* celluleLoc(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Case does not matter: "Admin" and "ADMIN" both pass. An empty role, which is what _load() stores
// when the preference is missing, does not.
bool roleAdmin(const QString& role) { return role.toLower() == QLatin1String("admin"); }

// A rent or a deposit as typed: an amount in the currency's cents, an empty field reading 0
// ("1500,50" and "1 500.50" read 1500.5); anything else is refused with its reason.
nombres::Saisie montantLocataire(const QLineEdit* champ, const QComboBox* devise)
{
    return nombres::lireSaisieMontant(champ->text(), devise->currentText(), {.videVautZero = true});
}

// The month picker of the lease start: a month and a year, the day ignored.
QCoro::Task<std::optional<QDate>> choisirMois(QWidget* ecran, QDate depart)
{
    // Returns nothing when the dialog is cancelled or destroyed, otherwise a full date. The
    // display format has no day section, so the day of `depart` rides along in the result; the
    // caller drops it by formatting with yyyy-MM.
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("DialogueMoisDebut"));
    d->setWindowTitle(QStringLiteral("Mois de début de paiement"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("Choisir le mois de début (le jour est ignoré)"), d));
    auto* date = new QDateEdit(d);
    date->setObjectName(QStringLiteral("choixMois"));
    date->setAccessibleName(QStringLiteral("Mois de début"));
    date->setDisplayFormat(QStringLiteral("MM/yyyy"));
    date->setDateRange(QDate(2015, 1, 1), QDate(2100, 1, 1));
    date->setDate(depart);
    l->addWidget(date);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerMois"));
    b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerMois"));
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(b);
    // The dialog is a child of `ecran` and dies with it, possibly during the wait. `date` belongs
    // to the dialog, so it may only be read while `garde` is still set.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    std::optional<QDate> choisi;
    if (garde && r == QDialog::Accepted) choisi = date->date();
    // Closing a dialog does not free it by itself; without this each opening would leave one more
    // hidden dialog under `ecran` until that is destroyed.
    if (garde) garde->deleteLater();
    co_return choisi;
}

// Opens the lease-start picker when the read-only field is clicked.
class OuvreurMois : public QObject {
public:
    // The filter is a child of the field it watches, so the `new` at the call site needs no
    // matching delete: both go together.
    OuvreurMois(QLineEdit* champ, std::function<void()> ouvrir) : QObject(champ), _ouvrir(std::move(ouvrir)) { champ->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Reacts to the release, not the press, and then lets the event go on to the field, which
        // keeps its normal handling such as focus and text selection.
        if (e->type() == QEvent::MouseButtonRelease) _ouvrir();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> _ouvrir;
};
}

// Builds the bar, the stacked pages and the add button, then starts the first load. _load() must
// come last: a QCoro task runs at once up to its first wait, and that part already uses _pages.
HotelLocatairesScreen::HotelLocatairesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HotelLocatairesScreen"));
    BarreEcran* barre = nullptr;
    QVBoxLayout* colonne = pages_chargement::colonneAvecBarre(this, QStringLiteral("Locataires"), &barre);
    _rapport = boutonIcone(QStringLiteral("picture_as_pdf"), QStringLiteral("Rapport situation"), barre, QStringLiteral("rapportSituation"));
    _rapport->setAccessibleName(QStringLiteral("Rapport situation"));
    _rapport->setAutoRaise(true);
    poserIcone(_rapport, QStringLiteral("picture_as_pdf"), Qt::white);
    // Stays disabled until _load() has found at least one tenant, so a report cannot be asked for
    // before _soldes is filled.
    _rapport->setEnabled(false);
    barre->ajouterAction(_rapport);
    connect(_rapport, &QToolButton::clicked, this, [this] { _rapportSituation(); });
    // These pages go into the stack before _aucun and _liste are added. _load() selects page 0 by
    // index, so adding a page ahead of them would change what is shown during loading.
    const auto p = pages_chargement::creerPagesChargement(this, [this] { _load(); });
    _pages = p.pages;
    _erreur = p.erreur;
    colonne->addWidget(_pages, 1);
    _aucun = new QLabel(QStringLiteral("Aucun locataire. Touchez « Ajouter »."), _pages);
    _aucun->setObjectName(QStringLiteral("aucunLocataire"));
    _aucun->setAlignment(Qt::AlignCenter);
    _aucun->setStyleSheet(QStringLiteral("color:#757575;"));
    _pages->addWidget(_aucun);
    _liste = new ListeAdaptative(largeurTable, QStringLiteral("listeLocataires"), _pages);
    _liste->setMargeBas(72);
    _pages->addWidget(_liste);
    // Given the screen as parent and left out of `colonne`, so it takes no room in the layout that
    // holds the pages.
    auto* ajouter = new hotel::BoutonFlottant(QStringLiteral("Ajouter"), QStringLiteral("add"), QStringLiteral("ajouterLocataire"), this);
    connect(ajouter, &QPushButton::clicked, this, [this] { _editer(); });
    _load();
}

// Second text of a card: property and rent on one line, deposit on the next. The unpaid warning is
// added only above 0, so a tenant with 2 unpaid months gets "⚠ 2 mois impayé(s)" and one who is up
// to date gets nothing. Balance and count come from the maps filled by _load(), not from the
// tenant row; an "iu" absent from them reads as 0.
QString HotelLocatairesScreen::sousTitre(const QVariantMap& l) const
{
    const QString iu = texteLoc(l.value(QStringLiteral("iu")));
    const QString devise = hotel::deviseLocataire(l);
    QString s = texteOu(l.value(QStringLiteral("bien")), QStringLiteral("-")) + QStringLiteral(" · Loyer ") +
                montantFr(reel(l.value(QStringLiteral("loyer_mensuel")))) + QLatin1Char(' ') + devise + QStringLiteral("\nGarantie : ") +
                montantFr(_soldes.value(iu)) + QLatin1Char(' ') + devise;
    if (_impayes.value(iu) > 0) s += QStringLiteral("  ·  ⚠ ") + QString::number(_impayes.value(iu)) + QStringLiteral(" mois impayé(s)");
    return s;
}

// Gives the list two builders for the same tenants: `carte` makes one card, `cellules` one table
// row. Call it only after _soldes, _impayes and _locataires have been refreshed together, since
// both builders mix the copied tenants with the live maps.
void HotelLocatairesScreen::remplir()
{
    const auto boutonActions = [this](const QVariantMap& l, QWidget* parent) {
        auto* b = boutonIcone(QStringLiteral("more_vert"), QStringLiteral("Actions"), parent, QStringLiteral("actionsLocataire"));
        b->setAccessibleName(QStringLiteral("Actions ") + texteLoc(l.value(QStringLiteral("nom"))));
        // `l` is captured by value although it comes in as a reference: the click happens long
        // after the builder returned, and each button must keep its own tenant.
        connect(b, &QToolButton::clicked, this, [this, l] { _menuLocataire(l); });
        return b;
    };
    // The list builds its rows as it scrolls: the builders keep their own copy of the tenants.
    const auto locataires = _locataires;
    const auto carte = [this, boutonActions, locataires](int i, QWidget* parent) -> QWidget* {
        const QVariantMap& l = locataires.at(i);
        // A tenant with no status counts as active and gets the green icon; any status other than
        // "actif" gets the grey one.
        const bool actif = texteOu(l.value(QStringLiteral("statut")), QStringLiteral("actif")) == QLatin1String("actif");
        QWidget* c = hotel::carteLigne(parent, QStringLiteral("carteLocataire"), texteLoc(l.value(QStringLiteral("nom"))), sousTitre(l),
                                       {boutonActions(l, parent)}, QStringLiteral("person"),
                                       actif ? QColor(0x2E, 0x7D, 0x32) : QColor(0x9E, 0x9E, 0x9E));
        auto* ouvrir = new QPushButton(QStringLiteral("Ouvrir la fiche"), c);
        ouvrir->setObjectName(QStringLiteral("ouvrirCarteLocataire"));
        ouvrir->setFlat(true);
        if (auto* lay = c->layout()) lay->addWidget(ouvrir);
        connect(ouvrir, &QPushButton::clicked, this, [this, l] { _ouvrirDetail(l); });
        return c;
    };
    const auto cellules = [this, boutonActions, locataires](int i, QWidget* parent) {
        const QVariantMap& l = locataires.at(i);
        const QString iu = texteLoc(l.value(QStringLiteral("iu")));
        const QString devise = hotel::deviseLocataire(l);
        auto* impayes = celluleLoc(QString::number(_impayes.value(iu)), parent);
        impayes->setObjectName(QStringLiteral("celluleImpayes"));
        if (_impayes.value(iu) > 0) impayes->setStyleSheet(QStringLiteral("color:#C62828;font-weight:bold;"));
        // The two buttons share one holder widget because a row has a single cell for them, the
        // seventh, whose heading is blank.
        auto* boutons = new QWidget(parent);
        auto* lb = new QHBoxLayout(boutons);
        lb->setContentsMargins(0, 0, 0, 0);
        auto* ouvrir = new QToolButton(boutons);
        ouvrir->setText(QStringLiteral("Ouvrir"));
        ouvrir->setObjectName(QStringLiteral("ouvrirLocataire"));
        connect(ouvrir, &QToolButton::clicked, this, [this, l] { _ouvrirDetail(l); });
        lb->addWidget(ouvrir);
        lb->addWidget(boutonActions(l, boutons));
        // The order must follow the headings passed to _liste->remplir() below: name, property,
        // rent, deposit, unpaid months, status, buttons. Adding a column means changing both lists
        // at the same position.
        return QList<QWidget*>{celluleLoc(texteLoc(l.value(QStringLiteral("nom"))), parent),
                               celluleLoc(texteOu(l.value(QStringLiteral("bien")), QStringLiteral("-")), parent),
                               celluleLoc(montantFr(reel(l.value(QStringLiteral("loyer_mensuel")))) + QLatin1Char(' ') + devise, parent),
                               celluleLoc(montantFr(_soldes.value(iu)) + QLatin1Char(' ') + devise, parent),
                               impayes,
                               celluleLoc(texteLoc(l.value(QStringLiteral("statut"))), parent),
                               boutons};
    };
    _liste->remplir(int(locataires.size()), carte,
                    {QStringLiteral("Nom"), QStringLiteral("Bien"), QStringLiteral("Loyer"), QStringLiteral("Garantie"),
                     QStringLiteral("Mois impayés"), QStringLiteral("Statut"), QString()},
                    cellules);
}

// Shows the loading page, reads the tenants, then swaps in the new data without waiting again, so
// no other code sees the maps half filled. On failure the previous tenants and balances stay in
// memory and only the error page is shown.
QCoro::Task<> HotelLocatairesScreen::_load()
{
    QPointer<HotelLocatairesScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    // Numbers each load so that only the latest one may touch the screen. If load 1 is still
    // waiting when load 2 starts, _generation is 2; when load 1 comes back it compares 1 with 2
    // and leaves, whichever of them finishes first. The failure paths make the same test, so a
    // late error cannot cover a good list.
    const int generation = ++_generation;
    _loading = true;
    _pages->setCurrentIndex(0);
    Lignes locs;
    try {
        locs = co_await service.getLocatairesSituation();
    } catch (const SqliteErreur& e) {
        if (!moi || generation != _generation) co_return;
        _loading = false;
        pages_chargement::afficherEchecChargement({_pages, _erreur}, messageEchecBase(e, QStringLiteral("Les locataires n'ont pas pu être chargés.")));
        co_return;
    } catch (const std::exception& e) {
        if (!moi || generation != _generation) co_return;
        _loading = false;
        pages_chargement::afficherEchecChargement({_pages, _erreur}, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || generation != _generation) co_return;
    // Emptied before refilling, otherwise a tenant who left the list would keep an entry from the
    // previous load.
    _soldes.clear();
    _impayes.clear();
    for (const auto& l : locs) {
        const QString iu = texteLoc(l.value(QStringLiteral("iu")));
        // The maps are keyed by "iu": rows without one would all share the empty key and overwrite
        // each other's balance. They are still listed, with 0 for both figures.
        if (iu.isEmpty()) continue;
        _soldes.insert(iu, reel(l.value(QStringLiteral("solde_garantie"))));
        _impayes.insert(iu, int(hotel::impayesDuLocataire(l).size()));
    }
    // Read again at each load, so a changed role takes effect in the actions menu after the next
    // reload.
    _role = prefs().getString(QStringLiteral("role")).value_or(QString());
    _locataires = locs;
    _loading = false;
    _rapport->setEnabled(!_locataires.isEmpty());
    // Must follow the assignment of _locataires, which remplir() copies into its builders, and the
    // filling of both maps, which the rows read.
    remplir();
    _pages->setCurrentWidget(_locataires.isEmpty() ? static_cast<QWidget*>(_aucun) : _liste);
}

// Pushes the detail screen on the surrounding navigator and does nothing when the screen is not
// inside one. The check comes before the detail is created, so no widget without a parent is left
// behind.
void HotelLocatairesScreen::_ouvrirDetail(const QVariantMap& locataire)
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    auto* detail = new HotelLocataireDetailScreen(locataire);
    nav->push(detail);
    QPointer<HotelLocatairesScreen> moi(this);
    // The list reloads once the detail is closed, so what changed there shows at once.
    apresFermeture(detail, this, [moi] {
        if (moi) moi->_load();
    });
}

// Opens a bottom sheet with the actions, waits for it to close, then runs the one chosen. The
// action starts after the sheet has gone, so its own form or question does not open on top of it.
QCoro::Task<> HotelLocatairesScreen::_menuLocataire(QVariantMap locataire)
{
    QPointer<HotelLocatairesScreen> moi(this);
    auto* f = new FeuilleBas(this, 0.3, QStringLiteral("actionsLocataireFeuille"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* titre = new QLabel(texteLoc(locataire.value(QStringLiteral("nom"))), f->panneau());
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    v->addWidget(titre);
    // Shared with the buttons: the sheet may outlive this frame.
    const auto choix = std::make_shared<int>(0);
    // The position in this list decides the action: entry i stores i + 1, so 1 opens the detail, 2
    // edits and 3 deletes. Deletion is last on purpose of that numbering: leaving it out for other
    // roles shifts nothing. A new entry needs its own branch at the end of the method.
    QList<QPair<QString, QString>> entrees{{QStringLiteral("Ouvrir la fiche"), QStringLiteral("menuOuvrirFiche")},
                                           {QStringLiteral("Modifier"), QStringLiteral("menuModifier")}};
    if (roleAdmin(_role)) entrees << qMakePair(QStringLiteral("Supprimer"), QStringLiteral("menuSupprimer"));
    for (int i = 0; i < entrees.size(); ++i) {
        auto* b = new QPushButton(entrees[i].first, f->panneau());
        b->setObjectName(entrees[i].second);
        b->setFlat(true);
        if (entrees[i].second == QLatin1String("menuSupprimer")) b->setStyleSheet(QStringLiteral("color:#C62828;text-align:left;"));
        else b->setStyleSheet(QStringLiteral("text-align:left;"));
        // The choice is stored before the sheet closes, because closing is what resumes the
        // waiting method. A sheet closed without a click leaves 0, which matches no action.
        connect(b, &QPushButton::clicked, f, [f, i, choix] {
            *choix = i + 1;
            f->fermer();
        });
        v->addWidget(b);
    }
    v->addStretch(1);
    f->ouvrir();
    co_await FeuilleBas::attendreFermeture(f);
    if (!moi) co_return;
    if (*choix == 1) _ouvrirDetail(locataire);
    else if (*choix == 2) co_await _editer(locataire);
    else if (*choix == 3) co_await _supprimerLocataire(locataire);
}

// Asks for confirmation, looks up the "iu" of the tenant's room, deletes through the service, then
// reloads. A tenant without an "iu" cannot be designated to the service, so nothing is asked or
// done. The role is not tested here: the menu is what keeps the entry for admins.
QCoro::Task<> HotelLocatairesScreen::_supprimerLocataire(QVariantMap locataire)
{
    QPointer<HotelLocatairesScreen> moi(this);
    const QString iu = texteLoc(locataire.value(QStringLiteral("iu")));
    if (iu.isEmpty()) co_return;
    const QString titre = QStringLiteral("Supprimer le locataire");
    const QString texte = QStringLiteral("Supprimer « ") + texteLoc(locataire.value(QStringLiteral("nom"))) +
                          QStringLiteral(" » ? Son historique (loyers, garanties) est conservé mais il disparaît de la liste. "
                                         "(Action réservée à l'Admin.)");
    const QString non = QStringLiteral("Annuler");
    const QString oui = QStringLiteral("Supprimer");
    const bool confirme = co_await hotel::confirmerHotel(this, titre, texte, non, oui);
    if (!confirme || !moi) co_return;
    // Copied before the waits below, so the calls do not depend on the screen's own _service
    // staying alive.
    HotelService service = _service;
    QString chambreIu;
    // Going through text accepts the id whether it is held as a number or as a string. A missing
    // or unreadable id gives 0, and ids below 1 mean there is no room to look up.
    const int idChambre = locataire.value(QStringLiteral("id_chambre")).toString().toInt();
    if (idChambre >= 1) {
        // The tenant row holds the room's numeric id while the service call takes its "iu", hence
        // the search. A failed read is swallowed: the deletion goes ahead with an empty room "iu"
        // instead of being blocked by this lookup.
        try {
            const Lignes chambres = co_await service.getChambres();
            for (const auto& c : chambres)
                if (c.value(QStringLiteral("id")).toString().toInt() == idChambre) {
                    chambreIu = texteLoc(c.value(QStringLiteral("iu")));
                    break;
                }
        } catch (const std::exception&) {
            chambreIu.clear();
        }
    }
    try {
        co_await service.supprimerLocataire(iu, chambreIu);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le locataire n'a pas été supprimé."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    // By now the deletion is done even if the screen has gone; only the message and the reload are
    // skipped.
    if (!moi) co_return;
    BarreMessage::afficher(this, QStringLiteral("Locataire supprimé."));
    co_await _load();
}

// One form for adding and editing: a tenant with no "iu", as when the add button passes nothing,
// is a new one. The rooms and tariffs are read first, then the fields are built and wired
// together, and the record is assembled and saved once the form is confirmed.
QCoro::Task<> HotelLocatairesScreen::_editer(QVariantMap locataire)
{
    QPointer<HotelLocatairesScreen> moi(this);
    HotelService service = _service;
    const bool nouveau = texteLoc(locataire.value(QStringLiteral("iu"))).isEmpty();
    Lignes chambres, tarifs;
    try {
        // Both lists are needed before the form is built, since the room picker and its price
        // lookup copy them; if either read fails the form does not open.
        chambres = co_await service.getChambres();
        tarifs = co_await service.getTarifs();
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Les chambres n'ont pas pu être chargées."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    auto* f = new hotel::FormulaireHotel(this, nouveau ? QStringLiteral("Nouveau locataire") : QStringLiteral("Modifier"),
                                         QStringLiteral("formulaireLocataire"), QStringLiteral("enregistrerLocataire"));
    f->activerDefilement();
    QLineEdit* nom = f->ligne(QStringLiteral("Nom *"), QStringLiteral("nomLocataire"), texteLoc(locataire.value(QStringLiteral("nom"))));
    QLineEdit* tel = f->ligne(QStringLiteral("Téléphone"), QStringLiteral("telLocataire"), texteLoc(locataire.value(QStringLiteral("tel"))));
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Stays null when no room is registered: the picker is then left out and the property is typed
    // by hand. Code using it has to test it first.
    QComboBox* chambre = nullptr;
    auto* alerte = new QLabel(f->panneau());
    alerte->setObjectName(QStringLiteral("alerteChambre"));
    alerte->setStyleSheet(QStringLiteral("color:#C62828;"));
    alerte->hide();
    if (!chambres.isEmpty()) {
        // The first label is blank, meaning no room picked, which shifts the others by one: label
        // 3 is chambres.at(2).
        QStringList libelles{QString()};
        for (const auto& c : chambres)
            libelles << QStringList{texteLoc(c.value(QStringLiteral("numero"))), texteLoc(c.value(QStringLiteral("type"))),
                                    texteLoc(c.value(QStringLiteral("statut")))}
                            .join(QStringLiteral(" · "));
        chambre = f->choix(QStringLiteral("Chambre / appartement enregistré"), QStringLiteral("chambreLocataire"), libelles, QString());
        auto* note = new QLabel(QStringLiteral("Remplit le bien, le loyer et la devise"), f->panneau());
        note->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
        f->champs()->addWidget(note);
        f->champs()->addWidget(alerte);
    }
    QLineEdit* bien = f->ligne(QStringLiteral("Bien / appartement"), QStringLiteral("bienLocataire"), texteLoc(locataire.value(QStringLiteral("bien"))));
    auto* rangee = new QWidget(f->panneau());
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    QWidget* gauche = f->colonne(rangee);
    QWidget* droite = f->colonne(rangee);
    droite->setFixedWidth(100);
    lr->addWidget(gauche, 1);
    lr->addWidget(droite);
    // The rent is written without a useless decimal: a text ending in ".0" loses it, so "1500.0"
    // becomes "1500" while "1500.5" is kept. A new tenant starts with an empty field instead of 0.
    const QVariant loyerInitial = locataire.value(QStringLiteral("loyer_mensuel"));
    QLineEdit* loyer = f->ligne(QStringLiteral("Loyer mensuel *"), QStringLiteral("loyerLocataire"),
                                nouveau ? QString() : nombres::reelCourt(reel(loyerInitial)).remove(QRegularExpression(QStringLiteral("\\.0$"))), gauche);
    loyer->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QComboBox* devise = f->choix(QStringLiteral("Devise"), QStringLiteral("deviseLocataire"), hotel::devisesHotel(),
                                 hotel::deviseOfferte(hotel::deviseLocataire(locataire)), droite);
    f->champs()->addWidget(rangee);
    QLineEdit* jour = f->ligne(QStringLiteral("Jour d'échéance du loyer (1-31)"), QStringLiteral("jourEcheance"),
                               texteOu(locataire.value(QStringLiteral("jour_echeance")), QStringLiteral("1")));
    jour->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* noteJour = new QLabel(QStringLiteral("Jour du mois où le loyer est dû (ex. 5 = le 5 de chaque mois)."), f->panneau());
    noteJour->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    f->champs()->addWidget(noteJour);
    // Only year and month are shown: 2026-01-15 appears as 2026-01. Anything shorter than 7
    // characters cannot hold both and leaves the field empty.
    const QString bail = texteLoc(locataire.value(QStringLiteral("date_debut_bail")));
    QLineEdit* mois = f->ligne(QStringLiteral("Mois de début de paiement"), QStringLiteral("moisDebut"), bail.size() >= 7 ? bail.left(7) : QString());
    // The text can only come from the picker or the clear button, which keeps it either empty or
    // in the yyyy-MM form expected when the record is built.
    mois->setReadOnly(true);
    mois->setPlaceholderText(QStringLiteral("Appuyez pour choisir (ex. 2026-01)"));
    auto* effacer = new QToolButton(f->panneau());
    effacer->setObjectName(QStringLiteral("effacerMois"));
    effacer->setToolTip(QStringLiteral("Effacer"));
    effacer->setAccessibleName(QStringLiteral("Effacer"));
    effacer->setIcon(icone(QStringLiteral("clear")));
    mois->setClearButtonEnabled(false);
    auto* ligneMois = new QHBoxLayout;
    // f->ligne() has already placed the field in the form's layout; it is taken out so it can sit
    // beside its button in a row of its own.
    f->champs()->removeWidget(mois);
    ligneMois->addWidget(mois, 1);
    ligneMois->addWidget(effacer);
    f->champs()->addLayout(ligneMois);
    // The button has two roles that depend on the field: a calendar when it is empty, a cross when
    // it holds a month. Call this after each change of the text so the icon matches what a click
    // will do.
    const auto iconeMois = [mois, effacer] {
        effacer->setIcon(icone(mois->text().isEmpty() ? QStringLiteral("calendar_today") : QStringLiteral("clear")));
        effacer->setToolTip(mois->text().isEmpty() ? QString() : QStringLiteral("Effacer"));
    };
    iconeMois();
    auto* noteMois = new QLabel(QStringLiteral("Mois à partir duquel le loyer est dû. Sert à compter les mois réellement impayés "
                                               "(ceux jamais saisis inclus)."),
                                f->panneau());
    noteMois->setWordWrap(true);
    noteMois->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    f->champs()->addWidget(noteMois);
    // Starts the picker on the month already shown, 2026-01 being read as 2026-01-01, or on
    // today's date when the field is empty or unreadable. The field is guarded because the form
    // can close while the picker is open; a cancelled picker leaves the text as it was.
    const auto ouvrirMois = [mois, f, iconeMois]() -> QCoro::Task<> {
        QPointer<QLineEdit> garde(mois);
        const QDate depart = mois->text().isEmpty() ? Horloge::maintenant().date()
                                                    : QDate::fromString(mois->text() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        const auto d = co_await choisirMois(f, depart.isValid() ? depart : Horloge::maintenant().date());
        if (!garde || !d) co_return;
        garde->setText(d->toString(QStringLiteral("yyyy-MM")));
        iconeMois();
    };
    new OuvreurMois(mois, [ouvrirMois] { ouvrirMois(); });
    connect(effacer, &QToolButton::clicked, f, [mois, iconeMois, ouvrirMois] {
        if (mois->text().isEmpty()) ouvrirMois();
        else mois->clear();
        iconeMois();
    });
    QLineEdit* garantie = nullptr;
    auto* ligneGarantie = new QLabel(f->panneau());
    ligneGarantie->setObjectName(QStringLiteral("ligneGarantie"));
    ligneGarantie->setAccessibleDescription(QStringLiteral("Information"));
    ligneGarantie->setStyleSheet(QStringLiteral("color:#00695C;"));
    // The deposit line: an information icon before the text; both show or hide together.
    auto* info = new QWidget(f->panneau());
    auto* hi = new QHBoxLayout(info);
    hi->setContentsMargins(0, 0, 0, 0);
    auto* iconeInfo = new QLabel(info);
    poserIcone(iconeInfo, QStringLiteral("info"), 16, QColor(0x00, 0x69, 0x5C));
    hi->addWidget(iconeInfo);
    ligneGarantie->setParent(info);
    hi->addWidget(ligneGarantie, 1);
    info->hide();
    // These three are shared pointers because the lambdas capture by value: the room handler
    // writes them, the deposit line reads the price and its mode, and the save reads the room.
    // Plain copies would each keep their starting value.
    auto prix = std::make_shared<double>(0);
    auto mode = std::make_shared<QString>(QStringLiteral("mois"));
    auto choisie = std::make_shared<QVariantMap>();
    // The opening deposit is asked only at creation. When editing, `garantie` stays null and each
    // later use tests it.
    if (nouveau) {
        garantie = f->ligne(QStringLiteral("Garantie / caution déjà versée"), QStringLiteral("garantieLocataire"), QString());
        garantie->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto* noteG = new QLabel(QStringLiteral("Situation initiale : montant réel de la caution."), f->panneau());
        noteG->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
        f->champs()->addWidget(noteG);
        f->champs()->addWidget(info);
        // The lambda reads `garantie` through the pointer set just above.
        QLineEdit* g = garantie;
        // Rewrites the deposit's worth in rent units. A room tariff takes priority; without one
        // the typed rent is the unit price and the month its unit. With no tariff, a deposit of
        // 600 and a rent of 300, the line is computed from 600, 300 and "mois". It hides when
        // either amount is 0, which also avoids dividing by nothing.
        const auto maj = [g, info, ligneGarantie, loyer, devise, prix, mode] {
            const double montant = montantLocataire(g, devise).valeur;
            const bool duTarif = *prix > 0;
            const double pu = duTarif ? *prix : montantLocataire(loyer, devise).valeur;
            const QString unite = duTarif ? hotel::uniteDuMode(*mode) : QStringLiteral("mois");
            const bool montrer = montant > 0 && pu > 0;
            info->setVisible(montrer);
            if (montrer)
                ligneGarantie->setText(QStringLiteral("Garantie ≈ ") + hotel::garantieEnUnites(montant, pu, unite) + QStringLiteral(" (") +
                                       montantFr(pu) + QLatin1Char(' ') + devise->currentText() + QStringLiteral(" / ") + unite + QLatin1Char(')'));
        };
        connect(g, &QLineEdit::textChanged, f, maj);
        connect(loyer, &QLineEdit::textChanged, f, maj);
        connect(devise, &QComboBox::currentTextChanged, f, maj);
    }
    if (chambre) {
        // Captures by value, so the handler keeps its own rooms and tariffs. It must be connected
        // after `garantie` has been set, or it would hold the null pointer for good.
        connect(chambre, &QComboBox::currentIndexChanged, f, [=](int i) {
            if (i <= 0) return;
            const QVariantMap c = chambres.at(i - 1);
            *choisie = c;
            const QString type = texteLoc(c.value(QStringLiteral("type")));
            bien->setText(texteLoc(c.value(QStringLiteral("numero"))) + (type.isEmpty() ? QString() : QStringLiteral(" (") + type + QLatin1Char(')')));
            const QString statut = texteLoc(c.value(QStringLiteral("statut")));
            const bool pris = statut == QLatin1String("occupee") || statut == QLatin1String("reservee") || statut == QLatin1String("maintenance");
            // Only a warning: the room can still be chosen, and the form's validation does not
            // look at it.
            alerte->setVisible(pris);
            if (pris) alerte->setText(QStringLiteral("⚠ Cette chambre est déjà « ") + statut + QStringLiteral(" »."));
            const QVariantMap t = hotel::_tarifDe(c, tarifs);
            // Without a tariff the price goes back to 0, otherwise the deposit line would go on
            // using the price of the room picked before.
            if (t.isEmpty()) {
                *prix = 0;
                *mode = QStringLiteral("mois");
            } else {
                *prix = reel(t.value(QStringLiteral("prix")));
                *mode = texteOu(t.value(QStringLiteral("mode")), QStringLiteral("mois"));
                // Only a monthly tariff gives a monthly rent (and its currency); a nightly price is not one.
                if (*mode == QLatin1String("mois") && *prix > 0) {
                    loyer->setText(nombres::reelCourt(*prix).remove(QRegularExpression(QStringLiteral("\\.0$"))));
                    const QString dt = texteLoc(t.value(QStringLiteral("devise")));
                    if (!dt.isEmpty()) devise->setCurrentText(hotel::deviseOfferte(dt));
                }
            }
            // The price or its mode may have changed while no text did, as with a nightly tariff
            // that leaves the rent alone. Sending the signal by hand makes the deposit line
            // recompute; there is no such line when editing.
            if (garantie) emit garantie->textChanged(garantie->text());
        });
    }
    auto* erreur = new QLabel(f->panneau());
    erreur->setObjectName(QStringLiteral("erreurLocataire"));
    erreur->setStyleSheet(QStringLiteral("color:#C62828;"));
    erreur->hide();
    f->champs()->addWidget(erreur);
    // The message goes away as soon as an amount is edited, so it does not stay beside a value
    // that has been corrected. The null test covers editing, where there is no deposit field.
    for (QLineEdit* e : {loyer, garantie})
        if (e) connect(e, &QLineEdit::textChanged, erreur, &QLabel::hide);
    // Refuses a blank name and any amount that cannot be read, showing the reason for the amount.
    // Rent and deposit are tested in turn and the first bad one stops the loop, so one message is
    // shown at a time.
    f->valide = [nom, loyer, garantie, devise, erreur] {
        if (nom->text().trimmed().isEmpty()) return false;
        for (QLineEdit* e : {loyer, garantie})
            if (e)
                if (const nombres::Saisie s = montantLocataire(e, devise); !s) {
                    erreur->setText(QStringLiteral("Montant invalide : ") + s.erreur);
                    erreur->show();
                    return false;
                }
        return true;
    };
    nom->setFocus();
    const bool confirme = co_await f->executer();
    // The fields are read below, after the form has closed, so the form and its widgets must still
    // exist at this point when it was confirmed.
    if (!confirme || !moi) co_return;
    const QString moisTexte = mois->text().trimmed();
    // A month is stored as a full date on its first day: 2026-01 becomes 2026-01-01. The pattern
    // checks the shape only, four digits, a dash and two digits.
    static const QRegularExpression formeMois(QStringLiteral("^\\d{4}-\\d{2}$"));
    const QString debut = formeMois.match(moisTexte).hasMatch() ? moisTexte + QStringLiteral("-01") : bail;
    bool okJour = false;
    // Text that is not a whole number, an empty field included, becomes day 1, the same default
    // the field starts with.
    int jourLu = jour->text().trimmed().toInt(&okJour);
    if (!okJour) jourLu = 1;
    // A room picked in this form wins; otherwise the tenant keeps the room already recorded, or 0
    // for none.
    const int idChambre = !choisie->isEmpty() ? choisie->value(QStringLiteral("id")).toInt()
                                              : locataire.value(QStringLiteral("id_chambre"), 0).toInt();
    // Status and note have no field in the form, so they are carried over from the tenant; leaving
    // them out would drop them from the record. A new tenant gets an empty "iu" and the status
    // "actif".
    const QVariantMap record{{QStringLiteral("iu"), texteLoc(locataire.value(QStringLiteral("iu")))},
                             {QStringLiteral("nom"), nom->text().trimmed()},
                             {QStringLiteral("tel"), tel->text().trimmed()},
                             {QStringLiteral("bien"), bien->text().trimmed()},
                             {QStringLiteral("id_chambre"), idChambre},
                             {QStringLiteral("loyer_mensuel"), montantLocataire(loyer, devise).valeur},
                             {QStringLiteral("devise"), devise->currentText()},
                             {QStringLiteral("date_debut_bail"), debut},
                             {QStringLiteral("jour_echeance"), jourLu},
                             {QStringLiteral("statut"), texteOu(locataire.value(QStringLiteral("statut")), QStringLiteral("actif"))},
                             {QStringLiteral("note"), texteLoc(locataire.value(QStringLiteral("note")))}};
    // 0 when editing, since the form then has no deposit field.
    const double depot = garantie ? montantLocataire(garantie, devise).valeur : 0;
    const QString chambreIu = texteLoc(choisie->value(QStringLiteral("iu")));
    try {
        // The tenant is written before the room is marked as occupied, so a failed save leaves the
        // room's status alone. The second write happens only if a room was picked in this form.
        co_await service.saveLocataire(record, depot);
        const QString occupee = QStringLiteral("occupee");
        if (!chambreIu.isEmpty()) co_await service.setChambreStatut(chambreIu, occupee);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le locataire n'a pas été enregistré."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _load();
}

// Reads the tenants again, puts the balances held by the screen into them and offers the resulting
// PDF. The reload affects only the local copy: the list on screen is not refreshed.
QCoro::Task<> HotelLocatairesScreen::_rapportSituation()
{
    QPointer<HotelLocatairesScreen> moi(this);
    HotelService service = _service;
    const QString entreprise = prefs().getString(QStringLiteral("entreprise")).value_or(QString());
    Lignes locs;
    try {
        // The rent rows are read again; the balances are those of the last load.
        locs = co_await service.getLocatairesSituation();
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La situation des locataires n'a pas pu être lue."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    // Changes the rows just read, not _locataires. The figures in the report therefore match the
    // deposits shown in the list; a tenant added since the last load is not in _soldes and gets 0.
    for (auto& l : locs) l.insert(QStringLiteral("solde_garantie"), _soldes.value(texteLoc(l.value(QStringLiteral("iu")))));
    const QByteArray pdf = hotel::situationLocataires(entreprise, locs);
    const QString prefixe = QStringLiteral("situation_locataires");
    co_await proposerRapportPdf(this, pdf, prefixe);
}
}
