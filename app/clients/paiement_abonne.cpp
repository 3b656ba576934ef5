/*
 * Shows one customer's recorded services grouped by day and user, and lets the user add,
 * deactivate, print, export and import them. Start-up opens the database, reads idm and idsuc from
 * the preferences, then fills _jours, from which redessiner rebuilds the cards. Adding or
 * deactivating a line sets its etat to "no", the mark that keeps an import from overwriting it.
 * The export goes through envoyerEnAttente, while the import matches received lines by iu and
 * writes them in one batch. Methods that touch the page after a wait test a QPointer first, since
 * the page may have been destroyed meanwhile.
 */
#include "clients/paiement_abonne.h"
#include "components/icone.h"
#include "clients/formule.h"
#include "clients/outils_ecrans_clients.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "produits/barre_references.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/envoi_par_lots.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
constexpr auto delaiEnvoiPrestations = std::chrono::seconds(30);
constexpr auto delaiReceptionPrestations = std::chrono::seconds(10);
// The fields of a received line that replace the local ones. Its upload flag is not one of them:
// the server's line is written as sent.
const char* const champsPrestationRecus[] = {"description", "prix",   "qte",  "date_operation", "iu_formule", "formule", "iu_client",
                                             "client",      "mode",   "user", "id_user",        "date_retrait", "categorie", "status"};

// The row as the upload sends it: numbers as numbers, an empty (NULL) column as null.
QJsonObject objetPrestation(const QVariantMap& l)
{
    QJsonObject o;
    for (auto it = l.cbegin(); it != l.cend(); ++it) {
        const QVariant& v = it.value();
        if (!v.isValid() || v.isNull())
            o.insert(it.key(), QJsonValue::Null);
        else if (it.key() == QLatin1String("id"))
            o.insert(it.key(), v.toLongLong());
        else if (it.key() == QLatin1String("prix") || it.key() == QLatin1String("qte"))
            o.insert(it.key(), v.toDouble());
        else
            o.insert(it.key(), v.toString());
    }
    return o;
}
}

// Returns "FS" and the fourteen digits of the instant, or the first free variant: if the plain
// number and "-2" are taken, the loop stops on "-3". The search covers one idm and ignores status,
// so a deactivated line keeps its number. Nothing is reserved until the caller inserts its line.
QString PaiementAbonneScreen::numeroTicket(const QDateTime& instant, const QString& idm)
{
    // Two recordings within one second get "-2", "-3"... rather than one ticket number.
    const QString racine = QStringLiteral("FS") + instant.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString n = racine;
    for (int i = 2; !bdd().rawQuery(QStringLiteral("SELECT 1 FROM prestations_abonnes WHERE iu_formule = ? AND idm = ? LIMIT 1"), {n, idm}).isEmpty(); ++i)
        n = racine + QLatin1Char('-') + QString::number(i);
    return n;
}

PaiementAbonneScreen::PaiementAbonneScreen(QString client, QString iuClient, QString formule, QWidget* parent)
    : QWidget(parent), _client(std::move(client)), _iuClient(std::move(iuClient)), _formule(std::move(formule))
{
    setObjectName(QStringLiteral("PaiementAbonneScreen"));
    auto* racine = new QVBoxLayout(this);
    QLabel* nom = nullptr;
    QMenu* menu = barreReferences(racine, this, QStringLiteral("Prestation Abonné"), &nom, QStringLiteral("menuPrestations"),
                                  retourTableauDeBord(this));
    nom->setObjectName(QStringLiteral("nomClient"));
    nom->setText(_client);
    entreesEchange(menu, this, QStringLiteral("Importer les Prestations"), [this] { synchroniserPrestationsAbonnes(); },
                   QStringLiteral("Exporter les Prestations"), [this] { envoiPrestationsAbonnes(); });

    // The order in which the two pages are added fixes their indexes, 0 for the spinner and 1 for
    // the cards, which redessiner selects by number.
    _corps = new QStackedWidget(this);
    pageChargement(_corps);
    _corps->addWidget(pageCartes(_corps, QStringLiteral("listeJours"), &_cartes));
    // This label is the column's permanent first item: it is shown or hidden, not rebuilt.
    // redessiner finds it by object name without a null test, so it has to exist before the first
    // call.
    auto* vide = new QLabel(QStringLiteral("Aucune prestation enregistrée"), _cartes->parentWidget());
    vide->setObjectName(QStringLiteral("aucunePrestation"));
    vide->setAlignment(Qt::AlignCenter);
    _cartes->insertWidget(0, vide);
    racine->addWidget(_corps, 1);

    auto* ajouter = piedAjouter(racine, this, QStringLiteral("Enregistrer une prestation"));
    connect(ajouter, &QPushButton::clicked, this, [this] { _showAddPrestationModal(); });
    redessiner();

    // A QCoro task starts at once and runs until its first suspension, so the widgets must be
    // complete before this call. The returned task is dropped; errors are logged inside the
    // coroutine.
    _initializeData();
    loadLogo();
}

