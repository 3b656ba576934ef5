/*
 * Lists the workers' attendance over a chosen period and lets the user record, delete, import,
 * export and print it. The two loaders fill `_presences` and `_travailleurs` from the server or
 * the local database, as `_enLigne` says, and afficher() redraws from those members. Actions run
 * as coroutines on the interface thread. The screen may be closed while one is suspended, so each
 * keeps a QPointer to it and tests it before touching a member again. `_enCours` counts the
 * operations under way, and `_loading` holds back the list until the data is there.
 */
#include "personnel/presences_travailleur_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "personnel/rapport_presences.h"
#include "ecrans_secteur/outils_ecrans.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include <qcoro/qcorosignal.h>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace personnel;
using namespace outils_ecrans;

namespace {
// An unset preference reads as empty text, which is replaced by the given fallback so that the
// identifiers put in the queries are not blank.
QString prefListe(const char* cle, const QString& repli)
{
    const QString v = prefs().texte(QString::fromLatin1(cle));
    return v.isEmpty() ? repli : v;
}
// A time not recorded yet, stored empty or NULL, reads as a dash.
QString ouTiretP(const QVariant& v) { return v.toString().isEmpty() ? QStringLiteral("—") : v.toString(); }

// Shared by the cards and the table, so a status has the same wording and colour in both.
QLabel* etiquetteStatut(const QString& code, const QVariant& minutes, QWidget* parent)
{
    auto* l = new QLabel(libelleStatut(code, minutes), parent);
    l->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleurStatut(code).name()));
    return l;
}

}

// Only builds the input fields. The sheet records nothing itself: _manualPointer connects the
// button and reads the fields.
FeuillePointage::FeuillePointage(QWidget* ecran, const QVariantList& travailleurs) : FeuilleBas(ecran, 0.6, QStringLiteral("FeuillePointage"))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Pointage manuel"), panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    _travailleur = new QComboBox(panneau());
    _travailleur->setObjectName(QStringLiteral("Travailleur *"));
    _travailleur->setAccessibleName(QStringLiteral("Travailleur *"));
    // A blank first entry without data makes the user choose. Its data converts to an empty map,
    // which the save handler refuses.
    _travailleur->addItem(QString());
    for (const QVariant& v : travailleurs) {
        const QVariantMap t = v.toMap();
        const QString fonction = t.value(QStringLiteral("fonction")).toString();
        // The whole worker record travels as the entry's data, so the key, name and phone are at
        // hand on saving without another lookup.
        _travailleur->addItem(t.value(QStringLiteral("nom")).toString() + (fonction.isEmpty() ? QString() : QStringLiteral(" — ") + fonction), t);
    }
    form->addRow(QStringLiteral("Travailleur *"), _travailleur);
    auto* types = new QHBoxLayout;
    _arrivee = new QRadioButton(QStringLiteral("Arrivée"), panneau());
    _arrivee->setObjectName(QStringLiteral("Arrivée"));
    _arrivee->setChecked(true);
    _depart = new QRadioButton(QStringLiteral("Départ"), panneau());
    _depart->setObjectName(QStringLiteral("Départ"));
    // The group makes the two choices exclusive, so testing `_depart` alone is enough to know the
    // type.
    auto* groupe = new QButtonGroup(this);
    groupe->addButton(_arrivee);
    groupe->addButton(_depart);
    types->addWidget(_arrivee);
    types->addWidget(_depart);
    form->addRow(QStringLiteral("Type"), types);
    // One reading of the clock serves the date, the time and the upper limit. Two readings around
    // midnight could pair the old day with the new hour.
    const QDateTime maintenant = Horloge::maintenant();
    _date = new QDateEdit(maintenant.date(), panneau());
    _date->setObjectName(QStringLiteral("Date"));
    _date->setAccessibleName(QStringLiteral("Date"));
    _date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    _date->setCalendarPopup(true);
    // The range ends today, so an event cannot be recorded for a future day.
    _date->setDateRange(QDate(2020, 1, 1), maintenant.date());
    form->addRow(QStringLiteral("Date"), _date);
    _heure = new QTimeEdit(maintenant.time(), panneau());
    _heure->setObjectName(QStringLiteral("Heure"));
    _heure->setAccessibleName(QStringLiteral("Heure"));
    // Seconds are hidden here and dropped on saving, where the time is turned into text with the
    // same pattern: 08:07:45 is recorded as 08:07.
    _heure->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("Heure"), _heure);
    l->addLayout(form);
    _enregistrer = new QPushButton(QStringLiteral("Enregistrer"), panneau());
    _enregistrer->setObjectName(QStringLiteral("Enregistrer"));
    _enregistrer->setMinimumHeight(40);
    l->addWidget(_enregistrer);
    l->addStretch();
}

