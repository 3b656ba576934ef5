/*
 * Keeps a register of fixed assets with straight-line depreciation: it lists, searches, adds and
 * deletes them and shows their book value for the current year. _loadImmobilisations reads the
 * rows matching the current idm and idsuc preferences into _immobilisations, copies them to
 * _filtrees and adds up _total. _afficher draws _filtrees, while a search narrows that list alone,
 * so the total still covers all the assets loaded. The form and _saveImmobilisation apply the same
 * check, Immobilisation::refus, and both saving and deleting end with a full reload.
 */
#include "depenses/immobilisation.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "depenses/formulaire_depense.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/numero_bon.h"
#include "services/preferences_service.h"
#include "services/nombres.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString tableImmo = QStringLiteral("immobilisations");

// Fixed notation with two decimals for display, so 1234.5 reads "1234.50". The search uses
// valeurCherchee instead, whose text can differ from the one on screen.
QString deuxDecimalesImmo(double v) { return QString::number(v, 'f', 2); }

// The acquisition value as the search reads it: a real with a decimal point (1500 reads 1500.0).
QString valeurCherchee(double v)
{
    QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // The suffix is skipped when the text has an exponent, as in "1e+20", where ".0" would break
    // the number.
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}
}

// Builds an asset from a database row. A missing or unreadable number becomes 0, and a period of 0
// is one of the cases calculValeurComptable handles. The valeur_comptable column is not read,
// because the book value is worked out anew for the year asked.
Immobilisation Immobilisation::fromMap(const QVariantMap& l)
{
    Immobilisation i;
    i.id = l.value(QStringLiteral("id")).toLongLong();
    i.nomBien = texteOuVide(l.value(QStringLiteral("nom_bien")));
    i.categorie = texteOuVide(l.value(QStringLiteral("categorie")));
    i.dateAcquisition = texteOuVide(l.value(QStringLiteral("date_acquisition")));
    i.dureeAmortissement = l.value(QStringLiteral("duree_amortissement")).toInt();
    i.valeurAcquisition = l.value(QStringLiteral("valeur_acquisition")).toDouble();
    i.valeurResiduelle = l.value(QStringLiteral("valeur_residuelle")).toDouble();
    i.amortissementAnnuel = l.value(QStringLiteral("amortissement_annuel")).toDouble();
    return i;
}

// Book value in a given year, losing an equal share per calendar year. An asset of 1000 acquired
// on 2022-06-30 over 5 years with no residual value is worth 1000 - 1000 / 5 * 2 = 600 in 2024.
double Immobilisation::calculValeurComptable(int anneeCourante) const
{
    const QDate d = QDate::fromString(dateAcquisition, QStringLiteral("yyyy-MM-dd"));
    // Rows recorded before the checks existed may hold an unreadable date or no period: their
    // value is shown unchanged rather than divided by nothing.
    if (!d.isValid() || dureeAmortissement <= 0) return valeurAcquisition;
    // Only the years are compared, so the day and month have no effect: an asset bought on 31
    // December loses its first share the next day.
    const int ecoulees = anneeCourante - d.year();
    // Once the period is over the value stays at the residual value. Without this stop the line
    // would keep falling: in the example of 1000 over 5 years, the sixth year would give -200.
    if (ecoulees >= dureeAmortissement) return valeurResiduelle;
    return valeurAcquisition - (valeurAcquisition - valeurResiduelle) / dureeAmortissement * ecoulees;
}

// The category picker returns a position in this list, and the form reads the text back from the
// same list. The text itself is what gets stored, so reordering the entries does not alter assets
// already saved.
const QStringList& Immobilisation::categories()
{
    static const QStringList l{QStringLiteral("Terrains et bâtiments"), QStringLiteral("Machines et équipements"), QStringLiteral("Véhicules"),
                               QStringLiteral("Matériel informatique"), QStringLiteral("Meubles et agencements"), QStringLiteral("Brevets et licences"),
                               QStringLiteral("Fonds de commerce")};
    return l;
}

namespace {
// The period is asked for as a whole number of years, at most 100 and not zero, because the yearly
// amount is a division by it.
nombres::Saisie lireDureeImmo(const QString& t) { return nombres::lireSaisie(t, {.decimales = 0, .maximum = 100, .zeroPermis = false, .montant = false}); }
// An empty value counts as zero, so an asset may be recorded without a price; its yearly
// depreciation is then 0 as well.
nombres::Saisie lireValeurImmo(const QString& t) { return nombres::lireSaisie(t, {.videVautZero = true}); }
}

