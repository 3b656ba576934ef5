/*
 * Moves the learners of one class from a school year to the next in three steps: departure year
 * and class, decision, then validation of a ticked list. The choices are kept in members, and
 * redessiner derives texts, visibility and enabled states from them. _charger fills _entrees and
 * ticks every row through _selection; _appliquer and _annuler check the choices and ask for
 * confirmation, and only then does executer hand the ticked rows to the enrolment service. The
 * coroutines test a QPointer after their waits, because the screen may be gone when they resume.
 */
#include "ecole/passage_classe_ecole.h"
#include "components/barre_message.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "ecole/section_option_classe_selector.h"
#include "ecole/terms.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/preferences_store.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zolt {

namespace {

QString txtEntree(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

// An unset preference and one saved as empty text both read as an empty string, so callers treat
// the two alike.
QString prefPassage(const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); }

QLabel* aidePassage(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("background:#e3f2fd;color:#0d47a1;padding:8px;border-radius:6px;"));
    return l;
}

// The order must match the button labels in the constructor: button i sends code i. The same codes
// are compared as text throughout the screen and passed to the service, so changing one here means
// changing every comparison.
const char* const codesDecisions[4] = {"promu", "redoublant", "parti", "diplome"};
}

PassageClasseScreen::PassageClasseScreen(QWidget* parent)
    : EcranModule(QStringLiteral("PassageClasseScreen"), QString(), parent), _inscriptions(std::make_unique<InscriptionEcoleService>()),
      _donnees(std::make_shared<EcoleDataService>())
{
    // Set before the first word is asked of Terms, since many of the labels below are built from
    // its words once and not refreshed by redessiner.
    Terms::setSecteur(prefPassage("secteur"));
    titre()->setText(QStringLiteral("Passage de ") + Terms::classeMin());
    const QString apprenants = Terms::etudiantsMin(), classe = Terms::classeMin(), anneeMin = Terms::anneeScolaire().toLower();

    auto* haut = new QHBoxLayout;
    const char* titres[3] = {"Départ", "Décision", "Validation"};
    for (int i = 0; i < 3; ++i) {
        _titresEtapes[i] = boutonEcole(QString::fromUtf8(titres[i]), QStringLiteral("etape%1").arg(i), this);
        _titresEtapes[i]->setFlat(true);
        connect(_titresEtapes[i], &QPushButton::clicked, this, [this, i] {
            // A step title demands all the steps before it, whatever step is showing. With the
            // decision "promu" and no arrival class, a click on the third title gives the orange
            // message and the page does not change. The first step is always open.
            const bool permis = i == 0 || (i == 1 && _departOk()) || (i == 2 && _departOk() && _decisionOk());
            if (permis)
                allerEtape(i);
            else
                BarreMessage::afficher(this, QStringLiteral("Complétez d'abord l'étape précédente."), BarreMessage::orange());
        });
        haut->addWidget(_titresEtapes[i]);
    }
    haut->addStretch();
    corps()->insertLayout(0, haut);

    _pages = new QStackedWidget(this);
    // Step "Départ".
    auto* p0 = new QWidget(_pages);
    auto* l0 = new QVBoxLayout(p0);
    l0->addWidget(aidePassage(QStringLiteral("Sélectionnez l'") + anneeMin + QStringLiteral(" écoulée et la ") + classe + QStringLiteral(" que les ")
                                  + apprenants
                                  + QStringLiteral(" avaient, puis « Charger » : la liste s'affiche à l'étape Validation (tous cochés par défaut — "
                                                   "décochez les exceptions)."),
                              p0));
    l0->addWidget(new QLabel(Terms::anneeScolaire() + QStringLiteral(" de départ"), p0));
    _choixAnneeDepart = new QComboBox(p0);
    _choixAnneeDepart->setObjectName(QStringLiteral("choixAnneeDepart"));
    _choixAnneeDepart->setAccessibleName(Terms::anneeScolaire() + QStringLiteral(" de départ"));
    // activated is emitted for a user's choice only, not for the setCurrentIndex calls in
    // redessiner. With currentIndexChanged each redraw could come back here and overwrite the
    // year.
    connect(_choixAnneeDepart, &QComboBox::activated, this, [this](int i) { choisirAnneeDepart(_choixAnneeDepart->itemText(i)); });
    l0->addWidget(_choixAnneeDepart);
    l0->addWidget(new SectionOptionClasseSelector(
        [this](SectionOptionClasseSelector::Choix s, SectionOptionClasseSelector::Choix o, SectionOptionClasseSelector::Choix c) {
            // A level without a choice comes as an empty optional and is stored as empty text,
            // which is what the later checks test for.
            choisirClasseDepart(s.value_or(QString()), o.value_or(QString()), c.value_or(QString()));
        },
        true, {}, {}, {}, p0));
    _charger_ = boutonEcole(QStringLiteral("Charger les ") + apprenants, QStringLiteral("chargerApprenants"), p0);
    // _charger_ with the trailing underscore is the button; _charger is the coroutine it starts.
    connect(_charger_, &QPushButton::clicked, this, [this] { _charger(); });
    l0->addWidget(_charger_);
    _charges = new QLabel(p0);
    _charges->setObjectName(QStringLiteral("apprenantsCharges"));
    _charges->setStyleSheet(QStringLiteral("color:#2e7d32;"));
    l0->addWidget(_charges);
    l0->addStretch();
    _pages->addWidget(p0);

    // Step "Décision".
    auto* p1 = new QWidget(_pages);
    auto* l1 = new QVBoxLayout(p1);
    _aideDecision = aidePassage(QString(), p1);
    _aideDecision->setObjectName(QStringLiteral("aideDecision"));
    l1->addWidget(_aideDecision);
    auto* chips = new QHBoxLayout;
    auto* groupe = new QButtonGroup(p1);
    const char* libelles[4] = {"Promu(e)", "Redoublant(e)", "Parti(e)", "Diplômé(e)"};
    for (int i = 0; i < 4; ++i) {
        _decisions[i] = new QRadioButton(QString::fromUtf8(libelles[i]), p1);
        _decisions[i]->setObjectName(QStringLiteral("decision_") + QString::fromLatin1(codesDecisions[i]));
        _decisions[i]->setAccessibleName(_decisions[i]->text());
        groupe->addButton(_decisions[i]);
        // clicked is not emitted by setChecked, so ticking the first button at the end of the
        // constructor does not run choisirDecision. A click on the button already ticked does emit
        // it, and so clears the arrival class again.
        connect(_decisions[i], &QRadioButton::clicked, this, [this, i] { choisirDecision(QString::fromLatin1(codesDecisions[i])); });
        chips->addWidget(_decisions[i]);
    }
    chips->addStretch();
    l1->addLayout(chips);
    // Holds everything that only makes sense when a new enrolment is opened, so that redessiner
    // can hide it in one call for "parti" and "diplome".
    _blocArrivee = new QWidget(p1);
    auto* la = new QVBoxLayout(_blocArrivee);
    la->setContentsMargins(0, 0, 0, 0);
    la->addWidget(new QLabel(Terms::anneeScolaire() + QStringLiteral(" d'arrivée"), _blocArrivee));
    _choixAnneeArrivee = new QComboBox(_blocArrivee);
    _choixAnneeArrivee->setObjectName(QStringLiteral("choixAnneeArrivee"));
    _choixAnneeArrivee->setAccessibleName(Terms::anneeScolaire() + QStringLiteral(" d'arrivée"));
    connect(_choixAnneeArrivee, &QComboBox::activated, this, [this](int i) { choisirAnneeArrivee(_choixAnneeArrivee->itemText(i)); });
    la->addWidget(_choixAnneeArrivee);
    _blocClasseArrivee = new QWidget(_blocArrivee);
    _zoneSelecteurArrivee = new QVBoxLayout(_blocClasseArrivee);
    _zoneSelecteurArrivee->setContentsMargins(0, 0, 0, 0);
    // The title goes in first and nouveauSelecteurArrivee appends to this layout, so each
    // replacement selector lands under the title.
    _zoneSelecteurArrivee->addWidget(new QLabel(Terms::classe() + QStringLiteral(" d'arrivée"), _blocClasseArrivee));
    la->addWidget(_blocClasseArrivee);
    _noteRedoublant = new QLabel(_blocArrivee);
    _noteRedoublant->setObjectName(QStringLiteral("noteRedoublant"));
    _noteRedoublant->setWordWrap(true);
    la->addWidget(_noteRedoublant);
    _reinscription = new QCheckBox(QStringLiteral("Facturer des frais de réinscription"), _blocArrivee);
    _reinscription->setObjectName(QStringLiteral("facturerReinscription"));
    _reinscription->setAccessibleName(_reinscription->text());
    // toggled is also emitted by setChecked. Restoring the saved tick can therefore run
    // redessiner, which touches widgets of all three steps: the restoring has to stay after they
    // have all been created.
    connect(_reinscription, &QCheckBox::toggled, this, [this] { redessiner(); });
    la->addWidget(_reinscription);
    _noteReinscription = new QLabel(_blocArrivee);
    _noteReinscription->setWordWrap(true);
    _noteReinscription->setStyleSheet(QStringLiteral("color:#757575;"));
    la->addWidget(_noteReinscription);
    _champsReinscription = new QWidget(_blocArrivee);
    auto* lr = new QVBoxLayout(_champsReinscription);
    lr->setContentsMargins(0, 0, 0, 0);
    _chipsFrais = new QGridLayout;
    lr->addLayout(_chipsFrais);
    auto* grille = new QGridLayout;
    auto champ = [this](const QString& libelle, const QString& nom) {
        auto* e = new QLineEdit(_champsReinscription);
        e->setObjectName(nom);
        e->setPlaceholderText(libelle);
        e->setAccessibleName(libelle);
        return e;
    };
    _code = champ(QStringLiteral("Code"), QStringLiteral("champCodeReinscription"));
    _libelle = champ(QStringLiteral("Libellé"), QStringLiteral("champLibelleReinscription"));
    _montant = champ(QStringLiteral("Montant"), QStringLiteral("champMontantReinscription"));
    // The validator only filters typing: digits, dots and commas pass, a sign or a letter does
    // not. A text such as "1.2.3" still passes, and setText from a preference or a fee button is
    // not filtered, so montantReinscription has the last word on whether the amount reads.
    _montant->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), _montant));
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _devise = champ(QStringLiteral("Devise"), QStringLiteral("champDeviseReinscription"));
    grille->addWidget(_code, 0, 0);
    grille->addWidget(_libelle, 0, 1);
    grille->addWidget(_montant, 1, 0);
    grille->addWidget(_devise, 1, 1);
    lr->addLayout(grille);
    auto* noteSolde = new QLabel(
        QStringLiteral("Le montant devient un solde à payer : il s'encaisse ensuite comme n'importe quel frais, depuis le bouton Payer."),
        _champsReinscription);
    noteSolde->setWordWrap(true);
    noteSolde->setStyleSheet(QStringLiteral("color:#757575;"));
    lr->addWidget(noteSolde);
    la->addWidget(_champsReinscription);
    l1->addWidget(_blocArrivee);
    l1->addStretch();
    auto* defile = new QScrollArea(_pages);
    // The content follows the width of the view, so the long help texts wrap and only vertical
    // scrolling is needed.
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile->setWidget(p1);
    _pages->addWidget(defile);

    // Step "Validation".
    auto* p2 = new QWidget(_pages);
    auto* l2 = new QVBoxLayout(p2);
    _videValidation = new QLabel(QStringLiteral("Revenez à l'étape Départ et chargez les ") + apprenants + QStringLiteral("."), p2);
    _videValidation->setObjectName(QStringLiteral("validationVide"));
    _videValidation->setStyleSheet(QStringLiteral("color:#757575;"));
    l2->addWidget(_videValidation);
    _blocValidation = new QWidget(p2);
    auto* lv = new QVBoxLayout(_blocValidation);
    lv->setContentsMargins(0, 0, 0, 0);
    _titreValidation = new QLabel(_blocValidation);
    _titreValidation->setObjectName(QStringLiteral("titreValidation"));
    QFont gras = _titreValidation->font();
    gras.setBold(true);
    _titreValidation->setFont(gras);
    lv->addWidget(_titreValidation);
    auto* tout = new QHBoxLayout;
    auto* cocher = boutonEcole(QStringLiteral("Tout cocher"), QStringLiteral("toutCocher"), _blocValidation);
    auto* decocher = boutonEcole(QStringLiteral("Tout décocher"), QStringLiteral("toutDecocher"), _blocValidation);
    connect(cocher, &QPushButton::clicked, this, [this] {
        // Only the set changes here; remplirListe then redraws the boxes from it. Going through
        // the set avoids one itemChanged, and one redraw, for each row.
        for (const auto& e : std::as_const(_entrees)) _selection.insert(txtEntree(e, "matricule"));
        remplirListe();
    });
    connect(decocher, &QPushButton::clicked, this, [this] {
        _selection.clear();
        remplirListe();
    });
    tout->addWidget(cocher);
    tout->addWidget(decocher);
    tout->addStretch();
    lv->addLayout(tout);
    _liste = new QListWidget(_blocValidation);
    _liste->setObjectName(QStringLiteral("listePassage"));
    _liste->setAccessibleName(Terms::etudiants());
    // Keeps _selection in step with a box the user ticks. The row is found again by the matricule
    // stored in its user data, not by its position, and redessiner then refreshes the count in the
    // title.
    connect(_liste, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const QString m = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            _selection.insert(m);
        else
            _selection.remove(m);
        redessiner();
    });
    lv->addWidget(_liste, 1);
    _appliquerBouton = boutonEcole(QStringLiteral("Appliquer le passage"), QStringLiteral("appliquerPassage"), _blocValidation);
    _appliquerBouton->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;padding:8px;}QPushButton:disabled{background:#a5d6a7;}"));
    connect(_appliquerBouton, &QPushButton::clicked, this, [this] { _appliquer(); });
    lv->addWidget(_appliquerBouton);
    _annulerBouton = boutonEcole(QStringLiteral("Annuler le passage (erreur)"), QStringLiteral("annulerPassage"), _blocValidation);
    _annulerBouton->setStyleSheet(QStringLiteral("QPushButton{color:#c62828;border:1px solid #c62828;padding:8px;background:white;}"));
    connect(_annulerBouton, &QPushButton::clicked, this, [this] { _annuler(); });
    lv->addWidget(_annulerBouton);
    auto* noteAnnuler = new QLabel(QStringLiteral("Annuler : retire l'inscription de l'année d'arrivée, remet ces ") + apprenants
                                       + QStringLiteral(" en « inscrit » sur l'année de départ et restaure leur ") + classe + QStringLiteral("."),
                                   _blocValidation);
    noteAnnuler->setWordWrap(true);
    noteAnnuler->setStyleSheet(QStringLiteral("color:#757575;"));
    lv->addWidget(noteAnnuler);
    l2->addWidget(_blocValidation, 1);
    _pages->addWidget(p2);
    // The pages go between the step titles at index 0 and the buttons at index 2. The stretch
    // factor of 1 lets them take the free height.
    corps()->insertWidget(1, _pages, 1);

    auto* pied = new QHBoxLayout;
    _precedent = boutonEcole(QStringLiteral("Précédent"), QStringLiteral("precedent"), this);
    _suivant = boutonEcole(QStringLiteral("Suivant"), QStringLiteral("suivant"), this);
    connect(_precedent, &QPushButton::clicked, this, [this] { allerEtape(_etape - 1); });
    connect(_suivant, &QPushButton::clicked, this, [this] {
        // Checks only the step being left, with a message that says what is missing there; the
        // step titles above check all the earlier steps.
        if (_etape == 0 && !_departOk()) {
            BarreMessage::afficher(this, QStringLiteral("Chargez d'abord les ") + Terms::etudiantsMin() + QStringLiteral("."), BarreMessage::orange());
            return;
        }
        if (_etape == 1 && !_decisionOk()) {
            BarreMessage::afficher(this, QStringLiteral("Complétez la décision (année / ") + Terms::classeMin() + QStringLiteral(" d'arrivée)."),
                                   BarreMessage::orange());
            return;
        }
        allerEtape(_etape + 1);
    });
    pied->addWidget(_precedent);
    pied->addWidget(_suivant);
    pied->addStretch();
    corps()->insertLayout(2, pied);

    _voile = new QWidget(this);
    _voile->setObjectName(QStringLiteral("voilePassage"));
    _voile->setStyleSheet(QStringLiteral("background:rgba(0,0,0,90);"));
    auto* lvoile = new QVBoxLayout(_voile);
    auto* roue = new QProgressBar(_voile);
    // A range of 0 to 0 makes the bar a busy indicator, as the service reports no progress.
    roue->setRange(0, 0);
    roue->setTextVisible(false);
    roue->setMaximumWidth(200);
    lvoile->addWidget(roue, 0, Qt::AlignCenter);
    _voile->hide();

    // The re-enrolment block starts from what was typed last time.
    _reinscription->setChecked(prefs().getBool(QStringLiteral("ecole_reins_actif")).value_or(false));
    _code->setText(prefPassage("ecole_reins_code"));
    _libelle->setText(prefPassage("ecole_reins_libelle"));
    _montant->setText(prefPassage("ecole_reins_montant"));
    // The currency of the last re-enrolment wins; when it is empty, the general currency
    // preference is used.
    QString devise = prefPassage("ecole_reins_devise");
    if (devise.isEmpty()) devise = prefPassage("devise");
    _devise->setText(devise);
    nouveauSelecteurArrivee();
    _decisions[0]->setChecked(true);
    redessiner();
    // Runs on after the constructor returns. Until the years arrive, both year lists are empty and
    // the screen is already drawn.
    _init();
}