// `avecSuccursale` separates "this branch, possibly none" from "no branch given". With true and an
// empty `idSuc` the screen covers all branches; with false it takes the branch of the preferences.
PresencesTravailleurScreen::PresencesTravailleurScreen(const QString& idSuc, const QString& nomSuccursale, bool avecSuccursale, QWidget* parent)
    : EcranModule(QStringLiteral("PresencesTravailleurScreen"), QStringLiteral("Présence des travailleurs"), parent)
{
    _idm = prefListe("idm", QStringLiteral("default_idm"));
    _idSuc = avecSuccursale ? idSuc : prefListe("idsuc", QStringLiteral("default_id_suc"));
    // The name given by the caller wins, then the one in the preferences. The last case is reached
    // only when the caller passed both an empty branch and an empty name, because the preference
    // path always has at least its default identifier.
    if (avecSuccursale && !nomSuccursale.isEmpty()) _nomSuc = nomSuccursale;
    else if (!_idSuc.isEmpty()) _nomSuc = prefs().texte(QStringLiteral("nomsuccursale"));
    else _nomSuc = QStringLiteral("Toutes les succursales");
    _entreprise = prefs().texte(QStringLiteral("entreprise"));
    _utilisateur = prefListe("nom", QStringLiteral("Utilisateur"));
    _role = prefs().texte(QStringLiteral("role"));
    _enLigne = prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    const QDate aujourdhui = Horloge::maintenant().date();
    // The period opens on the current month up to today: on 17 March it runs from the 1st to the
    // 17th.
    _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = aujourdhui;

    ajouterAction(new Logo(35, this));
    QMenu* menu = nullptr;
    QToolButton* bMenu = boutonMenu(this, &menu);
    QAction* rapport = menu->addAction(QStringLiteral("Rapport PDF"));
    rapport->setObjectName(QStringLiteral("Rapport PDF"));
    connect(rapport, &QAction::triggered, this, [this] { _rapportPdf(); });
    // Both entries work on the local table, through _sync, even though the list itself comes from
    // the server in this mode.
    if (_enLigne) {
        QAction* imp = menu->addAction(QStringLiteral("Importer (web → local)"));
        imp->setObjectName(QStringLiteral("import"));
        connect(imp, &QAction::triggered, this, [this] { _sync(QStringLiteral("import")); });
        QAction* exp = menu->addAction(QStringLiteral("Exporter (local → serveur)"));
        exp->setObjectName(QStringLiteral("export"));
        connect(exp, &QAction::triggered, this, [this] { _sync(QStringLiteral("export")); });
    }
    ajouterAction(bMenu);

    _sousTitre = new QLabel(_nomSuc, this);
    _sousTitre->setObjectName(QStringLiteral("succursaleAffichee"));
    _sousTitre->setStyleSheet(QStringLiteral("color:#6B7280;font-size:12px;"));
    _sousTitre->setVisible(!_nomSuc.isEmpty());
    corps()->addWidget(_sousTitre);
    // The button gets its text in afficher(), which rewrites it whenever the period changes.
    auto* barre = new QPushButton(this);
    barre->setObjectName(QStringLiteral("periode"));
    barre->setStyleSheet(QStringLiteral("text-align:left;padding:8px;"));
    poserIcone(barre, QStringLiteral("date_range"));
    connect(barre, &QPushButton::clicked, this, [this] {
        auto* d = new QDialog(this);
        d->setObjectName(QStringLiteral("choixPeriode"));
        d->setWindowTitle(QStringLiteral("Période"));
        // open() returns at once, so the dialog must live on after this handler. It deletes itself
        // when it closes.
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* f = new QFormLayout(d);
        // Read again at each opening, so a screen left open overnight accepts the new day.
        const QDate max = Horloge::maintenant().date();
        auto* du = new QDateEdit(_debut, d);
        du->setObjectName(QStringLiteral("Du"));
        auto* au = new QDateEdit(_fin, d);
        au->setObjectName(QStringLiteral("Au"));
        for (QDateEdit* e : {du, au}) {
            e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            e->setCalendarPopup(true);
            e->setDateRange(QDate(2020, 1, 1), max);
        }
        f->addRow(QStringLiteral("Du"), du);
        f->addRow(QStringLiteral("Au"), au);
        auto* b = new QDialogButtonBox(d);
        b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
        b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OK"));
        f->addRow(b);
        connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
        connect(b, &QDialogButtonBox::accepted, d, [this, d, du, au] {
            // The two dates are put in order here, so choosing from the 20th to the 5th gives the
            // 5th to the 20th and setPeriode always receives an ordered period from this dialog.
            setPeriode(qMin(du->date(), au->date()), qMax(du->date(), au->date()));
            d->accept();
        });
        d->open();
    });
    _periode = barre;
    corps()->addWidget(barre);
    _progres = new QProgressBar(this);
    // An empty range makes Qt show a moving bar without a percentage, since the length of a load
    // is not known.
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(4);
    _progres->setTextVisible(false);
    corps()->addWidget(_progres);
    // Shows either the "no attendance" text or the list; afficher() picks the page.
    _pile = new QStackedWidget(this);
    _vide = new QLabel(QStringLiteral("Aucune présence sur cette période."), _pile);
    _vide->setObjectName(QStringLiteral("videPresences"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:#9E9E9E;"));
    _liste = new ListeAdaptative(820, QStringLiteral("listePresences"), _pile);
    _liste->setMargeBas(64);
    _pile->addWidget(_vide);
    _pile->addWidget(_liste);
    corps()->addWidget(_pile, 1);
    auto* pointer = new QPushButton(QStringLiteral("Pointer"), this);
    pointer->setObjectName(QStringLiteral("Pointer"));
    pointer->setMinimumHeight(44);
    poserIcone(pointer, QStringLiteral("how_to_reg"));
    connect(pointer, &QPushButton::clicked, this, [this] { _manualPointer(); });
    corps()->addWidget(pointer, 0, Qt::AlignRight);
    afficher();
    // The presences and the workers load side by side.
    [](QPointer<PresencesTravailleurScreen> moi) -> QCoro::Task<> {
        // The lambda captures nothing and gets the screen as a parameter. Parameters are copied
        // into the coroutine's frame, whereas captures would belong to the temporary lambda, which
        // is destroyed at the end of this statement while the coroutine may still be suspended.
        if (!moi) co_return;
        ++moi->_enCours;
        // A QCoro task starts running when it is called, so both loads are under way before the
        // first co_await. Awaiting each call directly would run them one after the other.
        auto presences = moi->_loadPresences();
        auto travailleurs = moi->_loadTravailleurs();
        co_await presences;
        co_await travailleurs;
        if (!moi) co_return;
        --moi->_enCours;
        // _loadPresences has already called afficher(), but with `_loading` still set that call
        // stopped before the list. Clearing the flag and drawing again is what shows the rows.
        moi->_loading = false;
        moi->afficher();
    }(this);
}

// An invalid colour stands for the neutral one. The message is dropped when the screen is no
// longer the one displayed, so the result of a slow operation does not appear over another screen.
void PresencesTravailleurScreen::dire(const QString& m, const QColor& c)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, c.isValid() ? c : BarreMessage::neutre(), 6000);
}

