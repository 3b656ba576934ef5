/*
 * Keeps the merchant's list of currency codes: adding, renaming, marking as deleted, showing
 * details, and copying the list to and from the server. The list, form and save flow are run by
 * RegistreGuichet, which the constructor configures with a Description and a function that builds
 * the single field. Two columns carry the state the methods share: `status`, "1" once deleted, and
 * `etat`, "no" while a local change waits to go up. Local writes set `etat` to "no", the export
 * sends the waiting rows, and the import writes "ok" while sparing the rows still waiting. The key
 * `iu` ties a row to its server copy even after its code changes.
 */
#include "change/devises.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "services/envoi_par_lots.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

namespace {
const QString scriptDevises = QStringLiteral("/zolt/mob/api_devises.php");

// Read from the preferences at each call, so a coroutine takes the value once and passes it on,
// keeping the same merchant across its waits.
QString idmCourant() { return prefs().texte(QStringLiteral("idm")); }
QString erreurDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// "dd/MM/yyyy HH:mm" of a stored time; the raw text when it does not read; empty when absent.
QString dateCreation(const QString& brut)
{
    // "2024-03-05T14:07:00" becomes "05/03/2024 14:07": the seconds are dropped. Text that neither
    // format reads is shown as stored rather than hidden.
    if (brut.isEmpty()) return {};
    QDateTime t = QDateTime::fromString(brut, Qt::ISODate);
    if (!t.isValid()) t = QDateTime::fromString(brut, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : brut;
}
}

// The order matters: the Description must be complete before `construire`, which builds the
// widgets from it and runs the function that sets `_champDevise`. The connections below need that
// field and the "boutonDetails" button, and loading starts last, once there is a list to fill.
DevisesPage::DevisesPage(QWidget* parent) : RegistreGuichet(QStringLiteral("DevisesPage"), QStringLiteral("Devises"), parent)
{
    ajouterAction(new Logo(32));
    // Both transfers work on the local `devises` table, so the menu exists only when the page is
    // not in online mode.
    if (!_enLigne) {
        QMenu* menu = guichet::menuBarre(this, QStringLiteral("menuDevises"));
        menu->addAction(QStringLiteral("Importer les données"), this, [this] { _importerDevises(); })->setObjectName(QStringLiteral("Importer les données"));
        menu->addAction(QStringLiteral("Exporter les données"), this, [this] { _exporterDevises(); })->setObjectName(QStringLiteral("Exporter les données"));
    }
    Description d;
    d.table = QStringLiteral("devises");
    d.script = scriptDevises;
    d.colonne = QStringLiteral("devise");
    d.majuscules = true;
    d.indicationRecherche = QStringLiteral("Rechercher une devise...");
    d.liste = {QStringLiteral("listeDevises"), QStringLiteral("Devises"), QStringLiteral("currency_exchange"), {QStringLiteral("Devise")},
               QStringLiteral("menuDevise"), QStringLiteral("Aucune devise")};
    d.formulaire = {QStringLiteral("formulaireDevise"), QStringLiteral("Ajouter une devise"), QStringLiteral("Modifier la devise")};
    d.messages = {QStringLiteral("Erreur chargement devises: "), QStringLiteral("Cette devise existe déjà"), QStringLiteral("Devise ajoutée avec succès"),
                  QStringLiteral("Devise modifiée avec succès")};
    d.suppression = {QStringLiteral("confirmerSuppressionDevise"), QStringLiteral("Supprimer cette devise ?"), QStringLiteral("Devise supprimée")};
    // The second name is the one `boutonLigne` looks up below; change both together.
    d.boutonsApres = {{QStringLiteral("Détails"), QStringLiteral("boutonDetails")}};
    construire(d, [this](QFrame* formulaire, QVBoxLayout* f) -> QWidget* {
        auto* libelle = new QLabel(QStringLiteral("Devise (USD, EUR, CDF...)"), formulaire);
        f->addWidget(libelle);
        _champDevise = new QLineEdit(formulaire);
        _champDevise->setObjectName(QStringLiteral("champDevise"));
        _champDevise->setAccessibleName(QStringLiteral("Devise (USD, EUR, CDF...)"));
        libelle->setBuddy(_champDevise);
        f->addWidget(_champDevise);
        auto* aide = new QLabel(QStringLiteral("Max 5 caractères, sans espace ni caractère spécial"), formulaire);
        aide->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
        f->addWidget(aide);
        // The field goes back to the base class as well as into `_champDevise`; the same widget
        // serves both.
        return _champDevise;
    });

    // Typing is upper-cased and cleaned as it goes, pasted text too.
    connect(_champDevise, &QLineEdit::textEdited, this, [this](const QString& t) {
        // `textEdited` fires for user edits and not for `setText`, so the correction below does
        // not call this slot again. `setText` also moves the cursor to the end, hence the test
        // that leaves an already clean text alone.
        const QString propre = _sanitizeDevise(t);
        if (propre != t) _champDevise->setText(propre);
    });
    connect(_champDevise, &QLineEdit::returnPressed, this, [this] { _saveDevise(); });
    connect(boutonLigne(QStringLiteral("boutonDetails")), &QPushButton::clicked, this, [this] {
        if (auto d = choisie()) _showDetails(*d);
    });
    connect(vue(), &QTableView::activated, this, [this] {
        if (auto d = choisie()) _showDetails(*d);
    });
    _init();
}

// The task is started without being awaited, since a constructor cannot suspend; the list fills
// once loading ends.
void DevisesPage::_init() { _loadDevises(); }

// Keeps ASCII letters and digits, upper-cased, and cuts the result to five characters: "us d-12x"
// gives "USD12X", then "USD12". Accented letters fall outside the ranges and are dropped, not
// converted. A text already clean comes back unchanged, which the typing slot relies on to stop
// correcting.
QString DevisesPage::_sanitizeDevise(const QString& texte)
{
    QString r;
    for (const QChar ch : texte)
        if ((ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
            (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            r.append(ch.toUpper());
    return r.left(5);
}

QList<QStandardItem*> DevisesPage::cellules(const QVariantMap& d) const
{
    // One cell, to match the single "Devise" heading given in the Description.
    return {guichet::celluleTitre(QStringLiteral("attach_money"), guichet::texte(d.value(QStringLiteral("devise"))))};
}

QVariantMap DevisesPage::lue(const QVariantMap& brute, bool duServeur) const
{
    QVariantMap l = brute;
    // The server may send the id as text: "12" becomes the integer 12, and text that is no number
    // becomes 0. Local rows pass through untouched.
    if (duServeur && l.value(QStringLiteral("id")).typeId() == QMetaType::QString) l.insert(QStringLiteral("id"), l.value(QStringLiteral("id")).toString().toInt());
    return l;
}

QCoro::Task<> DevisesPage::_loadDevises() { return charger(); }

void DevisesPage::viderChamps() { _champDevise->clear(); }

// Without a currency the field is left as it is, since emptying it is the work of `viderChamps`. A
// stored code is shown as it stands, because `setText` does not trigger the cleaning done while
// typing.
void DevisesPage::remplirChamps(const std::optional<QVariantMap>& devise)
{
    if (devise) _champDevise->setText(guichet::texte(devise->value(QStringLiteral("devise"))));
    _titreFormulaire->setProperty("icone", devise ? QStringLiteral("edit") : QStringLiteral("add"));
}

QCoro::Task<> DevisesPage::_saveDevise()
{
    // Return can be pressed again while a save is running; the second call ends here instead of
    // writing twice.
    if (_occupe) co_return;
    const QString saisie = _champDevise->text().trimmed();
    if (saisie.isEmpty()) {
        guichet::_showSnackbar(this, QStringLiteral("Le nom de la devise est requis"), BarreMessage::orange());
        co_return;
    }
    // A text such as "--" is not empty but has nothing left once cleaned, so it gets its own
    // message, different from the one for a blank field.
    const QString code = _sanitizeDevise(saisie);
    if (code.isEmpty() || code.size() > 5) {
        guichet::_showSnackbar(this, QStringLiteral("La devise doit comporter 1 à 5 caractères alphanumériques"), BarreMessage::orange());
        co_return;
    }
    const QString idm = idmCourant();
    guichet::Enregistrement e;
    // A saved currency is live (`status` "0") and waits to go up (`etat` "no"); the export depends
    // on that second mark.
    e.ligne = {{QStringLiteral("devise"), code}, {QStringLiteral("idm"), idm}, {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("etat"), QStringLiteral("no")}};
    // A function rather than ready-made fields, because the key `iu` is known only when it is
    // called. `code` and `idm` are captured by copy, so they do not depend on this coroutine's
    // locals.
    e.champsAjout = [code, idm](const QString& iu) {
        return champsDe("action", QStringLiteral("insert"), "devise", code, "idm", idm, "status", QStringLiteral("0"), "etat", QStringLiteral("no"), "iu", iu);
    };
    // A modification sends the id and the new code alone, and is filled in only when the form was
    // opened on an existing row.
    if (_idEdite) e.champsModification = champsDe("action", QStringLiteral("update"), "id", QString::number(*_idEdite), "devise", code);
    e.remplacer = true;
    co_await enregistrer(e, code);
}

QCoro::Task<> DevisesPage::_deleteDevise(int id)
{
    // The local row is marked, not removed: it must remain for the export to carry its `status`
    // "1" to the server, and `etat` "no" puts it among the rows waiting to go.
    co_await retirerLigne(id, [id]() -> QCoro::Task<> {
        bdd().update(QStringLiteral("devises"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                     QStringLiteral("id = ?"), {id});
        // Makes the lambda a coroutine. Its body awaits nothing, so without this line it would
        // have no task to return.
        co_return;
    });
}

void DevisesPage::_showDetails(const QVariantMap& ligne)
{
    auto* f = new FeuilleBas(this, 0.45, QStringLiteral("detailsDevise"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* poignee = new QFrame(f->panneau());
    poignee->setFixedSize(40, 4);
    poignee->setStyleSheet(QStringLiteral("background:#BDBDBD;border-radius:2px;"));
    v->addWidget(poignee, 0, Qt::AlignHCenter);
    const QString code = guichet::texte(ligne.value(QStringLiteral("devise")));
    // The title falls back to "Devise" for a row without a code, while the detail line below stays
    // blank.
    auto* titre = new QLabel(code.isEmpty() ? QStringLiteral("Devise") : code, f->panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.4);
    titre->setFont(gras);
    v->addWidget(titre);
    const QList<QPair<QString, QString>> lignes{{QStringLiteral("Devise"), code},
                                                {QStringLiteral("IDM"), guichet::texte(ligne.value(QStringLiteral("idm")))},
                                                {QStringLiteral("Date création"), dateCreation(guichet::texte(ligne.value(QStringLiteral("sys"))))}};
    for (const auto& [libelle, valeur] : lignes) {
        auto* h = new QHBoxLayout;
        auto* l = new QLabel(libelle, f->panneau());
        l->setStyleSheet(QStringLiteral("color:#757575;"));
        auto* val = new QLabel(valeur, f->panneau());
        // The object name is built from the displayed label, so "IDM" gives "detail_IDM";
        // rewording a label renames its widget too.
        val->setObjectName(QStringLiteral("detail_") + libelle);
        val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(l);
        h->addWidget(val, 1);
        v->addLayout(h);
    }
    v->addStretch(1);
    auto* h = new QHBoxLayout;
    auto* modifier = guichet::boutonNomme(QStringLiteral("MODIFIER"), QStringLiteral("detailModifier"), f->panneau());
    auto* supprimer = guichet::boutonNomme(QStringLiteral("SUPPRIMER"), QStringLiteral("detailSupprimer"), f->panneau());
    supprimer->setStyleSheet(QStringLiteral("color:#D32F2F;"));
    h->addWidget(modifier);
    h->addWidget(supprimer);
    v->addLayout(h);
    const int id = ligne.value(QStringLiteral("id")).toInt();
    // `ligne` is captured by copy: the sheet is still open after this method has returned, when
    // the caller's row may no longer exist. The sheet is closed before the form opens.
    connect(modifier, &QPushButton::clicked, this, [this, f, ligne] {
        f->fermer();
        _showForm(ligne);
    });
    connect(supprimer, &QPushButton::clicked, this, [this, f, id] {
        f->fermer();
        _deleteDevise(id);
    });
    f->ouvrir();
}

// Gives nothing when no row was waiting, otherwise the server's counts of rows added and updated.
// `idm` is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<std::optional<QPair<int, int>>> DevisesPage::envoyerAuServeur(QString idm)
{
    // Within the table's turn: a second export asked meanwhile reads the currencies once this one
    // marked them, and sends none of them again. Only the currencies changed here that the server
    // does not hold yet: one received, or sent and taken, is this device's older copy, which sent
    // again would undo another device's later change (a rename, a deletion). Each goes with its
    // key, which the server finds it by; once the server holds them, each is marked sent unless
    // changed meanwhile (that change goes up next).
    EnvoiEnAttente envoi;
    envoi.table = QStringLiteral("devises");
    envoi.condition = QStringLiteral("idm = ?");
    envoi.arguments = {idm};
    // Shared with the sending function, which fills it in from the server's answer; the pair is
    // then read after the wait.
    const auto comptes = std::make_shared<QPair<int, int>>();
    const ResultatEnAttente fait = co_await envoyerEnAttente(envoi, [idm, comptes](Lignes& lignes) -> QCoro::Task<QString> {
        // A currency an earlier program left without a key gets one first, so that the server and
        // the other devices find it by it, whatever its code becomes.
        for (QVariantMap& l : lignes)
            if (cleImportAbsente(guichet::texte(l.value(QStringLiteral("iu"))).trimmed())) {
                const QVariant id = l.value(QStringLiteral("id"));
                bdd().update(QStringLiteral("devises"), {{QStringLiteral("iu"), guichet::_generateIU()}}, QStringLiteral("id = ?"), {id});
                // Read again so that the row sent, and the row handed back through `lignes`, hold
                // what the table now holds, new key included. If the row has vanished meanwhile,
                // the earlier copy is kept.
                const Lignes relue = bdd().rawQuery(QStringLiteral("SELECT * FROM devises WHERE id = ?"), {id});
                if (!relue.isEmpty()) l = relue.first();
            }
        QJsonArray liste;
        for (const auto& l : lignes)
            liste.append(QJsonObject{{QStringLiteral("devise"), guichet::texte(l.value(QStringLiteral("devise")))},
                                     {QStringLiteral("idm"), guichet::texte(l.value(QStringLiteral("idm")))},
                                     {QStringLiteral("status"), guichet::texte(l.value(QStringLiteral("status")))},
                                     {QStringLiteral("iu"), guichet::texte(l.value(QStringLiteral("iu")))}});
        const QString json = QString::fromUtf8(QJsonDocument(liste).toJson(QJsonDocument::Compact));
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("sync_export"), "idm", idm, "devises", json);
        const QJsonObject r = co_await guichet::_postTo(scriptDevises, champs, 60, true);
        *comptes = qMakePair(int(guichet::nombre(r.value(QStringLiteral("inserted")).toVariant())),
                             int(guichet::nombre(r.value(QStringLiteral("updated")).toVariant())));
        co_return QString();
    });
    // Keeps "nothing to send" apart from a send the server answered with 0 added and 0 updated, so
    // that the caller can show a different message.
    if (fait.lignes == 0) co_return std::nullopt;
    co_return *comptes;
}

QCoro::Task<> DevisesPage::_exporterDevises()
{
    // The page can be destroyed while the export waits. The pointer becomes null in that case and
    // is tested before `this` is used again.
    QPointer<DevisesPage> moi(this);
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Export en cours…"));
    try {
        const std::optional<QPair<int, int>> n = co_await envoyerAuServeur(idmCourant());
        // The waiting dialog is closed before the page is tested, so that it does not stay up if
        // the page has gone.
        if (attente) attente->close();
        if (!moi) co_return;
        if (!n) {
            guichet::_showSnackbar(this, QStringLiteral("Aucune devise à exporter"), BarreMessage::orange());
            co_return;
        }
        guichet::_showSnackbar(this, QStringLiteral("Export terminé : ") + QString::number(n->first) + QStringLiteral(" ajout(s), ") + QString::number(n->second) +
                                            QStringLiteral(" mise(s) à jour"),
                              BarreMessage::vert());
    } catch (const std::exception& e) {
        if (attente) attente->close();
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Erreur export : ") + erreurDe(e), BarreMessage::rouge());
    }
}

namespace {
// The merchant's local currency of that code, found through the index of the codes: the first
// one, or with `sansCle` the first one without a key.
std::optional<FusionLignes::Trouvee> deviseParCode(FusionLignes& f, SqliteDb& db, const QString& code, const QString& idm, bool sansCle)
{
    // With `sansCle` this is only a first test: no row of that code at all spares the second
    // query.
    const auto premiere = f.chercher({{QStringLiteral("devise"), code}, {QStringLiteral("idm"), idm}});
    if (!premiere || !sansCle) return premiere;
    // The unary plus keeps SQLite from using an index on `idm` or `id`, leaving the search to the
    // one on `devise`. Given "USD" as row 3 with a key and row 8 without, `sansCle` returns 8,
    // although the plain search may have found 3.
    const Lignes l = db.query(QStringLiteral("SELECT id, etat FROM devises WHERE devise = ? AND +idm = ? AND (iu IS NULL OR TRIM(iu) IN ('', 'no', '0', 'null')) "
                                             "ORDER BY +id LIMIT 1"),
                              {code, idm});
    // Each row of this code has its own key, so none may be taken over; the import then adds a new
    // row.
    if (l.isEmpty()) return std::nullopt;
    return FusionLignes::Trouvee{l.first().value(QStringLiteral("id")).toLongLong(), l.first().value(QStringLiteral("etat")).toString() == QLatin1String("no")};
}
}

// Runs inside the caller's transaction and returns the rows added. `majs` is increased but never
// reset here, so the caller starts it at 0. For example, "USD" arrives with key K1 while row 8
// holds "USD" without a key and waits to go up: row 8 takes K1, keeps its own content, and counts
// in `majs`, not as an addition.
int DevisesPage::fusionnerImport(Transaction& t, const QString& idm, const QJsonArray& recues, int& majs)
{
    int ajouts = 0;
    // Each currency written as sent (the next upload pass leaves it there), over the row of its
    // key: a code renamed on another device renames it here, and one renamed or deleted here that
    // waits to go up keeps its change (it goes up first).
    FusionLignes f(t.db(), QStringLiteral("devises"));
    for (const auto& v : recues) {
        const QVariantMap o = FusionLignes::depuisJson(v.toObject());
        const QString code = guichet::texte(o.value(QStringLiteral("devise")));
        // Without a code there is nothing to show or match, so the entry is skipped and appears in
        // neither count.
        if (code.isEmpty()) continue;
        // A missing status counts as "0", a live currency.
        const QString status = guichet::texte(o.value(QStringLiteral("status"))).isEmpty() ? QStringLiteral("0") : guichet::texte(o.value(QStringLiteral("status")));
        const QString cle = guichet::texte(o.value(QStringLiteral("iu"))).trimmed();
        const bool avecCle = !cleImportAbsente(cle);
        QVariantMap copie{{QStringLiteral("devise"), code}, {QStringLiteral("idm"), idm}, {QStringLiteral("status"), status}, {QStringLiteral("etat"), QStringLiteral("ok")}};
        // The time and the key are put in the copy only when received, so an absent one does not
        // travel as a blank value.
        if (o.contains(QStringLiteral("sys"))) copie.insert(QStringLiteral("sys"), o.value(QStringLiteral("sys")));
        if (avecCle) copie.insert(QStringLiteral("iu"), cle);
        std::optional<FusionLignes::Trouvee> ici;
        if (avecCle) ici = f.chercher({{QStringLiteral("iu"), cle}, {QStringLiteral("idm"), idm}});
        // A currency without a key (an earlier import's, or the server's when it gives none) is
        // known by its code alone; one of this device takes the server's key.
        if (!ici) {
            // `avecCle` is passed as `sansCle`: an entry with a key may only take over a local row
            // that has none, since the same code under another key is a different currency. An
            // entry without a key accepts the first row of its code.
            ici = deviseParCode(f, t.db(), code, idm, avecCle);
            // Done even for a row that waits to go up, so that its later upload carries the key
            // the server knows.
            if (ici && avecCle) f.prendreCle(ici->id, cle);
        }
        if (!ici) {
            f.inserer(f.valeurs(copie, {}, {}));
            ++ajouts;
            continue;
        }
        if (!ici->enAttente) f.mettreAJour(ici->id, f.valeurs(copie, {}, {}));
        // Counts each known currency, including one left unchanged because its own change is
        // waiting.
        ++majs;
    }
    return ajouts;
}

// Fetches first and writes afterwards, so the transaction is not held open during the network
// wait. Returns the rows added, then the known ones.
QCoro::Task<QPair<int, int>> DevisesPage::recevoirDuServeur(QString idm)
{
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("sync_import"), "idm", idm);
    const QJsonObject r = co_await guichet::_postTo(scriptDevises, champs, 90);
    co_await bdd().database();
    // An answer whose "data" is missing or is not an array gives an empty list, hence 0 added and
    // 0 updated.
    const QJsonArray recues = r.value(QStringLiteral("data")).toArray();
    int ajouts = 0, majs = 0;
    // The captures by reference rely on the merge being over when `transaction` returns, as the
    // counts are read just below.
    bdd().transaction([&](Transaction& t) { ajouts = fusionnerImport(t, idm, recues, majs); });
    AutoSyncService::instance().notifyWrite(QStringLiteral("devises"));
    co_return qMakePair(ajouts, majs);
}

QCoro::Task<> DevisesPage::_importerDevises()
{
    QPointer<DevisesPage> moi(this);
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Import en cours…"));
    try {
        const QPair<int, int> n = co_await recevoirDuServeur(idmCourant());
        if (attente) attente->close();
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Import terminé : ") + QString::number(n.first) + QStringLiteral(" ajout(s), ") + QString::number(n.second) +
                                            QStringLiteral(" mise(s) à jour"),
                              BarreMessage::vert());
        // The displayed rows were read before the merge, so they are loaded again to show the
        // currencies received.
        co_await _loadDevises();
    } catch (const std::exception& e) {
        // As after a successful import, the dialog is closed first, and the message is shown only
        // if the page still exists.
        if (attente) attente->close();
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Erreur import : ") + erreurDe(e), BarreMessage::rouge());
    }
}
}
