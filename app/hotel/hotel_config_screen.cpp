/*
 * Builds the hotel settings page: how a night is counted, the default currency, and the list of
 * tariffs. Edits to the settings stay in members such as _nuiteeType, _heureCutoff and _devise
 * until _saveConfig writes them, while a tariff is written as soon as its form is confirmed or its
 * deletion accepted. _load fills the members from the service, then appliquer and remplirTarifs
 * push them to the widgets; a successful write ends with another _load. The service calls and
 * dialogs are coroutines, so the screen may be gone when they resume, and each one checks a
 * QPointer before touching it.
 */
#include "hotel/hotel_config_screen.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/theme_provider.h"
#include "impression/ui_impression.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::texteOu;

namespace {
// These words are both the entries shown in the form's mode list and the values saved:
// _editerTarif stores currentText() as it stands. Rewording an entry therefore changes the data
// written and no longer matches tariffs already saved under the old word.
const QStringList modesTarif{QStringLiteral("heure"), QStringLiteral("nuitee"), QStringLiteral("demi_journee"), QStringLiteral("mois")};

QLabel* titreSection(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    return l;
}

// Wraps long help texts, and the left margin sets them in from the edge so that each reads as
// belonging to the radio button above it.
QLabel* explication(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:#616161;margin-left:26px;"));
    return l;
}
}

// Reads "hour:minute" leniently and always returns a valid time. An unreadable hour becomes 10 and
// an unreadable or absent minute 0, each on its own; numbers out of range are pulled to the
// nearest limit. So "14" gives 14:00, "abc:30" gives 10:30, "25:75" gives 23:59, and an empty text
// gives 10:00. Anything after a second colon is ignored.
QTime HotelConfigScreen::heureDepuisTexte(const QString& texte)
{
    const QStringList morceaux = texte.split(QLatin1Char(':'));
    bool ok = false;
    int h = morceaux.value(0).trimmed().toInt(&ok);
    if (!ok) h = 10;
    int m = 0;
    if (morceaux.size() > 1) {
        m = morceaux.at(1).trimmed().toInt(&ok);
        if (!ok) m = 0;
    }
    return QTime(qBound(0, h, 23), qBound(0, m, 59));
}

