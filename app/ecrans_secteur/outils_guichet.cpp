/*
 * Gives counter screens their shared widgets, dialogs and the full course of a row's saving or
 * withdrawal. Widgets are built under a given parent and tied together by object names and by the
 * structs that hold their pointers. The two row operations take callbacks for what differs between
 * registers, write either through `_postTo` or in the local database, and then call the reload
 * callback. Failures travel as exceptions up to these operations, which turn them into a message
 * bar. Since a screen can close during any suspension, coroutines hold it in a QPointer and test
 * it before touching it again.
 */
#include "ecrans_secteur/outils_guichet.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/ecran_module.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/vue_liste.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include <algorithm>
#include <QJsonDocument>
#include <QJsonArray>
#include "plateforme/journal.h"
#include "services/cle_horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include <QAction>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QFormLayout>
#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt::guichet {

// A namespace-level const is private to its source file by default; the `extern` declaration in
// the header is what makes this one visible to the other sources.
const QColor bleu(0x19, 0x76, 0xD2);

// A null `ecran` is accepted and shows nothing, so a coroutine can pass its QPointer straight in
// after a suspension.
void _showSnackbar(QWidget* ecran, const QString& texte, const QColor& fond)
{
    if (ecran && ecranToujoursAffiche(ecran)) BarreMessage::afficher(ecran, texte, fond, 4000);
}

// The checks run from transport to content and the first failure wins: a 500 answer with an HTML
// body is told as "HTTP 500", not as unreadable JSON. Texts are thrown as UTF-8, so a catcher has
// to read `what()` with `QString::fromUtf8`.
QCoro::Task<QJsonObject> _postTo(QString chemin, ChampsFormulaire champs, int secondes, bool unique, qint64 tailleMax)
{
    ReponseApi r;
    if (unique)
        r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(secondes), tailleMax);
    else
        r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(secondes), tailleMax);
    if (!r.ok) throw std::runtime_error((r.delaiDepasse ? QStringLiteral("Délai dépassé") : r.erreur).toStdString());
    if (r.statutHttp != 200) throw std::runtime_error((QStringLiteral("HTTP ") + QString::number(r.statutHttp)).toStdString());
    if (!r.jsonValide) throw std::runtime_error((QStringLiteral("Réponse illisible du serveur : ") + r.erreurJson).toStdString());
    if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message()).toStdString());
    co_return r.json;
}

QString _generateIU() { return CleHorloge::maintenant().cle(QString()); }

QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// "12,5" gives 12.5. Inner spaces and a second separator are not handled, so "1 250" and "1,234.5"
// both give 0, which the caller cannot tell from a typed zero.
double lireNombre(const QString& texte)
{
    bool ok = false;
    const double v = texte.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0.0;
}

// Only double, int and long long are converted directly; other types go through their text form,
// and a null value therefore ends as 0.
double nombre(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    return lireNombre(v.toString());
}

// `lignes` is a reference used across suspensions: the caller must keep the list alive and
// untouched until the task ends. `taille` must be above zero, as it is what moves the loop
// forward. With 250 rows and batches of 100, `prises` goes 100, 200, 250; if the third post
// throws, the first 200 rows remain in `lignes`.
QCoro::Task<> posterParLots(QList<QVariantMap>& lignes, qsizetype taille, QPointer<QObject> page, std::shared_ptr<BilanExport> bilan,
                            std::function<QCoro::Task<QJsonObject>(QString)> poster)
{
    qsizetype prises = 0;
    try {
        while (prises < lignes.size()) {
            QJsonArray lot;
            for (const QVariantMap& l : lignes.mid(prises, taille)) lot.append(QJsonObject::fromVariantMap(l));
            const QJsonObject r = co_await poster(QString::fromUtf8(QJsonDocument(lot).toJson(QJsonDocument::Compact)));
            // Advanced only once the answer is back, so a batch whose post throws is not counted
            // as taken. The minimum stops a short last batch from going past the end of the list.
            prises = std::min(prises + taille, lignes.size());
            bilan->inserees += int(nombre(r.value(QStringLiteral("inserted")).toVariant()));
            bilan->majs += int(nombre(r.value(QStringLiteral("updated")).toVariant()));
            // Tested after the counts are added, so the batch just taken is in the totals even
            // when the page has closed meanwhile.
            if (!page) {
                bilan->quitte = true;
                break;
            }
        }
    } catch (...) {
        bilan->echec = std::current_exception();
    }
    // Runs after success, an early stop and a failure alike, cutting the list down to what was
    // taken.
    lignes = lignes.mid(0, prises);
}

