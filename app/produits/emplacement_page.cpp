/*
 * Shows the location codes of one idm and id_suc pair as a grid of cards, and adds, deletes,
 * imports and exports them. When _mode is "oui" the list, additions and deletions go through the
 * web API; otherwise they use the local emplacement_produits table. Import and export work between
 * that table and the server in both modes. The constructor starts _initialize, which reads the
 * session, waits for the database, prepares the table and loads the list. _refreshEmplacements
 * fills _lignes and redessiner rebuilds the cards from it in the same order, so a grid row is also
 * an index into _lignes.
 */
#include "produits/emplacement_page.h"
#include "components/barre_message.h"
#include "produits/barre_references.h"
#include "components/bouton_outil.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "produits/appel_api.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Failures this screen raises itself read "Exception: " and the reason.
struct RefusEmplacement : std::runtime_error {
    // The text is stored as UTF-8, so accents survive where a handler reads what() back with
    // fromUtf8.
    explicit RefusEmplacement(const QString& m) : std::runtime_error(("Exception: " + m).toStdString()) {}
};
}

EmplacementPage::EmplacementPage(QWidget* parent) : QWidget(parent), _modele(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("EmplacementPage"));
    auto* racine = new QVBoxLayout(this);
    QLabel* sous = nullptr;
    QMenu* menu = barreReferences(racine, this, QStringLiteral("Emplacement"), &sous, QStringLiteral("menuEmplacements"),
                                  retourTableauDeBord(this));
    sous->setText(QStringLiteral("Produits"));
    QAction* importer = menu->addAction(QStringLiteral("Importer les emplacements"));
    importer->setObjectName(QStringLiteral("Importer"));
    connect(importer, &QAction::triggered, this, [this] { recevoirEmplacements(); });
    QAction* exporter = menu->addAction(QStringLiteral("Exporter les emplacements"));
    exporter->setObjectName(QStringLiteral("Exporter"));
    connect(exporter, &QAction::triggered, this, [this] { envoiEmplacements(); });

    // The order in which pages are added matters: redessiner picks them by index, 0 for loading, 1
    // for the empty notice and 2 for the grid.
    _corps = new QStackedWidget(this);
    auto* chargement = new QWidget(_corps);
    (new QVBoxLayout(chargement))->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    _corps->addWidget(chargement);
    auto* vide = new QWidget(_corps);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch();
    auto* icone = new QLabel(vide);
    icone->setPixmap(pixmapIcone(QStringLiteral("inventory_2"), 56, QColor(0x80, 0x80, 0x80)));
    lv->addWidget(icone, 0, Qt::AlignCenter);
    auto* aucun = new QLabel(QStringLiteral("Aucun emplacement trouvé"), vide);
    aucun->setObjectName(QStringLiteral("aucunEmplacement"));
    lv->addWidget(aucun, 0, Qt::AlignCenter);
    auto* premier = bouton(QStringLiteral("Ajouter un emplacement"), vide, QStringLiteral("ajouterPremier"));
    connect(premier, &QPushButton::clicked, this, [this] { _showAddEmplacementBottomSheet(); });
    lv->addWidget(premier, 0, Qt::AlignCenter);
    lv->addStretch();
    _corps->addWidget(vide);
    auto* page = new QWidget(_corps);
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(0, 0, 0, 0);
    _grille = new QListView(page);
    _grille->setObjectName(QStringLiteral("grilleEmplacements"));
    _grille->setAccessibleName(QStringLiteral("Emplacements"));
    _grille->setModel(_modele);
    _grille->setViewMode(QListView::IconMode);
    _grille->setFlow(QListView::LeftToRight);
    _grille->setResizeMode(QListView::Adjust);
    _grille->setMovement(QListView::Static);
    _grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This holds because redessiner gives all cards the same size hint; cards of differing sizes
    // would be laid out wrongly.
    _grille->setUniformItemSizes(true);
    _grille->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_grille, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The position arrives in viewport coordinates, which is what indexAt expects and why the
        // viewport does the mapping to the screen below. A click between cards opens no menu.
        const QModelIndex i = _grille->indexAt(p);
        if (!i.isValid()) return;
        QMenu m(this);
        QAction* sup = m.addAction(QStringLiteral("Supprimer"));
        // exec returns null when the menu is dismissed, which differs from sup, so nothing is
        // deleted.
        if (m.exec(_grille->viewport()->mapToGlobal(p)) == sup) {
            const QVariantMap l = _lignes.value(i.row());
            _deleteEmplacement(l.value("id").toLongLong(), texteOuVide(l.value("code")));
        }
    });
    lp->addWidget(_grille, 0, Qt::AlignHCenter);
    _corps->addWidget(page);
    racine->addWidget(_corps, 1);

    auto* actions = new QHBoxLayout;
    auto* supprimer = bouton(QStringLiteral("Supprimer"), this, QStringLiteral("supprimer"));
    supprimer->setAccessibleDescription(QStringLiteral("Supprimer l'emplacement choisi"));
    supprimer->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#d32f2f;padding:4px 12px;}"));
    connect(supprimer, &QPushButton::clicked, this, [this] {
        // With no current card the map is empty and the button does nothing.
        if (const QVariantMap l = ligneChoisie(); !l.isEmpty()) _deleteEmplacement(l.value("id").toLongLong(), texteOuVide(l.value("code")));
    });
    actions->addWidget(supprimer);
    actions->addStretch();
    auto* ajouter = boutonAjouter(this, QStringLiteral("Ajouter un emplacement"));
    connect(ajouter, &QPushButton::clicked, this, [this] { _showAddEmplacementBottomSheet(); });
    actions->addWidget(ajouter);
    racine->addLayout(actions);
    redessiner();
    // The returned task is dropped on purpose of use: a QCoro coroutine starts at once and carries
    // on by itself after its first suspension, when the constructor has already returned.
    _initialize();
}