// Defined here, where the header of InscriptionEcoleService is included, because the unique_ptr
// needs the complete type to delete it.
PassageClasseScreen::~PassageClasseScreen() = default;

// Reads the fee types and the school years, then proposes a departure and an arrival year. A
// failed read is not reported: it leaves its list empty and the rest goes on, so the current year
// can still be offered when the list of years cannot be read.
QCoro::Task<> PassageClasseScreen::_init()
{
    QPointer<PassageClasseScreen> self(this);
    // This copy of the shared pointer keeps the service alive across the waits even if the screen
    // is destroyed meanwhile. The reference below would otherwise dangle.
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    _inscriptions->refresh();
    donnees.refresh();
    Lignes frais, annees;
    // Each read has its own try block, so that a failure on the fees does not prevent the years
    // from being read.
    try {
        frais = co_await donnees.getFrais();
    } catch (const std::exception&) {
    }
    // Placed after the try block so that it covers both outcomes: the screen may have gone during
    // a read that failed as well as during one that succeeded.
    if (!self) co_return;
    try {
        annees = co_await donnees.getAnnees();
    } catch (const std::exception&) {
    }
    if (!self) co_return;
    _typesFrais = frais;
    QStringList noms;
    for (const auto& a : std::as_const(annees))
        if (const QString n = txtEntree(a, "nom"); !n.isEmpty() && !noms.contains(n)) noms << n;
    // The order is that of the text, and the proposal of the arrival year below takes the next
    // name in it as the following year.
    std::sort(noms.begin(), noms.end());
    const QString courante = _inscriptions->anneeCourante();
    // A current year absent from the list is added at the end, after the sort, so it has no
    // following year.
    if (!courante.isEmpty() && !noms.contains(courante)) noms << courante;
    _nomsAnnees = noms;
    // No conditional expressions over temporaries in a coroutine: g++ 12 destroys them twice.
    if (!courante.isEmpty())
        _anneeDepart = courante;
    else
        _anneeDepart = noms.value(noms.size() - 1);
    // The arrival year is the name just after the departure year. With years A, B and C, a
    // departure in B proposes C; a departure in C proposes nothing, since value() past the end
    // gives an empty string, and the user has to choose. With no year at all, both stay empty.
    const int i = noms.indexOf(_anneeDepart);
    _anneeArrivee.clear();
    if (i >= 0) _anneeArrivee = noms.value(i + 1);
    // Both lists are filled in the order of _nomsAnnees, because redessiner uses a position in
    // that list as the index in the combo boxes.
    _choixAnneeDepart->addItems(noms);
    _choixAnneeArrivee->addItems(noms);
    remplirChipsFrais();
    _demarrage = false;
    redessiner();
}

