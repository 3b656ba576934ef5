/*
 * Runs the workers' screen: it loads the rows of the current branch, narrows them by the search
 * text, shows them as cards or a table, and opens the edit sheet, the card designer, the exchanges
 * and the payroll reports from there. A write follows one path: the sheet's values are checked and
 * stored, the list is read again, then the rows are sent to the server. The steps that wait are
 * coroutines, and those that use members after a wait first test a QPointer to the screen.
 * _enCours counts the operations under way, _isLoading drives the progress bar and _isSaving
 * blocks a second write.
 */
#include "personnel/gestion_personnel.h"
#include "components/texte_affiche.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "personnel/avatar_travailleur.h"
#include "personnel/code_presence.h"
#include "personnel/rapports_paie.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include <QFile>
#include <optional>
#include <QDir>
#include "personnel/regles_personnel.h"
#include "ecrans_secteur/outils_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "utilisateurs/succursale_picker.h"
#include <qcoro/qcorosignal.h>
#include <QCalendarWidget>
#include <QCborMap>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace personnel;
using namespace outils_ecrans;

namespace {
// An absent key and a null value both read as empty text, so callers need only test isEmpty.
QString valeurDe(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }
QString ouTiretG(const QString& t) { return t.isEmpty() ? QStringLiteral("—") : t; }

// A register cell's plain text, bold or in a colour of its own.
QLabel* etiquetteCellule(const QString& texte, QWidget* parent, bool gras, std::optional<QColor> couleur)
{
    auto* l = new QLabel(texte, parent);
    // QLabel guesses the format by default, so a stored name containing something like <b> would
    // be rendered as markup; plain text shows it as typed.
    l->setTextFormat(Qt::PlainText);
    if (gras) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    if (couleur) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, *couleur);
        l->setPalette(p);
    }
    return l;
}

// Base salary and bonus are added, then written the French way with two decimals and the currency:
// 1500 and 250.5 in USD give 1 750,50 USD.
QString montantTravailleur(const QVariantMap& t)
{
    const double total = versDouble(t.value(QStringLiteral("salaire"))) + versDouble(t.value(QStringLiteral("prime")));
    return QLocale(QLocale::French).toString(total, 'f', 2) + QLatin1Char(' ') + valeurDe(t, "devise");
}

// Trimming removes the space left in front when the title is empty; with both parts empty the
// result is empty too.
QString nomAffiche(const QVariantMap& t) { return (valeurDe(t, "civilite") + QLatin1Char(' ') + valeurDe(t, "nom")).trimmed(); }

// The visible label is also the object name, and FeuilleTravailleur::champ finds the field again
// by it. Changing a label therefore means changing every lookup that uses it.
QLineEdit* champTexte(QWidget* parent, const QString& nom) { return outils_ecrans::champNomme(parent, nom, nom); }

QComboBox* listeChoix(QWidget* parent, const QString& nom, const QStringList& valeurs)
{
    QComboBox* c = outils_ecrans::choixNomme(parent, nom, nom);
    c->addItems(valeurs);
    return c;
}

// A stored choice that is not one of the list's is shown as it is, so an edit keeps it.
void choisirValeur(QComboBox* c, const QString& valeur, const QString& repli)
{
    // The fallback replaces only an empty value. A stored "Dr" is not among Mr, Mme and Mlle, so
    // it must be added first: on a list that is not editable, setCurrentText ignores a text it
    // does not contain.
    const QString v = valeur.isEmpty() ? repli : valeur;
    if (c->findText(v) < 0) c->addItem(v);
    c->setCurrentText(v);
}

// The date picker of a read-only date field, "yyyy-MM-dd"; by default from 1900 to today.
void choisirDate(QWidget* parent, QLineEdit* champ, QDate min = QDate(1900, 1, 1), QDate max = QDate())
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("choixDate"));
    d->setWindowTitle(champ->accessibleName());
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setLocale(QLocale(QLocale::French));
    // An invalid max is turned into today here, when the picker opens, not when the form is built;
    // a form left open past midnight thus accepts the new day.
    cal->setDateRange(min, max.isValid() ? max : Horloge::maintenant().date());
    // An empty or unreadable text gives an invalid date, and the calendar then starts on today
    // instead.
    const QDate actuelle = QDate::fromString(champ->text(), QStringLiteral("yyyy-MM-dd"));
    cal->setSelectedDate(actuelle.isValid() ? actuelle : Horloge::maintenant().date());
    v->addWidget(cal);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OK"));
    v->addWidget(b);
    // The dialog does not own the field, so OK checks that the field still exists before writing
    // to it. The calendar is the dialog's own child and lives as long as it does.
    QPointer<QLineEdit> garde(champ);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(b, &QDialogButtonBox::accepted, d, [d, cal, garde] {
        if (garde) garde->setText(cal->selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
        d->accept();
    });
    d->setModal(true);
    d->open();
}

}

// A form's row of a read-only date field and its calendar button (an invalid end: today).
static void ligneDate(QWidget* parent, QFormLayout* form, const QString& libelle, QDate min, QDate max)
{
    auto* h = new QHBoxLayout;
    auto* e = champTexte(parent, libelle);
    // With typing blocked, the text is either the stored one or a date written by the calendar, so
    // picked dates have the yyyy-MM-dd form that choisirDate reads back.
    e->setReadOnly(true);
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("Choisir ") + libelle);
    b->setAccessibleName(QStringLiteral("Choisir ") + libelle);
    poserIcone(b, QStringLiteral("calendar_today"));
    // The limits are copied into the handler as they are, so an invalid max travels on to
    // choisirDate and is resolved at each click.
    QObject::connect(b, &QToolButton::clicked, parent, [parent, e, min, max] { choisirDate(parent, e, min, max); });
    h->addWidget(e, 1);
    h->addWidget(b);
    form->addRow(libelle, h);
}

