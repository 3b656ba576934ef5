/*
 * Runs the screen where a branch's services are listed, searched, added, edited, withdrawn,
 * imported and exported. After construction, a deferred chain creates the tables, then loads the
 * categories and the services. Loaded rows stay in `_tous`; the search copies the matching ones to
 * `_affiches`, which is what the table draws and what its row numbers index. Adding and editing
 * share one dialog, which checks the input and passes a map on to a single write routine that also
 * reloads the list. Several coroutines hold a QPointer to the screen, since it can be destroyed
 * while they are suspended.
 */
#include "salon/services_salon.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "salon/echanges_salon.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

using namespace salon;

namespace {
// The currencies the dialog offers. A stored row may hold another one, which the dialog then adds
// for that row.
const QStringList devisesSalon{QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("EURO"), QStringLiteral("FCFA")};
// The complement rule writes the exact rest of a typed share (100 − 99.9 is 0.09999999999999432),
// so a share takes as many decimals as that rest can show; it is no money, so no cents apply.
constexpr int decimalesPart = 24;
}

// Three outcomes: empty input gives an empty text, so the other field is cleared; unreadable input
// gives nullopt, so the other field is left alone; a number gives the rest to 100 as text.
std::optional<QString> ServicesSalonScreen::complement(const QString& saisi)
{
    if (saisi.isEmpty()) return QString();
    // Out of range is still a number here: the rule brings it back to 0..100 as it is typed.
    const nombres::Saisie lu = nombres::lireSaisie(saisi, {.decimales = decimalesPart, .maximum = nombres::montantMaximal, .negatif = true});
    if (!lu) return std::nullopt;
    const double v = lu.valeur;
    // 30 gives 70; 130 gives -30, raised to 0; -5 gives 105, lowered to 100.
    const double c = std::clamp(100 - v, 0.0, 100.0);
    // A whole rest is written without decimals, "70" and not "70.0".
    if (c == std::floor(c)) return QString::number(qint64(c));
    // The shortest form writes just enough digits to read back as the same double, and 'f' keeps
    // exponents out of the field.
    return QString::number(c, 'f', QLocale::FloatingPointShortest);
}

// The strict reading used when the dialog is validated: unlike the rule applied while typing, a
// share outside 0..100 is refused here rather than corrected. An empty field counts as 0.
nombres::Saisie ServicesSalonScreen::lirePart(const QString& texte)
{
    return nombres::lireSaisie(texte, {.decimales = decimalesPart, .maximum = 100, .negatif = false, .videVautZero = true});
}

// Uses the same two number helpers as the dialog's price field, so the list and the form write a
// price alike, apart from the currency.
QString ServicesSalonScreen::prixAffiche(const QVariant& prix) { return nombres::reelCourt(nombres::lireNombreStrict(prix)); }

ServicesSalonScreen::ServicesSalonScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("ServicesSalonScreen"));
    OptionsCadreSalon o;
    o.nom = QStringLiteral("Services");
    o.titre = QStringLiteral("Services");
    o.indication = QStringLiteral("Rechercher par nom ou catégorie...");
    o.aucun = QStringLiteral("Aucun service trouvé");
    o.colonnes = {QStringLiteral("Service"), QStringLiteral("Catégorie"), QStringLiteral("Prix")};
    o.menu = {{QStringLiteral("Importer les services"), [this] { _importerServices(); }},
              {QStringLiteral("Exporter les services"), [this] { _exporterServices(); }}};
    // The first two callbacks receive a row number of the displayed table, which is an index into
    // `_affiches`, not a database id.
    _cadre = cadreSalon(this, o, [this](int l) { ouvrirModification(l); }, [this](int l) { confirmerSuppression(l); }, [this] { ouvrirAjout(); });
    connect(_cadre.recherche, &QLineEdit::textChanged, this, [this] { _filterServices(); });
    // Starts the loading from the event loop, once the constructor has returned. With `this` as
    // context, the call is dropped if the screen is destroyed before then.
    QTimer::singleShot(0, this, [this] { _initializeDatabase(); });
}

