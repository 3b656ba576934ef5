/*
 * Shows the subscription formulas of the current idm and id_suc as cards, lets the user add, edit
 * and delete them, and exchanges them with the server. The form writes into member fields,
 * champsSaisis() turns these into a row, and the add or update method saves it locally, redraws
 * the list and starts an upload. Two columns steer this: status is "0" for a listed formula and
 * "1" for a deleted one, while etat is "no" for a row to send and "ok" for one received from the
 * server. The table must exist before the first load, and setOccupe calls must come in pairs
 * around each exchange.
 */
#include "clients/formule.h"
#include "clients/outils_ecrans_clients.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "produits/barre_references.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/envoi_par_lots.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace zolt {

namespace {
constexpr auto delaiEnvoiFormules = std::chrono::seconds(30);
constexpr auto delaiReceptionFormules = std::chrono::seconds(10);
// Columns copied as they are from a received formula. The keys idm, id_suc and iu are handled
// apart because they also serve to find the local row, and etat is set locally.
const char* const champsFormuleRecus[] = {"description", "prix", "frequence", "devise", "status"};
}

nombres::Saisie lireQuantiteSaisie(const QString& texte) { return nombres::lireSaisie(texte, {.decimales = 3, .zeroPermis = false, .montant = false}); }

// Gives a key from the clock in milliseconds that is unused in the table for this idm. The last
// key given is remembered across tables, so keys keep rising during a run even if the clock steps
// back. Nothing is reserved in the table: the caller has to insert the row itself.
QString cleMillisecondeLibre(const QString& table, const QString& idm)
{
    static qint64 derniere = 0;
    // If the last key was 1000 and the clock still says 1000, the search starts at 1001; if the
    // table holds 1001 for this idm, the result is 1002.
    qint64 cle = qMax(derniere + 1, Horloge::msDepuisEpoque());
    // The table is one of ours, never outside input; the key and merchant travel as arguments.
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE iu = ? AND idm = ? LIMIT 1").arg(identifiant(table));
    while (!bdd().rawQuery(sql, {QString::number(cle), idm}).isEmpty()) ++cle;
    derniere = cle;
    return QString::number(cle);
}

// These texts are stored as they stand in the frequence column, so a changed spelling would leave
// the rows already saved outside the list.
const QStringList& FormuleScreen::frequences()
{
    static const QStringList l = {QStringLiteral("Jour"), QStringLiteral("Semaine"), QStringLiteral("Mois"),
                                  QStringLiteral("Trimestre"), QStringLiteral("Semestre"), QStringLiteral("Annuel")};
    return l;
}

const QStringList& FormuleScreen::devises()
{
    static const QStringList l = {QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("FCFA"), QStringLiteral("EURO")};
    return l;
}

FormuleScreen::FormuleScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormuleScreen"));
    auto* racine = new QVBoxLayout(this);
    QMenu* menu = barreReferences(racine, this, QStringLiteral("Formules Abonnement"), &_sousTitre, QStringLiteral("menuFormules"),
                                  retourTableauDeBord(this));
    // Shown until _getProductCount has the real number; barreReferences has to run first, as it
    // receives the address of the label pointer.
    _sousTitre->setText(QStringLiteral("0 enregistré·s"));
    entreesEchange(menu, this, QStringLiteral("Importer les Formules"), [this] { synchroniserFormules(); }, QStringLiteral("Exporter les Formules"),
                   [this] { envoiFormules(); });

    // The order in which the pages are added matters: redessiner() selects 0 for loading, 1 for
    // the empty message and 2 for the cards.
    _corps = new QStackedWidget(this);
    pageChargement(_corps);
    auto* vide = new QLabel(QStringLiteral("Aucune formule enregistrée"), _corps);
    vide->setObjectName(QStringLiteral("aucuneFormule"));
    vide->setAlignment(Qt::AlignCenter);
    vide->setStyleSheet(QStringLiteral("color:grey;"));
    _corps->addWidget(vide);
    _corps->addWidget(pageCartes(_corps, QStringLiteral("listeFormules"), &_cartes));
    racine->addWidget(_corps, 1);

    auto* ajouter = piedAjouter(racine, this, QStringLiteral("Ajouter une formule"));
    connect(ajouter, &QPushButton::clicked, this, [this] { _showAddFormuleBottomSheet(); });

    _voile = voileProgres(this, QStringLiteral("voileFormules"));
    redessiner();

    // Opening: the table check, the identifiers with the first load, and the count, side by side
    // once the database is open.
    [](QPointer<FormuleScreen> self) -> QCoro::Task<> {
        // The screen is passed as a parameter and not captured: a parameter is kept in the
        // coroutine's frame, while captures would vanish with the temporary lambda at the first
        // suspension. The guard then tells whether the screen was closed during the wait.
        co_await bdd().database();
        if (!self) co_return;
        // Comes first because the two calls after it query this table.
        self->checkAndCreateProduitsTableCat();
        self->_loadUserData();
        self->_getProductCount();
    }(QPointer<FormuleScreen>(this));
}

