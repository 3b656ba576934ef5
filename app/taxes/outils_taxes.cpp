#include "taxes/outils_taxes.h"
#include "components/barre_message.h"
#include "plateforme/horloge.h"
#include "services/envoi_par_lots.h"
#include "services/database_service.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QFrame>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include <cmath>
#include <stdexcept>

namespace zolt::taxes {

const QString script = QStringLiteral("/zolt/mob/api_taxes_mobile.php");

Session Session::lire()
{
    auto& p = prefs();
    Session s;
    s.enLigne = p.texte(QStringLiteral("internet_only")) == QStringLiteral("oui");
    s.idm = p.texte(QStringLiteral("idm"));
    s.idSuc = p.texte(QStringLiteral("idsuc"));
    s.role = p.texte(QStringLiteral("role"));
    s.email = p.texte(QStringLiteral("email"));
    s.nom = p.texte(QStringLiteral("nom"));
    s.nomSuccursale = p.texte(QStringLiteral("nomsuccursale"));
    return s;
}

QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

double nombre(const QVariant& v)
{
    bool ok = true;
    double d = 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt ||
        v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::Float)
        d = v.toDouble();
    else
        d = texte(v).trimmed().toDouble(&ok);
    // « inf » and « nan » read as numbers but are no sum of money: an item that carries one
    // must not be collected as an endless amount.
    return ok && std::isfinite(d) ? d : 0.0;
}

QString decimal(double v)
{
    QString t = QString::number(v, 'g', 17);
    // The shortest form that reads back as the same number.
    for (int p = 1; p <= 17; ++p) {
        const QString court = QString::number(v, 'g', p);
        if (court.toDouble() == v) {
            t = court;
            break;
        }
    }
    if (t.contains(QLatin1Char('e')) || t.contains(QLatin1Char('E'))) t = QString::number(v, 'f', 6).remove(QRegularExpression(QStringLiteral("0+$")));
    if (!t.contains(QLatin1Char('.'))) t += QStringLiteral(".0");
    if (t.endsWith(QLatin1Char('.'))) t += QLatin1Char('0');
    return t;
}

QString montant(double v) { return QLocale(QLocale::French).toString(v, 'f', 2); }

QString devise(const QVariant& v)
{
    const QString d = texte(v);
    return d.isEmpty() ? QStringLiteral("FC") : d;
}

QString nouvelleCle(const QString& table)
{
    // Keys given out in this run, per database: in online mode the local table does not hold them.
    static QHash<QString, QSet<QString>> donnees;
    QSet<QString>& deja = donnees[bdd().chemin() + QLatin1Char('|') + table];
    QDateTime t = Horloge::maintenant();
    const bool base = bdd().estOuverte();
    for (int essai = 0; essai < 86400; ++essai, t = t.addSecs(1)) {
        const QString cle = t.toString(QStringLiteral("yyyyMMddHHmmss"));
        if (deja.contains(cle)) continue;
        if (base && !bdd().rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE iu = ? LIMIT 1").arg(table), {cle}).isEmpty()) continue;
        deja.insert(cle);
        return cle;
    }
    throw std::runtime_error("aucune clé libre");
}

QString messageDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString selon(bool condition, const QString& oui, const QString& non) { return condition ? oui : non; }

namespace {
[[noreturn]] void taxEchec(const QString& message) { throw std::runtime_error(message.toStdString()); }

QCoro::Task<ReponseApi> taxEnvoyer(ChampsFormulaire champs, int secondes)
{
    ReponseApi r = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(secondes));
    if (!r.ok) taxEchec(selon(r.delaiDepasse && r.erreur.isEmpty(), QStringLiteral("Délai dépassé"), r.erreur));
    co_return r;
}
}

QCoro::Task<QJsonObject> poster(ChampsFormulaire champs, Cadre cadre)
{
    const ReponseApi r = co_await taxEnvoyer(champs, cadre.secondes);
    if (cadre.examinerHttp && r.statutHttp != 200) taxEchec(QStringLiteral("Exception: HTTP ") + QString::number(r.statutHttp));
    if (!r.jsonValide) taxEchec(selon(r.erreurJson.isEmpty(), QStringLiteral("Réponse illisible"), r.erreurJson));
    if (cadre.refusEstEchec && r.status() != QStringLiteral("success"))
        taxEchec(QStringLiteral("Exception: ") + selon(r.message().isEmpty(), cadre.repli, r.message()));
    co_return r.json;
}

