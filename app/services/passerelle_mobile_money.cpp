#include "services/passerelle_mobile_money.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace zolt {

namespace {
int pmmVerificationMs = 5000;
int pmmSecondeMs = 1000;
const QString cheminDemande = QStringLiteral("/qirma/mob/process_payment_tarvixpos.php");
const QString cheminStatut = QStringLiteral("/qirma/mob/transactionid_tarvixpos.php");
}

void PasserelleMobileMoney::setCadences(int verificationMs, int secondeMs)
{
    pmmVerificationMs = verificationMs;
    pmmSecondeMs = secondeMs;
}

QString PasserelleMobileMoney::numeroEnvoye(const QString& saisi)
{
    return QStringLiteral("243") + (saisi.size() >= 9 ? saisi.right(9) : saisi);
}

QString PasserelleMobileMoney::codeDevise(const QString& devise)
{
    return devise == QLatin1String("FC") ? QStringLiteral("CDF") : devise;
}

QString PasserelleMobileMoney::couleurReseau(const QString& mode)
{
    if (mode == QLatin1String("MPESA")) return QStringLiteral("#00A65A");
    if (mode == QLatin1String("Orange Money")) return QStringLiteral("#FF6600");
    if (mode == QLatin1String("Airtel Money")) return QStringLiteral("#E50F19");
    if (mode == QLatin1String("AfriMoney")) return QStringLiteral("#9F0588");
    return QStringLiteral("#2196F3");
}

QString PasserelleMobileMoney::couleurStatut(const QString& statut, bool occupe)
{
    if (statut == QLatin1String("succes")) return QStringLiteral("#2E7D32");
    if (statut == QLatin1String("echec")) return QStringLiteral("#C62828");
    if (statut == QLatin1String("envoi")) return occupe ? QStringLiteral("#1565C0") : QStringLiteral("#C62828");
    if (statut == QLatin1String("pin") || statut == QLatin1String("reseau")) return occupe ? QStringLiteral("#EF6C00") : QStringLiteral("#C62828");
    return QStringLiteral("#546E7A");
}

QString PasserelleMobileMoney::iconeStatut(const QString& statut, bool occupe)
{
    if (statut == QLatin1String("succes")) return QStringLiteral("check_circle");
    if (statut == QLatin1String("delai")) return QStringLiteral("timer_off");
    if (occupe || statut == QLatin1String("idle")) return {};
    return QStringLiteral("cancel");
}

namespace {
// The request's members in the gateway's order, each with its JSON value.
QList<QPair<QString, QJsonValue>> membresOrdonnesPmm(const PasserelleMobileMoney::MembresDemande& m)
{
    return {
        {QStringLiteral("Amount"), m.montant},
        {QStringLiteral("Telephone"), m.telephone},
        {QStringLiteral("PayType"), QStringLiteral("1")},
        {QStringLiteral("CurrencyCode"), m.codeDevise},
        {QStringLiteral("email"), m.email},
        {QStringLiteral("nom"), m.nom},
        {QStringLiteral("adresse"), m.adresse},
        {QStringLiteral("modePaiement"), m.modePaiement},
        {QStringLiteral("produit"), m.produit},
        {QStringLiteral("montantTotal"), m.montantTotal},
        {QStringLiteral("montantPaye"), m.montantPaye},
        {QStringLiteral("idm"), m.idm},
        {QStringLiteral("idsuc"), m.idsuc},
        {QStringLiteral("nomClient"), m.nomClient},
        {QStringLiteral("user"), m.user},
        {QStringLiteral("soldeLivraison"), 0},
    };
}

QList<QPair<QString, QJsonValue>> membresDemandePmm(const DemandePaiementMobile& d, const QString& reference)
{
    PasserelleMobileMoney::MembresDemande m;
    m.montant = d.montant;
    m.telephone = PasserelleMobileMoney::numeroEnvoye(d.numero);
    m.codeDevise = PasserelleMobileMoney::codeDevise(d.devise);
    m.email = prefs().texte(QStringLiteral("email"));
    m.nom = d.client;
    m.modePaiement = d.mode;
    m.produit = reference;
    m.montantTotal = d.montantTotal;
    m.montantPaye = d.montant;
    m.idm = prefs().texte(QStringLiteral("idm"));
    m.idsuc = prefs().texte(QStringLiteral("idsuc"));
    m.nomClient = d.client;
    m.user = prefs().texte(QStringLiteral("nom"));
    return membresOrdonnesPmm(m);
}

// A real amount keeps its decimal part in the text (1500.0), as the gateway reads it.
QByteArray reelJsonPmm(double v)
{
    if (!std::isfinite(v)) v = 0;
    QByteArray t = QString::number(v, 'g', QLocale::FloatingPointShortest).toLatin1();
    if (!t.contains('.') && !t.contains('e')) t += ".0";
    return t;
}

QByteArray valeurJsonPmm(const QJsonValue& v)
{
    // A one-element array written by Qt, its brackets removed: the value escaped as Qt does.
    const QByteArray t = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return t.mid(1, t.size() - 2);
}
}