// Returns the message for the first entry that fails, in the order date, period, value, or nullopt
// when all three can be used. The name and the category are not examined here.
std::optional<QString> Immobilisation::refus(const QString& date, const QString& duree, const QString& valeur)
{
    // Two tests are combined: the pattern demands the exact shape, four, two and two digits, and
    // QDate then rejects days that do not exist. "2024-2-5" fails the first and "2024-02-30" the
    // second.
    static const QRegularExpression forme(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!forme.match(date.trimmed()).hasMatch() || !QDate::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd")).isValid())
        return QStringLiteral("Date d'acquisition invalide");
    if (!lireDureeImmo(duree)) return QStringLiteral("Durée d'amortissement invalide");
    if (const nombres::Saisie v = lireValeurImmo(valeur); !v) return QStringLiteral("Valeur d'acquisition invalide : ") + v.erreur;
    return std::nullopt;
}

ImmobilisationPage::ImmobilisationPage(QWidget* parent)
    : EcranModule(QStringLiteral("ImmobilisationPage"), QStringLiteral("Immobilisations"), parent)
{
    // The back button leads to the home screen here. Its existing connections to this page are
    // removed first, otherwise a click would run the earlier handler as well as the new one.
    if (auto* retourBtn = findChild<QToolButton*>(QStringLiteral("retour"))) {
        retourBtn->disconnect(this);
        connect(retourBtn, &QToolButton::clicked, this, [this] { allerAccueil(this); });
    }
    _sousTitre = new QLabel(this);
    _sousTitre->setObjectName(QStringLiteral("totalImmobilisations"));
    _sousTitre->setStyleSheet(QStringLiteral("color:#CFD8DC;"));
    ajouterAction(_sousTitre);
    ajouterAction(new Logo(32));
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuImmobilisations"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    auto* menu = new QMenu(menuBtn);
    // Import and export open the same screen and differ only in the tab requested: 1 for import, 0
    // for export. With no navigator around the page, the click does nothing.
    menu->addAction(QStringLiteral("Importer les dépenses"), this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}));
    });
    menu->addAction(QStringLiteral("Exporter les dépenses"), this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}));
    });
    // Listed as on the other expense screens; the report belongs to the expenses screen.
    menu->addAction(QStringLiteral("Rapport des Dépenses"))->setEnabled(false);
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(menuBtn);

    QVBoxLayout* c = corps();
    // Clears the first item of the inherited body layout; done before the search field is added,
    // which would otherwise follow it.
    delete c->takeAt(0);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher..."));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    // textEdited reports typing by the user but not text set by the program, so filling the field
    // from code would not start a search.
    connect(_recherche, &QLineEdit::textEdited, this, &ImmobilisationPage::_filterImmobilisations);
    c->addWidget(_recherche);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listeImmobilisations"));
    _liste->setAccessibleName(QStringLiteral("Immobilisations"));
    _liste->setSpacing(3);
    c->addWidget(_liste, 1);
    auto* rang = new QHBoxLayout;
    _supprimer = new QPushButton(QStringLiteral("Supprimer"), this);
    _supprimer->setObjectName(QStringLiteral("Supprimer"));
    poserIcone(_supprimer, QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28));
    rang->addStretch(1);
    rang->addWidget(_supprimer);
    // Room for the round add button, which resizeEvent places over the bottom right corner.
    rang->addSpacing(72);
    c->addLayout(rang);
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        // The asset is identified by the id kept on the item and not by its row number, which
        // changes meaning as soon as a search shortens the list.
        if (auto* it = _liste->currentItem()) _confirmDelete(it->data(Qt::UserRole).toLongLong());
    });
    // Refilling the list drops the current item, so this also turns the button off after each
    // search or reload until an asset is selected again.
    connect(_liste, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* it) { _supprimer->setEnabled(it != nullptr); });
    _supprimer->setEnabled(false);
    _ajouter = new QToolButton(this);
    _ajouter->setObjectName(QStringLiteral("ajouterImmobilisation"));
    _ajouter->setAccessibleName(QStringLiteral("Ajouter Immobilisation"));
    _ajouter->setToolTip(QStringLiteral("Ajouter Immobilisation"));
    poserIcone(_ajouter, QStringLiteral("add"), Qt::white);
    _ajouter->setIconSize(QSize(28, 28));
    _ajouter->setFixedSize(56, 56);
    _ajouter->setStyleSheet(QStringLiteral("QToolButton{background:#0D47A1;border-radius:28px;}"));
    connect(_ajouter, &QToolButton::clicked, this, [this] { _showImmobilisationForm(); });
    // Gives the subtitle and the list a first state at once; the data arrives with the deferred
    // load below, after the constructor has returned.
    _afficher();
    QTimer::singleShot(0, this, [this] { _loadImmobilisations(); });
}