// The order matters: the widgets are built and connected first, because appliquer writes to the
// radio buttons, the cut-off block and the currency list together. The load comes last, since it
// switches the pages and later refills these same widgets.
HotelConfigScreen::HotelConfigScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HotelConfigScreen"));
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Configuration & tarifs"), [this] { _load(); });

    auto* defil = new QScrollArea(_cadre.pages);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defil);
    contenu->setObjectName(QStringLiteral("contenuConfig"));
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(16, 16, 16, 88);
    l->setSpacing(8);

    l->addWidget(titreSection(QStringLiteral("Définition de la nuitée"), contenu));
    _choix24h = new QRadioButton(QStringLiteral("24 heures"), contenu);
    _choix24h->setObjectName(QStringLiteral("choix24h"));
    _choixCutoff = new QRadioButton(QStringLiteral("Heure de coupure fixe"), contenu);
    _choixCutoff->setObjectName(QStringLiteral("choixCutoff"));
    // A QButtonGroup is exclusive by default, so checking one button unchecks the other. appliquer
    // relies on this to leave exactly one of them checked.
    auto* groupe = new QButtonGroup(this);
    groupe->addButton(_choix24h);
    groupe->addButton(_choixCutoff);
    // The description is set before the help label is made, because the label below takes its
    // visible text from it; screen readers and the page thus give the same sentence.
    _choix24h->setAccessibleDescription(QStringLiteral("Chaque tranche de 24 h depuis l'entrée = 1 nuit."));
    _choixCutoff->setAccessibleDescription(QStringLiteral("Départ après l'heure de coupure = nuit supplémentaire."));
    l->addWidget(_choix24h);
    l->addWidget(explication(_choix24h->accessibleDescription(), contenu));
    l->addWidget(_choixCutoff);
    l->addWidget(explication(_choixCutoff->accessibleDescription(), contenu));
    // A change of choice fires toggled on both buttons, once with false and once with true. Only
    // the button turned on writes its type; without the early return, the one turned off would
    // write its own as well. The call to appliquer then shows or hides the cut-off block.
    connect(_choix24h, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        _nuiteeType = QStringLiteral("24h");
        appliquer();
    });
    connect(_choixCutoff, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        _nuiteeType = QStringLiteral("cutoff");
        appliquer();
    });

    // The cut-off hour reads as an outlined field; it changes only through the time picker.
    _blocCoupure = new QWidget(contenu);
    // The field sits in a container of its own so that appliquer can hide or show the whole block,
    // margins included, in one call.
    auto* lb = new QVBoxLayout(_blocCoupure);
    lb->setContentsMargins(0, 4, 0, 4);
    _champCoupure = new QPushButton(_blocCoupure);
    _champCoupure->setObjectName(QStringLiteral("champCoupure"));
    _champCoupure->setAccessibleName(QStringLiteral("Heure de coupure"));
    _champCoupure->setCursor(Qt::PointingHandCursor);
    _champCoupure->setMinimumHeight(72);
    // The rules name the button by its object name, so the border and background do not spread to
    // the labels placed inside it.
    _champCoupure->setStyleSheet(QStringLiteral("QPushButton#champCoupure{text-align:left;border:1px solid #9E9E9E;border-radius:6px;"
                                                "background:palette(base);}QPushButton#champCoupure:focus{border:2px solid #1565C0;}"));
    auto* lc = new QHBoxLayout(_champCoupure);
    lc->setContentsMargins(12, 6, 12, 6);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* libelle = new QLabel(QStringLiteral("Heure de coupure"), _champCoupure);
    libelle->setStyleSheet(QStringLiteral("color:#616161;font-size:12px;"));
    _valeurCoupure = new QLabel(_champCoupure);
    _valeurCoupure->setObjectName(QStringLiteral("valeurCoupure"));
    _valeurCoupure->setStyleSheet(QStringLiteral("font-size:16px;"));
    auto* aide = new QLabel(QStringLiteral("Départ après cette heure = nuit supplémentaire"), _champCoupure);
    aide->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    textes->addWidget(libelle);
    textes->addWidget(_valeurCoupure);
    textes->addWidget(aide);
    lc->addLayout(textes, 1);
    auto* crayon = new QLabel(_champCoupure);
    crayon->setPixmap(pixmapIcone(QStringLiteral("edit"), 20, QColor(0x61, 0x61, 0x61)));
    lc->addWidget(crayon);
    // The labels lie on top of the button, so they let mouse events through for the button to
    // receive them. The loop must come after the last label is created, as findChildren sees only
    // those that exist already.
    for (auto* w : _champCoupure->findChildren<QLabel*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    _champCoupure->setAccessibleDescription(aide->text());
    connect(_champCoupure, &QPushButton::clicked, this, [this] { _choisirHeureCoupure(); });
    lb->addWidget(_champCoupure);
    l->addWidget(_blocCoupure);

    auto* ligneDevise = new QHBoxLayout;
    auto* libDevise = new QLabel(QStringLiteral("Devise par défaut : "), contenu);
    _choixDevise = new QComboBox(contenu);
    _choixDevise->setObjectName(QStringLiteral("choixDevise"));
    _choixDevise->setAccessibleName(QStringLiteral("Devise par défaut"));
    _choixDevise->addItems(hotel::devisesHotel());
    libDevise->setBuddy(_choixDevise);
    // Connected after addItems on purpose: filling an empty combo box selects its first entry and
    // emits currentIndexChanged, which would overwrite _devise before anyone had chosen.
    connect(_choixDevise, &QComboBox::currentIndexChanged, this, [this](int i) { _devise = hotel::devisesHotel().value(i); });
    ligneDevise->addWidget(libDevise);
    ligneDevise->addWidget(_choixDevise);
    ligneDevise->addStretch(1);
    l->addLayout(ligneDevise);

    auto* enregistrer = new QPushButton(icone(QStringLiteral("save"), Qt::white), QStringLiteral("Enregistrer la configuration"), contenu);
    enregistrer->setObjectName(QStringLiteral("enregistrerConfig"));
    enregistrer->setAccessibleName(enregistrer->text());
    enregistrer->setMinimumHeight(40);
    enregistrer->setStyleSheet(styleBoutonPrincipal());
    connect(enregistrer, &QPushButton::clicked, this, [this] { _saveConfig(); });
    l->addWidget(enregistrer);

    auto* trait = new QFrame(contenu);
    trait->setFrameShape(QFrame::HLine);
    l->addSpacing(8);
    l->addWidget(trait);
    auto* entete = new QHBoxLayout;
    entete->addWidget(titreSection(QStringLiteral("Grille tarifaire"), contenu), 1);
    _compte = new QLabel(contenu);
    _compte->setObjectName(QStringLiteral("compteTarifs"));
    entete->addWidget(_compte);
    l->addLayout(entete);
    _aucun = new QLabel(QStringLiteral("Aucun tarif. Touchez « Tarif »."), contenu);
    _aucun->setObjectName(QStringLiteral("aucunTarif"));
    _aucun->setAlignment(Qt::AlignCenter);
    _aucun->setStyleSheet(QStringLiteral("color:#757575;padding:24px;"));
    l->addWidget(_aucun);
    _listeTarifs = new QVBoxLayout;
    _listeTarifs->setSpacing(8);
    l->addLayout(_listeTarifs);
    l->addStretch(1);
    defil->setWidget(contenu);
    _cadre.pages->addWidget(defil);

    // The parent is the screen and not the scrolled content, so the button stays in place while
    // the list moves.
    auto* flottant = new hotel::BoutonFlottant(QStringLiteral("Tarif"), QStringLiteral("add"), QStringLiteral("ajouterTarif"), this);
    // Called without a tariff, _editerTarif receives an empty map and opens the form for a new
    // one.
    connect(flottant, &QPushButton::clicked, this, [this] { _editerTarif(); });

    appliquer();
    // Nothing awaits the task here: a QCoro task starts at once and runs on by itself after the
    // returned object is dropped. The buttons' handlers start their coroutines in the same way.
    _load();
}

