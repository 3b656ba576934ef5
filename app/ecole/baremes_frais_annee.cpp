/*
 * Lets the user enter the fee scale of a school year and write it to that year's enrolments, or to
 * those of one class. Choosing a year or a class runs _chargerAnnee(), which counts the enrolments
 * concerned and fills the editable rows from a stored scale or, failing that, from the fee types.
 * _appliquer() checks the rows and asks for confirmation, then ecrire() writes them and reloads.
 * The counter _chargements and the flag _application hold the busy state, and redessiner() turns
 * them into what is enabled and shown, so it must follow any change to them.
 */
#include "ecole/baremes_frais_annee.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/section_option_classe_selector.h"
#include "ecole/terms.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zolt {

namespace {

// The style names the object, so the border stays on the card; a plain QFrame rule would also
// reach the labels inside, since QLabel is a QFrame.
QFrame* carteBareme(QWidget* parent)
{
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("carteBareme"));
    c->setStyleSheet(QStringLiteral("QFrame#carteBareme{background:white;border:1px solid #e0e0e0;border-radius:8px;}"));
    return c;
}

// Numbers read from JSON are doubles. A whole one is written without decimals, 150.0 as "150", and
// others with up to 15 digits, 1234567.89 as "1234567.89"; the default precision would give
// "1.23457e+06", which the amount field's validator does not allow.
QString texteLigneBareme(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    return texteOuVide(v);
}

// The amount typed on a line, in its currency's cents; nothing when it is empty (a fee that did
// not exist that year).
std::optional<nombres::Saisie> montantSaisi(const QString& texte, const QString& devise)
{
    // There are three outcomes: no value for a blank field, a value that tests true for a readable
    // amount, and one that tests false and carries its `erreur` for the rest. Callers test both
    // levels.
    if (texte.trimmed().isEmpty()) return std::nullopt;
    return nombres::lireSaisieMontant(texte, devise.trimmed());
}
}