// The veil is in no layout, so its size has to follow the screen by hand.
void FormuleScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _voile->setGeometry(rect());
}

// Counts the running operations instead of keeping a flag. If an import starts during an upload
// the count goes 1, 2, 1, 0, and the veil stays until the last one ends. Each call with true needs
// one with false, and qMax keeps a surplus false from going below zero.
void FormuleScreen::setOccupe(bool oui)
{
    _occupations = qMax(0, _occupations + (oui ? 1 : -1));
    _voile->setGeometry(rect());
    _voile->setVisible(_occupations > 0);
    if (_occupations > 0) _voile->raise();
}

// A failure is only journalled, so the screen still opens.
void FormuleScreen::checkAndCreateProduitsTableCat()
{
    try {
        if (!bdd().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='formules';")).isEmpty()) {
            journal(QStringLiteral("La table 'formules' existe déjà."));
            return;
        }
        // etat defaults to 'no', which marks a row as still to be sent. status has no default, and
        // a row without "0" there appears neither in the list nor in the count.
        bdd().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS formules (id INTEGER PRIMARY KEY AUTOINCREMENT, description TEXT, "
                                     "prix REAL, frequence TEXT, devise TEXT, idm TEXT, id_suc TEXT, iu TEXT, status TEXT, etat TEXT DEFAULT 'no')"));
        journal(QStringLiteral("La table 'formules' a été créée avec succès."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'formules': ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> FormuleScreen::_loadUserData()
{
    auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"), QStringLiteral("0"));
    _idSuc = p.texte(QStringLiteral("idsuc"), QStringLiteral("0"));
    co_await _refreshFormules();
}

QCoro::Task<> FormuleScreen::_getProductCount()
{
    try {
        auto& p = prefs();
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) as count FROM formules WHERE  idm = ? AND id_suc = ? AND status = ?"),
                                        valeurs(p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), QStringLiteral("0")));
        // value(0) on an empty result gives an empty row, which reads as 0.
        _compte = l.value(0).value(QStringLiteral("count")).toInt();
        _sousTitre->setText(QString::number(_compte) + QStringLiteral(" enregistré·s"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du comptage des produits : ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

// Reads the identifiers again at each call, so the list follows a change in the preferences. There
// is no real wait inside: the task has finished when the call returns, and callers that do not
// await it still find the list redrawn.
QCoro::Task<> FormuleScreen::_refreshFormules()
{
    auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"), QStringLiteral("0"));
    _idSuc = p.texte(QStringLiteral("idsuc"), QStringLiteral("0"));
    try {
        RequeteOptions o;
        o.where = QStringLiteral("status = ? AND idm = ? AND id_suc = ?");
        o.whereArgs = valeurs(QStringLiteral("0"), _idm, _idSuc);
        // Ids grow with each insertion, so the newest formula comes first.
        o.orderBy = QStringLiteral("id DESC");
        _formules = bdd().query(QStringLiteral("formules"), o);
        // Set only after a query that succeeded, even with no row: this is how redessiner() tells
        // "not loaded yet" from "nothing saved".
        _charge = true;
        redessiner();
    } catch (const std::exception& e) {
        // The list shown before stays.
        journal(QStringLiteral("Erreur chargement formules: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

// Rebuilds all the cards from _formules. Inserting at position i keeps their order and puts them
// before anything the layout still holds.
void FormuleScreen::redessiner()
{
    retirerCartes(_cartes);
    for (int i = 0; i < _formules.size(); ++i) _cartes->insertWidget(i, _buildFormuleCard(_formules.at(i), _cartes->parentWidget()));
    _corps->setCurrentIndex(!_charge ? 0 : _formules.isEmpty() ? 1 : 2);
}

QWidget* FormuleScreen::_buildFormuleCard(const QVariantMap& ligne, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("carteFormule"));
    carte->setProperty("id", ligne.value(QStringLiteral("id")));
    carte->setFrameShape(QFrame::StyledPanel);
    carte->setStyleSheet(QStringLiteral("#carteFormule{background:palette(base);border:1px solid #dddddd;border-radius:8px;}"));
    auto* l = new QVBoxLayout(carte);
    auto* haut = new QHBoxLayout;
    const QString description = texteOuVide(ligne.value(QStringLiteral("description")));
    auto* nom = new QLabel(description.isEmpty() ? QStringLiteral("(sans description)") : description, carte);
    nom->setObjectName(QStringLiteral("descriptionFormule"));
    // The description is free text, typed or received: as plain text, "<b>" is shown as typed and
    // not taken for formatting.
    nom->setTextFormat(Qt::PlainText);
    nom->setWordWrap(true);
    nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
    // Room for two lines and a small margin; a longer description is cut on the card but appears
    // whole in the edit form.
    nom->setMaximumHeight(nom->fontMetrics().lineSpacing() * 2 + 2);
    haut->addWidget(nom, 1);
    const QString devise = texteOuVide(ligne.value(QStringLiteral("devise")));
    auto* prix = new QLabel(nombres::tauxCourt(ligne.value(QStringLiteral("prix")).toDouble()) + QLatin1Char(' ')
                                + (devise.isEmpty() ? QStringLiteral("FCFA") : devise),
                            carte);
    prix->setObjectName(QStringLiteral("prixFormule"));
    prix->setStyleSheet(QStringLiteral("font-weight:bold;color:#002060;"));
    haut->addWidget(prix, 0, Qt::AlignTop);
    l->addLayout(haut);
    const QString frequence = texteOuVide(ligne.value(QStringLiteral("frequence")));
    auto* freq = new QLabel(frequence.isEmpty() ? QStringLiteral("Fréquence non précisée") : frequence, carte);
    freq->setObjectName(QStringLiteral("frequenceFormule"));
    freq->setStyleSheet(QStringLiteral("color:grey;"));
    l->addWidget(freq);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* modifier = bouton(QStringLiteral("Modifier"), carte, QStringLiteral("modifierFormule"));
    modifier->setAccessibleName(QStringLiteral("Modifier ") + description);
    // The button keeps its own copy of the row, so the dialog opens with the values this card
    // shows. Deletion needs the id alone.
    connect(modifier, &QPushButton::clicked, this, [this, ligne] { _showEditFormuleDialog(ligne); });
    auto* supprimer = bouton(QStringLiteral("Supprimer"), carte, QStringLiteral("supprimerFormule"));
    supprimer->setAccessibleName(QStringLiteral("Supprimer ") + description);
    supprimer->setStyleSheet(QStringLiteral("color:#d32f2f;"));
    const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
    connect(supprimer, &QPushButton::clicked, this, [this, id] { _confirmDeleteFormule(id); });
    boutons->addWidget(modifier);
    boutons->addWidget(supprimer);
    l->addLayout(boutons);
    return carte;
}

// One form for adding and editing. The widgets start from the member fields and write each change
// back to them, so the caller sets the members before calling, and the input outlives the widgets.
// fermer closes whatever container the caller chose.
QWidget* FormuleScreen::_buildFormuleForm(bool edition, QWidget* parent, std::function<void()> fermer)
{
    auto* defilement = new QScrollArea(parent);
    defilement->setObjectName(QStringLiteral("formulaireFormule"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* w = new QWidget(defilement);
    auto* l = new QVBoxLayout(w);
    auto* titre = new QLabel(edition ? QStringLiteral("Modifier la formule") : QStringLiteral("Ajouter une formule"), w);
    titre->setObjectName(QStringLiteral("titreFormulaire"));
    titre->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    l->addWidget(titre);
    // texte points to a member of this screen. The connection has the screen as its context, so it
    // ends with the screen and never writes through a dangling pointer. The initial text is set
    // before the connection is made.
    auto champ = [&](const QString& libelle, const QString& nomObjet, QString* texte) {
        auto* e = new QLineEdit(*texte, w);
        e->setObjectName(nomObjet);
        e->setAccessibleName(libelle);
        e->setPlaceholderText(libelle);
        connect(e, &QLineEdit::textChanged, this, [texte](const QString& t) { *texte = t; });
        auto* lib = new QLabel(libelle, w);
        lib->setBuddy(e);
        l->addWidget(lib);
        l->addWidget(e);
        return e;
    };
    champ(QStringLiteral("Description"), QStringLiteral("champDescription"), &_description);
    champ(QStringLiteral("Prix"), QStringLiteral("champPrix"), &_prix)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto liste = [&](const QString& libelle, const QString& nomObjet, const QStringList& choix, QString* valeur) {
        auto* c = new QComboBox(w);
        c->setObjectName(nomObjet);
        c->setAccessibleName(libelle);
        c->addItems(choix);
        // A value received from the server outside the list stays chosen, so that an edit of
        // another field does not change it behind the user's back.
        if (!valeur->isEmpty() && !choix.contains(*valeur)) c->addItem(*valeur);
        // The value should not be empty here: the box would show its first choice, but the
        // connection is made afterwards, so the member would stay empty until the user picks
        // something.
        c->setCurrentText(*valeur);
        connect(c, &QComboBox::currentTextChanged, this, [valeur](const QString& t) { *valeur = t; });
        auto* lib = new QLabel(libelle, w);
        lib->setBuddy(c);
        l->addWidget(lib);
        l->addWidget(c);
    };
    liste(QStringLiteral("Fréquence"), QStringLiteral("choixFrequence"), frequences(), &_frequence);
    liste(QStringLiteral("Devise"), QStringLiteral("choixDevise"), devises(), &_devise);
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), w, QStringLiteral("annulerFormulaire"));
    connect(annuler, &QPushButton::clicked, this, [fermer] { fermer(); });
    auto* valider = bouton(edition ? QStringLiteral("Modifier") : QStringLiteral("Ajouter"), w, QStringLiteral("validerFormulaire"));
    valider->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;padding:6px 16px;}"));
    connect(valider, &QPushButton::clicked, this, [this, edition, fermer] {
        // A form that does not read stays open with what was typed.
        if (!champsSaisis()) return;
        // Closing loses nothing: the values are in the members, and the method called next reads
        // them again through champsSaisis().
        fermer();
        if (edition)
            _updateFormule();
        else
            _addFormule();
    });
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    l->addLayout(boutons);
    l->addStretch();
    defilement->setWidget(w);
    return defilement;
}

// The form is cleared before it is built, because its widgets take their first content from the
// members. A sheet already open is closed first.
void FormuleScreen::_showAddFormuleBottomSheet()
{
    _clearForm();
    if (_feuille) _feuille->fermer();
    auto* f = new FeuilleBas(this, 0.62, QStringLiteral("feuilleAjoutFormule"));
    _feuille = f;
    auto* l = new QVBoxLayout(f->panneau());
    // The closing callback holds a guarded pointer, so it does nothing once the sheet is gone.
    QPointer<FeuilleBas> garde(f);
    l->addWidget(_buildFormuleForm(false, f->panneau(), [garde] {
        if (garde) garde->fermer();
    }));
    f->ouvrir();
}

// Loads the row into the members shared with the add form, then builds the form from them.
// _idEdite records which row _updateFormule() will write.
void FormuleScreen::_showEditFormuleDialog(const QVariantMap& ligne)
{
    _description = texteOuVide(ligne.value(QStringLiteral("description")));
    _prix = nombres::tauxCourt(ligne.value(QStringLiteral("prix")).toDouble());
    _frequence = texteOuVide(ligne.value(QStringLiteral("frequence")));
    // An empty frequency or currency is replaced for the form, so saving the edit also stores that
    // default in the row.
    if (_frequence.isEmpty()) _frequence = QStringLiteral("Mois");
    _devise = texteOuVide(ligne.value(QStringLiteral("devise")));
    if (_devise.isEmpty()) _devise = QStringLiteral("USD");
    _idEdite = ligne.value(QStringLiteral("id")).toLongLong();
    if (_dialogue) _dialogue->deleteLater();
    auto* d = new QDialog(this);
    _dialogue = d;
    d->setObjectName(QStringLiteral("dialogueModifierFormule"));
    d->setWindowTitle(QStringLiteral("Modifier la formule"));
    // The dialog deletes itself when closed, which is why the button handlers reach it through a
    // guarded pointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    d->resize(420, 440);
    auto* l = new QVBoxLayout(d);
    QPointer<QDialog> garde(d);
    l->addWidget(_buildFormuleForm(true, d, [garde] {
        if (garde) garde->close();
    }));
    // A second pair of buttons below those of the form. Enregistrer takes the same road as the
    // form's Modifier: check, close, then update.
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annulerDialogue"));
    connect(annuler, &QPushButton::clicked, this, [this, garde] {
        if (garde) garde->close();
        _clearForm();
    });
    auto* enregistrer = bouton(QStringLiteral("Enregistrer"), d, QStringLiteral("enregistrerDialogue"));
    connect(enregistrer, &QPushButton::clicked, this, [this, garde] {
        if (!champsSaisis()) return;
        if (garde) garde->close();
        _updateFormule();
    });
    actions->addWidget(annuler);
    actions->addWidget(enregistrer);
    l->addLayout(actions);
    // open() returns at once, without a nested event loop; the outcome arrives through the
    // buttons.
    d->open();
}

// Back to the state of a new formula, with a frequency and a currency that are both in the lists.
// Without _idEdite, _updateFormule() writes nothing.
void FormuleScreen::_clearForm()
{
    _description.clear();
    _prix.clear();
    _frequence = QStringLiteral("Mois");
    _devise = QStringLiteral("USD");
    _idEdite.reset();
}

void FormuleScreen::_showSnackBar(const QString& message) { BarreMessage::afficher(this, message); }

// Returns just the four typed columns, and the caller adds the keys and the flags. It shows the
// reason for a refusal itself, so callers simply stop on an empty result. The buttons call it
// before closing the form, and the save method calls it again for the values.
std::optional<QVariantMap> FormuleScreen::champsSaisis()
{
    if (_description.isEmpty() || _prix.isEmpty()) {
        _showSnackBar(QStringLiteral("Veuillez remplir tous les champs"));
        return std::nullopt;
    }
    // The price of a period is money of the formula's currency.
    const nombres::Saisie prix = nombres::lireSaisieMontant(_prix, _devise);
    if (!prix) {
        _showSnackBar(QStringLiteral("Prix : ") + prix.erreur);
        return std::nullopt;
    }
    QVariantMap l;
    l.insert(QStringLiteral("description"), _description);
    l.insert(QStringLiteral("prix"), prix.valeur);
    l.insert(QStringLiteral("frequence"), _frequence);
    l.insert(QStringLiteral("devise"), _devise);
    return l;
}

QCoro::Task<> FormuleScreen::_addFormule()
{
    auto saisis = champsSaisis();
    if (!saisis) co_return;
    try {
        auto& p = prefs();
        _idm = p.texte(QStringLiteral("idm"), QStringLiteral("0"));
        _idSuc = p.texte(QStringLiteral("idsuc"), QStringLiteral("0"));
        QVariantMap l = std::move(*saisis);
        l.insert(QStringLiteral("idm"), _idm);
        l.insert(QStringLiteral("id_suc"), _idSuc);
        // iu, together with idm and id_suc, is what the import uses to recognise this formula; the
        // local id is never used for that.
        l.insert(QStringLiteral("iu"), cleMillisecondeLibre(QStringLiteral("formules"), _idm));
        // "0" makes the row visible in the list, and "no" below puts it among those to upload.
        l.insert(QStringLiteral("status"), QStringLiteral("0"));
        l.insert(QStringLiteral("etat"), QStringLiteral("no"));
        bdd().insert(QStringLiteral("formules"), l, Conflit::Remplacer);
    } catch (const std::exception& e) {
        // The typed texts stay in the form, so that nothing typed is lost.
        _showSnackBar(messageEchecBase(e, QStringLiteral("La formule n'a pas été enregistrée.")));
        co_return;
    }
    _refreshFormules();
    _clearForm();
    _showSnackBar(QStringLiteral("Formule ajoutée avec succès"));
    // The formula is already saved locally at this point: an upload that fails does not undo it.
    envoiFormules();
}

// Does nothing without an edited row. The keys are left out of the update, so the formula stays
// the same one for the server, and etat returns to "no" so that the change is sent.
QCoro::Task<> FormuleScreen::_updateFormule()
{
    const auto saisis = champsSaisis();
    if (!saisis || !_idEdite) co_return;
    try {
        QVariantMap l = *saisis;
        l.insert(QStringLiteral("etat"), QStringLiteral("no"));
        bdd().update(QStringLiteral("formules"), l, QStringLiteral("id = ?"), valeurs(*_idEdite));
    } catch (const std::exception& e) {
        _showSnackBar(messageEchecBase(e, QStringLiteral("La formule n'a pas été modifiée.")));
        co_return;
    }
    _refreshFormules();
    // Must come after the update, which reads _idEdite. On a failure the method has already
    // returned, with the members untouched.
    _clearForm();
    envoiFormules();
    _showSnackBar(QStringLiteral("Formule modifiée avec succès"));
}

QCoro::Task<> FormuleScreen::_confirmDeleteFormule(qint64 id)
{
    QPointer<FormuleScreen> self(this);
    // Arguments of an awaited call are named first: g++ 12 may destroy a temporary of a co_await
    // expression twice.
    const QString titre = QStringLiteral("Supprimer la formule"), texte = QStringLiteral("Êtes-vous sûr de vouloir supprimer cette formule ?"),
                  non = QStringLiteral("Annuler"), oui_ = QStringLiteral("Supprimer"), nom = QStringLiteral("confirmerSuppressionFormule");
    const bool oui = co_await confirmer(this, titre, texte, non, oui_, nom);
    // The screen may have been closed while the question was open, so self is tested before any
    // member is used.
    if (!self || !oui) co_return;
    co_await _softDeleteFormule(id);
}

// The row is kept and only marked, so that the upload can tell the server about it. If it were
// removed, there would be nothing to send, and the next import could insert the formula again.
QCoro::Task<> FormuleScreen::_softDeleteFormule(qint64 id)
{
    try {
        QVariantMap l;
        l.insert(QStringLiteral("status"), QStringLiteral("1"));
        l.insert(QStringLiteral("etat"), QStringLiteral("no"));
        bdd().update(QStringLiteral("formules"), l, QStringLiteral("id = ?"), valeurs(id));
    } catch (const std::exception& e) {
        _showSnackBar(messageEchecBase(e, QStringLiteral("La formule n'a pas été supprimée.")));
        co_return;
    }
    co_await _refreshFormules();
    envoiFormules();
    _showSnackBar(QStringLiteral("Formule supprimée avec succès"));
}

// Sends the waiting formulas and shows the outcome. The identifiers are copied into locals because
// the screen may disappear during the upload: members are used only before the wait and after the
// test of self.
QCoro::Task<> FormuleScreen::envoiFormules()
{
    QPointer<FormuleScreen> self(this);
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    setOccupe(true);
    ++_envois;
    QString message;
    try {
        // Only the formulas made or changed here since the server's copy, within the table's turn
        // of the uploads: a received one sent back would put that older copy over another
        // device's later change on the server. Those the server took are marked sent, unless
        // changed meanwhile (that change goes with the next upload).
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("formules");
        // status is not part of the condition, so deleted formulas are sent too.
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
        envoi.arguments = valeurs(idm, idSuc);
        envoi.drapeau = QStringLiteral("etat");
        // Shared between this coroutine and the sending one, which writes the server's message
        // into it; the message is read once the wait is over.
        const auto recu = std::make_shared<QString>();
        const ResultatEnAttente envoye = co_await envoyerEnAttente(envoi, [idm, idSuc, recu](Lignes& lignes) -> QCoro::Task<QString> {
            QJsonArray tableau;
            // Whole rows are sent, with every column, as one compact JSON array.
            for (const auto& l : lignes) tableau.append(QJsonObject::fromVariantMap(l));
            const QString corps = QString::fromUtf8(QJsonDocument(tableau).toJson(QJsonDocument::Compact));
            const QString script = QStringLiteral("/zolt/mob/sync_formules.php");
            const ChampsFormulaire champs = champsDe("formules", corps, "idm", idm, "idsuc", idSuc);
            const ReponseApi r = co_await ApiHttp::postUnique(script, champs, delaiEnvoiFormules);
            verifierEnvoi(r);
            *recu = r.message();
            co_return QString();
        });
        // Having nothing to send is raised like a failure, so that the handlers below produce the
        // message and the veil is removed at the same place.
        if (envoye.lignes == 0) throw ErreurSignalee("Aucune formule à synchroniser !");
        // A refusal takes precedence over the message kept from the server's reply.
        message = envoye.refus.isEmpty() ? *recu : envoye.refus;
    } catch (const SqliteErreur& e) {
        message = messageEchecBase(e, QStringLiteral("Les formules n'ont pas été envoyées."));
    } catch (const std::exception& e) {
        message = QStringLiteral("Erreur: ") + texteErreur(e);
    }
    if (!self) co_return;
    --_envois;
    if (!message.isEmpty()) _showSnackBar(message);
    setOccupe(false);
}

// Fetches the server's formulas and merges them into the local table. A known formula is updated,
// an unknown one is inserted, and a local row absent from the reply is left alone. The veil stays
// up until the list has been redrawn.
QCoro::Task<> FormuleScreen::synchroniserFormules()
{
    QPointer<FormuleScreen> self(this);
    setOccupe(true);
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    // No request is made without both identifiers. This early exit has to lower the veil itself,
    // since it skips the end of the method.
    if (idm.isEmpty() || idSuc.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Erreur : ID manquant !"), BarreMessage::rouge(), 2000);
        setOccupe(false);
        co_return;
    }
    QString message;
    bool fusionnees = false;
    try {
        const QString script = QStringLiteral("/zolt/mob/recuperer_formules.php");
        const ChampsFormulaire champs = champsDe("idm", idm, "idsuc", idSuc);
        const ReponseApi r = co_await ApiHttp::instance().postLecture(script, champs, delaiReceptionFormules);
        if (!verifierReception(r)) {
            message = QStringLiteral("Erreur serveur");
        } else if (r.status() == QLatin1String("success") && r.json.value(QStringLiteral("formules")).isArray()) {
            // The writes are gathered in one batch and handed over together by commit() after the
            // loop.
            Batch lot = bdd().batch();
            for (const auto& v : r.json.value(QStringLiteral("formules")).toArray()) {
                const QJsonObject f = v.toObject();
                const QString iu = texteOuVide(f.value(QStringLiteral("iu")).toVariant());
                // An entry without a key cannot be matched with a local row again: left out.
                if (iu.isEmpty()) continue;
                // Taken from the entry and not from the preferences; the same value serves to find
                // the row and to insert it.
                const QVariant suc = f.value(QStringLiteral("id_suc")).toVariant();
                QVariantMap recue;
                // A field absent from the entry becomes an empty variant. status is among these
                // fields, so a formula received with "1" leaves the list.
                for (const char* c : champsFormuleRecus)
                    recue.insert(QString::fromLatin1(c), f.value(QString::fromLatin1(c)).toVariant());
                // The server's copy: it goes up again only once changed here.
                recue.insert(QStringLiteral("etat"), QStringLiteral("ok"));
                // Decides between update and insert. If iu 1001 is already stored for this idm and
                // id_suc, that row is updated and keeps its local id; otherwise a new row is
                // inserted with the three keys.
                const bool existe = !bdd().rawQuery(QStringLiteral("SELECT 1 FROM formules WHERE idm = ? AND iu = ? AND id_suc = ? LIMIT 1"),
                                                    valeurs(idm, iu, suc))
                                         .isEmpty();
                // Written as received: the import takes the server's list as it stands.
                if (existe) {
                    lot.updateRecu(QStringLiteral("formules"), recue, QStringLiteral("idm = ? AND iu = ? AND id_suc = ?"), valeurs(idm, iu, suc));
                } else {
                    recue.insert(QStringLiteral("idm"), idm);
                    recue.insert(QStringLiteral("id_suc"), suc);
                    recue.insert(QStringLiteral("iu"), iu);
                    lot.insertRecu(QStringLiteral("formules"), recue);
                }
            }
            lot.commit();
            // Set only once the commit has succeeded, so a failed import does not reload the list.
            fusionnees = true;
            message = QStringLiteral("Synchronisation des formules terminée !");
        } else {
            // Reached when the status is not "success" or the formulas are not an array: the
            // server's own message is preferred to the general one.
            message = r.message().isEmpty() ? QStringLiteral("Aucune formule à synchroniser") : r.message();
        }
    } catch (const SqliteErreur& e) {
        message = messageEchecBase(e, QStringLiteral("Les formules reçues n'ont pas été enregistrées."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur synchronisation formules: ") + QString::fromUtf8(e.what()));
        message = QStringLiteral("Erreur: ") + texteErreur(e);
    }
    if (!self) co_return;
    if (fusionnees) co_await _refreshFormules();
    // Tested again because the refresh is awaited too.
    if (!self) co_return;
    _showSnackBar(message);
    setOccupe(false);
}
}