// Pushes the held settings to the widgets. It can re-enter itself: when the type turns to
// "cutoff", checking _choixCutoff fires its toggled handler, which stores the same type and calls
// appliquer again. The inner call finds both buttons already right, so no further signal is sent
// and the recursion stops there.
void HotelConfigScreen::appliquer()
{
    // Every type other than "cutoff" is shown as 24 hours, an unknown one included. Qt refuses to
    // uncheck the checked button of an exclusive group, so the switch to "cutoff" really happens
    // on the next line.
    _choix24h->setChecked(_nuiteeType != QLatin1String("cutoff"));
    _choixCutoff->setChecked(_nuiteeType == QLatin1String("cutoff"));
    _blocCoupure->setVisible(_nuiteeType == QLatin1String("cutoff"));
    // An empty hour is only displayed as 10:00, the member stays empty. The time picker opens on
    // the same 10:00, since heureDepuisTexte falls back to it too.
    _valeurCoupure->setText(_heureCutoff.isEmpty() ? QStringLiteral("10:00") : _heureCutoff);
    // Showing a held currency outside the list as "FC" keeps the held one until the user picks.
    const QSignalBlocker bloque(_choixDevise);
    _choixDevise->setCurrentIndex(hotel::devisesHotel().indexOf(hotel::deviseOfferte(_devise)));
}