// An empty row means a new worker: the id stays 0, which valeurs and _saveTravailleur take as an
// addition. The order matters, because the fields are looked up by object name: they must all be
// created before the block that fills them, and before montrerPhoto reads the name.
FeuilleTravailleur::FeuilleTravailleur(QWidget* ecran, const QVariantMap& t) : FeuilleBas(ecran, 0.92, QStringLiteral("FeuilleTravailleur")), _ligne(t)
{
    const bool edition = !t.isEmpty();
    _id = edition ? t.value(QStringLiteral("id")).toLongLong() : 0;
    _photo = valeurDe(t, "photo");
    _photoUrl = valeurDe(t, "photo_url");
    auto* externe = new QVBoxLayout(panneau());
    auto* defil = new QScrollArea(panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defil);
    defil->setWidget(contenu);
    externe->addWidget(defil);
    auto* l = new QVBoxLayout(contenu);
    auto* titre = new QLabel(edition ? QStringLiteral("Modifier Travailleur") : QStringLiteral("Ajouter Travailleur"), contenu);
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre, 0, Qt::AlignHCenter);
    _avatar = new QToolButton(contenu);
    _avatar->setObjectName(QStringLiteral("Photo du travailleur"));
    _avatar->setAccessibleName(QStringLiteral("Photo du travailleur"));
    _avatar->setIconSize(QSize(92, 92));
    _avatar->setAutoRaise(true);
    l->addWidget(_avatar, 0, Qt::AlignHCenter);
    auto* aide = new QLabel(QStringLiteral("Touchez pour ajouter / changer la photo"), contenu);
    aide->setStyleSheet(QStringLiteral("color:#6B7280;font-size:11px;"));
    l->addWidget(aide, 0, Qt::AlignHCenter);
    connect(_avatar, &QToolButton::clicked, this, [this] { choisirPhoto(); });

    auto* form = new QFormLayout;
    auto* ligneMat = new QHBoxLayout;
    auto* mat = champTexte(contenu, QStringLiteral("Matricule"));
    ligneMat->addWidget(mat, 1);
    if (edition) {
        // An existing worker keeps its number: the photo upload names the worker by it, and
        // valeurs sends it back unchanged under iu.
        mat->setReadOnly(true);
        mat->setText(valeurDe(t, "iu"));
    } else {
        auto* nouveau = new QToolButton(contenu);
        nouveau->setObjectName(QStringLiteral("Nouveau matricule"));
        nouveau->setAccessibleName(QStringLiteral("Nouveau matricule"));
        nouveau->setToolTip(QStringLiteral("Nouveau matricule"));
        poserIcone(nouveau, QStringLiteral("refresh"));
        connect(nouveau, &QToolButton::clicked, this, &FeuilleTravailleur::genererMatricule);
        ligneMat->addWidget(nouveau);
    }
    form->addRow(QStringLiteral("Matricule"), ligneMat);
    auto* nom = champTexte(contenu, QStringLiteral("Nom complet"));
    form->addRow(QStringLiteral("Nom complet"), nom);
    // The avatar is computed from the name as well as the photo path, so it is drawn again at each
    // change of the name, including when the stored name is filled in below.
    connect(nom, &QLineEdit::textChanged, this, &FeuilleTravailleur::montrerPhoto);
    form->addRow(QStringLiteral("Civilité"), listeChoix(contenu, QStringLiteral("Civilité"), {"Mr", "Mme", "Mlle"}));
    // The invalid end date makes choisirDate stop at today, so neither the birth date nor the
    // entry date can be picked in the future.
    const auto champDate = [&](const QString& libelle) { ligneDate(contenu, form, libelle, QDate(1900, 1, 1), QDate()); };
    champDate(QStringLiteral("Date de naissance"));
    form->addRow(QStringLiteral("État civil"), listeChoix(contenu, QStringLiteral("État civil"), {"Marié", "Célibataire", "Veuf", "Autre"}));
    for (const QString& n : {QStringLiteral("Fonction"), QStringLiteral("Téléphone"), QStringLiteral("Email"), QStringLiteral("Adresse"),
                             QStringLiteral("Salaire de base"), QStringLiteral("Prime")})
        form->addRow(n, champTexte(contenu, n));
    // These hints only steer an on-screen keyboard and do not refuse other characters; the amounts
    // are checked in valeurs when the sheet is saved.
    champ(QStringLiteral("Téléphone"))->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    champ(QStringLiteral("Email"))->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    champ(QStringLiteral("Salaire de base"))->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    champ(QStringLiteral("Prime"))->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    champDate(QStringLiteral("Date d'entrée"));
    form->addRow(QStringLiteral("Devise"), listeChoix(contenu, QStringLiteral("Devise"), {"FC", "FCFA", "USD", "EUR"}));
    l->addLayout(form);

    auto* boutons = new QHBoxLayout;
    _annuler = new QPushButton(QStringLiteral("Annuler"), contenu);
    _annuler->setObjectName(QStringLiteral("Annuler"));
    _annuler->setStyleSheet(QStringLiteral("color:#F44336;"));
    connect(_annuler, &QPushButton::clicked, this, &FeuilleBas::fermer);
    _enregistrer = new QPushButton(QStringLiteral("Enregistrer"), contenu);
    _enregistrer->setObjectName(QStringLiteral("Enregistrer"));
    _enregistrer->setDefault(true);
    _progres = new QProgressBar(contenu);
    _progres->setObjectName(QStringLiteral("enregistrementTravailleur"));
    // A range from 0 to 0 makes the bar a busy indicator, as the length of a save is not known.
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(6);
    _progres->hide();
    boutons->addWidget(_annuler);
    boutons->addWidget(_enregistrer);
    boutons->addWidget(_progres, 1);
    l->addLayout(boutons);
    l->addStretch();

    if (edition) {
        nom->setText(valeurDe(t, "nom"));
        champ(QStringLiteral("Date de naissance"))->setText(valeurDe(t, "date_naissance"));
        champ(QStringLiteral("Date d'entrée"))->setText(valeurDe(t, "date_entree"));
        // The labels are UTF-8 literals, so they go through fromUtf8: read as Latin-1, "Téléphone"
        // would not match the field's object name and champ would return null.
        for (const auto& [n, cle] : {std::pair{"Fonction", "fonction"}, std::pair{"Téléphone", "telephone"}, std::pair{"Email", "email"},
                                     std::pair{"Adresse", "adresse"}})
            champ(QString::fromUtf8(n))->setText(valeurDe(t, cle));
        // Plain digits, never an exponent, so that the amount reads back as it was stored.
        champ(QStringLiteral("Salaire de base"))->setText(QString::number(versDouble(t.value(QStringLiteral("salaire"))), 'f', QLocale::FloatingPointShortest));
        champ(QStringLiteral("Prime"))->setText(QString::number(versDouble(t.value(QStringLiteral("prime"))), 'f', QLocale::FloatingPointShortest));
    } else {
        genererMatricule();
    }
    // These run for both modes, since an empty row simply yields the fallbacks. The currency
    // fallback differs: a stored worker without a currency shows FC, while a new one starts in
    // USD.
    choisirValeur(choix(QStringLiteral("Civilité")), valeurDe(t, "civilite"), QStringLiteral("Mr"));
    choisirValeur(choix(QStringLiteral("État civil")), valeurDe(t, "etat_civil"), QStringLiteral("Célibataire"));
    choisirValeur(choix(QStringLiteral("Devise")), valeurDe(t, "devise"), edition ? QStringLiteral("FC") : QStringLiteral("USD"));
    montrerPhoto();
    nom->setFocus();
}

// The lookup compares object names exactly, accents included, and returns null when none matches.
// The callers use the result without a test, so a name passed here must be one given when the form
// was built.
QLineEdit* FeuilleTravailleur::champ(const QString& nom) const { return panneau()->findChild<QLineEdit*>(nom); }
QComboBox* FeuilleTravailleur::choix(const QString& nom) const { return panneau()->findChild<QComboBox*>(nom); }

