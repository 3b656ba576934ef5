/*
 * Manages a merchant's units of measure, either on the server or in the local unite_mesure table,
 * depending on the internet_only preference read at start. Adding and removing a unit both write
 * first, then reload the list and the count, and redessiner() brings the widgets in line with that
 * state. Export sends the local live units to the server, and import merges the server's units
 * into the local table. The long operations are coroutines: each one checks through a QPointer
 * that the screen still exists after waiting, and _occupe keeps add, delete, export and import
 * from overlapping.
 */
#include "produits/unite_mesure.h"
#include "components/barre_message.h"
#include "produits/barre_references.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "produits/appel_api.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Failures this screen raises itself read "Exception: " and the reason.
struct RefusUnite : std::runtime_error {
    // Derives from std::runtime_error so that the catch blocks which report database and server
    // failures handle these refusals too.
    explicit RefusUnite(const QString& m) : std::runtime_error(("Exception: " + m).toStdString()) {}
};
// Serves twice: these units are seeded for a merchant who has none, and estUniteSysteme() protects
// them from removal. A name added here gets both effects.
const char* const unitesParDefaut[] = {"PIECES", "KG"};
}

// The comparison is exact and case-sensitive: "KG" is a system unit, "Kg" is an ordinary one that
// can be removed.
bool GestionUniteMesureScreen::estUniteSysteme(const QString& unite)
{
    for (const char* u : unitesParDefaut)
        if (unite == QLatin1String(u)) return true;
    return false;
}

GestionUniteMesureScreen::GestionUniteMesureScreen(QWidget* parent) : QWidget(parent), _modele(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("GestionUniteMesureScreen"));
    auto* racine = new QVBoxLayout(this);
    QMenu* menu = barreReferences(racine, this, QStringLiteral("Unités de Mesure"), &_sousTitre, QStringLiteral("menuUnites"), [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    });
    QAction* importer = menu->addAction(QStringLiteral("Importer les Unités"));
    importer->setObjectName(QStringLiteral("Importer"));
    connect(importer, &QAction::triggered, this, [this] { _importerUnites(); });
    QAction* exporter = menu->addAction(QStringLiteral("Exporter les Unités"));
    exporter->setObjectName(QStringLiteral("Exporter"));
    connect(exporter, &QAction::triggered, this, [this] { _exporterUnites(); });

    // The pages are added in the order redessiner() selects them by index: 0 loading, 1 no unit, 2
    // the list. Inserting a page means changing the indexes there.
    _corps = new QStackedWidget(this);
    auto* chargement = new QWidget(_corps);
    auto* lc = new QVBoxLayout(chargement);
    lc->addStretch();
    lc->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    lc->addWidget(new QLabel(QStringLiteral("Chargement des unités..."), chargement), 0, Qt::AlignCenter);
    lc->addStretch();
    _corps->addWidget(chargement);
    auto* vide = new QWidget(_corps);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch();
    auto* regle = new QLabel(vide);
    regle->setPixmap(pixmapIcone(QStringLiteral("straighten"), 56, QColor(0x80, 0x80, 0x80)));
    lv->addWidget(regle, 0, Qt::AlignCenter);
    auto* aucune = new QLabel(QStringLiteral("Aucune unité trouvée"), vide);
    aucune->setObjectName(QStringLiteral("aucuneUnite"));
    lv->addWidget(aucune, 0, Qt::AlignCenter);
    lv->addWidget(new QLabel(QStringLiteral("Ajoutez votre première unité !"), vide), 0, Qt::AlignCenter);
    lv->addStretch();
    _corps->addWidget(vide);
    _liste = new QListView(_corps);
    _liste->setObjectName(QStringLiteral("listeUnites"));
    _liste->setAccessibleName(QStringLiteral("Unités de mesure"));
    _liste->setModel(_modele);
    _liste->setSpacing(4);
    _liste->setIconSize(QSize(28, 28));
    _liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The footer button depends on the current row, so it is redrawn whenever that row changes.
    connect(_liste->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { redessiner(); });
    _corps->addWidget(_liste);
    racine->addWidget(_corps, 1);

    // The chosen unit's button: information for a system unit, removal for the others.
    auto* pied = new QHBoxLayout;
    _action = bouton(QStringLiteral("Supprimer"), this, QStringLiteral("actionUnite"));
    connect(_action, &QPushButton::clicked, this, [this] {
        // The choice is read at the click rather than kept, because a reload may have changed the
        // list since the button was drawn.
        const QVariantMap u = uniteChoisie();
        if (u.isEmpty()) return;
        if (estUniteSysteme(texteOuVide(u.value("unite"))))
            afficherResultat(this, QStringLiteral("Information"),
                             QLatin1Char('"') + texteOuVide(u.value("unite")) + QStringLiteral("\" est une unité système et ne peut pas être supprimée."));
        else
            _confirmDelete(u);
    });
    pied->addWidget(_action);
    pied->addStretch();
    auto* ajouter = boutonAjouter(this, QStringLiteral("Ajouter une unité"));
    connect(ajouter, &QPushButton::clicked, this, [this] { _showAddUniteDialog(); });
    pied->addWidget(ajouter);
    racine->addLayout(pied);
    // Needs the subtitle, the stack, the list and the footer button, so it can only run once all
    // of them exist.
    redessiner();
    // Started without being awaited: the constructor returns at its first suspension and the rest
    // continues from the event loop.
    _loadSettings();
}