// The flag is set before the first afficher(), which then shows the new period and the progress
// bar while the rows load. The second one, after the flag is cleared, fills the list.
void PresencesTravailleurScreen::setPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    _fin = fin;
    _loading = true;
    afficher();
    [](QPointer<PresencesTravailleurScreen> moi) -> QCoro::Task<> {
        if (!moi) co_return;
        ++moi->_enCours;
        co_await moi->_loadPresences();
        if (!moi) co_return;
        --moi->_enCours;
        moi->_loading = false;
        moi->afficher();
    }(this);
}

// Does not touch `_enCours` or `_loading`: its callers manage them around the call. An error is
// shown to the user here and is not passed on, so callers cannot tell from the task whether the
// load succeeded.
QCoro::Task<> PresencesTravailleurScreen::_loadPresences()
{
    QPointer<PresencesTravailleurScreen> moi(this);
    // Copied before the first suspension, so the request stays consistent and needs no member
    // afterwards. The year-first format also makes text order equal date order, which the BETWEEN
    // of the local query relies on: "03-09" sorts before "03-10". Both end days are included.
    const QString idm = _idm, idSuc = _idSuc, debut = _debut.toString(QStringLiteral("yyyy-MM-dd")), fin = _fin.toString(QStringLiteral("yyyy-MM-dd"));
    QVariantList lignes;
    QString erreur;
    try {
        if (_enLigne) {
            const QVariantMap r = co_await appelPresence(QStringLiteral("get_presences_travailleur"),
                                                         champsDe("idm", idm, "id_suc", idSuc, "date_debut", debut, "date_fin", fin), std::chrono::seconds(25), true);
            lignes = donnees(r);
        } else {
            co_await DatabaseService::instance().init();
            for (const auto& l : requeteSuccursale(QStringLiteral("SELECT * FROM presences_travailleur WHERE idm=?"), idm, idSuc,
                                                   QStringLiteral(" AND status='0' AND date_presence BETWEEN ? AND ? ORDER BY date_presence DESC, heure_arrivee DESC"),
                                                   {debut, fin}))
                lignes << QVariant(l);
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les présences n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur chargement présences : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // On an error the rows loaded earlier stay in place, whereas a successful load replaces them
    // even when it returns none.
    if (!erreur.isEmpty()) dire(erreur, BarreMessage::rouge());
    else _presences = lignes;
    afficher();
}

// Fills the choices of the manual entry. A failure keeps the previous list; if that list is empty,
// _manualPointer tells the user so.
QCoro::Task<> PresencesTravailleurScreen::_loadTravailleurs()
{
    QPointer<PresencesTravailleurScreen> moi(this);
    const QString idm = _idm, idSuc = _idSuc;
    QVariantList lignes;
    try {
        if (_enLigne) {
            const QVariantMap r = co_await appelPresence(QStringLiteral("get_travailleurs"), champsDe("idm", idm, "id_suc", idSuc), std::chrono::seconds(20), true);
            lignes = donnees(r);
        } else {
            co_await DatabaseService::instance().init();
            for (const auto& l : requeteSuccursale(QStringLiteral("SELECT iu, nom, telephone, fonction, id_suc FROM travailleurs WHERE idm=?"), idm, idSuc,
                                                   QStringLiteral(" AND status='0' ORDER BY nom ASC")))
                lignes << QVariant(l);
        }
    } catch (const std::exception&) {
        co_return;   // silent by design: the check-in says when there is nobody to choose
    }
    if (!moi) co_return;
    _travailleurs = lignes;
}

// Redraws everything from the members and loads nothing, so it can be called at any time on the
// interface thread, including in the middle of a load.
void PresencesTravailleurScreen::afficher()
{
    _periode->setText(QStringLiteral("Du ") + _debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" au ") + _fin.toString(QStringLiteral("dd/MM/yyyy")) +
                      QStringLiteral("    Modifier"));
    _progres->setVisible(_loading);
    // While loading, only the period and the progress bar are updated; the page shown before stays
    // as it is.
    if (_loading) return;
    if (_presences.isEmpty()) {
        _pile->setCurrentWidget(_vide);
        return;
    }
    _pile->setCurrentWidget(_liste);
    // The row builders keep their own copy of the list. When a reload replaces `_presences`, the
    // indexes they were given still point to the same rows. The copy is cheap because Qt shares
    // the data until one side changes it.
    const QVariantList lignes = _presences;
    const bool admin = estAdmin();
    QPointer<PresencesTravailleurScreen> moi(this);
    // Makes the delete button for both layouts. It holds the screen through a QPointer and the row
    // by value, so a click does not depend on the list still being the same.
    const auto supprimer = [moi](const QVariantMap& r, QWidget* parent) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QStringLiteral("Supprimer"));
        b->setAccessibleName(QStringLiteral("Supprimer ") + r.value(QStringLiteral("nom_travailleur")).toString());
        b->setToolTip(QStringLiteral("Supprimer"));
        poserIcone(b, QStringLiteral("delete"), QColor(0xE5, 0x39, 0x35));
        // Naming the button as context ends the connection with it when the list is rebuilt.
        QObject::connect(b, &QToolButton::clicked, b, [moi, r] {
            if (moi) moi->_deletePresence(r);
        });
        return b;
    };
    // These titles must stay in step with the cells built by the second function below: six
    // columns, plus an untitled seventh that holds the delete button for an administrator.
    QStringList entetes{QStringLiteral("Date"), QStringLiteral("Travailleur"), QStringLiteral("Arrivée"), QStringLiteral("Statut arrivée"), QStringLiteral("Retour"),
                        QStringLiteral("Statut départ")};
    if (admin) entetes << QString();
    // Two builders describe the same rows: the first makes a card, the second the cells of a table
    // line. A field added to one usually has to be added to the other.
    _liste->remplir(
        int(lignes.size()),
        [lignes, admin, supprimer](int i, QWidget* parent) -> QWidget* {
            const QVariantMap r = lignes.at(i).toMap();
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("cartePresence"));
            carte->setFrameShape(QFrame::StyledPanel);
            auto* v = new QVBoxLayout(carte);
            auto* haut = new QHBoxLayout;
            // The name is placed inside bold markup, so it is escaped first; otherwise a name
            // containing "<" would be read as a tag.
            haut->addWidget(new QLabel(QStringLiteral("<b>") + r.value(QStringLiteral("nom_travailleur")).toString().toHtmlEscaped() + QStringLiteral("</b>"), carte), 1);
            auto* date = new QLabel(r.value(QStringLiteral("date_presence")).toString(), carte);
            date->setStyleSheet(QStringLiteral("color:#6B7280;font-size:11px;"));
            haut->addWidget(date);
            if (admin) haut->addWidget(supprimer(r, carte));
            v->addLayout(haut);
            auto* puces = new QHBoxLayout;
            // Arrival and departure chips differ only by their title and three column names, so
            // one loop builds both. The column names in each tuple must match those of the table.
            for (const auto& [titre, heure, statut, minutes] :
                 {std::tuple{"Arrivée ", "heure_arrivee", "statut_arrivee", "minutes_ecart_arrivee"},
                  std::tuple{"Retour ", "heure_retour", "statut_depart", "minutes_ecart_depart"}}) {
                const QString code = r.value(QString::fromLatin1(statut)).toString();
                const QColor c = couleurStatut(code);
                auto* puce = new QFrame(carte);
                // The background reuses the status colour at a tenth of its strength, so the label
                // in the full colour stays readable on it.
                puce->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,0.10);border-radius:8px;").arg(c.red()).arg(c.green()).arg(c.blue()));
                auto* pv = new QVBoxLayout(puce);
                pv->addWidget(new QLabel(QStringLiteral("<b><small>") + QString::fromUtf8(titre) + ouTiretP(r.value(QString::fromLatin1(heure))) +
                                             QStringLiteral("</small></b>"),
                                         puce));
                pv->addWidget(etiquetteStatut(code, r.value(QString::fromLatin1(minutes)), puce));
                puces->addWidget(puce);
            }
            v->addLayout(puces);
            return carte;
        },
        entetes,
        [lignes, admin, supprimer](int i, QWidget* parent) {
            const QVariantMap r = lignes.at(i).toMap();
            QList<QWidget*> l{new QLabel(r.value(QStringLiteral("date_presence")).toString(), parent),
                              new QLabel(r.value(QStringLiteral("nom_travailleur")).toString(), parent),
                              new QLabel(ouTiretP(r.value(QStringLiteral("heure_arrivee"))), parent),
                              etiquetteStatut(r.value(QStringLiteral("statut_arrivee")).toString(), r.value(QStringLiteral("minutes_ecart_arrivee")), parent),
                              new QLabel(ouTiretP(r.value(QStringLiteral("heure_retour"))), parent),
                              etiquetteStatut(r.value(QStringLiteral("statut_depart")).toString(), r.value(QStringLiteral("minutes_ecart_depart")), parent)};
            if (admin) l << supprimer(r, parent);
            return l;
        });
}

