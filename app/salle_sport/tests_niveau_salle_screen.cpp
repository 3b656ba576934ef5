/*
 * Shows the level tests of coached members in one screen class with two faces: a list of members,
 * or one member's chart and history. The constructor builds a two-page stack and starts _init,
 * which reads the context and runs the loaders. A loader stores its result in a member, then
 * afficher rebuilds the content from that state. A new test goes from the FeuilleTestNiveau sheet
 * through _addTest to _saveTest, which reloads the tests afterwards. The coroutines keep a
 * QPointer to the screen and check it after waiting, because the screen can be destroyed in the
 * meantime.
 */
#include "salle_sport/tests_niveau_salle_screen.h"
#include "components/barre_message.h"
#include "components/graphiques.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "plateforme/horloge.h"
#include "salle_sport/tests_niveau_salle.h"
#include "salle_sport/ui_salle.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

using namespace salle;

namespace {
const QColor bleu(0x00, 0x20, 0x60);

QString champNiveau(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }

// Makes a titled frame and hands its layout back through corps, which must not be null. The title
// is already in it, so what callers add lands below.
QFrame* carte(QWidget* parent, const QString& nom, const QString& titre, QVBoxLayout** corps)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // draw the border around the labels inside as well.
    c->setStyleSheet(QStringLiteral("QFrame#%1{background:palette(base);border:1px solid #E5E7EB;border-radius:12px;}").arg(nom));
    auto* l = new QVBoxLayout(c);
    auto* t = new QLabel(titre, c);
    t->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    l->addWidget(t);
    *corps = l;
    return c;
}
}

// Builds the form for one test. Depending on coachs, it creates either the _choixCoach list or the
// _coachSaisi text field, and _addTest looks at choixCoach() to know which one to read. The sheet
// itself checks and saves nothing.
FeuilleTestNiveau::FeuilleTestNiveau(QWidget* ecran, const QVariantList& coachs, const QString& nomUtilisateur)
    : FeuilleBas(ecran, 0.75, QStringLiteral("FeuilleTestNiveau"))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Nouveau test de niveau"), panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    const QString libMoyenne = QStringLiteral("Moyenne obtenue (/20 ou /100) *");
    _moyenne = champFormulaire(panneau(), libMoyenne);
    _moyenne->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(libMoyenne, _moyenne);
    _date = new QDateEdit(panneau());
    _date->setObjectName(QStringLiteral("Date du test"));
    _date->setAccessibleName(_date->objectName());
    _date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    _date->setCalendarPopup(true);
    // The range is set before the date, so the day given next is held within it.
    _date->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    _date->setDate(Horloge::maintenant().date());
    form->addRow(QStringLiteral("Date du test"), _date);
    if (!coachs.isEmpty()) {
        _choixCoach = new QComboBox(panneau());
        _choixCoach->setObjectName(QStringLiteral("Coach *"));
        _choixCoach->setAccessibleName(_choixCoach->objectName());
        _choixCoach->setPlaceholderText(QStringLiteral("Choisir le coach"));
        // The name is the visible text and the key is the item's data; _addTest reads both back to
        // record the coach.
        for (const QVariant& v : coachs) _choixCoach->addItem(champNiveau(v.toMap(), "nom"), champNiveau(v.toMap(), "iu"));
        // Adding the first item to an empty combo box selects it. Going back to -1 shows the
        // placeholder and makes the user choose, instead of silently recording the first coach.
        _choixCoach->setCurrentIndex(-1);
        form->addRow(QStringLiteral("Coach *"), _choixCoach);
    } else {
        const QString lib = QStringLiteral("Coach (aucun coach enregistré)");
        _coachSaisi = champFormulaire(panneau(), lib);
        // The user's name is just a starting value that can be edited. A coach typed this way has
        // no key, so iu_coach is recorded empty.
        _coachSaisi->setText(nomUtilisateur);
        auto* bloc = new QVBoxLayout;
        bloc->addWidget(_coachSaisi);
        auto* aide = new QLabel(QStringLiteral("Ajoutez des coachs depuis le menu « Coachs »"), panneau());
        aide->setObjectName(QStringLiteral("aideCoach"));
        aide->setStyleSheet(QStringLiteral("color:#6B7280;font-size:12px;"));
        bloc->addWidget(aide);
        form->addRow(lib, bloc);
    }
    _observation = new QPlainTextEdit(panneau());
    _observation->setObjectName(QStringLiteral("Observation"));
    _observation->setAccessibleName(_observation->objectName());
    // The height follows the font: a line spacing of 17 gives 17 * 2 + 16 = 50 pixels.
    _observation->setFixedHeight(_observation->fontMetrics().lineSpacing() * 2 + 16);
    form->addRow(QStringLiteral("Observation"), _observation);
    l->addLayout(form);
    _valider = new QPushButton(QStringLiteral("Enregistrer le test"), panneau());
    _valider->setObjectName(QStringLiteral("Enregistrer le test"));
    _valider->setMinimumHeight(40);
    poserIcone(_valider, QStringLiteral("save"));
    l->addWidget(_valider);
    l->addStretch();
    _moyenne->setFocus();
}

