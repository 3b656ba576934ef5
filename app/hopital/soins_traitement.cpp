// The treatment screen's care lines (cards, add, edit, delete, check-off) and the stay's
// payment and discharge.
#include "components/barre_message.h"
#include "components/son.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/traitement_patient.h"
#include "hopital/pdf_hopital.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <sqlite3.h>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace zolt {

using namespace hopital;

namespace {

// The radius is half the fixed side, 18 of 36 pixels, which turns the square button into a circle;
// a change to one size needs a change to the other.
QPushButton* boutonRond(QWidget* parent, const QString& nom, const QString& texte, const QString& couleur)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setFixedSize(36, 36);
    b->setStyleSheet(QStringLiteral("QPushButton{border-radius:18px;color:white;font-weight:bold;background:") + couleur + QStringLiteral(";}"));
    return b;
}

// `libelle` brings its own colon and trailing space, as in "Solde : ", so a space is added between
// the amount and the currency but none after the label.
QString ligneChiffre(const QString& libelle, double v, const QString& devise)
{
    return libelle + nombres::reelCourt(v) + QStringLiteral(" ") + devise;
}

// The stay's figures as the payment and discharge dialogs show them.
QLabel* etiquetteFigures(FormulaireHopital* f, const QString& nom, const QString& texte)
{
    // The form is the parent of the label and owns it; callers may keep the pointer and fill the
    // text later, as the payment and discharge dialogs do by passing an empty text first.
    auto* l = new QLabel(texte, f);
    l->setObjectName(nom);
    l->setWordWrap(true);
    // The cast is unchecked: it relies on the form being laid out with a box layout. Position 1
    // puts the figures after the layout's first item and ahead of the fields.
    static_cast<QBoxLayout*>(f->layout())->insertWidget(1, l);
    return l;
}

// Hiding takes effect at once, while the deletion waits for the event loop, so a handler of the
// form that is still running can finish. The pointer is null when the form has already gone, for
// instance with the screen that is its parent, and then there is nothing to close.
void fermer(QPointer<FormulaireHopital>& f)
{
    if (!f) return;
    f->hide();
    f->deleteLater();
}

// The fields both care-line dialogs share, filled from `s`; `lire` reads them back.
struct ChampsSoin {
    // These widgets belong to the form and the struct holds plain pointers to them, so it may be
    // read only while the form is alive. The dialogs test their guarded form pointer before
    // calling `lire`.
    QLineEdit *description, *prix, *quantite, *jours, *dosage, *posologie, *heures, *debut, *idInfirmier;
    QComboBox *forme, *infirmier;
    SoinSaisi lire() const
    {
        // The values are matched to the fields of `SoinSaisi` by position, not by name. Nearly all
        // are strings, so two swapped entries would still compile and would be stored under the
        // wrong heading.
        return {description->text(), prix->text(), quantite->text(), jours->text(), dosage->text(), posologie->text(), heures->text(),
                forme->currentText(), debut->text(), infirmier->currentText(), idInfirmier->text()};
    }
};
}