// Returns the open sheet, or a null pointer when there is no worker to choose from; a caller that
// uses the result must test it.
FeuillePointage* PresencesTravailleurScreen::_manualPointer()
{
    if (_travailleurs.isEmpty()) {
        dire(QStringLiteral("Aucun travailleur trouvé."), BarreMessage::orange());
        return nullptr;
    }
    auto* f = new FeuillePointage(this, _travailleurs);
    QPointer<FeuillePointage> garde(f);
    QPointer<PresencesTravailleurScreen> moi(this);
    // The sheet is the context, so the connection ends with it. Both pointers are still tested,
    // because the screen and the sheet can each go away.
    connect(f->enregistrer(), &QPushButton::clicked, f, [moi, garde] {
        if (!moi || !garde) return;
        const QVariantMap t = garde->travailleur()->currentData().toMap();
        // The blank entry was left selected. The sheet stays open, so the date and time already
        // entered are kept.
        if (t.isEmpty()) {
            moi->dire(QStringLiteral("Choisissez un travailleur."), BarreMessage::orange());
            return;
        }
        const QString type = garde->depart()->isChecked() ? QStringLiteral("depart") : QStringLiteral("arrivee");
        const QDate date = garde->date()->date();
        const QString heure = garde->heure()->time().toString(QStringLiteral("HH:mm"));
        // All the fields are read before the sheet is closed, since its widgets must not be relied
        // on afterwards.
        garde->fermer();
        moi->_doPointer(t, type, date, heure);
    });
    f->ouvrir();
    return f;
}