QString PasserelleMobileMoney::nouvelleReference(const QDateTime& envoi, bool unique)
{
    return QStringLiteral("FS") + envoi.toString(QStringLiteral("yyyyMMddHHmmss")) + (unique ? rand4() : QString());
}

QJsonObject PasserelleMobileMoney::corpsDemande(const DemandePaiementMobile& d, const QDateTime& envoi)
{
    QJsonObject req;
    for (const auto& [cle, valeur] : membresDemandePmm(d, nouvelleReference(envoi, d.referenceUnique))) req.insert(cle, valeur);
    return req;
}

namespace {
QByteArray textePmm(const QList<QPair<QString, QJsonValue>>& membres)
{
    QByteArray t("{");
    for (const auto& [cle, valeur] : membres) {
        if (t.size() > 1) t += ',';
        t += valeurJsonPmm(cle) + ':';
        t += cle == QLatin1String("soldeLivraison") || !valeur.isDouble() ? valeurJsonPmm(valeur) : reelJsonPmm(valeur.toDouble());
    }
    return t + '}';
}
}

QByteArray PasserelleMobileMoney::corpsDemandeTexte(const DemandePaiementMobile& d, const QString& reference)
{
    return textePmm(membresDemandePmm(d, reference));
}

QByteArray PasserelleMobileMoney::corpsDemandeTexte(const MembresDemande& m) { return textePmm(membresOrdonnesPmm(m)); }

PasserelleMobileMoney::PasserelleMobileMoney(QObject* parent) : QObject(parent)
{
    connect(&_compteARebours, &QTimer::timeout, this, [this] { tic(); });
}

PasserelleMobileMoney::~PasserelleMobileMoney() { arreter(); }

bool PasserelleMobileMoney::referenceEnAttente() const
{
    return !_transactionId.isEmpty() &&
           (_statut == QLatin1String("pin") || _statut == QLatin1String("reseau") || _statut == QLatin1String("delai"));
}

void PasserelleMobileMoney::arreter() { _compteARebours.stop(); }

