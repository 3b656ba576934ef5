/*
 * Builds the entry sheet shared by expenses and withdrawals, along with the small dialogs it
 * awaits. The constructor lays out the rows that the genre calls for; clicks and keys on the
 * read-only fields go through eventFilter to ouvrirChoix, which awaits a dialog and writes the
 * choice back. Nothing is recorded here: the button only emits enregistrer, after which the
 * receiver can call verifierPourEnregistrer and read the fields. The sheet may be destroyed during
 * a wait, so its coroutines test a QPointer before touching members again.
 */
#include "depenses/formulaire_depense.h"
#include "depenses/categories_depenses_service.h"
#include "components/bouton_outil.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "depenses/depenses_donnees.h"
#include "services/database_service.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/numero_bon.h"
#include "synchronisation/choix_date.h"
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialog>
#include <QPointer>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString formatJour_formulaire_depense = QStringLiteral("yyyy-MM-dd");

QComboBox* liste(const QString& nom, const QString& libelle, const QStringList& valeurs, const QString& initiale, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->addItems(valeurs.isEmpty() ? QStringList{initiale} : valeurs);
    // findText gives -1 when the initial text is not among the values; the clamp to 0 then selects
    // the first entry. With an empty list, the initial text is the sole entry.
    const int i = c->findText(initiale);
    c->setCurrentIndex(std::max(0, i));
    return c;
}
}

QCoro::Task<std::optional<int>> choisirDansListe(QWidget* parent, QString titre, QString nom, QStringList textes)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogueTitre(parent, nom, titre, &l);
    d->setMinimumWidth(320);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("liste"));
    liste->setAccessibleName(titre);
    liste->addItems(textes);
    l->addWidget(liste);
    // -1 means no row was picked. The variable lives in the coroutine frame, so the lambdas'
    // references to it stay valid while the function is suspended.
    int choisi = -1;
    QObject::connect(liste, &QListWidget::itemClicked, d, [d, liste, &choisi](QListWidgetItem* it) {
        choisi = liste->row(it);
        d->accept();
    });
    // Activation covers the keyboard, where Enter on the current row picks it as a click does.
    QObject::connect(liste, &QListWidget::itemActivated, d, [d, liste, &choisi](QListWidgetItem* it) {
        choisi = liste->row(it);
        d->accept();
    });
    // The dialog may be deleted during the wait; the QPointer then reads null and the cleanup is
    // skipped. deleteLater leaves the dialog alive until the events in progress have finished with
    // it.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    if (r != QDialog::Accepted || choisi < 0) co_return std::nullopt;
    co_return choisi;
}

namespace {
// Lays out the common part of the two text dialogs and hands back an empty button row through
// boutons. The leading stretch pushes the buttons the caller adds to the right. The caller must
// run the dialog and delete it.
QDialog* dialogueTexte(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, QHBoxLayout** boutons)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogueTitre(parent, nom, titre, &l);
    d->setMinimumWidth(320);
    auto* corps = new QLabel(texte, d);
    corps->setObjectName(QStringLiteral("texte"));
    corps->setWordWrap(true);
    l->addWidget(corps);
    *boutons = new QHBoxLayout;
    (*boutons)->addStretch(1);
    l->addLayout(*boutons);
    return d;
}
}

// The strings are taken by value because the coroutine outlives the calling expression, and
// references to temporaries would dangle. A result other than Accepted, such as closing with
// Escape, counts as a refusal.
QCoro::Task<bool> confirmerDepense(QWidget* parent, QString nom, QString titre, QString texte, QString oui, QString non)
{
    QHBoxLayout* b = nullptr;
    QDialog* d = dialogueTexte(parent, nom, titre, texte, &b);
    auto* annuler = new QPushButton(non, d);
    // Each button's label doubles as its object name, so changing the wording also changes the
    // name it is found by.
    annuler->setObjectName(non);
    auto* confirmer = new QPushButton(oui, d);
    confirmer->setObjectName(oui);
    b->addWidget(annuler);
    b->addWidget(confirmer);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(confirmer, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    co_return r == QDialog::Accepted;
}

// The caller resumes without a value, so it cannot tell a press on OK from another way of closing.
QCoro::Task<> informerDepense(QWidget* parent, QString nom, QString titre, QString texte)
{
    QHBoxLayout* b = nullptr;
    QDialog* d = dialogueTexte(parent, nom, titre, texte, &b);
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("OK"));
    b->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
}