void PaiementAbonneScreen::setChargement(bool oui)
{
    // The flag alone changes nothing on screen: the redraw switches the page, and rebuilds the
    // cards along the way.
    _chargement = oui;
    redessiner();
}

QCoro::Task<> PaiementAbonneScreen::_initializeData()
{
    // The page can be closed while the database opens. The pointer is null then, and nothing of
    // the page is touched after the wait.
    QPointer<PaiementAbonneScreen> self(this);
    try {
        co_await bdd().database();
        if (!self) co_return;
        auto& p = prefs();
        // The ids are set before the list is read because its query filters on them;
        // _addPrestation also stamps new lines with them.
        _idm = p.texte(QStringLiteral("idm"));
        _idSuc = p.texte(QStringLiteral("idsuc"));
        co_await _loadDatesOperations();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de l'initialisation: ") + QString::fromUtf8(e.what()));
    }
    // Placed after the try so that a failed start also leaves the spinner, showing whatever _jours
    // holds.
    if (self) setChargement(false);
}

void PaiementAbonneScreen::loadLogo()
{
    try {
        // Both are kept for the printed sheet. If the logo cannot be read it is cleared, while a
        // mention already read stays.
        _mention = prefs().texte(QStringLiteral("mention_proforma"));
        _logo = ImprimerScreen::lireLogo();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur loadLogo: ") + QString::fromUtf8(e.what()));
        _logo.clear();
    }
}

QCoro::Task<> PaiementAbonneScreen::_loadDatesOperations()
{
    try {
        // One row per day and user, newest day first, with the number of lines at status '0'.
        // Three lines on one day, two by one user and one by another, give two rows with counts 2
        // and 1.
        _jours = bdd().rawQuery(QStringLiteral("SELECT DISTINCT date_operation, user, COUNT(*) as count FROM prestations_abonnes "
                                               "WHERE idm = ? AND id_suc = ? AND iu_client = ? AND status = '0' "
                                               "GROUP BY date_operation, user ORDER BY date_operation DESC"),
                                valeurs(_idm, _idSuc, _iuClient));
    } catch (const std::exception& e) {
        // On failure _jours keeps its former rows, and the redraw below shows those again.
        journal(QStringLiteral("Erreur chargement prestations: ") + QString::fromUtf8(e.what()));
    }
    redessiner();
    // Nothing is awaited here; the co_return makes the function a coroutine, so that callers can
    // await it.
    co_return;
}