// The order matters: the loads read tables that the first two steps create. Each step can suspend,
// so the pointer is tested before the next one touches the screen.
QCoro::Task<> ServicesSalonScreen::_initializeDatabase()
{
    QPointer<ServicesSalonScreen> moi(this);
    co_await _checkAndCreateTable();
    if (!moi) co_return;
    co_await _checkAndCreateCategoriesTable();
    if (!moi) co_return;
    co_await _loadCategories();
    if (!moi) co_return;
    co_await _loadServices();
    // Turns true only when the whole chain has run. Table creation errors are caught and logged in
    // their own steps, so they do not keep it false by themselves.
    if (moi) _charge = true;
}

void ServicesSalonScreen::_snack(const QString& texte, const QColor& fond)
{
    // The text is dropped when the helper answers no for this screen, so callers need not test it
    // themselves.
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, fond);
}

// Lines are appended in the order of `_affiches`, so line n of the table is its element n; the
// edit and delete handlers depend on that. Call it after any change to `_affiches` or `_occupe`.
void ServicesSalonScreen::montrer()
{
    QList<QStringList> lignes;
    for (const QVariantMap& s : std::as_const(_affiches)) {
        // A row without a currency is shown in USD, as the dialog also preselects it.
        const QString devise = s.value(QStringLiteral("devise")).toString();
        lignes.append({s.value(QStringLiteral("nom_service")).toString(), s.value(QStringLiteral("categorie")).toString(),
                       prixAffiche(s.value(QStringLiteral("prix"))) + QLatin1Char(' ') + (devise.isEmpty() ? QStringLiteral("USD") : devise)});
    }
    _cadre.afficher(_occupe, lignes);
}