const QStringList& FormulaireDepense::devises()
{
    static const QStringList l{QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("EURO"), QStringLiteral("FCFA")};
    return l;
}

const QStringList& FormulaireDepense::reseaux()
{
    // ouvrirChoix shows this list and uses the chosen row as an index into it, so the dialog and
    // the lookup must keep reading the same list.
    static const QStringList l{QStringLiteral("Orange Money"),       QStringLiteral("Airtel Money"), QStringLiteral("MPESA"),
                               QStringLiteral("AFriMoney"),          QStringLiteral("WesternUnion"), QStringLiteral("MoneyGram"),
                               QStringLiteral("EquityBCDC Express"), QStringLiteral("CashExpress"),  QStringLiteral("RIA"),
                               QStringLiteral("Illico Cash RawBank"), QStringLiteral("FirstBank EXPRESS")};
    return l;
}

void FormulaireDepense::placerPanneau(const QSize& fenetre)
{
    // The height is 90% of the window, capped at 720. A 1920x1000 window gives a 760x720 panel at
    // x = (1920 - 760) / 2 = 580, y = 1000 - 720 = 280; a 600x500 one gives 600x450 at x = 0, y =
    // 50.
    const int l = std::min(fenetre.width(), 760), h = std::min(int(fenetre.height() * 0.9), 720);
    panneau()->setGeometry((fenetre.width() - l) / 2, fenetre.height() - h, l, h);
}