// The worker and the other values are taken by value, as the sheet they came from is closed while
// this runs. Online the server records the event; otherwise enregistrerOffline does.
QCoro::Task<> PresencesTravailleurScreen::_doPointer(QVariantMap travailleur, QString type, QDate date, QString heure)
{
    QPointer<PresencesTravailleurScreen> moi(this);
    ++_enCours;
    QString message;
    bool echec = false;
    try {
        if (_enLigne) {
            const QString tel = travailleur.value(QStringLiteral("telephone")).toString();
            const QVariantMap r = co_await appelPresence(QStringLiteral("add_presence_manuelle"),
                                                         champsDe("idm", _idm, "id_suc", _idSuc, "iu_travailleur", travailleur.value(QStringLiteral("iu")).toString(),
                                                                  "nom_travailleur", travailleur.value(QStringLiteral("nom")).toString(), "telephone", tel, "type", type,
                                                                  "date_presence", date.toString(QStringLiteral("yyyy-MM-dd")), "heure", heure),
                                                         std::chrono::seconds(20), false);
            // The server's own message is shown first when there is one. Without it, a "success"
            // status gives a text with the hour the server returned, or the hour entered if it
            // returned none; any other status gives the failure text.
            if (!r.value(QStringLiteral("message")).toString().isEmpty()) message = r.value(QStringLiteral("message")).toString();
            else if (r.value(QStringLiteral("status")).toString() == QLatin1String("success"))
                message = (type == QLatin1String("arrivee") ? QStringLiteral("Arrivée") : QStringLiteral("Départ")) + QStringLiteral(" enregistré à ") +
                          (r.value(QStringLiteral("heure")).toString().isEmpty() ? heure : r.value(QStringLiteral("heure")).toString()) + QLatin1Char('.');
            else message = QStringLiteral("Échec du pointage");
        } else {
            // With `scan` false the row's source is "manuel", and the returned message leaves out
            // the worker's name and the late or early minutes.
            const PosteDePointage poste{_idm, _idSuc, false};
            message = co_await enregistrerOffline(poste, travailleur, type, date, heure);
        }
    } catch (const SqliteErreur& e) {
        message = messageEchecBase(e, QStringLiteral("Le pointage n'a pas été enregistré."));
        echec = true;
    } catch (const std::exception& e) {
        message = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
        echec = true;
    }
    if (!moi) co_return;
    dire(message, echec ? BarreMessage::rouge() : BarreMessage::neutre());
    // Reloads whatever the outcome, so the list shows what is really stored.
    co_await _loadPresences();
    if (!moi) co_return;
    --_enCours;
}