// Builds the widget for one row of the list: the text lines on the left, the three round buttons
// on the right. `s` is a row of the care table, and its `id` ends the object name of each button
// so that the buttons of different cards can be told apart.
QWidget* Traitementpatient::carte(const QVariantMap& s)
{
    auto* c = new QFrame(_liste);
    c->setObjectName(QStringLiteral("carteSoin"));
    c->setFrameShape(QFrame::StyledPanel);
    auto* h = new QHBoxLayout(c);
    auto* texte = new QVBoxLayout;
    // Returns the label so that the status line can be given a name after it is added; the
    // ordinary lines ignore the result.
    auto ajouter = [&](const QString& t, const QString& style = {}) {
        auto* l = new QLabel(t, c);
        l->setStyleSheet(style);
        l->setWordWrap(true);
        texte->addWidget(l);
        return l;
    };
    const QStringList lignes = lignesSoin(s);
    // Stops one short of the end: the last of the nine entries is the status in plain text, which
    // is added below in colour instead. Entries 0 to 7 are shown here, and entry 0, the
    // description, is the bold one.
    for (int i = 0; i + 1 < lignes.size(); ++i) ajouter(lignes.at(i), i == 0 ? QStringLiteral("font-weight:bold;") : QString());
    const QString etat = etatSoin(s, Horloge::maintenant().date());
    // Green is kept for the exact state "administré"; whatever else `etatSoin` returns for today
    // is shown in red. A change to that wording must be made in both places.
    QLabel* statut = ajouter(QStringLiteral("Statut: <b style='color:") + (etat == QStringLiteral("administré") ? QStringLiteral("#2E7D32") : QStringLiteral("#C62828"))
                             + QStringLiteral("'>") + etat + QStringLiteral("</b>"));
    statut->setObjectName(QStringLiteral("statutSoin"));
    // The label's text holds markup, so the bare state is given as its accessible name.
    statut->setAccessibleName(etat);
    h->addLayout(texte, 1);
    auto* boutons = new QVBoxLayout;
    const QString id = s.value(QStringLiteral("id")).toString();
    auto* sup = boutonRond(c, QStringLiteral("supprimer_") + id, QStringLiteral("✕"), QStringLiteral("#C62828"));
    sup->setAccessibleName(QStringLiteral("Supprimer"));
    auto* mod = boutonRond(c, QStringLiteral("modifier_") + id, QStringLiteral("✎"), QStringLiteral("#1565C0"));
    mod->setAccessibleName(QStringLiteral("Modifier"));
    auto* poi = boutonRond(c, QStringLiteral("pointer_") + id, QStringLiteral("✓"), QStringLiteral("#2E7D32"));
    poi->setAccessibleName(QStringLiteral("Traitement journalier"));
    for (auto* b : {sup, mod, poi}) boutons->addWidget(b);
    boutons->addStretch(1);
    h->addLayout(boutons);
    // The handlers keep their own copy of the row, so a click acts on the values the card was
    // built from. `_loadSoins` rebuilds the cards after each write, which renews those copies.
    connect(sup, &QPushButton::clicked, this, [this, s] { agir(ActionSoin::Supprimer, s); });
    connect(mod, &QPushButton::clicked, this, [this, s] { agir(ActionSoin::Modifier, s); });
    connect(poi, &QPushButton::clicked, this, [this, s] { agir(ActionSoin::Pointer, s); });
    return c;
}

// One source for the text of a care line: `carte` shows these entries and `afficher` joins them
// into the row's accessible text. The status must stay last, because `carte` leaves out the final
// entry.
QStringList Traitementpatient::lignesSoin(const QVariantMap& s)
{
    return {s.value(QStringLiteral("description")).toString(),
            QStringLiteral("Posologie: ") + s.value(QStringLiteral("frequence")).toString(),
            QStringLiteral("Heures : ") + s.value(QStringLiteral("heures")).toString().split(QLatin1Char('\n')).join(QStringLiteral(" - ")),
            QStringLiteral("Dosage: ") + s.value(QStringLiteral("dosage")).toString(),
            QStringLiteral("Date début: ") + s.value(QStringLiteral("date_debut")).toString(),
            QStringLiteral("Date fin: ") + s.value(QStringLiteral("date_fin")).toString(),
            QStringLiteral("Coût: ") + nombres::reelCourt(montant(s.value(QStringLiteral("cout")))),
            s.value(QStringLiteral("medecin")).toString(),
            QStringLiteral("Statut: ") + etatSoin(s, Horloge::maintenant().date())};
}

// The card buttons, the row's context menu and the buttons under the list all come through here.
// An empty map means that no row is chosen, and nothing is done.
void Traitementpatient::agir(ActionSoin action, const QVariantMap& s)
{
    if (s.isEmpty()) return;
    switch (action) {
    // The three dialogs are coroutines that are started and not awaited: control comes back here
    // at their first wait, with the dialog still open. They report their own results, so there is
    // nothing to collect.
    case ActionSoin::Pointer: pointer(s); break;
    case ActionSoin::Modifier: _showupdateConfirmationDialog(s); break;
    case ActionSoin::Supprimer: _showDeleteConfirmationDialog(s.value(QStringLiteral("id")).toLongLong()); break;
    }
}

// Shared end of a successful add, edit or delete. The list is read again first, then the upload of
// the care table is started; `pointer` does not use it because it has more tables to send.
void Traitementpatient::apresEcritureSoin()
{
    _loadSoins();
    lancerEnvoi(this, this, envois::soins);
}

