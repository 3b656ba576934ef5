// The networks screen's exchange of operations with the server, in local mode: a period's
// operations pulled into the local table (import) or pushed to the server (export).
#include "mobile_money/resaux.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
const QString jourIsoEchangesMM = QStringLiteral("yyyy-MM-dd");
constexpr int lotExportMM = 400;

// The columns an import copies from a server row; never the local number nor the upload flag.
const QStringList& colonnesImportMM()
{
    static const QStringList c{QStringLiteral("reseau"),      QStringLiteral("date_operation"), QStringLiteral("operation"),      QStringLiteral("montant"),
                               QStringLiteral("devise"),      QStringLiteral("id_reseau"),      QStringLiteral("iu"),             QStringLiteral("user"),
                               QStringLiteral("nom_user"),    QStringLiteral("idm"),            QStringLiteral("idtrans_reseau"), QStringLiteral("montant_retrait"),
                               QStringLiteral("pourcentage_retrait"), QStringLiteral("iu_retrait"), QStringLiteral("id_suc"),     QStringLiteral("client"),
                               QStringLiteral("tel_client"),  QStringLiteral("status")};
    return c;
}

QString compteEchangeMM(const QString& debut, int ajouts, int majs)
{
    return debut + QString::number(ajouts) + QStringLiteral(" ajoutées, ") + QString::number(majs) + QStringLiteral(" mises à jour");
}
}

QCoro::Task<std::optional<QPair<QDate, QDate>>> ReseauxPage::_pickPeriod(QString titre)
{
    QPointer<ReseauxPage> moi(this);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialoguePeriode"));
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* defile = new QScrollArea(d);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defile);
    auto* lc = new QVBoxLayout(contenu);
    const QString format = QStringLiteral("dd/MM/yyyy");
    QPushButton* debut = champJour(contenu, QStringLiteral("champDebut"), QStringLiteral("Date de début"), format);
    QPushButton* fin = champJour(contenu, QStringLiteral("champFin"), QStringLiteral("Date de fin"), format);
    lc->addWidget(debut);
    lc->addWidget(fin);
    defile->setWidget(contenu);
    l->addWidget(defile);
    QPushButton* valider = boutonsDialogue(d, l, QStringLiteral("Valider"));
    connect(valider, &QPushButton::clicked, d, [this, d, debut, fin] {
        if (debut->property("jour").toDate().isValid() && fin->property("jour").toDate().isValid())
            d->accept();
        else
            guichet::_showSnackbar(this, QStringLiteral("Sélectionnez les deux dates"), BarreMessage::orange());
    });
    d->setWindowModality(Qt::WindowModal);
    d->open();
    QPointer<QDialog> garde(d);
    const int r = co_await qCoro(d, &QDialog::finished);
    if (!moi || !garde) co_return std::nullopt;
    const QPair<QDate, QDate> jours{debut->property("jour").toDate(), fin->property("jour").toDate()};
    garde->deleteLater();
    if (r != QDialog::Accepted) co_return std::nullopt;
    co_return jours;
}