// The row is taken by value because the reload at the end rebuilds the list and may destroy the
// button that started this. Offline, nothing is erased: the row is only marked.
QCoro::Task<> PresencesTravailleurScreen::_deletePresence(QVariantMap ligne)
{
    QPointer<PresencesTravailleurScreen> moi(this);
    // Checked here as well as when the buttons are drawn, so the rule holds for any caller of this
    // method.
    if (!estAdmin()) {
        dire(QStringLiteral("Seul un administrateur peut supprimer une présence."), BarreMessage::orange());
        co_return;
    }
    const QString iu = ligne.value(QStringLiteral("iu")).toString();
    // Both paths find the row by this key, so without it there is nothing to aim at.
    if (iu.isEmpty()) {
        dire(QStringLiteral("Suppression impossible (identifiant manquant)."), BarreMessage::orange());
        co_return;
    }
    // Counted only after the early exits above, which therefore have nothing to undo.
    ++_enCours;
    const QString texte = QStringLiteral("Supprimer la présence de « ") + ligne.value(QStringLiteral("nom_travailleur")).toString() + QStringLiteral(" » du ") +
                          ligne.value(QStringLiteral("date_presence")).toString() + QStringLiteral(" ?");
    const bool oui = co_await confirmer(this, QStringLiteral("confirmationSuppressionPresence"), QStringLiteral("Supprimer la présence"), texte,
                                        QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    // The user may take any time to answer, and the screen can be gone by then.
    if (!moi) co_return;
    QString erreur;
    if (oui) {
        try {
            if (_enLigne) {
                const QVariantMap r = co_await appelPresence(QStringLiteral("delete_presence"), champsDe("idm", _idm, "iu", iu), std::chrono::seconds(20), false);
                exigerSucces(r, QStringLiteral("Échec de la suppression"));
            } else {
                // Status "1" hides the row from the list and from enregistrerOffline, both of
                // which ask for '0', so a later event of that worker on that day starts a new row.
                // The row itself stays, and etat "no" marks the change as waiting to go up, which
                // also keeps an import from undoing it.
                bdd().update(QStringLiteral("presences_travailleur"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                             QStringLiteral("iu = ? AND idm = ?"), {iu, _idm});
            }
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("La présence n'a pas été supprimée."));
        } catch (const std::exception& e) {
            erreur = QStringLiteral("Erreur suppression : ") + QString::fromUtf8(e.what());
        }
        if (!moi) co_return;
        // The list is reloaded only after a deletion that worked; on an error it still matches
        // what is stored.
        if (erreur.isEmpty()) {
            dire(QStringLiteral("Présence supprimée."), BarreMessage::vert());
            co_await _loadPresences();
            if (!moi) co_return;
        } else {
            dire(erreur, BarreMessage::rouge());
        }
    }
    // Reached on a refusal, a success and a failure alike, so the count is balanced in each case.
    --_enCours;
}

// `mode` is "import" for the server's rows to come down; any other value exports the local rows of
// the period.
QCoro::Task<> PresencesTravailleurScreen::_sync(QString mode)
{
    QPointer<PresencesTravailleurScreen> moi(this);
    ++_enCours;
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("synchronisationPresences"));
    d->setWindowTitle(QStringLiteral("Synchronisation"));
    d->setModal(true);
    auto* v = new QVBoxLayout(d);
    auto* barre = new QProgressBar(d);
    barre->setRange(0, 0);
    v->addWidget(barre);
    // Opens without blocking, so the coroutine goes on to the transfer while the modal dialog
    // keeps the user from starting a second one on this screen.
    d->open();
    // The dialog is a child of the screen and dies with it, hence a guarded pointer for the
    // cleanup below.
    QPointer<QDialog> garde(d);
    const QString idm = _idm, idSuc = _idSuc, debut = _debut.toString(QStringLiteral("yyyy-MM-dd")), fin = _fin.toString(QStringLiteral("yyyy-MM-dd"));
    QString message;
    bool echec = false;
    try {
        if (mode == QLatin1String("import")) {
            const ImportPresences n = co_await importerPresences(idm, idSuc, debut, fin);
            message = QStringLiteral("Import : %1 ajout(s), %2 mise(s) à jour").arg(n.ajouts).arg(n.majs);
        } else {
            co_await DatabaseService::instance().init();
            // Unlike the list, this query does not filter on status, so rows marked deleted are
            // sent too and the server can learn of the deletion.
            const Lignes lignes = requeteSuccursale(QStringLiteral("SELECT * FROM presences_travailleur WHERE idm=?"), idm, idSuc,
                                                    QStringLiteral(" AND date_presence BETWEEN ? AND ?"), {debut, fin});
            int total = 0;
            // Rows go up in slices of 300 to bound the size of each request: 650 rows make three
            // requests of 300, 300 and 50. With no rows the loop does not run and the message
            // reports 0. An error stops the loop, but the slices already accepted are not taken
            // back.
            for (qsizetype i = 0; i < lignes.size(); i += 300) {
                QJsonArray tranche;
                for (qsizetype j = i; j < qMin(lignes.size(), i + 300); ++j) tranche.append(QJsonObject::fromVariantMap(lignes.at(j)));
                const QString json = QString::fromUtf8(QJsonDocument(tranche).toJson(QJsonDocument::Compact));
                const QVariantMap r = co_await appelPresence(QStringLiteral("sync_export"), champsDe("table", "presences_travailleur", "idm", idm, "rows", json),
                                                             std::chrono::seconds(90), false);
                // Read through text so that a number and a numeric string both work; a missing
                // total adds 0.
                total += r.value(QStringLiteral("total")).toString().toInt();
            }
            message = QStringLiteral("Export terminé : %1 enregistrement(s)").arg(total);
        }
    } catch (const SqliteErreur& e) {
        message = messageEchecBase(e, QStringLiteral("La synchronisation des présences n'a pas abouti."));
        echec = true;
    } catch (const std::exception& e) {
        message = QStringLiteral("Erreur sync : ") + QString::fromUtf8(e.what());
        echec = true;
    }
    // Done before the test on the screen and on every outcome, so a failure does not leave the
    // modal dialog blocking the window.
    if (garde) garde->deleteLater();
    if (!moi) co_return;
    dire(message, echec ? BarreMessage::rouge() : BarreMessage::vert());
    // Only an import writes to the attendance table. An export leaves it as it was, so there is
    // nothing to reload.
    if (!echec && mode == QLatin1String("import")) {
        co_await _loadPresences();
        if (!moi) co_return;
    }
    --_enCours;
}

