/*
 * Shows and prints learners' cards by feeding a generic card designer with the school's settings,
 * names and photo storage. The constructor builds the screen, hides its content behind a progress
 * bar and starts demarrer, which resolves the codes of the current learner into names before
 * revealing the content. The section, option and class lists are kept in the screen with the flag
 * _listesChargees, which decides whether cards show names or raw codes. A mass run loads these
 * lists again first and stops if that fails.
 */
#include "ecole/carte_eleve_screen.h"
#include "ecole/ecole_data_service.h"
#include "ecole/terms.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
QString pref(const char* cle) { return prefs().texte(QString::fromLatin1(cle)); }
}

// Runs as an argument of the base constructor, before the members of this class exist, so it must
// rely on preferences and static functions only. The sector has to be set before the first call to
// Terms, otherwise the titles would be worded for the previous one.
CarteDesignerScreen::Profil CarteEleveScreen::profilEcole()
{
    // The sector decides the wording of the title, the labels and the cards themselves.
    Terms::setSecteur(pref("secteur"));
    Profil p;
    p.genre = cartes::Genre::Autre;
    p.ecran = QStringLiteral("CarteEleveScreen");
    p.titre = Terms::carteEleveTitre();
    p.titrePhoto = QStringLiteral("Photo de l'") + Terms::eleveMin();
    p.cleModele = QStringLiteral("ecole_card_model");
    p.clePalette = QStringLiteral("ecole_card_palette");
    p.cleModeles = QStringLiteral("ecole_card_templates");
    p.cleChoix = QStringLiteral("ecole_card_selected_custom");
    p.cleReglages = QStringLiteral("ecole_card_preset_tweaks");
    p.cleMention = QStringLiteral("ecole_card_mention");
    p.typePaquet = QStringLiteral("zolt_card_templates");
    p.genrePaquet = QStringLiteral("ecole");
    p.baseMasse = QStringLiteral("cartes_");
    p.coupureTelechargements = true;
    return p;
}

CarteEleveScreen::CarteEleveScreen(const QVariantMap& eleve, const QVariantList& eleves, QWidget* parent)
    : CarteDesignerScreen(profilEcole(), eleve, eleves, parent), _donnees(std::make_shared<EcoleDataService>())
{
    _textes.nomEcole = pref("entreprise");
    _textes.mention = pref("ecole_card_mention");
    // The second key only when the first is missing altogether.
    const std::optional<QString> annee = prefs().getString(QStringLiteral("annee_scolaire"));
    _textes.annee = annee ? *annee : pref("anneescolaire");
    construire();
    // Until the names are resolved only a progress indicator shows: a card drawn with raw codes
    // would change under the user's eyes.
    for (int i = 0; i < corps()->count(); ++i)
        if (QWidget* w = corps()->itemAt(i)->widget()) {
            w->hide();
            _masques << w;
        }
    auto* indicateur = new QProgressBar(this);
    indicateur->setObjectName(QStringLiteral("chargement"));
    indicateur->setAccessibleName(QStringLiteral("Chargement"));
    // An empty range makes Qt draw a busy indicator without a percentage.
    indicateur->setRange(0, 0);
    indicateur->setTextVisible(false);
    indicateur->setFixedWidth(160);
    corps()->addWidget(indicateur, 1, Qt::AlignCenter);
    _chargement = indicateur;
    // Stays last: a QCoro task runs at once up to its first suspension, and its continuation needs
    // the indicator and _masques already filled.
    demarrer();
}

// The presence of the key decides, not its content: an "eleve" entry that holds no map gives an
// empty learner without trying "apprenant". The screen is created without a parent, so the caller
// has to take ownership.
CarteEleveScreen* CarteEleveScreen::depuisArguments(const QVariantMap& a)
{
    const QVariantMap eleve = a.contains(QStringLiteral("eleve")) ? a.value(QStringLiteral("eleve")).toMap() : a.value(QStringLiteral("apprenant")).toMap();
    const QVariantList eleves =
        a.contains(QStringLiteral("eleves")) ? a.value(QStringLiteral("eleves")).toList() : a.value(QStringLiteral("apprenants")).toList();
    return new CarteEleveScreen(eleve, eleves);
}

QCoro::Task<> CarteEleveScreen::demarrer()
{
    // The screen can be closed while the names load; the guarded pointer becomes null then, and no
    // member may be touched after the wait without checking it.
    QPointer<CarteEleveScreen> moi(this);
    co_await _resolveNames();
    if (!moi) co_return;
    _charge = true;
    delete _chargement;
    for (QWidget* w : std::as_const(_masques))
        if (w) w->show();
    rafraichir();
}