void EmplacementPage::resizeEvent(QResizeEvent* e)
{
    // The card size depends on the window width, so a resize needs the items rebuilt as well as
    // the grid adjusted.
    QWidget::resizeEvent(e);
    redessiner();
}

void EmplacementPage::redessiner()
{
    // Two columns, cells twice as wide as high, 10 points apart; on a wide window the grid keeps
    // cards of a readable size in the middle instead of stretching them.
    const int largeur = qBound(120, (width() - 60) / 2, 280);
    // A width of 400 gives cards of (400 - 60) / 2 = 170 and a grid of 2 * 180 + 30 = 390. At 800
    // the card is capped at 280 and the grid at 610; at 200 the floor of 120 gives 290.
    _grille->setFixedWidth(2 * (largeur + 10) + 30);
    _grille->setSpacing(5);
    _grille->setGridSize(QSize(largeur + 10, largeur / 2 + 10));
    {
        // Clearing the model also drops the current index, so ligneChoisie returns an empty map
        // after a redraw until a card is picked again.
        _modele->clear();
        for (const auto& l : std::as_const(_lignes)) {
            auto* item = new QStandardItem(texteOuVide(l.value("code")));
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            item->setSizeHint(QSize(largeur, largeur / 2));
            item->setTextAlignment(Qt::AlignCenter);
            item->setBackground(QColor(0xe8, 0xee, 0xf7));
            _modele->appendRow(item);
        }
    }
    // Loading wins over the list's content, so the empty notice does not appear while rows are
    // still awaited.
    _corps->setCurrentIndex(_chargement ? 0 : _lignes.isEmpty() ? 1 : 2);
}

QVariantMap EmplacementPage::ligneChoisie() const
{
    const QModelIndex i = _grille->currentIndex();
    return i.isValid() ? _lignes.value(i.row()) : QVariantMap();
}

QCoro::Task<> EmplacementPage::_initialize()
{
    // The page can be closed during a wait. After each co_await the guarded pointer is tested
    // before a member is used, here and in the other coroutines.
    QPointer<EmplacementPage> self(this);
    // These lines run before the first suspension, so the mode and both identifiers are set by the
    // time the constructor returns.
    const SessionProduits s = lireSessionProduits(QStringLiteral("EmplacementPage"));
    _mode = s.mode;
    _idm = s.idm;
    _idSuc = s.idSuc;
    // The table check below uses the open database directly, so this wait has to come first.
    co_await bdd().database();
    if (!self) co_return;
    checkAndCreateTable();
    co_await _refreshEmplacements();
    // Set once the first load has ended, even if it failed, since _refreshEmplacements logs its
    // errors and does not rethrow them.
    if (self) _demarre = true;
}