void FeuilleTravailleur::genererMatricule() { champ(QStringLiteral("Matricule"))->setText(nouveauMatricule()); }

void FeuilleTravailleur::montrerPhoto()
{
    // A photo picked in this sheet is shown in place of the stored one, but _photo itself does not
    // change; the picked path leaves the sheet separately, through photoChoisie.
    const QString chemin = _photoChoisie.isEmpty() ? _photo : _photoChoisie;
    _avatar->setIcon(QIcon(avatarDepuis(chemin, champ(QStringLiteral("Nom complet"))->text(), 92)));
}

QCoro::Task<> FeuilleTravailleur::choisirPhoto()
{
    QPointer<FeuilleTravailleur> moi(this);
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::images), QStringLiteral("choisir"),
                                                      QCborMap{{QStringLiteral("titre"), QStringLiteral("Photo du travailleur")}});
    if (!moi) co_return;
    // A failed call, an answer that is not text and an empty path all leave the previous photo in
    // place, without a message.
    if (!r.ok || !r.valeur.isString() || r.valeur.toString().isEmpty()) co_return;
    _photoChoisie = r.valeur.toString();
    montrerPhoto();
}

// While saving, the busy bar takes the place of the save button, so it cannot be clicked twice,
// and Annuler is disabled. _saveTravailleur switches this back only after a failure, because
// success closes the sheet.
void FeuilleTravailleur::enregistrement(bool oui)
{
    _enregistrer->setVisible(!oui);
    _progres->setVisible(oui);
    _annuler->setEnabled(!oui);
}

// Returns the row to store, or nullopt with the reason in French. The checks stop at the first
// refusal, in the order name, base salary, bonus. On a refusal message is written without a null
// test, so callers must pass a real address; on success it is left alone.
std::optional<QVariantMap> FeuilleTravailleur::valeurs(QString* message) const
{
    const QString nom = champ(QStringLiteral("Nom complet"))->text();
    if (nom.trimmed().isEmpty()) {
        *message = QStringLiteral("Le nom est obligatoire");
        return std::nullopt;
    }
    // The currency is read before the amounts because montantSaisi takes it along with the typed
    // text for both of them.
    const QString devise = choix(QStringLiteral("Devise"))->currentText();
    const nombres::Saisie salaire = montantSaisi(champ(QStringLiteral("Salaire de base"))->text(), devise);
    if (!salaire) {
        *message = QStringLiteral("Salaire de base invalide : ") + salaire.erreur;
        return std::nullopt;
    }
    const nombres::Saisie prime = montantSaisi(champ(QStringLiteral("Prime"))->text(), devise);
    if (!prime) {
        *message = QStringLiteral("Prime invalide : ") + prime.erreur;
        return std::nullopt;
    }
    // A worker without a photo is stored with "no", a value the card helpers read as empty text. A
    // newly picked photo is not in this map: _saveTravailleur hands it over on its own.
    QVariantMap v{{"nom", nom},
                  {"civilite", choix(QStringLiteral("Civilité"))->currentText()},
                  {"date_naissance", champ(QStringLiteral("Date de naissance"))->text()},
                  {"etat_civil", choix(QStringLiteral("État civil"))->currentText()},
                  {"fonction", champ(QStringLiteral("Fonction"))->text()},
                  {"telephone", champ(QStringLiteral("Téléphone"))->text()},
                  {"email", champ(QStringLiteral("Email"))->text()},
                  {"adresse", champ(QStringLiteral("Adresse"))->text()},
                  {"salaire", salaire.valeur},
                  {"date_entree", champ(QStringLiteral("Date d'entrée"))->text()},
                  {"iu", champ(QStringLiteral("Matricule"))->text()},
                  {"prime", prime.valeur},
                  {"devise", choix(QStringLiteral("Devise"))->currentText()},
                  {"photo", _photo.isEmpty() ? QStringLiteral("no") : _photo}};
    // An edited worker stays in its own branch.
    if (_id != 0 && _ligne.contains(QStringLiteral("id_suc"))) v.insert(QStringLiteral("id_suc"), _ligne.value(QStringLiteral("id_suc")));
    return v;
}

