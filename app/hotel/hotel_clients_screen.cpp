/*
 * Shows the stays of a chosen period as cards, and opens for each one a client file that can be
 * exported as an A4 PDF. The first screen queries by dates and search text, then rebuilds its
 * cards; a click pushes the second screen with a copy of the stay. That one loads the stay's
 * activity, keeps it with the company details, and draws both the page and the PDF from these same
 * members. Loads are coroutines: after each wait they check that the screen still exists and that
 * their load is still the valid one before touching any widget.
 */
#include "hotel/hotel_clients_screen.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "hotel/documents_locataire.h"
#include "hotel/locataires_mois.h"
#include "impression/lire_pdf.h"
#include "impression/logo_recu.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::montantFr;
using hotel::reel;
using hotel::texteOu;

namespace {

// A consumption's quantity: whole without decimals, else two decimals with a point.
QString quantiteFiche(double q) { return q == std::floor(q) ? QString::number(qint64(q)) : QString::number(q, 'f', 2); }

// An empty stored value counts as an absent one, so a setting that was cleared gives the default
// again.
QString prefFiche(const char* cle, const QString& defaut = {})
{
    const QString v = prefs().getString(QString::fromLatin1(cle)).value_or(QString());
    return v.isEmpty() ? defaut : v;
}

// Keys of the stay's infos_json with the labels shown for them. The order here is the order of the
// lines on screen and in the PDF, and a key missing from this table is not displayed. Labels hold
// accented characters, so they are read back as UTF-8.
const QList<QPair<const char*, const char*>> champsIdentiteFiche{
    {"email", "Email"},
    {"adresse", "Adresse / Domicile"},
    {"piece_type", "Pièce d'identité"},
    {"piece_numero", "N° de pièce"},
    {"nationalite", "Nationalité"},
    {"date_naissance", "Date de naissance"},
    {"lieu_naissance", "Lieu de naissance"},
    {"profession", "Profession"},
    {"provenance", "Provenance"},
    {"motif", "Motif du séjour"},
    {"plaque", "Plaque véhicule"},
    {"contact_urgence_nom", "Personne à prévenir"},
    {"contact_urgence_tel", "Tél. à prévenir"},
    {"soc_rccm", "RCCM"},
    {"soc_idnat", "ID Nat. / N° impôt"},
    {"soc_adresse", "Adresse société"},
    {"soc_secteur", "Secteur d'activité"},
    {"rep_nom", "Représentant"},
    {"rep_fonction", "Fonction du représentant"},
    {"rep_piece", "Pièce du représentant"},
    {"rep_tel", "Tél. représentant"},
};

// A date chosen in a calendar between two days; nothing when the dialog is closed otherwise.
QCoro::Task<std::optional<QDate>> choisirDateHistorique(QWidget* ecran, QDate courante, QDate min, QDate max)
{
    co_return co_await choisirDateCalendrier(ecran, courante, min, max);
}

QLabel* etiquetteFiche(const QString& t, QWidget* parent, const QString& css = {})
{
    auto* l = new QLabel(t, parent);
    l->setWordWrap(true);
    if (!css.isEmpty()) l->setStyleSheet(css);
    return l;
}
}

// ============================================================================ Client history

HotelClientsScreen::HotelClientsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HotelClientsScreen"));
    const QDateTime maintenant = Horloge::maintenant();
    // 2592000 seconds are 30 days of 86400, so the first search covers the last 30 days up to
    // today.
    _debut = maintenant.addSecs(-2592000).date();
    _fin = maintenant.date();
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Historique clients"), [this] { _load(); });
    _contenu = new QWidget(_cadre.pages);
    auto* l = new QVBoxLayout(_contenu);
    l->setContentsMargins(12, 8, 12, 0);
    auto* ligneRecherche = new QHBoxLayout;
    _recherche = hotel::champRecherche(_contenu, QStringLiteral("rechercheClients"), QStringLiteral("Rechercher (nom, société, tél, chambre)"));
    _recherche->setClearButtonEnabled(false);
    ligneRecherche->addWidget(_recherche, 1);
    auto* lancer = new QToolButton(_contenu);
    lancer->setObjectName(QStringLiteral("lancerRecherche"));
    lancer->setAccessibleName(QStringLiteral("Rechercher"));
    lancer->setIcon(icone(QStringLiteral("arrow_forward")));
    lancer->setAutoRaise(true);
    ligneRecherche->addWidget(lancer);
    l->addLayout(ligneRecherche);
    // The query runs on Enter or on the arrow button, not at each keystroke.
    connect(_recherche, &QLineEdit::returnPressed, this, [this] { _load(); });
    connect(lancer, &QToolButton::clicked, this, [this] { _load(); });
    auto* periode = new QHBoxLayout;
    _boutonDebut = new QPushButton(_contenu);
    _boutonDebut->setObjectName(QStringLiteral("debutPeriode"));
    poserIcone(_boutonDebut, QStringLiteral("calendar_today"));
    _boutonFin = new QPushButton(_contenu);
    _boutonFin->setObjectName(QStringLiteral("finPeriode"));
    poserIcone(_boutonFin, QStringLiteral("event"));
    periode->addWidget(_boutonDebut, 1);
    periode->addWidget(_boutonFin, 1);
    l->addLayout(periode);
    connect(_boutonDebut, &QPushButton::clicked, this, [this] { _pickDate(true); });
    connect(_boutonFin, &QPushButton::clicked, this, [this] { _pickDate(false); });
    _aucun = new QLabel(QStringLiteral("Aucun client sur cette période."), _contenu);
    _aucun->setObjectName(QStringLiteral("aucunClient"));
    _cartes = hotel::colonneCartes(_contenu, l, QStringLiteral("listeClients"), _aucun);
    _cadre.pages->addWidget(_contenu);
    majPeriode();
    // The first load comes last in the constructor, since its result is written into the widgets
    // built above.
    _load();
}