void PaiementAbonneScreen::redessiner()
{
    // The 1 spares the empty-list label at index 0. The cards are then inserted from rank 1 on,
    // ahead of the closing stretch.
    retirerCartes(_cartes, 1);
    QWidget* contenu = _cartes->parentWidget();
    contenu->findChild<QLabel*>(QStringLiteral("aucunePrestation"))->setVisible(_jours.isEmpty());
    int rang = 1;
    for (const auto& j : std::as_const(_jours)) {
        const QString jour = texteOuVide(j.value(QStringLiteral("date_operation")));
        const QString user = texteOuVide(j.value(QStringLiteral("user")));
        // The number of lines, not the sum of their quantities: one line with a qte of 5 counts 1.
        const int nombre = j.value(QStringLiteral("count")).toInt();
        auto* carte = new QFrame(contenu);
        carte->setObjectName(QStringLiteral("carteJour"));
        carte->setStyleSheet(QStringLiteral("#carteJour{background:palette(base);border:1px solid #dddddd;border-radius:8px;}"));
        auto* l = new QVBoxLayout(carte);
        auto* haut = new QHBoxLayout;
        auto* date = new QLabel(jour, carte);
        date->setStyleSheet(QStringLiteral("font-weight:bold;"));
        haut->addWidget(date, 1);
        auto* detail = bouton(QStringLiteral("Détail"), carte, QStringLiteral("detailJour"));
        detail->setAccessibleName(QStringLiteral("Détail du ") + jour + QStringLiteral(" par ") + user);
        // The three values are copied into the handler, so it does not depend on _jours, which may
        // be replaced while the card is displayed.
        connect(detail, &QPushButton::clicked, this, [this, jour, user, nombre] { _showDetailsBottomSheet(jour, user, nombre); });
        haut->addWidget(detail);
        l->addLayout(haut);
        auto* u = new QLabel(user, carte);
        // The name comes from data, so it is shown literally instead of being read as rich text.
        u->setTextFormat(Qt::PlainText);
        l->addWidget(u);
        auto* n = new QLabel(QString::number(nombre) + QStringLiteral(" article(s)"), carte);
        n->setObjectName(QStringLiteral("nombreArticles"));
        n->setStyleSheet(QStringLiteral("color:grey;"));
        l->addWidget(n);
        _cartes->insertWidget(rang++, carte);
    }
    _corps->setCurrentIndex(_chargement ? 0 : 1);
}

void PaiementAbonneScreen::_showAddPrestationModal()
{
    // One form at a time: _formulaire points to the latest, which is how the category sheet finds
    // the field to fill.
    if (_formulaire) _formulaire->fermer();
    auto* f = new FeuilleBas(this, 0.7, QStringLiteral("feuilleAjoutPrestation"));
    _formulaire = f;
    auto* l = new QVBoxLayout(f->panneau());
    auto* titre = new QLabel(QStringLiteral("Enregistrer une prestation"), f->panneau());
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    QWidget* panneau = f->panneau();
    QLineEdit* description = champFeuille(l, panneau, QStringLiteral("Description / Article"), QStringLiteral("champDescription"), false);
    QLineEdit* quantite = champFeuille(l, panneau, QStringLiteral("Quantité / Nombre"), QStringLiteral("champQuantite"), false);
    quantite->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit* categorie = champFeuille(l, panneau, QStringLiteral("Catégorie"), QStringLiteral("champCategorie"), true,
                                        iconeTexte(QStringLiteral("▾")), [this] { _showCategoriesModal(); });
    // The last category chosen stays in _categorie, so a reopened form starts with it. The save
    // reads that member, not this field.
    categorie->setText(_categorie);
    QLineEdit* date = champFeuille(l, panneau, QStringLiteral("Date de retrait"), QStringLiteral("champDateRetrait"), true);
    QPointer<QLineEdit> gardeDate(date);
    // The date action needs the field itself, which does not exist until champFeuille returns, so
    // tap and icon are attached here instead of being passed as `toucher`.
    auto ouvrirDate = [this, gardeDate] {
        // The inner lambda captures nothing and receives its pointers as parameters. Parameters
        // are copied into the coroutine frame, whereas captures would vanish with the temporary
        // lambda while the coroutine is suspended.
        [](QPointer<PaiementAbonneScreen> self, QPointer<QLineEdit> champ) -> QCoro::Task<> {
            const QDate aujourdhui = Horloge::maintenant().date();
            const QDate dernier(2100, 1, 1);
            const QString titre = QStringLiteral("Date de retrait");
            QWidget* parent = self;
            const auto d = co_await choisirDate(parent, aujourdhui, aujourdhui, dernier, titre);
            // Page and form may both have closed during the choice, and an answer without a date
            // leaves the field as it was.
            if (self && champ && d) champ->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
        }(QPointer<PaiementAbonneScreen>(this), gardeDate);
    };
    new ToucheChamp(date, ouvrirDate);
    connect(actionChamp(date, iconeCalendrier(), BordChamp::Fin, QStringLiteral("Choisir une date")), &QAction::triggered, this, ouvrirDate);
    l->addSpacing(8);
    auto* enregistrer = boutonPlein(l, panneau, QStringLiteral("Enregistrer"), QStringLiteral("enregistrerPrestation"));
    QPointer<FeuilleBas> garde(f);
    connect(enregistrer, &QPushButton::clicked, this, [this, garde, description, quantite, date, enregistrer] {
        // The category is not among the required fields: the line is saved with whatever
        // _categorie holds.
        if (description->text().isEmpty() || quantite->text().isEmpty() || date->text().isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("Veuillez remplir tous les champs"));
            return;
        }
        // A quantity that does not read is refused, the form and its texts kept.
        const nombres::Saisie q = lireQuantiteSaisie(quantite->text());
        if (!q) {
            BarreMessage::afficher(this, QStringLiteral("Quantité / Nombre : ") + q.erreur, BarreMessage::rouge());
            return;
        }
        // Disabled before the save starts, so that a second click cannot record the line twice.
        enregistrer->setEnabled(false);
        [](QPointer<PaiementAbonneScreen> self, QPointer<FeuilleBas> feuille, QString d, QString desc, double q) -> QCoro::Task<> {
            if (!self) co_return;
            co_await self->_addPrestation(d, desc, q);
            // The sheet may already be gone at this point. The save does not need it, as the texts
            // were copied out of the fields when the coroutine was called.
            if (feuille) feuille->fermer();
        }(QPointer<PaiementAbonneScreen>(this), garde, date->text(), description->text(), q.valeur);
    });
    l->addStretch();
    f->ouvrir();
    description->setFocus();
}

