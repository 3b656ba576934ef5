/*
 * Builds the screen of one patient's stay, lists its care lines, works out its account and prints
 * its invoice. The lines go from the database into `_soins`, then into `_affiches`, which a search
 * narrows in memory, and `afficher` rebuilds the list from there. Each row carries its own
 * database row, which is what the context menu and the buttons under the list act on. The account
 * is read again from the database at each request, so the menu's balance, the dialogs and the
 * invoice rest on the same calculation. Read errors are caught by the methods that show or print
 * the result, and logged.
 */
#include "hopital/traitement_patient.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "hopital/pdf_hopital.h"
#include "hopital/registre_hopital.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include <QHBoxLayout>
#include <functional>
#include <tuple>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace hopital;

// Creates the widgets, connects them, and loads the care lines last. Bed, room, rate, patient and
// stay are fixed here and identify the stay in the later queries.
Traitementpatient::Traitementpatient(const QString& codeLit, const QString& codeChambre, double tarif, const QString& idPatient,
                                     const QString& nomPatient, const QString& iuHospital, QWidget* parent)
    : QWidget(parent), _codeLit(codeLit), _codeChambre(codeChambre), _tarif(tarif), _idPatient(idPatient), _nomPatient(nomPatient),
      _iuHospital(iuHospital)
{
    setObjectName(QStringLiteral("Traitementpatient"));
    setAccessibleName(nomPatient);
    auto* racine = new QVBoxLayout(this);
    auto* barre = barreDeuxLignes(this, nomPatient, codeLit, QStringLiteral("codeLit"));
    auto* bMenu = boutonOutil(this, QStringLiteral("menuTraitement"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    _menu = new QMenu(bMenu);
    bMenu->setMenu(_menu);
    ouvrirMenuAuClic(bMenu);
    barre->addWidget(bMenu);
    racine->addLayout(barre);
    // The navigator is looked up at the click, when the screen has its place in it; without one,
    // nothing happens. Tab 0 is used for the export and tab 1 for the import.
    auto ouvrirSync = [this](int onglet) {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), onglet}}));
    };
    // Adds a menu entry and returns it, which lets the discharge entry be kept and relabelled with
    // the balance. The screen is the context of the connection, so the action is not run once the
    // screen is gone.
    auto entree = [this](const QString& texte, const QString& nom, std::function<void()> action) {
        QAction* a = _menu->addAction(texte);
        a->setObjectName(nom);
        connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };
    entree(QStringLiteral("Exporter les Soins"), QStringLiteral("exporterSoins"), [ouvrirSync] { ouvrirSync(0); });
    entree(QStringLiteral("Importer les Soins"), QStringLiteral("importerSoins"), [ouvrirSync] { ouvrirSync(1); });
    entree(QStringLiteral("Générer Ordonnance"), QStringLiteral("genererOrdonnance"), [this] { _selectDateRangeRDV(); });
    entree(QStringLiteral("Détail Traitement"), QStringLiteral("detailTraitement"), [this] { _openSalesReportRDV10(); });
    entree(QStringLiteral("Imprimer Facture"), QStringLiteral("imprimerFacture"), [this] { _openSalesReportFacture(); });
    entree(QStringLiteral("Payer"), QStringLiteral("payer"), [this] { _openPayer(); });
    _entreeSortie = entree(QStringLiteral("Marquer la Sortie"), QStringLiteral("marquerSortie"), [this] { _openSortie(); });
    // The balance beside the entry is refreshed each time the menu opens.
    connect(_menu, &QMenu::aboutToShow, this, [this] {
        try {
            const FiguresSejour f = infoPatient();
            // Two fixed decimals, so a balance of 12.5 reads 12.50. If the read fails, the entry
            // keeps the text it had.
            _entreeSortie->setText(QStringLiteral("Marquer la Sortie\nSolde : ") + QString::number(f.solde, 'f', 2) + QStringLiteral(" ") + f.devise);
        } catch (const std::exception& e) {
            journal(QStringLiteral("❌ Solde : ") + QString::fromUtf8(e.what()));
        }
    });

    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("rechercheSoins"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher..."));
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filterSoins(); });
    racine->addWidget(_recherche);
    _occupation = new QProgressBar(this);
    _occupation->setObjectName(QStringLiteral("envoiEnCours"));
    // A range from 0 to 0 makes the bar run without end, since the progress of an upload is not
    // measured here.
    _occupation->setRange(0, 0);
    _occupation->setMaximumHeight(4);
    _occupation->setTextVisible(false);
    _occupation->hide();
    racine->addWidget(_occupation);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listeSoins"));
    _liste->setAccessibleName(QStringLiteral("Soins"));
    racine->addWidget(_liste, 1);
    // The cards' buttons are out of a screen reader's and the keyboard's reach: each action is
    // also in the row's context menu and in a button under the list acting on the chosen row.
    const QList<std::tuple<ActionSoin, QString, QString>> actions{
        {ActionSoin::Pointer, QStringLiteral("Traitement journalier"), QStringLiteral("pointerSoinChoisi")},
        {ActionSoin::Modifier, QStringLiteral("Modifier"), QStringLiteral("modifierSoinChoisi")},
        {ActionSoin::Supprimer, QStringLiteral("Supprimer"), QStringLiteral("supprimerSoinChoisi")}};
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built for the row under the pointer; a click on the empty part of the list opens
    // none.
    connect(_liste, &QListWidget::customContextMenuRequested, this, [this, actions](const QPoint& p) {
        QListWidgetItem* i = _liste->itemAt(p);
        if (!i) return;
        // The row is made current first, because `soinChoisi` reads the current item and the
        // buttons under the list should point at the same line.
        _liste->setCurrentItem(i);
        // The row is copied before the menu opens: the menu runs its own event loop, during which
        // the list may be rebuilt and the item deleted.
        const QVariantMap s = soinChoisi();
        QMenu menu(this);
        for (const auto& [action, texte, nom] : actions) {
            QAction* a = menu.addAction(texte);
            a->setObjectName(nom);
            // `action` is a structured binding, so it is captured through an initialiser, which
            // gives the handler a copy of its own.
            connect(a, &QAction::triggered, this, [this, action = action, s] { agir(action, s); });
        }
        // Blocks until the menu closes, which is why the menu can live on the stack. The position
        // is relative to the viewport, not to the list's frame.
        menu.exec(_liste->viewport()->mapToGlobal(p));
    });
    auto* rangActions = new QHBoxLayout;
    for (const auto& [action, texte, nom] : actions) {
        auto* b = new QPushButton(texte, this);
        b->setObjectName(nom);
        // Unlike the context menu, the row is looked up at the click, since these buttons outlive
        // any selection.
        connect(b, &QPushButton::clicked, this, [this, action = action] { agir(action, soinChoisi()); });
        rangActions->addWidget(b);
        _actionsSoin << b;
    }
    rangActions->addStretch(1);
    racine->addLayout(rangActions);
    // The buttons are usable only while a row is chosen. The first call, just below, disables
    // them, as nothing is chosen yet.
    const auto majActions = [this] {
        for (QPushButton* b : std::as_const(_actionsSoin)) b->setEnabled(!soinChoisi().isEmpty());
    };
    connect(_liste, &QListWidget::currentItemChanged, this, majActions);
    majActions();
    auto* ajouter = new QPushButton(QStringLiteral("+"), this);
    ajouter->setObjectName(QStringLiteral("ajouterSoin"));
    ajouter->setAccessibleName(QStringLiteral("Ajouter Traitement"));
    ajouter->setFixedSize(56, 56);
    ajouter->setStyleSheet(QStringLiteral("QPushButton{border-radius:28px;background:#1565C0;color:white;font-size:26px;}"));
    connect(ajouter, &QPushButton::clicked, this, [this] { _showModal(); });
    auto* basDroite = new QHBoxLayout;
    basDroite->addStretch(1);
    basDroite->addWidget(ajouter);
    racine->addLayout(basDroite);
    // Comes last because filling the list needs `_liste` and the connections made above.
    _loadSoins();
}