namespace {
// Creates the fields in the order they are seen, with the values of `s` as their starting content.
// The add dialog passes its kept draft and the edit dialog passes the stored row, so a field added
// here appears in both and must also be read in `lire`.
ChampsSoin champsSoin(FormulaireHopital* f, const SoinSaisi& s)
{
    ChampsSoin c{};
    c.description = f->ligne(QStringLiteral("Méicament ou libellé"), QStringLiteral("description"), s.description);
    c.prix = f->ligne(QStringLiteral("Prix unitaire"), QStringLiteral("prix_unitaire"), s.prixUnitaire);
    c.quantite = f->ligne(QStringLiteral("Quantité"), QStringLiteral("quantite"), s.quantite);
    c.jours = f->ligne(QStringLiteral("Nombre de jours"), QStringLiteral("duree"), s.jours);
    c.dosage = f->ligne(QStringLiteral("Dosage"), QStringLiteral("dosage"), s.dosage);
    c.posologie = f->ligne(QStringLiteral("Posologie"), QStringLiteral("frequence"), s.posologie);
    c.heures = f->ligne(QStringLiteral("Heures"), QStringLiteral("heures"), s.heures);
    // The blank first entry lets a line have no pharmaceutical form.
    c.forme = f->choix(QStringLiteral("Forme pharmaceutique"), QStringLiteral("forme_pharmac"), QStringList{QString()} + formesPharmaceutiques(), s.forme);
    // The start date is chosen on a calendar, never typed: the stay's day counts read it back.
    QPushButton* choisirDebut = nullptr;
    c.debut = f->champChoisi(QStringLiteral("Date début"), QStringLiteral("date_debut"), &choisirDebut);
    c.debut->setText(s.dateDebut);
    // This handler is itself a coroutine that waits for the calendar, and the form may be
    // destroyed meanwhile, along with the handler's captures. The guarded pointer is therefore
    // made before the wait, and the code after it touches nothing but locals.
    QObject::connect(choisirDebut, &QPushButton::clicked, f, [f, debut = c.debut]() -> QCoro::Task<> {
        QPointer<QLineEdit> champ(debut);
        QDate depart = QDate::fromString(debut->text(), QStringLiteral("yyyy-MM-dd"));
        // The calendar opens on the date already in the field, or on today when the field is empty
        // or does not hold a yyyy-MM-dd date.
        if (!depart.isValid()) depart = Horloge::maintenant().date();
        const auto d = co_await choisirDate(f, QDate(2000, 1, 1), QDate(2101, 1, 1), depart);
        // No date comes back when the calendar is cancelled, and the field keeps its text.
        if (d && champ) champ->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
    });
    // Two parallel lists, both starting with a blank: entry i of the combo box has its key at
    // `cles.at(i)`. Whatever is added to one must be added to the other at the same place.
    QStringList noms{QString()}, cles{QString()};
    try {
        for (const auto& p : bdd().rawQuery(QStringLiteral("SELECT nom, prenom, iu FROM personnelsHopital WHERE idm = ? AND id_suc = ? AND status = 0"),
                                            {idm(), idsuc()})) {
            noms << p.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + p.value(QStringLiteral("prenom")).toString();
            cles << p.value(QStringLiteral("iu")).toString();
        }
    } catch (const std::exception& e) {
        // A failed read leaves the blank entry and, when editing, the nurse already on the line,
        // so the form can still be used.
        journal(QStringLiteral("❌ Infirmiers : ") + QString::fromUtf8(e.what()));
    }
    // The query returns staff whose `status` is 0, so the nurse recorded on an older line may be
    // absent from it. That name and its key are then added at the end; otherwise the combo box
    // would have no entry for the line's own nurse and an edit of another field could lose it.
    if (!s.infirmier.isEmpty() && !noms.contains(s.infirmier)) noms << s.infirmier, cles << s.idInfirmier;
    c.infirmier = f->choix(QStringLiteral("Infirmier"), QStringLiteral("medecin"), noms, s.infirmier);
    c.idInfirmier = f->ligne(QStringLiteral("ID Infirmier"), QStringLiteral("idmedecin"), s.idInfirmier);
    QLineEdit* id = c.idInfirmier;
    // Connected after both fields have received their starting values, so building the form does
    // not replace the stored ID. Choosing entry 2, for example, writes `cles.at(2)` into the ID
    // field, which can also be typed in directly.
    QObject::connect(c.infirmier, &QComboBox::currentIndexChanged, f, [id, cles](int i) {
        if (i > 0 && i < cles.size()) id->setText(cles.at(i));
    });
    return c;
}
}