QString nombreSimple(double v) { return nombres::tauxCourt(v); }

QString montant(double v) { return nombres::montantDeuxDecimales(v); }

QDialog* _showLoading(QWidget* parent, const QString& message)
{
    auto* d = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    d->setObjectName(QStringLiteral("dialogueChargement"));
    d->setModal(true);
    // Closing the dialog also destroys it, so a caller that keeps the pointer across a suspension
    // should hold it in a QPointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* h = new QHBoxLayout(d);
    auto* roue = new QProgressBar(d);
    // Equal bounds put the bar in Qt's busy mode, which moves without showing a percentage.
    roue->setRange(0, 0);
    roue->setMaximumWidth(60);
    roue->setTextVisible(false);
    roue->setAccessibleName(QStringLiteral("Chargement"));
    h->addWidget(roue);
    h->addSpacing(16);
    auto* texte = new QLabel(message, d);
    texte->setObjectName(QStringLiteral("texteChargement"));
    h->addWidget(texte);
    d->open();
    return d;
}

QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriode(QWidget* parent, QString aide, QDate debut, QDate fin)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("dialoguePeriode"));
    d->setWindowTitle(aide);
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel(aide, d);
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    v->addWidget(titre);
    auto* form = new QFormLayout;
    const QDate aujourdhui = Horloge::maintenant().date();
    // Builds one date field and its form row. An invalid starting date becomes today. The lambda
    // captures locals by reference, which is fine because it is called only before the coroutine
    // suspends.
    const auto jour = [&](const QString& nom, const QString& libelle, const QDate& valeur) {
        auto* e = new QDateEdit(d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setDateRange(QDate(2020, 1, 1), aujourdhui);
        e->setDate(valeur.isValid() ? valeur : aujourdhui);
        form->addRow(libelle, e);
        return e;
    };
    QDateEdit* de = jour(QStringLiteral("dateDebut"), QStringLiteral("Date de début"), debut);
    QDateEdit* a = jour(QStringLiteral("dateFin"), QStringLiteral("Date de fin"), fin);
    v->addLayout(form);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* annuler = boutonNomme(QStringLiteral("Annuler"), QStringLiteral("annuler"), d);
    auto* ok = boutonNomme(QStringLiteral("Valider"), QStringLiteral("valider"), d);
    h->addWidget(annuler);
    h->addWidget(ok);
    v->addLayout(h);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    // The date fields are children of the dialog, so they may be read only while it exists; this
    // return comes before the reads below.
    if (r < 0 || !garde) co_return std::nullopt;
    const QDate x = de->date(), y = a->date();
    garde->deleteLater();
    if (r != QDialog::Accepted) co_return std::nullopt;
    // Dates entered in reverse are put in order rather than refused: 10 March then 1 March gives 1
    // March to 10 March.
    co_return qMakePair(std::min(x, y), std::max(x, y));
}

// The object names "non" and "oui" are fixed whatever the captions say, so the buttons can be
// found without knowing the wording. Accepting the dialog is tied to `bOui` alone.
QCoro::Task<bool> demander(QWidget* parent, QString nom, QString titre, QString texte, QString non, QString oui, QColor couleurOui)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    auto* v = new QVBoxLayout(d);
    auto* l = new QLabel(texte, d);
    l->setWordWrap(true);
    v->addWidget(l);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* bNon = boutonNomme(non, QStringLiteral("non"), d);
    auto* bOui = boutonNomme(oui, QStringLiteral("oui"), d);
    if (couleurOui.isValid()) bOui->setStyleSheet(QStringLiteral("QPushButton{color:") + couleurOui.name() + QStringLiteral(";font-weight:bold;}"));
    h->addWidget(bNon);
    h->addWidget(bOui);
    v->addLayout(h);
    QObject::connect(bNon, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(bOui, &QPushButton::clicked, d, &QDialog::accept);
    co_return co_await attendreAcceptation(d);
}

// This limits the characters, not the shape of the number: an empty field or "1,2.3" passes, and
// `lireNombre` then reads it as 0.
void filtreDecimal(QLineEdit* champ)
{
    champ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), champ));
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

QMenu* menuBarre(EcranModule* ecran, const QString& nom)
{
    auto* bouton = new QToolButton;
    bouton->setObjectName(QStringLiteral("boutonMenu"));
    bouton->setAccessibleName(QStringLiteral("Menu"));
    bouton->setToolTip(QStringLiteral("Menu"));
    poserIcone(bouton, QStringLiteral("more_vert"), QColor(Qt::white));
    survolSurBarreSombre(bouton);
    // Parented to the button, so the menu returned lives no longer than the button does.
    auto* menu = new QMenu(bouton);
    menu->setObjectName(nom);
    bouton->setMenu(menu);
    ouvrirMenuAuClic(bouton);
    ecran->ajouterAction(bouton);
    return menu;
}