QCoro::Task<> ReseauxPage::_importerOperations()
{
    QPointer<ReseauxPage> moi(this);
    const std::optional<QPair<QDate, QDate>> periode = co_await _pickPeriod(QStringLiteral("Importer les opérations"));
    if (!moi || !periode) co_return;
    const QString idm = prefs().texte(QStringLiteral("idm"));
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("sync_import"), "idm", idm, "id_suc", _scopedIdSuc(), "date_debut",
                                             periode->first.toString(jourIsoEchangesMM), "date_fin", periode->second.toString(jourIsoEchangesMM));
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Import en cours..."));
    try {
        const QJsonObject r = co_await _postOperations(champs, 120);
        if (!moi) co_return;
        co_await bdd().database();
        if (!moi) co_return;
        const QJsonArray recues = r.value(QStringLiteral("data")).toArray();
        int ajouts = 0, majs = 0;
        bdd().transaction([&](Transaction& t) {
            for (const auto& v : recues) {
                const QVariantMap o = _coerceOp(v.toObject().toVariantMap());
                const QString iu = guichet::texte(o.value(QStringLiteral("iu")));
                // Without its key a row could never be matched again: each import would double it.
                if (iu.isEmpty()) continue;
                const Lignes locale = t.rawQuery(QStringLiteral("SELECT id, etat FROM operations_mobile_money WHERE iu = ? AND IFNULL(idm, '') = ? "
                                                                "AND IFNULL(id_suc, '') = ? ORDER BY id LIMIT 1"),
                                                 {iu, guichet::texte(o.value(QStringLiteral("idm"))), guichet::texte(o.value(QStringLiteral("id_suc")))});
                if (!locale.isEmpty()) {
                    // A local change not yet uploaded (flag "no") wins over the server's status.
                    if (guichet::texte(locale.first().value(QStringLiteral("etat"))) != QStringLiteral("no")) {
                        const QString statut = o.contains(QStringLiteral("status")) ? guichet::texte(o.value(QStringLiteral("status"))) : QStringLiteral("0");
                        t.execute(QStringLiteral("UPDATE operations_mobile_money SET status = ? WHERE id = ?"), {statut, locale.first().value(QStringLiteral("id"))});
                    }
                    ++majs;
                    continue;
                }
                QVariantMap ligne;
                for (const QString& c : colonnesImportMM())
                    if (o.contains(c)) ligne.insert(c, o.value(c));
                // It comes from the server: the next upload pass leaves it there.
                ligne.insert(QStringLiteral("etat"), QStringLiteral("ok"));
                t.insert(QStringLiteral("operations_mobile_money"), ligne, Conflit::Remplacer);
                ++ajouts;
            }
        });
        if (attente) attente->close();
        guichet::_showSnackbar(this, compteEchangeMM(QStringLiteral("Import terminé : "), ajouts, majs), BarreMessage::vert());
    } catch (const SqliteErreur& e) {
        if (attente) attente->close();
        if (moi) guichet::_showSnackbar(this, messageEchecBase(e, QStringLiteral("L'import des opérations n'a pas abouti.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (attente) attente->close();
        if (moi) guichet::_showSnackbar(this, QStringLiteral("Erreur import: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}

QCoro::Task<> ReseauxPage::_exporterOperations()
{
    QPointer<ReseauxPage> moi(this);
    const std::optional<QPair<QDate, QDate>> periode = co_await _pickPeriod(QStringLiteral("Exporter les opérations"));
    if (!moi || !periode) co_return;
    const QString idm = prefs().texte(QStringLiteral("idm"));
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Export en cours..."));
    try {
        co_await bdd().database();
        if (!moi) co_return;
        // Every branch, every status and every upload flag: the server matches what it has.
        const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM operations_mobile_money WHERE idm = ? AND date_operation BETWEEN ? AND ?"),
                                             {idm, periode->first.toString(jourIsoEchangesMM), periode->second.toString(jourIsoEchangesMM)});
        if (lignes.isEmpty()) {
            if (attente) attente->close();
            guichet::_showSnackbar(this, QStringLiteral("Aucune opération à exporter sur cette période"), BarreMessage::orange());
            co_return;
        }
        int inserees = 0, majs = 0;
        for (qsizetype i = 0; i < lignes.size(); i += lotExportMM) {
            QJsonArray lot;
            for (qsizetype j = i; j < qMin(lignes.size(), i + lotExportMM); ++j) lot.append(QJsonObject::fromVariantMap(lignes.at(j)));
            const ChampsFormulaire champs =
                    champsDe("action", QStringLiteral("sync_export"), "operations", QString::fromUtf8(QJsonDocument(lot).toJson(QJsonDocument::Compact)), "idm", idm);
            const QJsonObject r = co_await _postOperations(champs, 90, true);
            if (!moi) co_return;
            inserees += r.value(QStringLiteral("inserted")).toVariant().toInt();
            majs += r.value(QStringLiteral("updated")).toVariant().toInt();
        }
        if (attente) attente->close();
        guichet::_showSnackbar(this, compteEchangeMM(QStringLiteral("Export terminé : "), inserees, majs), BarreMessage::vert());
    } catch (const SqliteErreur& e) {
        if (attente) attente->close();
        if (moi) guichet::_showSnackbar(this, messageEchecBase(e, QStringLiteral("L'export des opérations n'a pas abouti.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (attente) attente->close();
        if (moi) guichet::_showSnackbar(this, QStringLiteral("Erreur export: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}
}
