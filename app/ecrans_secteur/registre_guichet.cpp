/*
 * Runs a searchable list of rows with a form over it, on behalf of a derived register that
 * supplies the fields, the cells and the checks. `charger` fills `_lignes` from the server script
 * or the local table, `filtrer` copies the matching rows to `_filtrees` and to the table model,
 * and `montrer` brings the buttons and the list's state into line. `_idEdite` tells an addition
 * from a change for as long as the form is in use. `construire` must run before the other methods,
 * because it creates the widgets they use. Writes and withdrawals are handed to the `guichet`
 * helpers with callbacks that lead back here.
 */
#include "ecrans_secteur/registre_guichet.h"
#include "components/barre_message.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString idmRegistre() { return prefs().texte(QStringLiteral("idm")); }
}

RegistreGuichet::RegistreGuichet(const QString& nom, const QString& titre, QWidget* parent) : EcranModule(nom, titre, parent)
{
    _enLigne = prefs().texte(QStringLiteral("internet_only")) == QStringLiteral("oui");
}

// The description is stored first because the widgets below take their names and texts from it.
// `montrer` comes last, as it touches the form, the list and the buttons, which must all exist by
// then.
void RegistreGuichet::construire(Description d, const std::function<QWidget*(QFrame*, QVBoxLayout*)>& champs)
{
    _d = std::move(d);
    QVBoxLayout* c = guichet::corpsVide(this);
    _champRecherche = guichet::champRecherche(this, _d.indicationRecherche);
    c->addWidget(_champRecherche);

    // The form panel, shown over the list while adding or changing a row.
    guichet::PanneauFormulaire panneau = guichet::panneauFormulaire(this, _d.formulaire.nom);
    _formulaire = panneau.cadre;
    _titreFormulaire = panneau.titre;
    _premierChamp = champs(_formulaire, panneau.disposition);
    panneau.ajouterBoutons();
    _enregistrer = panneau.enregistrer;
    QPushButton* annuler = panneau.annuler;
    c->addWidget(_formulaire);

    _liste = guichet::zoneListe(this, _d.liste.nom, _d.liste.nomAccessible, _d.liste.nomIcone, _d.liste.entetes);
    c->addWidget(_liste.pages, 1);

    // The order of `_boutonsLigne` is the order handed to the row of actions: the register's
    // leading buttons, "Modifier", "Supprimer", then its trailing ones. Being in this list also
    // makes a button follow the selection in `montrer`.
    for (const auto& [texte, nom] : _d.boutonsAvant) _boutonsLigne << guichet::boutonNomme(texte, nom, this);
    auto* modifier = guichet::boutonNomme(QStringLiteral("Modifier"), QStringLiteral("boutonModifier"), this);
    auto* supprimer = guichet::boutonSupprimer(this);
    _boutonsLigne << modifier << supprimer;
    for (const auto& [texte, nom] : _d.boutonsApres) _boutonsLigne << guichet::boutonNomme(texte, nom, this);
    c->addLayout(guichet::rangeeActions(this, _boutonsLigne, &_ajouter));

    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _recherche = t;
        filtrer();
    });
    connect(_enregistrer, &QPushButton::clicked, this, [this] { sauver(); });
    connect(annuler, &QPushButton::clicked, this, [this] {
        // Hidden before `montrer` runs, since that method brings the add button back only when the
        // form is hidden.
        _formulaire->hide();
        _resetForm();
        montrer();
    });
    connect(_ajouter, &QPushButton::clicked, this, [this] { _showForm(); });
    connect(modifier, &QPushButton::clicked, this, [this] {
        if (auto l = choisie()) _showForm(*l);
    });
    connect(supprimer, &QPushButton::clicked, this, [this] {
        if (auto l = choisie()) retirer(l->value(QStringLiteral("id")).toInt());
    });
    connect(_liste.vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { montrer(); });
    guichet::menuLigne(_liste.vue, _d.liste.nomMenu, modifier, supprimer);
    montrer();
}

// `isHidden` reflects the form's own flag, so the answer is right even while the whole screen is
// not displayed; `isVisible` would be false then.
bool RegistreGuichet::formulaireVisible() const { return !_formulaire->isHidden(); }

QPushButton* RegistreGuichet::boutonLigne(const QString& nom) const
{
    for (auto* b : _boutonsLigne)
        if (b->objectName() == nom) return b;
    return nullptr;
}

void RegistreGuichet::setChargement(bool oui)
{
    _chargement = oui;
    montrer();
}

// The selected row is looked up in `_filtrees`, not `_lignes`, so the model must keep the same
// rows in the same order as `_filtrees`.
std::optional<QVariantMap> RegistreGuichet::choisie() const { return guichet::ligneChoisie(_liste.vue, _filtrees); }

void RegistreGuichet::montrer()
{
    // An empty list has two texts: the register's own when nothing is searched, "Aucun résultat"
    // when a search is typed.
    _liste.montrer(_chargement, _recherche.isEmpty() ? _d.liste.aucune : QStringLiteral("Aucun résultat"));
    _ajouter->setVisible(_formulaire->isHidden());
    // Row buttons need both a selected row and no load or write in progress, which keeps a second
    // action from starting on a row being rewritten.
    const bool une = choisie().has_value() && !_chargement;
    for (auto* b : _boutonsLigne) b->setEnabled(une);
}