// `takeAt` hands over ownership of the layout item, hence the delete. Deleting an item does not
// delete a widget it holds, so this suits a body with only spacers in it.
QVBoxLayout* corpsVide(EcranModule* ecran)
{
    QVBoxLayout* c = ecran->corps();
    while (c->count() > 0) delete c->takeAt(0);
    return c;
}

QPushButton* boutonNomme(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    return b;
}

QLineEdit* champRecherche(QWidget* parent, const QString& indication)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("champRecherche"));
    e->setAccessibleName(indication);
    e->setPlaceholderText(indication);
    effacementNomme(e, QStringLiteral("Effacer la recherche"));
    actionChamp(e, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    return e;
}

// The indexes follow the order in which `zoneListe` adds its pages: 0 waiting, 1 empty, 2 table.
// Loading wins over the row count, so fill the model before calling this with `chargement` false,
// or the empty page may show for a list that has rows.
void ZoneListe::montrer(bool chargement, const QString& texteVide)
{
    vide->setText(texteVide);
    pages->setCurrentIndex(chargement ? 0 : modele->rowCount() == 0 ? 1 : 2);
}

QStandardItem* celluleTitre(const QString& nomIcone, const QString& texte)
{
    auto* item = new QStandardItem(icone(nomIcone), texte);
    QFont gras = item->font();
    gras.setBold(true);
    item->setFont(gras);
    return item;
}

// The order of the three `addWidget` calls on `pages` is relied on by `montrer`, which picks a
// page by number. The model starts with no rows and one column per header, so rows appended later
// should have as many cells as `entetes`.
ZoneListe zoneListe(QWidget* parent, const QString& nomListe, const QString& nomAccessible, const QString& nomIcone, const QStringList& entetes)
{
    ZoneListe z;
    z.pages = new QStackedWidget(parent);
    auto* pageAttente = new QWidget(z.pages);
    auto* la = new QVBoxLayout(pageAttente);
    auto* attente = new QProgressBar(pageAttente);
    attente->setObjectName(QStringLiteral("chargementListe"));
    attente->setRange(0, 0);
    attente->setTextVisible(false);
    attente->setMaximumHeight(6);
    attente->setAccessibleName(QStringLiteral("Chargement"));
    la->addStretch();
    la->addWidget(attente);
    la->addStretch();
    z.pages->addWidget(pageAttente);
    auto* pageVide = new QWidget(z.pages);
    auto* lv = new QVBoxLayout(pageVide);
    lv->addStretch();
    lv->addWidget(etiquetteIcone(nomIcone, 72, QColor(0xBD, 0xBD, 0xBD), pageVide), 0, Qt::AlignHCenter);
    z.vide = new QLabel(pageVide);
    z.vide->setObjectName(QStringLiteral("texteVide"));
    z.vide->setAlignment(Qt::AlignCenter);
    lv->addWidget(z.vide);
    lv->addStretch();
    z.pages->addWidget(pageVide);
    z.modele = new QStandardItemModel(0, int(entetes.size()), parent);
    z.modele->setHorizontalHeaderLabels(entetes);
    z.vue = vueListe(z.modele, nomListe, nomAccessible, z.pages);
    z.vue->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    z.pages->addWidget(z.vue);
    return z;
}

// The handler keeps plain pointers to both buttons, so they must live as long as the view. The
// entries go through `click`, which does nothing on a disabled button; the enabled state set
// outside the list therefore governs the menu too.
void menuLigne(QTableView* vue, const QString& nomMenu, QPushButton* modifier, QPushButton* supprimer)
{
    vue->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(vue, &QWidget::customContextMenuRequested, vue, [vue, nomMenu, modifier, supprimer](const QPoint& ou) {
        const QModelIndex i = vue->indexAt(ou);
        // A right click below the last row hits no cell and opens no menu.
        if (!i.isValid()) return;
        // Selected before the menu opens, so that the buttons act on the row under the pointer and
        // not on an earlier selection.
        vue->selectRow(i.row());
        auto* menu = new QMenu(vue);
        menu->setObjectName(nomMenu);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(icone(QStringLiteral("edit")), QStringLiteral("Modifier"), modifier, &QPushButton::click);
        menu->addAction(icone(QStringLiteral("delete")), QStringLiteral("Supprimer"), supprimer, &QPushButton::click);
        menu->popup(vue->viewport()->mapToGlobal(ou));
    });
}