namespace {
// The suggestions are read a page at a time, in the table's order: a keystroke reads the first
// page, and the list reads the next one when it is scrolled to its end, so every matching product
// stays within reach. A keystroke of one or two letters matches tens of thousands of products, and
// reading and listing them all took longer than a keystroke may.
constexpr int pageSuggestions = 100;
// The state of the paging is kept on the list widget as dynamic properties: the text searched, the
// id of the last product listed, and whether a further page may exist. The free function and the
// static search can thus share it without a member, and it disappears with the dialog.
const char* const proprieteTexte = "zolt_suggestions_texte";
const char* const proprieteDernier = "zolt_suggestions_dernier";
const char* const proprieteSuite = "zolt_suggestions_suite";

// Appends one page to the list, starting after the last id listed. If a page ends on id 340, the
// next call asks for ids above 340, so no row is skipped or repeated as it would be with an offset
// when products are added or removed between two pages.
void ajouterPageSuggestions(QListWidget* suggestions)
{
    // The text may stand anywhere in the name or the category. When the field is emptied the
    // pattern is two percent signs, which matches any name, so the first page of all the branch's
    // live products is listed.
    const QString motif = QStringLiteral("%") + suggestions->property(proprieteTexte).toString() + QStringLiteral("%");
    qint64 dernier = suggestions->property(proprieteDernier).toLongLong();
    int lus = 0;
    QStringList libelles;
    try {
        // Each row's columns are read off the statement, without a map per row. The table is
        // walked in its own order from the last row listed, and stops at a page: an index on the
        // branch would hand every match of the text to a sort first.
        bdd().db().parcourir(QStringLiteral("SELECT id, produit, pv FROM produits NOT INDEXED WHERE (produit LIKE ? OR id_categorie LIKE ?) AND idm = ? AND id_suc = ? "
                                            "AND status = '0' AND id > ? ORDER BY id LIMIT ?"),
                             {motif, motif, pref(QStringLiteral("idm"), {}), pref(QStringLiteral("idsuc"), {}), dernier, pageSuggestions},
                             [&](sqlite3_stmt* st) {
                                 ++lus;
                                 // Moves forward with each row, so at the end it holds the highest
                                 // id read, the rows being in id order. When no row is read it
                                 // keeps its former value.
                                 dernier = sqlite3_column_int64(st, 0);
                                 libelles << texteOuVideDeColonne(st, 1) + QLatin1Char('\n') + nombres::reelCourt(montant(valeurColonne(st, 2)));
                             });
    } catch (const std::exception& e) {
        // The labels gathered before a failure are still listed below.
        journal(QStringLiteral("❌ Produits : ") + QString::fromUtf8(e.what()));
    }
    // The position is stored before the items are added, so that a scroll signal caused by the
    // longer list finds the new position and not the one just read.
    suggestions->setProperty(proprieteDernier, dernier);
    // A full page means there may be more. With 100 rows read the next scroll to the end reads
    // again; with 37 it does not. When exactly 100 products match, one further read finds none and
    // ends the paging.
    suggestions->setProperty(proprieteSuite, lus == pageSuggestions);
    // An item is its label alone: the name, a line break and the price, read back when chosen.
    suggestions->addItems(libelles);
}
}

// Starts a new search for the typed text: the state is reset, the old items are removed, and the
// first page is read. Works on the list it is given and touches no member of the screen.
void Traitementpatient::searchClients(QListWidget* suggestions, const QString& texte)
{
    // The text property is not yet set on the first search, which is how the one-time set-up is
    // recognised. Connecting again on each keystroke would make a single scroll to the end read
    // several pages.
    if (!suggestions->property(proprieteTexte).isValid()) {
        // Items of one height; the next page is read when the list reaches its end.
        suggestions->setUniformItemSizes(true);
        QObject::connect(suggestions->verticalScrollBar(), &QScrollBar::valueChanged, suggestions, [suggestions](int valeur) {
            // Once a page has been added the maximum moves further down, so the list has to be
            // scrolled again before another page is read.
            if (valeur == suggestions->verticalScrollBar()->maximum() && suggestions->property(proprieteSuite).toBool()) ajouterPageSuggestions(suggestions);
        });
    }
    suggestions->setProperty(proprieteTexte, texte);
    // The search restarts from the first product: the query asks for ids above this value.
    suggestions->setProperty(proprieteDernier, qint64(0));
    // Painting is held back between the clearing and the refill, so the list does not flash empty
    // at each keystroke.
    suggestions->setUpdatesEnabled(false);
    suggestions->clear();
    ajouterPageSuggestions(suggestions);
    suggestions->setUpdatesEnabled(true);
    suggestions->setVisible(suggestions->count() > 0);
}