QCoro::Task<> PaiementAbonneScreen::_showCategoriesModal()
{
    // The categories are read before the sheet is built, so a failed query is logged and nothing
    // opens.
    Lignes categories;
    try {
        categories = bdd().rawQuery(QStringLiteral("SELECT * FROM categories WHERE idm = ?"), valeurs(prefs().texte(QStringLiteral("idm"))));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement catégories: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    auto* f = new FeuilleBas(this, 0.55, QStringLiteral("feuilleCategories"));
    QListWidget* liste = f->listeTitree(QStringLiteral("Sélectionnez une catégorie"), QStringLiteral("listeCategories"));
    for (const auto& c : categories) liste->addItem(texteOuVide(c.value(QStringLiteral("categorie"))));
    QPointer<FeuilleBas> garde(f);
    connect(liste, &QListWidget::itemClicked, this, [this, garde](QListWidgetItem* item) {
        _categorie = item->text();
        // The form is looked up at the moment of the click, as it may have been closed or replaced
        // since this sheet opened. The choice is kept in _categorie either way.
        if (_formulaire)
            if (auto* champ = _formulaire->findChild<QLineEdit*>(QStringLiteral("champCategorie"))) champ->setText(_categorie);
        if (garde) garde->fermer();
    });
    f->ouvrir();
}

QCoro::Task<bool> PaiementAbonneScreen::_addPrestation(QString dateRetrait, QString description, double qte)
{
    QPointer<PaiementAbonneScreen> self(this);
    QString erreur;
    try {
        auto& p = prefs();
        // One instant serves both the ticket and date_operation, so the two agree even around
        // midnight.
        const QDateTime maintenant = Horloge::maintenant();
        const QString ticket = numeroTicket(maintenant, _idm);
        // iu is the key by which a later import recognises this line.
        const QString iu = cleMillisecondeLibre(QStringLiteral("prestations_abonnes"), _idm);
        QVariantMap l;
        l.insert(QStringLiteral("description"), description);
        l.insert(QStringLiteral("qte"), qte);
        l.insert(QStringLiteral("date_operation"), maintenant.date().toString(QStringLiteral("yyyy-MM-dd")));
        l.insert(QStringLiteral("iu_client"), _iuClient);
        l.insert(QStringLiteral("iu_formule"), ticket);
        l.insert(QStringLiteral("formule"), _formule);
        l.insert(QStringLiteral("client"), _client);
        l.insert(QStringLiteral("user"), p.texte(QStringLiteral("nom")));
        l.insert(QStringLiteral("id_user"), p.texte(QStringLiteral("email")));
        l.insert(QStringLiteral("date_retrait"), dateRetrait);
        l.insert(QStringLiteral("idm"), _idm);
        l.insert(QStringLiteral("mode"), QStringLiteral("en cours"));
        l.insert(QStringLiteral("id_suc"), _idSuc);
        l.insert(QStringLiteral("iu"), iu);
        l.insert(QStringLiteral("categorie"), _categorie);
        // Status '0' makes the line visible to the page's queries, and etat "no" marks it as not
        // yet sent.
        l.insert(QStringLiteral("status"), QStringLiteral("0"));
        l.insert(QStringLiteral("etat"), QStringLiteral("no"));
        // The customer's row carries a single ticket: the new number takes the place of the former
        // numero_ticket.
        QVariantMap c;
        c.insert(QStringLiteral("date_retrait"), dateRetrait);
        c.insert(QStringLiteral("status_commande"), QStringLiteral("encours"));
        c.insert(QStringLiteral("numero_ticket"), ticket);
        c.insert(QStringLiteral("etat"), QStringLiteral("no"));
        const QString iuClient = _iuClient;
        // The line and the customer's stamp go together: a line never stands without its ticket
        // on the customer's row.
        bdd().transaction([&](Transaction& t) {
            t.insert(QStringLiteral("prestations_abonnes"), l, Conflit::Remplacer);
            t.update(QStringLiteral("clients"), c, QStringLiteral("iu = ?"), valeurs(iuClient));
        });
        // Called once the transaction has returned, so a write that failed is not announced.
        AutoSyncService::instance().notifyWrite(QStringLiteral("clients"));
    } catch (const std::exception& e) {
        // The text is kept and shown after the try, once the page is known to exist.
        erreur = messageEchecBase(e, QStringLiteral("La prestation n'a pas été enregistrée."));
    }
    // The result says whether the line was saved, even when the page is gone and no message can be
    // shown.
    if (!self) co_return erreur.isEmpty();
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        co_return false;
    }
    BarreMessage::afficher(this, QStringLiteral("Prestation ajoutée avec succès"), BarreMessage::vert());
    co_await _loadDatesOperations();
    co_return true;
}