// The context is read first, since the administrator's cursor and tooltip, the subtitle and the
// load depend on it. The first call to afficher comes after the search field, the bar and the
// stack are built, because it uses all three.
GestionPersonnel::GestionPersonnel(QWidget* parent) : EcranModule(QStringLiteral("GestionPersonnel"), QStringLiteral("Travailleurs"), parent)
{
    _c = ContextePersonnel::lire();
    _sousTitre = new QLabel(this);
    _sousTitre->setObjectName(QStringLiteral("succursaleAffichee"));
    _sousTitre->setStyleSheet(QStringLiteral("color:#6B7280;font-size:12px;"));
    // A QLabel has no clicked signal, so mouse events on the title and subtitle are caught in
    // eventFilter. The filter is installed for everybody; the administrator's right is tested
    // there.
    titre()->installEventFilter(this);
    _sousTitre->installEventFilter(this);
    if (_c.estAdmin()) {
        titre()->setCursor(Qt::PointingHandCursor);
        _sousTitre->setCursor(Qt::PointingHandCursor);
        titre()->setToolTip(QStringLiteral("Choisir la succursale"));
    }

    auto* qr = new QToolButton(this);
    qr->setObjectName(QStringLiteral("QR de pointage présence"));
    qr->setAccessibleName(qr->objectName());
    qr->setToolTip(qr->objectName());
    qr->setAutoRaise(true);
    poserIcone(qr, QStringLiteral("qr_code_2"), Qt::white);
    connect(qr, &QToolButton::clicked, this, [this] { _showPresenceQr(); });
    ajouterAction(qr);
    ajouterAction(new Logo(32, this));
    // boutonMenu receives the address of _menu and sets it, so this call must stay ahead of every
    // use of the menu.
    QToolButton* bMenu = boutonMenu(this, &_menu);
    _menu->setObjectName(QStringLiteral("menuPersonnel"));
    // valeur serves twice: as the action's object name and as the key compared in the handler
    // below. An entry whose value matches no test there ends in the "Pas encore disponible"
    // message, so a new entry needs its own branch.
    const struct {
        const char* valeur;
        const char* libelle;
        const char* icone;
    } entrees[] = {{"Importer", "Importer les travailleurs", "download"},
                   {"Envoi", "Exporter les travailleurs", "upload"},
                   {"Presence", "Présence des travailleurs", "how_to_reg"},
                   {"Sorties", "Sorties & déplacements", "directions_walk"},
                   {"Cartes", "Cartes de service", "badge"},
                   {"CartesMasse", "Imprimer les cartes (liste filtrée)", "print"},
                   {"ImgExport", "Exporter les photos", "cloud_upload"},
                   {"ImgImport", "Importer les photos", "cloud_download"},
                   {"Etat de Paie", "Etat de Paie", "payments"},
                   {"Historique de Paie", "Historique de Paie", "history"}};
    for (const auto& e : entrees) {
        QAction* a = _menu->addAction(icone(QString::fromLatin1(e.icone)), texteSansRaccourci(QString::fromUtf8(e.libelle)));
        const QString valeur = QString::fromLatin1(e.valeur);
        a->setObjectName(valeur);
        connect(a, &QAction::triggered, this, [this, valeur] {
            if (valeur == QLatin1String("Envoi")) envoiTravailleurs();
            else if (valeur == QLatin1String("Importer")) _recevoirTravailleurs();
            else if (valeur == QLatin1String("ImgExport")) echangerPhotos(true);
            else if (valeur == QLatin1String("ImgImport")) echangerPhotos(false);
            else if (valeur == QLatin1String("Etat de Paie")) rapportPaie(false);
            else if (valeur == QLatin1String("Historique de Paie")) rapportPaie(true);
            else if (valeur == QLatin1String("Presence")) ouvrirEcran(QStringLiteral("PresencesTravailleurScreen"));
            else if (valeur == QLatin1String("Sorties")) ouvrirEcran(QStringLiteral("SortiesTravailleurScreen"));
            else if (valeur == QLatin1String("Cartes")) _choisirTravailleurPourCarte();
            else if (valeur == QLatin1String("CartesMasse")) _imprimerCartesMasse();
            else dire(QStringLiteral("Pas encore disponible sur cet appareil"), BarreMessage::orange());
        });
    }
    ajouterAction(bMenu);

    corps()->addWidget(_sousTitre);
    _recherche = champTexte(this, QStringLiteral("Rechercher par nom ou matricule..."));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher par nom ou matricule..."));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    connect(_recherche, &QLineEdit::textChanged, this, &GestionPersonnel::_filterTravailleurs);
    corps()->addWidget(_recherche);
    _progres = new QProgressBar(this);
    _progres->setObjectName(QStringLiteral("chargementTravailleurs"));
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(4);
    _progres->setTextVisible(false);
    corps()->addWidget(_progres);
    _pile = new QStackedWidget(this);
    _vide = new QLabel(_pile);
    _vide->setObjectName(QStringLiteral("videTravailleurs"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:#6B7280;"));
    _liste = new ListeAdaptative(820, QStringLiteral("listeTravailleurs"), _pile);
    _liste->setMargeBas(64);
    _pile->addWidget(_vide);
    _pile->addWidget(_liste);
    corps()->addWidget(_pile, 1);
    auto* ajouter = new QPushButton(QStringLiteral("Ajouter Travailleur"), this);
    ajouter->setObjectName(QStringLiteral("Ajouter Travailleur"));
    poserIcone(ajouter, QStringLiteral("add"));
    ajouter->setMinimumHeight(44);
    connect(ajouter, &QPushButton::clicked, this, [this] { _showAddEditTravailleurModal(); });
    corps()->addWidget(ajouter, 0, Qt::AlignRight);
    afficher();
    assurerTableTravailleurs();
    // A QCoro task starts at once and goes on when the returned object is dropped, so the
    // constructor ends while the rows are still being read, and they appear later.
    _loadTravailleurs();
}

bool GestionPersonnel::eventFilter(QObject* o, QEvent* e)
{
    // Only an administrator's release on one of the two labels opens the branch picker. The event
    // is still passed to the base class, so the labels keep their normal behaviour.
    if ((o == titre() || o == _sousTitre) && e->type() == QEvent::MouseButtonRelease && _c.estAdmin()) _chooseSuccursale();
    return EcranModule::eventFilter(o, e);
}

// Results can arrive long after the action that asked for them, so a message is shown only while
// ecranToujoursAffiche accepts this screen, and is dropped otherwise.
void GestionPersonnel::dire(const QString& m, const QColor& couleur)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, couleur);
}

// An empty filtreSuc means all branches. It is sent as id_suc all the same, so that the opened
// screen finds the key present and can tell this choice from no choice. Without a navigator
// nothing opens.
void GestionPersonnel::ouvrirEcran(const QString& nom)
{
    const QString libelle = _c.filtreSuc.isEmpty() ? QStringLiteral("Toutes les succursales") : _c.nomSuccursale;
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(nom, {{QStringLiteral("id_suc"), _c.filtreSuc}, {QStringLiteral("nom_succursale"), libelle}}));
}