void ImmobilisationPage::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // The button belongs to no layout, so its corner position, 20 pixels from the right and 16
    // from the bottom, is computed again at each resize.
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 16);
    _ajouter->raise();
}

// Despite its name, this looks for the immobilisations table and creates it when absent. Both
// loading and saving call it first, so either may be the first to touch the table. A failure is
// written to the log and not rethrown.
void ImmobilisationPage::checkAndCreateProduitsTable()
{
    try {
        if (!bdd().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='immobilisations'")).isEmpty()) {
            journal(QStringLiteral("La table 'immobilisations' existe déjà."));
            return;
        }
        // The NOT NULL columns carry defaults, which lets an insert leave some out:
        // _saveImmobilisation does not give status or etat, and both then become "0".
        bdd().execute(QStringLiteral(
            "CREATE TABLE immobilisations (id INTEGER PRIMARY KEY AUTOINCREMENT, nom_bien TEXT NOT NULL DEFAULT \"no\", "
            "categorie TEXT NOT NULL DEFAULT \"no\", date_acquisition TEXT NOT NULL DEFAULT \"no\", type_amortissement TEXT NOT NULL DEFAULT \"no\", "
            "duree_amortissement INTEGER NOT NULL DEFAULT 0, valeur_acquisition REAL NOT NULL DEFAULT 0.00, "
            "valeur_residuelle REAL NOT NULL DEFAULT 0.00, amortissement_annuel REAL NOT NULL DEFAULT 0.00, "
            "valeur_comptable REAL NOT NULL DEFAULT 0.00, idm TEXT, id_suc TEXT, status TEXT NOT NULL DEFAULT \"0\", "
            "etat TEXT NOT NULL DEFAULT \"0\", iu TEXT)"));
        journal(QStringLiteral("La table 'immobilisations' a été créée avec succès."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'immobilisations': ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> ImmobilisationPage::_loadImmobilisations()
{
    QPointer<ImmobilisationPage> moi(this);
    co_await bdd().database();
    // Opening the database suspends the coroutine, and the page can be closed in the meantime; its
    // members are used from here on.
    if (!moi) co_return;
    checkAndCreateProduitsTable();
    RequeteOptions o;
    o.where = QStringLiteral("idm = ? AND id_suc = ?");
    o.whereArgs = QVariantList{prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc"))};
    // Emptied before the query, so if reading fails the page shows an empty list and a total of 0
    // instead of old figures.
    _immobilisations.clear();
    try {
        for (const auto& l : bdd().query(tableImmo, o)) _immobilisations << Immobilisation::fromMap(l);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement immobilisations: ") + QString::fromUtf8(e.what()));
    }
    _filtrees = _immobilisations;
    // One year is used for the whole sum. _total is rebuilt from zero at each load, never adjusted
    // when an asset is added or removed.
    const int annee = Horloge::maintenant().date().year();
    _total = 0;
    for (const auto& i : _immobilisations) _total += i.calculValeurComptable(annee);
    _chargement = false;
    _afficher();
}

// Keeps the assets whose name, date or acquisition value contains the typed text, ignoring case.
// Typing "15" finds a value of 1500 as well as a date in 2015. An empty text is contained in
// everything, so clearing the field brings the full list back.
void ImmobilisationPage::_filterImmobilisations(const QString& texte)
{
    const QString t = texte.toLower();
    _filtrees.clear();
    for (const auto& i : _immobilisations)
        if (i.nomBien.toLower().contains(t) || i.dateAcquisition.toLower().contains(t) || valeurCherchee(i.valeurAcquisition).contains(t)) _filtrees << i;
    _afficher();
}

void ImmobilisationPage::_afficher()
{
    _sousTitre->setText(QStringLiteral("Total: ") + deuxDecimalesImmo(_total));
    // The accessible name repeats the new text so that a screen reader announces the current
    // total.
    _sousTitre->setAccessibleName(_sousTitre->text());
    _liste->clear();
    const int annee = Horloge::maintenant().date().year();
    for (const auto& i : _filtrees) {
        // The yearly depreciation is the stored figure, whereas the book value is computed for the
        // current year at each redraw.
        const QString texte = i.nomBien + QStringLiteral("\nCatégorie: ") + i.categorie + QStringLiteral("\nDate d'acquisition: ") + i.dateAcquisition +
                              QStringLiteral("\nAmortissement Annuel: ") + deuxDecimalesImmo(i.amortissementAnnuel) + QStringLiteral("\nValeur Comptable: ") +
                              deuxDecimalesImmo(i.calculValeurComptable(annee));
        auto* it = new QListWidgetItem(texte, _liste);
        // The delete button reads this id back from the selected item.
        it->setData(Qt::UserRole, i.id);
        poserIcone(it, QStringLiteral("business"));
    }
}

// Checks, stores and reloads; the result is false only for refused entries. The texts are taken by
// value because the coroutine outlives the call that started it.
QCoro::Task<bool> ImmobilisationPage::_saveImmobilisation(QString nom, QString categorie, QString date, QString duree, QString valeur)
{
    QPointer<ImmobilisationPage> moi(this);
    // Checked here as well as in the form, so the method holds for other callers too. The
    // divisions by the period further down rely on this refusal of zero.
    if (const auto r = Immobilisation::refus(date, duree, valeur)) {
        BarreMessage::afficher(this, *r, BarreMessage::rouge(), 4000);
        co_return false;
    }
    const double v = lireValeurImmo(valeur).valeur;
    const int d = int(lireDureeImmo(duree).valeur);
    const auto& p = prefs();
    QVariantMap ligne;
    ligne[QStringLiteral("nom_bien")] = nom;
    ligne[QStringLiteral("categorie")] = categorie;
    ligne[QStringLiteral("date_acquisition")] = date.trimmed();
    ligne[QStringLiteral("type_amortissement")] = QStringLiteral("Linéaire");
    ligne[QStringLiteral("duree_amortissement")] = d;
    ligne[QStringLiteral("valeur_acquisition")] = v;
    ligne[QStringLiteral("valeur_residuelle")] = 0.0;
    // Equal yearly shares of the whole price, since the residual value is recorded as 0: 1200 over
    // 5 years gives 240.
    ligne[QStringLiteral("amortissement_annuel")] = v / d;
    // The book value on entry equals the price. The column keeps this first figure, as the page
    // computes later values without writing them back.
    ligne[QStringLiteral("valeur_comptable")] = v;
    ligne[QStringLiteral("idm")] = p.getString(QStringLiteral("idm")).value_or(QStringLiteral("no"));
    ligne[QStringLiteral("id_suc")] = p.getString(QStringLiteral("idsuc")).value_or(QStringLiteral("no"));
    // Two assets recorded within one second keep distinct keys.
    ligne[QStringLiteral("iu")] = numeroBon();
    co_await bdd().database();
    checkAndCreateProduitsTable();
    bdd().insert(tableImmo, ligne, Conflit::Remplacer);
    // The row is written even if the page was closed while the database opened; only the reload
    // depends on the page.
    if (moi) co_await _loadImmobilisations();
    co_return true;
}

QCoro::Task<> ImmobilisationPage::_showImmobilisationForm()
{
    QPointer<ImmobilisationPage> moi(this);
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogueTitre(this, QStringLiteral("formulaireImmobilisation"), QStringLiteral("Ajouter Immobilisation"), &l);
    auto* f = new QFormLayout;
    const auto champ = [&](const QString& nom, const QString& libelle) {
        auto* e = new QLineEdit(d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        f->addRow(libelle, e);
        return e;
    };
    QLineEdit* nom = champ(QStringLiteral("nomBien"), QStringLiteral("Nom Bien"));
    auto* categorie = new QPushButton(QStringLiteral("Sélectionnez une catégorie"), d);
    categorie->setObjectName(QStringLiteral("categorie"));
    categorie->setAccessibleName(QStringLiteral("Catégorie"));
    f->addRow(QStringLiteral("Catégorie"), categorie);
    // Holds the chosen category, shared between the click handler, its picker task and this
    // coroutine, so that it survives whichever ends first. It stays empty until something is
    // picked.
    auto choix = std::make_shared<QString>();
    QObject::connect(categorie, &QPushButton::clicked, d, [d, categorie, choix] {
        // The inner coroutine captures nothing and receives all it needs as parameters, which are
        // copied into its own frame. Captures would belong to the lambda object, which is
        // destroyed when the click handler returns, while the task is still waiting for a choice.
        auto tache = [](QPointer<QDialog> dlg, QPointer<QPushButton> b, std::shared_ptr<QString> c) -> QCoro::Task<> {
            const auto i = co_await choisirDansListe(dlg, QStringLiteral("Sélectionnez une catégorie"), QStringLiteral("dialogueCategorieImmo"),
                                                     Immobilisation::categories());
            // Either the list was closed without a choice, which keeps the previous category, or
            // the form was destroyed while the list was open.
            if (!i || !b) co_return;
            *c = Immobilisation::categories().at(*i);
            b->setText(*c);
        };
        tache(d, categorie, choix);
    });
    QLineEdit* date = champ(QStringLiteral("dateAcquisition"), QStringLiteral("Date Acquisition"));
    date->setPlaceholderText(QStringLiteral("aaaa-mm-jj"));
    QLineEdit* valeur = champ(QStringLiteral("valeurAcquisition"), QStringLiteral("Valeur Acquisition"));
    QLineEdit* duree = champ(QStringLiteral("dureeAmortissement"), QStringLiteral("Durée Amortissement (années)"));
    l->addLayout(f);
    QPushButton* ajouter = boutonsDialogue(d, l, QStringLiteral("Ajouter"));
    // A date or period that does not read keeps the form open with its entries.
    QObject::connect(ajouter, &QPushButton::clicked, d, [d, date, duree, valeur, this] {
        if (const auto r = Immobilisation::refus(date->text(), duree->text(), valeur->text())) {
            BarreMessage::afficher(this, *r, BarreMessage::rouge(), 4000);
            // The message label is created at the first refusal and found again by its object name
            // at later ones, so a second mistake replaces the text instead of adding another line.
            auto* msg = d->findChild<QLabel*>(QStringLiteral("refus"));
            if (!msg) {
                msg = new QLabel(d);
                msg->setObjectName(QStringLiteral("refus"));
                msg->setStyleSheet(QStringLiteral("color:#c62828;"));
                d->layout()->addWidget(msg);
            }
            msg->setText(*r);
            return;
        }
        d->accept();
    });
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (r < 0 || !garde) co_return;
    // The entries are copied out while the dialog still exists, because deleteLater destroys the
    // fields before the save is finished.
    const QString n = nom->text(), dt = date->text(), v = valeur->text(), du = duree->text(), c = *choix;
    garde->deleteLater();
    if (r != QDialog::Accepted || !moi) co_return;
    // The period goes before the value, unlike the order of the fields in the form. All five
    // arguments are strings, so the compiler would not notice a swap.
    co_await _saveImmobilisation(n, c, dt, du, v);
}

QCoro::Task<> ImmobilisationPage::_confirmDelete(qint64 id)
{
    // The confirmation can stay open for any length of time, so the page is watched and nothing is
    // deleted if it has gone by then.
    QPointer<ImmobilisationPage> moi(this);
    const bool oui = co_await confirmerDepense(this, QStringLiteral("dialogueConfirmer"), QStringLiteral("Confirmer"),
                                               QStringLiteral("Êtes-vous sûr de vouloir supprimer cette immobilisation ?"), QStringLiteral("Supprimer"));
    if (!moi || !oui) co_return;
    const QVariantList args{id};
    // The id is the primary key, so at most one row goes. The reload afterwards rebuilds the list
    // and the total from what is left.
    bdd().remove(tableImmo, QStringLiteral("id = ?"), args);
    co_await _loadImmobilisations();
}
}