// Adds one shortcut button per fee type, which copies that fee into the re-enrolment fields. It
// appends to the grid without emptying it, so it is meant to run once, as _init does.
void PassageClasseScreen::remplirChipsFrais()
{
    int i = 0;
    for (const auto& f : std::as_const(_typesFrais)) {
        auto* chip = boutonEcole(txtEntree(f, "nom") + QStringLiteral(" (") + txtEntree(f, "montant") + QStringLiteral(")"),
                                 QStringLiteral("chipFrais_") + txtEntree(f, "code"), _champsReinscription);
        // The fee is captured by value, since the loop variable is gone when the button is
        // clicked.
        connect(chip, &QPushButton::clicked, this, [this, f] {
            _code->setText(txtEntree(f, "code"));
            _libelle->setText(txtEntree(f, "nom"));
            _montant->setText(txtEntree(f, "montant"));
            // A fee without a currency leaves the one already in the field instead of erasing it.
            if (!txtEntree(f, "devise").isEmpty()) _devise->setText(txtEntree(f, "devise"));
        });
        // Three buttons per row: the fifth, with i = 4, goes to row 1, column 1.
        _chipsFrais->addWidget(chip, i / 3, i % 3);
        ++i;
    }
}

// Replaces the arrival selector by a fresh one. The old one is deleted at once, so this must not
// be called from the selector's own callback, which would destroy the object still running it.
void PassageClasseScreen::nouveauSelecteurArrivee()
{
    // A new selector starts empty: a decision change forgets the arrival class.
    delete _selecteurArrivee;
    // The counter gives each new selector its own object name, so a replacement can be told from
    // the one before it.
    ++_compteurArrivee;
    _selecteurArrivee = new SectionOptionClasseSelector(
        [this](SectionOptionClasseSelector::Choix s, SectionOptionClasseSelector::Choix o, SectionOptionClasseSelector::Choix c) {
            choisirClasseArrivee(s.value_or(QString()), o.value_or(QString()), c.value_or(QString()));
        },
        true, {}, {}, {}, _blocClasseArrivee);
    _selecteurArrivee->setObjectName(QStringLiteral("cible_") + QString::number(_compteurArrivee));
    _zoneSelecteurArrivee->addWidget(_selecteurArrivee);
}