// Asks for a new care line and stores it. `_saisie` holds the draft between two openings: it fills
// the fields here and is updated at each confirmation and on leaving, so a cancelled entry is
// found again, and after a successful add the next line starts from the previous one.
QCoro::Task<> Traitementpatient::_showModal()
{
    QPointer<Traitementpatient> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Ajouter Traitement"), QStringLiteral("DialogueAjoutSoin"));
    QPointer<FormulaireHopital> garde(f);
    const ChampsSoin c = champsSoin(f, _saisie);
    // The branch's live products whose name or category holds the typed text; a choice fills the
    // name and the unit price and empties the list.
    auto* suggestions = new QListWidget(f);
    suggestions->setObjectName(QStringLiteral("suggestionsProduits"));
    suggestions->setAccessibleName(QStringLiteral("Produits"));
    suggestions->setFixedHeight(200);
    suggestions->hide();
    static_cast<QBoxLayout*>(f->layout())->insertWidget(2, suggestions);
    QLineEdit* nom = c.description;
    QLineEdit* prix = c.prix;
    // `textEdited` is emitted for the user's typing and not for `setText`, so filling in the
    // chosen product's name below does not start another search.
    QObject::connect(nom, &QLineEdit::textEdited, suggestions, [suggestions](const QString& texte) { searchClients(suggestions, texte); });
    QObject::connect(suggestions, &QListWidget::itemClicked, suggestions, [suggestions, nom, prix](QListWidgetItem* item) {
        // The text is copied first, because clearing the list deletes the item it comes from.
        const QString libelle = item->text();
        // The last line break is the one put before the price, so a name that itself holds a line
        // break is still cut at the right place. "Gaze\n2.5" gives the name "Gaze" and the price
        // "2.5".
        const qsizetype coupure = libelle.lastIndexOf(QLatin1Char('\n'));
        nom->setText(libelle.left(coupure));
        prix->setText(libelle.mid(coupure + 1));
        suggestions->clear();
        suggestions->hide();
    });
    // Each turn waits for one answer. A refused entry goes round again with the form open and its
    // fields as typed; a cancellation or a successful write leaves the loop.
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        // The form and the screen may both have been destroyed during the wait. Neither the fields
        // nor any member may be touched before this test, and the same test follows the wait in
        // each dialog below.
        if (!ok || !garde || !moi) break;
        _saisie = c.lire();
        QString erreur;
        // A result below 1 means that nothing was added, and `erreur` then holds the text to show.
        if (ajouterSoin(lit(), _saisie, &erreur) < 1) {
            // The list is read again on a refusal too, so that it shows what the database holds at
            // that moment.
            _loadSoins();
            BarreMessage::afficher(f, erreur, BarreMessage::rouge());
            continue;
        }
        apresEcritureSoin();
        BarreMessage::afficher(this, QStringLiteral("✅ Traitement ajouté avec succès !"));
        break;
    }
    // Both must be alive: the fields belong to the form and the draft to the screen.
    if (moi && garde) _saisie = c.lire();
    fermer(garde);
}

// Edits one stored line. The row is taken by value because the coroutine goes on after `agir` has
// returned, when a reference to the caller's map could be dangling. The add dialog's draft
// `_saisie` is neither read nor changed.
QCoro::Task<> Traitementpatient::_showupdateConfirmationDialog(QVariantMap soin)
{
    QPointer<Traitementpatient> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Modifier Traitement"), QStringLiteral("DialogueModifSoin"));
    QPointer<FormulaireHopital> garde(f);
    auto v = [&](const char* k) { return soin.value(QString::fromLatin1(k)).toString(); };
    // The values follow the field order of `SoinSaisi`. The price goes through `montant` and
    // `reelCourt` so that it is written like the other amounts; the other columns are shown as
    // stored.
    const ChampsSoin c = champsSoin(f, {v("description"), nombres::reelCourt(montant(soin.value(QStringLiteral("prix_unitaire")))), v("quantite"),
                                        v("duree"), v("dosage"), v("frequence"), v("heures"), v("forme_pharmac"), v("date_debut"), v("medecin"),
                                        v("idmedecin")});
    // The id comes from the row and is not in the form, so an edit cannot be moved to another
    // line.
    const qint64 id = soin.value(QStringLiteral("id")).toLongLong();
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !garde || !moi) break;
        QString erreur;
        if (!modifierSoin(id, lit(), c.lire(), &erreur)) {
            _loadSoins();
            BarreMessage::afficher(f, erreur, BarreMessage::rouge());
            continue;
        }
        apresEcritureSoin();
        BarreMessage::afficher(this, QStringLiteral("✅ Modification réussie dans soins !"));
        break;
    }
    fermer(garde);
}