// Builds the fixed part of the screen: the year and its target, the list of fees, the apply button
// and the waiting layer. The fee rows themselves come later, from ajouterLigne().
BaremesFraisAnneeScreen::BaremesFraisAnneeScreen(QWidget* parent)
    : EcranModule(QStringLiteral("BaremesFraisAnneeScreen"), QStringLiteral("Barème des frais par année"), parent),
      _donnees(std::make_shared<EcoleDataService>()), _inscriptions(std::make_unique<InscriptionEcoleService>())
{
    // Comes first because the labels below take their wording from Terms.
    Terms::ensure();
    auto* defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementBareme"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* colonne = new QWidget(defilement);
    auto* racine = new QVBoxLayout(colonne);
    const QString anneeMot = Terms::anneeScolaire().toLower();

    // The year and its target.
    auto* c1 = carteBareme(colonne);
    auto* l1 = new QVBoxLayout(c1);
    auto* explication = new QLabel(QStringLiteral("Renseignez les montants TELS QU'ILS ÉTAIENT cette année-là. L'") + anneeMot
                                       + QStringLiteral(" en cours enregistre son barème automatiquement : cet écran sert aux années passées."),
                                   c1);
    explication->setWordWrap(true);
    explication->setStyleSheet(QStringLiteral("color:#616161;"));
    l1->addWidget(explication);
    auto* libelleAnnee = new QLabel(Terms::anneeScolaire(), c1);
    _choixAnnee = new QComboBox(c1);
    _choixAnnee->setObjectName(QStringLiteral("choixAnnee"));
    _choixAnnee->setAccessibleName(Terms::anneeScolaire());
    libelleAnnee->setBuddy(_choixAnnee);
    // `activated` fires on a user's choice only, so filling the list or setting its index from
    // code does not start a load.
    connect(_choixAnnee, &QComboBox::activated, this, [this](int i) { choisirAnnee(_choixAnnee->itemText(i)); });
    l1->addWidget(libelleAnnee);
    l1->addWidget(_choixAnnee);
    auto* limite = new QLabel(QStringLiteral("Limiter à une ") + Terms::classeMin() + QStringLiteral(" (facultatif — utile si les montants diffèrent selon la ")
                                  + Terms::classeMin() + QStringLiteral(")"),
                              c1);
    limite->setWordWrap(true);
    l1->addWidget(limite);
    // Only the class, the third choice, is used. With none chosen it becomes an empty string,
    // which stands for the whole year.
    _selecteur = new SectionOptionClasseSelector(
        [this](SectionOptionClasseSelector::Choix, SectionOptionClasseSelector::Choix, SectionOptionClasseSelector::Choix classe) {
            choisirClasse(classe.value_or(QString()));
        },
        true, {}, {}, {}, c1);
    l1->addWidget(_selecteur);
    _comptes = new QLabel(c1);
    _comptes->setObjectName(QStringLiteral("comptesBareme"));
    _comptes->setWordWrap(true);
    l1->addWidget(_comptes);
    _remplacer = new QCheckBox(QStringLiteral("Remplacer les barèmes existants"), c1);
    _remplacer->setObjectName(QStringLiteral("remplacerBaremes"));
    _remplacer->setAccessibleName(_remplacer->text());
    _remplacer->setChecked(true);
    _sousTitreRemplacer = new QLabel(c1);
    _sousTitreRemplacer->setObjectName(QStringLiteral("sousTitreRemplacer"));
    _sousTitreRemplacer->setStyleSheet(QStringLiteral("color:#757575;"));
    // Connected after setChecked(true), because redessiner() uses widgets that are created further
    // down and must not run before they exist.
    connect(_remplacer, &QCheckBox::toggled, this, [this] { redessiner(); });
    l1->addWidget(_remplacer);
    l1->addWidget(_sousTitreRemplacer);
    racine->addWidget(c1);

    // The lines.
    auto* c2 = carteBareme(colonne);
    auto* l2 = new QVBoxLayout(c2);
    auto* entete = new QHBoxLayout;
    auto* titreFrais = new QLabel(QStringLiteral("Frais de l'année"), c2);
    QFont gras = titreFrais->font();
    gras.setBold(true);
    titreFrais->setFont(gras);
    entete->addWidget(titreFrais);
    entete->addStretch();
    auto* ajouter = boutonEcole(QStringLiteral("Ajouter"), QStringLiteral("ajouterLigne"), c2);
    ajouter->setIcon(icone(QStringLiteral("add"), QColor(0x0D, 0x47, 0xA1)));
    connect(ajouter, &QPushButton::clicked, this, [this] { ajouterLigne(); });
    entete->addWidget(ajouter);
    l2->addLayout(entete);
    auto* aide = new QLabel(QStringLiteral("Laissez le montant vide pour un frais qui n'existait pas cette année-là : il ne sera pas enregistré."), c2);
    aide->setWordWrap(true);
    aide->setStyleSheet(QStringLiteral("color:#757575;"));
    l2->addWidget(aide);
    _progres = barreAttenteEcole(QStringLiteral("chargementBareme"), c2, 6);
    l2->addWidget(_progres);
    // Empty for now; ajouterLigne() puts its rows here, between the progress bar and the end of
    // the card.
    _zoneLignes = new QVBoxLayout;
    l2->addLayout(_zoneLignes);
    racine->addWidget(c2);

    _appliquerBouton = boutonEcole(QStringLiteral("Appliquer le barème"), QStringLiteral("appliquerBareme"), colonne);
    _appliquerBouton->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;padding:10px;border-radius:6px;}"
                                                   "QPushButton:disabled{background:#a5d6a7;}"));
    connect(_appliquerBouton, &QPushButton::clicked, this, [this] { _appliquer(); });
    racine->addWidget(_appliquerBouton);
    racine->addStretch();
    defilement->setWidget(colonne);
    corps()->insertWidget(0, defilement, 1);

    // While a scale is written, a dark layer covers the screen.
    _voile = new QWidget(this);
    // The layer is a child of the screen but in no layout, so it can lie over everything; ecrire()
    // gives it its size.
    _voile->setObjectName(QStringLiteral("voileApplication"));
    _voile->setStyleSheet(QStringLiteral("background:rgba(0,0,0,90);"));
    auto* lv = new QVBoxLayout(_voile);
    auto* roue = new QProgressBar(_voile);
    // An empty range makes the bar move continuously, since the length of the work is unknown.
    roue->setRange(0, 0);
    roue->setTextVisible(false);
    roue->setMaximumWidth(200);
    lv->addWidget(roue, 0, Qt::AlignCenter);
    _voile->hide();

    // Every widget exists from here on, which redessiner() relies on. _init() then runs until its
    // first wait and goes on after the constructor has returned.
    redessiner();
    _init();
}