QCoro::Task<> GestionPersonnel::_loadTravailleurs()
{
    QPointer<GestionPersonnel> moi(this);
    ++_enCours;
    _isLoading = true;
    afficher();
    QString erreur;
    QVariantList lignes;
    // Database errors are worded by messageEchecBase around a French sentence, while other
    // exceptions show their own text behind a prefix. Both only fill erreur here, because the
    // screen must be tested before anything is shown.
    try {
        lignes = co_await chargerTravailleurs(_c);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La liste des travailleurs n'a pas pu être chargée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur chargement: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    --_enCours;
    _isLoading = false;
    // A failed load changes neither list, so the rows read before stay on the screen beside the
    // error message.
    if (erreur.isEmpty()) {
        _travailleurs = lignes;
        _filtres = lignes;
    } else {
        dire(erreur, BarreMessage::rouge());
    }
    afficher();
}

void GestionPersonnel::_filterTravailleurs()
{
    // The filter starts from the full list each time, not from the last result; otherwise deleting
    // a letter of the search could not bring rows back.
    _filtres = filtrerTravailleurs(_travailleurs, _recherche->text());
    afficher();
}

void GestionPersonnel::afficher()
{
    _sousTitre->setText(_c.filtreSuc.isEmpty() ? QStringLiteral("Toutes les succursales") : _c.nomSuccursale);
    if (_c.estAdmin()) _sousTitre->setText(_sousTitre->text() + QStringLiteral(" ▾"));
    _progres->setVisible(_isLoading);
    // During a load the page already shown stays as it is under the bar, so the "no worker" text
    // does not replace the rows for a moment at each refresh.
    if (_isLoading) return;
    if (_filtres.isEmpty()) {
        // An empty result has two causes: without a search text no worker is registered, with one
        // nothing matched it.
        _vide->setText(_recherche->text().isEmpty() ? QStringLiteral("Aucun travailleur enregistré") : QStringLiteral("Aucun résultat trouvé"));
        _pile->setCurrentWidget(_vide);
        return;
    }
    _pile->setCurrentWidget(_liste);
    // The builders hold their own copy of the rows, so index i still points to the right worker if
    // they run after a later load or search has replaced _filtres. The copy costs little, as Qt
    // shares the data until one side changes.
    const QVariantList lignes = _filtres;
    QPointer<GestionPersonnel> moi(this);
    _liste->remplir(
        int(lignes.size()),
        [lignes, moi](int i, QWidget* parent) -> QWidget* {
            const QVariantMap t = lignes.at(i).toMap();
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("carteTravailleur"));
            carte->setAccessibleName(nomAffiche(t));
            carte->setFrameShape(QFrame::StyledPanel);
            auto* v = new QVBoxLayout(carte);
            auto* haut = new QHBoxLayout;
            auto* photo = new QLabel(carte);
            photo->setPixmap(avatarTravailleur(t, 52));
            haut->addWidget(photo);
            auto* noms = new QVBoxLayout;
            // This label is rich text because of the bold tags, so the name is escaped; a name
            // such as "A<B" would otherwise be read as the start of a tag.
            auto* n = new QLabel(QStringLiteral("<b>") + nomAffiche(t).toHtmlEscaped() + QStringLiteral("</b>"), carte);
            noms->addWidget(n);
            if (!valeurDe(t, "fonction").isEmpty()) {
                auto* f = new QLabel(valeurDe(t, "fonction"), carte);
                f->setStyleSheet(QStringLiteral("color:#6B7280;font-size:11px;"));
                noms->addWidget(f);
            }
            haut->addLayout(noms, 1);
            auto* montant = new QLabel(montantTravailleur(t), carte);
            montant->setObjectName(QStringLiteral("salaireTravailleur"));
            montant->setStyleSheet(QStringLiteral("color:#2E7D32;font-weight:bold;background:#E8F5E9;border-radius:8px;padding:2px 6px;"));
            haut->addWidget(montant, 0, Qt::AlignTop);
            v->addLayout(haut);
            for (const QString& info : {ouTiretG(valeurDe(t, "telephone")), ouTiretG(valeurDe(t, "iu")),
                                        QStringLiteral("Entrée : ") + ouTiretG(valeurDe(t, "date_entree"))}) {
                auto* l = new QLabel(info, carte);
                l->setStyleSheet(QStringLiteral("color:#6B7280;"));
                v->addWidget(l);
            }
            auto* trait = new QFrame(carte);
            trait->setFrameShape(QFrame::HLine);
            v->addWidget(trait);
            // The list may ask for a card after the screen is gone, and the card is then built
            // without its buttons, since their handlers belong to the screen.
            if (moi) v->addWidget(moi->boutonsLigne(t, carte, true));
            return carte;
        },
        {QString(), QStringLiteral("Nom / Fonction"), QStringLiteral("Téléphone"), QStringLiteral("Matricule"), QStringLiteral("Salaire"),
         QStringLiteral("Entrée"), QStringLiteral("Actions")},
        [lignes, moi](int i, QWidget* parent) {
            const QVariantMap t = lignes.at(i).toMap();
            auto* photo = new QLabel(parent);
            photo->setPixmap(avatarTravailleur(t, 36));
            // Rows are built again at each keystroke of the search: plain texts with their font
            // and colour set directly measure far faster than rich text or a style sheet per cell.
            auto* nom = new QWidget(parent);
            auto* lignesNom = new QVBoxLayout(nom);
            lignesNom->setContentsMargins(0, 0, 0, 0);
            lignesNom->setSpacing(0);
            lignesNom->addWidget(etiquetteCellule(nomAffiche(t), nom, true, std::nullopt));
            auto* fonction = etiquetteCellule(valeurDe(t, "fonction"), nom, false, QColor(0x6B, 0x72, 0x80));
            QFont petite = fonction->font();
            petite.setPointSizeF(petite.pointSizeF() * 0.85);
            fonction->setFont(petite);
            lignesNom->addWidget(fonction);
            auto* montant = etiquetteCellule(montantTravailleur(t), parent, true, QColor(0x2E, 0x7D, 0x32));
            montant->setObjectName(QStringLiteral("salaireTravailleur"));
            // The cells follow the seven headers given above, in the same order: photo under the
            // empty one, name with function, telephone, number, salary, entry date, then the
            // actions added below. A column added on one side must be added on the other.
            QList<QWidget*> l{photo, nom, new QLabel(ouTiretG(valeurDe(t, "telephone")), parent), new QLabel(ouTiretG(valeurDe(t, "iu")), parent), montant,
                              new QLabel(ouTiretG(valeurDe(t, "date_entree")), parent)};
            // If the screen is gone, an empty widget fills the last column so that the row still
            // has seven cells.
            l << (moi ? moi->boutonsLigne(t, parent, false) : new QWidget(parent));
            return l;
        });
}

QWidget* GestionPersonnel::boutonsLigne(const QVariantMap& t, QWidget* parent, bool courts)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    const QString nom = nomAffiche(t);
    const struct {
        const char* action;
        const char* court;
        const char* icone;
    } boutons[] = {{"Carte de service", "Carte", "badge"}, {"Modifier", "Modifier", "edit"}, {"Désactiver", "Désactiver", "person_off"}};
    for (const auto& b : boutons) {
        const QString action = QString::fromUtf8(b.action);
        // Cards get push buttons with a short text, table rows get tool buttons showing only the
        // icon. The cast gives both branches the common type QAbstractButton, so naming, icon and
        // click are handled once.
        auto* bouton = courts ? static_cast<QAbstractButton*>(new QPushButton(QString::fromUtf8(b.court), w)) : new QToolButton(w);
        bouton->setObjectName(action);
        bouton->setAccessibleName(action + QLatin1Char(' ') + nom);
        bouton->setToolTip(action);
        poserIcone(bouton, QString::fromLatin1(b.icone));
        // The row is captured by value, so a button acts on the worker it was drawn for even after
        // the list has been loaded again. "Désactiver" is compared as a QStringLiteral because
        // QLatin1String would misread the accent.
        connect(bouton, &QAbstractButton::clicked, this, [this, action, t] {
            if (action == QLatin1String("Modifier")) _showAddEditTravailleurModal(t);
            else if (action == QStringLiteral("Désactiver")) _deleteTravailleur(t.value(QStringLiteral("id")).toLongLong());
            else _ouvrirCarte(t);
        });
        l->addWidget(bouton);
    }
    return w;
}

// An empty map opens the sheet for a new worker. The call returns as soon as the sheet is open;
// saving comes later through its button, whose handler tests both the screen and the sheet, as
// either may have been destroyed.
FeuilleTravailleur* GestionPersonnel::_showAddEditTravailleurModal(const QVariantMap& travailleur)
{
    auto* f = new FeuilleTravailleur(this, travailleur);
    QPointer<FeuilleTravailleur> garde(f);
    QPointer<GestionPersonnel> moi(this);
    connect(f->enregistrer(), &QPushButton::clicked, f, [moi, garde] {
        if (moi && garde) moi->_saveTravailleur(garde);
    });
    f->ouvrir();
    return f;
}