// Rebuilds the cards from _tarifs, along with the count and the notice shown when there are none.
// It runs at the end of a load, once _tarifs has been replaced.
void HotelConfigScreen::remplirTarifs()
{
    viderDisposition(_listeTarifs);
    _compte->setText(QString::number(_tarifs.size()) + QStringLiteral(" tarif(s)"));
    _aucun->setVisible(_tarifs.isEmpty());
    // The scrolled content is not kept in a member, so it is reached through the notice, which was
    // created as its child.
    auto* parent = _aucun->parentWidget();
    for (const QVariantMap& t : std::as_const(_tarifs)) {
        const QString libelle = t.value(QStringLiteral("libelle")).toString();
        QString sous = texteOu(t.value(QStringLiteral("mode")), {}) + QStringLiteral(" · ")
                       + nombres::montantDeuxDecimales(hotel::reel(t.value(QStringLiteral("prix")))) + QLatin1Char(' ')
                       + t.value(QStringLiteral("devise")).toString();
        const QString type = t.value(QStringLiteral("type_chambre")).toString();
        // The room type is optional; it is added with its separator only when present, so the line
        // never ends in a lone dot.
        if (!type.isEmpty()) sous += QStringLiteral(" · ") + type;
        auto* modifier = hotel::boutonModifier(parent, QStringLiteral("modifierTarif"), libelle);
        auto* supprimer = hotel::boutonSupprimer(parent, QStringLiteral("supprimerTarif"), libelle);
        // The tariff is captured by copy: t refers to an element of _tarifs, which the next load
        // replaces while a card's handlers may still exist.
        connect(modifier, &QToolButton::clicked, this, [this, t] { _editerTarif(t); });
        connect(supprimer, &QToolButton::clicked, this, [this, t] { _supprimerTarif(t); });
        _listeTarifs->addWidget(hotel::carteLigne(parent, QStringLiteral("carteTarif"), libelle, sous, {modifier, supprimer}));
    }
}

// Reads the settings and the tariffs, then shows them together. Page 0 of the frame is displayed
// during the wait and page 2, the content, on success. Loads may overlap, for example when one
// follows a save while another is still waiting; only the latest may change the screen.
QCoro::Task<> HotelConfigScreen::_load()
{
    QPointer<HotelConfigScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    // Each load takes the next number and compares it on return. If load 1 is still waiting when
    // load 2 starts, _generation is 2, so load 1 leaves without effect and its older rows cannot
    // replace the newer ones. It also leaves _loading alone, which by then belongs to load 2.
    const int generation = ++_generation;
    _loading = true;
    _cadre.pages->setCurrentIndex(0);
    // Results go to locals first. If getTarifs fails after getConfig has succeeded, the members
    // keep their former values instead of a mix of new settings and old tariffs.
    QVariantMap config;
    Lignes tarifs;
    try {
        config = co_await service.getConfig();
        tarifs = co_await service.getTarifs();
    } catch (const SqliteErreur& e) {
        // The latest load alone speaks; the failure page offers another try.
        if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
        _loading = false;
        hotel::afficherEchec(_cadre, messageEchecBase(e, QStringLiteral("La configuration n'a pas pu être chargée.")));
        co_return;
    } catch (const std::exception& e) {
        // The latest load alone speaks; the failure page offers another try.
        if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
        _loading = false;
        hotel::afficherEchec(_cadre, QString::fromUtf8(e.what()));
        co_return;
    }
    // moi must be tested first: _generation is a member, and reading it after the screen is
    // destroyed would touch freed memory. The short-circuit of || prevents that.
    if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
    _config = config;
    // Stored values replace those held by the screen, and each setting has a fallback for a record
    // without it: 24 hours, 10:00 and FC.
    _nuiteeType = texteOu(config.value(QStringLiteral("nuitee_type")), QStringLiteral("24h"));
    _heureCutoff = texteOu(config.value(QStringLiteral("heure_cutoff")), QStringLiteral("10:00"));
    _devise = texteOu(config.value(QStringLiteral("devise_defaut")), QStringLiteral("FC"));
    _tarifs = tarifs;
    _loading = false;
    appliquer();
    remplirTarifs();
    _cadre.pages->setCurrentIndex(2);
}