QList<QVariantMap> PaiementAbonneScreen::_getDetailsForDate(const QString& jour)
{
    // The id is selected because the details table stores it in the action cell, where it names
    // the line to deactivate.
    return bdd().rawQuery(QStringLiteral("SELECT id, description, qte, categorie FROM prestations_abonnes WHERE date_operation = ? "
                                         "AND iu_client = ? AND idm = ? AND id_suc = ? AND status = '0' ORDER BY id DESC"),
                          {jour, _iuClient, _idm, _idSuc});
}

void PaiementAbonneScreen::_showDetailsBottomSheet(const QString& jour, const QString& utilisateur, int nombre)
{
    // This also runs when the sheet reopens after a deactivation: the former sheet is closed
    // first, then _details moves to the new one.
    if (_details) _details->fermer();
    auto* f = new FeuilleBas(this, 0.8, QStringLiteral("feuilleDetailsPrestations"));
    _details = f;
    auto* l = new QVBoxLayout(f->panneau());
    auto* titre = new QLabel(QStringLiteral("Détails pour le ") + jour, f->panneau());
    titre->setObjectName(QStringLiteral("titreDetails"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* resume = new QLabel(QStringLiteral("Utilisateur: ") + utilisateur + QStringLiteral(" | Total: ") + QString::number(nombre)
                                  + QStringLiteral(" opérations"),
                              f->panneau());
    resume->setObjectName(QStringLiteral("resumeDetails"));
    resume->setTextFormat(Qt::PlainText);
    l->addWidget(resume);
    auto* trait = new QFrame(f->panneau());
    trait->setFrameShape(QFrame::HLine);
    l->addWidget(trait);

    QList<QVariantMap> lignes;
    try {
        lignes = _getDetailsForDate(jour);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur détails prestations: ") + QString::fromUtf8(e.what()));
    }
    // A failed read ends here too, as does the reopening after the day's last line was
    // deactivated: a message, with no table and no print button.
    if (lignes.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucune donnée disponible"), f->panneau());
        vide->setObjectName(QStringLiteral("aucuneDonnee"));
        vide->setAlignment(Qt::AlignCenter);
        l->addWidget(vide, 1);
        f->ouvrir();
        return;
    }
    const LignesJour details = regrouperLignesJour(lignes);
    const int nbCat = int(details.categories.size());
    // One extra row holds the totals, and three fixed columns surround the categories. Two
    // categories give 5 columns: number at 0, description at 1, the categories at 2 and 3, the
    // action at 4.
    auto* table = new QTableWidget(int(lignes.size()) + 1, 3 + nbCat, f->panneau());
    table->setObjectName(QStringLiteral("tableauDetails"));
    table->setAccessibleName(QStringLiteral("Détails pour le ") + jour);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    QStringList entetes{QStringLiteral("N°"), QStringLiteral("Description")};
    entetes += details.categories;
    entetes << QStringLiteral("Action");
    table->setHorizontalHeaderLabels(entetes);
    const int colAction = 2 + nbCat;
    for (int r = 0; r < lignes.size(); ++r) {
        const QVariantMap& ln = lignes.at(r);
        table->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        table->setItem(r, 1, new QTableWidgetItem(texteOuVide(ln.value(QStringLiteral("description")))));
        const QString c = categorieDeLigne(ln);
        // The quantity goes under the line's own category; its other category cells stay blank.
        for (int k = 0; k < nbCat; ++k)
            table->setItem(r, 2 + k, new QTableWidgetItem(details.categories.at(k) == c ? nombres::tauxCourt(ln.value(QStringLiteral("qte")).toDouble())
                                                                                        : QString()));
        auto* action = new QTableWidgetItem(QStringLiteral("🗑 Supprimer"));
        action->setForeground(QColor(0xd3, 0x2f, 0x2f));
        // The cell carries the row's id, so the handler names the line by its key and not by its
        // position in the table.
        action->setData(Qt::UserRole, ln.value(QStringLiteral("id")));
        action->setToolTip(QStringLiteral("Désactiver cette ligne"));
        table->setItem(r, colAction, action);
    }
    const int rt = int(lignes.size());
    auto gras = [](const QString& t) {
        auto* i = new QTableWidgetItem(t);
        QFont fo = i->font();
        fo.setBold(true);
        i->setFont(fo);
        return i;
    };
    table->setItem(rt, 0, gras(QStringLiteral("Total")));
    table->setItem(rt, 1, new QTableWidgetItem(QString()));
    // Total k goes under category k, so categories and totaux must keep the same order. A total of
    // 3.5 shows as "3.50".
    for (int k = 0; k < nbCat; ++k) table->setItem(rt, 2 + k, gras(QString::number(details.totaux.value(k), 'f', 2)));
    table->setItem(rt, colAction, new QTableWidgetItem(QString()));
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    l->addWidget(table, 1);

    // A line's action cell deactivates it (a click, or Enter on the cell), then the details
    // open again for the same day and user.
    auto desactiver = [this, jour, utilisateur, nombre, colAction](int r, int col) {
        // The table is searched in the current sheet, not in the whole page, where a sheet being
        // closed could still hold a table of the same name.
        auto* t = _details ? _details->findChild<QTableWidget*>(QStringLiteral("tableauDetails")) : nullptr;
        if (!t || col != colAction) return;
        // The last cell of the totals row has no stored id, so the validity test below ignores a
        // click on it.
        const QVariant id = t->item(r, col) ? t->item(r, col)->data(Qt::UserRole) : QVariant();
        if (!id.isValid()) return;
        const bool fait = _deletePrestation(id.toLongLong());
        // A successful deactivation takes 1 off the count, 3 becoming 2; a refused or failed one
        // reopens the sheet with the count unchanged.
        _showDetailsBottomSheet(jour, utilisateur, fait ? nombre - 1 : nombre);
    };
    connect(table, &QTableWidget::cellClicked, this, desactiver);
    connect(table, &QTableWidget::cellActivated, this, desactiver);

    auto* imprimer = boutonPlein(l, f->panneau(), QStringLiteral("Imprimer"), QStringLiteral("imprimerFiche"));
    // The count and the grouped lines are copied, so the printed sheet matches the table on screen
    // without a second read.
    connect(imprimer, &QPushButton::clicked, this, [this, jour, utilisateur, nombre, details] { _generatePdf(jour, utilisateur, nombre, details); });
    f->ouvrir();
}

bool PaiementAbonneScreen::_deletePrestation(qint64 id)
{
    // The role is tested before the write, and the false return makes the caller keep its count.
    if (prefs().texte(QStringLiteral("role")) == QLatin1String("User")) {
        BarreMessage::afficher(this, QStringLiteral("Vous n'êtes pas autorisé à effectuer cette action"), BarreMessage::rouge());
        return false;
    }
    try {
        // The deactivation is a change the server has not seen: the line goes with the next export.
        QVariantMap v;
        // The row is kept with another status instead of being deleted: it leaves the page's
        // lists, yet there is still a line to upload.
        v.insert(QStringLiteral("status"), 1);
        v.insert(QStringLiteral("etat"), QStringLiteral("no"));
        bdd().update(QStringLiteral("prestations_abonnes"), v, QStringLiteral("id = ?"), {id});
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La prestation n'a pas été désactivée.")), BarreMessage::rouge());
        return false;
    }
    BarreMessage::afficher(this, QStringLiteral("Prestation désactivée avec succès"), BarreMessage::vert());
    return true;
}

QCoro::Task<> PaiementAbonneScreen::_generatePdf(QString jour, QString utilisateur, int nombre, LignesJour details)
{
    QPointer<PaiementAbonneScreen> self(this);
    QString chemin;
    try {
        FicheCollecte f;
        f.jour = jour;
        f.utilisateur = utilisateur;
        f.nombre = nombre;
        f.details = details;
        f.client = _client;
        f.logo = _logo;
        f.mention = _mention;
        chemin = ecrireFicheTemporaire(construireFicheCollecte(f));
        _dernierePdf = chemin;
    } catch (const std::exception& e) {
        // Nothing has been awaited yet, so the page still exists here and needs no test.
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la génération du PDF: ") + QString::fromUtf8(e.what()),
                               BarreMessage::rouge());
        co_return;
    }
    // Named before the wait: g++ 12 may destroy a temporary of a co_await expression twice.
    const std::function<void()> apresDialogue = [self] {
        // The page may have closed by the time this is called, so it is reached through self.
        if (self) BarreMessage::afficher(self, QStringLiteral("PDF généré avec succès"), BarreMessage::vert());
    };
    co_await proposerFicheCollecte(this, chemin, apresDialogue);
}

QCoro::Task<> PaiementAbonneScreen::envoiPrestationsAbonnes()
{
    QPointer<PaiementAbonneScreen> self(this);
    auto& p = prefs();
    // The ids come straight from the preferences, so the export does not depend on _initializeData
    // having finished.
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    // Raised for the length of the exchange and lowered at the end, if the page still exists.
    ++_echanges;
    setChargement(true);
    QString message;
    int duree = 2000;
    try {
        // Within the table's turn of the uploads: lines another upload or the background pass
        // sent and marked are not read again here. Lines changed while the upload ran stay
        // pending and go with the next export.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("prestations_abonnes");
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
        envoi.arguments = valeurs(idm, idSuc);
        const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [idm, idSuc](const Lignes& lignes) -> QCoro::Task<QString> {
            QJsonArray tableau;
            for (const auto& l : lignes) tableau.append(objetPrestation(l));
            const QString corps = QString::fromUtf8(QJsonDocument(tableau).toJson(QJsonDocument::Compact));
            // The lines travel as one JSON array inside a form field, beside the two ids.
            const ChampsFormulaire champs = champsDe("prestations", corps, "idm", idm, "id_suc", idSuc);
            const ReponseApi rep = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/sync_prestations.php"), champs, delaiEnvoiPrestations);
            verifierEnvoi(rep);
            // The returned text carries the outcome back as r.refus: empty when the server
            // accepted, otherwise the words of its refusal.
            if (rep.status() == QLatin1String("success")) co_return QString();
            if (!rep.json.value(QStringLiteral("message")).isString()) throw ErreurSignalee("Réponse sans message");
            // A refusal without words is still one: it is not taken for the server's consent.
            co_return rep.message().isEmpty() ? QStringLiteral(" ") : rep.message();
        });
        // The user reads "Erreur: Exception: Aucune prestation à synchroniser !", since the catch
        // below and texteErreur each add a prefix.
        if (r.lignes == 0) throw ErreurSignalee("Aucune prestation à synchroniser !");
        if (r.refus.isEmpty()) {
            message = QString::number(r.lignes) + QStringLiteral(" prestations synchronisées avec succès");
        } else {
            // The single space standing for a wordless refusal is dropped from the displayed text.
            // A refusal stays up longer, 4000 against 2000.
            message = r.refus.trimmed().isEmpty() ? QString() : r.refus;
            duree = 4000;
        }
    } catch (const SqliteErreur& e) {
        // Database errors are caught ahead of the general handler, which would otherwise word them
        // as exchange errors.
        message = messageEchecBase(e, QStringLiteral("La synchronisation des prestations n'a pas abouti."));
    } catch (const std::exception& e) {
        message = QStringLiteral("Erreur: ") + texteErreur(e);
    }
    if (!self) co_return;
    BarreMessage::afficher(this, message, BarreMessage::neutre(), duree);
    --_echanges;
    setChargement(false);
}

