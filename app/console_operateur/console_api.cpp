/*
 * Posts the operator console's requests and turns their answers into counts and French sentences
 * that the sheets can show. A reachability question gathers its fields in joignablesConsole, then
 * posterConsole adds the token and posts it; a send goes through envoyerConsole, which posts by
 * another route. Counts are read with entierServeur, so the server may write them as numbers or as
 * text.
 */
#include "console_operateur/console_api.h"
#include "console_operateur/console_filtres.h"
#include <QUrl>

namespace zolt {

namespace {
const QString scriptConsoleOperateur = QStringLiteral("/zolt/mob/api_saas_notifications.php");

// A missing or unreadable count prints as 0, so the sentence keeps its shape.
QString nombreEnvoi(const QJsonObject& o, const char* cle) { return QString::number(entierServeur(o.value(QLatin1String(cle))).value_or(0)); }
}

// The parameters are taken by value because the coroutine still needs them after its wait, when
// the caller's temporaries may be gone.
QCoro::Task<ReponseApi> posterConsole(QString jeton, ChampsFormulaire champs, std::chrono::milliseconds delai)
{
    champs.append(qMakePair(QStringLiteral("jeton"), jeton));
    ApiHttp& api = ApiHttp::instance();
    const ReponseApi r = co_await api.postLecture(scriptConsoleOperateur, champs, delai);
    co_return r;
}

QCoro::Task<ReponseApi> envoyerConsole(QString script, QString jeton, ChampsFormulaire champs)
{
    champs.append(qMakePair(QStringLiteral("jeton"), jeton));
    const ReponseApi r = co_await ApiHttp::postUnique(script, champs, std::chrono::seconds(60));
    co_return r;
}

QCoro::Task<Joignables> joignablesConsole(QString jeton, ChampsFormulaire filtres, ChampsFormulaire cible)
{
    filtres.append(qMakePair(QStringLiteral("action"), QStringLiteral("joignables")));
    filtres.append(cible);
    const ReponseApi r = co_await posterConsole(jeton, filtres, std::chrono::seconds(20));
    // A failed request gives −1 / −1, which ligneJoignables words as a check that could not be
    // made; a successful answer with an unreadable count gives 0 instead.
    if (!r.succes()) co_return Joignables{};
    Joignables j;
    j.selected = entierServeur(r.json.value(QStringLiteral("selected"))).value_or(0);
    j.joignables = entierServeur(r.json.value(QStringLiteral("joignables"))).value_or(0);
    co_return j;
}

LigneJoignables ligneJoignables(const std::optional<Joignables>& r)
{
    const QColor grisBleu(0x60, 0x7D, 0x8B);
    if (!r) return {QStringLiteral("Vérification des destinataires…"), grisBleu, QStringLiteral("info")};
    if (r->selected < 0) return {QStringLiteral("Impossible de vérifier les destinataires."), grisBleu, QStringLiteral("info")};
    // With several recipients the counts are shown, in orange when nobody can be reached and in
    // blue otherwise.
    if (r->selected > 1)
        return {QString::number(r->joignables) + QStringLiteral(" sur ") + QString::number(r->selected) +
                    QStringLiteral(" destinataire(s) ont l'application et recevront la notification."),
                r->joignables < 1 ? QColor(0xEF, 0x6C, 0x00) : QColor(0x15, 0x65, 0xC0), QStringLiteral("groups")};
    if (r->joignables < 1)
        return {QStringLiteral("Ce destinataire n'a pas l'application : il ne recevra pas la notification."), QColor(0xC6, 0x28, 0x28),
                QStringLiteral("error")};
    return {QStringLiteral("Ce destinataire a l'application : il recevra la notification."), QColor(0x2E, 0x7D, 0x32),
            QStringLiteral("check_circle")};
}

QString messageEnvoiConsole(const QJsonObject& o, bool avecEntreprises)
{
    // With ok 3, tokens 5 and entreprises 2, the result is « Notification envoyée : 3 / 5
    // appareil(s) · 2 entreprise(s). »
    QString m = QStringLiteral("Notification envoyée : ") + nombreEnvoi(o, "ok") + QStringLiteral(" / ") + nombreEnvoi(o, "tokens") +
                QStringLiteral(" appareil(s)");
    if (avecEntreprises && o.contains(QStringLiteral("entreprises")))
        m += QStringLiteral(" · ") + nombreEnvoi(o, "entreprises") + QStringLiteral(" entreprise(s)");
    return m + QLatin1Char('.');
}

bool lienConsoleValide(const QString& lien)
{
    const QUrl url(lien.trimmed(), QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so HTTPS is accepted too; text without a scheme or a
    // host is refused.
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) && !url.host().isEmpty();
}
}