// Defined here, where the service's full type is known, as destroying _inscriptions requires.
BaremesFraisAnneeScreen::~BaremesFraisAnneeScreen() = default;

// Loads the school years, selects the first of the list and goes on to that year's scale.
QCoro::Task<> BaremesFraisAnneeScreen::_init()
{
    // Becomes null when the screen is destroyed during a wait; it is tested after the wait, before
    // any member is touched.
    QPointer<BaremesFraisAnneeScreen> self(this);
    // This copy keeps the data service alive until the coroutine ends, even when the screen that
    // owned it is gone.
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    _inscriptions->refresh();
    donnees.refresh();
    // A counter rather than a flag: loads can overlap, and the screen must stay busy until the
    // last one ends.
    ++_chargements;
    redessiner();
    QStringList annees;
    try {
        const Lignes lignes = co_await donnees.getAnnees();
        if (!self) co_return;
        annees = nomsAnneesDecroissants(lignes);
    } catch (const SqliteErreur& e) {
        // Tested here too, because the error may arrive after the screen was closed.
        if (!self) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les années scolaires n'ont pas pu être chargées.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached after success and failure alike. After a failure the list is empty, so the year is
    // empty and no scale is loaded.
    --_chargements;
    _annees = annees;
    _choixAnnee->clear();
    _choixAnnee->addItems(_annees);
    // value(0) gives an empty string on an empty list, where an index would be out of range.
    _annee = _annees.value(0);
    redessiner();
    if (!_annee.isEmpty()) co_await _chargerAnnee();
}

// The load is started and not waited for; it reports its own errors on the screen.
void BaremesFraisAnneeScreen::choisirAnnee(const QString& annee)
{
    _annee = annee;
    _chargerAnnee();
}

void BaremesFraisAnneeScreen::choisirClasse(const QString& classe)
{
    _classe = classe;
    _chargerAnnee();
}

// Reads the enrolments of the chosen target, counts those that already have a scale and rebuilds
// the fee rows. The rows and the counts are replaced only once everything is read, so a failed
// load leaves the former ones in place.
QCoro::Task<> BaremesFraisAnneeScreen::_chargerAnnee()
{
    if (_annee.isEmpty()) co_return;
    QPointer<BaremesFraisAnneeScreen> self(this);
    InscriptionEcoleService& inscriptions = *_inscriptions;
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    // Copied before the wait, since the user's choice lives in members that may change meanwhile.
    const QString annee = _annee, classe = _classe;
    ++_chargements;
    redessiner();
    try {
        const Lignes ins = co_await inscriptions.getInscriptions(annee, QString(), classe);
        if (!self) co_return;
        int avecBareme = 0;
        QVariantList source;
        for (const auto& i : ins) {
            const QString fd = texteOuVide(i.value(QStringLiteral("frais_detail"))).trimmed();
            // Both an empty text and "no" mean that the enrolment has no scale. With "", "no" and
            // "[{...}]" the count is 1.
            if (fd.isEmpty() || fd == QLatin1String("no")) continue;
            ++avecBareme;
            // The count goes on through all the enrolments, but the rows come from the first one
            // whose stored list can be used.
            if (!source.isEmpty()) continue;
            const QJsonDocument d = QJsonDocument::fromJson(fd.toUtf8());
            // A text that is not a JSON list, or is an empty one, still counts as a scale but
            // gives no rows; the next enrolment is tried.
            if (!d.isArray() || d.array().isEmpty()) continue;
            for (const QJsonValue& v : d.array())
                if (v.isObject()) source << v.toObject().toVariantMap();
        }
        // With no stored scale to start from, the school fee is proposed without an amount,
        // followed by the fee types with their amounts and currencies, which the user corrects to
        // those of the year.
        if (source.isEmpty()) {
            source << QVariantMap{{QStringLiteral("code"), QStringLiteral("FRSC")}, {QStringLiteral("libelle"), QStringLiteral("Frais scolaire")}};
            const Lignes types = co_await donnees.getFrais();
            if (!self) co_return;
            for (const auto& t : types)
                source << QVariantMap{{QStringLiteral("code"), t.value(QStringLiteral("code"))},
                                      {QStringLiteral("libelle"), t.value(QStringLiteral("nom"))},
                                      {QStringLiteral("montant"), t.value(QStringLiteral("montant"))},
                                      {QStringLiteral("devise"), t.value(QStringLiteral("devise"))}};
        }
        _nbInscriptions = int(ins.size());
        _nbBaremes = avecBareme;
        viderLignes();
        // A line without a code is not shown, as lignesValides() would leave it out anyway.
        for (const QVariant& v : std::as_const(source))
            if (!texteLigneBareme(v.toMap().value(QStringLiteral("code"))).isEmpty()) ajouterLigne(v.toMap());
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le barème n'a pas pu être chargé.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // Balances the increment above after success or a caught error; without it the rows would stay
    // hidden and the button disabled.
    --_chargements;
    redessiner();
}

// Deleting the frame deletes the fields inside it, so the pointers held in _lignes are dead from
// then on and the list must be cleared at once.
void BaremesFraisAnneeScreen::viderLignes()
{
    for (const auto& l : std::as_const(_lignes)) delete l.cadre;
    _lignes.clear();
}

// Finds the row by its frame, not by its position, which shifts whenever an earlier row is
// removed.
void BaremesFraisAnneeScreen::retirerLigne(QWidget* cadre)
{
    for (int i = 0; i < _lignes.size(); ++i)
        if (_lignes[i].cadre == cadre) {
            _lignes.removeAt(i);
            // Deferred because the call comes from a click on a button inside this frame; an
            // immediate delete would destroy the button while it is still sending its signal.
            cadre->deleteLater();
            return;
        }
}

// Adds one editable row, filled from `valeurs`; missing keys give empty fields, which is how the
// "Ajouter" button gets a blank row.
void BaremesFraisAnneeScreen::ajouterLigne(const QVariantMap& valeurs)
{
    auto* cadre = new QFrame;
    cadre->setObjectName(QStringLiteral("ligneBareme"));
    cadre->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(cadre);
    auto champ = [cadre](const QString& libelle, const QString& nom, const QString& valeur) {
        auto* e = new QLineEdit(valeur, cadre);
        e->setObjectName(nom);
        e->setPlaceholderText(libelle);
        e->setAccessibleName(libelle);
        return e;
    };
    LigneBareme l;
    l.cadre = cadre;
    l.inclus = new QCheckBox(cadre);
    l.inclus->setObjectName(QStringLiteral("inclureLigne"));
    l.inclus->setAccessibleName(QStringLiteral("Inclure"));
    l.inclus->setChecked(true);
    l.code = champ(QStringLiteral("Code"), QStringLiteral("champCode"), texteLigneBareme(valeurs.value(QStringLiteral("code"))));
    l.libelle = champ(QStringLiteral("Libellé"), QStringLiteral("champLibelle"), texteLigneBareme(valeurs.value(QStringLiteral("libelle"))));
    l.montant = champ(QStringLiteral("Montant de l'époque"), QStringLiteral("champMontant"), texteLigneBareme(valeurs.value(QStringLiteral("montant"))));
    // Limits the characters only. Whether the text reads as an amount is decided by
    // montantSaisi(), which also needs the currency.
    l.montant->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), l.montant));
    l.montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    l.devise = champ(QStringLiteral("Devise"), QStringLiteral("champDevise"), texteLigneBareme(valeurs.value(QStringLiteral("devise"))));
    auto* retirer = new QToolButton(cadre);
    retirer->setObjectName(QStringLiteral("retirerLigne"));
    retirer->setIcon(icone(QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28)));
    retirer->setToolTip(QStringLiteral("Retirer la ligne"));
    retirer->setAccessibleName(QStringLiteral("Retirer la ligne"));
    // The frame is captured, not an index, so the button still finds its own row after others were
    // removed.
    connect(retirer, &QToolButton::clicked, this, [this, cadre] { retirerLigne(cadre); });
    g->addWidget(l.inclus, 0, 0);
    g->addWidget(l.code, 0, 1);
    g->addWidget(l.libelle, 0, 2, 1, 2);
    g->addWidget(l.montant, 1, 1);
    g->addWidget(l.devise, 1, 2);
    g->addWidget(retirer, 1, 3);
    g->setColumnStretch(2, 1);
    // The layout gives the frame its parent, hence none at its creation.
    _zoneLignes->addWidget(cadre);
    _lignes << l;
}