// The clamp keeps the step between 0 and 2, the valid page indexes. Whether a step may be opened
// is not checked here: the callers do it first.
void PassageClasseScreen::allerEtape(int etape)
{
    _etape = std::clamp(etape, 0, 2);
    redessiner();
}

void PassageClasseScreen::choisirDecision(const QString& decision)
{
    _decision = decision;
    // The arrival class must go with the decision it was chosen for. executer passes
    // _classeArrivee whatever the decision, so a class picked for "promu" would otherwise be sent
    // along with "redoublant" or "parti".
    _sectionArrivee.clear();
    _optionArrivee.clear();
    _classeArrivee.clear();
    nouveauSelecteurArrivee();
    redessiner();
}

void PassageClasseScreen::choisirAnneeDepart(const QString& annee)
{
    _anneeDepart = annee;
    redessiner();
}

void PassageClasseScreen::choisirAnneeArrivee(const QString& annee)
{
    _anneeArrivee = annee;
    redessiner();
}

// There is no redraw, because redessiner shows nothing that depends on the departure class.
void PassageClasseScreen::choisirClasseDepart(const QString& section, const QString& option, const QString& classe)
{
    _sectionDepart = section;
    _optionDepart = option;
    _classeDepart = classe;
}

void PassageClasseScreen::choisirClasseArrivee(const QString& section, const QString& option, const QString& classe)
{
    _sectionArrivee = section;
    _optionArrivee = option;
    _classeArrivee = classe;
    redessiner();
}