// Saves the settings as held in the members, confirms with a message, then reloads so that the
// screen shows what is stored.
QCoro::Task<> HotelConfigScreen::_saveConfig()
{
    QPointer<HotelConfigScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    // The invoice header and footer cannot be edited here, but they are passed back as loaded so
    // that the record stays complete. The record is built before the wait, so a choice changed
    // while the save is running is not part of it.
    const QVariantMap record{{QStringLiteral("iu"), _config.value(QStringLiteral("iu")).toString()},
                             {QStringLiteral("nuitee_type"), _nuiteeType},
                             {QStringLiteral("heure_cutoff"), _heureCutoff.trimmed()},
                             {QStringLiteral("devise_defaut"), _devise.trimmed()},
                             {QStringLiteral("entete_facture"), _config.value(QStringLiteral("entete_facture")).toString()},
                             {QStringLiteral("pied_facture"), _config.value(QStringLiteral("pied_facture")).toString()}};
    try {
        co_await service.saveConfig(record);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La configuration n'a pas été enregistrée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    BarreMessage::afficher(this, QStringLiteral("Configuration enregistrée."), BarreMessage::vert(), 4000);
    co_await _load();
}

// Lets the user pick the cut-off hour. The result goes only to _heureCutoff and the display; it is
// stored when the configuration is saved.
QCoro::Task<> HotelConfigScreen::_choisirHeureCoupure()
{
    QPointer<HotelConfigScreen> moi(this);
    // The dialog belongs to the window, not to this screen, so either can disappear without the
    // other. That is why two guarded pointers are kept, moi for the screen and garde for the
    // dialog.
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueHeureCoupure"));
    d->setWindowTitle(QStringLiteral("Heure de coupure"));
    auto* l = new QVBoxLayout(d);
    auto* choix = new QTimeEdit(heureDepuisTexte(_heureCutoff), d);
    choix->setObjectName(QStringLiteral("choixHeure"));
    choix->setAccessibleName(QStringLiteral("Heure de coupure"));
    // Always 24 hours, whatever the system's habit.
    choix->setDisplayFormat(QStringLiteral("HH:mm"));
    l->addWidget(choix);
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerHeure"));
    boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerHeure"));
    connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    // choix is a child of the dialog and may be read only while the dialog exists, hence before
    // deleteLater. If the dialog is gone, the null QTime is invalid and the test below ends the
    // call with the hour unchanged.
    const QTime t = garde ? choix->time() : QTime();
    if (garde) garde->deleteLater();
    if (!moi || r != QDialog::Accepted || !t.isValid()) co_return;
    // Written with two digits each, so a stored "9:5" opens as 09:05 and comes back as "09:05".
    _heureCutoff = t.toString(QStringLiteral("HH:mm"));
    appliquer();
}

// Creates a tariff when the map is empty, otherwise edits the one given. The map is taken by value
// because the coroutine outlives the click: a reload during the wait can remove the card and the
// handler that held the original.
QCoro::Task<> HotelConfigScreen::_editerTarif(QVariantMap tarif)
{
    QPointer<HotelConfigScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    const bool nouveau = tarif.isEmpty();
    auto* f = new hotel::FormulaireHotel(this, nouveau ? QStringLiteral("Nouveau tarif") : QStringLiteral("Modifier le tarif"),
                                         QStringLiteral("formulaireTarif"), QStringLiteral("enregistrerTarif"));
    QLineEdit* libelle = f->ligne(QStringLiteral("Libellé * (ex. Chambre standard)"), QStringLiteral("libelleTarif"),
                                  tarif.value(QStringLiteral("libelle")).toString());
    QComboBox* mode = f->choix(QStringLiteral("Mode"), QStringLiteral("modeTarif"), modesTarif,
                               nouveau ? QStringLiteral("nuitee") : tarif.value(QStringLiteral("mode")).toString());
    auto* rangee = new QWidget(f->panneau());
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    QWidget* gauche = f->colonne(rangee);
    QWidget* droite = f->colonne(rangee);
    lr->addWidget(gauche, 2);
    lr->addWidget(droite, 1);
    const QVariant prixStocke = tarif.value(QStringLiteral("prix"));
    // The price is written with the fewest digits that give the same number back, and never with
    // an exponent: 25000 shows as "25000" and 12.5 as "12.5". A new tariff or a null price leaves
    // the field empty.
    QLineEdit* prix = f->ligne(QStringLiteral("Prix *"), QStringLiteral("prixTarif"),
                               nouveau || prixStocke.isNull() ? QString() : QString::number(hotel::reel(prixStocke), 'f', QLocale::FloatingPointShortest), gauche);
    prix->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A new tariff starts with the currency currently chosen on the screen, even if that choice
    // has not been saved yet.
    QComboBox* devise = f->choix(QStringLiteral("Devise"), QStringLiteral("deviseTarif"), hotel::devisesHotel(),
                                 hotel::deviseOfferte(nouveau ? _devise : tarif.value(QStringLiteral("devise")).toString()), droite);
    // Added by hand at this point so that price and currency, sharing one row, fall between the
    // mode and the room type.
    f->champs()->addWidget(rangee);
    QLineEdit* type = f->ligne(QStringLiteral("Type de chambre concerné (facultatif)"), QStringLiteral("typeChambreTarif"),
                               tarif.value(QStringLiteral("type_chambre")).toString());
    // An empty price is a price of 0; any other text must be an amount in the currency's cents.
    const nombres::ReglesSaisie reglesPrix{.videVautZero = true};
    // The form accepts a label that is not blank and a price valid for the currency selected at
    // that moment, so the same text may pass in one currency and not in another. The widgets are
    // captured as pointers to read their current contents at each check.
    f->valide = [f, libelle, prix, devise, reglesPrix] {
        return !libelle->text().trimmed().isEmpty() && f->montant(prix, devise->currentText(), reglesPrix);
    };
    libelle->setFocus();
    const bool confirme = co_await f->executer();
    if (!confirme || !moi) co_return;
    const QVariantMap record{{QStringLiteral("iu"), tarif.value(QStringLiteral("iu")).toString()},
                             {QStringLiteral("libelle"), libelle->text().trimmed()},
                             {QStringLiteral("mode"), mode->currentText()},
                             {QStringLiteral("prix"), nombres::lireSaisieMontant(prix->text(), devise->currentText(), reglesPrix).valeur},
                             {QStringLiteral("devise"), devise->currentText()},
                             {QStringLiteral("type_chambre"), type->text().trimmed()}};
    try {
        co_await service.saveTarif(record);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le tarif n'a pas été enregistré."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _load();
}

// Deletes a tariff after confirmation, then reloads the list. The map is the coroutine's own copy,
// so its iu is still there after the wait even if the card has been rebuilt.
QCoro::Task<> HotelConfigScreen::_supprimerTarif(QVariantMap tarif)
{
    QPointer<HotelConfigScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    const QString texte = QStringLiteral("Supprimer le tarif « ") + tarif.value(QStringLiteral("libelle")).toString() + QStringLiteral(" » ?");
    const bool oui = co_await hotel::confirmerSuppressionHotel(this, texte);
    // A refusal, or a screen closed while the question was open, deletes nothing.
    if (!oui || !moi) co_return;
    try {
        co_await service.deleteTarif(tarif.value(QStringLiteral("iu")).toString());
    } catch (const SqliteErreur& e) {
        // The card stays in place on failure, since the list is only rebuilt by the reload that
        // follows a successful deletion.
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le tarif n'a pas été supprimé."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _load();
}
}