// Returns an empty text on success and the message to display on failure. The results go through
// local variables, so the members are replaced together, once all three lists have arrived and the
// screen still exists.
QCoro::Task<QString> CarteEleveScreen::chargerListes()
{
    QPointer<CarteEleveScreen> moi(this);
    // This copy keeps the service alive through the waits even if the screen is destroyed
    // meanwhile.
    const std::shared_ptr<EcoleDataService> service = _donnees;
    Lignes sections, options, classes;
    QString erreur;
    try {
        sections = co_await service->getSections();
        options = co_await service->getOptions();
        classes = co_await service->getClasses();
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les listes de l'école n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        erreur = texteErreurEcole(e);
        // An empty text would be taken for success below, so an exception without wording still
        // gets one.
        if (erreur.isEmpty()) erreur = QStringLiteral("listes de l'école indisponibles");
    }
    if (!moi) co_return erreur;
    if (erreur.isEmpty()) {
        _sections = sections;
        _options = options;
        _classes = classes;
    }
    // After a failed reload the earlier lists stay in memory, but the flag makes the cards fall
    // back to codes.
    _listesChargees = erreur.isEmpty();
    co_return erreur;
}

// Fills _textes for the current learner. It reports no error: when a load fails, the card still
// appears, with codes in place of names.
QCoro::Task<> CarteEleveScreen::_resolveNames()
{
    QPointer<CarteEleveScreen> moi(this);
    const std::shared_ptr<EcoleDataService> service = _donnees;
    const QString erreurListes = co_await chargerListes();
    if (!moi) co_return;
    Lignes annees;
    bool ok = erreurListes.isEmpty();
    if (ok) {
        try {
            annees = co_await service->getAnnees();
        } catch (const std::exception&) {
            ok = false;
        }
        if (!moi) co_return;
    }
    const QVariantMap eleve = titulaire();
    const QString annee = carte_eleve::texte(eleve, "annee_entree");
    if (ok && carte_eleve::present(annee)) {
        const QString nom = carte_eleve::nomDe(annees, annee);
        // The learner's entry year replaces the one from the preferences. If its code is not in
        // the list, nomDe returns the code itself and that is what the title shows; without an
        // entry year the preference remains.
        if (carte_eleve::present(nom)) _textes.annee = nom;
    }
    // A failure of the years alone also discards the names of the three other lists, until a later
    // chargerListes succeeds.
    if (!ok) _listesChargees = false;
    _textes.sectionNom = _listesChargees ? carte_eleve::nomDe(_sections, carte_eleve::texte(eleve, "section")) : carte_eleve::texte(eleve, "section");
    _textes.optionNom = _listesChargees ? carte_eleve::nomDe(_options, carte_eleve::texte(eleve, "optiona")) : carte_eleve::texte(eleve, "optiona");
    _textes.classeNom = _listesChargees ? carte_eleve::nomDe(_classes, carte_eleve::texte(eleve, "classe")) : carte_eleve::texte(eleve, "classe");
}

QCoro::Task<> CarteEleveScreen::avantMasse()
{
    // Every card of the run names its learner's class: without the lists the run stops.
    const QString erreur = co_await chargerListes();
    // The exception is how the message leaves this step, since the task itself returns no value.
    if (!erreur.isEmpty()) throw std::runtime_error(erreur.toStdString());
}

std::optional<cartes::DonneesCarte> CarteEleveScreen::donneesPropres(const QVariantMap& eleve, cartes::CibleFace cible) const
{
    // Works on a copy, because a run passes through many learners and each has its own section,
    // option and class; the school name, mention and year are taken as they are from _textes.
    carte_eleve::Textes t = _textes;
    const auto nom = [this](const Lignes& lignes, const QString& code) { return _listesChargees ? carte_eleve::nomDe(lignes, code) : code; };
    t.sectionNom = nom(_sections, carte_eleve::texte(eleve, "section"));
    t.optionNom = nom(_options, carte_eleve::texte(eleve, "optiona"));
    t.classeNom = nom(_classes, carte_eleve::texte(eleve, "classe"));
    // The issue date is the day on which the card data is built, and only the screen target gets
    // the on-screen form of the title.
    return carte_eleve::donnees(eleve, t, Horloge::maintenant().date(), cible == cartes::CibleFace::Ecran);
}

// Returns the stored reference of the photo and its address, the latter left empty when the
// service is offline. The learner and service are copied before the wait and no member is read
// afterwards, so closing the screen meanwhile does no harm here.
QCoro::Task<std::pair<QString, QString>> CarteEleveScreen::stockerPhoto(QString fichier)
{
    const std::shared_ptr<EcoleDataService> service = _donnees;
    const QVariantMap eleve = titulaire();
    const QString matricule = carte_eleve::texte(eleve, "code");
    const QString stocke = co_await service->updateApprenantPhoto(matricule, fichier, eleve);
    QString url;
    if (service->online()) url = EcoleDataService::photoUrl(stocke);
    co_return std::pair{stocke, url};
}
}