QCoro::Task<> PasserelleMobileMoney::demander(DemandePaiementMobile d)
{
    // A payment the gateway confirmed is never asked again.
    if (_occupe || paiementConfirme()) co_return;
    QPointer<PasserelleMobileMoney> moi(this);
    _arrete = false;
    _relanceProposee = false;
    if (d.numero.isEmpty()) {
        _message = QStringLiteral("Veuillez remplir tous les champs obligatoires");
        emit change();
        co_return;
    }
    if (d.montantObligatoire && !(d.montant > 0)) {
        _message = QStringLiteral("Montant invalide");
        emit change();
        co_return;
    }
    _occupe = true;
    _statut = QStringLiteral("envoi");
    _message = QStringLiteral("Envoi de la demande de paiement…");
    emit change();
    const QString reference = nouvelleReference(Horloge::maintenant(), d.referenceUnique);
    const QByteArray corps = corpsDemandeTexte(d, reference);
    qInfo().noquote() << QStringLiteral("📲 [mobile money] Données envoyées: ") + QString::fromUtf8(corps);
    const ReponseApi r = co_await ApiHttp::instance().postJsonTexte(cheminDemande, corps, std::chrono::seconds(20));
    if (!moi) co_return;
    qInfo().noquote() << QStringLiteral("📲 [mobile money] Réponse du serveur: ") + QString::fromUtf8(r.corps.left(500));
    _occupe = false;
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps.trimmed());
    if (!r.ok || r.delaiDepasse) {
        qWarning().noquote() << QStringLiteral("⚠️ [mobile money] Erreur demande de paiement: ") +
                                    (r.erreur.isEmpty() ? QStringLiteral("pas de réponse") : r.erreur);
        _message = QStringLiteral("Erreur! Veuillez vérifier votre connexion internet, puis réessayez.");
    } else if (!doc.isObject()) {
        _message = QStringLiteral("Format de réponse invalide");
    } else if (doc.object().value(QStringLiteral("ResponseStatus")).toVariant().toString() != QLatin1String("Success")) {
        const QJsonValue err = doc.object().value(QStringLiteral("ResponseError"));
        _message = err.isUndefined() || err.isNull() ? QStringLiteral("Échec du paiement") : err.toVariant().toString();
    } else {
        _transactionId = doc.object().value(QStringLiteral("TransactionID")).toVariant().toString();
        _statut = QStringLiteral("pin");
        if (_transactionId.isEmpty()) {
            _message = QStringLiteral("TransactionID non reçu");
        } else {
            _message = QStringLiteral("En attente du PIN — le client doit valider sur son téléphone.");
            _reference = reference;
            _telephoneEnvoye = numeroEnvoye(d.numero);
            _montantEnvoye = d.montant;
            _deviseEnvoyee = d.devise;
            _codeTexteSeul = d.codeTexteSeul;
            qInfo().noquote() << QStringLiteral("📲 [mobile money] Référence de transaction ") + _transactionId + QStringLiteral(" (") + _reference +
                                     QStringLiteral("), en attente du PIN");
            _occupe = true;
            demarrerVerification();
        }
    }
    emit change();
}

void PasserelleMobileMoney::demarrerVerification()
{
    _arrete = false;
    _secondesRestantes = 60;
    _tics = 0;
    arreter();
    _compteARebours.start(pmmSecondeMs);
}

void PasserelleMobileMoney::reprendre()
{
    if (_transactionId.isEmpty() || _occupe) return;
    _occupe = true;
    _relanceProposee = false;
    _statut = QStringLiteral("reseau");
    _message = QStringLiteral("Nouvelle vérification en cours…");
    demarrerVerification();
    emit change();
}

// One countdown second. The status checks ride on the same clock (every fifth second), so the
// wait's twelve checks and its end cannot drift apart.
void PasserelleMobileMoney::tic()
{
    if (_secondesRestantes >= 1) {
        --_secondesRestantes;
        const int periode = std::max(1, int(std::lround(double(pmmVerificationMs) / pmmSecondeMs)));
        if (++_tics % periode == 0) verifier();
    } else {
        arreter();
        _statut = QStringLiteral("delai");
        _message = QStringLiteral("Délai dépassé. Le paiement a peut-être abouti — vérifiez à nouveau.");
        _occupe = false;
        _relanceProposee = true;
        qInfo().noquote() << QStringLiteral("⏱️ [mobile money] Délai dépassé pour la référence ") + _transactionId;
    }
    emit change();
}

QCoro::Task<QString> PasserelleMobileMoney::etatReference(QString transactionId, std::chrono::milliseconds delai)
{
    const Etat e = co_await etatTransaction(transactionId, delai);
    co_return e.code;
}