// An empty abonne gives the general title, otherwise the title carries the member's name. The
// widgets are made once here; what changes later is the content of _lignes.
TestsNiveauSalleScreen::TestsNiveauSalleScreen(const QVariantMap& abonne, QWidget* parent)
    : EcranModule(QStringLiteral("TestsNiveauSalleScreen"),
                  abonne.isEmpty() ? QStringLiteral("Tests & évolution") : QStringLiteral("Évolution — ") + champNiveau(abonne, "nom"), parent),
      _abonne(abonne)
{
    ajouterAction(new Logo(32, this));
    // A spacer at the head of the body would share the height with the stack. takeAt gives up
    // ownership of the item, so it is deleted here.
    if (corps()->count() > 0 && corps()->itemAt(0)->spacerItem()) delete corps()->takeAt(0);
    _pile = new QStackedWidget(this);
    auto* attente = new QWidget(_pile);
    auto* la = new QVBoxLayout(attente);
    auto* progres = new QProgressBar(attente);
    progres->setObjectName(QStringLiteral("chargementTests"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    progres->setRange(0, 0);
    progres->setTextVisible(false);
    progres->setFixedWidth(160);
    la->addStretch();
    la->addWidget(progres, 0, Qt::AlignCenter);
    la->addStretch();
    // The order of the two pages matters: afficher selects this waiting page by index 0 and the
    // scroll area by index 1.
    _pile->addWidget(attente);
    auto* defilement = new QScrollArea(_pile);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    _contenu = new QWidget(defilement);
    _lignes = new QVBoxLayout(_contenu);
    _lignes->setSpacing(12);
    defilement->setWidget(_contenu);
    _pile->addWidget(defilement);
    corps()->addWidget(_pile, 1);
    // The button exists just for a single member, as a test needs a member to be recorded for.
    if (_detail()) {
        _nouveau = new QPushButton(QStringLiteral("Nouveau test"), this);
        _nouveau->setObjectName(QStringLiteral("Nouveau test"));
        _nouveau->setMinimumHeight(40);
        poserIcone(_nouveau, QStringLiteral("add"));
        connect(_nouveau, &QPushButton::clicked, this, [this] { _addTest(); });
        corps()->addWidget(_nouveau, 0, Qt::AlignRight);
    }
    // This comes last because the coroutine starts running at once, and its first call to afficher
    // already uses _pile and _lignes.
    _init();
}

QCoro::Task<> TestsNiveauSalleScreen::_init()
{
    auto& p = prefs();
    // The context and user name are read before the loaders start, since these copy _c and the
    // sheet is given _nomUtilisateur.
    _c = ContexteSalle::lire();
    _nomUtilisateur = p.texte(QStringLiteral("nom"));
    afficher();
    if (!_detail()) {
        co_await _loadCoachs();
        co_return;
    }
    // Guards the step between the two loads: if the screen goes away during the first, _loadTests
    // must not be called on it.
    QPointer<TestsNiveauSalleScreen> moi(this);
    co_await _loadCoachsList();
    if (!moi) co_return;
    co_await _loadTests();
}

void TestsNiveauSalleScreen::dire(const QString& m, const QColor& couleur)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, couleur);
}