QCoro::Task<std::optional<QJsonObject>> lire(ChampsFormulaire champs, int secondes)
{
    const ReponseApi r = co_await taxEnvoyer(champs, secondes);
    if (r.statutHttp != 200) co_return std::nullopt;
    if (!r.jsonValide) taxEchec(selon(r.erreurJson.isEmpty(), QStringLiteral("Réponse illisible"), r.erreurJson));
    co_return r.json;
}

QProgressBar* barreAttente(QWidget* parent, const QString& nom)
{
    auto* barre = new QProgressBar(parent);
    barre->setObjectName(nom);
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setMaximumHeight(6);
    barre->setAccessibleName(QStringLiteral("Chargement"));
    return barre;
}

QFrame* poignee(QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setFixedSize(40, 4);
    p->setStyleSheet(QStringLiteral("background:#BDBDBD;border-radius:2px;"));
    return p;
}

void toast(QWidget* ecran, const QString& t, bool erreur) { BarreMessage::afficher(ecran, t, erreur ? BarreMessage::rouge() : BarreMessage::vert()); }

QCoro::Task<bool> confirmerSuppression(QWidget* parent, QString question)
{
    QPointer<QDialog> d = new QDialog(parent);
    d->setObjectName(QStringLiteral("confirmerSuppressionTaxe"));
    d->setWindowTitle(QStringLiteral("Supprimer"));
    d->setModal(true);
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Supprimer"), d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    v->addWidget(titre);
    auto* texteQuestion = new QLabel(question, d);
    texteQuestion->setObjectName(QStringLiteral("question"));
    texteQuestion->setWordWrap(true);
    v->addWidget(texteQuestion);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), d);
    supprimer->setObjectName(QStringLiteral("Supprimer"));
    supprimer->setStyleSheet(QStringLiteral("QPushButton{color:#D32F2F;font-weight:bold;}"));
    h->addWidget(annuler);
    h->addWidget(supprimer);
    v->addLayout(h);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(supprimer, &QPushButton::clicked, d, &QDialog::accept);
    d->open();
    const int resultat = co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
    co_return resultat == QDialog::Accepted;
}

QCoro::Task<int> exporter(Famille f, QString idm)
{
    // Within the table's turn: a second « Exporter » asked meanwhile reads the rows once this one
    // marked them, and sends none of them again. Only what waits to go up, deletions included: a
    // row this device did not change since it took the server's copy, sent again, would put that
    // older copy back over another device's later change. The server holds them as sent: marked
    // so, unless changed meanwhile (that change goes next).
    EnvoiEnAttente envoi;
    envoi.table = f.table;
    envoi.condition = QStringLiteral("idm = ?");
    envoi.arguments = {idm};
    const ResultatEnAttente r =
        co_await envoyerEnAttente(envoi, [action = f.actionLot, champ = f.champLot, idm](const Lignes& enAttente) -> QCoro::Task<QString> {
            Cadre cadre;
            cadre.secondes = 60;
            co_await poster(champsDe("action", action, "idm", idm, champ, jsonDesLignes(enAttente)), cadre);
            co_return QString();
        });
    co_return r.lignes;
}

QCoro::Task<int> importer(Famille f, QString idm)
{
    ChampsFormulaire champs = champsDe("action", f.actionListe, "idm", idm);
    if (f.listeAvecSuccursaleVide) champs.append(qMakePair(QStringLiteral("id_suc"), QString()));
    Cadre cadre;
    cadre.secondes = 60;
    const QJsonObject r = co_await poster(champs, cadre);
    co_await bdd().database();
    const QJsonArray recues = r.value(QStringLiteral("data")).toArray();
    // Written as received, marked as sent: the server's copy never goes back up over another
    // device's newer change. A row is found by its key, which no other row of the table holds; one
    // changed or deleted here that waits to go up keeps its values.
    co_return bdd().transaction([&](Transaction& t) {
        FusionLignes fusion(t.db(), f.table);
        int n = 0;
        for (const auto& v : recues) {
            const QVariantMap recue = v.toObject().toVariantMap();
            const QString iu = texte(recue.value(QStringLiteral("iu"))).trimmed();
            if (iu.isEmpty()) continue;
            QVariantMap l = f.ligne(recue, idm);
            l.insert(QStringLiteral("iu"), iu);
            l.insert(QStringLiteral("etat"), QStringLiteral("ok"));
            if (fusion.fusionner({{QStringLiteral("iu"), iu}}, fusion.valeurs(l, {}, {})) != FusionLignes::Issue::EnAttente) ++n;
        }
        return n;
    });
}
}