void HotelClientsScreen::majPeriode()
{
    _boutonDebut->setText(QStringLiteral("Du ") + _debut.toString(QStringLiteral("dd/MM/yy")));
    _boutonFin->setText(QStringLiteral("Au ") + _fin.toString(QStringLiteral("dd/MM/yy")));
}

// Replaces both ends of the period at once, so that one reload serves for the two dates; the
// button texts are renewed before the load starts.
void HotelClientsScreen::setPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    _fin = fin;
    majPeriode();
    _load();
}

// Changes one end of the period through a calendar: true picks the first day, false the last. The
// other end stays as it was, and a dialog closed without a choice changes nothing and starts no
// load.
QCoro::Task<> HotelClientsScreen::_pickDate(bool debut)
{
    // The screen can be destroyed while the calendar is open. The guarded pointer then reads null,
    // and the coroutine leaves before using a member.
    QPointer<HotelClientsScreen> moi(this);
    // 31536000 seconds are 365 days, so the latest selectable day lies 365 days ahead.
    const QDate max = Horloge::maintenant().addSecs(31536000).date();
    const std::optional<QDate> d = co_await choisirDateHistorique(this, debut ? _debut : _fin, QDate(2020, 1, 1), max);
    if (!moi || !d) co_return;
    (debut ? _debut : _fin) = *d;
    majPeriode();
    co_await _load();
}

QCoro::Task<> HotelClientsScreen::_load()
{
    QPointer<HotelClientsScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    // The number identifies this load. Two loads can overlap, for instance when Enter is pressed
    // twice, and each checks its own number after the wait so that an outdated result or error is
    // not displayed.
    const int generation = _chargement.commencer(_cadre);
    Lignes sejours;
    try {
        sejours = co_await service.historiqueClients(_debut, _fin, _recherche->text());
    } catch (const SqliteErreur& e) {
        // moi is tested first because _chargement belongs to the screen and cannot be read once
        // the screen is gone. A database failure passes a sentence specific to this list, while
        // the handler below passes only the exception.
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e, QStringLiteral("L'historique des clients n'a pas pu être chargé."));
        co_return;
    } catch (const std::exception& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e);
        co_return;
    }
    if (!moi || !_chargement.valable(this, generation)) co_return;
    // Stored before remplir runs, because the cards refer to their stay by its rank in _sejours.
    _sejours = sejours;
    _chargement.enCours = false;
    remplir();
    _cadre.pages->setCurrentWidget(_contenu);
}