QCoro::Task<> PaiementAbonneScreen::synchroniserPrestationsAbonnes()
{
    QPointer<PaiementAbonneScreen> self(this);
    ++_echanges;
    setChargement(true);
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    QString message;
    // The two ids select the local lines and go with the request, so nothing is sent if either is
    // empty.
    if (idm.isEmpty() || idSuc.isEmpty()) {
        message = QStringLiteral("Erreur : ID manquant !");
    } else {
        try {
            const QString script = QStringLiteral("/zolt/mob/recuperer_prestations.php");
            const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", idSuc);
            const ReponseApi r = co_await ApiHttp::instance().postLecture(script, champs, delaiReceptionPrestations);
            // This must precede the reading of status and json: it throws on a failed exchange or
            // an unreadable body, and returns false for a status such as 500.
            if (!verifierReception(r)) {
                message = QStringLiteral("Erreur serveur");
            } else if (r.status() != QLatin1String("success") || !r.json.value(QStringLiteral("prestations")).isArray()) {
                // Reached by a refusal and by a success without a list; the server's own words are
                // preferred to the general text.
                message = r.message().isEmpty() ? QStringLiteral("Aucune donnée") : r.message();
            } else {
                // The writes are gathered in the batch and committed once after the loop, so an
                // exception part way through skips the commit.
                Batch lot = bdd().batch();
                for (const auto& v : r.json.value(QStringLiteral("prestations")).toArray()) {
                    const QJsonObject o = v.toObject();
                    const QString iu = texteOuVide(o.value(QStringLiteral("iu")).toVariant());
                    // A line without a key could never be matched again: left out.
                    if (iu.isEmpty()) continue;
                    // A field absent from the answer still enters the map, as an invalid QVariant,
                    // so the same fourteen columns are present whatever the server sent.
                    QVariantMap recue;
                    for (const char* c : champsPrestationRecus)
                        recue.insert(QString::fromLatin1(c), o.value(QString::fromLatin1(c)).toVariant());
                    const Lignes locales = bdd().rawQuery(QStringLiteral("SELECT etat FROM prestations_abonnes WHERE idm = ? AND id_suc = ? AND iu = ?"),
                                                          valeurs(idm, idSuc, iu));
                    if (locales.isEmpty()) {
                        // The received fields do not include the three keys, so a new line gets
                        // them here; an update has them in its condition instead.
                        recue.insert(QStringLiteral("idm"), idm);
                        recue.insert(QStringLiteral("id_suc"), idSuc);
                        recue.insert(QStringLiteral("iu"), iu);
                        lot.insertRecu(QStringLiteral("prestations_abonnes"), recue);
                        continue;
                    }
                    // A local change not yet sent wins over the server's older copy.
                    bool enAttente = false;
                    // One pending row among those sharing the key is enough to leave them
                    // untouched.
                    for (const auto& loc : locales) enAttente = enAttente || texteOuVide(loc.value(QStringLiteral("etat"))) == QLatin1String("no");
                    if (!enAttente)
                        lot.updateRecu(QStringLiteral("prestations_abonnes"), recue, QStringLiteral("idm = ? AND id_suc = ? AND iu = ?"),
                                   valeurs(idm, idSuc, iu));
                }
                lot.commit();
                message = QStringLiteral("Synchronisation des prestations terminée !");
            }
        } catch (const SqliteErreur& e) {
            message = messageEchecBase(e, QStringLiteral("Les prestations reçues n'ont pas été enregistrées."));
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur synchronisation prestations: ") + QString::fromUtf8(e.what()));
            message = QStringLiteral("Erreur: ") + texteErreur(e);
        }
    }
    // The batch was committed whether or not the page is still open; the message, the counter and
    // the redraw are what need it.
    if (!self) co_return;
    BarreMessage::afficher(this, message);
    --_echanges;
    setChargement(false);
}
}