// Tells whether the decision step is complete. "promu" needs a year and a class; "redoublant"
// needs only the year, since the class stays the same; the other decisions open no enrolment and
// need nothing.
bool PassageClasseScreen::_decisionOk() const
{
    if (_decision == QLatin1String("promu")) return !_anneeArrivee.isEmpty() && !_classeArrivee.isEmpty();
    if (_decision == QLatin1String("redoublant")) return !_anneeArrivee.isEmpty();
    return true;
}

// Fills the list for the departure year and class. The enrolments of that year come first; when
// there are none, the learners' own records are used, brought to the same fields so that the rest
// of the screen need not know the source.
QCoro::Task<> PassageClasseScreen::_charger()
{
    QPointer<PassageClasseScreen> self(this);
    InscriptionEcoleService& inscriptions = *_inscriptions;
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    // The year and the class are required. Section and option may stay empty and are passed on as
    // they are.
    if (_anneeDepart.isEmpty() || _classeDepart.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez l'") + Terms::anneeScolaire().toLower() + QStringLiteral(" et la ") + Terms::classeMin()
                                         + QStringLiteral(" de départ."),
                               BarreMessage::orange());
        co_return;
    }
    // The flag and the emptied lists come before the redraw: the button is disabled during the
    // wait, which prevents a second load, and the rows of the former class disappear at once.
    _chargement = true;
    _entrees.clear();
    _selection.clear();
    redessiner();
    try {
        // The rows are gathered in a local list and stored only when complete, so an error midway
        // leaves the screen empty rather than with part of a class.
        Lignes entrees;
        const Lignes ins = co_await inscriptions.getInscriptions(_anneeDepart, QString(), _classeDepart, _sectionDepart, _optionDepart);
        if (!self) co_return;
        for (const auto& i : ins) {
            QVariantMap e;
            for (const char* c : {"matricule", "nom_complet", "sexe", "classe", "section", "optiona", "statut"})
                e.insert(QLatin1String(c), txtEntree(i, c));
            entrees << e;
        }
        // Reached when the year has no enrolment for this class. The learner's "code" serves as
        // matricule, and the status is set to "inscrit" because these records give none to the
        // list.
        if (entrees.isEmpty()) {
            const Lignes apprenants = co_await donnees.getApprenants(_classeDepart, _optionDepart, _sectionDepart);
            if (!self) co_return;
            for (const auto& a : apprenants) {
                // The full name joins the parts that are filled in, leaving out empty ones and the
                // text "no". With "A", "no" and "B" the result is "A B".
                QStringList noms;
                for (const char* c : {"nom", "postnom", "prenom"})
                    if (const QString n = txtEntree(a, c); !n.isEmpty() && n != QLatin1String("no")) noms << n;
                entrees << QVariantMap{{QStringLiteral("matricule"), txtEntree(a, "code")},
                                       {QStringLiteral("nom_complet"), noms.join(QLatin1Char(' '))},
                                       {QStringLiteral("sexe"), txtEntree(a, "sexe")},
                                       {QStringLiteral("classe"), txtEntree(a, "classe")},
                                       {QStringLiteral("section"), txtEntree(a, "section")},
                                       {QStringLiteral("optiona"), txtEntree(a, "optiona")},
                                       {QStringLiteral("statut"), QStringLiteral("inscrit")}};
            }
        }
        // Sorted by name without regard to case; a stable sort keeps rows with equal names in the
        // order received.
        std::stable_sort(entrees.begin(), entrees.end(), [](const QVariantMap& a, const QVariantMap& b) {
            return txtEntree(a, "nom_complet").toLower() < txtEntree(b, "nom_complet").toLower();
        });
        _entrees = entrees;
        // Every row starts ticked, so the user only unticks the exceptions.
        for (const auto& e : std::as_const(_entrees)) _selection.insert(txtEntree(e, "matricule"));
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les inscriptions n'ont pas pu être chargées.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur de chargement : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached after a success and after a reported error alike, so the load button does not stay
    // disabled. remplirListe ends with the redraw that enables it.
    _chargement = false;
    remplirListe();
}