// Asks first and deletes only on a yes. The question is a plain confirmation with no fields, so a
// refusal by the database ends the action instead of going back to the question.
QCoro::Task<> Traitementpatient::_showDeleteConfirmationDialog(qint64 id)
{
    QPointer<Traitementpatient> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmer la suppression"), QStringLiteral("Êtes-vous sûr de vouloir supprimer cet enregistrement ?"),
                                        QStringLiteral("Confirmer"), QStringLiteral("ConfirmerSuppressionSoin"));
    if (!moi || !oui) co_return;
    QString erreur;
    // When the deletion fails without a message, the screen is left as it is.
    if (supprimerSoin(id, &erreur))
        apresEcritureSoin();
    else if (!erreur.isEmpty())
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
}

// Records the day's administration of a care line and how it is paid for. The fee worked out from
// the unit price, the quantity and the duration is offered as the amount, which the user can
// change before confirming.
QCoro::Task<> Traitementpatient::pointer(QVariantMap soin)
{
    QPointer<Traitementpatient> moi(this);
    const double prix = montant(soin.value(QStringLiteral("prix_unitaire")));
    const int quantite = soin.value(QStringLiteral("quantite")).toInt(), duree = soin.value(QStringLiteral("duree")).toInt();
    const double frais = fraisJournalier(prix, quantite, duree);
    auto* f = new FormulaireHopital(this, QStringLiteral("Traitement journalier"), QStringLiteral("DialoguePointage"));
    QPointer<FormulaireHopital> garde(f);
    // The label shows markup, so the description and the patient's name are escaped; a name such
    // as "A<B" would otherwise be taken for a tag.
    etiquetteFigures(f, QStringLiteral("resumePointage"),
                     QStringLiteral("<b>") + soin.value(QStringLiteral("description")).toString().toHtmlEscaped() + QStringLiteral("</b><br>Patient(e): ")
                         + _nomPatient.toHtmlEscaped() + QStringLiteral("<br>Frais : ") + nombres::reelCourt(frais));
    QLineEdit* aPayer = f->ligne(QStringLiteral("Montant à payer"), QStringLiteral("montantAPayer"), nombres::reelCourt(frais));
    // The order of the choices matters: index 1 is tested below as "add to the invoice". The blank
    // first entry forces a deliberate choice, since it is refused.
    QComboBox* mode = f->choix(QStringLiteral("Paiement"), QStringLiteral("modePointage"), {QString(), QStringLiteral("Ajouter à la facture"), QStringLiteral("Externe")});
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !garde || !moi) break;
        if (mode->currentText().isEmpty() || aPayer->text().trimmed().isEmpty()) {
            BarreMessage::afficher(f, QStringLiteral("Tous les champs sont requis!"), BarreMessage::rouge());
            continue;
        }
        // The blank entry was refused just above, so what is not index 1 is the external payment.
        const bool facturer = mode->currentIndex() == 1;
        QString erreur;
        // The form is marked busy for the length of the write and released before the result is
        // examined, so both outcomes leave it usable.
        f->occupe(true);
        // The line's own figures are passed on with the amount as typed, still as text; its
        // conversion is left to `pointerSoin`, whose refusal comes back through `erreur`.
        const bool fait = pointerSoin(lit(), {soin.value(QStringLiteral("id")).toLongLong(), soin.value(QStringLiteral("description")).toString(),
                                              soin.value(QStringLiteral("medecin")).toString(), prix, quantite, duree, facturer, aPayer->text()},
                                      &erreur);
        f->occupe(false);
        _loadSoins();
        if (!fait) {
            if (!erreur.isEmpty()) BarreMessage::afficher(f, erreur, BarreMessage::rouge());
            continue;
        }
        // The invoice, care and patient tables are each sent, whichever way of paying was chosen.
        for (const EnvoiTable* e : {&envois::factures, &envois::soins, &envois::patients}) lancerEnvoi(this, this, *e);
        BarreMessage::afficher(this, facturer ? QStringLiteral("✔ Enregistré avec succès (paiement ajouté à la facture)")
                                              : QStringLiteral("✔ Enregistré avec succès (paiement externe)"));
        break;
    }
    fermer(garde);
}