// Collects the rows to be written, leaving out the unticked ones, those without a code and those
// without a usable amount. With FRSC at 150, a second row left blank and a third unticked, the
// result has one entry.
QVariantList BaremesFraisAnneeScreen::lignesValides() const
{
    QVariantList r;
    for (const auto& l : _lignes) {
        if (!l.inclus->isChecked()) continue;
        const QString code = l.code->text().trimmed();
        if (code.isEmpty()) continue;
        const auto montant = montantSaisi(l.montant->text(), l.devise->text());
        // The first test drops a blank amount, the second an unreadable one; _appliquer() has
        // already refused the latter by name, so here it is only a guard.
        if (!montant || !*montant) continue;
        // An empty label is replaced by the code below, so a stored fee has a text to show.
        const QString libelle = l.libelle->text().trimmed();
        // The keys in the stored order: code, libelle, montant, devise.
        r << QVariantMap{{QStringLiteral("code"), code},
                         {QStringLiteral("libelle"), libelle.isEmpty() ? code : libelle},
                         {QStringLiteral("montant"), montant->valeur},
                         {QStringLiteral("devise"), l.devise->text().trimmed()}};
    }
    return r;
}

// Built from its arguments alone. The `baremes` are part of the `inscriptions`: with 40 and 12,
// the text speaks of 40 enrolments, 12 of which already have a scale.
QString BaremesFraisAnneeScreen::texteConfirmation(int lignes, const QString& cible, int inscriptions, int baremes, bool remplacer)
{
    return QString::number(lignes) + QStringLiteral(" frais seront enregistrés comme barème de ") + cible + QStringLiteral(".\n\n")
           + QString::number(inscriptions) + QStringLiteral(" inscription(s) concernée(s), dont ") + QString::number(baremes)
           + QStringLiteral(" ayant déjà un barème.\n\n")
           + (remplacer ? QStringLiteral("Les barèmes existants seront REMPLACÉS.") : QStringLiteral("Les barèmes existants seront conservés."))
           + QStringLiteral("\n\nLes montants déjà PAYÉS ne sont jamais modifiés.");
}