// Checks the sheet, stores the row, uploads the photo when online, closes the sheet, reloads the
// list and sends the rows. _isSaving covers only the store and the photo, so another save may
// begin while the rows are being sent; _enCours covers the whole run.
QCoro::Task<> GestionPersonnel::_saveTravailleur(QPointer<FeuilleTravailleur> feuille)
{
    QPointer<GestionPersonnel> moi(this);
    if (_isSaving || !feuille) co_return;
    QString message;
    // Values, id and photo are all read before the first wait, because the sheet may be closed and
    // destroyed by the time the store ends.
    const std::optional<QVariantMap> v = feuille->valeurs(&message);
    const qint64 id = feuille->idEdite();
    const QString photo = feuille->photoChoisie();
    // A refused form stays open with what was typed, so nothing is lost.
    if (!v) {
        dire(message, BarreMessage::orange());
        co_return;
    }
    _isSaving = true;
    ++_enCours;
    feuille->enregistrement(true);
    QString erreur;
    try {
        // Online the photo path is passed empty, since the file travels by envoyerPhoto below;
        // offline the path goes with the row. An id of 0 adds a worker, another one updates it.
        co_await enregistrerTravailleur(_c, *v, id, _c.enLigne ? QString() : photo);
        if (!moi) co_return;
        // Online, the picked photo goes to the server after the row; its failure is only said.
        if (_c.enLigne && !photo.isEmpty()) {
            const EnvoiPhoto e = co_await envoyerPhoto(_c.idm, v->value(QStringLiteral("iu")).toString(), photo);
            if (!moi) co_return;
            if (!e.message.isEmpty()) dire(e.message, BarreMessage::orange());
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, id == 0 ? QStringLiteral("Le travailleur n'a pas été ajouté.") : QStringLiteral("Le travailleur n'a pas été modifié."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _isSaving = false;
    if (!erreur.isEmpty()) {
        // This path leaves before the common end, so it lowers the counter itself. The sheet gets
        // its buttons back and keeps what was typed, ready for another try.
        --_enCours;
        if (feuille) feuille->enregistrement(false);
        dire(erreur, BarreMessage::rouge());
        co_return;
    }
    if (feuille) feuille->fermer();
    co_await _loadTravailleurs();
    if (!moi) co_return;
    // The message comes before the sending because the row is already stored at this point: if the
    // server then refuses, the red message of echanger follows without denying the save.
    dire(id == 0 ? QStringLiteral("Travailleur ajouté") : QStringLiteral("Travailleur modifié"), BarreMessage::vert());
    co_await envoiTravailleurs();
    if (!moi) co_return;
    --_enCours;
}

QCoro::Task<> GestionPersonnel::_deleteTravailleur(qint64 id)
{
    QPointer<GestionPersonnel> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("confirmationDesactivation"), QStringLiteral("Confirmation"),
                                        QStringLiteral("Voulez-vous vraiment désactiver ce travailleur ?"), QStringLiteral("Non"), QStringLiteral("Oui"), false);
    if (!moi) co_return;
    // _isSaving is tested after the answer, not before the question, because another write may
    // have started while the confirmation was open. Nothing is locked or counted until this point,
    // so leaving here needs no undoing.
    if (!oui || _isSaving) co_return;
    _isSaving = true;
    ++_enCours;
    QString erreur;
    try {
        co_await desactiverTravailleur(_c, id);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le travailleur n'a pas été désactivé."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _isSaving = false;
    if (!erreur.isEmpty()) {
        --_enCours;
        dire(erreur, BarreMessage::rouge());
        co_return;
    }
    co_await _loadTravailleurs();
    if (!moi) co_return;
    // Here the sending and its own message come first and the confirmation of the deactivation
    // last, the reverse of _saveTravailleur.
    co_await envoiTravailleurs();
    if (!moi) co_return;
    dire(QStringLiteral("Travailleur désactivé"), BarreMessage::vert());
    --_enCours;
}

QCoro::Task<> GestionPersonnel::envoiTravailleurs()
{
    co_await echanger(Echange::EnvoiTravailleurs);
}

QCoro::Task<> GestionPersonnel::_recevoirTravailleurs()
{
    co_await echanger(Echange::ReceptionTravailleurs);
}

QCoro::Task<> GestionPersonnel::echangerPhotos(bool exporter)
{
    co_await echanger(exporter ? Echange::ExportPhotos : Echange::ImportPhotos);
}

// The four exchanges share this path so that the bar, the counter, the error wording and the
// colour of the message are handled in one place. An exception is turned into a message and
// remembered in echec, and the screen is tested only once, before any member is used again.
QCoro::Task<> GestionPersonnel::echanger(Echange op)
{
    QPointer<GestionPersonnel> moi(this);
    ++_enCours;
    _isLoading = true;
    afficher();
    QString message;
    bool echec = false;
    try {
        switch (op) {
        case Echange::EnvoiTravailleurs: message = co_await envoyerTravailleurs(); break;
        case Echange::ReceptionTravailleurs: message = co_await recevoirTravailleurs(); break;
        case Echange::ExportPhotos: message = co_await exporterPhotos(_c.idm); break;
        case Echange::ImportPhotos: message = co_await importerPhotos(_c.idm, _c.idSuc); break;
        }
    } catch (const SqliteErreur& e) {
        // The operation's number is the index into this table and into prefixes below, so both
        // must keep the order in which Echange is declared; inserting an operation in the middle
        // shifts the texts.
        static const char* const quoi[] = {"L'envoi des travailleurs n'a pas abouti.", "La réception des travailleurs n'a pas abouti.", "L'export des photos n'a pas abouti.", "L'import des photos n'a pas abouti."};
        message = messageEchecBase(e, QString::fromUtf8(quoi[int(op)]));
        echec = true;
    } catch (const std::exception& e) {
        static const char* const prefixes[] = {"Erreur export: ", "Erreur import: ", "Erreur export photos : ", "Erreur import photos : "};
        message = QString::fromUtf8(prefixes[int(op)]) + QString::fromUtf8(e.what());
        echec = true;
    }
    if (!moi) co_return;
    // The server's refusals come back as its own message, not as an error.
    bool reussi = !echec;
    // For the two exchanges of workers success is recognised by this exact text, so any other
    // answer is shown in red although nothing was thrown. For the photos, the absence of an
    // exception is enough. Changing the wording in the service without changing it here would turn
    // a success red.
    if (op == Echange::EnvoiTravailleurs) reussi = reussi && message == QStringLiteral("Synchronisation réussie");
    if (op == Echange::ReceptionTravailleurs) reussi = reussi && message == QStringLiteral("Import réussi");
    // Only the two incoming exchanges bring in something new to show, so only they read the list
    // again, and only after a success.
    if (reussi && (op == Echange::ReceptionTravailleurs || op == Echange::ImportPhotos)) {
        co_await _loadTravailleurs();
        if (!moi) co_return;
    }
    --_enCours;
    _isLoading = false;
    afficher();
    if (!message.isEmpty()) dire(message, reussi ? BarreMessage::vert() : BarreMessage::rouge());
}

// Gives the period, or nullopt when the dialog is cancelled or when either date is empty or
// unreadable; the caller treats these cases alike and stops without a message.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> GestionPersonnel::_selectDateRange()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("genererRapport"));
    d->setWindowTitle(QStringLiteral("Générer rapport"));
    auto* form = new QFormLayout(d);
    // The label names the field, and the same text is used below to read it back. Unlike the
    // worker's dates, these get an explicit end, so days after today can be picked.
    for (const QString& libelle : {QStringLiteral("Date de début"), QStringLiteral("Date de fin")}) ligneDate(d, form, libelle, QDate(2020, 1, 1), QDate(3100, 1, 1));
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("Valider"));
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    form->addRow(boutons);
    d->open();
    QPointer<QDialog> garde(d);
    const int r = co_await qCoro(d, &QDialog::finished);
    std::optional<std::pair<QDate, QDate>> periode;
    if (garde && r == QDialog::Accepted) {
        const QDate debut = QDate::fromString(garde->findChild<QLineEdit*>(QStringLiteral("Date de début"))->text(), QStringLiteral("yyyy-MM-dd"));
        const QDate fin = QDate::fromString(garde->findChild<QLineEdit*>(QStringLiteral("Date de fin"))->text(), QStringLiteral("yyyy-MM-dd"));
        if (debut.isValid() && fin.isValid()) periode = std::make_pair(debut, fin);
    }
    // The dialog is not set to delete itself on closing, because its fields are read after
    // finished; it is therefore released here, on acceptance and on cancellation alike.
    if (garde) garde->deleteLater();
    co_return periode;
}

// Both payroll entries of the menu ask for the period in the same dialog; historique then selects
// the payment history when true and the payroll statement when false.
QCoro::Task<> GestionPersonnel::rapportPaie(bool historique)
{
    QPointer<GestionPersonnel> moi(this);
    const auto periode = co_await _selectDateRange();
    if (!moi || !periode) co_return;
    if (historique) co_await _generatePaymentHistory(periode->first, periode->second);
    else co_await _openSalesReport(periode->first, periode->second);
}

QCoro::Task<> GestionPersonnel::_openSalesReport(QDate debut, QDate fin)
{
    co_await produireRapportPaie(false, debut, fin);
}

QCoro::Task<> GestionPersonnel::_generatePaymentHistory(QDate debut, QDate fin)
{
    co_await produireRapportPaie(true, debut, fin);
}

// Builds the chosen report from the server online and from the local base otherwise. Both sources
// end in the same two PDF builders, lignesPaieServeur first turning the server's answer into the
// rows that lignesPaieLocales gives offline. Only debut goes on to the PDF; fin serves to select
// the data.
QCoro::Task<> GestionPersonnel::produireRapportPaie(bool historique, QDate debut, QDate fin)
{
    QPointer<GestionPersonnel> moi(this);
    ++_enCours;
    _isLoading = true;
    afficher();
    QString erreur;
    QByteArray pdf;
    try {
        if (_c.enLigne) {
            // Each day is sent as its first moment in local time, with milliseconds: the 5th
            // becomes its date followed by T00:00:00.000. An empty filtreSuc is sent as it is and
            // stands for all branches.
            const ChampsFormulaire champs = champsDe("idm", _c.idm, "id_suc", _c.filtreSuc, "startDate", debut.startOfDay().toString(Qt::ISODateWithMs),
                                                    "endDate", fin.startOfDay().toString(Qt::ISODateWithMs));
            const QString action = historique ? QStringLiteral("get_payment_history") : QStringLiteral("get_payroll_data");
            const QVariantMap r = co_await appelPersonnel(true, action, champs);
            pdf = historique ? pdfHistoriquePaie(donnees(r), debut) : pdfEtatPaie(lignesPaieServeur(donnees(r)), debut);
        } else {
            // The local readers in the next statement are plain calls that do not wait, so the
            // base is initialised before them.
            co_await DatabaseService::instance().init();
            pdf = historique ? pdfHistoriquePaie(historiquePaieLocal(_c.idm, _c.filtreSuc, debut, fin), debut)
                             : pdfEtatPaie(lignesPaieLocales(_c.idm, _c.filtreSuc, debut, fin), debut);
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, historique ? QStringLiteral("L'historique de paie n'a pas pu être établi.") : QStringLiteral("L'état de paie n'a pas pu être établi."));
    } catch (const std::exception& e) {
        erreur = (historique ? QStringLiteral("Erreur historique: ") : QStringLiteral("Erreur rapport: ")) + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (erreur.isEmpty()) {
        // The document is passed on only when nothing failed. The counter and the bar are released
        // after the user has answered the options dialog, not when the PDF is ready.
        co_await _showPdfOptions(pdf, historique ? QStringLiteral("historique_paie") : QStringLiteral("etat_paie"));
        if (!moi) co_return;
    } else {
        dire(erreur, BarreMessage::rouge());
    }
    --_enCours;
    _isLoading = false;
    afficher();
}

QCoro::Task<> GestionPersonnel::_showPdfOptions(QByteArray pdf, QString prefixe)
{
    QPointer<GestionPersonnel> moi(this);
    // The document is written to the temporary folder before the question, since sharing, showing
    // and saving all work on a file. The milliseconds in the name keep successive reports apart.
    const QString chemin = Dossiers::temporaire() + QLatin1Char('/') + prefixe + QLatin1Char('_') + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    QFile f(chemin);
    // A write of fewer bytes than the document holds counts as a failure, just like a file that
    // does not open, so a truncated PDF is not offered.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
        dire(QStringLiteral("Erreur rapport: ") + f.errorString(), BarreMessage::rouge());
        co_return;
    }
    // Closing flushes the buffered bytes. Without it the file object would stay open across the
    // wait below, and the copy or the share could read an incomplete document.
    f.close();
    _dernierRapport = chemin;
    const QStringList actions{QStringLiteral("Partager"), QStringLiteral("Afficher"), QStringLiteral("Sauvegarder")};
    const QString choix = co_await demanderAction(this, QStringLiteral("pdfGenere"), QStringLiteral("PDF généré"), QStringLiteral("Choisissez une action"), actions);
    if (!moi) co_return;
    QString cible = chemin;
    if (choix == QLatin1String("Partager")) {
        partagerFichier(chemin, prefixe);
        co_return;
    }
    if (choix == QLatin1String("Sauvegarder")) {
        const QString dossier = Dossiers::norvanta();
        cible = dossier + QLatin1Char('/') + prefixe + QLatin1Char('_') + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
        // QFile::copy does not overwrite, so a file of the same name, saved within the same
        // second, is removed first.
        QFile::remove(cible);
        if (!QDir().mkpath(dossier) || !QFile::copy(chemin, cible)) co_return;
        _dernierRapport = cible;
    }
    // An empty choice means the dialog was dismissed, and nothing opens. The two remaining choices
    // both reach the viewer: "Afficher" with the temporary file, "Sauvegarder" with the saved
    // copy.
    if (choix.isEmpty()) co_return;
    if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(cible));
}