// Derives the whole display from _compte, _chargement, _unites and the current row. Code that
// changes one of these calls it afterwards; it changes none of them itself.
void GestionUniteMesureScreen::redessiner()
{
    _sousTitre->setText(QString::number(_compte) + QStringLiteral(" unités"));
    // Loading takes precedence over the content, so a reload shows the waiting page even when
    // units are already held. The heading uses _compte, which comes from its own query and not
    // from the size of this list.
    _corps->setCurrentIndex(_chargement ? 0 : _unites.isEmpty() ? 1 : 2);
    const QVariantMap u = uniteChoisie();
    const bool systeme = !u.isEmpty() && estUniteSysteme(texteOuVide(u.value("unite")));
    _action->setVisible(!u.isEmpty());
    _action->setText(systeme ? QStringLiteral("Unité système") : QStringLiteral("Supprimer"));
    _action->setToolTip(systeme ? QStringLiteral("Unité système") : QStringLiteral("Supprimer"));
    _action->setStyleSheet(systeme ? QString() : QStringLiteral("QPushButton{color:white;background:#d32f2f;padding:4px 12px;}"));
}

QVariantMap GestionUniteMesureScreen::uniteChoisie() const
{
    const QModelIndex i = _liste->currentIndex();
    // Row n of the model is entry n of _unites. value() gives an empty map for a row out of range,
    // which callers treat as no choice.
    return i.isValid() ? _unites.value(i.row()) : QVariantMap();
}

void GestionUniteMesureScreen::_showError(const QString& m) { BarreMessage::afficher(this, m, BarreMessage::rouge(), 3000); }
void GestionUniteMesureScreen::_showSuccess(const QString& m) { BarreMessage::afficher(this, m, BarreMessage::vert(), 2000); }

QCoro::Task<QJsonObject> GestionUniteMesureScreen::_callApi(QString action, QList<QPair<QString, QString>> c)
{
    co_return co_await appelerApiProduits(QStringLiteral("api_unites.php"), action, std::move(c));
}

// The order matters: the mode and merchant are read first because every later step depends on
// them, then the table is created and seeded before it is listed and counted. _demarre becomes
// true only after all of this has run.
QCoro::Task<> GestionUniteMesureScreen::_loadSettings()
{
    QPointer<GestionUniteMesureScreen> self(this);
    auto& p = PreferencesService::instance().init();
    _mode = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    _idm = p.texte(QStringLiteral("idm"));
    co_await bdd().database();
    // The screen may have been closed during the wait; from here on members are used, so a
    // destroyed screen must end the coroutine.
    if (!self) co_return;
    // The local table is prepared for any mode other than "oui", including the default "non".
    if (_mode != QLatin1String("oui")) {
        checkAndCreateUniteMesure();
        _insertDefaultUnitesIfNeeded();
    }
    co_await _loadUnites();
    if (!self) co_return;
    co_await _getUniteCount();
    if (self) _demarre = true;
}

