/*
 * Gives the stock screens their modal questions, their number and answer conversions, and the
 * upload of movement rows. choisirDate and confirmer both wait through executerPuisDetruire, so
 * their dialogs are deleted in one place once the result is known. An upload goes down a chain:
 * envoyerMouvementsEnAttente selects the signed-in branch's rows, envoyerMouvementsEtFigures hands
 * them on with a posting function, and posterMouvements sends the batches. The batch answers
 * collect in a shared list and reach the local database in one transaction, after the whole upload
 * has gone through.
 */
#include "stock/outils_stock.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "services/envoi_par_lots.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/stock_service.h"
#include "services/preferences_service.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QIcon>
#include <QHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

QIcon iconeTexte(const QString& texte)
{
    // The short texts the forms use, as the icons that mean the same.
    static const QHash<QString, QString> noms = {
        {QStringLiteral("%"), QStringLiteral("percent")},
        {QStringLiteral("▾"), QStringLiteral("arrow_drop_down")},
        {QStringLiteral("+"), QStringLiteral("add_circle_outline")},
        {QStringLiteral("−"), QStringLiteral("remove_circle_outline")},
        {QStringLiteral("⇄"), QStringLiteral("swap_horiz")},
        {QStringLiteral("?"), QStringLiteral("help_outline")},
        {QStringLiteral("!"), QStringLiteral("report_problem")},
        {QStringLiteral("≡"), QStringLiteral("list")},
    };
    // The text is its own default in the lookup, so a real icon name such as "list" passes
    // straight through and gives the same icon as "≡".
    return icone(noms.value(texte, texte), QColor(0x00, 0x20, 0x60));
}

QIcon iconeCalendrier() { return icone(QStringLiteral("calendar_today")); }
QIcon iconeCamera() { return icone(QStringLiteral("photo_camera")); }

QCoro::Task<int> executerPuisDetruire(QDialog* dialogue)
{
    // The dialog can be destroyed with its parent while the coroutine waits. The guarded pointer
    // then reads null and the deletion is skipped instead of touching a dead object.
    QPointer<QDialog> garde(dialogue);
    const int r = co_await executerDialogue(dialogue);
    if (garde) garde->deleteLater();
    co_return r;
}

QCoro::Task<std::optional<QDate>> choisirDate(QWidget* ecran, QDate initial, QDate premier, QDate dernier, QString titre)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("choixDate"));
    d->setWindowTitle(titre.isEmpty() ? QStringLiteral("Choisir une date") : titre);
    auto* l = new QVBoxLayout(d);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setAccessibleName(QStringLiteral("Calendrier"));
    cal->setLocale(QLocale(QLocale::French));
    // The range is set before the selection, so the initial day is fitted to the caller's bounds
    // and not to the widget's own much wider ones.
    cal->setDateRange(premier, dernier);
    cal->setSelectedDate(initial);
    l->addWidget(cal);
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annulerDate"));
    auto* ok = bouton(QStringLiteral("OK"), d, QStringLiteral("validerDate"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(ok);
    l->addLayout(boutons);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    // A double click or the Enter key on a day counts as OK.
    QObject::connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    // The day is copied into shared storage while the acceptance is being signalled. The calendar
    // belongs to the dialog and may be gone by the time the wait ends, so it is not read after it.
    auto date = std::make_shared<QDate>();
    QObject::connect(d, &QDialog::accepted, d, [date, cal] { *date = cal->selectedDate(); });
    const int r = co_await executerPuisDetruire(d);
    if (r != QDialog::Accepted || !date->isValid()) co_return std::nullopt;
    co_return *date;
}

void afficherResultat(QWidget* ecran, const QString& titre, const QString& message)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("dialogueResultat"));
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    d->setWindowModality(Qt::WindowModal);
    auto* l = new QVBoxLayout(d);
    // The title is placed inside rich text, so its own "<" and "&" are escaped and show as typed
    // instead of being read as tags.
    auto* t = new QLabel(QStringLiteral("<b>%1</b>").arg(titre.toHtmlEscaped()), d);
    t->setObjectName(QStringLiteral("titreResultat"));
    auto* m = etiquette(message, d, QStringLiteral("messageResultat"));
    l->addWidget(t);
    l->addWidget(m);
    auto* ok = bouton(QStringLiteral("OK"), d, QStringLiteral("ok"));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(ok, 0, Qt::AlignRight);
    d->open();
}