// Opens the dialog without blocking and returns it. The code object, the timer and the labels are
// its children, so they disappear with it when it deletes itself on closing; a caller that keeps
// the pointer must allow for that.
QDialog* GestionPersonnel::_showPresenceQr()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueQrPresence"));
    d->setWindowTitle(QStringLiteral("QR de pointage présence"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* titreQr = new QLabel(QStringLiteral("QR de pointage présence"), d);
    titreQr->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    titreQr->setAlignment(Qt::AlignHCenter);
    v->addWidget(titreQr);
    auto* heure = new QLabel(d);
    heure->setObjectName(QStringLiteral("heureQr"));
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(34);
    f.setBold(true);
    heure->setFont(f);
    heure->setAlignment(Qt::AlignHCenter);
    v->addWidget(heure);
    auto* qr = new QLabel(d);
    qr->setObjectName(QStringLiteral("imageQr"));
    qr->setAccessibleName(QStringLiteral("QR de pointage"));
    qr->setAlignment(Qt::AlignHCenter);
    v->addWidget(qr, 0, Qt::AlignHCenter);
    auto* valable = new QLabel(d);
    valable->setObjectName(QStringLiteral("validiteQr"));
    valable->setAlignment(Qt::AlignHCenter);
    v->addWidget(valable);
    auto* aide = new QLabel(QStringLiteral("Le travailleur scanne ce QR avec son smartphone, choisit Arrivée ou Départ puis saisit son numéro de "
                                           "téléphone. Le QR se met à jour automatiquement chaque jour."),
                            d);
    aide->setWordWrap(true);
    aide->setAlignment(Qt::AlignHCenter);
    aide->setStyleSheet(QStringLiteral("color:#6B7280;"));
    aide->setMaximumWidth(320);
    v->addWidget(aide, 0, Qt::AlignHCenter);
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), d);
    fermer->setObjectName(QStringLiteral("Fermer"));
    connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    v->addWidget(fermer, 0, Qt::AlignRight);

    // The code follows the day; the dialog's timer runs the clock and renews it at midnight.
    auto* code = new CodePresenceDuJour(_c.idm, _c.idSuc, d);
    // This connection must precede the first tic: that call composes the code at once and emits
    // change, and a later connection would leave the picture empty until the token or the next
    // day. The signal comes again with the token, which redraws the same label.
    connect(code, &CodePresenceDuJour::change, d, [code, qr, valable] {
        qr->setPixmap(QPixmap::fromImage(code->image(240)));
        qr->setProperty("contenu", code->texte());
        valable->setText(QStringLiteral("Valable pour le ") + code->jour().toString(QStringLiteral("dd/MM/yyyy")));
    });
    auto* minuteur = new QTimer(d);
    const auto tic = [code, heure] {
        heure->setText(Horloge::maintenant().toString(QStringLiteral("HH:mm:ss")));
        code->actualiser();
    };
    connect(minuteur, &QTimer::timeout, d, tic);
    // The dialog is deleted a little after it finishes, and stopping the timer keeps it from
    // ticking in between.
    connect(d, &QDialog::finished, minuteur, &QTimer::stop);
    // Run once by hand, as the timer first fires after a second; the dialog thus opens with the
    // time and the code already in place.
    tic();
    minuteur->start(1000);
    d->setModal(true);
    d->open();
    return d;
}