void Traitementpatient::occupationChangee(bool occupe) { _occupation->setVisible(occupe); }

void Traitementpatient::_loadSoins()
{
    try {
        // The lines of this bed's running stay, in the branch; the stay state is `etat`, the
        // upload keeps its own flag.
        _soins = bdd().rawQuery(QStringLiteral("SELECT * FROM soins WHERE codechambre = ? AND codelit = ? AND status = 'no' AND etat = 'no' "
                                               "AND idm = ? AND id_suc = ?"),
                                {_codeChambre, _codeLit, idm(), idsuc()});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du chargement des soins : ") + QString::fromUtf8(e.what()));
        // The previous lines stay on screen when the read fails.
        return;
    }
    _affiches = _soins;
    afficher();
}

// Narrows the loaded lines without going back to the database. Both sides are put in lower case,
// so "PARA" finds "Paracétamol"; a match in one of the five columns is enough, and an empty search
// keeps every line.
void Traitementpatient::_filterSoins()
{
    const QString t = _recherche->text().toLower();
    _affiches.clear();
    for (const auto& s : _soins) {
        bool garde = t.isEmpty();
        for (const char* c : {"description", "frequence", "dosage", "date_debut", "date_fin"})
            garde = garde || s.value(QString::fromLatin1(c)).toString().toLower().contains(t);
        if (garde) _affiches << s;
    }
    afficher();
}