QCoro::Task<bool> confirmer(QWidget* ecran, QString titre, QString texte, QString non, QString oui, QString nomObjet)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(nomObjet.isEmpty() ? QStringLiteral("confirmation") : nomObjet);
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(QStringLiteral("<b>%1</b>").arg(titre.toHtmlEscaped()), d);
    l->addWidget(t);
    l->addWidget(etiquette(texte, d, QStringLiteral("texteConfirmation")));
    auto* boutons = new QHBoxLayout;
    auto* bNon = bouton(non, d, QStringLiteral("non"));
    auto* bOui = bouton(oui, d, QStringLiteral("oui"));
    bOui->setDefault(true);
    bOui->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:6px 14px;}"));
    boutons->addStretch();
    boutons->addWidget(bNon);
    boutons->addWidget(bOui);
    l->addLayout(boutons);
    QObject::connect(bNon, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(bOui, &QPushButton::clicked, d, &QDialog::accept);
    // A refusal and the -1 of a dialog that went away both differ from Accepted, so neither can
    // pass for a yes.
    co_return co_await executerPuisDetruire(d) == QDialog::Accepted;
}

namespace {
// Identifiers stay as the server wrote them: a barcode "0012" is not the number 12.
bool estIdentifiant(const QString& cle)
{
    // The match is exact and case-sensitive. It applies at every depth, because nested objects
    // come back through convertirReponse and have their keys tested again.
    static const QSet<QString> cles = {"barcode", "num", "iu", "idm", "id_suc"};
    return cles.contains(cle);
}

QVariant convertirValeur(const QJsonValue& v)
{
    if (v.isObject()) return convertirReponse(v.toObject());
    if (v.isArray()) {
        QVariantList l;
        for (const auto& e : v.toArray()) l << (e.isObject() ? QVariant(convertirReponse(e.toObject())) : QVariant());
        return l;
    }
    if (v.isString()) {
        bool ok = false;
        // The reading also accepts words such as "inf" and "nan", and the finite test keeps those
        // as text. "12.50" becomes 12.5, while an empty text fails to read and stays an empty
        // text.
        const double d = v.toString().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
        return v.toString();
    }
    return v.toVariant();
}
}

QVariantMap convertirReponse(const QJsonObject& o)
{
    QVariantMap m;
    // Only the text form of an identifier is kept as it is; one sent as a JSON number takes the
    // ordinary path through convertirValeur.
    for (auto it = o.begin(); it != o.end(); ++it)
        m.insert(it.key(), estIdentifiant(it.key()) && it.value().isString() ? QVariant(it.value().toString()) : convertirValeur(it.value()));
    return m;
}