QCoro::Task<> GestionPersonnel::_chooseSuccursale()
{
    // eventFilter already tests this right, but testing it here as well keeps the rule for any
    // other caller.
    if (!_c.estAdmin()) co_return;
    QPointer<GestionPersonnel> moi(this);
    DatabaseService& base = bdd();
    const auto choix = co_await showSuccursalePicker(this, base, _c.idm, _c.enLigne);
    // No choice and an empty choice differ: closing the picker leaves the branch as it was, while
    // a choice with an empty id switches to all branches.
    if (!moi || !choix) co_return;
    // Only the filter and its label change. _c.idSuc stays the same, so the attendance code and
    // the photo import, which use it, do not follow the branch picked here.
    _c.filtreSuc = choix->id;
    _c.nomSuccursale = choix->id.isEmpty() ? QStringLiteral("Toutes les succursales") : choix->nom;
    co_await _loadTravailleurs();
}

void GestionPersonnel::_ouvrirCarte(const QVariantMap& travailleur)
{
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("CarteTravailleurScreen"), {{QStringLiteral("travailleur"), travailleur}}));
}

void GestionPersonnel::_imprimerCartesMasse()
{
    if (_filtres.isEmpty()) {
        dire(QStringLiteral("Aucun travailleur à imprimer."), BarreMessage::orange());
        return;
    }
    // The cards printed are those of the filtered list, not of all workers, with its first row as
    // the one previewed. If the search leaves a single row, the designer's mass mode stays off, as
    // it needs at least two holders.
    if (auto* nav = navigateurDe(this))
        nav->push(creerEcran(QStringLiteral("CarteTravailleurScreen"),
                             {{QStringLiteral("travailleur"), _filtres.first()}, {QStringLiteral("listeTravailleurs"), _filtres}}));
}

void GestionPersonnel::_choisirTravailleurPourCarte()
{
    if (_filtres.isEmpty()) {
        dire(QStringLiteral("Aucun travailleur enregistré."), BarreMessage::orange());
        return;
    }
    auto* f = new FeuilleBas(this, 0.6, QStringLiteral("choixTravailleurCarte"));
    QListWidget* l = f->listeTitree(QStringLiteral("Choisir un travailleur pour la carte"), QStringLiteral("travailleursCarte"));
    l->setIconSize(QSize(40, 40));
    for (const QVariant& v : _filtres) {
        const QVariantMap t = v.toMap();
        auto* item = new QListWidgetItem(QIcon(avatarTravailleur(t, 40)),
                                         nomAffiche(t) + QLatin1Char('\n') + valeurDe(t, "fonction") + QStringLiteral(" · Mat. ") + valeurDe(t, "iu"), l);
        // The item carries the whole row, so the click does not depend on a position in _filtres,
        // which may have changed while the sheet was open.
        item->setData(Qt::UserRole, t);
    }
    QPointer<GestionPersonnel> moi(this);
    QPointer<FeuilleBas> garde(f);
    connect(l, &QListWidget::itemClicked, f, [moi, garde](QListWidgetItem* item) {
        // The row is copied out before the sheet closes, because the item belongs to a list inside
        // that sheet and may not outlive it.
        const QVariantMap t = item->data(Qt::UserRole).toMap();
        if (garde) garde->fermer();
        if (moi) moi->_ouvrirCarte(t);
    });
    f->ouvrir();
}
}