// Rebuilds the whole list from `_affiches`. The old items are deleted, so pointers to them must
// not be kept across this call.
void Traitementpatient::afficher()
{
    _liste->clear();
    for (const auto& s : _affiches) {
        // Giving the list as parent adds the item to it and hands over its ownership.
        auto* item = new QListWidgetItem(_liste);
        // The whole database row is stored in the item; `soinChoisi` returns it to the actions.
        item->setData(Qt::UserRole, s);
        // The row is announced with every line its card shows.
        item->setData(Qt::AccessibleTextRole, lignesSoin(s).join(QStringLiteral(". ")));
        QWidget* c = carte(s);
        // The list does not size a row from the widget placed in it, so the card's size is given
        // to the item.
        item->setSizeHint(c->sizeHint());
        _liste->setItemWidget(item, c);
    }
}

// Returns an empty map when no row is current; `agir` and the enabling of the buttons both rely on
// that.
QVariantMap Traitementpatient::soinChoisi() const
{
    const QListWidgetItem* i = _liste->currentItem();
    return i ? i->data(Qt::UserRole).toMap() : QVariantMap();
}

// Works out the account of a stay: billed items plus accommodation, less payments. With items of
// 20 and 30, 3 days at a rate of 10 and payments of 25, the total is 50 + 30 = 80 and the balance
// 55. It uses no member, and a failed query throws to the caller.
FiguresSejour Traitementpatient::figures(const QString& idPatient, const QString& iuHospital, double tarif, const QDateTime& maintenant)
{
    FiguresSejour f;
    f.devise = pref(QStringLiteral("devise"), {});
    const QString m = idm(), s = idsuc();
    f.elements = bdd().rawQuery(QStringLiteral("SELECT designation, date_operation, prix, medecin FROM facturepatient WHERE status = '0' AND idm = ? "
                                               "AND id_suc = ? AND etat = '0' AND idpatient = ?"),
                                {m, s, idPatient});
    // Payments are found by the stay's key, held in `id_produit`, whereas the billed items above
    // are found by the patient's key.
    f.paiements = bdd().rawQuery(QStringLiteral("SELECT date_operation, pv, produit FROM ventes WHERE id_produit = ? AND idm = ? AND id_suc = ? "
                                                "AND status = '0'"),
                                 {iuHospital, m, s});
    const Lignes p = bdd().rawQuery(QStringLiteral("SELECT nom, prenom, date_naissance, genre, telephone, date_debut FROM patients WHERE iu = ? "
                                                   "AND idm = ? AND id_suc = ? LIMIT 1"),
                                    {idPatient, m, s});
    for (const auto& e : f.elements) f.totalAPayer += montant(e.value(QStringLiteral("prix")));
    for (const auto& v : f.paiements) f.totalPaye += montant(v.value(QStringLiteral("pv")));
    if (!p.isEmpty()) {
        const QVariantMap& r = p.first();
        f.nom = r.value(QStringLiteral("nom")).toString();
        f.prenom = r.value(QStringLiteral("prenom")).toString();
        f.dateNaissance = r.value(QStringLiteral("date_naissance")).toString();
        f.genre = r.value(QStringLiteral("genre")).toString();
        f.telephone = r.value(QStringLiteral("telephone")).toString();
        f.dateDebut = r.value(QStringLiteral("date_debut")).toString();
        QDateTime debut = QDateTime::fromString(f.dateDebut, Qt::ISODate);
        // A start that does not read as an ISO date and time is tried as a plain date, counted
        // from midnight.
        if (!debut.isValid()) debut = QDateTime(QDate::fromString(f.dateDebut, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        if (debut.isValid() && debut.date().isValid()) {
            // Full periods of 24 hours are counted: 2 days and 23 hours give 2, and less than a
            // day gives 0. A start later than `maintenant` also gives 0, so accommodation cannot
            // become negative through the day count.
            f.jours = int(qMax<qint64>(0, debut.secsTo(maintenant) / 86400));
            // Set only when the patient was found and the start date could be read; the invoice is
            // not printed without it.
            f.complet = true;
        }
    }
    f.hebergement = f.jours * tarif;
    f.totalAPayer += f.hebergement;
    f.solde = f.totalAPayer - f.totalPaye;
    return f;
}

FiguresSejour Traitementpatient::infoPatient() const { return figures(_idPatient, _iuHospital, _tarif, Horloge::maintenant()); }

// Lays out the invoice from figures already calculated: the items with accommodation and total,
// then the payments with their total, then the balance. It reads no stay data itself, so what is
// printed is what `f` holds.
QByteArray Traitementpatient::facture(const FiguresSejour& f, const QDateTime& maintenant)
{
    const ConversionFc conv = conversionFc();
    // Amounts are kept in the base currency and multiplied only when written. At a rate of 2000,
    // 12.5 is printed as 25000 FC; with no conversion the factor is 1 and the currency is the
    // configured one, or USD when none is set.
    const double k = conv.active ? conv.taux : 1;
    const QString devise = conv.active ? QStringLiteral("FC") : (f.devise.isEmpty() ? QStringLiteral("USD") : f.devise);
    const auto somme = [&](double v) { return deuxDecimales(v * k) + QStringLiteral(" ") + devise; };
    DocumentPdf doc;
    enteteDocument(doc, QStringLiteral("Facture"), maintenant.toString(QStringLiteral("yyyy-MM-dd H:m:s")));
    doc.texte(QStringLiteral("Patient(e) : ") + f.genre + QStringLiteral(" ") + f.nom + QStringLiteral(" ") + f.prenom);
    doc.texte(QStringLiteral("Date de naissance : ") + f.dateNaissance);
    doc.texte(QStringLiteral("Date début hospitalisation : ") + f.dateDebut);
    const QList<ColonneTableau> colonnes{{QStringLiteral("#"), 0.5}, {QStringLiteral("Date"), 1.5}, {QStringLiteral("Libellé"), 3},
                                         {QStringLiteral("Montant"), 1.5}};
    doc.espace(5);
    doc.texte(QStringLiteral("Soins et Services"), {10, true});
    doc.espace(4);
    QList<QStringList> lignes;
    int n = 0;
    for (const auto& e : f.elements)
        lignes << QStringList{QString::number(++n), e.value(QStringLiteral("date_operation")).toString(),
                              e.value(QStringLiteral("designation")).toString(), somme(montant(e.value(QStringLiteral("prix"))))};
    // Accommodation is not among the billed items, so it gets a row of its own, dated the day of
    // printing. It and the total have no number, as they are calculated.
    lignes << QStringList{QString(), maintenant.date().toString(QStringLiteral("yyyy-MM-dd")),
                          QStringLiteral("Frais d'hébergement ") + QString::number(f.jours) + QStringLiteral(" jours"), somme(f.hebergement)};
    lignes << QStringList{QString(), QString(), QStringLiteral("Total à payer"), somme(f.totalAPayer)};
    tableauRegle(doc, colonnes, lignes);
    doc.espace(5);
    doc.texte(QStringLiteral("Paiements Effectués"), {10, true});
    doc.espace(4);
    lignes.clear();
    // The numbering starts again at 1 for the payments.
    n = 0;
    for (const auto& v : f.paiements)
        lignes << QStringList{QString::number(++n), v.value(QStringLiteral("date_operation")).toString(), v.value(QStringLiteral("produit")).toString(),
                              nombres::reelCourt(montant(v.value(QStringLiteral("pv"))) * k)};
    lignes << QStringList{QString(), QString(), QStringLiteral("Total payé"), somme(f.totalPaye)};
    tableauRegle(doc, colonnes, lignes);
    doc.espace(10);
    doc.texte(QStringLiteral("Solde restant : ") + somme(f.solde), {12, true});
    doc.espace(20);
    piedZolt(doc);
    return doc.construire(QStringLiteral("Facture"));
}

// Reads the figures afresh and prints the invoice. It is called from the menu and at the end of a
// payment, where the new reading brings in the amount just recorded.
QCoro::Task<> Traitementpatient::_openSalesReportFacture()
{
    QPointer<Traitementpatient> moi(this);
    FiguresSejour f;
    try {
        f = infoPatient();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Facture : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Without the patient's record or a readable start date, the day count and accommodation would
    // have no basis, so the invoice is dropped and the reason logged.
    if (!f.complet) {
        journal(QStringLiteral("❌ Facture : patient ou date de début illisible"));
        co_return;
    }
    co_await imprimerDocument(facture(f, Horloge::maintenant()), QStringLiteral("Facture"));
}
}