// Despite its name, this loads the members who follow coaching into _abonnesCoaching; the coaches
// come from _loadCoachsList.
QCoro::Task<> TestsNiveauSalleScreen::_loadCoachs()
{
    QPointer<TestsNiveauSalleScreen> moi(this);
    TacheEnCours o(this, &_enCours);
    _chargement = true;
    afficher();
    // A local copy keeps the request on one context for its whole run.
    const ContexteSalle c = _c;
    QString erreur;
    QVariantList lignes;
    try {
        lignes = co_await chargerAbonnesCoaching(c);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les abonnés suivis n'ont pas pu être chargés."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    // Members must not be touched before this check, which is why the result waits in local
    // variables.
    if (!moi) co_return;
    _chargement = false;
    // On failure the previous list is kept and shown again under the message, rather than being
    // emptied.
    if (erreur.isEmpty()) _abonnesCoaching = lignes;
    else dire(erreur, BarreMessage::rouge());
    afficher();
}

// Fills _coachs for the sheet. It leaves _chargement alone and reports no error, because the tests
// can be shown without the coaches.
QCoro::Task<> TestsNiveauSalleScreen::_loadCoachsList()
{
    QPointer<TestsNiveauSalleScreen> moi(this);
    TacheEnCours o(this, &_enCours);
    const ContexteSalle c = _c;
    QVariantList lignes;
    try {
        lignes = co_await chargerCoachsActifs(c);
    } catch (const std::exception&) {
        // Without the coaches, the form lets the coach be typed.
        lignes.clear();
    }
    if (!moi) co_return;
    _coachs = lignes;
}

// Runs at opening and again after a test is saved. The waiting page shows while _chargement is
// set, and the second afficher brings the content back whether the load worked or not.
QCoro::Task<> TestsNiveauSalleScreen::_loadTests()
{
    QPointer<TestsNiveauSalleScreen> moi(this);
    TacheEnCours o(this, &_enCours);
    _chargement = true;
    afficher();
    const ContexteSalle c = _c;
    const QString iu = champNiveau(_abonne, "iu");
    QString erreur;
    QVariantList lignes;
    try {
        lignes = co_await chargerTests(c, iu);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les tests n'ont pas pu être chargés."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _chargement = false;
    if (erreur.isEmpty()) _tests = lignes;
    else dire(erreur, BarreMessage::rouge());
    afficher();
}

// Rebuilds the visible page from the current members, so it must be called after a change to
// _chargement, _tests or _abonnesCoaching for it to be seen.
void TestsNiveauSalleScreen::afficher()
{
    if (_chargement) {
        _pile->setCurrentIndex(0);
        return;
    }
    _pile->setCurrentIndex(1);
    // The chart belongs to a card removed just below, so the pointer is cleared first and set
    // again if _evolutionCard draws a new one.
    _graphique = nullptr;
    // takeAt returns null once the layout is empty, which ends the loop. The layout item is
    // deleted at once, its widget later from the event loop, so a widget still handling an event
    // is not destroyed under it. Stretches have no widget and lose just their item.
    while (QLayoutItem* it = _lignes->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    if (_detail()) afficherDetail();
    else afficherListe();
    // Keeps the rows at the top when they do not fill the page; the next rebuild removes it with
    // the rest.
    _lignes->addStretch();
}

// Lists the loaded members as flat buttons, a layout of icons and labels inside each. A click
// opens this same screen again for that member.
void TestsNiveauSalleScreen::afficherListe()
{
    if (_abonnesCoaching.isEmpty()) {
        _lignes->addWidget(pageVide(QStringLiteral("fitness_center"), QStringLiteral("Aucun abonné en coaching."), QStringLiteral("videTests"), _contenu), 1);
        return;
    }
    for (const QVariant& v : _abonnesCoaching) {
        const QVariantMap a = v.toMap();
        auto* ligne = new QPushButton(_contenu);
        ligne->setObjectName(QStringLiteral("ligneAbonne"));
        ligne->setAccessibleName(champNiveau(a, "nom"));
        ligne->setFlat(true);
        ligne->setMinimumHeight(60);
        ligne->setStyleSheet(QStringLiteral("QPushButton{text-align:left;border-bottom:1px solid #E5E7EB;border-radius:0;}"));
        auto* h = new QHBoxLayout(ligne);
        h->addWidget(etiquetteIcone(QStringLiteral("fitness_center"), 28, bleu, ligne));
        auto* textes = new QVBoxLayout;
        auto* nom = new QLabel(champNiveau(a, "nom"), ligne);
        nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
        textes->addWidget(nom);
        const QString tel = champNiveau(a, "telephone");
        auto* sous = new QLabel(tel.isEmpty() ? QStringLiteral("Sans téléphone") : tel, ligne);
        sous->setObjectName(QStringLiteral("telephoneAbonne"));
        sous->setStyleSheet(QStringLiteral("color:#6B7280;"));
        textes->addWidget(sous);
        h->addLayout(textes, 1);
        h->addWidget(etiquetteIcone(QStringLiteral("chevron_right"), 24, QColor(0x9C, 0xA3, 0xAF), ligne));
        // The labels cover most of the button and could take the mouse events themselves; made
        // transparent, they let a press anywhere on the row reach it. This has to follow the
        // creation of the labels, since it works on those found at that moment.
        for (auto* enfant : ligne->findChildren<QLabel*>()) enfant->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The record is captured by value, as the loop variable is gone by the time of the click.
        connect(ligne, &QPushButton::clicked, this, [this, a] {
            if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("TestsNiveauSalleScreen"), {{QStringLiteral("abonne"), a}}));
        });
        _lignes->addWidget(ligne);
    }
}

void TestsNiveauSalleScreen::afficherDetail()
{
    _lignes->addWidget(_evolutionCard(_contenu));
    _lignes->addWidget(_historyCard(_contenu));
}

// Builds the trend line and the chart from _tests, which must run from oldest to newest. A single
// test gives a chart of one point and no trend line, since tendance then returns nothing.
QWidget* TestsNiveauSalleScreen::_evolutionCard(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QFrame* c = carte(parent, QStringLiteral("carteEvolution"), QStringLiteral("Évolution de la moyenne"), &l);
    if (_tests.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucun test enregistré."), c);
        vide->setObjectName(QStringLiteral("aucunTest"));
        l->addWidget(vide);
        return c;
    }
    if (const auto t = tendance(_tests)) {
        auto* tl = new QLabel(t->texte, c);
        tl->setObjectName(QStringLiteral("tendance"));
        tl->setStyleSheet(t->hausse ? QStringLiteral("color:#16A34A;font-weight:bold;") : QStringLiteral("color:#DC2626;font-weight:bold;"));
        l->addWidget(tl);
    }
    graphiques::SerieLignes courbe{QString(), bleu, {}};
    courbe.epaisseur = 3;
    courbe.points = 7;
    courbe.aire = graphiques::Aire::Voile;
    courbe.opaciteAire = 0.10;
    courbe.decimalesAuClic = 1;
    graphiques::Lignes lignes;
    double bas = 0, haut = 0;
    for (int i = 0; i < _tests.size(); ++i) {
        const double m = moyenneTest(_tests.at(i).toMap().value(QStringLiteral("moyenne")));
        courbe.valeurs.append(m);
        // The first mark seeds both bounds. Starting from 0 alone would give a wrong top when the
        // marks are all negative.
        bas = i == 0 ? m : std::min(bas, m);
        haut = i == 0 ? m : std::max(haut, m);
        // Labels of a category axis are its keys: two tests of one day need distinct ones.
        lignes.categories << etiquetteDate(champNiveau(_tests.at(i).toMap(), "date_test")) + QString(i, QChar(0x200B));
    }
    lignes.series = {courbe};
    // Half a step is left on either side of the points: three tests sit at 0, 1 and 2 on an axis
    // from -0.5 to 2.5.
    lignes.debutX = -0.5;
    lignes.finX = _tests.size() - 0.5;
    // The axis starts at 0 or lower and ends above the best mark. Marks of 12.5 and 15 give 0 to
    // 16; a lowest mark of -3.2 moves the bottom to -4.
    lignes.basY = std::floor(std::min(bas, 0.0));
    lignes.hautY = std::ceil(haut + 1);
    lignes.pointsAxes = 9;
    _graphique = graphiques::creerVue(c);
    _graphique->setObjectName(QStringLiteral("graphiqueEvolution"));
    _graphique->setFixedHeight(220);
    _graphique->setStyleSheet(QStringLiteral("border:1px solid #E5E7EB;"));
    graphiques::dessiner(_graphique, {lignes, QMargins(4, 4, 4, 4)});
    l->addWidget(_graphique);
    return c;
}

// Lists the same tests as the chart, newest first, with the mark in a round badge and the date
// beside it.
QWidget* TestsNiveauSalleScreen::_historyCard(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QFrame* c = carte(parent, QStringLiteral("carteHistorique"), QStringLiteral("Historique des tests"), &l);
    if (_tests.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucun test."), c);
        vide->setObjectName(QStringLiteral("aucunHistorique"));
        l->addWidget(vide);
        return c;
    }
    // Walks backwards because _tests is oldest first. The index has to be signed: an unsigned one
    // would never fall below 0 and the loop would not end.
    for (qsizetype i = _tests.size() - 1; i >= 0; --i) {
        const QVariantMap t = _tests.at(i).toMap();
        auto* ligne = new QWidget(c);
        ligne->setObjectName(QStringLiteral("ligneTest"));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 4, 0, 4);
        // moyenneTest is used here as for the chart, so both show the same value; 15 reads "15.0".
        auto* note = new QLabel(QString::number(moyenneTest(t.value(QStringLiteral("moyenne"))), 'f', 1), ligne);
        note->setObjectName(QStringLiteral("noteTest"));
        note->setFixedSize(48, 48);
        note->setAlignment(Qt::AlignCenter);
        // The radius of 24 is half the fixed size of 48, which makes the badge a circle.
        note->setStyleSheet(QStringLiteral("background:#002060;color:white;border-radius:24px;font-weight:bold;"));
        h->addWidget(note);
        auto* v = new QVBoxLayout;
        auto* titre = new QLabel(champNiveau(t, "date_test"), ligne);
        titre->setStyleSheet(QStringLiteral("font-weight:bold;"));
        v->addWidget(titre);
        // Coach and observation are both optional. With one missing the separator disappears too,
        // and with neither no label is added.
        QStringList details;
        if (!champNiveau(t, "coach").isEmpty()) details << QStringLiteral("Coach: ") + champNiveau(t, "coach");
        if (!champNiveau(t, "observation").isEmpty()) details << champNiveau(t, "observation");
        if (!details.isEmpty()) {
            auto* d = new QLabel(details.join(QStringLiteral(" · ")), ligne);
            d->setObjectName(QStringLiteral("detailTest"));
            d->setWordWrap(true);
            d->setStyleSheet(QStringLiteral("color:#4B5563;"));
            v->addWidget(d);
        }
        h->addLayout(v, 1);
        l->addWidget(ligne);
    }
    return c;
}