void EmplacementPage::checkAndCreateTable()
{
    try {
        // An existing table is left as it is, so this can be called at each start.
        if (bdd().db().tableExiste(QStringLiteral("emplacement_produits"))) return;
        // No constraint makes a code unique; _addEmplacement and recevoirEmplacements each look
        // for an existing row before inserting. A status of '0' marks a listed row and '1' a
        // deleted one.
        bdd().execute(QStringLiteral("CREATE TABLE emplacement_produits (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT, idm TEXT, "
                                     "id_suc TEXT, iu TEXT, status TEXT)"));
        journal(QStringLiteral("✅ Table emplacement_produits créée."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur création table: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> EmplacementPage::_refreshEmplacements()
{
    QPointer<EmplacementPage> self(this);
    // Without both identifiers there is nothing to query, so the loading state is ended and the
    // rows already held are shown.
    if (_idm.isEmpty() || _idSuc.isEmpty()) {
        _chargement = false;
        redessiner();
        co_return;
    }
    _chargement = true;
    redessiner();
    try {
        // Rows are gathered in a local list and assigned at the end, so a failed load keeps the
        // previous cards on screen.
        QList<QVariantMap> l;
        if (_mode == QLatin1String("oui")) {
            const QJsonObject r = co_await appelerApiProduits(QStringLiteral("api_emplacement.php"), QStringLiteral("get_list"),
                                                              champs("idm", _idm, "id_suc", _idSuc));
            // A reply without a "data" array yields no rows, which leads to the empty notice and
            // not to an error.
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) l << v.toObject().toVariantMap();
            journal(QStringLiteral("🌐 Emplacements (API): %1").arg(l.size()));
        } else {
            // Deleted rows stay in the table with status '1', and this filter is what hides them.
            l = bdd().rawQuery(QStringLiteral("SELECT * FROM emplacement_produits WHERE idm = ? AND id_suc = ? AND status = '0'"),
                               valeurs(_idm, _idSuc));
            journal(QStringLiteral("📁 Emplacements (SQLite): %1").arg(l.size()));
        }
        if (!self) co_return;
        _lignes = l;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur chargement emplacements: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    _chargement = false;
    redessiner();
}

void EmplacementPage::_showAddEmplacementBottomSheet()
{
    // Closing the earlier sheet first keeps two of them from being stacked when the button is
    // pressed again.
    if (_feuille) _feuille->fermer();
    auto* f = new FeuilleBas(this, 0.4, QStringLiteral("feuilleAjoutEmplacement"));
    _feuille = f;
    auto* l = new QVBoxLayout(f->panneau());
    l->addWidget(new QLabel(QStringLiteral("<b>Ajouter un nouvel emplacement</b>"), f->panneau()));
    auto* code = new QLineEdit(f->panneau());
    code->setObjectName(QStringLiteral("codeEmplacement"));
    code->setAccessibleName(QStringLiteral("Code de l'emplacement"));
    code->setPlaceholderText(QStringLiteral("Code de l'emplacement"));
    l->addWidget(code);
    auto* b = bouton(QStringLiteral("Ajouter"), f->panneau(), QStringLiteral("ajouterEmplacement"));
    b->setMinimumHeight(40);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;}"));
    // The text is copied into the coroutine's parameter, so it outlives the field when the sheet
    // closes.
    connect(b, &QPushButton::clicked, this, [this, code] { _addEmplacement(code->text()); });
    l->addWidget(b);
    l->addStretch();
    f->ouvrir();
    code->setFocus();
}

QCoro::Task<> EmplacementPage::_addEmplacement(QString saisi)
{
    // One flag covers adding and deleting, so a double click or a deletion during an addition is
    // ignored.
    if (_occupe) co_return;
    const QString code = saisi.trimmed();
    if (code.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez entrer un code"));
        co_return;
    }
    if (_idm.isEmpty() || _idSuc.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Identifiants manquants"));
        co_return;
    }
    QPointer<EmplacementPage> self(this);
    // Raised after the input checks, whose early returns would otherwise leave the screen locked.
    _occupe = true;
    const QString iu = cleMillisecondes();
    // An empty text after the try block means success; the handler fills it, and the message is
    // shown once the page is known to exist.
    QString erreur;
    try {
        if (_mode == QLatin1String("oui")) {
            co_await appelerApiProduits(QStringLiteral("api_emplacement.php"), QStringLiteral("add"),
                                        champs("code", code, "idm", _idm, "id_suc", _idSuc, "iu", iu));
            if (self) co_await _refreshEmplacements();
        } else {
            // Only live rows count as duplicates: a deleted "A1" with status '1' does not prevent
            // a new "A1", while one with status '0' does.
            if (!bdd().rawQuery(QStringLiteral("SELECT 1 FROM emplacement_produits WHERE idm = ? AND id_suc = ? AND status = '0' AND code = ?"),
                                valeurs(_idm, _idSuc, code))
                     .isEmpty())
                throw RefusEmplacement(QStringLiteral("Cet emplacement existe déjà"));
            QVariantMap l;
            l.insert("code", code);
            l.insert("idm", _idm);
            l.insert("id_suc", _idSuc);
            l.insert("iu", iu);
            l.insert("status", QStringLiteral("0"));
            bdd().insert(QStringLiteral("emplacement_produits"), l, Conflit::Remplacer);
            co_await _refreshEmplacements();
            // The upload sends the pair's whole table, not just the new row. It reports its own
            // failures without throwing, so the addition still counts as done when the server is
            // not reached, the row being stored already.
            if (self) co_await envoiEmplacements();
        }
    } catch (const std::exception& e) {
        erreur = texteEchec(e, QStringLiteral("L'emplacement n'a pas été ajouté."));
    }
    if (!self) co_return;
    if (erreur.isEmpty()) {
        if (_feuille) _feuille->fermer();
        BarreMessage::afficher(this, QStringLiteral("Emplacement ajouté avec succès"), BarreMessage::vert());
    } else {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
    }
    // Exceptions were turned into text above, so success and failure both reach this line and free
    // the screen for the next action.
    _occupe = false;
}

QCoro::Task<> EmplacementPage::_deleteEmplacement(qint64 id, QString code)
{
    if (_occupe) co_return;
    QPointer<EmplacementPage> self(this);
    _occupe = true;
    QString erreur;
    try {
        // In local mode the row is marked with status '1' and kept, because envoiEmplacements
        // sends rows of any status and so carries the deletion to the server at the next export.
        if (_mode == QLatin1String("oui"))
            co_await appelerApiProduits(QStringLiteral("api_emplacement.php"), QStringLiteral("delete"),
                                        champs("id", QString::number(id), "code", code, "idm", _idm, "id_suc", _idSuc));
        else
            bdd().update(QStringLiteral("emplacement_produits"), {{"status", QStringLiteral("1")}}, QStringLiteral("id = ?"), {id});
        if (self) co_await _refreshEmplacements();
    } catch (const std::exception& e) {
        erreur = texteEchec(e, QStringLiteral("L'emplacement n'a pas été supprimé."));
    }
    if (!self) co_return;
    if (erreur.isEmpty())
        BarreMessage::afficher(this, QStringLiteral("Emplacement supprimé"), BarreMessage::vert());
    else
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
    _occupe = false;
}

QCoro::Task<> EmplacementPage::envoiEmplacements()
{
    QPointer<EmplacementPage> self(this);
    auto& p = PreferencesService::instance().init();
    // The identifiers are read from the preferences at each call, not taken from the members set
    // at start.
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    _chargement = true;
    redessiner();
    QString message;
    bool succes = false;
    try {
        // There is no status filter here, unlike in the displayed list, so deleted rows are sent
        // along with the live ones.
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM emplacement_produits WHERE idm = ? AND id_suc = ?"), valeurs(idm, idSuc));
        // Thrown to reach the handler below, which turns it into the message; no request is made
        // for an empty table.
        if (l.isEmpty()) throw RefusEmplacement(QStringLiteral("Aucun emplacement à synchroniser !"));
        QJsonArray a;
        // Each row becomes an object keyed by column name, and the whole array then travels as the
        // text of a single form field.
        for (const auto& x : l) a.append(QJsonObject::fromVariantMap(x));
        // A server that never answers must not keep the screen loading forever.
        const ReponseApi r = co_await ApiHttp::instance().post(
            QStringLiteral("/zolt/mob/sync_emplacements.php"),
            champs("emplacements", QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)), "idm", idm, "id_suc", idSuc),
            std::chrono::seconds(20));
        if (r.statutHttp != 200) throw RefusEmplacement(QStringLiteral("Erreur serveur"));
        // A 200 reply is not enough: the status in the body decides the colour and whether the
        // fixed text or the server's own message is shown.
        succes = r.status() == QLatin1String("success");
        message = succes ? QStringLiteral("Emplacements synchronisés en ligne avec succès !") : r.message();
    } catch (const std::exception& e) {
        message = texteEchec(e, QStringLiteral("Les emplacements n'ont pas été envoyés."));
    }
    if (!self) co_return;
    BarreMessage::afficher(this, message, succes ? BarreMessage::vert() : BarreMessage::rouge());
    // Reached after success and failure alike, so the loading page is left and the unchanged list
    // comes back.
    _chargement = false;
    redessiner();
}

QCoro::Task<> EmplacementPage::recevoirEmplacements()
{
    QPointer<EmplacementPage> self(this);
    auto& p = PreferencesService::instance().init();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    if (idm.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Erreur : ID utilisateur manquant !"));
        co_return;
    }
    _chargement = true;
    redessiner();
    try {
        const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/recuperer_emplacements.php"),
                                                                     champs("idm", idm, "id_suc", idSuc), std::chrono::seconds(20));
        // Tested before the reply is examined, since the branches below show messages on this
        // page.
        if (!self) co_return;
        // The checks go from the outside in: timeout, failed request, HTTP status, then the body.
        // The first two throw so that they share the handler's message.
        if (r.delaiDepasse) throw std::runtime_error("Délai d'attente de la requête dépassé");
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) {
            BarreMessage::afficher(this, QStringLiteral("Erreur serveur : %1.").arg(r.statutHttp), BarreMessage::rouge());
        } else if (r.status() == QLatin1String("success") && r.json.value(QStringLiteral("emplacements")).isArray()) {
            // All received rows are written in one transaction, and an exception on any of them
            // leads to the handler instead of the success message.
            bdd().transaction([&](Transaction& t) {
                for (const auto& v : r.json.value(QStringLiteral("emplacements")).toArray()) {
                    const QJsonObject o = v.toObject();
                    const QString code = texteValeur(o.value("code")), m = texteValeur(o.value("idm")), suc = texteValeur(o.value("id_suc")),
                                  iu = texteValeur(o.value("iu")), status = texteValeur(o.value("status"));
                    // Rows are matched on code, idm and id_suc, not on the local id. If "A1" is
                    // stored with '0' and received with '1', its row is updated and leaves the
                    // local list; an unmatched code is inserted. Importing the same reply twice
                    // therefore adds no duplicates.
                    if (!t.rawQuery(QStringLiteral("SELECT 1 FROM emplacement_produits WHERE code = ? AND idm = ? AND id_suc = ?"),
                                    valeurs(code, m, suc))
                             .isEmpty())
                        t.update(QStringLiteral("emplacement_produits"), {{"iu", iu}, {"status", status}},
                                 QStringLiteral("code = ? AND idm = ? AND id_suc = ?"), valeurs(code, m, suc));
                    else
                        t.insert(QStringLiteral("emplacement_produits"),
                                 {{"code", code}, {"idm", m}, {"id_suc", suc}, {"iu", iu}, {"status", status}}, Conflit::Remplacer);
                }
            });
            BarreMessage::afficher(this, QStringLiteral("Emplacements importés avec succès!"), BarreMessage::vert());
            // This reload follows the mode, so with "oui" the cards come from the API again and
            // not from the rows just written.
            co_await _refreshEmplacements();
        } else {
            // Reached when the body does not report success or holds no "emplacements" array; the
            // table is then untouched.
            BarreMessage::afficher(this, r.message(), BarreMessage::rouge());
        }
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur lors de la synchronisation : ") + texteEchec(e, QStringLiteral("Les emplacements reçus n'ont pas été enregistrés.")), BarreMessage::rouge());
    }
    if (!self) co_return;
    // The reload has already done this after a successful import, but the error paths rely on it
    // to leave the loading page.
    _chargement = false;
    redessiner();
}
}