// `enregistrer` and `annuler` remain null, and the close button does nothing, until
// `ajouterBoutons` is called.
PanneauFormulaire panneauFormulaire(QWidget* ecran, const QString& nom)
{
    PanneauFormulaire p;
    p.cadre = new QFrame(ecran);
    p.cadre->setObjectName(nom);
    // The selector names this frame because QLabel is itself a QFrame: a bare QFrame rule would
    // draw the border around the title as well.
    p.cadre->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid #BBDEFB;border-radius:8px;background:#F5F9FF;}").arg(nom));
    p.disposition = new QVBoxLayout(p.cadre);
    auto* entete = new QHBoxLayout;
    p.titre = new QLabel(p.cadre);
    p.titre->setObjectName(QStringLiteral("titreFormulaire"));
    QFont gras = p.titre->font();
    gras.setBold(true);
    p.titre->setFont(gras);
    entete->addWidget(p.titre, 1);
    p.fermer = new QToolButton(p.cadre);
    p.fermer->setObjectName(QStringLiteral("fermerFormulaire"));
    p.fermer->setAccessibleName(QStringLiteral("Fermer"));
    poserIcone(p.fermer, QStringLiteral("close"));
    entete->addWidget(p.fermer);
    p.disposition->addLayout(entete);
    p.cadre->hide();
    return p;
}

// Call it once, after the fields are added, since the buttons go to the end of the layout. The
// close button is wired to a click on `annuler`, so a register only has to handle cancelling in
// one place.
void PanneauFormulaire::ajouterBoutons()
{
    auto* boutons = new QHBoxLayout;
    enregistrer = boutonNomme(QStringLiteral("AJOUTER"), QStringLiteral("boutonEnregistrer"), cadre);
    enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:6px 16px;border-radius:4px;}"));
    annuler = boutonNomme(QStringLiteral("ANNULER"), QStringLiteral("boutonAnnuler"), cadre);
    boutons->addWidget(enregistrer);
    boutons->addWidget(annuler);
    boutons->addStretch(1);
    disposition->addLayout(boutons);
    QObject::connect(fermer, &QToolButton::clicked, annuler, &QPushButton::click);
}

QPushButton* boutonSupprimer(QWidget* parent)
{
    auto* b = boutonNomme(QStringLiteral("Supprimer"), QStringLiteral("boutonSupprimer"), parent);
    b->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#D32F2F;}"));
    return b;
}

// The returned layout has no parent yet: the caller has to add it to the screen's layout. Nothing
// here enables the row buttons again, so the screen must do it when the selection changes.
QHBoxLayout* rangeeActions(QWidget* ecran, const QList<QPushButton*>& actionsLigne, QPushButton** ajouter)
{
    auto* actions = new QHBoxLayout;
    for (auto* b : actionsLigne) {
        b->setEnabled(false);
        actions->addWidget(b);
    }
    actions->addStretch(1);
    *ajouter = boutonNomme(QStringLiteral("Ajouter"), QStringLiteral("boutonAjouter"), ecran);
    poserIcone(*ajouter, QStringLiteral("add"), QColor(Qt::white));
    (*ajouter)->setStyleSheet(QStringLiteral("QPushButton{background:#FF9800;color:white;padding:8px 18px;border-radius:18px;font-weight:bold;}"));
    actions->addWidget(*ajouter);
    return actions;
}
// The view's row number is used directly as an index, so `lignes` must be in the order shown. The
// bound check covers a list that has become shorter than the table. A model must already be set,
// as the selection model comes with it.
std::optional<QVariantMap> ligneChoisie(const QTableView* vue, const QList<QVariantMap>& lignes)
{
    const QModelIndexList l = vue->selectionModel()->selectedRows();
    if (l.isEmpty() || l.first().row() >= lignes.size()) return std::nullopt;
    return lignes.at(l.first().row());
}

// Suppose row 7 holds "EUR" and is being edited: it is skipped, so keeping "EUR" gives false,
// while another row with "EUR" gives true. When adding, `idEdite` is empty and no row is skipped.
QCoro::Task<bool> existeDeja(bool enLigne, QList<QVariantMap> lignes, QString table, QString colonne, QString valeur, QString idm,
                             std::optional<int> idEdite, bool majuscules)
{
    // This branch looks at neither status nor company, so `lignes` must already be limited to the
    // live rows of the right company.
    if (enLigne) {
        for (const QVariantMap& d : lignes) {
            QString v = texte(d.value(colonne));
            if (majuscules) v = v.toUpper();
            if (v == valeur && (!idEdite || d.value(QStringLiteral("id")).toInt() != *idEdite)) co_return true;
        }
        co_return false;
    }
    co_await bdd().database();
    // The table and column are the register's own names, never typed text.
    QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 = ? AND idm = ? AND status = '0'").arg(table, colonne);
    // The arguments must keep the order of the question marks: value, company, then the id added
    // below.
    QVariantList args{valeur, idm};
    if (idEdite) {
        sql += QStringLiteral(" AND id <> ?");
        args.append(*idEdite);
    }
    co_return bdd().rawQuery(sql, args).value(0).value(QStringLiteral("n")).toInt() > 0;
}