FormulaireDepense::FormulaireDepense(QWidget* ecran, Options options)
    : FeuilleBas(ecran, 0.9, QStringLiteral("formulaireDepense")), _options(std::move(options))
{
    // Read from _options, since the parameter has already been moved from. For a withdrawal
    // _travailleur, _mode and _type stay null, and code using them has to allow for that.
    const bool depense = _options.genre == Genre::Depense;
    auto* racine = new QVBoxLayout(panneau());
    racine->setContentsMargins(16, 12, 16, 16);
    auto* titre = new QLabel(depense ? QStringLiteral("Ajouter une dépense") : QStringLiteral("Nouveau Retrait"), panneau());
    titre->setObjectName(QStringLiteral("titreFormulaire"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    auto* entete = new QHBoxLayout;
    entete->addWidget(titre, 1);
    auto* fermerFormulaire = boutonOutil(panneau(), QStringLiteral("fermerFormulaire"), QStringLiteral("Fermer"), QStringLiteral("close"));
    connect(fermerFormulaire, &QToolButton::clicked, this, &FeuilleBas::fermer);
    entete->addWidget(fermerFormulaire);
    racine->addLayout(entete);
    auto* defilement = new QScrollArea(panneau());
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    // Must exist before the first call to champ, which takes the parent of its widgets from this
    // layout.
    _form = new QFormLayout(contenu);
    _form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    _form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    defilement->setWidget(contenu);
    racine->addWidget(defilement, 1);

    _date = champ(QStringLiteral("dateOperation"), QStringLiteral("Date de l'opération"));
    _date->setReadOnly(true);
    // Written in the same format that saisieVerifiee parses; changing one without the other would
    // make the date be refused.
    _date->setText(Horloge::maintenant().date().toString(formatJour_formulaire_depense));
    actionChamp(_date, icone(QStringLiteral("calendar_today")), BordChamp::Fin, QStringLiteral("Choisir une date"));

    _numero = new QLineEdit(contenu);
    _numero->setObjectName(QStringLiteral("numeroBon"));
    _numero->setAccessibleName(QStringLiteral("Numéro de bon"));
    // The proposed number stays editable, and the refresh button replaces whatever was typed with
    // a new one.
    _numero->setText(numeroBon());
    auto* renouveler = new QToolButton(contenu);
    renouveler->setObjectName(QStringLiteral("renouvelerNumero"));
    renouveler->setToolTip(QStringLiteral("Générer un numéro automatique"));
    renouveler->setAccessibleName(QStringLiteral("Générer un numéro automatique"));
    poserIcone(renouveler, QStringLiteral("refresh"));
    connect(renouveler, &QToolButton::clicked, this, [this] { _numero->setText(numeroBon()); });
    // This row is built without champ because it holds a button beside the field. The label's
    // buddy is the field itself, not the container.
    auto* ligneNumero = new QWidget(contenu);
    auto* ln = new QHBoxLayout(ligneNumero);
    ln->setContentsMargins(0, 0, 0, 0);
    ln->addWidget(_numero, 1);
    ln->addWidget(renouveler);
    auto* libNumero = new QLabel(QStringLiteral("Numéro de bon"), contenu);
    libNumero->setBuddy(_numero);
    _form->addRow(libNumero, ligneNumero);

    _motif = champ(QStringLiteral("motif"), QStringLiteral("Motif"), QStringLiteral("Rechercher un Motif"));
    lierSuggestions(_motif, QStringLiteral("motif"));
    // One field serves both genres: it holds the category of an expense or the network of a
    // withdrawal, and categorie() returns either.
    _categorie = champ(QStringLiteral("categorie"), depense ? QStringLiteral("Catégorie") : QStringLiteral("Réseau"));
    _categorie->setReadOnly(true);
    _categorie->setText(_options.categorie);
    if (depense) {
        _travailleur = champ(QStringLiteral("travailleur"), QStringLiteral("Travailleur"));
        _travailleur->setReadOnly(true);
        // The row stays hidden until setCategorie receives a staff category.
        _form->setRowVisible(_travailleur, false);
    }
    _montant = champ(QStringLiteral("montant"), QStringLiteral("Montant"));
    // This is only a hint to on-screen keyboards and rejects nothing; the text is parsed in
    // saisieVerifiee.
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _devise = liste(QStringLiteral("devise"), QStringLiteral("Devise"), devises(), QStringLiteral("FC"), contenu);
    _form->addRow(QStringLiteral("Devise"), _devise);
    if (depense) {
        _mode = liste(QStringLiteral("modePaiement"), QStringLiteral("Mode de paiement"), _options.modesPaiement, QStringLiteral("Cash"), contenu);
        _form->addRow(QStringLiteral("Mode de paiement"), _mode);
        _type = liste(QStringLiteral("typeDepense"), QStringLiteral("Type de dépense"),
                      {QStringLiteral("Charge"), QStringLiteral("Investissement")}, QStringLiteral("Charge"), contenu);
        _form->addRow(QStringLiteral("Type de dépense"), _type);
    }
    _beneficiaire = champ(QStringLiteral("beneficiaire"), QStringLiteral("Bénéficiaire"), QStringLiteral("Rechercher un bénéficiaire"));
    lierSuggestions(_beneficiaire, QStringLiteral("beneficiaire"));

    _enregistrer = new QPushButton(QStringLiteral("Enregistrer et Imprimer"), panneau());
    _enregistrer->setObjectName(QStringLiteral("enregistrer"));
    _enregistrer->setAccessibleName(QStringLiteral("Enregistrer et Imprimer"));
    _enregistrer->setMinimumHeight(42);
    _enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;font-weight:bold;border-radius:6px;}"
                                               "QPushButton:disabled{background:#90A4AE;}"));
    // Signal to signal: a click is passed on without checking the entries, so the receiver has to
    // call the verification itself.
    connect(_enregistrer, &QPushButton::clicked, this, &FormulaireDepense::enregistrer);
    racine->addWidget(_enregistrer);
}