nombres::Saisie PassageClasseScreen::montantReinscription() const
{
    // An empty amount adds no line, as an amount of 0 does.
    return nombres::lireSaisieMontant(_montant->text(), _devise->text().trimmed(), {.videVautZero = true});
}

// Gives the re-enrolment fee to charge, as a list of no line or one line. It is empty when the box
// is not ticked, the decision opens no enrolment, the code is blank, or the amount does not read
// or is not above 0. With the code "R1", the amount "50", the currency "USD" and a blank label,
// the line is R1, "Réinscription", 50, USD.
QVariantList PassageClasseScreen::_lignesReinscription() const
{
    if (!_reinscription->isChecked() || (_decision != QLatin1String("promu") && _decision != QLatin1String("redoublant"))) return {};
    const QString code = _code->text().trimmed();
    if (code.isEmpty()) return {};
    const nombres::Saisie lu = montantReinscription();
    // An unreadable amount is silent here because _appliquer has already refused it with its
    // message.
    if (!lu || !(lu.valeur > 0)) return {};
    const double montant = lu.valeur;
    const QString libelle = _libelle->text().trimmed();
    return {QVariantMap{{QStringLiteral("code"), code},
                        {QStringLiteral("libelle"), libelle.isEmpty() ? QStringLiteral("Réinscription") : libelle},
                        {QStringLiteral("montant"), montant},
                        {QStringLiteral("devise"), _devise->text().trimmed()}}};
}

// Saves the fields as typed, apart from outer spaces, for the next opening of the screen. executer
// calls it only once a passage has succeeded, so an abandoned or failed entry is not remembered.
void PassageClasseScreen::_memoriserReinscription()
{
    prefs().setBool(QStringLiteral("ecole_reins_actif"), _reinscription->isChecked());
    auto& p = PreferencesService::instance();
    p.setString(QStringLiteral("ecole_reins_code"), _code->text().trimmed());
    p.setString(QStringLiteral("ecole_reins_libelle"), _libelle->text().trimmed());
    p.setString(QStringLiteral("ecole_reins_montant"), _montant->text().trimmed());
    p.setString(QStringLiteral("ecole_reins_devise"), _devise->text().trimmed());
}

// Builds the text to confirm from the same members that executer reads afterwards; n is the number
// of ticked rows counted by the caller.
QString PassageClasseScreen::_resume(int n) const
{
    const QString apprenants = Terms::etudiantsMin();
    QString label;
    if (_decision == QLatin1String("promu")) label = QStringLiteral("promu(e)s");
    if (_decision == QLatin1String("redoublant")) label = QStringLiteral("redoublant(e)s");
    if (_decision == QLatin1String("parti")) label = QStringLiteral("sorti(e)s de l'établissement");
    if (_decision == QLatin1String("diplome")) label = QStringLiteral("diplômé(e)s");
    QString t = QString::number(n) + QLatin1Char(' ') + apprenants + QStringLiteral(" seront marqués ") + label + QStringLiteral(" pour ") + _anneeDepart
                + QStringLiteral(".");
    if (_decision == QLatin1String("promu") || _decision == QLatin1String("redoublant"))
        t += QStringLiteral("\n\nNouvelle inscription en ") + _anneeArrivee
             + (_decision == QLatin1String("redoublant") ? QStringLiteral(" (même ") + Terms::classeMin() + QStringLiteral(")")
                                                          : QStringLiteral(" (") + Terms::classeMin() + QStringLiteral(" d'arrivée choisie)"))
             + QStringLiteral(".");
    else
        t += QStringLiteral("\n\nAucune nouvelle inscription ne sera créée.");
    // The fee announced comes from the function that also supplies the line sent to the service,
    // so a fee that will not be charged is not mentioned.
    const QVariantList l = _lignesReinscription();
    if (!l.isEmpty()) {
        const QVariantMap f = l.first().toMap();
        t += QStringLiteral("\n\nFrais de réinscription : ") + f.value(QStringLiteral("libelle")).toString() + QLatin1Char(' ')
             + nombres::reelCourt(f.value(QStringLiteral("montant")).toDouble()) + QLatin1Char(' ') + f.value(QStringLiteral("devise")).toString()
             + QStringLiteral(" — porté au barème de ") + _anneeArrivee + QStringLiteral(" pour ces ") + QString::number(n) + QLatin1Char(' ')
             + apprenants + QStringLiteral(".");
    }
    return t;
}

// Gives the ticked rows in the order of the list, as whole rows and not only matricules, because
// that is what the service is handed.
Lignes PassageClasseScreen::choisies() const
{
    Lignes r;
    for (const auto& e : _entrees)
        if (_selection.contains(txtEntree(e, "matricule"))) r << e;
    return r;
}

// Nothing is done until the dialog is accepted; refusing it leaves everything as it was.
// annulation chooses which of the two operations executer runs.
QDialog* PassageClasseScreen::confirmation(const QString& nom, const QString& titre, const QString& texte, const QString& non, const QString& oui,
                                           bool annulation)
{
    QDialog* d = dialogueQuestionEcole(this, nom, titre, texte, non, oui);
    connect(d, &QDialog::accepted, this, [this, annulation] { executer(annulation); });
    return d;
}