// Takes a payment towards the stay. The balance is proposed as the amount, and once the payment is
// recorded the invoice is opened for printing.
QCoro::Task<> Traitementpatient::_openPayer()
{
    QPointer<Traitementpatient> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Payer les Frais "), QStringLiteral("DialoguePayer"), QStringLiteral("Valider"));
    QPointer<FormulaireHopital> garde(f);
    QLabel* chiffres = etiquetteFigures(f, QStringLiteral("chiffresSejour"), {});
    QLineEdit* champ = f->ligne(QStringLiteral("Montant"), QStringLiteral("montant"));
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The figures as the database holds them now, not as the screen last read them.
    auto lire = [this, chiffres, champ] {
        try {
            const FiguresSejour x = infoPatient();
            chiffres->setText(QStringLiteral("<b style='color:#1565C0'>Patient(e): ") + _nomPatient.toHtmlEscaped() + QStringLiteral("</b><br>Nombre de Jours : ")
                              + QString::number(x.jours) + QStringLiteral("<br>") + ligneChiffre(QStringLiteral("Total à payer : "), x.totalAPayer, x.devise)
                              + QStringLiteral("<br>") + ligneChiffre(QStringLiteral("Total payé : "), x.totalPaye, x.devise)
                              + QStringLiteral("<br><span style='color:#C62828'>") + ligneChiffre(QStringLiteral("Solde : "), x.solde, x.devise)
                              + QStringLiteral("</span>"));
            champ->setText(nombres::reelCourt(x.solde));
        } catch (const std::exception& e) {
            // When the figures cannot be read, the label and the amount stay empty and the form
            // still opens.
            journal(QStringLiteral("❌ Paiement : ") + QString::fromUtf8(e.what()));
        }
    };
    lire();
    // Also tells the code after the loop how it ended: it stays empty on a cancellation or a
    // refusal and is filled by a recorded payment.
    QString recu;
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !garde || !moi) break;
        // An empty field is refused below with its own message; any other text must be an amount.
        const auto somme = champ->text().trimmed().isEmpty() ? std::optional<double>(0) : f->montant(champ);
        if (!somme) continue;
        QString erreur;
        f->occupe(true);
        recu = payerSejour(lit(), *somme, &erreur);
        f->occupe(false);
        if (recu.isEmpty()) {
            // The general message stands in when the refusal gives no reason of its own.
            BarreMessage::afficher(f, erreur.isEmpty() ? QStringLiteral("Échec du paiement") : erreur, BarreMessage::rouge());
            continue;
        }
        break;
    }
    fermer(garde);
    if (recu.isEmpty() || !moi) co_return;
    jouerSon(this, QStringLiteral("audio/livechat.mp3"));
    lancerEnvoi(this, this, envois::patients);
    // The invoice reads the figures again from the database instead of reusing those shown in the
    // form, which date from before the payment.
    co_await _openSalesReportFacture();
}

// Discharges the patient after two confirmations, the form's and a question naming the patient,
// then prints the exit slip. The figures are read once, when the form opens; a failed read is
// logged and leaves them blank.
QCoro::Task<> Traitementpatient::_openSortie()
{
    QPointer<Traitementpatient> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Marquer la Sortie du Patient"), QStringLiteral("DialogueSortie"), QStringLiteral("Valider"));
    QPointer<FormulaireHopital> garde(f);
    QLabel* chiffres = etiquetteFigures(f, QStringLiteral("chiffresSortie"), {});
    try {
        const FiguresSejour x = infoPatient();
        chiffres->setText(QStringLiteral("<b style='color:#1565C0'>Patient(e): ") + _nomPatient.toHtmlEscaped() + QStringLiteral("</b><br>Date debut : ")
                          + x.dateDebut + QStringLiteral("<br>Nombre de Jours : ") + QString::number(x.jours) + QStringLiteral("<br>")
                          + ligneChiffre(QStringLiteral("Total à payer : "), x.totalAPayer, x.devise) + QStringLiteral("<br>")
                          + ligneChiffre(QStringLiteral("Total payé : "), x.totalPaye, x.devise) + QStringLiteral("<br><span style='color:#C62828'>Solde : ")
                          + QString::number(x.solde, 'f', 2) + QStringLiteral(" ") + x.devise + QStringLiteral("</span>"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Sortie : ") + QString::fromUtf8(e.what()));
    }
    // An empty key means no discharge has been recorded; the test after the loop relies on it to
    // tell a cancellation from a success.
    Sortie s;
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !garde || !moi) break;
        // Busy from the first confirmation until the answer and the write are over, so the form is
        // not confirmed a second time under the question. Saying no releases it and returns to the
        // form.
        f->occupe(true);
        const bool oui = co_await confirmer(f, QStringLiteral("Confirmation"),
                                            QStringLiteral("Vous êtes sûr de vouloir marquer la sortie  du (de la) Patient (e) ") + _nomPatient + QStringLiteral(" ?"),
                                            QStringLiteral("Confirmer"), QStringLiteral("ConfirmerSortie"));
        if (!garde || !moi) break;
        if (!oui) {
            f->occupe(false);
            continue;
        }
        QString erreur;
        s = sortirPatient(lit(), &erreur);
        f->occupe(false);
        if (s.cle.isEmpty()) {
            BarreMessage::afficher(f, erreur, BarreMessage::rouge());
            continue;
        }
        break;
    }
    fermer(garde);
    if (s.cle.isEmpty() || !moi) co_return;
    // Reached only after `sortirPatient` has returned a key, so a cancelled or refused discharge
    // leaves it unchanged.
    _sorti = true;
    for (const EnvoiTable* e : {&envois::soins, &envois::admissions, &envois::patients, &envois::factures, &envois::litiges}) lancerEnvoi(this, this, *e);
    // The key and the number of days come from the recorded discharge, not from the figures read
    // when the form opened, which may have stayed open for some time.
    co_await _openBonsdeSortie(s.cle, s.jours);
}