QLineEdit* FormulaireDepense::champ(const QString& nom, const QString& libelle, const QString& indice)
{
    QWidget* contenu = _form->parentWidget();
    auto* e = new QLineEdit(contenu);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    e->setPlaceholderText(indice);
    auto* lib = new QLabel(libelle, contenu);
    lib->setBuddy(e);
    _form->addRow(lib, e);
    // The filter goes on each field made here, but eventFilter acts only on the ones filled by a
    // dialog.
    e->installEventFilter(this);
    return e;
}

// The callback already picks the texts that match, so the popup shows the model whole. The model
// and completer belong to the field and go with it.
void FormulaireDepense::lierSuggestions(QLineEdit* e, const QString& colonne)
{
    auto* modele = new QStringListModel(e);
    auto* completer = new QCompleter(modele, e);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    e->setCompleter(completer);
    // textEdited fires for typing but not for setText, so filling a field from code opens no
    // popup.
    connect(e, &QLineEdit::textEdited, this, [this, modele, colonne, completer](const QString& t) {
        // An empty text or an absent callback clears the list, which keeps old suggestions from
        // showing again.
        modele->setStringList(_options.suggestions && !t.isEmpty() ? _options.suggestions(colonne, t) : QStringList());
        if (modele->rowCount() > 0) completer->complete();
    });
}

bool FormulaireDepense::eventFilter(QObject* o, QEvent* e)
{
    // _travailleur is null for a withdrawal, hence the extra test.
    const bool choix = o == _date || o == _categorie || (_travailleur && o == _travailleur);
    if (choix) {
        // These fields are read-only, so a mouse release, Enter or Space opens their dialog
        // instead of editing. Returning true keeps the event from the field; other events take the
        // normal route.
        const bool clic = e->type() == QEvent::MouseButtonRelease;
        const auto* k = e->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(e) : nullptr;
        const bool touche = k && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space);
        if (clic || touche) {
            ouvrirChoix(o);
            return true;
        }
    }
    return FeuilleBas::eventFilter(o, e);
}

QCoro::Task<> FormulaireDepense::ouvrirChoix(QObject* champ)
{
    // The event loop keeps running while a dialog is awaited, so a second click could arrive here;
    // the flag stops it from opening another dialog.
    if (_choixOuvert) co_return;
    _choixOuvert = true;
    QPointer<FormulaireDepense> moi(this);
    if (champ == _date) {
        const QDate jour = Horloge::maintenant().date();
        const auto d = co_await choisirDate(this, QStringLiteral("Date de l'opération"), jour, QDate(2000, 1, 1), QDate(2101, 1, 1));
        if (moi && d) _date->setText(d->toString(formatJour_formulaire_depense));
    } else if (champ == _categorie && _options.genre == Genre::Retrait) {
        // A withdrawal picks from the fixed network list, whereas an expense uses the callback
        // given in the options; without that callback, the click does nothing.
        const auto i = co_await choisirDansListe(this, QStringLiteral("Réseau"), QStringLiteral("dialogueReseau"), reseaux());
        if (moi && i) setCategorie(reseaux().at(*i));
    } else if (champ == _categorie && _options.choisirCategorie) {
        const auto c = co_await _options.choisirCategorie(this);
        if (moi && c) setCategorie(*c);
    } else if (champ == _travailleur && _options.choisirTravailleur) {
        const auto t = co_await _options.choisirTravailleur(this);
        if (moi && t) setTravailleur(t->value(QStringLiteral("nom")).toString(), t->value(QStringLiteral("iu")).toString());
    }
    // The flag is a member, so it may be cleared only if the form still exists.
    if (moi) _choixOuvert = false;
}

// The first refusal wins: with a blank motif and an unreadable amount, only the missing fields are
// reported. Text made of spaces counts as missing.
std::optional<double> FormulaireDepense::saisieVerifiee()
{
    QString refus;
    // The amount is read together with the selected currency, so the same text has to be read
    // again if the currency changes.
    const nombres::Saisie montant = depenses::lireMontantSaisi(_montant->text(), devise());
    if (motif().trimmed().isEmpty() || categorie().trimmed().isEmpty() || beneficiaire().trimmed().isEmpty() || numero().isEmpty())
        refus = QStringLiteral("Veuillez remplir tous les champs obligatoires");
    else if (!montant)
        refus = QStringLiteral("Montant invalide : ") + montant.erreur;
    else if (!QDate::fromString(date(), formatJour_formulaire_depense).isValid())
        refus = QStringLiteral("Date invalide");
    if (refus.isEmpty()) return montant.valeur;
    BarreMessage::afficher(this, refus, BarreMessage::rouge(), 4000);
    return std::nullopt;
}