// Checks everything a passage needs, then opens the confirmation. It returns null when an
// operation is already running or a check fails, in which case no dialog has been opened.
QDialog* PassageClasseScreen::_appliquer()
{
    if (_occupe) return nullptr;
    const int n = int(choisies().size());
    // Shows the reason and gives back the null pointer, so that each check below can refuse in a
    // single return.
    auto refus = [this](const QString& m) {
        BarreMessage::afficher(this, m, BarreMessage::orange());
        return nullptr;
    };
    const bool arrivee = _decision == QLatin1String("promu") || _decision == QLatin1String("redoublant");
    if (n == 0) return refus(QStringLiteral("Aucun ") + Terms::etudiantMin() + QStringLiteral(" sélectionné."));
    // These tests follow _decisionOk, but each names the missing field.
    if (arrivee && _anneeArrivee.isEmpty()) return refus(QStringLiteral("Choisissez l'") + Terms::anneeScolaire().toLower() + QStringLiteral(" d'arrivée."));
    if (_decision == QLatin1String("promu") && _classeArrivee.isEmpty())
        return refus(QStringLiteral("Choisissez la ") + Terms::classeMin() + QStringLiteral(" d'arrivée."));
    // A promotion must change the year or the class: the same class name in another year passes,
    // as does another class in the same year.
    if (_decision == QLatin1String("promu") && _anneeArrivee == _anneeDepart && _classeArrivee == _classeDepart)
        return refus(QStringLiteral("La ") + Terms::classeMin() + QStringLiteral(" d'arrivée est identique à celle de départ."));
    // A re-enrolment amount that does not read is refused before anything is written, rather
    // than leaving the line out without a word.
    if (arrivee && _reinscription->isChecked() && !_code->text().trimmed().isEmpty())
        if (const nombres::Saisie lu = montantReinscription(); !lu) return refus(QStringLiteral("Frais de réinscription : ") + lu.erreur);
    return confirmation(QStringLiteral("confirmationPassage"), QStringLiteral("Confirmer le passage"), _resume(n), QStringLiteral("Annuler"),
                        QStringLiteral("Confirmer"), false);
}

// Asks for confirmation before undoing the passage of the ticked rows. The decision plays no part:
// only the rows and the two years are passed to the service.
QDialog* PassageClasseScreen::_annuler()
{
    if (_occupe) return nullptr;
    const int n = int(choisies().size());
    if (n == 0) {
        BarreMessage::afficher(this, QStringLiteral("Aucun ") + Terms::etudiantMin() + QStringLiteral(" sélectionné."), BarreMessage::orange());
        return nullptr;
    }
    // The departure year is required because it names the enrolment to put back to "inscrit" and
    // the class to restore.
    if (_anneeDepart.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez l'") + Terms::anneeScolaire().toLower() + QStringLiteral(" de départ."),
                               BarreMessage::orange());
        return nullptr;
    }
    const QString texte = QStringLiteral("Pour ") + QString::number(n) + QLatin1Char(' ') + Terms::etudiantsMin() + QStringLiteral(" :\n\n• l'inscription de ")
                          + (_anneeArrivee.isEmpty() ? QStringLiteral("l'année d'arrivée") : _anneeArrivee)
                          + QStringLiteral(" sera retirée ;\n• leur inscription de ") + _anneeDepart
                          + QStringLiteral(" repasse à « inscrit » ;\n• leur fiche revient à la ") + Terms::classeMin() + QStringLiteral(" de ")
                          + _anneeDepart + QStringLiteral(".\n\nÀ n'utiliser qu'en cas d'erreur de passage.");
    return confirmation(QStringLiteral("confirmationAnnulation"), QStringLiteral("Annuler le passage"), texte, QStringLiteral("Non"),
                        QStringLiteral("Oui, annuler"), true);
}