// Throws away the cards and builds one for each stay of _sejours, in list order. The rank written
// on each card must match that list, so _sejours must not change without a new call here.
void HotelClientsScreen::remplir()
{
    hotel::viderCartes(_cartes);
    // Serves both as the card's place in the column and as the rank eventFilter reads back.
    int i = 0;
    for (const QVariantMap& s : std::as_const(_sejours)) {
        const bool clos = hotel::valeurTexte(s, "statut") == QLatin1String("cloture");
        QString sous = QStringLiteral("Entrée ") + hotel::partieDate(hotel::valeurTexte(s, "date_entree")) + QStringLiteral(" · ")
                       + (clos ? QStringLiteral("Clôturé") : QStringLiteral("En cours"));
        if (!hotel::valeurTexte(s, "societe").isEmpty()) sous += QStringLiteral("\nSociété : ") + hotel::valeurTexte(s, "societe");
        if (!hotel::valeurTexte(s, "client_tel").isEmpty()) sous += QStringLiteral("\nTél : ") + hotel::valeurTexte(s, "client_tel");
        auto* ouvrir = new QToolButton;
        ouvrir->setObjectName(QStringLiteral("ouvrirFiche"));
        ouvrir->setAccessibleName(QStringLiteral("Fiche client"));
        ouvrir->setAutoRaise(true);
        ouvrir->setIcon(icone(QStringLiteral("chevron_right")));
        // The lambda holds its own copy of the stay, so this button does not depend on the rank as
        // a click on the card does.
        connect(ouvrir, &QToolButton::clicked, this, [this, s] { _ouvrir(s); });
        QWidget* carte = hotel::carteLigne(_cartes->parentWidget(), QStringLiteral("carteClient"),
                                           hotel::valeurTexte(s, "client_nom") + QStringLiteral(" · Ch. ") + hotel::valeurTexte(s, "chambre_numero"), sous, {ouvrir},
                                           clos ? QStringLiteral("check") : QStringLiteral("hotel"),
                                           clos ? QColor(0x54, 0x6E, 0x7A) : QColor(0x2E, 0x7D, 0x32));
        carte->setProperty("rangSejour", i);
        // The card has no click signal connected here; its mouse events are watched by the screen
        // instead.
        carte->installEventFilter(this);
        _cartes->insertWidget(i++, carte);
    }
    _aucun->setVisible(_sejours.isEmpty());
}

// Makes the whole card clickable: releasing the mouse on a widget that carries a rangSejour
// property opens the matching stay. The rank is checked against the current list before use, and
// the event is consumed even when the rank is out of range. Everything else goes on to the base
// class.
bool HotelClientsScreen::eventFilter(QObject* objet, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && objet->property("rangSejour").isValid()) {
        const int rang = objet->property("rangSejour").toInt();
        if (rang >= 0 && rang < _sejours.size()) _ouvrir(_sejours.at(rang));
        return true;
    }
    return QWidget::eventFilter(objet, e);
}

void HotelClientsScreen::_ouvrir(const QVariantMap& sejour)
{
    // Without a navigator above this widget, the click does nothing.
    if (auto* nav = navigateurDe(this)) nav->push(new HotelFicheClientScreen(sejour));
}

// ============================================================================ Client file

HotelFicheClientScreen::HotelFicheClientScreen(QVariantMap sejour, QWidget* parent) : QWidget(parent), _sejour(std::move(sejour))
{
    setObjectName(QStringLiteral("HotelFicheClientScreen"));
    BarreEcran* barre = nullptr;
    // The call also hands back the title bar through its last argument, which is needed just below
    // to add the export button.
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Fiche client"), [this] { _load(); }, &barre);
    _exportBarre = new QToolButton(barre);
    _exportBarre->setObjectName(QStringLiteral("exporterFicheBarre"));
    _exportBarre->setToolTip(QStringLiteral("Exporter en PDF (A4)"));
    _exportBarre->setAccessibleName(QStringLiteral("Exporter en PDF (A4)"));
    _exportBarre->setAutoRaise(true);
    _exportBarre->setIcon(icone(QStringLiteral("picture_as_pdf"), Qt::white));
    barre->ajouterAction(_exportBarre);
    connect(_exportBarre, &QToolButton::clicked, this, [this] { _exporterPdf(); });

    auto* defil = new QScrollArea(_cadre.pages);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _contenu = new QWidget(defil);
    _contenu->setObjectName(QStringLiteral("contenuFiche"));
    auto* racine = new QVBoxLayout(_contenu);
    racine->setContentsMargins(16, 12, 16, 16);
    // The cards live in a layout of their own, so remplir can empty it on each load without
    // removing the export button placed under it.
    _corps = new QVBoxLayout;
    racine->addLayout(_corps);
    _exportBas = new QPushButton(QStringLiteral("Générer la fiche PDF (A4)"), _contenu);
    _exportBas->setObjectName(QStringLiteral("exporterFiche"));
    _exportBas->setMinimumHeight(42);
    poserIcone(_exportBas, QStringLiteral("picture_as_pdf"), Qt::white);
    _exportBas->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;font-weight:bold;border-radius:6px;}"
                                             "QPushButton:disabled{background:#BDBDBD;}"));
    connect(_exportBas, &QPushButton::clicked, this, [this] { _exporterPdf(); });
    racine->addWidget(_exportBas);
    racine->addStretch(1);
    defil->setWidget(_contenu);
    // The scroll area is the page that _load shows by index 2, so it has to remain the third page
    // of the stack. _contenu sits inside it and is not a page itself.
    _cadre.pages->addWidget(defil);
    _load();
}