// Prints the rows already loaded for the displayed period, without a new query, then offers what
// to do with the file.
QCoro::Task<> PresencesTravailleurScreen::_rapportPdf()
{
    QPointer<PresencesTravailleurScreen> moi(this);
    // This only informs the user: the method goes on and builds a report without rows.
    if (_presences.isEmpty())
        dire(_enLigne ? QStringLiteral("Aucune présence sur la période.")
                      : QStringLiteral("Aucune présence locale. Utilisez « Importer » pour récupérer les pointages web."),
             BarreMessage::orange());
    ++_enCours;
    QString chemin;
    try {
        const EnteteRapport e{_entreprise, _nomSuc, _utilisateur, _debut, _fin};
        const QByteArray pdf = rapportPresences(e, _presences);
        // The milliseconds in the name keep successive reports apart, so one still open in the
        // viewer is not overwritten by the next.
        chemin = Dossiers::temporaire() + QStringLiteral("/rapport_presence_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        QFile f(chemin);
        // A short write, on a full disk for instance, counts as a failure just like a file that
        // cannot be opened. The file object ends with this block, which closes and flushes it
        // before the path is used below.
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) throw ErreurPersonnel(f.errorString());
    } catch (const std::exception& e) {
        // Nothing has been awaited yet at this point, so the screen can be used without testing
        // the pointer.
        dire(QStringLiteral("Erreur génération du rapport : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        --_enCours;
        co_return;
    }
    // Holds the temporary file for now, and moves to the saved copy if the user chooses to save.
    _dernierRapport = chemin;
    const QStringList actions{QStringLiteral("Partager"), QStringLiteral("Afficher"), QStringLiteral("Sauvegarder")};
    // Any answer other than the three actions matches no branch below and leaves only the
    // temporary file.
    const QString choix = co_await demanderAction(this, QStringLiteral("rapportPdf"), QStringLiteral("Rapport PDF"), QStringLiteral("Que voulez-vous faire ?"), actions);
    if (!moi) co_return;
    if (choix == QLatin1String("Partager")) {
        partagerFichier(chemin, QStringLiteral("rapport_presence"));
    } else if (choix == QLatin1String("Afficher")) {
        if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(chemin));
    } else if (choix == QLatin1String("Sauvegarder")) {
        const QString dossier = Dossiers::documents() + QStringLiteral("/Norvanta");
        const QString cible = dossier + QStringLiteral("/rapport_presence_") + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
        // QFile::copy refuses to overwrite, and the name is only precise to the second, so a file
        // of the same name is removed first.
        QFile::remove(cible);
        // mkpath also succeeds when the folder already exists, so this fails only if the folder
        // cannot be made or the copy itself fails. `_dernierRapport` then keeps the temporary
        // path.
        if (QDir().mkpath(dossier) && QFile::copy(chemin, cible)) {
            _dernierRapport = cible;
            dire(QStringLiteral("Enregistré : ") + cible, BarreMessage::vert());
        } else {
            dire(QStringLiteral("Erreur sauvegarde : copie impossible vers ") + cible, BarreMessage::rouge());
        }
    }
    --_enCours;
}
}
