// The networks screen's exchange of operations with the server, in local mode: a period's
// operations pulled into the local table (import) or pushed to the server (export).
#include "mobile_money/resaux.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "services/envoi_par_lots.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>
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
    co_await importerPeriode(periode->first, periode->second);
}

QCoro::Task<> ReseauxPage::_exporterOperations()
{
    QPointer<ReseauxPage> moi(this);
    const std::optional<QPair<QDate, QDate>> periode = co_await _pickPeriod(QStringLiteral("Exporter les opérations"));
    if (!moi || !periode) co_return;
    co_await exporterPeriode(periode->first, periode->second);
}

QCoro::Task<> ReseauxPage::importerPeriode(QDate debut, QDate fin)
{
    QPointer<ReseauxPage> moi(this);
    const QString idm = prefs().texte(QStringLiteral("idm"));
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("sync_import"), "idm", idm, "id_suc", _scopedIdSuc(), "date_debut",
                                             debut.toString(jourIsoEchangesMM), "date_fin", fin.toString(jourIsoEchangesMM));
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Import en cours..."));
    try {
        const QJsonObject r = co_await _postOperations(champs, 120);
        if (!moi) co_return;
        co_await bdd().database();
        if (!moi) co_return;
        const QJsonArray recues = r.value(QStringLiteral("data")).toArray();
        int ajouts = 0, majs = 0;
        bdd().transaction([&](Transaction& t) {
            // Each operation found by its key through an index, written as sent: the server's copy
            // never goes back up over another device's later change, and one changed or deleted
            // here that waits to go up keeps its values (it goes up first).
            FusionLignes f(t.db(), QStringLiteral("operations_mobile_money"));
            for (const auto& v : recues) {
                const QVariantMap o = _coerceOp(FusionLignes::depuisJson(v.toObject()));
                const QString iu = guichet::texte(o.value(QStringLiteral("iu"))).trimmed();
                // Without its key a row could never be matched again: each import would double it.
                if (cleImportAbsente(iu)) continue;
                QVariantMap ligne;
                for (const QString& c : colonnesImportMM())
                    if (o.contains(c)) ligne.insert(c, o.value(c));
                ligne.insert(QStringLiteral("iu"), iu);
                // An operation the server sends without its status is live.
                if (guichet::texte(ligne.value(QStringLiteral("status"))).isEmpty()) ligne.insert(QStringLiteral("status"), QStringLiteral("0"));
                const QList<QPair<QString, QVariant>> cle{{QStringLiteral("iu"), iu},
                                                          {QStringLiteral("idm"), guichet::texte(o.value(QStringLiteral("idm")))},
                                                          {QStringLiteral("id_suc"), guichet::texte(o.value(QStringLiteral("id_suc")))}};
                for (const auto& [c, valeur] : cle) ligne.insert(c, valeur);
                if (f.fusionner(cle, f.valeurs(ligne, {}, {{QStringLiteral("etat"), QStringLiteral("ok")}})) == FusionLignes::Issue::Inseree)
                    ++ajouts;
                else
                    ++majs;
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

QCoro::Task<> ReseauxPage::exporterPeriode(QDate debut, QDate fin)
{
    QPointer<ReseauxPage> moi(this);
    const QString idm = prefs().texte(QStringLiteral("idm"));
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Export en cours..."));
    try {
        co_await bdd().database();
        if (!moi) co_return;
        // Within the table's turn of the uploads: a second one asked meanwhile, or the background
        // pass, reads the rows once this one marked them, and sends none of them again. Every
        // branch and every status, but only the operations changed here that the server does not
        // hold yet: one received, or sent and taken, is this device's older copy, which sent again
        // would undo another device's later change (a deletion above all).
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("operations_mobile_money");
        envoi.condition = QStringLiteral("idm = ? AND date_operation BETWEEN ? AND ?");
        envoi.arguments = {idm, debut.toString(jourIsoEchangesMM), fin.toString(jourIsoEchangesMM)};
        const auto bilan = std::make_shared<guichet::BilanExport>();
        const QPointer<QObject> page(this);
        const ResultatEnAttente fait = co_await envoyerEnAttente(envoi, [idm, bilan, page](Lignes& lignes) -> QCoro::Task<QString> {
            co_await guichet::posterParLots(lignes, lotExportMM, page, bilan, [idm](QString lot) {
                return _postOperations(champsDe("action", QStringLiteral("sync_export"), "operations", lot, "idm", idm), 90, true);
            });
            co_return QString();
        });
        if (bilan->echec) std::rethrow_exception(bilan->echec);
        if (!moi || bilan->quitte) co_return;
        if (fait.lignes == 0) {
            if (attente) attente->close();
            guichet::_showSnackbar(this, QStringLiteral("Aucune opération à exporter sur cette période"), BarreMessage::orange());
            co_return;
        }
        const int inserees = bilan->inserees, majs = bilan->majs;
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