QCoro::Task<> Traitementpatient::_openBonsdeSortie(QString cleSortie, int jours)
{
    co_await imprimerDocument(bonDeSortie(lit(), cleSortie, jours, Horloge::maintenant()), QStringLiteral("Bon de Sortie"));
}

// A failure leaves `pdf` empty, so a failed build and an empty document end the same way, with
// nothing sent to print.
QCoro::Task<> Traitementpatient::_openSalesReportRDV10()
{
    QByteArray pdf;
    try {
        pdf = detailTraitement(lit(), Horloge::maintenant());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Détail Traitement : ") + QString::fromUtf8(e.what()));
    }
    if (pdf.isEmpty()) co_return;
    co_await imprimerDocument(pdf, QStringLiteral("Détail Traitement"));
}

// Prints the prescription in the name of the doctor whose key is given. The key is taken by value
// because the coroutine can still be waiting after its caller's string is gone.
QCoro::Task<> Traitementpatient::_openSalesReportRDV(QString iuMedecin)
{
    QByteArray pdf;
    try {
        pdf = ordonnance(lit(), iuMedecin, Horloge::maintenant());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Ordonnance : ") + QString::fromUtf8(e.what()));
    }
    if (pdf.isEmpty()) co_return;
    co_await imprimerDocument(pdf, QStringLiteral("Ordonnance"));
}

// Lets the user choose a doctor, then prints the prescription with that doctor's key; no date is
// asked for.
QCoro::Task<> Traitementpatient::_selectDateRangeRDV()
{
    QPointer<Traitementpatient> moi(this);
    QList<QPair<QString, QString>> medecins;
    try {
        medecins = medecinsActifs();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Médecins : ") + QString::fromUtf8(e.what()));
    }
    // A failed read and a branch without active doctors look the same here: the message is shown
    // and no form is created.
    if (medecins.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun médecin disponible."), BarreMessage::rouge());
        co_return;
    }
    auto* f = new FormulaireHopital(this, QStringLiteral("Sélectionnez un médecin"), QStringLiteral("DialogueMedecin"), QStringLiteral("Valider"));
    QPointer<FormulaireHopital> garde(f);
    QStringList noms{QString()};
    for (const auto& m : medecins) noms << m.first;
    QComboBox* choix = f->choix(QStringLiteral("Médecin"), QStringLiteral("medecinOrdonnance"), noms);
    QLineEdit* cle = f->ligne(QStringLiteral("ID Médecin"), QStringLiteral("idMedecinOrdonnance"));
    // The key is filled from the list and cannot be typed, so a key that is present belongs to a
    // listed doctor.
    cle->setReadOnly(true);
    // The combo box has a blank entry that `medecins` lacks, hence the shift by one: entry 1 is
    // `medecins.at(0)`. Going back to the blank clears the key, which the test below then refuses.
    QObject::connect(choix, &QComboBox::currentIndexChanged, f, [cle, medecins](int i) { cle->setText(i > 0 ? medecins.at(i - 1).second : QString()); });
    QString iu;
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !garde || !moi) break;
        if (cle->text().isEmpty()) {
            BarreMessage::afficher(f, QStringLiteral("Veuillez remplir tous les champs."), BarreMessage::rouge());
            continue;
        }
        iu = cle->text();
        break;
    }
    fermer(garde);
    // Still empty when the form was cancelled or destroyed.
    if (iu.isEmpty() || !moi) co_return;
    co_await _openSalesReportRDV(iu);
}
}
