#include "services/produit_propagation_service.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include <QJsonDocument>

namespace zolt {

namespace {
// One drain at a time: two would send the same requests twice.
bool propagationVidage = false;

void propagationEcrire(PreferencesStore& p, const QJsonArray& file)
{
    if (!p.setString(QString::fromLatin1(ProduitPropagationService::cleFile),
                     QString::fromUtf8(QJsonDocument(file).toJson(QJsonDocument::Compact))))
        journal(QStringLiteral("[Propagation] file d'attente non enregistrée"));
}
}

QJsonArray ProduitPropagationService::_lire(const PreferencesStore& p)
{
    const QString texte = p.texte(QString::fromLatin1(cleFile));
    if (texte.trimmed().isEmpty()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8());
    if (!doc.isArray()) return {};
    const QJsonArray file = doc.array();
    for (const auto& v : file)
        if (!v.isObject()) return {};
    return file;
}

void ProduitPropagationService::_enfiler(const QJsonObject& requete) { _enfiler(PreferencesService::instance().init(), requete); }

void ProduitPropagationService::_enfiler(PreferencesStore& p, const QJsonObject& requete)
{
    QJsonArray file = _lire(p);
    file.append(requete);
    while (file.size() > tailleMaxFile) file.removeFirst();
    propagationEcrire(p, file);
}

QCoro::Task<bool> ProduitPropagationService::_envoyer(QJsonObject requete)
{
    try {
        const ChampsFormulaire champs = champsDe(
            "action", "propager_champs", "idm", requete.value(QStringLiteral("idm")).toVariant().toString(), "barcode",
            requete.value(QStringLiteral("barcode")).toVariant().toString(), "suc_origine",
            requete.value(QStringLiteral("suc_origine")).toVariant().toString(), "champs",
            QString::fromUtf8(QJsonDocument(requete.value(QStringLiteral("champs")).toObject()).toJson(QJsonDocument::Compact)));
        auto envoi = ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"), champs, std::chrono::seconds(30));
        const ReponseApi r = co_await envoi;
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        QJsonObject o;
        QString pourquoi;
        if (!ApiHttp::lireJsonStrict(r.corps, o, &pourquoi)) throw std::runtime_error(("réponse illisible : " + pourquoi).toStdString());
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString message = o.value(QStringLiteral("message")).toString();
            throw std::runtime_error(("refusée : " + (message.isEmpty() ? o.value(QStringLiteral("status")).toString() : message)).toStdString());
        }
        co_return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("[Propagation] ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<bool> ProduitPropagationService::propager(QString barcode, QVariantMap champs, QString idm, QString sucOrigine)
{
    if (champs.isEmpty() || barcode.isEmpty() || idm.isEmpty()) co_return true;
    QJsonObject requete;
    requete.insert(QStringLiteral("idm"), idm);
    requete.insert(QStringLiteral("barcode"), barcode);
    requete.insert(QStringLiteral("suc_origine"), sucOrigine);
    requete.insert(QStringLiteral("champs"), QJsonObject::fromVariantMap(champs));
    // The edit is queued in the store the signed-in account had when it was made: after a reset
    // meanwhile, in none. Unreadable preferences do not keep the edit from being sent.
    std::shared_ptr<PreferencesStore> garde;
    try {
        garde = PreferencesService::instance().partage();
    } catch (const std::exception&) {
    }
    const bool livre = co_await _envoyer(requete);
    if (!livre) {
        if (garde)
            _enfiler(*garde, requete);
        else
            _enfiler(requete);
    }
    co_return livre;
}

QCoro::Task<int> ProduitPropagationService::vider()
{
    if (propagationVidage) co_return 0;
    // Held, not referred to: the queue is written back after the network's answers, to the store
    // it was read from. After a reset that store takes no write, and the next store does not get
    // the queue of the one before.
    const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
    PreferencesStore& p = *garde;
    const QJsonArray file = _lire(p);
    if (file.isEmpty()) co_return 0;
    propagationVidage = true;
    QJsonArray livrees;
    try {
        for (const auto& v : file) {
            const bool ok = co_await _envoyer(v.toObject());
            if (!ok) break;
            livrees.append(v);
        }
    } catch (...) {
        propagationVidage = false;
        throw;
    }
    propagationVidage = false;
    // The queue is read again before it is written: requests queued while this drain waited on
    // the network stay, and only the delivered ones leave.
    QJsonArray restantes = _lire(p);
    for (const auto& v : livrees) {
        for (qsizetype i = 0; i < restantes.size(); ++i) {
            if (restantes.at(i) == v) {
                restantes.removeAt(i);
                break;
            }
        }
    }
    propagationEcrire(p, restantes);
    co_return int(livrees.size());
}
}