void GestionUniteMesureScreen::checkAndCreateUniteMesure()
{
    try {
        // An existing table is left as it is, whatever its columns.
        if (bdd().db().tableExiste(QStringLiteral("unite_mesure"))) return;
        bdd().execute(QStringLiteral("CREATE TABLE unite_mesure (id INTEGER PRIMARY KEY AUTOINCREMENT, unite TEXT UNIQUE, contenant TEXT, "
                                     "idm TEXT, status INTEGER DEFAULT 0)"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur création table: ") + QString::fromUtf8(e.what()));
    }
}

void GestionUniteMesureScreen::_insertDefaultUnitesIfNeeded()
{
    try {
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM unite_mesure WHERE idm = ? AND status = 0"), valeurs(_idm));
        // One live unit is enough to skip the seeding, so a merchant who has only "L" does not
        // receive PIECES and KG.
        if (!l.isEmpty() && l[0].value("n").toInt() > 0) return;
        // Conflicting rows are ignored: where the unit's name is already in a table with the
        // UNIQUE column, its row keeps its container and status, and a unit marked as removed is
        // not revived.
        for (const char* u : unitesParDefaut)
            bdd().insert(QStringLiteral("unite_mesure"),
                         {{"unite", QString::fromLatin1(u)}, {"contenant", QStringLiteral("Cartons")}, {"idm", _idm}, {"status", 0}},
                         Conflit::Ignorer);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur unités par défaut: ") + QString::fromUtf8(e.what()));
    }
}

// Reads the live units from the server or the local table, then rebuilds the model. It reports its
// own failures instead of throwing, and a failed read leaves the previous units in place.
QCoro::Task<> GestionUniteMesureScreen::_loadUnites()
{
    QPointer<GestionUniteMesureScreen> self(this);
    _chargement = true;
    // Shows the loading page before the request, which may suspend for a while.
    redessiner();
    try {
        QList<QVariantMap> l;
        if (_mode == QLatin1String("oui")) {
            const QJsonObject r = co_await _callApi(QStringLiteral("get"), champs("idm", _idm));
            // An answer without a "data" array gives an empty list, and so the "no unit" page
            // rather than an error.
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) l << v.toObject().toVariantMap();
        } else {
            l = bdd().rawQuery(QStringLiteral("SELECT * FROM unite_mesure WHERE idm = ? AND status = 0 ORDER BY unite ASC"), valeurs(_idm));
        }
        if (!self) co_return;
        // _unites and the model are replaced together with no suspension in between, since
        // uniteChoisie() relies on their rows matching.
        _unites = l;
        _modele->clear();
        const QIcon regle = icone(QStringLiteral("straighten"), QColor(0x00, 0x20, 0x60));
        for (const auto& u : std::as_const(_unites)) {
            auto* item = new QStandardItem(regle, texteOuVide(u.value("unite")) + QStringLiteral("\nContenant: ") + texteOuVide(u.value("contenant")));
            QFont f = item->font();
            // System units stand out in bold, by the same test that decides what the footer button
            // does.
            f.setBold(estUniteSysteme(texteOuVide(u.value("unite"))));
            item->setFont(f);
            _modele->appendRow(item);
        }
    } catch (const std::exception& e) {
        if (self) _showError(QStringLiteral("Erreur chargement: ") + texteEchec(e, QStringLiteral("La liste des unités n'a pas pu être lue.")));
    }
    if (!self) co_return;
    // Reached after a failure as well, otherwise the screen would stay on the loading page. The
    // redraw also updates the footer button, because clearing the model drops the current row
    // without a currentChanged signal.
    _chargement = false;
    redessiner();
}

// Keeps the count of live units for the heading. A failure is only logged and leaves the former
// number on display.
QCoro::Task<> GestionUniteMesureScreen::_getUniteCount()
{
    QPointer<GestionUniteMesureScreen> self(this);
    try {
        int n = 0;
        if (_mode == QLatin1String("oui")) {
            const QJsonObject r = co_await _callApi(QStringLiteral("count"), champs("idm", _idm));
            // Going through QVariant accepts the count as a JSON number or as text, 12 or "12"; a
            // missing one reads as 0.
            n = r.value(QStringLiteral("count")).toVariant().toInt();
        } else {
            n = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM unite_mesure WHERE idm = ? AND status = 0"), valeurs(_idm))
                    .value(0)
                    .value("n")
                    .toInt();
        }
        if (!self) co_return;
        _compte = n;
        redessiner();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur comptage: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> GestionUniteMesureScreen::_showAddUniteDialog()
{
    QPointer<GestionUniteMesureScreen> self(this);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("nouvelleUnite"));
    d->setWindowTitle(QStringLiteral("Nouvelle Unité de Mesure"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("<b>Nouvelle Unité de Mesure</b>"), d));
    auto* nom = new QLineEdit(d);
    nom->setObjectName(QStringLiteral("nomUnite"));
    nom->setAccessibleName(QStringLiteral("Nom de l'unité"));
    nom->setPlaceholderText(QStringLiteral("Ex: Kg, L, pièce, ..."));
    auto* contenant = new QLineEdit(d);
    contenant->setObjectName(QStringLiteral("contenantUnite"));
    contenant->setAccessibleName(QStringLiteral("Contenant"));
    contenant->setPlaceholderText(QStringLiteral("Ex : carton, sac, ..."));
    l->addWidget(new QLabel(QStringLiteral("Nom de l'unité"), d));
    l->addWidget(nom);
    l->addWidget(new QLabel(QStringLiteral("Contenant"), d));
    l->addWidget(contenant);
    auto* erreur = new QLabel(d);
    erreur->setObjectName(QStringLiteral("erreurUnite"));
    erreur->setStyleSheet(QStringLiteral("color:#d32f2f;"));
    l->addWidget(erreur);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* enregistrer = bouton(QStringLiteral("Enregistrer"), d, QStringLiteral("enregistrer"));
    auto* progres = new QProgressBar(d);
    progres->setRange(0, 0);
    progres->setMaximumWidth(80);
    progres->hide();
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    boutons->addWidget(progres);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(enregistrer, &QPushButton::clicked, d, [this, d, nom, contenant, erreur, annuler, enregistrer, progres] {
        if (nom->text().trimmed().isEmpty()) {
            erreur->setText(QStringLiteral("Veuillez saisir un nom d'unité"));
            return;
        }
        // The inputs are frozen and the save button hidden while the request runs, so the same
        // unit cannot be submitted twice from this dialog.
        nom->setEnabled(false);
        contenant->setEnabled(false);
        annuler->setEnabled(false);
        enregistrer->hide();
        progres->show();
        // The lambda captures nothing on purpose: a coroutine's parameters are copied into its
        // frame, whereas captures would disappear with the temporary lambda at the first
        // suspension. Both pointers are guarded because the screen can go away, and Escape can
        // close the dialog, during the wait. _addUnite() reports its own failures, so the dialog
        // closes on either outcome.
        [](QPointer<GestionUniteMesureScreen> self, QPointer<QDialog> d, QString u, QString c) -> QCoro::Task<> {
            if (self) co_await self->_addUnite(u, c);
            if (self && d) d->accept();
        }(this, d, nom->text().trimmed(), contenant->text().trimmed());
    });
    co_await executerPuisDetruire(d);
}

// Expects names already trimmed and not empty, as the dialog provides them. Returns at once,
// without a message, if another operation is running.
QCoro::Task<> GestionUniteMesureScreen::_addUnite(QString unite, QString contenant)
{
    if (_occupe) co_return;
    QPointer<GestionUniteMesureScreen> self(this);
    _occupe = true;
    try {
        if (_mode == QLatin1String("oui")) {
            co_await _callApi(QStringLiteral("add"), champs("idm", _idm, "unite", unite, "contenant", contenant));
        } else {
            // The local table is checked for the name before the insert, so a duplicate is refused
            // with a message instead of replacing the existing row.
            if (!bdd().rawQuery(QStringLiteral("SELECT 1 FROM unite_mesure WHERE unite = ? AND idm = ?"), valeurs(unite, _idm)).isEmpty())
                throw RefusUnite(QStringLiteral("Cette unité existe déjà"));
            bdd().insert(QStringLiteral("unite_mesure"), {{"unite", unite}, {"contenant", contenant}, {"idm", _idm}, {"status", 0}},
                         Conflit::Remplacer);
        }
        // The list and the count handle their own failures, so the catch below deals with the add
        // itself. Each step tests `self` again because the one before may have suspended.
        if (self) co_await _loadUnites();
        if (self) co_await _getUniteCount();
        if (self) _showSuccess(QStringLiteral("Unité ajoutée avec succès"));
    } catch (const std::exception& e) {
        if (self) _showError(texteEchec(e, QStringLiteral("L'unité n'a pas été ajoutée.")));
    }
    // Must be reached on success and on failure alike: a flag left set would block add, delete,
    // export and import until the screen is reopened.
    if (self) _occupe = false;
}

// Takes the unit by value, as its id is needed after the confirmation and the list may have been
// rebuilt by then.
QCoro::Task<> GestionUniteMesureScreen::_confirmDelete(QVariantMap u)
{
    QPointer<GestionUniteMesureScreen> self(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmation"),
                                        QStringLiteral("Voulez-vous vraiment supprimer l'unité \"") + texteOuVide(u.value("unite"))
                                            + QStringLiteral("\" ?"),
                                        QStringLiteral("Annuler"), QStringLiteral("Supprimer"), QStringLiteral("confirmerSuppressionUnite"));
    if (self && oui) co_await _deleteUnite(u.value("id").toLongLong());
}

QCoro::Task<> GestionUniteMesureScreen::_deleteUnite(qint64 id)
{
    if (_occupe) co_return;
    QPointer<GestionUniteMesureScreen> self(this);
    _occupe = true;
    try {
        // The server is asked to delete by id, while locally the row stays with status 1. The
        // list, the count and the export all filter on status 0, so the unit disappears from them.
        if (_mode == QLatin1String("oui"))
            co_await _callApi(QStringLiteral("delete"), champs("id", QString::number(id)));
        else
            bdd().update(QStringLiteral("unite_mesure"), {{"status", 1}}, QStringLiteral("id = ?"), {id});
        if (self) co_await _loadUnites();
        if (self) co_await _getUniteCount();
        if (self) _showSuccess(QStringLiteral("Unité supprimée"));
    } catch (const std::exception& e) {
        if (self) _showError(texteEchec(e, QStringLiteral("L'unité n'a pas été supprimée.")));
    }
    if (self) _occupe = false;
}

QCoro::Task<> GestionUniteMesureScreen::_exporterUnites()
{
    if (_occupe) co_return;
    QPointer<GestionUniteMesureScreen> self(this);
    _occupe = true;
    // Created before the try block so that it can be taken down after a success or a failure.
    QWidget* attente = attenteModale(this);
    try {
        // A removed unit stays removed: sending it would bring it back as a live unit on the
        // server, and from there on every device that imports.
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM unite_mesure WHERE idm = ? AND status = 0 ORDER BY id"), valeurs(_idm));
        // Thrown rather than returned, so that the empty case also passes through the common
        // cleanup at the end.
        if (l.isEmpty()) throw RefusUnite(QStringLiteral("Aucune donnée"));
        // One request per unit, each awaited before the next. If the third of five fails, the
        // first two have been sent and the last two are not attempted.
        for (const auto& u : l) {
            co_await _callApi(QStringLiteral("add"), champs("idm", _idm, "unite", texteOuVide(u.value("unite")), "contenant",
                                                            texteOuVide(u.value("contenant"))));
            // The next turn reads _idm from the screen, so the loop cannot go on without it.
            if (!self) co_return;
        }
        _showSuccess(QStringLiteral("Export réussi"));
    } catch (const std::exception& e) {
        if (self) _showError(texteEchec(e, QStringLiteral("Les unités n'ont pas été envoyées.")));
    }
    if (!self) co_return;
    attente->deleteLater();
    _occupe = false;
}

// Merges the server's units into the local table by merchant and name. Local units absent from the
// answer are not touched.
QCoro::Task<> GestionUniteMesureScreen::_importerUnites()
{
    if (_occupe) co_return;
    QPointer<GestionUniteMesureScreen> self(this);
    _occupe = true;
    QWidget* attente = attenteModale(this);
    try {
        const QJsonObject r = co_await _callApi(QStringLiteral("sync"), champs("idm", _idm));
        // The transaction below and its captured `this` need a living screen, so this check has to
        // come first.
        if (!self) co_return;
        // All received units are written in one transaction, which contains no wait: the captured
        // references stay valid throughout, and the list is reloaded only after it has ended.
        bdd().transaction([&](Transaction& t) {
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) {
                const QJsonObject o = v.toObject();
                const QString unite = texteValeur(o.value(QStringLiteral("unite")));
                const QString contenant = texteValeur(o.value(QStringLiteral("contenant")));
                // A unit sent without a status counts as live. One sent with status 1 is stored as
                // removed, and so leaves the list if it was shown.
                const int status = o.contains(QStringLiteral("status")) ? texteValeur(o.value(QStringLiteral("status"))).toInt() : 0;
                const Lignes l = t.rawQuery(QStringLiteral("SELECT id FROM unite_mesure WHERE idm = ? AND unite = ? ORDER BY id LIMIT 1"),
                                            valeurs(_idm, unite));
                // The search ignores the status, so a unit removed here is found too and takes the
                // server's status: 0 makes it live again. Updating keeps the local id, and an
                // insert happens only for an unknown name.
                if (!l.isEmpty())
                    t.update(QStringLiteral("unite_mesure"), {{"contenant", contenant}, {"status", status}}, QStringLiteral("id = ?"),
                             {l[0].value("id")});
                else
                    t.insert(QStringLiteral("unite_mesure"), {{"unite", unite}, {"contenant", contenant}, {"idm", _idm}, {"status", status}},
                             Conflit::Remplacer);
            }
        });
        co_await _loadUnites();
        if (self) co_await _getUniteCount();
        if (self) _showSuccess(QStringLiteral("Synchronisation terminée"));
    } catch (const std::exception& e) {
        if (self) _showError(texteEchec(e, QStringLiteral("Les unités reçues n'ont pas été enregistrées.")));
    }
    // The waiting widget and the flag are touched only while the screen exists; the failure path
    // also comes through here to release them.
    if (!self) co_return;
    attente->deleteLater();
    _occupe = false;
}
}