void RegistreGuichet::filtrer()
{
    const QString r = _recherche.toLower();
    _filtrees.clear();
    // Both sides are lowered, so the search ignores case: typing "Us" gives "us", which is found
    // in "usd" and keeps a row holding "USD". An empty search keeps every row.
    for (const QVariantMap& l : _lignes)
        if (r.isEmpty() || guichet::texte(l.value(_d.colonne)).toLower().contains(r)) _filtrees.append(l);
    // The rows are removed and rebuilt rather than hidden, so the selection does not survive a
    // filter; `montrer` then disables the row buttons.
    _liste.modele->removeRows(0, _liste.modele->rowCount());
    for (const QVariantMap& l : _filtrees) _liste.modele->appendRow(cellules(l));
    montrer();
}

QCoro::Task<> RegistreGuichet::charger()
{
    // The screen can be destroyed during a wait, so `moi` is tested after each one before a member
    // is touched again.
    QPointer<RegistreGuichet> moi(this);
    setChargement(true);
    const QString idm = idmRegistre();
    try {
        QList<QVariantMap> lignes;
        if (_enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("list"), "idm", idm);
            const QJsonObject r = co_await guichet::_postTo(_d.script, champs);
            if (!moi) co_return;
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) lignes.append(lue(v.toObject().toVariantMap(), true));
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            // The table name is joined into the text because SQL takes no bound parameter there;
            // `idm` is bound. Only rows with status '0' are read, the highest id first.
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM ") + _d.table + QStringLiteral(" WHERE status = '0' AND idm = ? ORDER BY id DESC"), {idm}))
                lignes.append(lue(l, false));
        }
        _lignes = lignes;
        // Set directly, without `setChargement`, because `filtrer` ends with `montrer` and one
        // refresh is enough.
        _chargement = false;
        filtrer();
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        setChargement(false);
        guichet::_showSnackbar(this, messageEchecBase(e, QStringLiteral("La liste n'a pas pu être chargée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        const QString raison = QString::fromUtf8(e.what());
        journal(_d.messages.erreurChargement + raison);
        if (!moi) co_return;
        setChargement(false);
        guichet::_showSnackbar(this, QStringLiteral("Erreur de chargement: ") + raison, BarreMessage::rouge());
    }
}

void RegistreGuichet::_resetForm()
{
    viderChamps();
    _idEdite.reset();
}

void RegistreGuichet::_showForm(const std::optional<QVariantMap>& ligne)
{
    // The reset must precede the next line: it clears `_idEdite`, and would otherwise turn a
    // change into an addition.
    _resetForm();
    if (ligne) _idEdite = ligne->value(QStringLiteral("id")).toInt();
    remplirChamps(ligne);
    // The presence of an id decides the title and the button's text, so a row given always opens
    // as a change.
    const bool ajout = !_idEdite;
    _titreFormulaire->setText(ajout ? _d.formulaire.titreAjout : _d.formulaire.titreModification);
    _enregistrer->setText(ajout ? QStringLiteral("AJOUTER") : QStringLiteral("MODIFIER"));
    _enregistrer->setAccessibleName(_enregistrer->text());
    _formulaire->show();
    if (_premierChamp) _premierChamp->setFocus();
    montrer();
}

QCoro::Task<> RegistreGuichet::enregistrer(guichet::Enregistrement e, QString valeur)
{
    e.idEdite = _idEdite;
    e.script = _d.script;
    e.table = _d.table;
    // The value and the edited id are copied into the check, so it compares what was submitted
    // even if the form is reset meanwhile. Passing the id lets a row being changed be told from
    // the others.
    e.existe = [this, valeur, idEdite = _idEdite] {
        return guichet::existeDeja(_enLigne, _lignes, _d.table, _d.colonne, valeur, idmRegistre(), idEdite, _d.majuscules);
    };
    // `_occupe` marks a write in particular, while the loading state it drives also covers plain
    // reads of the list.
    e.occupe = [this](bool oui) {
        _occupe = oui;
        setChargement(oui);
    };
    // The form is hidden and emptied here, but not refreshed; the add button returns at the next
    // `montrer`, such as the one a reload brings.
    e.fini = [this] {
        _occupe = false;
        _formulaire->hide();
        _resetForm();
    };
    e.recharger = [this] { return charger(); };
    e.dejaPris = _d.messages.dejaPris;
    e.ajoute = _d.messages.ajoute;
    e.modifie = _d.messages.modifie;
    co_await guichet::enregistrerLigne(this, _enLigne, e);
}

QCoro::Task<> RegistreGuichet::retirerLigne(int id, std::function<QCoro::Task<>()> local)
{
    guichet::Retrait r;
    r.nomConfirmation = _d.suppression.nomConfirmation;
    r.question = _d.suppression.question;
    r.succes = _d.suppression.faite;
    // Moved into the request: the register's own way of marking the row in its local table, next
    // to the script for online-only mode.
    r.local = std::move(local);
    r.script = _d.script;
    r.chargement = [this](bool oui) { setChargement(oui); };
    r.recharger = [this] { return charger(); };
    co_await guichet::retirerLigne(this, _enLigne, id, r);
}
}