QCoro::Task<> ServicesSalonScreen::_checkAndCreateTable()
{
    try {
        co_await _db.init();
        // IF NOT EXISTS leaves an existing table as it is, so a column added to this text alone
        // would not reach a database that already has the table.
        _db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS services_salon (id INTEGER PRIMARY KEY AUTOINCREMENT, nom_service TEXT, categorie TEXT, "
                                   "prix REAL, pourcentage_coiffeur REAL DEFAULT 0.0, pourcentage_proprietaire REAL DEFAULT 0.0, idm TEXT, "
                                   "id_suc TEXT, status TEXT DEFAULT '0', created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
                                   "devise TEXT DEFAULT 'USD', iu TEXT)"));
        journal(QStringLiteral("Table 'services_salon' vérifiée/créée"));
    } catch (const std::exception& e) {
        // The error stops here, so the initialization goes on to its next step.
        journal(QStringLiteral("Erreur création table services_salon: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> ServicesSalonScreen::_checkAndCreateCategoriesTable()
{
    try {
        co_await _db.init();
        _db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS categories (id INTEGER PRIMARY KEY AUTOINCREMENT, categorie TEXT, idm TEXT, etat TEXT, "
                                   "status TEXT DEFAULT '0', id_enligne TEXT)"));
        // The default categories are added only when the table holds no row at all, whatever its
        // owner or status; a withdrawn category still counts, so the defaults do not come back
        // after it. COUNT(*) always returns one row, which makes first() valid.
        if (_db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM categories")).first().value(QStringLiteral("n")).toLongLong() == 0) {
            const auto& p = prefs();
            for (const char* c : {"Coupe", "Coloration", "Brushing", "Lissage", "Coiffure"})
                _db.insert(QStringLiteral("categories"), {{QStringLiteral("categorie"), QString::fromUtf8(c)},
                                                          {QStringLiteral("idm"), p.texte(QStringLiteral("idm"))},
                                                          {QStringLiteral("id_suc"), p.texte(QStringLiteral("idsuc"))}},
                           Conflit::Remplacer);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur création table categories: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> ServicesSalonScreen::_loadCategories()
{
    const auto& p = prefs();
    // Without an owner and a branch in the preferences, the list stays as it was.
    if (!p.contient(QStringLiteral("idm")) || !p.contient(QStringLiteral("idsuc"))) co_return;
    co_await _db.init();
    // Nothing suspends between this clear and the end of the fill, so two overlapping loads cannot
    // leave doubled entries.
    _categories.clear();
    // Filtered by owner but not by branch, unlike the services: an owner's branches see the same
    // categories.
    for (const QVariantMap& c : _db.rawQuery(QStringLiteral("SELECT categorie FROM categories WHERE idm=? AND status='0' ORDER BY id"),
                                             {p.texte(QStringLiteral("idm"))}))
        _categories.append(c.value(QStringLiteral("categorie")).toString());
    // A category already chosen is kept; otherwise the one with the lowest id is taken.
    if (!_categories.isEmpty() && _categorieChoisie.isEmpty()) _categorieChoisie = _categories.first();
}

QCoro::Task<> ServicesSalonScreen::_loadServices()
{
    QPointer<ServicesSalonScreen> moi(this);
    const auto& p = prefs();
    if (!p.contient(QStringLiteral("idm")) || !p.contient(QStringLiteral("idsuc"))) co_return;
    co_await _db.init();
    const Lignes l = _db.rawQuery(QStringLiteral("SELECT * FROM services_salon WHERE idm=? AND id_suc=? AND status='0' ORDER BY id"),
                                  {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    if (!moi) co_return;
    // Both lists start with the same rows, shared by Qt until the filter rewrites `_affiches`;
    // `_tous` keeps the full set.
    _tous = l;
    _affiches = l;
    montrer();
}

// Works from the rows in memory, without a query. Typing "col" keeps a service with "Coloration"
// as its name or its category.
void ServicesSalonScreen::_filterServices()
{
    const QString q = _cadre.recherche->text().toLower();
    // Rebuilt from `_tous` each time rather than narrowed further, so erasing a letter brings rows
    // back. An empty search matches every row, since any text contains the empty one.
    _affiches.clear();
    for (const QVariantMap& s : std::as_const(_tous))
        if (s.value(QStringLiteral("nom_service")).toString().toLower().contains(q) || s.value(QStringLiteral("categorie")).toString().toLower().contains(q))
            _affiches.append(s);
    montrer();
}

// `saisi` is the field being edited and `autre` the one filled from it; each field's signal passes
// them in its own order.
void ServicesSalonScreen::_updateComplementaryPercentage(QLineEdit* saisi, QLineEdit* autre, const QString& texte)
{
    const auto c = complement(texte);
    // Unreadable text, such as a half-typed number, leaves both fields as they are.
    if (!c) return;
    // Filling a field by this rule does not run the rule again.
    const QSignalBlocker b1(saisi), b2(autre);
    // The text is set only when it differs, because setText also moves the cursor and clears the
    // undo history.
    if (autre->text() != *c) autre->setText(*c);
    // The other field has just been emptied as well, and there is no number to bring back into
    // range.
    if (texte.isEmpty()) return;
    // Read with the same limits as in complement(), which has already accepted this text, so the
    // value can be used without a second test.
    const double v = nombres::lireSaisie(texte, {.decimales = decimalesPart, .maximum = nombres::montantMaximal, .negatif = true}).valeur;
    // Typing 150 turns the field into 100 and the other into 0; typing -5 gives 0 and 100.
    if (v > 100) {
        saisi->setText(QStringLiteral("100"));
        autre->setText(QStringLiteral("0"));
    } else if (v < 0) {
        saisi->setText(QStringLiteral("0"));
        autre->setText(QStringLiteral("100"));
    }
}

// Returns the reason for refusing, or nullopt when the service may be written. The name is tested
// first, so a blank name hides a bad price.
std::optional<QString> ServicesSalonScreen::refus(const QString& nom, double prix) const
{
    if (nom.trimmed().isEmpty()) return QStringLiteral("Le nom du service est obligatoire");
    // Written as a negation so that NaN is refused too; `prix <= 0` would let it through.
    if (!(prix > 0)) return QStringLiteral("Le prix doit être supérieur à 0");
    return std::nullopt;
}

// The id -1 tells the shared write to insert.
QCoro::Task<> ServicesSalonScreen::_addService(QString categorie, QString devise, QString nom, double coiffeur, double proprietaire, double prix)
{
    co_await _ecrireService(-1, categorie, devise, nom, coiffeur, proprietaire, prix);
}

QCoro::Task<> ServicesSalonScreen::_updateService(QString categorie, QString devise, qint64 id, QString nom, double coiffeur, double proprietaire,
                                                  double prix)
{
    co_await _ecrireService(id, categorie, devise, nom, coiffeur, proprietaire, prix);
}

// The texts are taken by value because a coroutine can outlive its caller's variables. The write
// step given to `ecrireRegistre` returns a text to refuse, or nullopt once it has written; the
// next argument reloads the list.
QCoro::Task<> ServicesSalonScreen::_ecrireService(qint64 id, QString categorie, QString devise, QString nom, double coiffeur, double proprietaire,
                                                  double prix)
{
    // The task is named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto ecriture = ecrireRegistre(
        this, _db,
        [=, this]() -> std::optional<QString> {
            // Tested again although the dialog did so, which also covers calls to _addService and
            // _updateService that bypass the dialog.
            if (const auto r = refus(nom, prix)) return r;
            QVariantMap valeurs{{QStringLiteral("nom_service"), nom},
                                {QStringLiteral("categorie"), categorie},
                                {QStringLiteral("prix"), prix},
                                {QStringLiteral("pourcentage_coiffeur"), coiffeur},
                                {QStringLiteral("pourcentage_proprietaire"), proprietaire},
                                {QStringLiteral("devise"), devise}};
            // An edit touches only the six columns above; the owner, the branch, the status and
            // the `iu` stay as stored.
            if (id >= 0) {
                _db.update(QStringLiteral("services_salon"), valeurs, QStringLiteral("id=?"), {id});
                return std::nullopt;
            }
            const auto& p = prefs();
            // A new row also gets its owner, its branch and a fresh `iu`, the key by which the
            // revenue figures match a sale to its service. No id is given, so SQLite assigns it.
            valeurs.insert({{QStringLiteral("idm"), p.texte(QStringLiteral("idm"))},
                            {QStringLiteral("id_suc"), p.texte(QStringLiteral("idsuc"))},
                            {QStringLiteral("iu"), cleSalon()},
                            {QStringLiteral("status"), QStringLiteral("0")}});
            _db.insert(QStringLiteral("services_salon"), valeurs, Conflit::Remplacer);
            return std::nullopt;
        },
        [this] { return _loadServices(); }, id >= 0 ? QStringLiteral("Service modifié avec succès") : QStringLiteral("Service ajouté avec succès"),
        id >= 0 ? QStringLiteral("Le service n'a pas été modifié.") : QStringLiteral("Le service n'a pas été ajouté."));
    co_await std::move(ecriture);
}

// The row is kept and only its status changes to '1', which takes it out of the list. The revenue
// figures read live services only, so its past sales still count as receipts but no longer yield
// shares.
QCoro::Task<> ServicesSalonScreen::_deleteService(qint64 id)
{
    // The task is named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto ecriture = ecrireRegistre(
        this, _db,
        [this, id]() -> std::optional<QString> {
            _db.update(QStringLiteral("services_salon"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id=?"), {id});
            return std::nullopt;
        },
        [this] { return _loadServices(); }, QStringLiteral("Service supprimé avec succès"), QStringLiteral("Le service n'a pas été supprimé."));
    co_await std::move(ecriture);
}

QCoro::Task<> ServicesSalonScreen::_exporterServices()
{
    QPointer<ServicesSalonScreen> moi(this);
    // Set and drawn before the first suspension, so that the screen shows its busy state during
    // the exchange.
    _occupe = true;
    montrer();
    TextesEchange t;
    t.aucun = QStringLiteral("Aucun service à exporter");
    t.succes = QStringLiteral("Exportation réussie");
    t.sansMessage = QStringLiteral("Erreur");
    t.prefixe = QStringLiteral("Erreur export: ");
    t.echec = QStringLiteral("L'export des services n'a pas abouti.");
    // The %1 is a placeholder for the HTTP code and must stay in the text.
    t.erreurHttp = QStringLiteral("Erreur serveur (code %1)");
    // The task is named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto echange = exporterRegistre(_db, QStringLiteral("services_salon"), QStringLiteral("/zolt/mob/sync_services_salon.php"),
                                                     QStringLiteral("services"), t);
    const ResultatEchange i = co_await std::move(echange);
    // From here on members are used, so the task ends if the screen was destroyed during the
    // exchange.
    if (!moi) co_return;
    _snack(i.message, i.reussi ? BarreMessage::vert() : BarreMessage::rouge());
    _occupe = false;
    montrer();
}

QCoro::Task<> ServicesSalonScreen::_importerServices()
{
    QPointer<ServicesSalonScreen> moi(this);
    _occupe = true;
    montrer();
    const auto& p = prefs();
    // Copied before the exchange, so the request keeps one owner and branch even if the
    // preferences change meanwhile.
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    // Without an owner no request is sent, but control still reaches the end of the method, where
    // the busy state is lifted.
    if (idm.isEmpty()) {
        _snack(QStringLiteral("ID utilisateur manquant"), BarreMessage::rouge());
    } else {
        TextesEchange t;
        t.succes = QStringLiteral("Services importés avec succès");
        t.sansMessage = QStringLiteral("Aucune donnée");
        t.prefixe = QStringLiteral("Erreur import: ");
        t.echec = QStringLiteral("L'import des services n'a pas abouti.");
        t.erreurHttp = QStringLiteral("Erreur import: Erreur serveur (code %1)");
        // Applied to a received element to merge it into the table. A key the element lacks still
        // enters `valeurs`, with a null value.
        const auto fusion = [this](const QVariantMap& el) {
            QVariantMap valeurs;
            for (const char* c : {"categorie", "prix", "pourcentage_coiffeur", "pourcentage_proprietaire", "devise", "status"})
                valeurs.insert(QString::fromLatin1(c), el.value(QString::fromLatin1(c)));
            fusionnerElement(_db, QStringLiteral("services_salon"), QStringLiteral("nom_service"), el, valeurs, false);
        };
        auto echange = importerRegistre(_db, QStringLiteral("/zolt/mob/recuperer_services_salon.php"),
                                                         champsDe(QStringLiteral("idm"), idm, QStringLiteral("id_suc"), idSuc), QStringLiteral("services"), fusion, t);
        const ResultatEchange i = co_await std::move(echange);
        if (!moi) co_return;
        // Only a successful import reloads the rows; after a failure the list stays as it was.
        if (i.reussi) co_await _loadServices();
        // Tested a second time because the reload can suspend as well.
        if (!moi) co_return;
        _snack(i.message, i.reussi ? BarreMessage::vert() : BarreMessage::rouge());
    }
    _occupe = false;
    montrer();
}

// Builds the dialog for both uses: an empty `ligne` means a new service, a filled one an edit.
// `fin` is called only when every field has passed its check, and not at all if the dialog is
// cancelled.
void ServicesSalonScreen::formulaire(const QString& titre, const QString& valider, const QVariantMap& ligne, std::function<void(QVariantMap)> fin)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueService"));
    d->setWindowTitle(titre);
    // The dialog deletes itself once closed. The connections below use it as receiver or context,
    // so they end with it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    const auto champ = [d, form](const QString& libelle, const QString& nom, const QString& valeur) {
        auto* e = new QLineEdit(valeur, d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        form->addRow(libelle, e);
        return e;
    };
    // Holds `ligne` by reference, so it may be used only while this method runs and must not be
    // captured by a signal handler. A new service gets blank fields, not zeros.
    const auto texteReel = [&ligne](const char* cle) {
        return ligne.isEmpty() ? QString() : nombres::reelCourt(nombres::lireNombreStrict(ligne.value(QString::fromLatin1(cle))));
    };
    auto* nom = champ(QStringLiteral("Nom du service *"), QStringLiteral("champNomService"), ligne.value(QStringLiteral("nom_service")).toString());
    auto* categorie = new QComboBox(d);
    categorie->setObjectName(QStringLiteral("choixCategorie"));
    categorie->setAccessibleName(QStringLiteral("Catégorie *"));
    categorie->addItems(_categories);
    const QString categorieRow = ligne.value(QStringLiteral("categorie")).toString();
    // A category that is no longer in the list is added for this row; otherwise the box could not
    // show it and saving would lose it.
    if (!ligne.isEmpty() && !categorieRow.isEmpty() && !_categories.contains(categorieRow)) categorie->addItem(categorieRow);
    // An index of -1 leaves the box without a selection: for a new service when there are no
    // categories, and for an edited one whose category is not found.
    categorie->setCurrentIndex(ligne.isEmpty() ? (_categories.isEmpty() ? -1 : 0) : categorie->findText(categorieRow));
    form->addRow(QStringLiteral("Catégorie *"), categorie);
    auto* prix = champ(QStringLiteral("Prix *"), QStringLiteral("champPrix"), texteReel("prix"));
    auto* coiffeur = champ(QStringLiteral("% Coiffeur"), QStringLiteral("champPourcentageCoiffeur"), texteReel("pourcentage_coiffeur"));
    auto* proprietaire = champ(QStringLiteral("% Propriétaire"), QStringLiteral("champPourcentageProprietaire"), texteReel("pourcentage_proprietaire"));
    auto* devise = new QComboBox(d);
    devise->setObjectName(QStringLiteral("choixDevise"));
    devise->setAccessibleName(QStringLiteral("Devise"));
    devise->addItems(devisesSalon);
    const QString deviseRow = ligne.value(QStringLiteral("devise")).toString();
    // Must come before the selection below, since setCurrentText on a box that is not editable can
    // only pick an existing item.
    if (!deviseRow.isEmpty() && !devisesSalon.contains(deviseRow)) devise->addItem(deviseRow);
    devise->setCurrentText(deviseRow.isEmpty() ? QStringLiteral("USD") : deviseRow);
    form->addRow(QStringLiteral("Devise"), devise);
    v->addLayout(form);
    // Any change, typed or set through the accessibility layer, keeps the shares complementary
    // (the rule blocks both fields' signals while it fills them).
    connect(coiffeur, &QLineEdit::textChanged, d, [this, coiffeur, proprietaire](const QString& t) { _updateComplementaryPercentage(coiffeur, proprietaire, t); });
    // Connected after the fields received their first values, so opening a service stored with 60
    // and 30 shows them unchanged; the rule acts from the first edit on.
    connect(proprietaire, &QLineEdit::textChanged, d, [this, coiffeur, proprietaire](const QString& t) { _updateComplementaryPercentage(proprietaire, coiffeur, t); });
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* ok = bouton(valider, d, QStringLiteral("boutonValider"));
    ok->setDefault(true);
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(ok);
    v->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The widget pointers and `fin` are copied, because this runs after the method has returned.
    connect(ok, &QPushButton::clicked, d, [=, this] {
        const QString laDevise = devise->currentIndex() < 0 ? QStringLiteral("USD") : devise->currentText();
        // What cannot be written is said before the dialog closes, so what was typed stays for a
        // correction: the name first, then the price in the currency's cents, then the shares.
        const nombres::Saisie lePrix = nombres::lireSaisieMontant(prix->text(), laDevise, {.videVautZero = true});
        const nombres::Saisie partCoiffeur = lirePart(coiffeur->text()), partProprietaire = lirePart(proprietaire->text());
        // An unreadable price is passed as 0, which makes refus() reject it, so `lePrix.valeur` is
        // used further down only after a successful reading.
        std::optional<QString> refuse = refus(nom->text(), lePrix ? lePrix.valeur : 0);
        // The reader's own error is added only when the price is what was refused. A blank name is
        // reported alone, and an empty price reads as 0, so it gets the plain message.
        if (refuse && !lePrix && !nom->text().trimmed().isEmpty()) *refuse += QStringLiteral(" : ") + lePrix.erreur;
        // Each share is tested only if nothing was refused before, so one reason is shown at a
        // time.
        if (!refuse && !partCoiffeur) refuse = QStringLiteral("% Coiffeur : ") + partCoiffeur.erreur;
        if (!refuse && !partProprietaire) refuse = QStringLiteral("% Propriétaire : ") + partProprietaire.erreur;
        if (refuse) {
            _snack(*refuse, BarreMessage::orange());
            return;
        }
        // These keys belong to the form, not to the table's columns; ouvrirAjout and
        // ouvrirModification read the map by the same names.
        const QVariantMap f{{QStringLiteral("nom"), nom->text()},
                            {QStringLiteral("categorie"), categorie->currentIndex() < 0 ? QString() : categorie->currentText()},
                            {QStringLiteral("prix"), lePrix.valeur},
                            {QStringLiteral("coiffeur"), partCoiffeur.valeur},
                            {QStringLiteral("proprietaire"), partProprietaire.valeur},
                            {QStringLiteral("devise"), laDevise}};
        // Closing only schedules the dialog's deletion for the event loop, so `fin` and the map
        // are still valid on the next line.
        d->accept();
        fin(f);
    });
    d->setModal(true);
    // open() returns at once, unlike exec(), so the outcome reaches the caller through `fin`
    // alone.
    d->open();
    nom->setFocus();
}

void ServicesSalonScreen::ouvrirAjout()
{
    formulaire(QStringLiteral("Ajouter un service"), QStringLiteral("Ajouter"), {}, [this](QVariantMap f) {
        // The returned task is not awaited: a QCoro task starts immediately and runs on without
        // its handle.
        _addService(f.value(QStringLiteral("categorie")).toString(), f.value(QStringLiteral("devise")).toString(), f.value(QStringLiteral("nom")).toString(),
                    f.value(QStringLiteral("coiffeur")).toDouble(), f.value(QStringLiteral("proprietaire")).toDouble(), f.value(QStringLiteral("prix")).toDouble());
    });
}

void ServicesSalonScreen::ouvrirModification(int ligne)
{
    if (ligne < 0 || ligne >= _affiches.size()) return;
    // The row and its id are copied because a reload or a search can replace `_affiches` while the
    // dialog is open.
    const QVariantMap s = _affiches.at(ligne);
    const qint64 id = s.value(QStringLiteral("id")).toLongLong();
    formulaire(QStringLiteral("Modifier le service"), QStringLiteral("Modifier"), s, [this, id](QVariantMap f) {
        _updateService(f.value(QStringLiteral("categorie")).toString(), f.value(QStringLiteral("devise")).toString(), id,
                       f.value(QStringLiteral("nom")).toString(), f.value(QStringLiteral("coiffeur")).toDouble(),
                       f.value(QStringLiteral("proprietaire")).toDouble(), f.value(QStringLiteral("prix")).toDouble());
    });
}

void ServicesSalonScreen::confirmerSuppression(int ligne)
{
    if (ligne < 0 || ligne >= _affiches.size()) return;
    // The id is captured rather than the row number, which could point to another service by the
    // time the user confirms.
    const qint64 id = _affiches.at(ligne).value(QStringLiteral("id")).toLongLong();
    confirmerSuppressionSalon(this, QStringLiteral("Voulez-vous vraiment supprimer ce service ?"), [this, id] { _deleteService(id); });
}
}