std::optional<double> lireNombre(const QString& texte)
{
    QString t = texte;
    // Besides the plain space, these are the two no-break spaces used to group thousands in
    // French. "1 234,50" becomes "1234.50" and reads as 1234.5, but "1,234.5" ends with two points
    // and gives nothing, as does an empty field.
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QString ecrireNombre(double x)
{
    // Below 1e15 a whole double is exact and fits a 64-bit integer, so the cast loses nothing:
    // 240.0 is written "240". Larger or fractional values take the shortest digits that read back
    // as the same number.
    if (x == std::round(x) && std::abs(x) < 1e15) return QString::number(qint64(x));
    return QString::number(x, 'f', QLocale::FloatingPointShortest);
}

namespace {
// The answers of one upload's batches, each with the ids of the rows it posted.
using ReponsesDesLots = QList<QPair<QByteArray, QSet<qint64>>>;

QCoro::Task<bool> posterMouvements(Lignes lignes, QString idm, std::chrono::milliseconds delai, QString* erreur, ReponsesDesLots* reponses)
{
    // Batches go one after the other and the first failure ends the loop, so batches already taken
    // by the server stay taken. 1200 rows go as 500, 500 and 200; an empty list makes no request
    // and returns true.
    for (qsizetype debut = 0; debut < lignes.size(); debut += 500) {
        QJsonArray lot;
        for (qsizetype i = debut; i < qMin(lignes.size(), debut + 500); ++i)
            lot.append(QJsonObject::fromVariantMap(lignes[i]));
        const ReponseApi r = co_await ApiHttp::instance().post(
            QStringLiteral("/zolt/mob/sync_entrees.php"),
            champs("entrees", QString::fromUtf8(QJsonDocument(lot).toJson(QJsonDocument::Compact)), "idm", idm), delai);
        if (!r.ok) {
            if (erreur) *erreur = r.erreur;
            co_return false;
        }
        if (r.statutHttp != 200) {
            if (erreur) *erreur = QStringLiteral("Erreur serveur");
            co_return false;
        }
        // A refusal the script explained in valid JSON is reported in its own words; otherwise the
        // error recorded with the response is used.
        if (!r.succes()) {
            if (erreur) *erreur = r.jsonValide ? r.message() : r.erreur;
            co_return false;
        }
        if (reponses) {
            // The script takes a batch whole or not at all: every row it posted is taken.
            QSet<qint64> ids;
            // The ids are gathered over the same bounds as the batch just posted, so each answer
            // stays paired with exactly its own rows.
            for (qsizetype i = debut; i < qMin(lignes.size(), debut + 500); ++i) ids.insert(lignes[i].value(QStringLiteral("id")).toLongLong());
            reponses->append({r.corps, ids});
        }
    }
    co_return true;
}
}

QCoro::Task<bool> envoyerMouvements(Lignes lignes, QString idm, std::chrono::milliseconds delai, QString* erreur)
{
    // This caller has no use for the answers, so no list is passed and none are kept.
    co_return co_await posterMouvements(std::move(lignes), std::move(idm), delai, erreur, nullptr);
}

QCoro::Task<ResultatEnAttente> envoyerMouvementsEtFigures(EnvoiEnAttente envoi, QString idm)
{
    // Owned by the upload's frame and its poster alike: nothing of this caller is held.
    const auto reponses = std::make_shared<ReponsesDesLots>();
    const ResultatEnAttente r = co_await envoyerEnAttente(std::move(envoi), [idm, reponses](Lignes& lignes) -> QCoro::Task<QString> {
        QString refus;
        if (co_await posterMouvements(lignes, idm, std::chrono::seconds(60), &refus, reponses.get())) co_return QString();
        // Answers of batches that went through before the failure are dropped, because figures may
        // be laid only after a complete upload.
        reponses->clear();
        // An empty text means success to the code that receives it, so a failure without a reason
        // is given one here.
        co_return refus.isEmpty() ? QStringLiteral("Erreur serveur") : refus;
    });
    // Only once every batch was taken and its rows marked: a figure laid while a row it counts
    // still waits here would count that row twice. Each answer in turn, the later one standing.
    if (!r.refus.isEmpty() || reponses->isEmpty()) co_return r;
    DatabaseService& db = DatabaseService::instance();
    co_await db.database();
    // The loop over the answers has no suspension point, and one transaction covers all of them,
    // so the figures are written together.
    db.transaction([&](Transaction& t) {
        for (const auto& [corps, ids] : std::as_const(*reponses)) StockService::poserFiguresDeLaReponse(t.db(), idm, corps, ids);
    });
    co_return r;
}

QCoro::Task<bool> envoyerMouvementsEnAttente(QString* erreur)
{
    auto& p = PreferencesService::instance().init();
    const QString idm = p.texte(QStringLiteral("idm"));
    // Through the one upload of the table's waiting rows, which takes the table's turn before it
    // reads them: a second upload asked meanwhile, or the background pass, reads them once this
    // one marked them, and sends none of them again.
    EnvoiEnAttente envoi;
    envoi.table = QStringLiteral("entre_sorties");
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = QVariantList{idm, p.texte(QStringLiteral("idsuc"))};
    const ResultatEnAttente r = co_await envoyerMouvementsEtFigures(envoi, idm);
    // Zero rows is tested before the refusal: with nothing to send the refusal can be empty too,
    // and the call would otherwise report success.
    if (r.lignes == 0) {
        if (erreur) *erreur = QStringLiteral("Aucune donnée");
        co_return false;
    }
    if (!r.refus.isEmpty()) {
        if (erreur) *erreur = r.refus;
        co_return false;
    }
    co_return true;
}

QWidget* indicateurChargement(QWidget* parent)
{
    auto* b = new QProgressBar(parent);
    // Equal bounds put a Qt progress bar in its busy state, which moves without showing a
    // percentage.
    b->setRange(0, 0);
    b->setTextVisible(false);
    b->setMaximumWidth(160);
    b->setAccessibleName(QStringLiteral("Chargement"));
    return b;
}

}