// Runs the confirmed operation under a veil and reports its result. It is the one place in this
// screen that calls the service's two writing operations.
QCoro::Task<> PassageClasseScreen::executer(bool annulation)
{
    // Tested again here, because time passes between the opening of the dialog and its acceptance.
    if (_occupe) co_return;
    QPointer<PassageClasseScreen> self(this);
    InscriptionEcoleService& inscriptions = *_inscriptions;
    // The rows are copied before the wait, so the operation works on a fixed batch that lives as
    // long as the coroutine.
    const Lignes choix = choisies();
    // Set before the first wait: from here _appliquer and _annuler return at once, and the redraw
    // disables their buttons.
    _occupe = true;
    // The veil is sized at each run, since the window may have changed size since it was created,
    // and raised above the other widgets.
    _voile->setGeometry(rect());
    _voile->raise();
    _voile->show();
    redessiner();
    try {
        int n = 0;
        if (annulation) {
            n = co_await inscriptions.annulerPassage(_anneeArrivee, _anneeDepart, choix);
        } else {
            // _init may have proposed an arrival year that is still stored although "parti" or
            // "diplome" hides it. The service then gets an empty year, and _lignesReinscription
            // gives no fee line.
            QString anneeArrivee;
            if (_decision == QLatin1String("promu") || _decision == QLatin1String("redoublant")) anneeArrivee = _anneeArrivee;
            n = co_await inscriptions.passageClasse(anneeArrivee, _anneeDepart, _classeArrivee, choix, _lignesReinscription(),
                                                   _optionArrivee, _sectionArrivee, _decision);
        }
        if (!self) co_return;
        if (!annulation) _memoriserReinscription();
        QString message = QString::number(n) + QStringLiteral(" passage(s) annulé(s).");
        if (!annulation) message = QString::number(n) + QLatin1Char(' ') + Terms::etudiantsMin() + QStringLiteral(" traité(s).");
        BarreMessage::afficher(this, message, BarreMessage::vert());
        // The batch is emptied only on success, so a second click cannot apply it twice. After an
        // error the rows and their ticks stay, ready for another try.
        _entrees.clear();
        _selection.clear();
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, annulation ? QStringLiteral("Les passages n'ont pas été annulés.") : QStringLiteral("Le passage de classe n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached after a success and after a reported error, so the veil does not remain. The redraw
    // at the end of remplirListe enables the buttons again.
    _occupe = false;
    _voile->hide();
    remplirListe();
}

// Rebuilds the rows from _entrees and their ticks from _selection. To be called after either has
// been changed by code; a click on a box has already changed its own row and needs only
// redessiner.
void PassageClasseScreen::remplirListe()
{
    // An item belongs to the list as soon as it is created, so setting its data and its tick would
    // emit itemChanged, and each signal would alter _selection and redraw the screen.
    QSignalBlocker bloque(_liste);
    _liste->clear();
    for (const auto& e : std::as_const(_entrees)) {
        const QString m = txtEntree(e, "matricule"), statut = txtEntree(e, "statut");
        QString ligne = txtEntree(e, "nom_complet") + QStringLiteral("\nMat. ") + m;
        // The status is shown only when it differs from the usual "inscrit", for example "Mat. 17
        // •  parti".
        if (!statut.isEmpty() && statut != QLatin1String("inscrit")) ligne += QStringLiteral("  •  ") + statut;
        auto* item = new QListWidgetItem(ligne, _liste);
        item->setData(Qt::UserRole, m);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box is drawn because a check state is set; the flag alone would not show one.
        item->setCheckState(_selection.contains(m) ? Qt::Checked : Qt::Unchecked);
    }
    redessiner();
}

// Brings the widgets in line with the members and changes none of those members. It leaves the
// rows of the list alone, because it also runs from itemChanged, where rebuilding them would
// delete the item being handled.
void PassageClasseScreen::redessiner()
{
    const QString apprenants = Terms::etudiantsMin();
    for (int i = 0; i < 3; ++i) {
        // The mark means that the step lies behind the current one; it is not a new check of its
        // contents. Going back to the first step removes both marks.
        const bool fait = (i == 0 && _etape >= 1) || (i == 1 && _etape >= 2);
        _titresEtapes[i]->setText(QStringLiteral("%1. ").arg(i + 1) + QString::fromUtf8(i == 0 ? "Départ" : i == 1 ? "Décision" : "Validation")
                                  + (fait ? QStringLiteral(" ✓") : QString()));
        _titresEtapes[i]->setAccessibleName(_titresEtapes[i]->text());
        QFont f = _titresEtapes[i]->font();
        f.setBold(i == _etape);
        _titresEtapes[i]->setFont(f);
    }
    _pages->setCurrentIndex(_etape);
    _precedent->setVisible(_etape > 0);
    _suivant->setVisible(_etape < 2);
    // A year that is empty or not in the list gives -1, which leaves the combo box with no choice
    // shown.
    const int ia = _nomsAnnees.indexOf(_anneeDepart), ib = _nomsAnnees.indexOf(_anneeArrivee);
    _choixAnneeDepart->setCurrentIndex(ia);
    _choixAnneeArrivee->setCurrentIndex(ib);
    _charger_->setEnabled(!_chargement);
    _charger_->setText(_chargement ? QStringLiteral("Chargement...") : QStringLiteral("Charger les ") + apprenants);
    _charges->setVisible(!_entrees.isEmpty());
    _charges->setText(QString::number(_entrees.size()) + QLatin1Char(' ') + apprenants + QStringLiteral(" chargé(s). Cliquez « Suivant »."));

    _aideDecision->setText(QStringLiteral("Ce qui arrive à ces ") + apprenants + QStringLiteral(" à la fin de ")
                           + (_anneeDepart.isEmpty() ? QStringLiteral("l'année de départ") : _anneeDepart)
                           + QStringLiteral(" :\n• Promu(e) : passe à la ") + Terms::classeMin()
                           + QStringLiteral(" supérieure (choisissez-la ci-dessous).\n• Redoublant(e) : refait la même ") + Terms::classeMin()
                           + QStringLiteral(" l'année suivante.\n• Parti(e) : quitte l'établissement (aucune nouvelle inscription).\n• Diplômé(e) : a "
                                            "terminé son cursus.\nExemple : 1ère maternelle (année écoulée) → Promu → 2ème maternelle (cette année)."));
    const bool arrivee = _decision == QLatin1String("promu") || _decision == QLatin1String("redoublant");
    // Hiding the block hides what it contains, while the blocks inside keep their own visibility
    // for the next time it is shown.
    _blocArrivee->setVisible(arrivee);
    _blocClasseArrivee->setVisible(_decision == QLatin1String("promu"));
    _noteRedoublant->setVisible(_decision == QLatin1String("redoublant"));
    _noteRedoublant->setText(QStringLiteral("Le redoublant reste dans la même ") + Terms::classeMin() + QStringLiteral(" : une nouvelle inscription est ouverte pour ")
                             + (_anneeArrivee.isEmpty() ? QStringLiteral("l'année suivante") : _anneeArrivee) + QStringLiteral("."));
    _noteReinscription->setText(QStringLiteral("Ajoutés au barème de ") + (_anneeArrivee.isEmpty() ? QStringLiteral("l'année d'arrivée") : _anneeArrivee)
                                + QStringLiteral(" pour les ") + apprenants + QStringLiteral(" de ce lot uniquement."));
    _champsReinscription->setVisible(_reinscription->isChecked());

    _videValidation->setVisible(_entrees.isEmpty());
    _blocValidation->setVisible(!_entrees.isEmpty());
    // Ticked rows over loaded rows: 28 ticked out of 30 shows "(28/30)".
    _titreValidation->setText(Terms::etudiants() + QStringLiteral(" (") + QString::number(_selection.size()) + QLatin1Char('/')
                              + QString::number(_entrees.size()) + QLatin1Char(')'));
    // Both buttons follow _occupe alone. An empty selection does not disable them: it is refused
    // on the click, with a message.
    _appliquerBouton->setEnabled(!_occupe);
    _appliquerBouton->setText(_occupe ? QStringLiteral("Veuillez patienter...") : QStringLiteral("Appliquer le passage"));
    _annulerBouton->setEnabled(!_occupe);
}
}