QCoro::Task<std::optional<double>> FormulaireDepense::verifierPourEnregistrer(bool chercherNumero, QString avantNumero, QString apresNumero)
{
    QPointer<FormulaireDepense> moi(this);
    // The cheap checks come first, so the table is searched only for entries that are otherwise
    // acceptable. On a refusal the message has already been shown and the empty value is simply
    // passed on.
    const std::optional<double> montant = saisieVerifiee();
    if (!montant || !chercherNumero) co_return montant;
    // Copied before the wait, so the lookup and the dialog text use the same number even if the
    // field is edited meanwhile.
    const QString n = numero();
    // Awaited before numeroExiste, which is a plain call that cannot wait for the database itself.
    co_await bdd().database();
    if (!moi) co_return std::nullopt;
    if (!depenses::numeroExiste(n)) co_return montant;
    co_await informerDepense(this, QStringLiteral("dialogueNumeroExistant"), QStringLiteral("Numéro de bon existant"), avantNumero + n + apresNumero);
    co_return std::nullopt;
}

// Updates the field, then the staff flag and worker row, and emits last so that a listener reading
// the form sees the new state. The signal is sent for both genres.
void FormulaireDepense::setCategorie(const QString& libelle)
{
    _categorie->setText(libelle);
    if (_options.genre == Genre::Depense) {
        // Another category hides the worker but keeps a worker already picked.
        _personnel = CategoriesDepensesService::categoriesPersonnel().contains(libelle);
        _form->setRowVisible(_travailleur, _personnel);
    }
    emit categorieChoisie(libelle);
}

// The worker field shows the iu, while the name goes to the beneficiary, replacing anything typed
// there. Without a worker field, as for a withdrawal, nothing changes.
void FormulaireDepense::setTravailleur(const QString& nom, const QString& iu)
{
    if (!_travailleur) return;
    _travailleur->setText(iu);
    _cleTravailleur = iu;
    _beneficiaire->setText(nom);
}

// Only the button is affected; the fields stay editable. The caller must pass false when the save
// ends, even after a failure, or the button stays disabled.
void FormulaireDepense::setEnregistrement(bool enCours)
{
    _enregistrer->setEnabled(!enCours);
    _enregistrer->setText(enCours ? QStringLiteral("Veuillez patienter...") : QStringLiteral("Enregistrer et Imprimer"));
}

QString FormulaireDepense::date() const { return _date->text(); }
// Trimmed here, so " 15 " is looked up as "15" and spaces alone count as empty. The other text
// getters return the entry untouched.
QString FormulaireDepense::numero() const { return _numero->text().trimmed(); }
QString FormulaireDepense::motif() const { return _motif->text(); }
QString FormulaireDepense::categorie() const { return _categorie->text(); }
QString FormulaireDepense::montant() const { return _montant->text(); }
QString FormulaireDepense::devise() const { return _devise->currentText(); }
// Withdrawals have no payment mode or expense type, so these two getters return an empty string
// for them.
QString FormulaireDepense::modePaiement() const { return _mode ? _mode->currentText() : QString(); }
QString FormulaireDepense::typeDepense() const { return _type ? _type->currentText() : QString(); }
QString FormulaireDepense::beneficiaire() const { return _beneficiaire->text(); }

void separerCategories(QListWidget* liste)
{
    // setStyleSheet replaces any style sheet set earlier on this list.
    liste->setStyleSheet(QStringLiteral("QListWidget::item{border-bottom:1px solid #E0E0E0;padding:6px 4px;}"));
}
}