// Opens the sheet and wires its button. The input is checked in the handler, and the sheet closes
// once it passes; a refused input leaves it open with what was typed.
FeuilleTestNiveau* TestsNiveauSalleScreen::_addTest()
{
    auto* f = new FeuilleTestNiveau(this, _coachs, _nomUtilisateur);
    QPointer<FeuilleTestNiveau> garde(f);
    QPointer<TestsNiveauSalleScreen> moi(this);
    // The sheet is the connection's context, so the handler goes away with it. Both pointers are
    // guarded because the handler uses the screen as well as the sheet.
    connect(f->valider(), &QPushButton::clicked, f, [moi, garde] {
        if (!moi || !garde) return;
        const auto moyenne = lireMoyenneSaisie(garde->moyenne()->text());
        if (!moyenne) {
            moi->dire(QStringLiteral("Moyenne invalide."), BarreMessage::orange());
            return;
        }
        QString coach, iuCoach;
        if (garde->choixCoach()) {
            // -1 is the state the sheet starts in, meaning no coach has been picked.
            if (garde->choixCoach()->currentIndex() < 0) {
                moi->dire(QStringLiteral("Veuillez choisir le coach."), BarreMessage::orange());
                return;
            }
            coach = garde->choixCoach()->currentText();
            iuCoach = garde->choixCoach()->currentData().toString();
        } else {
            coach = garde->coachSaisi()->text().trimmed();
        }
        // The fields are copied into a map before the sheet is closed, so saving does not depend
        // on widgets that may be gone.
        const QVariantMap test{{"coach", coach},
                               {"iu_coach", iuCoach},
                               {"date_test", garde->date()->date().toString(QStringLiteral("yyyy-MM-dd"))},
                               {"observation", garde->observation()->toPlainText().trimmed()},
                               {"moyenne", *moyenne}};
        garde->fermer();
        moi->_saveTest(test);
    });
    f->ouvrir();
    return f;
}

