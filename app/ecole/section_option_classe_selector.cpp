/*
 * Shows three dependent lists, each offering only the rows whose parent is the code chosen in the
 * list above. A load reads all the rows once, and the later choices filter them in memory.
 * Loading, the initial choice and the user's picks change only the members, and one redraw then
 * rebuilds the lists from them. The owner's callback runs for the user's picks, not for the
 * initial values.
 */
#include "ecole/section_option_classe_selector.h"
#include "ecole/ecole_data_service.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The position is the level used throughout: 0, 1 and 2 for the section, the option and the class,
// as in `_listes`.
const char* const libellesSelecteur[] = {"Section", "Option", "Classe"};
const char* const nomsSelecteur[] = {"choixSection", "choixOption", "choixClasse"};

// Codes are compared as text, a null value as the empty text.
QString codeDe(const QVariantMap& l, const char* colonne) { return texteOuVide(l.value(QString::fromLatin1(colonne))); }
}

// The given codes are only kept here; they become the choice once a load has brought the rows to
// check them against. The three lists must exist before the first redraw, which fills them all.
SectionOptionClasseSelector::SectionOptionClasseSelector(Rappel rappel, bool compact, Choix section, Choix option, Choix classe,
                                                         QWidget* parent)
    : QWidget(parent), _rappel(std::move(rappel)), _initiales{section, option, classe}, _donnees(std::make_shared<EcoleDataService>())
{
    setObjectName(QStringLiteral("SectionOptionClasseSelector"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(compact ? 8 : 12);

    _zoneErreur = new QWidget(this);
    auto* ligne = new QHBoxLayout(_zoneErreur);
    ligne->setContentsMargins(0, 0, 0, 0);
    _ligneErreur = new QLabel(_zoneErreur);
    _ligneErreur->setObjectName(QStringLiteral("erreurSelecteur"));
    _ligneErreur->setWordWrap(true);
    _ligneErreur->setStyleSheet(QStringLiteral("color: #c62828; font-size: 11px;"));
    ligne->addWidget(_ligneErreur, 1);
    _reessayer = new QPushButton(QStringLiteral("Réessayer"), _zoneErreur);
    _reessayer->setObjectName(QStringLiteral("reessayerSelecteur"));
    _reessayer->setAccessibleName(QStringLiteral("Réessayer"));
    connect(_reessayer, &QPushButton::clicked, this, [this] { charger(); });
    ligne->addWidget(_reessayer);
    racine->addWidget(_zoneErreur);

    // An empty range makes the bar a busy indicator, as the load reports no progress.
    _progres = new QProgressBar(this);
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(3);
    _progres->setTextVisible(false);
    racine->addWidget(_progres);

    _zoneListes = new QWidget(this);
    auto* formulaire = new QFormLayout(_zoneListes);
    formulaire->setContentsMargins(0, 0, 0, 0);
    formulaire->setVerticalSpacing(compact ? 8 : 12);
    for (int i = 0; i < 3; ++i) {
        auto* liste = new QComboBox(_zoneListes);
        liste->setObjectName(QString::fromLatin1(nomsSelecteur[i]));
        liste->setAccessibleName(QString::fromLatin1(libellesSelecteur[i]));
        // The width follows a minimum number of characters instead of the longest name, so a long
        // label does not stretch the form.
        liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        liste->setMinimumContentsLength(12);
        // `activated` comes from the user only, also when he picks the entry already chosen.
        connect(liste, &QComboBox::activated, this, [this, i](int index) { choisi(i, index); });
        auto* libelle = new QLabel(QString::fromLatin1(libellesSelecteur[i]), _zoneListes);
        libelle->setBuddy(liste);
        formulaire->addRow(libelle, liste);
        _listes[i] = liste;
    }
    racine->addWidget(_zoneListes);
    redessiner();
    charger();
}

SectionOptionClasseSelector::~SectionOptionClasseSelector() = default;

QCoro::Task<> SectionOptionClasseSelector::charger()
{
    // The widget can be closed during any of the waits below, so this pointer is tested after each
    // one before a member is touched.
    QPointer<SectionOptionClasseSelector> self(this);
    _chargement = true;
    _erreur.reset();
    redessiner();
    // This copy keeps the service alive until the load ends, even if the widget that owned it is
    // destroyed meanwhile.
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService* d = tenu.get();
    try {
        d->refresh();
        Lignes sections = co_await d->getSections();
        if (!self) co_return;
        Lignes options = co_await d->getOptions();
        if (!self) co_return;
        Lignes classes = co_await d->getClasses();
        if (!self) co_return;
        // The members are replaced only once the three reads have succeeded, so a failure midway
        // does not mix new sections with old classes.
        _sections = std::move(sections);
        _options = std::move(options);
        _classes = std::move(classes);
        // A reload keeps the section already chosen; the initial codes serve only while there is
        // none.
        if (!_section) appliquerInitiales();
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        _erreur = messageEchecBase(e, QStringLiteral("Les sections, options et classes n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        if (!self) co_return;
        _erreur = QStringLiteral("Erreur chargement : ") + texteErreurEcole(e);
    }
    // Success and failure both end here, so the busy state is cleared in either case.
    if (!self) co_return;
    _chargement = false;
    redessiner();
}

// Takes the initial codes from the top down and stops at the first one that is absent or does not
// belong to its parent. With a known section and an option from another section, only the section
// is kept and the class is not looked at.
void SectionOptionClasseSelector::appliquerInitiales()
{
    auto trouve = [](const Lignes& lignes, const QString& code, const char* parent, const QString& codeParent) {
        for (const auto& l : lignes)
            if (codeDe(l, "code") == code && (!parent || codeDe(l, parent) == codeParent)) return true;
        return false;
    };
    const auto& [s, o, c] = _initiales;
    if (!s || s->isEmpty() || !trouve(_sections, *s, nullptr, {})) return;
    _section = s;
    if (!o || o->isEmpty() || !trouve(_options, *o, "section", *s)) return;
    _option = o;
    if (!c || c->isEmpty() || !trouve(_classes, *c, "optiona", *o)) return;
    _classe = c;
}

// Below the first level the result is empty until the parent is chosen. The options name their
// parent in the column `section`, the classes in `optiona`.
Lignes SectionOptionClasseSelector::offertes(int niveau) const
{
    if (niveau == 0) return _sections;
    const Choix& parent = niveau == 1 ? _section : _option;
    Lignes r;
    if (!parent) return r;
    for (const auto& l : niveau == 1 ? _options : _classes)
        if (codeDe(l, niveau == 1 ? "section" : "optiona") == *parent) r << l;
    return r;
}

void SectionOptionClasseSelector::remplir(QComboBox* liste, const Lignes& lignes, const Choix& choisi, bool actif)
{
    // Clearing and refilling would otherwise emit index changes to whoever listens to the list.
    const QSignalBlocker bloque(liste);
    liste->clear();
    int index = -1;
    for (const auto& l : lignes) {
        const QString code = codeDe(l, "code");
        const QString nom = codeDe(l, "nom");
        // The code travels as the item's data, which choisi() reads back; the text falls back to
        // it when the row has no name.
        liste->addItem(nom.isEmpty() ? code : nom, code);
        if (choisi && code == *choisi && index < 0) index = liste->count() - 1;
    }
    // Index -1 selects nothing and lets the placeholder show. If two rows share the chosen code,
    // the first is selected.
    liste->setCurrentIndex(index);
    liste->setEnabled(actif);
    liste->setPlaceholderText(actif ? QStringLiteral("Choisir…") : QStringLiteral("—"));
    liste->setStyleSheet(actif ? QString() : QStringLiteral("QComboBox { background: #eeeeee; color: #9e9e9e; }"));
}

void SectionOptionClasseSelector::redessiner()
{
    _zoneErreur->setVisible(_erreur.has_value());
    _ligneErreur->setText(_erreur.value_or(QString()));
    _zoneListes->setVisible(!_erreur);
    _progres->setVisible(_chargement && !_erreur);
    remplir(_listes[0], offertes(0), _section, true);
    remplir(_listes[1], offertes(1), _option, _section.has_value());
    remplir(_listes[2], offertes(2), _classe, _option.has_value());
}

// A pick clears the levels below it, even when the same entry is picked again: after A, B, C,
// choosing A once more leaves A with no option and no class. The owner is told last, when the
// members and lists already agree.
void SectionOptionClasseSelector::choisi(int niveau, int index)
{
    const QString code = _listes[niveau]->itemData(index).toString();
    if (niveau == 0) {
        _section = code;
        _option.reset();
        _classe.reset();
    } else if (niveau == 1) {
        _option = code;
        _classe.reset();
    } else {
        _classe = code;
    }
    redessiner();
    if (_rappel) _rappel(_section, _option, _classe);
}
}