// Reads the extra identity fields kept as JSON text in the stay. A null or empty value, text that
// does not parse, and JSON that is not an object, such as an array, all give an empty map, so
// callers need no error case.
QVariantMap HotelFicheClientScreen::lireInfos(const QVariant& infosJson)
{
    const QString t = infosJson.isNull() ? QString() : infosJson.toString();
    if (t.isEmpty()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

// Walks the table of known fields rather than the map, which fixes the order of the lines. Fields
// that are absent or empty give no line.
QList<QPair<QString, QString>> HotelFicheClientScreen::lignesIdentite(const QVariantMap& infos)
{
    QList<QPair<QString, QString>> l;
    for (const auto& [cle, libelle] : champsIdentiteFiche) {
        const QString v = infos.value(QString::fromLatin1(cle)).toString();
        if (!v.isEmpty()) l.append({QString::fromUtf8(libelle), v});
    }
    return l;
}

bool HotelFicheClientScreen::estSociete() const { return hotel::valeurTexte(_sejour, "client_type") == QLatin1String("societe"); }

// The client's lines, used for both the page and the PDF so that the two agree. Name and type are
// always present; the telephone needs a value, and the company name needs both a value and a stay
// of type company. The identity lines from _infos come last.
QList<QPair<QString, QString>> HotelFicheClientScreen::lignesClient() const
{
    QList<QPair<QString, QString>> l{{QStringLiteral("Nom"), hotel::valeurTexte(_sejour, "client_nom")},
                                     {QStringLiteral("Type"), estSociete() ? QStringLiteral("Société") : QStringLiteral("Particulier")}};
    if (!hotel::valeurTexte(_sejour, "client_tel").isEmpty()) l.append({QStringLiteral("Téléphone"), hotel::valeurTexte(_sejour, "client_tel")});
    if (estSociete() && !hotel::valeurTexte(_sejour, "societe").isEmpty()) l.append({QStringLiteral("Société"), hotel::valeurTexte(_sejour, "societe")});
    return l + lignesIdentite(_infos);
}

// The stay's lines for both outputs. The page passes true and gets the billed duration as well;
// the PDF passes false and leaves it out. The number of days and the billed units come from
// _activite, so the activity has to be loaded first, while the other values are read from the
// stay.
QList<QPair<QString, QString>> HotelFicheClientScreen::lignesSejour(bool avecDuree) const
{
    const QString devise = texteOu(_activite.devise, QStringLiteral("FC"));
    // The actual exit date is shown once there is one, else the planned date.
    const QString sortie = hotel::valeurTexte(_sejour, "date_sortie_reelle").isEmpty() ? hotel::valeurTexte(_sejour, "date_sortie_prevue") : hotel::valeurTexte(_sejour, "date_sortie_reelle");
    QList<QPair<QString, QString>> l{{QStringLiteral("Chambre"), hotel::valeurTexte(_sejour, "chambre_numero")},
                                     {QStringLiteral("Entrée"), hotel::partieDate(hotel::valeurTexte(_sejour, "date_entree"))},
                                     {QStringLiteral("Sortie"), hotel::partieDate(sortie)},
                                     {QStringLiteral("Nombre de jours"), QString::number(qint64(_activite.nbJours))}};
    if (avecDuree)
        l.append({QStringLiteral("Durée facturée"), HotelService::_fmtQte(_activite.unitesFacturees) + QLatin1Char(' ')
                                                        + texteOu(_activite.mode, hotel::valeurTexte(_sejour, "mode_tarif"))});
    l.append({QStringLiteral("Mode / tarif"), hotel::valeurTexte(_sejour, "mode_tarif") + QStringLiteral(" · ")
                                                  + hotel::montantEnDevise(reel(_sejour.value(QStringLiteral("prix_unitaire"))), devise)});
    l.append({QStringLiteral("Statut"), hotel::valeurTexte(_sejour, "statut") == QLatin1String("cloture") ? QStringLiteral("Clôturé") : QStringLiteral("En cours")});
    return l;
}

// Loads the activity, then fills all the members that the page and the PDF read. Nothing is
// assigned before the wait succeeds, so a failed load leaves the former values in place.
QCoro::Task<> HotelFicheClientScreen::_load()
{
    QPointer<HotelFicheClientScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    const int generation = _chargement.commencer(_cadre);
    hotel::ActiviteSejour activite;
    try {
        activite = co_await service.activiteSejour(_sejour);
    } catch (const SqliteErreur& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e, QStringLiteral("La fiche du client n'a pas pu être chargée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e);
        co_return;
    }
    if (!moi || !_chargement.valable(this, generation)) co_return;
    _activite = activite;
    _infos = lireInfos(_sejour.value(QStringLiteral("infos_json")));
    // The company details and logo are read again on each load and kept, so _genererPdf works from
    // members alone. The name has a default because it heads the PDF; an empty address or
    // telephone just drops its line there.
    _entreprise = prefFiche("entreprise", QStringLiteral("Entreprise"));
    _adresse = prefFiche("adresse");
    _telephone = prefFiche("telephone");
    _logo = lireLogoRecu();
    _chargement.enCours = false;
    remplir();
    _cadre.pages->setCurrentIndex(2);
}

// Rebuilds the four cards (client, stay, activity, totals) from the loaded members. It empties
// _corps first, so it can run again after each reload without doubling the cards.
void HotelFicheClientScreen::remplir()
{
    viderDisposition(_corps);
    const QString devise = texteOu(_activite.devise, QStringLiteral("FC"));
    // Adds a framed card to the page and returns its inner layout for the caller to fill. The
    // style names the frame by its object name because QLabel is itself a QFrame: a plain QFrame
    // rule would draw the border and background around each label too.
    const auto carte = [this](const QString& nom, const QString& titre, bool sombre = false) {
        auto* c = new QFrame(_contenu);
        c->setObjectName(nom);
        c->setStyleSheet(sombre ? QStringLiteral("QFrame#%1{background:#0D47A1;border-radius:10px;} QLabel{color:white;}").arg(nom)
                                : QStringLiteral("QFrame#%1{background:palette(base);border:1px solid #E0E0E0;border-radius:10px;}").arg(nom));
        auto* l = new QVBoxLayout(c);
        if (!titre.isEmpty()) l->addWidget(etiquetteFiche(titre, c, QStringLiteral("font-weight:bold;font-size:15px;")));
        _corps->addWidget(c);
        return l;
    };
    // Adds one label and value pair. The style given applies to both sides; without one, only the
    // label turns grey. The row has no parent at first and receives one when it is added to the
    // card's layout.
    const auto ligne = [](QVBoxLayout* dans, const QString& libelle, const QString& valeur, const QString& css = {}) {
        auto* rang = new QWidget;
        rang->setObjectName(QStringLiteral("ligneFiche"));
        rang->setAccessibleName(libelle + QStringLiteral(" | ") + valeur);
        auto* h = new QHBoxLayout(rang);
        h->setContentsMargins(0, 1, 0, 1);
        auto* g = etiquetteFiche(libelle, rang, css.isEmpty() ? QStringLiteral("color:#616161;") : css);
        // A fixed label width lines the values up from one row to the next.
        g->setFixedWidth(170);
        h->addWidget(g);
        h->addWidget(etiquetteFiche(valeur, rang, css), 1);
        dans->addWidget(rang);
    };
    QVBoxLayout* client = carte(QStringLiteral("carteFicheClient"), QStringLiteral("Client"));
    for (const auto& [l, v] : lignesClient()) ligne(client, l, v);
    QVBoxLayout* sejour = carte(QStringLiteral("carteFicheSejour"), QStringLiteral("Séjour"));
    for (const auto& [l, v] : lignesSejour(true)) ligne(sejour, l, v);
    QVBoxLayout* activite = carte(QStringLiteral("carteFicheActivite"), QStringLiteral("Activités & consommations"));
    ligne(activite, QStringLiteral("Montant chambre"), hotel::montantEnDevise(_activite.montantChambre, devise));
    if (_activite.consommations.isEmpty()) activite->addWidget(etiquetteFiche(QStringLiteral("Aucune consommation."), _contenu, QStringLiteral("color:#757575;")));
    for (const QVariantMap& c : std::as_const(_activite.consommations)) {
        // A quantity of 2 reads "×2" and one of 1.5 reads "×1.50"; the date, when there is one,
        // goes on a second line under the name.
        QString gauche = hotel::valeurTexte(c, "libelle") + QStringLiteral(" ×") + quantiteFiche(reel(c.value(QStringLiteral("qte"))));
        const QString date = HotelService::fmtDateConso(c.value(QStringLiteral("date_conso")));
        if (!date.isEmpty()) gauche += QLatin1Char('\n') + date;
        // A consumption without a currency is shown in the stay's. The explicit black replaces the
        // grey that labels get by default.
        ligne(activite, gauche, hotel::montantEnDevise(reel(c.value(QStringLiteral("montant"))), texteOu(c.value(QStringLiteral("devise")), devise)), QStringLiteral("color:black;"));
    }
    auto* trait = new QFrame(_contenu);
    trait->setFrameShape(QFrame::HLine);
    activite->addWidget(trait);
    // With no consumptions the loop below runs zero times, so this line puts a zero total in the
    // stay's currency instead.
    if (_activite.consoParDevise.estVide()) ligne(activite, QStringLiteral("Total consommations"), QStringLiteral("0.00 ") + devise);
    for (const auto& [d, v] : _activite.consoParDevise.entrees()) ligne(activite, QStringLiteral("Total consommations (") + d + QLatin1Char(')'), hotel::montantEnDevise(v, d));

    QVBoxLayout* totaux = carte(QStringLiteral("carteFicheTotaux"), {}, true);
    const QString blanc = QStringLiteral("color:white;font-weight:bold;font-size:15px;");
    // Amounts in different currencies are never added together. One currency gives a single "TOTAL
    // GÉNÉRAL" line; with USD and FC there are two, "Total (USD)" and "Total (FC)".
    const bool plusieurs = _activite.totalParDevise.taille() >= 2;
    for (const auto& [d, v] : _activite.totalParDevise.entrees())
        ligne(totaux, plusieurs ? QStringLiteral("Total (") + d + QLatin1Char(')') : QStringLiteral("TOTAL GÉNÉRAL"), hotel::montantEnDevise(v, d), blanc);
    // The payment is a single amount in the stay's currency, shown with a minus sign and left out
    // when nothing was paid.
    if (_activite.dejaPaye > 0) ligne(totaux, QStringLiteral("Déjà payé"), QStringLiteral("- ") + hotel::montantEnDevise(_activite.dejaPaye, devise), QStringLiteral("color:#BBDEFB;"));
    auto* traitBlanc = new QFrame(_contenu);
    traitBlanc->setFrameShape(QFrame::HLine);
    traitBlanc->setStyleSheet(QStringLiteral("color:white;"));
    totaux->addWidget(traitBlanc);
    // No entry among the remainders means no loop turn below, so the zero is written here to keep
    // the line on the card.
    if (_activite.resteParDevise.estVide()) ligne(totaux, QStringLiteral("RESTE À PAYER"), QStringLiteral("0.00 ") + devise, blanc);
    // Counted apart from the totals, since the number of currencies left to pay need not equal the
    // number billed.
    const bool plusieursRestes = _activite.resteParDevise.taille() >= 2;
    for (const auto& [d, v] : _activite.resteParDevise.entrees())
        ligne(totaux, plusieursRestes ? QStringLiteral("Reste (") + d + QLatin1Char(')') : QStringLiteral("RESTE À PAYER"), hotel::montantEnDevise(v, d), blanc);
    majExport();
}

// Keeps the two export buttons in step with _exportant, and must be called after each change of
// that flag.
void HotelFicheClientScreen::majExport()
{
    _exportBarre->setEnabled(!_exportant);
    _exportBas->setEnabled(!_exportant);
}

// Lays out the client file and returns the PDF's bytes, without writing a file or querying
// anything. It follows the order of the page's cards and takes its lines from lignesClient and
// lignesSejour, so a line added there appears in both places.
QByteArray HotelFicheClientScreen::_genererPdf() const
{
    const QColor bleu(0x0D, 0x47, 0xA1), gris(0x61, 0x61, 0x61), grisClair(0x75, 0x75, 0x75);
    const QString devise = texteOu(_activite.devise, QStringLiteral("FC"));
    const auto st = [](double taille, bool gras = false, QColor c = Qt::black, Qt::Alignment al = Qt::AlignLeft) {
        StyleTexte s;
        s.taille = taille;
        s.gras = gras;
        s.couleur = c;
        s.alignement = al;
        return s;
    };
    // 595.28 by 841.89 points is A4 at 72 points per inch: 210 / 25.4 × 72 = 595.28.
    DocumentPdf doc(FormatPdf::points(595.28, 841.89, 20));
    ColonnePdf gauche;
    // Without a logo, the heading starts directly with the company name and no gap is left for the
    // picture.
    if (!_logo.isNull()) {
        gauche.image(_logo, 42, 42, Qt::AlignLeft);
        gauche.espace(4);
    }
    gauche.texte(_entreprise.toUpper(), st(15, true, bleu));
    if (!_adresse.isEmpty()) gauche.texte(_adresse, st(9));
    if (!_telephone.isEmpty()) gauche.texte(QStringLiteral("Tel: ") + _telephone, st(9));
    ColonnePdf boite;
    boite.texte(QStringLiteral("FICHE CLIENT"), st(12, true, Qt::black, Qt::AlignRight));
    boite.espace(2);
    boite.texte(QStringLiteral("Édité le ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")), st(8, false, Qt::black, Qt::AlignRight));
    StyleCadre cadreTitre;
    cadreTitre.trait = QColor(0x64, 0xB5, 0xF6);
    cadreTitre.fond = QColor(0xE3, 0xF2, 0xFD);
    cadreTitre.rayon = 4;
    cadreTitre.marge = 8;
    ColonnePdf droite;
    droite.cadre(boite, cadreTitre);
    doc.colonnes({{gauche, 1}, {droite, 1}}, 12);
    doc.espace(12);

    StyleCadre cadreBloc;
    cadreBloc.trait = QColor(0xBD, 0xBD, 0xBD);
    cadreBloc.rayon = 4;
    cadreBloc.marge = 8;
    const auto ligne = [&](ColonnePdf& c, const QString& l, const QString& v) {
        c.colonnes({{ColonnePdf().texte(l, st(9, false, gris)), 0, 150}, {ColonnePdf().texte(v, st(9)), 1}});
        c.espace(2);
    };
    // The content is gathered in a column of its own first, and only the finished column is put in
    // a frame on the document, followed by a gap before the next block.
    const auto bloc = [&](const QString& titre, const std::function<void(ColonnePdf&)>& contenu) {
        ColonnePdf c;
        c.texte(titre, st(11, true, bleu));
        c.espace(4);
        contenu(c);
        doc.cadre(c, cadreBloc);
        doc.espace(8);
    };
    bloc(estSociete() ? QStringLiteral("IDENTITÉ (SOCIÉTÉ)") : QStringLiteral("IDENTITÉ (PARTICULIER)"), [&](ColonnePdf& c) {
        for (const auto& [l, v] : lignesClient()) ligne(c, l, v);
    });
    bloc(QStringLiteral("SÉJOUR"), [&](ColonnePdf& c) {
        for (const auto& [l, v] : lignesSejour(false)) ligne(c, l, v);
    });
    bloc(QStringLiteral("ACTIVITÉS & CONSOMMATIONS"), [&](ColonnePdf& c) {
        ligne(c, QStringLiteral("Montant chambre"), hotel::montantEnDevise(_activite.montantChambre, devise));
        if (_activite.consommations.isEmpty()) c.texte(QStringLiteral("Aucune consommation."), st(9, false, grisClair));
        for (const QVariantMap& x : _activite.consommations) {
            QString g = hotel::valeurTexte(x, "libelle") + QStringLiteral(" x") + quantiteFiche(reel(x.value(QStringLiteral("qte"))));
            const QString date = HotelService::fmtDateConso(x.value(QStringLiteral("date_conso")));
            // Here the date follows the name in brackets on the same line, where the page puts it
            // underneath.
            if (!date.isEmpty()) g += QStringLiteral("  (") + date + QLatin1Char(')');
            c.espace(1);
            c.ligne(g, hotel::montantEnDevise(reel(x.value(QStringLiteral("montant"))), texteOu(x.value(QStringLiteral("devise")), devise)), st(9), st(9));
            c.espace(1);
        }
        c.separateur();
        // With no consumptions this loop prints nothing, and the block ends on its separator
        // without the zero total that the page shows.
        for (const auto& [d, v] : _activite.consoParDevise.entrees()) ligne(c, QStringLiteral("Total consommations (") + d + QLatin1Char(')'), hotel::montantEnDevise(v, d));
    });
    ColonnePdf t;
    // The same rule as on the page: the currency is named in the label only when there are at
    // least two.
    const bool plusieurs = _activite.totalParDevise.taille() >= 2;
    for (const auto& [d, v] : _activite.totalParDevise.entrees())
        t.ligne(plusieurs ? QStringLiteral("Total (") + d + QLatin1Char(')') : QStringLiteral("TOTAL GÉNÉRAL"), hotel::montantEnDevise(v, d), st(13, true, Qt::white),
                st(13, true, Qt::white));
    if (_activite.dejaPaye > 0) {
        t.espace(4);
        t.ligne(QStringLiteral("Déjà payé"), QStringLiteral("- ") + hotel::montantEnDevise(_activite.dejaPaye, devise), st(11, false, Qt::white), st(11, false, Qt::white));
    }
    t.espace(4);
    t.separateur(0.8, 1);
    t.espace(4);
    // An empty set of remainders still prints a zero line, so the last block always ends on what
    // is left to pay.
    if (_activite.resteParDevise.estVide())
        t.ligne(QStringLiteral("RESTE À PAYER"), QStringLiteral("0.00 ") + devise, st(13, true, Qt::white), st(13, true, Qt::white));
    const bool plusieursRestes = _activite.resteParDevise.taille() >= 2;
    for (const auto& [d, v] : _activite.resteParDevise.entrees())
        t.ligne(plusieursRestes ? QStringLiteral("Reste (") + d + QLatin1Char(')') : QStringLiteral("RESTE À PAYER"), hotel::montantEnDevise(v, d),
                st(13, true, Qt::white), st(13, true, Qt::white));
    StyleCadre cadreTotaux;
    cadreTotaux.trait = QColor();
    cadreTotaux.fond = bleu;
    cadreTotaux.rayon = 4;
    cadreTotaux.marge = 10;
    doc.cadre(t, cadreTotaux);
    return doc.construire(QStringLiteral("Fiche client"));
}

// Writes the PDF to a temporary file and then offers what to do with it. A failure in layout or in
// writing is reported with its text and the options dialog is not opened.
QCoro::Task<> HotelFicheClientScreen::_exporterPdf()
{
    // Both buttons lead here, so a call that arrives during an export is dropped.
    if (_exportant) co_return;
    QPointer<HotelFicheClientScreen> moi(this);
    _exportant = true;
    majExport();
    QString fichier;
    try {
        const QByteArray pdf = _genererPdf();
        // The clock in milliseconds is part of the name, which keeps successive exports in
        // separate files.
        fichier = Dossiers::assurer(Dossiers::temporaire()) + QStringLiteral("/fiche_client_") + QString::number(Horloge::msDepuisEpoque())
                  + QStringLiteral(".pdf");
        hotel::ecrireDocument(fichier, pdf);
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QStringLiteral("Erreur PDF : ") + QString::fromUtf8(e.what()));
        // The name may already be set when the write fails; clearing it is what stops the dialog
        // below from offering an unusable file.
        fichier.clear();
    }
    if (!moi) co_return;
    // The flag is released before the dialog opens, so the buttons work again whatever is chosen
    // there, or if nothing is.
    _exportant = false;
    majExport();
    if (!fichier.isEmpty()) co_await _showPdfOptions(fichier);
}

// Lets the user view, share or save the generated file. The path is taken by value because the
// coroutine still needs it after the dialog, when the caller's string might be gone.
QCoro::Task<> HotelFicheClientScreen::_showPdfOptions(QString fichier)
{
    QPointer<HotelFicheClientScreen> moi(this);
    const QList<QPair<QString, QString>> boutons{{QStringLiteral("Afficher"), QStringLiteral("ficheAfficher")},
                                                 {QStringLiteral("Partager"), QStringLiteral("fichePartager")},
                                                 {QStringLiteral("Sauvegarder"), QStringLiteral("ficheSauvegarder")}};
    const QString nom = QStringLiteral("DialogueFicheGeneree");
    const QString titre = QStringLiteral("Fiche générée");
    const QString texteDialogue = QStringLiteral("Choisissez une action");
    // The result is compared with the positions in boutons: 0 shows, 1 shares and 2 saves.
    // Reordering the buttons means changing the tests below, and any other value does nothing.
    const int choix = co_await hotel::choixParBoutons(this, nom, titre, texteDialogue, boutons);
    if (!moi) co_return;
    if (choix == 0) hotel::ouvrirDocument(this, fichier);
    if (choix == 1)
        if (const auto e = partagerFichier(fichier, QString(), QStringLiteral("Fiche client - ") + _entreprise)) hotel::signalerEchec(this, *e);
    if (choix == 2) {
        // The name goes down to the second, so two saves within the same second use the same file
        // and the later one replaces the earlier.
        const QString cible = Dossiers::assurer(Dossiers::norvanta()) + QStringLiteral("/fiche_")
                              + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
        // QFile::copy does not overwrite an existing file, so one of the same name has to be
        // removed first. When there is none, remove just returns false.
        QFile::remove(cible);
        if (!QFile::copy(fichier, cible)) {
            hotel::signalerEchec(this, QStringLiteral("Erreur sauvegarde : ") + QStringLiteral("copie impossible vers ") + cible);
            co_return;
        }
        // Opens the saved copy rather than the temporary file, so the user is looking at the
        // document that was kept.
        hotel::ouvrirDocument(this, cible);
    }
}
}