// The loading state is raised only after the user agrees, and lowered here only on failure; after
// a success that is left to `recharger`. `ecran` is tested after the question and after the write,
// because either wait can outlast it.
QCoro::Task<> retirerLigne(QWidget* ecran, bool enLigne, int id, Retrait r)
{
    QPointer<QWidget> moi(ecran);
    const bool oui = co_await confirmerSuppressionDialogue(ecran, r.nomConfirmation, QStringLiteral("Confirmer la suppression"), r.question);
    if (!moi || !oui) co_return;
    r.chargement(true);
    try {
        if (enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("update_status"), "id", QString::number(id), "status", QStringLiteral("1"));
            // Sent through the `unique` path because this is a write; the same post run as a read
            // could be repeated.
            co_await _postTo(r.script, champs, 10, true);
            if (!moi) co_return;
        } else {
            co_await r.local();
            if (!moi) co_return;
        }
        _showSnackbar(moi, r.succes, BarreMessage::vert());
        // Database errors have their own handler so that `messageEchecBase` can word them; other
        // exceptions show their raw reason.
        co_await r.recharger();
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        r.chargement(false);
        _showSnackbar(moi, messageEchecBase(e, QStringLiteral("La suppression n'a pas été faite.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        r.chargement(false);
        _showSnackbar(moi, QStringLiteral("Erreur suppression: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}

// The order is check, write, tell, close the form, reload. `e` is taken by value, so its callbacks
// and row stay available across the suspensions; whatever those callbacks capture must still be
// valid when they run. As with a withdrawal, `occupe(false)` is called here on refusal or failure,
// not after a success.
QCoro::Task<> enregistrerLigne(QWidget* ecran, bool enLigne, Enregistrement e)
{
    QPointer<QWidget> moi(ecran);
    e.occupe(true);
    try {
        const bool existe = co_await e.existe();
        if (!moi) co_return;
        // A value already held is an ordinary refusal, not an error: the form stays open, since
        // `fini` is not called, and the typed values can be corrected.
        if (existe) {
            e.occupe(false);
            _showSnackbar(moi, e.dejaPris, BarreMessage::orange());
            co_return;
        }
        if (!e.idEdite) {
            // Made once per addition and only on this path; it goes to the server through
            // `champsAjout` or into the local row, whereas a modification gets no new key.
            const QString iu = _generateIU();
            if (enLigne) {
                co_await _postTo(e.script, e.champsAjout(iu), 15, true);
                if (!moi) co_return;
            } else {
                e.ligne.insert(QStringLiteral("iu"), iu);
                bdd().insert(e.table, e.ligne, e.remplacer ? Conflit::Remplacer : Conflit::Aucun);
            }
            _showSnackbar(moi, e.ajoute, BarreMessage::vert());
        } else {
            if (enLigne) {
                co_await _postTo(e.script, e.champsModification, 15, true);
                if (!moi) co_return;
            } else {
                bdd().update(e.table, e.ligne, QStringLiteral("id = ?"), {*e.idEdite});
            }
            _showSnackbar(moi, e.modifie, bleu);
        }
        // Reached only when the write did not throw, so a failed save leaves the form as it was.
        e.fini();
        co_await e.recharger();
    } catch (const SqliteErreur& ex) {
        if (!moi) co_return;
        e.occupe(false);
        _showSnackbar(moi, messageEchecBase(ex, e.idEdite ? QStringLiteral("La modification n'a pas été enregistrée.") : QStringLiteral("L'ajout n'a pas été enregistré.")),
                      BarreMessage::rouge());
    } catch (const std::exception& ex) {
        const QString raison = QString::fromUtf8(ex.what());
        // Logged before the screen is tested, so the failure leaves a trace even when no one is
        // there to see the message.
        journal(QStringLiteral("Erreur sauvegarde: ") + raison);
        if (!moi) co_return;
        e.occupe(false);
        _showSnackbar(moi, QStringLiteral("Erreur: ") + raison, BarreMessage::rouge());
    }
}
}