// Checks in order the state, the year, the amounts and that at least one row is left, and only
// then asks. Nothing is written here: the answer comes through the dialog's signal.
void BaremesFraisAnneeScreen::_appliquer()
{
    // Set while the confirmation is open and while the writing runs, so a second click has no
    // effect.
    if (_application) return;
    if (_annee.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez une ") + Terms::anneeScolaire().toLower() + QStringLiteral("."), BarreMessage::orange());
        return;
    }
    // A typed amount that does not read is refused with its line, before anything is written.
    for (const auto& l : _lignes) {
        const QString code = l.code->text().trimmed();
        // The same rows are passed over as in lignesValides(), so a bad amount on an unticked row
        // does not block the others.
        if (!l.inclus->isChecked() || code.isEmpty()) continue;
        // True only for a text that was typed and cannot be read; a blank amount passes, as it
        // means that the fee did not exist.
        if (const auto montant = montantSaisi(l.montant->text(), l.devise->text()); montant && !*montant) {
            BarreMessage::afficher(this, code + QStringLiteral(" : ") + montant->erreur, BarreMessage::orange());
            return;
        }
    }
    const QVariantList valides = lignesValides();
    if (valides.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune ligne valide : renseignez au moins un montant."), BarreMessage::orange());
        return;
    }
    // With a class the target reads "2022-2023 — " and its name; without one it names the whole
    // year.
    const QString cible = !_classe.isEmpty() ? _annee + QStringLiteral(" — ") + _classe
                                              : QStringLiteral("toute l'") + Terms::anneeScolaire().toLower() + QLatin1Char(' ') + _annee;
    const bool remplacer = _remplacer->isChecked();

    QDialog* d = dialogueQuestionEcole(this, QStringLiteral("confirmationBareme"), QStringLiteral("Confirmer"),
                                       texteConfirmation(int(valides.size()), cible, _nbInscriptions, _nbBaremes, remplacer), QStringLiteral("Annuler"),
                                       QStringLiteral("Appliquer"));
    _application = true;   // no second confirmation while this one is open
    redessiner();
    // The rows and the option are captured by value, so what is written is what the user was asked
    // about, not a later state of the fields.
    connect(d, &QDialog::finished, this, [this, valides, remplacer](int reponse) {
        // _application stays set here; ecrire() clears it when the writing ends.
        if (reponse == QDialog::Accepted) {
            ecrire(valides, remplacer);
            return;
        }
        _application = false;
        redessiner();
    });
}