QCoro::Task<PasserelleMobileMoney::Etat> PasserelleMobileMoney::etatTransaction(QString transactionId, std::chrono::milliseconds delai)
{
    const ReponseApi r = co_await ApiHttp::instance().postLecture(cheminStatut, champsDe(QStringLiteral("transactionId"), transactionId), delai);
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps.trimmed());
    Etat e;
    if (!r.ok || r.delaiDepasse || !doc.isObject()) co_return e;
    // A number counts as its text: 0 is "0".
    e.code = doc.object().value(QStringLiteral("code")).toVariant().toString();
    const QJsonValue m = doc.object().value(QStringLiteral("message"));
    if (!m.isUndefined() && !m.isNull()) e.message = m.toVariant().toString();
    co_return e;
}

QCoro::Task<PasserelleMobileMoney::Acceptation> PasserelleMobileMoney::envoyerDemande(QByteArray corps, std::chrono::milliseconds delai)
{
    qInfo().noquote() << QStringLiteral("📲 [mobile money] Données envoyées: ") + QString::fromUtf8(corps);
    const ReponseApi r = co_await ApiHttp::instance().postJsonTexte(cheminDemande, corps, delai);
    Acceptation a;
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps.trimmed());
    if (!r.ok || r.delaiDepasse || !doc.isObject()) co_return a;
    a.lue = true;
    const QJsonObject o = doc.object();
    a.acceptee = o.value(QStringLiteral("ResponseStatus")).toVariant().toString() == QLatin1String("Success");
    a.transactionId = o.value(QStringLiteral("TransactionID")).toVariant().toString();
    const QJsonValue err = o.value(QStringLiteral("ResponseError"));
    if (!err.isUndefined() && !err.isNull()) a.erreur = err.toVariant().toString();
    co_return a;
}

QCoro::Task<> PasserelleMobileMoney::verifier()
{
    if (_arrete) co_return;
    // A check still waiting for its answer: this tick does nothing, the next one tries again.
    if (_enVol) co_return;
    _enVol = true;
    QPointer<PasserelleMobileMoney> moi(this);
    const ReponseApi r = co_await ApiHttp::instance().postLecture(cheminStatut, champsDe(QStringLiteral("transactionId"), _transactionId),
                                                                  std::chrono::seconds(20));
    if (!moi) co_return;
    _enVol = false;
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps.trimmed());
    if (!r.ok || r.delaiDepasse || !doc.isObject()) {
        qWarning().noquote() << QStringLiteral("⚠️ [mobile money] Erreur vérification: ") + (r.erreur.isEmpty() ? QStringLiteral("réponse illisible") : r.erreur);
        co_return;
    }
    qInfo().noquote() << QStringLiteral("📲 [mobile money] Vérification transaction: ") + QString::fromUtf8(r.corps.left(300));
    const QJsonObject o = doc.object();
    const QJsonValue valeurCode = o.value(QStringLiteral("code"));
    const QString code = _codeTexteSeul && !valeurCode.isString() ? QString() : valeurCode.toVariant().toString();
    const QString message = o.value(QStringLiteral("message")).toVariant().toString();
    if (code == QLatin1String("0")) {
        arreter();
        _arrete = true;
        _relanceProposee = false;
        _statut = QStringLiteral("succes");
        _message = message.isEmpty() ? QStringLiteral("Paiement réussi") : message;
        // Stays under way: the payment is made, a second request must not be sent.
        emit change();
        if (moi) emit paye(_message);
        co_return;
    }
    if (code == QLatin1String("1")) {
        arreter();
        _arrete = true;
        _statut = QStringLiteral("echec");
        _message = message.isEmpty() ? QStringLiteral("Paiement échoué") : message;
        _occupe = false;
        _relanceProposee = false;
    } else {
        // The last check of the wait may answer after the wait ended: "still pending" then
        // changes nothing, and the time-out with its re-check stays on screen.
        if (_statut == QLatin1String("delai")) co_return;
        _statut = QStringLiteral("reseau");
        _message = message.isEmpty() ? QStringLiteral("Validation par le réseau en cours…") : message;
    }
    emit change();
}
}