// Records the test for the screen's member, then refreshes the page. The map is taken by value, so
// it outlives the click handler that made it while the coroutine waits.
QCoro::Task<> TestsNiveauSalleScreen::_saveTest(QVariantMap test)
{
    QPointer<TestsNiveauSalleScreen> moi(this);
    TacheEnCours o(this, &_enCours);
    const ContexteSalle c = _c;
    NouveauTest t;
    t.iuAbonne = champNiveau(_abonne, "iu");
    t.nomAbonne = champNiveau(_abonne, "nom");
    t.dateTest = champNiveau(test, "date_test");
    t.observation = champNiveau(test, "observation");
    t.coach = champNiveau(test, "coach");
    t.iuCoach = champNiveau(test, "iu_coach");
    // The mark is already a checked double from lireMoyenneSaisie, so no text is parsed again
    // here.
    t.moyenne = test.value(QStringLiteral("moyenne")).toDouble();
    QString erreur;
    try {
        co_await enregistrerTest(c, t);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le test n'a pas été enregistré."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // A failed save ends here, with the displayed tests unchanged.
    if (!erreur.isEmpty()) {
        dire(erreur, BarreMessage::rouge());
        co_return;
    }
    dire(QStringLiteral("Test enregistré ✔"), BarreMessage::vert());
    // The tests are read again rather than the new one being appended: its date can be earlier
    // than others, and the trend and chart depend on the order.
    co_await _loadTests();
}
}