// Writes the confirmed scale to the target enrolments under the waiting layer, tells how many were
// changed, then reloads the screen.
QCoro::Task<> BaremesFraisAnneeScreen::ecrire(QVariantList valides, bool remplacer)
{
    QPointer<BaremesFraisAnneeScreen> self(this);
    InscriptionEcoleService& inscriptions = *_inscriptions;
    // Sized at each use, since the screen may have been resized, and raised above the widgets
    // added since.
    _voile->setGeometry(rect());
    _voile->raise();
    _voile->show();
    try {
        const int n = co_await inscriptions.appliquerBareme(_annee, _classe, remplacer, valides);
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Barème appliqué à ") + QString::number(n) + QStringLiteral(" inscription(s)."),
                               BarreMessage::vert());
        // The busy state ends before the reload, which then shows its own progress bar instead of
        // the layer.
        _application = false;
        _voile->hide();
        redessiner();
        // Brings the counts and the rows up to date with what was stored. The reload catches its
        // own errors, so a failure there is not announced as a scale that was not applied.
        co_await _chargerAnnee();
        co_return;
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le barème n'a pas été appliqué.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached only after an error. The typed rows are still there, so the user can apply them
    // again.
    _application = false;
    _voile->hide();
    redessiner();
}

// The one place where the widgets are brought in line with the state. It may be called at any time
// after construction and loads nothing itself.
void BaremesFraisAnneeScreen::redessiner()
{
    const bool charge = _chargements > 0;
    _choixAnnee->setEnabled(!charge);
    const int i = _annees.indexOf(_annee);
    // Puts the combo box back on the current year. The index is -1 when no year is loaded, and the
    // box is then left alone.
    if (i >= 0) _choixAnnee->setCurrentIndex(i);
    _comptes->setText(QString::number(_nbInscriptions) + QStringLiteral(" inscription(s) concernée(s) — ") + QString::number(_nbBaremes)
                      + QStringLiteral(" avec un barème déjà enregistré."));
    _sousTitreRemplacer->setText(_remplacer->isChecked() ? QStringLiteral("Toutes les inscriptions ciblées seront mises à jour.")
                                                         : QStringLiteral("Seules les inscriptions sans barème seront complétées."));
    _progres->setVisible(charge);
    // The rows are hidden during a load because they still belong to the former target.
    for (const auto& l : std::as_const(_lignes)) l.cadre->setVisible(!charge);
    // Either kind of work disables the button, but only a confirmation or a writing changes its
    // text.
    _appliquerBouton->setEnabled(!charge && !_application);
    _appliquerBouton->setText(_application ? QStringLiteral("Veuillez patienter...") : QStringLiteral("Appliquer le barème"));
}
}
